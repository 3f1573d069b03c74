// The editor configuration on the recording backend: its start, the editor's requests to the
// 3-D view and the file tools through the modal service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "editor/box_page.h"
#include "editor/editor_hosts.h"
#include "editor/editor_messages.h"
#include "editor/event_page.h"
#include <fstream>

#include "fixtures/media_builders.h"
#include "fixtures/model_bytes.h"
#include "game/editor/editor_program_fixture.h"
#include "runtime/file_faults.h"
#include "runtime/world_common.h"
#include "game/runtime/runtime_fixture.h"
#include "mfc/afxdlgs.h"
#include "screens/screens.h"

namespace {

class EditorTest : public edtest::EditorProgramTest {
};

TEST_F(EditorTest, StartsWithTheViewBesideItsPanels) {
  StartEditor();
  GameView& v = view();
  EXPECT_EQ(v.m_SetGame.fullScreen, 0u);
  const RECT r = EditorViewRect(kEditorWidth, kEditorHeight);
  EXPECT_EQ(v.m_ViewRect.left, r.left);
  EXPECT_EQ(v.m_ViewRect.top, r.top);
  EXPECT_EQ(int(v.m_SetGame.width), int(r.right - r.left));
  EXPECT_EQ(int(v.m_SetGame.height), int(r.bottom - r.top));
  ASSERT_NE(v.Editor(), nullptr);
  EditorMainDialog& ed = *v.Editor();
  EXPECT_EQ(ed.m_GameView.m_SceneList.RowCount(), 300);
  EXPECT_EQ(ed.StatusBar().GetText(1), " Veltrane編輯器 v1.0");
  // The view control and the device agree on the size.
  const RECT frame = ed.m_GameView.View().GetWindowRect();
  EXPECT_EQ(frame.right - frame.left, r.right - r.left);
  EXPECT_EQ(frame.bottom - frame.top, r.bottom - r.top);
  // The main window's status calls reach the editor's status bar.
  main_->ShowSelectionStatus(REC_SCENE_CLICK, 4);
  EXPECT_EQ(ed.StatusBar().GetText(6), "點中場景: 4");
}

TEST_F(EditorTest, TheGameHasNoEditorAndIgnoresEditRequests) {
  Start();
  EnterWorld();
  EXPECT_EQ(view().Editor(), nullptr);
  main_->SetStatusText(1, 1, "x");  // dropped
  Post(MODE_EDIT, 160, 0);
  view().UpdateFrame();
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(gd().inputCode, 160u);
}

TEST_F(EditorTest, SaveAndOpenTheDatabaseThroughTheFileDialogs) {
  StartEditor();
  const std::string file = dir_.File("copy.dat");
  StoreFieldText(gd().items[3].name, 32, "長劍");
  AdoptTables();
  modal_.Push({true, file, 0});
  Post(MODE_TOOL, TOOL_SAVE_DAT);
  view().UpdateFrame();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));
  ASSERT_EQ(modal_.calls.size(), 1u);
  EXPECT_EQ(modal_.calls[0].kind, "save");
  EXPECT_EQ(modal_.calls[0].filter, "DAT File(*.dat)|*.dat|所有檔案(*.*)|*.*||");

  StoreFieldText(gd().items[3].name, 32, "短刀");
  modal_.Push({false, "", 0});  // cancelled: nothing read
  Post(MODE_TOOL, TOOL_LOAD_DAT);
  view().UpdateFrame();
  EXPECT_EQ(FieldText(gd().items[3].name), "短刀");
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));
  EXPECT_EQ(gd().partyIds[0], 1);

  modal_.Push({true, file, 0});
  Post(MODE_TOOL, TOOL_LOAD_DAT);
  view().UpdateFrame();
  EXPECT_EQ(FieldText(gd().items[3].name), "長劍");
}

TEST_F(EditorTest, TheSetFileToolsAskWithTheirFilters) {
  StartEditor();
  struct Case {
    uint32_t tool;
    const char* kind;
    const char* filter;
  } cases[] = {{TOOL_SAVE_SET, "save", "SET File(*.set)|*.set|所有檔案(*.*)|*.*||"},
               {TOOL_LOAD_SET, "open", "SET File(*.set)|*.set|所有檔案(*.*)|*.*||"},
               {TOOL_SAVE_SET2, "save", "SET File(*.set2)|*.set2|所有檔案(*.*)|*.*||"},
               {TOOL_LOAD_SET2, "open", "SET File(*.set2)|*.set2|所有檔案(*.*)|*.*||"}};
  for (const Case& k : cases) {
    modal_.calls.clear();
    Post(MODE_TOOL, k.tool, 5);
    view().UpdateFrame();
    ASSERT_EQ(modal_.calls.size(), 1u) << k.tool;
    EXPECT_EQ(modal_.calls[0].kind, k.kind);
    EXPECT_EQ(modal_.calls[0].filter, k.filter);
    EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));
    EXPECT_EQ(gd().inputArg, 0u);
  }
  // Import and test play show their dialogs.
  Post(MODE_TOOL, TOOL_IMPORT);
  view().UpdateFrame();
  EXPECT_TRUE(view().Editor()->m_GameView.m_Database.IsWindowVisible());
  Post(MODE_TOOL, TOOL_ATTRIB);
  view().UpdateFrame();
  EXPECT_TRUE(view().Editor()->m_GameView.m_GameAttrib.IsWindowVisible());
}

