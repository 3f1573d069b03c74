// What the X server itself says of the pointer's buttons and the modifier keys: the truth when a
// window manager's grab (Alt-drag to move a window) took the releases SDL would have reported.
#pragma once

struct SDL_Window;

namespace qv {

enum X11StateBits : unsigned {
  kXShift = 1u << 0,
  kXControl = 1u << 2,
  kXAlt = 1u << 3,  // the first modifier, Alt on every usual keymap
  kXButton1 = 1u << 8,
  kXButton2 = 1u << 9,
  kXButton3 = 1u << 10,
};

// The state bits and the pointer's place in the window (window pixels). False when the window is
// not an X11 window or the server does not answer: nothing is known then.
bool QueryX11State(SDL_Window* window, unsigned* bits, int* x, int* y);

}  // namespace qv
