/*
 * Runs three list-and-form pages from tables that tie a control id to a record field.
 * CreateControls turns the table rows into controls, ShowFields copies a record into them, and
 * StoreField copies a changed control back. Choosing a list row arrives in OnUserMessage, goes to
 * OnRowChosen, which writes the index into the game data, and then Refresh reads that index back
 * to show the record. The index lives outside the page, so handlers check it through Current
 * before touching a table. The lists work on entries owned by the pages, so a list is reset before
 * its entries are freed.
 */
#include "editor/table_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ---- the field tables ----------------------------------------------------------------------

template <typename R>
constexpr FIELD_CONTROL<R> TextEdit(int id, const char* caption, int rows, size_t block, char* (*text)(R&)) {
  // A non-null text accessor is what marks a row as a text edit for ShowFields and StoreField. The
  // block is the size of the field's array and bounds both reading and storing. The values are
  // positional and must follow the member order of FIELD_CONTROL.
  return FIELD_CONTROL<R>{id, CTL_EDIT, block, text, nullptr, nullptr, 0, nullptr, caption, rows};
}
template <typename R>
constexpr FIELD_CONTROL<R> NumberEdit(int id, const char* caption, uint32_t mask, uint32_t (*get)(const R&),
                                      void (*set)(R&, uint32_t)) {
  // The null text accessor makes this a number. StoreField applies the mask before calling set, so
  // with 0xFF a typed 300 would be stored as 300 - 256 = 44.
  return FIELD_CONTROL<R>{id, CTL_EDIT, 0, nullptr, get, set, mask, nullptr, caption, 1};
}
template <typename R>
constexpr FIELD_CONTROL<R> Choice(int id, const char* caption, const char* choices, uint32_t (*get)(const R&),
                                  void (*set)(R&, uint32_t)) {
  // The mask stays 0 because StoreField passes a combo's entry index to set without masking it.
  return FIELD_CONTROL<R>{id, CTL_COMBO, 0, nullptr, get, set, 0, choices, caption, 1};
}

// The position of an entry is the value stored in the record, so reordering entries changes the
// meaning of existing data. The last entry needs its '|' too, since SplitChoices drops text that
// no '|' follows.
constexpr const char kStates[] = "觸發前|觸發中|觸發後|";
// Named as the command editor and the commands' texts name them.
constexpr const char kAchieved[] = "未完成|己完成|";
constexpr const char kHintStates[] = "關閉|開啟|己完成|";
constexpr const char kOpen[] = "關閉|開啟|";
// Eleven entries give stored values 0 to 10, so the field holds tenths: choosing "30 ％" stores 3,
// not 30.
constexpr const char kRates[] = "0 ％|10 ％|20 ％|30 ％|40 ％|50 ％|60 ％|70 ％|80 ％|90 ％|100 ％|";

// The row order is the layout order on the form. Id 1017 is the name, which OnCommand tests for to
// relabel the list, and the combos 1051 to 1055 are emptied by id in OnDestroy, so a changed id
// must be changed there as well.
const FIELD_CONTROL<MAIN_EVENT> kMainEventControls[] = {
    TextEdit<MAIN_EVENT>(1017, "名稱", 1, sizeof MAIN_EVENT::name, [](MAIN_EVENT& r) { return r.name; }),
    TextEdit<MAIN_EVENT>(1019, "劇情提示", 3, sizeof MAIN_EVENT::hintText, [](MAIN_EVENT& r) { return r.hintText; }),
    Choice<MAIN_EVENT>(
        1051, "狀態", kStates, [](const MAIN_EVENT& r) { return uint32_t(r.state); },
        [](MAIN_EVENT& r, uint32_t v) { r.state = uint8_t(v); }),
    NumberEdit<MAIN_EVENT>(
        1018, "編號(遊戲未用)", 0xFF, [](const MAIN_EVENT& r) { return uint32_t(r.eventNumber); },
        [](MAIN_EVENT& r, uint32_t v) { r.eventNumber = uint8_t(v); }),
    Choice<MAIN_EVENT>(
        1052, "觸發前", kAchieved, [](const MAIN_EVENT& r) { return uint32_t(r.subStates[0]); },
        [](MAIN_EVENT& r, uint32_t v) { r.subStates[0] = uint8_t(v); }),
    Choice<MAIN_EVENT>(
        1053, "觸發中", kAchieved, [](const MAIN_EVENT& r) { return uint32_t(r.subStates[1]); },
        [](MAIN_EVENT& r, uint32_t v) { r.subStates[1] = uint8_t(v); }),
    Choice<MAIN_EVENT>(
        1054, "觸發後", kAchieved, [](const MAIN_EVENT& r) { return uint32_t(r.subStates[2]); },
        [](MAIN_EVENT& r, uint32_t v) { r.subStates[2] = uint8_t(v); }),
    Choice<MAIN_EVENT>(
        1055, "提示狀態", kHintStates, [](const MAIN_EVENT& r) { return uint32_t(r.hintFlag); },
        [](MAIN_EVENT& r, uint32_t v) { r.hintFlag = uint8_t(v); }),
};

