// The loop pass: mouse messages into the mailbox, the keyboard map and its speed rule, the wheel,
// screenshots, minimising, and the frame's timers.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/dik.h"
#include "runtime_fixture.h"
#include "win32/window.h"

#include <SDL2/SDL_scancode.h>

namespace rttest {
namespace {

class LoopTest : public RuntimeTest {
 protected:
  void SetUp() override {
    Start();
    EnterWorld();
    ASSERT_TRUE(WriteGroundScene(engine(), dir_.File("ground.qve"), 1000.0f, 0.0f, false));
    view().m_Scene->childCount = 0;
    engine().Close(view().m_Scene);
    ASSERT_EQ(engine().Read(view().m_Scene, "ground.qve"), -1);
    ASSERT_EQ(view().m_Scene->childCount, 1);
    engine().m_CollisionChild = 0;
    QUORVEXANI_V20& hero = *view().m_Party[0];
    hero.pos = hero.prevPos = hero.target = D3DXVECTOR3(0, 0, 0);
    view().m_Fps = 60.0f;
  }
  // One pass with nothing fetched; the frame renders.
  void Pass() { ASSERT_TRUE(main_->LoopPass()); }
  // The pointer moves to a point and a frame sees it there.
  void PointAt(int x, int y) {
    input_.cursor = POINT{x, y};
    Pass();
  }
  // A stopped clock at which the next frame fires the 100-ms tick.
  void TickDueAtNextFrame() {
    clock_.SetAutoStep(0);
    main_->BeginGameLoop();
    clock_.Advance(101);
  }
  static float FlatDistance(D3DXVECTOR3 a, D3DXVECTOR3 b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
  }
};

TEST_F(LoopTest, HoldingWForOnePassSetsTheHeroTarget93UnitsAheadAndTheSpeedDecays) {
  qv::InjectKey(DIK_W, true);
  main_->ReadKeyboardControl();
  const QUORVEXANI_V20& hero = *view().m_Party[0];
  EXPECT_NEAR(FlatDistance(hero.target, hero.pos), 93.0f, 0.01f);
  EXPECT_EQ(gd().keyboardWalking, 1);
  EXPECT_EQ(view().m_WalkForward, 0.0f);  // the decay of the same pass (argument 0)
  // The speed is (70 - 60) / 93 within 0.05 .. 0.2.
  EXPECT_NEAR(hero.speed, 0.2f * 0 + 10.0f / 93.0f, 1e-4f);
  EXPECT_EQ(hero.target.y, 0.0f);  // on the ground
}

TEST_F(LoopTest, HoldingWAndQReachesMinus50OnTheSecondPass) {
  qv::InjectKey(DIK_W, true);
  qv::InjectKey(DIK_Q, true);
  main_->ReadKeyboardControl();
  EXPECT_NEAR(view().m_WalkForward, -9.3f, 1e-4f);
  EXPECT_EQ(gd().inputMode, MODE_ACTION);
  EXPECT_EQ(gd().inputCode, kKeyActionCode);
  EXPECT_EQ(gd().inputArg, 0x10u);
  main_->ReadKeyboardControl();
  EXPECT_EQ(view().m_WalkForward, -50.0f);
}

TEST_F(LoopTest, WalkingOffTheGroundHalvesTheSpeedsAndKeepsTheTarget) {
  QUORVEXANI_V20& hero = *view().m_Party[0];
  hero.pos = hero.prevPos = hero.target = D3DXVECTOR3(5000, 0, 5000);
  qv::InjectKey(DIK_W, true);
  qv::InjectKey(DIK_Q, true);
  main_->ReadKeyboardControl();
  EXPECT_NEAR(view().m_WalkForward, -9.3f * 0.5f, 1e-4f);
  EXPECT_EQ(hero.target, D3DXVECTOR3(5000, 0, 5000));
}

TEST_F(LoopTest, KeyTable) {
  struct Case {
    std::vector<BYTE> keys;
    uint32_t mode, code, arg;
  };
  const Case cases[] = {
      {{DIK_RETURN}, MODE_ACTION, 4096, 0x1000},
      {{DIK_ESCAPE}, MODE_ACTION, 4096, 0x2000},
      {{DIK_SUBTRACT, DIK_ADD}, MODE_ACTION, 4096, 0x300},
      {{DIK_DIVIDE}, MODE_REQUEST, 24, 0x400},
      {{DIK_MULTIPLY}, MODE_REQUEST, 25, 0x400},
      // Divide sets the argument outright; Q after it adds its bit and takes mode and code.
      {{DIK_DIVIDE, DIK_Q}, MODE_ACTION, 4096, 0x410},
      // Return before divide: divide drops its bit.
      {{DIK_RETURN, DIK_DIVIDE}, MODE_REQUEST, 24, 0x400},
      {{DIK_HOME, DIK_PRIOR, DIK_END, DIK_NEXT}, MODE_ACTION, 4096, 0xF0},
  };
  for (const Case& c : cases) {
    // Each case a press of its own: a frame with the keys up before it.
    qv::ClearInjectedKeys();
    Pass();
    EnterWorld();
    for (BYTE k : c.keys) qv::InjectKey(k, true);
    main_->ReadKeyboardControl();
    EXPECT_EQ(gd().inputMode, c.mode) << int(c.keys[0]);
    EXPECT_EQ(gd().inputCode, c.code) << int(c.keys[0]);
    EXPECT_EQ(gd().inputArg, c.arg) << int(c.keys[0]);
  }
}

TEST_F(LoopTest, OppositeKeysLeaveTheLaterKeysValue) {
  qv::InjectKey(DIK_A, true);
  qv::InjectKey(DIK_D, true);
  qv::InjectKey(DIK_Q, true);  // keeps the speeds from decaying
  main_->ReadKeyboardControl();
  // A: 0 -> 0.3 -> 9.3; D reverses: 9.3 x -0.2 = -1.86, grows to -57.66, held at -50.
  EXPECT_EQ(view().m_WalkSide, -50.0f);
}

// The keys as the game gets them: through the window layer's queue and keyboard, with the game's
// keyboard hook keeping every key from its windows.
class KeyTapTest : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); };
    wc.lpszClassName = "Key Taps";
    RegisterClassA(&wc);
    window_ = CreateWindowA("Key Taps", "", WS_OVERLAPPED, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    engine().InitHook(window_);
    view().m_Input = &SystemLoopInput();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    // F6 is up: a press left from before is taken by the first looks; a key that stays down fails
    // the case instead of holding it.
    for (int look = 0; look < 10 && GetAsyncKeyState(VK_F1 + 5) != 0; ++look) {
    }
    ASSERT_EQ(GetAsyncKeyState(VK_F1 + 5), 0) << "F6 stays down from before the case";
  }
  void TearDown() override {
    view().m_Input = &input_;
    engine().CloseHook();
    DestroyWindow(window_);
    LoopTest::TearDown();
  }
  void Key(SDL_Scancode key, bool down) { ASSERT_TRUE(qv::SimulateKey(qv::SdlWindowId(window_), key, down)); }
  // Loop passes until `frames` frames were drawn, a frame every `frameMs` on the clock; counts the
  // frames after which `acted` holds.
  int Frames(int frames, const std::function<bool()>& acted, int frameMs = 16) {
    int count = 0;
    for (int pass = 0; pass < 100 && frames > 0; ++pass) {
      const uint64_t before = main_->m_FrameCount;
      EXPECT_TRUE(main_->LoopPass());
      if (main_->m_FrameCount == before) continue;
      clock_.Advance(static_cast<uint64_t>(frameMs));
      --frames;
      count += acted() ? 1 : 0;
    }
    return count;
  }
  // What each kind of reader does with its key, frame by frame.
  struct Reader {
    const char* name;
    SDL_Scancode key;
    std::function<bool(KeyTapTest&)> acted;  // the frame just drawn acted on the key
    bool oncePerPress;  // acts once a press (else in every frame while the key is down)
  };
  static std::vector<Reader> Readers() {
    auto posted = [](uint32_t bit) {
      return [bit](KeyTapTest& t) { return t.gd().inputCode == kKeyActionCode && (t.gd().inputArg & bit) != 0; };
    };
    return {
        {"F6", SDL_SCANCODE_F6, [](KeyTapTest& t) { return t.Changed(t.gd().shotNumber, t.shots_); }, true},
        {"the minimap key", SDL_SCANCODE_KP_DIVIDE,
         [](KeyTapTest& t) { return t.Changed(static_cast<int>(t.gd().minimapRange), t.range_); }, true},
        {"the other minimap key", SDL_SCANCODE_KP_MULTIPLY,
         [](KeyTapTest& t) { return t.Changed(static_cast<int>(t.gd().minimapRange), t.range_); }, true},
        {"Esc", SDL_SCANCODE_ESCAPE, posted(0x2000), true},
        {"Enter", SDL_SCANCODE_RETURN, posted(0x1000), true},
        {"a walking key", SDL_SCANCODE_W, [](KeyTapTest& t) { return t.gd().keyboardWalking == 1; }, false},
        {"a camera key", SDL_SCANCODE_Q, posted(0x10), false},
        {"a zoom key", SDL_SCANCODE_KP_MINUS, posted(0x100), false},
        // The arrows move the camera by the mailbox's arrow flags (and walk the hero).
        {"an arrow", SDL_SCANCODE_UP,
         [](KeyTapTest& t) { return t.gd().inputCode != kKeyActionCode && (t.gd().inputFlags & 0x10) != 0; }, false},
    };
  }
  bool Changed(int now, int& last) {
    const bool changed = now != last;
    last = now;
    return changed;
  }
  void Begin() {
    EnterWorld();
    gd().minimapRange = 400.0f;  // room to step either way
    shots_ = gd().shotNumber;
    range_ = static_cast<int>(gd().minimapRange);
    Frames(3, [] { return false; });
  }
  HWND window_ = nullptr;
  int shots_ = 0, range_ = 0;
};

