/*
 * Edits one level-up table: a grid with the EXP of every level, and beside it the gains and magic
 * of a single level, generators that fill the table from a base and a range, and totals. Two
 * positions in the game data steer it, curLevelUp for the table and curLevel for the row. Field
 * changes arrive in OnCommand and go directly into the table; grid edits arrive in OnUserMessage,
 * which also moves curLevel and refreshes. Refresh only updates grid rows that exist, so FillGrid
 * has to make them first.
 */
#include <cstdio>

#include "data/party.h"
#include "editor/char_pages.h"
#include "editor/item_pages.h"
#include "editor/level_tables.h"

// The index is the gain kind and must agree with kLevelGainEdits, kLevelTotalEdits, kGainCaptions
// and the rows of LEVEL_DATA::gains; the seventh pair stands apart and is handled on its own. The
// texts are only what the edits start with, as generating reads what they hold at that moment.
const LEVEL_GENERATOR_CONTROL kLevelGenerators[7] = {
    {1043, "10", 1045, "10"},      // hp
    {1044, "10", 1048, "10"},      // mp
    {1055, "10", 1056, "10"},      // sp
    {1046, "3", 1050, "2"},        // attribute 1
    {1047, "2", 1051, "3"},        // attribute 2
    {1049, "2", 1054, "2"},        // speed
    {1031, "1000", 1032, "1000"},  // experience
};
// Position decides, not the id: the third gain uses 1022 and the fourth 1021, so sorting these
// numbers would swap two gains.
const int kLevelGainEdits[6] = {1019, 1020, 1022, 1021, 1023, 1024};
const int kLevelTotalEdits[6] = {1042, 1027, 1038, 1028, 1029, 1030};

namespace {

// The unnamed namespace keeps this apart from the function of the same name in the item page's
// source.
std::string Decimal(long long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld", v);
  return buf;
}

RECT At(int x, int y, int w) { return RECT{x, y, x + w, y + 20}; }

// The stats as the character page and the status screen name them.
const char* const kGainCaptions[6] = {"HP", "MP", "SP", "力量", "體質", "速度"};

// What the level-up does with row l of a table: it reaches level n (at most 99) from level n - 1,
// adds row n's gains and learns row n's magic, and then needs row n - 1's EXP for the next level.
std::string RowText(int l) {
  // Gains and EXP of one row belong to different moments. Row 5 gives its gains and magic on
  // reaching level 5, but its EXP is what a member at level 6 needs for level 7, hence l + 1 and l
  // + 2 below. The first row and the last two get their own wording because the level starts at 1
  // and stops at 99.
  char text[320];
  const std::string row = RowLabel(l, 2);
  if (l == 0) {
    std::snprintf(text, sizeof text, "第 %s 列: 等級至少 1, 這列的成長與魔法遊戲不用; 這列的經驗值是升上第 1 級後再升一級所需",
                  row.c_str());
  } else if (l < 98) {
    std::snprintf(text, sizeof text,
                  "第 %s 列: 升上第 %d 級時加上這列的成長、學會這列的魔法; 這列的經驗值是升上第 %d 級後, 再升到第 %d 級所需",
                  row.c_str(), l, l + 1, l + 2);
  } else if (l == 98) {
    // The general text would speak of level 100 here, which is never reached.
    std::snprintf(text, sizeof text,
                  "第 %s 列: 升上第 98 級時加上這列的成長、學會這列的魔法; 這列的經驗值是升上第 99 級後再升級所需 (等級停在 99)",
                  row.c_str());
  } else {
    // A member at level 99 still levels up without the number rising, and each time takes this
    // row's gains, magic and EXP.
    std::snprintf(text, sizeof text,
                  "第 %s 列: 升上第 99 級時 (停在 99 級後每次再升級也是) 加上這列的成長、學會這列的魔法; 這列的經驗值是停在 99 級後每次再升級所需",
                  row.c_str());
  }
  return text;
}

// Who levels up by table t (the table of party slot t) and whose first need after joining the party
// (a new game, the test-play set-up) is read from it (the table of the party record made then, at
// the row of the template's growth).
std::string TableText(const GAME_DATA& gd, int t) {
  // A negative slot means no party record uses the table, which settles the text at once.
  const int slot = PartyRecordSlot(t);
  if (slot < 0) return "遊戲不用這張表";
  // Only the first kPartySlots tables are read when levelling up. A later table belongs to another
  // record of some slot, and the note then names the table which that slot's member really levels
  // by.
  std::string text = t < kPartySlots ? "隊員" + std::to_string(t + 1) + " (" + PartySlotName(gd, t) +
                                           ") 升級時讀這張表的成長、魔法與經驗值"
                                     : "升級不讀這張表 (隊員" + std::to_string(slot + 1) + " 升級讀表 " +
                                           RowLabel(slot, 2) + ")";
  const int form = HeroFormOfRecord(t);
  const int tmpl = PartyRecordTemplate(t);
  // Added only when the table has a hero form and a valid template; template 0 does not count.
  // `growth` is only printed as a row number and indexes nothing here, so it needs no range check.
  if (form >= 0 && gd.characters && tmpl > 0 && tmpl < kCharacterCount) {
    const int growth = gd.characters[tmpl].growth;
    text += "; " + HeroFormName(gd, form) + " 加入隊伍時, 第一次升級所需經驗是這張表的第 " + RowLabel(growth, 2) +
            " 列 (人物 " + RowLabel(tmpl, 3) + " 的「成長」)";
  }
  return text;
}

}  // namespace