// The name must stay the first row: ShopPage::CreateControls splits the table after it to put the
// item combo in between.
const FIELD_CONTROL<SHOP_DATA> kShopControls[] = {
    TextEdit<SHOP_DATA>(1017, "商店名稱", 1, sizeof SHOP_DATA::name, [](SHOP_DATA& r) { return r.name; }),
    Choice<SHOP_DATA>(
        1052, "賣出比率", kRates, [](const SHOP_DATA& r) { return uint32_t(r.sellRate); },
        [](SHOP_DATA& r, uint32_t v) { r.sellRate = uint8_t(v); }),
};

// The history text keeps what its 200-byte block holds (199 bytes and the terminator).
const FIELD_CONTROL<HISTORY_DATA> kHistoryControls[] = {
    TextEdit<HISTORY_DATA>(1017, "標題", 1, sizeof HISTORY_DATA::title, [](HISTORY_DATA& r) { return r.title; }),
    TextEdit<HISTORY_DATA>(1018, "內容", 5, sizeof HISTORY_DATA::text, [](HISTORY_DATA& r) { return r.text; }),
    NumberEdit<HISTORY_DATA>(
        1020, "主事件(觸發後列出)", 0xFFFF, [](const HISTORY_DATA& r) { return uint32_t(r.historyNumber); },
        [](HISTORY_DATA& r, uint32_t v) { r.historyNumber = uint16_t(v); }),
    Choice<HISTORY_DATA>(
        1051, "狀態", kOpen, [](const HISTORY_DATA& r) { return uint32_t(r.open); },
        [](HISTORY_DATA& r, uint32_t v) { r.open = uint8_t(v); }),
};

// Cuts at each '|', so "關閉|開啟|" gives two entries. A null pointer gives an empty list.
std::vector<std::string> SplitChoices(const char* choices) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = choices; p && *p; ++p) {
    if (*p == '|') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  return out;
}

// Shows record `rec` in the page's controls without writing anything back: edits are set
// quietly, combos are refilled and select the stored value (none when it is outside them).
template <typename R>
void ShowFields(const TablePage& page, R& rec, std::span<const FIELD_CONTROL<R>> table) {
  for (const FIELD_CONTROL<R>& f : table) {
    if (f.kind == CTL_COMBO) {
      CComboBox* c = page.Combo(f.id);
      if (!c) continue;
      // Refresh comes here again for each record shown, so without this reset the entries would
      // pile up.
      c->ResetContent();
      for (const std::string& s : SplitChoices(f.choices)) c->AddString(s);
      c->SetCurSel(int(f.get(rec)));
    } else if (CEdit* e = page.Edit(f.id)) {
      // The block bounds the read to the field's own array.
      if (f.text) e->SetTextQuiet(FieldText(f.text(rec), f.block));
      else e->SetTextQuiet(std::to_string(f.get(rec)));
    }
  }
}

