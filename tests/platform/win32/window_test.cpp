#include "win32/window.h"
#include "win32/text_input.h"

#include "win32/clock.h"

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_video.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LONG time;  // the message time as the window saw it
  DWORD handled;  // the time of the message it handled, as the window layer says
};
std::vector<Seen> g_seen;

LRESULT RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back({m, wp, lp, GetMessageTime(), qv::HandledMessageTime(m, wp, lp)});
  return DefWindowProcA(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Test Window";
    RegisterClassA(&wc);
    window_ = CreateWindowA("test window", "t", WS_OVERLAPPED | WS_CAPTION, 0, 0, 320, 200, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    Drain();
    g_seen.clear();
  }
  void TearDown() override {
    DestroyWindow(window_);
    UnregisterClassA("Test Window", nullptr);
  }
  // Dispatches every waiting message.
  void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  void PushKey(bool down, SDL_Scancode sc, uint32_t windowId) {
    ASSERT_TRUE(qv::SimulateKey(windowId, sc, down));
  }
  uint32_t SdlId() { return qv::SdlWindowId(window_); }
  int Count(UINT message) {
    int n = 0;
    for (const Seen& s : g_seen) n += s.message == message;
    return n;
  }
  HWND window_ = nullptr;
};

TEST_F(WindowTest, CreationSizingAndIdempotentDestroy) {
  RECT r;
  ASSERT_TRUE(GetClientRect(window_, &r));
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_TRUE(SetWindowPos(window_, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_GE(Count(WM_SIZE), 1);
  EXPECT_EQ(g_seen.back().message, UINT(WM_SIZE));
  EXPECT_EQ(LOWORD(g_seen.back().lParam), 400);
  EXPECT_EQ(HIWORD(g_seen.back().lParam), 300);
  SetWindowLongA(window_, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(DWORD(GetWindowLongA(window_, GWL_STYLE)), DWORD(WS_POPUP | WS_VISIBLE));

  g_seen.clear();
  EXPECT_TRUE(DestroyWindow(window_));
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, UINT(WM_DESTROY));
  EXPECT_EQ(g_seen[1].message, UINT(WM_NCDESTROY));
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(DestroyWindow(window_));
  EXPECT_FALSE(GetClientRect(window_, &r));
  EXPECT_EQ(SendMessageA(window_, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, CreateSendsNcCreateThenCreate) {
  g_seen.clear();
  HWND w = CreateWindowA("Test Window", "x", WS_OVERLAPPED, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, UINT(WM_NCCREATE));
  EXPECT_EQ(g_seen[1].message, UINT(WM_CREATE));
  EXPECT_EQ(CreateWindowA("no such class", "x", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr), nullptr);
  DestroyWindow(w);
}

TEST_F(WindowTest, PostedMessagesAndQuit) {
  EXPECT_TRUE(PostMessageA(window_, WM_USER + 7, 3, 4));
  PostQuitMessage(9);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_USER + 7));
  DispatchMessageA(&m);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].wParam, 3u);
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 9u);
}

// The message time is when a message was posted, however late the loop takes it; looking without
// taking leaves it.
TEST_F(WindowTest, TheMessageTimeIsWhenTheMessageCame) {
  qv::FakeClock clock(1000);
  qv::ScopedClock use(&clock);
  PostMessageA(window_, WM_USER + 1, 0, 0);
  clock.Set(1400);
  PostMessageA(window_, WM_USER + 2, 0, 0);
  clock.Set(5000);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetMessageTime(), 1000);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(GetMessageTime(), 1000);
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_USER + 2));
  EXPECT_EQ(GetMessageTime(), 1400);
}

