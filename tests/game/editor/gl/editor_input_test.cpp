// The editor's window on the OpenGL device, its input posted as window messages: a click belongs to
// the topmost window under the pointer only (a dialog over the 3-D view keeps its clicks), and the
// wheel scrolls the list under the pointer and zooms only over the view.
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <thread>

#include "game/editor/editor_gl_fixture.h"
#include "data/db_files.h"
#include "data/debug_log.h"
#include "win32/clock.h"
#include "win32/msgbox.h"
#include "win32/text.h"
#include "win32/text_input.h"

namespace {

using namespace edgl;

class EditorInput : public EditorGlTest {
 protected:
  EditorInput() : EditorGlTest(QV_SAMPLE_DIR) {}
  // Posts the messages and runs the loop until it has read them all.
  void Post(UINT message, int x, int y, WPARAM wParam = 0) {
    PostMessageA(window_, message, wParam, MAKELONG(x, y));
    MSG m;
    for (int i = 0; i < 20 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++i) main_->LoopPass();
  }
  // The event layer (the BOX list, BOX 0 and its page) and the page scrolled until the command
  // list's first `rows` rows show; the list's place in the top window in `list`.
  void ShowCommandList(int rows, RECT* list) {
    EditorMainDialog& ed = *main_->View().Editor();
    ed.m_GameView.LayerTab().UserSelect(2);
    Frames(2);
    BoxList& boxes = ed.m_GameView.m_BoxList;
    BoxPage& page = boxes.Page();
    const RECT shown = InTopWindow(page);
    for (int pos = 0; pos <= 100; ++pos) {
      boxes.ScrollBar().UserScroll(SB_THUMBTRACK, pos);
      *list = InTopWindow(page.Commands());
      if (list->top >= shown.top && list->top + rows * kPropertyRowHeight <= shown.bottom) break;
    }
    ASSERT_GE(list->top, shown.top) << "the command list never came into view";
    Frames(2);
  }
};

TEST_F(EditorInput, AClickOnADialogOverTheViewStaysInTheDialog) {
  Start();
  Frames(3);
  GameView& view = main_->View();
  EditorMainDialog& ed = *view.Editor();
  WalkSetDialog& dialog = ed.m_GameView.m_BoxList.Page().WalkSet();
  dialog.ShowWindow(SW_SHOW);
  Frames(2);
  const RECT d = dialog.GetWindowRect();  // the top window's client coordinates
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  const int x = int(d.left) + 5, y = int(d.bottom) - 5;
  ASSERT_TRUE(x > v.left && x < v.right && y > v.top && y < v.bottom) << "the dialog lies over the view";
  Post(WM_MOUSEMOVE, x, y);
  Post(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  EXPECT_EQ(view.m_LeftDown, 0) << "the view took a click on the dialog";
  Post(WM_LBUTTONUP, x, y);
  EXPECT_TRUE(dialog.IsWindowVisible());
  // Without the dialog the same place is the view's, for a press made once the dialog has been
  // gone a moment (a press as it goes, or within the double-click time of the one it took, is
  // still the dialog's).
  dialog.ShowWindow(SW_HIDE);
  Frames(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Post(WM_MOUSEMOVE, x, y);
  main_->LoopPass();  // the idle loop draws a frame with the pointer there
  Post(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  // (The test moves no real pointer: the press, where it was made, waits for a frame that sees it
  // there.)
  for (int i = 0; i < 4 && view.m_LeftDown == 0; ++i) main_->LoopPass();
  EXPECT_EQ(view.m_LeftDown, 1);
  Post(WM_LBUTTONUP, x, y);
  EXPECT_EQ(view.m_LeftDown, 0);
}

TEST_F(EditorInput, TheWheelScrollsTheListUnderThePointerAndZoomsOnlyOverTheView) {
  Start();
  Frames(3);
  GameView& view = main_->View();
  EditorMainDialog& ed = *view.Editor();
  SceneList& scenes = ed.m_GameView.m_SceneList;
  // A row of the scene list, in the window's client coordinates.
  const RECT page = ed.PageRect();
  const RECT panel = ed.m_GameView.PanelRect();
  const RECT list = scenes.List().GetWindowRect();
  const int lx = int(page.left + panel.left + list.left + 100);
  const int ly = int(page.top + panel.top + list.top + 30);
  scenes.List().SetTopIndex(10);
  const float zoom = view.m_Engine.m_CameraZoom;
  Post(WM_MOUSEMOVE, lx, ly);
  Frames(1);
  Post(WM_MOUSEWHEEL, lx, ly, WPARAM(DWORD(uint16_t(int16_t(-120))) << 16));
  Frames(4);
  EXPECT_EQ(view.m_Engine.m_CameraZoom, zoom) << "the wheel over a list zoomed the camera";
  EXPECT_EQ(scenes.List().GetTopIndex(), 13) << "the list under the pointer scrolls";
  // Over the view the wheel zooms.
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  const int vx = int(v.left + v.right) / 2, vy = int(v.top + v.bottom) / 2;
  Post(WM_MOUSEMOVE, vx, vy);
  Frames(1);
  Post(WM_MOUSEWHEEL, vx, vy, WPARAM(DWORD(uint16_t(int16_t(-120))) << 16));
  Frames(4);
  EXPECT_NE(view.m_Engine.m_CameraZoom, zoom);
  EXPECT_EQ(scenes.List().GetTopIndex(), 13);
}

// A double click is told by when its presses came, not by when the frames took them: with frames
// far slower than the double-click time, a double click on a command row still opens the command
// editor; two clicks further apart than that time are two clicks.
TEST_F(EditorInput, ADoubleClickIsADoubleClickHoweverSlowTheFrames) {
  Start();
  Frames(3);
  RECT list{};
  ShowCommandList(3, &list);
  if (HasFatalFailure()) return;
  BoxPage& page = main_->View().Editor()->m_GameView.m_BoxList.Page();
  const int x = int(list.left) + 60, y = int(list.top) + kPropertyRowHeight + 8;  // row 1
  auto slowFrames = [this](int n) {
    for (int i = 0; i < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      main_->LoopPass();
    }
  };
  auto press = [this, x, y](UINT message) { PostMessageA(window_, message, MK_LBUTTON, MAKELONG(x, y)); };
  Post(WM_MOUSEMOVE, x, y);
  press(WM_LBUTTONDOWN);
  press(WM_LBUTTONUP);
  press(WM_LBUTTONDOWN);
  press(WM_LBUTTONUP);
  slowFrames(10);
  EXPECT_TRUE(page.Events().IsWindowVisible()) << "the double click was taken for two clicks";
  EXPECT_EQ(main_->m_GameData->curCommand(), 1);

  page.Events().ShowWindow(SW_HIDE);
  main_->m_GameData->inputMode = MODE_IDLE;
  slowFrames(1);
  press(WM_LBUTTONDOWN);
  press(WM_LBUTTONUP);
  for (int i = 0; i < 4; ++i) main_->LoopPass();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  press(WM_LBUTTONDOWN);
  press(WM_LBUTTONUP);
  for (int i = 0; i < 4; ++i) main_->LoopPass();
  EXPECT_FALSE(page.Events().IsWindowVisible()) << "two clicks apart were taken for a double click";
}


// The loop's input from a script of stamped messages (when and where each input came), each handed
// out once its gate opens; the window layer's own queue in between. It stands in for the view's
// input while it lives.
class StampedScript : public LoopInput {
 public:
  explicit StampedScript(GameView& view) : view_(view), real_(view.m_Input) { view.m_Input = this; }
  ~StampedScript() override { view_.m_Input = real_; }
  // A message of the window at (x, y) as its input came at `time`.
  static MSG Message(HWND window, UINT m, POINT p, DWORD time) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = m;
    msg.wParam = m == WM_LBUTTONDOWN ? MK_LBUTTON : 0;
    msg.lParam = MAKELONG(p.x, p.y);
    msg.time = time;
    return msg;
  }
  bool Fetch(MSG* msg, bool wait) override {
    if (!script_.empty() && script_.front().gate()) {
      *msg = script_.front().msg;
      script_.pop_front();
      ++taken;
      return true;
    }
    return real_->Fetch(msg, wait);
  }
  POINT CursorPos() override { return real_->CursorPos(); }
  void SetCursorPos(POINT p) override { real_->SetCursorPos(p); }
  bool KeyHeld(int virtualKey) override { return real_->KeyHeld(virtualKey); }
  bool Waiting(UINT message) override { return real_->Waiting(message); }
  void Add(const MSG& m, std::function<bool()> gate = [] { return true; }) { script_.push_back({m, std::move(gate)}); }
  bool Done() const { return script_.empty(); }
  int taken = 0;

 private:
  struct Step {
    MSG msg;
    std::function<bool()> gate;
  };
  GameView& view_;
  LoopInput* real_;
  std::deque<Step> script_;
};

// A double click is judged by its presses' own times and places, however late the loop takes the
// second press: two presses stamped close together on a command row open the command editor
// although the loop takes the second long after the first (frames slow in between); two presses far
// apart in time or place are two clicks, each only choosing the row.
TEST_F(EditorInput, ADoubleClickIsJudgedByThePressesOwnTimesAndPlaces) {
  Start();
  Frames(3);
  GameView& view = main_->View();
  GAME_DATA& gd = *main_->m_GameData;
  RECT list{};
  ShowCommandList(4, &list);
  if (HasFatalFailure()) return;
  BoxPage& page = view.Editor()->m_GameView.m_BoxList.Page();
  StampedScript script(view);
  struct Case {
    const char* what;
    int row;
    DWORD apart;  // ms from the first press's stamp to the second's
    int across;   // pixels the second press lies right of the first
    bool opens;
  } cases[] = {
      {"a quick double click", 1, 80, 0, true},
      {"a person's: two 150-ms clicks with a short gap", 2, 250, 0, true},
      {"two clicks far apart in time", 3, 1500, 0, false},
      {"two clicks far apart in place", 1, 100, 12, false},
  };
  DWORD stamp = GetTickCount() - 100000;  // each case 10 s after the last, by the stamps
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page.Events().ShowWindow(SW_HIDE);
    gd.inputMode = MODE_IDLE;
    gd.curCommand() = 0;
    Frames(1);
    const int x = int(list.left) + 60, y = int(list.top) + c.row * kPropertyRowHeight + 8;
    auto message = [&](UINT m, int at, DWORD time) { return StampedScript::Message(window_, m, POINT{at, y}, time); };
    stamp += 10000;
    // The second press is taken late: after frames, and at least 600 ms after the first was
    // taken, whatever the machine's speed.
    uint64_t framesAtFirst = 0;
    DWORD takenAt = 0;
    auto late = [&] {
      return main_->m_FrameCount >= framesAtFirst + 4 && GetTickCount() - takenAt >= 600;
    };
    script.Add(message(WM_MOUSEMOVE, x, stamp - 50));
    script.Add(message(WM_LBUTTONDOWN, x, stamp), [&] {
      framesAtFirst = main_->m_FrameCount;
      takenAt = GetTickCount();
      return true;
    });
    script.Add(message(WM_LBUTTONUP, x, stamp + 10));
    script.Add(message(WM_LBUTTONDOWN, x + c.across, stamp + c.apart), late);
    script.Add(message(WM_LBUTTONUP, x + c.across, stamp + c.apart + 10));
    const DWORD deadline = GetTickCount() + 30000;
    while (!script.Done() && GetTickCount() < deadline) main_->LoopPass();
    ASSERT_TRUE(script.Done()) << "the loop did not take the script";
    // Each press and release reaches a frame of its own.
    const int frames = EditorFramesDrawn();
    while (EditorFramesDrawn() < frames + 6 && GetTickCount() < deadline) main_->LoopPass();
    EXPECT_EQ(page.Events().IsWindowVisible(), c.opens)
        << (c.opens ? "the double click was taken for two clicks" : "two clicks were taken for a double click");
    EXPECT_EQ(gd.curCommand(), c.row) << "the row under the presses is not the current command";
  }
}

// A press meant for a window never reaches the 3-D view under it, however late the loop takes it,
// with the command editor standing over the view:
// - a double click on its 取消: the first click closes it, and the second press, taken once it is
//   gone, does not walk the hero;
// - a press made on it while it stood there, taken only after it went (slow frames behind);
// - the second press of a double click whose first a window took, made well after the window's
//   picture went (a slow second click; its stamps put ahead of the loop's clock for that).
// A press made on the view once the editor has been gone a while reaches the game as always.
TEST_F(EditorInput, APressMeantForAWindowNeverReachesTheViewUnderIt) {
  Start();
  Frames(3);
  GameView& view = main_->View();
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *view.Editor();
  ed.m_GameView.LayerTab().UserSelect(2);
  Frames(2);
  BoxPage& page = ed.m_GameView.m_BoxList.Page();
  CWnd& editor = page.Events();
  auto open = [&] {
    gd.inputMode = MODE_IDLE;
    page.SendMessage(WM_LIST_SELECT, 0, 1);
    Frames(3);
    return editor.IsWindowVisible();
  };
  ASSERT_TRUE(open()) << "the command editor did not open";
  CWnd* cancel = editor.GetDlgItem(IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  const RECT c = InTopWindow(*cancel);
  const POINT at{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
  const RECT body = InTopWindow(editor);
  const POINT inside{body.right - 30, (body.top + body.bottom) / 2};  // the editor's body, off its controls
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  for (const POINT p : {at, inside})
    ASSERT_TRUE(p.x > v.left && p.x < v.right && p.y > v.top && p.y < v.bottom) << "the point is not over the view";
  StampedScript script(view);
  auto message = [&](UINT m, POINT p, DWORD time) { return StampedScript::Message(window_, m, p, time); };
  bool reached = false;
  const auto look = [&] {
    reached = reached || view.m_LeftDown != 0 || (gd.inputFlags & 0x100) != 0 || gd.inputMode == MODE_ACTION;
  };
  const DWORD deadline = GetTickCount() + 60000;
  const auto run = [&] {
    while (!script.Done() && GetTickCount() < deadline) {
      main_->LoopPass();
      look();
    }
    const int frames = EditorFramesDrawn();
    while (EditorFramesDrawn() < frames + 6 && GetTickCount() < deadline) {
      main_->LoopPass();
      look();
    }
    return script.Done();
  };
  const auto gone = [&] { return !editor.IsWindowVisible(); };
  uint64_t goneFrame = 0;
  const auto goneAWhile = [&] {
    if (editor.IsWindowVisible()) return false;
    if (goneFrame == 0) goneFrame = main_->m_FrameCount;
    return main_->m_FrameCount >= goneFrame + 3;
  };

  // A double click on 取消.
  DWORD stamp = GetTickCount();
  script.Add(message(WM_MOUSEMOVE, at, stamp - 40));
  script.Add(message(WM_LBUTTONDOWN, at, stamp));
  script.Add(message(WM_LBUTTONUP, at, stamp + 70));
  script.Add(message(WM_LBUTTONDOWN, at, stamp + 190), goneAWhile);
  script.Add(message(WM_LBUTTONUP, at, stamp + 260));
  ASSERT_TRUE(run()) << "the loop did not take the script";
  EXPECT_FALSE(editor.IsWindowVisible()) << "取消 did not close the command editor";
  EXPECT_FALSE(reached) << "the second press of the double click on 取消 reached the view";

  // A press on the editor, taken after it went.
  ASSERT_TRUE(open());
  reached = false;
  goneFrame = 0;
  stamp = GetTickCount();
  script.Add(message(WM_MOUSEMOVE, inside, stamp - 40));
  script.Add(message(WM_LBUTTONDOWN, inside, stamp), [&] {
    editor.ShowWindow(SW_HIDE);
    return goneAWhile();
  });
  script.Add(message(WM_LBUTTONUP, inside, stamp + 80));
  ASSERT_TRUE(run());
  EXPECT_FALSE(reached) << "a press made on the command editor reached the view once it went";

  // The second press of a slow double click whose first press the editor took.
  ASSERT_TRUE(open());
  reached = false;
  goneFrame = 0;
  stamp = GetTickCount() + 5000;
  script.Add(message(WM_MOUSEMOVE, inside, stamp - 40));
  script.Add(message(WM_LBUTTONDOWN, inside, stamp));
  script.Add(message(WM_LBUTTONUP, inside, stamp + 80), [&] {
    editor.ShowWindow(SW_HIDE);
    return goneAWhile();
  });
  script.Add(message(WM_LBUTTONDOWN, inside, stamp + 450), gone);
  script.Add(message(WM_LBUTTONUP, inside, stamp + 530));
  ASSERT_TRUE(run());
  EXPECT_FALSE(reached) << "the second press of a double click whose first the editor took reached the view";

  // Once the editor has been gone a while, a press there is the view's.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  stamp = GetTickCount();
  script.Add(message(WM_MOUSEMOVE, inside, stamp - 40));
  script.Add(message(WM_LBUTTONDOWN, inside, stamp));
  script.Add(message(WM_LBUTTONUP, inside, stamp + 80));
  ASSERT_TRUE(run());
  EXPECT_TRUE(reached) << "a press on the view did not reach the game";
}

// The walk point dialog over the view, as an author uses it: Esc and the caption's close button
// close it as its Cancel (the pick disarmed), and the game never takes that Esc as a key action;
// a point chosen shows its coordinates, and a pick on the ground shows the new ones.
TEST_F(EditorInput, ThePointDialogClosesWithEscOrItsCaptionAndShowsThePickedPoint) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  GameView& view = main_->View();
  EditorMainDialog& ed = *view.Editor();
  ed.m_GameView.LayerTab().UserSelect(2);
  Frames(2);
  BoxPage& page = ed.m_GameView.m_BoxList.Page();
  WalkSetDialog& dialog = page.WalkSet();
  const SCENE_DATA& scene = gd.scenes[gd.curScene()];
  int villager = -1;
  for (int b = 0; b < kBoxesPerScene && villager < 0; ++b)
    if (scene.boxes[b].boxType == BOX_CHARACTER && scene.boxes[b].pointCount >= 2) villager = b;
  ASSERT_GE(villager, 0) << "the sample's first scene has a walking character";
  gd.curBox() = villager;
  page.Refresh();
  auto open = [&] {
    page.Button(1031)->UserClick();  // 座標設定
    ASSERT_TRUE(dialog.IsWindowVisible());
    dialog.PointCombo().UserSelect(1);
    ASSERT_EQ(gd.inputMode, uint32_t(MODE_EDIT));
    ASSERT_EQ(gd.inputCode, 1u);
    Frames(2);
  };
  const LPARAM esc = LPARAM(1) << 16;  // the key's scan code
  open();
  PostMessageA(window_, WM_KEYDOWN, VK_ESCAPE, esc);
  for (int i = 0; i < 6; ++i) {
    main_->LoopPass();
    EXPECT_NE(gd.inputCode, 4096u) << "the game took the dialog's Esc as a key action";
  }
  EXPECT_FALSE(dialog.IsWindowVisible()) << "Esc did not close the dialog";
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE));
  EXPECT_EQ(gd.inputCode, 0u);
  PostMessageA(window_, WM_KEYUP, VK_ESCAPE, esc | (LPARAM(1) << 30) | (LPARAM(1) << 31));
  for (int i = 0; i < 3; ++i) main_->LoopPass();

  // The caption's close button, at the right end of the caption bar.
  open();
  const RECT d = dialog.GetWindowRect();
  const int cx = int(d.right) - 12, cy = int(d.top) + kCaptionHeight / 2;
  Post(WM_MOUSEMOVE, cx, cy);
  Post(WM_LBUTTONDOWN, cx, cy, MK_LBUTTON);
  Post(WM_LBUTTONUP, cx, cy);
  Frames(2);
  EXPECT_FALSE(dialog.IsWindowVisible()) << "the caption's close button did not close the dialog";
  EXPECT_EQ(gd.inputMode, uint32_t(MODE_IDLE));
  EXPECT_EQ(view.m_LeftDown, 0);

  // The chosen point shows; a click on the ground below the dialog moves it there, and it shows.
  open();
  const VEC3 before = scene.boxes[villager].points[1];
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.2f", double(before.x));
  EXPECT_EQ(dialog.Coordinate(0).GetWindowText(), shown);
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  const int gx = int(v.left + v.right) / 2 + 40, gy = int(v.bottom) - 60;
  ASSERT_GT(gy, int(d.bottom) + 20);
  Post(WM_MOUSEMOVE, gx, gy);
  Post(WM_LBUTTONDOWN, gx, gy, MK_LBUTTON);
  // Posted messages do not move the pointer the view reads: it is put where the press was.
  view.m_CursorPos = POINT{gx - LONG(v.left), gy - LONG(v.top)};
  Frames(2);
  Post(WM_LBUTTONUP, gx, gy);
  Frames(2);
  const VEC3 after = scene.boxes[villager].points[1];
  ASSERT_TRUE(after.x != before.x || after.z != before.z) << "the click picked no ground";
  std::snprintf(shown, sizeof shown, "%.2f", double(after.x));
  EXPECT_EQ(dialog.Coordinate(0).GetWindowText(), shown);
  std::snprintf(shown, sizeof shown, "%.2f", double(after.z));
  EXPECT_EQ(dialog.Coordinate(2).GetWindowText(), shown);
  EXPECT_TRUE(dialog.IsWindowVisible());
}

}  // namespace

