// Magic effects on the recording device: the turn toward the second point, the placement, which
// pass draws which subset with which states, and the after-image ladder.
#include <cmath>
#include <cstring>

#include "engine/models/model_fixture.h"

namespace modeltest {
namespace {

class MagicTest : public ModelTest {
 protected:
  QUORVEXANI_V20& Effect(int curKey = 0) {
    std::memset(&ani_, 0, sizeof ani_);
    ani_.model = &M().model;
    M().model.curKey = curKey;
    return ani_;
  }
  QUORVEXANI_V20 ani_;
};

D3DXVECTOR3 Row(const D3DMATRIX& m, int r) { return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]); }

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void ExpectVec(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// The rotation part of a turn is orthonormal with its third row along the direction.
void ExpectTurn(const D3DMATRIX& m, const D3DXVECTOR3& d, const char* what) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      ASSERT_TRUE(std::isfinite(m.m[r][c])) << what;
      EXPECT_NEAR(Dot(Row(m, r), Row(m, c)), r == c ? 1.0f : 0.0f, 1e-5f) << what << " rows " << r << c;
    }
  }
  ExpectVec(Row(m, 2), d, 1e-5f, what);
}

TEST(FacingTurnTest, EqualPointsKeepTheModelsAxesAndAnyDifferenceTurnsIt) {
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXMATRIX m;
  EXPECT_FALSE(qv::effects::FacingTurn(D3DXVECTOR3(5, 2, 1), D3DXVECTOR3(5, 2, 1), up, &m));
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);

  struct Case {
    D3DXVECTOR3 position, from, d;
  };
  const Case cases[] = {
      // A difference in the last bit of one component still gives the full turn.
      {{5, 0, 0}, {std::nextafter(5.0f, 6.0f), 0, 0}, {-1, 0, 0}},
      {{0, 0, 10}, {0, 0, 0}, {0, 0, 1}},
      {{3, 0, 4}, {0, 0, 0}, {0.6f, 0, 0.8f}},
      {{1, 1, 1}, {0, 0, 0}, {0.57735f, 0.57735f, 0.57735f}},
      // Straight along the camera's up vector, both ways: another axis stands in for it.
      {{0, 10, 0}, {0, 0, 0}, {0, 1, 0}},
      {{0, -3, 0}, {0, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(qv::effects::FacingTurn(c.position, c.from, up, &m));
    ExpectTurn(m, c.d, "turn");
    EXPECT_EQ(m._41, 0.0f);
    EXPECT_EQ(m._44, 1.0f);
  }
  // Off the up axis the model's Y axis stays as near the camera's up as it can: X = Y x Z.
  ASSERT_TRUE(qv::effects::FacingTurn(D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(6, 0, 0), up, &m));
  ExpectVec(Row(m, 0), D3DXVECTOR3(0, 0, 1), 1e-6f, "r");
  ExpectVec(Row(m, 1), D3DXVECTOR3(0, 1, 0), 1e-6f, "u");
}

TEST_F(MagicTest, RefusesWhatItCannotDrawWithoutTouchingTheDevice) {
  qvtest::HandModel& m = M();
  QUORVEXANI_V20 none;
  std::memset(&none, 0, sizeof none);
  const D3DXVECTOR3 p(0, 0, 0);
  Mark();
  EXPECT_FALSE(q().RenderMagic(nullptr, p, p, true));
  EXPECT_FALSE(q().RenderMagic(&none, p, p, true));  // no body
  QUORVEXANI_V20& e = Effect();
  EXPECT_FALSE(q().RenderMagic(&e, p, p, true));  // no material, no child
  m.AddMaterial(ALPHA_NONE);
  EXPECT_FALSE(q().RenderMagic(&e, p, p, true));  // no child
  EXPECT_EQ(CallCount(), 0u);
  m.AddChild("body", {0}, {m.AddTexture(0xFFFFFFFF)});
  EXPECT_TRUE(q().RenderMagic(&e, p, p, false));
}

TEST_F(MagicTest, PlacesEachChildAtItsKeyMatrixTurnedAndMoved) {
  qvtest::HandModel& m = M(10);
  const int tex = m.AddTexture(0xFFFFFFFF);
  const int body = m.AddChild("body", {m.AddMaterial(ALPHA_NONE)}, {tex});
  m.KeyMatrices(body, 2.0f);  // key k: translated by (2k, 0, 0)
  QUORVEXANI_V20& e = Effect(3);
  const D3DXVECTOR3 position(10, 20, 30);

  // Equal points: the key matrix, moved to the position.
  Mark();
  ASSERT_TRUE(q().RenderMagic(&e, position, position, true));
  std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 1u);
  D3DXMATRIX want;
  D3DXMatrixTranslation(&want, 6 + 10, 20, 30);
  EXPECT_EQ(std::memcmp(&d[0].world, &want, sizeof want), 0);

  // Different points: key matrix x turn, then the position added to the translation.
  const D3DXVECTOR3 from(10, 20, 31);  // the direction is -z
  Mark();
  ASSERT_TRUE(q().RenderMagic(&e, position, from, false));
  d = Draws();
  ASSERT_EQ(d.size(), 1u);
  ExpectTurn(d[0].world, D3DXVECTOR3(0, 0, -1), "turned");
  ExpectVec(Row(d[0].world, 0), D3DXVECTOR3(-1, 0, 0), 1e-6f, "x axis");
  // The key's own translation (6, 0, 0) is turned with it: (-6, 0, 0), then moved.
  EXPECT_NEAR(d[0].world._41, -6 + 10, 1e-5f);
  EXPECT_NEAR(d[0].world._42, 20, 1e-5f);
  EXPECT_NEAR(d[0].world._43, 30, 1e-5f);

  // The current key past the last key draws the last key.
  m.model.curKey = 25;
  Mark();
  ASSERT_TRUE(q().RenderMagic(&e, position, position, true));
  d = Draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0].world._41, 18 + 10, 1e-5f);

  // Straight up along the camera's up vector: a finite placement all the same.
  Mark();
  ASSERT_TRUE(q().RenderMagic(&e, position, D3DXVECTOR3(10, 0, 30), true));
  d = Draws();
  ASSERT_EQ(d.size(), 1u);
  ExpectTurn(d[0].world, D3DXVECTOR3(0, 1, 0), "up");
}

