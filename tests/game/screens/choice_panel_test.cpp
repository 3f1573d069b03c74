/*
 * Runs the choice panel one frame at a time and checks the answer, the screen and the save file
 * that result. A question comes from Ask, or from SaveGame when the slot is already written, and
 * stays open while choiceKind is not zero. RunChoicePanel both lays out the buttons of layout 13
 * and reacts to the mouse, so a test runs one frame to get rectangles before it aims a click at
 * them. Clicks reach the panel through the cursor, inputFlags and the press noted in the view.
 */
#include <cstdio>

#include "data/save_game.h"
#include "win32/paths.h"
#include "screens_fixture.h"

namespace scrtest {
namespace {

class ChoicePanelTest : public ScreenTest {
 protected:
  void SetUp() override { StartAt(1); }
  // Clears the answer and selection so a second question in the same test starts fresh. It leaves
  // choiceArg alone, so the overwrite tests set the save slot themselves.
  void Ask(int kind, int x = 200, int y = 200) {
    gd().choiceKind = kind;
    gd().choiceAnswer = 0;
    gd().choiceSelection = 0;
    gd().choicePos[0] = x;
    gd().choicePos[1] = y;
  }
  void Party(std::initializer_list<int> slots) {
    for (int i = 0; i < 4; ++i) gd().partyIds[i] = 0;
    // An id of 0 marks an empty slot: Party({0, 2, 3}) stores 1, 0, 3, 4.
    for (int s : slots) gd().partyIds[s] = static_cast<uint16_t>(s + 1);
  }
  // Clicks at p (left, or right) and runs one frame.
  void Click(POINT p, uint32_t bit = 0x100) {
    input_.cursor = p;
    gd().inputFlags = bit;
    // The 0x100 flag alone looks like a button still held, which answers nothing; the noted press
    // is what makes this a new click.
    if (bit & 0x100) view().NoteLeftPress();
    view().RunChoicePanel();
  }
  RECT Button(int b) { return gd().layouts[13].buttons[b].screenRect; }
  static POINT Mid(RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
};

// Ask leaves the selection at 0, an empty slot here, so the final 1 shows that the panel moved it
// to the member present.
TEST_F(ChoicePanelTest, OnePresentMemberIsAnsweredWithItsOwnSlot) {
  Party({1});
  Ask(2);
  view().RunChoicePanel();
  // No portraits; the panel stands at the point.
  EXPECT_EQ(Button(3).right, 0);
  EXPECT_EQ(Button(1).left, 200 + 28);
  EXPECT_EQ(Button(1).top, 200 + 40);
  Click(Mid(Button(1)));
  EXPECT_EQ(gd().choiceAnswer, 1);
  EXPECT_EQ(gd().choiceSelection, 1) << "slot 1, the member who is there";
}

// The portrait of slot s is button 3 + s. Present members stand 41 pixels apart without gaps, so
// slot 2 takes the second place at 141 and slot 3 the third at 182.
TEST_F(ChoicePanelTest, ThreeMembersArePackedAndThePanelIsCentredBelow) {
  Party({0, 2, 3});
  Ask(3, 100, 50);
  view().RunChoicePanel();
  EXPECT_EQ(Button(3).left, 100);
  EXPECT_EQ(Button(5).left, 141);
  EXPECT_EQ(Button(6).left, 182);
  EXPECT_EQ(Button(4).right, 0) << "slot 1 is hidden";
  // Panel: top y + 59, left x + 123 / 2 - 55 = x + 6.
  EXPECT_EQ(Button(1).left, 106 + 28);
  EXPECT_EQ(Button(1).top, 109 + 40);
  // Clicking slot 2's portrait picks it; the panel stays open.
  Click(Mid(Button(5)));
  EXPECT_EQ(gd().choiceSelection, 2);
  EXPECT_EQ(gd().choiceAnswer, 0);
  // With "all" nothing changes.
  gd().choiceSelection = 4;
  // Selection 4, one past the last slot, stands for all members. This frame raises the portraits
  // two pixels, from 50 to 48.
  view().RunChoicePanel();
  EXPECT_EQ(Button(3).top, 48) << "raised";
  Click(Mid(Button(6)));
  EXPECT_EQ(gd().choiceSelection, 4);
}

TEST_F(ChoicePanelTest, RightClickClosesTheOverwriteQuestionWithoutSaving) {
  Ask(4);
  gd().choiceArg = 1;
  // The point lies off the panel: a right click cancels wherever it lands, and the answer stays 0.
  Click(POINT{5, 5}, 0x200);
  EXPECT_EQ(gd().choiceKind, 0);
  EXPECT_EQ(gd().choiceAnswer, 0);
  EXPECT_FALSE(qv::FileExists(SavePath(gd(), 1))) << "nothing saved";
}

TEST_F(ChoicePanelTest, YesOverwritesAndNoLetsTheNextSaveAskAgain) {
  ASSERT_EQ(SaveGame(gd(), 2, &view()), SAVE_WRITTEN);
  const int count = gd().saveCount;
  ASSERT_EQ(SaveGame(gd(), 2, &view()), SAVE_ASKED);
  ASSERT_EQ(gd().choiceKind, 4);
  // SaveGame only opens the question; this frame gives the buttons their rectangles.
  view().RunChoicePanel();
  Click(Mid(Button(2)));
  EXPECT_EQ(gd().screen, SCREEN_SAVELOAD);
  EXPECT_EQ(gd().choiceKind, 0);
  EXPECT_EQ(gd().saveCount, count) << "declined: not saved";
  // Declining leaves no permission behind, so the slot is asked about again.
  EXPECT_EQ(SaveGame(gd(), 2, &view()), SAVE_ASKED) << "the next save asks again";
  view().RunChoicePanel();
  Click(Mid(Button(1)));
  EXPECT_EQ(gd().saveCount, count + 1) << "saved over the slot";
  EXPECT_EQ(gd().choiceKind, 0);
  EXPECT_EQ(gd().choiceAnswer, 0);
}

// Yes to the overwrite question saves at once: no pause of its own with the dimmed question up
// (a player who quits right after 是 has saved).
TEST_F(ChoicePanelTest, YesToTheOverwriteQuestionSavesAtOnce) {
  ASSERT_EQ(SaveGame(gd(), 2, &view()), SAVE_WRITTEN);
  const int count = gd().saveCount;
  ASSERT_EQ(SaveGame(gd(), 2, &view()), SAVE_ASKED);
  view().RunChoicePanel();
  // Read after the layout frame, so the difference covers the answering click alone.
  const uint64_t before = clock_.Milliseconds();
  Click(Mid(Button(1)));
  const uint64_t spent = clock_.Milliseconds() - before;
  EXPECT_EQ(gd().saveCount, count + 1);
  EXPECT_EQ(gd().screen, SCREEN_SAVELOAD);
  EXPECT_LT(spent, 200u) << "the answer waited before saving";
}

// Only a press of its own answers a question: the press that opened it (held, or applied again
// by the loop) does not, wherever the panel comes to stand.
TEST_F(ChoicePanelTest, ThePressThatAskedDoesNotAnswer) {
  Ask(4);
  gd().choiceArg = 1;
  view().RunChoicePanel();
  view().NoteLeftPress();
  gd().inputFlags = 0x100;
  // Taking the click uses up the noted press. The frames below repeat the flag over the yes button
  // but have no press left to spend.
  ASSERT_TRUE(view().TakeLeftClick(false)) << "the asker takes its press";
  input_.cursor = Mid(Button(1));
  for (int frame = 0; frame < 3; ++frame) {
    gd().inputFlags = 0x100;
    view().RunChoicePanel();
  }
  EXPECT_EQ(gd().choiceKind, 4);
  EXPECT_EQ(gd().choiceAnswer, 0);
  EXPECT_FALSE(qv::FileExists(SavePath(gd(), 1)));
  Click(Mid(Button(2)));
  EXPECT_EQ(gd().choiceKind, 0) << "a press of its own answers";
}

TEST_F(ChoicePanelTest, LeavingTheGameResetsEveryMainEventAndShowsTheTitle) {
  ASSERT_NE(gd().mainEvents, nullptr);
  // Three records far apart and three different fields, so a reset of just part of the table or of
  // a record would show.
  gd().mainEvents[0].state = 3;
  gd().mainEvents[299].subStates[2] = 7;
  gd().mainEvents[150].hintFlag = 1;
  Ask(5);
  view().RunChoicePanel();
  Click(Mid(Button(1)));
  EXPECT_EQ(gd().screen, SCREEN_TITLE);
  EXPECT_EQ(gd().choiceKind, 0);
  EXPECT_EQ(gd().mainEvents[0].state, 0);
  EXPECT_EQ(gd().mainEvents[299].subStates[2], 0);
  EXPECT_EQ(gd().mainEvents[150].hintFlag, 0);

  gd().mainEvents[0].state = 3;
  Ask(5);
  view().RunChoicePanel();
  Click(Mid(Button(2)));
  EXPECT_EQ(gd().screen, SCREEN_WALK);
  EXPECT_EQ(gd().mainEvents[0].state, 3);
}

TEST_F(ChoicePanelTest, NothingIsAnsweredDuringBattleOrACinematicAndBesideTheButtons) {
  Ask(1);
  view().RunChoicePanel();
  const POINT yes = Mid(Button(1));
  gd().battle.battleState = 1;
  Click(yes);
  EXPECT_EQ(gd().choiceAnswer, 0);
  gd().battle.battleState = 0;
  gd().cinematicCounter = 3;
  Click(yes);
  EXPECT_EQ(gd().choiceAnswer, 0);
  gd().cinematicCounter = 0;
  Click(POINT{5, 5});
  EXPECT_EQ(gd().choiceAnswer, 0);
  EXPECT_EQ(gd().choiceKind, 1);
  // The same point now answers, which proves the earlier zeros came from the battle and the
  // cinematic and not from a missed button.
  Click(yes);
  EXPECT_EQ(gd().choiceAnswer, 1);
}

}  // namespace
}  // namespace scrtest
