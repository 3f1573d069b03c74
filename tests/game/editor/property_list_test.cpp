// The property list: in-place editors by row kind, list-mode notifications, the divider drag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/property_list.h"
#include "mfc/afxdlgs.h"

namespace {

// Drives the property list through direct mouse, key and paint calls, then checks the messages its
// parent receives, the editor opened in place and the values written back to the rows. Parent logs
// each user message as a Note, so a test can compare the whole log, order and count included, with
// one expected vector. Fixture ties the parent, the list and the row entries together. The dialog
// tests also install a scripted modal service and queue its answer before the click that opens the
// dialog.
struct Note {
  UINT message;
  WPARAM owner;
  LPARAM row;
  bool operator==(const Note& o) const { return message == o.message && owner == o.owner && row == o.row; }
};

class Parent : public CDialog {
 public:
  std::vector<Note> notes;

 protected:
  LRESULT OnUserMessage(UINT m, WPARAM w, LPARAM l) override {
    notes.push_back(Note{m, w, l});
    return 0;
  }
};

// Records what the rows draw.
class RecordingPainter : public CPainter {
 public:
  // Kept in call order, because the draw test picks out cells by index.
  std::vector<std::pair<RECT, COLORREF>> fills;
  std::vector<std::string> texts;
  void FillRect(const RECT& r, COLORREF c) override { fills.push_back({r, c}); }
  void SunkenEdge(const RECT&, int) override {}
  void Text(int, int, const std::string& t, int) override { texts.push_back(t); }
  void InvertLine(int, int, int) override {}
};

struct Fixture {
  Parent parent;
  PropertyList list;
  // The list is handed raw pointers, so each entry is allocated on its own and keeps its address
  // when the vector grows.
  std::vector<std::unique_ptr<ListEntry>> rows;
  // The 7 given to SetOwner comes back as the owner in the expected notes; listMode false gives
  // the grid behaviour.
  explicit Fixture(bool listMode, int width = 400) {
    parent.Create(nullptr, 1, RECT{0, 0, 500, 500});
    list.Bind(&parent, IDC_LIST, RECT{0, 0, width, 200});
    list.SetOwner(7, listMode);
  }
  int Add(const std::string& name, const std::string& value, int kind, const std::string& choices = "") {
    rows.push_back(std::make_unique<ListEntry>(name, value, kind, choices));
    return list.AddRow(rows.back().get());
  }
  // Five pixels into the row, counted from the top of the list, so it fits an unscrolled list
  // only. The default x of 300 is far from a divider at 80, so a click there starts no drag.
  POINT RowPoint(int row, int x = 300) const { return POINT{x, row * kPropertyRowHeight + 5}; }
  void Click(int row, int x = 300) {
    list.OnLButtonDown(RowPoint(row, x));
    list.OnLButtonUp(RowPoint(row, x));
  }
  // Windows sends the second press of a double click as a double-click message in place of another
  // button-down, hence the single OnLButtonDown.
  void DoubleClick(int row) {
    list.OnLButtonDown(RowPoint(row));
    list.OnLButtonUp(RowPoint(row));
    list.OnLButtonDblClk(RowPoint(row));
    list.OnLButtonUp(RowPoint(row));
  }
  // Painting is wanted for its side effect, placing the divider; the recorded output is dropped.
  void Draw() {
    RecordingPainter p;
    list.Paint(p);
  }
};

TEST(PropertyListCombo, OffersAnEmptyItemAndTheChoicesEndedByABar) {
  // Only text ended by a bar becomes an item, so the trailing "c" is lost.
  EXPECT_EQ(PropertyList::ComboItems("a|b|c"), (std::vector<std::string>{"", "a", "b"}));
  EXPECT_EQ(PropertyList::ComboItems(""), (std::vector<std::string>{""}));
  struct Case {
    const char* value;
    int selected;
  } cases[] = {{"B", 2}, {"a", 1}, {"c", 0}, {"", 0}};
  for (const Case& k : cases) {
    Fixture f(false);
    f.Add("x", k.value, ROW_COMBO, "a|b|c");
    f.Click(0);
    ASSERT_NE(f.list.InPlaceCombo(), nullptr);
    EXPECT_EQ(f.list.InPlaceCombo()->GetCount(), 3);
    EXPECT_EQ(f.list.InPlaceCombo()->GetCurSel(), k.selected) << k.value;
    // Choosing stores the value and sends nothing.
    f.parent.notes.clear();
    f.list.InPlaceCombo()->UserSelect(1);
    EXPECT_EQ(f.list.GetRowValue(0), "a");
    EXPECT_TRUE(f.parent.notes.empty());
  }
}

TEST(PropertyListGrid, ALabelRowOpensNothingAndReportsEachClick) {
  Fixture f(false);
  f.Add("a", "1", ROW_LABEL);
  f.Add("b", "2", ROW_LABEL);
  f.Click(1);
  f.Click(1);
  EXPECT_EQ(f.parent.notes, (std::vector<Note>{{WM_LIST_SELECT, 7, 1}, {WM_LIST_SELECT, 7, 1}}));
  EXPECT_EQ(f.list.InPlaceCombo(), nullptr);
  EXPECT_EQ(f.list.InPlaceEdit(), nullptr);
  EXPECT_EQ(f.list.hotRow, 1);
}

TEST(PropertyListGrid, AnEditRowReportsItsFirstTextThenEveryChange) {
  Fixture f(false);
  f.Add("a", "10", ROW_LABEL);
  f.Add("b", "20", ROW_EDIT);
  f.Click(1);
  ASSERT_NE(f.list.InPlaceEdit(), nullptr);
  EXPECT_EQ(f.list.InPlaceEdit()->GetWindowText(), "20");
  // Filling the new editor with "20" already counts as an edit, so that note comes before the
  // selection note.
  EXPECT_EQ(f.parent.notes, (std::vector<Note>{{WM_LIST_EDITED, 7, 1}, {WM_LIST_SELECT, 7, 1}}));
  f.parent.notes.clear();
  f.list.InPlaceEdit()->UserType("25");
  f.list.InPlaceEdit()->UserType("250");
  EXPECT_EQ(f.parent.notes, (std::vector<Note>{{WM_LIST_EDITED, 7, 1}, {WM_LIST_EDITED, 7, 1}}));
  // The row takes the text while the editor is still open; nothing has to commit it.
  EXPECT_EQ(f.rows[1]->value, "250");
}

TEST(PropertyListList, PressDoubleAndRightClickEachSendTheirOwnNote) {
  Fixture f(true);
  for (int i = 0; i < 3; ++i) f.Add("r", "v", ROW_LABEL);
  // Gives the list box a selection of its own, on a row the mouse never touches, for the last
  // check to compare with.
  f.list.SetCurSel(0);
  f.Click(1);
  EXPECT_EQ(f.parent.notes, (std::vector<Note>{{WM_LIST_CLICK, 7, 1}}));
  f.parent.notes.clear();
  f.DoubleClick(2);
  // The first press gives the click note and the double click the select note; the second press
  // adds no further click note.
  EXPECT_EQ(f.parent.notes, (std::vector<Note>{{WM_LIST_CLICK, 7, 2}, {WM_LIST_SELECT, 7, 2}}));
  f.parent.notes.clear();
  f.list.OnRButtonDown(f.RowPoint(1));
  EXPECT_EQ(f.parent.notes, (std::vector<Note>{{WM_LIST_RCLICK, 7, 1}}));
  // The mouse never moves the list box's own selection, only the highlight.
  EXPECT_EQ(f.list.GetCurSel(), 0);
  EXPECT_EQ(f.list.hotRow, 1);
}

TEST(PropertyListGrid, ARightClickMovesTheHighlightAndOpensNothing) {
  Fixture f(false);
  // Both rows are editable, so a left click would open an editor and the null check below means
  // something.
  f.Add("a", "1", ROW_EDIT);
  f.Add("b", "2", ROW_EDIT);
  f.list.OnRButtonDown(f.RowPoint(1));
  EXPECT_EQ(f.parent.notes, (std::vector<Note>{{WM_LIST_RCLICK, 7, 1}}));
  EXPECT_EQ(f.list.InPlaceEdit(), nullptr);
  EXPECT_EQ(f.list.hotRow, 1);
}

TEST(PropertyListDivider, FirstDrawPlacesItAtAFifthAndPressesWithinFivePixelsDrag) {
  Fixture f(false, 400);
  f.Add("a", "1", ROW_LABEL);
  EXPECT_EQ(f.list.divider, 0);
  f.Draw();
  // 400 / 5 = 80.
  EXPECT_EQ(f.list.divider, 80);
  struct Case {
    int x;
    bool drags;
  } cases[] = {{75, true}, {74, false}, {85, true}, {86, false}, {80, true}};
  for (const Case& k : cases) {
    f.list.OnLButtonDown(POINT{k.x, 5});
    EXPECT_EQ(f.list.dragging, k.drags) << k.x;
    if (k.drags) {
      f.list.OnMouseMove(POINT{120, 5});
      EXPECT_EQ(f.list.lastDragX, 120);
      f.list.OnLButtonUp(POINT{130, 5});
      // The divider ends where the button is released, 130, not at the last move, 120.
      EXPECT_EQ(f.list.divider, 130);
      // Put back so that the next case is again measured from 80.
      f.list.divider = 80;
    } else {
      f.list.OnLButtonUp(POINT{k.x, 5});
    }
  }
}

TEST(PropertyListKeys, AKeyboardSelectionBeforeAnyClickInAOneRowListIsSafe) {
  Fixture f(false);
  f.Add("a", "1", ROW_EDIT);
  f.list.SetCurSel(0);
  f.list.OnKeyDown(VK_END);    // no change: nothing
  // Leaves Down a change to make; with the only row still selected there would be none.
  f.list.SetCurSel(-1);
  f.list.OnKeyDown(VK_DOWN);  // selects row 0 while curRow is still 1 (past the last row)
  EXPECT_EQ(f.list.GetCurSel(), 0);
  EXPECT_EQ(f.list.InPlaceEdit(), nullptr);
  EXPECT_EQ(f.parent.notes, (std::vector<Note>{{WM_LIST_SELECT, 7, -1}}));
}

TEST(PropertyListDialogs, ColourRowsStartFromTheirValueAndStoreTheResult) {
  struct Case {
    const char* value;
    // Each part is read by itself: a missing or unreadable one becomes 0, 999 is cut to 255 and -4
    // raised to 0. Text that is no RGB value starts from black.
    COLORREF start;
  } cases[] = {{"RGB(10,20,30)", RGB(10, 20, 30)}, {"blue", RGB(0, 0, 0)}, {"RGB(5", RGB(5, 0, 0)},
               {"RGB(999,-4,x)", RGB(255, 0, 0)}};
  for (const Case& k : cases) {
    ScriptedModalService fake;
    // The service is shared by the whole program, so the old one is put back at the end.
    ModalService* old = SetModalService(&fake);
    fake.Push({true, "", RGB(1, 2, 3)});
    Fixture f(false);
    f.Add("c", k.value, ROW_COLOR);
    f.Click(0);
    ASSERT_NE(f.list.InPlaceButton(), nullptr);
    EXPECT_EQ(f.list.InPlaceButton()->GetWindowRect().left, 400 - 25);
    f.list.InPlaceButton()->UserClick();
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].colour, k.start) << k.value;
    EXPECT_EQ(f.rows[0]->value, "RGB(1,2,3)");
    SetModalService(old);
  }
}

