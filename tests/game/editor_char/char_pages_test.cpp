// The character and magic pages of the attribute database: their control tables, the edits a
// user makes through them, silent refresh, relabelling, and the magic condition dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "battle/battle_stats.h"
#include "data/db_files.h"
#include "data/db_images.h"
#include "editor/editor_hosts.h"
#include "editor/magic_select_dialog.h"
#include "fixtures/game_data_fixture.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {

// Fixture for the tests: a started editor on its own game data, already switched to the attribute
// database. Members are built in declaration order, so data exists before gd binds to it, and they
// are destroyed in reverse, so main goes before the records it points at. Moving data below main
// would break both.
struct Editor {
  fixture::ScopedGameData data;
  GAME_DATA& gd;
  int32_t viewMode = 0;
  KEPT_SELECTION kept;
  EditorMainDialog main;
  Editor() : gd(*data) {
    gd.running = 1;
    main.Start(kEditorWidth, kEditorHeight, &gd, &viewMode, &kept);
    main.Tab().UserSelect(1);  // the attribute database, characters first
  }
  AttribDbDialog& db() { return main.m_AttribDb; }
  CharPage& chars() { return main.m_AttribDb.m_CharPage; }
  MagicPage& magics() { return main.m_AttribDb.m_MagicPage; }
};

// Returns the record as the database writer lays it out. Comparing these bytes instead of the
// structs keeps padding out of the result, while a change in a neighbouring stored field still
// shows.
std::vector<uint8_t> CharBytes(const CHAR_DATA& c) {
  qv::LeWriter w;
  WriteChar(w, c);
  return w.Data();
}
std::vector<uint8_t> MagicBytes(const MAGIC_DATA& m) {
  qv::LeWriter w;
  WriteMagic(w, m);
  return w.Data();
}

// Clicks row `row` of a property list (the list scrolled to its top).
void ClickRow(PropertyList& list, int row) {
  // With row 0 at the top, row n covers the pixels from n * kPropertyRowHeight, and the extra 5
  // lands inside it. Without the scroll the same point could hit a later row.
  list.SetTopIndex(0);
  list.OnLButtonDown(POINT{100, row * kPropertyRowHeight + 5});
  list.OnLButtonUp(POINT{100, row * kPropertyRowHeight + 5});
}

// Looks up an edit by its control id. A missing id records a test failure and yields a shared
// empty control, so the caller can go on without dereferencing null; a fatal ASSERT cannot be used
// in a function that returns a value. ComboOf and CheckOf follow the same pattern.
CEdit& EditOf(const FormControls& c, int id) {
  CEdit* e = c.Edit(id);
  EXPECT_NE(e, nullptr) << id;
  static CEdit none;
  return e ? *e : none;
}
CComboBox& ComboOf(const FormControls& c, int id) {
  CComboBox* e = c.Combo(id);
  EXPECT_NE(e, nullptr) << id;
  static CComboBox none;
  return e ? *e : none;
}
CButton& CheckOf(const FormControls& c, int id) {
  CButton* e = c.Check(id);
  EXPECT_NE(e, nullptr) << id;
  static CButton none(CTL_CHECK);
  return e ? *e : none;
}

// Tells UserSet how to drive a control and Shown how to read it back.
enum Kind { EDIT, COMBO, CHECK };

// The character page's controls and the fields they store, written out from the page's
// description apart from the page's own table.
struct CharExpect {
  int id;
  Kind kind;
  // Applies the expected effect of value v to a record. The table entries are lambdas without
  // captures, which is why they convert to a plain function pointer.
  void (*store)(CHAR_DATA&, int32_t);
};
// An expression with a comma must stand in its own parentheses, as in (d.hp = v, d.maxHp = v), or
// the preprocessor would take the second half as a further macro argument.
#define C(ID, KIND, EXPR) CharExpect{ID, KIND, [](CHAR_DATA& d, int32_t v) { EXPR; }}
// The 53 entries leave out the name edit and the magic combo, which the table test adds as 2. A
// stat that has a current and a maximum value expects both to change: 42 typed into 1021 gives hp
// 42 and maxHp 42. Control 1029 stores only a maximum.
const CharExpect kCharExpect[] = {
    C(1051, COMBO, d.growth = uint8_t(v)),
    C(1052, COMBO, d.attribute = uint8_t(v)),
    C(1054, COMBO, d.form = uint8_t(v)),
    C(1040, EDIT, d.charByteA = uint8_t(v)),
    C(1041, EDIT, d.charByteB = uint8_t(v)),
    C(1053, EDIT, d.dropMoney = v),
    C(1020, EDIT, d.level = uint8_t(v)),
    C(1021, EDIT, (d.hp = v, d.maxHp = v)),
    C(1022, EDIT, (d.mp = v, d.maxMp = v)),
    C(1030, EDIT, (d.statC = v, d.maxStatC = v)),
    C(1023, EDIT, (d.strength = v, d.maxStrength = v)),
    C(1024, EDIT, (d.statE = v, d.maxStatE = v)),
    C(1025, EDIT, (d.speed = v, d.maxSpeed = v)),
    C(1026, EDIT, (d.statG = v, d.maxStatG = v)),
    C(1042, EDIT, d.exp = v),
    C(1027, EDIT, d.attack = d.maxAttack = v),
    C(1028, EDIT, d.defence = d.maxDefence = v),
    C(1029, EDIT, d.maxStatJ = v),
    C(1058, COMBO, d.weapon = uint16_t(v)),
    C(1060, COMBO, d.accessories[0] = uint16_t(v)),
    C(1061, COMBO, d.accessories[1] = uint16_t(v)),
    C(1062, COMBO, d.accessories[2] = uint16_t(v)),
    C(1063, COMBO, d.accessories[3] = uint16_t(v)),
    C(1068, COMBO, d.armour = uint16_t(v)),
    C(1043, EDIT, d.charLinks[0] = uint16_t(v)),
    C(1064, COMBO, d.charLinks[1] = uint16_t(v)),
    C(1046, EDIT, d.charLinks[2] = uint16_t(v)),
    C(1065, COMBO, d.charLinks[3] = uint16_t(v)),
    C(1008, CHECK, d.charSwitches[0] = uint8_t(v)),
    C(1009, CHECK, d.charSwitches[1] = uint8_t(v)),
    C(1010, CHECK, d.charSwitches[2] = uint8_t(v)),
    C(1055, COMBO, d.rates[0] = uint8_t(v)),
    C(1059, COMBO, d.rates[1] = uint8_t(v)),
    C(1056, COMBO, d.rates[2] = uint8_t(v)),
    C(1057, COMBO, d.rates[3] = uint8_t(v)),
    C(1071, COMBO, d.rates[4] = uint8_t(v)),
    C(1069, COMBO, d.rates[5] = uint8_t(v)),
    C(1070, COMBO, d.rates[6] = uint8_t(v)),
    C(1074, COMBO, d.rates[7] = uint8_t(v)),
    C(1072, COMBO, d.rates[8] = uint8_t(v)),
    C(1073, COMBO, d.rates[9] = uint8_t(v)),
    C(1075, COMBO, d.rates[10] = uint8_t(v)),
    C(1078, COMBO, d.rates[11] = uint8_t(v)),
    C(1076, COMBO, d.rates[12] = uint8_t(v)),
    C(1077, COMBO, d.rates[13] = uint8_t(v)),
    C(1044, EDIT, d.traits[0] = uint8_t(v)),
    C(1045, EDIT, d.traits[1] = uint8_t(v)),
    C(1048, EDIT, d.traits[2] = uint8_t(v)),
    C(1079, EDIT, d.traits[3] = uint8_t(v)),
    C(1080, EDIT, d.traits[4] = uint8_t(v)),
    C(1081, EDIT, d.traits[5] = uint8_t(v)),
    C(1082, EDIT, d.traits[6] = uint8_t(v)),
    C(1083, EDIT, d.traits[7] = uint8_t(v)),
};
#undef C

