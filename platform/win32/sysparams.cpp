#include "win32/sysparams.h"

#include <SDL.h>

#include <atomic>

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
    default:
      return FALSE;
  }
}