// Input is timed by when it came, not by when the loop read it: two presses 100 ms apart, read by
// two passes of a loop 700 ms apart, are 100 ms apart (so a double click under load stays one).
// SDL's stamp is when it read the event from the X server; the server's own time, which SDL passes
// on as a window-system message before the event, is taken where there is one.
TEST_F(WindowTest, InputIsTimedWhenItCameNotWhenTheLoopReadIt) {
  qv::FakeClock clock(1000);
  qv::ScopedClock use(&clock);
  // The press's message time; `server`: the X server's time of it goes before it.
  auto pressTime = [&](uint32_t ageMs, long server = -1) {
    g_seen.clear();
    if (server >= 0) {
      if (!qv::SimulateServerButtonPress(static_cast<uint32_t>(server))) return LONG(-1);
    }
    EXPECT_TRUE(server >= 0 ? qv::SimulateMouseButton(SdlId(), 1, true, 10, 10)
                            : qv::SimulateLateMouseButton(SdlId(), 1, true, 10, 10, ageMs));
    Drain();
    for (const Seen& s : g_seen)
      if (s.message == WM_LBUTTONDOWN) return s.time;
    ADD_FAILURE() << "no press";
    return LONG(0);
  };
  // By SDL's stamps.
  const LONG first = pressTime(0);
  clock.Set(1700);
  const LONG second = pressTime(600);
  EXPECT_NEAR(first, 1000, 30);
  EXPECT_NEAR(second - first, 100, 30);
  // By the server's: the second press came 600 ms before SDL read it.
  clock.Set(3000);
  const LONG third = pressTime(0, 50000);
  if (third == -1) GTEST_SKIP() << "SDL without X11 support";
  clock.Set(3700);
  const LONG fourth = pressTime(0, 50000 - 600);
  EXPECT_NEAR(fourth - third, 100, 30);
  // A press with no server time of its own takes none of the last one's.
  clock.Set(9000);
  EXPECT_NEAR(pressTime(0), 9000, 30);
}

// A procedure is told the time of the message it handles, not of the one a loop took last: a
// press taken, then others, and dispatched after them; a message a loop got from elsewhere (a
// script) with a time of its own; one sent straight to the procedure, which comes now.
TEST_F(WindowTest, AProcedureSeesTheTimeOfTheMessageItHandles) {
  qv::FakeClock clock(1000);
  qv::ScopedClock use(&clock);
  PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(10, 10));
  clock.Set(1400);
  PostMessageA(window_, WM_LBUTTONUP, 0, MAKELONG(10, 10));
  clock.Set(5000);
  MSG press, release;
  ASSERT_TRUE(PeekMessageA(&press, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&release, nullptr, 0, 0, PM_REMOVE));
  MSG scripted = press;
  scripted.time = 777;
  DispatchMessageA(&press);
  DispatchMessageA(&scripted);
  SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(10, 10));
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].handled, 1000u);
  EXPECT_EQ(g_seen[0].time, 1400) << "(the message taken last)";
  EXPECT_EQ(g_seen[1].handled, 777u);
  EXPECT_EQ(g_seen[2].handled, 5000u);
}

