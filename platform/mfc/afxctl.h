// The editor's windows: a small retained model of dialogs and controls with the notification
// rules of the Windows controls the editor was designed on. Windows carry ids and rectangles in
// their parent's coordinates, are created and destroyed at run time (the C++ object outlives its
// window, as in MFC), and talk with synchronous messages.
//
// Notifications follow the controls' rules: code that sets an edit's text notifies its parent
// (EN_CHANGE); code that selects a combo, list or tab item or sets a check box does not; only the
// user's input (the entry points at the end, used by the drawing layer and by tests) notifies.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mfc/field_text.h"
#include "mfc/number_text.h"
#include "win32/types.h"
#include "win32/window.h"

#ifndef WM_NOTIFY
#define WM_NOTIFY 0x004E
#endif
#ifndef WM_VSCROLL
#define WM_VSCROLL 0x0115
#endif
#ifndef WM_SETFOCUS
#define WM_SETFOCUS 0x0007
#endif

// Control notification codes (HIWORD of WM_COMMAND's wParam).
#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif
#ifndef CBN_SELCHANGE
#define CBN_SELCHANGE 1
#endif
#ifndef CBN_KILLFOCUS
#define CBN_KILLFOCUS 4
#endif
#ifndef EN_CHANGE
#define EN_CHANGE 0x0300
#endif
#ifndef EN_KILLFOCUS
#define EN_KILLFOCUS 0x0200
#endif
#ifndef LBN_SELCHANGE
#define LBN_SELCHANGE 1
#endif
#ifndef LBN_DBLCLK
#define LBN_DBLCLK 2
#endif
// WM_NOTIFY codes of the tab control and the common click.
#ifndef NM_CLICK
#define NM_CLICK (-2)
#endif
#ifndef TCN_KEYDOWN
#define TCN_KEYDOWN (-550)
#endif
#ifndef TCN_SELCHANGE
#define TCN_SELCHANGE (-551)
#endif
// Scroll requests (LOWORD of WM_VSCROLL's wParam).
#ifndef SB_LINEUP
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_ENDSCROLL 8
#endif
// A push button's style: the dialog's default button, which Enter presses.
#ifndef BS_DEFPUSHBUTTON
#define BS_DEFPUSHBUTTON 0x00000001L
#endif
#ifndef BST_UNCHECKED
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#endif
#ifndef LB_ERR
#define LB_ERR (-1)
#endif
#ifndef CB_ERR
#define CB_ERR (-1)
#endif

enum CONTROL_KIND {
  CTL_DIALOG,
  CTL_EDIT,
  CTL_COMBO,
  CTL_CHECK,
  CTL_BUTTON,
  CTL_STATIC,
  CTL_GROUP,  // a group box: a frame with a caption
  CTL_LISTBOX,
  CTL_TAB,
  CTL_SCROLLBAR,
  CTL_STATUSBAR,
  CTL_VIEW,  // a frame whose content is an image the host supplies (the 3-D view)
};

// The header of WM_NOTIFY; the tab key-down notification adds the key and its flags.
struct NMHDR_MODEL {
  class CWnd* from;
  int idFrom;
  int code;
  int key = 0;       // TCN_KEYDOWN: the virtual key
  uint32_t flags = 0;  // TCN_KEYDOWN: the key flags (0 when none)
};

class CWnd {
 public:
  explicit CWnd(CONTROL_KIND kind = CTL_DIALOG) : m_Kind(kind) {}
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Creates the window as a child of `parent` (null: a top-level window). A window that exists
  // is left as it is (false). OnInitDialog runs for dialogs once the window exists.
  bool Create(CWnd* parent, int id, const RECT& rect, const std::string& caption = std::string(),
              bool visible = true);
  // Destroys the window and the windows of every child; the objects stay.
  virtual void DestroyWindow();
  bool IsWindow() const { return m_Created; }
  CONTROL_KIND Kind() const { return m_Kind; }