// Stores the control's value into its field when the notification is one of its changes. Returns
// the entry handled (null: none).
template <typename R>
const FIELD_CONTROL<R>* StoreField(const TablePage& page, R& rec, std::span<const FIELD_CONTROL<R>> table, int id,
                                   int code) {
  // The first row with the id decides the outcome, so ids must be unique within a table. Null
  // tells the caller that nothing was stored, which keeps a page from relabelling on unrelated
  // notifications.
  for (const FIELD_CONTROL<R>& f : table) {
    if (f.id != id) continue;
    if (f.kind == CTL_COMBO) {
      CComboBox* c = page.Combo(id);
      // A negative selection means no entry is chosen. Stored in a byte field, -1 would become
      // 255.
      if (code != CBN_SELCHANGE || !c || c->GetCurSel() < 0) return nullptr;
      f.set(rec, uint32_t(c->GetCurSel()));
      return &f;
    }
    CEdit* e = page.Edit(id);
    if (code != EN_CHANGE || !e) return nullptr;
    // The whole block size is passed, so a text longer than the field is kept within it.
    if (f.text) StoreFieldText(f.text(rec), f.block, e->GetWindowText());
    else f.set(rec, uint32_t(EditNumber(e->GetWindowText())) & f.mask);
    return &f;
  }
  return nullptr;
}

// Takes indexes straight from stored data, such as a shop's item number: a missing table or an
// index outside it gives an empty name instead of a bad read.
template <typename T>
std::string NameIn(const T* table, int count, int index) {
  if (!table || index < 0 || index >= count) return std::string();
  return FieldText(table[index].name);
}

// Height in pixels of one form row, including the 4-pixel gap below a control. A three-row edit
// takes 3 * 26 = 78 and is 74 high.
constexpr int kFormRow = 26;

}  // namespace

// The tables have static storage, so these spans stay valid for the whole run.
std::span<const FIELD_CONTROL<MAIN_EVENT>> MainEventControls() { return kMainEventControls; }
std::span<const FIELD_CONTROL<SHOP_DATA>> ShopControls() { return kShopControls; }
std::span<const FIELD_CONTROL<HISTORY_DATA>> HistoryControls() { return kHistoryControls; }


// ---- the page base -------------------------------------------------------------------------

TablePage::~TablePage() { m_Rows.clear(); }

// The list takes the left third of the page and the form the rest. Derived pages that add to this
// must call it first, because it binds the list and creates the controls.
bool TablePage::OnInitDialog() {
  const RECT r = GetWindowRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  m_List.Bind(this, IDC_LIST, RECT{2, 2, w / 3, h - 2});
  m_List.SetOwner(0, false);
  m_Filled = false;
  // The control objects outlive the page's window: OnDestroy leaves m_Controls alone, so a second
  // opening reuses them and must not add them again.
  if (m_Controls.empty()) CreateControls();
  // The form beside the list: a caption on the left, the control on the right; the windows are
  // made afresh with the page's window.
  const int left = w / 3 + 12;
  const int labelWidth = 150;
  // On a page 600 wide, left is 212 and the controls get 600 - 212 - 150 - 12 = 226. On a narrow
  // page the width stops shrinking at 120.
  const int width = std::max(120, w - left - labelWidth - 12);
  int y = 8;
  for (FORM_CONTROL& c : m_Controls) {
    const int rowHeight = kFormRow * c.rows;
    // A button carries its caption as its own text, so it gets no label and spans the caption
    // column as well.
    if (!c.caption.empty() && c.window->Kind() != CTL_BUTTON) {
      c.label->Create(this, 0, RECT{left, y + 3, left + labelWidth - 4, y + kFormRow - 4}, c.caption);
      c.window->Create(this, c.id, RECT{left + labelWidth, y, left + labelWidth + width, y + rowHeight - 4});
    } else {
      c.window->Create(this, c.id, RECT{left, y, left + labelWidth + width, y + rowHeight - 4}, c.caption);
    }
    // Starting at 8, a three-row control moves the next one to 8 + 78 = 86.
    y += rowHeight;
  }
  return true;
}

// The page keeps ownership and the returned pointer is for use only. It stays valid when the
// vector grows, because the control itself is on the heap. The window is made later, by the loop
// in OnInitDialog.
CWnd* TablePage::AddControl(std::unique_ptr<CWnd> control, int id, const std::string& caption, int rows) {
  m_Controls.push_back(FORM_CONTROL{std::move(control), std::make_unique<CStatic>(), id, caption, std::max(1, rows)});
  return m_Controls.back().window.get();
}

// Clear is virtual, so a shop page empties both of its lists here. Derived pages call this last,
// because they test m_Filled before emptying their combos.
void TablePage::OnDestroy() {
  Clear();
  m_Filled = false;
}

