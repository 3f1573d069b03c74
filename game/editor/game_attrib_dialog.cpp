#include "editor/game_attrib_dialog.h"

#include <algorithm>
#include <cstdio>

#include "data/party.h"
#include "editor/char_pages.h"
#include "editor/record_list.h"
#include "editor/table_pages.h"
#include "mfc/afxdlgs.h"
#include "runtime/event_common.h"

namespace {

// The party slots in their order; OK copies the templates of a filled slot into its records.
const PARTY_SLOT_CONTROL kSlotTable[] = {
    {1008, 1051, {{4, 2}, {5, 3}, {0, 0}}, 3},
    {1009, 1052, {{8, 6}, {1, 0}, {0, 0}}, 2},
    {1010, 1053, {{2, 0}, {0, 0}, {0, 0}}, 1},
    {1011, 1054, {{6, 12}, {7, 14}, {3, 0}}, 3},
};

const ADD_ROW_CONTROL kAddRowTable[] = {{1055, 1018}, {1056, 1020}, {1057, 1021}, {1059, 1030}, {1069, 1031}};

// The stats: each edit shows one field and OK writes it (the maximum-bound stats to both the
// current value and its maximum).
const STAT_CONTROL kStatTable[GameAttribDialog::kStatCount] = {
    {1022, [](const CHAR_DATA& c) { return int32_t(c.level); }, [](CHAR_DATA& c, int32_t v) { c.level = uint8_t(v); }},
    {1023, [](const CHAR_DATA& c) { return c.hp; }, [](CHAR_DATA& c, int32_t v) { c.hp = v; }},
    {1033, [](const CHAR_DATA& c) { return c.maxHp; }, [](CHAR_DATA& c, int32_t v) { c.maxHp = v; }},
    {1024, [](const CHAR_DATA& c) { return c.mp; }, [](CHAR_DATA& c, int32_t v) { c.mp = v; }},
    {1034, [](const CHAR_DATA& c) { return c.maxMp; }, [](CHAR_DATA& c, int32_t v) { c.maxMp = v; }},
    {1025, [](const CHAR_DATA& c) { return c.maxStrength; },
     [](CHAR_DATA& c, int32_t v) { c.strength = c.maxStrength = v; }},
    {1026, [](const CHAR_DATA& c) { return c.maxStatE; }, [](CHAR_DATA& c, int32_t v) { c.statE = c.maxStatE = v; }},
    {1027, [](const CHAR_DATA& c) { return c.maxSpeed; }, [](CHAR_DATA& c, int32_t v) { c.speed = c.maxSpeed = v; }},
    {1028, [](const CHAR_DATA& c) { return c.maxStatG; }, [](CHAR_DATA& c, int32_t v) { c.statG = c.maxStatG = v; }},
    {1042, [](const CHAR_DATA& c) { return c.exp; }, [](CHAR_DATA& c, int32_t v) { c.exp = v; }},
    {1032, [](const CHAR_DATA& c) { return c.maxStatJ; }, [](CHAR_DATA& c, int32_t v) { c.maxStatJ = v; }},
};

const char* const kStatCaptions[] = {"等級", "HP", "HP上限", "MP", "MP上限", "力量", "體質", "速度", "精神", "經驗", "其他"};

template <typename T>
std::string NameIn(const T* table, int count, int index) {
  if (!table || index < 0 || index >= count) return std::string();
  return FieldText(table[index].name);
}

std::string Numbered(const char* format, int i, const std::string& name) {
  char text[96];
  std::snprintf(text, sizeof text, format, i, name.c_str());
  return text;
}

// The members of the hero forms, slot by slot and each slot's forms in their order.
std::vector<SETUP_MEMBER> MakeMembers() {
  std::vector<SETUP_MEMBER> members;
  for (int entry = 0; entry < kHeroForms; ++entry) {
    HERO_FORM f;
    if (HeroFormEntry(entry, &f))
      members.push_back(SETUP_MEMBER{f.slot, f.form, PartyFormRecord(uint32_t(f.slot), f.form), entry});
  }
  std::stable_sort(members.begin(), members.end(), [](const SETUP_MEMBER& a, const SETUP_MEMBER& b) {
    return a.slot != b.slot ? a.slot < b.slot : a.form < b.form;
  });
  return members;
}

// The form a filled slot's own record holds after OK: its template's, copied again.
uint8_t FormAfterOk(const GAME_DATA& gd, int slot) {
  const int t = PartySlotTemplate(slot);
  return gd.characters && t > 0 && t < kCharacterCount ? gd.characters[t].form : 0;
}

// "隊員1 藍龍騎士 1階": the slot as its check box names it, the member as the form command names it,
// and the form as the character page names it where the slot has more than one.
std::string MemberLabel(const GAME_DATA& gd, const SETUP_MEMBER& m) {
  std::string label = Numbered("隊員%d %s", m.slot + 1, HeroFormName(gd, m.heroForm));
  int forms = 0;
  for (const SETUP_MEMBER& o : SetupMembers()) forms += o.slot == m.slot ? 1 : 0;
  const std::vector<std::string> names = FormChoices(&gd, CHOICES_FORM);
  if (forms > 1 && m.form < names.size()) label += " " + names[m.form];
  return label;
}

}  // namespace

