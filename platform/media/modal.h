// Overrides for what a modal movie or sound loop asks of the window layer while it blocks the
// game loop: the pump that keeps the window's events flowing and says whether the player asked
// to stop (Esc held, or the program closing), and the mapping of screen points into a window's
// client area. The engine uses the window layer itself unless an override is installed (tests
// script the player's Esc with it).
#pragma once
#include <functional>

#include "win32/types.h"

namespace qv::media {

struct ModalHooks {
  std::function<bool()> pumpAndAskStop;
  std::function<bool(HWND, POINT*)> screenToClient;
};
void SetModalHooks(ModalHooks hooks);
bool HasModalPump();
bool HasScreenToClient();
// True when the loop should end.
bool PumpModalLoop();
// Leaves the point as it is when no mapping is installed or the mapping fails.
void ScreenToClientPoint(HWND window, POINT* point);

}  // namespace qv::media
