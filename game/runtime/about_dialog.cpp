/*
 * Builds the About box as a window that stands beside its parent: its controls are made once the
 * window exists, opening it again while it is up changes nothing, and OK destroys it, so a later
 * Open builds it anew.
 */
#include "runtime/about_dialog.h"

namespace {
// Laid out in dialog units (font 9): 3/2 pixels across and 13/8 down per unit.
RECT Units(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }
}  // namespace

bool AboutDialog::Open(CWnd* parent) {
  if (IsWindow()) return true;
  return Create(parent, IDD, Units(0, 0, 235, 55), "關於 VTRPG");
}

bool AboutDialog::OnInitDialog() {
  m_Icon.Create(this, IDC_ICON, Units(11, 17, 20, 20), "");
  m_Version.Create(this, IDC_VERSION, Units(40, 10, 119, 8), "VTRPG Version 1.0");
  m_Ok.Create(this, IDC_OK, Units(178, 7, 50, 14), "確定");
  return true;
}

void AboutDialog::OnCommand(int id, int code, CWnd*) {
  if (id == IDC_OK && code == BN_CLICKED) DestroyWindow();
}
