// CPoint, CSize and CRect over the Win32 POINT, SIZE and RECT records. A rectangle holds
// [left, right) x [top, bottom); it is empty when its width or height is not positive.
#pragma once
#include "win32/types.h"

class CSize;
class CRect;

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int initX, int initY) : POINT{initX, initY} {}
  CPoint(POINT pt) : POINT(pt) {}  // NOLINT: implicit, as in MFC
  explicit CPoint(SIZE sz) : POINT{sz.cx, sz.cy} {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(POINT pt) { Offset(pt.x, pt.y); }
  void Offset(SIZE sz) { Offset(sz.cx, sz.cy); }
  void SetPoint(int X, int Y) {
    x = X;
    y = Y;
  }

  bool operator==(const POINT& pt) const { return x == pt.x && y == pt.y; }
  bool operator!=(const POINT& pt) const { return !(*this == pt); }
  CPoint& operator+=(SIZE sz) {
    Offset(sz);
    return *this;
  }
  CPoint& operator-=(SIZE sz) {
    Offset(-sz.cx, -sz.cy);
    return *this;
  }
  CPoint& operator+=(POINT pt) {
    Offset(pt);
    return *this;
  }
  CPoint& operator-=(POINT pt) {
    Offset(-pt.x, -pt.y);
    return *this;
  }
  CPoint operator+(SIZE sz) const { return CPoint(x + sz.cx, y + sz.cy); }
  CPoint operator-(SIZE sz) const { return CPoint(x - sz.cx, y - sz.cy); }
  CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
  inline CSize operator-(POINT pt) const;  // the distance between two points
  CPoint operator-() const { return CPoint(-x, -y); }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
  CSize(SIZE sz) : SIZE(sz) {}  // NOLINT: implicit, as in MFC
  explicit CSize(POINT pt) : SIZE{pt.x, pt.y} {}

  void SetSize(int CX, int CY) {
    cx = CX;
    cy = CY;
  }
  bool operator==(const SIZE& sz) const { return cx == sz.cx && cy == sz.cy; }
  bool operator!=(const SIZE& sz) const { return !(*this == sz); }
  CSize& operator+=(SIZE sz) {
    cx += sz.cx;
    cy += sz.cy;
    return *this;
  }
  CSize& operator-=(SIZE sz) {
    cx -= sz.cx;
    cy -= sz.cy;
    return *this;
  }
  CSize operator+(SIZE sz) const { return CSize(cx + sz.cx, cy + sz.cy); }
  CSize operator-(SIZE sz) const { return CSize(cx - sz.cx, cy - sz.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
};

inline CSize CPoint::operator-(POINT pt) const { return CSize(x - pt.x, y - pt.y); }

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& rc) : RECT(rc) {}  // NOLINT: implicit, as in MFC
  CRect(LPCRECT prc) : RECT(prc ? *prc : RECT{0, 0, 0, 0}) {}  // NOLINT
  CRect(POINT pt, SIZE sz) : RECT{pt.x, pt.y, pt.x + sz.cx, pt.y + sz.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  operator LPRECT() { return this; }  // NOLINT: implicit, as in MFC
  operator LPCRECT() const { return this; }  // NOLINT

  // Empty: no area (width or height not positive). Null: all four fields zero.
  BOOL IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Left and top edges inside, right and bottom edges outside.
  BOOL PtInRect(POINT pt) const {
    return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
  }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRect(POINT topLeft, POINT bottomRight) {
    SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(LPCRECT src) {
    if (src) *static_cast<RECT*>(this) = *src;
  }
  BOOL EqualRect(LPCRECT rc) const {
    return rc && left == rc->left && top == rc->top && right == rc->right && bottom == rc->bottom;
  }

  void InflateRect(int x, int y) {
    left -= x;
    top -= y;
    right += x;
    bottom += y;
  }
  void InflateRect(SIZE sz) { InflateRect(sz.cx, sz.cy); }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void InflateRect(LPCRECT rc) { InflateRect(rc->left, rc->top, rc->right, rc->bottom); }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE sz) { InflateRect(-sz.cx, -sz.cy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void DeflateRect(LPCRECT rc) { DeflateRect(rc->left, rc->top, rc->right, rc->bottom); }

  void OffsetRect(int x, int y) {
    left += x;
    top += y;
    right += x;
    bottom += y;
  }
  void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
  void OffsetRect(SIZE sz) { OffsetRect(sz.cx, sz.cy); }
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToXY(POINT pt) { MoveToXY(pt.x, pt.y); }

  // Swaps the edges so that left <= right and top <= bottom.
  void NormalizeRect() {
    if (left > right) {
      LONG t = left;
      left = right;
      right = t;
    }
    if (top > bottom) {
      LONG t = top;
      top = bottom;
      bottom = t;
    }
  }

  // The common part of the two rectangles. When they do not overlap (or either is empty) this
  // becomes all zero and the result is FALSE.
  BOOL IntersectRect(LPCRECT a, LPCRECT b);
  // The smallest rectangle holding both; an empty one is left out. When both are empty this becomes
  // all zero and the result is FALSE.
  BOOL UnionRect(LPCRECT a, LPCRECT b);

  bool operator==(const RECT& rc) const { return EqualRect(&rc) != FALSE; }
  bool operator!=(const RECT& rc) const { return !(*this == rc); }
  CRect& operator=(const RECT& rc) {
    CopyRect(&rc);
    return *this;
  }
  CRect& operator+=(POINT pt) {
    OffsetRect(pt);
    return *this;
  }
  CRect& operator-=(POINT pt) {
    OffsetRect(-pt.x, -pt.y);
    return *this;
  }
  CRect& operator+=(SIZE sz) {
    OffsetRect(sz);
    return *this;
  }
  CRect& operator-=(SIZE sz) {
    OffsetRect(-sz.cx, -sz.cy);
    return *this;
  }
  CRect& operator&=(const RECT& rc) {
    CRect a(*this);
    IntersectRect(&a, &rc);
    return *this;
  }
  CRect& operator|=(const RECT& rc) {
    CRect a(*this);
    UnionRect(&a, &rc);
    return *this;
  }
  CRect operator+(POINT pt) const {
    CRect r(*this);
    r += pt;
    return r;
  }
  CRect operator-(POINT pt) const {
    CRect r(*this);
    r -= pt;
    return r;
  }
  CRect operator&(const RECT& rc) const {
    CRect r;
    r.IntersectRect(this, &rc);
    return r;
  }
  CRect operator|(const RECT& rc) const {
    CRect r;
    r.UnionRect(this, &rc);
    return r;
  }
};

static_assert(sizeof(CRect) == sizeof(RECT) && sizeof(CPoint) == sizeof(POINT) &&
                  sizeof(CSize) == sizeof(SIZE),
              "the MFC shapes add no data to the Win32 records");
