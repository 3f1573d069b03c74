/*
 * Draws name and value columns, follows mouse presses and the divider drag, and in grid mode opens
 * a child editor over the value cell. A press sets hotRow, the highlighted row; the release sets
 * curRow, the row OnReflectSelChange opens an editor for. The editors report to OnCommand, which
 * writes into the row's ListEntry. The list keeps bare pointers to entries it does not own, so an
 * entry must outlive its row.
 */
#include "editor/property_list.h"

#include <algorithm>
#include <cstdio>

#include "editor/editor_messages.h"
#include "mfc/afxdlgs.h"
#include "mfc/number_text.h"

PropertyList::PropertyList() = default;

// Stops DrawItem from reading row entries, which their owner may free around the same time.
PropertyList::~PropertyList() { resetting = 1; }

bool PropertyList::Bind(CWnd* parent, int id, const RECT& rect) {
  if (!Create(parent, id, rect)) return false;
  SetItemHeight(kPropertyRowHeight);
  // Zero means not placed yet; DrawItem then picks the position from the row width.
  divider = 0;
  dragging = false;
  curRow = 1;
  // The highlight starts on no row (reading an unset row would be reading garbage).
  hotRow = -1;
  return true;
}

// The editors are children of the list, so they go first; their objects remain and get new windows
// when next needed.
void PropertyList::DestroyWindow() {
  resetting = 1;
  m_Button.DestroyWindow();
  m_Edit.DestroyWindow();
  m_Combo.DestroyWindow();
  CListBox::DestroyWindow();
}

int PropertyList::AddRow(ListEntry* row) {
  // The item's own text stays empty, because DrawItem takes what it shows from the entry behind
  // the item data.
  const int index = AddString(std::string());
  SetItemData(index, reinterpret_cast<uintptr_t>(row));
  // Drawing resumes with the first row added, so after Reset an empty list draws no items.
  resetting = 0;
  return index;
}

void PropertyList::Reset() {
  // Set before the rows go, so that no repaint during the removal reads an entry. The owner can
  // free its entries once Reset returns.
  resetting = 1;
  m_Combo.DestroyWindow();
  m_Edit.DestroyWindow();
  m_Button.DestroyWindow();
  while (GetCount() > 0) DeleteString(0);
}

ListEntry* PropertyList::Row(int row) const { return reinterpret_cast<ListEntry*>(GetItemData(row)); }

void PropertyList::SetRowValue(int row, const std::string& text) {
  if (ListEntry* e = Row(row)) e->value = text;
  Invalidate();
}

void PropertyList::SetRowMark(int row, bool flag) {
  if (ListEntry* e = Row(row)) e->marked = flag ? 1 : 0;
  Invalidate();
}

void PropertyList::SetRowBroken(int row, bool broken, const std::string& note) {
  ListEntry* e = Row(row);
  // Setting the same state again returns here and causes no repaint.
  if (!e || (e->broken == (broken ? 1 : 0) && e->note == note)) return;
  e->broken = broken ? 1 : 0;
  e->note = note;
  Invalidate();
}

std::string PropertyList::GetRowValue(int row) const {
  const ListEntry* e = Row(row);
  return e ? e->value : std::string();
}

// The parent gets the owner id in wParam and the row in lParam. The row can be -1, as hotRow is
// before any click, so the receiver must check it.
void PropertyList::Send(UINT message, int row) {
  if (GetParent()) GetParent()->SendMessage(message, m_OwnerId, static_cast<LPARAM>(row));
}

void PropertyList::HideEditors() {
  m_Combo.ShowWindow(SW_HIDE);
  m_Edit.ShowWindow(SW_HIDE);
}

RECT PropertyList::EditorRect() const {
  RECT r = GetItemRect(curRow);
  r.left = divider;
  return r;
}

