// CRect set operations.
#include "mfc/afxrect.h"

#include <algorithm>

namespace {

// Compares edges instead of subtracting them, so extreme coordinates cannot overflow; zero or
// negative width or height counts as empty.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b) {
  if (!a || !b || Empty(*a) || Empty(*b)) {
    SetRectEmpty();
    return FALSE;
  }
  // A separate local, so a or b may be this rectangle.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Rectangles that only touch end here: [0,10) and [10,20) give left 10 and right 10.
  if (Empty(r)) {
    SetRectEmpty();
    return FALSE;
  }
  *static_cast<RECT*>(this) = r;
  return TRUE;
}

BOOL CRect::UnionRect(LPCRECT a, LPCRECT b) {
  // Null counts as empty, so the other rectangle is copied alone.
  bool ea = !a || Empty(*a), eb = !b || Empty(*b);
  if (ea && eb) {
    SetRectEmpty();
    return FALSE;
  }
  if (ea) {
    *static_cast<RECT*>(this) = *b;
  } else if (eb) {
    *static_cast<RECT*>(this) = *a;
  } else {
    *static_cast<RECT*>(this) = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                                     std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}