namespace {

using namespace edgl;

// An author's hand on the attribute database's pages: every message posted at once, as a quick
// hand and a slow machine give them, then the loop run as it runs.
class EditorHand : public EditorGlTest {
 protected:
  EditorHand() : EditorGlTest(QV_SAMPLE_DIR) {}
  void PostAt(UINT message, POINT p) { PostMessageA(window_, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELONG(p.x, p.y)); }
  void Click(POINT p) {
    PostAt(WM_MOUSEMOVE, p);
    PostAt(WM_LBUTTONDOWN, p);
    PostAt(WM_LBUTTONUP, p);
  }
  void Key(int vk) {
    PostMessageA(window_, WM_KEYDOWN, WPARAM(vk), 1);
    PostMessageA(window_, WM_KEYUP, WPARAM(vk), LPARAM(1) | (LPARAM(3) << 30));
  }
  void Type(const std::string& text) {
    for (char ch : text) {
      // The keys of '-' and '.' (not the codes of Insert and Delete their characters share).
      const int vk = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch == '-' ? 0xBD : ch == '.' ? 0xBE : ch;
      PostMessageA(window_, WM_KEYDOWN, WPARAM(vk), 1);
      PostMessageA(window_, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
      PostMessageA(window_, WM_KEYUP, WPARAM(vk), LPARAM(1) | (LPARAM(3) << 30));
    }
  }
  // Runs the loop until `done` holds (at most `passes` passes); the editor frames it took, or -1.
  template <typename Done>
  int FramesUntil(Done done, int passes = 400) {
    const int first = EditorFramesDrawn();
    for (int i = 0; i < passes; ++i) {
      if (done()) return EditorFramesDrawn() - first;
      main_->LoopPass();
    }
    return done() ? EditorFramesDrawn() - first : -1;
  }
  void Settle() {
    MSG m;
    for (int i = 0; i < 200 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++i) main_->LoopPass();
    // The frames for what the editor took and still holds: a key's press and its release each
    // reach a frame of their own.
    Frames(4);
  }
  AttribDbDialog& OpenTab(int tab) {
    EditorMainDialog& ed = *main_->View().Editor();
    ed.Tab().UserSelect(1);
    ed.m_AttribDb.Tab().UserSelect(tab);
    Frames(2);
    return ed.m_AttribDb;
  }
  // The middle of a row's value cell of a list, in the window's client coordinates.
  static POINT RowPoint(PropertyList& list, int row) {
    const RECT l = InTopWindow(list), r = list.GetItemRect(row);
    const int divider = list.divider > 0 ? list.divider : int(l.right - l.left) / 5;
    return POINT{l.left + divider + 20, l.top + r.top + kPropertyRowHeight / 2};
  }
  static POINT EndOf(const CWnd& w) {
    const RECT r = InTopWindow(w);
    return POINT{r.right - 4, (r.top + r.bottom) / 2};
  }
};

// A click on a row of the level table's EXP grid opens its edit box, and what is typed right after
// the click is in it (the keyboard goes to the box the click opened).
TEST_F(EditorHand, TypingAfterAClickOnAGridRowGoesIntoItsBox) {
  Start();
  Frames(3);
  AttribDbDialog& db = OpenTab(3);
  db.m_LevelList.List().SetCurSel(0);
  db.m_LevelPage.Refresh();
  Frames(2);
  GAME_DATA& gd = *main_->m_GameData;
  LEVEL_DATA* table = &gd.levelUps[gd.curLevelUp()];
  ASSERT_NE(table, nullptr);
  PropertyList& grid = db.m_LevelPage.Grid();
  Click(RowPoint(grid, 5));
  Type("1234");
  Settle();
  ASSERT_NE(grid.InPlaceEdit(), nullptr) << "the click opened no box";
  EXPECT_EQ(grid.InPlaceEdit()->GetWindowText(), "1234");
  EXPECT_EQ(table->expTable[5], 1234u) << "what was typed did not reach the table";
}

// A number field stores no letters and no value its field cannot hold: the price keeps its value
// and the status bar says what the field takes.
TEST_F(EditorHand, APriceTakesNoLettersAndNoValueBeyondItsField) {
  Start();
  Frames(3);
  AttribDbDialog& db = OpenTab(2);
  GAME_DATA& gd = *main_->m_GameData;
  ITEM_DATA& item = gd.items[gd.curItem()];
  item.price = 7;
  db.m_ItemPage.Refresh();
  Frames(2);
  CEdit* price = db.m_ItemPage.Controls().Edit(IDC_ITEM_PRICE);
  ASSERT_NE(price, nullptr);
  EditorMainDialog& ed = *main_->View().Editor();
  Click(EndOf(*price));
  Type("abc");
  Settle();
  EXPECT_EQ(item.price, 7);
  EXPECT_EQ(price->GetWindowText(), "7");
  EXPECT_NE(ed.StatusBar().GetText(kSelectionPart).find("65535"), std::string::npos) << ed.StatusBar().GetText(kSelectionPart);
  // All of it chosen and typed over: taken, and what was said of the letters goes.
  PostMessageA(window_, WM_KEYDOWN, VK_CONTROL, 1);
  Key('A');
  PostMessageA(window_, WM_KEYUP, VK_CONTROL, LPARAM(1) | (LPARAM(3) << 30));
  Type("9999");
  Settle();
  EXPECT_EQ(item.price, 9999);
  EXPECT_EQ(ed.StatusBar().GetText(kSelectionPart), "");
  // One digit more: not stored as another number; the price keeps what it held when the field
  // was entered.
  Type("9");
  Settle();
  EXPECT_EQ(item.price, 7) << "a value beyond the field was stored as another";
  EXPECT_EQ(price->GetWindowText(), "7");
  EXPECT_EQ(price->ShownText(), "99999");
  EXPECT_NE(ed.StatusBar().GetText(kSelectionPart).find("65535"), std::string::npos);
}

// A number entry is stored as typed, or not at all, whatever the hand: keys typed, a paste, leading
// zeros, signs, points and limits, each on a field that starts at a known value and is then left
// (Tab, Enter, a click elsewhere). While the text is not one the field holds it is shown as typed,
// drawn red, and the record keeps its value; leaving puts that value back in the field and the
// status bar names it.
TEST_F(EditorHand, ANumberEntryIsStoredAsTypedOrNotAtAll) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  enum Hand { kType, kPaste };
  enum Leave { kTab, kEnter, kClickElsewhere };
  struct Field {
    std::function<CEdit*()> edit;
    std::function<int64_t()> stored;
    std::function<void(int64_t)> put;  // the record's value, then its page shown anew
  };
  AttribDbDialog& db = OpenTab(2);
  ITEM_DATA& item = gd.items[gd.curItem()];
  const Field price{[&] { return db.m_ItemPage.Controls().Edit(IDC_ITEM_PRICE); }, [&] { return int64_t(item.price); },
                    [&](int64_t v) {
                      item.price = uint16_t(v);
                      db.m_ItemPage.Refresh();
                    }};
  // HP恢復: a value of 32 bits with its check box (ticked while the value is not 0).
  const Field hp{[&] { return db.m_ItemPage.Controls().Edit(1061); }, [&] { return int64_t(item.values[0]); },
                 [&](int64_t v) {
                   item.values[0] = int32_t(v);
                   db.m_ItemPage.Refresh();
                 }};
  struct Case {
    const char* what;
    const Field* field;
    int64_t start;
    Hand hand;
    const char* input;
    bool taken;
    int64_t stored;      // while the text stands, and after leaving
    const char* shown;   // the field's text after leaving
    const char* status;  // the status bar's message (part of it); "" none
    Leave leave;
  } cases[] = {
      {"five nines typed into a price", &price, 20, kType, "99999", false, 20, "20", "此欄只收 0 至 65535 的整數, 未存入, 仍為 20", kTab},
      {"a negative price", &price, 20, kType, "-5", false, 20, "20", "未存入, 仍為 20", kEnter},
      {"letters", &price, 20, kType, "abc", false, 20, "20", "未存入, 仍為 20", kClickElsewhere},
      {"a point pasted into whole numbers", &price, 20, kPaste, "12.5", false, 20, "20", "未存入, 仍為 20", kTab},
      {"a sign pasted", &price, 20, kPaste, "-7", false, 20, "20", "未存入, 仍為 20", kClickElsewhere},
      {"a number pasted", &price, 20, kPaste, "300", true, 300, "300", "", kTab},
      {"leading zeros typed", &price, 20, kType, "00065535", true, 65535, "65535", "", kEnter},
      {"the largest price and one more digit pasted", &price, 20, kPaste, "655350", false, 20, "20", "65535", kTab},
      {"a negative value where values go below 0", &hp, 20, kType, "-5", true, -5, "-5", "", kTab},
      {"a lone sign stands for 0", &hp, 20, kType, "-", true, 0, "-", "", kTab},
      {"nine digits and a sign", &hp, 20, kPaste, "-123456789", false, 20, "20", "(最多 9 個字)", kEnter},
  };
  auto ctrl = [this](int key) {
    PostMessageA(window_, WM_KEYDOWN, VK_CONTROL, 1);
    Key(key);
    PostMessageA(window_, WM_KEYUP, VK_CONTROL, LPARAM(1) | (LPARAM(3) << 30));
  };
  auto selectAll = [&] { ctrl('A'); };
  auto paste = [&] { ctrl('V'); };
  auto run = [&](const Case& k) {
    SCOPED_TRACE(k.what);
    k.field->put(k.start);
    ed.SetStatusText(1, kSelectionPart, std::string());
    Frames(2);
    CEdit* e = k.field->edit();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->GetWindowText(), std::to_string(k.start));
    Click(EndOf(*e));
    Settle();
    ASSERT_EQ(CWnd::GetFocus(), e);
    if (k.hand == kPaste) { ASSERT_TRUE(qv::SetClipboardText(k.input)); }
    selectAll();
    if (k.hand == kPaste) paste();
    if (k.hand == kType) Type(k.input);
    Settle();
    EXPECT_EQ(e->ShownText(), k.input) << "the field does not show what was typed";
    EXPECT_EQ(e->IsTextRefused(), !k.taken);
    EXPECT_EQ(k.field->stored(), k.stored) << "while the text stands";
    const std::string status = ed.StatusBar().GetText(kSelectionPart);
    if (*k.status) { EXPECT_NE(status.find(k.status), std::string::npos) << status; }
    else EXPECT_EQ(status.find("未存入"), std::string::npos) << status;
    // The text not taken is drawn red.
    if (!k.taken) {
      const Image img = Grab();
      const RECT r = InTopWindow(*e);
      int red = 0;
      for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x) {
          const uint32_t c = img.At(x, y);
          red += ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60;
        }
      EXPECT_GT(red, 40) << "the refused text is not marked";
    }
    ed.SetStatusText(1, kSelectionPart, std::string());
    switch (k.leave) {
      case kTab: Key(VK_TAB); break;
      case kEnter: Key(VK_RETURN); break;
      case kClickElsewhere: {
        const RECT page = InTopWindow(db.m_ItemPage);
        Click(POINT{page.right - 20, page.bottom - 20});
        break;
      }
    }
    Settle();
    EXPECT_FALSE(e->IsTextRefused());
    EXPECT_EQ(e->ShownText(), k.shown);
    EXPECT_EQ(k.field->stored(), k.stored) << "after leaving";
    const std::string left = ed.StatusBar().GetText(kSelectionPart);
    if (!k.taken) { EXPECT_NE(left.find(k.status), std::string::npos) << left; }
    else EXPECT_EQ(left.find("未存入"), std::string::npos) << left;
    Frames(2);
  };
  for (const Case& k : cases) run(k);
  // Another record chosen with the text not taken: the record left keeps its value, and the status
  // bar names it after the new record's text.
  {
    SCOPED_TRACE("another record");
    const int first = gd.curItem(), other = first == 3 ? 4 : 3;
    price.put(20);
    Frames(2);
    CEdit* e = price.edit();
    Click(EndOf(*e));
    Settle();
    selectAll();
    Type("99999");
    Settle();
    ASSERT_TRUE(e->IsTextRefused());
    Click(RowPoint(db.m_ItemList.List(), other));
    Settle();
    EXPECT_EQ(gd.curItem(), other);
    EXPECT_EQ(gd.items[first].price, 20);
    EXPECT_FALSE(e->IsTextRefused());
    EXPECT_EQ(e->ShownText(), std::to_string(gd.items[other].price));
    // The loop shows the record chosen once it has dispatched the click.
    const std::string chosen = "道具" + std::to_string(other);
    FramesUntil([&] { return ed.StatusBar().GetText(kSelectionPart).find(chosen) != std::string::npos; }, 20);
    const std::string status = ed.StatusBar().GetText(kSelectionPart);
    EXPECT_NE(status.find(chosen), std::string::npos) << status;
    EXPECT_NE(status.find("未存入, 仍為 20"), std::string::npos) << status;
    Click(RowPoint(db.m_ItemList.List(), first));
    Settle();
    ASSERT_EQ(gd.curItem(), first);
  }
  // A save while the text not taken stands: the record's value is what is saved, the field shows it
  // and the library's copy of what was typed is gone (nothing typed after lands in it).
  {
    SCOPED_TRACE("a save");
    CEdit* e = price.edit();
    // 21 typed (the author's, what a save writes), then the field entered again.
    Click(EndOf(*e));
    Settle();
    selectAll();
    Type("21");
    Key(VK_TAB);
    Settle();
    ASSERT_EQ(item.price, 21);
    Click(EndOf(*e));
    Settle();
    selectAll();
    Type("99999");
    Settle();
    ASSERT_TRUE(e->IsTextRefused());
    const std::string path = dir_.File("saved.dat");
    ASSERT_TRUE(main_->View().SaveEditorDatabase(path));
    Settle();
    EXPECT_FALSE(e->IsTextRefused());
    EXPECT_EQ(e->ShownText(), "21");
    Type("5");
    Settle();
    EXPECT_EQ(e->ShownText(), "21") << "the keys went on into the text given up";
    EXPECT_EQ(item.price, 21);
    fixture::ScopedGameData saved;
    SetRecordText(saved->dataPath, (dir_.Path() + "/").c_str());
    ASSERT_TRUE(ReadDatabase(*saved, path.c_str()));
    EXPECT_EQ(saved->items[gd.curItem()].price, 21);
  }
  // A character's level holds two characters: leading zeros do not count (012 is 12), and a third
  // digit is refused with its reason.
  db.Tab().UserSelect(0);
  Frames(2);
  CHAR_DATA& hero = gd.characters[gd.curCharacter()];
  const Field level{[&] { return db.m_CharPage.Controls().Edit(1020); }, [&] { return int64_t(hero.level); },
                    [&](int64_t v) {
                      hero.level = uint8_t(v);
                      db.m_CharPage.Refresh();
                    }};
  const Case levels[] = {
      {"a leading zero", &level, 0, kType, "012", true, 12, "12", "", kTab},
      {"three digits", &level, 0, kType, "120", false, 0, "0", "此欄只收 0 至 99 的整數 (最多 2 個字), 未存入, 仍為 0", kEnter},
  };
  for (const Case& k : levels) run(k);
}

