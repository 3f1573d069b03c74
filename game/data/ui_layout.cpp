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

// The battle's layout, in "UI-9.dds" unless named otherwise. The command bar stands in the lower
// left corner above the party panels; the skill and item list opens beside it with its rows on the
// left, its scroll bar next to them and its tabs in a column on the right.
void BattleLayout(UI_LAYOUT& l) {
  Tex(l, 0, 33, 18);
  Set(l, 0, 18, R(0, 289, 240, 392), R(0, 7, 240, 110));
  // The eight commands, two columns of four in the order the pad walks them (button = column +
  // 2 x row + 1). Normal and hover cells lie in two columns each below the portraits, pressed
  // cells in two columns right of them.
  for (int i = 0; i < 8; ++i) {
    const LONG col = i % 2, row = i / 2;
    const LONG x = 22 + 131 * col, y = 298 + 22 * row;
    const LONG cy = 399 + 18 * row, py = 305 + 18 * row;
    Set(l, 1 + i, 18, R(x, y, x + 65, y + 18), R(199 + 66 * col, cy, 264 + 66 * col, cy + 18),
        R(331 + 66 * col, cy, 396 + 66 * col, cy + 18), R(376 + 66 * col, py, 441 + 66 * col, py + 18));
  }
  // Party panel frames, 155 x 80 as the battle packs them every frame; these are the places of a
  // full party (the last one ends 2 units inside the screen's right edge).
  for (int k = 0; k < 4; ++k)
    Set(l, 11 + k, 18, R(3 + 160 * k, 395, 158 + 160 * k, 475), R(0, 214, 155, 294), R(155, 214, 310, 294));
  // The list: background, arrows and thumb (the thumb travels 31 units), tabs and rows.
  Set(l, 15, 18, R(244, 289, 524, 391), R(0, 112, 280, 214));
  Set(l, 16, 18, R(374, 294, 384, 303), R(290, 112, 300, 121), R(302, 112, 312, 121));
  Set(l, 17, 18, R(374, 345, 384, 354), R(290, 123, 300, 132), R(302, 123, 312, 132));
  Set(l, 18, 18, R(374, 303, 385, 314), R(290, 134, 301, 145));
  // Tabs 19-20 (items), 21-23 (magic) and 24 (special): only one set shows at a time, so each set
  // stands in the same column from the top.
  static const int kTabPlace[6] = {0, 1, 0, 1, 2, 0};
  for (int t = 0; t < 6; ++t) {
    const LONG y = 296 + 24 * kTabPlace[t], cy = 52 + 20 * t;
    Set(l, 19 + t, 18, R(446, y, 511, y + 20), R(316, cy, 381, cy + 20), R(381, cy, 446, cy + 20),
        R(446, cy, 511, cy + 20));
  }
  for (int n = 0; n < 6; ++n) Set(l, 25 + n, 18, R(256, 292 + 16 * n, 366, 308 + 16 * n));
  // Enemy panel frames, one per line of the enemy panels (lines 27 units apart).
  for (int n = 0; n < 3; ++n)
    Set(l, 31 + n, 18, R(0, 2 + 27 * n, 169, 28 + 27 * n), R(240, 0, 409, 26), R(240, 26, 409, 52));
  // The enemies' name plates: cells only, 48 x 14, ten to a row of "UI-ATT.dds".
  for (int p = 0; p < 45; ++p) {
    const LONG col = p % 10, row = p / 10;
    const LONG x = col == 0 ? 0 : 50 * col - 1, y = 15 * row;
    Set(l, 34 + p, 21, RECT{}, R(x, y, x + 48, y + 14));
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
      Set(l, 5, 7, R(0, 60, 103, 86), R(260, 0, 363, 26), R(260, 27, 363, 53), R(260, 55, 363, 81));
      for (int k = 0; k < 5; ++k) {
        const LONG y = 30 * k;
        Set(l, 6 + k, 8, R(0, 90 + y, 103, 116 + y), R(0, 358 + y, 103, 384 + y), R(111, 358 + y, 214, 384 + y),
            R(222, 358 + y, 325, 384 + y));
      }
      Set(l, 11, 3, R(618, 100, 628, 109), R(449, 18, 459, 27), R(464, 18, 474, 27));
      Set(l, 12, 3, R(618, 236, 628, 245), R(449, 35, 459, 44), R(464, 35, 474, 44));
      Set(l, 13, 3, R(618, 109, 629, 120), R(450, 54, 461, 65));
      for (int k = 0; k < 4; ++k) Set(l, 14 + k, 4, R(160 * k, 281, 160 * k + 160, 451), R(0, 78, 160, 248));
      {
        // The party cards are placed each frame by the menu frame.
        static const LONG cards[4][2] = {{8, 86}, {88, 166}, {170, 248}, {250, 328}};
        for (int k = 0; k < 4; ++k) Set(l, 18 + k, 4, RECT{}, R(346, cards[k][0], 502, cards[k][1]));
      }
      Set(l, 22, 9, R(148, 70, 641, 261), R(20, 0, 513, 191));
      LowerBar(l, 23, 269);
      ListRows(l, 25, 6, R(320, 102, 570, 122), 26);
      break;
    case 9: {
      Set(l, 0, 3, R(1, 3, 78, 49), R(175, 160, 252, 206), R(175, 213, 252, 259),
          R(175, 266, 252, 312));
      // The radio dots, 21 x 20 each, by their top left corners.
      static const LONG dots[31][2] = {
          {207, 82},  {275, 82},  {207, 106}, {275, 106}, {343, 106}, {207, 137}, {275, 137}, {207, 161},
          {275, 161}, {508, 137}, {568, 137}, {508, 161}, {568, 161}, {107, 218}, {107, 236}, {107, 254},
          {406, 218}, {406, 236}, {406, 254}, {230, 301}, {308, 301}, {230, 442}, {308, 442}, {230, 367},
          {308, 367}, {230, 391}, {308, 391}, {230, 416}, {308, 416}, {406, 389}, {406, 407}};
      for (int i = 1; i < l.buttonCount && i <= 31; ++i) {
        const LONG x = dots[i - 1][0], y = dots[i - 1][1];
        Set(l, i, 16, R(x, y, x + 21, y + 20), R(0, 481, 21, 501));
      }
      break;
    }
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
      BattleLayout(l);
      break;
    case 12:
      // Buttons 0 and 1 lie off the display: never hovered, never clicked.
      Set(l, 0, 3, R(-10, -10, 1, 1), R(258, 160, 335, 206), R(258, 213, 335, 259), R(258, 266, 335, 312));
      Set(l, 1, 3, R(-10, -10, 1, 1), R(343, 160, 420, 206), R(343, 213, 420, 259), R(343, 266, 420, 312));
      Set(l, 2, 3, R(15, 2, 92, 48), R(175, 160, 252, 206), R(175, 213, 252, 259), R(175, 266, 252, 312));
      Set(l, 3, 3, R(613, 93, 623, 102), R(449, 18, 459, 27), R(464, 18, 474, 27));
      Set(l, 4, 3, R(613, 365, 623, 374), R(449, 35, 459, 44), R(464, 35, 474, 44));
      Set(l, 5, 3, R(613, 102, 624, 113), R(450, 54, 461, 65));
      Set(l, 6, 12, R(13, 390, 106, 429), R(268, 34, 361, 73), R(362, 34, 455, 73));
      for (int r = 0; r < 3; ++r)
        Set(l, 7 + r, 12, R(138, 93 + 99 * r, 224, 120 + 99 * r), R(265, 5, 351, 32), R(359, 5, 445, 32));
      Set(l, 10, 0, R(20, 100, 580, 195));
      Set(l, 11, 0, R(20, 195, 580, 290));
      Set(l, 12, 0, R(20, 295, 580, 390));
      break;
    case 13:
      // The choice panel places its buttons itself each frame; the cells lie beside the pieces it
      // draws from fixed places ("UI-F.dds": the panel (341, 438)-(451, 501) and the question strips
      // (427, 413)-(507, 430) and (432, 357)-(512, 374)). Button 0's three cells are the question
      // strips of the equipment, item and magic questions; 1 and 2 the lit yes and no; 3-6 the
      // party's portraits in "UI-E.dds", plain and raised.
      Set(l, 0, 8, R(0, 0, 80, 17), R(333, 376, 413, 393), R(333, 395, 413, 412), R(333, 414, 413, 431));
      Set(l, 1, 8, R(0, 0, 16, 17), R(420, 376, 436, 393));
      Set(l, 2, 8, R(0, 0, 16, 17), R(440, 376, 456, 393));
      for (int k = 0; k < 4; ++k)
        Set(l, 3 + k, 7, R(0, 0, 41, 59), R(8 + 41 * k, 420, 49 + 41 * k, 479), R(264 + 41 * k, 420, 305 + 41 * k, 479));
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