bool LevelPage::OnInitDialog() {
  m_Ctl.Clear();
  m_Filled = false;
  const RECT r = GetWindowRect();
  // A window no higher than 40 gives the grid a bottom of 400 instead of one derived from its
  // height.
  const int h = r.bottom - r.top;
  // The EXP grid on the left, the fields of the table and of its current level on the right.
  m_Grid.Bind(this, IDC_LIST, RECT{2, 2, 160, h > 40 ? h - 2 : 400});
  m_Grid.SetOwner(0, false);
  // The largest number has nine digits and fits both a signed 32-bit int and the uint32_t of the
  // EXP table.
  SetNumberField(&m_Grid.InPlaceEditObject(), 0, 999999999);
  const int x = 170;
  m_Ctl.AddLabel(this, At(x, 4, 60), "名稱");
  SetTextField(m_Ctl.AddEdit(this, IDC_LEVEL_NAME, At(x + 64, 4, 180)), sizeof(LEVEL_DATA::name));
  m_Ctl.AddLabel(this, At(x, 28, 60), "魔法");
  m_Ctl.AddCombo(this, IDC_LEVEL_MAGIC, At(x + 64, 28, 180));
  const char* heads[4] = {"本級", "基本", "範圍", "累計"};
  // The headings stand at x + 64, 124, 184 and 244, the same offsets as the four edits of each
  // gain row below.
  for (int c = 0; c < 4; ++c) m_Ctl.AddLabel(this, At(x + 64 + c * 60, 56, 56), heads[c]);
  for (int k = 0; k < 6; ++k) {
    const int y = 80 + k * 24;
    m_Ctl.AddLabel(this, At(x, y, 60), kGainCaptions[k]);
    // Gains are stored as bytes, so the range matches the cast in OnCommand.
    SetNumberField(m_Ctl.AddEdit(this, kLevelGainEdits[k], At(x + 64, y, 50)), 0, UINT8_MAX);
    CEdit* base = m_Ctl.AddEdit(this, kLevelGenerators[k].baseEdit, At(x + 124, y, 50));
    CEdit* range = m_Ctl.AddEdit(this, kLevelGenerators[k].rangeEdit, At(x + 184, y, 50));
    base->SetTextQuiet(kLevelGenerators[k].baseText);
    range->SetTextQuiet(kLevelGenerators[k].rangeText);
    SetNumberField(base, INT32_MIN, INT32_MAX);
    SetNumberField(range, INT32_MIN, INT32_MAX);
    // The sums over the first levels are shown, not typed.
    m_Ctl.AddEdit(this, kLevelTotalEdits[k], At(x + 244, y, 60))->SetReadOnly(true);
  }
  const LEVEL_GENERATOR_CONTROL& exp = kLevelGenerators[6];
  m_Ctl.AddLabel(this, At(x, 224, 60), "經驗值");
  // 224 is 80 + 6 * 24, the row after the six gains, with the pair under the base and range
  // columns.
  for (int id : {exp.baseEdit, exp.rangeEdit}) {
    CEdit* e = m_Ctl.AddEdit(this, id, At(id == exp.baseEdit ? x + 124 : x + 184, 224, 50));
    e->SetTextQuiet(id == exp.baseEdit ? exp.baseText : exp.rangeText);
    SetNumberField(e, INT32_MIN, INT32_MAX);
  }
  m_Ctl.AddLabel(this, At(x, 252, 60), "起始");
  CComboBox* start = m_Ctl.AddCombo(this, IDC_LEVEL_START, At(x + 64, 252, 100));
  // Entry 0 is level 1, so the selection index is one less than the level shown.
  for (int l = 1; l <= 99; ++l) start->AddString("第 " + Decimal(l) + " 級");
  start->SetCurSel(0);
  m_Ctl.AddButton(this, IDC_LEVEL_GEN_GAINS, At(x, 276, 110), "產生屬性");
  m_Ctl.AddButton(this, IDC_LEVEL_GEN_EXP, At(x + 120, 276, 110), "產生經驗值");
  m_Ctl.AddLabel(this, At(x, 304, 60), "累計等級");
  CComboBox* sum = m_Ctl.AddCombo(this, IDC_LEVEL_SUM, At(x + 64, 304, 100));
  // Nothing is selected at first, so the totals stay empty until a level is chosen.
  for (int l = 1; l <= 100; ++l) sum->AddString("等級: " + Decimal(l));
  // What the game does with the current row and with the table, under the fields.
  const int w = r.right - r.left;
  m_RowNote.Create(this, -1, RECT{x, 332, w - 4, 372}, "");
  m_TableNote.Create(this, -1, RECT{x, 376, w - 4, 416}, "");
  m_RowNote.SetWrapping(true);
  m_TableNote.SetWrapping(true);
  return true;
}