// A paste the field cannot show as it is (a line break, a tab, more than its buffer) is refused
// whole, through the drawn field and the system clipboard: nothing of it goes in (no character is
// dropped to make another number, the selection is not deleted first), the field shows what it
// showed, the record keeps its value, and the status bar says why; a number pasted next is taken.
TEST_F(EditorHand, APasteTheFieldCannotShowIsRefusedWhole) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  AttribDbDialog& db = OpenTab(2);
  ITEM_DATA& item = gd.items[gd.curItem()];
  auto ctrl = [this](int key) {
    PostMessageA(window_, WM_KEYDOWN, VK_CONTROL, 1);
    Key(key);
    PostMessageA(window_, WM_KEYUP, VK_CONTROL, LPARAM(1) | (LPARAM(3) << 30));
  };
  struct Case {
    const char* what;
    std::string clip;
    bool selectAll;       // the field's text chosen first (else the paste goes in at its end)
    const char* status;   // what the status bar says (part of it)
  } cases[] = {
      {"a line break", "1\n2", true, "貼上的文字含換行, 未存入, 仍為 34"},
      {"a line break of two characters", "1\r\n2", true, "貼上的文字含換行"},
      {"a tab", "3\t4", true, "貼上的文字含 Tab, 未存入, 仍為 34"},
      {"a line break after the text", "5\n", false, "貼上的文字含換行"},
      {"more than the field's buffer", std::string(1100, '0') + "7", true, "貼上的文字有 1101 個字元, 超過 1023, 未存入, 仍為 34"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    item.price = 34;
    db.m_ItemPage.Refresh();
    ed.SetStatusText(1, kSelectionPart, std::string());
    Frames(2);
    CEdit* e = db.m_ItemPage.Controls().Edit(IDC_ITEM_PRICE);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->GetWindowText(), "34");
    Click(EndOf(*e));
    Settle();
    ASSERT_EQ(CWnd::GetFocus(), e);
    ASSERT_TRUE(qv::SetClipboardText(k.clip));
    if (k.selectAll) ctrl('A');
    ctrl('V');
    Settle();
    EXPECT_EQ(item.price, 34) << "the paste changed the record";
    EXPECT_EQ(e->ShownText(), "34") << "the field does not show what it showed";
    EXPECT_FALSE(e->IsTextRefused());
    const std::string status = ed.StatusBar().GetText(kSelectionPart);
    EXPECT_NE(status.find(k.status), std::string::npos) << status;
    // Typing goes on in the field as it stood: the library holds its text unchanged.
    Type("5");
    Settle();
    EXPECT_EQ(item.price, k.selectAll ? 5 : 345) << "what was typed after the paste";
    // The number taken, what was said of the paste no longer holds.
    const std::string after = ed.StatusBar().GetText(kSelectionPart);
    EXPECT_EQ(after.find("未存入"), std::string::npos) << after;
    Key(VK_TAB);
    Settle();
  }
  // A number pasted over the text is taken.
  item.price = 34;
  db.m_ItemPage.Refresh();
  Frames(2);
  CEdit* e = db.m_ItemPage.Controls().Edit(IDC_ITEM_PRICE);
  Click(EndOf(*e));
  Settle();
  ASSERT_TRUE(qv::SetClipboardText("300"));
  ctrl('A');
  ctrl('V');
  Settle();
  EXPECT_EQ(item.price, 300);
  EXPECT_EQ(e->ShownText(), "300");
  Key(VK_TAB);
  Settle();
}

