// The menu pages called as the menu frame calls them: the page's draw after the common frame, its
// hover step without a click, its click step on its own buttons.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/battle_stats.h"
#include "pages_fixture.h"

namespace scrtest {
namespace {

constexpr DWORD kSelectedBox = D3DCOLOR_ARGB(150, 155, 150, 250);

// ---- status ----

TEST_F(PagesTest, StatusShowsTheChosenMemberAndWritesItsAttackAndDefenceEveryFrame) {
  Party({0, 1});
  Item(3, 1).values[10] = 40;  // a weapon of attack 40
  gd().party[0].weapon = 0;
  gd().party[1].weapon = 3;
  Acting(0).strength = 10;
  Acting(1).strength = 20;
  // Unknown ids in the equipment show item 0 and read nothing past the table.
  gd().party[1].accessories[2] = 250;
  gd().party[1].armour = 65535;
  view().DrawStatusPage();
  EXPECT_EQ(Acting(0).maxAttack, 10);
  EXPECT_EQ(Acting(0).maxDefence, 5);

  // A click on slot 1's tab: the next draw shows that member (character id 5).
  gd().hoverButton = 6;
  view().ClickStatusPage();
  EXPECT_EQ(Layout(4).selected, 1);
  view().DrawStatusPage();
  EXPECT_EQ(Acting(1).maxAttack, 60);
  EXPECT_EQ(Acting(1).maxAttack, GetAttack(gd(), 5));
  EXPECT_EQ(Acting(1).maxDefence, GetDefence(gd(), 5));

  // Taking the weapon off shows in the record at the next draw.
  gd().party[1].weapon = 0;
  view().DrawStatusPage();
  EXPECT_EQ(Acting(1).maxAttack, 20);
}

// ---- items ----

class ItemsTest : public PagesTest {
 protected:
  // Selects row `r` with one click and asks to use it with a second.
  void ClickRowTwice(int r) {
    view().DrawItemsPage();
    gd().hoverButton = 27 + r;
    view().ClickItemsPage();
    view().ClickItemsPage();
  }
  // Answers the open member choice and lets the page apply it.
  void Answer(int answer, int member) {
    gd().choiceAnswer = answer;
    gd().choiceSelection = member;
    view().DrawItemsPage();
  }
};

TEST_F(ItemsTest, TheSecondClickOnARowAsksForAMemberOnlyForUsableItems) {
  struct Case {
    int category, usage, targets;
    bool asks;
    int value;
  } cases[] = {
      {0, 0, 0, true, 0},   // recovery items are always usable
      {1, 1, 0, true, 0},   // usable from the menu
      {1, 0, 0, false, 0},  // equipment not usable here
      {3, 2, 0, false, 0},  // other, not usable
      {0, 1, 1, true, 4},   // acts on the whole party
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.category << "/" << c.usage);
    Item(5, c.category, c.usage).targets = static_cast<uint8_t>(c.targets);
    Give(0, 5, 2);
    Layout(5).selected = c.category;
    Layout(5).layoutState[1] = 3;  // another row selected
    gd().choiceKind = 0;
    input_.cursor = POINT{333, 144};
    view().DrawItemsPage();
    gd().hoverButton = 27;
    view().ClickItemsPage();
    EXPECT_EQ(gd().choiceKind, 0) << "the first click only selects";
    EXPECT_EQ(Layout(5).layoutState[1], 0);
    view().ClickItemsPage();
    EXPECT_EQ(gd().choiceKind, c.asks ? 2 : 0);
    if (c.asks) {
      EXPECT_EQ(gd().choiceSelection, c.value);
      EXPECT_EQ(gd().choicePos[0], 333);
      EXPECT_EQ(gd().choicePos[1], 144);
    }
  }
}

TEST_F(ItemsTest, GainsAreOrderedDifferentlyForOneMemberAndForTheParty) {
  Party({0, 1});
  ITEM_DATA& it = Item(7);
  it.values[0] = 50;  // HP
  it.values[4] = 30;  // maximum HP
  for (int whole = 0; whole < 2; ++whole) {
    SCOPED_TRACE(whole ? "party" : "one member");
    for (int s = 0; s < 2; ++s) {
      Acting(s).hp = 100;
      Acting(s).maxHp = 100;
    }
    it.targets = static_cast<uint8_t>(whole);
    Give(0, 7, 3);
    ClickRowTwice(0);
    ASSERT_EQ(gd().choiceKind, 2);
    Answer(1, whole ? 4 : 1);
    EXPECT_EQ(Acting(1).maxHp, 130);
    // One member: clamped to the old maximum before it rises; the party: filled to the new one.
    EXPECT_EQ(Acting(1).hp, whole ? 130 : 100);
    EXPECT_EQ(Acting(0).hp, whole ? 130 : 100) << "slot 0 only with the whole party";
    EXPECT_EQ(gd().inventoryQty[0], 2) << "one unit, whatever the number of targets";
    EXPECT_EQ(gd().choiceKind, 0);
  }
}

TEST_F(ItemsTest, RestoreCureCapsAndTheLastUnit) {
  Party({0, 2});
  struct Case {
    int entry, value;
    int hp, maxHp, condition;
    int wantHp, wantMaxHp, wantCondition;
  } cases[] = {
      {3, 5, 90, 100, 0, 50, 100, 0},        // restore sets HP to half, even from more
      {2, 1, 40, 100, 3, 40, 100, 0},        // cure clears the condition only
      {2, 1, 40, 100, 7, 40, 100, 7},        // an unknown condition stays
      {4, 500, 100, 9800, 0, 100, 9999, 0},  // maximum HP capped at 9999
      {0, 5000, 9990, 9990, 0, 9990, 9990, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry);
    ITEM_DATA& it = Item(9);
    it.values[c.entry] = c.value;
    CHAR_DATA& r = Acting(2);
    r.hp = c.hp;
    r.maxHp = c.maxHp;
    r.charBytes[0] = static_cast<uint8_t>(c.condition);
    Give(4, 9, 1);
    ClickRowTwice(0);
    Answer(1, 2);
    EXPECT_EQ(r.hp, c.wantHp);
    EXPECT_EQ(r.maxHp, c.wantMaxHp);
    EXPECT_EQ(r.charBytes[0], c.wantCondition);
    // The last unit empties its slot.
    EXPECT_EQ(gd().inventoryIds[4], 0);
    EXPECT_EQ(gd().inventoryQty[4], 0);
    EXPECT_EQ(gd().inventoryCount, 0);
  }
  // Other gains: speed and strength follow their raised, capped maxima.
  ITEM_DATA& it = Item(9);
  it.values[6] = 2000;
  it.values[8] = 7;
  Acting(2).maxSpeed = 98;
  Give(4, 9, 1);
  ClickRowTwice(0);
  Answer(1, 2);
  EXPECT_EQ(Acting(2).maxStrength, 999);
  EXPECT_EQ(Acting(2).strength, 999);
  EXPECT_EQ(Acting(2).maxSpeed, 100);
  EXPECT_EQ(Acting(2).speed, 100);
}

TEST_F(ItemsTest, NoMeansNothingIsUsed) {
  Item(7).values[0] = 10;
  Acting(0).hp = 1;
  Acting(0).maxHp = 100;
  Give(0, 7, 1);
  ClickRowTwice(0);
  Answer(2, 0);
  EXPECT_EQ(Acting(0).hp, 1);
  EXPECT_EQ(gd().inventoryQty[0], 1);
  EXPECT_EQ(gd().choiceKind, 0);
}

TEST_F(ItemsTest, SevenEntriesScrollFromZeroToOneAndTheSliderRunsDownTheBar) {
  Item(2);
  for (int i = 0; i < 7; ++i) Give(i * 2, 2, 1);  // gaps between them
  view().DrawItemsPage();
  EXPECT_EQ(Layout(5).listLength, 7);
  gd().hoverButton = 11;
  for (int i = 0; i < 3; ++i) view().ClickItemsPage();
  EXPECT_EQ(Layout(5).layoutState[0], 1) << "clamped to 7 - 6";
  view().DrawItemsPage();
  EXPECT_EQ(Layout(5).listC[0], 2) << "row 0 now shows the second entry, inventory slot 2";
  EXPECT_EQ(Layout(5).listC[5], 12);
  gd().hoverButton = 10;
  for (int i = 0; i < 3; ++i) view().ClickItemsPage();
  EXPECT_EQ(Layout(5).layoutState[0], 0);
  // A category button starts its list at the top with row 0 selected.
  Layout(5).layoutState[0] = 1;
  Layout(5).layoutState[1] = 4;
  gd().hoverButton = 7;
  view().ClickItemsPage();
  EXPECT_EQ(Layout(5).selected, 2);
  EXPECT_EQ(Layout(5).layoutState[0], 0);
  EXPECT_EQ(Layout(5).layoutState[1], 0);
}

TEST_F(ItemsTest, SortMergesCompactsAndResetsTheView) {
  Item(2);
  Give(3, 2, 60);
  Give(8, 2, 70);
  Layout(5).layoutState[0] = 1;
  Layout(5).layoutState[1] = 2;
  gd().hoverButton = 9;
  view().ClickItemsPage();
  EXPECT_EQ(gd().inventoryIds[0], 2);
  EXPECT_EQ(gd().inventoryQty[0], 99);
  EXPECT_EQ(gd().inventoryQty[1], 31);
  EXPECT_EQ(gd().inventoryCount, 2);
  EXPECT_EQ(Layout(5).layoutState[0], 0);
  EXPECT_EQ(Layout(5).layoutState[1], 0);
}

TEST_F(ItemsTest, TheSelectedAndHoveredRowsAreBoxed) {
  Item(2);
  Give(0, 2, 1);
  Give(1, 2, 1);
  Layout(5).layoutState[1] = 1;
  gd().hoverButton = 27;
  view().HoverItemsPage();
  EXPECT_EQ(Layout(5).layoutState[2], 0);
  qv::rec::ClearCalls(device());
  view().DrawItemsPage();
  EXPECT_EQ(BoxesAt(314, 126, kSelectedBox), 1);
  EXPECT_EQ(BoxesAt(314, 100, D3DCOLOR_ARGB(100, 200, 200, 150)), 1);
  EXPECT_EQ(view().m_IconCache[0], 2) << "the selected item's icon";
}

// ---- magic ----

class MagicTest : public PagesTest {
 protected:
  MAGIC_DATA& Magic(int id, int costKind, int cost, int usage = 0, int kind = 1) {
    MAGIC_DATA& m = gd().magics[id];
    std::memset(&m, 0, sizeof m);
    std::snprintf(m.name, sizeof m.name, "magic%d", id);
    m.magicChoiceA = static_cast<uint8_t>(costKind);
    m.cost = static_cast<uint16_t>(cost);
    m.usage = static_cast<uint8_t>(usage);
    m.kind = static_cast<uint8_t>(kind);
    return m;
  }
  void Learn(std::initializer_list<int> ids) {
    CHAR_DATA& r = Acting(0);
    std::memset(r.magicList, 0, sizeof r.magicList);
    int i = 0;
    for (int id : ids) r.magicList[i++] = static_cast<uint16_t>(id);
  }
  void ClickRowTwice(int r) {
    view().DrawMagicPage();
    gd().hoverButton = 30 + r;
    view().ClickMagicPage();
    view().ClickMagicPage();
  }
};

TEST_F(MagicTest, OnlyPayableNormalMagicAsksForAMember) {
  Layout(6).layoutState[0] = 1;  // recovery
  CHAR_DATA& caster = Acting(0);
  caster.hp = 50;
  caster.mp = 10;
  caster.statC = 0;
  caster.rage = 100;
  struct Case {
    int costKind, cost, usage;
    bool asks;
  } cases[] = {
      {2, 10, 0, true},   // MP 10 pays 10
      {2, 11, 0, false},  // too dear
      {1, 50, 0, true},   // HP
      {3, 1, 0, false},   // no SP
      {2, 5, 1, false},   // battle only
      {4, 5, 0, false},   // AP magic would cast nothing here: refused
      {0, 0, 0, false},   // no cost kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.costKind << "/" << c.cost << "/" << c.usage);
    Magic(12, c.costKind, c.cost, c.usage);
    Learn({12});
    gd().choiceKind = 0;
    Layout(6).layoutState[2] = 5;
    ClickRowTwice(0);
    EXPECT_EQ(gd().choiceKind, c.asks ? 3 : 0);
  }
}

TEST_F(MagicTest, TheListHoldsTheShownKindAndSkipsUnknownIds) {
  Magic(12, 2, 1, 0, 1);
  Magic(13, 2, 1, 0, 0);
  Magic(14, 2, 1, 0, 1);
  Learn({12, 13, 230, 14, 65535});
  Layout(6).layoutState[0] = 1;
  view().DrawMagicPage();
  EXPECT_EQ(Layout(6).listLength, 2);
  EXPECT_EQ(Layout(6).listA[0], 12);
  EXPECT_EQ(Layout(6).listA[1], 14);
  EXPECT_EQ(Layout(6).listC[1], 3);
  // Another kind button shows its list from the top.
  Layout(6).layoutState[1] = 4;
  gd().hoverButton = 9;
  view().ClickMagicPage();
  view().DrawMagicPage();
  EXPECT_EQ(Layout(6).layoutState[0], 0);
  EXPECT_EQ(Layout(6).layoutState[1], 0);
  EXPECT_EQ(Layout(6).listA[0], 13);
}

TEST_F(MagicTest, AWholePartyHealReachesAllFourRecordsAndThePriceIsPaid) {
  Party({0, 1});
  MAGIC_DATA& m = Magic(12, 2, 8);
  m.targets = 1;
  m.effects[10] = 30;
  m.effects[11] = 5;
  Learn({12});
  for (int s = 0; s < 4; ++s) {
    Acting(s).hp = 10;
    Acting(s).maxHp = 25;
    Acting(s).mp = 1;
    Acting(s).maxMp = 100;
  }
  Acting(0).mp = 20;
  Layout(6).layoutState[0] = 1;
  ClickRowTwice(0);
  ASSERT_EQ(gd().choiceKind, 3);
  EXPECT_EQ(gd().choiceSelection, 4);
  gd().choiceAnswer = 1;
  view().DrawMagicPage();
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(Acting(s).hp, 25) << "healed up to the maximum, present or not";
  }
  EXPECT_EQ(Acting(0).mp, 20 - 8 + 5);
  EXPECT_EQ(Acting(3).mp, 6);
  EXPECT_EQ(gd().choiceKind, 0);
  // Too poor by the time the answer comes: nothing happens.
  Acting(0).mp = 3;
  Acting(1).hp = 1;
  gd().choiceKind = 3;
  gd().choiceAnswer = 1;
  gd().choiceSelection = 1;
  view().DrawMagicPage();
  EXPECT_EQ(Acting(1).hp, 1);
  EXPECT_EQ(Acting(0).mp, 3);
}

