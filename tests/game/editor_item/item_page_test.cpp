// The item page: its table of value controls, each field through its control, and showing items
// without changing them.
#include <fstream>
#include <set>

#include "editor_item_fixture.h"
#include "fixtures/model_bytes.h"
#include "win32/clock.h"

namespace {

using itemtest::Choose;
using itemtest::Click;
using itemtest::ClickRow;
using itemtest::Type;

class ItemPageTest : public ::testing::Test {
 protected:
  ItemPageTest() { e.ShowTab(2); }
  itemtest::Editor e;
  ItemPage& page() { return e.db().m_ItemPage; }
  const ItemTabControls& ctl() { return page().Controls(); }
  void Show(int item) { ClickRow(e.db().m_ItemList.List(), item); }
};

TEST(ItemValueTable, CoversEveryValueOnceWithDistinctControls) {
  std::set<int> values, ids{IDC_ITEM_NAME, IDC_ITEM_CATEGORY, IDC_ITEM_USE, IDC_ITEM_PRICE, IDC_ITEM_EQUIP,
                            IDC_ITEM_TARGETS, IDC_ITEM_NUMBER, IDC_ITEM_DESCRIPTION};
  for (int i = 0; i < 5; ++i) ids.insert(IDC_ITEM_FLAG0 + i);
  size_t controls = ids.size();
  for (const ITEM_VALUE_CONTROL& v : kItemValueControls) {
    values.insert(v.value);
    ids.insert(v.check);
    ++controls;
    if (v.form != ITEM_FLAG) {
      ids.insert(v.partner);
      ++controls;
    }
    const bool flag = (v.value >= 14 && v.value <= 17) || v.value == 24 || v.value == 25 || v.value >= 27;
    EXPECT_EQ(v.form == ITEM_FLAG, flag) << v.value;
    EXPECT_EQ(v.form == ITEM_PERCENT_PAIR, v.value == 2 || v.value == 3) << v.value;
  }
  EXPECT_EQ(values.size(), 30u);
  EXPECT_EQ(ids.size(), controls);  // no id used twice
}

// The controls of each value as the page's template names them, by value index.
TEST(ItemValueTable, EachValueHasItsTemplateControls) {
  const int check[30] = {1059, 1060, 1067, 1070, 1032, 1043, 1044, 1045, 1050, 1054, 1013, 1014, 1015, 1016, 1020,
                         1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1057, 1063, 1064, 1069};
  const int partner[30] = {1061, 1062, 1073, 1068, 1046, 1047, 1048, 1049, 1055, 1056, 1033, 1034, 1035, 1036, 0,
                           0,    0,    0,    1037, 1038, 1039, 1040, 1041, 1042, 0,    0,    1058, 0,    0,    0};
  for (const ITEM_VALUE_CONTROL& v : kItemValueControls) {
    EXPECT_EQ(v.check, check[v.value]) << v.value;
    EXPECT_EQ(v.partner, partner[v.value]) << v.value;
  }
  // Shown in the order 0-3, 10-25, 4-9, 26-29.
  const int order[30] = {0, 1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 4, 5, 6, 7, 8, 9, 26, 27, 28, 29};
  for (int i = 0; i < 30; ++i) EXPECT_EQ(kItemValueControls[i].value, order[i]) << i;
}

// Each value shown by its own controls, then changed through them, touches that value alone.
TEST_F(ItemPageTest, EveryValueRoundTripsThroughItsOwnControls) {
  ITEM_DATA& it = e.gd.items[4];
  for (int v = 0; v < 30; ++v) it.values[v] = 0;
  for (const ITEM_VALUE_CONTROL& v : kItemValueControls)
    it.values[v.value] = v.form == ITEM_FLAG ? 1 : v.form == ITEM_PERCENT_PAIR ? 2 + v.value : 100 + v.value;
  Show(4);
  ASSERT_EQ(e.gd.curItem(), 4);
  for (const ITEM_VALUE_CONTROL& v : kItemValueControls) {
    CButton* check = ctl().Button(v.check);
    ASSERT_NE(check, nullptr) << v.value;
    EXPECT_EQ(check->GetCheck(), BST_CHECKED) << v.value;
    if (v.form == ITEM_EDIT_PAIR) { EXPECT_EQ(ctl().Edit(v.partner)->GetWindowText(), std::to_string(100 + v.value)); }
    if (v.form == ITEM_PERCENT_PAIR) {
      EXPECT_EQ(ctl().Combo(v.partner)->GetCount(), 11);
      EXPECT_EQ(ctl().Combo(v.partner)->GetCurSel(), 2 + v.value);
    }
  }
  for (const ITEM_VALUE_CONTROL& v : kItemValueControls) {
    int32_t before[30];
    std::copy(it.values, it.values + 30, before);
    int32_t expected = 0;
    if (v.form == ITEM_EDIT_PAIR) {
      Type(ctl().Edit(v.partner), std::to_string(500 + v.value));
      expected = 500 + v.value;
    } else if (v.form == ITEM_PERCENT_PAIR) {
      Choose(ctl().Combo(v.partner), 7);
      expected = 7;
    } else {
      Click(ctl().Button(v.check));
    }
    before[v.value] = expected;
    for (int k = 0; k < 30; ++k) EXPECT_EQ(it.values[k], before[k]) << "changing " << v.value << " wrote " << k;
  }
}

TEST_F(ItemPageTest, PercentAndEditPairsFollowTheirCheckBoxes) {
  ITEM_DATA& it = e.gd.items[3];
  it.values[2] = 3;
  it.values[10] = 12;
  Show(3);
  EXPECT_EQ(ctl().Button(1067)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(ctl().Combo(1073)->GetCurSel(), 3);
  EXPECT_EQ(ctl().Combo(1073)->GetLBText(3), "30 ％");
  Choose(ctl().Combo(1073), 5);
  EXPECT_EQ(it.values[2], 5);
  Click(ctl().Button(1067));  // off
  EXPECT_EQ(it.values[2], 0);
  Choose(ctl().Combo(1073), 6);  // a choice while off stores 0
  EXPECT_EQ(it.values[2], 0);
  Click(ctl().Button(1067));
  EXPECT_EQ(it.values[2], 6);

  Click(ctl().Button(1013));  // weaponAttack off: 0, the edit keeps its text
  EXPECT_EQ(it.values[10], 0);
  EXPECT_EQ(ctl().Edit(1033)->GetWindowText(), "12");
  Click(ctl().Button(1013));
  EXPECT_EQ(it.values[10], 12);
  Type(ctl().Edit(1033), "1234567890");  // more than nine characters: refused
  EXPECT_EQ(it.values[10], 12);
  Type(ctl().Edit(1033), "x");  // no number: refused
  EXPECT_EQ(it.values[10], 12);
  Type(ctl().Edit(1033), "123456789");
  EXPECT_EQ(it.values[10], 123456789);
}

TEST_F(ItemPageTest, ShowingItemsWritesNothingBackAndNegativeValuesShowAsTheyAre) {
  ITEM_DATA& it = e.gd.items[1];
  it.price = 65535;
  it.category = 9;  // no such entry: shown unselected, kept
  const std::vector<uint8_t> before = itemtest::Image(e.gd);
  for (int i = 0; i < kItemCount; i += 13) Show(i);
  Show(1);
  EXPECT_EQ(ctl().Button(1013)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(ctl().Edit(1033)->GetWindowText(), "-5");
  EXPECT_EQ(ctl().Combo(IDC_ITEM_CATEGORY)->GetCurSel(), -1);
  EXPECT_EQ(it.values[10], -5);
  EXPECT_EQ(itemtest::Image(e.gd), before);
}

TEST_F(ItemPageTest, SingleFieldsStoreTheirControlsAndTheNameRelabelsTheRow) {
  Show(2);
  ITEM_DATA& it = e.gd.items[2];
  Type(ctl().Edit(IDC_ITEM_NAME), "長劍");
  EXPECT_EQ(FieldText(it.name), "長劍");
  EXPECT_EQ(e.db().m_ItemList.RowAt(2)->value, "長劍");
  // A number beyond the field is refused: the field keeps the value it had.
  Type(ctl().Edit(IDC_ITEM_PRICE), "65535");
  Type(ctl().Edit(IDC_ITEM_PRICE), "70000");
  EXPECT_EQ(it.price, 65535);
  EXPECT_EQ(ctl().Edit(IDC_ITEM_PRICE)->GetWindowText(), "65535");
  Type(ctl().Edit(IDC_ITEM_NUMBER), "12");
  Type(ctl().Edit(IDC_ITEM_NUMBER), "65537");
  EXPECT_EQ(it.itemNumber, 12);
  Type(ctl().Edit(IDC_ITEM_DESCRIPTION), std::string(80, 'd'));
  EXPECT_EQ(std::string(it.description), std::string(59, 'd'));
  struct Case {
    int combo, index;
    uint8_t ITEM_DATA::*field;
  } cases[] = {{IDC_ITEM_CATEGORY, 2, &ITEM_DATA::category},
               {IDC_ITEM_USE, 3, &ITEM_DATA::usage},
               {IDC_ITEM_EQUIP, 6, &ITEM_DATA::equipSlot},
               {IDC_ITEM_TARGETS, 1, &ITEM_DATA::targets}};
  for (const Case& k : cases) {
    Choose(ctl().Combo(k.combo), k.index);
    EXPECT_EQ(it.*k.field, k.index) << k.combo;
  }
  Click(ctl().Button(1010));
  EXPECT_EQ(it.itemSwitches[2], 1);
  Click(ctl().Button(1010));
  EXPECT_EQ(it.itemSwitches[2], 0);
}

TEST_F(ItemPageTest, ClearCombosEmptiesTheFilledCombosOnce) {
  Show(0);
  ASSERT_TRUE(page().Filled());
  EXPECT_EQ(ctl().Combo(IDC_ITEM_EQUIP)->GetCount(), 7);
  page().ClearCombos();
  EXPECT_FALSE(page().Filled());
  for (int id : {1051, 1052, 1068, 1071, 1072, 1073}) EXPECT_EQ(ctl().Combo(id)->GetCount(), 0) << id;
}

// The page names the icon the game shows for the item, the entry "tool" + the item's number in three
// digits of icon.abs in the data folder, and marks it when the archive holds no such entry (the
// game then shows none); an archive put in place while the item is shown is read again within
// half a second.
TEST_F(ItemPageTest, SaysWhichIconTheItemShowsAndMarksOneTheArchiveLacks) {
  auto writeIcons = [this](const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (const std::string& n : names) entries.push_back({n, std::vector<uint8_t>(8, 1)});
    const std::vector<uint8_t> bytes = qvtest::BuildAbs(entries);
    std::ofstream(e.dir.Path() + "/icon.abs", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  qv::FakeClock clock(1000);
  qv::ScopedClock useClock(&clock);
  Show(1);
  EXPECT_EQ(page().IconLine().GetWindowText(), "圖示: tool001.dds (找不到 icon.abs)");
  EXPECT_NE(page().IconLine().TextColour(), 0xFF000000u);
  writeIcons({"tool001.dds", "TOOL005.DDS", "tool010.dds", "tool120.dds"});
  const struct {
    int item;
    const char* shown;
    bool marked;
  } cases[] = {
      {1, "圖示: icon.abs 的 tool001.dds", false},  {5, "圖示: icon.abs 的 tool005.dds", false},
      {10, "圖示: icon.abs 的 tool010.dds", false}, {120, "圖示: icon.abs 的 tool120.dds", false},
      {0, "圖示: 無(編號 0 不是道具)", false},      {2, "圖示: icon.abs 沒有 tool002.dds", true},
      {12, "圖示: icon.abs 沒有 tool012.dds", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.item);
    Show(k.item);
    EXPECT_EQ(page().IconLine().GetWindowText(), k.shown);
    EXPECT_EQ(page().IconLine().TextColour() != 0xFF000000u, k.marked);
  }
  // The archive made again with the icon, the shown item's (12) line follows once its look is old.
  writeIcons({"tool012.dds"});
  e.main.RecheckFileLines();
  EXPECT_EQ(page().IconLine().GetWindowText(), "圖示: icon.abs 沒有 tool012.dds") << "the disk was read again at once";
  clock.Advance(kFileRecheckMs);
  e.main.RecheckFileLines();
  EXPECT_EQ(page().IconLine().GetWindowText(), "圖示: icon.abs 的 tool012.dds");
  EXPECT_EQ(page().IconLine().TextColour(), 0xFF000000u);
}

}  // namespace
