// The character family on the recording device: the four forms, their after-image copies, the
// stand-alone after-image and the whole-model fade.
#include "engine/models/model_fixture.h"

namespace modeltest {
namespace {

// One animation record lives in the fixture because the renderer takes it by pointer, so it has to
// outlast each call made with it.
class CharacterTest : public ModelTest {
 protected:
  // Clears the whole record before filling it, and writes the key into the model rather than the
  // record. Each call returns the same object, so a position or heading must be set after the
  // call, and a second call wipes it.
  QUORVEXANI_V20& Ani(qvtest::HandModel& m, int key) {
    std::memset(&ani_, 0, sizeof ani_);
    ani_.model = &m.model;
    m.model.curKey = key;
    return ani_;
  }
  QUORVEXANI_V20 ani_;
};

// Five children separate three outcomes: skipped entirely, counted but not drawn, and drawn.
TEST_F(CharacterTest, MarkersProxiesAndAfterImageChildren) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  const int opaque = m.AddMaterial(ALPHA_NONE);
  m.AddChild("+hand", {opaque}, {tex});
  m.AddChild("proxy", {opaque}, {tex});
  m.Child(1).shadowProxy = 1;
  m.AddChild("!caster", {opaque}, {tex});
  // Both this child and "proxy" carry the shadowProxy mark, so the leading "!" is what lets this
  // one through.
  m.Child(2).shadowProxy = 1;
  m.AddChild("trail", {opaque}, {tex});
  m.Child(3).afterImage = 1;
  m.Child(3).afterImageLast = 0;  // outside its window at key 5: no copies
  m.AddChild("body", {opaque}, {tex});
  QUORVEXANI_V20& ani = Ani(m, 5);
  Mark();
  EXPECT_EQ(q().RenderMan(&ani, 0, 0), 0);
  const std::vector<Draw> d = Draws();
  EXPECT_EQ(d.size(), 2u);  // "!caster" and "body"
  // "trail" keeps its flag at 1 although it issues no draw call, so the flag means the child was
  // accepted, not that triangles went out.
  const int drawn[] = {0, 0, 1, 1, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.Child(i).drawn, drawn[i]) << i;
  EXPECT_EQ(q().m_ChildCount, 3);
  // Two triangles for each of the three counted children, "trail" included.
  EXPECT_EQ(q().m_FaceCount, 6);
}

TEST_F(CharacterTest, DrawModeTwoDrawsOnlyThePlacedForm) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("body", {m.AddMaterial(ALPHA_NONE)}, {tex});
  QUORVEXANI_V20& ani = Ani(m, 0);
  q().m_DrawMode = 2;
  // A single Mark covers all the calls below, so the zero count speaks for the three RenderMan
  // forms together and the later count of 1 can come only from RenderObj.
  Mark();
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(q().RenderMan(&ani, 0, 0), 0);
  EXPECT_EQ(q().RenderMan(&ani, identity, 0, 0), 0);
  EXPECT_EQ(q().RenderMan(&m.model, D3DXVECTOR3(0, 0, 0), 0.0f, 0, 0), 0);
  EXPECT_EQ(Draws().size(), 0u);
  EXPECT_EQ(q().RenderObj(&m.model, identity, 0.0f, 0, 0), 0);
  EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(CharacterTest, MaterialWindowAtItsEdges) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("body", {m.AddMaterial(ALPHA_NONE, 0, 10, 20)}, {tex});
  for (int key : {9, 10, 20, 21}) {
    QUORVEXANI_V20& ani = Ani(m, key);
    Mark();
    q().RenderMan(&ani, 0, 0);
    // Both ends of the window 10 to 20 are inclusive: 10 and 20 draw, while 9 and 21 do not.
    EXPECT_EQ(Draws().size(), key == 10 || key == 20 ? 1u : 0u) << key;
  }
}