// The list was given raw pointers to the entries in m_Rows, so it is reset before they are freed.
void TablePage::Clear() {
  if (m_List.IsWindow()) {
    m_List.SetCurSel(0);
    m_List.Reset();
  }
  m_Rows.clear();
}

// Old rows go even when there is no window. The count is the smaller of n and the table size, so a
// large n cannot ask for records past the end.
void TablePage::Fill(int n) {
  Clear();
  if (!IsWindow()) return;
  for (int i = 0; i < n && i < m_Count; ++i) {
    m_Rows.push_back(std::make_unique<ListEntry>(RowLabel(i, 2), RecordName(i), ROW_LABEL, std::string()));
    m_List.AddRow(m_Rows.back().get());
  }
}

// The index comes from the game data and may be stale or negative. Callers treat -1 as no record
// and must test for it before indexing.
int TablePage::Current() const {
  const int32_t* cur = CurrentField();
  return cur && *cur >= 0 && *cur < m_Count ? *cur : -1;
}

// The current record can be valid while the list has fewer rows or none, hence the check.
void TablePage::RelabelRow(int row) {
  if (row >= 0 && row < Rows()) m_List.SetRowValue(row, RecordName(row));
}

// Call it after the new name is in the record, since the row's text is read back from there.
void TablePage::Renamed(int row) {
  RelabelRow(row);
  // The status bar names the record by its new name at once, as it named it when chosen.
  if (onRecordChosen) onRecordChosen();
}

CEdit* TablePage::Edit(int id) const {
  CWnd* w = GetDlgItem(id);
  // The kind is checked before the cast, so an id that belongs to another sort of control gives
  // null rather than a wrongly typed pointer.
  return w && w->Kind() == CTL_EDIT ? static_cast<CEdit*>(w) : nullptr;
}
CComboBox* TablePage::Combo(int id) const {
  CWnd* w = GetDlgItem(id);
  return w && w->Kind() == CTL_COMBO ? static_cast<CComboBox*>(w) : nullptr;
}
CButton* TablePage::Button(int id) const {
  CWnd* w = GetDlgItem(id);
  return w && (w->Kind() == CTL_BUTTON || w->Kind() == CTL_CHECK) ? static_cast<CButton*>(w) : nullptr;
}

void TablePage::OnRowChosen(uint32_t, int row) {
  if (row < 0 || row >= Rows()) return;
  // The index is written before Refresh, which finds the record to show through Current.
  if (int32_t* cur = CurrentField()) *cur = row;
  Refresh();
  if (onRecordChosen) onRecordChosen();
}

std::string TablePage::RecordStatus() const {
  const int c = Current();
  if (c < 0) return std::string();
  char text[160];
  // StatusFormat must take an int and then a string, in that order. A longer text is cut to 159
  // bytes.
  std::snprintf(text, sizeof text, StatusFormat(), c, RecordName(c).c_str());
  return text;
}

LRESULT TablePage::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // wParam is the number given to the list with SetOwner and lParam is the row. Nothing is passed
  // on without game data, so OnRowChosen overrides may use m_Data unchecked.
  if (message == WM_LIST_SELECT && m_Data) OnRowChosen(uint32_t(wParam), int(lParam));
  return 0;
}

// ---- main events ---------------------------------------------------------------------------

std::string MainEventPage::RecordName(int i) const {
  return m_Data ? NameIn(m_Data->mainEvents, kMainEventCount, i) : std::string();
}

void MainEventPage::CreateControls() {
  AddFields(MainEventControls());
  AddControl(std::make_unique<CComboBox>(), IDC_EVENT_BOXES, "引用事件");
  AddControl(std::make_unique<CButton>(), IDC_EVENT_INSERT, "插入");
  AddControl(std::make_unique<CButton>(), IDC_EVENT_DELETE, "刪除");
  AddControl(std::make_unique<CButton>(), IDC_EVENT_CLEAR, "清除狀態");
}

void MainEventPage::Refresh() {
  if (!m_Data || !m_Data->mainEvents) return;
  const int c = Current();
  if (c >= 0) ShowFields(*this, m_Data->mainEvents[c], MainEventControls());
  // Also runs with no current record: the marks in the list are still brought up to date.
  MarkReferences(c);
  RecordPage::Refresh();
}

