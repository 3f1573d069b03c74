// Windows and messages on SDL2.
#include "win32/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "input/dik.h"
#include "win32/clock.h"
#include "win32/sysinfo.h"
#include "win32/text.h"
#include "win32/text_input.h"
#include "win32/x11_state.h"

namespace qv {
namespace {

struct ClassRec {
  WNDCLASSA wc;
  std::string name;
};

struct WindowRec {
  HWND handle = nullptr;
  HWND parent = nullptr;
  SDL_Window* sdl = nullptr;  // null for child windows (they draw on their top-level window)
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  intptr_t userData = 0;
  // A child window's place in its parent. A top-level window keeps no place of its own: where it
  // stands on the screen is SDL's to know (the window manager moves it), and a second record of it
  // would disagree whenever one missed a move or held the frame's corner instead of the client's.
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool minimized = false;
  bool destroying = false;
  bool initializing = false;  // no WM_PAINT until the dialog's initialisation returned
  // Where a top-level window's client area stood on the screen when it was shown, until the program
  // places it: whether somebody (the person, another program) has moved it since.
  bool shownPlace = false;
  int shownX = 0, shownY = 0;
};

struct State {
  std::recursive_mutex mu;
  std::map<std::string, ClassRec> classes;  // by lower-case name
  std::map<HWND, WindowRec> windows;
  uintptr_t nextHandle = 0x10000;
  UINT nextAtom = 0xC000;
  std::deque<MSG> queue;
  std::condition_variable_any queueCv;
  DWORD messageTime = 0;  // when the message last taken from the queue was posted
  BYTE keys[256] = {};
  HWND active = nullptr;
  HWND focus = nullptr;
  int cursorCount = 0;
  bool clipped = false;  // ClipCursor with a rectangle: the cursor is kept inside `clip`
  RECT clip{};
  struct Hook {
    HHOOK id;
    HOOKPROC proc;
  };
  std::vector<Hook> hooks;  // newest first
  uintptr_t nextHook = 0x100;
  int quitPosted = 0;  // the quit requests whose WM_QUIT was queued
  // The keyboard as the messages taken from the queue so far tell it, by DirectInput code.
  BYTE messageKeys[256] = {};
  // The keys as GetAsyncKeyState tells them, by virtual key, whether a hook keeps them from the
  // window or not: 0x80 while down, 0x01 when pressed since the last call for the key.
  BYTE async[256] = {};
  // The DirectInput code of each virtual key held down (its release needs it), the window the
  // last button press went to, and the watch on keys and buttons a window manager's grab took.
  BYTE keyDik[256] = {};
  HWND buttonWindow = nullptr;
  uint32_t lastLostCheck = 0;
  unsigned lostBefore = 0;
};

State& S() {
  static State* state = new State;  // lives for the process: windows may be destroyed at exit
  return *state;
}

std::string Lower(const char* s) {
  std::string out = s ? s : "";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

WindowRec* Find(HWND h) {
  auto it = S().windows.find(h);
  return it == S().windows.end() ? nullptr : &it->second;
}

SDL_Window* TopSdl(HWND h) {
  for (int depth = 0; depth < 64 && h; ++depth) {
    WindowRec* r = Find(h);
    if (!r) return nullptr;
    if (r->sdl) return r->sdl;
    h = r->parent;
  }
  return nullptr;
}

struct VkPair {
  SDL_Scancode sdl;
  int vk;
};
constexpr VkPair kVk[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK}, {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_RETURN, VK_RETURN}, {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT}, {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL}, {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU}, {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_PAUSE, VK_PAUSE}, {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE}, {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END}, {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT}, {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT}, {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT}, {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, VK_DELETE}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
};

int VkOf(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
  if (sc == SDL_SCANCODE_KP_0) return VK_NUMPAD0;
  for (const VkPair& p : kVk) {
    if (p.sdl == sc) return p.vk;
  }
  return 0;
}

// The left/right twins kept in the key state beside the generic key.
int SidedVk(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return 0;
  }
}

bool PaintHeldBack(HWND h, UINT message);

void Post(HWND h, UINT message, WPARAM w, LPARAM l, DWORD time) {
  if (PaintHeldBack(h, message)) return;
  MSG m{};
  m.hwnd = h;
  m.message = message;
  m.wParam = w;
  m.lParam = l;
  m.time = time;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    S().queue.push_back(m);
  }
  S().queueCv.notify_all();
}

void Post(HWND h, UINT message, WPARAM w, LPARAM l) { Post(h, message, w, l, GetTickCount()); }

// When an input event happened, on this clock: its SDL time stamp's age now (a busy loop reads
// events late, and two clicks read by two passes of the loop are no further apart than they came).
DWORD InputTime(const SDL_Event& e) {
  int32_t age = static_cast<int32_t>(SDL_GetTicks() - e.common.timestamp);
  age = std::clamp(age, 0, 60000);
  return GetTickCount() - static_cast<DWORD>(age);
}

// Runs the keyboard hooks on a key event; true when one discarded it.
bool RunKeyboardHooks(WPARAM vk, LPARAM lParam) {
  HOOKPROC first = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    if (S().hooks.empty()) return false;
    first = S().hooks.front().proc;
  }
  return first(HC_ACTION, vk, lParam) != 0;
}

LPARAM KeyLParam(BYTE dik, bool up, bool repeat) {
  DWORD l = 1;
  l |= static_cast<DWORD>(dik & 0x7F) << 16;
  if (dik & 0x80) l |= 1u << 24;
  if (up || repeat) l |= 1u << 30;
  if (up) l |= 1u << 31;
  return static_cast<LPARAM>(static_cast<int32_t>(l));
}

void SetKeyBits(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  BYTE& k = S().keys[vk];
  if (down) {
    if (!(k & 0x80)) k ^= 0x01;
    k |= 0x80;
  } else {
    k &= static_cast<BYTE>(~0x80);
  }
}