// "On|Off|" gives a blank item, On and Off, while "On|Off" gives only the blank item and On.
std::vector<std::string> PropertyList::ComboItems(const std::string& choices) {
  std::vector<std::string> items{std::string()};
  std::string cur;
  for (char c : choices) {
    if (c == '|') {
      items.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return items;  // text after the last '|' is not a choice
}

COLORREF PropertyList::ParseColour(const std::string& value) {
  const size_t at = value.find("RGB");
  if (at == std::string::npos) return RGB(0, 0, 0);
  // "RGB(r,g,b)": each number up to its separator; a missing one reads as 0.
  int parts[3] = {0, 0, 0};
  size_t pos = value.find('(', at);
  // Without an opening bracket, reading starts right after the three letters.
  pos = pos == std::string::npos ? at + 3 : pos + 1;
  const char seps[3] = {',', ',', ')'};
  for (int i = 0; i < 3 && pos < value.size(); ++i) {
    const size_t end = value.find(seps[i], pos);
    const std::string num = value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    const NUMBER_READING r = ReadNumberText(num, AnyWholeNumber());
    // Unreadable parts become 0 and the rest are clamped, so a red of 300 becomes 255.
    parts[i] = std::clamp(r.Taken() ? static_cast<int>(r.value) : 0, 0, 255);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return RGB(parts[0], parts[1], parts[2]);
}

bool PropertyList::OnReflectSelChange() {
  ListEntry* e = Row(curRow);
  // The combo and the edit are hidden when they lose the focus, but the button has no such
  // handling, so it is hidden here before a row opens its editor.
  m_Button.ShowWindow(SW_HIDE);
  // A keyboard selection before any click leaves curRow where binding put it, possibly past the
  // last row: no editor opens then.
  if (e) {
    const RECT r = EditorRect();
    switch (e->kind) {
      case ROW_COMBO: {
        if (!m_Combo.IsWindow()) m_Combo.Create(this, kInPlaceCombo, r);
        m_Combo.MoveWindow(r);
        m_Combo.m_DropHeight = 100;
        m_Combo.ResetContent();
        for (const std::string& s : ComboItems(e->choices)) m_Combo.AddString(s);
        m_Combo.ShowWindow(SW_SHOW);
        m_Combo.SetFocus();
        const int found = m_Combo.FindStringExact(e->value);
        // A value that matches no choice selects item 0, the blank one ComboItems puts first.
        m_Combo.SetCurSel(found >= 0 ? found : 0);
        break;
      }
      case ROW_EDIT: {
        RECT er = r;
        er.bottom -= 3;
        if (!m_Edit.IsWindow()) m_Edit.Create(this, kInPlaceEdit, er);
        m_Edit.MoveWindow(er);
        m_Edit.ShowWindow(SW_SHOW);
        m_Edit.SetFocus();
        // The change notice makes OnCommand store this text in Row(curRow), so curRow must already
        // be the row being opened.
        m_Edit.SetWindowText(e->value);  // reports WM_LIST_EDITED
        break;
      }
      case ROW_COLOR:
      case ROW_FONT:
      case ROW_FILE: {
        RECT br = r;
        // The button takes the last 25 pixels of the cell: a cell from 60 to 300 gets it at 275 to
        // 300.
        if (br.right - br.left > 25) br.left = br.right - 25;
        br.bottom -= 3;
        if (!m_Button.IsWindow()) m_Button.Create(this, kInPlaceButton, br, "...");
        m_Button.MoveWindow(br);
        m_Button.ShowWindow(SW_SHOW);
        m_Button.SetFocus();
        break;
      }
      default: break;
    }
  }
  // Sent even when no editor opens; RecordList, whose rows are all ROW_LABEL, learns of a
  // selection this way.
  Send(WM_LIST_SELECT, hotRow);
  return true;
}

// Typed text goes to the entry and is reported to the parent at each change; a combo choice or a
// dialog result changes the entry without a message.
void PropertyList::OnCommand(int id, int code, CWnd*) {
  if (id == kInPlaceEdit && code == EN_CHANGE) {
    if (ListEntry* e = Row(curRow)) e->value = m_Edit.GetWindowText();
    Send(WM_LIST_EDITED, curRow);
  } else if (id == kInPlaceEdit && code == EN_KILLFOCUS) {
    m_Edit.ShowWindow(SW_HIDE);
    Invalidate();
  } else if (id == kInPlaceCombo && code == CBN_SELCHANGE) {
    if (ListEntry* e = Row(curRow)) e->value = m_Combo.GetLBText(m_Combo.GetCurSel());
  } else if (id == kInPlaceCombo && code == CBN_KILLFOCUS) {
    m_Combo.ShowWindow(SW_HIDE);
    Invalidate();
  } else if (id == kInPlaceButton && code == BN_CLICKED) {
    RunButtonDialog();
  }
}

void PropertyList::RunButtonDialog() {
  ListEntry* e = Row(curRow);
  if (!e) return;
  bool ok = false;
  std::string result;
  switch (e->kind) {
    case ROW_COLOR: {
      COLORREF c = ParseColour(e->value);
      if ((ok = Modal().ChooseColor(&c))) {
        char buf[48];
        // A COLORREF keeps red in its lowest byte, so the text comes out in the order ParseColour
        // reads.
        std::snprintf(buf, sizeof buf, "RGB(%d,%d,%d)", int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        result = buf;
      }
      break;
    }
    case ROW_FONT: {
      std::string face;
      if ((ok = Modal().ChooseFont(&face))) result = face;
      break;
    }
    case ROW_FILE: {
      std::string path;
      const size_t slash = e->value.find_last_of('\\');
      // The dialog starts from the folder of the current value: "C:\img\a.gif" passes "C:\img",
      // and a value without a backslash passes an empty path.
      if (!e->value.empty() && slash != std::string::npos) path = e->value.substr(0, slash);
      if ((ok = Modal().OpenFile("Select file", "Gif Files (*.gif)|*.gif||", &path))) result = path;
      break;
    }
    default: return;
  }
  // Cancelling leaves the value as it was and the button in place for another try.
  if (!ok) return;
  m_Button.ShowWindow(SW_HIDE);
  e->value = result;
  Invalidate();
}

void PropertyList::OnLButtonDown(POINT p) {
  SetFocus();
  if (m_ListMode) {
    HideEditors();
    dragTop = 0;
    dragBottom = GetWindowRect().bottom - GetWindowRect().top;
    // List mode skips the default handling, so the row under the pointer is set here directly for
    // both the highlight and later edits.
    hotRow = curRow = ItemFromPoint(p);
    Invalidate();
    Send(WM_LIST_CLICK, hotRow);
    return;
  }
  if (NearDivider(p.x)) {
    sizingCursor = true;
    HideEditors();
    dragTop = 0;
    dragBottom = GetWindowRect().bottom - GetWindowRect().top;
    // From here OnMouseMove only records the line's position; the divider itself moves on release.
    dragging = true;
    lastDragX = p.x;
    return;
  }
  dragging = false;
  DefLButtonDown(p);
  // Read after the default handling, so the highlight follows the selection that this press made.
  hotRow = GetCurSel();
  Invalidate();
}

void PropertyList::OnLButtonUp(POINT p) {
  if (m_ListMode) return;
  if (dragging) {
    dragging = false;
    divider = p.x;
    Invalidate();
    return;
  }
  // Set before the default handling, so that a selection change raised there finds the released
  // row in curRow.
  curRow = ItemFromPoint(p);
  DefLButtonUp(p);
}

void PropertyList::OnLButtonDblClk(POINT p) {
  if (!m_ListMode) return;
  HideEditors();
  dragTop = 0;
  dragBottom = GetWindowRect().bottom - GetWindowRect().top;
  hotRow = curRow = ItemFromPoint(p);
  Invalidate();
  // A double click sends the select message, where a single click in list mode sends
  // WM_LIST_CLICK.
  Send(WM_LIST_SELECT, hotRow);
}

void PropertyList::OnRButtonDown(POINT p) {
  HideEditors();
  hotRow = curRow = ItemFromPoint(p);
  Invalidate();
  Send(WM_LIST_RCLICK, hotRow);
}

void PropertyList::OnMouseMove(POINT p) {
  if (dragging) {
    lastDragX = p.x;
    return;
  }
  sizingCursor = NearDivider(p.x);
}

void PropertyList::DrawItem(CPainter& painter, const DRAWITEM_MODEL& item) {
  // While resetting is set the item data may point to freed entries, so nothing is read.
  if (resetting) return;
  RECT r = item.rect;
  // A row 300 pixels wide puts the divider at 60.
  if (divider == 0) divider = (r.right - r.left) / 5;
  if (item.item < 0) return;
  const ListEntry* e = reinterpret_cast<const ListEntry*>(item.data);
  RECT name{r.left, r.top, divider - 1, r.bottom};
  RECT value{divider, r.top, r.right, r.bottom};
  // The highlight wins over broken, and broken over marked; a plain row gets only its name cell
  // filled.
  if (item.item == hotRow) {
    painter.FillRect(name, RGB(160, 160, 225));
    painter.FillRect(value, RGB(190, 190, 255));
  } else if (e && e->broken) {
    painter.FillRect(name, RGB(225, 120, 120));
    painter.FillRect(value, RGB(255, 215, 215));
  } else if (e && e->marked) {
    painter.FillRect(name, RGB(180, 220, 180));
    painter.FillRect(value, RGB(210, 250, 210));
  } else {
    painter.FillRect(name, RGB(190, 190, 190));
  }
  painter.SunkenEdge(name, 1 | 2);
  painter.SunkenEdge(value, 2);
  if (!e) return;
  painter.Text(name.left + 3, name.top + 3, e->name, divider - 4);
  // The note is joined on for display only, so e->value stays what GetRowValue returns.
  painter.Text(divider + 3, value.top + 3, e->broken && !e->note.empty() ? e->value + "  " + e->note : e->value,
               value.right);
}

void PropertyList::PaintAfter(CPainter& painter) {
  // Drawn over the finished rows, across the height stored when the drag began.
  if (dragging) painter.InvertLine(lastDragX, dragTop, dragBottom);
}
