// What the X server itself says: of the pointer's buttons and the modifier keys (the truth when a
// window manager's grab, Alt-drag to move a window, took the releases SDL would have reported), of
// the window manager that runs and of the frame it put round a window.
#pragma once

#include <cstdint>

struct SDL_Window;
union SDL_Event;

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

namespace qv {

// Whether a window manager runs on the X display of this window: the root window names a window
// (_NET_SUPPORTING_WM_CHECK) that names itself in turn. -1 when the window is not an X11 window.
int X11WindowManagerPresent(SDL_Window* window);
// True for a window on an X server where no window manager runs: nobody frames it, so a caption it
// should show it draws itself.
inline bool NeedsOwnCaption(SDL_Window* window) { return X11WindowManagerPresent(window) == 0; }

// Where the window's client area stands on the screen, as the X server says (SDL's own idea can
// lag a window manager's reparenting by the frame's size). False when it is not an X11 window.
bool X11WindowOrigin(SDL_Window* window, int* x, int* y);

// The frame the window manager put round this window (_NET_FRAME_EXTENTS: left, right, top,
// bottom). A window manager that runs but has not framed the window yet is waited for, at most
// `waitMs`. False when the window is not an X11 window; true with zeros without a window manager.
bool X11FrameExtents(SDL_Window* window, int waitMs, int* left, int* top, int* right, int* bottom);

}  // namespace qv

namespace qv {

// SDL stamps an event (SDL_GetTicks) when it reads it from the X server, which a busy program does
// late; the server stamps it when it happened. Has SDL pass the server's events on as
// window-system messages (SDL_SYSWMEVENT), and gives the SDL input event each one of input (a
// button, a key, pointer motion) brings the server's time instead, on SDL's clock: the server's
// clock runs beside it at an offset, taken as the least lag seen (an event read at once).
void X11StampInputWithServerTime();
// Tests: pushes the window-system message of a server's button press at `serverMs`.
bool X11SimulateServerButtonPress(uint32_t serverMs);
// The server's time of the input event a window-system message carries. False for another event.
bool X11InputEventTime(const SDL_Event& e, uint32_t* serverMs);

}  // namespace qv