// The tools stand over the 3-D view: 匯入資料(場景) and 試玩 chosen while another tab is shown bring
// the view's tab up with the tool's window over it (behind another tab it would open unseen).
TEST_F(EditorTest, TheToolsComeUpOverTheViewFromAnyTab) {
  StartEditor();
  GameViewDialog& v = ed().m_GameView;
  for (uint32_t tool : {uint32_t(TOOL_IMPORT), uint32_t(TOOL_ATTRIB)}) {
    CWnd& window = tool == TOOL_IMPORT ? static_cast<CWnd&>(v.m_Database) : static_cast<CWnd&>(v.m_GameAttrib);
    for (int tab = 0; tab < 5; ++tab) {
      SCOPED_TRACE(std::to_string(tool) + " from tab " + std::to_string(tab));
      window.ShowWindow(SW_HIDE);
      ed().Tab().UserSelect(tab);
      Post(MODE_TOOL, tool);
      view().UpdateFrame();
      EXPECT_EQ(ed().Tab().GetCurSel(), 0);
      EXPECT_TRUE(window.IsShownOnScreen());
    }
  }
}

// While a tool window stands over the view (the import tool, the test-play set-up), a click on
// the ground beside it walks nobody; without one the same click walks the hero there.
TEST_F(EditorTest, AClickInTheViewBesideAToolWindowWalksNobody) {
  StartEditor();
  GameViewDialog& v = ed().m_GameView;
  const struct {
    const char* what;
    CWnd* tool;
    bool walks;
  } cases[] = {{"no tool", nullptr, true}, {"the import tool", &v.m_Database, false},
               {"the test-play set-up", &v.m_GameAttrib, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    v.m_Database.ShowWindow(SW_HIDE);
    v.m_GameAttrib.ShowWindow(SW_HIDE);
    if (c.tool) c.tool->ShowWindow(SW_SHOW);
    Post(MODE_ACTION, 0);
    gd().inputFlags = 0x100;
    gd().hoverScreen = 0;
    view().m_LeftOrigin = GameView::PressOrigin::World;
    view().m_CursorPos = POINT{5, 5};  // the ground in a corner: nobody and no BOX there
    view().RunActionRequest();
    EXPECT_EQ(gd().inputMode == MODE_REQUEST && gd().inputCode == 100u, c.walks)
        << "mode " << gd().inputMode << " code " << gd().inputCode;
  }
}

TEST_F(EditorTest, EditRequestsStoreTheCameraAndStayWithinTheirCodes) {
  StartEditor();
  QUORVEX& e = engine();
  e.m_CameraAngle[0] = 0.5f;
  e.m_CameraAngle[1] = 1.5f;
  e.m_CameraZoom = 6.0f;
  e.m_CameraAt = D3DXVECTOR3(1, 2, 3);
  Post(MODE_EDIT, 160, 0);
  view().UpdateFrame();
  SCENE_DATA& s = gd().scenes[gd().curScene()];
  EXPECT_EQ(s.entryAngles[1], 1.5f);
  EXPECT_EQ(s.entryZoom, 6.0f);
  EXPECT_EQ(s.entryLookAt.z, 3.0f);
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));

  // A camera BOX takes the engine's eye and look-at as its pair 0.
  EVENT_BOX& box = s.boxes[2];
  box.boxType = 7;
  ASSERT_TRUE(SetBoxPointStorage(box, 4));
  gd().curBox() = 2;
  e.m_CameraEye = D3DXVECTOR3(7, 8, 9);
  Post(MODE_EDIT, 4);
  view().UpdateFrame();
  EXPECT_EQ(box.points[0].x, 7.0f);
  EXPECT_EQ(box.points[1].y, 2.0f);
  EXPECT_EQ(gd().inputMode, 0u);

  // Fog recomputed from the scene.
  s.viewDistance = 200.0f;
  Post(MODE_EDIT, 110, 1);
  view().UpdateFrame();
  EXPECT_FLOAT_EQ(s.fogStart, 100.0f + 60.0f);
  EXPECT_FLOAT_EQ(e.m_FogEnd, 300.0f + 60.0f);

  // Codes outside 1..180, and any code during a cinematic, leave the mailbox alone.
  Post(MODE_EDIT, 181, 1);
  view().UpdateFrame();
  EXPECT_EQ(gd().inputCode, 181u);
  gd().cinematicCounter = 1;
  Post(MODE_EDIT, 160, 0);
  view().UpdateFrame();
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_EDIT));
  gd().cinematicCounter = 0;
}

TEST_F(EditorTest, TheLoopReadsTheModifiersAndShowsKeptSelections) {
  StartEditor();
  input_.held[VK_CONTROL] = true;
  input_.held[VK_MENU] = true;
  gd().inputFlags = 0x100;
  view().Editor()->m_GameView.Kept() = KEPT_SELECTION{WM_RECORD_SELECTED, REC_SCENE_CLICK, 9};
  input_.Post(WM_NULL);
  main_->LoopPass();
  EXPECT_EQ(gd().inputFlags, 0x103u);
  EXPECT_EQ(view().Editor()->StatusBar().GetText(6), "點中場景: 9");
  EXPECT_EQ(view().Editor()->m_GameView.Kept().message, 0u);
  input_.held[VK_CONTROL] = false;
  input_.held[VK_MENU] = false;
  input_.held[VK_SHIFT] = true;
  input_.Post(WM_NULL);
  main_->LoopPass();
  EXPECT_EQ(gd().inputFlags, 0x104u);
}

TEST_F(EditorTest, ASceneSwitchSelectsTheSceneRowAndTheFirstBox) {
  StartEditor();
  gd().curScene() = 3;
  view().EditorSceneSwitched();
  SceneList& scenes = view().Editor()->m_GameView.m_SceneList;
  EXPECT_EQ(scenes.List().GetCurSel(), gd().curScene());
  EXPECT_EQ(scenes.List().hotRow, 3);
}

