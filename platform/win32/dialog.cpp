// Modal dialogs on an in-memory control model.
#include "win32/dialog.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>

#include "win32/msgbox.h"

namespace qv {
namespace {

// A control's registered definition plus its live state. items and data grow and empty together,
// so one index serves both; selection is an index into them or CB_ERR.
struct Control {
  DialogControl def;
  bool enabled = true;
  bool checked = false;
  std::vector<std::string> items;
  std::vector<LPARAM> data;
  int selection = CB_ERR;
};

// One open dialog. It stays in the map after EndDialog marks it ended, until DialogBoxParamA has
// read the result and erased it.
struct Dialog {
  std::string title;
  DLGPROC proc = nullptr;
  std::vector<Control> controls;
  bool ended = false;
  INT_PTR result = IDCANCEL;
};

struct Template {
  std::string title;
  std::vector<DialogControl> controls;
};

struct State {
  std::recursive_mutex mu;
  std::map<int, Template> templates;
  std::map<HWND, Dialog> dialogs;
  // Each dialog takes 0x1000 handle values: the first is 0x7F000000 with controls from 0x7F000001,
  // the next 0x7F001000. A dialog must therefore have at most 4095 controls, or its handles run
  // into the next dialog's.
  uintptr_t next = 0x7F000000;
  DialogRunner runner = nullptr;
};

State& S() {
  // Never deleted, so the state remains usable while other static objects are destroyed at exit.
  static State* s = new State;
  return *s;
}

// Control handles: the dialog's handle plus 1 + the control's index.
Dialog* FindDialog(HWND h) {
  // Takes no lock itself: the caller holds S().mu and uses the returned pointer only while holding
  // it, since the dialog may be erased afterwards. The same goes for the two lookups below.
  auto it = S().dialogs.find(h);
  return it == S().dialogs.end() ? nullptr : &it->second;
}

Control* FindControl(HWND dialog, int id) {
  Dialog* d = FindDialog(dialog);
  if (!d) return nullptr;
  // With duplicate ids the first registered control wins, as in GetDlgItem.
  for (Control& c : d->controls) {
    if (c.def.id == id) return &c;
  }
  return nullptr;
}

Control* ControlOfHandle(HWND control) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(control);
  for (auto& [h, d] : S().dialogs) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(h);
    // For a base of 0x7F001000 and three controls, 0x7F001001 to 0x7F001003 match and give indexes
    // 0 to 2. The dialog's own handle matches no control.
    if (v > base && v <= base + d.controls.size()) return &d.controls[v - base - 1];
  }
  return nullptr;
}

// Copies the procedure's address under the lock but calls it unlocked, so a procedure that runs
// long or opens another dialog does not block other threads. An ended or unknown dialog gets no
// message, and the result is 0.
INT_PTR Send(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    Dialog* d = FindDialog(dialog);
    if (!d || d->ended) return 0;
    proc = d->proc;
  }
  return proc(dialog, message, wParam, lParam);
}

// Prints the whole dialog again each round, because the procedure may have changed items,
// selection or enabled state in answer to the last command. End of input or an empty line clicks
// cancel and returns, even if the procedure did not end the dialog.
void ConsoleRunner(HWND dialog) {
  if (!isatty(0) || !isatty(1)) {
    ClickButton(dialog, IDCANCEL);
    return;
  }
  while (!DialogEnded(dialog)) {
    std::printf("\n%s\n", DialogTitle(dialog).c_str());
    for (const DialogControl& c : DialogControls(dialog)) {
      if (c.kind == DialogControl::kCombo) {
        std::printf("[%d] %s%s\n", c.id, c.label.c_str(), ControlEnabled(dialog, c.id) ? "" : " (disabled)");
        const auto items = ComboItems(dialog, c.id);
        for (size_t i = 0; i < items.size(); ++i) {
          std::printf("   %c %zu: %s\n", static_cast<int>(i) == ComboSelection(dialog, c.id) ? '*' : ' ', i,
                      items[i].c_str());
        }
      } else {
        std::printf("[%d] %s%s%s\n", c.id, c.label.c_str(), ButtonChecked(dialog, c.id) ? " (on)" : "",
                    ControlEnabled(dialog, c.id) ? "" : " (disabled)");
      }
    }
    std::printf("Enter \"<control> <item>\" to choose, \"<button>\" to press, or nothing to cancel: ");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) {
      ClickButton(dialog, IDCANCEL);
      return;
    }
    std::istringstream in(line);
    int id = 0, index = -1;
    // A line that does not start with a number only prints the dialog again. "3 1" selects item 1
    // of control 3; "3" alone presses control 3.
    if (!(in >> id)) continue;
    if (in >> index) SelectComboItem(dialog, id, index);
    else ClickButton(dialog, id);
  }
}

}  // namespace