void SetAsyncBits(int vk, bool down, bool pressed) {
  if (vk <= 0 || vk > 255) return;
  BYTE& k = S().async[vk];
  k = static_cast<BYTE>((down ? 0x80 : 0) | (k & 0x01) | (pressed ? 0x01 : 0));
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: {
      HWND h = WindowFromSdlId(e.window.windowID);
      if (!h) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Post(h, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          bool changed = false;
          {
            std::lock_guard<std::recursive_mutex> lock(S().mu);
            WindowRec* r = Find(h);
            if (r && (r->width != e.window.data1 || r->height != e.window.data2)) {
              r->width = e.window.data1;
              r->height = e.window.data2;
              changed = true;
            }
          }
          // A size the user dragged: framed like a Windows sizing loop, so windows that reset
          // their device when the sizing ends see it.
          if (changed) {
            Post(h, WM_ENTERSIZEMOVE, 0, 0);
            Post(h, WM_SIZE, SIZE_RESTORED, MAKELONG(e.window.data1, e.window.data2));
            Post(h, WM_EXITSIZEMOVE, 0, 0);
          }
          break;
        }
        case SDL_WINDOWEVENT_MINIMIZED: {
          {
            std::lock_guard<std::recursive_mutex> lock(S().mu);
            if (WindowRec* r = Find(h)) r->minimized = true;
          }
          Post(h, WM_SIZE, SIZE_MINIMIZED, 0);
          break;
        }
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: {
          int w = 0, hh = 0;
          {
            std::lock_guard<std::recursive_mutex> lock(S().mu);
            if (WindowRec* r = Find(h)) {
              r->minimized = false;
              w = r->width;
              hh = r->height;
            }
          }
          Post(h, WM_SIZE, e.window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
               MAKELONG(w, hh));
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          {
            std::lock_guard<std::recursive_mutex> lock(S().mu);
            S().active = h;
            S().focus = h;
          }
          Post(h, WM_ACTIVATEAPP, 1, 0);
          Post(h, WM_SETFOCUS, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Post(h, WM_ACTIVATEAPP, 0, 0);
          Post(h, WM_KILLFOCUS, 0, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED: Post(h, WM_PAINT, 0, 0); break;
        case SDL_WINDOWEVENT_MOVED: {
          // Told, not kept: the place is read from SDL whenever it is needed.
          Post(h, WM_MOVE, 0, MAKELONG(e.window.data1, e.window.data2));
          break;
        }
        default: break;
      }
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      HWND h = WindowFromSdlId(e.key.windowID);
      if (!h && e.key.windowID == 0) {  // no window had the focus: the focused one of ours, if any
        std::lock_guard<std::recursive_mutex> lock(S().mu);
        h = S().focus;
        if (h && !Find(h)) h = nullptr;
      }
      const SDL_Scancode sc = e.key.keysym.scancode;
      const int vk = VkOf(sc);
      const bool up = e.type == SDL_KEYUP;
      const BYTE dik = DikFromScancode(sc);
      if (!h) {
        // Not for one of our windows; but a key let go is up for every reader, or it would stay
        // held for ever (Esc ending one movie would end the next at once): at once, and again
        // after its press when that still waits in the queue.
        if (up) {
          {
            std::lock_guard<std::recursive_mutex> lock(S().mu);
            SetKeyBits(vk, false);
            SetKeyBits(SidedVk(sc), false);
            SetAsyncBits(vk, false, false);
            SetAsyncBits(SidedVk(sc), false, false);
            if (dik) S().messageKeys[dik] = 0;
          }
          if (dik) Post(nullptr, kKeyStateMessage, static_cast<WPARAM>(vk), KeyLParam(dik, true, false), InputTime(e));
        }
        return;
      }
      {
        std::lock_guard<std::recursive_mutex> lock(S().mu);
        SetAsyncBits(vk, !up, !up && e.key.repeat == 0);
        SetAsyncBits(SidedVk(sc), !up, !up && e.key.repeat == 0);
      }
      // Alt+F4 is the system's: the window's close (its window menu's), before any hook sees it,
      // as a window manager's own shortcut would be where one runs.
      if (!up && sc == SDL_SCANCODE_F4 && (e.key.keysym.mod & KMOD_ALT) && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT))) {
        bool closes = false;
        {
          std::lock_guard<std::recursive_mutex> lock(S().mu);
          WindowRec* r = Find(h);
          closes = r && r->sdl && (r->style & WS_SYSMENU);
        }
        if (closes) {
          if (e.key.repeat == 0) Post(h, WM_SYSCOMMAND, SC_CLOSE, 0);
          return;
        }
      }
      const LPARAM l = KeyLParam(dik, up, e.key.repeat != 0);
      if (RunKeyboardHooks(static_cast<WPARAM>(vk), l)) {
        // A key kept from the window still counts for whoever reads the keyboard: its press and its
        // release take their places in the queue, so the keyboard they read moves as the queue is
        // taken, one frame to each (a held key's repeats move nothing).
        if (up) {
          std::lock_guard<std::recursive_mutex> lock(S().mu);
          SetKeyBits(vk, false);
          SetKeyBits(SidedVk(sc), false);
        }
        if (dik && (up || e.key.repeat == 0)) Post(nullptr, kKeyStateMessage, static_cast<WPARAM>(vk), l, InputTime(e));
        return;
      }
      {
        std::lock_guard<std::recursive_mutex> lock(S().mu);
        SetKeyBits(vk, !up);
        SetKeyBits(SidedVk(sc), !up);
        if (vk > 0 && vk < 256) S().keyDik[vk] = dik;
      }
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
      UINT msg = up ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
      Post(h, msg, static_cast<WPARAM>(vk), l, InputTime(e));
      return;
    }
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING: {
      // Typed and composed text (text_input.h): to the window with the keyboard focus.
      const uint32_t id = e.type == SDL_TEXTINPUT ? e.text.windowID : e.edit.windowID;
      HWND h = WindowFromSdlId(id);
      if (!h) {
        std::lock_guard<std::recursive_mutex> lock(S().mu);
        h = S().focus && Find(S().focus) ? S().focus : nullptr;
      }
      if (!h) return;
      if (e.type == SDL_TEXTINPUT) PostTypedText(h, e.text.text);
      else SetComposition(h, e.edit.text, e.edit.start);
      return;
    }
    case SDL_MOUSEMOTION: {
      HWND h = WindowFromSdlId(e.motion.windowID);
      if (!h) return;
      WPARAM flags = 0;
      if (e.motion.state & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
      if (e.motion.state & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
      if (e.motion.state & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
      Post(h, WM_MOUSEMOVE, flags, MAKELONG(e.motion.x, e.motion.y), InputTime(e));
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      HWND h = WindowFromSdlId(e.button.windowID);
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      UINT msg;
      int vk;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; vk = VK_LBUTTON; break;
        case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; vk = VK_RBUTTON; break;
        case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; vk = VK_MBUTTON; break;
        default: return;
      }
      if (!h) {
        // A release outside our windows still lets the button go.
        if (!down) {
          std::lock_guard<std::recursive_mutex> lock(S().mu);
          SetKeyBits(vk, false);
        }
        return;
      }
      {
        std::lock_guard<std::recursive_mutex> lock(S().mu);
        SetKeyBits(vk, down);
        if (down) S().buttonWindow = h;
      }
      Post(h, msg, 0, MAKELONG(e.button.x, e.button.y), InputTime(e));
      return;
    }
    case SDL_MOUSEWHEEL: {
      HWND h = WindowFromSdlId(e.wheel.windowID);
      if (!h) return;
      int x = 0, y = 0;
      SDL_GetGlobalMouseState(&x, &y);
      const int delta = e.wheel.y * 120;
      Post(h, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(delta) << 16), MAKELONG(x, y), InputTime(e));
      return;
    }
    default: return;
  }
}

