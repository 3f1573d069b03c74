// The main window's main event, shop and history pages, driven through their controls in the real
// editor window.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/db_files.h"
#include "editor/editor_hosts.h"
#include "fixtures/game_data_fixture.h"
#include "win32/text.h"

namespace {

// Names are written as UTF-8 in the tests and go through StoreFieldText with the field's size. The
// record's form can be shorter than the literal: the history test below counts two bytes for each
// Chinese character.
void SetName(char* field, size_t n, const char* utf8) { StoreFieldText(field, n, utf8); }
// The array size is deduced here, so a call cannot give a wrong limit. A field reached through a
// plain pointer does not match this overload and must pass its size to the one above.
template <size_t N>
void SetName(char (&field)[N], const char* utf8) {
  SetName(field, N, utf8);
}

// The order of the members matters. gd is bound to *data, so data must come first, and main is
// given pointers to the game data, viewMode and kept, so it is declared last and destroyed before
// them.
struct Editor {
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  explicit Editor(const std::function<void(GAME_DATA&)>& prepare = nullptr) : gd(*data) {
    gd.running = 1;
    // prepare runs before Start, so whatever a test sets there is already in place when the window
    // opens. Changes made after construction reach a page only through a later tab choice, click
    // or Refresh.
    if (prepare) prepare(gd);
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
  }
  MainEventPage& events() { return main.m_MainEventPage; }
  ShopPage& shops() { return main.m_ShopPage; }
  HistoryPage& histories() { return main.m_HistoryPage; }
};

// A click on row `row` of a property list, as the user makes it.
void ClickRow(PropertyList& list, int row) {
  // Scrolling puts the wanted row at the top, so the fixed point 5 pixels down hits it whatever
  // was in view before. This must hold for the last rows too, which
  // ShowingEveryRowOfEveryPageChangesNoStoredByte checks by clicking to the end of its tables.
  list.SetTopIndex(row);
  const POINT p{150, 5};
  list.OnLButtonDown(p);
  list.OnLButtonUp(p);
}

// ---- the field tables ----------------------------------------------------------------------

// What each control must edit, written out independently of the pages' tables.
template <typename R>
struct Expect {
  int id;
  CONTROL_KIND kind;
  std::function<uint32_t(const R&)> field;  // null: a text
  // Set just where field is null. RoundTrip calls field for a combo, and text for an edit without
  // a field, with no further check, so a row lacking the one it needs would throw
  // std::bad_function_call.
  std::function<std::string(const R&)> text;
};

template <typename R>
void CheckTable(std::span<const FIELD_CONTROL<R>> table, const std::vector<Expect<R>>& expect) {
  // The sizes are asserted first because the loop indexes expect by the table's length. Rows are
  // compared by position, so the expected lists must keep the order of the page's table.
  ASSERT_EQ(table.size(), expect.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].id, expect[i].id) << i;
    EXPECT_EQ(table[i].kind, expect[i].kind) << i;
    // This tells only whether the row is a text or a number. Which field it edits is left to
    // RoundTrip, which looks at the record itself.
    EXPECT_EQ(table[i].text != nullptr, expect[i].field == nullptr) << i;
  }
}