const char kRemoveItemQuestion[] = "     要刪除此道具嗎?  ";

std::span<const PARTY_SLOT_CONTROL> PartySlotControls() { return kSlotTable; }
std::span<const ADD_ROW_CONTROL> AddRowControls() { return kAddRowTable; }
std::span<const STAT_CONTROL> StatControls() { return kStatTable; }
std::span<const SETUP_MEMBER> SetupMembers() {
  static const std::vector<SETUP_MEMBER> members = MakeMembers();
  return members;
}

GameAttribDialog::GameAttribDialog() = default;
GameAttribDialog::~GameAttribDialog() { m_Controls.clear(); }

void GameAttribDialog::Add(std::unique_ptr<CWnd> w, int id, const RECT& r, const std::string& caption) {
  w->Create(this, id, r, caption);
  m_Controls.push_back(std::move(w));
}

bool GameAttribDialog::OnInitDialog() {
  m_Filled = false;
  // A tool window over the 3-D view: it covers what lies under it, and its caption bar names it
  // (its close button, like Esc, is the Cancel).
  m_Style |= WS_POPUP | WS_CAPTION;
  m_Controls.clear();
  auto label = [&](int x, int y, int w, const std::string& text) {
    Add(std::make_unique<CStatic>(), 0, RECT{x, y + 3, x + w, y + 21}, text);
  };
  // The party slots.
  int y = 10;
  for (size_t k = 0; k < std::size(kSlotTable); ++k, y += 26) {
    Add(std::make_unique<CButton>(CTL_CHECK), kSlotTable[k].check, RECT{10, y, 90, y + 22},
        Numbered("隊員%d%s", int(k) + 1, ""));
    Add(std::make_unique<CComboBox>(), kSlotTable[k].combo, RECT{94, y, 300, y + 22});
  }
  // The money and the add rows.
  y += 8;
  label(10, y, 80, "金錢");
  Add(std::make_unique<CEdit>(), IDC_MONEY, RECT{94, y, 200, y + 22});
  SetNumberField(Edit(IDC_MONEY), 0, evt::kMoneyCap);
  y += 34;
  label(10, y, 200, "加入道具 / 數量");
  y += 24;
  for (const ADD_ROW_CONTROL& row : kAddRowTable) {
    Add(std::make_unique<CComboBox>(), row.combo, RECT{10, y, 240, y + 22});
    Add(std::make_unique<CEdit>(), row.quantity, RECT{246, y, 300, y + 22});
    SetNumberField(Edit(row.quantity), 0, 999999999);
    y += 26;
  }
  // The inventory.
  label(320, 10, 120, "道具欄");
  m_Inventory.Create(this, IDC_INVENTORY, RECT{320, 34, 520, 300});
  label(320, 306, 60, "數量");
  Add(std::make_unique<CEdit>(), IDC_ITEM_QUANTITY, RECT{384, 306, 450, 328});
  SetNumberField(Edit(IDC_ITEM_QUANTITY), 0, 999999999);
  Add(std::make_unique<CButton>(), IDC_REMOVE_ITEM, RECT{456, 306, 520, 328}, "刪除");
  // The stats of the members, with the line saying what becomes of the chosen one.
  label(540, 10, 60, "人物");
  Add(std::make_unique<CComboBox>(), IDC_STAT_RECORD, RECT{604, 10, 810, 32});
  m_MemberNote.Create(this, -1, RECT{540, 36, 810, 72}, "");
  m_MemberNote.SetWrapping(true);
  y = 78;
  for (size_t i = 0; i < std::size(kStatTable); ++i, y += 26) {
    label(540, y, 60, kStatCaptions[i]);
    Add(std::make_unique<CEdit>(), kStatTable[i].id, RECT{604, y, 720, y + 22});
    // The level takes two digits, as on the character page; the other stats their 32 bits.
    if (i == 0) SetNumberField(Edit(kStatTable[i].id), 0, 99);
    else SetNumberField(Edit(kStatTable[i].id), INT32_MIN, INT32_MAX);
  }
  Add(std::make_unique<CButton>(), IDC_ATTRIB_OK, RECT{604, y + 10, 680, y + 34}, "確定");
  Add(std::make_unique<CButton>(), IDC_ATTRIB_CANCEL, RECT{690, y + 10, 766, y + 34}, "取消");
  return true;
}

