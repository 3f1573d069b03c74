#include "data/ui_layout.h"

#include <cstdlib>
#include <cstring>

#include "data/alloc.h"
#include "data/ui_layout_pages.h"

const uint8_t kLayoutButtonCounts[kLayoutCount] = {6,  1,  1,  1, 16, 33, 36, 30, 31,
                                                   32, 35, 79, 13, 7, 5,  0,  7};

namespace {

RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

void Set(UI_LAYOUT& l, int i, uint8_t tex, RECT screen, RECT normal = {}, RECT hover = {},
         RECT pressed = {}) {
  if (i < 0 || i >= l.buttonCount) return;
  UI_BUTTON& b = l.buttons[i];
  b.texture = tex;
  b.screenRect = screen;
  b.normalCell = normal;
  b.hoverCell = hover;
  b.pressedCell = pressed;
}

void Tex(UI_LAYOUT& l, int first, int last, uint8_t tex) {
  for (int i = first; i <= last && i < l.buttonCount; ++i) l.buttons[i].texture = tex;
}

// The five tab buttons of the menu screens (texture 3).
void Tabs(UI_LAYOUT& l) {
  static const LONG xs[5][2] = {{11, 88}, {95, 172}, {185, 262}, {268, 345}, {356, 433}};
  for (int i = 0; i < 5; ++i) {
    LONG x0 = xs[i][0], x1 = xs[i][1];
    Set(l, i, 3, R(x0, 3, x1, 49), R(x0 - 10, 3, x1 - 10, 49), R(x0 - 10, 56, x1 - 10, 102),
        R(x0 - 10, 109, x1 - 10, 155));
  }
}

// Up arrow, down arrow and thumb of a scroll bar (texture 3).
void ScrollBar(UI_LAYOUT& l, int first) {
  Set(l, first, 3, R(616, 100, 626, 109), R(449, 18, 459, 27), R(464, 18, 474, 27));
  Set(l, first + 1, 3, R(616, 236, 626, 245), R(449, 35, 459, 44), R(464, 35, 474, 44));
  Set(l, first + 2, 3, R(616, 109, 627, 120), R(450, 54, 461, 65));
}

void LowerBar(UI_LAYOUT& l, int first, LONG y) {
  Set(l, first, 10, R(0, y, 512, y + 32), R(0, 480, 512, 512));
  Set(l, first + 1, 5, R(512, y, 640, y + 32), R(0, 480, 128, 512));
}

void ListRows(UI_LAYOUT& l, int first, int count, RECT r0, LONG step) {
  for (int i = 0; i < count; ++i) {
    Set(l, first + i, 0, R(r0.left, r0.top + step * i, r0.right, r0.bottom + step * i));
  }
}

void BuildLayout(UI_LAYOUT& l, int n) {
  switch (n) {
    case 0: {
      static const LONG hover[5][2] = {{3, 409}, {307, 462}, {307, 486}, {410, 462}, {410, 486}};
      for (int i = 0; i < 5; ++i) {
        LONG y = 302 + 24 * i;
        Set(l, i, 14, R(271, y, 371, y + 23), R(203, 392 + 24 * i, 303, 415 + 24 * i),
            R(hover[i][0], hover[i][1], hover[i][0] + 100, hover[i][1] + 23),
            R(377, 110 + 24 * i, 477, 133 + 24 * i));
      }
      Set(l, 5, 14, R(206, 279, 410, 351), R(0, 439, 201, 511));
      break;
    }
    case 4:
      Tabs(l);
      Tex(l, 5, 8, 4);
      l.buttons[10].texture = 5;
      l.buttons[11].texture = 9;
      l.buttons[12].texture = 6;
      l.buttons[13].texture = 4;
      LowerBar(l, 14, 78);
      break;
    case 5:
      Tabs(l);
      Tex(l, 5, 9, 3);
      ScrollBar(l, 10);
      Tex(l, 13, 20, 4);
      Tex(l, 21, 22, 5);
      Tex(l, 23, 24, 4);
      LowerBar(l, 25, 269);
      ListRows(l, 27, 6, R(320, 102, 570, 122), 26);
      break;
    case 6:
      Tabs(l);
      Tex(l, 5, 8, 4);
      Tex(l, 9, 12, 6);
      ScrollBar(l, 13);
      Tex(l, 16, 23, 4);
      l.buttons[24].texture = 5;
      l.buttons[25].texture = 4;
      l.buttons[26].texture = 6;
      l.buttons[27].texture = 5;
      LowerBar(l, 28, 269);
      ListRows(l, 30, 6, R(320, 102, 570, 122), 26);
      break;
    case 7: {
      Tabs(l);
      Tex(l, 5, 8, 4);
      ScrollBar(l, 9);
      static const uint8_t panels[7] = {6, 6, 4, 4, 4, 5, 4};
      for (int i = 0; i < 7; ++i) l.buttons[12 + i].texture = panels[i];
      LowerBar(l, 19, 78);
      Set(l, 21, 0, R(288, 121, 431, 141));
      Set(l, 27, 0, R(384, 302, 586, 322));
      break;
    }
    case 8:
      Tabs(l);
      l.buttons[5].texture = 7;
      Tex(l, 6, 10, 8);
      ScrollBar(l, 11);
      Tex(l, 14, 21, 4);
      l.buttons[22].texture = 9;
      LowerBar(l, 23, 269);
      ListRows(l, 25, 6, R(320, 102, 570, 122), 26);
      break;
    case 9:
      Set(l, 0, 3, R(1, 3, 78, 49), R(175, 160, 252, 206), R(175, 213, 252, 259),
          R(175, 266, 252, 312));
      for (int i = 1; i < l.buttonCount; ++i) Set(l, i, 16, RECT{}, R(0, 481, 21, 501));
      l.buttons[1].screenRect = R(207, 82, 228, 102);
      l.buttons[2].screenRect = R(275, 82, 296, 102);
      l.buttons[3].screenRect = R(207, 106, 228, 126);
      break;
    case 10:
      Set(l, 0, 3, R(12, 3, 89, 49));
      Tex(l, 1, 2, 3);
      Tex(l, 3, 6, 4);
      ScrollBar(l, 7);
      Tex(l, 10, 11, 3);
      l.buttons[12].texture = 5;
      ListRows(l, 13, 6, R(230, 140, 480, 164), 26);
      Tex(l, 31, 34, 12);
      break;
    case 11:
      Tex(l, 0, 33, 18);
      Set(l, 0, 18, R(0, 289, 240, 392), R(0, 7, 240, 110));
      Set(l, 1, 18, R(22, 298, 87, 316), R(199, 399, 264, 417), R(331, 399, 396, 417),
          R(376, 305, 441, 323));
      Tex(l, 34, 78, 21);
      Set(l, 34, 21, RECT{}, R(0, 0, 48, 14));
      Set(l, 35, 21, RECT{}, R(49, 0, 97, 14));
      Set(l, 36, 21, RECT{}, R(99, 0, 147, 14));
      break;
    case 12:
      Set(l, 0, 0, R(-10, -10, 1, 1));
      Set(l, 1, 0, R(-10, -10, 1, 1));
      Set(l, 2, 3, R(15, 2, 92, 48));
      ScrollBar(l, 3);
      Tex(l, 6, 9, 12);
      Set(l, 10, 0, R(20, 100, 580, 195));
      Set(l, 11, 0, R(20, 195, 580, 290));
      Set(l, 12, 0, R(20, 295, 580, 390));
      break;
    case 13:
      Tex(l, 0, 2, 8);
      Tex(l, 3, 6, 7);
      break;
    case 14:
      Tex(l, 0, 3, 19);
      Set(l, 0, 19, R(0, 18, 376, 59), R(0, 471, 376, 512));
      Set(l, 1, 19, R(200, 100, 454, 304), R(0, 0, 254, 204));
      Set(l, 4, 14, R(118, 150, 130, 365), R(12, 215, 24, 430));
      break;
    case 16:
      Tex(l, 0, 6, 15);
      break;
    default:
      break;
  }
}

bool Scalable(int n) { return n == 0 || n == 1 || (n >= 4 && n <= 14) || n == 16; }

LONG Scale(LONG v, float f) { return static_cast<LONG>(static_cast<float>(v) * f); }

}  // namespace