TEST_F(EditorTest, OpensReadyToEditAndSaysHowToPlay) {
  StartEditorAsItOpens();
  // No title menu: the world is shown and the editor's requests are carried out at once.
  EXPECT_EQ(gd().sessionFlag, 1);
  EXPECT_EQ(gd().screen, 2);
  EXPECT_EQ(gd().playFlag, 0);
  EXPECT_EQ(gd().partyIds[0], 1);
  EXPECT_NE(ed().StatusBar().GetText(kSelectionPart).find("遊戲模式"), std::string::npos);
  Post(MODE_EDIT, 30, 5, -1);
  view().UpdateFrame();
  EXPECT_EQ(gd().curScene(), 5);
}

TEST_F(EditorTest, EveryChoiceOfSceneSwitchesAndIsNamed) {
  StartEditor();
  gd().running = 1;
  SceneList& scenes = ed().m_GameView.m_SceneList;
  scenes.Fill(kSceneCount);
  StoreFieldText(gd().scenes[7].name, 32, "林間小徑");
  StoreFieldText(gd().scenes[8].name, 32, "雜貨舖");
  for (int row : {7, 8, 7}) {
    scenes.List().SetTopIndex(row);
    scenes.List().OnLButtonDown(POINT{100, 5});
    scenes.List().OnLButtonUp(POINT{100, 5});
    view().UpdateFrame();  // the view switches on its next frame
    EXPECT_EQ(gd().curScene(), row);
    EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), row == 7 ? "場景7: 林間小徑" : "場景8: 雜貨舖");
  }
}

TEST_F(EditorTest, SaveStartsAtTheOpenFileAndSaysItWasWritten) {
  StartEditor();
  const std::string other = dir_.File("other.dat");
  modal_.Push({true, other, 0});
  Post(MODE_TOOL, TOOL_SAVE_DAT);
  view().UpdateFrame();
  ASSERT_EQ(modal_.calls.size(), 1u);
  // No database yet: the dialog starts where the game reads it.
  EXPECT_EQ(modal_.calls[0].start, DatabasePath(gd()));
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), " 已存檔: " + other);
  // The file written is the one the next save starts at.
  modal_.Push({false, "", 0});
  Post(MODE_TOOL, TOOL_SAVE_DAT);
  view().UpdateFrame();
  EXPECT_EQ(modal_.calls[1].start, other);
  // A write that fails says so.
  const std::string blocked = dir_.File("no/such/folder/x.dat");
  modal_.Push({true, blocked, 0});
  Post(MODE_TOOL, TOOL_SAVE_DAT);
  view().UpdateFrame();
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart),
            " 存檔失敗: " + blocked + " 沒有寫入 (" + WriteErrorText(ENOENT) + "), 原有的檔案沒有改變");
}

// A file chosen in a dialog that does not read, or cannot be written, is told to the author, who
// finds the tables as they were.
std::vector<std::string> g_told;
int Tell(const char* text, const char*, UINT) {
  g_told.push_back(text);
  return IDNO;
}

TEST_F(EditorTest, AFileThatDoesNotReadOrCannotBeWrittenIsTold) {
  StartEditor();
  const std::string bad = dir_.File("bad.set");
  fixture::WriteText(bad, "abc");
  fixture::WriteText(dir_.File("bad.dat"), "abc");
  const std::string blocked = dir_.File("no/such/folder/x.set");
  struct Case {
    uint32_t tool;
    std::string file;
    std::vector<std::string> told;
  } cases[] = {
      {TOOL_LOAD_SET, bad, {"bad.set", "無法讀取", "沒有改變"}},
      {TOOL_LOAD_SET2, bad, {"bad.set", "無法讀取"}},
      {TOOL_LOAD_DAT, dir_.File("bad.dat"), {"bad.dat", "已損壞", "沒有改變"}},
      {TOOL_SAVE_SET, blocked, {"存檔失敗", "x.set", "不存在"}},
      {TOOL_SAVE_SET2, blocked, {"存檔失敗", "x.set"}},
      {TOOL_SAVE_DAT, dir_.File("no/such/folder/x.dat"), {"存檔失敗", "x.dat", "原有的檔案沒有改變"}},
  };
  qv::MessageBoxHook old = qv::SetMessageBoxHook(Tell);
  const std::string name = gd().items[3].name;
  for (const Case& c : cases) {
    g_told.clear();
    modal_.Push({true, c.file, 0});
    Post(MODE_TOOL, c.tool);
    view().UpdateFrame();
    ASSERT_EQ(g_told.size(), 1u) << c.file;
    for (const std::string& t : c.told) EXPECT_NE(g_told[0].find(t), std::string::npos) << g_told[0];
    EXPECT_EQ(gd().items[3].name, name);
  }
  qv::SetMessageBoxHook(old);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("no")));
}

// A 讀檔 that reads nothing (the dialog cancelled, a file that is not there or does not read) leaves
// the scene as it stands in the view and the BOX chosen.
TEST_F(EditorTest, AReadThatReadsNothingLeavesTheSceneAndTheSelection) {
  StartEditor();
  qvtest::WriteBytes(dir_.File("bad.dat"), std::vector<uint8_t>(100, 7));
  const struct {
    const char* name;
    ScriptedModalService::Answer answer;
  } cases[] = {{"cancelled", {false, "", 0}},
               {"not there", {true, dir_.File("none.dat"), 0}},
               {"damaged", {true, dir_.File("bad.dat"), 0}}};
  qv::MessageBoxHook old = qv::SetMessageBoxHook(Tell);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int scene = gd().curScene();
    gd().curBox() = 5;
    engine().m_CameraZoom = 77.0f;  // where the author has the view
    modal_.Push(c.answer);
    Post(MODE_TOOL, TOOL_LOAD_DAT);
    view().UpdateFrame();
    EXPECT_EQ(gd().curScene(), scene);
    EXPECT_EQ(gd().curBox(), 5);
    EXPECT_EQ(engine().m_CameraZoom, 77.0f) << "the scene was loaded again";
    EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));
  }
  qv::SetMessageBoxHook(old);
}

