// What the editor's pages and the test-play set-up say, checked against what the game then does in
// the editor's view: the level-up reads the rows the level page names, an enemy drops the field the
// character page names, and the set-up's party never reaches the saved database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle_state.h"
#include "data/party.h"
#include "editor/char_pages.h"
#include "editor/editor_hosts.h"
#include "editor/item_pages.h"
#include "game/editor/editor_program_fixture.h"
#include "mfc/afxdlgs.h"

namespace {

class PagesInPlay : public edtest::EditorProgramTest {
 protected:
  void SetUp() override {
    StartEditor();
    ed().Tab().UserSelect(1);  // the attribute database
  }
  GameAttribDialog& setup() { return ed().m_GameView.m_GameAttrib; }
  AttribDbDialog& db() { return ed().m_AttribDb; }
  // The level page on table t, row l (as choosing the table and editing the row's cell leave them).
  LevelPage& LevelRow(int t, int l) {
    ed().Tab().UserSelect(1);  // back from the view, where 試玩 brings the author
    db().Tab().UserSelect(3);
    gd().curLevelUp() = t;
    gd().curLevel() = l;
    db().m_LevelPage.Refresh();
    return db().m_LevelPage;
  }
  // One frame of the battle's panels; with `click`, a person's press on the panel shown.
  void Hud(bool click = false) {
    if (click) {
      if (view().m_EndPanel == 0) Hud();
      clock_.Advance(GameView::kEndPanelUnseenMs + 50);
      gd().inputFlags |= 0x100;
      view().NoteLeftPress();
      view().m_LeftPressMade = GetTickCount();
    }
    view().DrawBattleHud();
    view().NoteFrameShown();
    gd().inputFlags = 0;
  }
  // The test-play set-up with every slot ticked, and OK.
  void SetUpFullParty() {
    main_->OnCommand(kMenuTestPlay);
    view().UpdateFrame();
    ASSERT_TRUE(setup().IsWindowVisible());
    for (int id : {1008, 1009, 1010, 1011})
      if (setup().Button(id)->GetCheck() != BST_CHECKED) setup().Button(id)->UserClick();
    setup().Button(IDC_ATTRIB_OK)->UserClick();
  }
  // Party slot `slot` gains one level in a battle's level-up panel.
  void LevelUp(int slot) {
    GAME_DATA& g = gd();
    CHAR_DATA& r = g.party[PartyFormIndex(g, uint32_t(slot))];
    r.exp = r.nextExp;
    g.battle.battleState = BATTLE_FIGHT;
    g.battle.battlePhase = PHASE_LEVEL_UP;
    for (int i = 0; i < 4; ++i) g.battle.levelUpFlags[i] = i == slot ? 2 : 0;
    Hud();
  }
  static bool Says(const CStatic& line, const std::string& what) {
    return line.GetWindowText().find(what) != std::string::npos;
  }
};

// Table rows of distinct values: EXP 1000 + row, gains row + 10 k, magic 17 at row 7 only.
void MarkRows(LEVEL_DATA& t) {
  for (int i = 0; i < kLevels; ++i) {
    t.expTable[i] = uint32_t(1000 + i);
    for (int k = 0; k < 6; ++k) t.gains[k][i] = uint8_t(i + 10 * k);
    t.magicAt[i] = i == 7 ? 17 : 0;
  }
}

// A hero who joins takes his first need from the row the page names (his template's growth, in the
// table of his record); levelling from 6 to 7 adds row 7's gains and magic, and his next need is
// then row 6's EXP, as the page says of rows 7 and 6. The companion levels by the fourth table,
// as its note says, while his first need comes from his battle form's table.
TEST_F(PagesInPlay, TheLevelUpReadsTheRowsTheLevelPageNames) {
  GAME_DATA& g = gd();
  for (int t : {0, 3, 6}) MarkRows(g.levelUps[t]);
  g.characters[1].growth = 4;
  g.characters[12].growth = 2;
  SetUpFullParty();

  EXPECT_TRUE(Says(LevelRow(0, 0).TableNote(), "隊員1"));
  EXPECT_TRUE(Says(LevelRow(0, 0).TableNote(), "第一次升級所需經驗是這張表的第 04 列"));
  EXPECT_EQ(g.party[0].nextExp, 1004);
  EXPECT_TRUE(Says(LevelRow(6, 0).TableNote(), "升級讀表 03"));
  EXPECT_TRUE(Says(LevelRow(6, 0).TableNote(), "第 02 列"));
  EXPECT_EQ(g.party[6].nextExp, 1002);
  EXPECT_TRUE(Says(LevelRow(3, 0).TableNote(), "隊員4"));
  EXPECT_EQ(LevelRow(12, 0).TableNote().GetWindowText(), "遊戲不用這張表");

  CHAR_DATA& hero = g.party[0];
  hero.level = 6;
  const int32_t maxHp = hero.maxHp, maxSpeed = hero.maxSpeed;
  LevelUp(0);
  ASSERT_EQ(hero.level, 7);
  EXPECT_TRUE(Says(LevelRow(0, 7).RowNote(), "升上第 7 級時加上這列的成長、學會這列的魔法"));
  EXPECT_EQ(hero.maxHp, maxHp + 7);
  EXPECT_EQ(hero.maxSpeed, maxSpeed + 57);
  EXPECT_EQ(std::count(hero.magicList, hero.magicList + kMagicListSize, 17), 1);
  EXPECT_TRUE(Says(LevelRow(0, 6).RowNote(), "這列的經驗值是升上第 7 級後, 再升到第 8 級所需"));
  EXPECT_EQ(hero.nextExp, 1006);

  CHAR_DATA& companion = g.party[PartyFormIndex(g, 3)];
  companion.level = 10;
  const int32_t companionHp = companion.maxHp;
  g.levelUps[3].gains[0][11] = 200;
  LevelUp(3);
  ASSERT_EQ(companion.level, 11);
  EXPECT_EQ(companion.maxHp, companionHp + 200);
  EXPECT_EQ(companion.nextExp, 1010);
}

// The level page's magic list reads as the game does: entry 0 teaches nothing and says so, as the
// character page's magic slots say it.
TEST_F(PagesInPlay, TheLevelPagesMagicListSaysNothingIsLearntAtZero) {
  SetRecordText(gd().magics[0].name, "Fireball");
  LevelPage& page = LevelRow(0, 3);
  CComboBox* magic = page.Controls().Combo(IDC_LEVEL_MAGIC);
  ASSERT_NE(magic, nullptr);
  EXPECT_EQ(magic->GetLBText(0), "0:無");
  EXPECT_EQ(magic->GetLBText(17), "17:" + FieldText(gd().magics[17].name));
}

// The character page names the field an enemy drops, and says so; an author who fills it gets the
// item when the enemy falls, and no other equipment field drops.
TEST_F(PagesInPlay, AnEnemyDropsTheFieldTheCharacterPageNames) {
  GAME_DATA& g = gd();
  db().Tab().UserSelect(0);
  g.curCharacter() = 17;
  CharPage& page = db().m_CharPage;
  page.Refresh();
  const CHAR_CONTROL* drop = nullptr;
  for (size_t i = 0; i < kCharControlCount; ++i)
    if (std::string(kCharControls[i].label).find("戰利品") != std::string::npos) drop = &kCharControls[i];
  ASSERT_NE(drop, nullptr) << "no field is named for the drop";
  EXPECT_TRUE(Says(page.EnemyNote(), "「" + std::string(drop->label) + "」是打倒後掉落的戰利品"));
  page.Controls().Combo(1061)->UserSelect(8);  // 身體
  page.Controls().Combo(1064)->UserSelect(9);  // 道具A
  page.Controls().Combo(drop->id)->UserSelect(7);
  for (int i = 0; i < kInventorySlots; ++i) g.inventoryIds[i] = 0, g.inventoryQty[i] = 0;
  g.inventoryCount = 0;
  g.battle.battleState = BATTLE_FIGHT;
  g.battle.battlePhase = PHASE_VICTORY;
  g.battle.enemyIds[0] = 17;
  g.battle.enemyIds[1] = g.battle.enemyIds[2] = 0;
  Hud(true);
  ASSERT_EQ(g.inventoryCount, 1);
  EXPECT_EQ(g.inventoryIds[0], 7);
}

// The set-up changes only the party, the money and the inventory, which the database does not
// store: after a party of four is set and played, the file a save writes is the one read.
TEST_F(PagesInPlay, TheSetUpNeverReachesTheSavedDatabase) {
  AdoptTables();
  const std::vector<uint8_t> before = ed().authored.Image();
  main_->OnCommand(kMenuTestPlay);
  view().UpdateFrame();
  for (int id : {1008, 1009, 1010, 1011})
    if (setup().Button(id)->GetCheck() != BST_CHECKED) setup().Button(id)->UserClick();
  const int levels[4] = {3, 5, 7, 9};
  for (int s = 0; s < 4; ++s) {
    setup().Combo(IDC_STAT_RECORD)->UserSelect(
        [&] {
          const int record = PartyFormRecord(uint32_t(s), gd().characters[PartySlotTemplate(s)].form);
          const auto members = SetupMembers();
          for (size_t i = 0; i < members.size(); ++i)
            if (members[i].record == record) return int(i) + 1;
          return 0;
        }());
    setup().Edit(1022)->UserType(std::to_string(levels[s]));
  }
  setup().Combo(1055)->UserSelect(7);
  setup().Edit(IDC_MONEY)->UserType("5000");
  setup().Button(IDC_ATTRIB_OK)->UserClick();
  for (int s = 0; s < 4; ++s) EXPECT_EQ(gd().party[PartyFormIndex(gd(), uint32_t(s))].level, levels[s]) << s;
  LevelUp(0);
  EXPECT_FALSE(ed().authored.Dirty());
  EXPECT_EQ(ed().authored.Image(), before);
}

}  // namespace
