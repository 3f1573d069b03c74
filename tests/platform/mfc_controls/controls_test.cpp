// The editor's control model: which changes notify the parent, window lifetimes, the modal fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mfc/afxctl.h"
#include "fixtures/scratch_dir.h"
#include "mfc/afxdlgs.h"

namespace {

// A dialog that logs every notification it receives as "command id code" / "notify id code".
class LogDialog : public CDialog {
 public:
  std::vector<std::string> log;

 protected:
  void OnCommand(int id, int code, CWnd*) override { log.push_back("command " + std::to_string(id) + " " + std::to_string(code)); }
  LRESULT OnNotify(const NMHDR_MODEL& h) override {
    log.push_back("notify " + std::to_string(h.idFrom) + " " + std::to_string(h.code));
    return 0;
  }
  void OnVScroll(int request, int position, CWnd*) override {
    log.push_back("vscroll " + std::to_string(request) + " " + std::to_string(position));
  }
};

struct Controls {
  LogDialog dlg;
  CEdit edit;
  CComboBox combo;
  CButton check{CTL_CHECK};
  CButton button;
  CListBox list;
  CTabCtrl tab;
  CScrollBar bar;
  Controls() {
    dlg.Create(nullptr, 1, RECT{0, 0, 400, 300});
    edit.Create(&dlg, 10, RECT{0, 0, 100, 20});
    combo.Create(&dlg, 11, RECT{0, 0, 100, 20});
    combo.AddString("a");
    combo.AddString("b");
    check.Create(&dlg, 12, RECT{0, 0, 100, 20});
    button.Create(&dlg, 13, RECT{0, 0, 100, 20});
    list.Create(&dlg, 14, RECT{0, 0, 100, 160});
    list.AddString("x");
    list.AddString("y");
    tab.Create(&dlg, 15, RECT{0, 0, 300, 20});
    tab.InsertItem(0, "one");
    tab.InsertItem(1, "two");
    bar.Create(&dlg, 16, RECT{0, 0, 16, 100});
  }
};

TEST(ComboBox, AValueNotAmongItsEntriesIsShownAsItsNumber) {
  Controls c;
  EXPECT_EQ(c.combo.ShownText(), "");
  c.combo.SetCurSel(1);
  EXPECT_EQ(c.combo.ShownText(), "b");
  EXPECT_EQ(c.combo.SetCurSel(35), CB_ERR);
  EXPECT_EQ(c.combo.GetCurSel(), -1);
  EXPECT_EQ(c.combo.ShownText(), "35");
  c.combo.UserSelect(0);
  EXPECT_EQ(c.combo.ShownText(), "a");
  c.combo.SetCurSel(-1);
  EXPECT_EQ(c.combo.ShownText(), "");
  c.combo.SetCurSel(9);
  c.combo.ResetContent();
  EXPECT_EQ(c.combo.ShownText(), "");
  c.combo.SetCurSel(0);  // nothing to choose from: nothing shown
  EXPECT_EQ(c.combo.ShownText(), "");
}

// Counts the scopes the message hook sees.
struct ScopeLog {
  int begins = 0, ends = 0, depth = 0, deepest = 0;
  static void Hook(void* self, bool begin) {
    ScopeLog& l = *static_cast<ScopeLog*>(self);
    if (begin) {
      ++l.begins;
      l.deepest = std::max(l.deepest, ++l.depth);
    } else {
      ++l.ends;
      --l.depth;
    }
  }
};

TEST(MessageScope, EachOutermostMessageIsOneScope) {
  Controls c;
  ScopeLog log;
  SetMessageScopeHook(&ScopeLog::Hook, &log);
  c.edit.UserType("7");            // one notification
  c.list.OnLButtonDown(POINT{5, 5});
  c.list.OnLButtonUp(POINT{5, 5});  // the selection reported
  c.combo.SetCurSel(1);             // code: no message at all
  SetMessageScopeHook(nullptr, nullptr);
  c.check.UserClick();              // no hook, no scope
  EXPECT_EQ(log.begins, 2);
  EXPECT_EQ(log.ends, 2);
  EXPECT_EQ(log.deepest, 1);
}

TEST(ControlNotifications, CodeChangesAndUserInputNotifyAsTheControlsDo) {
  struct Case {
    const char* what;
    std::function<void(Controls&)> act;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"edit text set by code", [](Controls& c) { c.edit.SetWindowText("12"); }, {"command 10 768"}},
      {"edit typed", [](Controls& c) { c.edit.UserType("7"); }, {"command 10 768"}},
      {"combo selected by code", [](Controls& c) { c.combo.SetCurSel(1); }, {}},
      {"combo chosen by the user", [](Controls& c) { c.combo.UserSelect(1); }, {"command 11 1"}},
      {"check set by code", [](Controls& c) { c.check.SetCheck(BST_CHECKED); }, {}},
      {"check clicked", [](Controls& c) { c.check.UserClick(); }, {"command 12 0"}},
      {"button clicked", [](Controls& c) { c.button.UserClick(); }, {"command 13 0"}},
      {"list selected by code", [](Controls& c) { c.list.SetCurSel(1); }, {}},
      {"list clicked", [](Controls& c) {
         c.list.OnLButtonDown(POINT{5, 20});
         c.list.OnLButtonUp(POINT{5, 20});
       }, {"command 14 1"}},
      {"list arrow key", [](Controls& c) { c.list.OnKeyDown(VK_DOWN); }, {"command 14 1"}},
      {"tab selected by code", [](Controls& c) { c.tab.SetCurSel(1); }, {}},
      {"tab clicked", [](Controls& c) { c.tab.UserSelect(1); }, {"notify 15 -2", "notify 15 -551"}},
      {"current tab clicked", [](Controls& c) { c.tab.UserSelect(0); }, {"notify 15 -2"}},
      {"tab arrow key", [](Controls& c) { c.tab.OnKeyDown(VK_RIGHT); }, {"notify 15 -550", "notify 15 -551"}},
      {"scroll bar", [](Controls& c) { c.bar.UserScroll(SB_THUMBTRACK, 33); }, {"vscroll 5 33"}},
  };
  for (const Case& k : cases) {
    Controls c;
    k.act(c);
    EXPECT_EQ(c.dlg.log, k.expected) << k.what;
  }
}

