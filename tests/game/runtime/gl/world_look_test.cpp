// The program's world frame on the OpenGL device, on the sample game's data (QV_SAMPLE_DIR): the
// party stands in the first scene of a new game and the frame shows the ground, the walls and the
// party. Set QV_SCENE_DUMP to a folder to keep the frame as a PPM picture to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>

#include "game/runtime/sample_gl_fixture.h"

namespace {

class WorldLookTest : public rttest::SampleGlTest {
 protected:
  // The state a new game leaves, the opening already seen: the hero on the village square, the
  // player walking; then a second of frames.
  void EnterVillage() {
    GameView& view = main_->View();
    GAME_DATA& gd = *main_->m_GameData;
    gd.sessionFlag = 0;
    gd.screen = 0;
    gd.keyboardControl = 1;
    gd.inputMode = MODE_IDLE;
    gd.partyIds[0] = 1;
    gd.playFlag = 1;
    gd.triggerLock = 0;
    gd.mainEvents[1].state = 1;
    view.SwitchScene(26, 1, 0, 1);
    ASSERT_EQ(gd.curScene(), 26);
    ASSERT_NE(view.m_Scene, nullptr);
    ASSERT_GT(view.m_Scene->childCount, 0);
    clock_.SetAutoStep(0);
    for (int i = 0; i < 30; ++i) {
      clock_.Advance(33);
      main_->RenderFrame();
    }
  }

};

TEST_F(WorldLookTest, FirstSceneShowsGroundWallsAndParty) {
  GameView& view = main_->View();
  EnterVillage();
  // Without a frame's presentation in between, the back buffer holds the world frame just drawn.
  view.RenderScene();
  const Frame f = ReadBack("sample-scene026");
  ASSERT_GT(f.width, 0);

  // A drawn world: many colours, no half of the frame left at the clear colour.
  EXPECT_GT(f.Colours(), 200u);
  EXPECT_LT(f.LargestColour(), f.width * f.height / 2);
  // The lower half (the ground in front of the camera) is not black.
  EXPECT_LT(f.DarkInLowerHalf(), f.width * f.height / 8);
  // The bottom rows are the grass in front of the party.
  int green = 0;
  for (int x = 0; x < f.width; ++x) {
    const DWORD c = f.At(x, f.height - 2);
    green += ((c >> 8) & 0xFF) > ((c >> 16) & 0xFF) + 20 && ((c >> 8) & 0xFF) > (c & 0xFF) + 20 ? 1 : 0;
  }
  EXPECT_GT(green, f.width * 3 / 4);

  // The hero alone, with the same camera: a figure of some size around the middle of the view,
  // head to feet (every part of it drawn at the key the walk has reached).
  QUORVEX& e = view.m_Engine;
  e.Clear(7, 0);
  ASSERT_GT(view.m_Party[0]->model->curKey, 0);
  e.RenderMan(view.m_Party[0], 0, 0);
  const Frame hero = ReadBack("sample-hero");
  int lit = 0, top = f.height, bottom = -1, left = f.width, right = -1;
  for (int y = 0; y < hero.height; ++y)
    for (int x = 0; x < hero.width; ++x) {
      if (hero.At(x, y) == 0) continue;
      ++lit;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  EXPECT_GT(lit, 1000);
  EXPECT_LT(left, hero.width / 2);
  EXPECT_GT(right, hero.width / 2);
  EXPECT_GT(bottom - top, 50);
}

}  // namespace

namespace {

// A click on the ground sends the hero there: the pick ray through the cursor meets the scene's
// collision layer in front of the camera.
TEST_F(WorldLookTest, ClickOnTheGroundSendsTheHeroThere) {
  EnterVillage();
  GameView& view = main_->View();
  QUORVEX& e = view.m_Engine;
  QUORVEXANI_V20& hero = *view.m_Party[0];
  const D3DXVECTOR3 start = hero.pos;
  // Below the middle of the view: ground between the camera (south of the hero) and the hero.
  const POINT at{view.m_ViewRect.right / 2, view.m_ViewRect.bottom * 3 / 4};
  view.m_CursorPos = at;
  e.InitPick(at.x, at.y);
  view.ClickToMove(0);
  EXPECT_NEAR(hero.target.y, 0.0f, 1.0f);
  EXPECT_LT(hero.target.z, start.z - 5.0f);
  EXPECT_NEAR(hero.target.x, start.x, 5.0f);
  EXPECT_GT(hero.speed, 0.0f);
  // The hero walks toward it over the next frames.
  for (int i = 0; i < 20; ++i) {
    clock_.Advance(33);
    main_->RenderFrame();
  }
  EXPECT_LT(hero.pos.z, start.z - 2.0f);
}

}  // namespace