// 讀檔 with the command editor up: the editor closes as cancelled before the author is asked about
// unsaved work, and nothing it kept is put back over the database read.
TEST_F(EditorTest, AReadWithTheCommandEditorUpCancelsItFirst) {
  StartEditor();
  gd().running = 1;
  const int scene = gd().curScene();
  gd().curBox() = 1;
  EVENT_BOX& b = gd().scenes[scene].boxes[1];
  b.boxType = BOX_STORY;
  SetCommandCode(b.commands[0], CMD_TALK);
  std::snprintf(b.commands[0].text, 32, "in file");
  AdoptTables();
  const std::string file = dir_.File("other.dat");
  modal_.Push({true, file, 0});
  Post(MODE_TOOL, TOOL_SAVE_DAT);
  view().UpdateFrame();
  // The author's work since: the command says something else, and the editor is open on it.
  ed().authored.Begin(gd());
  std::snprintf(b.commands[0].text, 32, "before");
  ed().authored.End(gd());
  ed().m_GameView.LayerTab().UserSelect(2);
  BoxPage& box = ed().m_GameView.m_BoxList.Page();
  box.SendMessage(WM_LIST_SELECT, 0, 0);
  ASSERT_TRUE(box.Events().IsWindowVisible());
  box.Events().Edit(evpage::kWaitMs)->UserType("500");
  ASSERT_EQ(gd().scenes[scene].boxes[1].commands[0].code, CMD_WAIT_TIME);
  modal_.calls.clear();
  modal_.Push({true, "discard", 0});  // 不存檔
  modal_.Push({true, file, 0});
  Post(MODE_TOOL, TOOL_LOAD_DAT);
  view().UpdateFrame();
  EXPECT_FALSE(box.Events().IsWindowVisible());
  ASSERT_GE(modal_.calls.size(), 1u);
  EXPECT_EQ(modal_.calls[0].kind, "savechanges");
  const EVENT_CMD& now = gd().scenes[scene].boxes[1].commands[0];
  EXPECT_EQ(now.code, CMD_TALK);
  EXPECT_EQ(std::string(now.text), "in file") << "the cancelled editor put its commands back over the file read";
}

TEST_F(EditorTest, ReturningToTheSceneTabNamesTheSceneNotTheLastRecord) {
  StartEditor();
  gd().running = 1;
  StoreFieldText(gd().scenes[gd().curScene()].name, 32, "晨風村");
  ed().Tab().UserSelect(1);
  ed().m_AttribDb.m_CharList.List().SetTopIndex(4);
  ed().m_AttribDb.m_CharList.List().OnLButtonDown(POINT{100, 5});
  ed().m_AttribDb.m_CharList.List().OnLButtonUp(POINT{100, 5});
  ed().ShowKeptSelections();
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart).rfind("人物4", 0), 0u);
  ed().Tab().UserSelect(0);
  ed().ShowKeptSelections();
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), "場景" + std::to_string(gd().curScene()) + ": 晨風村");
}

TEST_F(EditorTest, MapFramesWriteTheirStatisticsBesideTheSelection) {
  StartEditor();
  view().Editor()->ShowSelectionStatus(REC_SCENE, 0);
  const std::string selection = view().Editor()->StatusBar().GetText(kSelectionPart);
  ASSERT_FALSE(selection.empty());
  main_->RenderFrame();
  const CStatusBar& bar = view().Editor()->StatusBar();
  EXPECT_EQ(bar.GetText(2).rfind(" FPS: ", 0), 0u) << bar.GetText(2);
  EXPECT_EQ(bar.GetText(3).rfind(" 面數: ", 0), 0u);
  EXPECT_NE(bar.GetText(4).find(" MB"), std::string::npos);
  EXPECT_EQ(bar.GetText(kSelectionPart), selection);  // the statistics leave it alone
}

TEST_F(EditorTest, BoxToolRequestsReachTheViewToolsAndTheBoxPage) {
  StartEditor();
  SCENE_DATA& s = gd().scenes[gd().curScene()];
  s.boxes[4].boxType = 1;
  s.boxes[4].size = VEC3{3, 3, 3};
  gd().curBox() = 4;
  view().Editor()->m_GameView.LeftTab().UserSelect(1);  // the BOX list and its page
  BoxPage& page = view().Editor()->m_GameView.m_BoxList.Page();
  ASSERT_TRUE(page.IsWindow());
  Post(MODE_EDIT, 11);
  view().UpdateFrame();
  EXPECT_EQ(s.boxes[4].boxType, 0);
  EXPECT_EQ(s.boxes[4].size.x, 0.0f);
  // The tool's page note selects a row of the BOX list.
  const int before = page.RefreshCount();
  view().NotifyBoxPage(GameView::BOX_PAGE_SELECT, 7);
  EXPECT_EQ(view().Editor()->m_GameView.m_BoxList.List().GetCurSel(), 7);
  EXPECT_EQ(page.RefreshCount(), before + 1);
}