void LevelPage::OnDestroy() {
  ClearCombos();
  // The grid has to let go of its rows while both it and the entries still exist.
  ClearGrid();
  m_Grid.DestroyWindow();
  m_Ctl.Clear();
  RecordPage::OnDestroy();
}

void LevelPage::ClearCombos() {
  if (!m_Filled) return;
  // Refresh refills only the magic list. The start and total lists get their entries in
  // OnInitDialog, so after this call they stay empty until the page is built again.
  for (int id : {IDC_LEVEL_MAGIC, IDC_LEVEL_START, IDC_LEVEL_SUM})
    if (CComboBox* c = m_Ctl.Combo(id)) c->ResetContent();
  m_Filled = false;
}

LEVEL_DATA* LevelPage::Current() const {
  if (!m_Data || !m_Data->levelUps) return nullptr;
  const int t = m_Data->curLevelUp();
  return t >= 0 && t < kLevelUpCount ? &m_Data->levelUps[t] : nullptr;
}

// Gives -1 for a missing or out-of-range level. Callers then show blanks and store nothing, which
// keeps -1 from being used as an index.
int LevelPage::Level() const {
  if (!m_Data) return -1;
  const int l = m_Data->curLevel();
  return l >= 0 && l < kLevels ? l : -1;
}

// Returns the combo's index, not the level: choosing level 5 gives 4. Without a selection it is 0,
// the first entry.
int LevelPage::StartLevel() const {
  const CComboBox* c = m_Ctl.Combo(IDC_LEVEL_START);
  const int s = c ? c->GetCurSel() : 0;
  return s < 0 ? 0 : s;
}

