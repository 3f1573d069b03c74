// The test-play set-up dialog, driven through its controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/party.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "mfc/afxdlgs.h"

namespace {

std::vector<uint8_t> Bytes(const CHAR_DATA& c) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
  return std::vector<uint8_t>(p, p + sizeof c);
}

// The entry of the member combo that sets party record `record` (0: none does).
int EntryOf(int record) {
  const std::span<const SETUP_MEMBER> members = SetupMembers();
  for (size_t i = 0; i < members.size(); ++i)
    if (members[i].record == record) return int(i) + 1;
  return 0;
}

class GameAttrib : public ::testing::Test {
 protected:
  GameAttrib() : gd(*data) {
    gd.running = 1;
    // Templates that can be told apart.
    for (int t = 0; t < kCharacterCount; ++t) {
      CHAR_DATA& c = gd.characters[t];
      SetRecordText(c.name, ("T" + std::to_string(t)).c_str());
      c.hp = c.maxHp = 100 + t;
      c.level = uint8_t(t % 50);
    }
    for (int r = 0; r < kPartyRecords; ++r) {
      SetRecordText(gd.party[r].name, ("P" + std::to_string(r)).c_str());
      gd.party[r].hp = 7 + r;
    }
    std::memset(gd.partyIds, 0, sizeof gd.partyIds);
    gd.inventoryCount = 0;
    for (int i = 0; i < kInventorySlots; ++i) gd.inventoryIds[i] = 0, gd.inventoryQty[i] = 0;
    old_ = SetModalService(&modal);
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
  }
  ~GameAttrib() override { SetModalService(old_); }
  GameAttribDialog& dlg() { return main.m_GameView.m_GameAttrib; }
  void Open() { main.m_GameView.ShowGameAttribDialog(); }
  void Ok() { dlg().Button(IDC_ATTRIB_OK)->UserClick(); }

  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  ScriptedModalService modal;
  ModalService* old_ = nullptr;
};