  int GetDlgCtrlID() const { return m_Id; }
  CWnd* GetParent() const { return m_Parent; }
  CWnd* GetDlgItem(int id) const;
  const std::vector<CWnd*>& Children() const { return m_Children; }
  // A note shown beside the pointer while it rests on the control (empty: none).
  void SetTip(const std::string& tip) { m_Tip = tip; }
  const std::string& Tip() const { return m_Tip; }

  // The rectangle in the parent's client coordinates.
  void MoveWindow(const RECT& rect);
  RECT GetWindowRect() const { return m_Rect; }
  void ShowWindow(int command);
  bool IsWindowVisible() const { return m_Created && m_Visible; }
  // Visible, and every parent visible too.
  bool IsShownOnScreen() const;
  void SetFocus();
  // The window holding the keyboard focus (null: none).
  static CWnd* GetFocus();
  // Counts the focus moves (the drawing layer hands the keyboard to a text field the program
  // focused: a focus it has not seen yet).
  static uint64_t FocusMoves();

  virtual void SetWindowText(const std::string& text);
  const std::string& GetWindowText() const { return m_Text; }
  // Style bits. A dialog with WS_CAPTION has a caption bar (its text and a close button) across
  // the top of its rectangle, and its children stand below it; WS_POPUP marks a window that
  // stands over others. The model keeps the other bits (clip-children and the like) without
  // interpreting them.
  uint32_t m_Style = 0;
  // Height of the caption bar (0 without one): the client area starts that far down.
  int CaptionHeight() const;
  // Pop-ups shown or clicked later stand over those before them: the stamp of the last time.
  uint64_t Activation() const { return m_Activation; }
  void Activate();
  // The user closed the window (a dialog's caption close button, or Esc while it is the pop-up on
  // top): WM_COMMAND IDCANCEL, as a dialog turns its close into Cancel.
  void UserClose();
  // The user pressed Enter in the dialog with no control taking it: its default push button
  // (BS_DEFPUSHBUTTON), shown, is clicked; without one the dialog gets its OK (WM_COMMAND IDOK), as
  // a dialog's default command is. False when the window does not exist.
  bool UserDefault();

  // Synchronous message: the receiver runs before the call returns. 0 when no window exists.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Input the drawing layer and tests deliver (points in the control's client coordinates).
  // Each returns after every notification it causes has run.
  virtual void OnLButtonDown(POINT p);
  virtual void OnLButtonUp(POINT p);
  virtual void OnLButtonDblClk(POINT p);
  virtual void OnRButtonDown(POINT p);
  virtual void OnMouseMove(POINT p);
  virtual void OnKeyDown(int key);
  // Default handling of the input above (the control's own behaviour).
  virtual void DefLButtonDown(POINT) {}
  virtual void DefLButtonUp(POINT) {}
  virtual void DefKeyDown(int) {}

 protected:
  // Message handling; the default routes to the handlers below.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual bool OnInitDialog() { return true; }
  virtual void OnCommand(int /*id*/, int /*code*/, CWnd* /*control*/) {}
  virtual LRESULT OnNotify(const NMHDR_MODEL& /*header*/) { return 0; }
  virtual void OnVScroll(int /*request*/, int /*position*/, CWnd* /*bar*/) {}
  virtual void OnShowWindow(bool /*shown*/) {}
  // Messages from WM_USER up.
  virtual LRESULT OnUserMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return 0; }
  virtual void OnDestroy() {}
  virtual void OnKillFocus() {}
  // Sends WM_COMMAND (id, code) to the parent.
  void NotifyParent(int code);
  void NotifyParentNM(int code, int key = 0, uint32_t flags = 0);
  LRESULT NotifyResult() const { return m_LastNotifyResult; }

  CONTROL_KIND m_Kind;
  std::string m_Text;
  LRESULT m_LastNotifyResult = 0;
  uint64_t m_Activation = 0;

 private:
  void AddChild(CWnd* child);
  void RemoveChild(CWnd* child);
  bool m_Created = false;
  bool m_Visible = false;
  int m_Id = 0;
  RECT m_Rect{0, 0, 0, 0};
  CWnd* m_Parent = nullptr;
  std::vector<CWnd*> m_Children;
  std::string m_Tip;
};

