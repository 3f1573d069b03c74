/*
 * Puts one item record on a form and writes each change straight back into it, with no apply step.
 * ItemPage::OnInitDialog creates the controls, Refresh copies the current record into them, and
 * OnCommand sorts notifications by kind and control id and stores the new value. ItemTabControls
 * owns the fields and finds them again by id, while the table of 30 value controls drives layout,
 * display and storing alike, so a row changed there changes all three. The icon line is worked out
 * from the archive on disk, not from the record, and is looked at again while the page is visible.
 */
#include "editor/item_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quorvex.h"
#include "editor/text_notes.h"
#include "screens/screens.h"
#include "win32/clock.h"
#include "win32/paths.h"

// ---- the pages' own controls ---------------------------------------------------------------

CEdit* ItemTabControls::AddEdit(CWnd* parent, int id, const RECT& r, size_t limit) {
  // The vector owns the control, and the returned pointer is only borrowed: it holds until
  // Clear(). Growth of the vector moves the unique_ptrs but not the controls, so earlier pointers
  // stay valid. A limit of 0 leaves the edit's own limit alone.
  auto c = std::make_unique<CEdit>();
  c->Create(parent, id, r);
  if (limit > 0) c->SetLimitText(limit);
  CEdit* p = c.get();
  m_Controls.push_back(std::move(c));
  return p;
}

CButton* ItemTabControls::AddCheck(CWnd* parent, int id, const RECT& r, const std::string& caption) {
  auto c = std::make_unique<CButton>(CTL_CHECK);
  c->Create(parent, id, r, caption);
  CButton* p = c.get();
  m_Controls.push_back(std::move(c));
  return p;
}

CButton* ItemTabControls::AddButton(CWnd* parent, int id, const RECT& r, const std::string& caption) {
  auto c = std::make_unique<CButton>();
  c->Create(parent, id, r, caption);
  CButton* p = c.get();
  m_Controls.push_back(std::move(c));
  return p;
}

CComboBox* ItemTabControls::AddCombo(CWnd* parent, int id, const RECT& r) {
  auto c = std::make_unique<CComboBox>();
  c->Create(parent, id, r);
  CComboBox* p = c.get();
  m_Controls.push_back(std::move(c));
  return p;
}

void ItemTabControls::AddLabel(CWnd* parent, const RECT& r, const std::string& caption) {
  auto c = std::make_unique<CStatic>();
  // Labels share the id -1 and are CStatic, so Edit, Button and Combo do not return them; nothing
  // needs to look them up later.
  c->Create(parent, -1, r, caption);
  m_Controls.push_back(std::move(c));
}

