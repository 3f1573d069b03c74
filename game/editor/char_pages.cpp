/*
 * Runs the character and magic pages of the editor as two tables of controls over one record type
 * each. The tables tell which control shows which field; FormControls makes and lays out the
 * controls, ShowControl copies a field to its control, and StoreControl copies a user's change
 * back at once. Each page finds its record through Current(), fills its controls in Refresh and
 * stores in OnCommand. Controls are registered in the page's constructor, but their windows exist
 * only after OnInitDialog calls Create. The character page also keeps a list of magic slots and a
 * line on the battle model file.
 */
#include "editor/char_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/battle_files.h"
#include "editor/text_notes.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {

constexpr int kRowHeight = 26;
// The two name edits share the number 1017 without a clash, because each page looks ids up in its
// own FormControls and its own table.
constexpr int kCharNameEdit = 1017;
constexpr int kCharMagicCombo = 1066;
constexpr int kMagicNameEdit = 1017;
constexpr int kMagicDescriptionEdit = 1020;

// What a battle reads of a character it fields as an enemy where a member's fields mean another
// thing (the results panel, the enemy's turn).
const char kEnemyFieldsNote[] =
    "當敵人時: 「飾品/戰利品」是打倒後掉落的戰利品 (武器、頭、身體、手、腳、道具A/B 不會掉落); "
    "「經驗值」與「掉落金錢」是打倒後隊伍得到的; 魔法只用第 00 格起連續填的前 5 格";


std::string Decimal(int32_t v) { return std::to_string(v); }

// ---- character fields ------------------------------------------------------------------------

// Level and the two small numbers are 0..99: a typed value is brought into that range before it is
// stored (a "-5" would otherwise keep its low bits as 251).
uint8_t Small(int32_t v) { return uint8_t(std::clamp(v, 0, 99)); }

// GET and SET are pasted into lambda bodies, so they must call the record `d` and the value `v`.
// CHARS becomes the control's size, which later limits the typed length and goes to EditNumber.
#define CHAR_NUMBER(ID, CHARS, LABEL, GET, SET) \
  CHAR_CONTROL { ID, FORM_NUMBER, CHOICES_NONE, CHARS, 0, LABEL, [](const CHAR_DATA& d) -> int32_t { return GET; }, [](CHAR_DATA& d, int32_t v) { SET; }, nullptr }
// Shows the maximum but writes both halves: 250 typed in HP sets hp and maxHp to 250. The
// parentheses round the two assignments keep their comma from splitting the macro's arguments.
#define CHAR_PAIR_STAT(ID, LABEL, CUR, MAX) CHAR_NUMBER(ID, 9, LABEL, d.MAX, (d.CUR = v, d.MAX = v))
// The value passed to SET is the index of the chosen entry, so the field stores a position in the
// list that FormChoices returns.
#define CHAR_COMBO(ID, CHOICES, LABEL, GET, SET) \
  CHAR_CONTROL { ID, FORM_COMBO, CHOICES, 0, 0, LABEL, [](const CHAR_DATA& d) -> int32_t { return GET; }, [](CHAR_DATA& d, int32_t v) { SET; }, nullptr }
#define CHAR_CHECK(ID, LABEL, K) \
  CHAR_CONTROL { ID, FORM_CHECK, CHOICES_NONE, 0, 0, LABEL, [](const CHAR_DATA& d) -> int32_t { return d.charSwitches[K]; }, [](CHAR_DATA& d, int32_t v) { d.charSwitches[K] = uint8_t(v); }, nullptr }
// Stores the index in the percent list, not the percentage: 30 % is stored as 3.
#define CHAR_RATE(ID, LABEL, K) \
  CHAR_COMBO(ID, CHOICES_PERCENT, LABEL, d.rates[K], d.rates[K] = uint8_t(v))
// The traits are single bytes. A typed 300 would be kept as 44, which is why AddControls tests
// every number by reading it back.
#define CHAR_TRAIT(ID, LABEL, K) CHAR_NUMBER(ID, 9, LABEL, d.traits[K], d.traits[K] = uint8_t(v))

#define MAGIC_NUMBER(ID, LABEL, GET, SET) \
  MAGIC_CONTROL { ID, FORM_NUMBER, CHOICES_NONE, 9, 0, LABEL, [](const MAGIC_DATA& d) -> int32_t { return GET; }, [](MAGIC_DATA& d, int32_t v) { SET; }, nullptr }
// FIELD is both read and written, narrowed to one byte; the longest list used here has 11 entries,
// so an index always fits.
#define MAGIC_COMBO(ID, CHOICES, LABEL, FIELD) \
  MAGIC_CONTROL { ID, FORM_COMBO, CHOICES, 0, 0, LABEL, [](const MAGIC_DATA& d) -> int32_t { return d.FIELD; }, [](MAGIC_DATA& d, int32_t v) { d.FIELD = uint8_t(v); }, nullptr }
#define MAGIC_CHECK(ID, LABEL, GET, SET) \
  MAGIC_CONTROL { ID, FORM_CHECK, CHOICES_NONE, 0, 0, LABEL, [](const MAGIC_DATA& d) -> int32_t { return GET; }, [](MAGIC_DATA& d, int32_t v) { SET; }, nullptr }
// Text controls have no getter or setter: the last lambda hands out the field's buffer and the
// size is its full length in bytes. That length is narrowed to uint8_t, so a field longer than 255
// bytes cannot be described this way.
#define MAGIC_TEXT(ID, LABEL, FIELD) \
  MAGIC_CONTROL { ID, FORM_TEXT, CHOICES_NONE, uint8_t(sizeof(MAGIC_DATA::FIELD)), 0, LABEL, nullptr, nullptr, [](MAGIC_DATA& d) -> char* { return d.FIELD; } }
