// A click that loads a save acts once: held on while the loaded world shows, and let go there, it
// does not walk the hero, from the system screen's load and from the title's.
#include <functional>

#include "data/save_game.h"
#include "game/e2e/gl/play_fixture.h"
#include "win32/paths.h"

namespace {

constexpr int kLengths[] = {0, 150, 250, 600};
constexpr int kFrameTimes[] = {16, 100, 200};

class LoadClick : public playtest::PlayTest {
 protected:
  qv::DeviceBackend Backend() const override { return qv::DeviceBackend::Recording; }

  void RunFor(int ms, int frameMs, const std::function<void()>& each) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    for (int guard = 0; static_cast<int32_t>(end - GetTickCount()) > 0 && guard < 4000; ++guard) {
      const uint64_t before = main_->m_FrameCount;
      ASSERT_TRUE(main_->LoopPass());
      if (main_->m_FrameCount == before) continue;
      clock_.Advance(static_cast<uint64_t>(frameMs));
      if (each) each();
      qv::rec::ClearCalls(device());
    }
  }
  bool WalkPosted() {
    const GAME_DATA& g = gd();
    return g.inputMode == MODE_REQUEST && (g.inputCode == 100 || g.inputCode == 102);
  }
  // Holds the left button at `at` for `ms` (0: a quick click) and runs on; true when the world
  // began a walk after `handedOver` became true, or moved the hero from where it stood then.
  bool HeldClickWalks(POINT at, int ms, int frameMs, const std::function<bool()>& handedOver, std::string* why) {
    input_.cursor = at;
    input_.Post(WM_MOUSEMOVE);
    RunFor(300, frameMs, nullptr);
    bool over = false, walked = false;
    D3DXVECTOR3 stood(0, 0, 0);
    auto each = [&] {
      if (!over && handedOver()) {
        over = true;
        stood = Hero().pos;
      }
      if (!over) return;
      if (WalkPosted() && !walked) {
        walked = true;
        *why = "a walk was posted (code " + std::to_string(gd().inputCode) + ")";
      }
    };
    input_.Post(WM_LBUTTONDOWN);
    if (ms > 0) RunFor(ms, frameMs, each);
    input_.Post(WM_LBUTTONUP);
    RunFor(1500, frameMs, each);
    if (!over) {
      *why = "the click did not hand over";
      return true;
    }
    if (!walked && Distance2D(Hero().pos, stood) > 0.5f) {
      walked = true;
      *why = "the hero moved " + std::to_string(Distance2D(Hero().pos, stood));
    }
    return walked;
  }
};

TEST_F(LoadClick, LoadingASaveByAHeldClickDoesNotWalkTheHero) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  GAME_DATA& g = gd();
  view().SaveIntoSlot(0);
  ASSERT_TRUE(std::filesystem::exists(qv::ResolvePath(SavePath(g, 0))));
  const D3DXVECTOR3 saved = Hero().pos;
  for (int frameMs : kFrameTimes) {
    for (int ms : kLengths) {
      const std::string what = "held " + std::to_string(ms) + " ms, a frame every " + std::to_string(frameMs) + " ms";
      g.screen = SCREEN_SAVELOAD;
      g.sessionFlag = 1;
      g.settingsReturn = SCREEN_SYSTEM;
      g.layouts[12].selected = 1;
      g.layouts[12].layoutState[0] = 0;
      view().ResetInteraction();
      Hero().pos = Hero().prevPos = Hero().target = saved + D3DXVECTOR3(30, 0, 0);
      std::string why;
      const bool walks = HeldClickWalks(On(12, 10), ms, frameMs, [&] { return g.screen == SCREEN_WALK; }, &why);
      EXPECT_FALSE(walks) << what << ": " << why;
      if (HasFatalFailure()) return;
      EXPECT_LT(Distance2D(Hero().pos, saved), 0.5f) << what;
    }
  }
  // The same point is ground the hero walks to on a click of its own.
  RunFor(300, 16, nullptr);
  input_.Post(WM_LBUTTONDOWN);
  RunFor(150, 16, nullptr);
  input_.Post(WM_LBUTTONUP);
  RunFor(1000, 16, nullptr);
  EXPECT_GT(Distance2D(Hero().pos, saved), 5.0f) << "a click of its own on the same point walks";
}

TEST_F(LoadClick, TheTitlesLoadByAHeldClickDoesNotWalkTheHero) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  GAME_DATA& g = gd();
  view().SaveIntoSlot(0);
  const D3DXVECTOR3 saved = Hero().pos;
  for (int frameMs : kFrameTimes) {
    for (int ms : {150, 600, 1500}) {
      const std::string what = "held " + std::to_string(ms) + " ms, a frame every " + std::to_string(frameMs) + " ms";
      view().EnterTitleScreen();
      g.sessionFlag = 1;
      g.screen = SCREEN_TITLE;
      view().ResetInteraction();
      Frames(3);
      ASSERT_TRUE(ClickTo(On(0, 1), SCREEN_SAVELOAD));
      std::string why;
      const bool walks = HeldClickWalks(On(12, 10), ms, frameMs, [&] { return g.screen == SCREEN_WALK; }, &why);
      EXPECT_FALSE(walks) << what << ": " << why;
      if (HasFatalFailure()) return;
      EXPECT_LT(Distance2D(Hero().pos, saved), 0.5f) << what;
    }
  }
}

}  // namespace