// Scans the boxes of all scenes afresh, so marks and list follow any change made elsewhere. The
// caller must have checked m_Data.
void MainEventPage::MarkReferences(int c) {
  GAME_DATA& gd = *m_Data;
  // The scan below only sets marks, so the old ones are cleared first.
  if (gd.mainEventMarks) std::memset(gd.mainEventMarks, 0, kMainEventCount);
  for (auto& row : m_Rows) row->marked = 0;
  CComboBox* boxes = Combo(IDC_EVENT_BOXES);
  if (boxes) boxes->ResetContent();
  for (int s = 0; gd.scenes && s < kSceneCount; ++s) {
    const SCENE_DATA& scene = gd.scenes[s];
    if (!scene.boxes) continue;
    // The stored count is capped, so a larger value does not carry the loop past the per-scene
    // limit.
    const int count = std::min<int>(scene.boxCount, kBoxesPerScene);
    for (int b = 0; b < count; ++b) {
      const EVENT_BOX& box = scene.boxes[b];
      // A reference past the table names no main event: it is neither marked nor listed.
      if (box.boxType == BOX_EMPTY || box.mainEvent >= kMainEventCount) continue;
      const int m = box.mainEvent;
      if (gd.mainEventMarks) gd.mainEventMarks[m] = 1;
      // The list may hold fewer rows than there are main events.
      if (m < Rows()) m_Rows[size_t(m)]->marked = 1;
      if (m == c && boxes) {
        char text[256];
        std::snprintf(text, sizeof text, "場景(%d):%s - 事件(%d):%s", s, FieldText(scene.name).c_str(), b,
                      FieldText(box.name).c_str());
        boxes->AddString(text);
      }
    }
  }
  if (boxes) boxes->SetCurSel(0);
  // One repaint for all the marks.
  if (m_List.IsWindow()) m_List.Invalidate();
}

namespace {
// Terminates both texts even when the source is not. The two records must be different ones, since
// memcpy does not allow overlap.
void CopyMainEvent(MAIN_EVENT& to, const MAIN_EVENT& from) {
  std::memcpy(to.name, from.name, sizeof to.name);
  to.name[sizeof to.name - 1] = 0;
  std::memcpy(to.hintText, from.hintText, sizeof to.hintText);
  to.hintText[sizeof to.hintText - 1] = 0;
  to.state = from.state;
  std::memcpy(to.subStates, from.subStates, sizeof to.subStates);
  to.eventNumber = from.eventNumber;
  to.hintFlag = from.hintFlag;
}
}  // namespace

void MainEventPage::InsertMainEvent() {
  if (!m_Data || !m_Data->mainEvents) return;
  const int c = Current();
  if (c < 0) return;
  MAIN_EVENT* t = m_Data->mainEvents;
  // Works from the end down so that a record is read before it is overwritten. With record 2
  // current, 3 moves to 4 before 2 moves to 3. The last record drops out of the table.
  for (int k = kMainEventCount - 1; k > c; --k) CopyMainEvent(t[k], t[k - 1]);
  t[c] = MAIN_EVENT{};
  Refresh();
  // Refresh shows the current record's fields but leaves the names in the list alone, and all
  // names from the current row on have moved.
  RelabelAll();
}

void MainEventPage::DeleteMainEvent() {
  if (!m_Data || !m_Data->mainEvents) return;
  const int c = Current();
  if (c < 0) return;
  MAIN_EVENT* t = m_Data->mainEvents;
  // Works upward, the opposite of inserting, so a record is read before it is overwritten. It
  // stops one short because the last record has no successor.
  for (int k = c; k < kMainEventCount - 1; ++k) CopyMainEvent(t[k], t[k + 1]);
  Refresh();
  RelabelAll();
}

// Resets the progress of all main events and keeps their names, hint texts and numbers. No name
// changes, so the rows need no relabelling.
void MainEventPage::ClearMainEventStates() {
  if (!m_Data || !m_Data->mainEvents) return;
  for (int i = 0; i < kMainEventCount; ++i) {
    MAIN_EVENT& m = m_Data->mainEvents[i];
    m.state = 0;
    std::memset(m.subStates, 0, sizeof m.subStates);
    m.hintFlag = 0;
  }
  Refresh();
}

