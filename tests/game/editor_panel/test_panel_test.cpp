// The developer test panel driven through its controls: its checks start from GAME_DATA and write
// their fields back with the requests they post, the capture controls ask for recordings and
// pictures without a stale request code, and the camera and filter combos follow the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "win32/text.h"

namespace {

// Runs the whole editor main dialog on a GAME_DATA of its own in a temporary directory. A test
// first puts its values into gd, then calls Start, because the controls take their start state
// from the data at that point. After that it acts on the panel through User... calls, as a person
// would, and reads the outcome from gd: the field itself and the request left in inputMode,
// inputCode and inputArg. Changes made to gd after Start reach the combos through the Fill...
// methods, which the tests call themselves.
class PanelTest : public ::testing::Test {
 protected:
  PanelTest() : env(dir), gd(*data) {
    SetRecordText(gd.dataPath, (dir.Path() + "/").c_str());
    gd.running = 1;
  }
  // Hands out pointers to gd, viewMode and kept, so these members must outlive main; main is
  // declared last and is therefore destroyed first.
  void Start() { main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept); }
  TestPanel& panel() { return main.m_GameView.m_TestPanel; }
  void Click(int id) {
    CButton* c = panel().Check(id);
    // A failed ASSERT leaves only this helper, not the calling test, which goes on to its own
    // checks.
    ASSERT_NE(c, nullptr) << id;
    c->UserClick();
  }
  // Used BOXes of the current scene.
  EVENT_BOX& Box(int i, uint8_t type, uint16_t mainEvent = 0, const char* name = "") {
    // Uses the scene that is current at the time of the call, so a test sets curScene() before it
    // adds BOXes.
    SCENE_DATA& s = gd.scenes[gd.curScene()];
    EVENT_BOX& b = s.boxes[i];
    b.boxType = type;
    b.mainEvent = mainEvent;
    SetRecordText(b.name, name);
    // The count only grows, to one past the highest index used: Box(1), Box(3) and Box(4) on an
    // empty scene give 5, and rows 0 and 2 are left as they were.
    if (s.boxCount <= i) s.boxCount = uint16_t(i + 1);
    return b;
  }

  fixture::TempDir dir;
  fixture::ScopedDataEnv env;
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
};

// One check box: the field it shows and what a click posts (code 0: nothing).
struct CheckCase {
  int id;
  int (*field)(const GAME_DATA&);
  uint32_t mode, code;
  int argWhenTicked, argWhenCleared;
};

// A lambda without captures converts to the plain function pointer in CheckCase, and the int cast
// lets fields of different types share one table.
#define F(expr) [](const GAME_DATA& g) { return int(g.expr); }
const CheckCase kChecks[] = {
    {1009, F(skyOn), 0, 0, 0, 0},
    {1010, F(lightsOn), 0, 0, 0, 0},
    {1012, F(stencilShadows), 0, 0, 0, 0},
    {1013, F(dot3Wanted), MODE_EDIT, 120, 1, 0},
    {1014, F(testSwitchC), MODE_EDIT, 110, 1, 0},
    {1015, F(testSwitch), 0, 0, 0, 0},
    {1016, F(debugLines), 0, 0, 0, 0},
    {1020, F(wireframe), MODE_EDIT, 130, 1, 0},
    {1021, F(envMapOn), MODE_EDIT, 140, 1, 0},
    {1022, F(sessionFlag), MODE_REQUEST, 300, 2, 0},
    {1023, F(softwareCursor), 0, 0, 0, 0},
    {1024, F(playFlag), 0, 0, 0, 0},
    {1025, F(lowDetailModels), 0, 0, 0, 0},
    {1026, F(showFps), 0, 0, 0, 0},
    {1027, F(testSwitchA), 0, 0, 0, 0},
    {1028, F(testSwitchB), 0, 0, 0, 0},
    {1029, F(quakePhase), 0, 0, 0, 0},
    {1043, F(battle.reservedPanelFlag), 0, 0, 0, 0},
    {1044, F(clearFrame), 0, 0, 0, 0},
    {1045, F(boxViewSwitches[0]), 0, 0, 0, 0},
    {1046, F(boxViewSwitches[1]), 0, 0, 0, 0},
    {1047, F(boxViewSwitches[2]), 0, 0, 0, 0},
    {1048, F(keyboardControl), 0, 0, 0, 0},
};
#undef F

