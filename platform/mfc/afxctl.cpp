/*
 * Models dialog windows and common controls as a tree of CWnd objects, with messages delivered by
 * direct call instead of a queue. User actions enter through the User... methods and the mouse and
 * key handlers. A control updates its own state first, then tells its parent through SendMessage,
 * and WindowProc hands that to the parent's On... handler. File-level globals hold the focus, the
 * number entry under way, the message depth and two hooks: one brackets each outermost message,
 * the other receives refusal notes. Setters called by the program mostly stay silent, while user
 * actions notify.
 */
#include "mfc/afxctl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "win32/msgbox.h"


namespace {
// Not owned. DestroyWindow and the destructor null it when it names the window going away, without
// calling OnKillFocus or counting a move.
CWnd* g_focus = nullptr;
uint64_t g_focusMoves = 0;
RefusalFn g_refusalHook = nullptr;
void* g_refusalContext = nullptr;
uint64_t g_activations = 0;
MessageScopeFn g_scopeHook = nullptr;
void* g_scopeContext = nullptr;
// Depth of SendMessage calls now running. The scope hook opens and closes only around the call
// that finds it at 0, so notifications sent from within a handler stay inside one scope.
int g_messageDepth = 0;
}  // namespace

void SetMessageScopeHook(MessageScopeFn hook, void* context) {
  g_scopeHook = hook;
  g_scopeContext = context;
}

// Suspends the scope of the message being handled. At depth 2, say, the hook is told the scope
// ends and the depth becomes 0, so each message sent during the pause opens and closes a scope of
// its own; the destructor restores 2 and reopens the scope. Outside a message hook_ is null and
// the hook is not called at either end.
MessageScopePause::MessageScopePause()
    : depth_(g_messageDepth), hook_(g_messageDepth > 0 ? g_scopeHook : nullptr), context_(g_scopeContext) {
  if (hook_) hook_(context_, false);
  g_messageDepth = 0;
}

MessageScopePause::~MessageScopePause() {
  g_messageDepth = depth_;
  // Begun again only where it is still installed (the editor may have closed meanwhile).
  if (hook_ && g_scopeHook == hook_ && g_scopeContext == context_) hook_(context_, true);
}

CWnd::~CWnd() {
  // The object goes: its window and its place among its parent's children go with it.
  if (m_Created) {
    // Walks a copy, because destroying a child runs handlers that may change m_Children.
    for (CWnd* c : std::vector<CWnd*>(m_Children)) c->DestroyWindow();
    m_Created = false;
  }
  if (m_Parent) m_Parent->RemoveChild(this);
  // Children are not deleted here. Their parent link is cut so that their own destructors do not
  // call RemoveChild on a parent that is gone.
  for (CWnd* c : m_Children) c->m_Parent = nullptr;
  if (g_focus == this) g_focus = nullptr;
}

// Fails only on a window already created; one that was destroyed may be created again, and
// AddChild then keeps its old place in the parent's list. OnInitDialog runs last, when the id,
// text and created flag are set, so it can already add children and send messages. The visible
// flag is stored directly, with no WM_SHOWWINDOW and no Activate.
bool CWnd::Create(CWnd* parent, int id, const RECT& rect, const std::string& caption, bool visible) {
  if (m_Created) return false;
  if (m_Parent && m_Parent != parent) m_Parent->RemoveChild(this);
  m_Parent = parent;
  if (parent) parent->AddChild(this);
  m_Id = id;
  m_Rect = rect;
  m_Text = caption;
  m_Visible = visible;
  m_Created = true;
  OnInitDialog();
  return true;
}

// OnDestroy runs first, while the children still exist and can be read. The object stays in its
// parent's list with its rectangle and text, so lookups have to test m_Created.
void CWnd::DestroyWindow() {
  if (!m_Created) return;
  OnDestroy();
  for (CWnd* c : std::vector<CWnd*>(m_Children)) c->DestroyWindow();
  m_Created = false;
  m_Visible = false;
  if (g_focus == this) g_focus = nullptr;
}

void CWnd::AddChild(CWnd* child) {
  if (std::find(m_Children.begin(), m_Children.end(), child) == m_Children.end()) m_Children.push_back(child);
}

void CWnd::RemoveChild(CWnd* child) {
  m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), child), m_Children.end());
}