// Rebuilds the grid with n rows; rows past kLevels, or all of them when there is no table, get an
// empty value. The grid is handed plain pointers to entries that m_GridRows owns, and these stay
// valid while the vector grows because only the unique_ptrs move.
void LevelPage::FillGrid(int n) {
  ClearGrid();
  if (!IsWindow() || !m_Data) return;
  const LEVEL_DATA* t = Current();
  for (int i = 0; i < n; ++i) {
    const std::string value = t && i < kLevels ? Decimal(t->expTable[i]) : std::string();
    m_GridRows.push_back(std::make_unique<ListEntry>(RowLabel(i, 2), value, ROW_EDIT, std::string()));
    m_Grid.AddRow(m_GridRows.back().get());
  }
}

void LevelPage::ClearGrid() {
  if (m_Grid.IsWindow()) {
    m_Grid.SetCurSel(0);
    // Must come before m_GridRows.clear(), or the grid would be left with pointers to freed
    // entries.
    m_Grid.Reset();
  }
  m_GridRows.clear();
}

void LevelPage::SelectGridRow(int n) { m_Grid.SetCurSel(n); }

void LevelPage::Refresh() {
  if (!m_Data || !IsWindow()) return;
  LEVEL_DATA* t = Current();
  if (!t) return;
  if (CEdit* e = m_Ctl.Edit(IDC_LEVEL_NAME)) e->SetTextQuiet(FieldText(t->name));
  // Bounded by both the table and the rows present, so this is harmless before FillGrid has run.
  for (int i = 0; i < kLevels && i < GridRows(); ++i) m_Grid.SetRowValue(i, Decimal(t->expTable[i]));
  const int l = Level();
  if (CComboBox* c = m_Ctl.Combo(IDC_LEVEL_MAGIC)) {
    // As the character page lists a magic slot: 0 learns nothing.
    c->ResetContent();
    for (const std::string& m : FormChoices(m_Data, CHOICES_MAGICS)) c->AddString(m);
    // The stored byte is the position in the list just filled; -1 selects nothing when there is no
    // current level.
    c->SetCurSel(l >= 0 ? t->magicAt[l] : -1);
  }
  for (int k = 0; k < kGainKinds; ++k)
    if (CEdit* e = m_Ctl.Edit(kLevelGainEdits[k])) e->SetTextQuiet(l >= 0 ? Decimal(t->gains[k][l]) : "");
  ShowNotes();
  RecordPage::Refresh();
}

void LevelPage::ShowNotes() {
  if (!m_Data || !m_RowNote.IsWindow()) return;
  const int l = Level();
  m_RowNote.SetWindowText(l >= 0 ? RowText(l) : std::string());
  m_TableNote.SetWindowText(Current() ? TableText(*m_Data, m_Data->curLevelUp()) : std::string());
}

// The leading :: on the call below reaches the free function; without it the name would find this
// member, which takes no arguments. All six rules are read from the edits first, then the table is
// changed, and Refresh brings the new numbers onto the page.
void LevelPage::GenerateGains() {
  LEVEL_DATA* t = Current();
  if (!t) return;
  GAIN_RULE rules[kGainKinds];
  for (int k = 0; k < kGainKinds; ++k) {
    const CEdit* b = m_Ctl.Edit(kLevelGenerators[k].baseEdit);
    const CEdit* r = m_Ctl.Edit(kLevelGenerators[k].rangeEdit);
    rules[k] = GAIN_RULE{b ? EditNumber(b->GetWindowText()) : 0, r ? EditNumber(r->GetWindowText()) : 1};
  }
  ::GenerateGains(*t, StartLevel(), rules);
  Refresh();
}