// A paint that would reach a window still initialising is dropped.
bool PaintHeldBack(HWND h, UINT message) {
  if (message != WM_PAINT || !h) return false;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  WindowRec* r = Find(h);
  return r && r->initializing;
}

// One WM_QUIT for each request to end the program.
void PostQuitOnRequest() {
  if (!QuitRequested()) return;
  bool post = false;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    const int count = QuitRequestCount();
    if (S().quitPosted != count) {
      S().quitPosted = count;
      post = true;
    }
  }
  if (post) Post(nullptr, WM_QUIT, 0, 0);
}

// A window manager that grabs the pointer or the keyboard (Alt and a drag moves a window) keeps
// the releases that end its grab: SDL never reports them, and the button or key would count as
// held for ever. While a button or a modifier is held, the X server is asked a few times a second
// what is really down; what has come up on two asks in a row is released here, with the message
// its release would have brought.
void ReleaseLost() {
  struct Watched {
    int vk;
    unsigned bit;
    UINT up;
  };
  static const Watched kWatched[] = {{VK_LBUTTON, kXButton1, WM_LBUTTONUP}, {VK_MBUTTON, kXButton2, WM_MBUTTONUP},
                                     {VK_RBUTTON, kXButton3, WM_RBUTTONUP}, {VK_MENU, kXAlt, WM_SYSKEYUP},
                                     {VK_CONTROL, kXControl, WM_KEYUP},     {VK_SHIFT, kXShift, WM_KEYUP}};
  SDL_Window* window = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    bool held = false;
    for (const Watched& w : kWatched) held = held || (S().keys[w.vk] & 0x80) != 0;
    if (!held) {
      S().lostBefore = 0;
      return;
    }
    const uint32_t now = SDL_GetTicks();
    if (now - S().lastLostCheck < 200) return;
    S().lastLostCheck = now;
    window = TopSdl(S().buttonWindow);
    if (!window) window = TopSdl(S().focus);
  }
  unsigned real = 0;
  int x = 0, y = 0;
  if (!QueryX11State(window, &real, &x, &y)) return;
  std::vector<MSG> releases;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    unsigned lost = 0;
    for (const Watched& w : kWatched) {
      if ((S().keys[w.vk] & 0x80) && !(real & w.bit)) lost |= w.bit;
    }
    const unsigned confirmed = lost & S().lostBefore;
    S().lostBefore = lost & ~confirmed;
    for (const Watched& w : kWatched) {
      if (!(confirmed & w.bit)) continue;
      MSG m{};
      m.message = w.up;
      if (w.up == WM_KEYUP || w.up == WM_SYSKEYUP) {
        m.hwnd = S().focus && Find(S().focus) ? S().focus : nullptr;
        m.wParam = static_cast<WPARAM>(w.vk);
        m.lParam = KeyLParam(S().keyDik[w.vk], true, false);
        SetKeyBits(w.vk, false);
        // The sided twins go with the generic key.
        if (w.vk == VK_MENU) SetKeyBits(VK_LMENU, false), SetKeyBits(VK_RMENU, false);
        if (w.vk == VK_CONTROL) SetKeyBits(VK_LCONTROL, false), SetKeyBits(VK_RCONTROL, false);
        if (w.vk == VK_SHIFT) SetKeyBits(VK_LSHIFT, false), SetKeyBits(VK_RSHIFT, false);
      } else {
        m.hwnd = S().buttonWindow && Find(S().buttonWindow) ? S().buttonWindow : nullptr;
        m.lParam = MAKELONG(x, y);
        SetKeyBits(w.vk, false);
      }
      if (m.hwnd) releases.push_back(m);
    }
  }
  for (const MSG& m : releases) Post(m.hwnd, m.message, m.wParam, m.lParam);
}

void Pump() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  X11StampInputWithServerTime();
  SDL_PumpEvents();
  SDL_Event events[64];
  for (;;) {
    const int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) Translate(events[i]);
  }
  ReleaseLost();
}