// A text field keeps what is typed or pasted to what its record holds, through the drawn field and
// the system clipboard: ASCII and Chinese (typed as the window gets it, a lead and a trail byte),
// at the limit, one under and past it, a Chinese character straddling it (left out whole). The
// field shows exactly what the record stores, the status bar names the limit when something was
// left out, and the drawn field holds that same text: Backspace then deletes its last character.
TEST_F(EditorHand, ATextFieldKeepsWhatIsTypedOrPastedToWhatItsRecordHolds) {
  Start();
  Frames(3);
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  AttribDbDialog& db = OpenTab(2);
  ITEM_DATA& item = gd.items[gd.curItem()];
  auto ctrl = [this](int key) {
    PostMessageA(window_, WM_KEYDOWN, VK_CONTROL, 1);
    Key(key);
    PostMessageA(window_, WM_KEYUP, VK_CONTROL, LPARAM(1) | (LPARAM(3) << 30));
  };
  // Characters as the window gets them: BIG5, a double-byte character in two messages.
  auto typeChars = [this](const std::string& utf8) {
    for (char c : qv::Utf8ToBig5(utf8)) PostMessageA(window_, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
  };
  const std::string han = "藥";
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string paste119 = "拿去吧，恢復30點HP的草藥。ATK+5 DEF2 MP 100% 這是村長給你的東西，路上小心，"
                               "不要讓怪物拿走了它。早去早回！我們在村口等。";
  ASSERT_EQ(qv::Utf8ToBig5(paste119).size(), 119u);
  enum Hand { kType, kPaste };
  struct Case {
    const char* what;
    int field;
    std::string start;
    Hand hand;
    std::string input;  // typed at the end of the text, or pasted over all of it
    std::string kept;
    bool said;          // the status bar names the limit
  } cases[] = {
      {"ASCII typed to the limit", IDC_ITEM_NAME, std::string(30, 'a'), kType, "b", std::string(30, 'a') + "b", false},
      {"ASCII typed past the limit", IDC_ITEM_NAME, std::string(31, 'a'), kType, "b", std::string(31, 'a'), true},
      {"Chinese typed one under the limit", IDC_ITEM_NAME, std::string(28, 'a'), kType, han,
       std::string(28, 'a') + han, false},
      {"Chinese typed to the limit", IDC_ITEM_NAME, std::string(29, 'a'), kType, han, std::string(29, 'a') + han,
       false},
      {"a Chinese character straddling the limit", IDC_ITEM_NAME, std::string(30, 'a'), kType, han,
       std::string(30, 'a'), true},
      {"ASCII pasted past the limit", IDC_ITEM_NAME, "old", kPaste, std::string(119, 'x'), std::string(31, 'x'), true},
      {"ASCII pasted at the limit", IDC_ITEM_NAME, "old", kPaste, std::string(31, 'x'), std::string(31, 'x'), false},
      {"a Chinese paste straddling the limit", IDC_ITEM_NAME, "old", kPaste, repeat(han, 20), repeat(han, 15), true},
      {"119 bytes pasted into the name", IDC_ITEM_NAME, "old", kPaste, paste119, "拿去吧，恢復30點HP的草藥。ATK+5",
       true},
      {"119 bytes pasted into the description", IDC_ITEM_DESCRIPTION, "old", kPaste, paste119,
       "拿去吧，恢復30點HP的草藥。ATK+5 DEF2 MP 100% 這是村長給你的", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    char* stored = k.field == IDC_ITEM_NAME ? item.name : item.description;
    const size_t block = k.field == IDC_ITEM_NAME ? sizeof item.name : sizeof item.description;
    StoreFieldText(stored, block, k.start);
    db.m_ItemPage.Refresh();
    ed.SetStatusText(1, kSelectionPart, std::string());
    Frames(2);
    CEdit* e = db.m_ItemPage.Controls().Edit(k.field);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->GetWindowText(), k.start);
    Click(EndOf(*e));
    Settle();
    ASSERT_EQ(CWnd::GetFocus(), e);
    if (k.hand == kType) {
      Key(VK_END);
      typeChars(k.input);
    } else {
      ASSERT_TRUE(qv::SetClipboardText(k.input));
      ctrl('A');
      ctrl('V');
    }
    Settle();
    EXPECT_EQ(e->ShownText(), k.kept);
    EXPECT_EQ(FieldText(stored, block), k.kept) << "the record holds another text than the field shows";
    const std::string status = ed.StatusBar().GetText(kSelectionPart);
    const std::string limit = "(此欄最多 " + std::to_string(block - 1) + ",";
    EXPECT_EQ(status.find(limit) != std::string::npos, k.said) << status;
    // The drawn field holds what the record stores: Backspace deletes its last character.
    Key(VK_BACK);
    Settle();
    std::string shorter = k.kept;
    while (!shorter.empty() && (static_cast<unsigned char>(shorter.back()) & 0xC0) == 0x80) shorter.pop_back();
    if (!shorter.empty()) shorter.pop_back();
    EXPECT_EQ(e->ShownText(), shorter) << "the drawn field held another text";
    EXPECT_EQ(FieldText(stored, block), shorter);
    // The text kept whole again: what was said goes.
    EXPECT_EQ(ed.StatusBar().GetText(kSelectionPart).find("此欄最多"), std::string::npos);
    Key(VK_TAB);
    Settle();
  }
}

// The debug log says what each paste read from the clipboard and what a field refused: a paste
// that got nothing (the clipboard's owner did not answer in time) is told apart from one that was
// read and refused, and from one that was taken.
TEST_F(EditorHand, TheDebugLogSaysWhatAPasteReadAndWhatTheFieldRefused) {
  Start();
  Frames(3);
  AttribDbDialog& db = OpenTab(2);
  GAME_DATA& gd = *main_->m_GameData;
  ITEM_DATA& item = gd.items[gd.curItem()];
  auto ctrl = [this](int key) {
    PostMessageA(window_, WM_KEYDOWN, VK_CONTROL, 1);
    Key(key);
    PostMessageA(window_, WM_KEYUP, VK_CONTROL, LPARAM(1) | (LPARAM(3) << 30));
  };
  // The log's lines after the first `from`.
  auto linesAfter = [](size_t from) {
    std::ifstream f(DebugLogPath());
    std::vector<std::string> lines;
    std::string line;
    for (size_t n = 0; std::getline(f, line); ++n)
      if (n >= from) lines.push_back(line);
    return lines;
  };
  const std::string none;
  struct Case {
    std::string clip;
    std::vector<std::string> logged;  // the lines the paste adds to the log
    uint32_t price;                   // the record's price after it
  } cases[] = {
      {"300", {"剪貼簿: 讀到 3 位元組"}, 300},
      {"1\n2", {"剪貼簿: 讀到 3 位元組", "欄位不收: 貼上的文字含換行, 未存入, 仍為 34"}, 34},
      {"", {"剪貼簿: 沒有文字"}, 34},
      {"-8", {"剪貼簿: 讀到 2 位元組", "欄位不收: 此欄只收 0 至 65535 的整數, 未存入, 仍為 34"}, 34},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("\"" + k.clip + "\"");
    item.price = 34;
    db.m_ItemPage.Refresh();
    Frames(2);
    CEdit* e = db.m_ItemPage.Controls().Edit(IDC_ITEM_PRICE);
    ASSERT_NE(e, nullptr);
    Click(EndOf(*e));
    Settle();
    ASSERT_EQ(CWnd::GetFocus(), e);
    const size_t from = linesAfter(0).size();
    ASSERT_TRUE(qv::SetClipboardText(k.clip));
    ctrl('A');
    ctrl('V');
    Settle();
    EXPECT_EQ(linesAfter(from), k.logged);
    EXPECT_EQ(item.price, k.price);
    Key(VK_TAB);
    Settle();
  }
}

// Each click acts on the next frame however the messages bunch up: a click on a row shows its
// record in the frames of its press and its release, and a click right after typing a value and
// Tab waits for no frame per key.
TEST_F(EditorHand, AClickActsInTheFramesOfItsPressAndRelease) {
  Start();
  Frames(3);
  AttribDbDialog& db = OpenTab(2);
  GAME_DATA& gd = *main_->m_GameData;
  PropertyList& list = db.m_ItemList.List();
  Click(RowPoint(list, 3));
  EXPECT_EQ(FramesUntil([&] { return gd.curItem() == 3 && db.m_ItemPage.Controls().Edit(IDC_ITEM_PRICE)->GetWindowText() ==
                                                            std::to_string(gd.items[3].price); }),
            2);
  Settle();
  CEdit* price = db.m_ItemPage.Controls().Edit(IDC_ITEM_PRICE);
  Click(EndOf(*price));
  Settle();
  Type("12");
  Key(VK_TAB);
  Click(RowPoint(list, 5));
  const int frames = FramesUntil([&] { return gd.curItem() == 5; });
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, 4) << "the click waited for frames of the keys before it";
}

