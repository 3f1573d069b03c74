// The program's world frame on the OpenGL device, on the sample game's data (QV_SAMPLE_DIR): the
// party stands in the first scene of a new game and the frame shows the ground, the walls and the
// party. Set QV_SCENE_DUMP to a folder to keep the frame as a PPM picture to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "game/runtime/sample_gl_fixture.h"
#include "input/dik.h"

namespace {

class WorldLookTest : public rttest::SampleGlTest {
 protected:
  // The box around a scene's walls (a room's walls stand in pieces, each a child of that name).
  static std::pair<D3DXVECTOR3, D3DXVECTOR3> WallBounds(const QUORVEXOBJ_V20& model) {
    D3DXVECTOR3 lo(0, 0, 0), hi(0, 0, 0);
    bool first = true;
    for (int c = 0; c < model.childCount; ++c) {
      const CHILD_V20& child = model.children[c];
      if (std::string(child.name) != "walls") continue;
      lo = first ? child.boxMin : D3DXVECTOR3(std::min(lo.x, child.boxMin.x), std::min(lo.y, child.boxMin.y),
                                              std::min(lo.z, child.boxMin.z));
      hi = first ? child.boxMax : D3DXVECTOR3(std::max(hi.x, child.boxMax.x), std::max(hi.y, child.boxMax.y),
                                              std::max(hi.z, child.boxMax.z));
      first = false;
    }
    return {lo, hi};
  }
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

namespace {

// Arriving through any exit of the sample, a player sees the hero from within the scene's walls
// and can click where he can walk: seven tenths of the view or more is ground within a click's
// reach (130 units of the hero), and the hero stands in the middle of it.
TEST_F(WorldLookTest, EveryArrivalShowsTheHeroAndGroundWithinReach) {
  GameView& view = main_->View();
  GAME_DATA& gd = *main_->m_GameData;
  QUORVEX& e = view.m_Engine;
  gd.sessionFlag = 0;
  gd.screen = 0;
  gd.partyIds[0] = 1;
  gd.playFlag = 1;
  gd.mainEvents[1].state = 1;
  clock_.SetAutoStep(0);
  int arrivals = 0;
  for (int from : {26, 27, 28, 29}) {
    const SCENE_DATA& scene = gd.scenes[from];
    for (int b = 0; b < scene.boxCount; ++b) {
      const EVENT_BOX& exit = scene.boxes[b];
      if (exit.boxType != BOX_EXIT) continue;
      SCOPED_TRACE("exit " + std::to_string(b) + " of scene " + std::to_string(from) + " to scene " +
                   std::to_string(exit.target) + " BOX " + std::to_string(exit.targetArg));
      gd.triggerLock = 0;
      view.SwitchScene(exit.target, exit.targetArg, 0, 1);
      ASSERT_EQ(gd.curScene(), exit.target);
      for (int i = 0; i < 5; ++i) {
        clock_.Advance(33);
        main_->RenderFrame();
      }
      ++arrivals;
      // The camera stands inside the walls (10 units thick, around the scene).
      const auto [lo, hi] = WallBounds(*view.m_Scene);
      ASSERT_LT(lo.x, hi.x);
      const D3DXVECTOR3 eye = e.m_CameraEye;
      EXPECT_GT(eye.x, lo.x + 10.0f);
      EXPECT_LT(eye.x, hi.x - 10.0f);
      EXPECT_GT(eye.z, lo.z + 10.0f);
      EXPECT_LT(eye.z, hi.z - 10.0f);
      // The hero's middle shows in the middle of the view.
      const QUORVEXANI_V20& hero = *view.m_Party[0];
      D3DXMATRIX v, p, both;
      view.m_Engine.m_Device->GetTransform(D3DTS_VIEW, &v);
      view.m_Engine.m_Device->GetTransform(D3DTS_PROJECTION, &p);
      D3DXMatrixMultiply(&both, &v, &p);
      D3DXVECTOR3 ndc;
      const D3DXVECTOR3 middle = hero.pos + D3DXVECTOR3(0, 13, 0);
      D3DXVec3TransformCoord(&ndc, &middle, &both);
      EXPECT_LT(std::fabs(ndc.x), 0.5f);
      EXPECT_LT(std::fabs(ndc.y), 0.6f);
      EXPECT_GT(ndc.z, 0.0f);
      EXPECT_LT(ndc.z, 1.0f);
      // A grid of clicks over the view: most pick ground within reach of the hero.
      const RECT& r = view.m_ViewRect;
      const int w = r.right - r.left, h = r.bottom - r.top;
      int points = 0, reach = 0;
      for (int y = h / 24; y < h; y += h / 12)
        for (int x = w / 32; x < w; x += w / 16) {
          ++points;
          e.InitPick(x, y);
          if (!e.PickPos(view.m_Scene, e.m_CollisionChild)) continue;
          const D3DXVECTOR3 d = e.m_PickPos - hero.pos;
          reach += std::hypot(d.x, d.z) < 130.0f ? 1 : 0;
        }
      EXPECT_GE(reach * 100, points * 70) << reach << " of " << points << " clicks reach ground within 130";
    }
  }
  EXPECT_GE(arrivals, 6);
}

// A hero held walking with the keyboard from the middle of each scene of the sample (the store's
// room among them) toward each wall walks up to it and stays inside: the walls stand on no ground.
// The story and battle BOXes are done and the exits do not switch, so that nothing but the walls
// stops him.
TEST_F(WorldLookTest, AHeroHeldWalkingIntoEachWallStaysInside) {
  GameView& view = main_->View();
  GAME_DATA& gd = *main_->m_GameData;
  gd.sessionFlag = 0;
  gd.screen = 0;
  gd.keyboardControl = 1;
  gd.partyIds[0] = 1;
  gd.playFlag = 1;
  for (int m : {1, 3, 4, 184}) gd.mainEvents[m].state = 2;
  for (int s : {26, 27, 28, 29})
    for (int b = 0; b < gd.scenes[s].boxCount; ++b) gd.scenes[s].boxes[b].walkTrigger = 0;
  view.m_Fps = 60.0f;
  for (int s : {26, 27, 28, 29}) {
    SCOPED_TRACE("scene " + std::to_string(s));
    gd.triggerLock = 0;
    view.SwitchScene(s, 1, 0, 1);
    ASSERT_EQ(gd.curScene(), s);
    gd.inputMode = MODE_IDLE;
    gd.eventControl = 0;
    const auto [lo, hi] = WallBounds(*view.m_Scene);
    ASSERT_LT(lo.x, hi.x);
    const float thick = 10.0f;
    QUORVEXANI_V20& hero = *view.m_Party[0];
    for (BYTE key : {DIK_S, DIK_W, DIK_A, DIK_D}) {
      SCOPED_TRACE("key " + std::to_string(key));
      // From the middle of the scene, where nothing stands.
      hero.pos = hero.prevPos = hero.target = D3DXVECTOR3(0, 0, 0);
      view.m_WalkForward = view.m_WalkSide = 0.0f;
      view.CameraFollow();
      qv::ClearInjectedKeys();
      qv::InjectKey(key, true);
      const D3DXVECTOR3 start = hero.pos;
      D3DXVECTOR3 least = hero.pos, most = hero.pos;
      for (int frame = 0; frame < 250; ++frame) {
        main_->ReadKeyboardControl();
        view.WalkStep(0);
        view.CameraFollow();
        ASSERT_EQ(gd.curScene(), s);
        ASSERT_NE(gd.inputMode, MODE_EVENT) << "an event started";
        least = D3DXVECTOR3(std::min(least.x, hero.pos.x), 0, std::min(least.z, hero.pos.z));
        most = D3DXVECTOR3(std::max(most.x, hero.pos.x), 0, std::max(most.z, hero.pos.z));
      }
      qv::ClearInjectedKeys();
      // He walked up to a wall (or a crate or a tree) and never stepped past the room's side of it.
      EXPECT_GT(std::hypot(hero.pos.x - start.x, hero.pos.z - start.z), 20.0f);
      const float toWall = std::min({hero.pos.x - (lo.x + thick), hi.x - thick - hero.pos.x,
                                     hero.pos.z - (lo.z + thick), hi.z - thick - hero.pos.z});
      EXPECT_LT(toWall, 30.0f) << "stopped at (" << hero.pos.x << ", " << hero.pos.z << ")";
      EXPECT_GE(least.x, lo.x + thick);
      EXPECT_LE(most.x, hi.x - thick);
      EXPECT_GE(least.z, lo.z + thick);
      EXPECT_LE(most.z, hi.z - thick);
    }
  }
}

}  // namespace

namespace {

// The editor's layers draw the scene's collision layer untextured, so an author sees the ground a
// BOX goes on: the walking, event, battle (wire frame) and sound layers of the village.
TEST_F(WorldLookTest, EditorLayersShowTheGround) {
  EnterVillage();
  GameView& view = main_->View();
  QUORVEX& e = view.m_Engine;
  for (int layer : {1, 2, 4, 5}) {
    SCOPED_TRACE(layer);
    view.m_ViewMode = layer;
    // Whatever the last frame left: lighting on, a coloured material (a BOX's).
    e.SetLight(true);
    e.SetMaterial(0.0f, 1.0f, 1.0f, 1.0f);
    view.RenderScene();
    const Frame f = ReadBack(("editor-layer" + std::to_string(layer)).c_str());
    ASSERT_GT(f.width, 0);
    if (layer == 4) {
      // Wire frame: the edges of the ground and the walls.
      int lit = 0;
      for (DWORD c : f.rgb) lit += c != 0 ? 1 : 0;
      EXPECT_GT(lit, f.width * 4);
    } else {
      // The ground in front of the camera covers the lower half, in grey.
      EXPECT_LT(f.DarkInLowerHalf(), f.width * f.height / 8);
      const DWORD c = f.At(f.width / 4, f.height - 4);
      const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
      EXPECT_GT(r, 0x80) << std::hex << c;
      EXPECT_LE(std::abs(r - g) + std::abs(g - b), 6) << std::hex << c;
    }
  }
}

// The hero's box in the event layer is yellow whatever the previous frame drew last (the
// software cursor, drawn while the pointer is over the view, leaves its texture bound).
TEST_F(WorldLookTest, EventLayerHeroBoxKeepsItsColour) {
  EnterVillage();
  GameView& view = main_->View();
  QUORVEX& e = view.m_Engine;
  view.m_ViewMode = 2;
  DWORD plain = 0;
  for (bool cursor : {false, true}) {
    view.RenderScene();
    if (cursor) e.Render2D(view.m_UiTexture[1], RECT{10, 10, 42, 42}, main_->m_GameData->cursorCells[0], 0.99f, 255, true);
    view.RenderScene();
    const Frame f = ReadBack(cursor ? "hero-box-after-cursor" : "hero-box");
    // The camera looks at the hero's feet: the box stands in the middle of the view.
    const DWORD c = f.At(f.width / 2, f.height / 2);
    EXPECT_GT((c >> 16) & 0xFF, 0xB0u) << std::hex << c;
    EXPECT_GT((c >> 8) & 0xFF, 0xB0u) << std::hex << c;
    EXPECT_LT(c & 0xFF, 0x80u) << std::hex << c;
    if (!cursor) plain = c;
    else EXPECT_EQ(c, plain);
  }
}

}  // namespace

namespace {

// The village elder wears the sample's one figure with a shadow proxy: with the world frame's
// stencil shadows his proxy casts a shadow volume, and the ground behind him darkens where it
// falls.
TEST_F(WorldLookTest, TheEldersShadowFallsOnTheGround) {
  GameView& view = main_->View();
  GAME_DATA& gd = *main_->m_GameData;
  EnterVillage();
  QUORVEXANI_V20* elder = nullptr;
  for (int i = 0; i < gd.npcCount; ++i) {
    const SCENE_NPC& n = gd.sceneNpcs[i];
    if (n.slot < 0 || n.slot >= kNpcSlots || !view.m_NpcSlot[n.slot]) continue;
    const EVENT_BOX& box = gd.scenes[26].boxes[n.npcIndex];
    if (box.target == 40) elder = view.m_NpcSlot[n.slot];
  }
  ASSERT_NE(elder, nullptr);
  ASSERT_NE(elder->model, nullptr);
  elder->pos = D3DXVECTOR3(60, 0, 40);
  elder->shownHeading = 0.0f;

  // A camera south of him, a little above.
  QUORVEX& e = view.m_Engine;
  IDirect3DDevice8* d = e.m_Device;
  D3DXVECTOR3 eye(60, 70, -80), at(60, 5, 60), up(0, 1, 0);
  e.m_CameraEye = eye;
  e.m_CameraAt = at;
  e.m_CameraUp = up;
  D3DXMATRIX viewMatrix, proj;
  D3DXMatrixLookAtLH(&viewMatrix, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 3.0f, 4.0f / 3.0f, 1.0f, 5000.0f);
  d->SetTransform(D3DTS_VIEW, &viewMatrix);
  d->SetTransform(D3DTS_PROJECTION, &proj);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);

  e.Clear(7, 0);
  e.RenderQuorvex(view.m_Scene);
  e.RenderMan(elder, 0, 0);
  const Frame lit = ReadBack("elder-lit");
  // The light the world frame uses for a scene without a shadow light of its own.
  ASSERT_TRUE(e.RenderManShadow(elder, D3DXVECTOR3(0, 0, 0)));
  e.FlipShadow();
  const Frame shaded = ReadBack("elder-shadow");
  ASSERT_EQ(lit.rgb.size(), shaded.rgb.size());
  int darker = 0, lighter = 0;
  for (size_t i = 0; i < lit.rgb.size(); ++i) {
    const int a = int((lit.rgb[i] >> 8) & 0xFF), b = int((shaded.rgb[i] >> 8) & 0xFF);
    darker += b + 20 < a ? 1 : 0;
    lighter += b > a + 2 ? 1 : 0;
  }
  EXPECT_GT(darker, 300);
  EXPECT_EQ(lighter, 0);
}

}  // namespace