TEST_F(EditorTest, TheLayersEachClearAndDraw) {
  StartEditor();
  for (int layer = 1; layer <= 7; ++layer) {
    qv::rec::ClearCalls(device());
    view().RenderEditorLayer(layer);
    EXPECT_EQ(qv::rec::CallsNamed(device(), "Clear").size() > 0, layer <= 6) << layer;
  }
}

}  // namespace

namespace {

// The fit request makes a character BOX as high as the model its NPC slot shows, on edit axis 2;
// a BOX whose model is not loaded keeps its height.
TEST_F(EditorTest, FitHeightTakesTheHeightOfTheBoxsModel) {
  StartEditor();
  const std::vector<uint8_t> bytes = qvtest::SampleAniFile({2}, {30}, qvtest::SampleAniBody(2));
  const std::string file = dir_.File("fit.qva");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  QUORVEXANI_V20* npc = view().m_NpcSlot[3];
  engine().ReadAct(npc, "fit.qva");
  ASSERT_TRUE(world::ModelLoaded(npc));
  world::SetSlotWord(*npc, 2, 77);
  SCENE_DATA& s = gd().scenes[gd().curScene()];
  s.npcSlotOfModel[77] = 3;
  EVENT_BOX& box = s.boxes[4];
  box.boxType = BOX_CHARACTER;
  box.target = 77;
  box.size = VEC3{10, 10, 10};
  gd().curBox() = 4;
  Post(MODE_EDIT, 180);
  view().UpdateFrame();
  const float height = npc->model->boxMax.y - npc->model->boxMin.y;
  ASSERT_GT(height, 0.0f);
  EXPECT_FLOAT_EQ(box.size.y, height);
  EXPECT_EQ(box.editAxis, 2);
  EXPECT_EQ(box.size.x, 10.0f);

  box.target = 78;  // no slot holds this model
  box.size.y = 10;
  Post(MODE_EDIT, 180);
  view().UpdateFrame();
  EXPECT_EQ(box.size.y, 10.0f);
}

}  // namespace

namespace {

// In the editor's play the settings screen's view distance goes through the editor's fog request:
// the frame's dispatch recomputes the current scene's fog from the new distance. It is play: the
// author's database does not change, while the same request posted by the scene page is the
// author's.
TEST_F(EditorTest, ViewDistanceInPlayPostsTheFogRequestAndLeavesTheAuthorsWork) {
  StartEditor();
  AdoptTables();
  QUORVEX& e = engine();
  SCENE_DATA& scene = gd().scenes[gd().curScene()];
  scene.fogColour = 0xFF405060;
  e.m_FogMode = 1;
  const float zoom = e.m_CameraZoom;
  // A click on the settings screen's third distance, 350.
  gd().screen = SCREEN_SETTINGS;
  gd().hoverScreen = SCREEN_SETTINGS;
  gd().hoverButton = 5;
  gd().inputFlags = 0x100;
  view().HandleScreenClick();
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_EDIT));
  EXPECT_EQ(gd().inputCode, 110u);
  EXPECT_EQ(gd().inputArg, 1u);
  view().UpdateFrame();
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));
  EXPECT_EQ(e.m_FogMode, 0);
  EXPECT_FLOAT_EQ(e.m_FogStart, 350.0f * 0.5f + zoom * 10.0f);
  EXPECT_FLOAT_EQ(e.m_FogEnd, 350.0f + 100.0f + zoom * 10.0f);
  EXPECT_FLOAT_EQ(e.m_ViewRange, 350.0f);
  EXPECT_EQ(e.m_FogColor, 0xFF405060u);
  EXPECT_FLOAT_EQ(scene.fogStart, 350.0f * 0.5f + zoom * 10.0f);
  EXPECT_FALSE(ed().authored.Dirty());

  // The scene page's view distance posts the same request, which is the author's edit.
  gd().screen = 2;
  ed().m_GameView.LeftTab().UserSelect(0);
  ScenePage& page = ed().m_GameView.m_SceneList.Page();
  ASSERT_TRUE(page.IsWindow());
  auto* distance = dynamic_cast<CEdit*>(page.GetDlgItem(1027));
  ASSERT_NE(distance, nullptr);
  distance->UserType("800");
  EXPECT_EQ(gd().inputCode, 110u);
  view().UpdateFrame();
  EXPECT_FLOAT_EQ(scene.fogStart, 800.0f * 0.5f + zoom * 10.0f);
  EXPECT_TRUE(ed().authored.Dirty());
}

}  // namespace