// Searches direct children only, in the order they were added. Destroyed ones remain in the list,
// hence the m_Created test.
CWnd* CWnd::GetDlgItem(int id) const {
  for (CWnd* c : m_Children)
    if (c->m_Created && c->m_Id == id) return c;
  return nullptr;
}

void CWnd::MoveWindow(const RECT& rect) {
  if (m_Created) m_Rect = rect;
}

// Only a real change of visibility is announced, and m_Visible is already the new value when the
// WM_SHOWWINDOW handler runs.
void CWnd::ShowWindow(int command) {
  if (!m_Created) return;
  const bool show = command != SW_HIDE;
  if (show == m_Visible) return;
  m_Visible = show;
  if (show) Activate();
  SendMessage(WM_SHOWWINDOW, show ? 1 : 0, 0);
}

int CWnd::CaptionHeight() const { return m_Kind == CTL_DIALOG && (m_Style & WS_CAPTION) ? kCaptionHeight : 0; }

// Takes the next number from a shared counter, so the window with the highest m_Activation is the
// one activated last.
void CWnd::Activate() { m_Activation = ++g_activations; }

void CWnd::UserClose() {
  // From the Cancel button when the dialog has one.
  if (IsWindow()) SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(IDCANCEL)));
}

// Presses the first visible default push button among the direct children. The cast to CButton
// relies on the CTL_BUTTON kind tested just before. False means only that the window does not
// exist.
bool CWnd::UserDefault() {
  if (!IsWindow()) return false;
  for (CWnd* c : m_Children) {
    if (c->Kind() != CTL_BUTTON || !(c->m_Style & BS_DEFPUSHBUTTON) || !c->IsWindowVisible()) continue;
    static_cast<CButton*>(c)->UserClick();
    return true;
  }
  // Without a default push button the dialog's default command is its OK, as a dialog's is.
  SendMessage(WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(IDOK)));
  return true;
}

bool CWnd::IsShownOnScreen() const {
  for (const CWnd* w = this; w; w = w->m_Parent)
    if (!w->IsWindowVisible()) return false;
  return true;
}

// g_focus moves before the old window's OnKillFocus runs, so its handler sees the new holder in
// GetFocus. Nothing writes g_focus afterwards, so a handler that moves the focus again has the
// last word. The window gaining the focus gets no call.
void CWnd::SetFocus() {
  if (!m_Created || g_focus == this) return;
  CWnd* old = g_focus;
  g_focus = this;
  ++g_focusMoves;
  if (old && old->m_Created) old->OnKillFocus();
}

CWnd* CWnd::GetFocus() { return g_focus; }

uint64_t CWnd::FocusMoves() { return g_focusMoves; }

void SetRefusalHook(RefusalFn hook, void* context) {
  g_refusalHook = hook;
  g_refusalContext = context;
}

// Clears only the caller's own hook: if another context has installed itself since, that one
// stays.
void ClearRefusalHook(void* context) {
  if (g_refusalContext == context) SetRefusalHook(nullptr, nullptr);
}

// An empty `why` withdraws what was said earlier of the field; CEdit sends it once a text is taken
// again.
void ReportRefusal(CWnd* field, const std::string& why) {
  if (g_refusalHook) g_refusalHook(g_refusalContext, field, why);
}

void CWnd::SetWindowText(const std::string& text) { m_Text = text; }

// Runs the handler before returning. After WindowProc only locals and globals are used; keep it
// so, since the handler may have closed this window.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_Created) return 0;
  // The hook and its context are read once: a handler may change them.
  const MessageScopeFn hook = g_messageDepth == 0 ? g_scopeHook : nullptr;
  void* const context = g_scopeContext;
  ++g_messageDepth;
  if (hook) hook(context, true);
  const LRESULT result = WindowProc(message, wParam, lParam);
  --g_messageDepth;
  // Ended only where it is still installed (the handler may have closed the editor).
  if (hook && g_scopeHook == hook && g_scopeContext == context) hook(context, false);
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CWnd*>(lParam));
      return 0;
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR_MODEL*>(lParam));
    case WM_VSCROLL:
      // UserScroll packs the position into 16 bits and the cast restores its sign: -3 travels as
      // 65533 and arrives as -3. Positions must therefore lie within -32768 to 32767.
      OnVScroll(LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)), reinterpret_cast<CWnd*>(lParam));
      return 0;
    case WM_SHOWWINDOW: OnShowWindow(wParam != 0); return 0;
    default:
      if (message >= WM_USER) return OnUserMessage(message, wParam, lParam);
      return 0;
  }
}