// The user's edits: every message a window handles through SendMessage runs inside one scope,
// begun by the outermost SendMessage and ended when it returns, so the host can tell what the
// windows' handlers changed from what changed meanwhile by other means. Null: no scope.
typedef void (*MessageScopeFn)(void* context, bool begin);
void SetMessageScopeHook(MessageScopeFn hook, void* context);

// While a modal dialog holds the program's loop inside a handler, what the loop does behind the
// dialog (the game's frames) is not the handler's: the open scope ends for the dialog's life (what
// the handler changed so far is its own) and begins again after it, and the messages handled
// meanwhile open scopes of their own.
class MessageScopePause {
 public:
  MessageScopePause();
  ~MessageScopePause();
  MessageScopePause(const MessageScopePause&) = delete;
  MessageScopePause& operator=(const MessageScopePause&) = delete;

 private:
  int depth_;
  MessageScopeFn hook_;
  void* context_;
};

// The caption bar of a dialog with WS_CAPTION, in pixels.
constexpr int kCaptionHeight = 22;

// A child dialog (the page templates are built in code: each page creates its controls in its
// OnInitDialog).
class CDialog : public CWnd {
 public:
  CDialog() : CWnd(CTL_DIALOG) {}
};

class CStatic : public CWnd {
 public:
  explicit CStatic(CONTROL_KIND kind = CTL_STATIC) : CWnd(kind) {}
  // The colour of a text label's characters, 0xAARRGGBB (black unless set).
  void SetTextColour(uint32_t argb) { m_TextColour = argb; }
  uint32_t TextColour() const { return m_TextColour; }
  // A label that breaks its text into lines as wide as itself (at spaces), as many as its height
  // shows; otherwise the text stands on one line, however long.
  void SetWrapping(bool on) { m_Wraps = on; }
  bool Wraps() const { return m_Wraps; }

 private:
  uint32_t m_TextColour = 0xFF000000u;
  bool m_Wraps = false;
};

class CEdit : public CWnd {
 public:
  CEdit() : CWnd(CTL_EDIT) {}
  ~CEdit() override;
  // Setting the text by code notifies EN_CHANGE, as the control does.
  void SetWindowText(const std::string& text) override;
  // Sets the text without a notification (the editor's silent refresh of a shown record).
  void SetTextQuiet(const std::string& text);
  // The bytes of text the field holds (0: no limit), counted as the record stores its text: in
  // the data's code page, BIG5, an ASCII character one byte and a Chinese character two. A text
  // field keeps what is typed or pasted to its limit (KeepTextWithin: whole characters, what was
  // there before stays, the characters put in as far as they fit), shows exactly what it keeps and
  // says through the refusal hook what it left out. A number field takes no text longer than this
  // instead (a cut would make another number).
  void SetLimitText(size_t n) { m_Limit = n; }
  size_t GetLimitText() const { return m_Limit; }
  // What this text field keeps of `typed`, the text the author's typing or paste made of its text.
  TEXT_KEEPING KeepTyped(const std::string& typed) const;
  // The user replaced the text (nothing happens in a read-only edit).
  void UserType(const std::string& text);
  // The author left the field (Tab, Enter, a click elsewhere, the keyboard gone to another window).
  void UserLeave();
  // A read-only edit shows its text (which can be selected and copied) and takes no typing.
  void SetReadOnly(bool on) { m_ReadOnly = on; }
  bool IsReadOnly() const { return m_ReadOnly; }
  // Destroying the window ends an entry in it without a word (the record holds what it kept).
  void DestroyWindow() override;

