#include <gtest/gtest.h>

#include <cstring>

#include "data/ui_layout.h"

namespace {

struct Layouts {
  Layouts() {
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
  ls.l[2].buttons[0].screenRect = RECT{10, 10, 20, 20};
  ScaleLayouts(ls.l, 800, 600);
  EXPECT_TRUE(Same(ls.l[0].buttons[0].screenRect, RECT{338, 377, 463, 406}));
  EXPECT_TRUE(Same(ls.l[0].buttons[0].normalCell, RECT{203, 392, 303, 415}));  // cells unscaled
  EXPECT_TRUE(Same(ls.l[2].buttons[0].screenRect, RECT{10, 10, 20, 20}));     // not scaled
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

TEST(Layouts, ResetKeepsTheSettingsScreen) {
  Layouts ls;
  for (auto& l : ls.l) l.selected = 3, l.layoutState[8] = 4;
  ResetLayoutStates(ls.l, 9);
  EXPECT_EQ(ls.l[0].selected, 0);
  EXPECT_EQ(ls.l[16].layoutState[8], 0);
  EXPECT_EQ(ls.l[9].selected, 3);
  EXPECT_EQ(ls.l[9].layoutState[8], 4);
}

}  // namespace