TEST_F(GameAttrib, FillShowsThePartyTheMoneyAndTheInventory) {
  gd.partyIds[0] = 1;
  gd.partyIds[2] = 9;
  gd.money = 1234;
  StoreFieldText(gd.items[7].name, sizeof gd.items[7].name, "藥草");
  AddItem(gd, 7, 3);
  AddItem(gd, 8, 1);
  Open();
  ASSERT_TRUE(dlg().IsWindowVisible());
  EXPECT_EQ(dlg().Button(1008)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(dlg().Button(1009)->GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(dlg().Button(1010)->GetCheck(), BST_CHECKED);
  EXPECT_EQ(dlg().Combo(1053)->GetCount(), 300);
  EXPECT_EQ(dlg().Combo(1053)->GetCurSel(), 9);
  EXPECT_EQ(dlg().Combo(1053)->GetLBText(9), "9:T9");
  EXPECT_EQ(dlg().Edit(IDC_MONEY)->GetWindowText(), "1234");
  EXPECT_EQ(dlg().Combo(1069)->GetLBText(7), "7:藥草");
  EXPECT_EQ(dlg().Combo(1069)->GetCurSel(), 0);
  // "無", then the members the screens show, slot by slot with their forms (the companion's own
  // record, whose stats no screen shows, is not among them).
  ASSERT_EQ(dlg().Combo(IDC_STAT_RECORD)->GetCount(), 9);
  EXPECT_EQ(dlg().Combo(IDC_STAT_RECORD)->GetLBText(0), "無");
  const char* labels[8] = {"隊員1 T1 平常", "隊員1 T2 1階", "隊員1 T3 2階", "隊員2 T5 平常",
                           "隊員2 T6 1階",  "隊員3 T9",     "隊員4 T12 平常", "隊員4 T14 1階"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dlg().Combo(IDC_STAT_RECORD)->GetLBText(i + 1), labels[i]) << i;
  EXPECT_EQ(EntryOf(3), 0);
  ASSERT_EQ(dlg().Inventory().GetCount(), 2);
  EXPECT_EQ(dlg().Inventory().GetText(0), "藥草");
  EXPECT_TRUE(dlg().InventoryEnabled());
  EXPECT_EQ(dlg().Inventory().GetCurSel(), -1);
  // Showing writes nothing back: a purse beyond its range stays as it is until the user types.
  gd.money = 12345678;
  Open();
  EXPECT_EQ(dlg().Edit(IDC_MONEY)->GetWindowText(), "12345678");
  EXPECT_EQ(gd.money, 12345678);
  // The money is written as it is typed; a sum beyond the purse's range is refused and the purse
  // keeps what it had when the field was entered.
  dlg().Edit(IDC_MONEY)->UserType("5000");
  EXPECT_EQ(gd.money, 5000);
  dlg().Edit(IDC_MONEY)->UserLeave();
  for (const char* refused : {"999999999", "10000000", "-5", "5k"}) {
    dlg().Edit(IDC_MONEY)->UserType(refused);
    EXPECT_EQ(gd.money, 5000) << refused;
    EXPECT_EQ(dlg().Edit(IDC_MONEY)->GetWindowText(), "5000") << refused;
  }
  dlg().Edit(IDC_MONEY)->UserType("9999999");
  EXPECT_EQ(gd.money, 9999999);
}

TEST_F(GameAttrib, AddRowsAppendTheirItemsWithAtLeastOne) {
  Open();
  dlg().Combo(1055)->UserSelect(7);
  EXPECT_EQ(dlg().Edit(1018)->GetWindowText(), "1");
  dlg().Edit(1018)->UserType("0");
  dlg().Combo(1059)->UserSelect(12);
  dlg().Edit(1030)->UserType("5");
  Ok();
  EXPECT_FALSE(dlg().IsWindowVisible());
  EXPECT_EQ(gd.inventoryCount, 2);
  EXPECT_EQ(gd.inventoryIds[0], 7);
  EXPECT_EQ(gd.inventoryQty[0], 1);
  EXPECT_EQ(gd.inventoryIds[1], 12);
  EXPECT_EQ(gd.inventoryQty[1], 5);
}

TEST_F(GameAttrib, EachAddRowPairsItsComboWithItsOwnQuantity) {
  const int rows[5][2] = {{1055, 1018}, {1056, 1020}, {1057, 1021}, {1059, 1030}, {1069, 1031}};
  ASSERT_EQ(AddRowControls().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(AddRowControls()[size_t(i)].combo, rows[i][0]);
    EXPECT_EQ(AddRowControls()[size_t(i)].quantity, rows[i][1]);
  }
  Open();
  for (int i = 0; i < 5; ++i) {
    dlg().Combo(rows[i][0])->UserSelect(10 + i);
    dlg().Edit(rows[i][1])->UserType(std::to_string(i + 2));
  }
  Ok();
  ASSERT_EQ(gd.inventoryCount, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gd.inventoryIds[i], 10 + i);
    EXPECT_EQ(gd.inventoryQty[i], i + 2);
  }
}

// 試玩 opened again starts with empty add rows, whether the last set-up was taken or cancelled: no
// count typed the last time stands by an item row that shows no item.
TEST_F(GameAttrib, ReopenedItsAddRowsAreEmpty) {
  for (int closeWith : {IDC_ATTRIB_OK, IDC_ATTRIB_CANCEL}) {
    SCOPED_TRACE(closeWith == IDC_ATTRIB_OK ? "after OK" : "after Cancel");
    Open();
    for (const ADD_ROW_CONTROL& row : AddRowControls()) {
      dlg().Combo(row.combo)->UserSelect(3);
      dlg().Edit(row.quantity)->UserType("7");
    }
    dlg().Button(closeWith)->UserClick();
    ASSERT_FALSE(dlg().IsWindowVisible());
    Open();
    for (const ADD_ROW_CONTROL& row : AddRowControls()) {
      EXPECT_EQ(dlg().Combo(row.combo)->GetCurSel(), 0) << row.combo;
      EXPECT_EQ(dlg().Edit(row.quantity)->GetWindowText(), "") << row.quantity;
    }
    // OK then adds nothing.
    const int count = gd.inventoryCount;
    Ok();
    EXPECT_EQ(gd.inventoryCount, count);
  }
}

TEST_F(GameAttrib, ANearlyFullInventoryTakesOnlyTheFirstChosenRow) {
  for (int i = 0; i < 99; ++i) AddItem(gd, uint16_t(1 + i % 150), 1);
  ASSERT_EQ(gd.inventoryCount, 99);
  Open();
  dlg().Combo(1055)->UserSelect(20);
  dlg().Combo(1057)->UserSelect(21);
  dlg().Combo(1069)->UserSelect(22);
  Ok();
  EXPECT_EQ(gd.inventoryCount, 100);
  EXPECT_EQ(gd.inventoryIds[99], 20);
}

TEST_F(GameAttrib, OnlyTheThirdSlotFillsOnlyItsRecord) {
  const std::vector<uint8_t> r0 = Bytes(gd.party[0]), r1 = Bytes(gd.party[1]), r3 = Bytes(gd.party[3]);
  fixture::ScopedGameData expected;
  std::memcpy(expected->characters, gd.characters, sizeof(CHAR_DATA) * kCharacterCount);
  CopyCharacterToParty(*expected, 2, 9);
  Open();
  dlg().Button(1010)->UserClick();
  Ok();
  EXPECT_EQ(std::vector<int>(gd.partyIds, gd.partyIds + 4), (std::vector<int>{0, 0, 9, 0}));
  EXPECT_EQ(Bytes(gd.party[2]), Bytes(expected->party[2]));
  EXPECT_EQ(FieldText(gd.party[2].name), "T9");
  EXPECT_EQ(Bytes(gd.party[0]), r0);
  EXPECT_EQ(Bytes(gd.party[1]), r1);
  EXPECT_EQ(Bytes(gd.party[3]), r3);
}

TEST_F(GameAttrib, TheHeroSlotCopiesItsFormsFirstThenTheStatsAreWritten) {
  gd.partyIds[0] = 1;
  gd.party[0].level = 4;
  gd.party[0].maxHp = 80;
  Open();
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(1);
  EXPECT_EQ(dlg().Edit(1022)->GetWindowText(), "4");
  EXPECT_EQ(dlg().Edit(1033)->GetWindowText(), "80");
  dlg().Edit(1022)->UserType("30");
  Ok();
  EXPECT_EQ(FieldText(gd.party[4].name), "T2");
  EXPECT_EQ(FieldText(gd.party[5].name), "T3");
  EXPECT_EQ(FieldText(gd.party[0].name), "T1");
  EXPECT_EQ(gd.party[0].level, 30);
  // The shown stats are written over the copied template.
  EXPECT_EQ(gd.party[0].maxHp, 80);
  EXPECT_EQ(gd.partyIds[0], 1);
}

TEST_F(GameAttrib, EveryStatEditShowsAndWritesItsOwnField) {
  gd.partyIds[1] = 5;
  CHAR_DATA& c = gd.party[1];
  c.level = 11;
  c.hp = 21, c.maxHp = 22, c.mp = 23, c.maxMp = 24;
  c.strength = 1, c.maxStrength = 25;
  c.statE = 1, c.maxStatE = 26;
  c.speed = 1, c.maxSpeed = 27;
  c.statG = 1, c.maxStatG = 28;
  c.exp = 29;
  c.statJ = 1, c.maxStatJ = 30;
  // The Part's order of the edits with what each shows, then what typing into it writes.
  struct Case {
    int id;
    int32_t shown;
    std::vector<int32_t CHAR_DATA::*> written;
  } cases[] = {{1023, 21, {&CHAR_DATA::hp}},
               {1033, 22, {&CHAR_DATA::maxHp}},
               {1024, 23, {&CHAR_DATA::mp}},
               {1034, 24, {&CHAR_DATA::maxMp}},
               {1025, 25, {&CHAR_DATA::strength, &CHAR_DATA::maxStrength}},
               {1026, 26, {&CHAR_DATA::statE, &CHAR_DATA::maxStatE}},
               {1027, 27, {&CHAR_DATA::speed, &CHAR_DATA::maxSpeed}},
               {1028, 28, {&CHAR_DATA::statG, &CHAR_DATA::maxStatG}},
               {1042, 29, {&CHAR_DATA::exp}},
               {1032, 30, {&CHAR_DATA::maxStatJ}}};
  ASSERT_EQ(StatControls().size(), std::size(cases) + 1);
  EXPECT_EQ(StatControls()[0].id, 1022);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(StatControls()[i + 1].id, cases[i].id) << i;
  Open();
  EXPECT_EQ(dlg().Button(1009)->GetCheck(), BST_CHECKED);
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(1));
  EXPECT_EQ(dlg().Edit(1022)->GetWindowText(), "11");
  for (const Case& k : cases) EXPECT_EQ(dlg().Edit(k.id)->GetWindowText(), std::to_string(k.shown)) << k.id;
  dlg().Edit(1022)->UserType("300");  // the level takes two digits: refused
  EXPECT_EQ(dlg().Edit(1022)->GetWindowText(), "11");
  dlg().Edit(1022)->UserType("44");
  for (size_t i = 0; i < std::size(cases); ++i) dlg().Edit(cases[i].id)->UserType(std::to_string(1000 + i));
  Ok();
  EXPECT_EQ(gd.party[1].level, 44);
  for (size_t i = 0; i < std::size(cases); ++i)
    for (auto field : cases[i].written) EXPECT_EQ(gd.party[1].*field, int32_t(1000 + i)) << cases[i].id;
  // The current value of the last pair is not the edit's: it comes from the template.
  EXPECT_EQ(gd.party[1].statJ, gd.characters[5].statJ);
}

