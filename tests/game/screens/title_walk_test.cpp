/*
 * Drives the title menu and the walking panel through the real view code and checks what each
 * input leaves behind. A test first puts the shared state behind gd() into a known screen, then
 * sets cursor, pad or click values there and makes one call into the view. Title clicks are taken
 * while DrawMenuScreen draws, whereas panel clicks go through HandleScreenClick after a spot is
 * hovered. Results are read back from the same state, or from the recorded quads where the picture
 * itself matters.
 */
#include "data/db_files.h"
#include "menu_fixture.h"

namespace scrtest {
namespace {

class TitleMenuTest : public MenuTest {
 protected:
  void StartTitle() {
    StartMenu(0);
    gd().screen = SCREEN_TITLE;
    gd().inputFlags = 0;
  }
  // The centre-low point the pad moves the cursor to.
  POINT PadPoint(int b) {
    const RECT& r = gd().layouts[0].buttons[b].screenRect;
    // A third of the height up from the bottom edge: a button from 300 to 324 gives y = 324 - 8 =
    // 316.
    return POINT{r.left + (r.right - r.left) / 2, r.bottom - (r.bottom - r.top) / 3};
  }
  // The cursor goes two units inside the button's top left corner, so the one draw both finds the
  // button under it and takes the click.
  void ClickTitleButton(int b) {
    const RECT& r = gd().layouts[0].buttons[b].screenRect;
    input_.cursor = POINT{r.left + 2, r.top + 2};
    gd().inputFlags = 0x100;
    view().DrawMenuScreen();
  }
};

TEST_F(TitleMenuTest, ThePadWrapsAtBothEndsAndTakesTheCursorAlong) {
  StartTitle();
  gd().inputCode = 4096;
  gd().inputArg = 1024;
  gd().tickFlags[1] = 1;
  gd().padSelection = 0;
  // From button 0 a step of -1 has to land on 4, the last of the five buttons; the bar in slot 5
  // is not part of the round.
  engine().m_JoyAxis[1] = -1;
  view().DrawMenuScreen();
  EXPECT_EQ(gd().padSelection, 4);
  EXPECT_EQ(input_.cursor.x, PadPoint(4).x);
  EXPECT_EQ(input_.cursor.y, PadPoint(4).y);
  EXPECT_EQ(gd().layouts[0].selected, 4) << "the cursor now lies on the button";
  // Tick flag and pad input still hold from the first draw, so only the axis changes: 4 + 1 wraps
  // to 0.
  engine().m_JoyAxis[1] = 1;
  view().DrawMenuScreen();
  EXPECT_EQ(gd().padSelection, 0);
  EXPECT_EQ(input_.cursor.y, PadPoint(0).y);
  // Without the tick, or without pad activity, nothing moves.
  gd().tickFlags[1] = 0;
  // The axis still reads 1, so a step taken here would leave the selection at 1.
  view().DrawMenuScreen();
  gd().tickFlags[1] = 1;
  gd().inputArg = 0;
  view().DrawMenuScreen();
  // One check covers both draws: a single wrong step gives 1, two give 2.
  EXPECT_EQ(gd().padSelection, 0);
}

TEST_F(TitleMenuTest, AClickBetweenButtonsDoesNothing) {
  StartTitle();
  input_.cursor = PadPoint(2);
  view().DrawMenuScreen();
  EXPECT_EQ(gd().layouts[0].selected, 2);
  // This point lies on no button, so the draw has nothing to select or to open.
  input_.cursor = POINT{20, 20};
  gd().inputFlags = 0x100;
  view().DrawMenuScreen();
  EXPECT_EQ(gd().screen, SCREEN_TITLE);
  EXPECT_EQ(gd().layouts[0].selected, 2) << "the last hovered button is kept";
  EXPECT_EQ(gd().inputFlags, 0x100u) << "the click was not taken";
}

TEST_F(TitleMenuTest, TheHighlightBarStandsBehindTheChosenButton) {
  StartTitle();
  const UI_BUTTON& bar = gd().layouts[0].buttons[5];
  for (int b : {0, 3}) {
    input_.cursor = PadPoint(b);
    // Without this the second round would also count the bar drawn for button 0, at 279 instead of
    // 351.
    qv::rec::ClearCalls(device());
    view().DrawMenuScreen();
    int found = 0;
    for (const auto& q : QuadsOf(14)) {
      // The bar is told from the other quads by its texture cell alone, so its position stays free
      // to be checked.
      if (!SameRect(q.texels, bar.normalCell)) continue;
      ++found;
      // 23 units above the button, 24 more per button.
      EXPECT_EQ(q.dst.top, 279 + 24 * b);
      EXPECT_EQ(q.dst.top, gd().layouts[0].buttons[b].screenRect.top - 23);
    }
    EXPECT_EQ(found, 1);
  }
}

TEST_F(TitleMenuTest, LoadSettingsAndPicturesOpenTheirScreens) {
  StartTitle();
  struct Case {
    int button, screen;
  } cases[] = {{1, SCREEN_SAVELOAD}, {2, SCREEN_SETTINGS}, {3, SCREEN_PICTURES}};
  // Each round undoes what the click before it changed, so a value left by one button cannot pass
  // for the work of the next.
  for (const Case& c : cases) {
    gd().screen = SCREEN_TITLE;
    gd().settingsReturn = 0;
    gd().layouts[12].selected = 0;
    // Any nonzero value serves as a leftover that opening the load screen has to reset.
    gd().layouts[12].layoutState[0] = 40;
    ClearSound();
    ClickTitleButton(c.button);
    EXPECT_EQ(gd().screen, c.screen);
    EXPECT_EQ(gd().settingsReturn, SCREEN_TITLE);
    EXPECT_EQ(LastSound(), "ok.mp3");
    EXPECT_EQ(gd().inputFlags, 0u);
    if (c.button == 1) {
      EXPECT_EQ(gd().layouts[12].selected, 1) << "load mode";
      EXPECT_EQ(gd().layouts[12].layoutState[0], 0);
    }
  }
}

TEST_F(TitleMenuTest, ExitEndsTheLoopWithoutSaving) {
  StartTitle();
  gd().running = 1;
  engine().m_Run = 1;
  ClickTitleButton(4);
  // Both flags have to drop: one is kept in the game state, the other in the engine.
  EXPECT_EQ(gd().running, 0);
  EXPECT_EQ(engine().m_Run, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Save")));
}

TEST_F(TitleMenuTest, NewGameStartsTheStoryOverWithTheHeroAlone) {
  StartTitle();
  // Full screen is the condition for reading the database again; the editor test below covers the
  // other case.
  ASSERT_EQ(view().m_SetGame.fullScreen, 1);
  // The shipped database names template 2 "shipped"; the one in memory has been changed since.
  SetRecordText(gd().characters[1].name, "hero");
  SetRecordText(gd().characters[2].name, "shipped");
  // The file is written between the two names, so "shipped" can come back only from disk and
  // "edited" only from memory.
  ASSERT_TRUE(WriteDatabase(gd(), DatabasePath(gd()).c_str()));
  SetRecordText(gd().characters[2].name, "edited");
  // Event 2 starts at 0 because a new game sets it to 1, while the other story marks are cleared
  // to 0.
  gd().mainEvents[2].state = 0;
  gd().mainEvents[7].state = 2;
  gd().mainEvents[7].subStates[1] = 1;
  gd().mainEvents[7].hintFlag = 2;
  // Fills the four slots with 3, 4, 5 and 6, so the hero's 1 and the three zeros must all be
  // written by the new game.
  for (int i = 0; i < 4; ++i) gd().partyIds[i] = static_cast<uint16_t>(i + 3);
  gd().doubleShown[2] = 1;
  gd().money = 5;
  gd().saveCount = 8;
  gd().playTime[1] = 40;
  gd().triggerLock = 1;
  gd().curScene() = 3;

  ClickTitleButton(0);

  EXPECT_EQ(gd().sessionFlag, 1);
  EXPECT_EQ(gd().partyIds[0], 1);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(gd().partyIds[i], 0) << i;
  EXPECT_EQ(gd().doubleShown[2], 0);
  EXPECT_STREQ(gd().party[0].name, "hero");
  EXPECT_STREQ(gd().party[4].name, "shipped") << "the database was read again";
  EXPECT_EQ(gd().money, 200);
  EXPECT_EQ(gd().saveCount, 0);
  EXPECT_EQ(gd().playTime[1], 0);
  EXPECT_EQ(gd().mainEvents[2].state, 1);
  EXPECT_EQ(gd().mainEvents[7].state, 0);
  EXPECT_EQ(gd().mainEvents[7].subStates[1], 0);
  EXPECT_EQ(gd().mainEvents[7].hintFlag, 0);
  EXPECT_EQ(gd().curScene(), 26) << "scene 26 was entered";
  EXPECT_EQ(gd().eventControl, 2);
  EXPECT_EQ(gd().framesPaused, 0);
}

TEST_F(TitleMenuTest, NewGameInTheEditorKeepsTheDatabaseButStillClearsTheStory) {
  StartTitle();
  view().m_SetGame.fullScreen = 0;
  // With this flag and full screen both 0 the edited records in memory are kept, though the story
  // and the money still start over.
  gd().playFlag = 0;
  SetRecordText(gd().characters[2].name, "shipped");
  ASSERT_TRUE(WriteDatabase(gd(), DatabasePath(gd()).c_str()));
  SetRecordText(gd().characters[2].name, "edited");
  gd().mainEvents[7].state = 2;
  ClickTitleButton(0);
  EXPECT_STREQ(gd().party[4].name, "edited");
  EXPECT_EQ(gd().mainEvents[7].state, 0);
  EXPECT_EQ(gd().mainEvents[2].state, 1);
  EXPECT_EQ(gd().eventControl, 0);
  EXPECT_EQ(gd().money, 200);
}

class WalkPanelTest : public MenuTest {
 protected:
  void StartWalk() {
    StartMenu(1);  // 800 x 600
    gd().screen = SCREEN_WALK;
    gd().inputFlags = 0;
  }
  // Hovering comes first, since the click acts on the spot that is hovered when HandleScreenClick
  // runs.
  void ClickSpot(int spot) {
    Hover(SCREEN_WALK, spot);
    LeftClick();
    view().HandleScreenClick();
  }
};

TEST_F(WalkPanelTest, PanelMinimapAndBigMapAt800x600) {
  StartWalk();  // the panel's units are the display's own at 800 x 600
  // A null texture here would make the search below match quads drawn without any texture.
  ASSERT_NE(engine().m_MinMapTexture, nullptr);
  Frame();
  const auto panel = QuadsOf(0);
  ASSERT_EQ(panel.size(), 1u);
  // 154 by 256 on the screen and in the texture: the panel is drawn unscaled against the right
  // edge.
  EXPECT_PRED2(SameRect, panel[0].dst, (RECT{646, 0, 800, 256})) << panel[0].dst;
  EXPECT_PRED2(SameRect, panel[0].texels, (RECT{0, 0, 154, 256})) << panel[0].texels;
  auto maps = [&] {
    std::vector<RECT> out;
    for (const auto& q : Quads())
      if (q.texture == engine().m_MinMapTexture) out.push_back(q.dst);
    return out;
  };
  auto small = maps();
  ASSERT_EQ(small.size(), 1u);
  EXPECT_PRED2(SameRect, small[0], (RECT{674, 71, 761, 159})) << small[0];
  gd().bigMapShown = 1;
  Frame();
  auto both = maps();
  ASSERT_EQ(both.size(), 2u);
  // The big map comes second in drawing order, after the small one, which stays on the panel.
  EXPECT_PRED2(SameRect, both[1], (RECT{20, 20, 660, 580})) << both[1];
}

TEST_F(WalkPanelTest, TheMenuSpotOpensTheStatusScreenWithFreshLists) {
  StartWalk();
  gd().partyIds[0] = 0;
  // A member in slot 1 does not become the choice: with slot 0 empty the screen opens on 3.
  gd().partyIds[1] = 5;
  gd().hintListShown = 1;
  gd().layouts[5].layoutState[0] = 3;
  gd().layouts[5].listA[0] = 7;
  gd().layouts[5].listC[0] = 9;
  gd().layouts[12].listB[4] = 2;
  gd().layouts[9].listC[0] = 4;  // not one of the cleared third columns
  ClickSpot(0);
  EXPECT_EQ(gd().screen, SCREEN_STATUS);
  EXPECT_EQ(gd().layouts[4].selected, 3) << "slot 0 is empty";
  EXPECT_EQ(gd().layouts[5].layoutState[0], 0);
  EXPECT_EQ(gd().layouts[5].listA[0], 0);
  EXPECT_EQ(gd().layouts[5].listC[0], 0);
  EXPECT_EQ(gd().layouts[12].listB[4], 0);
  EXPECT_EQ(gd().layouts[9].listC[0], 4);
  EXPECT_EQ(gd().hintListShown, 0);
  EXPECT_EQ(gd().inputFlags, 0u);
  // With the hero present the status screen shows slot 0.
  gd().screen = SCREEN_WALK;
  gd().partyIds[0] = 1;
  ClickSpot(0);
  EXPECT_EQ(gd().layouts[4].selected, 0);
}

TEST_F(WalkPanelTest, TheLeaveSpotAsksOnce) {
  StartWalk();
  // The question takes its height from the cursor, 95, but its left edge is 640, which leaves 160
  // units to the right border.
  input_.cursor = POINT{760, 95};
  ClickSpot(1);
  EXPECT_EQ(gd().choiceKind, 5);
  EXPECT_EQ(gd().choicePos[0], 800 - 160);
  EXPECT_EQ(gd().choicePos[1], 95);
  gd().choiceSelection = 1;
  // A second click at another height would move the question to 120 and reset the answer if it
  // were asked again.
  input_.cursor = POINT{770, 120};
  ClickSpot(1);
  EXPECT_EQ(gd().choiceKind, 5);
  EXPECT_EQ(gd().choicePos[1], 95);
  EXPECT_EQ(gd().choiceSelection, 1) << "the open question is left as it is";
}

TEST_F(WalkPanelTest, BigMapToggleZoomRequestsAndThePadsConfirm) {
  StartWalk();
  ClickSpot(2);
  EXPECT_EQ(gd().bigMapShown, 1);
  ClickSpot(2);
  EXPECT_EQ(gd().bigMapShown, 0);
  ClickSpot(3);
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_REQUEST));
  EXPECT_EQ(gd().inputCode, 25u);
  ClickSpot(4);
  EXPECT_EQ(gd().inputCode, 24u);
  // The pad's confirm button does nothing on the panel.
  gd().inputFlags = 0;
  // The zoom click left a request behind; it is cleared so that only the pad button remains as
  // input.
  gd().inputMode = MODE_IDLE;
  gd().inputCode = 0;
  engine().m_JoyButton[0] = 1;
  Hover(SCREEN_WALK, 2);
  view().HandleScreenClick();
  EXPECT_EQ(gd().bigMapShown, 0);
  // Spot 0 would open the status screen on a click, so an unchanged screen shows the button is
  // ignored here too.
  Hover(SCREEN_WALK, 0);
  view().HandleScreenClick();
  EXPECT_EQ(gd().screen, SCREEN_WALK);
}

}  // namespace
}  // namespace scrtest
