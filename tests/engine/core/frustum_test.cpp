#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine_fixture.h"

namespace enginetest {
namespace {

class FrustumTest : public ::testing::Test {
 protected:
  // The frustum of an eye at the origin looking along +z, 90 degrees wide, far 25000.
  void LookDownZ(float farPlane) {
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 1.0f, 25000.0f);
    q_->MakeFrustumPlanes(view, projection, farPlane);
    q_->m_CameraEye = eye;
    q_->m_CameraAt = at;
  }
  // Six planes of the cube |x|, |y|, |z| <= 10.
  void Cube() {
    const ABCD planes[6] = {{0, 0, 1, 10}, {0, 0, -1, 10}, {1, 0, 0, 10},
                            {-1, 0, 0, 10}, {0, -1, 0, 10}, {0, 1, 0, 10}};
    for (int i = 0; i < 6; ++i) q_->m_FrustumPlanes[i] = planes[i];
  }
  std::unique_ptr<QUORVEX> q_ = std::make_unique<QUORVEX>();
};

TEST_F(FrustumTest, PlanesAreNormalisedAndFaceInwards) {
  LookDownZ(20000.0f);
  for (const ABCD& p : q_->m_FrustumPlanes)
    EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-5f);
  struct Case {
    D3DXVECTOR3 p;
    bool inside;
  } cases[] = {
      {{0, 0, 100}, true},     {{0, 0, 19999}, true},  {{0, 0, 20001}, false},
      {{0, 0, -5}, false},     {{99, 0, 100}, true},   {{101, 0, 100}, false},
      {{0, -101, 100}, false}, {{0, 99, 100}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(q_->PosInPlanes(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST_F(FrustumTest, PlaneTestsCountTheBoundaryAsInside) {
  Cube();
  EXPECT_TRUE(q_->PointInPlanes(10, 0, 0));
  EXPECT_FALSE(q_->PointInPlanes(10.001f, 0, 0));
  EXPECT_TRUE(q_->SphereInPlanes(12, 0, 0, 2));  // distance exactly -r
  EXPECT_FALSE(q_->SphereInPlanes(12.01f, 0, 0, 2));
  EXPECT_TRUE(q_->SphereInPlanes(D3DXVECTOR3(12, 0, 0), 2));
  EXPECT_FALSE(q_->SphereInPlanes(D3DXVECTOR3(12.01f, 0, 0), 2));  // the vector form rejects too
  EXPECT_TRUE(q_->BoxInPlanes(11, 0, 0, 1));  // one face on the plane
  EXPECT_FALSE(q_->BoxInPlanes(11.5f, 0, 0, 1));
  EXPECT_TRUE(q_->BoxInPlanes(D3DXVECTOR3(11, 0, 0), 1));
  EXPECT_FALSE(q_->BoxInPlanes(D3DXVECTOR3(11.5f, 0, 0), 1));
  EXPECT_EQ(q_->SphereInPlanesToLen(0, 3, 0, 1), 14.0f);  // bottom plane: y + 10, plus r
  EXPECT_EQ(q_->SphereInPlanesToLen(0, 30, 0, 1), 0.0f);
}

TEST_F(FrustumTest, InCameraTakesCornersInEitherOrderAndRejectsByRange) {
  LookDownZ(20000.0f);
  const D3DXVECTOR3 lo(-1, -1, 99), hi(1, 1, 101);
  EXPECT_TRUE(q_->InCamera(lo, hi, 0, 20000));
  EXPECT_TRUE(q_->InCamera(hi, lo, 0, 20000));
  EXPECT_TRUE(q_->InCamera(D3DXVECTOR3(-1, 1, 101), D3DXVECTOR3(1, -1, 99), 0, 20000));
  // Centre 100 from the eye: the range test needs 100 < 0.6 x 2 + range.
  EXPECT_TRUE(q_->InCamera(lo, hi, 0, 98.9f));
  EXPECT_FALSE(q_->InCamera(lo, hi, 0, 98.7f));
  EXPECT_FALSE(q_->InCamera(D3DXVECTOR3(-1, -1, -101), D3DXVECTOR3(1, 1, -99), 0, 20000));
  // A box straddling a side plane is in.
  EXPECT_TRUE(q_->InCamera(D3DXVECTOR3(95, 0, 99), D3DXVECTOR3(105, 2, 101), 0, 20000));
}

TEST_F(FrustumTest, CameraRelativeTests) {
  q_->m_CameraEye = D3DXVECTOR3(0, 0, -10);
  q_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
  EXPECT_TRUE(q_->InCameraFront(D3DXVECTOR3(5, 5, -10)));  // on the plane through the eye
  EXPECT_FALSE(q_->InCameraFront(D3DXVECTOR3(0, 0, -10.5f)));
  EXPECT_TRUE(q_->InCameraCenter(0.5f, -0.5f, 0.9f, 1));
  EXPECT_FALSE(q_->InCameraCenter(1, 0, 0, 1));  // open cube
  EXPECT_TRUE(q_->InCameraRange(0, 0, 150.9f, 1));
  EXPECT_FALSE(q_->InCameraRange(0, 0, 151.0f, 1));
  EXPECT_TRUE(q_->SphereTest(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2.9f, 0, 0), 5.5f, 2.0f));
  EXPECT_FALSE(q_->InSphere(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(3.0f, 0, 0), 5.5f, 2.0f));
  EXPECT_FALSE(q_->SphereTest(D3DXVECTOR3(-3e9f, 0, 0), D3DXVECTOR3(3e9f, 0, 0), 1e10f, 0.0f));
  EXPECT_EQ(q_->GetSideOfPlane(D3DXVECTOR3(0, 2, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(5, 4, 5)), 6.0f);
  const ABCD p = q_->GetABCD(D3DXVECTOR3(0, 0, 1));
  EXPECT_EQ(p.d, 10.0f);
  EXPECT_TRUE(q_->PosInBox(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 1)));
  EXPECT_TRUE(q_->LineTestBox(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(0, 0, -5),
                              D3DXVECTOR3(0, 0, 1)));
  EXPECT_FALSE(q_->LineTestBox(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(0, 0, -5),
                               D3DXVECTOR3(0, 1, 0)));
  EXPECT_TRUE(q_->LineIsFace(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1),
                             D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(0, 6, 0)));
  EXPECT_FALSE(q_->LineIsFace(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1),
                              D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(1, 5, 0)));
}

TEST_F(FrustumTest, OlderPlaneSystemsAreZeroUntilBuilt) {
  EXPECT_FALSE(q_->InCameraFront(0.0f, 0.0f, 5.0f));
  EXPECT_FALSE(q_->InClip(D3DXVECTOR3(0, 0, 5)));
  EXPECT_EQ(q_->m_ViewWorldMatrix, q_->ZeroMatrix());
  q_->m_CameraEye = D3DXVECTOR3(0, 0, -10);
  q_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
  q_->GetClip();
  q_->MakeViewInfo();
  EXPECT_TRUE(q_->InClip(D3DXVECTOR3(0, 0, 5)));
  EXPECT_FALSE(q_->InClip(D3DXVECTOR3(0, 0, -15)));
  EXPECT_TRUE(q_->InClip(D3DXVECTOR3(0, 0, -15), D3DXVECTOR3(0, 0, -16), D3DXVECTOR3(0, 0, 5)));
  EXPECT_TRUE(q_->InCameraFront(0.0f, 0.0f, 5.0f));
  EXPECT_FALSE(q_->InCameraFront(0.0f, 0.0f, -15.0f));
  EXPECT_TRUE(q_->InClipRange(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-1, -1, -1), 9.5f));
  EXPECT_FALSE(q_->InClipRange(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-1, -1, -1), 8.9f));
}