// A member whose slot is not ticked shows empty edits that take no typing, and OK writes nothing
// into its record; ticked, it shows its numbers and takes them.
TEST_F(GameAttrib, AMemberWhoseSlotIsNotTickedShowsAndWritesNothing) {
  gd.partyIds[0] = 1;
  gd.party[0].hp = 55;
  gd.party[6].hp = 66;
  Open();
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(1);
  EXPECT_EQ(dlg().Edit(1023)->GetWindowText(), "55");
  EXPECT_FALSE(dlg().Edit(1023)->IsReadOnly());
  // The companion's slot is not ticked: his numbers cannot be set, so record 0's cannot land there.
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(6));
  EXPECT_EQ(dlg().Edit(1023)->GetWindowText(), "");
  EXPECT_TRUE(dlg().Edit(1023)->IsReadOnly());
  EXPECT_NE(dlg().MemberNote().GetWindowText().find("沒有勾選"), std::string::npos);
  dlg().Edit(1023)->UserType("5");
  Ok();
  EXPECT_EQ(gd.party[6].hp, 66);
  // "無" takes nothing either.
  Open();
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(0);
  EXPECT_TRUE(dlg().Edit(1023)->IsReadOnly());
  // Ticked, the companion joins with this OK: his template's numbers show, and what is typed lands.
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(6));
  dlg().Button(1011)->UserClick();
  EXPECT_FALSE(dlg().Edit(1023)->IsReadOnly());
  EXPECT_EQ(dlg().Edit(1023)->GetWindowText(), std::to_string(gd.characters[12].hp));
  dlg().Edit(1023)->UserType("321");
  Ok();
  EXPECT_EQ(gd.party[6].hp, 321);
}

