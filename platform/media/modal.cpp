/*
 * Keeps one process-wide set of hooks behind a mutex; each use copies the set under the lock and
 * calls the copy after letting go, so a hook may itself install new hooks without deadlock.
 */
#include "media/modal.h"

#include <mutex>

namespace qv::media {
namespace {

std::mutex g_mutex;
ModalHooks g_hooks;

ModalHooks Current() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_hooks;
}

}  // namespace

void SetModalHooks(ModalHooks hooks) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hooks = std::move(hooks);
}

bool HasModalPump() { return static_cast<bool>(Current().pumpAndAskStop); }
bool HasScreenToClient() { return static_cast<bool>(Current().screenToClient); }

bool PumpModalLoop() {
  ModalHooks h = Current();
  return h.pumpAndAskStop ? h.pumpAndAskStop() : false;
}

void ScreenToClientPoint(HWND window, POINT* point) {
  ModalHooks h = Current();
  if (!point || !h.screenToClient) return;
  // The hook works on a copy, so a failed mapping leaves the caller's point unchanged.
  POINT p = *point;
  if (h.screenToClient(window, &p)) *point = p;
}

}  // namespace qv::media