TEST_F(KeyTapTest, AKeyTappedBetweenTwoFramesIsTakenOnceByEachReader) {
  ASSERT_NE(engine().m_KeyHook, nullptr);
  clock_.SetAutoStep(0);
  for (const Reader& r : Readers()) {
    SCOPED_TRACE(r.name);
    Begin();
    Key(r.key, true);
    Key(r.key, false);
    EXPECT_EQ(Frames(8, [&] { return r.acted(*this); }), 1);
  }
}

// A person's tap lasts some tens of milliseconds, a quick one (xdotool's) a few: at 60 frames a
// second and at 10, frames are drawn between its press and its release. A key acted on once a
// press acts once all the same; one acted on while held acts in the frames it was down.
TEST_F(KeyTapTest, AKeyTappedAcrossFramesActsOnceAPressAtAnyFrameRate) {
  clock_.SetAutoStep(0);
  for (int frameMs : {16, 100, 200}) {
    for (int downFrames = 1; (downFrames + 1) * frameMs < static_cast<int>(GameView::kClickRepeatDelayMs);
         ++downFrames) {
      for (const Reader& r : Readers()) {
        SCOPED_TRACE(std::string(r.name) + ", a frame every " + std::to_string(frameMs) + " ms, down for " +
                     std::to_string(downFrames) + " frames");
        Begin();
        Key(r.key, true);
        int acted = Frames(downFrames, [&] { return r.acted(*this); }, frameMs);
        Key(r.key, false);
        acted += Frames(6, [&] { return r.acted(*this); }, frameMs);
        if (r.oncePerPress) {
          EXPECT_EQ(acted, 1);
        } else {
          EXPECT_GE(acted, downFrames);
          EXPECT_LE(acted, downFrames + 1);
        }
      }
    }
  }
}