TEST_F(GameAttrib, RemovingAnEntryAsksOnAZeroQuantityAndPostsTheTidyRequest) {
  AddItem(gd, 7, 3);
  AddItem(gd, 8, 2);
  AddItem(gd, 9, 4);
  Open();
  // Without a chosen entry nothing is removed and nothing asked.
  dlg().Button(IDC_REMOVE_ITEM)->UserClick();
  dlg().Edit(IDC_ITEM_QUANTITY)->UserType("0");
  EXPECT_TRUE(modal.calls.empty());
  EXPECT_EQ(gd.inventoryIds[0], 7);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE));
  // Choose the second entry: its quantity shows.
  dlg().Inventory().OnLButtonDown(POINT{5, 16 + 3});
  dlg().Inventory().OnLButtonUp(POINT{5, 16 + 3});
  EXPECT_EQ(dlg().Edit(IDC_ITEM_QUANTITY)->GetWindowText(), "2");
  // "0" and No keeps it.
  modal.Push({false});
  dlg().Edit(IDC_ITEM_QUANTITY)->UserType("0");
  ASSERT_EQ(modal.calls.size(), 1u);
  EXPECT_EQ(modal.calls[0].kind, "yesno");
  EXPECT_EQ(modal.calls[0].start, kRemoveItemQuestion);
  EXPECT_EQ(gd.inventoryIds[1], 8);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE));
  // Yes removes it and asks the view to tidy the inventory.
  modal.Push({true});
  dlg().Edit(IDC_ITEM_QUANTITY)->UserType("-1");  // no quantity: refused, nothing asked
  ASSERT_EQ(modal.calls.size(), 1u);
  dlg().Edit(IDC_ITEM_QUANTITY)->UserType("0");
  EXPECT_EQ(gd.inventoryIds[1], 0);
  EXPECT_EQ(gd.inventoryQty[1], 0);
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_REQUEST));
  EXPECT_EQ(gd.inputCode, 201u);
  ASSERT_EQ(dlg().Inventory().GetCount(), 2);
  EXPECT_EQ(dlg().Inventory().GetCurSel(), 0);
  // Before the view has tidied, the entries still stand for their own slots: removing the second
  // entry now removes item 9, not the gap.
  dlg().Inventory().SetCurSel(1);
  dlg().Button(IDC_REMOVE_ITEM)->UserClick();
  EXPECT_EQ(gd.inventoryIds[2], 0);
  EXPECT_EQ(gd.inventoryIds[0], 7);
  MergeItemStacks(gd);
  CompactInventory(gd);
  EXPECT_EQ(gd.inventoryCount, 1);
}