TEST_F(CharacterTest, BlendedCasesOfTheCharacterTable) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  const int half = m.AddMaterial(ALPHA_HALF);
  m.AddChild("veil", {half}, {tex}, 0, 0, 1, 0, 0xFF404040);
  const int blend = m.AddMaterial(ALPHA_BLEND);
  m.AddChild("wing", {blend}, {tex}, 2, 0, 1, 0, 0xFF404040);
  const int fixed = m.AddMaterial(100);
  m.AddChild("glow", {fixed}, {tex}, 4, 0);
  QUORVEXANI_V20& ani = Ani(m, 3);
  // Set once, outside the loop, so the second round also shows that the first one left this state
  // as it found it. The mode-100 group is recognised by it.
  dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  // Track 0: 1 - 0 is not below 1, so 0.5; track 0.3: 0.7.
  for (const auto& c : std::vector<std::pair<float, BYTE>>{{0.0f, 127}, {0.3f, 178}}) {
    // Index 3 matches the key given to Ani. The expected bytes are truncated, not rounded: 0.5 x
    // 255 = 127.5 gives 127, and 0.7 x 255 = 178.5 gives 178.
    m.Material(half).alphaTrack[3] = c.first;
    Mark();
    q().RenderMan(&ani, 0, 0);
    const std::vector<Draw> d = Draws();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].Alpha0(), c.second);
    EXPECT_EQ(d[0].State(D3DRS_ZWRITEENABLE), DWORD(FALSE));
    // ALPHA_BLEND: colour back to the file colours, fog off; 100: the blend state as it stood.
    EXPECT_EQ(d[1].Red0(), 0x40);
    EXPECT_EQ(d[1].State(D3DRS_FOGENABLE), DWORD(FALSE));
    EXPECT_EQ(d[2].State(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(d[2].State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
  }
  // Dark: the blended group is drawn with the black material.
  m.Child(0).faceCount = 0;
  // With the other two children emptied, only the ALPHA_BLEND child has faces, so the device's
  // current material after the call is the one used for it.
  m.Child(2).faceCount = 0;
  q().RenderMan(&ani, 1, 0);
  D3DMATERIAL8 mat;
  dev()->GetMaterial(&mat);
  EXPECT_EQ(mat.Diffuse.r, 0.0f);
  // A lit call after the dark one must bring white back; otherwise the black material would carry
  // over to later draws.
  q().RenderMan(&ani, 0, 0);
  dev()->GetMaterial(&mat);
  EXPECT_EQ(mat.Diffuse.r, 1.0f);
}

TEST_F(CharacterTest, FormAAtKeyTwoDrawsThreeCopiesInTheCurrentPose) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("blade", {m.AddMaterial(ALPHA_NONE)}, {tex});
  // Gives key k a shift of k along x, so the world matrix of a draw reveals which key it was posed
  // with.
  m.KeyMatrices(0, 1.0f);
  m.Child(0).afterImage = 1;
  QUORVEXANI_V20& ani = Ani(m, 2);
  ani.pos = D3DXVECTOR3(100, 0, 0);
  q().m_DrawAll = 1;
  Mark();
  q().RenderMan(&ani, 0, 0);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 3u);
  const BYTE alpha[] = {255, 81, 61};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d[i].Alpha0(), alpha[i]) << i;
    // Copies taken from earlier keys would show 101 and 100 here; 102 in all three means they
    // share the pose of key 2 and differ only in alpha.
    EXPECT_FLOAT_EQ(d[i].world._41, 102.0f) << "matrix of the current key plus the position";
  }
  EXPECT_EQ(d[0].State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(d[1].State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  // The fading must not stay in the vertex buffer, or the next ordinary draw of this child would
  // start from the faded alpha.
  for (D3DCOLOR c : m.BufferColours(0)) EXPECT_EQ(c >> 24, 0xFFu);
}

TEST_F(CharacterTest, FormBFromTheStartKeyRestoresTheEngineKey) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("blade", {m.AddMaterial(ALPHA_NONE)}, {tex});
  m.KeyMatrices(0, 1.0f);
  m.Child(0).afterImage = 1;
  // Keys 5 to 7 give exactly three poses: the current one and two earlier ones, the last being the
  // start key itself.
  m.model.startKey = 5;
  m.model.curKey = 7;
  // A value unlike the keys being drawn, so a key left behind by one of the copies would be
  // noticed.
  q().m_FrameKey = 33;
  q().m_DrawAll = 1;
  Mark();
  q().RenderMan(&m.model, D3DXVECTOR3(0, 0, 0), 0.0f, 0, 0);
  std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 3u);
  const BYTE alpha[] = {255, 81, 61};
  for (int i = 0; i < 3; ++i) {
    // Unlike the animated form, the copies step back through the keys: 7, then 6, then 5.
    EXPECT_FLOAT_EQ(d[i].world._41, float(7 - i));
    EXPECT_EQ(d[i].Alpha0(), alpha[i]);
  }
  EXPECT_EQ(q().m_FrameKey, 33);
  for (D3DCOLOR c : m.BufferColours(0)) EXPECT_EQ(c >> 24, 0xFFu);
  // The placed form's own ladder.
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  Mark();
  q().RenderObj(&m.model, identity, 0.0f, 0, 0);
  d = Draws();
  ASSERT_EQ(d.size(), 3u);
  // Same model and keys as above, but the copies fade more slowly here: 127 and 102 instead of 81
  // and 61.
  EXPECT_EQ(d[1].Alpha0(), 127);
  EXPECT_EQ(d[2].Alpha0(), 102);
  EXPECT_EQ(q().m_FrameKey, 33);
}

