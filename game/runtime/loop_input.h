// Where the game loop gets its messages, the cursor and the asynchronous key state. The program
// uses the window layer's queue; tests give the loop a script of their own.
#pragma once
#include "win32/types.h"
#include "win32/window.h"

class LoopInput {
 public:
  virtual ~LoopInput() = default;
  // One message: removed without waiting when `wait` is false (PeekMessage), waited for when it is
  // true (GetMessage). False when nothing was fetched.
  virtual bool Fetch(MSG* msg, bool wait) = 0;
  // The cursor in screen coordinates, and moving it.
  virtual POINT CursorPos() = 0;
  virtual void SetCursorPos(POINT p) = 0;
  // True while the virtual key is held (GetAsyncKeyState).
  virtual bool KeyHeld(int virtualKey) = 0;
  // The key as one ask of GetAsyncKeyState tells it: held now, and pressed since the last ask (a
  // tap that came and went between two asks is a press, once).
  struct KeyAsked {
    bool held;
    bool pressed;
  };
  virtual KeyAsked AskKey(int virtualKey) { return KeyAsked{KeyHeld(virtualKey), false}; }
  // True when the key (DirectInput code) has been let go, its release waiting to be taken.
  virtual bool KeyReleaseWaiting(int) { return false; }
  // Where a button's press or release was made, in screen coordinates (from the message's own
  // point, not the pointer now); false when the message does not say.
  virtual bool ButtonPoint(const MSG&, POINT*) { return false; }
  // True when a message of this kind waits to be fetched (a button's release that came while the
  // loop was drawing: the button is no longer down, though the loop has not taken the release).
  virtual bool Waiting(UINT message) = 0;
};

// The window layer's queue, cursor and keyboard.
LoopInput& SystemLoopInput();
