// The battle page in the 3-D view's battle panel: the team choice, the team's settings, the member
// slots and what showing a battle scene leaves alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "data/db_files.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {

// Drives the real editor dialog with simulated selections, clicks and typing, and checks the
// battle page against the BATTLE_DATA behind it. Each test builds its own Editor, which opens the
// battle panel; Choose then picks a scene and the helpers find controls by id. Tests set fields
// directly and look at the controls, or work the controls and look at the fields. Fields written
// directly reach the controls only after a refresh or a new choice. Comparing database images
// taken before and after shows that nothing else was written.
struct Editor {
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  // gd refers into data, and main is handed pointers to gd, viewMode and kept, so main must stay
  // declared last: it is then destroyed before what it points to.
  Editor() : gd(*data) {
    gd.running = 1;
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
    main.m_GameView.LeftTab().UserSelect(2);  // the battle panel
  }
  BattleList& list() { return main.m_GameView.m_BattleList; }
  BattlePage& page() { return list().Page(); }
  // Looked up from curBattle at each call; a reference kept from before a Choose stays on the
  // earlier scene.
  BATTLE_DATA& battle() { return gd.battles[gd.curBattle()]; }
  // The cast is unchecked: the id must belong to a control of this class that is on the page.
  CEdit& edit(int id) { return *static_cast<CEdit*>(page().Control(id)); }
  CComboBox& combo(int id) { return *static_cast<CComboBox*>(page().Control(id)); }
  CButton& button(int id) { return *static_cast<CButton*>(page().Control(id)); }
  void Choose(int row) { list().SendMessage(WM_LIST_SELECT, 0, row); }
};

// Taking the array by reference keeps sizeof at 32; a plain pointer parameter would pass the size
// of a pointer.
void SetName(char (&field)[32], const char* utf8) { StoreFieldText(field, sizeof field, utf8); }

// The team settings as the editor's layout names them (apart from the page's own table).
struct ByteCase {
  int id;
  uint8_t* (*field)(BATTLE_DATA&, int);
  int entries;
};
// Each row gives a combo id, the byte it edits for team t, and how many entries it lists. Two of
// the bytes are in per-team arrays of the battle, two inside the team itself.
const ByteCase kBytes[] = {
    {1052, [](BATTLE_DATA& b, int t) { return &b.teamChoice[t]; }, 10},
    {1053, [](BATTLE_DATA& b, int t) { return &b.teams[t].teamChoiceA; }, 10},
    {1054, [](BATTLE_DATA& b, int t) { return &b.teams[t].teamRate; }, 10},
    {1057, [](BATTLE_DATA& b, int t) { return &b.intro[t]; }, 3},
};

TEST(BattlePageTable, EveryComboShowsAndStoresItsOwnField) {
  Editor e;
  e.Choose(4);
  BATTLE_DATA& b = e.battle();
  // A team other than 0, so a combo tied to the first team's byte would fail.
  b.curTeam = 6;
  for (const ByteCase& c : kBytes) {
    // Only the field under test holds 2, so its combo must show 2 and the others 0. Row 2 is also
    // the last one of the three-entry combo.
    for (const ByteCase& k : kBytes) *k.field(b, 6) = 0;
    *c.field(b, 6) = 2;
    e.page().Refresh();
    for (const ByteCase& k : kBytes) EXPECT_EQ(e.combo(k.id).GetCurSel(), &k == &c ? 2 : 0) << c.id << "/" << k.id;
    EXPECT_EQ(e.combo(c.id).GetCount(), c.entries);
    // Taken while the field holds 2. After the combo stores 1 the test puts 2 back, so any
    // difference left in the image is a byte the combo should not have touched.
    const std::vector<uint8_t> before = BuildDatabaseImage(e.gd);
    e.combo(c.id).UserSelect(1);
    EXPECT_EQ(*c.field(b, 6), 1) << c.id;
    *c.field(b, 6) = 2;
    EXPECT_EQ(BuildDatabaseImage(e.gd), before) << c.id << " wrote another field";
  }
  std::set<int> expected, table;
  for (const ByteCase& c : kBytes) expected.insert(c.id);
  for (const BATTLE_BYTE_CONTROL& c : BattleComboControls()) table.insert(c.id);
  EXPECT_EQ(table, expected);
  // Compared as a vector because order counts: a button's position is its member slot, so 1037, at
  // index 4, selects slot 4.
  const std::vector<int> buttons(BattleMemberButtons().begin(), BattleMemberButtons().end());
  EXPECT_EQ(buttons, (std::vector<int>{1019, 1031, 1033, 1035, 1037, 1039}));
  EXPECT_EQ(e.combo(1052).GetLBText(9), "90 ％");
  EXPECT_EQ(e.combo(1057).GetLBText(2), "2雙方無劇情");
  EXPECT_EQ(e.combo(1051).GetLBText(9), "敵方隊伍 10");
}

