/*
 * Checks the engine's camera arithmetic: turning, zooming, moving, sideways shifts, scripted
 * cameras and the transforms they end in. Most tests use a bare QUORVEX that has no device; they
 * write camera fields directly, make a call and read the fields back. The two tests at the end
 * start the engine on the recording backend, because they compare the matrices the device holds.
 * State carries over between the calls of one test, so many expected values depend on the calls
 * before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine_fixture.h"

namespace enginetest {
namespace {

constexpr float kTwoPi = 6.2831855f;

// gtest builds a new fixture for each test, so a test starts from the engine's initial camera: eye
// at (10, 0, 0), angles 0.
class CameraTest : public ::testing::Test {
 protected:
  std::unique_ptr<QUORVEX> q_ = std::make_unique<QUORVEX>();
};

bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(CameraTest, FirstTurnShowsAtTheNextRebuild) {
  // The angle is stored at once, but the eye is placed with the angle from before the step, so it
  // has not moved yet.
  q_->SetCamera(0, 1, 0.1f);
  EXPECT_FLOAT_EQ(q_->m_CameraAngle[1], 0.1f);
  EXPECT_EQ(q_->m_CameraEye, D3DXVECTOR3(10, 0, 0));  // rotation of angle 0
  // A step of 0 adds no turn but places the eye again, now with 0.1: about (9.95, 0, 1.0).
  q_->SetCamera(0, 1, 0.0f);
  // RotateY is the transpose of the D3DX rotation: (10, 0, 0) turns to (10 cos, 0, 10 sin).
  EXPECT_NEAR(q_->m_CameraEye.x, 10.0f * std::cos(0.1f), 0.01f);
  EXPECT_NEAR(q_->m_CameraEye.z, 10.0f * std::sin(0.1f), 0.01f);
  EXPECT_EQ(q_->m_CameraUp, D3DXVECTOR3(0, 1, 0));
}

// Angles are kept from 0 up to, but not including, two pi. 6.0 + 0.5 = 6.5 becomes 0.2168, and a
// sum of exactly two pi becomes 0.
TEST_F(CameraTest, TurnsWrapIntoOneTurn) {
  struct Case {
    float start, step, expected;
  } cases[] = {
      {0.0f, -0.1f, kTwoPi - 0.1f},
      {0.1f, -0.1f, 0.0f},                    // lands on 0
      {3.1415927f, 3.1415927f, 0.0f},         // lands on 2 pi
      {6.0f, 0.5f, 6.5f - kTwoPi},
      {1.0f, 0.25f, 1.25f},
  };
  for (const Case& c : cases) {
    // Only element 0 is written in this loop, so the other two still hold their initial 0 for the
    // checks after it.
    q_->m_CameraAngle[0] = c.start;
    q_->SetCamera(7, 0, c.step);  // a mode that moves nothing
    EXPECT_NEAR(q_->m_CameraAngle[0], c.expected, 1e-6f) << c.start << " " << c.step;
    EXPECT_EQ(q_->m_CameraAngleLast[0], q_->m_CameraAngle[0]);
  }
  q_->SetCamera(7, 3, 1.0f);  // no such axis: nothing turns
  EXPECT_EQ(q_->m_CameraAngle[1], 0.0f);
  EXPECT_EQ(q_->m_CameraAngle[2], 0.0f);
}

// In full screen a new angle 2 inside the open range (0.05, 5.0) is dropped and the old one stays.
// A step of -0.5 from 0 is accepted and stored wrapped, as 5.7832.
TEST_F(CameraTest, PitchRefusedOnlyInFullScreen) {
  struct Case {
    int fullScreen;
    float start, step, expected;
  } cases[] = {
      {1, 0.0f, 1.0f, 0.0f},           // 1.0 lies in (0.05, 5.0): refused
      {0, 0.0f, 1.0f, 1.0f},
      {1, 0.0f, 0.04f, 0.04f},
      {1, 0.0f, -0.5f, kTwoPi - 0.5f},
      {1, 5.5f, -0.6f, 5.5f},          // 4.9 refused
  };
  for (const Case& c : cases) {
    q_->m_GameSettings.fullScreen = c.fullScreen;
    q_->m_CameraAngle[2] = c.start;
    q_->SetCamera(0, 2, c.step);
    EXPECT_NEAR(q_->m_CameraAngle[2], c.expected, 1e-6f) << c.fullScreen << " " << c.step;
    // A refused step still copies the angle: in the last row 5.5 is written to m_CameraAngle
    // alone, while the copy holds 5.7832 from the row before.
    EXPECT_EQ(q_->m_CameraAngleLast[2], q_->m_CameraAngle[2]);
  }
}

// With axis 1 these modes change z. Mode 1 moves the eye and the offset, mode 2 the look-at point,
// mode 3 both points.
TEST_F(CameraTest, ModesMoveThePoints) {
  q_->SetCamera(1, 1, 2.0f);
  EXPECT_EQ(q_->m_CameraEye.z, 2.0f);
  EXPECT_EQ(q_->m_CameraOffset.z, 2.0f);
  q_->SetCamera(2, 1, 3.0f);
  EXPECT_EQ(q_->m_CameraAt.z, 3.0f);
  // Mode 3 adds one step to both points: 3 + 1 = 4 for the look-at and 2 + 1 = 3 for the eye,
  // which also shows that mode 2 left the eye alone.
  q_->SetCamera(3, 1, 1.0f);
  EXPECT_EQ(q_->m_CameraAt.z, 4.0f);
  EXPECT_EQ(q_->m_CameraEye.z, 3.0f);
  EXPECT_EQ(q_->m_CameraAngleLast[2], 0.0f);
}

TEST_F(CameraTest, ZoomClampsAndRebuilds) {
  struct Case {
    float start, delta, min, max, expected;
  } cases[] = {{6, 5, 1, 9, 9}, {6, -10, 1, 9, 1}, {6, 1, 1, 9, 7}, {0.5f, -1, 0.01f, 1000, 0.01f}};
  for (const Case& c : cases) {
    q_->m_CameraZoom = c.start;
    q_->ZoomCamera(c.delta, c.min, c.max);
    EXPECT_FLOAT_EQ(q_->m_CameraZoom, c.expected);
    // The eye distance is 10 * (1 + zoom) after clamping: 6 + 5 is cut to 9 and gives 100, 0.5 - 1
    // is raised to 0.01 and gives 10.1.
    EXPECT_FLOAT_EQ(q_->m_CameraEye.x, 10.0f * (1.0f + c.expected));
  }
  q_->m_CameraZoom = 0.5f;
  // Mode 5 takes no limits from the caller and has its own floor: 0.5 - 1.0 is raised to 0.1, so
  // the eye lands at 10 * 1.1 = 11.
  q_->GoCamera(5, -1.0f);
  EXPECT_FLOAT_EQ(q_->m_CameraZoom, 0.1f);
  EXPECT_FLOAT_EQ(q_->m_CameraEye.x, 11.0f);
  q_->m_CameraZoom = 1.0f;
  q_->GoCamera(6, 0.0f);
  EXPECT_EQ(q_->m_CameraEye, D3DXVECTOR3(20, 0, 0));
}

TEST_F(CameraTest, DollyAndSlide) {
  q_->m_CameraEye = D3DXVECTOR3(3, 2, 4);
  q_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
  q_->GoCamera(4, 5.0f);  // level move of 5 x the horizontal share of the unit direction
  // The height counts in the length: 9 + 4 + 16 = 29. The level move is therefore 5 * 5 / 5.385 =
  // 4.64 units, not the full 5, and y stays as it was.
  const float len = std::sqrt(29.0f);
  EXPECT_NEAR(q_->m_CameraEye.x, 3 + 15 / len, 1e-5f);
  EXPECT_NEAR(q_->m_CameraEye.z, 4 + 20 / len, 1e-5f);
  EXPECT_EQ(q_->m_CameraEye.y, 2.0f);
  EXPECT_NEAR(q_->m_CameraAt.x, 15 / len, 1e-5f);
  q_->m_CameraEye = D3DXVECTOR3(0, 0, -10);
  q_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
  // Mode 0 moves 5 units for a step of 0.5 here, with the points 10 apart. Both points move, so
  // the distance between them stays 10.
  q_->GoCamera(0, 0.5f);
  EXPECT_EQ(q_->m_CameraEye, D3DXVECTOR3(0, 0, -15));
  EXPECT_EQ(q_->m_CameraAt, D3DXVECTOR3(0, 0, -5));
  q_->ShiftCamera(0, 0.03f);  // sideways by 3 units
  // The direction of the sideways move is left open and only its size is fixed. The look-at point
  // must take exactly the same move, or the view would turn.
  const float shift = q_->m_CameraEye.x;
  EXPECT_NEAR(std::fabs(shift), 3.0f, 1e-5f);
  EXPECT_EQ(q_->m_CameraAt.x, shift);
  const D3DXVECTOR3 side = q_->ShiftCamera(2.0f);
  EXPECT_NEAR(q_->Magnitude(side), 2.0f, 1e-5f);
  const D3DXVECTOR3 obj = q_->ShiftObj(D3DXVECTOR3(0, 0, 0), 0, 0.1f);
  EXPECT_NEAR(std::fabs(obj.x), 1.0f, 1e-5f);
  EXPECT_EQ(q_->ShiftObj(D3DXVECTOR3(1, 2, 3), 2, 0.1f), D3DXVECTOR3(1, 2, 3));
  // The points now differ by (0, 0, -10), so the unit direction from look-at to eye is (0, 0, -1),
  // and 4 times that is returned.
  EXPECT_EQ(q_->GoCamera(4.0f), D3DXVECTOR3(0, 0, -4));
}

// With both points equal the direction between them has length 0, and dividing by that length
// would put NaN into every later position. The tests ask only for finite results, except for mode
// 4, which must leave the eye exactly in place.
TEST_F(CameraTest, EyeOnTheLookAtPointGivesNoNaN) {
  q_->m_CameraEye = q_->m_CameraAt = D3DXVECTOR3(1, 2, 3);
  q_->GoCamera(4, 5.0f);
  EXPECT_EQ(q_->m_CameraEye, D3DXVECTOR3(1, 2, 3));
  EXPECT_TRUE(Finite(q_->GoCamera(1.0f)));
  EXPECT_TRUE(Finite(q_->ShiftCamera(1.0f)));
  EXPECT_TRUE(Finite(q_->ShiftObj(D3DXVECTOR3(0, 0, 0), 1, 1.0f)));
  q_->ShiftCamera(1, 1.0f);
  EXPECT_TRUE(Finite(q_->m_CameraEye));
  EXPECT_TRUE(Finite(q_->m_CameraAt));
}

TEST_F(CameraTest, ScriptCameraAndDemoView) {
  // D3DX matrices hold the translation in the fourth row, so the position here is (5, 6, 7).
  const D3DXMATRIX eye(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
  const D3DXMATRIX target(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1);
  // A tilted up vector, to show that ScriptCamera sets it back to the y axis.
  q_->m_CameraUp = D3DXVECTOR3(1, 0, 0);
  q_->ScriptCamera(eye, target);
  EXPECT_EQ(q_->m_CameraEye, D3DXVECTOR3(5, 6, 7));
  EXPECT_EQ(q_->m_CameraAt, D3DXVECTOR3(-1, -2, -3));
  EXPECT_EQ(q_->m_CameraUp, D3DXVECTOR3(0, 1, 0));
  q_->View(4, 1, 2, 3);
  EXPECT_EQ(q_->m_CameraEye, D3DXVECTOR3(1, 2, 3));
  EXPECT_EQ(q_->m_CameraAt, D3DXVECTOR3(0, 0, 0));
  // View mode 2 depends on the time, so it is pinned to 0, which puts the eye at x = 30, 4 units
  // above the height field.
  q_->m_Time = 0.0f;
  q_->View(2, 0, 0, 0);
  EXPECT_EQ(q_->m_CameraEye.x, 30.0f);
  EXPECT_FLOAT_EQ(q_->m_CameraEye.y, q_->HeightField(30.0f, 0.0f) + 4.0f);
  EXPECT_FLOAT_EQ(q_->m_CameraAt.y, q_->m_CameraEye.y - 1.0f);
}

// The camera's target name is matched to a child without regard to case, and the first match wins:
// "HERO" picks "Hero" at 1, not "hero" at 2.
TEST_F(CameraTest, SetAniCameraFindsTheTargetChild) {
  CHILD_V20 children[3] = {};
  std::strcpy(children[0].name, "floor");
  std::strcpy(children[1].name, "Hero");
  std::strcpy(children[2].name, "hero");
  CAMERA_V20 cameras[1] = {};
  std::strcpy(cameras[0].target, "HERO");
  QUORVEXOBJ_V20 model = {};
  model.children = children;
  model.childCount = 3;
  model.cameras = cameras;
  model.cameraCount = 1;
  q_->SetAniCamera(&model, 1);  // at cameraCount: nothing
  EXPECT_EQ(q_->m_AniCamera, -1);
  EXPECT_EQ(q_->m_AniCameraChild, -1);
  q_->SetAniCamera(&model, 0);
  EXPECT_EQ(q_->m_AniCamera, 0);
  EXPECT_EQ(q_->m_AniCameraChild, 1);
  // Nothing is checked afterwards; a null model only has to return without a crash.
  q_->SetAniCamera(nullptr, 0);
}

// Runs the camera on a started engine. A failed ASSERT in SetUp keeps the test body from running
// without a device.
class CameraDeviceTest : public EngineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Init(Settings(640, 480, 32, 0))); }
  void TearDown() override { engine_->Close(); }
  D3DXMATRIX Transform(D3DTRANSFORMSTATETYPE state) {
    D3DXMATRIX m;
    engine_->m_Device->GetTransform(state, &m);
    return m;
  }
};

TEST_F(CameraDeviceTest, QuakeShakesOnlyTheView) {
  QUORVEX& q = *engine_;
  q.m_CameraEye = D3DXVECTOR3(3, 4, 5);
  q.m_CameraAt = D3DXVECTOR3(-1, 0.5f, 2);
  const D3DXVECTOR3 eye = q.m_CameraEye, at = q.m_CameraAt;
  D3DXMATRIX still;
  // The view of the unshaken points, built before any quake as the reference for both the shaken
  // and the restored view.
  D3DXMatrixLookAtLH(&still, &eye, &at, &q.m_CameraUp);
  std::srand(7);
  for (int i = 0; i < 5; ++i) {
    q.QuakeCamera();
    // Compared byte for byte: the shake may go into the view matrix only, since a change to the
    // points would add up over the five calls.
    EXPECT_EQ(std::memcmp(&q.m_CameraEye, &eye, sizeof(eye)), 0);
    EXPECT_EQ(std::memcmp(&q.m_CameraAt, &at, sizeof(at)), 0);
    EXPECT_EQ(Transform(D3DTS_VIEW), q.m_ViewMatrix);
    EXPECT_NE(q.m_ViewMatrix, still);  // x and z are always shaken by half a unit
  }
  q.UpdateCamera();
  EXPECT_EQ(Transform(D3DTS_VIEW), still);
}

TEST_F(CameraDeviceTest, FarNearSetsTheProjection) {
  engine_->SetCamerFarNear(1.0f, 5000.0f);
  EXPECT_EQ(engine_->m_NearPlane, 1.0f);
  EXPECT_EQ(engine_->m_FarPlane, 5000.0f);
  D3DXMATRIX expected;
  // The field of view is a quarter of pi and the aspect ratio comes from the 640 x 480 window of
  // SetUp.
  D3DXMatrixPerspectiveFovLH(&expected, 0.7853982f, 640.0f / 480.0f, 1.0f, 5000.0f);
  EXPECT_EQ(Transform(D3DTS_PROJECTION), expected);
}

}  // namespace
}  // namespace enginetest