// A busy machine: the loop takes a quick tap's release only after a frame longer than the tap, and
// a message that came before the release (a paint, the pointer's move) is taken first. The key is
// let go all the same, though the keyboard the loop has taken shows it down: it does not act again
// as a key held on.
TEST_F(KeyTapTest, AQuickTapWhoseReleaseTheBusyLoopTakesLateActsOnce) {
  clock_.SetAutoStep(0);
  for (const Reader& r : Readers()) {
    if (!r.oncePerPress) continue;
    SCOPED_TRACE(r.name);
    Begin();
    Key(r.key, true);
    int acted = Frames(1, [&] { return r.acted(*this); }, 200);
    // The frame was slow: the tap's release came during it, after a message for the window.
    PostMessageA(window_, WM_USER + 7, 0, 0);
    Key(r.key, false);
    clock_.Advance(GameView::kClickRepeatDelayMs);
    acted += Frames(4, [&] { return r.acted(*this); }, 200);
    EXPECT_EQ(acted, 1);
  }
}

// Held on past a tap, a key acted on once a press acts again in every frame while it is held (F6
// at every pass), as the keyboard map posts a held key's request at every pass; let go, it stops.
TEST_F(KeyTapTest, AKeyHeldOnActsWhileHeldAndStopsWhenLetGo) {
  clock_.SetAutoStep(0);
  for (const Reader& r : Readers()) {
    SCOPED_TRACE(r.name);
    Begin();
    Key(r.key, true);
    EXPECT_EQ(Frames(5, [&] { return r.acted(*this); }), r.oncePerPress ? 1 : 5);
    clock_.Advance(GameView::kClickRepeatDelayMs);
    EXPECT_EQ(Frames(5, [&] { return r.acted(*this); }), 5);
    Key(r.key, false);
    EXPECT_EQ(Frames(6, [&] { return r.acted(*this); }), 0) << "the key acts after it was let go";
  }
}

TEST_F(LoopTest, NoKeyboardMapDuringAnEventOrOnTheTitle) {
  qv::InjectKey(DIK_RETURN, true);
  gd().inputMode = MODE_EVENT;
  main_->ReadKeyboardControl();
  EXPECT_EQ(gd().inputCode, 0u);
  EnterWorld();
  gd().sessionFlag = 1;
  gd().screen = 1;
  main_->ReadKeyboardControl();
  EXPECT_EQ(gd().inputMode, MODE_IDLE);
}