// The team number holds 16 bits: a value beyond them, a sign or letters are refused and it keeps
// what it had.
TEST(BattlePage, TeamNumberTakesOnlyWhatSixteenBitsHold) {
  // The cases share one editor and run in order: the refused ones expect the 65535 left by the
  // first. Cutting 70000 to 16 bits would give 4464 instead. The closing 12 shows the field still
  // takes input after refusals.
  struct Case {
    const char* typed;
    int stored;
  } cases[] = {{"65535", 65535}, {"70000", 65535}, {"x", 65535}, {"-1", 65535}, {"1234567890", 65535}, {"12", 12}};
  Editor e;
  e.Choose(1);
  for (const Case& c : cases) {
    e.edit(1030).UserType(c.typed);
    // Checked before the field is left, so a valid number must be stored while it is typed.
    EXPECT_EQ(e.battle().teams[e.battle().curTeam].teamNumber, c.stored) << c.typed;
    e.edit(1030).UserLeave();
  }
}

TEST(BattlePage, ChoosingATeamShowsItFromMemberSlotZero) {
  Editor e;
  SetName(e.gd.characters[12].name, "岩狼");
  SetName(e.gd.characters[5].name, "影蝠");
  SetName(e.gd.characters[0].name, "無名");
  e.Choose(3);
  BATTLE_DATA& b = e.battle();
  b.teams[2].members[0] = 5;
  b.teams[2].teamNumber = 321;
  b.teams[2].teamChoiceB = 17;
  // Moves off slot 0 first, otherwise the reset on changing team could not be seen.
  e.button(1037).UserClick();  // slot 4 of the shown team
  EXPECT_EQ(e.page().memberSlot, 4);
  // Rows count from zero while labels count from one: row 2 reads "敵方隊伍 3" and stores curTeam 2.
  e.combo(1051).UserSelect(2);  // "敵方隊伍 3"
  EXPECT_EQ(b.curTeam, 2);
  EXPECT_EQ(e.page().memberSlot, 0);
  EXPECT_EQ(e.combo(1056).GetCurSel(), 5);
  EXPECT_EQ(e.edit(1030).GetWindowText(), "321");
  EXPECT_EQ(e.combo(1055).GetCurSel(), 17);
  EXPECT_EQ(e.button(1019).GetWindowText(), "影蝠");
  EXPECT_EQ(e.button(1031).GetWindowText(), "無名");  // character 0 is shown by its name
  // The fourth member button, then character 12: stored and the button relabelled at once.
  e.button(1035).UserClick();
  // Button 1035 stands at index 3, so the combo now shows and edits members[3]; its row number is
  // the character number.
  EXPECT_EQ(e.combo(1056).GetCurSel(), b.teams[2].members[3]);
  e.combo(1056).UserSelect(12);
  EXPECT_EQ(b.teams[2].members[3], 12);
  EXPECT_EQ(e.button(1035).GetWindowText(), "岩狼");
  EXPECT_EQ(e.combo(1056).GetLBText(12), "12:岩狼");
  // Item 40 and a name.
  e.combo(1055).UserSelect(40);
  EXPECT_EQ(b.teams[2].teamChoiceB, 40);
  e.edit(1017).UserType("荒野");
  EXPECT_EQ(FieldText(b.name), "荒野");
  EXPECT_EQ(e.list().RowAt(3)->value, "荒野");
  // Another battle scene starts at member slot 0 again.
  e.button(1039).UserClick();
  // This is the row already shown, so choosing the same scene again also resets the slot.
  e.Choose(3);
  EXPECT_EQ(e.page().memberSlot, 0);
}

TEST(BattlePage, OutOfRangeIndexesFromTheFileAreShownSafelyAndKept) {
  Editor e;
  BATTLE_DATA& b = e.gd.battles[6];
  // The team combo ends at row 9, so 12 has no row: team 0 is shown instead, and the stored 12
  // must stay.
  b.curTeam = 12;
  b.teams[0].members[0] = 400;
  // 299 is still a usable character number and shows its name, unlike the 400 in the slot before
  // it.
  b.teams[0].members[1] = 299;
  b.teams[0].teamChoiceB = 250;
  b.teamChoice[0] = 11;
  b.intro[0] = 9;
  SetName(e.gd.characters[299].name, "末");
  // Taken before the scene is chosen, so a correction written merely by showing it would be
  // caught.
  const std::vector<uint8_t> before = BuildDatabaseImage(e.gd);
  e.Choose(6);
  EXPECT_EQ(e.page().ShownTeam(), 0);
  EXPECT_EQ(e.combo(1051).GetCurSel(), 0);
  EXPECT_EQ(e.combo(1056).GetCurSel(), -1);
  EXPECT_EQ(e.combo(1055).GetCurSel(), -1);
  EXPECT_EQ(e.combo(1052).GetCurSel(), -1);
  EXPECT_EQ(e.button(1019).GetWindowText(), "");
  EXPECT_EQ(e.button(1031).GetWindowText(), "末");
  for (int id : BattleMemberButtons()) e.button(id).UserClick();
  EXPECT_EQ(BuildDatabaseImage(e.gd), before);
}