// Two quick presses of a key the library acts on (both waiting at once) act twice: the release
// between them reaches a frame of its own.
TEST_F(EditorHand, TwoQuickBackspacesDeleteTwoCharacters) {
  Start();
  Frames(3);
  AttribDbDialog& db = OpenTab(4);
  db.m_TalkList.List().SetCurSel(3);
  db.m_TalkPage.Refresh();
  Frames(2);
  CEdit* title = db.m_TalkPage.Controls().Edit(IDC_TALK_NAME);
  ASSERT_NE(title, nullptr);
  title->SetTextQuiet("abcd");
  Frames(2);
  Click(EndOf(*title));
  Settle();
  Frames(8);
  Key(VK_BACK);
  Key(VK_BACK);
  Settle();
  Frames(8);
  EXPECT_EQ(title->GetWindowText(), "ab");
}

// Text pasted into one field with characters the font has not met yet, then a click on another
// field and a paste there: each paste lands once, in its own field, and the click moves the
// keyboard (the frames drawn again for the new characters and for what the input did act on no
// input a second time).
TEST_F(EditorHand, EachPasteLandsOnceInItsOwnField) {
  Start();
  Frames(3);
  AttribDbDialog& db = OpenTab(4);
  db.m_TalkList.List().SetCurSel(3);
  db.m_TalkPage.Refresh();
  Frames(2);
  CEdit* title = db.m_TalkPage.Controls().Edit(IDC_TALK_NAME);
  CEdit* line = db.m_TalkPage.Controls().Edit(IDC_TALK_LINE1);
  ASSERT_NE(title, nullptr);
  ASSERT_NE(line, nullptr);
  const std::string second = "J15";
  // The loop at rest, and frames enough for every press and release kept for the editor's own.
  auto rest = [this] {
    Settle();
    Frames(8);
  };
  auto selectAllAndPaste = [this] {
    PostMessageA(window_, WM_KEYDOWN, VK_CONTROL, 1);
    Key('A');
    Key('V');
    PostMessageA(window_, WM_KEYUP, VK_CONTROL, LPARAM(1) | (LPARAM(3) << 30));
  };
  // As a quick hand gives it (every message waiting at once) and as a slow one does (the loop
  // at rest between the steps).
  struct Case {
    bool settleBetween;
    std::string first;
    unsigned firstChar;
  };
  for (const Case& c : {Case{true, "鬱龘", 0x9B31u}, Case{false, "饕餮", 0x9955u}}) {
    const bool settleBetween = c.settleBetween;
    const std::string& first = c.first;
    SCOPED_TRACE(settleBetween ? "at rest between the steps" : "all at once");
    ASSERT_FALSE(EditorFontHasGlyph(c.firstChar)) << "the font met the pasted characters already";
    title->SetTextQuiet("x");
    line->SetTextQuiet("y");
    Frames(2);
    ASSERT_TRUE(qv::SetClipboardText(first));
    Click(EndOf(*title));
    selectAllAndPaste();
    rest();
    EXPECT_EQ(title->GetWindowText(), first);
    ASSERT_TRUE(qv::SetClipboardText(second));
    Click(EndOf(*line));
    if (settleBetween) rest();
    selectAllAndPaste();
    rest();
    EXPECT_EQ(title->GetWindowText(), first) << "the second paste went to the field before the click";
    EXPECT_EQ(line->GetWindowText(), second) << "the click on the second field was lost";
    EXPECT_EQ(CWnd::GetFocus(), line);
    // Typing goes on into the field clicked, once.
    Type("q");
    rest();
    EXPECT_EQ(line->GetWindowText(), second + "q");
    EXPECT_EQ(title->GetWindowText(), first);
    // A click off the fields leaves them for the next round.
    const RECT page = InTopWindow(db.m_TalkPage);
    Click(POINT{page.left + 20, page.top + 8});
    rest();
  }
}

}  // namespace

namespace {

// The first frame the editor shows has the characters of its labels (the status bar's title, the
// tabs): none is drawn as the font's stand-in mark.
TEST_F(EditorHand, TheFirstFrameHasTheCharactersOfItsLabels) {
  Start();
  if (EditorFramesDrawn() == 0) Frames(1);
  ASSERT_GE(EditorFramesDrawn(), 1);
  for (unsigned c : {0x7DE8u /* 編 */, 0x8F2Fu /* 輯 */, 0x5834u /* 場 */, 0x666Fu /* 景 */})
    EXPECT_TRUE(EditorFontHasGlyph(c)) << "U+" << std::hex << c << " is missing";
}

}  // namespace