TEST_F(PanelTest, ChecksStartFromTheDataAndWriteTheirFieldWithTheirRequest) {
  // Values unlike the panel's usual start states.
  gd.skyOn = 0;
  gd.keyboardControl = 0;
  gd.envMapOn = 1;
  gd.boxViewSwitches[1] = 0;
  gd.battle.reservedPanelFlag = 1;
  gd.testSwitchB = 1;
  // Taken before Start, so the loop after it can tell whether merely building the panel wrote to a
  // field.
  std::vector<int> before;
  for (const CheckCase& k : kChecks) before.push_back(k.field(gd));
  Start();
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(kChecks[i].field(gd), before[i]) << "showing wrote " << kChecks[i].id;
  for (const CheckCase& k : kChecks) {
    CButton* c = panel().Check(k.id);
    ASSERT_NE(c, nullptr) << k.id;
    EXPECT_EQ(c->GetCheck(), k.field(gd) != 0 ? 1 : 0) << "start state of " << k.id;
  }
  for (const CheckCase& k : kChecks) {
    // Two clicks bring each box through both states whatever its start state was, so both
    // argWhenTicked and argWhenCleared are compared.
    for (int round = 0; round < 2; ++round) {
      // Set afresh before each click, since the click before may have posted a request. A box
      // without one must leave MODE_IDLE and 77 standing.
      gd.inputMode = MODE_IDLE;
      gd.inputCode = 77;
      gd.inputArg = 99;
      const int before = panel().Check(k.id)->GetCheck();
      Click(k.id);
      const int now = panel().Check(k.id)->GetCheck();
      ASSERT_NE(now, before) << k.id;
      // The field takes the tick itself, 0 or 1, even where the request carries another number:
      // box 1022 stores 1 in sessionFlag but posts 2.
      EXPECT_EQ(k.field(gd), now) << k.id;
      if (k.code) {
        EXPECT_EQ(gd.inputMode, k.mode) << k.id;
        EXPECT_EQ(gd.inputCode, k.code) << k.id;
        EXPECT_EQ(gd.inputArg, uint32_t(now ? k.argWhenTicked : k.argWhenCleared)) << k.id;
      } else {
        EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE)) << k.id;
        EXPECT_EQ(gd.inputCode, 77u) << k.id;
      }
    }
  }
}

TEST_F(PanelTest, CaptureRequestsCarryNoStaleCodeAndNameTheirFiles) {
  Start();
  // The fresh data has no capture name: the test defaults are shown and stored.
  EXPECT_EQ(panel().CaptureName().GetWindowText(), "test");
  EXPECT_EQ(panel().CaptureLimit().GetWindowText(), "50000");
  EXPECT_EQ(std::string(RecordText(gd.aviPath)), "Capture\\test.avi");
  EXPECT_EQ(gd.aviFrameLimit, 50000);

  panel().CaptureName().UserType("abcdefghijkl");
  // Twelve characters are typed and nine are kept, so the path holds "abcdefghi".
  EXPECT_EQ(std::string(RecordText(gd.aviPath)), "Capture\\abcdefghi.avi");
  EXPECT_TRUE(fixture::Exists(dir.File("Capture")));
  panel().CaptureLimit().UserType("100");
  EXPECT_EQ(gd.aviFrameLimit, 100);
  panel().CaptureLimit().UserLeave();
  // A frame count takes digits only, nine at most: anything else is refused and the count stays.
  for (const char* refused : {"x", "12abc", "-5", "1234567890"}) {
    panel().CaptureLimit().UserType(refused);
    EXPECT_EQ(gd.aviFrameLimit, 100) << refused;
    EXPECT_EQ(panel().CaptureLimit().GetWindowText(), "100") << refused;
  }
  // Empty text is not refused like the strings above: it is accepted as a count of 0.
  panel().CaptureLimit().UserType("");
  EXPECT_EQ(gd.aviFrameLimit, 0);

  // 77 stands for a code left by an earlier request; posting MODE_REQUEST has to replace it with
  // 0.
  gd.inputCode = 77;
  panel().PictureButton().UserClick();
  EXPECT_EQ(std::string(RecordText(gd.aviPath)), "Capture\\abcdefghi.jpg");
  EXPECT_EQ(gd.captureState, 510);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_REQUEST));
  EXPECT_EQ(gd.inputCode, 0u);

  gd.inputCode = 77;
  Click(1011);
  EXPECT_EQ(gd.captureState, 501);
  EXPECT_EQ(gd.captureToggle, 1);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_REQUEST));
  EXPECT_EQ(gd.inputCode, 0u);
  // The picture request changed the extension to .jpg, so starting a recording must build the .avi
  // path again from the name.
  EXPECT_EQ(std::string(RecordText(gd.aviPath)), "Capture\\abcdefghi.avi");  // the name as typed
  gd.inputCode = 77;
  // The same box ends the recording: the second click moves captureState from 501 to 503 and
  // clears captureToggle.
  Click(1011);
  EXPECT_EQ(gd.captureState, 503);
  EXPECT_EQ(gd.captureToggle, 0);
  EXPECT_EQ(gd.inputCode, 0u);
}

