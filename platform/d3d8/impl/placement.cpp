/*
 * Keeps, for each window, the mapping between a device's back buffer and the window's pixels, and
 * paces presents. RecordPlacement stores a mapping under the window pointer; ClientToBackBuffer
 * and BackBufferToClient later copy it out and convert a point one way or the other. One mutex
 * guards the map, while the two settings are atomics that can be changed from another thread
 * without it.
 */
#include "d3d8/impl/placement.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "d3d8/backend.h"
#include "win32/quit.h"

namespace qv::d3d {
namespace {

std::mutex g_Mutex;
// Allocated once and never freed, so that a call made during static destruction still finds a live
// map. The caller must hold g_Mutex.
std::map<void*, Placement>& Placements() {
  static auto* map = new std::map<void*, Placement>;
  return *map;
}
std::atomic<bool> g_WindowedPresentation{false};
std::atomic<int> g_PacingHz{0};

}  // namespace

// The smaller of the two scales is taken so that neither side overflows: 640x480 in 1920x1080
// gives min(3, 2.25) = 2.25, hence 1440x1080 at x = 240. An empty back buffer fills the whole
// drawable, which also avoids dividing by zero.
RECT FitRect(int backWidth, int backHeight, int drawableWidth, int drawableHeight, bool keepAspect) {
  if (!keepAspect || backWidth <= 0 || backHeight <= 0) return RECT{0, 0, drawableWidth, drawableHeight};
  const double scale = std::min(double(drawableWidth) / backWidth, double(drawableHeight) / backHeight);
  const LONG w = LONG(std::lround(backWidth * scale)), h = LONG(std::lround(backHeight * scale));
  const LONG x = (drawableWidth - w) / 2, y = (drawableHeight - h) / 2;
  return RECT{x, y, x + w, y + h};
}

// Edges are rounded one by one, not as a corner plus a size, so that rectangles sharing an edge in
// the back buffer share it in the drawable too.
RECT PlaceRect(const Placement& p, const RECT& r) {
  if (p.backWidth <= 0 || p.backHeight <= 0) return r;
  const double sx = double(p.view.right - p.view.left) / p.backWidth;
  const double sy = double(p.view.bottom - p.view.top) / p.backHeight;
  return RECT{p.view.left + LONG(std::lround(r.left * sx)), p.view.top + LONG(std::lround(r.top * sy)),
              p.view.left + LONG(std::lround(r.right * sx)), p.view.top + LONG(std::lround(r.bottom * sy))};
}

void RecordPlacement(void* sdlWindow, const Placement& placement) {
  if (!sdlWindow) return;
  std::lock_guard<std::mutex> lock(g_Mutex);
  Placements()[sdlWindow] = placement;
}

void ForgetPlacement(void* sdlWindow) {
  std::lock_guard<std::mutex> lock(g_Mutex);
  Placements().erase(sdlWindow);
}

bool PlacementOf(void* sdlWindow, Placement* placement) {
  std::lock_guard<std::mutex> lock(g_Mutex);
  auto it = Placements().find(sdlWindow);
  if (it == Placements().end()) return false;
  *placement = it->second;
  return true;
}

bool WindowedPresentation() { return g_WindowedPresentation; }

bool PacePresent() {
  using Clock = std::chrono::steady_clock;
  // One per thread; the zero value means that no frame has been timed yet.
  static thread_local Clock::time_point last{};
  const int hz = g_PacingHz;
  const Clock::time_point now = Clock::now();
  if (hz > 0 && last != Clock::time_point{}) {
    const auto frame = std::chrono::nanoseconds(1000000000LL / hz);
    const auto next = last + frame;
    // A frame that came late is not made up for: the next one is timed from now.
    if (now < next) {
      // A program asked to end does not wait for its next picture.
      bool waited = false;
      // Sleeping at most 10 ms at a time lets a quit request be noticed within a frame.
      for (Clock::time_point t = now; t < next && !QuitRequested(); t = Clock::now()) {
        std::this_thread::sleep_for(std::min<Clock::duration>(next - t, std::chrono::milliseconds(10)));
        waited = true;
      }
      // Counting from the planned time, not the wake-up time, keeps oversleeping from adding up.
      last = next;
      return waited;
    }
  }
  last = now;
  return false;
}

}  // namespace qv::d3d

namespace qv {

void SetWindowedPresentation(bool windowed) { d3d::g_WindowedPresentation = windowed; }
void SetPresentPacing(int hz) { d3d::g_PacingHz = hz > 0 ? hz : 0; }

bool ClientToBackBuffer(void* sdlWindow, int* x, int* y) {
  d3d::Placement p;
  if (!d3d::PlacementOf(sdlWindow, &p)) return false;
  // Points on the black bars are not refused: floor takes -0.5 to -1, where a plain cast would
  // fold it onto pixel 0.
  const LONG vw = p.view.right - p.view.left, vh = p.view.bottom - p.view.top;
  if (vw <= 0 || vh <= 0 || p.windowWidth <= 0 || p.windowHeight <= 0) return false;
  // Window pixels to drawable pixels, then into the back buffer's rectangle.
  const double dx = double(*x) * p.drawableWidth / p.windowWidth;
  const double dy = double(*y) * p.drawableHeight / p.windowHeight;
  *x = int(std::floor((dx - p.view.left) * p.backWidth / vw));
  *y = int(std::floor((dy - p.view.top) * p.backHeight / vh));
  return true;
}

bool BackBufferToClient(void* sdlWindow, int* x, int* y) {
  d3d::Placement p;
  if (!d3d::PlacementOf(sdlWindow, &p)) return false;
  if (p.backWidth <= 0 || p.backHeight <= 0 || p.drawableWidth <= 0 || p.drawableHeight <= 0) return false;
  // The half aims at the pixel's centre: 640 pixels shown over 1280 turn x = 10 into 21, which
  // converts back to 10.
  const double dx = p.view.left + (double(*x) + 0.5) * (p.view.right - p.view.left) / p.backWidth;
  const double dy = p.view.top + (double(*y) + 0.5) * (p.view.bottom - p.view.top) / p.backHeight;
  *x = int(std::floor(dx * p.windowWidth / p.drawableWidth));
  *y = int(std::floor(dy * p.windowHeight / p.drawableHeight));
  return true;
}

}  // namespace qv
