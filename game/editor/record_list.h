// The editor's list/page pattern: a record list panel shows one labelled row per record of a
// table through a PropertyList; its page shows and edits the current record. Lists make the row
// the current record when it is chosen and tell their host with WM_RECORD_SELECTED.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/game_data.h"
#include "editor/editor_messages.h"
#include "editor/property_list.h"
#include "mfc/afxctl.h"
#include "win32/clock.h"

// A record page: shows the current record of its table. The page's own controls are created by
// its OnInitDialog; Refresh fills them from the record (showing never writes the record back).
class RecordPage : public CDialog {
 public:
  virtual void SetData(GAME_DATA* gd) { m_Data = gd; }
  // Fills every control from the current record (the combo boxes first).
  virtual void Refresh() {
    m_Filled = true;
    ++m_RefreshCount;
  }
  GAME_DATA* Data() const { return m_Data; }
  // Shows the page's content from `offset` pixels down: its controls move up inside the page's
  // own rectangle, which clips them; the pop-up windows it owns stay where they are.
  void ScrollContent(int offset);
  int ContentOffset() const { return m_ContentOffset; }
  int RefreshCount() const { return m_RefreshCount; }
  bool Filled() const { return m_Filled; }

 protected:
  void OnDestroy() override {
    m_Filled = false;
    m_ContentOffset = 0;
  }
  GAME_DATA* m_Data = nullptr;
  int m_ContentOffset = 0;
  bool m_Filled = false;
  int m_RefreshCount = 0;
};

// How long a page's line that names a file of the data folder trusts what it found there (ms): the
// frames ask the line again, and it looks at the disk again once this has passed.
constexpr uint64_t kFileRecheckMs = 500;

// When a page's line that names a file of the data folder last looked at the disk, and whether it
// is time to look again.
class FileLineCheck {
 public:
  void Looked() { m_At = qv::CurrentClock().Milliseconds(); }
  bool Due() const { return qv::CurrentClock().Milliseconds() - m_At >= kFileRecheckMs; }

 private:
  uint64_t m_At = 0;
};

// The bottom of a list from `top` that shows whole rows only, at most down to `bottom`.
int WholeRowsBottom(int top, int bottom);

// Scrolling of a panel's page: maximum, page step, pixels per unit.
struct PAGE_SCROLL {
  int maximum;
  int pageStep;
  int pixelsPerUnit;
};

class RecordList : public CDialog {
 public:
  // `digits`: the label width; `kind`: the kind sent with WM_RECORD_SELECTED (0: none).
  RecordList(int digits, int kind) : m_Digits(digits), m_Kind(kind) {}
  ~RecordList() override;

  virtual void SetData(GAME_DATA* gd);
  // Rebuilds the list with n rows, then refreshes the panel's own page.
  void Fill(int n);
  void Clear();
  // Sets the list box's selection (the lists of the 3-D view also move the highlight).
  virtual void SelectRow(int n);
  // Relabels the current record's row with its name.
  void RelabelCurrent();
  // The list box's selection and the highlight on the current record's row (after the tables were
  // read anew, the page shows that record). Rows emptied and filled again come back scrolled as the
  // author left them while their chosen row is still the current record's; otherwise the current
  // row is scrolled into view.
  void ShowCurrentRow();
  // The current record's row (-1 when the current record has none) and the kind the list tells.
  int CurrentRow() const;
  int Kind() const { return m_Kind; }

  PropertyList& List() { return m_List; }
  RecordPage* Page() { return m_Page; }
  int RowCount() const { return int(m_Rows.size()); }
  const ListEntry* RowAt(int i) const { return i >= 0 && i < int(m_Rows.size()) ? m_Rows[size_t(i)].get() : nullptr; }
  int ScrollPos() const { return m_ScrollPos; }
  CScrollBar& ScrollBar() { return m_Scroll; }
  RECT PageRect() const { return m_PageRect; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnVScroll(int request, int position, CWnd* bar) override;

  // The record's name (UTF-8), the current-record field and choosing a row.
  virtual std::string RecordName(int index) const = 0;
  virtual int32_t* CurrentField() const = 0;
  virtual void OnListSelect(int row);
  // Sends WM_RECORD_SELECTED (kind, row) to the host (the parent window).
  void TellHost(int row);

  GAME_DATA* m_Data = nullptr;
  int m_Digits;
  int m_Kind;
  PropertyList m_List;
  std::vector<std::unique_ptr<ListEntry>> m_Rows;
  // The 3-D view's panels hold their page inside group box 1004, scrolled by bar 1005.
  RecordPage* m_Page = nullptr;
  PAGE_SCROLL m_ScrollRule{0, 0, 0};
  CStatic m_Group{CTL_GROUP};
  CScrollBar m_Scroll;
  RECT m_PageRect{0, 0, 0, 0};
  int m_ScrollPos = 0;
  // The list's first row shown and its chosen row when its rows were last emptied (-1: none kept).
  int m_KeptTop = -1;
  int m_KeptRow = -1;
};

// Text of a record field (BIG5) for the window (UTF-8), and back with the field's byte limit.
std::string FieldText(const char* big5, size_t n);
template <size_t N>
std::string FieldText(const char (&big5)[N]) {
  return FieldText(big5, N);
}
void StoreFieldText(char* dst, size_t n, const std::string& utf8);

// The member of party slot 0..3 as the editor's lists name it (UTF-8): the name of the slot's
// character template, so that every list says what the database says; the slot's fixed label
// where the template has no name.
std::string PartySlotName(const GAME_DATA& gd, int slot);
// A hero form of the form command (0..7), named by the character template of the party record
// the form makes act for its slot; the form's fixed label where that template has no name, "?"
// outside 0..7.
std::string HeroFormName(const GAME_DATA& gd, int entry);
// The member the control command hands the player (party slot 0..3), named by the slot's
// template; the command's fixed label where the template has no name, "?" outside 0..3.
std::string ControlledHeroName(const GAME_DATA& gd, int hero);

// The number an edit's text stands for, read whole as every number field reads it
// (ReadNumberText): a whole number of at most `maxChars` characters (at most 9, leading zeros not
// counted); 0 for an empty text or a lone sign, and for a text that is not such a number (nothing
// is cut from it or read from its first characters only).
int32_t EditNumber(const std::string& text, size_t maxChars = 9);
// The same for a decimal fraction of at most 9 characters.
float EditFloat(const std::string& text);

// Makes `edit` a number field for a record field: digits only, and only values the field holds
// as typed. `fits` (value) tells whether the field gives a value back as it was stored; the field
// takes the values around 0 for which it does, within what `maxChars` characters can say.
void SetNumberField(CEdit* edit, const std::function<bool(int32_t)>& fits, size_t maxChars = 9);
// The same for a field of a fixed range.
void SetNumberField(CEdit* edit, int32_t lo, int32_t hi, size_t maxChars = 9);
// A number field for a decimal fraction (read from its first 9 characters).
void SetDecimalField(CEdit* edit);
// Makes `edit` a text field for a record's text block of `block` bytes, which keeps its text in
// one byte less (the end): what is typed or pasted beyond that is left out, whole characters only,
// the field shows what the record stores and the status bar says what was left out.
void SetTextField(CEdit* edit, size_t block);