// The id goes in the low word and the code in the high word, which WindowProc splits again for
// OnCommand. An id must fit 16 bits to arrive unchanged.
void CWnd::NotifyParent(int code) {
  if (!m_Parent || !m_Created) return;
  m_Parent->SendMessage(WM_COMMAND, MAKELONG(m_Id, code), reinterpret_cast<LPARAM>(this));
}

// The header lives on this stack frame, so the parent may use it only during the call. The result
// is reset first, so that without a parent no earlier answer is left to be read.
void CWnd::NotifyParentNM(int code, int key, uint32_t flags) {
  m_LastNotifyResult = 0;
  if (!m_Parent || !m_Created) return;
  NMHDR_MODEL h{this, m_Id, code, key, flags};
  m_LastNotifyResult = m_Parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(m_Id), reinterpret_cast<LPARAM>(&h));
}

void CWnd::OnLButtonDown(POINT p) {
  // Focus first: the field losing it settles its entry and notifies its parent before this control
  // acts on the press.
  SetFocus();
  DefLButtonDown(p);
}
void CWnd::OnLButtonUp(POINT p) { DefLButtonUp(p); }
void CWnd::OnLButtonDblClk(POINT) {}
void CWnd::OnRButtonDown(POINT) {}
void CWnd::OnMouseMove(POINT) {}
void CWnd::OnKeyDown(int key) { DefKeyDown(key); }

// ---- edit ----------------------------------------------------------------------------------

namespace {
CEdit* g_entry = nullptr;  // the number field with an entry under way
}  // namespace

// Settles an entry without moving the focus, so the parent gets no EN_KILLFOCUS.
void LeaveNumberEntry() {
  if (g_entry) g_entry->UserLeave();
}

CEdit::~CEdit() {
  if (g_entry == this) g_entry = nullptr;
}

void CEdit::SetWindowText(const std::string& text) {
  ReplaceText(text);
  NotifyParent(EN_CHANGE);
}

void CEdit::SetTextQuiet(const std::string& text) { ReplaceText(text); }

// Setting the text already shown leaves an entry running. TypeNumber stores m_Text before it
// notifies, so a parent that writes the same text back from EN_CHANGE does not interrupt the
// typing.
void CEdit::ReplaceText(const std::string& text) {
  // The record was shown anew under the author's typing: what was typed gives way.
  if (m_Entered && text != m_Text) UserLeave();
  m_Text = text;
}

// The entry is dropped through EndEntry, not UserLeave, so no refusal is reported for a field that
// is closing.
void CEdit::DestroyWindow() {
  if (m_Entered) {
    EndEntry();
    ++m_Breaks;
  }
  CWnd::DestroyWindow();
}

// `text` is the whole new content of the field, not a keystroke to append.
void CEdit::UserType(const std::string& text) {
  if (!IsWindow() || m_ReadOnly) return;
  if (m_Number) {
    TypeNumber(text);
    return;
  }
  // Kept to the field's limit, and shown as kept; what was left out is said (after the parent took
  // the text, so that what it says of the record comes first), and what was said goes once a text
  // is kept whole again.
  const TEXT_KEEPING k = KeepTyped(text);
  // Nothing changed and nothing left out (the field given its own text again): no change at all.
  if (k.kept == m_Text && !k.Changed()) return;
  m_Text = k.kept;
  NotifyParent(EN_CHANGE);
  if (k.Changed()) {
    m_RefusalSaid = true;
    ReportRefusal(this, TextKeepingNote(k, m_Limit));
  } else if (m_RefusalSaid) {
    m_RefusalSaid = false;
    ReportRefusal(this, std::string());
  }
}

TEXT_KEEPING CEdit::KeepTyped(const std::string& typed) const { return KeepTextWithin(m_Text, typed, m_Limit); }

namespace {
// What a refused text leaves the field holding, for the author.
std::string KeptNote(const std::string& kept) { return kept.empty() ? ", 仍為空白" : ", 仍為 " + kept; }
}  // namespace

