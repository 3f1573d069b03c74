#include "editor/box_page.h"

#include "editor/event_page.h"

// ---- BOX page ------------------------------------------------------------------------------

bool BoxPage::OnInitDialog() {
  const RECT r = GetWindowRect();
  m_Commands.Bind(this, IDC_LIST, RECT{2, 2, r.right - r.left - 2, (r.bottom - r.top) / 2});
  m_Commands.SetOwner(0, true);
  return true;
}

void BoxPage::OnDestroy() {
  ClearCommandList();
  RecordPage::OnDestroy();
}

void BoxPage::FillCommandList(int n) {
  ClearCommandList();
  if (!IsWindow() || !m_Data) return;
  GAME_DATA& gd = *m_Data;
  const EVENT_BOX* box = BoxAt(gd, gd.curScene(), gd.curBox());
  for (int i = 0; i < n; ++i) {
    std::string text;
    if (box && box->commands && i < kCommandsPerBox) text = FieldText(box->commands[i].text);
    m_CommandRows.push_back(std::make_unique<ListEntry>(RowLabel(i, 2), text, ROW_LABEL, std::string()));
    m_Commands.AddRow(m_CommandRows.back().get());
  }
}

void BoxPage::ClearCommandList() {
  if (m_Commands.IsWindow()) {
    m_Commands.SetCurSel(0);
    m_Commands.Reset();
  }
  m_CommandRows.clear();
}

void BoxPage::RecountEventBoxes() {}

// ---- BOX list ------------------------------------------------------------------------------

std::string BoxList::RecordName(int i) const {
  if (!m_Data) return std::string();
  const EVENT_BOX* box = BoxAt(*m_Data, m_Data->curScene(), i);
  return box ? FieldText(box->name) : std::string();
}

void BoxList::SelectRow(int n) {
  m_List.SetCurSel(n);
  m_List.hotRow = n;
  m_List.Invalidate();
}
