/*
 * Checks how the engine finds the point or object under a ray, using flat square floors whose hit
 * heights can be worked out by hand. Most tests write the ray straight into an engine that was
 * never initialised, call a pick, and read the result from the return value and from m_PickPos.
 * That member is input as well as output, since PickPos compares its hits with the height left
 * there, so tests set it before the call. The last test starts a device, because there the ray is
 * built from the camera and a screen point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine_fixture.h"

namespace enginetest {
namespace {

// Children of square floors (20 x 20 around the y axis), in world space, built in memory.
class Floors {
 public:
  explicit Floors(int children, int keyCount = 1) {
    // The vector gets its final size here and must not grow later, because the model keeps a plain
    // pointer to its elements.
    children_.resize(children);
    model_.children = children_.data();
    model_.childCount = children;
    model_.keyCount = keyCount;
  }
  ~Floors() {
    // Frees what Set and MakeMap allocated. Many children never get matrices, which relies on an
    // unset pointer being null, where delete[] does nothing.
    for (CHILD_V20& c : children_) {
      delete[] c.vertices;
      delete[] c.faces;
      delete[] c.matrices;
    }
  }
  // Floors at the given heights, in face order; the last face may name a vertex past the end.
  void Set(int child, const std::vector<float>& heights, bool badFace = false) {
    // Call this once per child, before MakeMap: the arrays are freed only by the destructor, and
    // MakeMap copies the vertex count set here.
    CHILD_V20& c = children_[child];
    const int n = static_cast<int>(heights.size());
    c.vertices = new MODEL_VERTEX[4 * n]();
    c.faces = new WORD[2 * n + (badFace ? 1 : 0)][3];
    for (int i = 0; i < n; ++i) {
      const float y = heights[i];
      const float xz[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
      for (int k = 0; k < 4; ++k) c.vertices[4 * i + k].pos = {xz[k][0], y, xz[k][1]};
      const WORD b = static_cast<WORD>(4 * i);
      // Two triangles share the diagonal from corner 0 to corner 2. The second floor has b = 4 and
      // gives the faces 4, 5, 6 and 4, 6, 7.
      const WORD f[2][3] = {{b, WORD(b + 1), WORD(b + 2)}, {b, WORD(b + 2), WORD(b + 3)}};
      for (int k = 0; k < 3; ++k) {
        c.faces[2 * i][k] = f[0][k];
        c.faces[2 * i + 1][k] = f[1][k];
      }
    }
    if (badFace) {
      c.faces[2 * n][0] = 0;
      c.faces[2 * n][1] = 1;
      // Far beyond the few vertices a test makes, so using this index would read outside the
      // array.
      c.faces[2 * n][2] = 60000;
    }
    c.faceCount = 2 * n + (badFace ? 1 : 0);
    c.vertexCount = 4 * n;
    c.drawn = 1;
  }
  // Makes a child pickable by Pick: map flag, one subset, its render vertices and key matrices
  // (translations up by 50 per key).
  void MakeMap(int child, int matrixMode) {
    CHILD_V20& c = children_[child];
    c.mapFlag = 1;
    c.subsetCount = 1;
    c.renderVertexCount = c.vertexCount;
    c.matrixMode = matrixMode;
    // Mode 0 gets a single matrix however many keys the model has; other modes get one per key.
    // Key 0 leaves the floor in place and key 1 lifts it by 50.
    const int keys = matrixMode == 0 ? 1 : model_.keyCount;
    c.matrices = new std::remove_pointer_t<decltype(c.matrices)>[keys];
    for (int k = 0; k < keys; ++k) {
      D3DXMATRIX m;
      D3DXMatrixTranslation(&m, 0, 50.0f * k, 0);
      c.matrices[k] = m;
    }
  }
  CHILD_V20& Child(int i) { return children_[i]; }
  QUORVEXOBJ_V20* Model() { return &model_; }

 private:
  std::vector<CHILD_V20> children_;
  QUORVEXOBJ_V20 model_ = {};
};

class PickTest : public ::testing::Test {
 protected:
  // The ray starts at height 100 and runs down beside the floors' diagonal (x is greater than z),
  // so it meets one triangle per floor and each floor counts as one hit.
  void RayDown() { Ray(D3DXVECTOR3(0.5f, 100, 0.3f), D3DXVECTOR3(0, -1, 0)); }
  void Ray(D3DXVECTOR3 origin, D3DXVECTOR3 dir) {
    q_->m_PickOrigin = origin;
    q_->m_PickDir = dir;
  }
  // Never initialised, so these tests run without a device or window.
  std::unique_ptr<QUORVEX> q_ = std::make_unique<QUORVEX>();
};

TEST_F(PickTest, PickPosPrefersTheHeightOfThePreviousPick) {
  struct Case {
    std::vector<float> heights;  // in face order
    float previous;
    float expected;
  } cases[] = {
      {{0, 10}, 0, 0},     // the nearer floor is further from the previous height
      {{0, 10}, 9, 10},
      {{0, 10}, 5.1f, 10},
      {{10, 0}, 0, 10},    // nearest first in face order: nothing else is collected
      {{0, 5, 10}, 4, 5},
  };
  // A face is collected only if it is nearer than the hits before it, and the collected hit
  // closest to the previous height wins. For {0, 10} both are collected, and 5.1 is 5.1 from one
  // and 4.9 from the other, giving 10. For {10, 0} the floor at 0 lies behind the first hit, so 10
  // wins even with a previous height of 0.
  for (const Case& c : cases) {
    Floors f(1);
    f.Set(0, c.heights);
    RayDown();
    // The 7s must not survive: x and z come from the hit, and only the old height matters.
    q_->m_PickPos = D3DXVECTOR3(7, c.previous, 7);
    EXPECT_TRUE(q_->PickPos(f.Model(), 0)) << c.previous;
    EXPECT_NEAR(q_->m_PickPos.y, c.expected, 1e-4f) << c.previous;
    EXPECT_NEAR(q_->m_PickPos.x, 0.5f, 1e-4f);
    EXPECT_NEAR(q_->m_PickPos.z, 0.3f, 1e-4f);
  }
}

TEST_F(PickTest, PickPosStopsAfterTwentyNearerHits) {
  std::vector<float> heights;
  // The floors rise towards the ray's start, so each one is nearer than the last. The twentieth is
  // at 19, and a result of 20 would mean that one hit too many was taken.
  for (int i = 0; i <= 20; ++i) heights.push_back(static_cast<float>(i));  // 21 nearer floors
  Floors f(1);
  f.Set(0, heights);
  RayDown();
  q_->m_PickPos = D3DXVECTOR3(0, 100, 0);  // every hit qualifies: the last collected wins
  ASSERT_TRUE(q_->PickPos(f.Model(), 0));
  EXPECT_NEAR(q_->m_PickPos.y, 19.0f, 1e-4f);
}

TEST_F(PickTest, PickPosWithoutAHit) {
  Floors f(2);
  f.Set(0, {0});
  f.Set(1, {5}, true);  // a face naming a vertex past the end is skipped
  // Points up from above both floors, so nothing can be hit.
  Ray(D3DXVECTOR3(0.5f, 100, 0.3f), D3DXVECTOR3(0, 1, 0));
  q_->m_PickPos = D3DXVECTOR3(1, 2, 3);
  EXPECT_FALSE(q_->PickPos(f.Model(), 0));
  // A miss sets the position to zero instead of keeping the previous one.
  EXPECT_EQ(q_->m_PickPos, D3DXVECTOR3(0, 0, 0));
  q_->m_PickPos = D3DXVECTOR3(1, 2, 3);
  EXPECT_FALSE(q_->PickPos(f.Model(), 0, 0));
  EXPECT_EQ(q_->m_PickPos, D3DXVECTOR3(0, 0, 0));
  RayDown();
  f.Child(0).drawn = 0;
  EXPECT_FALSE(q_->PickPos(f.Model(), 0));
  // The index 2 is one past the last child and is refused, as is a null model.
  EXPECT_FALSE(q_->PickPos(f.Model(), 2));
  EXPECT_FALSE(q_->PickPos(nullptr, 0));
  // The same child has the bad face, yet its good floor is still hit: the face is passed over and
  // does not end the search.
  EXPECT_TRUE(q_->PickPos(f.Model(), 1));
}

TEST_F(PickTest, PickPosOverEveryDrawnChildAndPickObj) {
  Floors f(3);
  f.Set(0, {0});
  f.Set(1, {10});
  f.Set(2, {20});
  f.Child(2).drawn = 0;
  RayDown();
  // Floors 0 and 10 are 9 and 1 away from this height, so 10 wins. The floor at 20 is closer to
  // the ray's start but is not drawn.
  q_->m_PickPos.y = 9;
  EXPECT_TRUE(q_->PickPos(f.Model(), 0, 0));
  EXPECT_NEAR(q_->m_PickPos.y, 10.0f, 1e-4f);
  EXPECT_EQ(q_->PickObj(f.Model(), 0, 0), 0);  // the first child hit, not the nearest
  EXPECT_NEAR(q_->m_PickPos.y, 0.0f, 1e-4f);
  f.Child(0).drawn = 0;
  f.Child(1).drawn = 0;
  EXPECT_EQ(q_->PickObj(f.Model(), 0, 0), -1);
  EXPECT_EQ(q_->m_PickPos, D3DXVECTOR3(0, 0, 0));
}

TEST_F(PickTest, PickUsesKeyMatricesAndTheMapFlag) {
  const D3DXVECTOR3 origin(0.5f, 500, 0.3f), down(0, -1, 0);
  struct Case {
    int frameKey;
    int matrixMode;
    float expectedY;
  } cases[] = {{0, 1, 0}, {3, 1, 50}, {2, 1, 0}, {3, 0, 0}, {-1, 1, 50}};
  for (const Case& c : cases) {
    Floors f(1, 2);
    f.Set(0, {0});
    f.MakeMap(0, c.matrixMode);
    q_->m_FrameKey = c.frameKey;
    EXPECT_EQ(q_->PickRay(f.Model(), origin, down), 0) << c.frameKey;
    EXPECT_NEAR(q_->m_PickPos.y, c.expectedY, 1e-3f) << c.frameKey;
  }
  q_->m_FrameKey = 0;
  Floors f(3, 1);
  f.Set(0, {0});
  f.Set(1, {0});
  f.Set(2, {30});
  f.MakeMap(0, 0);
  f.MakeMap(1, 0);
  f.MakeMap(2, 0);
  f.Child(2).mapFlag = 0;                               // the nearest child is not on the map
  EXPECT_EQ(q_->PickRay(f.Model(), origin, down), 0);  // equal distances keep the first
  // A child without subsets is passed over, which leaves the equally distant child 1.
  f.Child(0).subsetCount = 0;
  EXPECT_EQ(q_->PickRay(f.Model(), origin, down), 1);
  f.Child(1).drawn = 0;
  EXPECT_EQ(q_->PickRay(f.Model(), origin, down), -1);
  EXPECT_EQ(q_->m_PickPos, D3DXVECTOR3(0, 0, 0));
}

TEST_F(PickTest, PickOfAModelWithoutKeys) {
  // The floor has its matrix and lies right under the ray, so the missing keys alone cause the -1.
  Floors f(1, 0);
  f.Set(0, {0});
  f.MakeMap(0, 0);
  EXPECT_EQ(q_->PickRay(f.Model(), D3DXVECTOR3(0.5f, 5, 0.3f), D3DXVECTOR3(0, -1, 0)), -1);
  EXPECT_EQ(q_->Pick(f.Model(), 10, 10), -1);
  EXPECT_EQ(q_->Pick(nullptr, 10, 10), -1);
}

TEST_F(PickTest, SphereAndBoxPicks) {
  // The ray runs along the z axis, so the x of a target is its distance from the ray.
  Ray(D3DXVECTOR3(0, 0, -10), D3DXVECTOR3(0, 0, 1));
  QUORVEXOBJ_V20 model = {};
  model.boxMin = {-1, -0.5f, -0.25f};
  model.boxMax = {1, 0.5f, 0.25f};  // 2 wide: picked within 2 of the centre
  struct Case {
    float x, scale;
    bool hit;
  } cases[] = {{1.9f, 1, true}, {2.1f, 1, false}, {3.9f, 2, true}, {4.1f, 2, false}, {-1.5f, 1, true}};
  for (const Case& c : cases) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, c.x, 0, 5);
    // The reach grows with the scale: 2 * 2 = 4, so 3.9 is hit and 4.1 is not. A scale of 1 goes
    // through the shorter overload to cover that as well.
    EXPECT_EQ(c.scale == 1 ? q_->PickMan(&model, m) : q_->PickMan(&model, m, c.scale), c.hit) << c.x;
  }
  EXPECT_TRUE(q_->Pick(D3DXVECTOR3(0.9f, 0, 5), 1.0f));
  EXPECT_FALSE(q_->Pick(D3DXVECTOR3(1.1f, 0, 5), 1.0f));
  EXPECT_TRUE(q_->PickBox(D3DXVECTOR3(0.9f, 0.9f, 5), 0.0f, D3DXVECTOR3(1, 1, 1)));
  EXPECT_TRUE(q_->PickBox(D3DXVECTOR3(0.9f, 0.9f, 5), 1e6f, D3DXVECTOR3(1, 1, 1)));  // ignored
  EXPECT_FALSE(q_->PickBox(D3DXVECTOR3(1.1f, 0, 5), 1e6f, D3DXVECTOR3(1, 1, 1)));
  // The member ray stays on the z axis and misses a box at x = 5, so this hit must come from the
  // two points passed in. They give a ray from -5 through the origin that goes on to the box; the
  // next call's points lead upwards and miss it.
  EXPECT_TRUE(q_->PickBox(D3DXVECTOR3(5, 0, 0), 0, D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-5, 0, 0),
                          D3DXVECTOR3(0, 0, 0)));
  EXPECT_FALSE(q_->PickBox(D3DXVECTOR3(5, 0, 0), 0, D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(-5, 0, 0),
                           D3DXVECTOR3(-5, 1, 0)));
}

TEST_F(PickTest, IntersectTriangleFromEitherSide) {
  D3DXVECTOR3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  struct Case {
    D3DXVECTOR3 orig, dir;
    bool reversed;
    int hit;
    float t, u, v;
  } cases[] = {
      {{0.25f, 0.25f, -2}, {0, 0, 1}, false, 1, 2, 0.25f, 0.25f},
      {{0.25f, 0.25f, -2}, {0, 0, 1}, true, 1, 2, 0.25f, 0.25f},
      {{0.25f, 0.5f, 3}, {0, 0, -2}, false, 1, 1.5f, 0.25f, 0.5f},
      {{0.25f, 0.25f, -2}, {1, 0, 0}, false, 0, 0, 0, 0},  // parallel
      {{0.75f, 0.75f, -2}, {0, 0, 1}, false, 0, 0, 0, 0},  // outside
  };
  for (const Case& k : cases) {
    D3DXVECTOR3 orig = k.orig, dir = k.dir;
    float t = -1, u = -1, v = -1;
    // Swapping b and c turns the triangle's other side to the ray. The outputs for u and v are
    // swapped with them, so u still belongs to b and the same numbers are expected. In the third
    // case t is 1.5 because it counts lengths of dir: 3 / 2.
    const int hit = k.reversed ? q_->IntersectTriangle(orig, dir, a, c, b, &t, &v, &u)
                               : q_->IntersectTriangle(orig, dir, a, b, c, &t, &u, &v);
    EXPECT_EQ(hit, k.hit);
    if (!k.hit) continue;
    EXPECT_NEAR(t, k.t, 1e-5f);
    EXPECT_NEAR(u, k.u, 1e-5f);
    EXPECT_NEAR(v, k.v, 1e-5f);
  }
}

TEST_F(PickTest, SegmentAndPlaneHelpers) {
  const D3DXVECTOR3 p0(0, 2, 0), p1(1, 2, 0), p2(0, 2, 1);
  D3DXVECTOR3 n;
  float d = 0;
  EXPECT_TRUE(q_->IntersectedPlane(p0, p1, p2, D3DXVECTOR3(1, 5, 1), D3DXVECTOR3(1, -1, 1), n, d));
  EXPECT_EQ(n, D3DXVECTOR3(0, 1, 0));
  // The plane is n.p + d = 0, so a plane at height 2 with an upward normal has d = -2.
  EXPECT_EQ(d, -2.0f);
  // This segment ends exactly on the plane, which does not count as crossing it.
  EXPECT_FALSE(q_->IntersectedPlane(p0, p1, p2, D3DXVECTOR3(1, 5, 1), D3DXVECTOR3(1, 2, 1), n, d));
  // The point at x = 3 lies outside the triangle but is still returned: the three points only
  // define the plane.
  const D3DXVECTOR3 hit = q_->IntersectedPolygon(p0, p1, p2, D3DXVECTOR3(3, 5, 1), D3DXVECTOR3(3, -1, 1));
  EXPECT_NEAR(hit.x, 3.0f, 1e-5f);
  EXPECT_NEAR(hit.y, 2.0f, 1e-5f);
  EXPECT_EQ(q_->IntersectedPolygon(p0, p1, p2, D3DXVECTOR3(3, 5, 1), D3DXVECTOR3(3, 4, 1)),
            D3DXVECTOR3(3, 4, 1));  // no crossing: the segment's end
  // The segment runs parallel to the plane, and its start is returned.
  EXPECT_EQ(q_->IntersectionPoint(n, D3DXVECTOR3(1, 5, 1), D3DXVECTOR3(2, 5, 1), -2.0), D3DXVECTOR3(1, 5, 1));
}

class PickDeviceTest : public EngineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Init(Settings(640, 480, 32, 0))); }
  void TearDown() override { engine_->Close(); }
};

TEST_F(PickDeviceTest, CentrePickRunsAlongTheViewAxis) {
  QUORVEX& q = *engine_;
  q.m_CameraEye = D3DXVECTOR3(0.5f, 40, 0.3f);
  q.m_CameraAt = D3DXVECTOR3(0.5f, 0, 0.3f);
  // The view is straight down, so the up vector must lie sideways; one along y would be parallel
  // to the view and give no usable camera.
  q.m_CameraUp = D3DXVECTOR3(0, 0, 1);
  q.UpdateCamera();
  q.InitPick(320, 240);
  EXPECT_NEAR(q.m_PickOrigin.x, 0.5f, 1e-4f);
  EXPECT_NEAR(q.m_PickOrigin.y, 40.0f, 1e-4f);
  EXPECT_NEAR(q.m_PickDir.x, 0.0f, 1e-5f);
  EXPECT_NEAR(q.m_PickDir.y, -1.0f, 1e-5f);
  EXPECT_NEAR(q.m_PickDir.z, 0.0f, 1e-5f);
  // The near point is 1 and the far point 9999 away from the eye. The far check has a wider
  // tolerance because floats near 10000 are about 0.001 apart.
  EXPECT_NEAR(q.m_PickNear.y, 39.0f, 1e-4f);
  EXPECT_NEAR(q.m_PickFar.y, 40.0f - 9999.0f, 0.01f);
  Floors f(1);
  f.Set(0, {0, 10});
  // A previous height of 0 makes PickPos choose the lower floor, while Pick below takes the
  // nearest one for the same ray.
  q.m_PickPos.y = 0;
  EXPECT_TRUE(q.PickPos(f.Model(), 0));
  EXPECT_NEAR(q.m_PickPos.y, 0.0f, 1e-3f);
  // Pick builds its own ray from the screen point and keeps the member ray.
  f.MakeMap(0, 0);
  // A marker that differs from the real ray, so a Pick that wrote to the member would be noticed.
  q.m_PickOrigin = D3DXVECTOR3(9, 9, 9);
  EXPECT_EQ(q.Pick(f.Model(), 320, 240), 0);
  EXPECT_NEAR(q.m_PickPos.y, 10.0f, 1e-3f);  // strictly nearest
  EXPECT_EQ(q.m_PickOrigin, D3DXVECTOR3(9, 9, 9));
  EXPECT_NEAR(q.m_PickNear.y, 39.0f, 1e-4f);
  // A corner of the screen turns the ray off the axis.
  q.InitPick(0, 0);
  EXPECT_LT(q.m_PickDir.x * q.m_PickDir.x + q.m_PickDir.z * q.m_PickDir.z, 4.0f);
  EXPECT_GT(std::fabs(q.m_PickDir.x), 0.1f);
}

}  // namespace
}  // namespace enginetest
