// The game played from its title on the generated sample, on the OpenGL device under SDL's
// offscreen driver, with the fake clock and scripted input only (the cursor and button messages,
// as a player gives them): new game from the title menu, the opening story event played through
// its talks, a walk by a click on the ground, the menu from the walking panel, a save into the
// first slot from the system screen, then a change and the load of that slot. With QV_E2E_FRAMES
// naming a folder, a JPEG and a PNG of the frame at each step are saved there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/party.h"
#include "fixtures/png_file.h"
#include "game/runtime/runtime_fixture.h"
#include "screens/screens.h"
#include "data/save_game.h"
#include "win32/paths.h"

namespace {

class PlayTest : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    for (const auto& entry : std::filesystem::directory_iterator(QV_SAMPLE_DIR)) {
      std::filesystem::create_symlink(entry.path(), std::filesystem::path(dir_.Path()) / entry.path().filename());
    }
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    Start(0);
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }
  // One frame, 40 ms after the last.
  void Frame() {
    clock_.Advance(40);
    ASSERT_TRUE(main_->RenderFrame());
  }
  // The frame as a picture for a person to look at, when a folder is named.
  void Shot(const char* name) {
    const char* dir = std::getenv("QV_E2E_FRAMES");
    if (!dir || !std::filesystem::is_directory(dir)) return;
    // The presented frame is not kept in the back buffer: the picture is drawn once more, with
    // no button held so that drawing it acts on nothing.
    const uint32_t flags = gd().inputFlags;
    gd().inputFlags = 0;
    if (gd().screen == SCREEN_TITLE) {
      view().RenderTitleFrame();
    } else {
      view().RenderScene();
      if (gd().screen < SCREEN_STATUS) view().DrawOverlay();
    }
    gd().inputFlags = flags;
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
  // A click that should take the game to `screen`. The screens learn what lies under the cursor
  // only while the mailbox is empty, and the hover answer leaves its code behind until the next
  // release: after the cursor moves off a button just used, the first press only empties the
  // mailbox and a second one acts, as a player would press again.
  bool ClickTo(POINT p, int screen) {
    auto there = [&] { return gd().screen == screen; };
    return Click(p, there) || Click(p, there);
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
};

TEST_F(PlayTest, NewGameWalkSaveAndLoadFromTheTitle) {
  // The title: its camera glides.
  ASSERT_EQ(gd().screen, SCREEN_TITLE);
  ASSERT_GT(view().m_Scene->keyCount, 0);
  Frames(1);
  const D3DXVECTOR3 first = engine().m_CameraEye;
  Frames(25);
  EXPECT_NE(engine().m_CameraEye.x, first.x);
  Shot("01-title");

  // New game, the first button of the title menu: the first scene at its entry, the hero alone
  // with 200 money, the nine party records from their templates, the opening event running.
  EXPECT_TRUE(ClickTo(On(0, 0), SCREEN_WALK));
  ASSERT_EQ(gd().screen, SCREEN_WALK);
  EXPECT_EQ(gd().sessionFlag, 1);
  EXPECT_EQ(gd().curScene(), 26);
  EXPECT_GT(view().m_Scene->childCount, 0);
  EXPECT_EQ(gd().money, 200);
  EXPECT_EQ(gd().partyIds[0], 1);
  EXPECT_EQ(gd().partyIds[1] | gd().partyIds[2] | gd().partyIds[3], 0);
  EXPECT_EQ(gd().mainEvents[2].state, 1);
  Shot("02a-first-frame");

  // The opening story event: it starts by itself, shows its talks and ends with main event 1
  // done and its story hint open.
  PlayOpening();
  if (HasFatalFailure()) return;
  EXPECT_EQ(gd().mainEvents[1].state, 1);
  EXPECT_GT(CountOpenHintEvents(gd()), 0);
  EXPECT_EQ(gd().cinematicCounter, 0);
  ASSERT_EQ(gd().screen, SCREEN_WALK);

  // Walking: a click on the ground below the middle of the view (between the camera and the
  // hero) sends the hero there.
  QUORVEXANI_V20& hero = *view().m_Party[0];
  const D3DXVECTOR3 start = hero.pos;
  auto distance = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
  };
  const float toCamera = distance(start, engine().m_CameraEye);
  EXPECT_TRUE(Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 3 / 4}, [&] { return hero.speed > 0.0f; }));
  const D3DXVECTOR3 target = hero.target;
  EXPECT_GT(distance(start, target), 5.0f) << "the click picked no ground in front of the hero";
  EXPECT_LT(distance(target, engine().m_CameraEye), toCamera) << "the ground picked lies behind the hero";
  Frames(20);
  EXPECT_LT(distance(hero.pos, target), distance(start, target) - 2.0f) << "the hero did not walk to the click";
  Shot("04-walked");

  // The menu, from the walking panel's menu spot: the status screen.
  const float sx = view().m_Scale[0], sy = view().m_Scale[1];
  const POINT menuSpot{view().m_SetGame.width - static_cast<int>(138.0f * sx), static_cast<int>(114.0f * sy)};
  MoveTo(menuSpot);
  EXPECT_EQ(gd().hoverScreen, SCREEN_WALK);
  EXPECT_EQ(gd().hoverButton, 0);
  ASSERT_TRUE(ClickTo(menuSpot, SCREEN_STATUS));
  Shot("05-status");

  // Its system tab, then save, then the first slot's row.
  ASSERT_TRUE(ClickTo(On(4, 4), SCREEN_SYSTEM));
  Shot("06-system");
  ASSERT_TRUE(ClickTo(On(8, 8), SCREEN_SAVELOAD));
  EXPECT_EQ(gd().layouts[12].selected, 0) << "the save/load screen opened to save";
  Shot("07-save-screen");
  EXPECT_FALSE(IsFile(SavePath(gd(), 0)));
  EXPECT_TRUE(Click(On(12, 10), [&] { return IsFile(SavePath(gd(), 0)) || gd().choiceKind != 0; }));
  // Saving over a used slot asks first (not here: the slot was empty); the answer is yes.
  if (gd().choiceKind == 4) {
    Shot("07b-overwrite-question");
    Click(On(13, 1), [&] { return gd().choiceKind == 0; });
    EXPECT_EQ(gd().choiceKind, 0);
    EXPECT_EQ(gd().screen, SCREEN_SAVELOAD);
  }
  EXPECT_TRUE(IsFile(SavePath(gd(), 0))) << SavePath(gd(), 0);
  // With its picture: the row shows the save only when both files are there.
  EXPECT_TRUE(IsFile(SaveThumbnailPath(gd(), 0))) << SaveThumbnailPath(gd(), 0);
  Frames(2);
  Shot("08-saved");
  EXPECT_EQ(ReadSaveHeader(gd(), 0).money, 200);
  EXPECT_EQ(ReadSaveHeader(gd(), 0).curScene, 26);

  // Back: to the system screen, then out of the menu to walking.
  ASSERT_TRUE(ClickTo(On(12, 2), SCREEN_SYSTEM));
  RightClick(POINT{4, 4});
  ASSERT_EQ(gd().screen, SCREEN_WALK);

  // The purse changes, the party is elsewhere (another scene, as an exit leads there) and the
  // hero walks on; loading slot 1 brings back what was saved, in its own scene.
  // The scene model shown, by its name and its children's names.
  auto shape = [&] {
    const QUORVEXOBJ_V20& m = *view().m_Scene;
    std::string out(m.name, strnlen(m.name, sizeof m.name));
    for (int c = 0; c < m.childCount; ++c) out += "|" + std::string(m.children[c].name, strnlen(m.children[c].name, sizeof m.children[c].name));
    return out;
  };
  const std::string firstScene = shape();
  gd().money = 77;
  view().SwitchScene(27, 0, 0, 1);
  ASSERT_EQ(gd().curScene(), 27);
  ASSERT_NE(shape(), firstScene) << "pick a scene that differs from the first";
  Frames(2);
  Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 3 / 4}, [&] { return hero.speed > 0.0f; });
  Frames(20);
  ASSERT_TRUE(ClickTo(menuSpot, SCREEN_STATUS));
  ASSERT_TRUE(ClickTo(On(4, 4), SCREEN_SYSTEM));
  ASSERT_TRUE(ClickTo(On(8, 9), SCREEN_SAVELOAD));
  EXPECT_EQ(gd().layouts[12].selected, 1) << "the save/load screen opened to load";
  Shot("09-load-screen");
  EXPECT_TRUE(Click(On(12, 10), [&] { return gd().money != 77; }));
  Frames(4);
  Shot("10-loaded");
  EXPECT_EQ(gd().money, 200);
  EXPECT_EQ(gd().curScene(), 26);
  EXPECT_EQ(shape(), firstScene) << "the first scene's model is shown again";
  EXPECT_EQ(gd().partyIds[0], 1);
  EXPECT_EQ(gd().mainEvents[1].state, 1);
  // The loaded game goes on walking at once: a click on the ground sends the hero again.
  ASSERT_EQ(gd().screen, SCREEN_WALK);
  EXPECT_TRUE(Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 3 / 4},
                    [&] { return view().m_Party[0]->speed > 0.0f; }));
  Frames(10);
  Shot("11-walking-after-load");
}

}  // namespace
