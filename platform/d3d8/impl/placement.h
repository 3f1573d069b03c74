// Where a device's back buffer appears in its window. A full-screen device keeps the desktop's
// mode: its picture is fitted to the window (the whole screen, or the program's window when the
// game is played in one), keeping its aspect with black bars; a windowed device stretches it to
// the window. The mapping of the last Present is kept per window so that the cursor, read in
// window pixels, can be turned into back-buffer pixels and back.
#pragma once
#include "win32/types.h"

namespace qv::d3d {

struct Placement {
  int backWidth = 0, backHeight = 0;  // the back buffer
  RECT view{};                        // where the whole back buffer lands, in drawable pixels
  int drawableWidth = 0, drawableHeight = 0;
  int windowWidth = 0, windowHeight = 0;  // the window in its own pixels (may differ on HiDPI)
};

// The rectangle the back buffer fills in a drawable of the given size.
RECT FitRect(int backWidth, int backHeight, int drawableWidth, int drawableHeight, bool keepAspect);
// A rectangle in back-buffer pixels, moved into drawable pixels through the placement.
RECT PlaceRect(const Placement& p, const RECT& backRect);

void RecordPlacement(void* sdlWindow, const Placement& placement);
void ForgetPlacement(void* sdlWindow);
bool PlacementOf(void* sdlWindow, Placement* placement);

// True when a full-screen device is to be shown in the program's window instead of taking the
// screen (SetWindowedPresentation).
bool WindowedPresentation();

// Waits, when pacing is set, until a frame's time has passed since the last call. Answers whether
// it waited (a program asked to end does not).
bool PacePresent();

}  // namespace qv::d3d