TEST(ControlNotifications, CheckAndSelectionStateFollowTheInput) {
  Controls c;
  c.check.UserClick();
  EXPECT_EQ(c.check.GetCheck(), BST_CHECKED);
  c.check.UserClick();
  EXPECT_EQ(c.check.GetCheck(), BST_UNCHECKED);
  c.dlg.log.clear();
  c.combo.UserSelect(5);  // outside the items: nothing
  EXPECT_EQ(c.combo.GetCurSel(), -1);
  EXPECT_TRUE(c.dlg.log.empty());
  // A click below the last row acts on the last row.
  c.list.OnLButtonDown(POINT{5, 150});
  c.list.OnLButtonUp(POINT{5, 150});
  EXPECT_EQ(c.list.GetCurSel(), 1);
}

// What a painter was asked to draw: fills and texts with where they stand.
class RecordingPainter : public CPainter {
 public:
  struct Fill {
    RECT r;
    COLORREF colour;
  };
  struct Line {
    int x, y;
    std::string text;
    int clipRight;
  };
  std::vector<Fill> fills;
  std::vector<Line> texts;
  void FillRect(const RECT& r, COLORREF c) override { fills.push_back({r, c}); }
  void SunkenEdge(const RECT&, int) override {}
  void Text(int x, int y, const std::string& t, int clipRight) override { texts.push_back({x, y, t, clipRight}); }
  void InvertLine(int, int, int) override {}
};

// A plain list box (no owner drawing) draws each entry shown, one row each from its top entry,
// and the selected one on the highlight; a click moves the highlight.
TEST(PlainListBox, DrawsItsEntriesAndShowsTheSelection) {
  LogDialog dlg;
  dlg.Create(nullptr, 1, RECT{0, 0, 400, 300});
  CListBox list;
  list.Create(&dlg, 1002, RECT{10, 10, 210, 10 + 3 * 16});  // three rows shown
  const char* names[] = {"藥水", "解毒劑", "長劍", "皮甲"};
  for (const char* n : names) list.AddString(n);
  RecordingPainter empty;
  list.Paint(empty);
  ASSERT_EQ(empty.texts.size(), 4u) << "every entry shown (the last one partly) is drawn";
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(empty.texts[size_t(i)].text, names[i]);
    EXPECT_GE(empty.texts[size_t(i)].y, i * 16);
    EXPECT_LT(empty.texts[size_t(i)].y, (i + 1) * 16);
    EXPECT_EQ(empty.texts[size_t(i)].clipRight, 198) << "clipped inside the box";
  }
  EXPECT_TRUE(empty.fills.empty()) << "nothing is highlighted before a choice";

  list.OnLButtonDown(POINT{20, 16 + 5});
  list.OnLButtonUp(POINT{20, 16 + 5});
  ASSERT_EQ(list.GetCurSel(), 1);
  RecordingPainter chosen;
  list.Paint(chosen);
  ASSERT_EQ(chosen.fills.size(), 1u);
  EXPECT_EQ(chosen.fills[0].r.top, 16);
  EXPECT_EQ(chosen.fills[0].r.bottom, 32);
  EXPECT_EQ(chosen.fills[0].r.right, 200);
  EXPECT_EQ(chosen.fills[0].colour, kListHighlight);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"command 1002 " + std::to_string(LBN_SELCHANGE)}));

  // Scrolled down by one, the rows start at the second entry, still highlighted where it stands.
  list.SetTopIndex(1);
  RecordingPainter scrolled;
  list.Paint(scrolled);
  ASSERT_EQ(scrolled.texts.size(), 3u);
  EXPECT_EQ(scrolled.texts[0].text, "解毒劑");
  ASSERT_EQ(scrolled.fills.size(), 1u);
  EXPECT_EQ(scrolled.fills[0].r.top, 0);
}