TEST_F(PanelTest, DepthAndCameraCombosPostTheirRequests) {
  gd.curScene() = 6;
  Box(1, BOX_CAMERA, 0, "Gate");
  Box(3, BOX_CHARACTER);
  Box(4, BOX_CAMERA, 0, "Hall");
  gd.sessionFlag = 0;  // on a map, not the title menu
  gd.screen = 0;
  Start();
  CComboBox& depth = *panel().Combo(1051);
  ASSERT_EQ(depth.GetCount(), 3);
  EXPECT_EQ(depth.GetLBText(2), "W Buffer");
  depth.UserSelect(2);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(gd.inputCode, 100u);
  EXPECT_EQ(gd.inputArg, 2u);

  CComboBox& camera = *panel().Combo(1052);
  // Row 0 is the "none" entry, followed by the two camera BOXes; the character BOX between them is
  // passed over.
  ASSERT_EQ(camera.GetCount(), 3);
  EXPECT_EQ(camera.GetLBText(0), "無");
  EXPECT_EQ(camera.GetLBText(2), "Hall");
  camera.UserSelect(2);
  // The value is the row in the list, not the BOX index: "Hall" is BOX 4 but row 2.
  EXPECT_EQ(gd.eventControl, 2);
  EXPECT_EQ(gd.inputArg2, 2);
  EXPECT_EQ(gd.inputCode, 150u);
  EXPECT_EQ(gd.inputArg, 2u);
  // Choosing "none" still posts request 150, now with eventControl and inputArg2 at 0.
  camera.UserSelect(0);
  EXPECT_EQ(gd.eventControl, 0);
  EXPECT_EQ(gd.inputArg2, 0);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(gd.inputCode, 150u);

  // The title menu offers its fifteen cameras, a battle the 21 battle cameras.
  gd.sessionFlag = 1;
  gd.screen = 1;
  panel().FillCameraCombo();
  EXPECT_EQ(camera.GetCount(), 16);
  EXPECT_EQ(camera.GetLBText(15), "鏡頭15");
  gd.sessionFlag = 0;
  gd.screen = 0;
  gd.battle.battleState = 1;
  // The cameras on the party's members name them as the database does.
  SetRecordText(gd.characters[1].name, qv::Utf8ToBig5("塔維爾").c_str());
  SetRecordText(gd.characters[9].name, "");
  panel().FillCameraCombo();
  // The 21 battle cameras plus the "none" row.
  EXPECT_EQ(camera.GetCount(), 22);
  EXPECT_EQ(camera.GetLBText(21), "敵方攻擊5");
  // The name is stored as Big5 and has to come out of the combo as UTF-8.
  EXPECT_EQ(camera.GetLBText(7), "塔維爾-攻擊");
  EXPECT_EQ(camera.GetLBText(8), "Liressa-攻擊");
  EXPECT_EQ(camera.GetLBText(9), "Obren-攻擊");
  EXPECT_EQ(camera.GetLBText(10), "藍龍精靈-攻擊");
  EXPECT_EQ(camera.GetCurSel(), 0);
}

