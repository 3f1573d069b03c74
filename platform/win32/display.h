// Desktop display modes. The desktop mode is never changed: full screen keeps it and scales the
// image. ChangeDisplaySettingsA therefore only answers whether the display offers the mode.
#pragma once
#include <vector>
#include "win32/types.h"

#define ENUM_CURRENT_SETTINGS ((DWORD)-1)
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFREQUENCY 0x00400000L
#define CDS_UPDATEREGISTRY 0x00000001
#define CDS_TEST 0x00000002
#define CDS_FULLSCREEN 0x00000004
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)

typedef struct _devicemodeA {
  char dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
} DEVMODEA;

// Mode `modeNum` of the display (ENUM_CURRENT_SETTINGS: the desktop mode). FALSE past the end.
BOOL EnumDisplaySettingsA(const char* deviceName, DWORD modeNum, DEVMODEA* mode);
// Never changes or stores the desktop mode. DISP_CHANGE_SUCCESSFUL when the display offers the
// mode (size, and depth when given), DISP_CHANGE_BADMODE otherwise; nullptr: successful.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

namespace qv {
struct DisplayMode {
  DWORD width;
  DWORD height;
  DWORD bitsPerPixel;
  DWORD refresh;
};
// The display's modes; the first is the desktop mode. From SDL's first display, or the list a
// test installed.
std::vector<DisplayMode> DisplayModes();
// Tests: replaces the display's modes (empty list restores the real display).
void SetDisplayModesForTest(const std::vector<DisplayMode>& modes);
// True while a test's list is installed.
bool DisplayModesForTest();
}  // namespace qv
