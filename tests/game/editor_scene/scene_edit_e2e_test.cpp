// The editor program on the recording backend: a scene is chosen in the scene list and switched
// to by the view, the scene and battle pages are edited through their controls, the database is
// written with the program's writer and read back into fresh data.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "data/db_files.h"
#include "editor/editor_hosts.h"
#include "game/editor/editor_program_fixture.h"
#include "game/runtime/runtime_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/paths.h"

namespace {

class SceneEditE2E : public edtest::EditorProgramTest {
 protected:
  // A click on a row of a panel's list, as the user makes it.
  static void ClickRow(PropertyList& list, int row) {
    list.SetTopIndex(row);
    const POINT p{150, 5};
    list.OnLButtonDown(p);
    list.OnLButtonUp(p);
  }
  template <typename T>
  static T& Ctl(RecordPage& page, int id) {
    CWnd* w = page.GetDlgItem(id);
    EXPECT_NE(w, nullptr) << id;
    return *static_cast<T*>(w);
  }
};

TEST_F(SceneEditE2E, EditedScenesAndBattlesSurviveTheDatabaseFile) {
  StartEditor();
  ASSERT_NE(view().Editor(), nullptr);
  GAME_DATA& g = gd();
  StoreFieldText(g.characters[21].name, 32, "石像");
  StoreFieldText(g.scenes[5].name, 32, "北門");
  g.scenes[5].fogStart = 12.3456f;  // shown as 12.346; showing keeps it as stored
  const std::vector<uint8_t> start = BuildDatabaseImage(g);

  // The scene: chosen in the list, the page shows it at once and the view switches to it.
  SceneList& scenes = ed().m_GameView.m_SceneList;
  ASSERT_EQ(scenes.RowCount(), 300);
  ScenePage& sp = scenes.Page();
  ASSERT_TRUE(sp.IsWindow());
  ClickRow(scenes.List(), 5);
  EXPECT_EQ(Ctl<CEdit>(sp, 1017).GetWindowText(), "北門");
  EXPECT_EQ(g.inputCode, 30u);
  view().UpdateFrame();
  ASSERT_EQ(g.curScene(), 5);
  EXPECT_EQ(scenes.List().GetCurSel(), 5);
  EXPECT_EQ(BuildDatabaseImage(g), start) << "choosing and showing a scene writes nothing";

  Ctl<CEdit>(sp, 1017).UserType("北門外");
  Ctl<CEdit>(sp, 1018).UserType("11.5");
  Ctl<CEdit>(sp, 1041).UserType("-2.25");
  Ctl<CEdit>(sp, 1029).UserType("300");
  Ctl<CComboBox>(sp, 1051).UserSelect(2);
  Ctl<CComboBox>(sp, 1052).UserSelect(66);
  Ctl<CComboBox>(sp, 1056).UserSelect(3);
  Ctl<CButton>(sp, 1014).UserClick();
  modal_.Push({true, "", RGB(255, 0, 0)});
  sp.Swatch().UserClick();
  EXPECT_EQ(g.inputCode, 110u);
  view().UpdateFrame();  // the view recomputes the fog
  Ctl<CEdit>(sp, 1027).UserType("800");
  view().UpdateFrame();
  const float fogStart = g.scenes[5].fogStart, fogEnd = g.scenes[5].fogEnd;
  EXPECT_FLOAT_EQ(fogStart, 800.0f * 0.5f + 10.0f * engine().m_CameraZoom);
  // The entry camera: ticking asks the view, which stores its camera on the next frame.
  engine().m_CameraAngle[0] = 0.75f;
  engine().m_CameraAt = D3DXVECTOR3(4, 5, 6);
  engine().m_CameraZoom = 3.5f;
  CButton& entry = Ctl<CButton>(sp, 1016);
  if (entry.GetCheck() == BST_CHECKED) entry.UserClick();
  entry.UserClick();
  ASSERT_EQ(entry.GetCheck(), BST_CHECKED);
  EXPECT_EQ(g.inputCode, 160u);
  view().UpdateFrame();
  EXPECT_EQ(g.inputMode, uint32_t(MODE_IDLE));
  const float angle1 = engine().m_CameraAngle[1], angle2 = engine().m_CameraAngle[2];
  EXPECT_EQ(g.scenes[5].entryZoom, 3.5f);

  // The battle: its panel through the left tab, a row, a team, the settings and a member.
  ed().m_GameView.LeftTab().UserSelect(2);
  BattleList& battles = ed().m_GameView.m_BattleList;
  ASSERT_EQ(battles.RowCount(), 30);
  BattlePage& bp = battles.Page();
  ClickRow(battles.List(), 7);
  ASSERT_EQ(g.curBattle(), 7);
  Ctl<CEdit>(bp, 1017).UserType("峽谷");
  Ctl<CComboBox>(bp, 1051).UserSelect(3);
  Ctl<CEdit>(bp, 1030).UserType("4464");
  Ctl<CComboBox>(bp, 1052).UserSelect(5);
  Ctl<CComboBox>(bp, 1053).UserSelect(9);
  Ctl<CComboBox>(bp, 1054).UserSelect(1);
  Ctl<CComboBox>(bp, 1057).UserSelect(2);
  Ctl<CComboBox>(bp, 1055).UserSelect(44);
  Ctl<CButton>(bp, 1033).UserClick();
  Ctl<CComboBox>(bp, 1056).UserSelect(21);
  EXPECT_EQ(Ctl<CButton>(bp, 1033).GetWindowText(), "石像");

  // Written with the program's writer and read back into fresh data.
  const std::string file = dir_.File("edited.dat");
  ASSERT_TRUE(WriteDatabase(g, file.c_str()));
  fixture::ScopedGameData fresh;
  ASSERT_TRUE(ReadDatabase(*fresh, file.c_str()));
  // What the edits should have made of the starting data, field by field.
  fixture::ScopedGameData expected;
  std::string error;
  ASSERT_TRUE(ApplyDatabaseImage(*expected, start.data(), start.size(), nullptr, &error)) << error;
  SCENE_DATA& s = expected->scenes[5];
  StoreFieldText(s.name, 32, "北門外");
  s.scenePoint[0] = 11.5f;
  s.sceneExtra[1] = -2.25f;
  s.maxCharacters = 199;
  s.sceneType = 2;
  s.music = 66;
  s.scenePeople = 3;
  s.sceneSwitchB = 1;
  s.fogColour = 0x00FF0000;
  s.viewDistance = 800.0f;
  s.fogStart = fogStart;
  s.fogEnd = fogEnd;
  s.entryAngles[0] = 0.75f;
  s.entryAngles[1] = angle1;
  s.entryAngles[2] = angle2;
  s.entryLookAt = VEC3{4, 5, 6};
  s.entryZoom = 3.5f;
  BATTLE_DATA& b = expected->battles[7];
  StoreFieldText(b.name, 32, "峽谷");
  b.curTeam = 3;
  b.teams[3].teamNumber = 4464;
  b.teamChoice[3] = 5;
  b.teams[3].teamChoiceA = 9;
  b.teams[3].teamRate = 1;
  b.intro[3] = 2;
  b.teams[3].teamChoiceB = 44;
  b.teams[3].members[2] = 21;
  const std::vector<uint8_t> want = BuildDatabaseImage(*expected), got = BuildDatabaseImage(*fresh);
  ASSERT_EQ(want.size(), got.size());
  size_t firstDiff = 0;
  while (firstDiff < want.size() && want[firstDiff] == got[firstDiff]) ++firstDiff;
  EXPECT_EQ(firstDiff, want.size()) << "the files first differ at byte " << firstDiff;
  EXPECT_EQ(fresh->scenes[5].fogColour, 0x00FF0000u);
  EXPECT_EQ(fresh->battles[7].teams[3].teamNumber, 4464);
}

}  // namespace