TEST_F(LoopTest, APressIsAppliedOnceAndHeldForTwoFramesBeforeTheNextMessage) {
  PointAt(120, 80);
  // The first frame after the press is one of the 100-ms tick (see the tests below).
  TickDueAtNextFrame();
  // A quick click: press and release waiting together, as a touchpad tap or a fast mouse gives.
  input_.Post(WM_LBUTTONDOWN);
  input_.Post(WM_LBUTTONUP);
  const uint64_t frames = main_->m_FrameCount;
  Pass();
  EXPECT_EQ(gd().inputMode, MODE_ACTION);
  EXPECT_EQ(gd().inputFlags & 0x100, 0x100u);
  EXPECT_EQ(view().m_LeftDown, 1);
  EXPECT_EQ(view().m_LeftDownPos.x, 120);
  // The release waits: two frames see the button down (the frame that posts a request from it and
  // the one that carries it out), though the release is already waiting.
  gd().inputMode = MODE_IDLE;
  gd().inputFlags = 0;  // a screen took the click
  Pass();
  Pass();
  EXPECT_EQ(main_->m_FrameCount, frames + 2);
  EXPECT_EQ(input_.queue.size(), 1u);
  // The press is not applied again on the passes that fetched nothing.
  EXPECT_EQ(gd().inputFlags & 0x100, 0u);
  EXPECT_EQ(view().m_LeftDown, 1);
  Pass();
  EXPECT_TRUE(input_.queue.empty());
  EXPECT_EQ(view().m_LeftDown, 0);
  // The release is seen by a frame of its own too.
  Pass();
  EXPECT_EQ(main_->m_FrameCount, frames + 3);
}

TEST_F(LoopTest, AQuickClickReachesTheFrameThatActsOnIt) {
  // A walk request made by the frame that saw the press is carried out by the next one, before the
  // release of a tap is taken.
  PointAt(120, 80);
  TickDueAtNextFrame();
  input_.Post(WM_LBUTTONDOWN);
  input_.Post(WM_LBUTTONUP);
  std::vector<uint32_t> flagsSeen;
  for (int i = 0; i < 5; ++i) {
    const uint64_t before = main_->m_FrameCount;
    Pass();
    if (main_->m_FrameCount != before) flagsSeen.push_back(gd().inputFlags & 0x100);
  }
  ASSERT_GE(flagsSeen.size(), 2u);
  EXPECT_EQ(flagsSeen[0], 0x100u);
  EXPECT_EQ(view().m_LeftDown, 0);
}

TEST_F(LoopTest, AQuickClickWaitsForTheHundredMillisecondTick) {
  // The menu and save screens' buttons act on the frames of the 100-ms tick only: a tap between two
  // ticks keeps its release waiting until a frame of the tick has seen the press.
  input_.cursor = POINT{120, 80};
  TickDueAtNextFrame();
  Pass();
  ASSERT_EQ(gd().tickFlags[1], 1);
  input_.Post(WM_LBUTTONDOWN);
  input_.Post(WM_LBUTTONUP);
  Pass();  // the press
  int framesWithPress = 0;
  bool tickSawPress = false;
  for (int i = 0; i < 12 && view().m_LeftDown == 1; ++i) {
    clock_.Advance(16);
    const uint64_t before = main_->m_FrameCount;
    Pass();
    if (main_->m_FrameCount != before && view().m_LeftDown == 1) {
      ++framesWithPress;
      tickSawPress = tickSawPress || gd().tickFlags[1] != 0;
    }
  }
  EXPECT_TRUE(tickSawPress);
  EXPECT_EQ(framesWithPress, 7);  // 7 x 16 ms: the first frame more than 100 ms after the tick
  EXPECT_EQ(view().m_LeftDown, 0);
  EXPECT_TRUE(input_.queue.empty());
}

TEST_F(LoopTest, APressWhereThePointerJumpedWaitsForAFrameThatSeesItThere) {
  // A tap, or a pointer that jumps onto a button and presses at once: the hover the press acts on
  // is set by a frame, so one frame sees the pointer at its new place before the press is applied.
  PointAt(10, 10);
  input_.cursor = POINT{200, 150};
  input_.Post(WM_LBUTTONDOWN);
  const uint64_t frames = main_->m_FrameCount;
  Pass();
  EXPECT_EQ(view().m_LeftDown, 0);
  EXPECT_EQ(gd().inputFlags & 0x100, 0u);
  Pass();  // the frame at the new place
  EXPECT_EQ(main_->m_FrameCount, frames + 1);
  EXPECT_EQ(view().m_CursorPos.x, 200);
  EXPECT_EQ(view().m_LeftDown, 0);
  Pass();  // the press, once
  EXPECT_EQ(view().m_LeftDown, 1);
  EXPECT_EQ(view().m_LeftDownPos.x, 200);
  EXPECT_EQ(gd().inputFlags & 0x100, 0x100u);
  EXPECT_TRUE(input_.queue.empty());
}

