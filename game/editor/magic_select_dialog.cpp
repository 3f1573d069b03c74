#include "editor/magic_select_dialog.h"

namespace {
// The form is laid out in dialog units (font 9): 3/2 pixels across and 13/8 down per unit.
RECT Units(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }
}  // namespace

bool MagicSelectDialog::Open() {
  m_Result = 0;
  // The form's units hold its controls; its caption bar stands above them.
  RECT r = Units(0, 0, 324, 65);
  r.bottom += kCaptionHeight;
  return Create(m_ParentWnd, IDD, r, "選擇魔法技能");
}

bool MagicSelectDialog::OnInitDialog() {
  // A form over its parent with a caption bar: its close button and Esc are its Cancel, Enter its OK.
  m_Style |= WS_POPUP | WS_CAPTION;
  struct Field {
    CWnd* control;
    int id;
    int x, w, h;
    const char* label;
  } fields[] = {
      {&m_Magic, IDC_MAGIC, 14, 61, 30, "魔法"},
      {&m_Level, IDC_LEVEL, 75, 40, 13, "等級條件"},
      {&m_MagicCondition, IDC_MAGIC_CONDITION, 116, 40, 13, "魔法條件"},
      {&m_Character, IDC_CHARACTER, 158, 48, 30, "需要角色"},
      {&m_Item, IDC_ITEM, 208, 48, 30, "需要物品"},
      {&m_Event, IDC_EVENT, 256, 51, 259, "需要完成事件"},
  };
  m_Labels.clear();
  for (const Field& f : fields) {
    auto label = std::make_unique<CStatic>();
    label->Create(this, -1, Units(f.x, 10, f.w, 9), f.label);
    m_Labels.push_back(std::move(label));
    // A drop-down list's height is its open list; closed it is one line.
    f.control->Create(this, f.id, Units(f.x, 21, f.w, 13));
    if (f.h > 13) static_cast<CComboBox*>(f.control)->m_DropHeight = f.h * 13 / 8;
  }
  m_Ok.Create(this, IDC_OK, Units(135, 44, 50, 14), "OK");
  return true;
}

void MagicSelectDialog::OnCommand(int id, int code, CWnd*) {
  if (code != BN_CLICKED || (id != IDC_OK && id != IDC_CANCEL)) return;
  m_Result = id;
  DestroyWindow();
}
