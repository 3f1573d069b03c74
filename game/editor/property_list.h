// The editor's one list control: an owner-drawn list of two-column name/value rows. In grid mode
// choosing a row opens an in-place editor over its value cell by the row's kind; in list mode the
// control is a plain list whose click, double click and right click each notify the parent.
#pragma once
#include <cstdint>
#include <string>

#include "mfc/afxctl.h"

enum ROW_KIND : int32_t {
  ROW_COMBO = 0,
  ROW_EDIT = 1,
  ROW_COLOR = 2,
  ROW_FONT = 3,
  ROW_FILE = 4,
  ROW_LABEL = 5,
};

// One row; the window that adds it owns it.
struct ListEntry {
  ListEntry(const std::string& name, const std::string& value, int32_t kind, const std::string& choices)
      : name(name), value(value), kind(kind), choices(choices) {}
  std::string name;
  std::string value;
  int32_t kind;
  std::string choices;  // ROW_COMBO: each choice followed by '|'
  uint8_t marked = 0;
  // A row shown as broken (drawn red), with what is wrong said after its value.
  uint8_t broken = 0;
  std::string note;
};

constexpr int kPropertyRowHeight = 20;
constexpr int kInPlaceCombo = 712;
constexpr int kInPlaceEdit = 713;
constexpr int kInPlaceButton = 714;

class PropertyList : public CListBox {
 public:
  PropertyList();
  ~PropertyList() override;

  // Binds to the dialog's list box: creates it as `parent`'s child `id` at `rect`.
  bool Bind(CWnd* parent, int id, const RECT& rect);

  void SetOwner(uint32_t ownerId, bool listMode) {
    m_OwnerId = ownerId;
    m_ListMode = listMode ? 1 : 0;
  }
  int AddRow(ListEntry* row);
  void Reset();
  void SetRowValue(int row, const std::string& text);
  void SetRowMark(int row, bool flag);
  // Shows the row as broken, `note` saying why after its value; false and an empty note: plain.
  void SetRowBroken(int row, bool broken, const std::string& note = std::string());
  std::string GetRowValue(int row) const;
  ListEntry* Row(int row) const;

  // Mouse input (client coordinates).
  void OnLButtonDown(POINT p) override;
  void OnLButtonUp(POINT p) override;
  void OnLButtonDblClk(POINT p) override;
  void OnRButtonDown(POINT p) override;
  void OnMouseMove(POINT p) override;
  void DestroyWindow() override;

  void DrawItem(CPainter& painter, const DRAWITEM_MODEL& item) override;
  // The drag line over the rows.
  void PaintAfter(CPainter& painter) override;

  // The in-place editors (created on first use; null before).
  CComboBox* InPlaceCombo() { return m_Combo.IsWindow() ? &m_Combo : nullptr; }
  CEdit* InPlaceEdit() { return m_Edit.IsWindow() ? &m_Edit : nullptr; }
  CButton* InPlaceButton() { return m_Button.IsWindow() ? &m_Button : nullptr; }
  // The in-place edit whether or not its window exists (what it takes stays when it is made again).
  CEdit& InPlaceEditObject() { return m_Edit; }

  int32_t divider = 0;
  int32_t hotRow = -1;
  int32_t curRow = 1;
  bool dragging = false;
  int32_t dragTop = 0, dragBottom = 0, lastDragX = 0;
  uint8_t resetting = 0;
  bool sizingCursor = false;  // the sizing cursor is shown
  uint32_t OwnerId() const { return m_OwnerId; }
  bool ListMode() const { return m_ListMode != 0; }

  // Parses the colour of a "RGB(r,g,b)" value; black when it holds no "RGB".
  static COLORREF ParseColour(const std::string& value);
  // The choices of a combo row as the in-place combo offers them (the leading empty item first).
  static std::vector<std::string> ComboItems(const std::string& choices);

 protected:
  bool OnReflectSelChange() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  bool NearDivider(int x) const { return x >= divider - 5 && x <= divider + 5; }
  RECT EditorRect() const;
  void Send(UINT message, int row);
  void HideEditors();
  void RunButtonDialog();
  uint32_t m_OwnerId = 0;
  uint32_t m_ListMode = 0;
  CComboBox m_Combo;
  CEdit m_Edit;
  CButton m_Button;
};
