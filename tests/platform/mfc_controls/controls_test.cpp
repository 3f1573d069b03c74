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
  EXPECT_EQ(c.combo.ShownText(), "35 (清單外)");
  EXPECT_TRUE(c.combo.HasUnlisted());
  EXPECT_EQ(c.combo.Unlisted(), 35);
  // A stored value below 0 is shown as it is too; one among the entries selects its entry.
  c.combo.SelectStored(-7);
  EXPECT_EQ(c.combo.GetCurSel(), -1);
  EXPECT_EQ(c.combo.ShownText(), "-7 (清單外)");
  c.combo.SelectStored(1);
  EXPECT_EQ(c.combo.GetCurSel(), 1);
  EXPECT_FALSE(c.combo.HasUnlisted());
  c.combo.SetCurSel(35);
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
  // The limit counts the bytes the text is stored in (BIG5): a Chinese character takes two.
  c.edit.SetLimitText(3);
  c.edit.UserType("ab\xE4\xBA\xBA");  // "ab" and one character of two bytes in BIG5
  EXPECT_EQ(c.edit.GetWindowText(), "ab");
  c.edit.UserType("abcdef");
  EXPECT_EQ(c.edit.GetWindowText(), "abc");
}

// The refusals a field reports through the hook, for the time a test runs.
struct Refusals {
  int count = 0;
  int withdrawn = 0;  // a field took a text again after a refusal
  std::string why;
  Refusals() {
    SetRefusalHook(
        [](void* r, CWnd*, const std::string& why) {
          Refusals& self = *static_cast<Refusals*>(r);
          if (why.empty()) {
            ++self.withdrawn;
            return;
          }
          self.count++;
          self.why = why;
        },
        this);
  }
  ~Refusals() { ClearRefusalHook(this); }
};

