// The shared fixture of the play tests: the program started in-process on the OpenGL device
// under SDL's offscreen driver, in a folder that links the generated sample, with the fake clock
// and scripted input only (the cursor and the button messages, as a player gives them). With
// QV_E2E_FRAMES naming a folder, Shot() saves a JPEG and a PNG of the frame there.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "data/party.h"
#include "fixtures/png_file.h"
#include "game/runtime/runtime_fixture.h"
#include "screens/screens.h"
#include "data/save_game.h"
#include "win32/paths.h"

namespace playtest {

class PlayTest : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    for (const auto& entry : std::filesystem::directory_iterator(QV_SAMPLE_DIR)) {
      std::filesystem::create_symlink(entry.path(), std::filesystem::path(dir_.Path()) / entry.path().filename());
    }
    qv::SetDeviceBackend(Backend());
    Start(0);
    view().m_AfterBattleHud = [](void* self) { static_cast<PlayTest*>(self)->AfterBattleHud(); };
    view().m_AfterBattleHudContext = this;
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }
  // The device the program draws on: OpenGL here; a test that looks at no picture may play on the
  // recording device, which draws nothing and costs little.
  virtual qv::DeviceBackend Backend() const { return qv::DeviceBackend::OpenGL; }
  // One frame, 40 ms after the last.
  void Frame() {
    clock_.Advance(40);
    ASSERT_TRUE(main_->RenderFrame());
  }
  // The frame as a picture for a person to look at, when a folder is named.
  void Shot(const char* name) {
    const char* dir = std::getenv("QV_E2E_FRAMES");
    if (!dir || !std::filesystem::is_directory(dir)) return;
    // A battle frame is taken as the next frame draws it, once its HUD is on (drawing it again
    // would run the battle on).
    if (gd().battle.battleState >= 2) {
      pendingShot_ = name;
      return;
    }
    // The presented frame is not kept in the back buffer: the picture is drawn once more, with
    // no button held so that drawing it acts on nothing.
    const uint32_t flags = gd().inputFlags;
    gd().inputFlags = 0;
    if (gd().screen == SCREEN_TITLE) {
      view().RenderTitleFrame();
    } else {
      view().RenderScene();
      if (gd().screen < SCREEN_STATUS) view().DrawOverlay();
      // The shop is drawn by the event command that runs it; drawn with no button held it only
      // shows itself.
      const EVENT_BOX* box = BoxAt(gd(), gd().curScene(), static_cast<int>(gd().inputCode));
      if (gd().screen == SCREEN_SHOP && box && box->commands && box->curCommand < box->commandCount)
        view().RunShopScreen(CmdU8(box->commands[box->curCommand], 0));
    }
    gd().inputFlags = flags;
    SaveBackBuffer(dir, name);
  }
  void AfterBattleHud() {
    const char* dir = std::getenv("QV_E2E_FRAMES");
    if (pendingShot_.empty() || !dir) return;
    SaveBackBuffer(dir, pendingShot_.c_str());
    pendingShot_.clear();
  }
  std::string pendingShot_;
  void SaveBackBuffer(const char* dir, const char* name) {
    std::string path = std::string(dir) + "/" + name + ".jpg";
    engine().SaveJPEG(path.data(), 90);
    // And as PNG, read back from the device.
    IDirect3DSurface8* back = nullptr;
    if (device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != S_OK) return;
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    const int w = static_cast<int>(desc.Width), h = static_cast<int>(desc.Height);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    D3DLOCKED_RECT locked;
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == S_OK) {
      for (int y = 0; y < h; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (int x = 0; x < w; ++x) {
          uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
          p[0] = row[x * 4 + 2];
          p[1] = row[x * 4 + 1];
          p[2] = row[x * 4];
        }
      }
      back->UnlockRect();
      qvtest::WritePng(std::string(dir) + "/" + name + ".png", w, h, rgb);
    }
    back->Release();
  }
  // One pass of the game loop, 40 ms after the last: a pass takes one message, or draws a frame
  // when there is none.
  void Pass() {
    clock_.Advance(40);
    ASSERT_TRUE(main_->LoopPass());
  }
  // Passes until `n` frames were drawn (messages waiting are taken first).
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      while (!input_.queue.empty()) Pass();
      Pass();
    }
  }
  // The cursor moves to `p` and rests there a few frames (the hover follows it).
  void MoveTo(POINT p) {
    input_.cursor = p;
    input_.Post(WM_MOUSEMOVE);
    Frames(4);
  }
  // A left click at `p` as a player makes it: the cursor rests, the button goes down and is held
  // until the game answers (`done`; screens that act on their 100-ms tick need a few frames), at
  // most `frames` frames, then comes up. A press held longer repeats, as the game means it to.
  template <typename Done>
  bool Click(POINT p, Done done, int frames = 8) {
    MoveTo(p);
    input_.Post(WM_LBUTTONDOWN);
    bool answered = false;
    for (int i = 0; i < frames && !answered; ++i) {
      Frames(1);
      answered = done();
    }
    input_.Post(WM_LBUTTONUP);
    Frames(2);
    return answered;
  }
  // A click that should take the game to `screen`: one click does it.
  bool ClickTo(POINT p, int screen) {
    return Click(p, [&] { return gd().screen == screen; });
  }
  void RightClick(POINT p) {
    MoveTo(p);
    input_.Post(WM_RBUTTONDOWN);
    Frames(3);
    input_.Post(WM_RBUTTONUP);
    Frames(2);
  }
  // Inside a button of a screen's layout, a little in from its top left corner.
  POINT On(int layout, int button) {
    const RECT& r = gd().layouts[layout].buttons[button].screenRect;
    return POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
  }
  // The opening story event played to its end, every talk answered with a click.
  void PlayOpening() {
    bool talked = false, ran = false;
    int frames = 0, talkFrames = 0;
    for (; frames < 1500; ++frames) {
      Frames(1);
      if (HasFatalFailure()) return;
      ran = ran || gd().inputMode == MODE_EVENT;
      if (gd().talkKind == 18) {
        // The picture once the opening's fade from black has passed.
        if (++talkFrames == 40) Shot("02-opening-talk");
        talked = true;
        if (frames % 20 == 0) {
          input_.Post(WM_LBUTTONDOWN);
          Frames(1);
          input_.Post(WM_LBUTTONUP);
        }
      }
      if (ran && gd().inputMode != MODE_EVENT && gd().mainEvents[1].state != 0) break;
    }
    Shot("03-after-opening");
    EXPECT_TRUE(ran);
    EXPECT_TRUE(talked);
    EXPECT_LT(frames, 1500) << "the opening event did not end";
  }
  static bool IsFile(const std::string& windowsPath) {
    return std::filesystem::is_regular_file(qv::ResolvePath(windowsPath));
  }

  // A new game from the title menu, its opening story event played through: walking in scene 26.
  void NewGameAfterOpening() {
    ASSERT_EQ(gd().screen, SCREEN_TITLE);
    Frames(2);
    ASSERT_TRUE(ClickTo(On(0, 0), SCREEN_WALK));
    PlayOpening();
    if (HasFatalFailure()) return;
    ASSERT_EQ(gd().screen, SCREEN_WALK);
    ASSERT_NE(gd().inputMode, static_cast<uint32_t>(MODE_EVENT));
  }
  // Where a world point shows in the window: the middle of the window points whose pick ray (the
  // game's own, from the device's view and projection of the last frame) passes within `r` of it.
  // (-1, -1) when no point does.
  POINT ScreenOf(const D3DXVECTOR3& w, float r = 3.0f) {
    const RECT& v = view().m_ViewRect;
    long sx = 0, sy = 0, n = 0;
    for (int y = 2; y < v.bottom - v.top; y += 3) {
      for (int x = 2; x < v.right - v.left; x += 3) {
        engine().InitPick(x, y);
        if (!engine().Pick(w, r)) continue;
        sx += x;
        sy += y;
        ++n;
      }
    }
    if (n == 0) return POINT{-1, -1};
    return POINT{v.left + static_cast<LONG>(sx / n), v.top + static_cast<LONG>(sy / n)};
  }
  bool OnScreen(POINT p) {
    return p.x > 4 && p.y > 4 && p.x < view().m_ViewRect.right - 4 && p.y < view().m_ViewRect.bottom - 4;
  }
  static float Distance2D(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
  QUORVEXANI_V20& Hero() { return *view().m_Party[0]; }
  // A walk by a click on the ground at `to` (a point in view); true once the hero stands within
  // `near` of it. The click is made again from where the hero stopped, as a player would.
  bool WalkTo(const D3DXVECTOR3& to, float near = 12.0f, int tries = 3) {
    for (int t = 0; t < tries; ++t) {
      if (Distance2D(Hero().pos, to) < near) return true;
      const POINT p = ScreenOf(to);
      EXPECT_TRUE(OnScreen(p)) << "the point to walk to is out of view: " << p.x << "," << p.y;
      if (!OnScreen(p)) return false;
      Click(p, [&] { return Hero().speed > 0.0f; });
      for (int f = 0; f < 200 && Hero().speed > 0.0f; ++f) Frames(1);
      Frames(2);
    }
    return Distance2D(Hero().pos, to) < near;
  }
  // Plays a running story event to its end: each talk is answered with a click, a choice with a
  // click on its answer row `answer`. False when it did not end within `limit` frames.
  bool PlayEvent(int answer = 0, int limit = 1500, const char* talkShot = nullptr) {
    bool shot = false;
    for (int f = 0; f < limit; ++f) {
      Frames(1);
      if (HasFatalFailure()) return false;
      if (gd().talkKind == 19) {
        const POINT row = ChoiceRow(answer);
        MoveTo(row);
        if (talkShot && !shot) {
          Shot(talkShot);
          shot = true;
        }
        input_.Post(WM_LBUTTONDOWN);
        Frames(1);
        input_.Post(WM_LBUTTONUP);
        Frames(2);
      } else if (gd().talkKind == 18 && f % 12 == 0) {
        input_.Post(WM_LBUTTONDOWN);
        Frames(1);
        input_.Post(WM_LBUTTONUP);
      }
      if (gd().inputMode != MODE_EVENT && gd().talkKind == 0) return true;
    }
    return false;
  }
  // The middle of answer row `i` of a choice shown in a talk, placed as the talk draws it (in the
  // screens' 640 x 480 design units, scaled to the display).
  POINT ChoiceRow(int i) {
    const TALK_REQUEST& t = gd().talkRequest;
    const float sx = view().m_Scale[2], sy = view().m_Scale[3];
    const int hTable[4] = {75, 100, 125, 150};
    const int hPanel = static_cast<int>((t.choiceCount >= 0 && t.choiceCount < 4 ? hTable[t.choiceCount] : 150) * sy);
    int x = std::max(t.cursorX, 0), y = std::max(t.cursorY, 0);
    x = std::min(x, view().m_SetGame.width - static_cast<int>(256 * sx));
    y = std::min(y, view().m_SetGame.height - hPanel);
    return POINT{x + static_cast<int>(45 * sx), y + static_cast<int>((50 + 20 * i + 10) * sy)};
  }
  int ItemCount(int id) {
    int n = 0;
    for (int s = 0; s < kInventorySlots; ++s)
      if (gd().inventoryIds[s] == id) n += gd().inventoryQty[s];
    return n;
  }
  // Walks toward `to` by clicks on the ground, each on the farthest point of the straight way
  // that shows in the view, until `done` or the hero stands within `near` of it.
  template <typename Done>
  bool WalkToward(const D3DXVECTOR3& to, Done done, float near = 10.0f) {
    for (int step = 0; step < 12; ++step) {
      if (done()) return true;
      const D3DXVECTOR3 from = Hero().pos;
      const float length = Distance2D(from, to);
      if (length < near) return done();
      POINT p{-1, -1};
      for (float d = length; d > 8.0f && !OnScreen(p); d -= 10.0f) {
        const float t = d / length;
        p = ScreenOf(D3DXVECTOR3(from.x + (to.x - from.x) * t, 0.0f, from.z + (to.z - from.z) * t));
        if (p.y < view().m_ViewRect.bottom / 3) p = POINT{-1, -1};  // far and flat: walk nearer
      }
      if (!OnScreen(p)) return done();
      Click(p, [&] { return Hero().speed > 0.0f || done(); });
      for (int f = 0; f < 120 && Hero().speed > 0.0f && !done(); ++f) Frames(1);
    }
    return done();
  }
  // The party set at BOX `box` of `scene` (a way there not walked by the test), the frame drawn.
  void SetOff(int scene, int box) {
    gd().triggerLock = 0;
    view().SwitchScene(scene, box, 0, 1);
    ASSERT_EQ(gd().curScene(), scene);
    Frames(4);
  }
};

}  // namespace playtest
