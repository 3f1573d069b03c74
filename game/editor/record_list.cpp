#include "editor/record_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/party.h"
#include "mfc/number_text.h"
#include "win32/text.h"

std::string RowLabel(int index, int digits) {
  char buf[16];
  if (digits >= 3) std::snprintf(buf, sizeof buf, index < 10 ? "00%d" : index < 100 ? "0%d" : "%d", index);
  else std::snprintf(buf, sizeof buf, index < 10 ? "0%d" : "%d", index);
  return buf;
}

std::string FieldText(const char* big5, size_t n) { return qv::Big5ToUtf8(std::string_view(big5, strnlen(big5, n))); }

void StoreFieldText(char* dst, size_t n, const std::string& utf8) { qv::Big5CopyTruncate(dst, n, qv::Utf8ToBig5(utf8)); }

namespace {

// The name of character template t (UTF-8); `fixed` where the template has none.
std::string TemplateName(const GAME_DATA& gd, int t, const char* fixed) {
  const std::string name = t > 0 && t < kCharacterCount && gd.characters ? FieldText(gd.characters[t].name) : "";
  return name.empty() ? fixed : name;
}

}  // namespace

std::string PartySlotName(const GAME_DATA& gd, int slot) {
  if (slot < 0 || slot >= 4) return std::string();
  return TemplateName(gd, PartySlotTemplate(slot), PartySlotFixedName(slot));
}

std::string HeroFormName(const GAME_DATA& gd, int entry) {
  static const char* const kFixed[kHeroForms] = {"Tavel",      "Liressa",  "Obren",   "Nesk(藍)",
                                                 "藍龍騎士", "黃金龍騎士", "Nesk(金)", "聖靈天使"};
  HERO_FORM f;
  if (!HeroFormEntry(entry, &f)) return "?";
  return TemplateName(gd, PartyRecordTemplate(PartyFormRecord(static_cast<uint32_t>(f.slot), f.form)), kFixed[entry]);
}

std::string ControlledHeroName(const GAME_DATA& gd, int hero) {
  if (hero < 0 || hero >= 4) return "?";
  return TemplateName(gd, PartySlotTemplate(hero), PartySlotFixedName(hero));
}

RecordList::~RecordList() { m_Rows.clear(); }

int WholeRowsBottom(int top, int bottom) {
  const int rows = std::max(1, (bottom - top) / kPropertyRowHeight);
  return top + rows * kPropertyRowHeight;
}

void RecordList::SetData(GAME_DATA* gd) {
  m_Data = gd;
  if (m_Page) m_Page->SetData(gd);
}

bool RecordList::OnInitDialog() {
  const RECT r = GetWindowRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (m_Page) {
    // The list on top, the page in group box 1004 below it with its scroll bar.
    const int listH = h * 2 / 5;
    // The list shows whole rows only: a row cut by the list's edge would be chosen by a click that
    // looks to fall below the list.
    m_List.Bind(this, IDC_LIST, RECT{2, 2, w - 2, WholeRowsBottom(2, listH)});
    m_Group.Create(this, IDC_PANEL_GROUP, RECT{2, listH + 4, w - 18, h - 2});
    m_Scroll.Create(this, IDC_PAGE_SCROLL, RECT{w - 16, listH + 4, w - 2, h - 2});
    m_Scroll.SetScrollRange(0, m_ScrollRule.maximum);
    const RECT g = m_Group.GetWindowRect();
    m_PageRect = RECT{g.left + 2, g.top + 20, g.right - 3, g.bottom - 2};
    m_Page->Create(this, 0, m_PageRect);
    m_Page->SetData(m_Data);
  } else {
    m_List.Bind(this, IDC_LIST, RECT{2, 2, w - 2, h - 2});
  }
  m_List.SetOwner(0, false);
  m_ScrollPos = 0;
  return true;
}

void RecordList::OnDestroy() {
  Clear();
  if (m_Page) m_Page->DestroyWindow();
}

void RecordList::Clear() {
  // Where the author left the list, for when its rows are shown again.
  if (!m_Rows.empty() && m_List.IsWindow()) {
    m_KeptTop = m_List.GetTopIndex();
    m_KeptRow = m_List.GetCurSel();
  }
  if (!m_List.IsWindow()) {
    m_Rows.clear();
    return;
  }
  m_List.SetCurSel(0);
  m_List.Reset();
  m_Rows.clear();
}

void RecordList::Fill(int n) {
  Clear();
  if (!IsWindow() || !m_Data) return;
  m_Rows.reserve(size_t(std::max(0, n)));
  for (int i = 0; i < n; ++i) {
    m_Rows.push_back(std::make_unique<ListEntry>(RowLabel(i, m_Digits), RecordName(i), ROW_LABEL, std::string()));
    m_List.AddRow(m_Rows.back().get());
  }
  if (m_Page && m_Page->IsWindow()) m_Page->Refresh();
}

void RecordList::SelectRow(int n) { m_List.SetCurSel(n); }

