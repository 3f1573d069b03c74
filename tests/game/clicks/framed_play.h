// The clicks tests' fixture: the play fixture on the recording device, driven a frame at a time,
// the fake clock moved on by a chosen frame time after each frame drawn (a machine that draws
// that many frames a second).
#pragma once
#include <functional>

#include "game/e2e/gl/play_fixture.h"

namespace playtest {

class FramedPlayTest : public PlayTest {
 protected:
  qv::DeviceBackend Backend() const override { return qv::DeviceBackend::Recording; }

  // Loop passes until one frame is drawn; the clock then moves on by `frameMs`.
  void Step(int frameMs) {
    for (int guard = 0; guard < 200; ++guard) {
      const uint64_t before = main_->m_FrameCount;
      ASSERT_TRUE(main_->LoopPass());
      if (main_->m_FrameCount == before) continue;
      clock_.Advance(static_cast<uint64_t>(frameMs));
      qv::rec::ClearCalls(device());
      return;
    }
    FAIL() << "no frame was drawn";
  }
  // Frames for `ms` of game time (at least one); `each` after every frame.
  void RunFor(int ms, int frameMs, const std::function<void()>& each = nullptr) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
      Step(frameMs);
      if (HasFatalFailure()) return;
      if (each) each();
    } while (static_cast<int32_t>(end - GetTickCount()) > 0);
  }
  // A walk of the hero is requested (toward a point, or a person).
  bool WalkPosted() {
    const GAME_DATA& g = gd();
    return g.inputMode == MODE_REQUEST && (g.inputCode == 100 || g.inputCode == 102);
  }
};

}  // namespace playtest