TEST_F(GameAttrib, AnEmptyInventoryTakesNoRemoval) {
  Open();
  EXPECT_FALSE(dlg().InventoryEnabled());
  EXPECT_EQ(dlg().Inventory().GetCount(), 0);
  dlg().Button(IDC_REMOVE_ITEM)->UserClick();
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE));
}

// With every slot ticked, OK builds the nine party records as a new game builds them: each record
// from its template, with its next-level experience from its level table.
TEST_F(GameAttrib, EverySlotTickedGivesTheRecordsANewGameStartsWith) {
  for (int t = 0; t < kLevelUpCount; ++t)
    for (int l = 0; l < kLevels; ++l) gd.levelUps[t].expTable[l] = uint32_t(t * 1000 + l);
  for (int t = 0; t < 15; ++t) gd.characters[t].growth = uint8_t(t % 7);
  fixture::ScopedGameData expected;
  std::memcpy(expected->characters, gd.characters, sizeof(CHAR_DATA) * kCharacterCount);
  for (int t = 0; t < kLevelUpCount; ++t) expected->levelUps[t] = gd.levelUps[t];
  const int newGame[9][2] = {{0, 1}, {4, 2}, {5, 3}, {1, 5}, {8, 6}, {2, 9}, {3, 11}, {6, 12}, {7, 14}};
  for (const auto& p : newGame) CopyCharacterToParty(*expected, p[0], p[1]);
  Open();
  for (int id : {1008, 1009, 1010, 1011}) dlg().Button(id)->UserClick();
  Ok();
  EXPECT_EQ(std::vector<int>(gd.partyIds, gd.partyIds + 4), (std::vector<int>{1, 5, 9, 11}));
  for (int r = 0; r < kPartyRecords; ++r) EXPECT_EQ(Bytes(gd.party[r]), Bytes(expected->party[r])) << r;
  EXPECT_EQ(gd.party[7].nextExp, int32_t(7000 + gd.characters[14].growth));
  // Each slot's acting record is one of the records just built.
  for (int s = 0; s < kPartySlots; ++s) EXPECT_NE(gd.party[PartyFormIndex(gd, uint32_t(s))].name[0], 0) << s;
}

