/*
 * Answers the Win32 display-mode calls from the modes SDL reports for display 0, or from a list a
 * test has installed. DisplayModes builds its list afresh on each call with the desktop mode
 * first, and both Win32 functions work from that list. The installed list is shared state, so it
 * is read and written under g_lock.
 */
#include "win32/display.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace {
std::mutex g_lock;
std::vector<qv::DisplayMode> g_testModes;

DWORD BitsOf(Uint32 format) {
  const int bits = SDL_BITSPERPIXEL(format);
  // Padding counts toward the depth: a format with 24 colour bits in 4 bytes is reported as 32,
  // while packed 3-byte pixels stay 24.
  return bits == 24 && SDL_BYTESPERPIXEL(format) == 4 ? 32 : static_cast<DWORD>(bits);
}
}  // namespace

namespace qv {

void SetDisplayModesForTest(const std::vector<DisplayMode>& modes) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_testModes = modes;
}

bool DisplayModesForTest() {
  std::lock_guard<std::mutex> guard(g_lock);
  return !g_testModes.empty();
}

std::vector<DisplayMode> DisplayModes() {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_testModes.empty()) return g_testModes;
  }
  std::vector<DisplayMode> modes;
  bool started = false;
  // SDL's video is started only when it is not running, and only then stopped below, so video
  // already in use elsewhere keeps running.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return modes;
    started = true;
  }
  SDL_DisplayMode desktop;
  // Without a desktop mode the list stays empty, because index 0 must be the desktop.
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    modes.push_back({static_cast<DWORD>(desktop.w), static_cast<DWORD>(desktop.h),
                     BitsOf(desktop.format), static_cast<DWORD>(desktop.refresh_rate)});
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
      modes.push_back({static_cast<DWORD>(m.w), static_cast<DWORD>(m.h), BitsOf(m.format),
                       static_cast<DWORD>(m.refresh_rate)});
    }
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return modes;
}

}  // namespace qv

BOOL EnumDisplaySettingsA(const char* deviceName, DWORD modeNum, DEVMODEA* mode) {
  (void)deviceName;
  if (!mode) return FALSE;
  const std::vector<qv::DisplayMode> modes = qv::DisplayModes();
  size_t index;
  if (modeNum == ENUM_CURRENT_SETTINGS) {
    if (modes.empty()) return FALSE;
    index = 0;
  } else {
    // Mode 0 of the list is the desktop; the enumeration starts after it.
    index = static_cast<size_t>(modeNum) + 1;
    if (index >= modes.size()) return FALSE;
  }
  const qv::DisplayMode& m = modes[index];
  std::memset(mode, 0, sizeof(*mode));
  mode->dmSize = sizeof(*mode);
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmBitsPerPel = m.bitsPerPixel;
  mode->dmPelsWidth = m.width;
  mode->dmPelsHeight = m.height;
  mode->dmDisplayFrequency = m.refresh;
  return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
  (void)flags;
  if (!mode) return DISP_CHANGE_SUCCESSFUL;
  // Only fields flagged in dmFields are compared, so an unflagged one matches any mode; the
  // refresh rate is not compared.
  for (const qv::DisplayMode& m : qv::DisplayModes()) {
    if ((mode->dmFields & DM_PELSWIDTH) && m.width != mode->dmPelsWidth) continue;
    if ((mode->dmFields & DM_PELSHEIGHT) && m.height != mode->dmPelsHeight) continue;
    if ((mode->dmFields & DM_BITSPERPEL) && m.bitsPerPixel != mode->dmBitsPerPel) continue;
    return DISP_CHANGE_SUCCESSFUL;
  }
  return DISP_CHANGE_BADMODE;
}
