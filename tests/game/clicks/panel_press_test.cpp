// A press belongs to what showed when it was made. The opening's lines end by themselves 3.5 s
// after they are typed and the letterbox then stays a moment before the event ends: a press the
// player makes as a line goes was meant for that line, and neither shows the next line whole nor,
// once the event is over, walks the hero to the ground under the pointer. Once the picture has
// shown the end for a second (and three frames), a click on the ground walks again. Played on the
// sample game's opening at several frame rates, with the fake clock.
#include <fstream>
#include <functional>

#include "data/debug_log.h"
#include "game/clicks/framed_play.h"
#include "win32/quit.h"

namespace {

constexpr int kFrameTimes[] = {16, 100, 600};

class PanelPress : public playtest::FramedPlayTest {
 protected:
  bool EventRuns() { return gd().inputMode == MODE_EVENT; }
  // The title's 新遊戲 clicked: the opening has begun.
  void StartOpening() {
    ASSERT_EQ(gd().screen, SCREEN_TITLE);
    Frames(2);
    ASSERT_TRUE(ClickTo(On(0, 0), SCREEN_WALK));
    ASSERT_TRUE(EventRuns());
  }
  // Somewhere on the ground ahead of the hero, in view.
  POINT Ground() {
    const D3DXVECTOR3 at = Hero().pos;
    const POINT p = ScreenOf(D3DXVECTOR3(at.x + 25.0f, 0.0f, at.z + 25.0f));
    EXPECT_TRUE(OnScreen(p)) << p.x << "," << p.y;
    return p;
  }
  // A person's quick click where the pointer has just come: it moves there and presses, and lets
  // go after `heldMs` of frames.
  void ClickAt(POINT p, int heldMs, int frameMs) {
    input_.cursor = p;
    input_.Post(WM_MOUSEMOVE);
    input_.Post(WM_LBUTTONDOWN);
    RunFor(heldMs, frameMs);
    input_.Post(WM_LBUTTONUP);
  }
  // The opening played with no click of its own until it ends. `asLineEnds` runs at the frame a
  // line has ended by itself while the event goes on.
  void PlayOpeningUnclicked(int frameMs, const std::function<void()>& asLineEnds = nullptr) {
    uint32_t shown = 0;
    for (int f = 0; f < 20000 && EventRuns(); ++f) {
      Step(frameMs);
      if (HasFatalFailure()) return;
      if (shown == 18 && gd().talkKind == 0 && EventRuns() && asLineEnds) asLineEnds();
      shown = gd().talkKind;
    }
    ASSERT_FALSE(EventRuns()) << "the opening did not end";
    ASSERT_NE(gd().mainEvents[1].state, 0);
  }
  // Each of the opening's lines clicked at `at` once it is typed, up to the last one, whose press
  // is let go at once or, with `holdLast`, held on. False when the last line was never shown typed.
  bool ClickLinesToTheLast(POINT at, int frameMs, bool holdLast) {
    for (int f = 0; f < 20000 && EventRuns(); ++f) {
      Step(frameMs);
      if (HasFatalFailure()) return false;
      if (gd().talkKind != 18) continue;
      const EVENT_BOX* box = BoxAt(gd(), gd().curScene(), gd().talkRequest.box);
      if (!box || box->textPos < box->textLength) continue;
      const bool last = gd().talkRequest.talk != 0;
      if (last && holdLast) {
        input_.cursor = at;
        input_.Post(WM_MOUSEMOVE);
        input_.Post(WM_LBUTTONDOWN);
        return true;
      }
      ClickAt(at, 0, frameMs);
      if (last) return true;
    }
    return false;
  }
  // The value of one field of the state line the program writes to its debug log when asked (as
  // SIGUSR1 asks), answered in the next frame; "" when the line has no such field.
  std::string StateField(const std::string& name, int frameMs) {
    qv::RequestState();
    Step(frameMs);
    std::ifstream f(DebugLogPath());
    std::string line, last;
    while (std::getline(f, line))
      if (line.rfind("state ", 0) == 0) last = line;
    const size_t at = last.find(" " + name + "=");
    if (at == std::string::npos) return std::string();
    const size_t from = at + name.size() + 2;
    return last.substr(from, last.find(' ', from) - from);
  }
  // After the event: frames for `ms`, true when the hero was sent anywhere or moved from `stood`.
  bool HeroWalks(int ms, int frameMs, const D3DXVECTOR3& stood, std::string* why) {
    bool walked = false;
    RunFor(ms, frameMs, [&] {
      if (WalkPosted() && !walked) {
        walked = true;
        *why = "a walk was posted (code " + std::to_string(gd().inputCode) + ")";
      }
    });
    if (!walked && Distance2D(Hero().pos, stood) > 0.5f) {
      walked = true;
      *why = "the hero moved " + std::to_string(Distance2D(Hero().pos, stood));
    }
    return walked;
  }
};

// The opening's last line ended by itself and the event with it; a click on the ground that comes
// just then (the player's click for the line) walks nobody. The same click once the end has shown
// for a second walks the hero.
TEST_F(PanelPress, AClickAsTheOpeningEndsByItselfWalksNobodyAndOneAfterTheSettleWalks) {
  for (int frameMs : kFrameTimes) {
    SCOPED_TRACE("a frame every " + std::to_string(frameMs) + " ms");
    main_.reset();
    Start(0);
    StartOpening();
    if (HasFatalFailure()) return;
    PlayOpeningUnclicked(frameMs);
    if (HasFatalFailure()) return;
    const D3DXVECTOR3 stood = Hero().pos;
    const POINT ground = Ground();
    ClickAt(ground, 0, frameMs);
    std::string why;
    EXPECT_FALSE(HeroWalks(2000, frameMs, stood, &why)) << "a click as the event ended: " << why;
    EXPECT_EQ(view().m_LeftOrigin, GameView::PressOrigin::Void);

    // Settled: the ground takes clicks again.
    RunFor(300, frameMs);
    ClickAt(ground, 150, frameMs);
    EXPECT_TRUE(HeroWalks(1500, frameMs, stood, &why)) << "a click on the ground after the settle did not walk";
    EXPECT_EQ(view().m_LeftOrigin, GameView::PressOrigin::World);
  }
}

// The state line says whether the picture still settles after the opening ended by itself: as
// long as it says so a click on the ground does nothing, and once it no longer does (a second and
// three frames on) a click walks the hero. A script that plays the game waits for that.
TEST_F(PanelPress, TheStateLineSaysWhileThePictureSettles) {
  for (int frameMs : kFrameTimes) {
    SCOPED_TRACE("a frame every " + std::to_string(frameMs) + " ms");
    main_.reset();
    Start(0);
    StartOpening();
    if (HasFatalFailure()) return;
    EXPECT_EQ(StateField("settling", frameMs), "0") << "while the opening runs";
    PlayOpeningUnclicked(frameMs);
    if (HasFatalFailure()) return;
    const DWORD ended = GetTickCount();
    EXPECT_EQ(StateField("settling", frameMs), "1") << "just after the opening ended by itself";
    EXPECT_EQ(view().PressOriginNow(), GameView::PressOrigin::Void);
    int frames = 1;
    while (StateField("settling", frameMs) == "1" && frames < 200) ++frames;
    EXPECT_EQ(StateField("settling", frameMs), "0") << "the settle did not end";
    EXPECT_GE(GetTickCount() - ended, 900u) << "the settle ended before a second had passed";
    EXPECT_GE(frames, 2) << "the settle ended before three frames";
    const D3DXVECTOR3 stood = Hero().pos;
    ClickAt(Ground(), 0, frameMs);
    std::string why;
    EXPECT_TRUE(HeroWalks(1500, frameMs, stood, &why)) << "a click once the line said the settle was over did not walk";
  }
}

// The press that ends the opening's last line, held on past the event's end and let go over the
// ground, walks nobody: it was the line's. The event ended by that click, not by itself, so the
// next click on the ground walks the hero at once.
TEST_F(PanelPress, ThePressThatEndsTheLastLineStaysWithItAndTheNextClickWalksAtOnce) {
  for (int frameMs : kFrameTimes) {
    SCOPED_TRACE("a frame every " + std::to_string(frameMs) + " ms");
    main_.reset();
    Start(0);
    StartOpening();
    if (HasFatalFailure()) return;
    const POINT below{view().m_SetGame.width / 2, view().m_SetGame.height * 3 / 4};
    // Each line is clicked once it is typed; the last one with the press under test, held on.
    const bool held = ClickLinesToTheLast(below, frameMs, true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(held) << "the last line was never shown typed";
    RunFor(600, frameMs);
    for (int f = 0; f < 2000 && EventRuns(); ++f) Step(frameMs);
    ASSERT_FALSE(EventRuns());
    const D3DXVECTOR3 stood = Hero().pos;
    input_.Post(WM_LBUTTONUP);
    std::string why;
    EXPECT_FALSE(HeroWalks(300, frameMs, stood, &why)) << "the press that ended the last line: " << why;

    ClickAt(Ground(), 150, frameMs);
    EXPECT_TRUE(HeroWalks(1500, frameMs, stood, &why)) << "a click on the ground after the opening did not walk";
  }
}

// The opening's last line clicked away: the letterbox stays a moment with no line, and a click
// the player makes on it then is the event's, also when the loop (a slow frame, a busy machine)
// takes it only after the frame that ended the event. It walks nobody; a click made once the world
// shows walks at once (the event was clicked away: there is no settle).
TEST_F(PanelPress, AClickOnTheLetterboxTakenAfterTheEventEndedWalksNobody) {
  for (int frameMs : kFrameTimes) {
    SCOPED_TRACE("a frame every " + std::to_string(frameMs) + " ms");
    main_.reset();
    Start(0);
    StartOpening();
    if (HasFatalFailure()) return;
    const POINT below{view().m_SetGame.width / 2, view().m_SetGame.height * 3 / 4};
    // Each line is clicked once it is typed, the last one too.
    const bool lastClicked = ClickLinesToTheLast(below, frameMs, false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(lastClicked) << "the last line was never shown typed";
    // The frames up to the one that shows the world; the press is made just before that one.
    DWORD madeAt = 0;
    for (int f = 0; f < 2000 && EventRuns(); ++f) {
      Step(frameMs);
      if (HasFatalFailure()) return;
      if (EventRuns()) madeAt = GetTickCount() - 1;
    }
    ASSERT_FALSE(EventRuns());
    ASSERT_NE(madeAt, 0u) << "the event ended with the line's click: no moment to press in";
    const D3DXVECTOR3 stood = Hero().pos;
    const POINT ground = Ground();
    input_.cursor = ground;
    input_.PostAt(madeAt, WM_LBUTTONDOWN);
    RunFor(150, frameMs);
    input_.Post(WM_LBUTTONUP);
    std::string why;
    EXPECT_FALSE(HeroWalks(1000, frameMs, stood, &why)) << "a click made on the letterbox: " << why;
    EXPECT_EQ(view().m_LeftOrigin, GameView::PressOrigin::Panel);

    ClickAt(ground, 150, frameMs);
    EXPECT_TRUE(HeroWalks(1500, frameMs, stood, &why)) << "a click on the ground after the opening did not walk";
    EXPECT_EQ(view().m_LeftOrigin, GameView::PressOrigin::World);
  }
}

}  // namespace