bool Matches(const MSG& m, HWND window, UINT lo, UINT hi) {
  if (window && m.hwnd != window) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// The key a message moves (its DirectInput code) and whether it goes down (or repeats); false for
// a message that is not a key's.
bool KeyEventOf(const MSG& m, BYTE* dik, bool* down) {
  if (m.message != WM_KEYDOWN && m.message != WM_KEYUP && m.message != WM_SYSKEYDOWN && m.message != WM_SYSKEYUP &&
      m.message != kKeyStateMessage) {
    return false;
  }
  const DWORD l = static_cast<DWORD>(m.lParam);
  *dik = static_cast<BYTE>(((l >> 16) & 0x7F) | (((l >> 24) & 1) << 7));
  *down = m.message == kKeyStateMessage ? (l & (1u << 31)) == 0 : m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  return *dik != 0;
}

// A key message taken from the queue moves the keyboard state its reader sees.
void NoteKeyMessage(const MSG& m) {
  BYTE dik = 0;
  bool down = false;
  if (KeyEventOf(m, &dik, &down)) S().messageKeys[dik] = down ? 0x80 : 0;
}

// A key whose press was taken and whose release already waits in the queue (it is the key's next
// message there) is up from the next take on, whatever came between: a tap is down for the frame
// after the take of its press, not again for the pointer's moves or the typed character taken
// before its release.
void LetGoOfReleasedKeys() {
  BYTE* keys = S().messageKeys;
  for (int k = 1; k < 256; ++k) {
    if (!keys[k]) continue;
    for (const MSG& m : S().queue) {
      BYTE dik = 0;
      bool down = false;
      if (!KeyEventOf(m, &dik, &down) || dik != k) continue;
      if (!down) keys[k] = 0;
      break;
    }
  }
}

bool TakeMessage(MSG* msg, HWND window, UINT lo, UINT hi, bool remove) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  auto& q = S().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->message == WM_QUIT || Matches(*it, window, lo, hi)) {
      if (msg) *msg = *it;
      if (remove) {
        LetGoOfReleasedKeys();
        NoteKeyMessage(*it);
        S().messageTime = it->time;
        q.erase(it);
      }
      return true;
    }
  }
  return false;
}

}  // namespace

bool StyleHasCaption(DWORD style) {
  // As on Windows, an overlapped window always has a caption; a pop-up only when asked for one.
  return !(style & WS_POPUP) || (style & WS_CAPTION) == WS_CAPTION;
}

uint32_t SdlWindowFlagsOf(DWORD style, DWORD exStyle) {
  Uint32 flags = SDL_WINDOW_OPENGL;
  flags |= (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (!StyleHasCaption(style)) flags |= SDL_WINDOW_BORDERLESS;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if (style & WS_MINIMIZE) flags |= SDL_WINDOW_MINIMIZED;
  else if (style & WS_MAXIMIZE) flags |= SDL_WINDOW_MAXIMIZED;
  if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  return flags;
}

namespace {
// Where the window's client area stands on the screen: the X server's word, else SDL's.
void ScreenOrigin(SDL_Window* sdl, int* x, int* y) {
  if (!X11WindowOrigin(sdl, x, y)) SDL_GetWindowPosition(sdl, x, y);
}
}  // namespace

void NoteShownPlace(HWND window) {
  SDL_Window* sdl = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    WindowRec* r = Find(window);
    if (!r || !r->sdl) return;
    sdl = r->sdl;
  }
  int x = 0, y = 0;
  ScreenOrigin(sdl, &x, &y);
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  if (WindowRec* r = Find(window)) {
    r->shownPlace = true;
    r->shownX = x;
    r->shownY = y;
  }
}

bool WindowMovedSinceShown(HWND window) {
  SDL_Window* sdl = nullptr;
  int x0 = 0, y0 = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    WindowRec* r = Find(window);
    if (!r || !r->sdl || !r->shownPlace) return false;
    sdl = r->sdl;
    x0 = r->shownX;
    y0 = r->shownY;
  }
  int x = 0, y = 0, left = 0, top = 0, right = 0, bottom = 0;
  ScreenOrigin(sdl, &x, &y);
  if (x == x0 && y == y0) return false;
  // The window manager may have put its frame round the window after the place was noted: the
  // client area then stands the frame's thickness further in, and nobody has moved it.
  return !(X11FrameExtents(sdl, 0, &left, &top, &right, &bottom) && x == x0 + left && y == y0 + top);
}

BOOL WindowFrameExtents(HWND window, RECT* extents) {
  if (!extents) return FALSE;
  SDL_Window* sdl = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    WindowRec* r = Find(window);
    if (!r || !r->sdl) return FALSE;
    sdl = r->sdl;
  }
  *extents = RECT{0, 0, 0, 0};
  if (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN)) return TRUE;
  int left = 0, top = 0, right = 0, bottom = 0;
  // A window manager may frame a window a moment after it is shown: up to a second is waited for
  // (a hidden window is not framed yet).
  const int wait = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) ? 1000 : 0;
  if (!X11FrameExtents(sdl, wait, &left, &top, &right, &bottom)) {
    if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0) left = top = right = bottom = 0;
  }
  *extents = RECT{left, top, right, bottom};
  return TRUE;
}

bool HeadlessVideoDriver(const char* driver) {
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
                    SDL_strcasecmp(driver, "evdev") == 0);
}

bool VideoDriverAskedFor(const char* driver) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!driver || !asked) return false;
  const std::string names = asked;
  for (size_t start = 0; start <= names.size();) {
    size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    if (SDL_strcasecmp(names.substr(start, end - start).c_str(), driver) == 0) return true;
    start = end + 1;
  }
  return false;
}

namespace {
bool GlLibraryLoaded() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetProcAddress("glGetString"); }

