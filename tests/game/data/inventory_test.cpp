/*
 * Checks the functions that add, remove, merge and compact inventory slots, and those that choose
 * a party form, teach magic and copy a character into the party. A slot is an id and a quantity
 * held at the same index of two arrays: both zero means empty, both set means used, and a slot
 * with only one set is neither reused nor counted. Inventory tests lay out the slots with Fill,
 * call one function, then read back the slots and often the stored count. The other tests set
 * party, template or level-up records directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/party.h"
#include "fixtures/game_data_fixture.h"

namespace {

// Members are built in declaration order: the folder, the environment that points into it, then
// the game data, which therefore starts up inside that environment.
class Inventory : public ::testing::Test {
 protected:
  Inventory() : env_(dir_) {}
  // Each entry is {slot, {id, quantity}}, and slots not listed are zeroed. inventoryCount is left
  // alone, so a count checked later comes from the function under test.
  void Fill(const std::vector<std::pair<int, std::pair<int, int>>>& slots) {
    for (int i = 0; i < kInventorySlots; ++i) gd_->inventoryIds[i] = 0, gd_->inventoryQty[i] = 0;
    for (auto& s : slots) {
      gd_->inventoryIds[s.first] = static_cast<uint16_t>(s.second.first);
      gd_->inventoryQty[s.first] = s.second.second;
    }
  }
  int Id(int i) { return gd_->inventoryIds[i]; }
  int Qty(int i) { return gd_->inventoryQty[i]; }
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData gd_;
};

TEST_F(Inventory, AddTakesFirstEmptySlotWithoutMerging) {
  Fill({{0, {5, 3}}, {1, {6, 0}}});  // slot 1 is inconsistent: neither empty nor used
  EXPECT_TRUE(AddItem(*gd_, 5, 2));
  EXPECT_EQ(Id(2), 5);
  EXPECT_EQ(Qty(2), 2);
  EXPECT_EQ(Qty(0), 3);
  EXPECT_EQ(gd_->inventoryCount, 2);
}

TEST_F(Inventory, AddFailsWhenNoSlotIsEmpty) {
  std::vector<std::pair<int, std::pair<int, int>>> slots;
  // Ids run from 1 to 50 and repeat, so item 7 already sits in slots 6 and 56; the refused add
  // shows that it doesn't top those up.
  for (int i = 0; i < 99; ++i) slots.push_back({i, {1 + i % 50, 1}});
  slots.push_back({99, {5, 0}});  // 99 used and one inconsistent slot
  Fill(slots);
  EXPECT_FALSE(AddItem(*gd_, 7, 1));
  EXPECT_EQ(Id(99), 5);
  EXPECT_EQ(Qty(99), 0);
  slots.back() = {99, {5, 1}};
  Fill(slots);
  EXPECT_FALSE(AddItem(*gd_, 7, 1));
  EXPECT_EQ(gd_->inventoryCount, 100);
}

TEST_F(Inventory, AddRefusesIdsOutsideTheItemTable) {
  Fill({});
  EXPECT_FALSE(AddItem(*gd_, 0, 1));
  EXPECT_FALSE(AddItem(*gd_, 200, 1));
  EXPECT_FALSE(AddItem(*gd_, 3, 0));
  EXPECT_EQ(Id(0), 0);
  EXPECT_TRUE(AddItem(*gd_, 199, 150));  // no cap on the quantity
  EXPECT_EQ(Qty(0), 150);
}

// Taking 3 skips slot 0, which holds 2, and leaves 5 - 3 = 2 in slot 1. The next 3 is refused
// although the two slots hold 4 together.
TEST_F(Inventory, RemoveTakesFirstSlotWithEnough) {
  Fill({{0, {9, 2}}, {1, {9, 5}}});
  EXPECT_TRUE(RemoveItem(*gd_, 9, 3));
  EXPECT_EQ(Qty(0), 2);
  EXPECT_EQ(Qty(1), 2);
  EXPECT_FALSE(RemoveItem(*gd_, 9, 3));  // never a partial take across slots
  EXPECT_EQ(Qty(0), 2);
  EXPECT_TRUE(RemoveItem(*gd_, 9, 2));
  EXPECT_EQ(Id(0), 0);
  EXPECT_EQ(Qty(0), 0);
  EXPECT_EQ(gd_->inventoryCount, 1);
}

// A stack holds at most 99 here: 60 + 70 = 130 becomes 99 and 31. With three 50s the first takes
// 49 from the second, whose remaining 1 then takes the third's 50 to make 51.
TEST_F(Inventory, MergeCases) {
  struct Case {
    std::vector<int> in, out;
  } cases[] = {
      {{60, 70}, {99, 31}},
      {{40, 59}, {99, 0}},
      {{99, 1}, {99, 1}},
      {{50, 50, 50}, {99, 51, 0}},
      {{10, 20}, {30, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, std::pair<int, int>>> slots;
    for (size_t i = 0; i < c.in.size(); ++i) slots.push_back({static_cast<int>(i), {4, c.in[i]}});
    Fill(slots);
    MergeItemStacks(*gd_);
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(Qty(static_cast<int>(i)), c.out[i]) << "case starting " << c.in[0] << " slot " << i;
      // A slot drained by the merge must lose its id too, or it would be left inconsistent.
      EXPECT_EQ(Id(static_cast<int>(i)), c.out[i] ? 4 : 0);
    }
  }
}

TEST_F(Inventory, MergeLeavesOtherItemsAlone) {
  Fill({{0, {4, 50}}, {1, {8, 50}}, {2, {4, 10}}});
  MergeItemStacks(*gd_);
  EXPECT_EQ(Qty(0), 60);
  EXPECT_EQ(Qty(1), 50);
  EXPECT_EQ(Id(2), 0);
}

TEST_F(Inventory, CompactMovesUsedSlotsToTheFrontInOrder) {
  Fill({{3, {11, 1}}, {7, {12, 2}}, {50, {13, 3}}, {60, {14, 0}}});
  gd_->inventoryCount = 0;
  CompactInventory(*gd_);
  EXPECT_EQ(Id(0), 11);
  EXPECT_EQ(Id(1), 12);
  EXPECT_EQ(Id(2), 13);
  EXPECT_EQ(Qty(2), 3);
  EXPECT_EQ(Id(50), 0);
  EXPECT_EQ(Id(60), 14);  // inconsistent slots are not moved
  EXPECT_EQ(gd_->inventoryCount, 3);
  EXPECT_EQ(LastUsedSlot(*gd_), 2);
  Fill({});
  // With nothing used the result is 100, one past the last slot, so it must not be used as an
  // index unchecked.
  EXPECT_EQ(LastUsedSlot(*gd_), 100);
}

// Only slots 0, 1 and 3 depend on a form, each on its own; any other slot number comes back
// unchanged, even 77.
TEST_F(Inventory, PartyFormIndexTable) {
  struct Case {
    uint32_t slot;
    int form0, form1, form3;
    int want;
  } cases[] = {
      {0, 0, 0, 0, 0}, {0, 1, 0, 0, 4}, {0, 2, 0, 0, 5}, {0, 3, 0, 0, 0},
      {1, 0, 0, 0, 1}, {1, 0, 1, 0, 8}, {1, 0, 2, 0, 1}, {2, 1, 1, 1, 2},
      {3, 0, 0, 0, 6}, {3, 0, 0, 1, 7}, {3, 0, 0, 2, 7}, {4, 0, 0, 0, 4}, {77, 0, 0, 0, 77},
  };
  for (const Case& c : cases) {
    gd_->party[0].form = static_cast<uint8_t>(c.form0);
    gd_->party[1].form = static_cast<uint8_t>(c.form1);
    gd_->party[3].form = static_cast<uint8_t>(c.form3);
    EXPECT_EQ(PartyFormIndex(*gd_, c.slot), c.want) << "slot " << c.slot;
  }
}

TEST_F(Inventory, LearnMagic) {
  CHAR_DATA& r = gd_->party[2];
  r.magicList[0] = 5;
  EXPECT_TRUE(LearnMagic(*gd_, 2, 5));
  EXPECT_EQ(r.magicList[1], 0);
  EXPECT_TRUE(LearnMagic(*gd_, 2, 7));
  EXPECT_EQ(r.magicList[1], 7);
  EXPECT_FALSE(LearnMagic(*gd_, 2, 220));
  EXPECT_FALSE(LearnMagic(*gd_, 9, 3));
  for (int i = 0; i < kMagicListSize; ++i) r.magicList[i] = static_cast<uint16_t>(i + 1);
  EXPECT_FALSE(LearnMagic(*gd_, 2, 100));
  // Magic 30 is already in the full list, so learning it succeeds without needing room.
  EXPECT_TRUE(LearnMagic(*gd_, 2, 30));
}

TEST_F(Inventory, CopyCharacterToPartyCopiesBuffersAndTakesNextExpFromTheRecordsTable) {
  CHAR_DATA& t = gd_->characters[12];
  t.growth = 3;
  t.traits[7] = 9;
  t.magicList[29] = 44;
  t.nextExp = 12345;
  t.maxStatJ = -8;
  // Party record 6 picks the table and growth 3 the entry, giving 777; 111 would mean the two
  // indexes were swapped.
  gd_->levelUps[6].expTable[3] = 777;
  gd_->levelUps[3].expTable[6] = 111;
  CopyCharacterToParty(*gd_, 6, 12);
  const CHAR_DATA& r = gd_->party[6];
  EXPECT_EQ(std::string(r.name), std::string(t.name));
  EXPECT_EQ(r.traits[7], 9);
  EXPECT_EQ(r.magicList[29], 44);
  EXPECT_EQ(r.maxStatJ, -8);
  EXPECT_EQ(r.nextExp, 777);
  t.growth = 200;  // outside the 100-entry table
  CopyCharacterToParty(*gd_, 6, 12);
  EXPECT_EQ(gd_->party[6].nextExp, 0);
  CopyCharacterToParty(*gd_, 9, 12);    // no such record: nothing happens
  CopyCharacterToParty(*gd_, 0, 300);   // no such template
}

}  // namespace