TEST(ControlLifetime, DestroyingAParentDestroysItsChildrenAndSilencesThem) {
  Controls c;
  ASSERT_EQ(c.dlg.GetDlgItem(10), &c.edit);
  c.dlg.DestroyWindow();
  EXPECT_FALSE(c.edit.IsWindow());
  EXPECT_FALSE(c.tab.IsWindow());
  EXPECT_EQ(c.dlg.GetDlgItem(10), nullptr);
  c.edit.UserType("1");
  c.tab.UserSelect(1);
  EXPECT_TRUE(c.dlg.log.empty());
  EXPECT_EQ(c.dlg.SendMessage(WM_COMMAND, 1, 0), 0);
  // The objects stay and make new windows.
  EXPECT_TRUE(c.dlg.Create(nullptr, 1, RECT{0, 0, 10, 10}));
  EXPECT_TRUE(c.edit.Create(&c.dlg, 10, RECT{0, 0, 10, 10}));
  EXPECT_EQ(c.dlg.GetDlgItem(10), &c.edit);
  EXPECT_FALSE(c.edit.Create(&c.dlg, 10, RECT{0, 0, 10, 10}));  // already a window
}

TEST(ControlLifetime, ShowingSendsShowWindowOnlyOnAChange) {
  struct ShowLog : CDialog {
    std::vector<bool> shows;
    void OnShowWindow(bool s) override { shows.push_back(s); }
  } d;
  d.Create(nullptr, 1, RECT{0, 0, 10, 10}, "", false);
  d.ShowWindow(SW_SHOW);
  d.ShowWindow(SW_SHOW);
  d.ShowWindow(SW_HIDE);
  EXPECT_EQ(d.shows, (std::vector<bool>{true, false}));
}

TEST(ControlText, TypedTextIsCutOnACharacterBoundary) {
  Controls c;
  c.edit.SetLimitText(4);
  c.edit.UserType("ab\xE4\xBA\xBA");  // "ab" and one three-byte character
  EXPECT_EQ(c.edit.GetWindowText(), "ab");
  c.edit.UserType("abcdef");
  EXPECT_EQ(c.edit.GetWindowText(), "abcd");
}

// A number field keeps what it had when what is typed is no number or does not fit its range, says
// why through the refusal hook, and reports no change; what fits goes in as typed.
TEST(ControlText, ANumberFieldRefusesLettersAndValuesOutsideItsRange) {
  struct Refusals {
    int count = 0;
    std::string why;
  } refusals;
  SetRefusalHook(
      [](void* r, CWnd*, const std::string& why) {
        static_cast<Refusals*>(r)->count++;
        static_cast<Refusals*>(r)->why = why;
      },
      &refusals);
  struct Case {
    double lo, hi;
    bool fraction;
    const char* typed;
    bool taken;
  } cases[] = {
      {0, 65535, false, "12", true},       {0, 65535, false, "65535", true},  {0, 65535, false, "99999", false},
      {0, 65535, false, "abc", false},     {0, 65535, false, "12abc", false}, {0, 65535, false, "-1", false},
      {0, 65535, false, "-", false},       {0, 65535, false, "", true},       {0, 65535, false, "1.5", false},
      {-99, 99, false, "-", true},         {-99, 99, false, "-99", true},     {-99, 99, false, "-100", false},
      {0, 99, false, "120", false},        {-1e6, 1e6, true, "-12.5", true},  {-1e6, 1e6, true, "1.2.3", false},
      {-1e6, 1e6, true, ".", true},        {-1e6, 1e6, true, "1e5", false},   {0, 999999999, false, "1234567890", false},
  };
  for (const Case& k : cases) {
    Controls c;
    c.edit.SetNumberRange(k.lo, k.hi, k.fraction);
    c.edit.SetTextQuiet("7");
    refusals = Refusals{};
    c.edit.UserType(k.typed);
    SCOPED_TRACE(k.typed);
    EXPECT_EQ(c.edit.GetWindowText(), k.taken ? k.typed : "7");
    EXPECT_EQ(c.dlg.log.size(), k.taken ? 1u : 0u) << "a refused text reported a change";
    EXPECT_EQ(refusals.count, k.taken ? 0 : 1);
    if (!k.taken) EXPECT_NE(refusals.why.find(std::to_string(int64_t(k.hi))), std::string::npos) << refusals.why;
  }
  // Letters are not typed into a number field at all; a text field takes them.
  Controls c;
  EXPECT_TRUE(c.edit.TakesChar('a'));
  c.edit.SetNumberRange(0, 255);
  EXPECT_FALSE(c.edit.TakesChar('a'));
  EXPECT_FALSE(c.edit.TakesChar('-'));
  EXPECT_TRUE(c.edit.TakesChar('5'));
  ClearRefusalHook(&refusals);
}