void GameAttribDialog::OnDestroy() {
  if (m_Filled) {
    for (const PARTY_SLOT_CONTROL& s : kSlotTable)
      if (CComboBox* c = Combo(s.combo)) c->ResetContent();
    for (const ADD_ROW_CONTROL& row : kAddRowTable)
      if (CComboBox* c = Combo(row.combo)) c->ResetContent();
    if (CComboBox* c = Combo(IDC_STAT_RECORD)) c->ResetContent();
    m_Filled = false;
  }
  m_Inventory.ResetContent();
}

CEdit* GameAttribDialog::Edit(int id) const {
  CWnd* w = GetDlgItem(id);
  return w && w->Kind() == CTL_EDIT ? static_cast<CEdit*>(w) : nullptr;
}
CComboBox* GameAttribDialog::Combo(int id) const {
  CWnd* w = GetDlgItem(id);
  return w && w->Kind() == CTL_COMBO ? static_cast<CComboBox*>(w) : nullptr;
}
CButton* GameAttribDialog::Button(int id) const {
  CWnd* w = GetDlgItem(id);
  return w && (w->Kind() == CTL_BUTTON || w->Kind() == CTL_CHECK) ? static_cast<CButton*>(w) : nullptr;
}

int GameAttribDialog::SlotOfEntry(int entry) const {
  if (entry < 0 || entry >= m_Inventory.GetCount()) return -1;
  const int slot = int(m_Inventory.GetItemData(entry));
  return slot >= 0 && slot < kInventorySlots ? slot : -1;
}