  // A number field holds a number of its range: digits (a minus sign first where the range goes
  // below 0, one decimal point where it takes fractions), at most `maxChars` characters not
  // counting leading zeros (012 is 12, two characters).
  //
  // What the author types into it is an entry, from the first change to leaving the field. A text
  // the field holds is stored as typed: the window text becomes that number (without its leading
  // zeros) and the parent is told. A text it does not hold (a letter, a sign or point it takes
  // none of, a value beyond its range or its characters; whole, however it came: typed or pasted)
  // stands in the field as typed but is not taken (a paste that cannot stand in the field as it
  // is does not go in at all, RefusePaste): the window text, and through the parent the
  // record, go back to the text the field held when the entry began, and the refusal hook says
  // why and what the field still holds. Leaving the field with such a text shows the kept text
  // again and says so once more. An empty field or a lone sign is the author on the way to a
  // number (read as 0).
  void SetNumberRange(double lo, double hi, bool fraction = false, size_t maxChars = 9);
  bool IsNumberField() const { return m_Number; }
  // Whether `text` may stand in this field; when not, `why` (if given) says what the field takes
  // and that the text was not stored.
  bool Accepts(const std::string& text, std::string* why = nullptr) const;
  // The field's rule, and its reading of a text (ReadNumberText).
  NUMBER_RULE NumberRule() const;
  NUMBER_READING ReadNumber(const std::string& text) const;
  // A paste that would leave `whole` in the field. In a number field a text that cannot stand in
  // the field as it is (a line break, a tab, a character the field cannot show, more than its
  // buffer) is refused whole: the field keeps what it shows, the record what it holds, and the
  // refusal hook says why. False when the paste is not refused so: it goes in as typed.
  bool RefusePaste(const std::string& whole);
  // What the field shows: during an entry the text as typed, else the window text.
  const std::string& ShownText() const { return m_Entered ? m_Typed : m_Text; }
  // The text shown is one the field does not hold (it is drawn marked as not taken).
  bool IsTextRefused() const { return m_Refused; }
  // Grows each time an entry ends. When one ends while the drawing layer still gives the field the
  // keyboard (code ended it: a save, a record shown anew, the focus moved), its copy of what was
  // being typed gives way to the field's text.
  uint64_t EntryBreaks() const { return m_Breaks; }

 protected:
  void OnKillFocus() override;

 private:
  // Code set the text: an entry under way ends when the text is another than the field holds.
  void ReplaceText(const std::string& text);
  void TypeNumber(const std::string& text);
  void EndEntry();
  size_t m_Limit = 0;
  bool m_ReadOnly = false;
  bool m_Number = false;
  bool m_Fraction = false;
  double m_Lo = 0.0, m_Hi = 0.0;
  size_t m_MaxChars = 9;
  // The entry under way.
  bool m_Entered = false;
  bool m_Refused = false;
  // A refusal was said of this field and not yet withdrawn (the next text it takes withdraws it).
  bool m_RefusalSaid = false;
  std::string m_Typed;  // the text as typed
  std::string m_Kept;   // the window text when the entry began
  uint64_t m_Breaks = 0;
};

// Ends the entry under way in whatever number field holds one, as leaving it does (a save).
void LeaveNumberEntry();

// Where a field's refusal of what was typed is told (the editor's status bar). Null: nowhere. An
// empty `why` withdraws what the field said last (it takes its text again).
typedef void (*RefusalFn)(void* context, CWnd* field, const std::string& why);
void SetRefusalHook(RefusalFn hook, void* context);
// Removes the hook when it was installed with `context`.
void ClearRefusalHook(void* context);
void ReportRefusal(CWnd* field, const std::string& why);

class CButton : public CWnd {
 public:
  explicit CButton(CONTROL_KIND kind = CTL_BUTTON) : CWnd(kind) {}
  void SetCheck(int state) { m_Check = state; }  // no notification
  int GetCheck() const { return m_Check; }
  // The user clicked: a check box toggles, then BN_CLICKED.
  void UserClick();

 private:
  int m_Check = BST_UNCHECKED;
};