// One expected control of the magic page. For a value pair, id is the edit that holds the number
// and check is the box that switches it; check is 0 for a plain control, and the table test
// branches on that.
struct MagicExpect {
  int id;
  Kind kind;
  int check;  // a value pair's check box
  void (*store)(MAGIC_DATA&, int32_t);
};
// Writes v as extra number k into the raw block, lowest byte first, without using SetMagicExtra,
// so the expectation does not lean on the code under test. For k = 8 and v = -2, bytes 32 to 35
// become FE FF FF FF.
void PutExtra(MAGIC_DATA& d, int k, int32_t v) {
  for (int i = 0; i < 4; ++i) d.magicBlock[4 * k + i] = uint8_t(uint32_t(v) >> (8 * i));
}
// M describes a plain control, V a pair stored in effects, and X a pair stored in the raw block. V
// and X take the check box id first and the edit id second, but the edit id is what ends up in the
// id field.
#define M(ID, KIND, EXPR) MagicExpect{ID, KIND, 0, [](MAGIC_DATA& d, int32_t v) { EXPR; }}
#define V(BOX, FIELD, K) MagicExpect{FIELD, EDIT, BOX, [](MAGIC_DATA& d, int32_t v) { d.effects[K] = v; }}
#define X(BOX, FIELD, K) MagicExpect{FIELD, EDIT, BOX, [](MAGIC_DATA& d, int32_t v) { PutExtra(d, K, v); }}
// There are 13 plain controls, 20 effects pairs and 9 block pairs. The check box ids do not run in
// slot order (1070, 1031, 1069, ...), so each pairing is written out and cannot be computed from
// the slot number.
const MagicExpect kMagicExpect[] = {
    M(1051, COMBO, d.magicChoiceA = uint8_t(v)), M(1018, EDIT, d.cost = uint16_t(v)),
    M(1052, COMBO, d.targets = uint8_t(v)),      M(1067, COMBO, d.magicRate = uint8_t(v)),
    M(1028, EDIT, d.magicNumber = uint8_t(v)),   M(1029, CHECK, d.cast = uint8_t(v)),
    M(1023, CHECK, d.magicSwitches[0] = uint8_t(v)), M(1024, CHECK, d.magicSwitches[1] = uint8_t(v)),
    M(1025, CHECK, d.magicSwitches[2] = uint8_t(v)), M(1026, CHECK, d.magicSwitches[3] = uint8_t(v)),
    M(1065, COMBO, d.delivery = uint8_t(v)),     M(1068, COMBO, d.kind = uint8_t(v)),
    M(1086, COMBO, d.usage = uint8_t(v)),
    V(1008, 1033, 0),  V(1009, 1034, 1),  V(1010, 1035, 2),  V(1011, 1036, 3),  V(1012, 1037, 4),
    V(1013, 1038, 5),  V(1014, 1039, 6),  V(1015, 1040, 7),  V(1016, 1041, 8),  V(1022, 1042, 9),
    V(1043, 1055, 10), V(1044, 1056, 11), V(1045, 1057, 12), V(1046, 1058, 13), V(1047, 1059, 14),
    V(1048, 1060, 15), V(1049, 1061, 16), V(1050, 1062, 17), V(1053, 1063, 18), V(1054, 1064, 19),
    X(1070, 1076, 0),  X(1031, 1077, 1),  X(1069, 1078, 2),  X(1071, 1079, 3),  X(1072, 1080, 4),
    X(1073, 1081, 5),  X(1074, 1082, 6),  X(1075, 1083, 7),  X(1084, 1085, 8),
};
#undef M
#undef V
#undef X

// A value each control can take: entry 1 is in every combo (the shortest lists have two entries),
// 42 fits every edit (the two-character edits too).
int32_t ValueFor(Kind k) { return k == EDIT ? 42 : 1; }

