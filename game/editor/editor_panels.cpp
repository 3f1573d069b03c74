#include "editor/editor_panels.h"

namespace {
template <typename T>
std::string NameIn(const T* table, int count, int index) {
  if (!table || index < 0 || index >= count) return std::string();
  return FieldText(table[index].name);
}
}  // namespace

// ---- table pages ---------------------------------------------------------------------------

bool TablePage::OnInitDialog() {
  const RECT r = GetWindowRect();
  m_List.Bind(this, IDC_LIST, RECT{2, 2, (r.right - r.left) / 3, r.bottom - r.top - 2});
  m_List.SetOwner(0, false);
  return true;
}

void TablePage::OnDestroy() {
  if (m_List.IsWindow()) m_List.Reset();
  m_Rows.clear();
  RecordPage::OnDestroy();
}

void TablePage::Fill(int n) {
  if (!IsWindow()) return;
  m_List.Reset();
  m_Rows.clear();
  for (int i = 0; i < n && i < m_Count; ++i) {
    m_Rows.push_back(std::make_unique<ListEntry>(RowLabel(i, 2), RecordName(i), ROW_LABEL, std::string()));
    m_List.AddRow(m_Rows.back().get());
  }
}

LRESULT TablePage::OnUserMessage(UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_LIST_SELECT && m_Data && lParam >= 0 && lParam < LPARAM(m_Rows.size())) {
    if (int32_t* cur = CurrentField()) *cur = int32_t(lParam);
    Refresh();
  }
  return 0;
}

std::string MainEventPage::RecordName(int i) const { return m_Data ? NameIn(m_Data->mainEvents, kMainEventCount, i) : ""; }
std::string ShopPage::RecordName(int i) const { return m_Data ? NameIn(m_Data->shops, kShopCount, i) : ""; }
std::string HistoryPage::RecordName(int i) const {
  if (!m_Data || !m_Data->histories || i < 0 || i >= kHistoryCount) return std::string();
  return FieldText(m_Data->histories[i].title);
}

// ---- the attribute database's lists --------------------------------------------------------

std::string CharList::RecordName(int i) const { return m_Data ? NameIn(m_Data->characters, kCharacterCount, i) : ""; }
std::string MagicList::RecordName(int i) const { return m_Data ? NameIn(m_Data->magics, kMagicCount, i) : ""; }