namespace {

// 讀檔 puts the selections back at the first records: every open page then shows the data just
// read, and what the author types lands in the record the page shows (typed into a page still
// showing the record of before, it went into the first record and was lost where it was typed).
TEST_F(EditorTest, AfterReadingTheOpenPagesShowTheDataRead) {
  StartEditor();
  gd().running = 1;
  StoreFieldText(gd().items[1].name, 32, "藥水");
  gd().items[1].values[0] = 50;  // HP恢復
  StoreFieldText(gd().shops[2].name, 32, "雜貨舖");
  AdoptTables();
  const std::string file = dir_.File("read.dat");
  modal_.Push({true, file, 0});
  Post(MODE_TOOL, TOOL_SAVE_DAT);
  view().UpdateFrame();
  auto read = [&] {
    if (ed().authored.Dirty()) modal_.Push({true, "discard", 0});  // 不存檔
    modal_.Push({true, file, 0});
    Post(MODE_TOOL, TOOL_LOAD_DAT);
    view().UpdateFrame();
  };
  auto choose = [](PropertyList& list, int row) {
    list.SetTopIndex(row);
    list.OnLButtonDown(POINT{100, 5});
    list.OnLButtonUp(POINT{100, 5});
  };

  // The item page, on item 1.
  ed().Tab().UserSelect(1);
  ed().m_AttribDb.Tab().UserSelect(2);
  ItemList& items = ed().m_AttribDb.m_ItemList;
  const ItemTabControls& item = ed().m_AttribDb.m_ItemPage.Controls();
  choose(items.List(), 1);
  ASSERT_EQ(item.Edit(IDC_ITEM_NAME)->GetWindowText(), "藥水");
  read();
  EXPECT_EQ(gd().curItem(), 0);
  EXPECT_EQ(items.List().GetCurSel(), 0);
  EXPECT_EQ(items.List().hotRow, 0);  // the highlight too, on the record the page shows
  EXPECT_EQ(item.Edit(IDC_ITEM_NAME)->GetWindowText(), FieldText(gd().items[0].name));
  choose(items.List(), 1);
  item.Edit(1061)->UserType("501");
  for (int i = 0; i < 3; ++i) main_->RenderFrame();
  EXPECT_EQ(gd().items[1].values[0], 501);
  EXPECT_EQ(gd().items[0].values[0], 0);

  // The shop page, on shop 2.
  ed().Tab().UserSelect(3);
  ShopPage& shops = ed().m_ShopPage;
  choose(shops.List(), 2);
  ASSERT_EQ(gd().curShop(), 2);
  read();
  EXPECT_EQ(gd().curShop(), 0);
  EXPECT_EQ(shops.List().hotRow, 0);
  EXPECT_EQ(shops.Edit(1017)->GetWindowText(), FieldText(gd().shops[0].name));

  // The BOX page with its command editor open: the editor closes, the page shows BOX 0.
  ed().Tab().UserSelect(0);
  ed().m_GameView.LeftTab().UserSelect(1);
  BoxPage& page = ed().m_GameView.m_BoxList.Page();
  gd().curBox() = 3;
  page.Refresh();
  page.Events().ShowWindow(SW_SHOW);
  read();
  EXPECT_FALSE(page.Events().IsWindowVisible());
  EXPECT_EQ(gd().curBox(), 0);
  EXPECT_EQ(ed().m_GameView.m_BoxList.List().GetCurSel(), 0);
}

}  // namespace

namespace {

// The window's title names the open database and marks unsaved work; "已存檔" stands only until the
// next edit, whether a window or the view made it.
TEST_F(EditorTest, TheTitleNamesTheOpenFileAndTheStatusFollowsUnsavedWork) {
  StartEditor();
  gd().running = 1;
  AdoptTables();
  const std::string file = dir_.File("world.dat");
  auto save = [&] {
    modal_.Push({true, file, 0});
    Post(MODE_TOOL, TOOL_SAVE_DAT);
    view().UpdateFrame();
  };
  save();
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - world.dat");
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), " 已存檔: " + file);

  // An edit in a page.
  ScenePage& page = ed().m_GameView.m_SceneList.Page();
  ASSERT_TRUE(page.IsWindow());
  auto* name = dynamic_cast<CEdit*>(page.GetDlgItem(1017));
  ASSERT_NE(name, nullptr);
  name->UserType("北方荒野");
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - world.dat *");
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), " 已修改,尚未存檔");
  save();
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - world.dat");
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), " 已存檔: " + file);

  // A change taken back (typed back, or a command editor's 取消): the data is what was saved, and
  // the status says so again.
  name->UserType("南方");
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), " 已修改,尚未存檔");
  name->UserType("北方荒野");
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - world.dat");
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), " 已存檔: " + file);

  // An edit the view carries out (the scene's entry camera), seen by the frame after.
  engine().m_CameraZoom = 7.5f;
  Post(MODE_EDIT, 160, 0);
  main_->RenderFrame();
  main_->RenderFrame();
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - world.dat *");
  EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), " 已修改,尚未存檔");
}

}  // namespace

namespace {

// The test panel's camera list names the camera BOXes of the scene the view shows (refilled by
// every scene switch), and its entry n rides the n-th of them: entry 1 the first.
TEST_F(EditorTest, TheTestPanelsCameraEntryRidesThatCameraBoxOfTheScene) {
  StartEditor();
  SCENE_DATA& s = gd().scenes[5];
  s.boxCount = 12;
  struct Rail {
    int box;
    const char* name;
    VEC3 eye, at;
  };
  const Rail rails[] = {{3, "CamA", {10, 20, 30}, {1, 2, 3}}, {8, "CamB", {-40, 50, -60}, {4, 5, 6}}};
  for (const Rail& r : rails) {
    EVENT_BOX& b = s.boxes[r.box];
    SetRecordText(b.name, r.name);
    b.boxType = BOX_CAMERA;
    b.pointCount = 1;
    ASSERT_TRUE(SetBoxPointStorage(b, 2));
    b.points[0] = r.eye;
    b.points[1] = r.at;
  }
  s.boxes[5].boxType = BOX_STORY;  // not a camera
  Post(MODE_EDIT, 30, 5, -1);
  view().UpdateFrame();
  ASSERT_EQ(gd().curScene(), 5);
  TestPanel& panel = ed().m_GameView.m_TestPanel;
  CComboBox& cameras = *panel.Combo(IDC_TP_CAMERA);
  ASSERT_EQ(cameras.GetCount(), 3);
  EXPECT_EQ(cameras.GetLBText(0), "無");
  EXPECT_EQ(cameras.GetLBText(1), "CamA");
  EXPECT_EQ(cameras.GetLBText(2), "CamB");
  for (int entry : {1, 2}) {
    SCOPED_TRACE(entry);
    const Rail& r = rails[entry - 1];
    cameras.UserSelect(entry);
    view().UpdateFrame();
    EXPECT_EQ(engine().m_CameraEye, D3DXVECTOR3(r.eye.x, r.eye.y, r.eye.z));
    EXPECT_EQ(engine().m_CameraAt, D3DXVECTOR3(r.at.x, r.at.y, r.at.z));
    EXPECT_EQ(gd().inputMode, uint32_t(MODE_EDIT)) << "the ride goes on every frame";
  }
  // "無" ends the ride.
  cameras.UserSelect(0);
  view().UpdateFrame();
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));
  EXPECT_EQ(gd().eventControl, 0);
  // A scene without camera BOXes lists none.
  Post(MODE_EDIT, 30, 6, -1);
  view().UpdateFrame();
  ASSERT_EQ(gd().curScene(), 6);
  EXPECT_EQ(cameras.GetCount(), 1);
}

