#include "win32/x11_state.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace qv {

bool QueryX11State(SDL_Window* window, unsigned* bits, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned mask = 0;
  if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &winX, &winY, &mask))
    return false;
  // The X server's own bits: ShiftMask, ControlMask, Mod1Mask and Button1Mask to Button3Mask.
  unsigned out = 0;
  if (mask & ShiftMask) out |= kXShift;
  if (mask & ControlMask) out |= kXControl;
  if (mask & Mod1Mask) out |= kXAlt;
  if (mask & Button1Mask) out |= kXButton1;
  if (mask & Button2Mask) out |= kXButton2;
  if (mask & Button3Mask) out |= kXButton3;
  if (bits) *bits = out;
  if (x) *x = winX;
  if (y) *y = winY;
  return true;
#else
  (void)window, (void)bits, (void)x, (void)y;
  return false;
#endif
}

}  // namespace qv
