// An edit session through the item, level-up and dialogue tabs, saved with the database writer
// and read back: every edited value arrives and nothing else changed.
#include <cstdlib>
#include <cstring>

#include "editor/level_tables.h"
#include "editor_item_fixture.h"
#include "mfc/afxdlgs.h"

namespace {

using itemtest::Choose;
using itemtest::Click;
using itemtest::ClickRow;
using itemtest::Type;

// Drives the attribute database's tabs with simulated gestures and judges the result by
// whole-database images. The session test keeps two records seeded alike: the editor's, changed
// through its controls, and expected, changed by direct assignment after each tab's gestures. The
// editor's record then goes through WriteDatabase and ReadDatabase, and what comes back must have
// the same image as expected, so a gesture added to the session needs its matching assignment. The
// second test takes one image, clicks through the lists and requires the same image afterwards.
void SetText(char* field, size_t n, const char* utf8) { StoreFieldText(field, n, utf8); }

TEST(ItemLevelTalkTabs, AnEditSessionSurvivesSavingAndReading) {
  itemtest::Editor e;
  fixture::ScopedGameData expected;
  itemtest::Seed(*expected);
  ScriptedModalService modal;
  // The dialogue insert asks a question, which this service answers. It is a local object, so the
  // previous service must be put back before the function returns; that is done ahead of the
  // ASSERTs below, which can return early.
  ModalService* previous = SetModalService(&modal);

  // Items: item 5 through every kind of control.
  e.ShowTab(2);
  ClickRow(e.db().m_ItemList.List(), 5);
  const ItemTabControls& item = e.db().m_ItemPage.Controls();
  Type(item.Edit(IDC_ITEM_NAME), "藥草");
  Choose(item.Combo(IDC_ITEM_CATEGORY), 0);
  Choose(item.Combo(IDC_ITEM_USE), 2);
  Type(item.Edit(IDC_ITEM_PRICE), "250");
  Choose(item.Combo(IDC_ITEM_EQUIP), 3);
  Choose(item.Combo(IDC_ITEM_TARGETS), 1);
  Type(item.Edit(IDC_ITEM_NUMBER), "12");
  Type(item.Edit(IDC_ITEM_DESCRIPTION), "heals a little");
  Click(item.Button(1008));
  Type(item.Edit(1061), "30");  // value 0, shown on (-1)
  Choose(item.Combo(1073), 8);  // value 2, shown on (3)
  // The seed gives item 5 the value (10 * 7 + 5) % 5 - 1 = -1 here. Any nonzero value shows as
  // checked, so one click clears it to 0.
  Click(item.Button(1013));     // value 10 off
  Click(item.Button(1063));     // flag 27 (3): off
  {
    ITEM_DATA& x = expected->items[5];
    SetText(x.name, sizeof x.name, "藥草");
    x.category = 0;
    x.usage = 2;
    x.price = 250;
    x.equipSlot = 3;
    x.targets = 1;
    x.itemNumber = 12;
    SetText(x.description, sizeof x.description, "heals a little");
    x.itemSwitches[0] = 1;
    x.values[0] = 30;
    x.values[2] = 8;
    x.values[10] = 0;
    x.values[27] = 0;
  }

  // Level-up: table 2, level 7 typed into the grid, its gains and magic, then EXP generated.
  e.ShowTab(3);
  ClickRow(e.db().m_LevelList.List(), 2);
  LevelPage& level = e.db().m_LevelPage;
  // Clicking the row makes level 7 current, so the gain and magic controls below write entry 7
  // too.
  ClickRow(level.Grid(), 7);
  Type(level.Grid().InPlaceEdit(), "5000");
  Type(level.Controls().Edit(1019), "42");
  Choose(level.Controls().Combo(IDC_LEVEL_MAGIC), 17);
  Type(level.Controls().Edit(IDC_LEVEL_NAME), "法師");
  Choose(level.Controls().Combo(IDC_LEVEL_START), 9);
  // Seeded right before the click and again before GenerateExp below, so both draw the same random
  // numbers. Anything that draws between a seed and its generator would make the tables differ.
  std::srand(5);
  Click(level.Controls().Button(IDC_LEVEL_GEN_EXP));
  {
    LEVEL_DATA& x = expected->levelUps[2];
    x.expTable[7] = 5000;
    x.gains[0][7] = 42;
    x.magicAt[7] = 17;
    SetText(x.name, sizeof x.name, "法師");
    std::srand(5);
    // Start index 9 keeps entries 0 to 9, so the 5000 typed at level 7 survives. Entry 10 becomes
    // 902 + 1000 + 0..999. The rule repeats the EXP generator's start texts, which the session
    // leaves alone.
    GenerateExp(x, 9, GAIN_RULE{1000, 1000});
  }

  // Dialogue: string 3 applied, an insert at 3 (the used string 999 goes, answered yes), a delete at 8.
  e.ShowTab(4);
  ClickRow(e.db().m_TalkList.List(), 3);
  const ItemTabControls& talk = e.db().m_TalkPage.Controls();
  Type(talk.Edit(IDC_TALK_NAME), "村長");
  Type(talk.Edit(IDC_TALK_LINE1), "你好");
  Choose(talk.Combo(IDC_TALK_SPEAKER), 5);
  Choose(talk.Combo(IDC_TALK_POSE), 2);
  Click(talk.Button(IDC_TALK_APPLY));
  // The answer has to be queued before the click that asks for it.
  modal.Push({true});
  Click(&e.db().m_TalkList.InsertButton());
  ClickRow(e.db().m_TalkList.List(), 8);
  Click(&e.db().m_TalkList.DeleteButton());
  {
    SCENE_DATA& sc = expected->scenes[0];
    std::vector<TALK_DATA> t(sc.talks, sc.talks + kTalksPerScene);
    SetText(t[3].title, sizeof t[3].title, "村長");
    SetText(t[3].text, sizeof t[3].text, "你好");
    t[3].speaker = 5;
    t[3].pose = 2;
    t[3].talkByte = 0;
    t.insert(t.begin() + 3, TALK_DATA{});
    SetText(t[3].title, sizeof t[3].title, "無");
    t.resize(kTalksPerScene);
    t.erase(t.begin() + 8);
    // Deleting moves the later strings up and leaves the last slot as it was, so the last string
    // now stands twice: Who998 ends at both 998 and 999.
    t.push_back(t.back());
    std::copy(t.begin(), t.end(), sc.talks);
    int count = 0;
    for (int k = 0; k < kTalksPerScene; ++k)
      if (TalkUsed(t[size_t(k)])) count = k + 1;
    sc.talkCount = uint16_t(count);
  }
  // Compared on the live record, before saving and before RecountAllScenes runs on expected.
  EXPECT_EQ(e.gd.scenes[0].talkCount, expected->scenes[0].talkCount);
  SetModalService(previous);

  const std::string path = e.dir.File("Veltrane.dat");
  ASSERT_TRUE(WriteDatabase(e.gd, path.c_str()));
  fixture::ScopedGameData back;
  SetRecordText(back->dataPath, (e.dir.Path() + "/").c_str());
  ASSERT_TRUE(ReadDatabase(*back, path.c_str()));
  RecountAllScenes(*expected);
  EXPECT_TRUE(itemtest::Image(*back) == itemtest::Image(*expected));
  // The edited values, by name.
  EXPECT_EQ(FieldText(back->items[5].name), "藥草");
  EXPECT_EQ(back->items[5].values[2], 8);
  EXPECT_EQ(back->items[1].values[10], -5);  // shown while passing? never: untouched
  EXPECT_EQ(back->levelUps[2].expTable[7], 5000u);
  // Entry 99 is entry 9 plus the 90 generated steps after it, so a difference in a single step
  // shows up here.
  EXPECT_EQ(back->levelUps[2].expTable[99], expected->levelUps[2].expTable[99]);
  EXPECT_EQ(back->levelUps[2].magicAt[7], 17);
  EXPECT_EQ(FieldText(back->scenes[0].talks[4].title), "村長");
  EXPECT_EQ(FieldText(back->scenes[0].talks[3].title), "無");
  EXPECT_EQ(back->scenes[0].talkCount, expected->scenes[0].talkCount);
}

// Visiting every row of the three lists (and every level's EXP cell) changes no byte.
TEST(ItemLevelTalkTabs, ShowingEveryRecordChangesNothing) {
  itemtest::Editor e;
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  e.ShowTab(2);
  for (int i = 0; i < kItemCount; ++i) ClickRow(e.db().m_ItemList.List(), i);
  e.ShowTab(3);
  for (int t = 0; t < kLevelUpCount; ++t) {
    ClickRow(e.db().m_LevelList.List(), t);
    // Each click opens the cell's in-place edit and closes the one before. Table 2's level 50
    // holds 3000000000, too long for a typed number, and must survive being opened and left.
    for (int l = 0; l < kLevels; ++l) ClickRow(e.db().m_LevelPage.Grid(), l);
  }
  e.ShowTab(4);
  for (int k = 0; k < kTalksPerScene; ++k) ClickRow(e.db().m_TalkList.List(), k);
  e.ShowTab(2);
  EXPECT_TRUE(itemtest::Image(e.gd) == before);
}

}  // namespace
