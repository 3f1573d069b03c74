// Windows helpers: file test through the game folder, colour chooser, desktop display mode.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "quorvex.h"
#include "win32/commdlg.h"
#include "win32/display.h"
#include "win32/paths.h"

namespace {

// True when the (Windows-style) name is a file that can be opened for reading.
bool CanOpenForReading(const char* name) {
  const std::string path = qv::ResolvePath(name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

bool QUORVEX::IsFile(char* name) {
  if (!name || name[0] == '\0') return false;
  if (CanOpenForReading(name)) return true;
  char path[512];
  const int folderLength = static_cast<int>(strnlen(m_GamePath, sizeof(m_GamePath)));
  const int n = std::snprintf(path, sizeof(path), "%.*s%s", folderLength, m_GamePath, name);
  if (n < 0 || n >= static_cast<int>(sizeof(path))) return false;  // too long for the path
  return CanOpenForReading(path);
}

COLORREF QUORVEX::ColorDialog(HWND owner, float red, float green, float blue) {
  const BYTE r = static_cast<BYTE>(static_cast<int>(red * 255.0f));
  const BYTE g = static_cast<BYTE>(static_cast<int>(green * 255.0f));
  const BYTE b = static_cast<BYTE>(static_cast<int>(blue * 255.0f));
  COLORREF custom[16];
  for (COLORREF& c : custom) c = 0xFFFFFF;
  CHOOSECOLORA cc;
  std::memset(&cc, 0, sizeof(cc));
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = owner;
  cc.rgbResult = RGB(r, g, b);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  ChooseColorA(&cc);
  return cc.rgbResult;
}

int QUORVEX::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  DEVMODEA mode;
  std::memset(&mode, 0, sizeof(mode));
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  DWORD index = 0;
  for (;; ++index) {
    if (!EnumDisplaySettingsA(nullptr, index, &mode)) return 0;
    if (ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL &&
        mode.dmPelsWidth == width && mode.dmPelsHeight == height &&
        mode.dmBitsPerPel == bitsPerPixel) {
      break;
    }
  }
  if (!EnumDisplaySettingsA(nullptr, index, &mode)) return 0;
  // The desktop keeps its mode: full screen scales the image. Report what the display answered.
  return ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL ? 1 : 0;
}