void RecordList::ShowCurrentRow() {
  const int row = CurrentRow();
  const int keptTop = m_KeptTop, keptRow = m_KeptRow;
  m_KeptTop = m_KeptRow = -1;
  if (row < 0) return;
  m_List.SetCurSel(row);
  m_List.hotRow = row;
  // Rows shown again on the record they were left on stand where the author scrolled them (the
  // rows under the pointer are the ones the author saw there); another current record is shown.
  if (keptTop >= 0 && row == keptRow) m_List.SetTopIndex(keptTop);
  m_List.Invalidate();
}

int RecordList::CurrentRow() const {
  const int32_t* cur = m_Data ? CurrentField() : nullptr;
  return cur && *cur >= 0 && *cur < RowCount() ? *cur : -1;
}

void RecordList::RelabelCurrent() {
  if (m_Rows.empty() || !m_Data) return;
  int32_t* cur = CurrentField();
  if (!cur || *cur < 0 || *cur >= int(m_Rows.size())) return;
  m_List.SetRowValue(*cur, RecordName(*cur));
}

void RecordList::TellHost(int row) {
  if (m_Kind != 0 && GetParent()) GetParent()->SendMessage(WM_RECORD_SELECTED, WPARAM(m_Kind), LPARAM(row));
}

void RecordList::OnListSelect(int row) {
  if (!m_Data || row < 0 || row >= int(m_Rows.size())) return;
  if (int32_t* cur = CurrentField()) *cur = row;
  if (m_Page && m_Page->IsWindow()) m_Page->Refresh();
  TellHost(row);
}

LRESULT RecordList::OnUserMessage(UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_LIST_SELECT) {
    OnListSelect(int(lParam));
  } else if (message == WM_NAME_CHANGED) {
    RelabelCurrent();
    // The host names the record with its new name, as it named it when it was chosen.
    if (CurrentRow() >= 0) TellHost(CurrentRow());
  }
  return 0;
}

void RecordList::OnVScroll(int request, int position, CWnd* bar) {
  if (bar != &m_Scroll || !m_Page) return;
  int pos = m_ScrollPos;
  switch (request) {
    case SB_LINEUP: pos -= 2; break;
    case SB_LINEDOWN: pos += 2; break;
    case SB_PAGEUP: pos -= m_ScrollRule.pageStep; break;
    case SB_PAGEDOWN: pos += m_ScrollRule.pageStep; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = position; break;
    default: return;
  }
  m_ScrollPos = std::clamp(pos, 0, m_ScrollRule.maximum);
  m_Scroll.SetScrollPos(m_ScrollPos);
  // The page stays in its group box and its content moves: a page moved up would draw over the
  // list above it.
  m_Page->MoveWindow(m_PageRect);
  m_Page->ScrollContent(m_ScrollPos * m_ScrollRule.pixelsPerUnit);
}

void RecordPage::ScrollContent(int offset) {
  const int delta = offset - m_ContentOffset;
  if (delta == 0) return;
  for (CWnd* c : Children()) {
    if (c->m_Style & WS_POPUP) continue;
    RECT r = c->GetWindowRect();
    r.top -= delta;
    r.bottom -= delta;
    c->MoveWindow(r);
  }
  m_ContentOffset = offset;
}

int32_t EditNumber(const std::string& text, size_t maxChars) {
  const NUMBER_READING r = ReadNumberText(text, AnyWholeNumber(maxChars));
  return r.Taken() ? static_cast<int32_t>(r.value) : 0;
}

float EditFloat(const std::string& text) {
  const NUMBER_READING r = ReadNumberText(text, AnyDecimalNumber());
  return r.Taken() ? static_cast<float>(r.value) : 0.0f;
}

void SetNumberField(CEdit* edit, const std::function<bool(int32_t)>& fits, size_t maxChars) {
  if (!edit) return;
  maxChars = std::clamp<size_t>(maxChars, 1, 9);
  // What `maxChars` characters can say: 9 .. 999999999, and 0 .. -99999999 (the sign is one).
  const NUMBER_RULE any = AnyWholeNumber(maxChars);
  const int32_t most = static_cast<int32_t>(any.hi), least = static_cast<int32_t>(any.lo);
  // The largest value the field holds, then the smallest (the values it holds run without a gap
  // from one to the other).
  int32_t lo = 0, hi = 0;
  if (fits(most)) {
    hi = most;
  } else {
    int32_t a = 0, b = most;  // fits(a), not fits(b)
    while (b - a > 1) {
      const int32_t m = a + (b - a) / 2;
      (fits(m) ? a : b) = m;
    }
    hi = a;
  }
  if (fits(least)) {
    lo = least;
  } else {
    int32_t a = 0, b = least;  // fits(a), not fits(b)
    while (a - b > 1) {
      const int32_t m = a - (a - b) / 2;
      (fits(m) ? a : b) = m;
    }
    lo = a;
  }
  edit->SetNumberRange(double(lo), double(hi), false, maxChars);
}

void SetNumberField(CEdit* edit, int32_t lo, int32_t hi, size_t maxChars) {
  SetNumberField(edit, [lo, hi](int32_t v) { return v >= lo && v <= hi; }, maxChars);
}

void SetTextField(CEdit* edit, size_t block) {
  if (edit && block > 1) edit->SetLimitText(block - 1);
}

void SetDecimalField(CEdit* edit) {
  if (edit) edit->SetNumberRange(-99999999.0, 999999999.0, true, 9);
}