// Why SDL found no display of its own: what the environment names.
std::string UnreachedDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 && *x11) return std::string("the X display DISPLAY=") + x11 + " cannot be reached";
  if (wayland && *wayland) return std::string("the Wayland display WAYLAND_DISPLAY=") + wayland + " cannot be reached";
  return "no display: DISPLAY is not set";
}
}  // namespace

bool EnsureVideo(std::string* why) {
  const bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!wasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = std::string("no video: ") + SDL_GetError();
    return false;
  }
  // The driver is read each time: the video may have been ended and started again since.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (HeadlessVideoDriver(driver) && !VideoDriverAskedFor(driver)) {
    if (why) *why = UnreachedDisplay();
    if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The GL library stays loaded while the video is up: windows come and go with their contexts,
  // and reloading the driver for each one is slow and leaves the driver's own allocations behind.
  // The video may have ended since the last call (EndVideo), so whether it is loaded is asked.
  if (!GlLibraryLoaded()) SDL_GL_LoadLibrary(nullptr);
  return true;
}

void EndVideo() {
  // The GL library EnsureVideo loaded is let go first: SDL's end of the video leaves a library
  // that was loaded on its own (and SDL's record of it) behind.
  if (GlLibraryLoaded()) SDL_GL_UnloadLibrary();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string LastVideoError() { return SDL_GetError(); }

void EndVideoForTest() {
  while (GlLibraryLoaded()) SDL_GL_UnloadLibrary();
  while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void* SdlWindowOf(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  return TopSdl(window);
}

HWND WindowFromSdlId(uint32_t id) {
  if (id == 0) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  for (auto& [h, r] : S().windows) {
    if (r.sdl && SDL_GetWindowID(r.sdl) == id && !r.destroying) return h;
  }
  return nullptr;
}

void ReleaseCurrentGLContext() {
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(nullptr, nullptr);
}

void EndThreadGraphics() {
  ReleaseCurrentGLContext();
  SDL_TLSCleanup();
}

uint32_t SdlWindowId(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  WindowRec* r = Find(window);
  return r && r->sdl ? SDL_GetWindowID(r->sdl) : 0;
}

uint32_t SdlWindowFlagsNow(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  WindowRec* r = Find(window);
  return r && r->sdl ? SDL_GetWindowFlags(r->sdl) : 0;
}

bool SimulateKey(uint32_t sdlWindowId, int sdlScancode, bool down, int sdlModifiers, bool repeat) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return false;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = sdlWindowId;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  e.key.keysym.mod = static_cast<Uint16>(sdlModifiers);
  e.key.repeat = down && repeat ? 1 : 0;
  return SDL_PushEvent(&e) == 1;
}

bool SimulateMouseButton(uint32_t sdlWindowId, int button, bool down, int x, int y) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = sdlWindowId;
  e.button.button = static_cast<Uint8>(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return SDL_PushEvent(&e) == 1;
}

bool SimulateLateMouseButton(uint32_t sdlWindowId, int button, bool down, int x, int y, uint32_t ageMs) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.common.timestamp = SDL_GetTicks() - ageMs;
  e.button.windowID = sdlWindowId;
  e.button.button = static_cast<Uint8>(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  // Queued as it stands (pushing would stamp it now).
  return SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0) == 1;
}

bool SimulateServerButtonPress(uint32_t serverMs) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  return X11SimulateServerButtonPress(serverMs);
}

namespace {
// The window SimulatePointer put the pointer over, for a driver without a pointer focus.
SDL_Window* g_SimulatedPointerWindow = nullptr;
}  // namespace

// The window the pointer is over, as SDL knows it.
SDL_Window* PointerWindow() {
  if (SDL_Window* over = SDL_GetMouseFocus()) return over;
  return g_SimulatedPointerWindow;
}

bool SimulatePointer(HWND window, int x, int y) {
  if (!window) {
    g_SimulatedPointerWindow = nullptr;
    return true;
  }
  SDL_Window* sdl = static_cast<SDL_Window*>(SdlWindowOf(window));
  if (!sdl || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_WarpMouseInWindow(sdl, x, y);
  g_SimulatedPointerWindow = SDL_GetMouseFocus() ? nullptr : sdl;
  return true;
}

bool SimulateWindowSystemMove(HWND window, int x, int y) {
  SDL_Window* sdl = static_cast<SDL_Window*>(SdlWindowOf(window));
  if (!sdl) return false;
  SDL_SetWindowPosition(sdl, x, y);
  return true;
}

bool SimulateMoveEvent(HWND window, int x, int y) {
  const uint32_t id = SdlWindowId(window);
  if (!id) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_MOVED;
  e.window.windowID = id;
  e.window.data1 = x;
  e.window.data2 = y;
  return SDL_PushEvent(&e) == 1;
}

bool SimulateWindowClose(HWND window) {
  const uint32_t id = SdlWindowId(window);
  if (!id) return false;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = id;
  return SDL_PushEvent(&e) == 1;
}

void BeginWindowInit(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  if (WindowRec* r = Find(window)) r->initializing = true;
}

void EndWindowInit(HWND window) {
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    WindowRec* r = Find(window);
    if (!r || !r->initializing) return;
    r->initializing = false;
  }
  Post(window, WM_PAINT, 0, 0);
}

void MessageKeyboardState(BYTE keys[256]) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  std::memcpy(keys, S().messageKeys, 256);
}

bool KeyReleaseWaiting(BYTE dik) {
  Pump();
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  for (const MSG& m : S().queue) {
    BYTE key = 0;
    bool down = false;
    if (KeyEventOf(m, &key, &down) && key == dik) return !down;
  }
  return false;
}

bool IsInputTransition(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: case kKeyStateMessage:
      return true;
    default: return false;
  }
}

bool IsKeyPress(const MSG& msg, int virtualKey) {
  if (static_cast<int>(msg.wParam) != virtualKey) return false;
  const DWORD l = static_cast<DWORD>(msg.lParam);
  if (l & (1u << 30)) return false;  // held before: a repeat, or a release
  return msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == kKeyStateMessage;
}