// Writes the names straight into the entries and repaints once, instead of going through the list
// row by row.
void MainEventPage::RelabelAll() {
  for (int i = 0; i < Rows(); ++i) m_Rows[size_t(i)]->value = RecordName(i);
  if (m_List.IsWindow()) m_List.Invalidate();
}

void MainEventPage::OnCommand(int id, int code, CWnd*) {
  if (!m_Data || !m_Data->mainEvents) return;
  // Buttons come before the check for a current record, because clearing the states works without
  // one; inserting and deleting check for themselves. Asking for a button by id keeps other
  // controls that send the same code out of this branch.
  if (code == BN_CLICKED && Button(id)) {
    if (id == IDC_EVENT_INSERT) InsertMainEvent();
    else if (id == IDC_EVENT_DELETE) DeleteMainEvent();
    else if (id == IDC_EVENT_CLEAR) ClearMainEventStates();
    return;
  }
  const int c = Current();
  if (c < 0) return;
  const FIELD_CONTROL<MAIN_EVENT>* f = StoreField(*this, m_Data->mainEvents[c], MainEventControls(), id, code);
  // Of these fields only the name appears in the list and the status bar.
  if (f && f->id == 1017) Renamed(c);
}

void MainEventPage::OnDestroy() {
  // Covers the five field combos and the reference list, 1056. It must run before the base call,
  // which resets m_Filled.
  if (m_Filled)
    for (int id = 1051; id <= 1056; ++id)
      if (CComboBox* c = Combo(id)) c->ResetContent();
  TablePage::OnDestroy();
}

// ---- shops ---------------------------------------------------------------------------------

std::string ShopPage::RecordName(int i) const { return m_Data ? NameIn(m_Data->shops, kShopCount, i) : std::string(); }

// Follows the current shop's slot to an item number and that to the item's name. A number outside
// the item table gives an empty name.
std::string ShopPage::SlotName(int slot) const {
  if (!m_Data || !m_Data->shops) return std::string();
  const int c = Current();
  if (c < 0 || slot < 0 || slot >= kShopStock) return std::string();
  return NameIn(m_Data->items, kItemCount, m_Data->shops[c].stock[slot]);
}

bool ShopPage::OnInitDialog() {
  TablePage::OnInitDialog();
  // The shops above, the current shop's item slots below.
  const RECT r = m_List.GetWindowRect();
  // With the list from 2 to 402, mid is 202: the shops get 2 to 200 and the slots 204 to 402.
  const int mid = (r.top + r.bottom) / 2;
  m_List.MoveWindow(RECT{r.left, r.top, r.right, mid - 2});
  m_SlotList.Bind(this, IDC_SLOT_LIST, RECT{r.left, mid + 2, r.right, r.bottom});
  m_List.SetOwner(0, false);
  // The owner number is how OnRowChosen tells a slot (1) from a shop (0).
  m_SlotList.SetOwner(1, false);
  return true;
}

// Controls are laid out in the order added: name, item, then the sell rate. The item combo is not
// a table row because its field depends on the current slot.
void ShopPage::CreateControls() {
  AddFields(std::span(ShopControls().data(), 1));
  AddControl(std::make_unique<CComboBox>(), IDC_SHOP_ITEM, "道具");
  AddFields(ShopControls().subspan(1));
}

// The base call reaches ShopPage::Clear through the virtual call, so the old slot rows are gone
// before new ones are added. The same n limits both lists.
void ShopPage::Fill(int n) {
  TablePage::Fill(n);
  if (!IsWindow()) return;
  for (int i = 0; i < n && i < kShopStock; ++i) {
    m_SlotRows.push_back(std::make_unique<ListEntry>(RowLabel(i, 2), SlotName(i), ROW_LABEL, std::string()));
    m_SlotList.AddRow(m_SlotRows.back().get());
  }
}

// As in the base, the slot list lets go of its entries before they are freed.
void ShopPage::Clear() {
  TablePage::Clear();
  if (m_SlotList.IsWindow()) {
    m_SlotList.SetCurSel(0);
    m_SlotList.Reset();
  }
  m_SlotRows.clear();
}