TEST(PropertyListDialogs, ACancelledDialogLeavesTheRowAndFilesStartInTheValuesFolder) {
  ScriptedModalService fake;
  ModalService* old = SetModalService(&fake);
  fake.Push({false, "", 0});
  Fixture f(false);
  f.Add("f", "c:\\art\\a.gif", ROW_FILE);
  f.Click(0);
  f.list.InPlaceButton()->UserClick();
  ASSERT_EQ(fake.calls.size(), 1u);
  // The start folder is the path up to its last backslash, without the backslash.
  EXPECT_EQ(fake.calls[0].start, "c:\\art");
  EXPECT_EQ(fake.calls[0].filter, "Gif Files (*.gif)|*.gif||");
  EXPECT_EQ(f.rows[0]->value, "c:\\art\\a.gif");
  SetModalService(old);
}

TEST(PropertyListReset, NothingIsDrawnUntilTheNextRowAndEditorsAreMadeAgain) {
  Fixture f(false);
  f.Add("a", "1", ROW_EDIT);
  f.Click(0);
  ASSERT_NE(f.list.InPlaceEdit(), nullptr);
  f.list.Reset();
  EXPECT_EQ(f.list.GetCount(), 0);
  EXPECT_EQ(f.list.InPlaceEdit(), nullptr);
  RecordingPainter p;
  f.list.Paint(p);
  EXPECT_TRUE(p.fills.empty());
  // Safe only after Reset: before it the list still refers to these entries.
  f.rows.clear();
  f.Add("b", "2", ROW_EDIT);
  f.list.Paint(p);
  EXPECT_FALSE(p.fills.empty());
  f.Click(0);
  EXPECT_NE(f.list.InPlaceEdit(), nullptr);
}