// m_Kept is the text from the start of the entry and is not moved by texts accepted along the way.
// Say the field holds 12 and refuses 500: typing 5 stores 5 and sends EN_CHANGE, then 500 puts
// back 12, not 5, and sends EN_CHANGE again. A further refused text finds 12 in place and only
// reports.
void CEdit::TypeNumber(const std::string& text) {
  if (!m_Entered) {
    // One entry at a time: the one in another field ends first.
    if (g_entry && g_entry != this) g_entry->UserLeave();
    m_Entered = true;
    m_Kept = m_Text;
    g_entry = this;
  }
  m_Typed = text;
  std::string why;
  if (Accepts(text, &why)) {
    // A text taken after one refused (typed or pasted, in this entry or an earlier one): what was
    // said of that one no longer holds.
    m_Refused = false;
    if (m_RefusalSaid) {
      m_RefusalSaid = false;
      ReportRefusal(this, std::string());
    }
    m_Text = PlainNumberText(text);
    NotifyParent(EN_CHANGE);
    return;
  }
  // Not taken, not cut to another number: the record keeps what it held when the entry began.
  m_Refused = true;
  m_RefusalSaid = true;
  ReportRefusal(this, why + KeptNote(m_Kept));
  if (m_Text != m_Kept) {
    m_Text = m_Kept;
    NotifyParent(EN_CHANGE);
  }
}

// The reason is read again from m_Typed before EndEntry clears it. No EN_CHANGE is needed, as
// TypeNumber already put the kept text back when it refused.
void CEdit::UserLeave() {
  if (!m_Entered) return;
  const bool refused = m_Refused;
  std::string why;
  if (refused) Accepts(m_Typed, &why);
  EndEntry();
  ++m_Breaks;
  // The field shows the text it kept again (the window text is that text), and says so.
  if (refused) {
    m_RefusalSaid = true;
    ReportRefusal(this, why + KeptNote(m_Text));
  }
}

// True means the paste was refused and reported, so the caller should drop it. A reading that is
// not taken but could still stand returns false here and is left to the typing path.
bool CEdit::RefusePaste(const std::string& whole) {
  if (!IsWindow() || m_ReadOnly || !m_Number) return false;
  const NUMBER_READING r = ReadNumber(whole);
  if (!r.CannotStand()) return false;
  // Nothing of it goes in, and nothing is taken out of it to make another number: the field shows
  // what it showed, and the record keeps the window text's value (during an entry with a text not
  // taken, the value the entry began with).
  m_RefusalSaid = true;
  ReportRefusal(this, "貼上的" + r.why + KeptNote(m_Text));
  return true;
}

// m_RefusalSaid is left alone, so a note that outlives the entry can still be withdrawn by the
// next accepted text.
void CEdit::EndEntry() {
  m_Entered = false;
  m_Refused = false;
  m_Typed.clear();
  m_Kept.clear();
  if (g_entry == this) g_entry = nullptr;
}

void CEdit::SetNumberRange(double lo, double hi, bool fraction, size_t maxChars) {
  m_Number = true;
  m_Lo = lo;
  m_Hi = hi;
  m_Fraction = fraction;
  // At least one character, even when 0 is given.
  m_MaxChars = maxChars > 0 ? maxChars : 1;
}

NUMBER_RULE CEdit::NumberRule() const {
  NUMBER_RULE rule;
  rule.lo = m_Lo;
  rule.hi = m_Hi;
  rule.fraction = m_Fraction;
  // Its characters, leading zeros not counted, within the field's (and the window's byte limit).
  rule.maxChars = m_Limit > 0 ? std::min(m_MaxChars, m_Limit) : m_MaxChars;
  return rule;
}

NUMBER_READING CEdit::ReadNumber(const std::string& text) const { return ReadNumberText(text, NumberRule()); }

bool CEdit::Accepts(const std::string& text, std::string* why) const {
  if (!m_Number) return true;
  const NUMBER_READING r = ReadNumber(text);
  // `why` may be null and is written only on refusal.
  if (!r.Taken() && why) *why = r.why;
  return r.Taken();
}

void CEdit::OnKillFocus() {
  // Settled before EN_KILLFOCUS, so the parent's handler reads the final text.
  UserLeave();
  NotifyParent(EN_KILLFOCUS);
}

// ---- button --------------------------------------------------------------------------------

void CButton::UserClick() {
  if (!IsWindow()) return;
  // Toggled before the notification, so the BN_CLICKED handler reads the new state.
  if (m_Kind == CTL_CHECK) m_Check = m_Check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  NotifyParent(BN_CLICKED);
}

// ---- combo ---------------------------------------------------------------------------------