// Changes a control the way a user would, so that the page's own handlers run and store the value.
// Setting the control's state directly would not test the storing.
void UserSet(const FormControls& c, int id, Kind kind, int32_t v) {
  switch (kind) {
    case EDIT: EditOf(c, id).UserType(std::to_string(v)); break;
    case COMBO: ComboOf(c, id).UserSelect(v); break;
    case CHECK:
      // A click toggles the box, so it is sent only when the box is not yet in the wanted state.
      if (CheckOf(c, id).GetCheck() != (v ? BST_CHECKED : BST_UNCHECKED)) CheckOf(c, id).UserClick();
      break;
  }
}

// Reads a control back as a number comparable with what UserSet was given. An edit with empty or
// non-numeric text reads as 0, and a combo without a selection as -1.
int32_t Shown(const FormControls& c, int id, Kind kind) {
  switch (kind) {
    case EDIT: return std::atoi(EditOf(c, id).GetWindowText().c_str());
    case COMBO: return ComboOf(c, id).GetCurSel();
    case CHECK: return CheckOf(c, id).GetCheck() == BST_CHECKED ? 1 : 0;
  }
  return -1;
}

// ---- tables ----------------------------------------------------------------------------------

TEST(CharPageTable, EveryControlStoresItsOwnFieldAndShowsItBack) {
  Editor e;
  CharPage& page = e.chars();
  ASSERT_TRUE(page.IsWindow());
  // The page's table covers exactly the controls of the description (plus name and magic combo).
  std::set<int> ids;
  // insert reports false in second for an id already in the set, so a control listed twice fails
  // here with its id.
  for (size_t i = 0; i < kCharControlCount; ++i) EXPECT_TRUE(ids.insert(kCharControls[i].id).second) << kCharControls[i].id;
  // 53 expected controls plus the name and the magic combo make 55. A control added to the page's
  // table without an entry in kCharExpect fails here.
  EXPECT_EQ(ids.size(), std::size(kCharExpect) + 2);
  e.gd.curCharacter() = 9;
  CHAR_DATA& rec = e.gd.characters[9];
  for (const CharExpect& k : kCharExpect) {
    SCOPED_TRACE(k.id);
    // A user change stores the control's field and nothing else.
    std::memset(&rec, 0, sizeof rec);
    // The cleared record is shown before the edit, so a check box starts unchecked and the click
    // in UserSet turns it on.
    page.Refresh();
    const CHAR_DATA zero = rec;
    const int32_t v = ValueFor(k.kind);
    UserSet(page.Controls(), k.id, k.kind, v);
    CHAR_DATA want = zero;
    k.store(want, v);
    // Comparing the whole record proves two things at once: the right field changed, and no other
    // stored field did.
    EXPECT_EQ(CharBytes(rec), CharBytes(want));
    // Showing the record puts the value back into the same control.
    rec = zero;
    page.Refresh();
    // The control still holds v from the user's edit. Seeing it fall back to 0 first shows that
    // the later match with v comes from the refresh and not from the earlier typing.
    EXPECT_EQ(Shown(page.Controls(), k.id, k.kind), 0);
    k.store(rec, v);
    page.Refresh();
    EXPECT_EQ(Shown(page.Controls(), k.id, k.kind), v);
  }
}

TEST(CharPageTable, ThePercentCombosOfferElevenTenthsAndTheItemCombosEveryItem) {
  Editor e;
  SetRecordText(e.gd.items[12].name, "\xaa\xf8");  // BIG5 for a one-character name
  // The item was named after the editor had started, so the combos must be refreshed before their
  // labels can contain the name.
  e.chars().Refresh();
  const FormControls& c = e.chars().Controls();
  for (int id : kCharPercentIds) {
    // A fatal check, because the next line reads entry 10, which exists only if the list has all
    // 11 entries, 0 to 10.
    ASSERT_EQ(ComboOf(c, id).GetCount(), 11) << id;
    EXPECT_EQ(ComboOf(c, id).GetLBText(10), "100 ％");
  }
  for (int id : {1058, 1060, 1061, 1062, 1063, 1068, 1064, 1065}) EXPECT_EQ(ComboOf(c, id).GetCount(), 200) << id;
  EXPECT_EQ(ComboOf(c, 1058).GetLBText(12), "12:" + FieldText(e.gd.items[12].name));
  EXPECT_EQ(ComboOf(c, 1066).GetCount(), 220);
  EXPECT_EQ(ComboOf(c, 1051).GetLBText(6), "S式成長式");
  EXPECT_EQ(ComboOf(c, 1052).GetLBText(8), "冰");
  // ClearCombos empties all 26 of them.
  e.chars().ClearCombos();
  for (int id : kCharComboIds) EXPECT_EQ(ComboOf(c, id).GetCount(), 0) << id;
  EXPECT_FALSE(e.chars().Filled());
}