TEST(ModalFake, AnswersInOrderAndLogsWhatItWasGiven) {
  ScriptedModalService fake;
  ModalService* old = SetModalService(&fake);
  fake.Push({true, "/tmp/a.dat", 0});
  fake.Push({false, "", 0});
  fake.Push({true, "", RGB(1, 2, 3)});
  std::string path = "start";
  EXPECT_TRUE(Modal().OpenFile("t", "DAT|*.dat||", &path));
  EXPECT_EQ(path, "/tmp/a.dat");
  path = "keep";
  EXPECT_FALSE(Modal().SaveFile("t", "", &path));
  EXPECT_EQ(path, "keep");
  COLORREF c = RGB(9, 9, 9);
  EXPECT_TRUE(Modal().ChooseColor(&c));
  EXPECT_EQ(c, RGB(1, 2, 3));
  EXPECT_FALSE(Modal().YesNo("q", "c"));  // the script ran out: cancel
  ASSERT_EQ(fake.calls.size(), 4u);
  EXPECT_EQ(fake.calls[0].kind, "open");
  EXPECT_EQ(fake.calls[0].start, "start");
  EXPECT_EQ(fake.calls[2].colour, RGB(9, 9, 9));
  SetModalService(old);
  EXPECT_FALSE(Modal().YesNo("q", "c"));  // the default cancels
}

// The save dialog asks before replacing a file: no brings the dialog back, yes keeps the file
// chosen; a new file is not asked about.
TEST(ModalFake, SavingOverAFileAsksFirst) {
  qvtest::ScratchDir dir;
  const std::string old = dir.Write("old.dat", "kept");
  const std::string fresh = dir.Sub("new.dat");
  ScriptedModalService fake;
  ModalService* previous = SetModalService(&fake);
  struct Case {
    const char* name;
    std::vector<ScriptedModalService::Answer> answers;
    bool chosen;
    std::string path;
    std::vector<std::string> calls;
  } cases[] = {
      {"a new file", {{true, fresh, 0}}, true, fresh, {"save"}},
      {"an old file, yes", {{true, old, 0}, {true, "", 0}}, true, old, {"save", "yesno"}},
      {"an old file, no, then a new one", {{true, old, 0}, {false, "", 0}, {true, fresh, 0}}, true, fresh,
       {"save", "yesno", "save"}},
      {"an old file, no, then cancel", {{true, old, 0}, {false, "", 0}, {false, "", 0}}, false, "", {"save", "yesno", "save"}},
      {"the file being saved again", {{true, dir.Sub("./old.dat"), 0}}, true, dir.Sub("./old.dat"), {"save"}},
  };
  for (const Case& c : cases) {
    fake.calls.clear();
    for (const auto& a : c.answers) fake.Push(a);
    std::string path;
    const std::string current = std::string(c.name) == "the file being saved again" ? old : "";
    EXPECT_EQ(ChooseSavePath("", "DAT|*.dat||", &path, current), c.chosen) << c.name;
    if (c.chosen) EXPECT_EQ(path, c.path) << c.name;
    std::vector<std::string> kinds;
    for (const auto& call : fake.calls) kinds.push_back(call.kind);
    EXPECT_EQ(kinds, c.calls) << c.name;
    // The question names the file; the dialog comes back at it.
    if (kinds.size() > 1) EXPECT_NE(fake.calls[1].start.find("old.dat"), std::string::npos) << c.name;
    if (kinds.size() > 2) EXPECT_EQ(fake.calls[2].start, old) << c.name;
  }
  SetModalService(previous);
  EXPECT_EQ(dir.Read("old.dat"), "kept");
}

TEST(ModalFake, FileFiltersSplitIntoNamesAndPatterns) {
  auto f = SplitFileFilter("SET File(*.set)|*.set|All(*.*)|*.*||");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].first, "SET File(*.set)");
  EXPECT_EQ(f[0].second, "*.set");
  EXPECT_EQ(f[1].second, "*.*");
  EXPECT_TRUE(SplitFileFilter("").empty());
}

}  // namespace