int CComboBox::AddString(const std::string& text) {
  m_Items.push_back(text);
  return int(m_Items.size()) - 1;
}

void CComboBox::ResetContent() {
  m_Items.clear();
  m_Sel = -1;
  m_HasUnlisted = false;
  m_Unlisted = 0;
}

int CComboBox::SetCurSel(int index) {
  if (index < 0 || index >= int(m_Items.size())) {
    m_Sel = -1;
    // -1 clears the selection; another index outside the items is a value they do not hold.
    m_HasUnlisted = index >= 0;
    m_Unlisted = index;
    return CB_ERR;
  }
  m_Sel = index;
  m_HasUnlisted = false;
  return index;
}

// Unlike SetCurSel, a negative value is kept as an unlisted one instead of clearing the selection,
// and values beyond int survive. With three items, 2 selects the last, while 7 or -1 leaves m_Sel
// at -1 and is remembered in m_Unlisted.
void CComboBox::SelectStored(int64_t value) {
  if (value >= 0 && value < int64_t(m_Items.size())) {
    SetCurSel(int(value));
    return;
  }
  m_Sel = -1;
  m_HasUnlisted = true;
  m_Unlisted = value;
}

std::string CComboBox::UnlistedText() const {
  if (!HasUnlisted()) return std::string();
  return std::to_string(m_Unlisted) + " (清單外)";
}

std::string CComboBox::ShownText() const {
  if (m_Sel >= 0) return GetLBText(m_Sel);
  // An empty list has nothing to choose from: nothing is shown.
  return UnlistedText();
}

std::string CComboBox::GetLBText(int index) const {
  if (index < 0 || index >= int(m_Items.size())) return std::string();
  return m_Items[size_t(index)];
}

// Ignores case, comparing byte by byte. The casts to unsigned char are required: tolower is
// undefined for negative values, which bytes of non-ASCII text can be.
int CComboBox::FindStringExact(const std::string& text) const {
  for (size_t i = 0; i < m_Items.size(); ++i) {
    const std::string& a = m_Items[i];
    if (a.size() != text.size()) continue;
    bool same = true;
    for (size_t k = 0; k < a.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(a[k])) == std::tolower(static_cast<unsigned char>(text[k]));
    if (same) return int(i);
  }
  return -1;
}

// Choosing the current item again still notifies, unlike the tab control.
void CComboBox::UserSelect(int index) {
  if (!IsWindow() || index < 0 || index >= int(m_Items.size())) return;
  m_Sel = index;
  m_HasUnlisted = false;
  NotifyParent(CBN_SELCHANGE);
}

void CComboBox::OnKillFocus() { NotifyParent(CBN_KILLFOCUS); }

void CComboBox::DestroyWindow() {
  // The base runs first, so OnDestroy can still read the items and selection. A window created
  // again then starts with an empty list.
  CWnd::DestroyWindow();
  ResetContent();
}

// ---- list box ------------------------------------------------------------------------------

int CListBox::AddString(const std::string& text) {
  m_Items.push_back(Item{text, 0});
  Invalidate();
  return int(m_Items.size()) - 1;
}

int CListBox::DeleteString(int index) {
  if (index < 0 || index >= int(m_Items.size())) return LB_ERR;
  m_Items.erase(m_Items.begin() + index);
  if (m_Sel >= int(m_Items.size())) m_Sel = -1;
  if (m_Top >= int(m_Items.size())) m_Top = std::max(0, int(m_Items.size()) - 1);
  Invalidate();
  return int(m_Items.size());
}

void CListBox::ResetContent() {
  m_Items.clear();
  m_Sel = -1;
  m_Top = 0;
  Invalidate();
}

int CListBox::SetCurSel(int index) {
  if (index < 0 || index >= int(m_Items.size())) {
    m_Sel = -1;
    return LB_ERR;
  }
  m_Sel = index;
  // The control scrolls a selection into view.
  const RECT r = GetWindowRect();
  // Whole rows only, and at least one. A box 100 high with rows of 16 shows 6, so selecting item 9
  // from top 0 moves the top to 9 - 6 + 1 = 4, with 9 as the last full row.
  const int shown = std::max(1, int((r.bottom - r.top) / m_ItemHeight));
  if (index < m_Top) m_Top = index;
  else if (index >= m_Top + shown) m_Top = index - shown + 1;
  return index;
}

