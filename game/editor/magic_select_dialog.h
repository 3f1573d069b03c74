// The magic condition dialog: a small modal form for the conditions under which a magic is learnt
// (the magic, a level condition, a magic condition, a required character, a required item and an
// event that must be finished). No page opens it yet and it stores nothing.
#pragma once
#include <memory>
#include <vector>

#include "mfc/afxctl.h"

class MagicSelectDialog : public CDialog {
 public:
  enum : int {
    IDD = 153,
    IDC_OK = 1,
    IDC_CANCEL = 2,
    IDC_MAGIC = 1051,
    IDC_LEVEL = 1017,
    IDC_MAGIC_CONDITION = 1018,
    IDC_CHARACTER = 1052,
    IDC_ITEM = 1053,
    IDC_EVENT = 1054,
  };
  explicit MagicSelectDialog(CWnd* parent = nullptr) : m_ParentWnd(parent) {}
  // Shows the form over its parent; it stays until OK or Cancel closes it.
  bool Open();
  // The button that closed it (IDC_OK or IDC_CANCEL), 0 while it is open or was never opened.
  int Result() const { return m_Result; }

  CComboBox m_Magic, m_Character, m_Item, m_Event;
  CEdit m_Level, m_MagicCondition;
  CButton m_Ok;

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  CWnd* m_ParentWnd;
  int m_Result = 0;
  std::vector<std::unique_ptr<CStatic>> m_Labels;
};