void ShopPage::Refresh() {
  if (!m_Data || !m_Data->shops) return;
  const int c = Current();
  if (c >= 0) {
    SHOP_DATA& shop = m_Data->shops[c];
    ShowFields(*this, shop, ShopControls());
    if (CComboBox* items = Combo(IDC_SHOP_ITEM)) {
      items->ResetContent();
      // All items are added, unnamed ones too, so that the entry index equals the item number that
      // OnCommand stores.
      for (int i = 0; i < kItemCount; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, "%d: %s", i, NameIn(m_Data->items, kItemCount, i).c_str());
        items->AddString(text);
      }
      const int k = m_Data->curShopSlot();
      // A slot index outside the stock selects nothing.
      items->SetCurSel(k >= 0 && k < kShopStock ? int(shop.stock[k]) : -1);
    }
  }
  // The slots are redrawn even with no current shop; SlotName then gives empty names.
  for (int i = 0; i < SlotRows(); ++i) m_SlotRows[size_t(i)]->value = SlotName(i);
  if (m_SlotList.IsWindow()) m_SlotList.Invalidate();
  RecordPage::Refresh();
}

void ShopPage::OnRowChosen(uint32_t owner, int row) {
  if (owner == 1) {
    if (row < 0 || row >= SlotRows()) return;
    // Choosing a slot leaves the current shop as it was, so the status bar is not told.
    m_Data->curShopSlot() = row;
    Refresh();
    return;
  }
  TablePage::OnRowChosen(owner, row);
}

void ShopPage::OnCommand(int id, int code, CWnd*) {
  if (!m_Data || !m_Data->shops) return;
  const int c = Current();
  if (c < 0) return;
  SHOP_DATA& shop = m_Data->shops[c];
  // Handled apart from StoreField, which does not know this id since it is not in the shop table.
  if (id == IDC_SHOP_ITEM) {
    CComboBox* items = Combo(id);
    const int k = m_Data->curShopSlot();
    // The slot index comes from the game data, so it is checked before it is used to write into
    // the stock.
    if (code != CBN_SELCHANGE || !items || items->GetCurSel() < 0 || k < 0 || k >= kShopStock) return;
    shop.stock[k] = uint16_t(items->GetCurSel());
    if (k < SlotRows()) m_SlotList.SetRowValue(k, SlotName(k));
    return;
  }
  const FIELD_CONTROL<SHOP_DATA>* f = StoreField(*this, shop, ShopControls(), id, code);
  if (f && f->id == 1017) Renamed(c);
}

void ShopPage::OnDestroy() {
  // 1051 is the item combo and 1052 the sell rate.
  if (m_Filled)
    for (int id : {1051, 1052})
      if (CComboBox* c = Combo(id)) c->ResetContent();
  TablePage::OnDestroy();
}

// ---- histories -----------------------------------------------------------------------------

std::string HistoryPage::RecordName(int i) const {
  // A history is named by its title field, so NameIn, which reads a name field, does not fit and
  // its checks are repeated here.
  if (!m_Data || !m_Data->histories || i < 0 || i >= kHistoryCount) return std::string();
  return FieldText(m_Data->histories[i].title);
}

void HistoryPage::CreateControls() { AddFields(HistoryControls()); }

void HistoryPage::Refresh() {
  if (!m_Data || !m_Data->histories) return;
  const int c = Current();
  // With no current record the controls keep what they showed.
  if (c >= 0) ShowFields(*this, m_Data->histories[c], HistoryControls());
  RecordPage::Refresh();
}

void HistoryPage::OnCommand(int id, int code, CWnd*) {
  if (!m_Data || !m_Data->histories) return;
  const int c = Current();
  if (c < 0) return;
  const FIELD_CONTROL<HISTORY_DATA>* f = StoreField(*this, m_Data->histories[c], HistoryControls(), id, code);
  // Id 1017 is the title, which the list and the status bar show; the other fields need no
  // relabelling.
  if (f && f->id == 1017) Renamed(c);
}

void HistoryPage::OnDestroy() {
  // The state combo is the only one on this page. It is emptied before the base call resets
  // m_Filled.
  if (m_Filled)
    if (CComboBox* c = Combo(1051)) c->ResetContent();
  TablePage::OnDestroy();
}