// The double-click rule on presses stamped with when and where they came (ms, window pixels).
TEST(DoubleClickRule, TheSecondPressCountsWithinTheTimeAndPlaceOfTheFirst) {
  struct Press {
    DWORD time;
    int x, y;
    bool second;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  } cases[] = {
      {"a quick double click (80 ms)", {{1000, 50, 50, false}, {1080, 50, 50, true}}},
      {"a person's: two 150-ms clicks 100 ms apart", {{1000, 50, 50, false}, {1250, 50, 50, true}}},
      {"at the double-click time", {{1000, 50, 50, false}, {1500, 50, 50, true}}},
      {"past it", {{1000, 50, 50, false}, {1501, 50, 50, false}}},
      {"far apart in time, then quick", {{1000, 50, 50, false}, {4000, 50, 50, false}, {4100, 50, 50, true}}},
      {"a few pixels off", {{1000, 50, 50, false}, {1100, 54, 46, true}}},
      {"too far across", {{1000, 50, 50, false}, {1100, 55, 50, false}}},
      {"too far down", {{1000, 50, 50, false}, {1100, 50, 45, false}}},
      {"a third press starts anew", {{1000, 50, 50, false}, {1100, 50, 50, true}, {1200, 50, 50, false},
                                      {1300, 50, 50, true}}},
      {"stamps that cross by a little", {{1000, 50, 50, false}, {997, 50, 50, true}}},
      {"across the clock's wrap", {{0xFFFFFFC0u, 50, 50, false}, {0x00000010u, 50, 50, true}}},
      {"a press far back in time", {{0x80000000u, 50, 50, false}, {1000, 50, 50, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::DoubleClickRule rule;
    for (size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      EXPECT_EQ(rule.Press(p.time, p.x, p.y), p.second) << "press " << i;
    }
  }
  // A press the window system reported as a second is one, and the press after it starts anew.
  qv::DoubleClickRule rule;
  EXPECT_TRUE(rule.Press(1000, 50, 50, true));
  EXPECT_FALSE(rule.Press(1050, 50, 50));
}

TEST_F(WindowTest, KeyEventsBecomeKeyMessagesWithScanCodes) {
  PushKey(true, SDL_SCANCODE_A, SdlId());
  Drain();
  ASSERT_EQ(Count(WM_KEYDOWN), 1);
  EXPECT_EQ(Count(WM_CHAR), 0);  // printable characters come from the text input
  const Seen& down = g_seen[0];
  EXPECT_EQ(down.message, UINT(WM_KEYDOWN));
  EXPECT_EQ(down.wParam, WPARAM('A'));
  EXPECT_EQ((down.lParam >> 16) & 0xFF, 0x1E);
  EXPECT_TRUE(GetKeyState('A') & 0x8000);
  PushKey(false, SDL_SCANCODE_UP, SdlId());
  Drain();
  ASSERT_EQ(Count(WM_KEYUP), 1);
  EXPECT_EQ(g_seen.back().wParam, WPARAM(VK_UP));
  EXPECT_TRUE(g_seen.back().lParam & (1 << 24));  // extended key
}

TEST_F(WindowTest, ControlKeysTypeTheirCharacters) {
  for (SDL_Scancode sc : {SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB, SDL_SCANCODE_ESCAPE,
                          SDL_SCANCODE_SPACE, SDL_SCANCODE_MINUS}) {
    PushKey(true, sc, SdlId());
    PushKey(false, sc, SdlId());
  }
  Drain();
  std::vector<WPARAM> chars;
  for (const Seen& s : g_seen)
    if (s.message == WM_CHAR) chars.push_back(s.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'\r', '\b', '\t', 27}));
}

TEST_F(WindowTest, TypedTextComesAsCharactersInBig5) {
  // Punctuation, signs and a decimal point as typed; a Chinese character as its two BIG5 bytes; a
  // character BIG5 has not is dropped.
  ASSERT_TRUE(qv::SimulateText(SdlId(), "a-1.5,b?C"));
  ASSERT_TRUE(qv::SimulateText(SdlId(), "\xE4\xB8\xAD\xF0\x9F\x98\x80!"));  // 中, an emoji, !
  Drain();
  std::vector<WPARAM> chars;
  for (const Seen& s : g_seen)
    if (s.message == WM_CHAR) chars.push_back(s.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', '-', '1', '.', '5', ',', 'b', '?', 'C', 0xA4, 0xA4, '!'}));
}

TEST_F(WindowTest, AnInputMethodsCompositionIsKeptAndAnnounced) {
  ASSERT_TRUE(qv::SimulateComposition(SdlId(), "\xE3\x84\x93", 1));  // ㄓ
  Drain();
  EXPECT_EQ(Count(WM_IME_COMPOSITION), 1);
  EXPECT_EQ(qv::CompositionText(), "\xE3\x84\x93");
  EXPECT_EQ(qv::CompositionCursor(), 1);
  ASSERT_TRUE(qv::SimulateComposition(SdlId(), "", 0));
  Drain();
  EXPECT_EQ(Count(WM_IME_COMPOSITION), 2);
  EXPECT_EQ(qv::CompositionText(), "");
}

TEST_F(WindowTest, TheClipboardIsTheSystems) {
  if (!qv::SetClipboardText("\xE6\x9D\x91\xE9\x95\xB7: x")) GTEST_SKIP() << "no clipboard on this video driver";
  EXPECT_EQ(qv::ClipboardText(), "\xE6\x9D\x91\xE9\x95\xB7: x");
}

// Each read of the clipboard is told: the text's size, or that it gave none (with no reason when the
// library gives none).
struct ClipboardReads {
  static std::vector<std::pair<size_t, std::string>> told;
  static void Note(size_t bytes, const std::string& why) { told.emplace_back(bytes, why); }
};
std::vector<std::pair<size_t, std::string>> ClipboardReads::told;

TEST_F(WindowTest, EachReadOfTheClipboardIsTold) {
  if (!qv::SetClipboardText("12.5")) GTEST_SKIP() << "no clipboard on this video driver";
  ClipboardReads::told.clear();
  qv::SetClipboardReadHook(ClipboardReads::Note);
  EXPECT_EQ(qv::ClipboardText(), "12.5");
  ASSERT_TRUE(qv::SetClipboardText(""));
  EXPECT_EQ(qv::ClipboardText(), "");
  qv::SetClipboardReadHook(nullptr);
  EXPECT_EQ(qv::ClipboardText(), "");
  ASSERT_EQ(ClipboardReads::told.size(), 2u) << "a read after the hook was taken away was told";
  EXPECT_EQ(ClipboardReads::told[0], std::make_pair(size_t(4), std::string()));
  EXPECT_EQ(ClipboardReads::told[1], std::make_pair(size_t(0), std::string()));
}

int g_hookCalls = 0;
LRESULT SwallowingHook(int, WPARAM, LPARAM) {
  ++g_hookCalls;
  BYTE keys[256];
  GetKeyboardState(keys);
  std::memset(keys, 0, sizeof(keys));
  SetKeyboardState(keys);
  return 1;
}

TEST_F(WindowTest, KeyboardHookSwallowsKeysOfOurWindowOnly) {
  g_hookCalls = 0;
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD, SwallowingHook, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  PushKey(true, SDL_SCANCODE_ESCAPE, SdlId());
  PushKey(true, SDL_SCANCODE_RETURN, 0xFFFF);  // a window that is not ours
  ASSERT_TRUE(qv::SimulateMouseButton(SdlId(), 1, true, 5, 6));
  Drain();
  EXPECT_EQ(g_hookCalls, 1);
  EXPECT_EQ(Count(WM_KEYDOWN), 0);
  EXPECT_EQ(Count(WM_LBUTTONDOWN), 1);  // other input is untouched
  EXPECT_FALSE(GetKeyState(VK_ESCAPE) & 0x8000);

  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  PushKey(true, SDL_SCANCODE_ESCAPE, SdlId());
  Drain();
  EXPECT_EQ(g_hookCalls, 1);
  EXPECT_EQ(Count(WM_KEYDOWN), 1);
}

TEST_F(WindowTest, WindowCloseBecomesWmCloseAndDefaultDestroys) {
  ASSERT_TRUE(qv::SimulateWindowClose(window_));
  Drain();
  EXPECT_EQ(Count(WM_CLOSE), 1);
  EXPECT_FALSE(IsWindow(window_));
}

// A window's style decides its SDL window: a captioned one (overlapped, or a pop-up with a
// caption) is framed by the window manager, a pop-up without a caption is not.
TEST_F(WindowTest, TheStyleDecidesTheFrameAndTheWindowFlags) {
  const Uint32 framing = SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | SDL_WINDOW_HIDDEN |
                         SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED;
  const struct {
    const char* name;
    DWORD style, exStyle;
    Uint32 flags;
  } cases[] = {
      {"captioned, minimisable", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0,
       SDL_WINDOW_SHOWN},
      {"overlapped: a caption of its own", WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, SDL_WINDOW_SHOWN},
      {"overlapped window, sizable", WS_OVERLAPPEDWINDOW, 0, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE},
      {"pop-up", WS_POPUP | WS_VISIBLE, 0, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS},
      {"pop-up with the window menu", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS},
      {"pop-up with a border only", WS_POPUP | WS_BORDER, 0, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS},
      {"captioned pop-up (a dialog)", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, SDL_WINDOW_HIDDEN},
      {"topmost", WS_POPUP | WS_CAPTION, WS_EX_TOPMOST, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP},
      {"minimised", WS_OVERLAPPED | WS_CAPTION | WS_MINIMIZE | WS_VISIBLE, 0, SDL_WINDOW_SHOWN | SDL_WINDOW_MINIMIZED},
  };
  for (const auto& c : cases) {
    const Uint32 flags = qv::SdlWindowFlagsOf(c.style, c.exStyle);
    EXPECT_EQ(flags & framing, c.flags) << c.name;
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL) << c.name;
    EXPECT_EQ(qv::StyleHasCaption(c.style), !(c.flags & SDL_WINDOW_BORDERLESS)) << c.name;
  }
  // The window made follows the rule (a style set later does too, where the video driver can
  // change a window's border: not the offscreen one).
  HWND w = CreateWindowExA(0, "Test Window", "x", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 64,
                           64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(qv::SdlWindowFlagsNow(w), 0u);
  EXPECT_FALSE(qv::SdlWindowFlagsNow(w) & SDL_WINDOW_BORDERLESS);
  HWND popup = CreateWindowExA(0, "Test Window", "p", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(qv::SdlWindowFlagsNow(popup) & SDL_WINDOW_BORDERLESS);
  DestroyWindow(popup);
  // Without a window manager (the offscreen driver) nothing frames it.
  RECT frame{-1, -1, -1, -1};
  EXPECT_TRUE(qv::WindowFrameExtents(w, &frame));
  EXPECT_EQ(frame.left + frame.top + frame.right + frame.bottom, 0);
  DestroyWindow(w);
  EXPECT_FALSE(qv::WindowFrameExtents(w, &frame));
}

// Alt+F4 is the window menu's close: it reaches a window with the window menu even while a hook
// keeps every key from it (the game's full-screen hook), and no other window.
TEST_F(WindowTest, AltF4ClosesAWindowWithTheWindowMenu) {
  g_hookCalls = 0;
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD, SwallowingHook, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  auto altF4 = [&](uint32_t id) {
    ASSERT_TRUE(qv::SimulateKey(id, SDL_SCANCODE_F4, true, KMOD_LALT));
    ASSERT_TRUE(qv::SimulateKey(id, SDL_SCANCODE_F4, false, KMOD_LALT));
    Drain();
  };
  altF4(SdlId());  // the fixture's window has no window menu
  EXPECT_EQ(Count(WM_CLOSE), 0);
  EXPECT_TRUE(IsWindow(window_));
  HWND menuWindow = CreateWindowExA(0, "Test Window", "m", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0, 0, 64, 64, nullptr,
                                    nullptr, nullptr, nullptr);
  ASSERT_NE(menuWindow, nullptr);
  g_seen.clear();
  altF4(qv::SdlWindowId(menuWindow));
  EXPECT_EQ(Count(WM_CLOSE), 1);
  EXPECT_FALSE(IsWindow(menuWindow)) << "the default close destroys it";
  // F4 alone is a key like any other (here kept by the hook).
  PushKey(true, SDL_SCANCODE_F4, SdlId());
  Drain();
  EXPECT_EQ(Count(WM_CLOSE), 1);
  UnhookWindowsHookEx(hook);
}

TEST_F(WindowTest, ChildWindowsShareTheirParentsSurfaceAndDieWithIt) {
  HWND child = CreateWindowA("Test Window", "", WS_CHILD | WS_VISIBLE, 10, 20, 100, 50, window_,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(qv::SdlWindowOf(child), qv::SdlWindowOf(window_));
  POINT p{0, 0}, q{0, 0};
  ClientToScreen(window_, &p);
  ClientToScreen(child, &q);
  EXPECT_EQ(q.x - p.x, 10);
  EXPECT_EQ(q.y - p.y, 20);
  DestroyWindow(window_);
  EXPECT_FALSE(IsWindow(child));
}

// The pointer's place in a window is SDL's own position of the pointer in it, wherever the window
// has gone: moved by the window system with no word of it yet, or told of a move to a place SDL does
// not hold (a frame's corner, a move that came late), the point in the window stays where it is,
// and the window's rectangle is where SDL has it.
TEST_F(WindowTest, AWindowMoveDoesNotShiftThePointersPlaceInTheWindow) {
  ShowWindow(window_, SW_SHOW);
  Drain();
  ASSERT_TRUE(qv::SimulatePointer(window_, 50, 60));
  Drain();
  // Where the window's client area stands now, as the window system put it.
  POINT at{0, 0};
  auto expectAt = [&](const char* when) {
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(window_, &p);
    EXPECT_EQ(p.x, 50) << when;
    EXPECT_EQ(p.y, 60) << when;
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window_, &r));
    EXPECT_EQ(r.left, at.x) << when;
    EXPECT_EQ(r.top, at.y) << when;
  };
  expectAt("before any move");

  // The window system put it elsewhere; no event has been read yet.
  at = POINT{300, 200};
  ASSERT_TRUE(qv::SimulateWindowSystemMove(window_, at.x, at.y));
  expectAt("moved, unread");
  Drain();
  expectAt("moved, read");

  // A move told with the frame's corner (20 px of caption above the client area).
  ASSERT_TRUE(qv::SimulateMoveEvent(window_, 300, 180));
  Drain();
  EXPECT_GE(Count(WM_MOVE), 1);
  expectAt("told of the frame's corner");

  // The program moves it itself.
  at = POINT{120, 90};
  SetWindowPos(window_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Drain();
  expectAt("moved by the program");
  qv::SimulatePointer(nullptr, 0, 0);
}

TEST_F(WindowTest, ADialogGetsNoPaintUntilItsInitialisationReturns) {
  qv::BeginWindowInit(window_);
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  PostMessageA(window_, WM_PAINT, 0, 0);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 0);
  PostMessageA(window_, WM_USER + 1, 0, 0);  // other messages go on
  Drain();
  EXPECT_EQ(Count(WM_USER + 1), 1);
  // Shown once initialised: one paint.
  qv::EndWindowInit(window_);
  Drain();
  EXPECT_EQ(Count(WM_PAINT), 1);
  UpdateWindow(window_);
  EXPECT_EQ(Count(WM_PAINT), 2);
}

TEST_F(WindowTest, AQuitRequestEndsEveryWait) {
  qv::RequestQuit();
  MSG m;
  // GetMessage returns WM_QUIT at once; only one is made for one request.
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  {
    // On a clock that moves 1 ms a reading: a wait to its end reads it 3000 times.
    qv::FakeClock fake(1000);
    fake.SetAutoStep(1);
    qv::ScopedClock use(&fake);
    const DWORD start = GetTickCount();
    qv::BusyWait(3000);
    EXPECT_LT(GetTickCount() - start, 10u) << "the wait went on";
  }
  qv::ClearQuitRequest();
  qv::RequestQuit();  // a new request makes a new WM_QUIT
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  qv::ClearQuitRequest();
}

// SIGUSR1 asks for the program's state: it never ends the program. A request made before the
// program has an answer waits for one; once set, the answer comes wherever the program waits for a
// message, once for each request.
TEST_F(WindowTest, AStateRequestWaitsForItsAnswerAndNeverEndsTheProgram) {
  qv::InstallStateSignal();
  int answers = 0;
  ASSERT_EQ(raise(SIGUSR1), 0);
  EXPECT_TRUE(qv::StateRequested());
  qv::AnswerStateRequest();  // nothing to answer with yet: it waits
  EXPECT_TRUE(qv::StateRequested());
  qv::SetStateAnswer([&answers] { ++answers; });
  // The program waits for a message (its loop, minimised): the answer comes during the wait.
  std::thread later([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PostMessageA(window_, WM_USER + 2, 0, 0);
  });
  MSG m;
  EXPECT_TRUE(GetMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2));
  later.join();
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(qv::StateRequested());
  qv::AnswerStateRequest();
  EXPECT_EQ(answers, 1) << "one answer a request";
  qv::SetStateAnswer(nullptr);
  Drain();
}

// While the program is inside a call that cannot look for the request to end and has nothing to
// end in order (the main window being made), SIGTERM ends it at once with status 0; elsewhere it
// only asks, and the program goes on to end in its own order.
TEST(EndAtOnceDeathTest, SigtermInsideTheScopeEndsAtOnceWithStatusZero) {
  EXPECT_EXIT(
      {
        qv::InstallQuitSignals();
        qv::EndAtOnceScope scope;
        raise(SIGTERM);
        std::_Exit(3);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        qv::InstallQuitSignals();
        { qv::EndAtOnceScope scope; }
        raise(SIGTERM);
        std::_Exit(qv::QuitRequested() ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(WindowTest, AKeyTappedBetweenTwoReadsIsDownUntilItsReleaseIsTaken) {
  // Press and release arrive together; the keyboard as the messages tell it shows the key down
  // after its press was taken and up after its release.
  PushKey(true, SDL_SCANCODE_W, SdlId());
  PushKey(false, SDL_SCANCODE_W, SdlId());
  BYTE keys[256];
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(m.message, UINT(WM_KEYDOWN));
  qv::MessageKeyboardState(keys);
  EXPECT_EQ(keys[0x11], 0x80);  // W
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE));
  qv::MessageKeyboardState(keys);
  EXPECT_EQ(keys[0x11], 0);
}

// The keyboard as the readers see it after each take of a message, by DirectInput code: 0x80 down.
struct Take {
  UINT message;  // what the take brought
  BYTE key;      // the key's byte after it
};
std::vector<Take> TakeAll(BYTE dik) {
  std::vector<Take> takes;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    BYTE keys[256];
    qv::MessageKeyboardState(keys);
    takes.push_back({m.message, keys[dik]});
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return takes;
}

TEST_F(WindowTest, AKeyAHookKeepsFromTheWindowMovesTheKeyboardAsTheQueueIsTaken) {
  // The game keeps every key from its windows; its keyboard readers still see a tap whose press and
  // release came together: down after the take of the press, up after the release's. No window
  // gets either, and a held key's repeats bring nothing.
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD, SwallowingHook, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  PushKey(true, SDL_SCANCODE_KP_DIVIDE, SdlId());
  ASSERT_TRUE(qv::SimulateKey(SdlId(), SDL_SCANCODE_KP_DIVIDE, true, 0, true));  // its repeat
  PushKey(false, SDL_SCANCODE_KP_DIVIDE, SdlId());
  const std::vector<Take> takes = TakeAll(0xB5);  // numpad divide
  UnhookWindowsHookEx(hook);
  ASSERT_EQ(takes.size(), 2u);
  EXPECT_EQ(takes[0].message, qv::kKeyStateMessage);
  EXPECT_EQ(takes[0].key, 0x80);
  EXPECT_TRUE(qv::IsInputTransition(takes[0].message));
  EXPECT_EQ(takes[1].message, qv::kKeyStateMessage);
  EXPECT_EQ(takes[1].key, 0);
  EXPECT_EQ(Count(WM_KEYDOWN) + Count(WM_KEYUP) + Count(WM_CHAR), 0);
}

TEST_F(WindowTest, AKeyWhoseReleaseWaitsIsUpForTheTakesAfterItsPress) {
  // A press taken, then a message that came before the release (the pointer moved, a character
  // typed): the key is up for that take already, with or without a hook keeping it, so a tap is
  // down for one take only.
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "kept by a hook" : "sent to the window");
    HHOOK hook = hooked ? SetWindowsHookExA(WH_KEYBOARD, SwallowingHook, nullptr, 0) : nullptr;
    PushKey(true, SDL_SCANCODE_Q, SdlId());
    ASSERT_TRUE(qv::SimulateMouseButton(SdlId(), 1, true, 5, 6));
    PushKey(false, SDL_SCANCODE_Q, SdlId());
    ASSERT_TRUE(qv::SimulateMouseButton(SdlId(), 1, false, 5, 6));
    const std::vector<Take> takes = TakeAll(0x10);  // Q
    if (hook) UnhookWindowsHookEx(hook);
    ASSERT_GE(takes.size(), 3u);
    EXPECT_EQ(takes[0].key, 0x80);
    EXPECT_EQ(takes[1].message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(takes[1].key, 0) << "the key is down for a second take";
  }
}

TEST_F(WindowTest, AKeyLetGoIsToldBeforeItsReleaseIsTaken) {
  // The release the window system has brought counts, also before the queue is read again; a
  // release that a later press follows in the queue does too, and a press alone does not.
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "kept by a hook" : "sent to the window");
    HHOOK hook = hooked ? SetWindowsHookExA(WH_KEYBOARD, SwallowingHook, nullptr, 0) : nullptr;
    PushKey(true, SDL_SCANCODE_KP_MULTIPLY, SdlId());
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(qv::KeyReleaseWaiting(0x37)) << "a key held is let go";
    ASSERT_TRUE(PostMessageA(window_, WM_USER + 3, 0, 0));  // a message before the release
    PushKey(false, SDL_SCANCODE_KP_MULTIPLY, SdlId());
    PushKey(true, SDL_SCANCODE_KP_MULTIPLY, SdlId());
    EXPECT_TRUE(qv::KeyReleaseWaiting(0x37));
    EXPECT_FALSE(qv::KeyReleaseWaiting(0x10)) << "another key is let go";
    TakeAll(0x37);
    EXPECT_FALSE(qv::KeyReleaseWaiting(0x37)) << "the second press is let go";
    PushKey(false, SDL_SCANCODE_KP_MULTIPLY, SdlId());
    TakeAll(0x37);
    if (hook) UnhookWindowsHookEx(hook);
  }
}

