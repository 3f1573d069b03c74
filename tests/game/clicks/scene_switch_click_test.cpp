// A click stays in the scene it was made in. The hero walks north into the village's exit; the
// player clicks on the ground ahead of him as he goes in: the press made before the scene switch
// (applied in the frames before it, held across it, or taken by the loop only after it, as a busy
// machine takes the clicks made while the next scene loads) never walks the hero in the next
// scene. A click made once the next scene shows walks him. Played on the sample game at several
// frame rates, with the fake clock, on the recording device.
#include <functional>
#include <string>

#include "game/clicks/framed_play.h"

namespace {

constexpr int kFrameTimes[] = {100, 16, 250};

// When the press ahead is made, counted in frames before the frame that switches the scene, and
// how the loop gets it.
struct PressCase {
  const char* name;
  int framesBefore;     // the press is posted this many frames before the switching frame
  bool pointerRests;    // the pointer came a few frames before the press (else with it)
  int heldMs;           // how long it is held (0: let go at once)
  bool takenAfter;      // made then, but taken by the loop only after the switch
};
constexpr PressCase kPresses[] = {
    {"a quick click one frame before", 1, true, 0, false},
    {"a quick click two frames before", 2, true, 0, false},
    {"a quick click three frames before", 3, true, 0, false},
    {"a quick click where the pointer has just come, one frame before", 1, false, 0, false},
    {"a quick click where the pointer has just come, two frames before", 2, false, 0, false},
    {"a quick click in the frame that switches", 0, true, 0, false},
    {"a quick click where the pointer has just come, in the frame that switches", 0, false, 0, false},
    {"a press held across the switch", 2, true, 800, false},
    {"a press held across the switch where the pointer has just come", 1, false, 800, false},
    {"a click made as the scene switches, taken after it", 1, true, 0, true},
    {"a press made as the scene switches, taken after it and held", 1, true, 400, true},
};

class SwitchClick : public playtest::FramedPlayTest {
 protected:
  // The hero set at the village's entry, then put north up the square, short of its north exit
  // (the camera follows him there); the picture settled.
  void AtTheExit(int frameMs) {
    SetOff(26, 1);
    if (HasFatalFailure()) return;
    QUORVEXANI_V20& hero = Hero();
    hero.prevPos = hero.pos = hero.target = D3DXVECTOR3(0.0f, hero.pos.y, 70.0f);
    input_.cursor = POINT{4, 4};
    input_.Post(WM_MOUSEMOVE);
    RunFor(1200, frameMs);
  }
  // The screen point of the ground `ahead` units north of the hero and `aside` units east.
  POINT GroundAhead(float ahead, float aside) {
    const D3DXVECTOR3 at = Hero().pos;
    const POINT p = ScreenOf(D3DXVECTOR3(at.x + aside, 0.0f, at.z + ahead));
    EXPECT_TRUE(OnScreen(p)) << p.x << "," << p.y;
    return p;
  }
  // A quick click on the ground north of the hero, into the exit.
  void WalkNorth(int frameMs) {
    input_.cursor = GroundAhead(65.0f, 0.0f);
    input_.Post(WM_MOUSEMOVE);
    Step(frameMs);
    input_.Post(WM_LBUTTONDOWN);
    input_.Post(WM_LBUTTONUP);
  }
};

TEST_F(SwitchClick, AClickMadeAsTheHeroWalksIntoAnExitNeverWalksHimInTheNextScene) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  for (int frameMs : kFrameTimes) {
    SCOPED_TRACE("a frame every " + std::to_string(frameMs) + " ms");
    for (const PressCase& c : kPresses) {
      SCOPED_TRACE(c.name);
      AtTheExit(frameMs);
      if (HasFatalFailure()) return;
      const POINT ahead = GroundAhead(75.0f, 20.0f);
      WalkNorth(frameMs);
      // The frames up to the one that switches the scene. A frame switches it when its step takes
      // the hero over the exit's near edge; the frames before it are counted by the length of the
      // hero's last step.
      const EVENT_BOX& exit = gd().scenes[26].boxes[7];
      const float edge = exit.centre.z - exit.size.z * 0.5f;
      DWORD pressTime = 0;
      bool pointerCame = false;
      float lastZ = Hero().pos.z;
      for (int f = 0; f < 1000 && gd().curScene() == 26; ++f) {
        const float z = Hero().pos.z, step = z - lastZ;
        lastZ = z;
        auto within = [&](int frames) { return step > 0.0f && z + static_cast<float>(frames + 1) * step >= edge; };
        if (!pointerCame && within(c.framesBefore + (c.pointerRests ? 2 : 0))) {
          pointerCame = true;
          input_.cursor = ahead;
          input_.Post(WM_MOUSEMOVE);
        }
        if (pressTime == 0 && within(c.framesBefore)) {
          pressTime = GetTickCount();
          if (!c.takenAfter) {
            input_.Post(WM_LBUTTONDOWN);
            if (c.heldMs == 0) input_.Post(WM_LBUTTONUP);
          }
        }
        Step(frameMs);
        if (HasFatalFailure()) return;
      }
      ASSERT_EQ(gd().curScene(), 27) << "the walk north did not lead through the village's exit: the hero at "
                                     << Hero().pos.x << "," << Hero().pos.z;
      ASSERT_NE(pressTime, 0u) << "the scene switched before the press";
      const D3DXVECTOR3 entered = Hero().pos;
      if (c.takenAfter) {
        // The loop takes it now, stamped with the moment it was made.
        input_.PostAt(pressTime, WM_LBUTTONDOWN);
        if (c.heldMs == 0) input_.Post(WM_LBUTTONUP);
      }
      bool posted = false;
      RunFor(c.heldMs, frameMs, [&] { posted = posted || WalkPosted(); });
      if (c.heldMs > 0) input_.Post(WM_LBUTTONUP);
      RunFor(1000, frameMs, [&] { posted = posted || WalkPosted(); });
      EXPECT_FALSE(posted) << "a walk was posted in the next scene";
      EXPECT_LT(Distance2D(Hero().pos, entered), 0.5f)
          << "the hero walked in the next scene from " << entered.x << "," << entered.z << " to " << Hero().pos.x
          << "," << Hero().pos.z;
      EXPECT_LT(Distance2D(Hero().target, entered), 0.5f) << "the hero has a walk target in the next scene";
      EXPECT_EQ(gd().curScene(), 27);
    }

    // A click made in the next scene walks the hero there.
    const D3DXVECTOR3 stood = Hero().pos;
    input_.cursor = GroundAhead(40.0f, 0.0f);
    input_.Post(WM_MOUSEMOVE);
    RunFor(200, frameMs);
    input_.Post(WM_LBUTTONDOWN);
    RunFor(150, frameMs);
    input_.Post(WM_LBUTTONUP);
    RunFor(1500, frameMs);
    EXPECT_GT(Distance2D(Hero().pos, stood), 5.0f) << "a click in the next scene did not walk the hero";
  }
}