// Drives each control of the page with a value of its own and checks that its field took it, and
// that showing the record again puts it back into the same control.
template <typename R>
void RoundTrip(TablePage& page, R& rec, const std::vector<Expect<R>>& expect, uint32_t base) {
  for (size_t i = 0; i < expect.size(); ++i) {
    const Expect<R>& x = expect[i];
    if (x.kind == CTL_COMBO) {
      CComboBox* c = page.Combo(x.id);
      ASSERT_NE(c, nullptr) << x.id;
      // The choice moves with the row, so neighbouring combos usually get different values: with
      // base 1, row 2 asks for choice 3 and row 4 for choice 5, each reduced by the combo's count.
      // The combo must already be filled, since a count of zero has no remainder.
      const int choice = int((base + i) % uint32_t(c->GetCount()));
      c->UserSelect(choice);
      EXPECT_EQ(x.field(rec), uint32_t(choice)) << x.id;
      page.Refresh();
      EXPECT_EQ(c->GetCurSel(), choice) << x.id;
    } else if (x.field) {
      CEdit* e = page.Edit(x.id);
      ASSERT_NE(e, nullptr) << x.id;
      // Steps of 7 keep the numbers apart and small: the event number is row 3 with base 1 and
      // gets 22, the history number is row 2 with base 2 and gets 16. A larger base must still fit
      // the 8-bit event number, or the page refuses the value.
      const uint32_t v = base + uint32_t(i) * 7;
      e->UserType(std::to_string(v));
      EXPECT_EQ(x.field(rec), v) << x.id;
      // With the edit blanked, the text read below can come only from Refresh showing the record,
      // not from what was typed. The blanking itself must leave the record alone, or Refresh would
      // have nothing to bring back.
      e->SetTextQuiet("");
      page.Refresh();
      EXPECT_EQ(e->GetWindowText(), std::to_string(v)) << x.id;
    } else {
      CEdit* e = page.Edit(x.id);
      ASSERT_NE(e, nullptr) << x.id;
      // The number makes each text differ within a page. With base 1 the main event's name gets
      // 文字1 and its hint 文字2, so a control that wrote into the other's field would be noticed.
      const std::string t = "文字" + std::to_string(base + i);
      e->UserType(t);
      EXPECT_EQ(x.text(rec), t) << x.id;
      e->SetTextQuiet("");
      page.Refresh();
      EXPECT_EQ(e->GetWindowText(), t) << x.id;
    }
  }
}

std::vector<Expect<MAIN_EVENT>> MainEventExpect() {
  return {
      {1017, CTL_EDIT, nullptr, [](const MAIN_EVENT& r) { return FieldText(r.name); }},
      {1019, CTL_EDIT, nullptr, [](const MAIN_EVENT& r) { return FieldText(r.hintText); }},
      {1051, CTL_COMBO, [](const MAIN_EVENT& r) { return uint32_t(r.state); }, nullptr},
      {1018, CTL_EDIT, [](const MAIN_EVENT& r) { return uint32_t(r.eventNumber); }, nullptr},
      {1052, CTL_COMBO, [](const MAIN_EVENT& r) { return uint32_t(r.subStates[0]); }, nullptr},
      {1053, CTL_COMBO, [](const MAIN_EVENT& r) { return uint32_t(r.subStates[1]); }, nullptr},
      {1054, CTL_COMBO, [](const MAIN_EVENT& r) { return uint32_t(r.subStates[2]); }, nullptr},
      {1055, CTL_COMBO, [](const MAIN_EVENT& r) { return uint32_t(r.hintFlag); }, nullptr},
  };
}
// The item combo is absent because what it edits depends on the chosen slot as well as the shop.
// CheckTable demands exactly these two rows, and
// ChoosingASlotAndAnItemStoresItAndRelabelsTheSlotRow covers the item combo.
std::vector<Expect<SHOP_DATA>> ShopExpect() {
  return {
      {1017, CTL_EDIT, nullptr, [](const SHOP_DATA& r) { return FieldText(r.name); }},
      {1052, CTL_COMBO, [](const SHOP_DATA& r) { return uint32_t(r.sellRate); }, nullptr},
  };
}
// Control ids have meaning only within their page: 1018 is a text here but the event number on the
// main event page, so an id must be looked up through the right page.
std::vector<Expect<HISTORY_DATA>> HistoryExpect() {
  return {
      {1017, CTL_EDIT, nullptr, [](const HISTORY_DATA& r) { return FieldText(r.title); }},
      {1018, CTL_EDIT, nullptr, [](const HISTORY_DATA& r) { return FieldText(r.text); }},
      {1020, CTL_EDIT, [](const HISTORY_DATA& r) { return uint32_t(r.historyNumber); }, nullptr},
      {1051, CTL_COMBO, [](const HISTORY_DATA& r) { return uint32_t(r.open); }, nullptr},
  };
}

// The bytes of a record with one field put back, to show nothing else moved.
template <typename R>
std::vector<uint8_t> Bytes(const R& r) {
  // The whole object is copied, padding included, so an index into the result equals the offsetof
  // value of the field at that place.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + sizeof r);
}

TEST(TablePageFields, EachTableNamesTheControlsOfItsRecord) {
  CheckTable(MainEventControls(), MainEventExpect());
  CheckTable(ShopControls(), ShopExpect());
  CheckTable(HistoryControls(), HistoryExpect());
}