// The colour accepted on the scene page recomputes the fog distances in the next frame: the page
// shows the distances the scene now holds at once, and the status bar says they were recomputed.
TEST_F(EditorTest, TheScenePageShowsTheFogTheColourRecomputed) {
  StartEditor();
  ed().m_GameView.LeftTab().UserSelect(0);
  ScenePage& page = ed().m_GameView.m_SceneList.Page();
  ASSERT_TRUE(page.IsWindow());
  SCENE_DATA& scene = gd().scenes[gd().curScene()];
  scene.fogStart = 123.0f;
  scene.fogEnd = 456.0f;
  scene.viewDistance = 1600.0f;
  page.Refresh();
  auto text = [&](int id) {
    auto* e = dynamic_cast<CEdit*>(page.GetDlgItem(id));
    return e ? e->GetWindowText() : std::string("(none)");
  };
  ASSERT_EQ(text(1025), "123.000");
  modal_.Push({true, "", RGB(200, 40, 10)});
  page.Swatch().UserClick();
  EXPECT_EQ(gd().inputCode, 110u);
  view().UpdateFrame();
  ASSERT_NE(scene.fogStart, 123.0f) << "the fog was not recomputed";
  char near[32], far[32];
  std::snprintf(near, sizeof near, "%.3f", double(scene.fogStart));
  std::snprintf(far, sizeof far, "%.3f", double(scene.fogEnd));
  EXPECT_EQ(text(1025), near) << "the page still shows the old distance";
  EXPECT_EQ(text(1026), far);
  const std::string status = ed().StatusBar().GetText(kSelectionPart);
  EXPECT_NE(status.find("霧 近/遠 已依色彩重算"), std::string::npos) << status;
  EXPECT_NE(status.find(near), std::string::npos) << status;
  // Showing the distances wrote nothing back: the record keeps what the view computed.
  EXPECT_EQ(scene.fogStart, float(std::atof(near)));
}