TEST_F(FrustumTest, ProjectedTriangleSides) {
  struct Case {
    float x1, y1, x2, y2, px, py, expected;
  } cases[] = {
      {0, 0, 0, 10, -1, 5, -1}, {0, 0, 0, 10, 1, 5, 1},     // upward edge
      {0, 10, 0, 0, -1, 5, 1},  {0, 0, 0, 10, 0, 5, 0},     // downward edge; between the ends
      {0, 0, 0, 10, 0, 12, 2},  {0, 0, 0, 10, 0, 10, 2},    // beyond; on an end
      {3, 3, 3, 3, -1, 0, -1},                              // a single point: an upward edge
      {0, 0, 10, 0, 5, 1, -1},  {10, 0, 0, 0, 5, 1, 1},     // rightward, leftward
      {0, 0, 10, 0, 15, 0, 2},  {0, 0, 10, 10, 5, 5, 1},    // sloped: on the line gives +1
      {0, 0, 10, 10, 5, 6, -1}, {10, 10, 0, 0, 5, 6, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(q_->InSideXY(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.expected)
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " @ " << c.px << "," << c.py;
}

TEST_F(FrustumTest, StrictAndSignFormsOfThePointInTriangle) {
  // A clockwise triangle with axis-parallel edges at a: the corner a itself lies on the ends of
  // both, which the strict form refuses and the sign form (2 counts as positive) accepts.
  const D3DXVECTOR3 a(0, 0, 0), b(0, 10, 10), c(10, 0, 0);
  struct Case {
    float u, v;
    bool strict, sign;
  } cases[] = {
      {0, 0, false, true},    // the corner
      {0, 5, true, true},     // on an edge between its ends
      {2, 2, true, true},     // inside
      {0, 15, false, false},  // beyond the corner b on the edge's line
      {8, 8, false, false},   // outside
  };
  for (const Case& k : cases) {
    EXPECT_EQ(q_->InFaceXY(D3DXVECTOR3(a.x, a.y, 0), D3DXVECTOR3(b.x, b.y, 0),
                           D3DXVECTOR3(c.x, c.y, 0), k.u, k.v),
              k.strict)
        << k.u << "," << k.v;
    EXPECT_EQ(q_->InFaceXZ(D3DXVECTOR3(a.x, 0, a.y), D3DXVECTOR3(b.x, 0, b.y),
                           D3DXVECTOR3(c.x, 0, c.y), k.u, k.v),
              k.sign)
        << k.u << "," << k.v;
    EXPECT_EQ(q_->InFaceYZ(D3DXVECTOR3(0, a.x, a.y), D3DXVECTOR3(0, b.x, b.y),
                           D3DXVECTOR3(0, c.x, c.y), k.u, k.v),
              k.sign);
  }
}

TEST_F(FrustumTest, CameraFacingMatrices) {
  q_->m_CameraEye = D3DXVECTOR3(0, 0, -10);
  q_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
  const D3DXMATRIX w(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
  EXPECT_EQ(q_->GetInCameraMatrix(0, w), w);
  EXPECT_EQ(q_->GetInCameraMatrix(5, w), w);
  const D3DXMATRIX m = q_->GetInCameraMatrix(1, q_->Matrix());
  // look runs towards the eye, right = up x look.
  EXPECT_EQ(D3DXVECTOR3(m._31, m._32, m._33), D3DXVECTOR3(0, 0, -1));
  EXPECT_EQ(D3DXVECTOR3(m._21, m._22, m._23), D3DXVECTOR3(0, 1, 0));
  EXPECT_EQ(D3DXVECTOR3(m._11, m._12, m._13), D3DXVECTOR3(-1, 0, 0));
  const D3DXMATRIX moved = q_->GetInCameraMatrix(3, w);
  EXPECT_EQ(D3DXVECTOR3(moved._41, moved._42, moved._43), D3DXVECTOR3(4, 5, 6));
  EXPECT_EQ(moved._22, 1.0f);
}

TEST_F(FrustumTest, MenuPosStopsAfterTenStepsASide) {
  q_->m_CameraEye = D3DXVECTOR3(0, 0, -10);
  q_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
  // Every plane is x >= -5: the label end at world x = -a.x never gets in.
  for (ABCD& p : q_->m_FrustumPlanes) p = ABCD{1, 0, 0, 5};
  D3DXVECTOR3 a(10, 7, 0), b(-10, 7, 0);
  EXPECT_TRUE(q_->GetMenuPos(D3DXVECTOR3(0, 0, 0), a, b));
  EXPECT_FLOAT_EQ(a.x, 30.0f);  // only the second side moved, ten steps of 2
  EXPECT_FLOAT_EQ(b.x, 10.0f);
  EXPECT_EQ(a.y, 7.0f);
  // At -25 with every plane x >= -11: the first end (world x = -25 - b.x) gets in after two
  // steps; the second (world x = -25 - a.x) only moves away, for ten steps.
  for (ABCD& p : q_->m_FrustumPlanes) p = ABCD{1, 0, 0, 11};
  a = D3DXVECTOR3(10, 0, 0);
  b = D3DXVECTOR3(-10, 0, 0);
  q_->GetMenuPos(D3DXVECTOR3(-25, 0, 0), a, b);
  EXPECT_FLOAT_EQ(b.x, -14.0f + 20.0f);
  EXPECT_FLOAT_EQ(a.x, 6.0f + 20.0f);
}

// A model of one child of two subsets whose materials fade with the distance.
struct FadeModel {
  FadeModel(int keyCount, int alphaType0, int fade0) {
    materials[0].alphaType = alphaType0;
    materials[0].fade = fade0;
    materials[0].alphaTrack = new float[(alphaType0 > 0 || fade0 == 1) ? keyCount : 1]();
    materials[1].untextured = 1;
    materials[1].alphaTrack = new float[1]();
    materials[1].alphaTrack[0] = 0.25f;
    subsets[0] = 0;
    subsets[1] = 1;
    subsets[2] = 7;  // no such material
    child.subsets = subsets;
    child.subsetCount = 3;
    child.radius = 1.0f;
    model.keyCount = keyCount;
    model.children = &child;
    model.childCount = 1;
    model.materials = materials;
    model.materialCount = 2;
  }
  ~FadeModel() {
    delete[] materials[0].alphaTrack;
    delete[] materials[1].alphaTrack;
  }
  TEXTURE_V20 materials[2] = {};
  int32_t subsets[3];
  CHILD_V20 child = {};
  QUORVEXOBJ_V20 model = {};
};

TEST_F(FrustumTest, DistanceFadeOfAModelChild) {
  Cube();
  for (ABCD& p : q_->m_FrustumPlanes) p.d = 1000.0f;
  q_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
  q_->m_CameraEye = D3DXVECTOR3(100, 0, 0);  // keeps every box within the view range
  // Box side e = 2, range 100: R = 101, q = d^2 / R^2 from the look-at point.
  struct Case {
    float q;
    int fade;
    float alpha;
  } cases[] = {{0.5f, 0, 1.0f}, {0.8f, 1, 0.8f}, {0.5f, 0, 1.0f}, {1.05f, 1, 1.0f}};
  FadeModel m(5, 0, 0);  // a one-entry track that turns to fading
  for (const Case& c : cases) {
    const float d = 101.0f * std::sqrt(c.q);
    EXPECT_TRUE(q_->InCamera(D3DXVECTOR3(d - 1, -1, -1), D3DXVECTOR3(d + 1, 1, 1), 100.0f, &m.model, 0));
    EXPECT_EQ(m.materials[0].fade, c.fade) << c.q;
    const int entries = c.fade == 1 ? 5 : 1;
    for (int k = 0; k < entries; ++k) EXPECT_NEAR(m.materials[0].alphaTrack[k], c.alpha, 1e-4f) << c.q;
    EXPECT_EQ(m.materials[1].fade, 0);  // untextured: untouched
    EXPECT_EQ(m.materials[1].alphaTrack[0], 0.25f);
  }
  EXPECT_FALSE(q_->InCamera(D3DXVECTOR3(299, -1, -1), D3DXVECTOR3(301, 1, 1), 100.0f, &m.model, 0));
  EXPECT_FALSE(q_->InCamera(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 100.0f, &m.model, 1));
  EXPECT_FALSE(q_->InCamera(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 100.0f, nullptr, 0));
}

class FrustumDeviceTest : public EngineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Init(Settings(640, 480, 32, 0))); }
  void TearDown() override { engine_->Close(); }
};

TEST_F(FrustumDeviceTest, FarPlaneOfTheCallerNotOfTheDevice) {
  QUORVEX& q = *engine_;
  q.SetCamerFarNear(0.1f, 25000.0f);
  q.m_CameraEye = D3DXVECTOR3(0, 10, -50);
  q.m_CameraAt = D3DXVECTOR3(0, 10, 0);
  q.UpdateCamera();
  q.GetCameraPlane(20000.0f);
  EXPECT_TRUE(q.PointInPlanes(0, 10, -50 + 19999));
  EXPECT_FALSE(q.PointInPlanes(0, 10, -50 + 20001));
  EXPECT_FALSE(q.PointInPlanes(0, 10, -51));
  EXPECT_NEAR(q.m_FrustumPlanes[1].c, -1.0f, 1e-6f);
  EXPECT_NEAR(q.m_FrustumPlanes[1].d, 20000.0f - 50.0f, 0.05f);
  D3DXMATRIX projection;
  q.m_Device->GetTransform(D3DTS_PROJECTION, &projection);
  EXPECT_FLOAT_EQ(projection._33, 25000.0f / (25000.0f - 0.1f));  // the device keeps its own
}

TEST_F(FrustumDeviceTest, CullInfoCornersAndPlanes) {
  QUORVEX& q = *engine_;
  q.SetCamerFarNear(1.0f, 100.0f);
  q.m_CameraEye = D3DXVECTOR3(0, 0, 0);
  q.m_CameraAt = D3DXVECTOR3(0, 0, 1);
  q.UpdateCamera();
  CULLINFO info;
  q.MakeCullInfo(&info);
  EXPECT_NEAR(info.corners[0].z, 1.0f, 1e-4f);
  EXPECT_NEAR(info.corners[7].z, 100.0f, 1e-2f);
  EXPECT_LT(info.corners[0].x, 0.0f);
  EXPECT_GT(info.corners[1].x, 0.0f);
  // Planes through the corners: the near plane holds corner 3, the far plane corner 4.
  const ABCD& n = info.planes[0];
  EXPECT_NEAR(n.a * info.corners[3].x + n.b * info.corners[3].y + n.c * info.corners[3].z + n.d, 0.0f, 1e-3f);
  const ABCD& f = info.planes[1];
  EXPECT_NEAR(f.a * info.corners[4].x + f.b * info.corners[4].y + f.c * info.corners[4].z + f.d, 0.0f, 1e-2f);
  DWORD clipping = 0;
  q.m_Device->GetRenderState(D3DRS_CLIPPING, &clipping);
  EXPECT_EQ(clipping, static_cast<DWORD>(TRUE));
}

}  // namespace
}  // namespace enginetest
