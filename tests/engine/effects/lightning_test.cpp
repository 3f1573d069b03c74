// Lightning on the recording device: the jittered polyline under a seeded C generator, the two
// crossed ribbons and their colours, the states, the anchor walk, the ribbon between two lines and
// the band forms with the band's running counter.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/effects/lit_draws.h"
#include "engine/models/model_fixture.h"

namespace modeltest {
namespace {

using effecttest::LitDraw;
using effecttest::LitDraws;

// The camera of the fixture looks along +z with y up: W1 = (3, 0, 0) and W2 = (0, 3, 0).
const D3DXVECTOR3 kW1(3, 0, 0), kW2(0, 3, 0);

class LevinTest : public ModelTest {
 protected:
  std::vector<LitDraw> Bolt(D3DXVECTOR3 a, D3DXVECTOR3 b, unsigned seed = 1) {
    std::srand(seed);
    Mark();
    q().RenderLevin(-1, 99.0f, a, b);
    return LitDraws(dev(), base_);
  }
  // The 41 points of a bolt: the first vertex of each first strip, and the end of the last.
  static std::vector<D3DXVECTOR3> Points(const std::vector<LitDraw>& d) {
    std::vector<D3DXVECTOR3> p;
    for (int s = 0; s < 40; ++s) p.push_back(d[size_t(2 * s)].P(0));
    p.push_back(d[78].P(1));
    return p;
  }
  // An anchor child whose vertex 0 is (x0, 1, z).
  int Anchor(const char* name, float x0, float z = 0.0f, int texture = -1) {
    qvtest::HandModel& m = M(20);
    if (m.model.materialCount == 0) m.AddMaterial(ALPHA_NONE);
    return m.AddChild(name, {0}, {texture}, x0, 0.0f, 1.0f, z);
  }
  std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> Bolts(const std::vector<LitDraw>& d) {
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> out;
    for (size_t i = 0; i + 159 < d.size(); i += 160) out.push_back({d[i].P(0), d[i + 78].P(1)});
    return out;
  }
};

TEST_F(LevinTest, SeededBoltRepeatsAndJittersAcrossTheScreenWithinItsEnvelope) {
  struct Case {
    D3DXVECTOR3 a, b, jitter;
  };
  const Case cases[] = {
      {{0, 0, 0}, {10, 2, 0}, kW2},    // wider than tall: jitter up and down the screen
      {{0, 0, 0}, {2, 10, 0}, kW1},    // taller than wide: jitter across
      {{4, 4, 0}, {4, 4, 30}, kW1},    // along the view: across
      {{-20, 5, 3}, {25, -5, 3}, kW2},
  };
  for (const Case& c : cases) {
    const std::vector<LitDraw> d = Bolt(c.a, c.b);
    ASSERT_EQ(d.size(), 160u);
    const std::vector<D3DXVECTOR3> p = Points(d);
    EXPECT_EQ(p[0], c.a);
    EXPECT_EQ(p[40], c.b);
    float largest = 0.0f;
    for (int i = 1; i < 40; ++i) {
      const float t = float(i) / 41.0f;
      const D3DXVECTOR3 off = p[size_t(i)] - (c.a + (c.b - c.a) * t);
      // The offset lies along the jitter direction, at most 8 * (0.5 - |0.5 - t|) * 1.0 * 3.
      const D3DXVECTOR3 along = c.jitter / 3.0f;
      const float k = off.x * along.x + off.y * along.y + off.z * along.z;
      const D3DXVECTOR3 rest = off - along * k;
      EXPECT_NEAR(std::sqrt(rest.x * rest.x + rest.y * rest.y + rest.z * rest.z), 0.0f, 1e-4f) << i;
      EXPECT_LE(std::fabs(k), 24.0f * (0.5f - std::fabs(0.5f - t)) + 1e-4f) << i;
      largest = std::max(largest, std::fabs(k));
    }
    EXPECT_GT(largest, 0.0f);
    EXPECT_LE(largest, 12.0f);
    // The same seed draws the same bolt; another seed another one.
    const std::vector<D3DXVECTOR3> again = Points(Bolt(c.a, c.b));
    EXPECT_EQ(std::memcmp(again.data(), p.data(), p.size() * sizeof(D3DXVECTOR3)), 0);
    const std::vector<D3DXVECTOR3> other = Points(Bolt(c.a, c.b, 7));
    EXPECT_NE(std::memcmp(other.data(), p.data(), p.size() * sizeof(D3DXVECTOR3)), 0);
  }
}

TEST_F(LevinTest, TwoCrossedRibbonsOfStripsWithTheFadingColourTable) {
  const D3DXVECTOR3 a(0, 0, 0), b(40, 0, 0);
  const std::vector<LitDraw> d = Bolt(a, b);
  ASSERT_EQ(d.size(), 160u);
  const std::vector<D3DXVECTOR3> p = Points(d);
  const BYTE ramp[40] = {25,  55,  85,  115, 145, 175, 205, 255, 255, 255, 255, 255, 255, 255,
                         255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                         255, 255, 255, 255, 255, 255, 205, 175, 145, 115, 75,  55};
  for (int pass = 0; pass < 2; ++pass) {
    const D3DXVECTOR3 W = pass == 0 ? kW1 : kW2;
    for (int s = 0; s < 40; ++s) {
      const LitDraw& s1 = d[size_t(80 * pass + 2 * s)];
      const LitDraw& s2 = d[size_t(80 * pass + 2 * s + 1)];
      ASSERT_EQ(s1.type, D3DPT_TRIANGLESTRIP);
      ASSERT_EQ(s1.count, 2u);
      ASSERT_EQ(s1.v.size(), 4u);
      const D3DXVECTOR3 want1[4] = {p[size_t(s)], p[size_t(s + 1)], p[size_t(s)] + W, p[size_t(s + 1)] + W};
      const D3DXVECTOR3 want2[4] = {p[size_t(s)], p[size_t(s)] - W, p[size_t(s + 1)], p[size_t(s + 1)] - W};
      const float uv1[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
      const float uv2[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s1.P(size_t(k)), want1[k]) << pass << " " << s << " " << k;
        EXPECT_EQ(s2.P(size_t(k)), want2[k]) << pass << " " << s << " " << k;
        EXPECT_EQ(s1.v[size_t(k)].u, uv1[k][0]);
        EXPECT_EQ(s1.v[size_t(k)].v, uv1[k][1]);
        EXPECT_EQ(s2.v[size_t(k)].u, uv2[k][0]);
        EXPECT_EQ(s2.v[size_t(k)].v, uv2[k][1]);
        EXPECT_EQ(s1.v[size_t(k)].color, DWORD(ramp[s]) * 0x01010101u) << s;
        EXPECT_EQ(s2.v[size_t(k)].color, s1.v[0].color);
      }
    }
  }
  EXPECT_EQ(qv::effects::BoltColour(40), 0x19191919u);
}

TEST_F(LevinTest, DrawsAdditivelyOverEverythingAndPutsTheStatesBack) {
  qvtest::HandModel& m = M();
  const int tex = m.AddTexture(0xFFFFFFFF);
  dev()->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev()->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  D3DXMATRIX moved;
  D3DXMatrixTranslation(&moved, 5, 5, 5);
  dev()->SetTransform(D3DTS_WORLD, &moved);
  std::srand(3);
  Mark();
  q().RenderLevin(tex, 1.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0));
  const std::vector<LitDraw> d = LitDraws(dev(), base_);
  ASSERT_EQ(d.size(), 160u);
  for (const LitDraw& x : {d.front(), d.back()}) {
    EXPECT_EQ(x.State(D3DRS_ZENABLE), DWORD(FALSE));
    EXPECT_EQ(x.State(D3DRS_FOGENABLE), DWORD(FALSE));
    EXPECT_EQ(x.State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(x.State(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(x.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(x.addressU, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(x.addressV, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(x.texture0, q().m_Textures[tex]);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(std::memcmp(&x.world, &identity, sizeof identity), 0);
  }
  DWORD v = 0;
  dev()->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, DWORD(TRUE));
  dev()->GetRenderState(D3DRS_FOGENABLE, &v);
  EXPECT_EQ(v, DWORD(TRUE));
  dev()->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, DWORD(D3DBLEND_SRCALPHA));
  dev()->GetTextureStageState(0, D3DTSS_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
  // A texture record outside the pool leaves the bound texture as it was.
  Mark();
  q().RenderLevin(TEXTURE_POOL_SIZE, 1.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0));
  EXPECT_EQ(LitDraws(dev()).front().texture0, nullptr);
  EXPECT_EQ(qv::rec::CallsNamed(dev(), "SetTexture").size(), 0u);
}

TEST_F(LevinTest, AnchorWalkVisitsHalfAsManyLettersAsAnchorsFromA) {
  struct Case {
    std::vector<const char*> names;
    bool result;
    std::vector<std::pair<int, int>> bolts;  // the children at the two ends of each bolt drawn
  };
  const Case cases[] = {
      {{"<A1", "<A2"}, true, {{0, 1}}},
      {{"<A2", "<A1"}, true, {{1, 0}}},
      {{"<A1", "<AB"}, true, {{0, 1}}},
      // Four anchors: letters A and B are visited, so C is never reached.
      {{"<A1", "<A2", "<C1", "<C2"}, true, {{0, 1}}},
      // Three anchors: A and B are visited; A has no second end.
      {{"<A1", "<B1", "<B2"}, true, {{1, 2}}},
      {{"<A1", "<A2", "<B1", "<B2"}, true, {{0, 1}, {2, 3}}},
      // A later child takes the role of an earlier one.
      {{"<A1", "<A2", "<A1"}, true, {{2, 1}}},
      {{"<A1"}, false, {}},
      {{"<a1", "<a2", "+A1", "+A2"}, false, {}},
  };
  for (const Case& c : cases) {
    model_.reset();
    for (size_t i = 0; i < c.names.size(); ++i) Anchor(c.names[i], float(10 * i), float(i));
    q().m_FrameKey = 0;
    Mark();
    EXPECT_EQ(q().MarkLevin(&M(20).model), c.result) << c.names[0];
    const auto got = Bolts(LitDraws(dev()));
    ASSERT_EQ(got.size(), c.bolts.size()) << c.names[0];
    for (size_t b = 0; b < got.size(); ++b) {
      // From vertex 0 of the first anchor to vertex 0 of the second: (x0, 1, z).
      const int first = c.bolts[b].first, second = c.bolts[b].second;
      EXPECT_EQ(got[b].first, D3DXVECTOR3(float(10 * first), 1, float(first))) << c.names[0];
      EXPECT_EQ(got[b].second, D3DXVECTOR3(float(10 * second), 1, float(second))) << c.names[0];
    }
  }
  EXPECT_FALSE(q().MarkLevin(static_cast<QUORVEXOBJ_V20*>(nullptr)));
  EXPECT_FALSE(q().MarkLevin(nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), true));
}

TEST_F(LevinTest, PlacedEffectBoltsAreTurnedAndMovedAndTakeTheirAnchorsTexture) {
  qvtest::HandModel& m = M(20);
  const int tex = m.AddTexture(0xFFFFFFFF);
  const int a = Anchor("<A1", 0, 0, tex);
  Anchor("<A2", 0, 10, tex);
  m.KeyMatrices(a, 1.0f);
  m.model.curKey = 30;  // past the last key: key 19
  QUORVEXANI_V20 e;
  std::memset(&e, 0, sizeof e);
  e.model = &m.model;
  const D3DXVECTOR3 position(100, 0, 0);
  Mark();
  ASSERT_TRUE(q().MarkLevin(&e, position, position, false));
  std::vector<LitDraw> d = LitDraws(dev());
  auto got = Bolts(d);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, D3DXVECTOR3(119, 1, 0));
  EXPECT_EQ(got[0].second, D3DXVECTOR3(100, 1, 10));
  EXPECT_EQ(d[0].texture0, q().m_Textures[tex]);
  // Turned toward -x: the model's Z axis goes to -x, its X axis to +z.
  Mark();
  ASSERT_TRUE(q().MarkLevin(&e, position, D3DXVECTOR3(101, 0, 0), false));
  got = Bolts(LitDraws(dev()));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].first.x, 100, 1e-4f);
  EXPECT_NEAR(got[0].first.z, 19, 1e-4f);
  EXPECT_NEAR(got[0].second.x, 90, 1e-4f);
  EXPECT_NEAR(got[0].second.z, 0, 1e-4f);