TEST(TablePageFields, EveryControlRoundTripsItsOwnField) {
  Editor e;
  // The current record is set before its tab is chosen, so the page opens on it. RoundTrip gets a
  // reference to that same record and fails if an edit lands in another one.
  e.gd.curMainEvent() = 17;
  e.main.Tab().UserSelect(2);
  RoundTrip(e.events(), e.gd.mainEvents[17], MainEventExpect(), 1);
  e.gd.curShop() = 3;
  e.main.Tab().UserSelect(3);
  RoundTrip(e.shops(), e.gd.shops[3], ShopExpect(), 4);
  e.gd.curHistory() = 120;
  e.main.Tab().UserSelect(4);
  RoundTrip(e.histories(), e.gd.histories[120], HistoryExpect(), 2);
}

TEST(TablePageFields, AControlWritesNoOtherByteOfItsRecord) {
  Editor e;
  e.gd.curMainEvent() = 9;
  e.main.Tab().UserSelect(2);
  MAIN_EVENT& m = e.gd.mainEvents[9];
  // The fill comes after the page was shown, so the controls still hold the earlier contents. A
  // page that wrote all its controls back on one change would therefore disturb other bytes and be
  // caught. The value 0x11 is 17, which differs from both the 0 and the 2 written below.
  std::memset(&m, 0x11, sizeof m);
  // The fill overwrote the terminators, so the last byte of each text is put back to zero to end
  // the string inside its field.
  m.name[31] = m.hintText[119] = 0;
  // Each choice and the number, one at a time: the record differs from before in one byte.
  struct Case {
    int id;
    size_t offset;
  } cases[] = {{1051, offsetof(MAIN_EVENT, state)},
               {1052, offsetof(MAIN_EVENT, subStates) + 0},
               {1053, offsetof(MAIN_EVENT, subStates) + 1},
               {1054, offsetof(MAIN_EVENT, subStates) + 2},
               {1055, offsetof(MAIN_EVENT, hintFlag)},
               {1018, offsetof(MAIN_EVENT, eventNumber)}};
  for (const Case& k : cases) {
    // The copy is taken anew on each pass, because the record keeps the changes of the controls
    // driven before.
    const std::vector<uint8_t> before = Bytes(m);
    if (k.id == 1018) e.events().Edit(k.id)->UserType("2");
    else e.events().Combo(k.id)->UserSelect(0);
    std::vector<uint8_t> after = Bytes(m);
    for (size_t i = 0; i < after.size(); ++i)
      if (i != k.offset) { EXPECT_EQ(after[i], before[i]) << k.id << " byte " << i; }
    EXPECT_EQ(after[k.offset], k.id == 1018 ? 2 : 0) << k.id;
  }
}

// ---- numbers and texts ---------------------------------------------------------------------

// A number takes only what its field holds as typed (the event number 8 bits, the history number 16):
// a value beyond it, a sign or letters are refused, and the field and the record keep what they had.
// Each text is typed into the field, which is then left.
TEST(TablePageNumbers, NumbersTakeOnlyWhatTheirFieldsHold) {
  Editor e;
  e.gd.curMainEvent() = 1;
  e.gd.curHistory() = 1;
  struct Case {
    const char* text;
    int stored;
  };
  // The cases run in order on one field, so a refused text is expected to leave the value of the
  // case before it. Cutting would show: 300 cut to 8 bits is 44 and 70000 cut to 16 bits is 4464,
  // while 255 and 65535 must stay. Those two numbers are then typed themselves, to show that the
  // field still takes input after the refusals.
  struct Field {
    int tab, id;
    std::function<int()> value;
    std::vector<Case> cases;
  } fields[] = {
      {2, 1018, [&] { return int(e.gd.mainEvents[1].eventNumber); },
       {{"255", 255}, {"300", 255}, {"256", 255}, {"x", 255}, {"-1", 255}, {"1234567890", 255}, {"12abc", 255},
        {"44", 44}}},
      {4, 1020, [&] { return int(e.gd.histories[1].historyNumber); },
       {{"65535", 65535}, {"70000", 65535}, {"65536", 65535}, {"abc", 65535}, {"-5", 65535}, {"4464", 4464}}},
  };
  for (Field& f : fields) {
    e.main.Tab().UserSelect(f.tab);
    CEdit* edit = f.tab == 2 ? e.events().Edit(f.id) : e.histories().Edit(f.id);
    ASSERT_NE(edit, nullptr);
    for (const Case& k : f.cases) {
      edit->UserType(k.text);
      EXPECT_EQ(f.value(), k.stored) << k.text;
      // The shown text is checked before the field is left, so a refused entry must already have
      // been put back at the typing.
      EXPECT_EQ(edit->GetWindowText(), std::to_string(k.stored)) << k.text;
      edit->UserLeave();
    }
  }
}