void RegisterDialogTemplate(int resource, const std::string& title, const std::vector<DialogControl>& controls) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  S().templates[resource] = Template{title, controls};
}

DialogRunner SetDialogRunner(DialogRunner runner) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  DialogRunner old = S().runner;
  S().runner = runner;
  return old;
}

std::string DialogTitle(HWND dialog) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  Dialog* d = FindDialog(dialog);
  return d ? d->title : std::string();
}

std::vector<DialogControl> DialogControls(HWND dialog) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  std::vector<DialogControl> out;
  if (Dialog* d = FindDialog(dialog)) {
    for (const Control& c : d->controls) out.push_back(c.def);
  }
  return out;
}

std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  Control* c = FindControl(dialog, id);
  return c ? c->items : std::vector<std::string>();
}

int ComboSelection(HWND dialog, int id) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  Control* c = FindControl(dialog, id);
  return c ? c->selection : CB_ERR;
}

bool ControlEnabled(HWND dialog, int id) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  Control* c = FindControl(dialog, id);
  return c && c->enabled;
}

bool ButtonChecked(HWND dialog, int id) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  Control* c = FindControl(dialog, id);
  return c && c->checked;
}

bool DialogEnded(HWND dialog) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  Dialog* d = FindDialog(dialog);
  return !d || d->ended;
}

bool SelectComboItem(HWND dialog, int id, int index) {
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    Control* c = FindControl(dialog, id);
    if (!c || !c->enabled || c->def.kind != DialogControl::kCombo) return false;
    if (index < 0 || index >= static_cast<int>(c->items.size())) return false;
    // Stored before the message goes out, so the procedure already reads the new choice with
    // CB_GETCURSEL. The lock is released first because Send calls into the procedure.
    c->selection = index;
  }
  Send(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  return true;
}

bool ClickButton(HWND dialog, int id) {
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    Control* c = FindControl(dialog, id);
    if (c) {
      if (!c->enabled) return false;
      // Only the clicked button changes here; the others in its group keep their state until the
      // procedure changes them, for instance with CheckRadioButton.
      if (c->def.kind == DialogControl::kRadio) c->checked = true;
    } else if (id != IDOK && id != IDCANCEL) {
      return false;
    }
  }
  Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  return true;
}

}  // namespace qv

using qv::S;