class CComboBox : public CWnd {
 public:
  CComboBox() : CWnd(CTL_COMBO) {}
  int AddString(const std::string& text);
  void ResetContent();
  int GetCount() const { return int(m_Items.size()); }
  int SetCurSel(int index);  // no notification; -1 clears; CB_ERR outside the items
  // Shows a stored value: the entry of that index, or, when there is none, the value itself
  // (negative values too), with no entry selected.
  void SelectStored(int64_t value);
  int GetCurSel() const { return m_Sel; }
  std::string GetLBText(int index) const;
  // What the closed combo shows: the selected entry; with none, a value it was asked to select
  // that is not one of its entries, as its number marked as not among the entries, so a stored
  // value is never shown blank or as an entry it is not (an empty combo shows nothing).
  std::string ShownText() const;
  // The value shown that is none of the entries (HasUnlisted), and how it is shown.
  bool HasUnlisted() const { return m_HasUnlisted && !m_Items.empty(); }
  int64_t Unlisted() const { return m_Unlisted; }
  std::string UnlistedText() const;
  // Case-insensitive (ASCII) exact match from the first item, or -1.
  int FindStringExact(const std::string& text) const;
  // The user chose an item: CBN_SELCHANGE.
  void UserSelect(int index);
  int m_DropHeight = 100;
  // Destroying the window empties its items.
  void DestroyWindow() override;

 protected:
  void OnKillFocus() override;

 private:
  std::vector<std::string> m_Items;
  int m_Sel = -1;
  bool m_HasUnlisted = false;
  int64_t m_Unlisted = 0;
};

// One painter call set the owner-draw code draws with (the drawing layer implements it).
class CPainter {
 public:
  virtual ~CPainter() = default;
  virtual void FillRect(const RECT& r, COLORREF colour) = 0;
  // A sunken edge along the given sides (bit 1 right, 2 bottom).
  virtual void SunkenEdge(const RECT& r, int sides) = 0;
  // One line of text (the window's own encoding) from (x, y), clipped at `clipRight`.
  virtual void Text(int x, int y, const std::string& text, int clipRight) = 0;
  // A vertical line that inverts what is under it.
  virtual void InvertLine(int x, int top, int bottom) = 0;
};

// The fill behind the selected entry of a plain list box (light enough for its black text).
constexpr COLORREF kListHighlight = 0x00F0C899;  // RGB(153, 200, 240)

struct DRAWITEM_MODEL {
  int item;  // -1: an empty list being focused
  RECT rect;
  uintptr_t data;
};

class CListBox : public CWnd {
 public:
  CListBox() : CWnd(CTL_LISTBOX) {}
  int AddString(const std::string& text);
  int DeleteString(int index);  // the remaining count, or LB_ERR
  void ResetContent();
  int GetCount() const { return int(m_Items.size()); }
  int SetCurSel(int index);  // no notification
  int GetCurSel() const { return m_Sel; }
  void SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  std::string GetText(int index) const;
  int GetItemHeight() const { return m_ItemHeight; }
  void SetItemHeight(int h) { m_ItemHeight = h > 0 ? h : 1; }
  int GetTopIndex() const { return m_Top; }
  void SetTopIndex(int top);
  // The item nearest to the point (below the last item: the last), -1 when empty.
  int ItemFromPoint(POINT p) const;
  RECT GetItemRect(int index) const;
  void Invalidate() { ++m_Paints; }
  int PaintCount() const { return m_Paints; }
  // One call per item shown. A plain list box draws each entry's text, the selected one on a
  // highlight; owner-drawn lists draw their own.
  virtual void DrawItem(CPainter& painter, const DRAWITEM_MODEL& item);
  // Every shown item through DrawItem, then PaintAfter.
  void Paint(CPainter& painter);
  // Drawing over the items (a drag line and the like).
  virtual void PaintAfter(CPainter&) {}

  // Default handling: a press selects the row under it; the release reports LBN_SELCHANGE; the
  // arrow keys move the selection and report it.
  void DefLButtonDown(POINT p) override;
  void DefLButtonUp(POINT p) override;
  void DefKeyDown(int key) override;
  void OnLButtonDown(POINT p) override { DefLButtonDown(p); }
  void OnLButtonUp(POINT p) override { DefLButtonUp(p); }
  void OnKeyDown(int key) override { DefKeyDown(key); }