TEST_F(CharacterTest, AfterImageFlagDrawsOrdinaryChildrenAtKeyZeroOnly) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("body", {m.AddMaterial(ALPHA_NONE)}, {tex});
  m.Child(0).afterImageLast = 0;
  for (int key : {0, 1}) {
    QUORVEXANI_V20& ani = Ani(m, key);
    Mark();
    q().RenderMan(&ani, 0, 1);
    // The child is not marked as an after-image; the last argument of RenderMan asks for the copy.
    // With afterImageLast at 0, key 0 gets one extra draw and key 1 only the ordinary one.
    EXPECT_EQ(Draws().size(), key == 0 ? 2u : 1u) << key;
  }
}

TEST_F(CharacterTest, StaticFormsCullByTheFrustum) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  const int opaque = m.AddMaterial(ALPHA_NONE);
  // Both quads stand at z = -500, far behind the eye, so only neverCulled tells them apart.
  m.AddChild("behind", {opaque}, {tex}, 0, 0, 1, -500);
  m.AddChild("kept", {opaque}, {tex}, 0, 0, 1, -500);
  m.Child(1).neverCulled = 1;
  Mark();
  q().RenderMan(&m.model, D3DXVECTOR3(0, 0, 0), 0.0f, 0, 0);
  EXPECT_EQ(Draws().size(), 1u);
  EXPECT_EQ(m.Child(0).drawn, 0);
  // A culled child is left out of the count as well as losing its drawn flag.
  EXPECT_EQ(q().m_ChildCount, 1);
  // The animated form does not cull.
  QUORVEXANI_V20& ani = Ani(m, 0);
  Mark();
  q().RenderMan(&ani, 0, 0);
  EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(CharacterTest, WholeModelFade) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("skin", {m.AddMaterial(ALPHA_NONE)}, {tex}, 0, 0, 1, 0, 0xFF808080);
  m.AddChild("cape", {m.AddMaterial(ALPHA_BLEND)}, {tex}, 2, 0, 1, 0, 0xFF808080);
  m.AddChild("rune", {m.AddMaterial(ALPHA_INVERSE)}, {tex}, 4, 0);
  QUORVEXANI_V20& ani = Ani(m, 0);
  dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Mark();
  // The fade of 0.5 goes into alpha for the opaque child (127, colour unchanged) but into colour
  // for the ALPHA_BLEND child (0x80 becomes 0x40, alpha stays 255). The ALPHA_INVERSE child is
  // checked for keeping the caller's source blend.
  q().RenderManAlpha(&ani, 0.5f);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].Alpha0(), 127);
  EXPECT_EQ(d[0].Red0(), 0x80);
  EXPECT_EQ(d[1].Alpha0(), 255);
  EXPECT_EQ(d[1].Red0(), 0x40);
  EXPECT_EQ(d[2].State(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
  EXPECT_EQ(d[0].State(D3DRS_LIGHTING), DWORD(FALSE));
}

TEST_F(CharacterTest, PhotogeneNeedsTheDrawnFlagsOfTheLastCall) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("blade", {m.AddMaterial(ALPHA_NONE)}, {tex});
  QUORVEXANI_V20& ani = Ani(m, 6);
  Mark();
  q().RenderManPhotogene(&ani);
  // No RenderMan has run yet, so no child is flagged as drawn and there is nothing to copy.
  EXPECT_EQ(Draws().size(), 0u);
  q().RenderMan(&ani, 0, 0);
  // Marking again leaves RenderMan's own draw out, so the five draws counted below are all
  // after-image copies.
  Mark();
  q().RenderManPhotogene(&ani);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[3].Alpha0(), 30);  // 0.12
  for (D3DCOLOR c : m.BufferColours(0)) EXPECT_EQ(c >> 24, 0xFFu);
}