void CListBox::SetItemData(int index, uintptr_t data) {
  if (index >= 0 && index < int(m_Items.size())) m_Items[size_t(index)].data = data;
}

uintptr_t CListBox::GetItemData(int index) const {
  if (index < 0 || index >= int(m_Items.size())) return 0;
  return m_Items[size_t(index)].data;
}

std::string CListBox::GetText(int index) const {
  if (index < 0 || index >= int(m_Items.size())) return std::string();
  return m_Items[size_t(index)].text;
}

void CListBox::SetTopIndex(int top) { m_Top = std::clamp(top, 0, std::max(0, int(m_Items.size()) - 1)); }

// Points above the box give the top row and points below the last item give the last item; -1
// means only an empty list.
int CListBox::ItemFromPoint(POINT p) const {
  if (m_Items.empty()) return -1;
  int row = m_Top + (p.y < 0 ? 0 : int(p.y / m_ItemHeight));
  return std::clamp(row, 0, int(m_Items.size()) - 1);
}

// Relative to the box, not its parent. Rows scrolled off the top get negative values: item 2 with
// top 5 and height 16 starts at -48.
RECT CListBox::GetItemRect(int index) const {
  const RECT r = GetWindowRect();
  const LONG top = LONG((index - m_Top) * m_ItemHeight);
  return RECT{0, top, r.right - r.left, top + m_ItemHeight};
}

void CListBox::Paint(CPainter& painter) {
  const RECT r = GetWindowRect();
  // One more than the whole rows, to cover a row cut by the bottom edge.
  const int shown = int((r.bottom - r.top) / m_ItemHeight) + 1;
  if (m_Items.empty()) {
    // Item -1 lets an overriding DrawItem paint something for an empty list; the base version
    // ignores it.
    DrawItem(painter, DRAWITEM_MODEL{-1, GetItemRect(0), 0});
    return;
  }
  for (int i = m_Top; i < int(m_Items.size()) && i < m_Top + shown; ++i)
    DrawItem(painter, DRAWITEM_MODEL{i, GetItemRect(i), m_Items[size_t(i)].data});
  PaintAfter(painter);
}

void CListBox::DrawItem(CPainter& painter, const DRAWITEM_MODEL& item) {
  if (item.item < 0 || item.item >= int(m_Items.size())) return;
  const RECT& r = item.rect;
  if (item.item == m_Sel) painter.FillRect(r, kListHighlight);
  painter.Text(r.left + 3, r.top + 1, m_Items[size_t(item.item)].text, r.right - 2);
}

// Pressing selects at once but says nothing; the parent hears of it on release, even when the row
// was already selected.
void CListBox::DefLButtonDown(POINT p) {
  m_Pressed = true;
  int row = ItemFromPoint(p);
  if (row >= 0) m_Sel = row;
  Invalidate();
}

void CListBox::DefLButtonUp(POINT) {
  if (!m_Pressed) return;
  m_Pressed = false;
  if (m_Sel >= 0) ReportSelChange();
}

void CListBox::DefKeyDown(int key) {
  if (m_Items.empty()) return;
  int sel = m_Sel;
  const RECT r = GetWindowRect();
  // A page is one row less than the box shows, so one row stays in view: 6 rows give a step of 5.
  // It is never below 1, so the keys still move in a tiny box.
  const int page = std::max(1, int((r.bottom - r.top) / m_ItemHeight) - 1);
  switch (key) {
    case VK_UP: sel = sel < 0 ? 0 : sel - 1; break;
    case VK_DOWN: sel = sel + 1; break;
    case VK_PRIOR: sel -= page; break;
    case VK_NEXT: sel += page; break;
    case VK_HOME: sel = 0; break;
    case VK_END: sel = int(m_Items.size()) - 1; break;
    default: return;
  }
  sel = std::clamp(sel, 0, int(m_Items.size()) - 1);
  // A key that leads nowhere, such as up on the first item, sends no notification.
  if (sel == m_Sel) return;
  SetCurSel(sel);
  Invalidate();
  ReportSelChange();
}

void CListBox::ReportSelChange() {
  // The list's own class is asked first; when it returns true the parent is not told.
  if (OnReflectSelChange()) return;
  NotifyParent(LBN_SELCHANGE);
}

// ---- tab -----------------------------------------------------------------------------------