  // An anchor that holds no vertex has no point: the bolt is left out.
  m.Child(a).renderVertexCount = 0;
  Mark();
  EXPECT_TRUE(q().MarkLevin(&e, position, position, false));
  EXPECT_TRUE(LitDraws(dev()).empty());
}

TEST_F(LevinTest, RibbonBetweenTwoLinesMovesEachIndexByOneOffset) {
  const D3DXVECTOR3 a(0, 0, 0), b(0, 10, 0), c(31, 0, 0), dd(31, 10, 0);
  std::srand(5);
  Mark();
  q().RenderLevin(0, a, b, c, dd);
  const std::vector<LitDraw> d = LitDraws(dev(), base_);
  ASSERT_EQ(d.size(), 60u);
  for (int i = 0; i < 30; ++i) {
    const LitDraw& s1 = d[size_t(2 * i)];
    const LitDraw& s2 = d[size_t(2 * i + 1)];
    const float t = float(i) / 31.0f;
    const D3DXVECTOR3 offset = s1.P(0) - D3DXVECTOR3(31 * t, 5, 0);
    EXPECT_GE(offset.x, 1.6f - 1e-5f);
    EXPECT_LE(offset.x, 2.0f + 1e-5f);
    EXPECT_GE(offset.y, 1.6f - 1e-5f);
    EXPECT_LE(offset.y, 2.0f + 1e-5f);
    EXPECT_GE(offset.z, 0.8f - 1e-5f);
    EXPECT_LE(offset.z, 1.0f + 1e-5f);
    // middle(i), middle(i+1), line 2 (i), line 2 (i+1); middle(i), line 1 (i), middle(i+1), line 1 (i+1).
    const D3DXVECTOR3 l1 = s2.P(1) - offset, l2 = s1.P(2) - offset;
    EXPECT_NEAR(l1.x, 31 * t, 1e-4f);
    EXPECT_NEAR(l1.y, 0, 1e-4f);
    EXPECT_NEAR(l2.x, 31 * t, 1e-4f);
    EXPECT_NEAR(l2.y, 10, 1e-4f);
    EXPECT_EQ(s2.P(0), s1.P(0));
    EXPECT_EQ(s2.P(2), s1.P(1));
    for (const LitDraw* s : {&s1, &s2})
      for (const D3DLVERTEX& v : s->v) EXPECT_EQ(v.color, 0xFFFFFFFFu);
    EXPECT_EQ(s1.State(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
  }
}

TEST(BandCounterTest, StartsAtElevenAndWrapsPastNinetyThree) {
  int c = 6;
  std::vector<int> seen;
  for (int i = 0; i < 20; ++i) seen.push_back(c = qv::effects::NextBandPosition(c));
  EXPECT_EQ(seen[0], 11);
  EXPECT_EQ(seen[16], 91);
  EXPECT_EQ(seen[17], 0);
  EXPECT_EQ(seen[18], 5);
}

TEST_F(LevinTest, BandColoursByModeAndTheBrightStretchMovesFromCallToCall) {
  const D3DXVECTOR3 a(0, 0, 0), b(0, 101, 0);
  auto band = [&](int mode) {
    Mark();
    q().RenderLevin(mode, 0, a, b, 2.0f);
    return LitDraws(dev());
  };
  // T1[s] is the colour of P[s]; T2[s] that of P[s + 1] in segment s.
  auto t1 = [](const std::vector<LitDraw>& d, int s) { return int(d[size_t(2 * s)].v[0].color & 0xFF); };
  auto t2 = [](const std::vector<LitDraw>& d, int s) { return int(d[size_t(2 * s)].v[1].color & 0xFF); };
  std::vector<LitDraw> d = band(0);
  ASSERT_EQ(d.size(), 200u);
  EXPECT_EQ(t1(d, 0), 10);
  EXPECT_EQ(t1(d, 1), 80);
  EXPECT_EQ(t1(d, 2), 255);
  EXPECT_EQ(t1(d, 99), 80);
  EXPECT_EQ(t2(d, 0), 80);
  EXPECT_EQ(t2(d, 50), 255);
  // The strips: P[s], P[s+1], P[s] + H, P[s+1] + H; P[s], P[s] - H, P[s+1], P[s+1] - H.
  for (int s = 0; s < 100; ++s) {
    EXPECT_NEAR(d[size_t(2 * s)].P(0).y, float(s), 1e-4f);
    EXPECT_NEAR(d[size_t(2 * s)].P(2).y, s + 2.0f, 1e-4f);
    EXPECT_NEAR(d[size_t(2 * s + 1)].P(1).y, s - 2.0f, 1e-4f);
    EXPECT_EQ(d[size_t(2 * s + 1)].v[2].color, d[size_t(2 * s)].v[1].color);
  }
  EXPECT_EQ(d[199].P(2), b);

  // Mode 2: the first call lights T1[7..15] and T2[6..15] but T2[13].
  d = band(2);
  for (int s = 0; s < 100; ++s) {
    EXPECT_EQ(t1(d, s), s >= 7 && s <= 15 ? 255 : 0) << s;
    EXPECT_EQ(t2(d, s), s >= 6 && s <= 15 && s != 13 ? 255 : 0) << s;
  }
  d = band(2);
  EXPECT_EQ(t1(d, 11), 0);
  EXPECT_EQ(t1(d, 12), 255);
  EXPECT_EQ(t1(d, 20), 255);
  EXPECT_EQ(t1(d, 21), 0);
  // Other modes leave the counter alone.
  band(0);
  band(3);
  d = band(2);
  EXPECT_EQ(t1(d, 16), 0);
  EXPECT_EQ(t1(d, 17), 255);

  // Mode 3: full colour, each inner point moved in x by -2 to 2; mode 1 keeps the straight band.
  std::srand(2);
  d = band(3);
  bool moved = false;
  for (int s = 1; s < 100; ++s) {
    const D3DXVECTOR3 p = d[size_t(2 * s)].P(0);
    EXPECT_EQ(p.x, std::round(p.x));
    EXPECT_LE(std::fabs(p.x), 2.0f);
    moved = moved || p.x != 0.0f;
    EXPECT_EQ(t1(d, s), 255);
  }
  EXPECT_TRUE(moved);
  d = band(1);
  for (int s = 0; s < 100; ++s) {
    EXPECT_EQ(d[size_t(2 * s)].P(0).x, 0.0f);
    EXPECT_EQ(t1(d, s), 255);
    EXPECT_EQ(t2(d, s), 255);
  }
}

}  // namespace
}  // namespace modeltest