TEST(TablePageTexts, AHistoryTextOfItsWholeBlockSurvivesAnEdit) {
  Editor e;
  e.gd.curHistory() = 7;
  // 75 two-byte characters: 150 bytes in the record.
  std::string long150;
  for (int i = 0; i < 75; ++i) long150 += "歷";
  SetName(e.gd.histories[7].text, long150.c_str());
  ASSERT_EQ(std::strlen(e.gd.histories[7].text), 150u);
  e.main.Tab().UserSelect(4);
  CEdit* text = e.histories().Edit(1018);
  EXPECT_EQ(text->GetWindowText(), long150);
  // The user adds one character at the end: all 152 bytes stay.
  text->UserType(text->GetWindowText() + "史");
  EXPECT_EQ(std::strlen(e.gd.histories[7].text), 152u);
  EXPECT_EQ(FieldText(e.gd.histories[7].text), long150 + "史");
  // A text longer than the block is cut to 199 bytes on a character boundary.
  std::string long300;
  for (int i = 0; i < 150; ++i) long300 += "史";
  // The leading single byte shifts the two-byte characters to odd offsets, so 1 + 99 * 2 fills all
  // 199 bytes. The hint works out the same way, with 1 + 59 * 2 = 119.
  text->UserType("a" + long300);
  EXPECT_EQ(std::strlen(e.gd.histories[7].text), 199u);
  // The hint text keeps 119 bytes.
  e.gd.curMainEvent() = 2;
  e.main.Tab().UserSelect(2);
  e.events().Edit(1019)->UserType("a" + long300);
  EXPECT_EQ(std::strlen(e.gd.mainEvents[2].hintText), 119u);
  e.events().Edit(1017)->UserType(long300);
  // Without the leading letter the cut falls inside a character: 31 bytes are free beside the
  // terminator, 15 characters take 30, and half of a sixteenth must not be stored.
  EXPECT_EQ(std::strlen(e.gd.mainEvents[2].name), 30u);
}

TEST(TablePageTexts, EditingANameRelabelsItsRow) {
  Editor e;
  e.gd.curShop() = 12;
  e.main.Tab().UserSelect(3);
  e.shops().Edit(1017)->UserType("雜貨店");
  EXPECT_EQ(FieldText(e.gd.shops[12].name), "雜貨店");
  // The row is read straight after the typing, with no click or refresh between, so the edit's own
  // handling has to relabel it.
  EXPECT_EQ(e.shops().RowAt(12)->value, "雜貨店");
  e.gd.curHistory() = 150;
  e.main.Tab().UserSelect(4);
  EXPECT_EQ(e.histories().RowAt(150)->name, "150");
  e.histories().Edit(1017)->UserType("開國");
  EXPECT_EQ(e.histories().RowAt(150)->value, "開國");
}