// A renamed record is named by its new name in the status bar at once, on every page with a name
// field, as it was named when it was chosen.
TEST_F(EditorTest, TheStatusBarNamesARenamedRecordByItsNewName) {
  StartEditor();
  struct Case {
    const char* what;
    std::function<CWnd*()> open;  // shows the page; returns it
    int apply;                    // a button that stores the name (0: stored as typed)
    const char* status;           // the status text's format with the record's index
    std::function<int()> index;
  };
  EditorMainDialog& e = ed();
  GameViewDialog& v = e.m_GameView;
  AttribDbDialog& db = e.m_AttribDb;
  auto tab = [&](int main, int sub) {
    e.Tab().UserSelect(main);
    if (main == 0) v.LeftTab().UserSelect(sub);
    else if (main == 1) db.Tab().UserSelect(sub);
  };
  const Case cases[] = {
      {"scene", [&] { tab(0, 0); return &v.m_SceneList.Page(); }, 0, "場景%d: %s", [&] { return gd().curScene(); }},
      {"box", [&] { tab(0, 1); return &v.m_BoxList.Page(); }, 0, "事件%d: %s", [&] { return gd().curBox(); }},
      {"battle", [&] { tab(0, 2); return &v.m_BattleList.Page(); }, 0, "戰鬥%d: %s", [&] { return gd().curBattle(); }},
      {"character", [&] { tab(1, 0); return &db.m_CharPage; }, 0, "人物%d: %s", [&] { return gd().curCharacter(); }},
      {"magic", [&] { tab(1, 1); return &db.m_MagicPage; }, 0, "魔法%d: %s", [&] { return gd().curMagic(); }},
      {"item", [&] { tab(1, 2); return &db.m_ItemPage; }, 0, "道具%d: %s", [&] { return gd().curItem(); }},
      {"level", [&] { tab(1, 3); return &db.m_LevelPage; }, 0, "升級%d: %s", [&] { return gd().curLevelUp(); }},
      {"talk", [&] { tab(1, 4); return &db.m_TalkPage; }, IDC_TALK_APPLY, "對話%d: %s", [&] { return gd().curTalk(); }},
      {"main event", [&] { tab(2, 0); return &e.m_MainEventPage; }, 0, "主事件%d: %s", [&] { return gd().curMainEvent(); }},
      {"shop", [&] { tab(3, 0); return &e.m_ShopPage; }, 0, "商店%d: %s", [&] { return gd().curShop(); }},
      {"history", [&] { tab(4, 0); return &e.m_HistoryPage; }, 0, "歷史%d: %s", [&] { return gd().curHistory(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWnd* page = c.open();
    ASSERT_NE(page, nullptr);
    ed().ShowKeptSelections();
    auto* name = dynamic_cast<CEdit*>(page->GetDlgItem(1017));
    ASSERT_NE(name, nullptr);
    name->UserType("新名字");
    if (c.apply) static_cast<CButton*>(page->GetDlgItem(c.apply))->UserClick();
    // What the loop does after each message it dispatches.
    ed().ShowKeptSelections();
    char want[96];
    std::snprintf(want, sizeof want, c.status, c.index(), "新名字");
    EXPECT_EQ(ed().StatusBar().GetText(kSelectionPart), want);
  }
}

// A combo whose record holds a value that is none of its entries shows that value as not among
// them (never blank, never another entry), and showing it or ticking its pair writes nothing else.
TEST_F(EditorTest, AStoredValueOutsideAComboListIsShownAndKept) {
  StartEditor();
  EditorMainDialog& e = ed();
  AttribDbDialog& db = e.m_AttribDb;
  e.Tab().UserSelect(1);
  // The character page: a rate of 50 in a list of 0 ％ .. 100 ％ (entries 0..10).
  db.Tab().UserSelect(0);
  CHAR_DATA& wolf = gd().characters[gd().curCharacter()];
  wolf.rates[0] = 50;
  db.m_CharPage.Refresh();
  CComboBox* rate = db.m_CharPage.Controls().Combo(1055);
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->GetCurSel(), -1);
  EXPECT_EQ(rate->ShownText(), "50 (清單外)");
  EXPECT_EQ(wolf.rates[0], 50);
  // The item page: a percent pair holding 50, shown ticked with its value, which a click off and
  // on again gives back (not 0).
  db.Tab().UserSelect(2);
  ITEM_DATA& item = gd().items[gd().curItem()];
  item.values[2] = 50;
  item.category = 9;
  db.m_ItemPage.Refresh();
  CComboBox* revive = db.m_ItemPage.Controls().Combo(1073);
  CComboBox* category = db.m_ItemPage.Controls().Combo(IDC_ITEM_CATEGORY);
  CButton* pair = db.m_ItemPage.Controls().Button(1067);
  ASSERT_TRUE(revive && category && pair);
  EXPECT_EQ(revive->ShownText(), "50 (清單外)") << "the stored value is shown blank";
  EXPECT_EQ(category->ShownText(), "9 (清單外)");
  EXPECT_EQ(pair->GetCheck(), BST_CHECKED);
  pair->UserClick();
  EXPECT_EQ(item.values[2], 0);
  pair->UserClick();
  EXPECT_EQ(item.values[2], 50) << "ticking the pair again wrote another value than the one shown";
  EXPECT_EQ(item.category, 9);
  // The dialogue page: a pose past the thirteen.
  db.Tab().UserSelect(4);
  SCENE_DATA& scene = gd().scenes[gd().curScene()];
  ASSERT_NE(scene.talks, nullptr);
  scene.talks[gd().curTalk()].pose = 40;
  db.m_TalkPage.Refresh();
  CComboBox* pose = db.m_TalkPage.Controls().Combo(IDC_TALK_POSE);
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->ShownText(), "40 (清單外)");
}

// The captions of the fields an author meets on the character, item, battle, BOX and history
// pages say what the game reads from them: none is the bare word of a numbered template field, and
// every such field the game does not read says so.
TEST_F(EditorTest, ThePagesCaptionsSayWhatTheGameReads) {
  StartEditor();
  EditorMainDialog& e = ed();
  std::vector<std::string> captions;
  std::function<void(const CWnd&)> collect = [&](const CWnd& w) {
    for (const CWnd* c : w.Children()) {
      if (c->Kind() == CTL_STATIC || c->Kind() == CTL_CHECK) captions.push_back(c->GetWindowText());
      collect(*c);
    }
  };
  e.m_GameView.LeftTab().UserSelect(1);
  collect(e.m_GameView.m_BoxList.Page());
  e.m_GameView.LeftTab().UserSelect(2);
  collect(e.m_GameView.m_BattleList.Page());
  e.Tab().UserSelect(1);
  e.m_AttribDb.Tab().UserSelect(0);
  collect(e.m_AttribDb.m_CharPage);
  e.m_AttribDb.Tab().UserSelect(2);
  collect(e.m_AttribDb.m_ItemPage);
  e.Tab().UserSelect(4);
  collect(e.m_HistoryPage);
  ASSERT_GT(captions.size(), 100u);
  // The template's words for fields it leaves unnamed.
  const std::regex bare("^(數值[A-Z0-9]*|旗標[0-9]*|比率[0-9]*|特性[0-9]*|開關 ?[0-9]*|比例 ?[AB]?|隊伍編號|編號|切換畫面[0-9]*)$");
  const std::regex numbered("(數值[A-Z0-9]+|旗標[0-9]+|比率[0-9]+|特性[0-9]+|開關[0-9]+|比例[AB]|隊伍編號|隊伍比例)");
  int unread = 0;
  for (const std::string& c : captions) {
    EXPECT_FALSE(std::regex_match(c, bare)) << "a caption that says nothing of its field: " << c;
    // A numbered template field that keeps its word is one the game does not read, and says so.
    if (std::regex_search(c, numbered)) {
      EXPECT_NE(c.find("(遊戲未用)"), std::string::npos) << c;
      ++unread;
    }
  }
  EXPECT_GT(unread, 20);
  // The BOX page's battle set (its entries are the template's: a note says the game skips it) and
  // the history's main event.
  const CWnd* battleSet = e.m_GameView.m_BoxList.Page().GetDlgItem(1060);
  ASSERT_NE(battleSet, nullptr);
  EXPECT_NE(battleSet->Tip().find("遊戲未使用"), std::string::npos);
  EXPECT_NE(std::find(captions.begin(), captions.end(), "主事件(觸發後列出)"), captions.end());
}

}  // namespace