void GameAttribDialog::Fill() {
  if (!IsWindow() || !m_Data) return;
  GAME_DATA& gd = *m_Data;
  // 1-2. The party slots and the templates they show.
  for (size_t k = 0; k < std::size(kSlotTable); ++k) {
    if (CButton* b = Button(kSlotTable[k].check)) b->SetCheck(gd.partyIds[k] != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (CComboBox* c = Combo(kSlotTable[k].combo)) {
      c->ResetContent();
      for (int i = 0; i < kCharacterCount; ++i) c->AddString(Numbered("%d:%s", i, NameIn(gd.characters, kCharacterCount, i)));
      c->SetCurSel(gd.partyIds[k]);
    }
  }
  // 3. The money, shown without being written back.
  if (CEdit* e = Edit(IDC_MONEY)) e->SetTextQuiet(std::to_string(gd.money));
  // 4. Fresh add rows: no item chosen and no count (the counts typed the last time are gone).
  for (const ADD_ROW_CONTROL& row : kAddRowTable) {
    if (CComboBox* c = Combo(row.combo)) {
      c->ResetContent();
      for (int i = 0; i < kItemCount; ++i) c->AddString(Numbered("%d:%s", i, NameIn(gd.items, kItemCount, i)));
      c->SetCurSel(0);
    }
    if (CEdit* q = Edit(row.quantity)) q->SetTextQuiet(std::string());
  }
  // 5. The member choice: none chosen, so the stat edits show nothing; nothing typed yet.
  if (CComboBox* c = Combo(IDC_STAT_RECORD)) {
    c->ResetContent();
    c->AddString("無");
    for (const SETUP_MEMBER& m : SetupMembers()) c->AddString(MemberLabel(gd, m));
    c->SetCurSel(0);
  }
  m_Entered.fill(std::nullopt);
  ShowPartyStats();
  // 6. The inventory: one entry per slot below the count, each remembering its slot.
  m_Inventory.ResetContent();
  if (CEdit* e = Edit(IDC_ITEM_QUANTITY)) e->SetTextQuiet(std::string());
  const int count = std::clamp(gd.inventoryCount, 0, kInventorySlots);
  m_InventoryEnabled = count >= 1;
  for (int i = 0; m_InventoryEnabled && gd.inventoryIds && i < count; ++i) {
    const int entry = m_Inventory.AddString(NameIn(gd.items, kItemCount, gd.inventoryIds[i]));
    m_Inventory.SetItemData(entry, uintptr_t(i));
  }
  m_Filled = true;
}

bool GameAttribDialog::SlotTicked(int slot) const {
  if (slot < 0 || slot >= int(std::size(kSlotTable))) return false;
  const CButton* b = Button(kSlotTable[slot].check);
  return b && b->GetCheck() == BST_CHECKED;
}

const SETUP_MEMBER* GameAttribDialog::ChosenMember() const {
  const CComboBox* c = Combo(IDC_STAT_RECORD);
  const int r = c ? c->GetCurSel() : -1;
  const std::span<const SETUP_MEMBER> members = SetupMembers();
  return r >= 1 && size_t(r) <= members.size() ? &members[size_t(r - 1)] : nullptr;
}

void GameAttribDialog::ShowPartyStats() {
  if (!m_Data) return;
  const GAME_DATA& gd = *m_Data;
  const SETUP_MEMBER* m = ChosenMember();
  const bool shown = m && gd.party && SlotTicked(m->slot);
  std::string note;
  if (m && !shown) {
    note = "隊員" + std::to_string(m->slot + 1) + " 沒有勾選: 確定後不在隊伍中, 不能設定";
  } else if (m) {
    std::optional<std::array<std::optional<int32_t>, kStatCount>>& entered = m_Entered[size_t(m->record)];
    if (!entered) {
      // A member in the party shows its record; one that joins with this OK shows its template,
      // which OK copies into the record.
      const int t = PartyRecordTemplate(m->record);
      const CHAR_DATA& from = gd.partyIds[m->slot] != 0 || !gd.characters || t <= 0 ? gd.party[m->record]
                                                                                    : gd.characters[t];
      entered.emplace();
      for (size_t i = 0; i < kStatCount; ++i) (*entered)[i] = kStatTable[i].shown(from);
    }
    note = PartyFormRecord(uint32_t(m->slot), FormAfterOk(gd, m->slot)) == m->record
               ? "確定後, 狀態畫面與戰鬥顯示的就是這些數值"
               : "這個形態要在遊戲中以「設定主角階級」換上後才顯示";
  }
  for (size_t i = 0; i < kStatCount; ++i) {
    CEdit* e = Edit(kStatTable[i].id);
    if (!e) continue;
    const std::optional<int32_t> v = shown ? (*m_Entered[size_t(m->record)])[i] : std::nullopt;
    e->SetTextQuiet(v ? std::to_string(*v) : std::string());
    // Only a member OK puts into the party takes numbers.
    e->SetReadOnly(!shown);
  }
  if (m_MemberNote.IsWindow()) m_MemberNote.SetWindowText(note);
}

void GameAttribDialog::DeleteInventoryItem() {
  if (!m_Data || !m_InventoryEnabled || !m_Data->inventoryIds || !m_Data->inventoryQty) return;
  const int entry = m_Inventory.GetCurSel();
  const int slot = SlotOfEntry(entry);
  // Nothing is chosen: nothing is removed.
  if (slot < 0) return;
  m_Inventory.DeleteString(entry);
  if (m_Inventory.GetCount() > 0) {
    m_Inventory.SetCurSel(0);
    const int first = SlotOfEntry(0);
    if (CEdit* e = Edit(IDC_ITEM_QUANTITY))
      e->SetTextQuiet(first >= 0 ? std::to_string(m_Data->inventoryQty[first]) : std::string());
  }
  m_Data->inventoryIds[slot] = 0;
  m_Data->inventoryQty[slot] = 0;
  // The view merges the stacks and closes the gap on its next frame.
  m_Data->inputMode = MODE_REQUEST;
  m_Data->inputCode = 201;
}

void GameAttribDialog::ApplyPlaySetup() {
  if (!m_Data) return;
  GAME_DATA& gd = *m_Data;
  // 1. The add rows, each appended as its own stack; a quantity below 1 counts as 1.
  for (const ADD_ROW_CONTROL& row : kAddRowTable) {
    CComboBox* c = Combo(row.combo);
    const int id = c ? c->GetCurSel() : -1;
    if (id <= 0 || !gd.inventoryIds || !gd.inventoryQty) continue;
    CEdit* q = Edit(row.quantity);
    const int32_t quantity = std::max(1, q ? EditNumber(q->GetWindowText()) : 1);
    AddItem(gd, uint16_t(id), uint32_t(quantity));
  }
  // 2. The party slots.
  for (size_t k = 0; k < std::size(kSlotTable); ++k) {
    CButton* b = Button(kSlotTable[k].check);
    const bool filled = b && b->GetCheck() == BST_CHECKED;
    gd.partyIds[k] = filled ? static_cast<uint16_t>(PartySlotTemplate(static_cast<int>(k))) : 0;
  }
  // 3. The party records of each filled slot, from their templates in the slot's order.
  for (size_t k = 0; k < std::size(kSlotTable); ++k) {
    if (gd.partyIds[k] == 0) continue;
    const PARTY_SLOT_CONTROL& s = kSlotTable[k];
    for (int i = 0; i < s.copyCount; ++i)
      CopyCharacterToParty(gd, s.copies[i][0], s.copies[i][1] != 0 ? s.copies[i][1] : gd.partyIds[k]);
  }
  // The stats set for the members before stay theirs: written again over the copies (a member
  // whose slot is emptied forgets them). Then what was shown or typed for each member this time.
  for (int rec = 0; rec < kPartyRecords; ++rec) {
    const int slot = PartyRecordSlot(rec);
    if (slot < 0 || gd.partyIds[slot] == 0 || !gd.party) {
      m_SetStats[size_t(rec)].fill(std::nullopt);
      continue;
    }
    for (size_t i = 0; i < kStatCount; ++i)
      if (const std::optional<int32_t>& v = m_SetStats[size_t(rec)][i]) kStatTable[i].write(gd.party[rec], *v);
    if (!m_Entered[size_t(rec)]) continue;
    // 4. An empty edit leaves its field as it is.
    for (size_t i = 0; i < kStatCount; ++i) {
      const std::optional<int32_t>& v = (*m_Entered[size_t(rec)])[i];
      if (!v) continue;
      kStatTable[i].write(gd.party[rec], *v);
      m_SetStats[size_t(rec)][i] = *v;
    }
  }
  ShowWindow(SW_HIDE);
}

void GameAttribDialog::OnCommand(int id, int code, CWnd*) {
  if (!m_Data) return;
  GAME_DATA& gd = *m_Data;
  if (id == IDC_MONEY && code == EN_CHANGE) {
    if (CEdit* e = Edit(id)) gd.money = evt::ClampMoney(EditNumber(e->GetWindowText()));
    return;
  }
  for (const ADD_ROW_CONTROL& row : kAddRowTable) {
    if (id != row.combo || code != CBN_SELCHANGE) continue;
    CComboBox* c = Combo(id);
    if (c && c->GetCount() > 0)
      if (CEdit* q = Edit(row.quantity)) q->SetWindowText("1");
    return;
  }
  // A slot ticked or unticked: the chosen member can be set, or not.
  for (const PARTY_SLOT_CONTROL& slot : kSlotTable)
    if (id == slot.check && code == BN_CLICKED) {
      ShowPartyStats();
      return;
    }
  // A number typed for the chosen member stays with it while other members are chosen.
  for (size_t i = 0; i < kStatCount; ++i) {
    if (id != kStatTable[i].id || code != EN_CHANGE) continue;
    const SETUP_MEMBER* m = ChosenMember();
    CEdit* e = Edit(id);
    if (m && e && !e->IsReadOnly() && m_Entered[size_t(m->record)]) {
      const std::string text = e->GetWindowText();
      (*m_Entered[size_t(m->record)])[i] = text.empty() ? std::nullopt : std::optional<int32_t>(EditNumber(text));
    }
    return;
  }
  switch (id) {
    case IDC_INVENTORY:
      if (code == LBN_SELCHANGE) {
        const int slot = SlotOfEntry(m_Inventory.GetCurSel());
        if (slot >= 0 && gd.inventoryQty)
          if (CEdit* e = Edit(IDC_ITEM_QUANTITY)) e->SetTextQuiet(std::to_string(gd.inventoryQty[slot]));
      }
      break;
    case IDC_REMOVE_ITEM:
      if (code == BN_CLICKED) DeleteInventoryItem();
      break;
    case IDC_ITEM_QUANTITY:
      if (code == EN_CHANGE) {
        CEdit* e = Edit(id);
        if (!e || EditNumber(e->GetWindowText()) >= 1) break;
        // Only a chosen entry can be removed, so only then is the question asked.
        if (SlotOfEntry(m_Inventory.GetCurSel()) < 0) break;
        if (Modal().YesNo(kRemoveItemQuestion, "")) DeleteInventoryItem();
      }
      break;
    case IDC_STAT_RECORD:
      if (code == CBN_SELCHANGE) ShowPartyStats();
      break;
    case IDC_ATTRIB_OK:
      if (code == BN_CLICKED) ApplyPlaySetup();
      break;
    case IDC_ATTRIB_CANCEL:
      if (code == BN_CLICKED) ShowWindow(SW_HIDE);
      break;
    default: break;
  }
}