TEST_F(LoopTest, KeyTransitionsEachGetAFrame) {
  input_.Post(WM_KEYDOWN, 'A');
  input_.Post(WM_KEYUP, 'A');
  const uint64_t frames = main_->m_FrameCount;
  Pass();  // the press
  Pass();  // its frame
  EXPECT_EQ(main_->m_FrameCount, frames + 1);
  EXPECT_EQ(input_.queue.size(), 1u);
  Pass();  // the release
  Pass();  // its frame
  EXPECT_EQ(main_->m_FrameCount, frames + 2);
  EXPECT_TRUE(input_.queue.empty());
}

TEST_F(LoopTest, AWaitAppliesReleasesAndDropsPresses) {
  // An event's wait holds the loop (the inn's rest, a staged talk): the release of the click that
  // started it clears the button; a press during the wait does not act after it.
  Pass();
  input_.Post(WM_LBUTTONDOWN);
  Pass();
  ASSERT_EQ(view().m_LeftDown, 1);
  gd().inputMode = MODE_EVENT;
  input_.Post(WM_LBUTTONUP);
  input_.Post(WM_MOUSEMOVE);
  input_.Post(WM_LBUTTONDOWN);
  view().EventBusyWait(50);
  EXPECT_TRUE(input_.queue.empty());
  EXPECT_EQ(view().m_LeftDown, 0);
  EXPECT_EQ(gd().inputFlags & 0x100, 0u);
  EXPECT_EQ(gd().inputMode, MODE_EVENT);
}

TEST_F(LoopTest, AReleaseThatNeverReachedTheLoopIsMadeGood) {
  // The button is up (a window over the view, a wait or a window manager's grab took its
  // release): the next frame ends the click, and the hover comes back.
  PointAt(120, 80);
  input_.Post(WM_LBUTTONDOWN);
  Pass();
  Pass();
  ASSERT_EQ(view().m_LeftDown, 1);
  ASSERT_EQ(gd().inputFlags & 0x100, 0x100u);
  Pass();
  EXPECT_EQ(view().m_LeftDown, 1) << "held: nothing is released";
  input_.held[VK_LBUTTON] = false;
  Pass();
  EXPECT_EQ(view().m_LeftDown, 0);
  EXPECT_EQ(gd().inputFlags & 0x100, 0u);
  EXPECT_NE(gd().inputMode, MODE_ACTION);
}

TEST_F(LoopTest, APressKeptForAFrameIsDroppedWhenAWaitTakesItsRelease) {
  // A tap where no frame saw the pointer waits for one; a wait in that frame takes its release:
  // the click was made during the wait and is dropped, not applied after its release.
  PointAt(10, 10);
  input_.cursor = POINT{200, 150};
  input_.Post(WM_LBUTTONDOWN);
  Pass();  // kept for a frame
  ASSERT_TRUE(main_->m_PressWaiting);
  input_.Post(WM_LBUTTONUP);
  view().EventBusyWait(20);
  EXPECT_FALSE(main_->m_PressWaiting);
  for (int i = 0; i < 4; ++i) Pass();
  EXPECT_EQ(view().m_LeftDown, 0);
  EXPECT_EQ(gd().inputFlags & 0x100, 0u);
}

TEST_F(LoopTest, AnEscapeTapBetweenTwoPollsOfAWaitEndsIt) {
  // A movie or a sound asks at each poll whether to stop: a tap that came and went between two
  // polls stops it; a key held from before is read as it is held.
  EXPECT_FALSE(main_->PumpWaiting());
  input_.Post(WM_KEYDOWN, VK_ESCAPE);
  input_.Post(WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(3u << 30));
  EXPECT_TRUE(main_->PumpWaiting());
  EXPECT_FALSE(main_->PumpWaiting()) << "one tap stops one wait";
  input_.Post(WM_KEYDOWN, VK_ESCAPE, static_cast<LPARAM>(1u << 30));  // the key's repeat, not a tap
  EXPECT_FALSE(main_->PumpWaiting());
  input_.held[VK_ESCAPE] = true;
  EXPECT_TRUE(main_->PumpWaiting());
}

TEST_F(LoopTest, AQuitRequestEndsAWaitAtOnce) {
  RequestQuit();
  const DWORD start = GetTickCount();
  view().EventBusyWait(5000);
  qv::BusyWait(5000);
  EXPECT_LT(GetTickCount() - start, 100u);
  EXPECT_FALSE(main_->LoopPass());
}

