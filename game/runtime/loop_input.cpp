/*
 * Answers the game loop's questions from the Win32 message queue, the cursor and the asynchronous
 * key state; it keeps no state of its own, so one shared instance is enough.
 */
#include "runtime/loop_input.h"

namespace {

class SystemInput : public LoopInput {
 public:
  bool Fetch(MSG* msg, bool wait) override {
    if (wait) {
      GetMessageA(msg, nullptr, 0, 0);
      return true;
    }
    return PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
  }
  POINT CursorPos() override {
    POINT p{0, 0};
    GetCursorPos(&p);
    return p;
  }
  void SetCursorPos(POINT p) override { ::SetCursorPos(p.x, p.y); }
  bool ButtonPoint(const MSG& msg, POINT* screen) override {
    // A button's message carries its point in its window's client coordinates.
    if (!msg.hwnd || !IsWindow(msg.hwnd)) return false;
    // The signed casts keep a point left of or above the client area negative: 0xFFFB is -5, not
    // 65531.
    POINT p{static_cast<int16_t>(LOWORD(msg.lParam)), static_cast<int16_t>(HIWORD(msg.lParam))};
    if (!ClientToScreen(msg.hwnd, &p)) return false;
    *screen = p;
    return true;
  }
  bool KeyHeld(int virtualKey) override { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }
  KeyAsked AskKey(int virtualKey) override {
    // One call supplies both bits, since reading clears bit 0.
    const SHORT state = GetAsyncKeyState(virtualKey);
    return KeyAsked{(state & 0x8000) != 0, (state & 1) != 0};
  }
  bool KeyReleaseWaiting(int dik) override { return qv::KeyReleaseWaiting(static_cast<BYTE>(dik)); }
  bool Waiting(UINT message) override {
    MSG m{};
    // PeekMessage returns WM_QUIT whatever the filter, so the kind is compared too.
    return PeekMessageA(&m, nullptr, message, message, PM_NOREMOVE) != FALSE && m.message == message;
  }
};

}  // namespace

LoopInput& SystemLoopInput() {
  static SystemInput input;
  return input;
}