TEST_F(PanelTest, FilterComboListsEachMainEventOnceAndSetsTheFilter) {
  gd.curScene() = 6;
  SetRecordText(gd.mainEvents[5].name, qv::Utf8ToBig5("開門").c_str());
  Box(0, BOX_CHARACTER, 5);
  Box(1, BOX_CAMERA, 2);
  Box(2, BOX_STORY, 5);
  Box(3, BOX_EMPTY, 9);  // unused BOXes are passed over
  Box(4, BOX_STORY, 60000);  // outside the main-event table
  Start();
  panel().FillMainEventCombos();
  CComboBox& filter = *panel().Combo(1056);
  // "None" plus two events: main event 5 is used by BOXes 0 and 2 but listed once. Rows follow the
  // order in which the BOXes first use an event, so 5 comes before 2.
  ASSERT_EQ(filter.GetCount(), 3);
  EXPECT_EQ(filter.GetLBText(0), "無");
  EXPECT_EQ(filter.GetLBText(1), "(主事件:5) 開門");
  EXPECT_EQ(filter.GetLBText(2).rfind("(主事件:2)", 0), 0u);
  // Counts the events alone, without the "none" row.
  EXPECT_EQ(gd.boxFilterCount, 2);
  filter.UserSelect(2);
  EXPECT_EQ(gd.boxFilter, 2);
  for (int id : {1053, 1054, 1055}) {
    CComboBox& c = *panel().Combo(id);
    ASSERT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetLBText(1), "己完成");
    c.UserSelect(1);
    // These combos fill the second half of boxViewSwitches: 1053 to 1055 map to indexes 3 to 5, so
    // 1054 writes index 4. Indexes 0 to 2 belong to check boxes 1045 to 1047.
    EXPECT_EQ(gd.boxViewSwitches[3 + (id - 1053)], 1) << id;
  }
  // Refilling shows the filter in force.
  panel().FillMainEventCombos();
  EXPECT_EQ(filter.GetCurSel(), 2);
  EXPECT_EQ(panel().Combo(1054)->GetCurSel(), 1);
}

TEST_F(PanelTest, DescribesTheCurrentCommandOnItsThreeLines) {
  Start();
  EVENT_BOX& b = Box(2, BOX_STORY);
  gd.curBox() = 2;
  gd.curCommand() = 0;
  b.commands[0].code = 99;
  panel().DescribeEventCommand();
  EXPECT_EQ(panel().LineText(IDC_TP_FUNCTION), "功能: 99.無事件(跳過指令)");
  EXPECT_EQ(panel().LineText(IDC_TP_CONTENT), "");
  // Kept as the reference for the two later calls, which must not touch this line.
  const std::string described = panel().LineText(IDC_TP_DESCRIPTION);
  // A code without a description keeps the line it had.
  b.commands[0].code = 39 + 20;
  panel().DescribeEventCommand();
  EXPECT_EQ(panel().LineText(IDC_TP_DESCRIPTION), described);
  // A selection outside the tables leaves every line alone.
  gd.curCommand() = 500;
  panel().DescribeEventCommand();
  EXPECT_EQ(panel().LineText(IDC_TP_DESCRIPTION), described);
}

TEST_F(PanelTest, DestroyingThePanelEmptiesItsCombos) {
  Start();
  // Fills the combos first, so that there are entries for DestroyWindow to remove.
  panel().FillMainEventCombos();
  panel().DestroyWindow();
  EXPECT_FALSE(panel().IsWindow());
  // The panel is a member of the main dialog, so its combos can still be queried once the window
  // is gone.
  for (int id = 1051; id <= 1056; ++id) EXPECT_EQ(panel().Combo(id)->GetCount(), 0) << id;
}

}  // namespace
