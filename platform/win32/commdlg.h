// The colour chooser. The platform shows none of its own: the editor installs one (its ImGui
// picker); without one the dialog counts as cancelled.
#pragma once
#include "win32/types.h"

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002

typedef struct tagCHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  const char* lpTemplateName;
} CHOOSECOLORA;

// TRUE after OK (rgbResult holds the choice), FALSE after Cancel (rgbResult unchanged).
BOOL ChooseColorA(CHOOSECOLORA* cc);

namespace qv {
// Shows a chooser starting at `start`; true with *chosen set after OK, false after Cancel.
typedef bool (*ColorChooser)(HWND owner, COLORREF start, COLORREF* customColors, COLORREF* chosen);
// Installs the chooser (nullptr removes it). Returns the previous one.
ColorChooser SetColorChooser(ColorChooser chooser);
}  // namespace qv