TEST(MagicPageTable, EveryControlAndValuePairStoresItsOwnField) {
  Editor e;
  // The magic page has a window only while its tab is chosen, so the tab must be switched before
  // its controls are used.
  e.db().Tab().UserSelect(1);
  MagicPage& page = e.magics();
  ASSERT_TRUE(page.IsWindow());
  std::set<int> ids;
  size_t pairs = 0;
  for (size_t i = 0; i < kMagicControlCount; ++i) {
    EXPECT_TRUE(ids.insert(kMagicControls[i].id).second) << kMagicControls[i].id;
    // A pair brings two ids, its edit and its check box, and both must be unique across the whole
    // page.
    if (kMagicControls[i].kind == FORM_PAIR) {
      ++pairs;
      EXPECT_TRUE(ids.insert(kMagicControls[i].check).second) << kMagicControls[i].check;
    }
  }
  EXPECT_EQ(pairs, 29u);
  // 42 expected controls, 29 check boxes and 3 texts make 74 ids.
  EXPECT_EQ(ids.size(), std::size(kMagicExpect) + 29 + 3);  // + name and the two descriptions
  e.gd.curMagic() = 17;
  MAGIC_DATA& rec = e.gd.magics[17];
  for (const MagicExpect& k : kMagicExpect) {
    SCOPED_TRACE(k.id);
    std::memset(&rec, 0, sizeof rec);
    page.Refresh();
    const MAGIC_DATA zero = rec;
    // A pair gets a negative number that differs from pair to pair: edit 1033 gets -1234 - 1033 =
    // -2267, or FFFFF725 in hex. A value written to the wrong slot or cut to fewer than 32 bits
    // would show up in the comparison.
    const int32_t v = k.check ? -1234 - k.id : ValueFor(k.kind);
    if (k.check) {
      // A stored 0 means the pair is off, so the box has to start unchecked, and the click that
      // follows switches it on before the number is typed.
      EXPECT_EQ(CheckOf(page.Controls(), k.check).GetCheck(), BST_UNCHECKED);
      CheckOf(page.Controls(), k.check).UserClick();
      EditOf(page.Controls(), k.id).UserType(std::to_string(v));
    } else {
      UserSet(page.Controls(), k.id, k.kind, v);
    }
    MAGIC_DATA want = zero;
    k.store(want, v);
    EXPECT_EQ(MagicBytes(rec), MagicBytes(want));
    rec = zero;
    k.store(rec, v);
    page.Refresh();
    EXPECT_EQ(Shown(page.Controls(), k.id, k.kind), v);
    if (k.check) {
      EXPECT_EQ(CheckOf(page.Controls(), k.check).GetCheck(), BST_CHECKED);  // negative: on
    }
  }
}

// ---- the value pairs -------------------------------------------------------------------------

