/*
 * Fills the button arrays of layouts 4 to 7 and 10 with fixed rectangles. BuildLayouts calls
 * BuildPageLayout after its own BuildLayout pass, so the values set here replace the ones given
 * there. Each page function is a run of Set calls, and the pieces that pages share take the index
 * of their first button; on every page the index ranges together cover the whole array, such as
 * 0-15 in layout 4 and 0-34 in layout 10. The rectangles must be in place before ScaleLayouts
 * runs, since it marks a layout as scaled and skips it from then on.
 */
#include "data/ui_layout_pages.h"

namespace {

RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

// Writes all four rectangles each time, so a cell left out becomes empty even where BuildLayout
// had filled it. An index outside the array is dropped silently: a button added at the end of a
// page needs a larger entry in kLayoutButtonCounts first.
void Set(UI_LAYOUT& l, int i, uint8_t tex, RECT screen, RECT normal = {}, RECT hover = {}, RECT pressed = {}) {
  if (i < 0 || i >= l.buttonCount) return;
  UI_BUTTON& b = l.buttons[i];
  b.texture = tex;
  b.screenRect = screen;
  b.normalCell = normal;
  b.hoverCell = hover;
  b.pressedCell = pressed;
}

// The five tabs every menu page shares (texture "UI-A.dds").
void Tabs(UI_LAYOUT& l) {
  static const LONG screen[5][2] = {{11, 88}, {95, 172}, {185, 262}, {268, 345}, {356, 433}};
  static const LONG cell[5] = {1, 85, 175, 258, 346};
  for (int i = 0; i < 5; ++i) {
    const LONG c = cell[i];
    Set(l, i, 3, R(screen[i][0], 3, screen[i][1], 49), R(c, 3, c + 77, 49), R(c, 56, c + 77, 102),
        R(c, 109, c + 77, 155));
  }
}

// Member tabs of party slots 0-3 (texture "UI-B.dds"); their rectangles are laid out each frame.
void MemberTabs(UI_LAYOUT& l, int first) {
  for (int k = 0; k < 4; ++k) {
    const LONG x = 105 * k;
    // The rectangle (-1, -1)-(0, 0) is a placeholder that cannot be clicked: HitTestLayout skips
    // whatever starts at or before 0 and ends at or before 1 on both axes. Scaling keeps this
    // true, as 0 stays 0 and -1 never becomes positive.
    Set(l, first + k, 4, R(-1, -1, 0, 0), R(x, 425, x + 103, 451), R(x, 453, x + 103, 479), R(x, 481, x + 103, 507));
  }
}

// The four card frames and the party cards of slots 0-3 (texture "UI-B.dds").
void Cards(UI_LAYOUT& l, int frames, int cards) {
  static const LONG cardTop[4][2] = {{8, 86}, {88, 166}, {170, 248}, {250, 328}};
  for (int k = 0; k < 4; ++k) {
    Set(l, frames + k, 4, R(160 * k, 281, 160 * k + 160, 451), R(0, 78, 160, 248));
    Set(l, cards + k, 4, R(-1, -1, 0, 0), R(346, cardTop[k][0], 502, cardTop[k][1]));
  }
}

// Up arrow, down arrow and slider of a scroll bar (texture "UI-A.dds").
void ScrollBar(UI_LAYOUT& l, int first, LONG x, LONG top, LONG bottom, LONG sliderRight, LONG sliderCellRight) {
  Set(l, first, 3, R(x, top, x + 10, top + 9), R(449, 18, 459, 27), R(464, 18, 474, 27));
  Set(l, first + 1, 3, R(x, bottom, x + 10, bottom + 9), R(449, 35, 459, 44), R(464, 35, 474, 44));
  // The slider starts directly below the up arrow. Its cell's right edge also selects the height:
  // 461 gives 11 units, any other value 9. Equipment passes 460 with top 300, so its slider is
  // (615, 309)-(625, 318), cut from (450, 54)-(460, 63).
  Set(l, first + 2, 3, R(x, top + 9, sliderRight, top + 9 + (sliderCellRight == 461 ? 11 : 9)),
      R(450, 54, sliderCellRight, sliderCellRight == 461 ? 65 : 63));
}

// The two pieces of the horizontal bar at `y`.
void Bar(UI_LAYOUT& l, int first, LONG y) {
  // The bar is split at x = 512 because its halves come from two textures; 512 + 128 units fill
  // the 640 of the design width.
  Set(l, first, 10, R(0, y, 512, y + 32), R(0, 480, 512, 512));
  Set(l, first + 1, 5, R(512, y, 640, y + 32), R(0, 480, 128, 512));
}

// Rows get no cells, only an area on the screen. A step larger than the row height leaves gaps
// that belong to no row: from (320, 102)-(570, 122) with step 26, row 5 spans 232 to 252 and 6
// units separate neighbours.
void Rows(UI_LAYOUT& l, int first, int count, RECT r0, LONG step) {
  for (int i = 0; i < count; ++i)
    Set(l, first + i, 0, R(r0.left, r0.top + step * i, r0.right, r0.bottom + step * i));
}

void Status(UI_LAYOUT& l) {
  Tabs(l);
  MemberTabs(l, 5);
  Set(l, 9, 0, R(0, 100, 256, 447));
  Set(l, 10, 5, R(0, 322, 284, 457), R(143, 310, 427, 445));
  Set(l, 11, 9, R(203, 104, 440, 339), R(0, 195, 237, 430));
  Set(l, 12, 6, R(460, 123, 572, 269), R(214, 102, 326, 248));
  Set(l, 13, 4, R(411, 283, 614, 440), R(7, 263, 210, 420));
  Bar(l, 14, 78);
}

void Items(UI_LAYOUT& l) {
  Tabs(l);
  for (int k = 0; k < 5; ++k) {
    const LONG y = 342 + 30 * k;
    Set(l, 5 + k, 3, R(0, 60 + 30 * k, 103, 86 + 30 * k), R(2, y, 105, y + 26), R(111, y, 214, y + 26),
        R(221, y, 324, y + 26));
  }
  ScrollBar(l, 10, 616, 100, 236, 627, 461);
  Cards(l, 13, 17);
  Set(l, 21, 5, R(292, 70, 641, 261), R(164, 0, 513, 191));
  Set(l, 22, 5, R(303, 79, 346, 92), R(132, 210, 175, 223));
  Set(l, 23, 4, R(128, 70, 262, 190), R(174, 79, 308, 199));
  Set(l, 24, 4, R(0, 210, 278, 277), R(0, 7, 278, 74));
  Bar(l, 25, 269);
  Rows(l, 27, 6, R(320, 102, 570, 122), 26);
}

void Magic(UI_LAYOUT& l) {
  Tabs(l);
  MemberTabs(l, 5);
  for (int k = 0; k < 4; ++k) {
    const LONG y = 10 + 22 * k;
    Set(l, 9 + k, 6, R(140, 93 + 22 * k, 212, 110 + 22 * k), R(208, y, 280, y + 17), R(282, y, 354, y + 17),
        R(366, y, 438, y + 17));
  }
  ScrollBar(l, 13, 616, 100, 236, 627, 461);
  Cards(l, 16, 20);
  Set(l, 24, 5, R(292, 70, 641, 261), R(164, 0, 513, 191));
  Set(l, 25, 4, R(0, 210, 278, 277), R(0, 7, 278, 74));
  Set(l, 26, 6, R(128, 87, 217, 184), R(337, 112, 426, 209));
  Set(l, 27, 5, R(303, 74, 346, 87), R(132, 196, 175, 209));
  Bar(l, 28, 269);
  Rows(l, 30, 6, R(320, 102, 570, 122), 26);
}

void Equipment(UI_LAYOUT& l) {
  Tabs(l);
  MemberTabs(l, 5);
  ScrollBar(l, 9, 615, 300, 361, 625, 460);
  Set(l, 12, 6, R(0, 102, 207, 229), R(0, 253, 207, 380));
  Set(l, 13, 6, R(0, 239, 207, 460), R(0, 0, 207, 221));
  Set(l, 14, 4, R(228, 110, 431, 267), R(7, 263, 210, 420));
  Set(l, 15, 4, R(456, 185, 611, 260), R(219, 343, 374, 419));
  Set(l, 16, 4, R(219, 301, 353, 421), R(174, 79, 308, 199));
  Set(l, 17, 5, R(361, 275, 641, 381), R(233, 195, 513, 301));
  Set(l, 18, 4, R(360, 383, 638, 450), R(0, 7, 278, 74));
  Bar(l, 19, 78);
  Rows(l, 21, 6, R(288, 121, 431, 141), 26);
  // These three rows span 302 to 374, beside the scroll bar of buttons 9-11, which spans 300 to
  // 370.
  Rows(l, 27, 3, R(384, 302, 586, 322), 26);
}

void Shop(UI_LAYOUT& l) {
  static const LONG tab[3][2] = {{12, 1}, {96, 85}, {186, 175}};
  for (int i = 0; i < 3; ++i) {
    const LONG x = tab[i][0], c = tab[i][1];
    Set(l, i, 3, R(x, 3, x + 77, 49), R(c, 160, c + 77, 206), R(c, 213, c + 77, 259), R(c, 266, c + 77, 312));
  }
  for (int s = 0; s < 4; ++s) {
    const LONG x = 105 * s;
    Set(l, 3 + s, 4, R(-1, -1, 0, 0), R(x, 425, x + 103, 451), R(x, 453, x + 103, 479), R(x, 481, x + 103, 507));
    Set(l, 31 + s, 12, R(-1, -1, 0, 0), R(268, 135, 371, 164));
  }
  Set(l, 7, 3, R(616, 131, 626, 140), R(449, 18, 459, 27), R(464, 18, 474, 27));
  Set(l, 8, 3, R(616, 297, 626, 306), R(449, 35, 459, 44), R(464, 35, 474, 44));
  Set(l, 9, 3, R(616, 140, 627, 151), R(450, 54, 461, 65));
  Set(l, 10, 3, R(448, 323, 520, 348), R(332, 342, 404, 367), R(332, 374, 404, 399), R(332, 406, 404, 431));
  Set(l, 11, 3, R(544, 323, 616, 348), R(428, 342, 500, 367), R(428, 374, 500, 399), R(428, 406, 500, 431));
  Set(l, 12, 5, R(227, 82, 270, 95), R(132, 224, 175, 237), R(132, 238, 175, 251));
  Rows(l, 13, 6, R(230, 140, 480, 164), 26);
  // Both columns of small boxes step by 25 while the list steps by 26, yet each box stays inside
  // its row: row 5 spans 270 to 294 and its boxes 275 to 286.
  Rows(l, 19, 6, R(545, 150, 555, 161), 25);
  Rows(l, 25, 6, R(580, 150, 590, 161), 25);
}

}  // namespace

void BuildPageLayout(UI_LAYOUT& l, int n) {
  // Set checks the index but not the pointer, so a layout without an array has to stop here.
  if (!l.buttons) return;
  switch (n) {
    case 4: Status(l); break;
    case 5: Items(l); break;
    case 6: Magic(l); break;
    case 7: Equipment(l); break;
    case 10: Shop(l); break;
    default: break;
  }
}