TEST_F(LoopTest, MouseLockKeepsPressesFromTheMailbox) {
  gd().mouseLock = 1;
  input_.Post(WM_LBUTTONDOWN);
  input_.Post(WM_RBUTTONDOWN);
  Pass();
  Pass();
  EXPECT_EQ(gd().inputFlags & 0x300, 0u);
  EXPECT_EQ(view().m_LeftDown, 0);
  EXPECT_EQ(view().m_RightDown, 0);
}

TEST_F(LoopTest, ButtonReleaseRulesByMode) {
  // A request under a hover keeps its mode; an event keeps mode and code and loses the flags.
  gd().inputMode = MODE_REQUEST;
  gd().inputCode = 102;
  gd().hoverScreen = 1;
  gd().inputFlags = 0x100;
  input_.Post(WM_LBUTTONUP);
  Pass();
  EXPECT_EQ(gd().inputMode, MODE_REQUEST);
  EXPECT_EQ(gd().inputCode, 102u);
  main_->m_FramesDue = 0;  // the release's own frame is not what this looks at
  gd().inputMode = MODE_EVENT;
  gd().inputCode = 7;
  gd().inputFlags = 0x200;
  input_.Post(WM_RBUTTONUP);
  Pass();
  EXPECT_EQ(gd().inputMode, MODE_EVENT);
  EXPECT_EQ(gd().inputCode, 7u);
  EXPECT_EQ(gd().inputFlags, 0u);
}

TEST_F(LoopTest, MinimisedWindowRendersNoFramesUntilRestored) {
  Pass();
  const uint64_t before = main_->m_FrameCount;
  EXPECT_EQ(before, 1u);
  input_.Post(WM_SIZE, SIZE_MINIMIZED);
  Pass();
  EXPECT_EQ(main_->m_Active, 0);
  for (int i = 0; i < 5; ++i) Pass();
  EXPECT_EQ(main_->m_FrameCount, before);
  input_.Post(WM_SIZE, SIZE_RESTORED);
  Pass();
  EXPECT_EQ(main_->m_Active, 1);
  Pass();
  EXPECT_EQ(main_->m_FrameCount, before + 1);
}

TEST_F(LoopTest, SixteenMillisecondFramesFireThe33MsTimerEveryThirdFrame) {
  clock_.SetAutoStep(0);
  main_->BeginGameLoop();
  std::vector<int> fired;
  for (int frame = 1; frame <= 9; ++frame) {
    clock_.Advance(16);
    Pass();
    fired.push_back(gd().tickFlags[3]);
    EXPECT_EQ(engine().m_TimeFlag[3], gd().tickFlags[3]);
  }
  EXPECT_EQ(fired, (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

// F6 held for ten passes within a tap's time writes one picture, numbered on; held on past it, one
// at every pass.
TEST_F(LoopTest, F6HeldForTenPassesWritesOneScreenshotNumberedOnAndHeldOnOneAPass) {
  clock_.SetAutoStep(0);
  gd().shotNumber = 4;
  input_.held[VK_F1 + 5] = true;
  for (int i = 0; i < 10; ++i) {
    Pass();
    clock_.Advance(16);
  }
  EXPECT_EQ(gd().shotNumber, 5);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.File("Picture"))) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, (std::vector<std::string>{"5.jpg"}));
  input_.held[VK_F1 + 5] = false;
  Pass();
  input_.held[VK_F1 + 5] = true;
  Pass();
  EXPECT_EQ(gd().shotNumber, 6);
  clock_.Advance(GameView::kClickRepeatDelayMs);
  for (int i = 0; i < 3; ++i) Pass();
  EXPECT_EQ(gd().shotNumber, 9);
  input_.held[VK_F1 + 5] = false;
  Pass();
  Pass();
  EXPECT_EQ(gd().shotNumber, 9);
}