TEST(TablePages, ACurrentRecordOutsideTheTableIsNeitherShownNorWritten) {
  Editor e([](GAME_DATA& gd) {
    // Each index is outside in its own way: 400 is beyond the last main event 299, -3 is below the
    // first shop, and 31 is beyond the last slot 29.
    gd.curMainEvent() = 400;
    gd.curShop() = -3;
    gd.curShopSlot() = 31;
    gd.curHistory() = 200;
  });
  // Comparing the image of the database also catches a write that misses its table and lands in
  // another stored record. The current selections are not part of the image, which is why it can
  // still match after a shop is clicked below.
  const std::vector<uint8_t> before = BuildDatabaseImage(e.gd);
  e.main.Tab().UserSelect(2);
  e.events().Edit(1017)->UserType("x");
  e.events().Combo(1051)->UserSelect(1);
  e.events().Button(IDC_EVENT_INSERT)->UserClick();
  e.events().Button(IDC_EVENT_DELETE)->UserClick();
  e.main.Tab().UserSelect(3);
  e.shops().Edit(1017)->UserType("x");
  e.shops().Combo(IDC_SHOP_ITEM)->UserSelect(5);
  e.main.Tab().UserSelect(4);
  e.histories().Edit(1018)->UserType("x");
  EXPECT_TRUE(BuildDatabaseImage(e.gd) == before);
  // A shop chosen in the list, with the slot still outside: choosing an item changes nothing.
  e.main.Tab().UserSelect(3);
  ClickRow(e.shops().List(), 2);
  e.shops().Combo(IDC_SHOP_ITEM)->UserSelect(5);
  EXPECT_TRUE(BuildDatabaseImage(e.gd) == before);
}

// ---- the main event page -------------------------------------------------------------------

TEST(MainEventPage, BoxesReferringToTheEventAreListedAndEveryReferencedRowMarked) {
  Editor e([](GAME_DATA& gd) {
    SetName(gd.scenes[12].name, "港口");
    EVENT_BOX& b = gd.scenes[12].boxes[3];
    SetName(b.name, "船長");
    b.boxType = BOX_STORY;
    b.mainEvent = 40;
    // A count of 4 is the least that takes in box 3. In scene 3 the count of 3 leaves box 5 out,
    // though its type and main event are filled in.
    gd.scenes[12].boxCount = 4;
    // Another scene's BOX refers to 7; an empty BOX and a BOX past the count refer to 8 and 9; a
    // BOX names main event 400, which does not exist.
    gd.scenes[3].boxes[0].boxType = BOX_CHEST;
    gd.scenes[3].boxes[0].mainEvent = 7;
    gd.scenes[3].boxes[1].boxType = BOX_EMPTY;
    gd.scenes[3].boxes[1].mainEvent = 8;
    gd.scenes[3].boxes[5].boxType = BOX_STORY;
    gd.scenes[3].boxes[5].mainEvent = 9;
    gd.scenes[3].boxes[2].boxType = BOX_STORY;
    gd.scenes[3].boxes[2].mainEvent = 400;
    gd.scenes[3].boxCount = 3;
    // Every other BOX refers to main event 0 by default; keep them out of the way.
    for (int s = 0; s < kSceneCount; ++s)
      if (s != 3 && s != 12) gd.scenes[s].boxCount = 0;
    // The count of 4 also takes in boxes 0 to 2, which still refer to main event 0. Emptying them
    // keeps row 0 unmarked, as expected below.
    for (int i = 0; i < 3; ++i) gd.scenes[12].boxes[i].boxType = BOX_EMPTY;
    gd.curMainEvent() = 40;
  });
  e.main.Tab().UserSelect(2);
  CComboBox* boxes = e.events().Combo(1056);
  ASSERT_EQ(boxes->GetCount(), 1);
  EXPECT_EQ(boxes->GetLBText(0), "場景(12):港口 - 事件(3):船長");
  EXPECT_EQ(boxes->GetCurSel(), 0);
  for (int m : {7, 40}) {
    EXPECT_EQ(e.events().RowAt(m)->marked, 1) << m;
    EXPECT_EQ(e.gd.mainEventMarks[m], 1) << m;
  }
  for (int m : {0, 8, 9, 41}) EXPECT_EQ(e.events().RowAt(m)->marked, 0) << m;
  int marked = 0;
  // The sum over the table shows that 7 and 40 are the only marks, so neither the reference to 400
  // nor a skipped box has marked some row not named above.
  for (int m = 0; m < kMainEventCount; ++m) marked += e.gd.mainEventMarks[m];
  EXPECT_EQ(marked, 2);
  // Choosing another event lists its BOXes; the marks stay.
  ClickRow(e.events().List(), 7);
  EXPECT_EQ(e.gd.curMainEvent(), 7);
  ASSERT_EQ(boxes->GetCount(), 1);
  // A result of 0 from rfind with start 0 means that the text begins with the prefix. The rest is
  // left open because scene 3 and its box are given no names here.
  EXPECT_EQ(boxes->GetLBText(0).rfind("場景(3):", 0), 0u);
  EXPECT_EQ(e.events().RowAt(40)->marked, 1);
}

