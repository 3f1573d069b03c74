/*
 * Checks the table of UI layouts that BuildLayouts fills: button counts, rectangles, scaling, hit
 * testing, texture cells and state reset. Each test builds its own table, so scaling or editing
 * one cannot affect another. Screen rectangles say where a button is drawn and hit, while the
 * normal, hover and pressed cells are places in a texture, so only the former follow the window
 * size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "data/ui_layout.h"

namespace {

struct Layouts {
  Layouts() {
    // The table is zeroed before BuildLayouts runs, and sizeof covers the whole array because l is
    // an array member, not a pointer.
    std::memset(l, 0, sizeof l);
    BuildLayouts(l);
  }
  ~Layouts() { FreeLayouts(l); }
  UI_LAYOUT l[kLayoutCount];
};

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Layouts, ButtonCountsAndArrays) {
  Layouts ls;
  // Indexed by layout number. Layout 15 is the one with no buttons, so its pointer must be null
  // and a hit test on it must still return -1.
  const int counts[kLayoutCount] = {6, 1, 1, 1, 16, 33, 36, 30, 31, 32, 35, 79, 13, 7, 5, 0, 7};
  for (int n = 0; n < kLayoutCount; ++n) {
    EXPECT_EQ(ls.l[n].buttonCount, counts[n]) << n;
    EXPECT_EQ(ls.l[n].buttons == nullptr, counts[n] == 0) << n;
  }
  EXPECT_EQ(HitTestLayout(ls.l[15], 1, 1), -1);
}

TEST(Layouts, TitleMenuIsBuiltWhole) {
  Layouts ls;
  const UI_BUTTON* b = ls.l[0].buttons;
  EXPECT_TRUE(Same(b[0].screenRect, RECT{271, 302, 371, 325}));
  EXPECT_TRUE(Same(b[3].hoverCell, RECT{410, 462, 510, 485}));
  EXPECT_TRUE(Same(b[4].pressedCell, RECT{377, 206, 477, 229}));
  EXPECT_TRUE(Same(b[4].normalCell, RECT{203, 488, 303, 511}));
  EXPECT_TRUE(Same(b[5].screenRect, RECT{206, 279, 410, 351}));
  // An all-zero rectangle means the button has no cell for that state.
  EXPECT_TRUE(Same(b[5].hoverCell, RECT{}));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i].texture, 14);
  const UI_BUTTON& tab2 = ls.l[6].buttons[2];
  EXPECT_TRUE(Same(tab2.screenRect, RECT{185, 3, 262, 49}));
  EXPECT_TRUE(Same(tab2.normalCell, RECT{175, 3, 252, 49}));
  EXPECT_TRUE(Same(tab2.pressedCell, RECT{175, 109, 252, 155}));
}

TEST(Layouts, ScalingAt800x600OnceOnly) {
  Layouts ls;
  RECT layout2Before = ls.l[2].buttons[0].screenRect;
  // Gives layout 2 a rectangle that scaling would visibly change: at 1.25 the left edge 10 would
  // become 12.
  ls.l[2].buttons[0].screenRect = RECT{10, 10, 20, 20};
  ScaleLayouts(ls.l, 800, 600);
  // The factor is 800 / 640 = 1.25 and fractions are dropped: 271 becomes 338.75, stored as 338,
  // and 325 becomes 406.25, stored as 406.
  EXPECT_TRUE(Same(ls.l[0].buttons[0].screenRect, RECT{338, 377, 463, 406}));
  EXPECT_TRUE(Same(ls.l[0].buttons[0].normalCell, RECT{203, 392, 303, 415}));  // cells unscaled
  EXPECT_TRUE(Same(ls.l[2].buttons[0].screenRect, RECT{10, 10, 20, 20}));     // not scaled
  // A second call must change nothing; scaling again would move the left edge from 338 to 422.
  ScaleLayouts(ls.l, 800, 600);
  EXPECT_TRUE(Same(ls.l[0].buttons[0].screenRect, RECT{338, 377, 463, 406}));
  (void)layout2Before;
}

TEST(Layouts, HiddenAndCellOnlyButtonsNeverHit) {
  Layouts ls;
  ScaleLayouts(ls.l, 1024, 768);
  const UI_LAYOUT& save = ls.l[12];
  for (int x = -12; x <= 2; ++x) {
    for (int y = -12; y <= 2; ++y) {
      int hit = HitTestLayout(save, x, y);
      EXPECT_NE(hit, 0);
      EXPECT_NE(hit, 1);
    }
  }
  // The first slot row, scaled by 1.6.
  EXPECT_EQ(HitTestLayout(save, 40, 200), 10);
  const UI_LAYOUT& battle = ls.l[11];
  EXPECT_EQ(HitTestLayout(battle, 0, 0), -1);  // cells at (0,0) are not screen places
  EXPECT_EQ(HitTestLayout(battle, 10, 470), 0);
}

TEST(Layouts, TheChoicePanelHasItsCellsClearOfTheOtherArtInItsTextures) {
  Layouts ls;
  const UI_LAYOUT& choice = ls.l[13];
  auto size = [](const RECT& r) { return std::pair<LONG, LONG>(r.right - r.left, r.bottom - r.top); };
  // Right and bottom edges are exclusive, so rectangles that only touch do not overlap.
  auto overlap = [](const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  // What the panel (UI-F) and the other screens draw from fixed places of the two textures.
  struct Fixed {
    uint8_t texture;
    RECT r;
  } fixed[] = {{8, {341, 438, 451, 501}}, {8, {427, 413, 507, 430}}, {8, {432, 357, 512, 374}},
               {8, {0, 0, 512, 356}},     {7, {0, 0, 256, 356}},     {7, {6, 372, 321, 410}}};
  std::vector<std::pair<uint8_t, RECT>> cells;
  for (int b = 0; b < choice.buttonCount; ++b) {
    const UI_BUTTON& btn = choice.buttons[b];
    SCOPED_TRACE(b);
    const std::pair<LONG, LONG> want = b == 0 ? std::pair<LONG, LONG>(80, 17)
                                       : b <= 2 ? std::pair<LONG, LONG>(16, 17)
                                                : std::pair<LONG, LONG>(41, 59);
    EXPECT_EQ(btn.texture, b <= 2 ? 8 : 7);
    EXPECT_EQ(size(btn.normalCell), want);
    // Sizes are checked only for the states listed here; the loop below skips cells without width,
    // so a missing state never counts as an overlap.
    if (b == 0 || b >= 3) { EXPECT_EQ(size(btn.hoverCell), want); }
    if (b == 0) { EXPECT_EQ(size(btn.pressedCell), want); }
    for (const RECT& c : {btn.normalCell, btn.hoverCell, btn.pressedCell})
      if (c.right > c.left) cells.push_back({btn.texture, c});
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    const auto& [texture, cell] = cells[i];
    SCOPED_TRACE(i);
    EXPECT_LE(cell.right, 512);
    EXPECT_LE(cell.bottom, 512);
    for (size_t j = i + 1; j < cells.size(); ++j)
      EXPECT_FALSE(cells[j].first == texture && overlap(cells[j].second, cell)) << j;
    for (const Fixed& f : fixed) EXPECT_FALSE(f.texture == texture && overlap(f.r, cell));
    for (int n = 0; n < kLayoutCount; ++n) {
      // The panel's own cells would overlap themselves here; they were already compared pairwise
      // above.
      if (n == 13) continue;
      for (int b = 0; b < ls.l[n].buttonCount; ++b) {
        const UI_BUTTON& other = ls.l[n].buttons[b];
        if (other.texture != texture) continue;
        for (const RECT& c : {other.normalCell, other.hoverCell, other.pressedCell})
          EXPECT_FALSE(c.right > c.left && overlap(c, cell)) << "layout " << n << " button " << b;
      }
    }
  }
}

TEST(Layouts, ResetKeepsTheSettingsScreen) {
  Layouts ls;
  // The comma joins both assignments into the loop body, so every layout starts with non-zero
  // state.
  for (auto& l : ls.l) l.selected = 3, l.layoutState[8] = 4;
  // The second argument is the index of the layout whose state is kept.
  ResetLayoutStates(ls.l, 9);
  EXPECT_EQ(ls.l[0].selected, 0);
  EXPECT_EQ(ls.l[16].layoutState[8], 0);
  EXPECT_EQ(ls.l[9].selected, 3);
  EXPECT_EQ(ls.l[9].layoutState[8], 4);
}

}  // namespace
