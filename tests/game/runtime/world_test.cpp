// The world frame's passes on the recording device, the camera's coasting, input reading, the
// camera that follows the hero, camera rails and the scene camera.
#include <cstring>

#include "input/dik.h"
#include "runtime_fixture.h"
#include "screens/screens.h"

namespace rttest {
namespace {

float AsFloat(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

class WorldTest : public RuntimeTest {
 protected:
  void SetUp() override {
    Start();
    EnterWorld();
    gd().curScene() = 3;
  }
  void LoadScene(bool withSun, D3DXVECTOR3 sun = D3DXVECTOR3(0, 0, 0)) {
    ASSERT_TRUE(WriteGroundScene(engine(), dir_.File("ground.qve"), 1000.0f, 0.0f, withSun, sun));
    engine().Close(view().m_Scene);
    engine().Read(view().m_Scene, "ground.qve");
    engine().m_CollisionChild = 0;
  }
  // The fog start values the frame set, in order; fog switched off (the flare pass) shows as -1.
  std::vector<float> FogStarts() {
    std::vector<float> starts;
    for (const auto& c : qv::rec::CallsNamed(device(), "SetRenderState")) {
      if (c.args.size() != 2) continue;
      if (c.args[0] == D3DRS_FOGSTART) starts.push_back(AsFloat(c.args[1]));
      if (c.args[0] == D3DRS_FOGENABLE && c.args[1] == FALSE) starts.push_back(-1.0f);
    }
    return starts;
  }
  // Sun straight ahead of the camera.
  void LookAtTheSun() {
    engine().m_CameraEye = D3DXVECTOR3(0, 10, -100);
    engine().m_CameraAt = D3DXVECTOR3(0, 10, 0);
    engine().m_CameraUp = D3DXVECTOR3(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &engine().m_CameraEye, &engine().m_CameraAt, &engine().m_CameraUp);
    device()->SetTransform(D3DTS_VIEW, &view);
    engine().GetCameraPlane(20000.0f);
  }
};

TEST_F(WorldTest, MapFramePassesInOrderWithSunAndFlare) {
  LoadScene(true, D3DXVECTOR3(0, 10, 5000));
  LookAtTheSun();
  gd().skyOn = 1;
  gd().clearFrame = 1;
  engine().m_FogStart = 100.0f;
  engine().m_FogEnd = 200.0f;
  qv::rec::ClearCalls(device());
  view().RenderScene();
  EXPECT_EQ(view().m_SunVisible, 1);
  // Sky (x6, x4), scene fog (x0.3), the stencil-shadow darkening pass and the flare without fog,
  // the 2-D fog (2000), the scene fog again.
  const std::vector<float> expected{600.0f, 400.0f, 30.0f, -1.0f, -1.0f, 2000.0f, 30.0f};
  const std::vector<float> starts = FogStarts();
  ASSERT_EQ(starts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(starts[i], expected[i], 1e-3f) << i;
  // The clear comes first of all.
  const std::vector<std::string> names = qv::rec::CallNames(device(), false);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Clear");
}

TEST_F(WorldTest, NoSunMarkerMeansNoSunAndNoFlare) {
  LoadScene(false);
  LookAtTheSun();
  gd().skyOn = 1;
  engine().m_FogStart = 100.0f;
  qv::rec::ClearCalls(device());
  view().RenderScene();
  EXPECT_EQ(view().m_SunVisible, 0);
  const std::vector<float> starts = FogStarts();
  // Only the stencil-shadow darkening pass draws without fog: no flare.
  ASSERT_EQ(gd().stencilShadows, 1);
  EXPECT_EQ(std::count(starts.begin(), starts.end(), -1.0f), 1);
  EXPECT_EQ(starts.size(), 6u);
}

TEST_F(WorldTest, SunBehindTheCameraIsNotDrawn) {
  LoadScene(true, D3DXVECTOR3(0, 10, -9000));
  LookAtTheSun();
  gd().skyOn = 1;
  view().RenderScene();
  EXPECT_EQ(view().m_SunVisible, 0);
}

TEST_F(WorldTest, ClearColourFollowsSkyAndFogRules) {
  LoadScene(false);
  gd().clearFrame = 1;
  engine().m_FogColor = 0xFF336699;
  auto clearColour = [&] {
    qv::rec::ClearCalls(device());
    view().RenderScene();
    const auto clears = qv::rec::CallsNamed(device(), "Clear");
    return clears.empty() ? 0xDEADu : clears.front().args.at(2);
  };
  gd().skyOn = 0;
  engine().m_RenderLists[FAST_SKY_OPAQUE].count = 1;  // the scene has a sky
  EXPECT_EQ(clearColour(), 0xFF336699u);
  gd().wireframe = 1;
  EXPECT_EQ(clearColour(), 0u);
  gd().wireframe = 0;
  gd().skyOn = 1;
  EXPECT_EQ(clearColour(), 0u);
  engine().m_RenderLists[FAST_SKY_OPAQUE].count = 0;
  gd().skyOn = 0;
  EXPECT_EQ(clearColour(), 0u);
}

TEST_F(WorldTest, MenuScreensClearToBlackAndDrawNoScene) {
  gd().screen = 6;
  qv::rec::ClearCalls(device());
  view().RenderScene();
  EXPECT_TRUE(FogStarts().empty());
  const auto clears = qv::rec::CallsNamed(device(), "Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].args.at(1), 7u);
  EXPECT_EQ(clears[0].args.at(2), 0u);
}

TEST_F(WorldTest, OrbitCoastsUnlessTheRightButtonIsHeldOrAnEventRuns) {
  LoadScene(false);
  view().m_Fps = 45.0f;  // damping 0.92
  view().m_YawSpeed = 10.0f;
  gd().inputFlags = 0x200;
  view().RenderScene();
  EXPECT_EQ(view().m_YawSpeed, 10.0f);
  gd().inputFlags = 0;
  gd().inputMode = MODE_EVENT;
  view().RenderScene();
  EXPECT_EQ(view().m_YawSpeed, 10.0f);
  gd().inputMode = MODE_IDLE;
  const float yawBefore = engine().m_CameraAngle[1];
  view().RenderScene();
  EXPECT_FLOAT_EQ(view().m_YawSpeed, 9.2f);
  EXPECT_NE(engine().m_CameraAngle[1], yawBefore);
}

TEST_F(WorldTest, ZoomStepPastTheLimitIsDroppedAndFogFollowsTheZoom) {
  LoadScene(false);
  gd().scenes[3].viewDistance = 800.0f;
  engine().m_CameraZoom = 8.995f;
  view().m_ZoomStep = 0.01f;
  engine().m_FogStart = 1.0f;
  view().RenderScene();
  EXPECT_EQ(view().m_ZoomStep, 0.0f);
  EXPECT_FLOAT_EQ(engine().m_CameraZoom, 8.995f);
  EXPECT_FLOAT_EQ(engine().m_FogStart, 800.0f * 0.5f + 8.995f * 10.0f);
  EXPECT_FLOAT_EQ(engine().m_FogEnd, 800.0f + 100.0f + 8.995f * 10.0f);
  // With no step the fog is left alone.
  engine().m_FogStart = 1.0f;
  view().RenderScene();
  EXPECT_EQ(engine().m_FogStart, 1.0f);
  // A step that fits is applied, shrunk by the zoom band's step.
  engine().m_CameraZoom = 5.0f;
  view().m_ZoomStep = 0.5f;
  view().RenderScene();
  EXPECT_FLOAT_EQ(view().m_ZoomStep, 0.497f);
}

TEST_F(WorldTest, IdleModifiersAndArrowsBecomeFlags) {
  qv::InjectKey(DIK_LCONTROL, true);
  qv::InjectKey(DIK_UP, true);
  view().ReadInput();
  EXPECT_EQ(gd().inputMode, MODE_ACTION);
  EXPECT_EQ(gd().inputFlags, 0x12u);
}

TEST_F(WorldTest, ReleasingTheModifierEndsAnEditorDrag) {
  gd().inputMode = MODE_EDIT;
  gd().inputFlags = 4;
  gd().inputCode = 5;
  qv::InjectKey(DIK_LSHIFT, true);
  view().ReadInput();
  EXPECT_EQ(gd().inputMode, MODE_EDIT);
  EXPECT_EQ(gd().inputFlags, 4u);
  qv::InjectKey(DIK_LSHIFT, false);
  view().ReadInput();
  EXPECT_EQ(gd().inputMode, MODE_REQUEST);  // cleared, then the hover request of the same pass
  EXPECT_EQ(gd().inputCode, 1000u);
  EXPECT_EQ(gd().inputFlags, 0u);
}

TEST_F(WorldTest, AnEmptyMailboxPostsTheHoverRequest) {
  view().ReadInput();
  EXPECT_EQ(gd().inputMode, MODE_REQUEST);
  EXPECT_EQ(gd().inputCode, 1000u);
  EXPECT_EQ(gd().inputArg, 0u);
}

TEST_F(WorldTest, StaleHoverIsClearedWhenTheCursorMoved) {
  gd().screen = SCREEN_WALK;
  gd().inputMode = MODE_ACTION;
  gd().inputFlags = 0x10;
  gd().hoverScreen = 2;
  gd().hoverButton = 3;
  gd().lastCursor[0] = 50;
  gd().lastCursor[1] = 60;
  input_.cursor = POINT{50, 60};
  view().ReadInput();
  EXPECT_EQ(gd().hoverScreen, 2);
  input_.cursor = POINT{51, 60};
  view().ReadInput();
  EXPECT_EQ(gd().hoverScreen, 0);
  EXPECT_EQ(gd().hoverButton, 0);
}

TEST_F(WorldTest, ARequestOfTheModifierAndArrowKeysEndsWhenTheyAreUp) {
  // Up and left Ctrl held: the request; Up let go: it stays for Ctrl; Ctrl let go: the mailbox is
  // free again (the camera keys move the camera only while held, the hover comes back).
  gd().screen = SCREEN_WALK;
  qv::InjectKey(DIK_UP, true);
  qv::InjectKey(DIK_LCONTROL, true);
  view().ReadInput();
  EXPECT_EQ(gd().inputMode, MODE_ACTION);
  EXPECT_EQ(gd().inputFlags, 0x12u);
  qv::InjectKey(DIK_UP, false);
  view().ReadInput();
  EXPECT_EQ(gd().inputMode, MODE_ACTION);
  qv::InjectKey(DIK_LCONTROL, false);
  view().ReadInput();
  EXPECT_EQ(gd().inputFlags, 0u);
  EXPECT_NE(gd().inputMode, MODE_ACTION);
  // A click's request keeps its own rule (it ends with the release).
  gd().inputMode = MODE_ACTION;
  gd().inputFlags = 0x101;
  view().ReadInput();
  EXPECT_EQ(gd().inputFlags, 0x101u);
}

TEST_F(WorldTest, AHoverOfAScreenNoLongerShownIsClearedThoughTheCursorStayed) {
  // The system screen's 設定, clicked and still held: the settings screen shows, and neither the
  // button's lit cell nor its label stays over it.
  gd().sessionFlag = 1;
  gd().screen = SCREEN_SETTINGS;
  gd().inputMode = MODE_ACTION;
  gd().inputFlags = 0x100;
  gd().hoverScreen = SCREEN_SYSTEM;
  gd().hoverButton = 7;
  gd().lastCursor[0] = 50;
  gd().lastCursor[1] = 60;
  input_.cursor = POINT{50, 60};
  view().ReadInput();
  EXPECT_EQ(gd().hoverScreen, 0);
  EXPECT_EQ(gd().hoverButton, 0);
}

TEST_F(WorldTest, CameraFollowKeepsTheOffsetToTheHero) {
  QUORVEXANI_V20& hero = *view().m_Party[0];
  hero.pos = D3DXVECTOR3(10, 0, 20);
  engine().m_CameraAt = hero.pos + D3DXVECTOR3(0, 15, 0);
  engine().m_CameraEye = D3DXVECTOR3(10, 50, -80);
  hero.pos += D3DXVECTOR3(1, 0, 2);
  view().CameraFollow();
  EXPECT_EQ(engine().m_CameraEye, D3DXVECTOR3(11, 50, -78));
  EXPECT_EQ(engine().m_CameraAt, D3DXVECTOR3(11, 15, 22));
}

TEST_F(WorldTest, CameraRailTakesTheNthCameraBox) {
  SCENE_DATA& scene = gd().scenes[3];
  scene.boxes[4].boxType = 7;
  scene.boxes[4].centre = VEC3{4, 4, 4};
  scene.boxes[9].boxType = 7;
  scene.boxes[9].centre = VEC3{9, 9, 9};
  engine().m_CameraUp = D3DXVECTOR3(0, 0, 1);
  EXPECT_TRUE(view().ApplyCameraRail(1));
  EXPECT_EQ(engine().m_CameraAt, D3DXVECTOR3(9, 9, 9));
  EXPECT_EQ(engine().m_CameraEye, D3DXVECTOR3(9, 9, 9));
  EXPECT_EQ(engine().m_CameraUp, D3DXVECTOR3(0, 1, 0));
  // A rail the scene does not have leaves the camera where it is.
  engine().m_CameraAt = D3DXVECTOR3(1, 2, 3);
  EXPECT_TRUE(view().ApplyCameraRail(2));
  EXPECT_TRUE(view().ApplyCameraRail(-1));
  EXPECT_EQ(engine().m_CameraAt, D3DXVECTOR3(1, 2, 3));
}

TEST_F(WorldTest, SceneCameraParamsKeepTheYaw) {
  SCENE_DATA& scene = gd().scenes[3];
  scene.entryAngles[0] = 0.5f;
  scene.entryAngles[1] = 0.7f;
  scene.entryAngles[2] = 0.9f;
  scene.entryZoom = 4.0f;
  engine().m_CameraAngle[1] = 2.0f;
  EXPECT_FALSE(view().ApplySceneCameraParams(0, 0));
  EXPECT_EQ(engine().m_CameraAngle[0], 0.5f);
  EXPECT_EQ(engine().m_CameraAngle[1], 2.0f);
  EXPECT_EQ(engine().m_CameraAngle[2], 0.9f);
  EXPECT_EQ(engine().m_CameraZoom, 4.0f);
}

TEST_F(WorldTest, FrameFollowsTheHeroOnlyWhenNoEventOwnsTheCamera) {
  QUORVEXANI_V20& hero = *view().m_Party[0];
  hero.pos = D3DXVECTOR3(100, 0, 0);
  gd().eventControl = 1;
  main_->RenderFrame();
  EXPECT_NE(engine().m_CameraAt.x, 100.0f);
  gd().heroWalking = 1;  // a walking hero is followed anyway (one still short of its target)
  hero.prevPos = D3DXVECTOR3(0, 0, 0);
  hero.target = D3DXVECTOR3(200, 0, 0);
  main_->RenderFrame();
  EXPECT_EQ(engine().m_CameraAt.x, 100.0f);
}

}  // namespace
}  // namespace rttest
