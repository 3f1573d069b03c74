// The developer panel's lists: the main-event filter combo and list, the camera combo by mode,
// and the capture file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/test_panel_lists.h"
#include "editor/view_tools.h"
#include "fixtures/game_data_fixture.h"
#include "win32/text.h"

namespace {

// Converts a list of BIG5 strings to UTF-8 so it compares directly with the literals here, which
// are UTF-8. Order and length are kept, so an index means the same entry in both lists.
std::vector<std::string> Utf8(const std::vector<std::string>& big5) {
  std::vector<std::string> out;
  for (const std::string& s : big5) out.push_back(qv::Big5ToUtf8(s));
  return out;
}

class TestPanelLists : public ::testing::Test {
 protected:
  // The scene is emptied first, so a list under test holds just the BOXes a test makes through
  // Box().
  TestPanelLists() : env_(dir_) {
    GAME_DATA& g = *gd_;
    g.curScene() = 6;
    // The trailing slash matters: the capture test expects "Capture\\test.jpg" to be appended
    // straight to this path.
    SetRecordText(g.dataPath, (dir_.Path() + "/").c_str());
    for (int b = 0; b < kBoxesPerScene; ++b) g.scenes[6].boxes[b].boxType = BOX_EMPTY;
  }
  // Sets up one BOX of scene 6 and raises boxCount to cover it. The count never shrinks here:
  // after Box(17), a call for BOX 9 leaves it at 18.
  EVENT_BOX& Box(int i, uint8_t type, uint16_t mainEvent = 0) {
    EVENT_BOX& b = gd_->scenes[6].boxes[i];
    b.boxType = type;
    b.mainEvent = mainEvent;
    if (gd_->scenes[6].boxCount <= i) gd_->scenes[6].boxCount = static_cast<uint16_t>(i + 1);
    return b;
  }
  // Declaration order counts: env_ is built from dir_, so dir_ must be constructed before it and
  // destroyed after it.
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData gd_;
};

TEST_F(TestPanelLists, MainEventsAreListedOnceInOrderOfFirstUse) {
  GAME_DATA& g = *gd_;
  SetRecordText(g.mainEvents[5].name, "Five");
  SetRecordText(g.mainEvents[2].name, "Two");
  Box(0, BOX_STORY, 5);
  Box(1, BOX_EMPTY, 9);  // empty BOXes do not count
  Box(2, BOX_CHARACTER, 2);
  Box(3, BOX_STORY, 5);
  Box(4, BOX_STORY, 60000);  // beyond the main-event table: passed over
  const std::vector<std::string> items = Utf8(FillMainEventCombos(g));
  EXPECT_EQ(items, (std::vector<std::string>{"無", "(主事件:5) Five", "(主事件:2) Two"}));
  // The count leaves out the leading "無" entry, so combo entry n stands for boxFilterList[n - 1];
  // entry 2 is main event 2.
  ASSERT_EQ(g.boxFilterCount, 2);
  EXPECT_EQ(g.boxFilterList[0], 5);
  EXPECT_EQ(g.boxFilterList[1], 2);
  EXPECT_EQ(Utf8(MainEventStateChoices()), (std::vector<std::string>{"未完成", "己完成"}));

  // Entry 2 outlines only the BOXes of main event 2 whose state switch is on.
  g.boxFilter = 2;
  g.boxViewSwitches[0] = 1;
  g.boxViewSwitches[1] = 0;
  EVENT_BOX& b2 = g.scenes[6].boxes[2];
  b2.requiredState = 0;
  EXPECT_TRUE(OutlineFilterPasses(g, b2));
  b2.requiredState = 1;
  EXPECT_FALSE(OutlineFilterPasses(g, b2));
  // State 7 matches neither of the two switches set above and must be turned down.
  b2.requiredState = 7;
  EXPECT_FALSE(OutlineFilterPasses(g, b2));
  EXPECT_FALSE(OutlineFilterPasses(g, g.scenes[6].boxes[0]));
  // Without a filter every BOX passes, whatever the switches; a filter beyond the list passes none.
  g.boxFilter = 0;
  EXPECT_TRUE(OutlineFilterPasses(g, b2));
  // With two events listed, 3 is the first entry past the end; the negative and the far value must
  // not index the list either.
  for (int bad : {3, -4, 400}) {
    g.boxFilter = bad;
    EXPECT_FALSE(OutlineFilterPasses(g, g.scenes[6].boxes[0])) << bad;
  }
}

// One combo has three sources: the scene's camera BOXes, a fixed battle list and a fixed title
// list. The steps build on each other, so each mode is entered from the state the last one left.
TEST_F(TestPanelLists, TheCameraComboFollowsTheMode) {
  GAME_DATA& g = *gd_;
  SetRecordText(Box(5, BOX_CAMERA).name, "Left");
  SetRecordText(Box(17, BOX_CAMERA).name, "Right");
  Box(9, BOX_STORY);
  g.sessionFlag = 0;
  g.screen = 0;
  EXPECT_EQ(Utf8(FillCameraCombo(g)), (std::vector<std::string>{"無", "Left", "Right"}));
  // Indices 0 to 9 remain, which keeps BOX 5 and drops BOX 17.
  g.scenes[6].boxCount = 10;  // BOXes beyond the count are not offered
  EXPECT_EQ(Utf8(FillCameraCombo(g)), (std::vector<std::string>{"無", "Left"}));
  g.battle.battleState = 3;
  std::vector<std::string> battle = Utf8(FillCameraCombo(g));
  ASSERT_EQ(battle.size(), 22u);
  EXPECT_EQ(battle[1], "開場劇情-我方1");
  EXPECT_EQ(battle[21], "敵方攻擊5");
  // battleState is still 3 here, so this also checks that the title list wins over the battle
  // list.
  g.sessionFlag = 1;
  g.screen = 1;
  std::vector<std::string> title = Utf8(FillCameraCombo(g));
  ASSERT_EQ(title.size(), 16u);
  EXPECT_EQ(title[15], "鏡頭15");
  g.sessionFlag = 0;
  g.battle.battleState = 0;
  // No such scene exists, so one entry is left. The screen is still 1, which shows that it does
  // not bring up the title list while sessionFlag is 0.
  g.curScene() = 300;
  EXPECT_EQ(FillCameraCombo(g).size(), 1u);
}

TEST_F(TestPanelLists, CaptureNamesAreCutAndGoIntoTheCaptureFolder) {
  GAME_DATA& g = *gd_;
  // Names are cut to nine bytes, and the flag picks the extension: false gives .avi, true gives
  // .jpg.
  SetCapturePath(g, "abcdefghijkl", false);
  EXPECT_STREQ(g.aviPath, "Capture\\abcdefghi.avi");
  EXPECT_TRUE(fixture::Exists(dir_.Path() + "/Capture"));
  SetCapturePath(g, "test", true);
  EXPECT_STREQ(g.aviPath, "Capture\\test.jpg");
  EXPECT_EQ(CaptureFilePath(g, g.aviPath), dir_.Path() + "/Capture\\test.jpg");
  // A double-byte character is never split by the cut.
  const std::string big5 = qv::Utf8ToBig5("測試測試測試");
  // The name is twelve bytes in BIG5. A cut at nine would keep half of the fifth character, so it
  // falls back to eight.
  EXPECT_EQ(CaptureName(big5), big5.substr(0, 8));
}

}  // namespace