// ---- equipment ----

class EquipmentTest : public PagesTest {
 protected:
  // A piece for equipment slot `slot` that party slots in `who` may wear.
  ITEM_DATA& Piece(int id, int slot, std::initializer_list<int> who) {
    ITEM_DATA& it = Item(id, 1, 0);
    it.equipSlot = static_cast<uint8_t>(slot);
    for (int s : who) it.itemSwitches[s] = 1;
    return it;
  }
  void ClickRowTwiceAndAnswer(int r, int answer) {
    view().DrawEquipmentPage();
    gd().hoverButton = 27 + r;
    view().ClickEquipmentPage();
    view().ClickEquipmentPage();
    ASSERT_EQ(gd().choiceKind, 1);
    gd().choiceAnswer = answer;
    view().DrawEquipmentPage();
    EXPECT_EQ(gd().choiceKind, 0);
  }
};

TEST_F(EquipmentTest, TheListHoldsPiecesOfTheSlotThatTheMemberMayWear) {
  Party({0, 1});
  Piece(20, 1, {0});     // head, slot 0
  Piece(21, 1, {1});     // head, slot 1 only
  Piece(22, 2, {0, 1});  // body
  Piece(23, 1, {0, 1});  // head
  Give(0, 20, 1);
  Give(1, 21, 1);
  Give(2, 22, 1);
  Give(3, 23, 0);  // none left
  Give(5, 23, 2);
  Layout(7).layoutState[0] = 1;
  view().DrawEquipmentPage();
  EXPECT_EQ(Layout(7).listLength, 2);
  EXPECT_EQ(Layout(7).listA[0], 20);
  EXPECT_EQ(Layout(7).listA[1], 23);
  EXPECT_EQ(Layout(7).listC[1], 5);
  // Another slot keeps the list row; another member resets it and the scroll.
  Layout(7).layoutState[2] = 1;
  gd().hoverButton = 22;
  view().ClickEquipmentPage();
  EXPECT_EQ(Layout(7).layoutState[0], 1);
  EXPECT_EQ(Layout(7).layoutState[2], 1);
  Layout(7).layoutState[4] = 2;
  gd().hoverButton = 6;
  view().ClickEquipmentPage();
  EXPECT_EQ(Layout(7).selected, 1);
  EXPECT_EQ(Layout(7).layoutState[2], 0);
  EXPECT_EQ(Layout(7).layoutState[4], 0);
  view().DrawEquipmentPage();
  EXPECT_EQ(Layout(7).listA[0], 21);
}