int CTabCtrl::InsertItem(int index, const std::string& text) {
  index = std::clamp(index, 0, int(m_Items.size()));
  m_Items.insert(m_Items.begin() + index, text);
  // The first tab inserted becomes the selected one, without a notification.
  if (m_Sel < 0) m_Sel = 0;
  return index;
}

void CTabCtrl::DeleteAllItems() {
  m_Items.clear();
  m_Sel = -1;
}

std::string CTabCtrl::GetItemText(int index) const {
  if (index < 0 || index >= int(m_Items.size())) return std::string();
  return m_Items[size_t(index)];
}

// Returns the previous selection, not the new one. An index out of range returns -1 and leaves the
// selection as it was, where the list box would clear it.
int CTabCtrl::SetCurSel(int index) {
  const int old = m_Sel;
  if (index < 0 || index >= int(m_Items.size())) return -1;
  m_Sel = index;
  return old;
}

void CTabCtrl::UserSelect(int index) {
  if (!IsWindow() || index < 0 || index >= int(m_Items.size())) return;
  // Sent even for the tab already selected. The comparison comes afterwards because the handler
  // may itself change the selection.
  NotifyParentNM(NM_CLICK);
  if (index == m_Sel) return;
  m_Sel = index;
  NotifyParentNM(TCN_SELCHANGE);
}

void CTabCtrl::UserKeyNotify(int key, uint32_t flags) { NotifyParentNM(TCN_KEYDOWN, key, flags); }

void CTabCtrl::OnKeyDown(int key) {
  if (!IsWindow()) return;
  // The parent hears of the key before the selection moves, and the items are checked only after
  // its handler has run. Keys other than the arrows go no further than this.
  NotifyParentNM(TCN_KEYDOWN, key, 1);
  if (m_Items.empty()) return;
  int sel = m_Sel;
  if (key == VK_LEFT || key == VK_UP) sel = std::max(0, sel - 1);
  else if (key == VK_RIGHT || key == VK_DOWN) sel = std::min(int(m_Items.size()) - 1, sel + 1);
  if (sel == m_Sel) return;
  m_Sel = sel;
  NotifyParentNM(TCN_SELCHANGE);
}

// ---- scroll bar, status bar, menu ----------------------------------------------------------

void CScrollBar::UserScroll(int request, int position) {
  if (!IsWindow() || !GetParent()) return;
  GetParent()->SendMessage(WM_VSCROLL, MAKELONG(request, static_cast<uint16_t>(position)),
                           reinterpret_cast<LPARAM>(this));
}

void CStatusBar::SetParts(const std::vector<int>& rightEdges) {
  m_Edges = rightEdges;
  // Parts that remain keep their texts; added ones start empty.
  m_Texts.resize(rightEdges.size());
}

void CStatusBar::SetText(int part, const std::string& text) {
  if (part < 0 || part >= int(m_Texts.size())) return;
  m_Texts[size_t(part)] = text;
}

std::string CStatusBar::GetText(int part) const {
  if (part < 0 || part >= int(m_Texts.size())) return std::string();
  return m_Texts[size_t(part)];
}

int CStatusBar::RowHeight() const { return int(GetWindowRect().bottom - GetWindowRect().top) - m_Raised; }

// `pixels` is the total extra height, not an addition to the last call. A bar from 580 to 600
// raised by 30 starts at 550; Raise(0) then takes RowHeight as 50 - 30 = 20 and returns the top to
// 580. RowHeight must be read before m_Raised changes.
void CStatusBar::Raise(int pixels) {
  if (!IsWindow() || pixels < 0 || pixels == m_Raised) return;
  RECT r = GetWindowRect();
  r.top = r.bottom - RowHeight() - pixels;
  m_Raised = pixels;
  MoveWindow(r);
}

namespace {
// Searches submenus to any depth. Id 0 never matches, so such an entry cannot be chosen.
bool FindItem(const std::vector<MENU_ITEM>& items, int id) {
  for (const MENU_ITEM& m : items)
    if ((m.id == id && id != 0) || FindItem(m.items, id)) return true;
  return false;
}
}  // namespace

bool CMenu::HasItem(int id) const { return FindItem(m_Items, id); }

void CMenu::UserChoose(int id) {
  if (!m_Owner || !HasItem(id)) return;
  // Code 0 and a null control tell OnCommand that no child window sent the command.
  m_Owner->SendMessage(WM_COMMAND, MAKELONG(id, 0), 0);
}
