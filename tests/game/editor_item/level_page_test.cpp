// The level-up page: the EXP grid, the gains of the current level, the generators and the totals.
#include <cstdlib>
#include <set>

#include "editor_item_fixture.h"

namespace {

using itemtest::Choose;
using itemtest::Click;
using itemtest::ClickRow;
using itemtest::Type;

// Tests the level-up page on seeded table 1, where entry i holds i * 100 + 1 EXP and gain k is i +
// k + 1. The fixture opens the tab and picks the table; the tests then work the grid, edits,
// combos and generator buttons and compare the record directly. The page acts on the selected
// table and level, so a test must click a row, or set the selection and call Refresh, before it
// relies on what the controls show or store. Generator tests seed the random numbers first and
// check ranges, not exact results.
class LevelPageTest : public ::testing::Test {
 protected:
  LevelPageTest() {
    e.ShowTab(3);
    ClickRow(e.db().m_LevelList.List(), 1);  // table 1
  }
  itemtest::Editor e;
  LevelPage& page() { return e.db().m_LevelPage; }
  const ItemTabControls& ctl() { return page().Controls(); }
  // Fixed to table 1 whatever the list has selected, so a test that picks another table must reach
  // it through e.gd.
  LEVEL_DATA& table() { return e.gd.levelUps[1]; }
  // Generator k's two edits, typed and left. Index 6 is the EXP generator; the lower ones belong
  // to the gains, in the order of the gains array. A generated amount is base plus 0 to range - 1.
  void SetRule(int k, const char* base, const char* range) {
    Type(ctl().Edit(kLevelGenerators[k].baseEdit), base);
    Type(ctl().Edit(kLevelGenerators[k].rangeEdit), range);
  }
};

TEST(LevelIdTables, StartTextsAndDistinctIds) {
  const char* bases[7] = {"10", "10", "10", "3", "2", "2", "1000"};
  const char* ranges[7] = {"10", "10", "10", "2", "3", "2", "1000"};
  std::set<int> ids{IDC_LEVEL_NAME, IDC_LEVEL_MAGIC, IDC_LEVEL_START, IDC_LEVEL_SUM, IDC_LEVEL_GEN_GAINS,
                    IDC_LEVEL_GEN_EXP, IDC_LIST};
  // From here n grows by two for each pair of ids inserted, 26 in all, while the set drops
  // repeats; an id used twice leaves the set smaller than n.
  size_t n = ids.size();
  for (int k = 0; k < 7; ++k) {
    EXPECT_STREQ(kLevelGenerators[k].baseText, bases[k]);
    EXPECT_STREQ(kLevelGenerators[k].rangeText, ranges[k]);
    ids.insert(kLevelGenerators[k].baseEdit);
    ids.insert(kLevelGenerators[k].rangeEdit);
    n += 2;
  }
  for (int k = 0; k < 6; ++k) {
    ids.insert(kLevelGainEdits[k]);
    ids.insert(kLevelTotalEdits[k]);
    n += 2;
  }
  EXPECT_EQ(ids.size(), n);
}

TEST_F(LevelPageTest, TheHostFillsTheGridAndAChosenTableShowsItself) {
  ASSERT_EQ(page().GridRows(), 100);
  EXPECT_EQ(page().Grid().Row(7)->name, "07");
  EXPECT_EQ(page().Grid().Row(7)->kind, ROW_EDIT);
  EXPECT_EQ(page().Grid().GetRowValue(7), "701");
  EXPECT_EQ(ctl().Edit(IDC_LEVEL_NAME)->GetWindowText(), "Table1");
  // One entry fewer than there are levels: the chosen entry is kept and generation begins after
  // it, so the last useful start is index 98, which fills entry 99 alone.
  EXPECT_EQ(ctl().Combo(IDC_LEVEL_START)->GetCount(), 99);
  EXPECT_EQ(ctl().Combo(IDC_LEVEL_START)->GetLBText(0), "第 1 級");
  EXPECT_EQ(ctl().Combo(IDC_LEVEL_START)->GetCurSel(), 0);
  EXPECT_EQ(ctl().Combo(IDC_LEVEL_SUM)->GetLBText(99), "等級: 100");
  EXPECT_EQ(ctl().Combo(IDC_LEVEL_MAGIC)->GetCount(), kMagicCount);
}

TEST_F(LevelPageTest, TypingInARowMakesItsLevelCurrentAndStoresTheNumber) {
  ClickRow(page().Grid(), 7);
  EXPECT_EQ(e.gd.curLevel(), 7);
  ASSERT_NE(page().Grid().InPlaceEdit(), nullptr);
  Type(page().Grid().InPlaceEdit(), "5000");
  EXPECT_EQ(table().expTable[7], 5000u);
  // Level 7's gains and magic are shown.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ctl().Edit(kLevelGainEdits[k])->GetWindowText(), std::to_string(7 + k + 1));
  EXPECT_EQ(ctl().Combo(IDC_LEVEL_MAGIC)->GetCurSel(), 7 % 3);
  // The gain edits and the magic combo store into level 7.
  Type(ctl().Edit(1022), "300");
  EXPECT_EQ(table().gains[2][7], 10);  // beyond 8 bits: refused, sp keeps its value
  // The control ids do not run in gain order: 1022 is gains[2] and 1021 is gains[3]. Go through
  // kLevelGainEdits instead of counting up from an id.
  Type(ctl().Edit(1021), "9");
  EXPECT_EQ(table().gains[3][7], 9);   // attribute 1
  Choose(ctl().Combo(IDC_LEVEL_MAGIC), 17);
  EXPECT_EQ(table().magicAt[7], 17);
  Type(ctl().Edit(IDC_LEVEL_NAME), "戰士");
  // The list row follows the name edit without the table being chosen again.
  EXPECT_EQ(e.db().m_LevelList.RowAt(1)->value, "戰士");
}

TEST_F(LevelPageTest, OpeningRowsAndChoosingTablesWritesNothing) {
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  // Steps of two still reach table 2, whose entry 50 is longer than a typed number may be. Opening
  // row 99 next closes that cell's edit, the moment a careless write-back would damage it.
  for (int t = 0; t < kLevelUpCount; t += 2) {
    ClickRow(e.db().m_LevelList.List(), t);
    for (int row : {0, 50, 99}) ClickRow(page().Grid(), row);
  }
  EXPECT_EQ(e.gd.levelUps[2].expTable[50], 3000000000u);
  EXPECT_EQ(itemtest::Image(e.gd), before);
}

TEST_F(LevelPageTest, ExpGeneratorKeepsTheFirstEntryAndStepsByBasePlusRange) {
  const LEVEL_DATA keep = table();
  std::srand(11);
  Click(ctl().Button(IDC_LEVEL_GEN_EXP));
  EXPECT_EQ(table().expTable[0], keep.expTable[0]);
  for (int i = 1; i < kLevels; ++i) {
    // Each entry builds on the one before, so the difference is the amount drawn: 1000 + 0..999
    // with the start texts.
    const uint32_t step = table().expTable[i] - table().expTable[i - 1];
    EXPECT_GE(step, 1000u) << i;
    EXPECT_LE(step, 1999u) << i;
  }
  // The grid must show the new numbers without the table being chosen again.
  EXPECT_EQ(page().Grid().GetRowValue(99), std::to_string(table().expTable[99]));
  // From the last entry on only level 99 changes.
  const LEVEL_DATA mid = table();
  Choose(ctl().Combo(IDC_LEVEL_START), 98);
  Click(ctl().Button(IDC_LEVEL_GEN_EXP));
  Click(ctl().Button(IDC_LEVEL_GEN_GAINS));
  for (int i = 0; i < 99; ++i) {
    EXPECT_EQ(table().expTable[i], mid.expTable[i]) << i;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(table().gains[k][i], mid.gains[k][i]) << i;
  }
  EXPECT_NE(table().expTable[99], mid.expTable[99]);
}

TEST_F(LevelPageTest, GainGeneratorWrapsBytesAndTakesARangeOfZeroAsTheBaseAlone) {
  // Draws 250 to 259 into an 8-bit field: 255 stays, 256 is stored as 0 and 259 as 3. That is why
  // the check below accepts 250..255 or 0..3.
  SetRule(0, "250", "10");
  // A range of 0 must give the base itself; taking a remainder by 0 would be undefined.
  SetRule(1, "7", "0");
  std::srand(3);
  Click(ctl().Button(IDC_LEVEL_GEN_GAINS));
  bool wrapped = false;
  for (int i = 1; i < kLevels; ++i) {
    const int hp = table().gains[0][i];
    EXPECT_TRUE((hp >= 250 && hp <= 255) || hp <= 3) << i << ": " << hp;
    wrapped = wrapped || hp <= 3;
    EXPECT_EQ(table().gains[1][i], 7) << i;
    EXPECT_GE(table().gains[3][i], 3);  // attribute 1 from its start texts: 3 + 0..1
    EXPECT_LE(table().gains[3][i], 4);
  }
  // Four of the ten possible draws wrap, and 99 levels are drawn, so a run without one would mean
  // the sum is being limited instead of wrapped.
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(table().gains[0][0], 1);  // level 0 kept (seed: 0 + 0 + 1)
}

TEST_F(LevelPageTest, TotalsSumTheChosenNumberOfLevels) {
  // Index n sums n + 1 levels. Index 0 therefore shows level 0 alone, where gain k is k + 1.
  Choose(ctl().Combo(IDC_LEVEL_SUM), 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ctl().Edit(kLevelTotalEdits[k])->GetWindowText(), std::to_string(k + 1));
  Choose(ctl().Combo(IDC_LEVEL_SUM), 99);
  for (int k = 0; k < 6; ++k) {
    int sum = 0;
    // The mask mirrors the seed's 8-bit store, though the largest gain here is 105. The sums
    // themselves outgrow a byte: for k = 0 they reach 1 + 2 + ... + 100 = 5050.
    for (int i = 0; i < kLevels; ++i) sum += (i + k + 1) & 0xFF;
    EXPECT_EQ(ctl().Edit(kLevelTotalEdits[k])->GetWindowText(), std::to_string(sum)) << k;
  }
}

// Selections out of their tables touch nothing: no gains shown, edits store nothing.
TEST_F(LevelPageTest, ALevelOutsideTheTableShowsAndStoresNothing) {
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  // One past the last level, 99. The selection is set directly, which the page does not notice
  // until Refresh.
  e.gd.curLevel() = 100;
  page().Refresh();
  EXPECT_EQ(ctl().Edit(kLevelGainEdits[0])->GetWindowText(), "");
  Type(ctl().Edit(kLevelGainEdits[0]), "9");
  Choose(ctl().Combo(IDC_LEVEL_MAGIC), 3);
  // Now the table index is out of range as well, so the generator and the name edit have no record
  // to write to.
  e.gd.curLevelUp() = 20;
  page().Refresh();
  Click(ctl().Button(IDC_LEVEL_GEN_EXP));
  Type(ctl().Edit(IDC_LEVEL_NAME), "x");
  EXPECT_EQ(itemtest::Image(e.gd), before);
}

}  // namespace
