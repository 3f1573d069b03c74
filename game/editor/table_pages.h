// The main window's table pages: main events, shops, histories. Each page is a 2-digit list of its
// records beside the current record's fields; choosing a row makes it the current record and shows
// it in the same page.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "editor/record_list.h"

// One control of a page bound to one field of the page's record type R: an edit of a text, an
// edit of a number (stored as its low bits) or a drop-down list whose entry index is the value.
template <typename R>
struct FIELD_CONTROL {
  int id;
  CONTROL_KIND kind;           // CTL_EDIT or CTL_COMBO
  size_t block;                // a text's block (the text keeps one byte less); 0: not a text
  char* (*text)(R&);           // the text field, or null
  uint32_t (*get)(const R&);   // a number or a choice, or null
  void (*set)(R&, uint32_t);   // stores it with the field's width
  uint32_t mask;               // a number edit: the bits stored (0: a choice)
  const char* choices;         // a combo: its entries, each one followed by '|'
  const char* caption;         // the caption beside the control
  int rows;                    // the control's height in form rows
};

// The controls of each page, in the order they are laid out.
std::span<const FIELD_CONTROL<MAIN_EVENT>> MainEventControls();
std::span<const FIELD_CONTROL<SHOP_DATA>> ShopControls();
std::span<const FIELD_CONTROL<HISTORY_DATA>> HistoryControls();

// Reads a number from an edit's text as the C library's atoi reads at most its first 9 characters.

// The control ids of the table pages that are not bound to a field.
enum TABLE_PAGE_ID : int {
  IDC_SLOT_LIST = 1003,       // the shop's item slots
  IDC_SHOP_ITEM = 1051,       // the item in the current slot
  IDC_EVENT_BOXES = 1056,     // the BOXes referring to the current main event
  IDC_EVENT_INSERT = 1031,
  IDC_EVENT_DELETE = 1033,
  IDC_EVENT_CLEAR = 1034,
};

class TablePage : public RecordPage {
 public:
  explicit TablePage(int count) : m_Count(count) {}
  ~TablePage() override;
  // Rebuilds the list with n rows labelled by the 2-digit rule, valued with the records' names.
  virtual void Fill(int n);
  virtual void Clear();
  void SelectRow(int n) { m_List.SetCurSel(n); }
  // The list box's selection and the highlight on the current record's row.
  void ShowCurrentRow() {
    const int c = Current();
    if (c < 0 || c >= Rows()) return;
    m_List.SetCurSel(c);
    m_List.hotRow = c;
    m_List.Invalidate();
  }
  // The status bar's text for the current record ("商店%d: %s" with its index and name); empty when
  // no record is current.
  std::string RecordStatus() const;
  // Told when the page shows another record chosen in its list, or the record was renamed (the
  // host names it in the status bar).
  std::function<void()> onRecordChosen;
  PropertyList& List() { return m_List; }
  int Rows() const { return int(m_Rows.size()); }
  const ListEntry* RowAt(int i) const { return i >= 0 && i < Rows() ? m_Rows[size_t(i)].get() : nullptr; }
  // The page's control of an id (null when the window does not exist).
  CEdit* Edit(int id) const;
  CComboBox* Combo(int id) const;
  CButton* Button(int id) const;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual std::string RecordName(int index) const = 0;
  virtual int32_t* CurrentField() const = 0;
  // The status bar's format of a record: its index, then its name.
  virtual const char* StatusFormat() const = 0;
  // A row of list `owner` was chosen.
  virtual void OnRowChosen(uint32_t owner, int row);
  // Creates the page's own controls (the list exists).
  virtual void CreateControls() = 0;
  // The current record index when it lies in the table, else -1.
  int Current() const;
  void RelabelRow(int row);
  // The current record `row` was renamed: its row and the status bar name it anew.
  void Renamed(int row);
  // Adds an edit, a combo or a button to the form (its window is made with the page's), with its
  // caption and its height in form rows.
  CWnd* AddControl(std::unique_ptr<CWnd> control, int id, const std::string& caption, int rows = 1);
  template <typename R>
  void AddFields(std::span<const FIELD_CONTROL<R>> table) {
    for (const FIELD_CONTROL<R>& f : table) {
      std::unique_ptr<CWnd> w;
      if (f.kind == CTL_COMBO) w = std::make_unique<CComboBox>();
      else w = std::make_unique<CEdit>();
      // A number takes the values its bits hold as typed.
      if (f.kind == CTL_EDIT && !f.text) SetNumberField(static_cast<CEdit*>(w.get()), 0, int32_t(f.mask));
      if (f.kind == CTL_EDIT && f.text) SetTextField(static_cast<CEdit*>(w.get()), f.block);
      AddControl(std::move(w), f.id, f.caption, f.rows);
    }
  }

  int m_Count;
  PropertyList m_List;
  std::vector<std::unique_ptr<ListEntry>> m_Rows;
  struct FORM_CONTROL {
    std::unique_ptr<CWnd> window;
    std::unique_ptr<CStatic> label;
    int id;
    std::string caption;
    int rows;
  };
  std::vector<FORM_CONTROL> m_Controls;
};

class MainEventPage : public TablePage {
 public:
  MainEventPage() : TablePage(kMainEventCount) {}
  void Refresh() override;
  void InsertMainEvent();
  void DeleteMainEvent();
  void ClearMainEventStates();
  void RelabelAll();

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curMainEvent() : nullptr; }
  const char* StatusFormat() const override { return "主事件%d: %s"; }
  void CreateControls() override;
  void OnCommand(int id, int code, CWnd* control) override;
  void OnDestroy() override;

 private:
  // Marks every main event some BOX refers to and lists the BOXes referring to record c.
  void MarkReferences(int c);
};

class ShopPage : public TablePage {
 public:
  ShopPage() : TablePage(kShopCount) {}
  void Fill(int n) override;
  void Clear() override;
  void Refresh() override;
  PropertyList& SlotList() { return m_SlotList; }
  int SlotRows() const { return int(m_SlotRows.size()); }
  const ListEntry* SlotRowAt(int i) const {
    return i >= 0 && i < SlotRows() ? m_SlotRows[size_t(i)].get() : nullptr;
  }

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curShop() : nullptr; }
  const char* StatusFormat() const override { return "商店%d: %s"; }
  bool OnInitDialog() override;
  void CreateControls() override;
  void OnCommand(int id, int code, CWnd* control) override;
  void OnRowChosen(uint32_t owner, int row) override;
  void OnDestroy() override;

 private:
  std::string SlotName(int slot) const;
  PropertyList m_SlotList;
  std::vector<std::unique_ptr<ListEntry>> m_SlotRows;
};

class HistoryPage : public TablePage {
 public:
  HistoryPage() : TablePage(kHistoryCount) {}
  void Refresh() override;

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curHistory() : nullptr; }
  const char* StatusFormat() const override { return "歷史%d: %s"; }
  void CreateControls() override;
  void OnCommand(int id, int code, CWnd* control) override;
  void OnDestroy() override;
};