void BuildLayouts(UI_LAYOUT* layouts) {
  for (int n = 0; n < kLayoutCount; ++n) {
    UI_LAYOUT& l = layouts[n];
    l.selected = 0;
    std::memset(l.layoutState, 0, sizeof l.layoutState);
    l.buttonCount = kLayoutButtonCounts[n];
    l.listLength = 0;
    l.listA[0] = l.listB[0] = l.listC[0] = 0;
    l.scaled = 0;
    l.buttons = nullptr;
    if (l.buttonCount > 0) l.buttons = CheckedCallocT<UI_BUTTON>(l.buttonCount, "UI buttons");
    BuildLayout(l, n);
    BuildPageLayout(l, n);
  }
}

void FreeLayouts(UI_LAYOUT* layouts) {
  for (int n = 0; n < kLayoutCount; ++n) {
    std::free(layouts[n].buttons);
    layouts[n].buttons = nullptr;
  }
}

void ScaleLayouts(UI_LAYOUT* layouts, int width, int height) {
  float fx = static_cast<float>(width) / 640.0f;
  float fy = static_cast<float>(height) / 480.0f;
  for (int n = 0; n < kLayoutCount; ++n) {
    UI_LAYOUT& l = layouts[n];
    if (!Scalable(n) || l.scaled || !l.buttons) continue;
    for (int i = 0; i < l.buttonCount; ++i) {
      RECT& r = l.buttons[i].screenRect;
      r = RECT{Scale(r.left, fx), Scale(r.top, fy), Scale(r.right, fx), Scale(r.bottom, fy)};
    }
    l.scaled = 1;
  }
}

int HitTestLayout(const UI_LAYOUT& layout, int x, int y) {
  if (!layout.buttons) return -1;
  for (int i = 0; i < layout.buttonCount; ++i) {
    const RECT& r = layout.buttons[i].screenRect;
    if (r.right <= r.left || r.bottom <= r.top) continue;
    if (r.left <= 0 && r.top <= 0 && r.right <= 1 && r.bottom <= 1) continue;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

void ResetLayoutStates(UI_LAYOUT* layouts, int keep) {
  for (int n = 0; n < kLayoutCount; ++n) {
    if (n == keep) continue;
    layouts[n].selected = 0;
    std::memset(layouts[n].layoutState, 0, sizeof layouts[n].layoutState);
  }
}