TEST_F(WindowTest, GetAsyncKeyStateTellsOfATapBetweenTwoCallsOnce) {
  // Bit 0: pressed since the last call for the key, however short the press; 0x8000 while down.
  for (const bool hooked : {false, true}) {
    SCOPED_TRACE(hooked ? "kept by a hook" : "sent to the window");
    HHOOK hook = hooked ? SetWindowsHookExA(WH_KEYBOARD, SwallowingHook, nullptr, 0) : nullptr;
    EXPECT_EQ(GetAsyncKeyState(VK_F1 + 5), 0);
    PushKey(true, SDL_SCANCODE_F6, SdlId());
    PushKey(false, SDL_SCANCODE_F6, SdlId());
    EXPECT_EQ(GetAsyncKeyState(VK_F1 + 5), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_F1 + 5), 0) << "one tap is told once";
    PushKey(true, SDL_SCANCODE_F6, SdlId());
    EXPECT_EQ(GetAsyncKeyState(VK_F1 + 5) & 0x8001, 0x8001);
    EXPECT_EQ(GetAsyncKeyState(VK_F1 + 5) & 0x8001, 0x8000);
    PushKey(false, SDL_SCANCODE_F6, SdlId());
    EXPECT_EQ(GetAsyncKeyState(VK_F1 + 5), 0);
    if (hook) UnhookWindowsHookEx(hook);
    Drain();
  }
}

TEST_F(WindowTest, AKeyLetGoOutsideOurWindowsIsUpForEveryReader) {
  // Esc pressed in our window and let go where no window of ours has the focus: it is up for the
  // asynchronous reader and the message keyboard alike (held, it would end the next movie at once).
  PushKey(true, SDL_SCANCODE_ESCAPE, SdlId());
  Drain();
  BYTE keys[256];
  qv::MessageKeyboardState(keys);
  ASSERT_EQ(keys[0x01], 0x80);
  ASSERT_NE(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
  PushKey(false, SDL_SCANCODE_ESCAPE, 0xFFFF);
  Drain();
  qv::MessageKeyboardState(keys);
  EXPECT_EQ(keys[0x01], 0);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
}

TEST_F(WindowTest, InputTransitionsAreButtonsAndKeys) {
  for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN})
    EXPECT_TRUE(qv::IsInputTransition(m)) << m;
  for (UINT m : {WM_MOUSEMOVE, WM_MOUSEWHEEL, WM_CHAR, WM_PAINT, WM_SIZE})
    EXPECT_FALSE(qv::IsInputTransition(m)) << m;
}

}  // namespace