TEST_F(EquipmentTest, ExchangesWithTheInventory) {
  Piece(30, 0, {0});
  Piece(31, 0, {0});
  struct Case {
    const char* what;
    int worn, qty, otherUsed;
    int wantWorn, wantId, wantQty, wantFree;  // wantFree: id/qty of the first free slot after
    int wantFreeId;
  } cases[] = {
      {"single swaps in place", 31, 1, 0, 30, 31, 1, 0, 0},
      {"single over nothing empties the slot", 0, 1, 0, 30, 0, 0, 0, 0},
      {"stack puts the old piece in a free slot", 31, 2, 0, 30, 30, 1, 1, 31},
      {"stack over nothing adds no empty piece", 0, 2, 0, 30, 30, 1, 0, 0},
      {"stack with 99 slots used changes nothing", 31, 2, 98, 31, 30, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < kInventorySlots; ++i) Give(i, 0, 0);
    Give(0, 30, c.qty);
    for (int i = 0; i < c.otherUsed; ++i) Give(2 + i, 99, 1);
    Item(99);
    gd().party[0].weapon = static_cast<uint16_t>(c.worn);
    Layout(7).layoutState[0] = 0;
    Layout(7).layoutState[2] = 2;
    ClickRowTwiceAndAnswer(0, 1);
    EXPECT_EQ(gd().party[0].weapon, c.wantWorn);
    EXPECT_EQ(gd().inventoryIds[0], c.wantId);
    EXPECT_EQ(gd().inventoryQty[0], c.wantQty);
    EXPECT_EQ(gd().inventoryIds[1], c.wantFreeId);
    EXPECT_EQ(gd().inventoryQty[1], c.wantFree);
    for (int i = 0; i < kInventorySlots; ++i) {
      EXPECT_FALSE(gd().inventoryIds[i] == 0 && gd().inventoryQty[i] != 0) << "a slot without item at " << i;
    }
    EXPECT_EQ(gd().inventoryCount, RecountInventory(gd()));
  }
}