int VirtualKeyFromScancode(int sdlScancode) {
  if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
  return VkOf(static_cast<SDL_Scancode>(sdlScancode));
}

}  // namespace qv

using qv::S;

UINT RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  std::string key = qv::Lower(wc->lpszClassName);
  if (S().classes.count(key)) return 0;
  qv::ClassRec rec{*wc, wc->lpszClassName};
  rec.wc.lpszClassName = nullptr;
  rec.wc.lpszMenuName = nullptr;
  S().classes.emplace(key, rec);
  return S().nextAtom++;
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  return S().classes.erase(qv::Lower(className)) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU, HINSTANCE, void* param) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    auto it = S().classes.find(qv::Lower(className));
    if (it == S().classes.end()) return nullptr;
    proc = it->second.wc.lpfnWndProc;
    if (parent && !qv::Find(parent)) return nullptr;
  }
  if (width == CW_USEDEFAULT || width <= 0) width = 640;
  if (height == CW_USEDEFAULT || height <= 0) height = 480;
  const bool child = (style & WS_CHILD) != 0 && parent;
  SDL_Window* sdl = nullptr;
  if (!child) {
    if (!qv::EnsureVideo()) return nullptr;
    // The click that gives a window the focus acts as any other click does: SDL's X11 layer drops a
    // press handled within 10 ms of a focus event, which under a window manager that focuses on
    // click is that very click (on a loaded machine the two come in one batch).
    // The hint is read when the press comes, so it holds for every window the program makes.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const Uint32 flags = qv::SdlWindowFlagsOf(style, exStyle);
    const int px = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
    const int py = (x == CW_USEDEFAULT || y == CW_USEDEFAULT) ? SDL_WINDOWPOS_UNDEFINED : y;
    sdl = SDL_CreateWindow(qv::Big5ToUtf8(title ? title : "").c_str(), px, py, width, height, flags);
    if (!sdl) return nullptr;
  }
  HWND h;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    h = reinterpret_cast<HWND>(S().nextHandle);
    S().nextHandle += 0x10;
    qv::WindowRec r;
    r.handle = h;
    r.parent = child ? parent : nullptr;
    r.sdl = sdl;
    r.proc = proc;
    r.style = style;
    r.exStyle = exStyle;
    if (child) {
      r.x = x == CW_USEDEFAULT ? 0 : x;
      r.y = y == CW_USEDEFAULT ? 0 : y;
    }
    r.width = width;
    r.height = height;
    S().windows.emplace(h, r);
    if (style & WS_VISIBLE && !child) {
      S().active = h;
      S().focus = h;
    }
  }
  if (!proc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(param)) ||
      proc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (sdl && (style & WS_VISIBLE)) qv::NoteShownPlace(h);
  return h;
}

HWND CreateWindowA(const char* className, const char* title, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowExA(0, className, title, style, x, y, width, height, parent, menu, instance,
                         param);
}

BOOL DestroyWindow(HWND window) {
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    qv::WindowRec* r = qv::Find(window);
    if (!r || r->destroying) return FALSE;
    r->destroying = true;
    for (auto& [h, c] : S().windows) {
      if (c.parent == window) children.push_back(h);
    }
  }
  for (HWND c : children) DestroyWindow(c);
  qv::RestoreGamma(window);
  SendMessageA(window, WM_DESTROY, 0, 0);
  SendMessageA(window, WM_NCDESTROY, 0, 0);
  SDL_Window* sdl = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    qv::WindowRec* r = qv::Find(window);
    if (r) sdl = r->sdl;
    S().windows.erase(window);
    if (S().active == window) S().active = nullptr;
    if (S().focus == window) S().focus = nullptr;
    auto& q = S().queue;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == window; }),
            q.end());
  }
  if (sdl && sdl == qv::g_SimulatedPointerWindow) qv::g_SimulatedPointerWindow = nullptr;
  if (sdl) SDL_DestroyWindow(sdl);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::WindowRec* r = qv::Find(window);
  return r && !r->destroying;
}

BOOL ShowWindow(HWND window, int command) {
  SDL_Window* sdl;
  bool wasVisible;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    qv::WindowRec* r = qv::Find(window);
    if (!r) return FALSE;
    wasVisible = (r->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) r->style &= ~static_cast<DWORD>(WS_VISIBLE);
    else r->style |= WS_VISIBLE;
    sdl = r->sdl;
    if (command != SW_HIDE && sdl) {
      S().active = window;
      S().focus = window;
    }
  }
  if (sdl) {
    switch (command) {
      case SW_HIDE: SDL_HideWindow(sdl); break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE: SDL_ShowWindow(sdl); SDL_MinimizeWindow(sdl); break;
      case SW_SHOWMAXIMIZED: SDL_ShowWindow(sdl); SDL_MaximizeWindow(sdl); break;
      case SW_RESTORE: SDL_ShowWindow(sdl); SDL_RestoreWindow(sdl); break;
      default: SDL_ShowWindow(sdl); break;
    }
    if (!wasVisible && command != SW_HIDE) qv::NoteShownPlace(window);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  SendMessageA(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL SetWindowTextA(HWND window, const char* text) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::WindowRec* r = qv::Find(window);
  if (!r) return FALSE;
  if (r->sdl) SDL_SetWindowTitle(r->sdl, qv::Big5ToUtf8(text ? text : "").c_str());
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::WindowRec* r = qv::Find(window);
  if (!r || !rect) return FALSE;
  *rect = {0, 0, r->width, r->height};
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!rect) return FALSE;
  POINT p{0, 0};
  if (!ClientToScreen(window, &p)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::WindowRec* r = qv::Find(window);
  if (!r) return FALSE;
  *rect = {p.x, p.y, p.x + r->width, p.y + r->height};
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  bool resized = false;
  int w = 0, h = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    qv::WindowRec* r = qv::Find(window);
    if (!r) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
      r->shownPlace = false;
      if (!r->sdl) {
        r->x = x;
        r->y = y;
      } else {
        SDL_SetWindowPosition(r->sdl, x, y);
        // The place is the client area's. A window manager may have taken it for its frame's
        // corner (SDL allows for a frame only once it has read its size): the client area is
        // moved on by what it came short.
        int realX = 0, realY = 0, left = 0, top = 0, right = 0, bottom = 0;
        if (qv::X11WindowOrigin(r->sdl, &realX, &realY) && qv::X11FrameExtents(r->sdl, 0, &left, &top, &right, &bottom) &&
            (left || top) && realX == x + left && realY == y + top) {
          SDL_SetWindowPosition(r->sdl, x - left, y - top);
        }
      }
    }
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0 && (cx != r->width || cy != r->height)) {
      r->width = cx;
      r->height = cy;
      if (r->sdl) SDL_SetWindowSize(r->sdl, cx, cy);
      resized = true;
    }
    w = r->width;
    h = r->height;
    if (r->sdl && (after == HWND_TOPMOST || after == HWND_NOTOPMOST)) {
      SDL_SetWindowAlwaysOnTop(r->sdl, after == HWND_TOPMOST ? SDL_TRUE : SDL_FALSE);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
  if (resized) SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELONG(w, h));
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }
LONG SetWindowLongA(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrA(window, index, index == GWL_STYLE || index == GWL_EXSTYLE
                                                                 ? static_cast<intptr_t>(static_cast<DWORD>(value))
                                                                 : value));
}

