/*
 * Checks the part of the menu that its screens share: clicks, cancel, tabs, backgrounds and the
 * members' button places. A test starts a menu with StartMenu, writes the state it needs straight
 * into gd(), runs the view and reads that state or the recorded quads back. The hover and the
 * press must be set before the handler runs. Clicks are handled in HandleScreenClick but cancel in
 * DrawMenuScreen, so some tests call just one of them, while Frame runs both and clears the
 * recorded calls first, so Quads sees a single frame.
 */
#include "menu_fixture.h"
#include "screens/menu_screens.h"

namespace scrtest {
namespace {

using MenuFrameTest = MenuTest;

// The handler picks its branch from hoverScreen, not from the screen now shown, so the two are
// made to differ here.
TEST_F(MenuFrameTest, AClickGoesToTheScreenWhereTheButtonWasHovered) {
  StartMenu(0);
  // The system screen's history button was hovered; the status screen is up by now.
  gd().screen = SCREEN_STATUS;
  Hover(SCREEN_SYSTEM, 6);
  LeftClick();
  view().HandleScreenClick();
  EXPECT_EQ(gd().layouts[8].layoutState[0], 1) << "the system screen's branch ran";
  EXPECT_EQ(gd().screen, SCREEN_STATUS);
  // No hover: nothing.
  gd().layouts[8].layoutState[0] = 0;
  // The button stays 6, so only the missing screen can stop the click; the state was zeroed above,
  // or the 1 left by the first click would hide the result.
  Hover(0, 6);
  LeftClick();
  view().HandleScreenClick();
  EXPECT_EQ(gd().layouts[8].layoutState[0], 0);
}

// Each row runs without and with the tick. For the items row the first pass must leave the screen
// and the selection alone and the second must act; the status row acts in both.
TEST_F(MenuFrameTest, CommonClickRulesByScreen) {
  StartMenu(0);
  struct Case {
    int screen, button;
    bool ticked;  // acts only with the 100-ms tick, keeps the input
    int after;
  } cases[] = {
      {SCREEN_STATUS, 1, false, SCREEN_ITEMS},   {SCREEN_ITEMS, 0, true, SCREEN_STATUS},
      {SCREEN_MAGIC, 0, false, SCREEN_STATUS},   {SCREEN_EQUIPMENT, 0, false, SCREEN_STATUS},
      {SCREEN_SYSTEM, 0, true, SCREEN_STATUS},   {SCREEN_SETTINGS, 0, false, SCREEN_TITLE},
      {SCREEN_SAVELOAD, 2, true, SCREEN_TITLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    gd().settingsReturn = SCREEN_TITLE;
    for (bool tick : {false, true}) {
      // Everything a click may change is set again on each pass, because the pass before may have
      // switched the screen or used up the input.
      gd().screen = c.screen;
      // No row uses button 9, so a 9 still there afterwards proves the click did not act.
      gd().padSelection = 9;
      gd().inputMode = MODE_REQUEST;
      gd().inputCode = 77;
      Hover(c.screen, c.button);
      LeftClick(tick);
      view().HandleScreenClick();
      const bool acted = tick || !c.ticked;
      EXPECT_EQ(gd().screen, acted ? c.after : c.screen) << "tick " << tick;
      EXPECT_EQ(gd().padSelection, acted ? c.button : 9);
      // Whether the input is used up depends on the row, not on whether the click acted: a ticked
      // row keeps the press and the mode even on the pass where it acts.
      EXPECT_EQ(gd().inputFlags, c.ticked ? 0x100u : 0u);
      EXPECT_EQ(gd().inputMode, c.ticked ? uint32_t(MODE_REQUEST) : uint32_t(MODE_IDLE));
    }
  }
}

TEST_F(MenuFrameTest, NothingIsDrawnOrClickedWhileTheBarsSlideIn) {
  StartMenu(0);
  gd().screen = SCREEN_STATUS;
  gd().cinematicCounter = 4;
  Hover(SCREEN_STATUS, 1);
  LeftClick();
  Frame();
  EXPECT_TRUE(Quads().empty());
  EXPECT_EQ(gd().screen, SCREEN_STATUS);
  // No new press is made here: the blocked frame must have left the first one unused for the next
  // frame to act on.
  gd().cinematicCounter = 0;
  Frame();
  EXPECT_FALSE(Quads().empty());
  EXPECT_EQ(gd().screen, SCREEN_ITEMS);
}

// A button keeps its party slot's index but takes the next free place. With slots 0 and 2 filled,
// slot 2's button stands in the second place, and slots 1 and 3 get the empty rectangle.
TEST_F(MenuFrameTest, PresentMembersArePackedWithoutGaps) {
  StartMenu(0);
  gd().partyIds[0] = 1;
  gd().partyIds[1] = 0;
  gd().partyIds[2] = 9;
  gd().partyIds[3] = 0;
  const RECT none{-1, -1, 0, 0};
  struct Case {
    int screen, layout, first;
    RECT slot0, slot2;
  } cases[] = {
      {SCREEN_STATUS, 4, 5, {0, 58, 103, 84}, {105, 58, 208, 84}},
      {SCREEN_EQUIPMENT, 7, 5, {0, 58, 103, 84}, {105, 58, 208, 84}},
      {SCREEN_MAGIC, 6, 5, {0, 64, 103, 90}, {0, 94, 103, 120}},
      {SCREEN_MAGIC, 6, 20, {2, 293, 158, 371}, {162, 293, 318, 371}},
      {SCREEN_ITEMS, 5, 17, {2, 293, 158, 371}, {162, 293, 318, 371}},
      {SCREEN_SYSTEM, 8, 18, {2, 293, 158, 371}, {162, 293, 318, 371}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    gd().screen = c.screen;
    Frame();
    const UI_BUTTON* b = gd().layouts[c.layout].buttons + c.first;
    EXPECT_PRED2(SameRect, b[0].screenRect, c.slot0) << b[0].screenRect;
    EXPECT_PRED2(SameRect, b[1].screenRect, none) << b[1].screenRect;
    EXPECT_PRED2(SameRect, b[2].screenRect, c.slot2) << b[2].screenRect;
    EXPECT_PRED2(SameRect, b[3].screenRect, none) << b[3].screenRect;
  }
}

// Each corner is scaled by itself, not the width: 208 x 1.25 gives 260, whereas 131 plus the
// truncated width 128 would give 259.
TEST_F(MenuFrameTest, PackedPlacesScaleTheirCorners) {
  StartMenu(1);  // 800 x 600
  gd().partyIds[0] = 0;
  gd().partyIds[1] = 5;
  gd().partyIds[2] = 0;
  gd().partyIds[3] = 11;
  gd().screen = SCREEN_STATUS;
  Frame();
  // The member tabs start at button 5, so the filled slots 1 and 3 are buttons 6 and 8.
  const UI_BUTTON* b = gd().layouts[4].buttons;
  // (0, 58)-(103, 84) and (105, 58)-(208, 84) times 1.25, truncated.
  EXPECT_PRED2(SameRect, b[6].screenRect, (RECT{0, 72, 128, 105})) << b[6].screenRect;
  EXPECT_PRED2(SameRect, b[8].screenRect, (RECT{131, 72, 260, 105})) << b[8].screenRect;
}

TEST_F(MenuFrameTest, BackgroundsAndTheScreensOwnTab) {
  StartMenu(0);
  struct Case {
    int screen;
    RECT left, right;  // texels of "UI-H.dds" and "UI-C.dds"
    int ownTab;
  } cases[] = {
      {SCREEN_STATUS, {0, 0, 512, 480}, {0, 0, 128, 480}, 0},
      {SCREEN_ITEMS, {0, 0, 511, 479}, {0, 0, 127, 479}, 1},
      {SCREEN_EQUIPMENT, {0, 0, 511, 479}, {0, 0, 127, 479}, 2},
      {SCREEN_MAGIC, {0, 0, 511, 479}, {0, 0, 127, 479}, 3},
      {SCREEN_SYSTEM, {0, 0, 511, 479}, {0, 0, 127, 479}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    gd().screen = c.screen;
    Frame();
    const auto quads = Quads();
    ASSERT_GE(quads.size(), 2u);
    // The background comes first, opaque.
    EXPECT_EQ(quads[0].ui, 10);
    EXPECT_PRED2(SameRect, quads[0].texels, c.left) << quads[0].texels;
    EXPECT_PRED2(SameRect, quads[0].dst, (RECT{0, 0, 512, 480}));
    EXPECT_EQ(quads[0].level, 255);
    EXPECT_EQ(quads[1].ui, 5);
    EXPECT_PRED2(SameRect, quads[1].texels, c.right) << quads[1].texels;
    EXPECT_PRED2(SameRect, quads[1].dst, (RECT{512, 0, 640, 480}));
    // The own tab pressed at level 255, the others in their normal cells.
    const UI_BUTTON* tabs = gd().layouts[MenuLayoutOf(c.screen)].buttons;
    // Five normal matches for five tabs include the screen's own tab, whose pressed cell is one
    // more quad at the same place.
    int pressed = 0, normal = 0;
    for (const auto& q : QuadsOf(3)) {
      for (int t = 0; t < 5; ++t) {
        if (!SameRect(q.dst, tabs[t].screenRect)) continue;
        if (SameRect(q.texels, tabs[t].pressedCell) && q.level == 255) {
          EXPECT_EQ(t, c.ownTab);
          ++pressed;
        }
        if (SameRect(q.texels, tabs[t].normalCell)) ++normal;
      }
    }
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(normal, 5);
  }
}

// The list shows six hints, so nine of them open at scroll 9 - 6 = 3.
TEST_F(MenuFrameTest, TheSystemTabOpensTheHintsAtTheirEnd) {
  StartMenu(0);
  for (int i = 0; i < 9; ++i) {
    gd().mainEvents[i].hintFlag = 1;
    std::strcpy(gd().mainEvents[i].hintText, "a");
  }
  gd().screen = SCREEN_STATUS;
  Hover(SCREEN_STATUS, 4);
  LeftClick();
  view().HandleScreenClick();
  EXPECT_EQ(gd().screen, SCREEN_SYSTEM);
  EXPECT_EQ(gd().layouts[8].layoutState[1], 3);
  // With six hints or fewer the scroll is left as it was.
  for (int i = 6; i < 9; ++i) gd().mainEvents[i].hintFlag = 0;
  // A scroll worked out anew for six hints would be 0, so a 2 that survives shows it was not
  // touched.
  gd().layouts[8].layoutState[1] = 2;
  gd().screen = SCREEN_MAGIC;
  Hover(SCREEN_MAGIC, 4);
  LeftClick();
  view().HandleScreenClick();
  EXPECT_EQ(gd().screen, SCREEN_SYSTEM);
  EXPECT_EQ(gd().layouts[8].layoutState[1], 2);
}

// A click on the tab of the screen already shown is silent, except on the system screen; the
// status screen's tab 1 is silent although it leads elsewhere.
TEST_F(MenuFrameTest, TabSoundsAndTheSilentStatusScreen) {
  StartMenu(0);
  struct Case {
    int screen, tab;
    bool sound;
  } cases[] = {
      {SCREEN_STATUS, 1, false}, {SCREEN_ITEMS, 1, false}, {SCREEN_ITEMS, 2, true},
      {SCREEN_MAGIC, 3, false},  {SCREEN_MAGIC, 4, true},  {SCREEN_EQUIPMENT, 2, false},
      {SCREEN_SYSTEM, 4, true},  {SCREEN_SYSTEM, 0, true},
  };
  for (const Case& c : cases) {
    gd().screen = c.screen;
    // Without this a silent row would still report the file of the row before.
    ClearSound();
    Hover(c.screen, c.tab);
    LeftClick();
    view().HandleScreenClick();
    EXPECT_EQ(LastSound(), c.sound ? "ok.mp3" : "") << c.screen << " tab " << c.tab;
  }
}

TEST_F(MenuFrameTest, CancelLeavesEachScreen) {
  StartMenu(0);
  struct Case {
    int screen, settingsReturn, after;
    bool releases, icon;
  } cases[] = {
      {SCREEN_STATUS, 0, SCREEN_WALK, true, false},
      {SCREEN_ITEMS, 0, SCREEN_WALK, true, true},
      {SCREEN_MAGIC, 0, SCREEN_WALK, true, false},
      {SCREEN_EQUIPMENT, 0, SCREEN_WALK, true, true},
      {SCREEN_SYSTEM, 0, SCREEN_WALK, true, false},
      {SCREEN_SETTINGS, SCREEN_TITLE, SCREEN_TITLE, false, false},
      {SCREEN_SETTINGS, SCREEN_SYSTEM, SCREEN_SYSTEM, false, false},
      {SCREEN_SAVELOAD, SCREEN_TITLE, SCREEN_TITLE, true, false},
      {SCREEN_SAVELOAD, SCREEN_SYSTEM, SCREEN_SYSTEM, true, false},
      {SCREEN_PICTURES, SCREEN_TITLE, SCREEN_TITLE, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen << " from " << c.settingsReturn);
    gd().screen = c.screen;
    gd().settingsReturn = c.settingsReturn;
    // Loads texture 7 again, since an earlier row may have released it and the check below needs
    // it present at the start.
    ASSERT_GE(view().GetUiTexture(7), 0);
    view().m_IconCache[0] = 12;
    view().m_IconCache[1] = -1;
    gd().inputMode = MODE_REQUEST;
    ClearSound();
    // A right click on a button other than 0 is no cancel.
    gd().hoverButton = 3;
    // Set once for both draws: the refused cancel must leave the flag in place for the second draw
    // to use.
    gd().inputFlags = 0x200;
    view().DrawMenuScreen();
    EXPECT_EQ(gd().screen, c.screen);
    gd().hoverButton = 0;
    view().DrawMenuScreen();
    EXPECT_EQ(gd().screen, c.after);
    EXPECT_EQ(LastSound(), "cancel.mp3");
    EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));
    EXPECT_EQ(view().m_UiTexture[7] < 0, c.releases);
    EXPECT_GE(view().m_UiTexture[0], 0) << "main.dds stays";
    EXPECT_EQ(view().m_IconCache[0], c.icon ? -1 : 12);
  }
}

TEST_F(MenuFrameTest, APadCancelCancelsOnceAndParksTheCursor) {
  StartMenu(0);
  gd().screen = SCREEN_SYSTEM;
  // With no mouse flag set, only the pad button can cause the cancel.
  gd().inputFlags = 0;
  engine().m_JoyButton[1] = 1;
  input_.cursor = POINT{100, 100};
  view().DrawMenuScreen();
  EXPECT_EQ(gd().screen, SCREEN_WALK);
  EXPECT_EQ(engine().m_JoyButton[1], 0);
  // The cursor goes to the bottom right corner of the 640 x 480 screen; it started at (100, 100)
  // so that the move shows.
  EXPECT_EQ(input_.cursor.x, 640);
  EXPECT_EQ(input_.cursor.y, 480);
}

}  // namespace
}  // namespace scrtest