TEST_F(EquipmentTest, AnOldPieceThatCannotBeStoredStaysOn) {
  Piece(30, 2, {0});
  Give(0, 30, 3);
  gd().party[0].accessories[1] = 230;  // not an item: it cannot go into the inventory
  Layout(7).layoutState[0] = 2;
  ClickRowTwiceAndAnswer(0, 1);
  EXPECT_EQ(gd().party[0].accessories[1], 230);
  EXPECT_EQ(gd().inventoryQty[0], 3);
  EXPECT_EQ(gd().inventoryCount, 1);
}

TEST_F(EquipmentTest, NoOrAnEmptyRowChangesNothing) {
  Piece(30, 0, {0});
  Give(0, 30, 1);
  gd().party[0].weapon = 0;
  ClickRowTwiceAndAnswer(0, 2);
  EXPECT_EQ(gd().party[0].weapon, 0);
  // Row 2 is empty.
  view().DrawEquipmentPage();
  gd().hoverButton = 29;
  view().ClickEquipmentPage();
  view().ClickEquipmentPage();
  ASSERT_EQ(gd().choiceKind, 1);
  gd().choiceAnswer = 1;
  view().DrawEquipmentPage();
  EXPECT_EQ(gd().party[0].weapon, 0);
  EXPECT_EQ(gd().inventoryIds[0], 30);
}