namespace {

// The scene list shows the names of the database the editor starts with, and of one it opens.
TEST_F(SceneEditE2E, TheSceneListShowsTheNamesOfTheDatabaseRead) {
  {
    fixture::ScopedGameData db;
    StoreFieldText(db->scenes[3].name, 32, "北門");
    ASSERT_TRUE(WriteDatabase(*db, dir_.File("Veltrane.dat").c_str()));
    StoreFieldText(db->scenes[3].name, 32, "南門");
    ASSERT_TRUE(WriteDatabase(*db, dir_.File("other.dat").c_str()));
  }
  StartEditor();
  ASSERT_NE(view().Editor(), nullptr);
  SceneList& list = ed().m_GameView.m_SceneList;
  ASSERT_NE(list.RowAt(3), nullptr);
  EXPECT_EQ(list.RowAt(3)->value, "北門");
  modal_.Push({true, dir_.File("other.dat")});
  ASSERT_TRUE(view().OpenDatabase(0));
  EXPECT_EQ(list.RowAt(3)->value, "南門");
}

}  // namespace

namespace {

// An author copies a new battle's ground into the data folder while the editor shows the battle:
// the page says the file is there within the editor's next passes of its loop, with no other
// choice made.
TEST_F(SceneEditE2E, TheBattlePageSeesAGroundCopiedInWhileTheEditorRuns) {
  StartEditor();
  gd().running = 1;
  ed().m_GameView.LeftTab().UserSelect(2);
  BattleList& battles = ed().m_GameView.m_BattleList;
  ClickRow(battles.List(), 2);
  CStatic& line = battles.Page().GroundLine();
  ASSERT_EQ(line.GetWindowText(), "戰鬥場景: att/attscene02.qve (不存在)");
  ASSERT_TRUE(qv::MakeDirectories(dir_.Path() + "/att"));
  std::ofstream(dir_.Path() + "/att/attscene02.qve") << "ground";
  for (int f = 0; f < 3; ++f) {
    clock_.Advance(300);
    main_->LoopPass();
  }
  EXPECT_EQ(line.GetWindowText(), "戰鬥場景: att/attscene02.qve");
  EXPECT_EQ(line.TextColour(), 0xFF000000u);
}

}  // namespace
