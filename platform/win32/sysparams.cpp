/*
 * Serves three system-parameter actions from SDL and the display mode list; other actions return
 * FALSE. The screen-saver switch lives in an atomic flag and is passed on to SDL only while its
 * video subsystem is up. The work area starts as the whole first display mode and is replaced by
 * SDL's usable bounds when those can be had.
 */
#include "win32/sysparams.h"

#include <SDL.h>

#include <atomic>
#include <vector>

#include "win32/display.h"

namespace {
std::atomic<bool> g_screenSaverAllowed{true};

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
}  // namespace

BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni) {
  (void)fWinIni;
  switch (uiAction) {
    case SPI_GETSCREENSAVEACTIVE: {
      if (!pvParam) return FALSE;
      bool allowed = g_screenSaverAllowed.load();
      // While video is up SDL's state overrides the flag, so a change made directly through SDL is
      // reported too.
      if (VideoUp()) allowed = SDL_IsScreenSaverEnabled() == SDL_TRUE;
      *static_cast<BOOL*>(pvParam) = allowed ? TRUE : FALSE;
      return TRUE;
    }
    case SPI_SETSCREENSAVEACTIVE: {
      const bool allow = uiParam != 0;
      g_screenSaverAllowed.store(allow);
      if (VideoUp()) {
        if (allow) {
          SDL_EnableScreenSaver();
        } else {
          SDL_DisableScreenSaver();
        }
      }
      return TRUE;
    }
    case SPI_GETWORKAREA: {
      // The screen less what the desktop keeps for itself (panels, docks): the window manager's
      // work area. A display a test installed is all work area.
      if (!pvParam) return FALSE;
      RECT& area = *static_cast<RECT*>(pvParam);
      const std::vector<qv::DisplayMode> modes = qv::DisplayModes();
      if (modes.empty()) return FALSE;
      area = RECT{0, 0, static_cast<LONG>(modes[0].width), static_cast<LONG>(modes[0].height)};
      SDL_Rect usable;
      if (!qv::DisplayModesForTest() && VideoUp() && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
          usable.h > 0) {
        // SDL gives a size where RECT holds edges: y 30 and h 1050 make bottom 1080.
        area = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}