TEST_F(EquipmentTest, TheRecordsValuesFollowTheWornPieceEveryFrame) {
  ITEM_DATA& sword = Piece(30, 0, {0});
  sword.values[10] = 12;
  sword.values[11] = 3;
  sword.values[12] = 7;
  Acting(0).strength = 8;
  gd().party[0].weapon = 30;
  view().DrawEquipmentPage();
  EXPECT_EQ(Acting(0).maxAttack, 20);
  EXPECT_EQ(Acting(0).maxDefence, 4 + 3);
  EXPECT_EQ(Acting(0).maxStatJ, 7) << "the worn piece's third value";
  gd().party[0].weapon = 0;
  view().DrawEquipmentPage();
  EXPECT_EQ(Acting(0).maxAttack, 8);
  EXPECT_EQ(Acting(0).maxStatJ, 0);
  // A weapon id past the table counts as nothing.
  gd().party[0].weapon = 4000;
  view().DrawEquipmentPage();
  EXPECT_EQ(Acting(0).maxAttack, 8);
}

TEST_F(EquipmentTest, TheSlotRowsAreHoveredAndSelected) {
  gd().hoverButton = 24;
  view().HoverEquipmentPage();
  EXPECT_EQ(Layout(7).layoutState[1], 3);
  gd().hoverButton = 25;
  view().ClickEquipmentPage();
  EXPECT_EQ(Layout(7).layoutState[0], 4);
  qv::rec::ClearCalls(device());
  view().DrawEquipmentPage();
  // The boxes step 25 units per slot.
  EXPECT_EQ(BoxesAt(288, 121 + 100, kSelectedBox), 1);
  EXPECT_EQ(BoxesAt(288, 121 + 75, D3DCOLOR_ARGB(100, 200, 200, 200)), 1);
}

}  // namespace
}  // namespace scrtest