TEST_F(CharacterTest, WorldMatricesOfTheFourForms) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("body", {m.AddMaterial(ALPHA_NONE)}, {tex});
  D3DXMatrixTranslation(&m.Child(0).matrices[0], 1, 0, 0);
  q().m_DrawAll = 1;
  // Falls back to a zero matrix when nothing was drawn, so the caller's checks fail instead of
  // reading an empty vector. ASSERT_EQ cannot be used here because the lambda returns a value.
  auto world = [&]() {
    const std::vector<Draw> d = Draws();
    EXPECT_EQ(d.size(), 1u);
    return d.empty() ? D3DMATRIX{} : d[0].world;
  };
  // Animated: child matrix, then the shown heading about y, then the position.
  QUORVEXANI_V20& ani = Ani(m, 0);
  ani.pos = D3DXVECTOR3(1, 2, 3);
  // A quarter turn about y takes the child's (1, 0, 0) to (0, 0, -1); adding the position (1, 2,
  // 3) gives (1, 2, 2).
  ani.shownHeading = 3.14159265f / 2.0f;
  Mark();
  q().RenderMan(&ani, 0, 0);
  D3DMATRIX w = world();
  EXPECT_NEAR(w._41, 1.0f, 1e-5f);
  EXPECT_NEAR(w._42, 2.0f, 1e-5f);
  EXPECT_NEAR(w._43, 2.0f, 1e-5f);
  // Animated, placed: child x RotateX(-pi/2) x RotateZ(pi) x placement.
  D3DXMATRIX placement;
  D3DXMatrixTranslation(&placement, 5, 6, 7);
  Mark();
  q().RenderMan(&ani, placement, 0, 0);
  w = world();
  // Row-vector order: the leftmost matrix acts first, so swapping factors would change the result.
  const D3DXMATRIX want = m.Child(0).matrices[0] * q().RotateX(-3.14159265f / 2.0f) * q().RotateZ(3.14159265f) * placement;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(w.m[r][c], want.m[r][c], 1e-5f) << r << c;
  }
  // Placed: the placement's rotation after the child, its translation added.
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, 3.14159265f / 2.0f);
  // The turn comes first in the product, so the translation (5, 6, 7) itself is not rotated.
  placement = turn * placement;
  Mark();
  q().RenderObj(&m.model, placement, 0.0f, 0, 0);
  w = world();
  EXPECT_NEAR(w._41, 5.0f, 1e-5f);  // (1, 0, 0) turned onto y, then moved
  EXPECT_NEAR(w._42, 7.0f, 1e-5f);
  EXPECT_NEAR(w._43, 7.0f, 1e-5f);
}

}  // namespace
}  // namespace modeltest