TEST_F(GameAttrib, ClosingTheWindowEmptiesItsListsAndAReopenRefills) {
  AddItem(gd, 7, 1);
  Open();
  dlg().DestroyWindow();
  EXPECT_FALSE(dlg().Filled());
  EXPECT_EQ(dlg().Inventory().GetCount(), 0);
  dlg().Create(&main.m_GameView, 164, RECT{0, 0, 800, 600});
  Open();
  EXPECT_EQ(dlg().Inventory().GetCount(), 1);
  EXPECT_EQ(dlg().Combo(1051)->GetCount(), 300);
}

}  // namespace

namespace {

// The dialog stands framed over the view under its caption "設定遊戲屬性", every control below the
// caption bar and inside the frame; its close button (and Esc, which the drawing layer turns into
// the same close) cancels: items chosen in the add rows are not added and the party stays.
TEST_F(GameAttrib, ItsCaptionNamesItAndItsCloseCancels) {
  Open();
  EXPECT_EQ(dlg().GetWindowText(), "設定遊戲屬性");
  EXPECT_EQ(dlg().CaptionHeight(), kCaptionHeight);
  EXPECT_TRUE(dlg().m_Style & WS_POPUP);
  const RECT d = dlg().GetWindowRect();
  for (CWnd* c : dlg().Children()) {
    const RECT r = c->GetWindowRect();
    EXPECT_GE(r.left, 0) << c->GetDlgCtrlID();
    EXPECT_GE(r.top, 0) << c->GetDlgCtrlID();
    EXPECT_LE(r.right, d.right - d.left) << c->GetDlgCtrlID();
    EXPECT_LE(r.bottom + kCaptionHeight, d.bottom - d.top) << c->GetDlgCtrlID();
  }
  dlg().Combo(1055)->UserSelect(7);
  dlg().Button(1010)->UserClick();
  dlg().UserClose();
  EXPECT_FALSE(dlg().IsWindowVisible());
  EXPECT_EQ(gd.inventoryCount, 0);
  EXPECT_EQ(gd.partyIds[2], 0);
}

}  // namespace

namespace {

// Each member keeps the stats set for it: setting the second member's level leaves the first
// member's as it was set (OK copies the templates again, then what was set goes back over them).
// A slot emptied forgets what was set for its member; filled again it starts from its template.
TEST_F(GameAttrib, EachMemberKeepsTheStatsSetForItWhenAnotherIsSet) {
  Open();
  dlg().Button(1008)->UserClick();
  dlg().Button(1009)->UserClick();
  Ok();
  ASSERT_EQ(gd.party[0].level, gd.characters[1].level);
  auto set = [&](int member, int statEdit, const std::string& value) {
    Open();
    dlg().Combo(IDC_STAT_RECORD)->UserSelect(member);
    dlg().Edit(statEdit)->UserType(value);
    Ok();
  };
  set(1, 1022, "5");
  set(1, 1033, "250");
  set(EntryOf(1), 1022, "7");
  EXPECT_EQ(gd.party[0].level, 5) << "setting member 2 undid member 1's level";
  EXPECT_EQ(gd.party[0].maxHp, 250);
  EXPECT_EQ(gd.party[1].level, 7);
  // Another OK with no member chosen (an item added, say) keeps both.
  Open();
  Ok();
  EXPECT_EQ(gd.party[0].level, 5);
  EXPECT_EQ(gd.party[1].level, 7);
  EXPECT_EQ(FieldText(gd.party[0].name), "T1") << "the template is still copied";
  // Shown again, the member's stats are what was set.
  Open();
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(1);
  EXPECT_EQ(dlg().Edit(1022)->GetWindowText(), "5");
  dlg().Button(IDC_ATTRIB_CANCEL)->UserClick();
  // Emptied and filled again: the template's level.
  Open();
  dlg().Button(1008)->UserClick();
  Ok();
  ASSERT_EQ(gd.partyIds[0], 0);
  Open();
  dlg().Button(1008)->UserClick();
  Ok();
  EXPECT_EQ(gd.party[0].level, gd.characters[1].level);
  EXPECT_EQ(gd.party[1].level, 7);
}

}  // namespace