namespace scrtest {
namespace {

// Which of a page's own buttons play "ok.mp3" when clicked.
TEST_F(PagesTest, TheClickSoundFollowsEachPagesTable) {
  std::filesystem::create_directories(dir_.File("sound"));
  fixture::WriteText(dir_.File("sound/ok.mp3"), "ID3");
  struct Page {
    const char* name;
    void (GameView::*click)();
    int last;
    std::vector<int> silent;
  } pages[] = {
      {"status", &GameView::ClickStatusPage, 8, {5, 6, 7, 8}},
      {"items", &GameView::ClickItemsPage, 32, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
      {"magic", &GameView::ClickMagicPage, 35, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {"equipment", &GameView::ClickEquipmentPage, 29, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
  };
  for (const Page& p : pages) {
    for (int b = 5; b <= p.last; ++b) {
      SCOPED_TRACE(testing::Message() << p.name << " button " << b);
      gd().soundChannel.file[0] = '\0';
      gd().choiceKind = 0;
      gd().hoverButton = b;
      (view().*p.click)();
      const bool silent = std::find(p.silent.begin(), p.silent.end(), b) != p.silent.end();
      const std::string file = gd().soundChannel.file;
      EXPECT_EQ(file.size() > 6 && file.compare(file.size() - 6, 6, "ok.mp3") == 0, !silent) << file;
    }
  }
  gd().choiceKind = 0;
}

}  // namespace
}  // namespace scrtest