TEST(BattlePage, ShowingEveryBattleSceneAndMemberPreservesEveryStoredByte) {
  Editor e;
  for (int i = 0; i < kBattleCount; ++i) {
    BATTLE_DATA& b = e.gd.battles[i];
    // Battles 10 and 11 get team numbers past the ten teams, so the fallback to another team is
    // covered too.
    b.curTeam = uint8_t(i % 12);
    for (int t = 0; t < kTeamsPerBattle; ++t) {
      // Values from 60000 up exceed 32767, so handling them as signed 16-bit numbers would show.
      b.teams[t].teamNumber = uint16_t(60000 + i + t);
      for (int m = 0; m < 6; ++m) b.teams[t].members[m] = uint16_t((i * 7 + t * 3 + m) % 320);
      // Battle 2, team 9 gets 9 + 2 = 11, a choice beyond the combo's ten entries.
      b.teamChoice[t] = uint8_t(t + i % 3);
    }
    std::snprintf(b.name, sizeof b.name, "battle %d", i);
  }
  const std::vector<uint8_t> before = BuildDatabaseImage(e.gd);
  for (int i = 0; i < kBattleCount; ++i) {
    e.Choose(i);
    for (int id : BattleMemberButtons()) e.button(id).UserClick();
  }
  EXPECT_EQ(BuildDatabaseImage(e.gd), before);
}

}  // namespace

// ---- the ground file ---------------------------------------------------------------------------

TEST(BattlePage, NamesTheGroundFileAsTheAuthorFindsItAndMarksAMissingOne) {
  fixture::TempDir dir;
  ASSERT_TRUE(qv::MakeDirectories(dir.Path() + "/att"));
  std::ofstream(dir.Path() + "/att/attscene00.qve") << "ground";
  std::ofstream(dir.Path() + "/att/attscene24.qve") << "ground";
  Editor e;
  // The path ends in a slash, and the line on the page names the file from "att/" on, without this
  // folder.
  SetRecordText(e.gd.dataPath, (dir.Path() + "/").c_str());
  struct Case {
    int battle;
    const char* shown;
    bool marked;
  } cases[] = {
      {0, "戰鬥場景: att/attscene00.qve", false},
      {2, "戰鬥場景: att/attscene02.qve (不存在)", true},
      {10, "戰鬥場景: att/attscene10.qve (不存在)", true},
      {24, "戰鬥場景: att/attscene24.qve", false},
      {25, "戰鬥場景: 無 (只有 00 至 24 能用)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.battle);
    e.Choose(c.battle);
    EXPECT_EQ(e.page().GroundLine().GetWindowText(), c.shown);
    // 0xFF000000 is the colour of an unmarked line; a marked one may have any other.
    EXPECT_EQ(e.page().GroundLine().TextColour() != 0xFF000000u, c.marked);
  }
}

TEST(BattlePage, SeesTheGroundFileCopiedInOrTakenAwayWithoutAnotherChoice) {
  qv::FakeClock clock(5000);
  // Installed before the editor is built, so the fake clock is in place for its whole life and is
  // removed after it.
  qv::ScopedClock scoped(&clock);
  fixture::TempDir dir;
  ASSERT_TRUE(qv::MakeDirectories(dir.Path() + "/att"));
  Editor e;
  SetRecordText(e.gd.dataPath, (dir.Path() + "/").c_str());
  e.Choose(2);
  ASSERT_NE(e.page().GroundLine().GetWindowText().find("不存在"), std::string::npos);
  const std::string ground = dir.Path() + "/att/attscene02.qve";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // recheck.
  std::ofstream(ground) << "ground";
  clock.Advance(500);
  e.page().RecheckGround();
  EXPECT_EQ(e.page().GroundLine().GetWindowText(), "戰鬥場景: att/attscene02.qve");
  EXPECT_EQ(e.page().GroundLine().TextColour(), 0xFF000000u);
  std::remove(ground.c_str());
  clock.Advance(500);
  // No scene is chosen between the checks, so the recheck alone must bring back both the text and
  // the colour.
  e.page().RecheckGround();
  EXPECT_NE(e.page().GroundLine().GetWindowText().find("不存在"), std::string::npos);
  EXPECT_NE(e.page().GroundLine().TextColour(), 0xFF000000u);
}