// The record holds no on/off flag for such a value: 0 means off, and the check box is worked out
// from the number. The control's main id is the edit's; the check box's id goes in `check`.
#define MAGIC_VALUE(CHECK, EDIT, LABEL, K) \
  MAGIC_CONTROL { EDIT, FORM_PAIR, CHOICES_NONE, 9, CHECK, LABEL, [](const MAGIC_DATA& d) -> int32_t { return d.effects[K]; }, [](MAGIC_DATA& d, int32_t v) { d.effects[K] = v; }, nullptr }
// These values lie as bytes in magicBlock, so they go through MagicExtra and SetMagicExtra. The
// casts between int32_t and uint32_t keep all 32 bits, so a negative number comes back unchanged.
#define MAGIC_EXTRA(CHECK, EDIT, LABEL, K) \
  MAGIC_CONTROL { EDIT, FORM_PAIR, CHOICES_NONE, 9, CHECK, LABEL, [](const MAGIC_DATA& d) -> int32_t { return int32_t(MagicExtra(d, K)); }, [](MAGIC_DATA& d, int32_t v) { SetMagicExtra(d, K, uint32_t(v)); }, nullptr }

template <typename T>
std::string NameOf(const T* table, int count, int index) {
  // A missing table or an index outside it gives an empty name, so a record with a stale id can
  // still be listed.
  if (!table || index < 0 || index >= count) return std::string();
  return FieldText(table[index].name);
}

template <typename R>
const FORM_CONTROL<R>* Find(const FORM_CONTROL<R>* table, size_t n, int id) {
  // A value pair answers to two ids, its edit and its check box, so a click on either half finds
  // the same table entry. Null means the id belongs to no control of the table.
  for (size_t i = 0; i < n; ++i)
    if (table[i].id == id || (table[i].kind == FORM_PAIR && table[i].check == id)) return &table[i];
  return nullptr;
}

// Fills a combo box with its entries and selects `value` (no selection when outside them).
void FillCombo(CComboBox* c, const std::vector<std::string>& entries, int32_t value) {
  // A null combo is accepted because FormControls::Combo returns null for a control without a
  // window.
  if (!c) return;
  c->ResetContent();
  for (const std::string& e : entries) c->AddString(e);
  c->SetCurSel(value);
}

// Shows one control of a table quietly (nothing is reported back).
template <typename R>
void ShowControl(const FormControls& controls, const FORM_CONTROL<R>& k, R& rec, const std::vector<std::string>* choices) {
  // Controls that have no window yet are skipped, and a combo is left as it is when `choices` is
  // null.
  switch (k.kind) {
    case FORM_TEXT:
      if (CEdit* e = controls.Edit(k.id)) e->SetTextQuiet(FieldText(k.text(rec), k.size));
      break;
    case FORM_NUMBER:
      if (CEdit* e = controls.Edit(k.id)) e->SetTextQuiet(Decimal(k.get(rec)));
      break;
    case FORM_COMBO:
      if (choices) FillCombo(controls.Combo(k.id), *choices, k.get(rec));
      break;
    case FORM_CHECK:
      if (CButton* b = controls.Check(k.id)) b->SetCheck(k.get(rec) ? BST_CHECKED : BST_UNCHECKED);
      break;
    case FORM_PAIR: {
      const int32_t v = k.get(rec);
      // The box is derived from the number, so a pair whose stored value is 0 always comes up
      // unticked.
      if (CButton* b = controls.Check(k.check)) b->SetCheck(v != 0 ? BST_CHECKED : BST_UNCHECKED);
      if (CEdit* e = controls.Edit(k.id)) e->SetTextQuiet(Decimal(v));
      break;
    }
    // A slot shows one element of a list rather than a field of its own; the character page fills
    // and selects it.
    case FORM_SLOT: break;
  }
}

// Stores what the user changed in control `id` (reported with `code`); true when a field was
// written.
template <typename R>
bool StoreControl(const FormControls& controls, const FORM_CONTROL<R>& k, R& rec, int id, int code) {
  // The same control can report several codes, so each kind accepts only the one that means its
  // content changed. `id` is passed beside `k` because a pair must know which of its two halves
  // reported.
  switch (k.kind) {
    case FORM_TEXT:
      if (code != EN_CHANGE) return false;
      if (CEdit* e = controls.Edit(k.id)) StoreFieldText(k.text(rec), k.size, e->GetWindowText());
      return true;
    case FORM_NUMBER:
      if (code != EN_CHANGE) return false;
      if (CEdit* e = controls.Edit(k.id)) k.set(rec, EditNumber(e->GetWindowText(), k.size));
      return true;
    case FORM_COMBO: {
      if (code != CBN_SELCHANGE) return false;
      CComboBox* c = controls.Combo(k.id);
      // With nothing selected the field keeps its value; otherwise an index of -1 would be stored
      // and narrowed to a wrong number.
      if (!c || c->GetCurSel() < 0) return false;
      k.set(rec, c->GetCurSel());
      return true;
    }
    case FORM_CHECK:
      if (code != BN_CLICKED) return false;
      if (CButton* b = controls.Check(k.id)) k.set(rec, b->GetCheck() == BST_CHECKED ? 1 : 0);
      return true;
    case FORM_PAIR: {
      if (!((id == k.check && code == BN_CLICKED) || (id == k.id && code == EN_CHANGE))) return false;
      CButton* b = controls.Check(k.check);
      CEdit* e = controls.Edit(k.id);
      if (!b || !e) return false;
      // Both halves are read whichever one reported. Ticking the box stores the number already in
      // the edit; if that is 0 the record still holds 0, and the next Refresh unticks the box.
      const int32_t typed = EditNumber(e->GetWindowText(), k.size);
      // A number typed while the box is off switches the value on: the field shows what is stored.
      if (id == k.id && typed != 0) b->SetCheck(BST_CHECKED);
      // Read after the tick above, or the first digits typed into a switched-off pair would be
      // stored as 0. Typing 25 with the box off ticks it and stores 25; unticking it then stores 0
      // and puts 0 in the edit.
      const bool on = b->GetCheck() == BST_CHECKED;
      k.set(rec, on ? typed : 0);
      // Switched off, the value is 0 and the field says so.
      if (id == k.check && !on) e->SetTextQuiet(Decimal(0));
      return true;
    }
    case FORM_SLOT: return false;
  }
  return false;
}