 protected:
  // A selection change is first offered to the control itself (message reflection); true when
  // the control handled it, so the parent does not see it.
  virtual bool OnReflectSelChange() { return false; }
  void ReportSelChange();

 private:
  struct Item {
    std::string text;
    uintptr_t data = 0;
  };
  std::vector<Item> m_Items;
  int m_Sel = -1;
  int m_Top = 0;
  int m_ItemHeight = 16;
  int m_Paints = 0;
  bool m_Pressed = false;
};

class CTabCtrl : public CWnd {
 public:
  CTabCtrl() : CWnd(CTL_TAB) {}
  int InsertItem(int index, const std::string& text);
  void DeleteAllItems();
  int GetItemCount() const { return int(m_Items.size()); }
  std::string GetItemText(int index) const;
  int SetCurSel(int index);  // no notification; the previous selection
  int GetCurSel() const { return m_Sel; }
  // The user clicked a tab: NM_CLICK, then (another tab) TCN_SELCHANGE.
  void UserSelect(int index);
  // A key on the tab control: TCN_KEYDOWN (flags 1 as the control sends them); the arrow keys then
  // move the selection and report TCN_SELCHANGE.
  void OnKeyDown(int key) override;
  // TCN_KEYDOWN with the given flags only.
  void UserKeyNotify(int key, uint32_t flags);

 private:
  std::vector<std::string> m_Items;
  int m_Sel = -1;
};

class CScrollBar : public CWnd {
 public:
  CScrollBar() : CWnd(CTL_SCROLLBAR) {}
  void SetScrollRange(int minPos, int maxPos) {
    m_Min = minPos;
    m_Max = maxPos;
  }
  void GetScrollRange(int* minPos, int* maxPos) const {
    *minPos = m_Min;
    *maxPos = m_Max;
  }
  int SetScrollPos(int pos) {
    int old = m_Pos;
    m_Pos = pos;
    return old;
  }
  int GetScrollPos() const { return m_Pos; }
  // The user scrolled: WM_VSCROLL (request, position) to the parent.
  void UserScroll(int request, int position = 0);

 private:
  int m_Min = 0, m_Max = 100, m_Pos = 0;
};

// A status bar: parts along one row. A part's text longer than its part stands whole on lines
// of its own above the row, and the bar reaches up over what lies above it as far as those lines
// need (the drawing layer measures the texts and raises it): its rectangle grows upward, its
// bottom and its row staying where they were made.
class CStatusBar : public CWnd {
 public:
  CStatusBar() : CWnd(CTL_STATUSBAR) {}
  void SetParts(const std::vector<int>& rightEdges);
  const std::vector<int>& Parts() const { return m_Edges; }
  // Part numbers outside the parts are ignored.
  void SetText(int part, const std::string& text);
  std::string GetText(int part) const;
  // How far the bar reaches above its row, in pixels (0: the row alone), and its row's height.
  int Raised() const { return m_Raised; }
  int RowHeight() const;
  void Raise(int pixels);

 private:
  std::vector<int> m_Edges;
  std::vector<std::string> m_Texts;
  int m_Raised = 0;
};

// A menu bar: popups of items (id 0: a separator) and top-level commands.
struct MENU_ITEM {
  int id;
  std::string text;
  std::vector<MENU_ITEM> items;  // a popup's items
};
class CMenu {
 public:
  void Append(const MENU_ITEM& item) { m_Items.push_back(item); }
  const std::vector<MENU_ITEM>& Items() const { return m_Items; }
  // The owner gets WM_COMMAND (id, 0) when the user chooses an item.
  void SetOwner(CWnd* owner) { m_Owner = owner; }
  void UserChoose(int id);
  bool HasItem(int id) const;

 private:
  std::vector<MENU_ITEM> m_Items;
  CWnd* m_Owner = nullptr;
};