// An F6 picture that is not written is told as a save is: the picture named, and why (the data
// folder moved away, with the folder; a file where the picture folder goes). The game goes on, a
// data folder moved away is not made anew, and once it is back the next F6 writes its picture.
std::vector<std::string> g_told;
int TellBox(const char* text, const char* caption, UINT) {
  g_told.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

TEST_F(LoopTest, AnF6PictureThatIsNotWrittenIsToldAsASaveIs) {
  const std::string data = dir_.Path(), moved = data + "-moved";
  std::unique_ptr<qvtest::PermissionsBind> bind;
  struct Case {
    const char* name;
    std::function<void()> before, after;
    std::vector<std::string> told;  // empty: the picture is written and nothing is told
  } cases[] = {
      {"the data folder moved away", [&] { std::filesystem::rename(data, moved); },
       [&] {
         EXPECT_FALSE(std::filesystem::exists(data)) << "the data folder was made anew";
         std::filesystem::rename(moved, data);
       },
       {"拍照失敗", "Picture/1.jpg", data, "已不在原處"}},
      {"a file where the picture folder goes", [&] { fixture::WriteText(dir_.File("Picture"), "a file"); },
       [&] { std::filesystem::remove(dir_.File("Picture")); }, {"拍照失敗", "Picture/2.jpg", "無法建立"}},
      {"the picture written", [] {}, [] {}, {}},
      // Read-only: the reason told is the one of the call that failed (making the picture folder,
      // writing into it), not what a later call found.
      {"the data folder read-only",
       [&] {
         std::filesystem::remove_all(dir_.File("Picture"));
         ASSERT_EQ(::chmod(data.c_str(), 0555), 0);
         bind = std::make_unique<qvtest::PermissionsBind>();
       },
       [&] {
         bind.reset();
         ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
         EXPECT_FALSE(std::filesystem::exists(dir_.File("Picture")));
       },
       {"拍照失敗", "Picture/4.jpg", "唯讀"}},
      {"the picture folder read-only",
       [&] {
         std::filesystem::create_directory(dir_.File("Picture"));
         ASSERT_EQ(::chmod(dir_.File("Picture").c_str(), 0555), 0);
         bind = std::make_unique<qvtest::PermissionsBind>();
       },
       [&] {
         bind.reset();
         ASSERT_EQ(::chmod(dir_.File("Picture").c_str(), 0755), 0);
         EXPECT_TRUE(std::filesystem::is_empty(dir_.File("Picture")));
       },
       {"拍照失敗", "Picture/5.jpg", "唯讀"}},
  };
  gd().shotNumber = 0;
  qv::MessageBoxHook old = qv::SetMessageBoxHook(TellBox);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_told.clear();
    const int screen = gd().screen;
    c.before();
    input_.held[VK_F1 + 5] = true;
    Pass();
    input_.held[VK_F1 + 5] = false;
    Pass();
    c.after();
    if (c.told.empty()) {
      EXPECT_TRUE(g_told.empty()) << g_told[0];
      EXPECT_TRUE(std::filesystem::is_regular_file(dir_.File("Picture/3.jpg")));
      continue;
    }
    ASSERT_EQ(g_told.size(), 1u);
    for (const std::string& s : c.told) EXPECT_NE(g_told[0].find(s), std::string::npos) << "no '" << s << "' in " << g_told[0];
    EXPECT_EQ(gd().screen, screen) << "the game goes on";
  }
  qv::SetMessageBoxHook(old);
}

// F6 never writes over a file: the picture takes the number after the highest picture of the folder
// (an earlier run's, or a play's before a new game or a load, which begin the play's count again)
// and after this play's last; names that are not "<number>.jpg" do not count; a name that a file
// takes while the picture is made passes the picture to the next number.
std::string g_appears;
void FileAppears(const std::string& path) {
  if (g_appears.empty() || path.size() < g_appears.size() ||
      path.compare(path.size() - g_appears.size(), g_appears.size(), g_appears) != 0) {
    return;
  }
  fixture::WriteText(path, "came meanwhile");
  g_appears.clear();
}

TEST_F(LoopTest, AnF6PictureTakesTheNumberAfterTheHighestAndReplacesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> there;  // the folder's files before F6
    int32_t shotNumber;              // this play's last picture
    std::string appears;             // a file that takes its name while the picture is made
    std::string written;
  } cases[] = {
      {"an empty folder", {}, 0, "", "1.jpg"},
      {"an earlier run's four", {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}, 0, "", "5.jpg"},
      {"gaps", {"2.jpg", "9.jpg"}, 0, "", "10.jpg"},
      {"this play's last above the folder's", {"2.jpg"}, 6, "", "7.jpg"},
      {"the folder's above this play's last", {"12.jpg"}, 6, "", "13.jpg"},
      {"other names",
       {"4.jpg", "a.jpg", "12a.jpg", "x13.jpg", "15.jpeg", "16.png", "17.jpg.bak", ".jpg", "1234567890.jpg"}, 0, "", "5.jpg"},
      {"the extension's letter case", {"8.JPG"}, 0, "", "9.jpg"},
      {"a name taken meanwhile", {"3.jpg"}, 0, "4.jpg", "5.jpg"},
  };
  GameView::s_OnPictureNamed = FileAppears;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_.File("Picture");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    for (const std::string& n : c.there) fixture::WriteText(folder + "/" + n, "earlier " + n);
    gd().shotNumber = c.shotNumber;
    g_appears = c.appears;
    s_messageBoxes = 0;
    view().SaveScreenshot();
    EXPECT_EQ(s_messageBoxes, 0) << "a failure was told";
    std::vector<std::string> expected = c.there;
    if (!c.appears.empty()) expected.push_back(c.appears);
    expected.push_back(c.written);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(qvtest::FolderEntries(folder), expected);
    for (const std::string& n : c.there) EXPECT_EQ(fixture::ReadText(folder + "/" + n), "earlier " + n);
    if (!c.appears.empty()) { EXPECT_EQ(fixture::ReadText(folder + "/" + c.appears), "came meanwhile"); }
    const std::string picture = fixture::ReadText(folder + "/" + c.written);
    EXPECT_EQ(picture.substr(0, 2), "\xFF\xD8") << "not a JPEG";
    EXPECT_EQ(gd().shotNumber, std::stoi(c.written));
  }
  GameView::s_OnPictureNamed = nullptr;
}