// Linear search for the first live control that has both the id and the type. A control of another
// type does not end the search, and a null result is normal: OnCommand uses it to drop
// notifications that do not belong to the expected kind of control.
template <typename T>
T* ItemTabControls::Find(int id) const {
  for (const auto& c : m_Controls)
    if (c->IsWindow() && c->GetDlgCtrlID() == id)
      if (T* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

CEdit* ItemTabControls::Edit(int id) const { return Find<CEdit>(id); }
CButton* ItemTabControls::Button(int id) const { return Find<CButton>(id); }
CComboBox* ItemTabControls::Combo(int id) const { return Find<CComboBox>(id); }


namespace {

std::string Decimal(long long v) {
  // The longest value, -9223372036854775808, takes 20 characters and the terminator, so 24 bytes
  // hold any long long.
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", v);
  return buf;
}

// Empties the list before adding, because Refresh calls this for every record shown and the texts
// would otherwise pile up. `sel` is the value as stored in the record, which may lie outside the
// list.
void FillCombo(CComboBox* c, std::initializer_list<const char*> texts, int sel) {
  if (!c) return;
  c->ResetContent();
  for (const char* t : texts) c->AddString(t);
  c->SelectStored(sel);
}

void ShowText(CEdit* e, const std::string& text) {
  if (e) e->SetTextQuiet(text);
}

// Rows and columns of a page's form.
RECT Cell(int col, int row, int width = 1) {
  // Columns are 96 apart and rows 24, with a margin of 4; a cell leaves 6 free at its right and 4
  // below. Cell(1, 0, 2) gives left 100, top 4, right 286, bottom 24.
  const int x = 4 + col * 96, y = 4 + row * 24;
  return RECT{x, y, x + width * 96 - 6, y + 20};
}

template <typename T>
std::string NameIn(const T* table, int count, int index) {
  // A missing table or an index outside it gives an empty name, so callers need no range check of
  // their own.
  if (!table || index < 0 || index >= count) return std::string();
  return FieldText(table[index].name);
}

}  // namespace

// ---- item page -----------------------------------------------------------------------------

const ITEM_VALUE_CONTROL kItemValueControls[30] = {
    {0, 1059, 1061, ITEM_EDIT_PAIR, "HP恢復"},
    {1, 1060, 1062, ITEM_EDIT_PAIR, "MP恢復"},
    {2, 1067, 1073, ITEM_PERCENT_PAIR, "戰鬥復活/解除異常"},
    {3, 1070, 1068, ITEM_PERCENT_PAIR, "選單復活HP"},
    {10, 1013, 1033, ITEM_EDIT_PAIR, "武器攻擊"},
    {11, 1014, 1034, ITEM_EDIT_PAIR, "武器防禦"},
    {12, 1015, 1035, ITEM_EDIT_PAIR, "武器第3值(商店比較)"},
    {13, 1016, 1036, ITEM_EDIT_PAIR, "武器速度"},
    {14, 1020, 0, ITEM_FLAG, "旗標14(遊戲未用)"},
    {15, 1021, 0, ITEM_FLAG, "旗標15(遊戲未用)"},
    {16, 1022, 0, ITEM_FLAG, "旗標16(遊戲未用)"},
    {17, 1023, 0, ITEM_FLAG, "旗標17(遊戲未用)"},
    {18, 1024, 1037, ITEM_EDIT_PAIR, "數值18(遊戲未用)"},
    {19, 1025, 1038, ITEM_EDIT_PAIR, "數值19(遊戲未用)"},
    {20, 1026, 1039, ITEM_EDIT_PAIR, "裝備攻擊"},
    {21, 1027, 1040, ITEM_EDIT_PAIR, "裝備防禦"},
    {22, 1028, 1041, ITEM_EDIT_PAIR, "裝備第3值(商店比較)"},
    {23, 1029, 1042, ITEM_EDIT_PAIR, "裝備速度"},
    {24, 1030, 0, ITEM_FLAG, "旗標24(遊戲未用)"},
    {25, 1031, 0, ITEM_FLAG, "旗標25(遊戲未用)"},
    {4, 1032, 1046, ITEM_EDIT_PAIR, "最大HP"},
    {5, 1043, 1047, ITEM_EDIT_PAIR, "最大MP"},
    {6, 1044, 1048, ITEM_EDIT_PAIR, "最大力量"},
    {7, 1045, 1049, ITEM_EDIT_PAIR, "數值7(遊戲未用)"},
    {8, 1050, 1055, ITEM_EDIT_PAIR, "行動值"},
    {9, 1054, 1056, ITEM_EDIT_PAIR, "數值9(遊戲未用)"},
    {26, 1057, 1058, ITEM_EDIT_PAIR, "數值26(遊戲未用)"},
    {27, 1063, 0, ITEM_FLAG, "旗標27(遊戲未用)"},
    {28, 1064, 0, ITEM_FLAG, "旗標28(遊戲未用)"},
    {29, 1069, 0, ITEM_FLAG, "旗標29(遊戲未用)"},
};

namespace {
// The position of a text in these four lists is the number stored in the record, since OnCommand
// writes the combo's selection index: the second category is stored as 1. Reordering or inserting
// texts would change the meaning of existing data; new ones can only go at the end.
const std::initializer_list<const char*> kCategories = {"恢復類", "裝備類", "劇情類", "其它類"};
const std::initializer_list<const char*> kUses = {"無", "平常", "戰鬥", "劇情"};
const std::initializer_list<const char*> kEquipSlots = {"武器", "頭部", "身體", "手部", "腳部", "首飾", "其它"};
const std::initializer_list<const char*> kTargets = {"單人", "全體"};
// The four field combos and the two percent partners (1068 and 1073) of the value table.
// ClearCombos empties just these, so a combo added to the page needs its id here too.
constexpr int kItemCombos[] = {1051, 1052, 1068, 1071, 1072, 1073};

// The eleven entries run in steps of ten, and the record holds the entry's index, not the
// percentage: a stored 3 selects "30 ％".
void FillPercents(CComboBox* c, int sel) {
  if (!c) return;
  c->ResetContent();
  for (int p = 0; p <= 100; p += 10) c->AddString(Decimal(p) + " ％");
  c->SelectStored(sel);
}
}  // namespace

bool ItemPage::OnInitDialog() {
  // Starting from an empty set keeps a second initialisation from adding each control twice. The
  // combos stay empty here; Refresh fills them.
  m_Ctl.Clear();
  m_Filled = false;
  m_Ctl.AddLabel(this, Cell(0, 0), "名稱");
  SetTextField(m_Ctl.AddEdit(this, IDC_ITEM_NAME, Cell(1, 0, 2)), sizeof(ITEM_DATA::name));
  m_Ctl.AddLabel(this, Cell(3, 0), "類別");
  m_Ctl.AddCombo(this, IDC_ITEM_CATEGORY, Cell(4, 0));
  m_Ctl.AddLabel(this, Cell(0, 1), "用途");
  m_Ctl.AddCombo(this, IDC_ITEM_USE, Cell(1, 1));
  m_Ctl.AddLabel(this, Cell(2, 1), "價格");
  // The range matches the uint16_t that OnCommand stores, here and for the item number below.
  SetNumberField(m_Ctl.AddEdit(this, IDC_ITEM_PRICE, Cell(3, 1)), 0, UINT16_MAX);
  m_Ctl.AddLabel(this, Cell(0, 2), "裝備位置");
  m_Ctl.AddCombo(this, IDC_ITEM_EQUIP, Cell(1, 2));
  m_Ctl.AddLabel(this, Cell(2, 2), "對象");
  m_Ctl.AddCombo(this, IDC_ITEM_TARGETS, Cell(3, 2));
  m_Ctl.AddLabel(this, Cell(0, 3, 2), "編號(遊戲未用)");
  SetNumberField(m_Ctl.AddEdit(this, IDC_ITEM_NUMBER, Cell(2, 3)), 0, UINT16_MAX);
  m_Ctl.AddLabel(this, Cell(0, 4), "說明");
  SetTextField(m_Ctl.AddEdit(this, IDC_ITEM_DESCRIPTION, Cell(1, 4, 4)), sizeof(ITEM_DATA::description));
  // Under the values, across the page: where the game shows the name and the description cut,
  // each note in two lines where it takes them.
  RECT note = Cell(0, 21, 9);
  // The values end in row 20, so row 21 is the first free one. The first note runs from 508 to
  // 552, and the second, shifted by 48, from 556 to 600.
  note.bottom += 24;
  m_NameNote.Create(this, -1, note, "");
  note.top += 48;
  note.bottom += 48;
  m_DescriptionNote.Create(this, -1, note, "");
  m_NameNote.SetWrapping(true);
  m_DescriptionNote.SetWrapping(true);
  // Switch k lets the member of party slot k wear the item (the equipment screen, and the shop's
  // comparison for the first three); the party has four slots, so the fifth is not read.
  for (int i = 0; i < 5; ++i)
    m_Ctl.AddCheck(this, IDC_ITEM_FLAG0 + i, Cell(i, 5, i == 4 ? 2 : 1),
                   i < 4 ? "隊員" + Decimal(i + 1) + "可裝" : std::string("開關5(遊戲未用)"));
  // Beside the number: the icon the game shows for the item.
  m_IconLine.Create(this, -1, Cell(3, 3, 3), "");
  // The values in two columns of pairs, each caption two cells wide.
  for (int i = 0; i < 30; ++i) {
    const ITEM_VALUE_CONTROL& v = kItemValueControls[i];
    // `i` is the place on the page, while v.value is the index into the record; the two differ
    // from the fifth entry on. A pair takes three cells, so entry 0 lands in column 0 of row 6,
    // entry 1 in column 3 of the same row, and entry 29 in column 3 of row 20.
    const int col = (i % 2) * 3, row = 6 + i / 2;
    m_Ctl.AddCheck(this, v.check, Cell(col, row, 2), v.caption);
    if (v.form == ITEM_EDIT_PAIR) SetNumberField(m_Ctl.AddEdit(this, v.partner, Cell(col + 2, row)), INT32_MIN, INT32_MAX);
    else if (v.form == ITEM_PERCENT_PAIR) m_Ctl.AddCombo(this, v.partner, Cell(col + 2, row));
  }
  return true;
}

void ItemPage::OnDestroy() {
  // Has to come before Clear(), as ClearCombos finds the combos through m_Ctl.
  ClearCombos();
  m_Ctl.Clear();
  RecordPage::OnDestroy();
}

void ItemPage::ClearCombos() {
  if (!m_Filled) return;
  for (int id : kItemCombos)
    if (CComboBox* c = m_Ctl.Combo(id)) c->ResetContent();
  m_Filled = false;
}

// Looks the record up anew on each call, so a change of the current item takes effect at once. The
// result points into the game data itself and writes through it are final; null means no data or
// an index out of range, and callers then do nothing.
ITEM_DATA* ItemPage::Current() const {
  if (!m_Data || !m_Data->items) return nullptr;
  const int i = m_Data->curItem();
  return i >= 0 && i < kItemCount ? &m_Data->items[i] : nullptr;
}

void ItemPage::Refresh() {
  if (!m_Data || !IsWindow()) return;
  const ITEM_DATA* it = Current();
  if (!it) return;
  // Showing never writes back: every text goes in quietly and no value is corrected.
  ShowText(m_Ctl.Edit(IDC_ITEM_NAME), FieldText(it->name));
  FillCombo(m_Ctl.Combo(IDC_ITEM_CATEGORY), kCategories, it->category);
  FillCombo(m_Ctl.Combo(IDC_ITEM_USE), kUses, it->usage);
  ShowText(m_Ctl.Edit(IDC_ITEM_PRICE), Decimal(it->price));
  FillCombo(m_Ctl.Combo(IDC_ITEM_EQUIP), kEquipSlots, it->equipSlot);
  FillCombo(m_Ctl.Combo(IDC_ITEM_TARGETS), kTargets, it->targets);
  ShowText(m_Ctl.Edit(IDC_ITEM_NUMBER), Decimal(it->itemNumber));
  ShowText(m_Ctl.Edit(IDC_ITEM_DESCRIPTION), FieldText(it->description));
  ShowTextNote(m_NameNote, textplaces::Field::kItemName, FieldText(it->name), sizeof it->name - 1);
  ShowTextNote(m_DescriptionNote, textplaces::Field::kItemDescription, FieldText(it->description),
               sizeof it->description - 1);
  // Any non-zero switch shows as on. A stored 5 stays 5 until the box is clicked, when OnCommand
  // writes 0 or 1.
  for (int i = 0; i < 5; ++i)
    if (CButton* b = m_Ctl.Button(IDC_ITEM_FLAG0 + i)) b->SetCheck(it->itemSwitches[i] ? BST_CHECKED : BST_UNCHECKED);
  for (const ITEM_VALUE_CONTROL& v : kItemValueControls) {
    const int32_t value = it->values[v.value];
    // A pair is on for any non-zero value, so negative numbers show as they are.
    CButton* check = m_Ctl.Button(v.check);
    if (check) check->SetCheck(value != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (v.form == ITEM_EDIT_PAIR) ShowText(m_Ctl.Edit(v.partner), Decimal(value));
    else if (v.form == ITEM_PERCENT_PAIR) FillPercents(m_Ctl.Combo(v.partner), value);
  }
  ShowIcon();
  RecordPage::Refresh();
}

void ItemPage::ShowIcon() {
  if (!m_IconLine.IsWindow() || !m_Data) return;
  bool missing = false;
  m_IconLine.SetWindowText(ItemIconText(*m_Data, m_Data->curItem(), &missing));
  m_IconLine.SetTextColour(missing ? 0xFFC00000u : 0xFF000000u);
  // Colour and tip are set in both cases, so the mark of a previously shown item does not stay on
  // the next one.
  m_IconLine.SetTip(missing ? "遊戲中這個道具不顯示圖示 (道具清單, 商店)" : std::string());
  m_IconCheck.Looked();
}

void ItemPage::RecheckIcon() {
  // Called by the frames, so the cheap tests come first: a hidden page never touches the archive,
  // and a visible one only when the check is due. ShowIcon notes the time of each look, so a
  // Refresh puts the next recheck off as well.
  if (!m_IconLine.IsShownOnScreen() || !m_Data) return;
  if (!m_IconCheck.Due()) return;
  ShowIcon();
}

std::string ItemIconText(const GAME_DATA& gd, int id, bool* missing) {
  // Cleared before the early return, so item 0 and numbers out of range are reported without being
  // marked as missing.
  if (missing) *missing = false;
  // Number 0 stands for no item: nothing holds it, nothing shows its icon.
  if (id <= 0 || id >= kItemCount) return "圖示: 無(編號 0 不是道具)";
  char entry[32];
  ItemIconName(id, entry, sizeof entry);
  std::string archive;
  // The length is bounded by the array, since a path that fills dataPath need not be terminated.
  if (!qv::JoinDataName(std::string(gd.dataPath, strnlen(gd.dataPath, sizeof gd.dataPath)), "icon.abs", &archive))
    archive.clear();
  const FILE_CHECK whole = QUORVEX::CheckABS(archive.c_str());
  // The entry is looked up only in a whole archive; otherwise `found` takes over the archive's own
  // state, which makes `missing` true for either kind of failure. That is also why `whole` is
  // tested first below: with a damaged archive both hold FILE_DAMAGED, and testing `found` first
  // would blame the entry.
  const FILE_CHECK found = whole == FILE_WHOLE ? QUORVEX::CheckABSEntry(archive.c_str(), entry) : whole;
  if (missing) *missing = found != FILE_WHOLE;
  if (whole == FILE_MISSING) return std::string("圖示: ") + entry + " (找不到 icon.abs)";
  if (whole == FILE_DAMAGED) return std::string("圖示: ") + entry + " (icon.abs 已損壞)";
  if (found == FILE_MISSING) return std::string("圖示: icon.abs 沒有 ") + entry;
  if (found == FILE_DAMAGED) return std::string("圖示: icon.abs 的 ") + entry + " 已損壞";
  return std::string("圖示: icon.abs 的 ") + entry;
}

// Works out one value from its controls. An unchecked box stores 0 whatever its partner shows, so
// a number typed beside an unchecked box is not kept until the box is checked. Unchecking leaves
// the partner's text alone, and checking again before the next Refresh brings the number back. A
// checked pair whose number is 0 shows as unchecked at the next Refresh.
void ItemPage::StoreValue(const ITEM_VALUE_CONTROL& v) {
  ITEM_DATA* it = Current();
  CButton* check = m_Ctl.Button(v.check);
  if (!it || !check) return;
  int32_t value = 0;
  if (v.form == ITEM_FLAG) {
    value = check->GetCheck() == BST_CHECKED ? 1 : 0;
  } else if (check->GetCheck() == BST_CHECKED) {
    if (v.form == ITEM_EDIT_PAIR) {
      if (CEdit* e = m_Ctl.Edit(v.partner)) value = EditNumber(e->GetWindowText());
    } else if (CComboBox* c = m_Ctl.Combo(v.partner)) {
      // With no entry chosen the pair stands for the value the combo shows.
      value = c->GetCurSel() >= 0 ? c->GetCurSel() : c->HasUnlisted() ? int32_t(c->Unlisted()) : 0;
    }
  }
  it->values[v.value] = value;
}

void ItemPage::OnCommand(int id, int code, CWnd*) {
  ITEM_DATA* it = Current();
  if (!it) return;
  // The three kinds of notification follow one pattern: the page's single fields are matched by id
  // first, and what is left is looked up in the value table.
  if (code == EN_CHANGE) {
    CEdit* e = m_Ctl.Edit(id);
    if (!e) return;
    const std::string text = e->GetWindowText();
    switch (id) {
      case IDC_ITEM_NAME:
        // Stored before the parent is told: SendMessage returns only after the parent has handled
        // it, so a parent that reads the record finds the new name.
        StoreFieldText(it->name, sizeof it->name, text);
        ShowTextNote(m_NameNote, textplaces::Field::kItemName, text, sizeof it->name - 1);
        if (GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, REC_ITEM, 0);
        return;
      case IDC_ITEM_PRICE: it->price = uint16_t(EditNumber(text)); return;
      case IDC_ITEM_NUMBER: it->itemNumber = uint16_t(EditNumber(text)); return;
      case IDC_ITEM_DESCRIPTION:
        StoreFieldText(it->description, sizeof it->description, text);
        ShowTextNote(m_DescriptionNote, textplaces::Field::kItemDescription, text, sizeof it->description - 1);
        return;
      default: break;
    }
    // The test of the form also keeps out the flags, whose partner is 0 and names no control.
    for (const ITEM_VALUE_CONTROL& v : kItemValueControls)
      if (v.form == ITEM_EDIT_PAIR && v.partner == id) StoreValue(v);
  } else if (code == CBN_SELCHANGE) {
    CComboBox* c = m_Ctl.Combo(id);
    // With nothing selected the record stays as it is, so a stored value that has no entry in the
    // list survives.
    if (!c || c->GetCurSel() < 0) return;
    const uint8_t sel = uint8_t(c->GetCurSel());
    switch (id) {
      case IDC_ITEM_CATEGORY: it->category = sel; return;
      case IDC_ITEM_USE: it->usage = sel; return;
      case IDC_ITEM_EQUIP: it->equipSlot = sel; return;
      case IDC_ITEM_TARGETS: it->targets = sel; return;
      default: break;
    }
    for (const ITEM_VALUE_CONTROL& v : kItemValueControls)
      if (v.form == ITEM_PERCENT_PAIR && v.partner == id) StoreValue(v);
  } else if (code == BN_CLICKED) {
    CButton* b = m_Ctl.Button(id);
    if (!b) return;
    // The ids follow each other, so 1010 is itemSwitches[2].
    if (id >= IDC_ITEM_FLAG0 && id < IDC_ITEM_FLAG0 + 5) {
      it->itemSwitches[id - IDC_ITEM_FLAG0] = b->GetCheck() == BST_CHECKED ? 1 : 0;
      return;
    }
    // Matches every form: clicking a pair's box stores its partner's number or 0, clicking a flag
    // stores 1 or 0.
    for (const ITEM_VALUE_CONTROL& v : kItemValueControls)
      if (v.check == id) StoreValue(v);
  }
}

// ---- the lists -----------------------------------------------------------------------------

std::string ItemList::RecordName(int i) const { return m_Data ? NameIn(m_Data->items, kItemCount, i) : ""; }
// m_Data is tested here because the table pointer is read through it; NameIn sees to the table and
// the index.
std::string LevelList::RecordName(int i) const { return m_Data ? NameIn(m_Data->levelUps, kLevelUpCount, i) : ""; }