TEST(MainEventPage, InsertAndDeleteShiftTheRecordsAndRelabelEveryRow) {
  Editor e([](GAME_DATA& gd) {
    for (int i = 0; i < kMainEventCount; ++i) {
      SetName(gd.mainEvents[i].name, ("事件" + std::to_string(i)).c_str());
      // The cast wraps past 255, so record 256 gets 0. That does no harm, as the number is checked
      // only at record 5, where it must go from 5 to 0.
      gd.mainEvents[i].eventNumber = uint8_t(i);
      gd.mainEvents[i].hintFlag = 1;
    }
    gd.curMainEvent() = 5;
  });
  e.main.Tab().UserSelect(2);
  e.events().Button(IDC_EVENT_INSERT)->UserClick();
  // Insert at 5 moves records 5 to 298 up by one and leaves 5 empty. The old record 299 has
  // nowhere to go and is lost, so 299 now holds 事件298, and the delete below cannot bring 事件299
  // back.
  MAIN_EVENT* m = e.gd.mainEvents;
  EXPECT_EQ(m[5].name[0], 0);
  EXPECT_EQ(m[5].hintFlag, 0);
  EXPECT_EQ(m[5].eventNumber, 0);
  EXPECT_EQ(FieldText(m[6].name), "事件5");
  EXPECT_EQ(FieldText(m[299].name), "事件298");
  EXPECT_EQ(FieldText(m[4].name), "事件4");
  EXPECT_EQ(e.events().RowAt(5)->value, "");
  EXPECT_EQ(e.events().RowAt(299)->value, "事件298");
  EXPECT_EQ(e.events().Edit(1017)->GetWindowText(), "");
  // Delete at 5 takes the empty record out again; 299 keeps its contents.
  e.events().Button(IDC_EVENT_DELETE)->UserClick();
  EXPECT_EQ(FieldText(m[5].name), "事件5");
  EXPECT_EQ(FieldText(m[297].name), "事件297");
  EXPECT_EQ(FieldText(m[298].name), "事件298");
  EXPECT_EQ(FieldText(m[299].name), "事件298");
  EXPECT_EQ(e.events().RowAt(5)->value, "事件5");
  EXPECT_EQ(e.events().Edit(1017)->GetWindowText(), "事件5");
  // At the last record insert only empties it.
  e.gd.curMainEvent() = 299;
  e.events().Button(IDC_EVENT_INSERT)->UserClick();
  EXPECT_EQ(m[299].name[0], 0);
  EXPECT_EQ(FieldText(m[298].name), "事件298");
}

TEST(MainEventPage, ClearingTheStatesKeepsNamesNumbersAndTexts) {
  Editor e([](GAME_DATA& gd) {
    // The first, a middle and the last record stand for the whole table. None of them is chosen as
    // the current one, since the button has to clear all records and not just the one shown.
    for (int i : {0, 150, 299}) {
      MAIN_EVENT& m = gd.mainEvents[i];
      SetName(m.name, "名");
      SetName(m.hintText, "提示");
      m.state = 2;
      m.subStates[0] = m.subStates[1] = m.subStates[2] = 1;
      m.eventNumber = 77;
      m.hintFlag = 2;
    }
  });
  e.main.Tab().UserSelect(2);
  e.events().Button(IDC_EVENT_CLEAR)->UserClick();
  for (int i : {0, 150, 299}) {
    const MAIN_EVENT& m = e.gd.mainEvents[i];
    EXPECT_EQ(m.state, 0);
    EXPECT_EQ(m.subStates[0] + m.subStates[1] + m.subStates[2], 0);
    EXPECT_EQ(m.hintFlag, 0);
    EXPECT_EQ(FieldText(m.name), "名");
    EXPECT_EQ(FieldText(m.hintText), "提示");
    EXPECT_EQ(m.eventNumber, 77);
  }
}

// ---- the shop page -------------------------------------------------------------------------