TEST(MagicPage, AValuePairSwitchesBetweenZeroAndItsEdit) {
  Editor e;
  e.db().Tab().UserSelect(1);
  e.gd.curMagic() = 5;
  MAGIC_DATA& m = e.gd.magics[5];
  m.effects[0] = 0;
  // Gives the tenth extra a recognisable value. The page has controls for nine, and the end of the
  // test checks that editing all of those leaves this one alone.
  SetMagicExtra(m, 9, 0xA1B2C3D4u);
  e.magics().Refresh();
  const FormControls& c = e.magics().Controls();
  CButton& on = CheckOf(c, 1008);
  CEdit& power = EditOf(c, 1033);
  EXPECT_EQ(on.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(power.GetWindowText(), "0");
  // A number typed while off switches the value on: what the field shows is what is stored.
  power.UserType("25");
  EXPECT_EQ(on.GetCheck(), BST_CHECKED);
  EXPECT_EQ(m.effects[0], 25);
  power.UserLeave();
  on.UserClick();  // off: 0, and the field shows it
  EXPECT_EQ(m.effects[0], 0);
  EXPECT_EQ(power.GetWindowText(), "0");
  power.UserType("");  // on the way to a number while off: 0 stays, still off
  EXPECT_EQ(on.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(m.effects[0], 0);
  power.UserLeave();
  // Switching on does not bring back the earlier 25: the edit shows 0, so the stored value stays 0
  // until a new number is typed.
  on.UserClick();
  EXPECT_EQ(m.effects[0], 0);
  power.UserType("25");
  EXPECT_EQ(m.effects[0], 25);
  power.UserLeave();
  power.UserType("1234567890");  // more than nine characters: refused
  EXPECT_EQ(m.effects[0], 25);
  // Nine digits are accepted, and the largest such number, 999999999, still fits a signed 32-bit
  // value.
  power.UserType("123456789");
  EXPECT_EQ(m.effects[0], 123456789);
  // Every shown extra edited: the tenth, which the page does not show, is untouched.
  for (int id : {1070, 1031, 1069, 1071, 1072, 1073, 1074, 1075, 1084}) CheckOf(c, id).UserClick();
  // The edits of the first eight extras have consecutive ids. The ninth is typed separately
  // because 1084 is its check box and 1085 its edit.
  for (int id = 1076; id <= 1083; ++id) EditOf(c, id).UserType("7");
  EditOf(c, 1085).UserType("7");
  for (int k = 0; k < 9; ++k) EXPECT_EQ(MagicExtra(m, k), 7u) << k;
  EXPECT_EQ(MagicExtra(m, 9), 0xA1B2C3D4u);
}

// Each number takes the values its field holds (cost 16 bits, number 8 bits) and refuses others
// and letters, keeping what it had; texts keep their block.
TEST(MagicPage, NumbersTakeOnlyWhatTheirFieldsHoldAndTextsTheirBlock) {
  Editor e;
  e.db().Tab().UserSelect(1);
  e.gd.curMagic() = 2;
  e.magics().Refresh();
  const FormControls& c = e.magics().Controls();
  EditOf(c, 1018).UserType("65535");
  EditOf(c, 1018).UserLeave();
  // 70000 does not fit 16 bits; simply cutting it would leave 4464. The edit must refuse it, so
  // both the record and the shown text stay at 65535.
  EditOf(c, 1018).UserType("70000");
  EXPECT_EQ(e.gd.magics[2].cost, 65535);
  EXPECT_EQ(EditOf(c, 1018).GetWindowText(), "65535");
  EditOf(c, 1028).UserType("255");
  EditOf(c, 1028).UserLeave();
  // One byte holds at most 255, and 300 cut to a byte would be 44, so an unchanged 255 proves the
  // input was refused and not shortened.
  EditOf(c, 1028).UserType("300");
  EXPECT_EQ(e.gd.magics[2].magicNumber, 255);
  EditOf(c, 1020).UserType(std::string(70, 'a'));
  // Unlike a number, a text that is too long is cut and not refused: of 70 letters 59 are kept,
  // and the terminator strlen looks for is still in place.
  EXPECT_EQ(std::strlen(e.gd.magics[2].description), 59u);
  EditOf(c, 1018).UserType("x");
  EXPECT_EQ(e.gd.magics[2].cost, 65535);
  // A value pair's number is 32 bits wide: nine characters of either sign.
  EditOf(c, 1033).UserType("-99999999");
  EXPECT_EQ(EditOf(c, 1033).GetWindowText(), "-99999999");
}

// ---- the character page's own rules --------------------------------------------------------

TEST(CharPage, LevelTakesTwoDigitsAndStatsSetCurrentAndMaximum) {
  Editor e;
  e.gd.curCharacter() = 3;
  e.chars().Refresh();
  const FormControls& c = e.chars().Controls();
  CHAR_DATA& ch = e.gd.characters[3];
  // One typed text and the stored value expected after it; -1 means that field is not checked. The
  // rows build on each other, since a refused text must leave what an earlier row stored: after 7,
  // both 120 and -5 keep the level at 7, and then 99 replaces it.
  struct Case {
    int id;
    const char* typed;
    int level, byteA;
  } cases[] = {{1020, "7", 7, -1},     {1020, "120", 7, -1}, {1020, "-5", 7, -1}, {1020, "99", 99, -1},
               {1040, "42", -1, 42}, {1040, "999", -1, 42}, {1040, "x", -1, 42}};
  for (const Case& k : cases) {
    EditOf(c, k.id).UserType(k.typed);
    EditOf(c, k.id).UserLeave();
    if (k.level >= 0) {
      EXPECT_EQ(ch.level, k.level) << k.typed;
    }
    if (k.byteA >= 0) {
      EXPECT_EQ(ch.charByteA, k.byteA) << k.typed;
    }
  }
  EditOf(c, 1021).UserType("500");
  EXPECT_EQ(ch.hp, 500);
  EXPECT_EQ(ch.maxHp, 500);
  // The level refuses a minus sign, but the attack accepts one, and the number goes to both the
  // current and the maximum field.
  EditOf(c, 1027).UserType("-5");
  EXPECT_EQ(ch.maxAttack, -5);
  EXPECT_EQ(ch.attack, -5);
}

// An enemy made on the page (a new number, the wolf's attack and defence typed in) fights with them.
TEST(CharPage, AnEnemysTypedAttackAndDefenceAreWhatItFightsWith) {
  Editor e;
  e.gd.curCharacter() = 22;
  CHAR_DATA& ch = e.gd.characters[22];
  // Zeroes both fields of each value, so a leftover number cannot pass for the typed one,
  // whichever field the battle reads.
  ch.attack = ch.maxAttack = ch.defence = ch.maxDefence = 0;
  e.chars().Refresh();
  const FormControls& c = e.chars().Controls();
  EditOf(c, 1027).UserType("12");
  EditOf(c, 1027).UserLeave();
  EditOf(c, 1028).UserType("6");
  EditOf(c, 1028).UserLeave();
  // Asks the battle's own functions and not the record, so the test fails if the page stores into
  // a field the battle does not use.
  EXPECT_EQ(GetAttack(e.gd, 22), 12);
  EXPECT_EQ(GetDefence(e.gd, 22), 6);
}

// A slot value of 0 means no magic, even though record 0 exists and can have a name. Neither the
// slot row nor entry 0 of the combo may show that name.
TEST(CharPage, AnEmptySlotShowsNoMagic) {
  Editor e;
  SetRecordText(e.gd.magics[0].name, "\xa4\xf5\xb2\x79");  // magic 0 has a name of its own
  SetRecordText(e.gd.magics[2].name, "\xa4\xf5");
  e.gd.characters[0].magicList[0] = 2;
  e.gd.characters[0].magicList[1] = 0;  // empty
  e.gd.curCharacter() = 0;
  CharPage& page = e.chars();
  page.Refresh();
  EXPECT_EQ(page.Slots().Row(0)->value, FieldText(e.gd.magics[2].name));
  EXPECT_EQ(page.Slots().Row(1)->value, "");
  EXPECT_EQ(ComboOf(page.Controls(), 1066).GetLBText(0), "0:無");
}

TEST(CharPage, ChoosingASlotThenAMagicStoresItAndRelabelsTheRow) {
  Editor e;
  SetRecordText(e.gd.magics[17].name, "\xa4\xf5");
  e.gd.curCharacter() = 0;
  CharPage& page = e.chars();
  ASSERT_EQ(page.SlotRows(), 30);
  EXPECT_EQ(page.Slots().Row(5)->name, "05");
  EXPECT_EQ(page.Slots().Row(10)->name, "10");
  ClickRow(page.Slots(), 5);
  EXPECT_EQ(e.gd.curMagicSlot(), 5);
  CComboBox& magic = ComboOf(page.Controls(), 1066);
  // Choosing a slot must also move the combo to the magic that slot already holds.
  EXPECT_EQ(magic.GetCurSel(), e.gd.characters[0].magicList[5]);
  magic.UserSelect(17);
  EXPECT_EQ(e.gd.characters[0].magicList[5], 17);
  EXPECT_EQ(page.Slots().Row(5)->value, FieldText(e.gd.magics[17].name));
  // Shown again while slot 5 is current, the combo shows magic 17.
  magic.SetCurSel(0);
  page.Refresh();
  EXPECT_EQ(magic.GetCurSel(), 17);
  // A slot out of range from a save game selects nothing and stores nothing.
  e.gd.curMagicSlot() = 40;
  page.Refresh();
  EXPECT_EQ(magic.GetCurSel(), -1);
  magic.UserSelect(3);
  for (int i = 0; i < 30; ++i) EXPECT_NE(e.gd.characters[0].magicList[i], 3) << i;
  // The host's emptying clears the slot list.
  e.db().EmptyTables();
  EXPECT_EQ(page.SlotRows(), 0);
}

// ---- silent refresh --------------------------------------------------------------------------

TEST(AttribDbCharMagic, ShowingEveryRecordChangesNoStoredByte) {
  Editor e;
  GAME_DATA& gd = e.gd;
  // Records whose shown values would differ from what a write-back stores.
  gd.characters[7].hp = 10;
  gd.characters[7].maxHp = 50;
  gd.characters[8].level = 150;
  gd.characters[8].charByteA = 200;
  gd.characters[9].weapon = 250;  // beyond the item list: no selection
  // Beyond the 220 magics, so neither the slot row nor the combo has a name for it.
  gd.characters[9].magicList[0] = 300;
  gd.characters[10].name[0] = char(0xFF);  // not BIG5
  gd.magics[4].effects[3] = -7;
  gd.magics[5].cost = 65535;
  SetMagicExtra(gd.magics[6], 2, 0xFFFFFFFFu);
  SetMagicExtra(gd.magics[6], 9, 0x12345678u);
  // The image covers the whole database, so a stray write to a record that is not being shown is
  // caught as well.
  const std::vector<uint8_t> before = BuildDatabaseImage(gd);
  for (int c = 0; c < kCharacterCount; ++c) {
    e.db().m_CharList.SendMessage(WM_LIST_SELECT, 0, c);
    if (c == 7) {
      // Clicking a slot moves the magic combo, and that too must not count as a user's choice and
      // store something.
      for (int s = 0; s < 30; ++s) ClickRow(e.chars().Slots(), s);
    }
  }
  // Confirms that the messages really moved the selection. Without this, the unchanged bytes could
  // just mean that no record had been shown.
  EXPECT_EQ(gd.curCharacter(), kCharacterCount - 1);
  e.db().Tab().UserSelect(1);
  for (int m = 0; m < kMagicCount; ++m) e.db().m_MagicList.SendMessage(WM_LIST_SELECT, 0, m);
  EXPECT_EQ(gd.curMagic(), kMagicCount - 1);
  e.db().Tab().UserSelect(0);
  // Compared inside EXPECT_TRUE, so that a failure does not print both complete images.
  EXPECT_TRUE(BuildDatabaseImage(gd) == before);
  // What the page shows for the odd records.
  e.db().m_CharList.SendMessage(WM_LIST_SELECT, 0, 8);
  // The two-digit limit applies to typing only. A larger stored level is shown as it is and stays
  // stored.
  EXPECT_EQ(EditOf(e.chars().Controls(), 1020).GetWindowText(), "150");
  e.db().m_CharList.SendMessage(WM_LIST_SELECT, 0, 9);
  EXPECT_EQ(ComboOf(e.chars().Controls(), 1058).GetCurSel(), -1);
}

// ---- relabelling -----------------------------------------------------------------------------

TEST(AttribDbCharMagic, RenamingARecordRelabelsItsRow) {
  Editor e;
  ClickRow(e.db().m_CharList.List(), 4);
  ASSERT_EQ(e.gd.curCharacter(), 4);
  EditOf(e.chars().Controls(), 1017).UserType("勇者");
  EXPECT_EQ(FieldText(e.gd.characters[4].name), "勇者");
  // The row must follow the edit at once, without a new selection or refresh.
  EXPECT_EQ(e.db().m_CharList.RowAt(4)->value, "勇者");
  e.db().Tab().UserSelect(1);
  ClickRow(e.db().m_MagicList.List(), 6);
  ASSERT_EQ(e.gd.curMagic(), 6);
  // Eighteen characters of two bytes each. A cut at 31 bytes would split the sixteenth, so fifteen
  // characters, 30 bytes, remain.
  EditOf(e.magics().Controls(), 1017).UserType("火球術火球術火球術火球術火球術火球術");  // 36 BIG5 bytes
  EXPECT_EQ(std::strlen(e.gd.magics[6].name), 30u);  // cut to 31 bytes on a character boundary
  EXPECT_EQ(e.db().m_MagicList.RowAt(6)->value, FieldText(e.gd.magics[6].name));
  EXPECT_EQ(e.db().m_MagicList.RowAt(6)->value, "火球術火球術火球術火球術火球術");
}

// ---- end to end ------------------------------------------------------------------------------

TEST(AttribDbCharMagic, EditsThroughThePagesSurviveTheDatabaseFile) {
  // The objects are destroyed in reverse order: the editor first, then the data environment, and
  // last the directory both may still refer to.
  fixture::TempDir dir;
  fixture::ScopedDataEnv env(dir);
  Editor e;
  GAME_DATA& gd = e.gd;
  SetRecordText(gd.dataPath, (dir.Path() + "/").c_str());
  gd.characters[4].hp = 3;
  gd.characters[4].maxHp = 90;
  // No control on the page stores nextExp, so its value has to come through the editing and the
  // file unchanged.
  gd.characters[4].nextExp = 777;
  // The image from before the edits is the base of the expected result. Only the two edited
  // records are replaced in it later, so every other byte must come back as it was.
  const std::vector<uint8_t> original = BuildDatabaseImage(gd);
  // These copies are changed by hand next to each edit below. An edit added to the test needs its
  // matching line here, or the final comparison fails.
  CHAR_DATA wantChar = gd.characters[4];
  MAGIC_DATA wantMagic = gd.magics[3];

  // Tab 0: character 4.
  ClickRow(e.db().m_CharList.List(), 4);
  const FormControls& c = e.chars().Controls();
  EditOf(c, 1017).UserType("勇者");
  StoreFieldText(wantChar.name, sizeof wantChar.name, "勇者");
  EditOf(c, 1020).UserType("12");
  wantChar.level = 12;
  EditOf(c, 1022).UserType("80");
  wantChar.mp = wantChar.maxMp = 80;
  EditOf(c, 1029).UserType("-9");
  wantChar.maxStatJ = -9;
  ComboOf(c, 1051).UserSelect(3);
  wantChar.growth = 3;
  ComboOf(c, 1058).UserSelect(7);
  wantChar.weapon = 7;
  ComboOf(c, 1065).UserSelect(199);
  wantChar.charLinks[3] = 199;
  CheckOf(c, 1009).UserClick();
  wantChar.charSwitches[1] = uint8_t(!wantChar.charSwitches[1]);
  ComboOf(c, 1071).UserSelect(5);
  wantChar.rates[4] = 5;
  EditOf(c, 1080).UserType("44");
  wantChar.traits[4] = 44;
  ClickRow(e.chars().Slots(), 5);
  ComboOf(c, 1066).UserSelect(17);
  wantChar.magicList[5] = 17;
  ClickRow(e.chars().Slots(), 29);
  ComboOf(c, 1066).UserSelect(219);
  wantChar.magicList[29] = 219;
  EXPECT_EQ(e.chars().Slots().Row(29)->value, FieldText(gd.magics[219].name));

  // Tab 1: magic 3.
  e.db().Tab().UserSelect(1);
  ClickRow(e.db().m_MagicList.List(), 3);
  const FormControls& m = e.magics().Controls();
  EditOf(m, 1017).UserType("Fire");
  SetRecordText(wantMagic.name, "Fire");
  EditOf(m, 1021).UserType("second");
  SetRecordText(wantMagic.description2, "second");
  EditOf(m, 1018).UserType("4464");
  wantMagic.cost = 4464;
  ComboOf(m, 1068).UserSelect(2);
  wantMagic.kind = 2;
  ComboOf(m, 1067).UserSelect(10);
  wantMagic.magicRate = 10;
  CheckOf(m, 1026).UserClick();
  wantMagic.magicSwitches[3] = uint8_t(!wantMagic.magicSwitches[3]);
  // Clicked only when off, because the starting value of this pair is not set by the test and a
  // blind click could switch it off.
  if (CheckOf(m, 1043).GetCheck() != BST_CHECKED) CheckOf(m, 1043).UserClick();
  EditOf(m, 1055).UserType("30");
  wantMagic.effects[10] = 30;
  if (CheckOf(m, 1084).GetCheck() != BST_CHECKED) CheckOf(m, 1084).UserClick();
  EditOf(m, 1085).UserType("-2");
  SetMagicExtra(wantMagic, 8, uint32_t(-2));
  if (CheckOf(m, 1008).GetCheck() == BST_CHECKED) CheckOf(m, 1008).UserClick();
  wantMagic.effects[0] = 0;

  // Written with the project's writer and read back into fresh data.
  const std::string path = dir.File("Veltrane.dat");
  ASSERT_TRUE(WriteDatabase(gd, path.c_str()));
  // Reading into separate data ensures that the compared values come from the file and not from
  // the edited records in memory.
  fixture::ScopedGameData fresh;
  SetRecordText(fresh->dataPath, (dir.Path() + "/").c_str());
  ASSERT_TRUE(ReadDatabase(*fresh, path.c_str()));
  std::vector<uint8_t> want = original;
  const std::vector<uint8_t> cb = CharBytes(wantChar), mb = MagicBytes(wantMagic);
  // Records lie one after another at a fixed size, so character 4 begins four record images after
  // kCharOffset. The magic record is placed the same way.
  std::copy(cb.begin(), cb.end(), want.begin() + std::ptrdiff_t(kCharOffset + 4 * kCharImage));
  std::copy(mb.begin(), mb.end(), want.begin() + std::ptrdiff_t(kMagicOffset + 3 * kMagicImage));
  const std::vector<uint8_t> got = BuildDatabaseImage(*fresh);
  // The loop below indexes both images up to the size of got, so different sizes must end the test
  // here.
  ASSERT_EQ(got.size(), want.size());
  size_t firstDiff = 0;
  while (firstDiff < got.size() && got[firstDiff] == want[firstDiff]) ++firstDiff;
  EXPECT_EQ(firstDiff, got.size()) << "first differing byte " << firstDiff;
  EXPECT_EQ(fresh->characters[4].hp, 3);  // viewing never made it the maximum
  EXPECT_EQ(fresh->characters[4].maxHp, 90);
}

// ---- the magic condition dialog ---------------------------------------------------------------

TEST(MagicSelectDialog, OpensWithItsControlsAndClosesOnOk) {
  // Runs the dialog through both ways of closing. Each must destroy the window and leave the
  // pressed button's id in Result, and the same object must be able to open again.
  CDialog owner;
  owner.Create(nullptr, 0, RECT{0, 0, 800, 600});
  MagicSelectDialog dlg(&owner);
  EXPECT_EQ(dlg.Result(), 0);
  ASSERT_TRUE(dlg.Open());
  EXPECT_EQ(dlg.GetWindowText(), "選擇魔法技能");
  EXPECT_EQ(dlg.GetParent(), &owner);
  for (int id : {1, 1051, 1052, 1053, 1054, 1017, 1018}) EXPECT_NE(dlg.GetDlgItem(id), nullptr) << id;
  EXPECT_EQ(dlg.GetDlgItem(1051)->Kind(), CTL_COMBO);
  EXPECT_EQ(dlg.GetDlgItem(1017)->Kind(), CTL_EDIT);
  dlg.m_Ok.UserClick();
  EXPECT_FALSE(dlg.IsWindow());
  EXPECT_EQ(dlg.Result(), MagicSelectDialog::IDC_OK);
  EXPECT_FALSE(dlg.m_Magic.IsWindow());
  ASSERT_TRUE(dlg.Open());  // it can be shown again
  // Sends the message a click on the cancel button would cause: the control id in the low word and
  // the notification code in the high word.
  dlg.SendMessage(WM_COMMAND, MAKELONG(MagicSelectDialog::IDC_CANCEL, BN_CLICKED), 0);
  EXPECT_EQ(dlg.Result(), MagicSelectDialog::IDC_CANCEL);
  EXPECT_FALSE(dlg.IsWindow());
  owner.DestroyWindow();
}

}  // namespace

namespace {

TEST(AttribDbCharMagic, LeavingATabEmptiesItsCombosAndReturningFillsThemAgain) {
  Editor e;
  e.db().Tab().UserSelect(1);
  // This reference is used again after the page's window has been destroyed and created anew, so
  // the controls object must outlive the window.
  const FormControls& m = e.magics().Controls();
  ASSERT_EQ(ComboOf(m, 1067).GetCount(), 11);
  // Emptied by a direct call first, so that the filled lists at the end can only come from
  // returning to the tab.
  e.magics().ClearCombos();
  for (int id : {1051, 1052, 1067, 1068, 1086, 1065}) EXPECT_EQ(ComboOf(m, id).GetCount(), 0) << id;
  e.db().Tab().UserSelect(0);
  EXPECT_FALSE(e.magics().IsWindow());
  EXPECT_EQ(e.chars().SlotRows(), 30);
  EXPECT_EQ(ComboOf(e.chars().Controls(), 1066).GetCount(), 220);
  e.db().Tab().UserSelect(1);
  EXPECT_FALSE(e.chars().IsWindow());
  EXPECT_EQ(e.chars().SlotRows(), 0);
  // The combos emptied above have their entries again, without an explicit refresh by the test.
  EXPECT_EQ(ComboOf(m, 1051).GetCount(), 5);
  EXPECT_EQ(ComboOf(m, 1065).GetLBText(1), "直接打中對方");
}

}  // namespace

// ---- the battle model ------------------------------------------------------------------------

// The battle model line names the file the battle reads for the character as an enemy, marks it
// missing only when a battle fields the character (one of the first three members of a team) and
// the file is not there, and says the scale the battle draws that number at.
TEST(CharPage, SaysWhichBattleModelFileTheCharacterUsesAndMarksAMissingOne) {
  fixture::TempDir dir;
  ASSERT_TRUE(qv::MakeDirectories(dir.Path() + "/att"));
  // Only characters 20 and 25 have a model file. With the teams set up below, this gives each
  // combination: fielded or not, file there or not.
  for (const char* f : {"att020.qva", "att025.qva"}) std::ofstream(dir.Path() + "/att/" + f) << "model";
  Editor e;
  SetRecordText(e.gd.dataPath, (dir.Path() + "/").c_str());
  // The message counts teams from 1 but battles from 0, so battles[2].teams[1] appears as battle
  // 02, team 2.
  e.gd.battles[2].teams[1].members[0] = 20;
  e.gd.battles[2].teams[1].members[2] = 22;
  e.gd.battles[4].teams[0].members[1] = 50;
  e.gd.battles[6].teams[3].members[3] = 120;  // the fourth member: never fought
  CharPage& page = e.chars();
  // marked is true only for 22 and 50, which are fielded and have no file. Character 7 lacks its
  // file too, but no team uses it, so its line stays plain.
  struct Case {
    int character;
    const char* shown;
    bool marked;
  } cases[] = {
      {20, "戰鬥模型: att\\att020.qva", false},
      {22, "戰鬥模型: att\\att022.qva (檔案不存在, 戰鬥 02 的敵方隊伍 2 無法開始) 戰鬥中縮放為 0.14 倍", true},
      {25, "戰鬥模型: att\\att025.qva 戰鬥中縮放為 0.14 倍", false},
      {50, "戰鬥模型: att\\att050.qva (檔案不存在, 戰鬥 04 的敵方隊伍 1 無法開始) 戰鬥中縮放為 0.5 倍", true},
      {7, "戰鬥模型: att\\att007.qva (檔案不存在; 沒有敵方隊伍用到這個人物)", false},
      {5, "戰鬥模型: att\\att005.qva (檔案不存在; 沒有敵方隊伍用到這個人物)", false},
      {120, "戰鬥模型: att\\att120.qva (檔案不存在; 沒有敵方隊伍用到這個人物)", false},
      {32, "戰鬥模型: att\\att032.qva (檔案不存在; 沒有敵方隊伍用到這個人物) 戰鬥中縮放為 1.2 倍", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    e.gd.curCharacter() = c.character;
    page.Refresh();
    EXPECT_EQ(page.BattleModelLine().GetWindowText(), c.shown);
    // Opaque black is the plain text colour, so any other colour counts as marked.
    EXPECT_EQ(page.BattleModelLine().TextColour() != 0xFF000000u, c.marked);
  }
}

// The file copied in while the page shows the character: the line turns plain without another row
// chosen, once its last look at the disk is older than the recheck time (not at every frame).
TEST(CharPage, TheBattleModelLineTurnsPlainOnceTheFileIsThere) {
  fixture::TempDir dir;
  ASSERT_TRUE(qv::MakeDirectories(dir.Path() + "/att"));
  qv::FakeClock clock(1000);
  // Installed before the editor is built, so the time of its first look at the disk already comes
  // from the fake clock. It is declared after the clock and therefore removed before the clock is
  // destroyed.
  qv::ScopedClock useClock(&clock);
  Editor e;
  SetRecordText(e.gd.dataPath, (dir.Path() + "/").c_str());
  e.gd.battles[0].teams[0].members[0] = 22;
  e.gd.curCharacter() = 22;
  e.chars().Refresh();
  CStatic& line = e.chars().BattleModelLine();
  ASSERT_NE(line.TextColour(), 0xFF000000u);
  std::ofstream(dir.Path() + "/att/att022.qva") << "model";
  e.main.RecheckFileLines();
  EXPECT_NE(line.TextColour(), 0xFF000000u) << "the disk was read again at once";
  // Tests the exact limit. The first look was at 1000, so one millisecond before 1000 +
  // kFileRecheckMs the old answer must stand, and the single step after that must bring the new
  // one.
  clock.Advance(kFileRecheckMs - 1);
  e.main.RecheckFileLines();
  EXPECT_NE(line.TextColour(), 0xFF000000u);
  clock.Advance(1);
  e.main.RecheckFileLines();
  EXPECT_EQ(line.GetWindowText(), "戰鬥模型: att\\att022.qva 戰鬥中縮放為 0.14 倍");
  EXPECT_EQ(line.TextColour(), 0xFF000000u);
  // Removed again: marked again after the next look.
  std::remove((dir.Path() + "/att/att022.qva").c_str());
  // The last look took place when the limit was reached, so a full interval has to pass again
  // before the removal can be noticed.
  clock.Advance(kFileRecheckMs);
  e.main.RecheckFileLines();
  EXPECT_NE(line.TextColour(), 0xFF000000u);
}