template <typename R>
void AddControls(FormControls& controls, const FORM_CONTROL<R>* table, size_t n) {
  // Table order is also screen order, since Create places the cells in the order they are added.
  for (size_t i = 0; i < n; ++i) {
    const FORM_CONTROL<R>& k = table[i];
    // Stays null for text, combo and check controls, so only numbers get the round-trip test
    // below.
    CEdit* number = nullptr;
    switch (k.kind) {
      // Text of more than 32 bytes gets an edit two columns wide.
      case FORM_TEXT: SetTextField(controls.AddEdit(k.id, k.label, k.size > 32 ? 2 : 1), k.size); break;
      case FORM_NUMBER: number = controls.AddEdit(k.id, k.label); break;
      case FORM_COMBO:
      case FORM_SLOT: controls.AddCombo(k.id, k.label); break;
      case FORM_CHECK: controls.AddCheck(k.id, k.label); break;
      case FORM_PAIR: number = controls.AddPair(k.check, k.id, k.label); break;
    }
    // A number takes the values its field holds as typed.
    if (number)
      SetNumberField(
          number,
          [&k](int32_t v) {
            // Writes the number into an empty record and reads it back, so each field's own setter
            // decides what fits: 150 for a level comes back as 99 and 70000 for a 16-bit field as
            // 4464, and both fail the test. `k` refers to an entry of the table, which must
            // therefore outlive the control.
            R scratch{};
            k.set(scratch, v);
            return k.get(scratch) == v;
          },
          k.size);
  }
}

}  // namespace

// ---- tables ----------------------------------------------------------------------------------

const CHAR_CONTROL kCharControls[] = {
    {kCharNameEdit, FORM_TEXT, CHOICES_NONE, uint8_t(sizeof(CHAR_DATA::name)), 0, "名稱", nullptr, nullptr,
     [](CHAR_DATA& d) -> char* { return d.name; }},
    CHAR_COMBO(1051, CHOICES_GROWTH, "成長", d.growth, d.growth = uint8_t(v)),
    CHAR_COMBO(1052, CHOICES_NATURE, "屬性", d.attribute, d.attribute = uint8_t(v)),
    CHAR_COMBO(1054, CHOICES_FORM, "型態", d.form, d.form = uint8_t(v)),
    CHAR_NUMBER(1040, 2, "數值A(遊戲未用)", d.charByteA, d.charByteA = Small(v)),
    CHAR_NUMBER(1041, 2, "數值B(遊戲未用)", d.charByteB, d.charByteB = Small(v)),
    CHAR_NUMBER(1053, 9, "掉落金錢", d.dropMoney, d.dropMoney = v),
    CHAR_NUMBER(1020, 2, "等級", d.level, d.level = Small(v)),
    CHAR_PAIR_STAT(1021, "HP", hp, maxHp),
    CHAR_PAIR_STAT(1022, "MP", mp, maxMp),
    CHAR_PAIR_STAT(1030, "SP", statC, maxStatC),
    CHAR_PAIR_STAT(1023, "力量", strength, maxStrength),
    CHAR_PAIR_STAT(1024, "體質", statE, maxStatE),
    CHAR_PAIR_STAT(1025, "速度", speed, maxSpeed),
    CHAR_PAIR_STAT(1026, "精神", statG, maxStatG),
    CHAR_NUMBER(1042, 9, "經驗值", d.exp, d.exp = v),
    // An enemy fights with the first of its attack and defence pairs: the page sets both, as it
    // does for the other stats (a party member's are worked out from strength and gear).
    CHAR_NUMBER(1027, 9, "攻擊", d.maxAttack, d.attack = d.maxAttack = v),
    CHAR_NUMBER(1028, 9, "防禦", d.maxDefence, d.defence = d.maxDefence = v),
    CHAR_NUMBER(1029, 9, "數值J(遊戲未用)", d.maxStatJ, d.maxStatJ = v),
    CHAR_NUMBER(1043, 9, "道具A數值", d.charLinks[0], d.charLinks[0] = uint16_t(v)),
    CHAR_NUMBER(1046, 9, "道具B數值", d.charLinks[2], d.charLinks[2] = uint16_t(v)),
    CHAR_COMBO(1058, CHOICES_ITEMS, "武器", d.weapon, d.weapon = uint16_t(v)),
    CHAR_COMBO(1060, CHOICES_ITEMS, "頭", d.accessories[0], d.accessories[0] = uint16_t(v)),
    CHAR_COMBO(1061, CHOICES_ITEMS, "身體", d.accessories[1], d.accessories[1] = uint16_t(v)),
    CHAR_COMBO(1062, CHOICES_ITEMS, "手", d.accessories[2], d.accessories[2] = uint16_t(v)),
    CHAR_COMBO(1063, CHOICES_ITEMS, "腳", d.accessories[3], d.accessories[3] = uint16_t(v)),
    // A member wears it as jewellery; an enemy drops it when it falls.
    CHAR_COMBO(1068, CHOICES_ITEMS, "飾品/戰利品", d.armour, d.armour = uint16_t(v)),
    CHAR_COMBO(1064, CHOICES_ITEMS, "道具A", d.charLinks[1], d.charLinks[1] = uint16_t(v)),
    CHAR_COMBO(1065, CHOICES_ITEMS, "道具B", d.charLinks[3], d.charLinks[3] = uint16_t(v)),
    CHAR_CHECK(1008, "旗標1(遊戲未用)", 0),
    CHAR_CHECK(1009, "旗標2(遊戲未用)", 1),
    CHAR_CHECK(1010, "旗標3(遊戲未用)", 2),
    CHAR_RATE(1055, "比率1(遊戲未用)", 0),
    CHAR_RATE(1059, "比率2(遊戲未用)", 1),
    CHAR_RATE(1056, "比率3(遊戲未用)", 2),
    CHAR_RATE(1057, "比率4(遊戲未用)", 3),
    CHAR_RATE(1071, "比率5(遊戲未用)", 4),
    CHAR_RATE(1069, "比率6(遊戲未用)", 5),
    CHAR_RATE(1070, "比率7(遊戲未用)", 6),
    CHAR_RATE(1074, "比率8(遊戲未用)", 7),
    CHAR_RATE(1072, "比率9(遊戲未用)", 8),
    CHAR_RATE(1073, "比率10(遊戲未用)", 9),
    CHAR_RATE(1075, "比率11(遊戲未用)", 10),
    CHAR_RATE(1078, "比率12(遊戲未用)", 11),
    CHAR_RATE(1076, "比率13(遊戲未用)", 12),
    CHAR_RATE(1077, "比率14(遊戲未用)", 13),
    CHAR_TRAIT(1044, "特性1(遊戲未用)", 0),
    CHAR_TRAIT(1045, "特性2(遊戲未用)", 1),
    CHAR_TRAIT(1048, "特性3(遊戲未用)", 2),
    CHAR_TRAIT(1079, "特性4(遊戲未用)", 3),
    CHAR_TRAIT(1080, "特性5(遊戲未用)", 4),
    CHAR_TRAIT(1081, "同伴光環1", 5),
    CHAR_TRAIT(1082, "同伴光環2", 6),
    CHAR_TRAIT(1083, "同伴光環3", 7),
    {kCharMagicCombo, FORM_SLOT, CHOICES_MAGICS, 0, 0, "魔法", nullptr, nullptr, nullptr},
};
// Counts the entries from the array itself, so a control added to the table is picked up by the
// loops without another change.
const size_t kCharControlCount = sizeof kCharControls / sizeof kCharControls[0];