intptr_t GetWindowLongPtrA(HWND window, int index) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::WindowRec* r = qv::Find(window);
  if (!r) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<intptr_t>(static_cast<int32_t>(r->style));
    case GWL_EXSTYLE: return static_cast<intptr_t>(static_cast<int32_t>(r->exStyle));
    case GWLP_USERDATA: return r->userData;
    default: return 0;
  }
}

intptr_t SetWindowLongPtrA(HWND window, int index, intptr_t value) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::WindowRec* r = qv::Find(window);
  if (!r) return 0;
  intptr_t old = 0;
  switch (index) {
    case GWL_STYLE: {
      old = static_cast<int32_t>(r->style);
      r->style = static_cast<DWORD>(value);
      if (r->sdl) {
        SDL_SetWindowResizable(r->sdl, (r->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowBordered(r->sdl, qv::StyleHasCaption(r->style) ? SDL_TRUE : SDL_FALSE);
      }
      break;
    }
    case GWL_EXSTYLE:
      old = static_cast<int32_t>(r->exStyle);
      r->exStyle = static_cast<DWORD>(value);
      break;
    case GWLP_USERDATA:
      old = r->userData;
      r->userData = value;
      break;
    default: break;
  }
  return old;
}

BOOL IsIconic(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  qv::WindowRec* r = qv::Find(window);
  return r && r->minimized;
}

HWND GetActiveWindow() {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  return S().active;
}
HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetFocus(HWND window) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  HWND old = S().focus;
  if (window && !qv::Find(window)) return nullptr;
  S().focus = window;
  return old;
}

HWND GetFocus() {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  return S().focus;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!point) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  HWND h = window;
  for (int depth = 0; depth < 64; ++depth) {
    qv::WindowRec* r = qv::Find(h);
    if (!r) return FALSE;
    if (r->sdl) {
      // The client area's place on the screen, as SDL last heard it from the window system: the
      // same place GetCursorPos adds to SDL's pointer in the window, so a point taken there and
      // brought back here is SDL's own in-window position, wherever the window has gone.
      int wx = 0, wy = 0;
      SDL_GetWindowPosition(r->sdl, &wx, &wy);
      point->x += wx;
      point->y += wy;
    } else {
      point->x += r->x;
      point->y += r->y;
    }
    if (!r->parent) return TRUE;
    h = r->parent;
  }
  return FALSE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (!point) return FALSE;
  POINT origin{0, 0};
  if (!ClientToScreen(window, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  int x = 0, y = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    // Over one of our windows the pointer is known from that window's own motion events (the
    // global position some drivers keep is only refreshed by raw device motion, which synthetic
    // and remote pointers do not make); elsewhere the global position is all there is.
    if (SDL_Window* over = qv::PointerWindow()) {
      int wx = 0, wy = 0;
      SDL_GetMouseState(&x, &y);
      SDL_GetWindowPosition(over, &wx, &wy);
      x += wx;
      y += wy;
    } else {
      SDL_GetGlobalMouseState(&x, &y);
    }
  }
  point->x = x;
  point->y = y;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return FALSE;
  return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

BOOL ClipCursor(const RECT* rect) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  S().clipped = rect != nullptr;
  S().clip = rect ? *rect : RECT{};
  for (auto& [h, r] : S().windows) {
    if (!r.sdl) continue;
    const bool grab = rect != nullptr && h == S().active;
    SDL_SetWindowGrab(r.sdl, grab ? SDL_TRUE : SDL_FALSE);
  }
  return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
  if (!rect) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  if (S().clipped) {
    *rect = S().clip;
    return TRUE;
  }
  // Not confined: the whole screen.
  *rect = RECT{0, 0, 0, 0};
  SDL_Rect screen;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayBounds(0, &screen) == 0) {
    *rect = RECT{screen.x, screen.y, screen.x + screen.w, screen.y + screen.h};
  }
  return TRUE;
}

int ShowCursor(BOOL show) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  S().cursorCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(S().cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return S().cursorCount;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  if (!IsWindow(window)) return FALSE;
  PostMessageA(window, WM_PAINT, 0, 0);
  return TRUE;
}