namespace {

// The party of four set in one opening: each member's numbers typed in turn, the others chosen in
// between, and OK writes each where the screens read that member (the companion's battle form, not
// his own record).
TEST_F(GameAttrib, APartyOfFourSetInOneOpeningIsWhatTheScreensShow) {
  Open();
  for (int id : {1008, 1009, 1010, 1011}) dlg().Button(id)->UserClick();
  const int levels[4] = {3, 5, 7, 9};
  // The members the status screen shows after OK: each slot in the form its template holds.
  int entries[4];
  for (int s = 0; s < 4; ++s) {
    entries[s] = EntryOf(PartyFormRecord(uint32_t(s), gd.characters[PartySlotTemplate(s)].form));
    ASSERT_GT(entries[s], 0) << s;
    dlg().Combo(IDC_STAT_RECORD)->UserSelect(entries[s]);
    EXPECT_NE(dlg().MemberNote().GetWindowText().find("狀態畫面"), std::string::npos) << s;
    dlg().Edit(1022)->UserType(std::to_string(levels[s]));
    dlg().Edit(1033)->UserType(std::to_string(300 + s));
  }
  // Chosen again, each shows what was typed for it.
  for (int s = 0; s < 4; ++s) {
    dlg().Combo(IDC_STAT_RECORD)->UserSelect(entries[s]);
    EXPECT_EQ(dlg().Edit(1022)->GetWindowText(), std::to_string(levels[s])) << s;
  }
  Ok();
  for (int s = 0; s < 4; ++s) {
    const CHAR_DATA& shown = gd.party[PartyFormIndex(gd, uint32_t(s))];
    EXPECT_EQ(shown.level, levels[s]) << s;
    EXPECT_EQ(shown.maxHp, 300 + s) << s;
  }
  EXPECT_EQ(PartyFormIndex(gd, 3), 6);
  EXPECT_EQ(gd.party[3].level, gd.characters[11].level) << "the companion's own record is not his stats";
}

// Numbers typed for a member stay while others are chosen; Cancel drops them all.
TEST_F(GameAttrib, CancelDropsTheNumbersTypedForEveryMember) {
  gd.partyIds[0] = 1;
  gd.partyIds[1] = 5;
  gd.party[0].level = 4;
  gd.party[1].level = 6;
  Open();
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(0));
  dlg().Edit(1022)->UserType("40");
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(1));
  EXPECT_EQ(dlg().Edit(1022)->GetWindowText(), "6");
  dlg().Edit(1022)->UserType("60");
  dlg().Button(IDC_ATTRIB_CANCEL)->UserClick();
  EXPECT_EQ(gd.party[0].level, 4);
  EXPECT_EQ(gd.party[1].level, 6);
  Open();
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(0));
  EXPECT_EQ(dlg().Edit(1022)->GetWindowText(), "4");
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(1));
  EXPECT_EQ(dlg().Edit(1022)->GetWindowText(), "6");
}

// A hero form is set in its own record; the note says whether the screens show it after OK (the
// form the slot's template holds) or only once the form command puts it on.
TEST_F(GameAttrib, AHeroFormIsSetInItsOwnRecordAndTheNoteSaysWhenItShows) {
  gd.characters[1].form = 1;  // the hero's template starts in his first dragon form
  Open();
  dlg().Button(1008)->UserClick();
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(4));
  EXPECT_NE(dlg().MemberNote().GetWindowText().find("狀態畫面"), std::string::npos);
  dlg().Edit(1022)->UserType("20");
  dlg().Combo(IDC_STAT_RECORD)->UserSelect(EntryOf(5));
  EXPECT_NE(dlg().MemberNote().GetWindowText().find("設定主角階級"), std::string::npos);
  dlg().Edit(1022)->UserType("30");
  Ok();
  EXPECT_EQ(PartyFormIndex(gd, 0), 4);
  EXPECT_EQ(gd.party[4].level, 20);
  EXPECT_EQ(gd.party[5].level, 30);
}

}  // namespace