INT_PTR DialogBoxParamA(HINSTANCE, const char* templateName, HWND, DLGPROC proc, LPARAM param) {
  const uintptr_t name = reinterpret_cast<uintptr_t>(templateName);
  // A resource number travels in the pointer itself, as with MAKEINTRESOURCE, so values above
  // 0xFFFF would be real string addresses.
  if (!proc || name == 0 || name > 0xFFFF) return -1;  // only numbered templates exist
  HWND dialog;
  qv::DialogRunner runner;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    auto it = S().templates.find(static_cast<int>(name));
    if (it == S().templates.end()) return -1;
    dialog = reinterpret_cast<HWND>(S().next);
    S().next += 0x1000;
    // Built afresh from the template on each call: nothing chosen in an earlier run carries over,
    // and registering the number again does not alter a dialog already open.
    qv::Dialog d;
    d.title = it->second.title;
    d.proc = proc;
    for (const qv::DialogControl& def : it->second.controls) {
      qv::Control c;
      c.def = def;
      d.controls.push_back(c);
    }
    S().dialogs.emplace(dialog, std::move(d));
    runner = S().runner ? S().runner : qv::ConsoleRunner;
  }
  // The procedure fills and selects its controls before the runner looks at them. If it ends the
  // dialog here, the runner is not called. Neither call is made under the lock.
  qv::Send(dialog, WM_INITDIALOG, 0, param);
  if (!qv::DialogEnded(dialog)) runner(dialog);
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::Dialog* d = qv::FindDialog(dialog);
  // A runner that returned without the dialog being ended counts as a cancel. The result is copied
  // out before the erase destroys the dialog.
  const INT_PTR result = d && d->ended ? d->result : IDCANCEL;
  S().dialogs.erase(dialog);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::Dialog* d = qv::FindDialog(dialog);
  if (!d) return FALSE;
  // Only marks the dialog, so the procedure can still query its controls until it returns. A
  // second call replaces the result.
  d->ended = true;
  d->result = result;
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::Dialog* d = qv::FindDialog(dialog);
  if (!d) return nullptr;
  for (size_t i = 0; i < d->controls.size(); ++i) {
    if (d->controls[i].def.id == id) return reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(dialog) + i + 1);
  }
  return nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::Control* c = qv::FindControl(dialog, id);
  if (!c) return 0;
  switch (message) {
    case CB_RESETCONTENT:
      c->items.clear();
      c->data.clear();
      c->selection = CB_ERR;
      return 0;
    case CB_ADDSTRING:
      // The text is copied, so the caller's buffer may be reused; a null pointer adds an empty
      // item. The return value is the new item's index, which CB_SETITEMDATA takes.
      c->items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
      c->data.push_back(0);
      return static_cast<LRESULT>(c->items.size() - 1);
    case CB_GETCOUNT: return static_cast<LRESULT>(c->items.size());
    case CB_GETCURSEL: return c->selection;
    case CB_SETCURSEL: {
      const int index = static_cast<int>(wParam);
      // An index out of range, such as -1, clears the selection and returns CB_ERR. Unlike
      // SelectComboItem, this sends no CBN_SELCHANGE.
      if (index < 0 || index >= static_cast<int>(c->items.size())) {
        c->selection = CB_ERR;
        return CB_ERR;
      }
      c->selection = index;
      return index;
    }
    case CB_SETITEMDATA:
      // The unsigned comparison also turns away a CB_ERR passed on from CB_GETCURSEL, which
      // becomes a huge index.
      if (wParam >= c->data.size()) return CB_ERR;
      c->data[wParam] = lParam;
      return 0;
    case CB_GETITEMDATA:
      if (wParam >= c->data.size()) return CB_ERR;
      return c->data[wParam];
    case BM_SETCHECK: c->checked = wParam == BST_CHECKED; return 0;
    case BM_GETCHECK: return c->checked ? BST_CHECKED : BST_UNCHECKED;
    default: return 0;
  }
}

BOOL EnableWindow(HWND control, BOOL enable) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::Control* c = qv::ControlOfHandle(control);
  if (!c) return FALSE;
  // Returns the state before the change, as Windows does: TRUE if the control was disabled. An
  // unknown handle also gives FALSE.
  const bool wasDisabled = !c->enabled;
  c->enabled = enable != FALSE;
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND control) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::Control* c = qv::ControlOfHandle(control);
  return c && c->enabled;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::Dialog* d = qv::FindDialog(dialog);
  if (!d) return FALSE;
  for (qv::Control& c : d->controls) {
    // With first 10, last 12 and check 11, control 11 is set and 10 and 12 are cleared; ids
    // outside the range are untouched. A check outside the range clears the whole group.
    if (c.def.id >= first && c.def.id <= last) c.checked = c.def.id == check;
  }
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::Control* c = qv::FindControl(dialog, id);
  return c && c->checked ? BST_CHECKED : BST_UNCHECKED;
}