// Holds each combo box of kCharControls, the magic slot's included: 3 general choices, 8 items, 14
// rates and 1 slot. ClearCombos empties only the ids listed here, so a combo added to the table
// belongs here too.
const int kCharComboIds[26] = {1051, 1052, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064,
                               1065, 1066, 1068, 1069, 1070, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078};
// Listed in the order of `rates`, so entry i is the control of rates[i]: 1056 at position 2 edits
// rates[2].
const int kCharPercentIds[14] = {1055, 1059, 1056, 1057, 1071, 1069, 1070, 1074, 1072, 1073, 1075, 1078, 1076, 1077};

// Entries are laid out left to right in this order. In a pair the first number is the check box
// and the second the edit; the last argument is the index in effects or in the extra values.
const MAGIC_CONTROL kMagicControls[] = {
    MAGIC_TEXT(kMagicNameEdit, "名稱", name),
    MAGIC_COMBO(1051, CHOICES_COST, "消耗", magicChoiceA),
    MAGIC_NUMBER(1018, "消耗值", d.cost, d.cost = uint16_t(v)),
    MAGIC_COMBO(1052, CHOICES_TARGET, "對象", targets),
    MAGIC_COMBO(1067, CHOICES_PERCENT, "比率", magicRate),
    MAGIC_NUMBER(1028, "數值", d.magicNumber, d.magicNumber = uint8_t(v)),
    MAGIC_CHECK(1029, "原地施法", d.cast, d.cast = uint8_t(v)),
    MAGIC_COMBO(1065, CHOICES_STRIKE, "射出", delivery),
    MAGIC_COMBO(1068, CHOICES_KIND, "種類", kind),
    MAGIC_COMBO(1086, CHOICES_SCOPE, "使用", usage),
    MAGIC_TEXT(kMagicDescriptionEdit, "說明", description),
    MAGIC_TEXT(1021, "說明2", description2),
    MAGIC_CHECK(1023, "旗標1", d.magicSwitches[0], d.magicSwitches[0] = uint8_t(v)),
    MAGIC_CHECK(1024, "旗標2", d.magicSwitches[1], d.magicSwitches[1] = uint8_t(v)),
    MAGIC_CHECK(1025, "旗標3", d.magicSwitches[2], d.magicSwitches[2] = uint8_t(v)),
    MAGIC_CHECK(1026, "旗標4", d.magicSwitches[3], d.magicSwitches[3] = uint8_t(v)),
    MAGIC_VALUE(1008, 1033, "威力", 0),
    MAGIC_VALUE(1009, 1034, "數值1", 1),
    MAGIC_VALUE(1010, 1035, "數值2", 2),
    MAGIC_VALUE(1011, 1036, "數值3", 3),
    MAGIC_VALUE(1012, 1037, "數值4", 4),
    MAGIC_VALUE(1013, 1038, "數值5", 5),
    MAGIC_VALUE(1014, 1039, "數值6", 6),
    MAGIC_VALUE(1015, 1040, "數值7", 7),
    MAGIC_VALUE(1016, 1041, "數值8", 8),
    MAGIC_VALUE(1022, 1042, "數值9", 9),
    MAGIC_VALUE(1043, 1055, "恢復", 10),
    MAGIC_VALUE(1044, 1056, "數值11", 11),
    MAGIC_VALUE(1045, 1057, "數值12", 12),
    MAGIC_VALUE(1046, 1058, "數值13", 13),
    MAGIC_VALUE(1047, 1059, "數值14", 14),
    MAGIC_VALUE(1048, 1060, "速度加成", 15),
    MAGIC_VALUE(1049, 1061, "數值16", 16),
    MAGIC_VALUE(1050, 1062, "攻擊加成", 17),
    MAGIC_VALUE(1053, 1063, "防禦加成", 18),
    MAGIC_VALUE(1054, 1064, "數值19", 19),
    MAGIC_EXTRA(1070, 1076, "附加1", 0),
    MAGIC_EXTRA(1031, 1077, "附加2", 1),
    MAGIC_EXTRA(1069, 1078, "附加3", 2),
    MAGIC_EXTRA(1071, 1079, "附加4", 3),
    MAGIC_EXTRA(1072, 1080, "附加5", 4),
    MAGIC_EXTRA(1073, 1081, "附加6", 5),
    MAGIC_EXTRA(1074, 1082, "附加7", 6),
    MAGIC_EXTRA(1075, 1083, "附加8", 7),
    MAGIC_EXTRA(1084, 1085, "附加9", 8),
};
const size_t kMagicControlCount = sizeof kMagicControls / sizeof kMagicControls[0];