TEST(ShopPage, ChoosingASlotAndAnItemStoresItAndRelabelsTheSlotRow) {
  Editor e([](GAME_DATA& gd) {
    SetName(gd.items[12].name, "長劍");
    SetName(gd.items[3].name, "藥草");
    gd.shops[4].stock[0] = 3;
    gd.curShop() = 4;
    gd.curShopSlot() = 0;
  });
  e.main.Tab().UserSelect(3);
  ShopPage& p = e.shops();
  ASSERT_EQ(p.SlotRows(), 30);
  EXPECT_EQ(p.SlotRowAt(0)->value, "藥草");
  EXPECT_EQ(p.SlotRowAt(9)->name, "09");
  EXPECT_EQ(p.SlotRowAt(10)->name, "10");
  EXPECT_EQ(p.Combo(IDC_SHOP_ITEM)->GetCount(), 200);
  EXPECT_EQ(p.Combo(IDC_SHOP_ITEM)->GetLBText(12), "12: 長劍");
  EXPECT_EQ(p.Combo(IDC_SHOP_ITEM)->GetCurSel(), 3);
  // The stored rate is the index of the choice in steps of ten per cent, so entry 10 reads 100 and
  // a stored 5 means 50.
  EXPECT_EQ(p.Combo(1052)->GetLBText(10), "100 ％");
  ClickRow(p.SlotList(), 7);
  EXPECT_EQ(e.gd.curShopSlot(), 7);
  // The page has two lists, and a click in the slot list must move the slot alone. The item chosen
  // next is stored by both indices, as stock[7] of shop 4.
  EXPECT_EQ(e.gd.curShop(), 4);
  p.Combo(IDC_SHOP_ITEM)->UserSelect(12);
  EXPECT_EQ(e.gd.shops[4].stock[7], 12);
  EXPECT_EQ(p.SlotRowAt(7)->name, "07");
  EXPECT_EQ(p.SlotRowAt(7)->value, "長劍");
  // Another shop keeps the slot choice and shows its own slots.
  e.gd.shops[9].stock[7] = 3;
  ClickRow(p.List(), 9);
  EXPECT_EQ(e.gd.curShop(), 9);
  EXPECT_EQ(e.gd.curShopSlot(), 7);
  EXPECT_EQ(p.SlotRowAt(7)->value, "藥草");
  EXPECT_EQ(p.Combo(IDC_SHOP_ITEM)->GetCurSel(), 3);
}

// ---- showing never writes ------------------------------------------------------------------

TEST(TablePages, ShowingEveryRowOfEveryPageChangesNoStoredByte) {
  Editor e([](GAME_DATA& gd) {
    // Values no control can show as they are: out-of-range choices, ids past the item table,
    // texts of the whole block, an event number of 255.
    for (int i = 0; i < kMainEventCount; i += 7) {
      MAIN_EVENT& m = gd.mainEvents[i];
      m.state = 9;
      m.subStates[1] = 200;
      m.hintFlag = 3;
      m.eventNumber = 255;
      std::memset(m.hintText, 'h', sizeof m.hintText - 1);
    }
    for (int i = 0; i < kShopCount; ++i) {
      // The rates start at 11, one past the entry for 100 per cent, and the stock ids start at
      // 200, one past the last item 199. Shop i uses slot i, so this needs no more shops than a
      // shop has slots.
      gd.shops[i].sellRate = uint8_t(11 + i);
      gd.shops[i].stock[i] = uint16_t(200 + i);
    }
    for (int i = 0; i < kHistoryCount; i += 5) {
      HISTORY_DATA& h = gd.histories[i];
      std::memset(h.text, 't', sizeof h.text - 1);
      h.historyNumber = 65535;
      h.open = 4;
    }
  });
  const std::vector<uint8_t> before = BuildDatabaseImage(e.gd);
  e.main.Tab().UserSelect(2);
  for (int r = 0; r < kMainEventCount; ++r) ClickRow(e.events().List(), r);
  e.main.Tab().UserSelect(3);
  for (int r = 0; r < kShopCount; ++r) {
    ClickRow(e.shops().List(), r);
    for (int k = 0; k < kShopStock; ++k) ClickRow(e.shops().SlotList(), k);
  }
  e.main.Tab().UserSelect(4);
  for (int r = 0; r < kHistoryCount; ++r) ClickRow(e.histories().List(), r);
  // Without these checks the test would also pass if the clicks did nothing. Ending on the last
  // row shows that the selection really moved through the table.
  EXPECT_EQ(e.gd.curMainEvent(), kMainEventCount - 1);
  EXPECT_EQ(e.gd.curHistory(), kHistoryCount - 1);
  EXPECT_TRUE(BuildDatabaseImage(e.gd) == before);
}

