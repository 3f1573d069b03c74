// The game played from its title on the generated sample, on the OpenGL device under SDL's
// offscreen driver, with the fake clock and scripted clicks: the title scene runs, a new game
// enters the first scene, whose opening story event plays through its talks to its end. With
// QV_E2E_FRAMES naming a folder, a JPEG of the frame at each step is saved there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/party.h"
#include "fixtures/png_file.h"
#include "game/runtime/runtime_fixture.h"
#include "screens/screens.h"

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
    // The presented frame is not kept in the back buffer: the picture is drawn once more.
    if (gd().screen == SCREEN_TITLE) {
      view().RenderTitleFrame();
    } else {
      view().RenderScene();
      view().DrawOverlay();
    }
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
  // What the title menu's new game leaves behind (the movie and the fresh database read aside).
  void NewGame() {
    GAME_DATA& g = gd();
    view().ResetInteraction();
    g.sessionFlag = 1;
    g.screen = SCREEN_WALK;
    g.talkKind = 0;
    g.hoverScreen = 0;
    g.saveCount = 0;
    for (int i = 0; i < kMainEventCount; ++i) {
      g.mainEvents[i].state = 0;
      std::memset(g.mainEvents[i].subStates, 0, sizeof g.mainEvents[i].subStates);
      g.mainEvents[i].hintFlag = 0;
    }
    g.mainEvents[2].state = 1;
    for (int i = 0; i < 9; ++i) g.partyIds[i] = 0;
    g.partyIds[0] = 1;
    const int copies[9][2] = {{0, 1}, {4, 2}, {5, 3}, {1, 5}, {8, 6}, {2, 9}, {3, 11}, {6, 12}, {7, 14}};
    for (const auto& c : copies) CopyCharacterToParty(g, c[0], c[1]);
    g.money = 200;
    g.triggerLock = 0;
    g.curScene() = 0;
    view().SwitchScene(26, 1, 0, 1);
    g.eventControl = 2;
    engine().SetZBuffer(1);
  }
};

TEST_F(PlayTest, TitleThenNewGameThenTheOpeningEventPlaysToItsEnd) {
  // The title: its camera glides.
  ASSERT_EQ(gd().screen, SCREEN_TITLE);
  ASSERT_GT(view().m_Scene->keyCount, 0);
  Frame();
  const D3DXVECTOR3 first = engine().m_CameraEye;
  for (int i = 0; i < 25; ++i) Frame();
  EXPECT_NE(engine().m_CameraEye.x, first.x);
  Shot("01-title");

  // New game: the first scene at its entry, the hero alone with 200 money.
  NewGame();
  EXPECT_EQ(gd().curScene(), 26);
  EXPECT_GT(view().m_Scene->childCount, 0);
  EXPECT_EQ(gd().money, 200);
  Frame();
  Shot("02a-first-frame");

  // The opening story event: it starts by itself, shows its talks (each answered with a click)
  // and ends with main event 1 done and its story hint open.
  bool talked = false, ran = false;
  int frames = 0, talkFrames = 0;
  for (; frames < 1500; ++frames) {
    Frame();
    if (HasFatalFailure()) return;
    ran = ran || gd().inputMode == MODE_EVENT;
    if (gd().talkKind == 18) {
      // The picture once the opening's fade from black has passed.
      if (++talkFrames == 40) Shot("02-opening-talk");
      talked = true;
      if (frames % 20 == 0) gd().inputFlags = 0x100;
    }
    if (ran && gd().inputMode != MODE_EVENT && gd().mainEvents[1].state != 0) break;
  }
  Shot("03-after-opening");
  EXPECT_TRUE(ran);
  EXPECT_TRUE(talked);
  EXPECT_LT(frames, 1500) << "the opening event did not end";
  EXPECT_EQ(gd().mainEvents[1].state, 1);
  EXPECT_GT(CountOpenHintEvents(gd()), 0);
  EXPECT_EQ(gd().cinematicCounter, 0);
}

}  // namespace