TEST_F(MagicTest, EachSubsetGoesToItsPassWithItsStates) {
  qvtest::HandModel& m = M(10);
  const int tex = m.AddTexture(0xFFFFFFFF);
  const int opaque = m.AddMaterial(ALPHA_NONE);
  const int fading = m.AddMaterial(ALPHA_NONE, 1);
  const int blend = m.AddMaterial(ALPHA_BLEND);
  const int negative = m.AddMaterial(-1);
  const int untextured = m.AddMaterial(ALPHA_NONE, 0, 0, 1000, 1);
  const int outside = m.AddMaterial(ALPHA_NONE, 0, 5, 9);  // key window 5..9
  m.AddChild("body", {opaque, fading, blend, negative, untextured, opaque, outside}, {tex, tex, tex, tex, tex, -1, tex});
  QUORVEXANI_V20& e = Effect(2);
  dev()->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev()->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  dev()->SetRenderState(D3DRS_ZENABLE, FALSE);
  q().m_FaceCount = 0;
  Mark();
  const D3DXVECTOR3 p(0, 0, 0);
  ASSERT_TRUE(q().RenderMagic(&e, p, p, true));
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 3u);
  // Opaque: the one plain textured subset in its window, blending off, depth on.
  EXPECT_EQ(d[0].subset, 0);
  EXPECT_EQ(d[0].State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(d[0].State(D3DRS_ZENABLE), DWORD(TRUE));
  EXPECT_EQ(d[0].State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
  EXPECT_EQ(d[0].State(D3DRS_LIGHTING), DWORD(TRUE));
  EXPECT_EQ(d[0].fvf, DWORD(D3DFVF_RENDER_VERTEX));
  EXPECT_EQ(d[0].texture0, q().m_Textures[tex]);
  // Blended: the fading plain material and the blend material, unlit, without depth writes.
  EXPECT_EQ(d[1].subset, 1);
  EXPECT_EQ(d[2].subset, 2);
  for (int i : {1, 2}) {
    EXPECT_EQ(d[i].State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(d[i].State(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(d[i].State(D3DRS_ZWRITEENABLE), DWORD(FALSE));
    EXPECT_EQ(d[i].State(D3DRS_ZENABLE), DWORD(TRUE));
    EXPECT_EQ(d[i].State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d[i].State(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_NE(d[i].State(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
  }
  EXPECT_EQ(q().m_FaceCount, 14);
  EXPECT_EQ(m.Child(0).drawn, 1);
  // Every state the call changed is back.
  DWORD v = 0;
  dev()->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, DWORD(TRUE));
  dev()->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, DWORD(FALSE));
  dev()->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, DWORD(FALSE));
}

TEST_F(MagicTest, BlendedGroupsLeaveTheirStatesToTheGroupsAfterThem) {
  qvtest::HandModel& m = M(10);
  const int tex = m.AddTexture(0xFFFFFFFF);
  const int screen = m.AddMaterial(ALPHA_SCREEN);
  const int blend = m.AddMaterial(ALPHA_BLEND);
  const int inverse = m.AddMaterial(ALPHA_INVERSE);
  const int unknown = m.AddMaterial(50);
  const int half = m.AddMaterial(ALPHA_HALF);
  const int fixed = m.AddMaterial(ALPHA_HALF_FIXED + 3);
  m.AddChild("body", {screen, blend, inverse, unknown, half, fixed}, {tex, tex, tex, tex, tex, tex});
  QUORVEXANI_V20& e = Effect(0);
  dev()->SetRenderState(D3DRS_FOGENABLE, TRUE);
  Mark();
  const D3DXVECTOR3 p(0, 0, 0);
  ASSERT_TRUE(q().RenderMagic(&e, p, p, true));
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 6u);
  struct Want {
    DWORD src, dest, fog;
  };
  const Want want[6] = {
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE},
      // Fog turned off by the screen group stays off for the plain blend.
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE},
      {D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, FALSE},
      // A mode without a row is drawn with the states of the group before it.
      {D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, FALSE},
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE},
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(d[i].subset, i);
    EXPECT_EQ(d[i].State(D3DRS_SRCBLEND), want[i].src) << i;
    EXPECT_EQ(d[i].State(D3DRS_DESTBLEND), want[i].dest) << i;
    EXPECT_EQ(d[i].State(D3DRS_FOGENABLE), want[i].fog) << i;
    EXPECT_EQ(d[i].State(D3DRS_ZWRITEENABLE), DWORD(FALSE)) << i;
  }
  DWORD fog = 0;
  dev()->GetRenderState(D3DRS_FOGENABLE, &fog);
  EXPECT_EQ(fog, DWORD(TRUE));
}

TEST(MagicStateTest, VertexValuesOfTheBlendedRows) {
  TEXTURE_V20 m;
  std::memset(&m, 0, sizeof m);
  m.fadeFirst = 2;
  m.fadeLast = 5;
  qv::alpha::FadeInput f;
  f.keyCount = 10;
  f.track = 0.25f;
  f.inOutAlpha = 0.7f;
  f.inOutColor = 0.6f;
  f.inOutAlpha2 = 0.3f;
  struct Case {
    int type, fade, key, first;
    qv::alpha::Value value;
    float amount;
  };
  using qv::alpha::Value;
  const Case cases[] = {
      // Without a fade: the row's full value inside the material's window, 0 outside.
      {ALPHA_BLEND, 0, 3, 2, Value::Alpha, 1.0f},
      {ALPHA_BLEND_LIT, 0, 7, 2, Value::Alpha, 0.0f},
      {ALPHA_SCREEN, 0, 3, 2, Value::Color, 1.0f},
      {ALPHA_HALF, 0, 3, 2, Value::Alpha, 0.5f},
      {ALPHA_HALF_LIT, 0, 6, 2, Value::Alpha, 0.0f},
      // Fading with a window starting after key 0: the fade ramps.
      {ALPHA_NONE, 1, 3, 2, Value::Alpha, 0.7f},
      {ALPHA_SCREEN_LIT, 1, 3, 2, Value::Color, 0.6f},
      {ALPHA_HALF, 1, 3, 2, Value::Alpha, 0.3f},
      // Fading with a window from key 0: 1 - the alpha track (at most 0.5 for the half rows).
      {ALPHA_BLEND, 1, 3, 0, Value::Alpha, 0.75f},
      {ALPHA_HALF, 1, 3, 0, Value::Alpha, 0.5f},
      {ALPHA_HALF_FIXED, 0, 9, 2, Value::Alpha, 0.5f},
      {ALPHA_SCREEN_ENV, 0, 3, 2, Value::None, 1.0f},
      {ALPHA_INVERSE, 0, 3, 2, Value::None, 1.0f},
  };
  for (const Case& c : cases) {
    m.alphaType = c.type;
    m.fade = c.fade;
    m.fadeFirst = c.first;
    const qv::alpha::ModeState s = qv::effects::MagicBlendedState(m, c.key, f);
    EXPECT_TRUE(s.blend) << c.type;
    EXPECT_EQ(s.zwrite, FALSE) << c.type;
    EXPECT_FALSE(s.alphaTest) << c.type;
    EXPECT_EQ(s.material, qv::alpha::Material::White) << c.type;
    EXPECT_EQ(s.value, c.value) << c.type << " fade " << c.fade;
    if (c.value != Value::None) { EXPECT_FLOAT_EQ(s.amount, c.amount) << c.type << " fade " << c.fade; }
  }
  EXPECT_TRUE(qv::effects::MagicBlendedState(m, 3, f).blend);
  m.alphaType = ALPHA_SCREEN_ENV;
  EXPECT_TRUE(qv::effects::MagicBlendedState(m, 3, f).eyeUV);
  for (int t : {10, 99, 109, -1}) {
    m.alphaType = t;
    EXPECT_FALSE(qv::effects::MagicBlendedState(m, 3, f).blend) << t;
  }
}

TEST_F(MagicTest, AfterImageChildDrawsTheLadderNewestFirst) {
  qvtest::HandModel& m = M(10);
  const int tex = m.AddTexture(0xFFFFFFFF);
  const int body = m.AddChild("body", {m.AddMaterial(ALPHA_NONE)}, {tex});
  // Drawn only by the after-image pass, whatever their modes: a screen and a negative mode.
  const int ghost = m.AddChild("ghost", {m.AddMaterial(ALPHA_SCREEN), m.AddMaterial(-3)}, {tex, tex}, 10);
  m.KeyMatrices(ghost, 1.0f);
  m.Child(ghost).afterImage = 1;
  (void)body;
  QUORVEXANI_V20& e = Effect(2);
  q().m_FaceCount = 0;
  dev()->SetRenderState(D3DRS_FOGENABLE, TRUE);
  Mark();
  const D3DXVECTOR3 p(0, 0, 0);
  ASSERT_TRUE(q().RenderMagic(&e, p, p, true));
  const std::vector<Draw> d = Draws();
  // The body, then keys 2, 1 and 0 of the ghost (startKey 0), two subsets each.
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[0].world._41, 0.0f);
  EXPECT_EQ(m.Child(ghost).drawn, 1);
  EXPECT_EQ(q().m_FaceCount, 2 + 4);
  const float ladder[3] = {1.0f, 0.40f, 0.32f};
  for (int j = 0; j < 3; ++j) {
    const Draw& screen = d[1 + 2 * j];
    const Draw& other = d[2 + 2 * j];
    EXPECT_EQ(screen.world._41, float(2 - j)) << "key";
    EXPECT_EQ(other.world._41, float(2 - j)) << "key";
    EXPECT_EQ(screen.subset, 0);
    EXPECT_EQ(other.subset, 1);
    EXPECT_EQ(screen.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(other.State(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    for (const Draw* x : {&screen, &other}) {
      EXPECT_EQ(x->State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
      EXPECT_EQ(x->State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
      EXPECT_EQ(x->State(D3DRS_ZWRITEENABLE), DWORD(FALSE));
      EXPECT_EQ(x->State(D3DRS_FOGENABLE), DWORD(FALSE));
    }
    // The screen subset writes the step as a colour factor, the other as alpha.
    const int want = int(255 * ladder[j]);
    if (j > 0) { EXPECT_NEAR(screen.Red0(), want, 1) << j; }
    EXPECT_EQ(screen.Alpha0(), 255) << j;
    EXPECT_NEAR(other.Alpha0(), want, 1) << j;
  }
  // Keys before the model's first key are left out.
  m.model.startKey = 2;
  Mark();
  ASSERT_TRUE(q().RenderMagic(&e, p, p, true));
  EXPECT_EQ(Draws().size(), 3u);
}

TEST_F(MagicTest, MorphingChildrenDrawTheVerticesOfEachKeyTheyAreDrawnAt) {
  qvtest::HandModel& m = M(10);
  const int tex = m.AddTexture(0xFFFFFFFF);
  const int mat = m.AddMaterial(ALPHA_NONE);
  const int body = m.AddChild("body", {mat}, {tex});
  const int ghost = m.AddChild("ghost", {mat}, {tex}, 5);
  // Ten morph frames, one a key; frame f moves every vertex by (100 f, 0, 0).
  std::vector<std::vector<D3DXVECTOR3>> frames;
  for (int c : {body, ghost}) {
    m.KeyMatrices(c, 0.0f);
    CHILD_V20& ch = m.Child(c);
    ch.matrixMode = 2;
    ch.morphFrames = 10;
    frames.emplace_back();
    for (int f = 0; f < 10; ++f) {
      for (int v = 0; v < ch.renderVertexCount; ++v) frames.back().push_back(ch.vertices[v].pos + D3DXVECTOR3(100.0f * f, 0, 0));
    }
    ch.morph = frames.back().data();
  }
  m.Child(ghost).afterImage = 1;
  QUORVEXANI_V20& e = Effect(3);
  Mark();
  const D3DXVECTOR3 p(0, 0, 0);
  ASSERT_TRUE(q().RenderMagic(&e, p, p, true));
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 5u);
  ASSERT_FALSE(d[0].vertices.empty());
  EXPECT_FLOAT_EQ(d[0].vertices[0].pos.x, 300.0f);
  for (int j = 0; j < 4; ++j) {
    ASSERT_FALSE(d[size_t(1 + j)].vertices.empty());
    EXPECT_FLOAT_EQ(d[size_t(1 + j)].vertices[0].pos.x, 5.0f + 100.0f * float(3 - j)) << "copy " << j;
  }
}

}  // namespace
}  // namespace modeltest