#include "editor/test_panel_requests.h"

namespace {

TEST_F(TestPanelLists, CaptureRequestsClearTheRequestCode) {
  GAME_DATA& g = *gd_;
  struct Case {
    bool on;
    int state;
  } cases[] = {{true, 501}, {false, 503}};
  for (const Case& c : cases) {
    // The mailbox is dirtied before each call; otherwise a zero left by the previous case would
    // hide a code that was not cleared.
    g.inputCode = 170;  // a stale request
    RequestAviCapture(g, c.on);
    EXPECT_EQ(g.inputMode, MODE_REQUEST);
    EXPECT_EQ(g.inputCode, 0u);
    EXPECT_EQ(g.captureState, c.state);
    EXPECT_EQ(g.captureToggle, c.on ? 1 : 0);
  }
  g.inputCode = 12;
  RequestCapturePicture(g, "snapshot01");
  EXPECT_STREQ(g.aviPath, "Capture\\snapshot0.jpg");
  EXPECT_EQ(g.inputCode, 0u);
  EXPECT_EQ(g.captureState, 510);
  SetCaptureNameText(g, "test");
  EXPECT_STREQ(g.aviPath, "Capture\\test.avi");
  struct Limit {
    const char* text;
    // The whole text must be a number, so "12abc" gives 0 and not 12. Ten digits are not refused
    // as such: "0000000012" gives 12 while "1234567890" gives 0.
    int limit;
  } limits[] = {{"100", 100}, {"", 0}, {"x", 0}, {"12abc", 0}, {"1234567890", 0}, {"0000000012", 12}};
  for (const Limit& l : limits) {
    SetCaptureLimitText(g, l.text);
    EXPECT_EQ(g.aviFrameLimit, l.limit) << l.text;
  }
}

TEST_F(TestPanelLists, TheCameraAndFilterCombosPostAndStore) {
  GAME_DATA& g = *gd_;
  g.eventControl = 2;
  ChooseCameraEntry(g, 0);
  EXPECT_EQ(g.eventControl, 0);
  EXPECT_EQ(g.inputMode, MODE_EDIT);
  EXPECT_EQ(g.inputCode, 150u);
  EXPECT_EQ(g.inputArg, 2u);
  EXPECT_EQ(g.inputArg2, 0);
  // Any earlier choice is overwritten: eventControl was 0 after entry 0, and entry 3 sets it to 2.
  ChooseCameraEntry(g, 3);
  EXPECT_EQ(g.eventControl, 2);
  EXPECT_EQ(g.inputArg2, 3);
  Box(0, BOX_STORY, 5);
  Box(1, BOX_STORY, 2);
  // The list has to be filled before a choice, as its length decides which entries are accepted;
  // two events make 2 the last one.
  FillMainEventCombos(g);
  ChooseFilterEntry(g, 2);
  EXPECT_EQ(g.boxFilter, 2);
  ChooseFilterEntry(g, 3);  // beyond the list: kept
  EXPECT_EQ(g.boxFilter, 2);
}

}  // namespace