TEST(PropertyListDraw, HotAndMarkedRowsTakeTheirColours) {
  Fixture f(false, 400);
  f.Add("a", "1", ROW_LABEL);
  f.Add("b", "2", ROW_LABEL);
  f.Add("c", "3", ROW_LABEL);
  f.list.SetRowMark(2, true);
  f.Click(0);
  RecordingPainter p;
  f.list.Paint(p);
  ASSERT_EQ(p.fills.size(), 5u);  // hot: 2 cells, plain: name only, marked: 2 cells
  // Fills 0 and 1 are the hot row, 2 the plain one, 3 and 4 the marked one. In each pair the name
  // cell comes first and the value cell is 30 lighter in every channel.
  EXPECT_EQ(p.fills[0].second, RGB(160, 160, 225));
  EXPECT_EQ(p.fills[1].second, RGB(190, 190, 255));
  EXPECT_EQ(p.fills[2].second, RGB(190, 190, 190));
  EXPECT_EQ(p.fills[3].second, RGB(180, 220, 180));
  EXPECT_EQ(p.fills[4].second, RGB(210, 250, 210));
  // This paint is the first, so it sets the divider to 80 and the name cell ends one pixel before
  // it.
  EXPECT_EQ(p.fills[0].first.right, 79);
  EXPECT_EQ(p.texts[0], "a");
}

}  // namespace