HMENU GetMenu(HWND) { return nullptr; }
BOOL SetMenu(HWND window, HMENU) { return IsWindow(window); }
BOOL DestroyMenu(HMENU menu) { return menu ? TRUE : FALSE; }
HMENU LoadMenuA(HINSTANCE, const char*) { return nullptr; }
HICON LoadIconA(HINSTANCE, const char*) { return nullptr; }
HCURSOR LoadCursorA(HINSTANCE, const char*) { return nullptr; }
HCURSOR SetCursor(HCURSOR) { return nullptr; }
HACCEL LoadAcceleratorsA(HINSTANCE, const char*) { return nullptr; }
int TranslateAcceleratorA(HWND, HACCEL, MSG*) { return 0; }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
      }
      return 0;
    default: return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (qv::PaintHeldBack(window, message)) return 0;
  WNDPROC proc;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    qv::WindowRec* r = qv::Find(window);
    if (!r) return 0;
    proc = r->proc;
  }
  return proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !IsWindow(window)) return FALSE;
  qv::Post(window, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) { qv::Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL PeekMessageA(MSG* msg, HWND window, UINT lo, UINT hi, UINT remove) {
  qv::PostQuitOnRequest();
  if (qv::TakeMessage(msg, window, lo, hi, (remove & PM_REMOVE) != 0)) return TRUE;
  qv::Pump();
  return qv::TakeMessage(msg, window, lo, hi, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT lo, UINT hi) {
  MSG m{};
  for (;;) {
    if (PeekMessageA(&m, window, lo, hi, PM_REMOVE)) break;
    // A request for the program's state is answered while the program waits for a message.
    qv::AnswerStateRequest();
    std::unique_lock<std::recursive_mutex> lock(S().mu);
    S().queueCv.wait_for(lock, std::chrono::milliseconds(5));
  }
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

LONG GetMessageTime() {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  return static_cast<LONG>(S().messageTime);
}

BOOL WaitMessage() {
  MSG m;
  while (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    std::unique_lock<std::recursive_mutex> lock(S().mu);
    S().queueCv.wait_for(lock, std::chrono::milliseconds(5));
  }
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  const int vk = static_cast<int>(msg->wParam);
  int ch = 0;
  // Printable characters come from the system's text input (text_input.h), which knows the
  // keyboard layout and the input method; a key press adds only the control characters.
  if (vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB) ch = vk;
  if (!ch) return FALSE;
  MSG c = *msg;
  c.message = WM_CHAR;
  c.wParam = static_cast<WPARAM>(ch);
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  S().queue.push_front(c);
  return TRUE;
}

namespace {
// The message DispatchMessageA is passing on, while its procedure runs (null otherwise).
thread_local const MSG* t_dispatching = nullptr;
}  // namespace

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  const MSG* outer = t_dispatching;
  t_dispatching = msg;
  const LRESULT result = SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  t_dispatching = outer;
  return result;
}

UINT GetDoubleClickTime() { return 500; }

namespace qv {

DWORD HandledMessageTime(UINT message, WPARAM wParam, LPARAM lParam) {
  const MSG* m = t_dispatching;
  if (m && m->message == message && m->wParam == wParam && m->lParam == lParam) return m->time;
  return GetTickCount();
}

bool DoubleClickRule::Press(DWORD time, int x, int y, bool reportedSecond) {
  // The distance either way round the clock's wrap.
  const int64_t apart = static_cast<int32_t>(time - time_);
  const bool second =
      reportedSecond || (seen_ && !lastWasSecond_ && std::abs(apart) <= static_cast<int64_t>(GetDoubleClickTime()) &&
                         std::abs(x - x_) <= kSlop && std::abs(y - y_) <= kSlop);
  seen_ = true;
  lastWasSecond_ = second;
  time_ = time;
  x_ = x;
  y_ = y;
  return second;
}

}  // namespace qv

BOOL GetKeyboardState(BYTE* keys) {
  if (!keys) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  std::memcpy(keys, S().keys, 256);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* keys) {
  if (!keys) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  std::memcpy(S().keys, keys, 256);
  return TRUE;
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  const BYTE k = S().keys[vk];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk <= 0 || vk > 255) return 0;
  // The modifiers are ours alone: SDL keeps one held whose release a window manager's grab took.
  const bool modifier = vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || (vk >= VK_LSHIFT && vk <= VK_RMENU);
  bool down = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    qv::Pump();
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    for (int sc = 1; state && !modifier && !down && sc < n; ++sc) {
      down = state[sc] && (qv::VkOf(static_cast<SDL_Scancode>(sc)) == vk ||
                           qv::SidedVk(static_cast<SDL_Scancode>(sc)) == vk);
    }
  }
  std::lock_guard<std::recursive_mutex> lock(qv::S().mu);
  BYTE& k = qv::S().async[vk];
  down = down || (!modifier && (k & 0x80)) || (GetKeyState(vk) & 0x8000) != 0;
  // The low bit: pressed since the last call, however short the press (a tap that came and went
  // between two calls).
  const bool pressed = (k & 0x01) != 0;
  k &= static_cast<BYTE>(~0x01);
  return static_cast<SHORT>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE, DWORD) {
  if (kind != WH_KEYBOARD || !proc) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  HHOOK id = reinterpret_cast<HHOOK>(S().nextHook);
  S().nextHook += 0x10;
  S().hooks.insert(S().hooks.begin(), {id, proc});
  return id;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::recursive_mutex> lock(S().mu);
  auto& hooks = S().hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const qv::State::Hook& h) { return h.id == hook; });
  if (it == hooks.end()) return FALSE;
  hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  HOOKPROC next = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(S().mu);
    auto& hooks = S().hooks;
    for (size_t i = 0; i < hooks.size(); ++i) {
      if (hooks[i].id == hook) {
        if (i + 1 < hooks.size()) next = hooks[i + 1].proc;
        break;
      }
    }
  }
  return next ? next(code, wParam, lParam) : 0;
}

HINSTANCE GetModuleHandleA(const char*) {
  static char module;
  return reinterpret_cast<HINSTANCE>(&module);
}