// A number field stores a text it holds as typed (its leading zeros dropped, which do not count
// toward its characters); a text it does not hold stands as typed, marked refused, while the window
// text (what the parent reads) goes back to the text the entry began with and the hook says why and
// what is kept. The field starts each case holding "20".
TEST(ControlText, ANumberFieldTakesWhatItHoldsAndKeepsItsValueOtherwise) {
  struct Case {
    double lo, hi;
    bool fraction;
    size_t chars;
    const char* typed;
    const char* taken;  // the window text after the typing; null: refused, "20" kept
    const char* why;    // a part of the message when refused
  } cases[] = {
      {0, 65535, false, 9, "12", "12", nullptr},
      {0, 65535, false, 9, "65535", "65535", nullptr},
      {0, 65535, false, 9, "99999", nullptr, "此欄只收 0 至 65535 的整數, 未存入, 仍為 20"},
      {0, 65535, false, 9, "-5", nullptr, "0 至 65535"},
      {0, 65535, false, 9, "-", nullptr, "未存入"},
      {0, 65535, false, 9, "", "", nullptr},
      {0, 65535, false, 9, "abc", nullptr, "0 至 65535"},
      {0, 65535, false, 9, "12abc", nullptr, "0 至 65535"},
      {0, 255, false, 9, "12.5", nullptr, "此欄只收 0 至 255 的整數, 未存入"},
      {0, 255, false, 9, "007", "7", nullptr},
      {0, 255, false, 9, "000", "0", nullptr},
      {0, 99, false, 2, "012", "12", nullptr},
      {0, 99, false, 2, "0099", "99", nullptr},
      {0, 99, false, 2, "120", nullptr, "此欄只收 0 至 99 的整數 (最多 2 個字), 未存入, 仍為 20"},
      {-9, 99, false, 2, "-9", "-9", nullptr},
      {-9, 99, false, 2, "-09", "-9", nullptr},
      {-9, 99, false, 2, "-10", nullptr, "(最多 2 個字)"},
      {-99, 99, false, 9, "-", "-", nullptr},
      {-99, 99, false, 9, "-100", nullptr, "-99 至 99"},
      {-99, 99, false, 9, "1-2", nullptr, "-99 至 99"},
      {0, 999999999, false, 9, "1234567890", nullptr, "(最多 9 個字)"},
      {0, 999999999, false, 9, "0123456789", "123456789", nullptr},
      {-99999999, 999999999, true, 9, "-12.5", "-12.5", nullptr},
      {-99999999, 999999999, true, 9, "0012.5", "12.5", nullptr},
      {-99999999, 999999999, true, 9, "0.5", "0.5", nullptr},
      {-99999999, 999999999, true, 9, "00.5", "0.5", nullptr},
      {-99999999, 999999999, true, 9, ".", ".", nullptr},
      {-99999999, 999999999, true, 9, "1.2.3", nullptr, "的數值, 未存入"},
      {-99999999, 999999999, true, 9, "1e5", nullptr, "的數值"},
      {-99999999, 999999999, true, 9, "1.23456789", nullptr, "(最多 9 個字)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    Controls c;
    Refusals refusals;
    c.edit.SetNumberRange(k.lo, k.hi, k.fraction, k.chars);
    c.edit.SetTextQuiet("20");
    c.edit.UserType(k.typed);
    EXPECT_EQ(c.edit.ShownText(), k.typed) << "what was typed is not what the field shows";
    EXPECT_EQ(c.edit.IsTextRefused(), k.taken == nullptr);
    EXPECT_EQ(c.edit.GetWindowText(), k.taken ? k.taken : "20");
    EXPECT_EQ(c.dlg.log.size(), k.taken ? 1u : 0u) << "a refused text reported a change";
    EXPECT_EQ(refusals.count, k.taken ? 0 : 1);
    if (!k.taken) { EXPECT_NE(refusals.why.find(k.why), std::string::npos) << refusals.why; }
    // Leaving the field: a refused text gives way to the kept one, and that is said again.
    c.edit.UserLeave();
    EXPECT_FALSE(c.edit.IsTextRefused());
    EXPECT_EQ(c.edit.ShownText(), k.taken ? k.taken : "20");
    EXPECT_EQ(refusals.count, k.taken ? 0 : 2);
    if (!k.taken) { EXPECT_NE(refusals.why.find("未存入, 仍為 20"), std::string::npos) << refusals.why; }
  }
}

// Within one entry the record keeps what it held when the entry began: 99999 typed key by key into
// a price of 20 stores 9, 99, 999 and 9999 on the way, and goes back to 20 at the fifth 9, not to
// 9999; a text taken again after a refusal is stored. A second entry begins from what the first
// left.
TEST(ControlText, ARefusedTextPutsBackTheValueTheEntryBeganWith) {
  Controls c;
  Refusals refusals;
  c.edit.SetNumberRange(0, 65535);
  c.edit.SetTextQuiet("20");
  const std::string typed = "99999";
  for (size_t n = 1; n <= typed.size(); ++n) c.edit.UserType(typed.substr(0, n));
  EXPECT_EQ(c.edit.GetWindowText(), "20");
  EXPECT_EQ(c.edit.ShownText(), "99999");
  // Four stores of the prefixes, then the way back to 20.
  EXPECT_EQ(c.dlg.log.size(), 5u);
  EXPECT_EQ(refusals.why, std::string("此欄只收 0 至 65535 的整數, 未存入, 仍為 20"));
  EXPECT_EQ(refusals.withdrawn, 0);
  c.edit.UserType("9999");
  EXPECT_EQ(c.edit.GetWindowText(), "9999");
  EXPECT_FALSE(c.edit.IsTextRefused());
  EXPECT_EQ(refusals.withdrawn, 1) << "the refusal was not withdrawn when a text was taken again";
  c.edit.UserLeave();
  c.edit.UserType("-5");
  EXPECT_EQ(c.edit.GetWindowText(), "9999") << "the second entry began from what the first stored";
  EXPECT_NE(refusals.why.find("仍為 9999"), std::string::npos) << refusals.why;
  // Code showing another record ends the entry: the refusal is named, the new text stands.
  const uint64_t breaks = c.edit.EntryBreaks();
  c.edit.SetTextQuiet("31");
  EXPECT_EQ(c.edit.ShownText(), "31");
  EXPECT_FALSE(c.edit.IsTextRefused());
  EXPECT_EQ(c.edit.EntryBreaks(), breaks + 1);
  // The keyboard going to another window leaves the field; so does LeaveNumberEntry (a save).
  c.edit.UserType("x");
  c.edit.SetFocus();
  c.list.SetFocus();
  EXPECT_FALSE(c.edit.IsTextRefused());
  EXPECT_EQ(c.edit.ShownText(), "31");
  c.edit.UserType("1.5");
  ASSERT_TRUE(c.edit.IsTextRefused());
  LeaveNumberEntry();
  EXPECT_FALSE(c.edit.IsTextRefused());
  EXPECT_EQ(c.edit.ShownText(), "31");
  // A text field takes any text.
  Controls t;
  t.edit.UserType("12.5abc");
  EXPECT_EQ(t.edit.GetWindowText(), "12.5abc");
}

// What a field said of a text it refused is withdrawn once it takes a text again, however the
// refusal came: a text typed and still standing, one typed and left (the entry over), or a paste
// refused whole (which leaves the field showing a text it holds). A refusal said and still true
// stays: another refused text, or no text taken at all.
TEST(ControlText, ARefusalIsWithdrawnWhenTheFieldTakesATextAgain) {
  enum Hand { kTyped, kTypedAndLeft, kPasteRefused };
  const struct {
    const char* what;
    Hand hand;
    const char* next;  // typed after the refusal
    int withdrawn;
  } cases[] = {
      {"typed, then a number", kTyped, "21", 1},
      {"typed and left, then a number", kTypedAndLeft, "21", 1},
      {"a paste refused, then a number", kPasteRefused, "21", 1},
      {"a paste refused, then an empty field", kPasteRefused, "", 1},
      {"a paste refused, then letters", kPasteRefused, "x", 0},
      {"typed and left, then too many digits", kTypedAndLeft, "9999999999", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Controls c;
    Refusals refusals;
    c.edit.SetNumberRange(0, 65535);
    c.edit.SetTextQuiet("20");
    if (k.hand == kPasteRefused) {
      ASSERT_TRUE(c.edit.RefusePaste("1\n2"));
    } else {
      c.edit.UserType("abc");
      if (k.hand == kTypedAndLeft) c.edit.UserLeave();
    }
    ASSERT_GE(refusals.count, 1);
    ASSERT_EQ(refusals.withdrawn, 0);
    c.edit.UserType(k.next);
    EXPECT_EQ(refusals.withdrawn, k.withdrawn);
    // Withdrawn once: a second number taken says nothing more.
    c.edit.UserType("22");
    EXPECT_EQ(refusals.withdrawn, 1);
  }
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
    if (c.chosen) { EXPECT_EQ(path, c.path) << c.name; }
    std::vector<std::string> kinds;
    for (const auto& call : fake.calls) kinds.push_back(call.kind);
    EXPECT_EQ(kinds, c.calls) << c.name;
    // The question names the file; the dialog comes back at it.
    if (kinds.size() > 1) { EXPECT_NE(fake.calls[1].start.find("old.dat"), std::string::npos) << c.name; }
    // Yes replaces the file: Enter is no.
    if (kinds.size() > 1) { EXPECT_EQ(fake.calls[1].enter, ModalService::kEnterNo) << c.name; }
    if (kinds.size() > 2) { EXPECT_EQ(fake.calls[2].start, old) << c.name; }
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