// Reads the k-th 32-bit number of magicBlock, lowest byte first, from bytes 4k to 4k+3. For k = 2
// the bytes 8 to 11 holding 44, 1, 0, 0 give 44 + 256 = 300. Going byte by byte makes the result
// independent of alignment and of the machine's byte order. An index outside 0..9 reads as 0.
uint32_t MagicExtra(const MAGIC_DATA& m, int k) {
  if (k < 0 || k >= 10) return 0;
  const uint8_t* p = m.magicBlock + 4 * k;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The inverse of MagicExtra, with the same byte order and range: 300 is written as 44, 1, 0, 0. An
// index outside 0..9 writes nothing.
void SetMagicExtra(MAGIC_DATA& m, int k, uint32_t v) {
  if (k < 0 || k >= 10) return;
  uint8_t* p = m.magicBlock + 4 * k;
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// An entry's position is the number stored in the record, so reordering or inserting entries
// changes what existing records mean. An unknown list id gives an empty list. `gd` is needed only
// for item and magic names; when it is null those entries carry just their numbers.
std::vector<std::string> FormChoices(const GAME_DATA* gd, int choices) {
  switch (choices) {
    case CHOICES_GROWTH:
      return {"無", "低速成長式", "平均成長式", "高速成長式", "減速成長式", "加速成長式", "S式成長式"};
    case CHOICES_NATURE: return {"無", "人", "神", "龍", "靈", "地", "火", "風", "冰"};
    case CHOICES_FORM: return {"平常", "1階", "2階"};
    case CHOICES_COST: return {"無", "HP", "MP", "SP", "AP"};
    case CHOICES_TARGET: return {"單人", "全體"};
    case CHOICES_STRIKE: return {"我方射出", "直接打中對方"};
    case CHOICES_KIND: return {"攻擊", "恢復", "輔助", "特技"};
    case CHOICES_SCOPE: return {"平常", "戰鬥"};
    case CHOICES_PERCENT: {
      std::vector<std::string> v;
      // Gives 11 entries, 0 to 100 in tens, so index 7 reads 70.
      for (int p = 0; p <= 100; p += 10) v.push_back(std::to_string(p) + " ％");
      return v;
    }
    case CHOICES_ITEMS:
    case CHOICES_MAGICS: {
      const bool items = choices == CHOICES_ITEMS;
      const int n = items ? kItemCount : kMagicCount;
      std::vector<std::string> v;
      v.reserve(size_t(n));
      // Entries without a name are listed too; leaving them out would shift the later ones and
      // break the rule that a combo's index is the id.
      for (int i = 0; i < n; ++i) {
        // A character's magic slot holding 0 is empty.
        const std::string name = !gd                ? std::string()
                                 : items           ? NameOf(gd->items, kItemCount, i)
                                 : i == 0          ? std::string("無")
                                                   : NameOf(gd->magics, kMagicCount, i);
        v.push_back(std::to_string(i) + ":" + name);
      }
      return v;
    }
    default: return {};
  }
}

// ---- form controls ---------------------------------------------------------------------------

CWnd* FormControls::Control(int id) const {
  // A control that is registered but not yet created, or already destroyed, counts as absent.
  // Showing and storing therefore touch only live windows.
  auto it = m_Controls.find(id);
  return it == m_Controls.end() || !it->second->IsWindow() ? nullptr : it->second.get();
}

CEdit* FormControls::Edit(int id) const {
  // The kind is tested before the cast, so an id that belongs to another sort of control gives
  // null instead of a wrongly typed pointer.
  CWnd* w = Control(id);
  return w && w->Kind() == CTL_EDIT ? static_cast<CEdit*>(w) : nullptr;
}

CComboBox* FormControls::Combo(int id) const {
  CWnd* w = Control(id);
  return w && w->Kind() == CTL_COMBO ? static_cast<CComboBox*>(w) : nullptr;
}

CButton* FormControls::Check(int id) const {
  CWnd* w = Control(id);
  return w && w->Kind() == CTL_CHECK ? static_cast<CButton*>(w) : nullptr;
}

// Only registers the edit; its window is made by Create. An id already taken returns null and
// leaves the first control in place. The map owns the edit, and the returned pointer lets
// AddControls set it up before Control() would find it.
CEdit* FormControls::AddEdit(int id, const std::string& label, int span) {
  if (m_Controls.count(id)) return nullptr;
  auto edit = std::make_unique<CEdit>();
  CEdit* e = edit.get();
  m_Controls[id] = std::move(edit);
  m_Order.push_back(Cell{id, 0, label, std::max(1, span)});
  return e;
}

void FormControls::AddCombo(int id, const std::string& label) {
  if (m_Controls.count(id)) return;
  m_Controls[id] = std::make_unique<CComboBox>();
  m_Order.push_back(Cell{id, 0, label});
}

// The -1 in the cell marks a check box standing alone with its own caption; 0 marks a control with
// a label beside it, and a positive number is the check box id of a pair.
void FormControls::AddCheck(int id, const std::string& caption) {
  if (m_Controls.count(id)) return;
  m_Controls[id] = std::make_unique<CButton>(CTL_CHECK);
  m_Order.push_back(Cell{id, -1, caption});
}

CEdit* FormControls::AddPair(int check, int edit, const std::string& caption) {
  // Both ids are tested before either control is made, so a clash never leaves half a pair behind.
  if (m_Controls.count(check) || m_Controls.count(edit)) return nullptr;
  m_Controls[check] = std::make_unique<CButton>(CTL_CHECK);
  auto made = std::make_unique<CEdit>();
  CEdit* e = made.get();
  m_Controls[edit] = std::move(made);
  m_Order.push_back(Cell{edit, check, caption});
  return e;
}

// Places the registered cells row by row and creates their windows as children of `parent`. With x
// and y 4, a cell width of 224 and a label width of 118, the second cell of the first row starts
// at 228, its edit at 346, and it ends at 446; the next row starts 26 lower.
void FormControls::Create(CWnd* parent, int x, int y, int columns, int cellWidth, int labelWidth) {
  m_Labels.clear();
  columns = std::max(1, columns);
  int col = 0, row = 0;
  for (const Cell& c : m_Order) {
    // A cell wider than the form is cut to the number of columns; it could not fit in any row
    // otherwise.
    const int span = std::min(c.span, columns);
    // A cell that does not fit in the rest of the row moves down whole: with 3 columns, a
    // two-column cell arriving at column 2 starts the next row and leaves a gap.
    if (col + span > columns) {
      col = 0;
      ++row;
    }
    const int left = x + col * cellWidth;
    const int top = y + row * kRowHeight;
    const int right = left + span * cellWidth - 6;
    col += span;
    // Follows the last row placed, so Bottom() is valid for the notes under the form only after
    // Create has run.
    m_Bottom = top + kRowHeight;
    if (c.check == -1) {  // a check box with its caption
      m_Controls[c.id]->Create(parent, c.id, RECT{left, top, right, top + 20}, c.label);
    } else if (c.check > 0) {  // a value pair: the check box carries the caption
      m_Controls[c.check]->Create(parent, c.check, RECT{left, top, left + labelWidth + 18, top + 20}, c.label);
      m_Controls[c.id]->Create(parent, c.id, RECT{left + labelWidth + 20, top, right, top + 22});
    } else {
      // Labels get no id of their own, so they are kept in m_Labels instead of the control map and
      // Control() never finds them.
      auto label = std::make_unique<CStatic>();
      label->Create(parent, -1, RECT{left, top + 3, left + labelWidth, top + 20}, c.label);
      m_Labels.push_back(std::move(label));
      m_Controls[c.id]->Create(parent, c.id, RECT{left + labelWidth, top, right, top + 22});
    }
  }
}

// ---- character page --------------------------------------------------------------------------

CharPage::CharPage() { AddControls(m_Controls, kCharControls, kCharControlCount); }

// Null without data, without a character table, or when the chosen number lies outside it. Callers
// test for this before they touch a field.
CHAR_DATA* CharPage::Current() const {
  if (!m_Data || !m_Data->characters) return nullptr;
  const int c = m_Data->curCharacter();
  return c >= 0 && c < kCharacterCount ? &m_Data->characters[c] : nullptr;
}

bool CharPage::OnInitDialog() {
  const RECT r = GetWindowRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The fields on the left, the slot list on the right.
  const int slotWidth = std::min(240, std::max(120, w / 4));
  // A width of 1000 gives a slot list of 240 (a quarter would be 250) and a form of 752, which
  // holds 3 columns of 224. A narrow page still gets one column.
  const int formWidth = std::max(200, w - slotWidth - 8);
  // The captions say what the game reads from each field: wide enough for the longest.
  m_Controls.Create(this, 4, 4, std::max(1, formWidth / 224), 224, 118);
  // The three lines stand one under another below the form, so their places can be worked out only
  // after m_Controls.Create has set the bottom.
  m_ModelLine.Create(this, -1, RECT{4, m_Controls.Bottom() + 3, 4 + formWidth, m_Controls.Bottom() + 21}, "");
  m_NameNote.Create(this, -1, RECT{4, m_Controls.Bottom() + 24, 4 + formWidth, m_Controls.Bottom() + 42}, "");
  m_EnemyNote.Create(this, -1, RECT{4, m_Controls.Bottom() + 45, 4 + formWidth, m_Controls.Bottom() + 81},
                     kEnemyFieldsNote);
  m_EnemyNote.SetWrapping(true);
  m_Slots.Bind(this, IDC_LIST, RECT{w - slotWidth - 2, 4, w - 2, std::max(40, h - 4)});
  m_Slots.SetOwner(0, false);
  // Must follow Create, because Edit() returns null until the windows exist. The same size is
  // handed to EditNumber when the text is stored.
  for (size_t i = 0; i < kCharControlCount; ++i)
    if (kCharControls[i].kind == FORM_NUMBER)
      if (CEdit* e = m_Controls.Edit(kCharControls[i].id)) e->SetLimitText(kCharControls[i].size);
  m_Filled = false;
  return true;
}

void CharPage::OnDestroy() {
  // The combos and slot rows are emptied while their windows still exist, before the base class
  // takes its turn.
  ClearCombos();
  ClearMagicSlots();
  RecordPage::OnDestroy();
}

void CharPage::ClearCombos() {
  if (!m_Filled) return;
  for (int id : kCharComboIds)
    if (CComboBox* c = m_Controls.Combo(id)) c->ResetContent();
  m_Filled = false;
}

// Starts from an empty list, so calling it again does not double the rows. m_SlotRows owns the
// entries and the list gets plain pointers to them.
void CharPage::FillMagicSlots() {
  ClearMagicSlots();
  if (!m_Slots.IsWindow()) return;
  for (int i = 0; i < kMagicListSize; ++i) {
    m_SlotRows.push_back(std::make_unique<ListEntry>(RowLabel(i, 2), std::string(), ROW_LABEL, std::string()));
    m_Slots.AddRow(m_SlotRows.back().get());
  }
  RelabelSlots();
}

void CharPage::ClearMagicSlots() {
  // The list is reset before m_SlotRows frees the entries, because it was given raw pointers to
  // them.
  if (m_Slots.IsWindow()) {
    m_Slots.SetCurSel(0);
    m_Slots.Reset();
  }
  m_SlotRows.clear();
}

void CharPage::SelectSlotRow(int n) {
  if (m_Slots.IsWindow()) m_Slots.SetCurSel(n);
}

void CharPage::RelabelSlots() {
  const CHAR_DATA* c = Current();
  // Bounded by the rows as well as by the slots, so it does nothing while the list is unfilled. An
  // id beyond the magic table shows an empty name.
  for (int i = 0; i < int(m_SlotRows.size()) && i < kMagicListSize; ++i)
    // Magic id 0 marks an empty slot.
    m_Slots.SetRowValue(i, c && m_Data && c->magicList[i] != 0 ? NameOf(m_Data->magics, kMagicCount, c->magicList[i])
                                                              : std::string());
}

void CharPage::ShowMagicSlot() {
  const CHAR_DATA* c = Current();
  const int slot = m_Data ? m_Data->curMagicSlot() : -1;
  // The combo's index is the magic id, so the slot's content selects its entry directly. Without a
  // character or a valid slot, -1 clears the selection.
  if (CComboBox* combo = m_Controls.Combo(kCharMagicCombo))
    combo->SetCurSel(c && slot >= 0 && slot < kMagicListSize ? c->magicList[slot] : -1);
  RelabelSlots();
}

void CharPage::Refresh() {
  if (!IsWindow() || !m_Data) return;
  CHAR_DATA* c = Current();
  // Each choice list is built once per refresh and shared by the combos that use it.
  std::map<int, std::vector<std::string>> lists;
  for (size_t i = 0; i < kCharControlCount; ++i) {
    const CHAR_CONTROL& k = kCharControls[i];
    const std::vector<std::string>* choices = nullptr;
    if (k.kind == FORM_COMBO || k.kind == FORM_SLOT) {
      // The 14 rate combos share one percent list and the 8 item combos one item list, so the long
      // item list is built once instead of eight times.
      auto it = lists.find(k.choices);
      if (it == lists.end()) it = lists.emplace(k.choices, FormChoices(m_Data, k.choices)).first;
      choices = &it->second;
    }
    // Only the entries are filled here; the selection depends on the current slot and is set by
    // ShowMagicSlot after the loop.
    if (k.kind == FORM_SLOT) {
      if (CComboBox* combo = m_Controls.Combo(k.id)) {
        combo->ResetContent();
        for (const std::string& e : *choices) combo->AddString(e);
      }
      continue;
    }
    if (c) {
      ShowControl(m_Controls, k, *c, choices);
    } else if (choices) {
      // With no valid character the combos still get their entries but no selection, while texts,
      // numbers and check boxes keep what they showed.
      FillCombo(m_Controls.Combo(k.id), *choices, -1);
    }
  }
  ShowMagicSlot();
  ShowBattleModel();
  if (c) ShowTextNote(m_NameNote, textplaces::Field::kCharacterName, FieldText(c->name), sizeof c->name - 1);
  RecordPage::Refresh();
}

// `missing` comes back true only when an enemy team fields the character and its file is absent,
// so an ordinary party member without a model is not shown in the warning colour.
void CharPage::ShowBattleModel() {
  if (!m_ModelLine.IsWindow() || !m_Data) return;
  bool missing = false;
  m_ModelLine.SetWindowText(BattleModelText(*m_Data, m_Data->curCharacter(), &missing));
  m_ModelLine.SetTextColour(missing ? 0xFFC00000u : 0xFF000000u);
  // Records that the file has just been looked for; RecheckBattleModel asks the same object
  // whether another look is due.
  m_ModelCheck.Looked();
}

// Keeps the line right when the model file appears or goes while the page is open. The disk is
// left alone while the line is off screen or no look is due.
void CharPage::RecheckBattleModel() {
  if (!m_ModelLine.IsShownOnScreen() || !m_Data) return;
  if (!m_ModelCheck.Due()) return;
  ShowBattleModel();
}

std::string BattleModelText(const GAME_DATA& gd, int id, bool* missing) {
  // Cleared first, so the early return for number 0 or a number outside the table also leaves a
  // definite answer. The caller may pass null.
  if (missing) *missing = false;
  if (id <= 0 || id >= kCharacterCount) return "戰鬥模型: 無(編號 0 不能當敵人)";
  const std::string file = EnemyModelFile(id);
  std::string path;
  // A path that cannot be joined counts as a missing file. strnlen keeps the read inside dataPath
  // even when the text fills the whole array with no closing zero.
  const bool there =
      qv::JoinDataName(std::string(gd.dataPath, strnlen(gd.dataPath, sizeof gd.dataPath)), file, &path) &&
      qv::FileExists(path);
  std::string text = "戰鬥模型: " + file;
  // The battle reads the file named by the character's number when a team fields it as an enemy;
  // a team whose enemy has no model is refused. A character no team fields (a party member) needs
  // no such file.
  int battle = 0, team = 0;
  const bool enemy = FindEnemyTeam(gd, id, &battle, &team);
  // The battle number is shown as it is and the team counted from 1: battle 3, team index 0 reads
  // as battle 03, team 1.
  if (!there && enemy) {
    char where[96];
    std::snprintf(where, sizeof where, " (檔案不存在, 戰鬥 %02d 的敵方隊伍 %d 無法開始)", battle, team + 1);
    text += where;
    if (missing) *missing = true;
  } else if (!there) {
    text += " (檔案不存在; 沒有敵方隊伍用到這個人物)";
  }
  // The scale the battle draws this number at: a model made for another scale fights too big or
  // too small.
  const float scale = EnemyModelScale(id);
  // The exact comparison is meant for the plain scale of 1, which a float holds exactly; any other
  // value is named, with %g writing 1.5 as 1.5 and 2 as 2.
  if (scale != 1.0f) {
    char note[64];
    std::snprintf(note, sizeof note, " 戰鬥中縮放為 %g 倍", static_cast<double>(scale));
    text += note;
  }
  return text;
}

void CharPage::OnCommand(int id, int code, CWnd*) {
  CHAR_DATA* c = Current();
  if (!c) return;
  // Handled before the table lookup, because the slot's entry has no getter or setter and
  // StoreControl stores nothing for it.
  if (id == kCharMagicCombo) {
    CComboBox* combo = m_Controls.Combo(id);
    const int slot = m_Data->curMagicSlot();
    // The slot number is checked before it indexes magicList, and an empty selection leaves the
    // slot's magic unchanged.
    if (code != CBN_SELCHANGE || !combo || combo->GetCurSel() < 0 || slot < 0 || slot >= kMagicListSize) return;
    c->magicList[slot] = uint16_t(combo->GetCurSel());
    RelabelSlots();
    return;
  }
  const CHAR_CONTROL* k = Find(kCharControls, kCharControlCount, id);
  if (!k || !StoreControl(m_Controls, *k, *c, id, code)) return;
  if (id == kCharNameEdit)
    ShowTextNote(m_NameNote, textplaces::Field::kCharacterName, FieldText(c->name), sizeof c->name - 1);
  // Sent after StoreControl has written the field, so whoever reads the name on this message finds
  // the new one.
  if (id == kCharNameEdit && GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, REC_CHARACTER, 0);
}

LRESULT CharPage::OnUserMessage(UINT message, WPARAM, LPARAM lParam) {
  // lParam is the chosen row and must name an existing one. The slot number is stored before
  // ShowMagicSlot, which reads it to choose what the combo shows.
  if (message == WM_LIST_SELECT && m_Data && lParam >= 0 && lParam < LPARAM(m_SlotRows.size())) {
    m_Data->curMagicSlot() = int32_t(lParam);
    ShowMagicSlot();
  }
  return 0;
}

// ---- magic page ------------------------------------------------------------------------------

MagicPage::MagicPage() { AddControls(m_Controls, kMagicControls, kMagicControlCount); }

// Follows the same rule as the character page: null unless the data, the magic table and a number
// inside it are all there.
MAGIC_DATA* MagicPage::Current() const {
  if (!m_Data || !m_Data->magics) return nullptr;
  const int m = m_Data->curMagic();
  return m >= 0 && m < kMagicCount ? &m_Data->magics[m] : nullptr;
}

bool MagicPage::OnInitDialog() {
  const RECT r = GetWindowRect();
  const int w = r.right - r.left;
  // A page 800 wide gives 792 / 200 = 3 columns; the label width is left to Create's default.
  m_Controls.Create(this, 4, 4, std::max(1, (w - 8) / 200), 200);
  m_NameNote.Create(this, -1, RECT{4, m_Controls.Bottom() + 3, w - 4, m_Controls.Bottom() + 21}, "");
  m_DescriptionNote.Create(this, -1, RECT{4, m_Controls.Bottom() + 24, w - 4, m_Controls.Bottom() + 42}, "");
  // Pairs are included here because their edits hold numbers too; the character table has none.
  for (size_t i = 0; i < kMagicControlCount; ++i)
    if (kMagicControls[i].kind == FORM_NUMBER || kMagicControls[i].kind == FORM_PAIR)
      if (CEdit* e = m_Controls.Edit(kMagicControls[i].id)) e->SetLimitText(kMagicControls[i].size);
  m_Filled = false;
  return true;
}

void MagicPage::OnDestroy() {
  ClearCombos();
  RecordPage::OnDestroy();
}

void MagicPage::ClearCombos() {
  if (!m_Filled) return;
  // These are the six combos of kMagicControls; a combo added to that table must be added here to
  // be emptied with the rest.
  for (int id : {1051, 1052, 1067, 1068, 1086, 1065})
    if (CComboBox* c = m_Controls.Combo(id)) c->ResetContent();
  m_Filled = false;
}

void MagicPage::Refresh() {
  if (!IsWindow() || !m_Data) return;
  MAGIC_DATA* m = Current();
  for (size_t i = 0; i < kMagicControlCount; ++i) {
    const MAGIC_CONTROL& k = kMagicControls[i];
    // Built afresh for each combo, which costs little as the lists used on this page are short and
    // fixed.
    const std::vector<std::string> choices = k.kind == FORM_COMBO ? FormChoices(m_Data, k.choices) : std::vector<std::string>();
    if (m) ShowControl(m_Controls, k, *m, k.kind == FORM_COMBO ? &choices : nullptr);
    else if (k.kind == FORM_COMBO) FillCombo(m_Controls.Combo(k.id), choices, -1);
  }
  ShowNotes();
  RecordPage::Refresh();
}

void MagicPage::ShowNotes() {
  const MAGIC_DATA* m = Current();
  // Without a valid magic the notes keep their last text.
  if (!m) return;
  ShowTextNote(m_NameNote, textplaces::Field::kMagicName, FieldText(m->name), sizeof m->name - 1);
  ShowTextNote(m_DescriptionNote, textplaces::Field::kMagicDescription, FieldText(m->description),
               sizeof m->description - 1);
}

void MagicPage::OnCommand(int id, int code, CWnd*) {
  MAGIC_DATA* m = Current();
  if (!m) return;
  const MAGIC_CONTROL* k = Find(kMagicControls, kMagicControlCount, id);
  if (!k || !StoreControl(m_Controls, *k, *m, id, code)) return;
  // The name and the first description are the two fields with a note, so only their edits renew
  // the notes.
  if (id == kMagicNameEdit || id == kMagicDescriptionEdit) ShowNotes();
  if (id == kMagicNameEdit && GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, REC_MAGIC, 0);
}