TEST_F(LoopTest, WheelScrollsListsWithinTheirLimits) {
  auto wheel = [&](int steps) {
    for (int i = 0; i < std::abs(steps); ++i) {
      input_.Post(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(steps > 0 ? -120 : 120) << 16));
      Pass();
    }
  };
  gd().screen = 6;  // items: layout 5, position in layoutState[0]
  gd().layouts[5].listLength = 10;
  wheel(8);
  EXPECT_EQ(gd().layouts[5].layoutState[0], 4);
  wheel(-9);
  EXPECT_EQ(gd().layouts[5].layoutState[0], 0);
  gd().screen = 13;  // save and load
  wheel(100);
  EXPECT_EQ(gd().layouts[12].layoutState[0], 96);
  // Flags held (a dialogue with the button down): nothing moves.
  gd().inputFlags = 0x100;
  wheel(-3);
  EXPECT_EQ(gd().layouts[12].layoutState[0], 96);
  gd().inputFlags = 0;
  gd().screen = 2;  // the walking panel asks for a zoom
  wheel(1);
  EXPECT_EQ(gd().inputMode, MODE_REQUEST);
  EXPECT_EQ(gd().inputCode, 23u);
}

// The wheel on the walking panel while an event runs (a person turns it while a talk is read) leaves
// the event its mailbox. Before, the zoom request took the mailbox over: the event was forgotten,
// the click that closed the talk advanced another BOX's commands, and what the event had still to
// do (the guardian's battle after his words) never came.
TEST_F(LoopTest, TheWheelDuringAnEventLeavesTheEventRunning) {
  gd().screen = 2;
  gd().inputMode = MODE_EVENT;
  gd().inputCode = 4;
  gd().talkKind = 18;  // the event waits on its talk
  for (int delta : {-120, 120}) {
    input_.Post(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(delta) << 16));
    Pass();
    EXPECT_EQ(gd().inputMode, MODE_EVENT);
    EXPECT_EQ(gd().inputCode, 4u);
  }
}

TEST_F(LoopTest, ToolCommandsWaitForNoEvent) {
  gd().inputMode = MODE_EVENT;
  gd().inputCode = 9;
  main_->OnCommand(IDM_SAVE_DAT);
  EXPECT_EQ(gd().inputMode, MODE_EVENT);
  EXPECT_EQ(gd().inputCode, 9u);
  gd().inputMode = MODE_REQUEST;
  gd().inputArg = 77;
  main_->OnCommand(IDM_LOAD_SET2);
  EXPECT_EQ(gd().inputMode, MODE_TOOL);
  EXPECT_EQ(gd().inputCode, static_cast<uint32_t>(TOOL_LOAD_SET2));
  EXPECT_EQ(gd().inputArg, 77u);
}

TEST_F(LoopTest, QuitRequestEndsTheLoopAndShutdownRunsTwiceSafely) {
  Pass();
  RequestQuit();
  EXPECT_FALSE(main_->LoopPass());
  EXPECT_EQ(gd().running, 0);
  // The main window's shutdown, then the framework's second one: nothing touches freed memory.
  main_->DestroyWindow();
  EXPECT_EQ(main_->m_GameData, nullptr);
  EXPECT_EQ(view().m_GameData, nullptr);
  main_->DestroyWindow();
  // The cursor shows as it did before start-up hid it.
  EXPECT_EQ(CursorCount(), cursorCountBefore_);
  main_.reset();
}

TEST_F(LoopTest, LostDeviceSkipsTheFrameAndTheLoopGoesOn) {
  qv::rec::SetCooperativeLevel(device(), D3DERR_DEVICENOTRESET);
  qv::rec::FailNext("Reset", D3DERR_INVALIDCALL, 10);
  const uint64_t before = main_->m_FrameCount;
  Pass();
  Pass();
  EXPECT_EQ(main_->m_FrameCount, before);
  qv::rec::ClearFailures();
  qv::rec::SetCooperativeLevel(device(), D3D_OK);
  Pass();
  EXPECT_EQ(main_->m_FrameCount, before + 1);
}

}  // namespace
}  // namespace rttest