void LevelPage::GenerateExp() {
  LEVEL_DATA* t = Current();
  if (!t) return;
  const CEdit* b = m_Ctl.Edit(kLevelGenerators[6].baseEdit);
  const CEdit* r = m_Ctl.Edit(kLevelGenerators[6].rangeEdit);
  // EXP takes the single rule of the seventh pair and the same start level as the gains.
  const GAIN_RULE rule{b ? EditNumber(b->GetWindowText(), 99) : 0, r ? EditNumber(r->GetWindowText(), 99) : 1};
  ::GenerateExp(*t, StartLevel(), rule);
  Refresh();
}

void LevelPage::ShowGainTotals() {
  const LEVEL_DATA* t = Current();
  const CComboBox* c = m_Ctl.Combo(IDC_LEVEL_SUM);
  if (!t || !c || c->GetCurSel() < 0) return;
  // The index is turned into a count of levels: the entry for level 10 has index 9 and sums 10
  // levels.
  const std::array<int, kGainKinds> sums = GainTotals(*t, c->GetCurSel() + 1);
  for (int k = 0; k < kGainKinds; ++k)
    if (CEdit* e = m_Ctl.Edit(kLevelTotalEdits[k])) e->SetTextQuiet(Decimal(sums[size_t(k)]));
}

void LevelPage::OnCommand(int id, int code, CWnd*) {
  LEVEL_DATA* t = Current();
  if (!t) return;
  const int l = Level();
  if (code == BN_CLICKED) {
    if (id == IDC_LEVEL_GEN_GAINS) GenerateGains();
    else if (id == IDC_LEVEL_GEN_EXP) GenerateExp();
  } else if (code == CBN_SELCHANGE) {
    // The start combo also ends up here but needs no action, as StartLevel reads it when something
    // is generated.
    const CComboBox* c = m_Ctl.Combo(id);
    if (!c || c->GetCurSel() < 0) return;
    if (id == IDC_LEVEL_MAGIC && l >= 0) t->magicAt[l] = uint8_t(c->GetCurSel());
    else if (id == IDC_LEVEL_SUM) ShowGainTotals();
  } else if (code == EN_CHANGE) {
    const CEdit* e = m_Ctl.Edit(id);
    if (!e) return;
    // The name belongs to the whole table, so it is stored even when no level is current.
    if (id == IDC_LEVEL_NAME) {
      StoreFieldText(t->name, sizeof t->name, e->GetWindowText());
      if (GetParent()) GetParent()->SendMessage(WM_NAME_CHANGED, REC_LEVEL_UP, 0);
      return;
    }
    // Edits of the generators match no gain id, so typing in them changes nothing until a button
    // is pressed.
    for (int k = 0; k < kGainKinds; ++k)
      if (kLevelGainEdits[k] == id && l >= 0) t->gains[k][l] = uint8_t(EditNumber(e->GetWindowText()));
  }
}

LRESULT LevelPage::OnUserMessage(UINT message, WPARAM, LPARAM lParam) {
  // Editing an EXP cell (also opening it) makes its level current and stores the number.
  if (message != WM_LIST_EDITED) return 0;
  LEVEL_DATA* t = Current();
  const int row = int(lParam);
  if (!t || row < 0 || row >= kLevels || row >= GridRows()) return 0;
  // Set before Refresh, so that the gains, the magic and the notes change to the row being edited.
  // m_Data cannot be null here, since Current() found a table.
  m_Data->curLevel() = row;
  // The cell's own text (as opening it reports it) stores nothing: viewing never rewrites a value.
  const std::string text = m_Grid.GetRowValue(row);
  // The comparison matters for numbers beyond the cell's limit: a stored 4000000000 exceeds the
  // 999999999 the cell accepts, yet opening it leaves it unchanged.
  if (text != Decimal(t->expTable[row])) t->expTable[row] = uint32_t(EditNumber(text));
  Refresh();
  return 0;
}
