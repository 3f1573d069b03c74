// Weapon trails on the recording device: which children are anchors, the quads' alphas and colour,
// and the key matrices each edge is built from.
#include <cstring>

#include "engine/effects/lit_draws.h"
#include "engine/models/model_fixture.h"

namespace modeltest {
namespace {

using effecttest::LitDraw;
using effecttest::LitDraws;

class TrailTest : public ModelTest {
 protected:
  // An anchor child: one quad, so its vertex 1 is (x0 + 1, 1, 0); per-key matrices moving by
  // (k * dx, 0, 0).
  int Anchor(const char* name, float x0, float dx, float r = 1.0f, float g = 0.5f, float b = 0.25f) {
    qvtest::HandModel& m = M(20);
    if (m.model.materialCount == 0) m.AddMaterial(ALPHA_NONE);
    const int c = m.AddChild(name, {0}, {-1}, x0);
    m.KeyMatrices(c, dx);
    m.Child(c).color[0] = r;
    m.Child(c).color[1] = g;
    m.Child(c).color[2] = b;
    return c;
  }
  std::vector<LitDraw> Trail(int segments, bool* result = nullptr) {
    Mark();
    const bool ok = q().RenderAlphaLight(&M(20).model, segments);
    if (result) *result = ok;
    return LitDraws(dev());
  }
};

TEST_F(TrailTest, AlphasFallFromTheNewestQuadToTheOldest) {
  Anchor("+A1", 0, 1.0f);
  Anchor("+A2", 10, 1.0f);
  q().m_FrameKey = 10;
  struct Case {
    int segments;
    std::vector<std::pair<int, int>> alphas;  // (newer, older) per quad
  };
  const Case cases[] = {
      {4, {{210, 168}, {168, 126}, {126, 84}, {84, 42}}},
      {1, {{210, 105}}},
      {3, {{210, 158}, {158, 105}, {105, 53}}},
  };
  for (const Case& c : cases) {
    const std::vector<LitDraw> d = Trail(c.segments);
    ASSERT_EQ(d.size(), c.alphas.size()) << c.segments;
    for (size_t j = 0; j < d.size(); ++j) {
      ASSERT_EQ(d[j].v.size(), 6u);
      ASSERT_EQ(d[j].type, D3DPT_TRIANGLELIST);
      // A0 and B0 carry the newer colour, B1 and A1 the older; red 255, green 127, blue 63.
      EXPECT_EQ(d[j].v[0].color, DWORD(c.alphas[j].first) << 24 | 0xFF7F3F) << c.segments << " quad " << j;
      EXPECT_EQ(d[j].v[1].color, d[j].v[0].color);
      EXPECT_EQ(d[j].v[2].color, DWORD(c.alphas[j].second) << 24 | 0xFF7F3F) << c.segments << " quad " << j;
      EXPECT_EQ(d[j].v[4].color, d[j].v[2].color);
      // Drawn alpha-blended in world space, untextured.
      EXPECT_EQ(d[j].State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
      EXPECT_EQ(d[j].texture0, nullptr);
    }
  }
  bool ok = false;
  EXPECT_TRUE(Trail(0, &ok).empty());
  EXPECT_TRUE(ok);
  EXPECT_TRUE(Trail(-2, &ok).empty());
  EXPECT_TRUE(ok);
}

TEST_F(TrailTest, NewerEdgeFollowsTheFirstAnchorAndOlderEdgeTheSecond) {
  Anchor("+A1", 0, 1.0f);   // vertex 1 at (1, 1, 0), moving 1 a key
  Anchor("+A2", 10, 3.0f);  // vertex 1 at (11, 1, 0), moving 3 a key
  q().m_FrameKey = 25;      // key 5 of 20
  const std::vector<LitDraw> d = Trail(7);
  ASSERT_EQ(d.size(), 7u);
  for (int j = 0; j < 7; ++j) {
    const int ka = std::max(5 - j, 0), kb = std::max(5 - j - 1, 0);
    // RenderAlphaFace's corners: A0, B0, B1 and B1, A1, A0.
    const D3DXVECTOR3 A0 = d[j].P(0), B0 = d[j].P(1), B1 = d[j].P(2), A1 = d[j].P(4);
    EXPECT_FLOAT_EQ(A0.x, 1 + ka * 1.0f) << j;
    EXPECT_FLOAT_EQ(B0.x, 11 + ka * 1.0f) << j;
    EXPECT_FLOAT_EQ(B1.x, 11 + kb * 3.0f) << j;
    EXPECT_FLOAT_EQ(A1.x, 1 + kb * 3.0f) << j;
    EXPECT_FLOAT_EQ(A0.y, 1.0f);
    EXPECT_EQ(d[j].P(5), A0);
  }
}

TEST_F(TrailTest, OnlyUpperCaseLetterPairsOfTwoChildrenAreDrawn) {
  struct Case {
    std::vector<const char*> names;
    bool result;
    size_t quads;
  };
  const Case cases[] = {
      {{"+b1", "+b2", "+81", "+82", "-A1", "A+1"}, false, 0},
      {{"+A1"}, true, 0},
      {{"+A1", "+A2"}, true, 2},
      {{"+A2", "+A1"}, true, 2},
      {{"+A1", "+AX"}, true, 2},
      // Both claim the first role of B: the later wins and B has no second anchor.
      {{"+B1", "+B1", "+A1", "+A2"}, true, 2},
      {{"+A1", "+A2", "+Z1", "+Z2"}, true, 4},
  };
  for (const Case& c : cases) {
    model_.reset();
    for (size_t i = 0; i < c.names.size(); ++i) Anchor(c.names[i], float(10 * i), 1.0f);
    q().m_FrameKey = 5;
    bool ok = !c.result;
    EXPECT_EQ(Trail(2, &ok).size(), c.quads) << c.names[0] << " ..";
    EXPECT_EQ(ok, c.result) << c.names[0] << " ..";
  }
  // Missing model, materials or children.
  EXPECT_FALSE(q().RenderAlphaLight(nullptr, 3));
  model_.reset();
  qvtest::HandModel& m = M(20);
  EXPECT_FALSE(q().RenderAlphaLight(&m.model, 3));
}

TEST_F(TrailTest, EarlyKeysClampToKeyZeroAndAnAnchorWithoutASecondVertexIsSkipped) {
  Anchor("+A1", 0, 1.0f);
  Anchor("+A2", 10, 1.0f);
  q().m_FrameKey = 1;
  std::vector<LitDraw> d = Trail(4);
  ASSERT_EQ(d.size(), 4u);
  // Quads 1 to 3 take both edges from key 0: no area.
  for (int j = 1; j < 4; ++j) {
    EXPECT_EQ(d[j].P(0), d[j].P(4)) << j;
    EXPECT_EQ(d[j].P(1), d[j].P(2)) << j;
  }
  EXPECT_FLOAT_EQ(d[0].P(0).x, 2.0f);
  EXPECT_FLOAT_EQ(d[0].P(4).x, 1.0f);

  // An anchor holding one vertex has no anchor point: its pair draws nothing, the others do.
  Anchor("+C1", 20, 1.0f);
  const int lone = Anchor("+C2", 30, 1.0f);
  M().Child(lone).renderVertexCount = 1;
  d = Trail(2);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_FLOAT_EQ(d[0].P(0).x, 2.0f);
}

}  // namespace
}  // namespace modeltest
