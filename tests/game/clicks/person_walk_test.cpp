// A click on a person walks the hero toward him as far as the way goes, at any frame rate. In the
// sample's wilds the guardian's statue stands behind the ground of his event: a click on the
// statue walks the hero north until his way reaches that ground, the statue's words are read
// there, and then the guardian's event begins. On a slow machine (few frames a second) the walk
// takes longer on the clock, not fewer steps. Played on the sample game with the fake clock, on
// the recording device.
#include <functional>
#include <string>

#include "game/clicks/framed_play.h"

namespace {

constexpr int kFrameTimes[] = {16, 100, 250, 600};

class PersonWalk : public playtest::FramedPlayTest {
 protected:
  // Frames until `done`, for at most `ms` of game time; false when it did not come.
  bool RunUntil(int ms, int frameMs, const std::function<bool()>& done) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    while (!done()) {
      if (static_cast<int32_t>(end - GetTickCount()) <= 0) return false;
      Step(frameMs);
      if (HasFatalFailure()) return false;
    }
    return true;
  }
  // A person's click: the pointer comes and rests, the button is held 150 ms.
  void ClickAt(POINT p, int frameMs) {
    input_.cursor = p;
    input_.Post(WM_MOUSEMOVE);
    RunFor(300, frameMs);
    input_.Post(WM_LBUTTONDOWN);
    RunFor(150, frameMs);
    input_.Post(WM_LBUTTONUP);
  }
};

TEST_F(PersonWalk, AClickOnTheStatueWalksTheHeroToTheGuardiansGroundAtAnyFrameRate) {
  for (int frameMs : kFrameTimes) {
    SCOPED_TRACE("a frame every " + std::to_string(frameMs) + " ms");
    main_.reset();
    Start(0);
    NewGameAfterOpening();
    if (HasFatalFailure()) return;
    // The wilds, the hero set north of their entry, short of the guardian's ground and in line
    // with the statue behind it.
    SetOff(29, 1);
    if (HasFatalFailure()) return;
    SCENE_DATA& wilds = gd().scenes[29];
    const EVENT_BOX& statue = wilds.boxes[7];
    const EVENT_BOX& ground = wilds.boxes[4];
    ASSERT_EQ(statue.boxType, BOX_CHARACTER);
    ASSERT_EQ(ground.boxType, BOX_STORY);
    const float groundNear = ground.centre.z - ground.size.z * 0.5f;
    QUORVEXANI_V20& hero = Hero();
    hero.prevPos = hero.pos = hero.target = D3DXVECTOR3(statue.centre.x, hero.pos.y, groundNear - 25.0f);
    input_.cursor = POINT{4, 4};
    input_.Post(WM_MOUSEMOVE);
    RunFor(1200, frameMs);
    if (HasFatalFailure()) return;

    // The statue clicked: an event begins, and the hero walks toward it.
    const POINT onStatue = ScreenOf(D3DXVECTOR3(statue.centre.x, statue.centre.y + statue.size.y * 0.5f, statue.centre.z), 6.0f);
    ASSERT_TRUE(OnScreen(onStatue)) << onStatue.x << "," << onStatue.y;
    ClickAt(onStatue, frameMs);
    if (HasFatalFailure()) return;
    ASSERT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_EVENT)) << "a click on the statue began nothing";
    const int statueBox = static_cast<int>(gd().inputCode);
    EXPECT_EQ(statueBox, 7);

    // His words come once the walk has ended: there, where the way reaches the guardian's ground.
    ASSERT_TRUE(RunUntil(60000, frameMs, [&] { return gd().talkKind == 18 && gd().heroWalking == 0; }))
        << "the statue's words did not come; the hero at " << hero.pos.x << "," << hero.pos.z;
    EXPECT_EQ(gd().talkRequest.box, statueBox);
    EXPECT_GE(hero.pos.z, groundNear - 1.0f) << "the walk ended short of the guardian's ground";
    EXPECT_LE(hero.pos.z, groundNear + 10.0f) << "the hero walked on into the guardian's ground";

    // The words clicked away: the guardian's event begins where the hero stands.
    const int said = gd().talkRequest.talk;
    ASSERT_TRUE(RunUntil(20000, frameMs, [&] {
      if (gd().talkKind == 18 && gd().talkRequest.talk == said) {
        input_.Post(WM_LBUTTONDOWN);
        input_.Post(WM_LBUTTONUP);
      }
      return gd().inputMode == MODE_EVENT && gd().inputCode == 4u;
    })) << "the guardian's event did not begin";
  }
}

}  // namespace