// ---- end to end ----------------------------------------------------------------------------

class TablePagesFile : public ::testing::Test {
 protected:
  TablePagesFile() : env_(dir_) {}
  // dir_ must stay declared before env_, which is constructed from it. Members are destroyed in
  // reverse, so env_ is gone before the directory object is.
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
};

TEST_F(TablePagesFile, EditsMadeThroughThePagesAreWrittenAndReadBackAndNothingElseChanges) {
  Editor e([](GAME_DATA& gd) { SetName(gd.items[12].name, "長劍"); });
  // The expected data is filled by direct assignment and never through a page, so a mistake in a
  // page cannot appear on both sides of the last comparison. The item name must be set here as
  // well, because e has it too.
  fixture::ScopedGameData expected;
  SetName(expected->items[12].name, "長劍");
  SetRecordText(e.gd.dataPath, (dir_.Path() + "/").c_str());

  // Tab 2: main event 40.
  e.main.Tab().UserSelect(2);
  ClickRow(e.events().List(), 40);
  MainEventPage& ev = e.events();
  ev.Edit(1017)->UserType("尋找船長");
  ev.Edit(1019)->UserType("到港口找船長");
  ev.Combo(1051)->UserSelect(1);
  ev.Edit(1018)->UserType("44");
  ev.Combo(1053)->UserSelect(1);
  ev.Combo(1055)->UserSelect(2);
  {
    MAIN_EVENT& m = expected->mainEvents[40];
    SetName(m.name, "尋找船長");
    SetName(m.hintText, "到港口找船長");
    m.state = 1;
    m.eventNumber = 44;
    m.subStates[1] = 1;
    m.hintFlag = 2;
  }
  // Tab 3: shop 4, slot 7 holds item 12, rate 50 %.
  e.main.Tab().UserSelect(3);
  ClickRow(e.shops().List(), 4);
  ClickRow(e.shops().SlotList(), 7);
  e.shops().Edit(1017)->UserType("武器店");
  e.shops().Combo(IDC_SHOP_ITEM)->UserSelect(12);
  e.shops().Combo(1052)->UserSelect(5);
  SetName(expected->shops[4].name, "武器店");
  expected->shops[4].stock[7] = 12;
  expected->shops[4].sellRate = 5;
  // Tab 4: history 150.
  e.main.Tab().UserSelect(4);
  ClickRow(e.histories().List(), 150);
  e.histories().Edit(1017)->UserType("建國");
  e.histories().Edit(1018)->UserType("很久以前");
  e.histories().Edit(1020)->UserType("4464");
  e.histories().Combo(1051)->UserSelect(1);
  SetName(expected->histories[150].title, "建國");
  SetName(expected->histories[150].text, "很久以前");
  expected->histories[150].historyNumber = 4464;
  expected->histories[150].open = 1;

  const std::string path = dir_.File("Edited.dat");
  ASSERT_TRUE(WriteDatabase(e.gd, path.c_str()));
  // A fresh object receives the file, so the values checked below can come only from what was
  // written.
  fixture::ScopedGameData back;
  SetRecordText(back->dataPath, (dir_.Path() + "/").c_str());
  ASSERT_TRUE(ReadDatabase(*back, path.c_str()));
  // These single checks name the field that was lost, whereas the comparison of the images at the
  // end says only that something differs.
  EXPECT_EQ(FieldText(back->mainEvents[40].name), "尋找船長");
  EXPECT_EQ(back->mainEvents[40].eventNumber, 44);
  EXPECT_EQ(back->shops[4].stock[7], 12);
  EXPECT_EQ(back->shops[4].sellRate, 5);
  EXPECT_EQ(FieldText(back->histories[150].text), "很久以前");
  EXPECT_EQ(back->histories[150].historyNumber, 4464);
  // The whole file: exactly the edits, nothing else.
  RecountAllScenes(*expected);
  EXPECT_TRUE(BuildDatabaseImage(*back) == BuildDatabaseImage(*expected));
}

}  // namespace
