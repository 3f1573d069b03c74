// Water waves: the wave step over the grid, the cell state of a child, impulses found through the
// child's faces, and the texture drift of a step.
#include <cmath>
#include <vector>

#include "engine/models/model_fixture.h"

namespace modeltest {
namespace {

using qv::effects::kWaterCells;
using qv::effects::WaterStep;

float& H(std::vector<float>& c, int x, int y) { return c[size_t(2 * (y * 64 + x))]; }
float& V(std::vector<float>& c, int x, int y) { return c[size_t(2 * (y * 64 + x) + 1)]; }

TEST(WaterStepTest, PoolEdgeAndDampingThreshold) {
  // (28, 6) from the centre is 820 away squared: inside. (27, 10) is 829: outside.
  std::vector<float> c(2 * kWaterCells, 0.0f);
  V(c, 32 + 28, 32 + 6) = 0.5f;
  V(c, 32 + 27, 32 + 10) = 0.5f;
  H(c, 32 + 27, 32 + 10) = 0.5f;
  H(c, 0, 0) = 3.0f;
  WaterStep(c.data(), kWaterCells);
  EXPECT_FLOAT_EQ(V(c, 60, 38), 0.5f * 0.99f);
  EXPECT_FLOAT_EQ(H(c, 60, 38), 0.5f * 0.99f);
  EXPECT_EQ(V(c, 59, 42), 0.0f);
  EXPECT_EQ(H(c, 59, 42), 0.0f);
  EXPECT_EQ(H(c, 0, 0), 0.0f);

  // A lone cell with still neighbours: velocities of magnitude 0.01 or less are not damped.
  struct Case {
    float v, after;
  };
  const Case cases[] = {{0.01f, 0.01f}, {-0.01f, -0.01f}, {0.005f, 0.005f}, {0.02f, 0.02f * 0.99f}, {-0.5f, -0.495f}};
  for (const Case& k : cases) {
    std::vector<float> w(2 * kWaterCells, 0.0f);
    V(w, 32, 32) = k.v;
    WaterStep(w.data(), kWaterCells);
    EXPECT_FLOAT_EQ(V(w, 32, 32), k.after) << k.v;
    EXPECT_FLOAT_EQ(H(w, 32, 32), k.after) << k.v;
  }
}

TEST(WaterStepTest, NeighboursPullWithTheirWeightsFromTheHeightsBeforeTheStep) {
  std::vector<float> c(2 * kWaterCells, 0.0f);
  H(c, 33, 32) = 6.0f;   // an edge neighbour of (32, 32)
  H(c, 31, 31) = 12.0f;  // a diagonal neighbour of (32, 32), stepped before it
  WaterStep(c.data(), kWaterCells);
  // (32, 32): N = 12 / 12 + 6 / 6 = 2 from the old heights, v = (N - 0) / 4.
  EXPECT_FLOAT_EQ(V(c, 32, 32), 0.5f);
  EXPECT_FLOAT_EQ(H(c, 32, 32), 0.5f);
  // (31, 31) itself: N = 0, v = -12 / 4.
  EXPECT_FLOAT_EQ(H(c, 31, 31), 9.0f);
  // (34, 32) sees (33, 32) as it was, not the height (32, 32) took: N = 6 / 6.
  EXPECT_FLOAT_EQ(V(c, 34, 32), 0.25f);
}

TEST(WaterStepTest, CentreImpulseSpreadsAlikeOnEverySideAndTheDampingCalmsIt) {
  std::vector<float> c(2 * kWaterCells, 0.0f);
  V(c, 32, 32) = -0.25f;
  auto stats = [&](float* energy, float* fastest) {
    *energy = 0;
    *fastest = 0;
    for (int i = 0; i < kWaterCells; ++i) {
      const float v = c[size_t(2 * i + 1)];
      *energy += v * v;
      *fastest = std::max(*fastest, std::fabs(v));
    }
  };
  for (int i = 0; i < 12; ++i) WaterStep(c.data(), kWaterCells);
  // The ring has reached six cells out, the same on all four sides and on the diagonals' mirrors.
  const float ring = H(c, 38, 32);
  EXPECT_LT(ring, 0.0f);
  const float tolerance = 1e-4f * std::fabs(ring);
  EXPECT_NEAR(H(c, 26, 32), ring, tolerance);
  EXPECT_NEAR(H(c, 32, 38), ring, tolerance);
  EXPECT_NEAR(H(c, 32, 26), ring, tolerance);
  EXPECT_NEAR(H(c, 36, 35), H(c, 28, 29), 1e-4f * std::fabs(H(c, 36, 35)));
  EXPECT_NEAR(H(c, 36, 35), H(c, 35, 36), 1e-4f * std::fabs(H(c, 36, 35)));
  EXPECT_NE(H(c, 36, 35), 0.0f);
  EXPECT_EQ(H(c, 32 + 29, 32), 0.0f);  // outside the pool nothing moves
  float energy0, fastest0;
  stats(&energy0, &fastest0);
  for (int i = 0; i < 2000; ++i) WaterStep(c.data(), kWaterCells);
  float energy, fastest;
  stats(&energy, &fastest);
  for (float x : c) ASSERT_TRUE(std::isfinite(x));
  // Every velocity has been damped down to about the damping's threshold; the surface stays low.
  EXPECT_LT(fastest, 0.02f);
  EXPECT_LT(fastest, fastest0 / 5);
  EXPECT_LT(energy, energy0 / 2);
  for (int i = 0; i < kWaterCells; ++i) EXPECT_LT(std::fabs(c[size_t(2 * i)]), 0.1f);
}

TEST(WaterStepTest, StateShorterThanTheGridIsNeverReadOrWrittenPastItsEnd) {
  // Under the address sanitizer a read or write past the 100 pairs fails the test.
  std::vector<float> c(200, 0.0f);
  c[2 * 99] = 1.0f;
  WaterStep(c.data(), 100);
  // Row 0 lies outside the pool: every present cell is cleared.
  for (float x : c) EXPECT_EQ(x, 0.0f);
  std::vector<float> half(2 * 2100, 0.0f);
  half[2 * (32 * 64 + 32) + 1] = 1.0f;
  WaterStep(half.data(), 2100);
  EXPECT_NE(half[2 * (32 * 64 + 32)], 0.0f);
  WaterStep(nullptr, 100);
}

class WaterTest : public ModelTest {
 protected:
  // A child of 25 quads of side 10 lying flat (y = 0) side by side along x from 0 to 250, z from 0
  // to 10: 100 render vertices, face 2s and 2s + 1 under quad s.
  int FlatChild() {
    qvtest::HandModel& m = M(10);
    const int mat = m.AddMaterial(ALPHA_NONE);
    const int c = m.AddChild("water", std::vector<int>(25, mat), std::vector<int>(25, -1), 0.0f, 0.0f, 10.0f);
    CHILD_V20& ch = m.Child(c);
    for (int i = 0; i < ch.renderVertexCount; ++i) {
      D3DXVECTOR3& p = ch.vertices[i].pos;
      p = D3DXVECTOR3(p.x, 0.0f, p.y);
    }
    return c;
  }
  float* Cells(int child) {
    const int vb = q().m_Meshes[M().Child(child).meshIndex].vbIndex;
    return q().m_VertexBuffers[vb].waterData;
  }
};

TEST_F(WaterTest, ImpulsesLandOnTheFacesUnderTheProbesUntilOneMisses) {
  const int c = FlatChild();
  QUORVEXOBJ_V20* model = &M().model;
  q().CreateWater(model, c);
  float* w = Cells(c);
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(w[i], 0.0f);
  // A first probe off the child changes nothing.
  q().SetWater(model, c, -100.0f, 5.0f);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(w[i], 0.0f);
  // Centre on quad 5: the centre and the probes 10 to either side in x land; the fourth probe
  // (z - 10) is off the strip and ends the operation.
  q().SetWater(model, c, 55.0f, 5.0f);
  std::vector<float> v(100);
  for (int i = 0; i < 100; ++i) v[size_t(i)] = w[2 * i + 1];
  const int centre = q().GetFaceIndex(model, c, 55.0f, 100.0f, 5.0f);
  const int left = q().GetFaceIndex(model, c, 45.0f, 100.0f, 5.0f);
  const int right = q().GetFaceIndex(model, c, 65.0f, 100.0f, 5.0f);
  ASSERT_GE(centre, 10);
  ASSERT_LE(centre, 11);
  EXPECT_FLOAT_EQ(v[size_t(centre)], -0.25f);
  EXPECT_FLOAT_EQ(v[size_t(left)], -0.125f);
  EXPECT_FLOAT_EQ(v[size_t(right)], -0.125f);
  float sum = 0;
  for (float x : v) sum += x;
  EXPECT_FLOAT_EQ(sum, -0.5f);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(w[2 * i], 0.0f);

  // Made again, the state starts from still water.
  q().CreateWater(model, c);
  EXPECT_EQ(Cells(c)[2 * centre + 1], 0.0f);
}

TEST_F(WaterTest, FacesBeyondTheStateAreNotWritten) {
  const int c = FlatChild();
  QUORVEXOBJ_V20* model = &M().model;
  CHILD_V20& ch = M().Child(c);
  // A state of 3 pairs for a child of 50 faces: impulses on faces 3 and above go nowhere.
  ch.renderVertexCount = 3;
  q().CreateWater(model, c);
  ch.renderVertexCount = 100;
  q().SetWater(model, c, 55.0f, 5.0f);
  q().SetWater(model, c, 5.0f, 5.0f);  // quad 0: face 0 or 1
  float* w = Cells(c);
  EXPECT_LT(w[1] + w[3], 0.0f);
  D3DXVECTOR3 unused;
  q().RenderWater(model, c, unused, unused);
}

TEST_F(WaterTest, StepMovesEveryTextureCoordinateByOne) {
  const int c = FlatChild();
  QUORVEXOBJ_V20* model = &M().model;
  D3DXVECTOR3 unused;
  // Without a state nothing happens.
  q().RenderWater(model, c, unused, unused);
  IDirect3DVertexBuffer8* vb = q().m_VertexBuffers[q().m_Meshes[M().Child(c).meshIndex].vbIndex].mainVB;
  auto uv = [&](int i) {
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, D3DLOCK_READONLY);
    const RENDER_VERTEX v = reinterpret_cast<RENDER_VERTEX*>(bytes)[i];
    vb->Unlock();
    return std::make_pair(v.u, v.v);
  };
  EXPECT_EQ(uv(1), std::make_pair(1.0f, 0.0f));
  q().CreateWater(model, c);
  q().SetWater(model, c, 55.0f, 5.0f);
  q().RenderWater(model, c, unused, unused);
  q().RenderWater(model, c, unused, unused);
  EXPECT_EQ(uv(1), std::make_pair(3.0f, 2.0f));
  EXPECT_EQ(uv(99), std::make_pair(3.0f, 3.0f));
  // Row 0 of the grid lies outside the pool: the step cleared the impulses there.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(Cells(c)[i], 0.0f);
  // Children that cannot hold water are refused.
  q().CreateWater(nullptr, 0);
  q().CreateWater(model, 7);
  q().SetWater(model, -1, 0, 0);
  q().RenderWater(nullptr, 0, unused, unused);
}

}  // namespace
}  // namespace modeltest
