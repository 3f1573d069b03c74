// The About box: caption "關於 VTRPG", the program's line "VTRPG Version 1.0" and an OK button
// "確定". The game has no menu to show it from; the editor shows it from its menu bar, over its
// main window, until OK closes it.
#pragma once
#include "mfc/afxctl.h"

// The command that shows it (the item the main window's menu adds for it).
constexpr int IDM_ABOUTBOX = 16;

class AboutDialog : public CDialog {
 public:
  enum : int { IDD = 100, IDC_OK = 1, IDC_ICON = 1000, IDC_VERSION = 1001 };
  // Shows the box over `parent`; false when it could not be made.
  bool Open(CWnd* parent);

  CStatic m_Icon, m_Version;
  CButton m_Ok;

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id, int code, CWnd* control) override;
};
