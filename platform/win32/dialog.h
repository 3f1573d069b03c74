// Modal dialogs with list (combo) boxes and buttons. The program module holds no dialog resources:
// a dialog's controls are registered in code under its resource number, and a runner plays the
// user's part between WM_INITDIALOG and EndDialog. The default runner asks on the console when
// standard input and output are terminals, and cancels otherwise; tests install their own.
#pragma once
#include <string>
#include <vector>
#include "win32/msgbox.h"
#include "win32/window.h"

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define WM_INITDIALOG 0x0110
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_ADDSTRING 0x0143
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BN_CLICKED 0
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))

// -1 when no dialog is registered under the template's number (as for a missing resource).
INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EnableWindow(HWND control, BOOL enable);
BOOL IsWindowEnabled(HWND control);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
UINT IsDlgButtonChecked(HWND dialog, int id);

namespace qv {

struct DialogControl {
  enum Kind { kCombo, kButton, kRadio };
  int id;
  Kind kind;
  std::string label;
};
// Registers (or replaces) the dialog with this resource number.
void RegisterDialogTemplate(int resource, const std::string& title, const std::vector<DialogControl>& controls);

// Plays the user's part; returns when the dialog has ended or when it gives up (the dialog then
// ends with IDCANCEL).
typedef void (*DialogRunner)(HWND dialog);
DialogRunner SetDialogRunner(DialogRunner runner);  // nullptr: the default runner

// What a runner sees and does.
std::string DialogTitle(HWND dialog);
std::vector<DialogControl> DialogControls(HWND dialog);
std::vector<std::string> ComboItems(HWND dialog, int id);
int ComboSelection(HWND dialog, int id);
bool ControlEnabled(HWND dialog, int id);
bool ButtonChecked(HWND dialog, int id);
bool DialogEnded(HWND dialog);
// Selects an item as the user would (the dialog procedure gets CBN_SELCHANGE); false when the
// control is disabled or the index is out of range.
bool SelectComboItem(HWND dialog, int id, int index);
// Clicks a button (BN_CLICKED; a radio button is checked first); false when disabled.
bool ClickButton(HWND dialog, int id);

}  // namespace qv