// Presses made after the scene switched, in the time before a person could see the next scene:
// before its first frame was on the screen (the loop taking them before that frame is drawn or
// only after it), or within the time a person needs to see a new scene and aim at it. Each is
// stamped with when it was made, relative to the next scene's first frame shown.
struct LatePress {
  const char* name;
  int afterShownMs;  // when it was made, in ms after the next scene's first frame was shown;
                     // below 0: after the switch, before that frame was drawn
  bool takenAfterFrame;  // (made before the frame) the loop takes it only after the frame
  int heldMs;
};
constexpr LatePress kLatePresses[] = {
    {"a quick click after the switch, taken before the next scene's first frame", -1, false, 0},
    {"a quick click after the switch, taken once the next scene's first frame is shown", -1, true, 0},
    {"a quick click as the next scene's first frame shows", 0, false, 0},
    {"a quick click 100 ms after the next scene's first frame", 100, false, 0},
    {"a quick click 250 ms after the next scene's first frame", 250, false, 0},
    {"a press 150 ms after the next scene's first frame, held", 150, false, 600},
};

TEST_F(SwitchClick, AClickMadeBeforeAPersonCouldSeeTheNextSceneNeverWalksTheHero) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  for (int frameMs : kFrameTimes) {
    SCOPED_TRACE("a frame every " + std::to_string(frameMs) + " ms");
    for (const LatePress& c : kLatePresses) {
      SCOPED_TRACE(c.name);
      AtTheExit(frameMs);
      if (HasFatalFailure()) return;
      // Behind the hero as he walks in: the same spot of the screen is ground of the next scene,
      // near him.
      const POINT behind = GroundAhead(-10.0f, 0.0f);
      WalkNorth(frameMs);
      Step(frameMs);
      Step(frameMs);
      input_.cursor = behind;
      input_.Post(WM_MOUSEMOVE);
      for (int f = 0; f < 1000 && gd().curScene() == 26; ++f) {
        Step(frameMs);
        if (HasFatalFailure()) return;
      }
      ASSERT_EQ(gd().curScene(), 27) << "the walk north did not lead through the village's exit";
      const D3DXVECTOR3 entered = Hero().pos;
      bool posted = false;
      auto watch = [&] { posted = posted || WalkPosted(); };
      if (c.afterShownMs < 0) {
        const DWORD made = GetTickCount();
        if (c.takenAfterFrame) {
          Step(frameMs);
          input_.PostAt(made, WM_LBUTTONDOWN);
        } else {
          input_.Post(WM_LBUTTONDOWN);
        }
        input_.Post(WM_LBUTTONUP);
      } else {
        Step(frameMs);  // the next scene's first frame
        ASSERT_FALSE(view().m_NewSceneAwaitsFrame);
        const DWORD made = view().m_WorldShownTick + static_cast<DWORD>(c.afterShownMs);
        // The frames that came before the press was made; the loop then takes it at its time.
        while (static_cast<int32_t>(GetTickCount() + static_cast<DWORD>(frameMs) - made) < 0) {
          Step(frameMs);
          watch();
        }
        input_.PostAt(made, WM_LBUTTONDOWN);
        if (c.heldMs == 0) input_.Post(WM_LBUTTONUP);
      }
      RunFor(c.heldMs, frameMs, watch);
      if (c.heldMs > 0) input_.Post(WM_LBUTTONUP);
      RunFor(1000, frameMs, watch);
      EXPECT_FALSE(posted) << "a walk was posted in the next scene";
      EXPECT_LT(Distance2D(Hero().pos, entered), 0.5f)
          << "the hero walked in the next scene from " << entered.x << "," << entered.z << " to " << Hero().pos.x
          << "," << Hero().pos.z;
      EXPECT_EQ(gd().curScene(), 27);
    }

    // Once a person could have seen the next scene, a click walks the hero.
    const D3DXVECTOR3 stood = Hero().pos;
    input_.cursor = GroundAhead(40.0f, 0.0f);
    input_.Post(WM_MOUSEMOVE);
    RunFor(100, frameMs);
    input_.Post(WM_LBUTTONDOWN);
    RunFor(150, frameMs);
    input_.Post(WM_LBUTTONUP);
    RunFor(1500, frameMs);
    EXPECT_GT(Distance2D(Hero().pos, stood), 5.0f) << "a click in the next scene did not walk the hero";
  }
}

}  // namespace
