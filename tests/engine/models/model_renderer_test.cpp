// The static-model renderers on the recording device: passes, transparency states, culling,
// skipped records, after-images, overlays, the per-child and untextured renderers.
#include "engine/models/model_fixture.h"

namespace modeltest {
namespace {

// Each renderer gets input it cannot draw: a null pointer, a zeroed record without a model, then a
// model without children. The refusal value depends on the overload and is pinned as it stands:
// RenderQuorvex gives 0 for a null model but 1 when a child number is passed too, while both
// RenderNoTexture forms give 0.
TEST_F(ModelTest, UnusableModelsTouchNothing) {
  qvtest::HandModel& m = M();
  QUORVEXANI_V20 ani;
  std::memset(&ani, 0, sizeof ani);
  Mark();
  EXPECT_EQ(q().RenderQuorvex(nullptr), 0);
  EXPECT_EQ(q().RenderQuorvex(nullptr, 0), 1);
  EXPECT_EQ(q().RenderNoTexture(nullptr), 0);
  EXPECT_EQ(q().RenderNoTexture(nullptr, 0), 0);
  EXPECT_EQ(q().RenderMan(nullptr, 0, 0), 1);
  EXPECT_EQ(q().RenderMan(&ani, 0, 0), 1);  // no model
  ani.model = &m.model;                      // no children, no materials
  EXPECT_EQ(q().RenderMan(&ani, 0, 0), 1);
  EXPECT_EQ(q().RenderMan(&ani, D3DXMATRIX(), 0, 0), 1);
  EXPECT_EQ(q().RenderMan(&m.model, D3DXVECTOR3(0, 0, 0), 0.0f, 0, 0), 1);
  EXPECT_EQ(q().RenderObj(&m.model, D3DXMATRIX(), 0.0f, 0, 0), 1);
  EXPECT_EQ(q().RenderDoF(&m.model, 1), 1);
  EXPECT_EQ(q().RenderLightMapQuorvex(&m.model), 1);
  EXPECT_EQ(q().RenderQuorvex_bata(&m.model), 1);
  EXPECT_EQ(q().RenderLOD(&m.model), 0);
  EXPECT_EQ(q().RenderLOD(&ani, 0, 0), 0);
  q().RenderManAlpha(&ani, 0.5f);
  q().RenderManPhotogene(&ani);
  // A model with a material but no child.
  m.AddMaterial(ALPHA_NONE);
  EXPECT_EQ(q().RenderMan(&ani, 0, 0), 1);
  // CallCount covers every recorded device call, not only draws, so a renderer that set a state
  // before noticing it had nothing to draw would fail here.
  EXPECT_EQ(CallCount(), 0u);
  // A child number beyond the children is refused like a null model.
  EXPECT_EQ(q().RenderQuorvex(&m.model, 3), 1);
  EXPECT_EQ(q().RenderNoTexture(&m.model, 3), 0);
  EXPECT_EQ(CallCount(), 0u);
}

TEST_F(ModelTest, OpaqueThenBlendedSubsetsWithTheirModeStates) {
  qvtest::HandModel& m = M();
  const int tex = m.AddTexture(0xFF808080);
  const int opaque = m.AddMaterial(ALPHA_NONE);
  const int blend = m.AddMaterial(ALPHA_BLEND);
  const int screen = m.AddMaterial(ALPHA_SCREEN);
  const int inverse = m.AddMaterial(ALPHA_INVERSE);
  const int half = m.AddMaterial(ALPHA_HALF_FIXED);
  m.AddChild("body", {opaque, blend, screen, inverse, half}, {tex, tex, tex, tex, tex});
  // Fog is switched on before Mark so that the remembered base state is TRUE. A FALSE read at a
  // draw can then only come from the renderer.
  dev()->SetRenderState(D3DRS_FOGENABLE, TRUE);
  Mark();
  EXPECT_EQ(q().RenderQuorvex(&m.model), 0);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[0].subset, 0);
  EXPECT_EQ(d[0].State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(d[0].fvf, DWORD(D3DFVF_RENDER_VERTEX));
  EXPECT_EQ(d[0].texture0, q().m_Textures[tex]);
  struct Want {
    int subset;
    DWORD src, dest, zwrite, fog;
    BYTE alpha;
  };
  // One row for each blended subset, in draw order. Only mode ALPHA_BLEND keeps depth writes and
  // fog. The last alpha is one half of 255, 127.5, cut to 127.
  const Want want[] = {{1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, TRUE, 255},
                       {2, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, FALSE, FALSE, 255},
                       {3, D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCCOLOR, FALSE, FALSE, 255},
                       {4, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, FALSE, 127}};
  for (size_t i = 0; i < 4; ++i) {
    // Draw 0 is the opaque subset and was checked above, so row i belongs to draw i + 1.
    const Draw& x = d[i + 1];
    SCOPED_TRACE(i);
    EXPECT_EQ(x.subset, want[i].subset);
    EXPECT_EQ(x.State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
    EXPECT_EQ(x.State(D3DRS_SRCBLEND), want[i].src);
    EXPECT_EQ(x.State(D3DRS_DESTBLEND), want[i].dest);
    EXPECT_EQ(x.State(D3DRS_ZWRITEENABLE), want[i].zwrite);
    EXPECT_EQ(x.State(D3DRS_FOGENABLE), want[i].fog) << "fog is left by the screen modes before";
    EXPECT_EQ(x.Alpha0(), want[i].alpha);
  }
  // Mode 1 tests alpha on the default adapter (GREATEREQUAL in its caps).
  EXPECT_EQ(d[1].State(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
  EXPECT_EQ(d[1].State(D3DRS_ALPHAREF), 8u);
  EXPECT_EQ(d[2].State(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
  // The twelve preset states come back; the stage is left at colour = texture.
  EXPECT_EQ(enginetest::State(dev(), D3DRS_FOGENABLE), DWORD(TRUE));
  EXPECT_EQ(enginetest::StageState(dev(), 0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
  EXPECT_EQ(enginetest::StageState(dev(), 0, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
  // Five subsets of one quad each, two triangles to a quad, make 10 faces.
  EXPECT_EQ(q().m_FaceCount, 10);
}

TEST_F(ModelTest, AlphaTestNeedsTheGreaterEqualComparison) {
  qv::rec::Adapter a = qv::rec::DefaultAdapter();
  // Both the HAL and the reference capabilities lose GREATEREQUAL, so the result does not hang on
  // which device type the engine opens.
  a.halCaps.AlphaCmpCaps = D3DPCMPCAPS_ALWAYS | D3DPCMPCAPS_LESS;
  a.refCaps.AlphaCmpCaps = a.halCaps.AlphaCmpCaps;
  // The engine opened by SetUp has already met the default adapter, so it is closed and
  // initialised again under the changed one. M() builds its model on first use; it is first called
  // after this restart so that the mesh and texture go into the reopened engine.
  q().Close();
  qv::rec::SetAdapter(a);
  ASSERT_TRUE(Init());
  q().InitMesh();
  qvtest::HandModel& m = M();
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("body", {m.AddMaterial(ALPHA_BLEND_LIT)}, {tex});
  q().m_DrawAll = 1;
  Mark();
  q().RenderQuorvex(&m.model);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 1u);
  // Compared with "not TRUE" rather than with FALSE, because State returns 0xDEADBEEF for a render
  // state that was neither remembered by Mark nor set in the log.
  EXPECT_NE(d[0].State(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
}

TEST_F(ModelTest, FadeWindowsDecideTheVertexValue) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  // ALPHA_BLEND without fade inside / outside its window; ALPHA_NONE outside its window; ALPHA_HALF
  // fading with a track value 0.2 at every key (window from 0: the track).
  const int inside = m.AddMaterial(ALPHA_BLEND, 0, 0, 20);
  const int outside = m.AddMaterial(ALPHA_BLEND, 0, 30, 35);
  const int opaqueOut = m.AddMaterial(ALPHA_NONE, 0, 30, 35);
  const int half = m.AddMaterial(ALPHA_HALF, 1, 0, 39, 0, 0.2f);
  m.AddChild("a", {inside}, {tex}, 0, 0);
  m.AddChild("b", {outside}, {tex}, 2, 0);
  m.AddChild("c", {opaqueOut}, {tex}, 4, 0);
  m.AddChild("d", {half}, {tex}, 6, 0);
  q().m_FrameKey = 10;
  Mark();
  q().RenderQuorvex(&m.model);
  const std::vector<Draw> d = Draws();
  // Four children give three draws. At key 10 the opaque child "c" is outside its window 30 to 35
  // and is left out, whereas the blended child "b" with the same window is still drawn, with alpha
  // 0.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].Alpha0(), 255);
  EXPECT_EQ(d[1].Alpha0(), 0);
  EXPECT_EQ(d[2].Alpha0(), 127);  // min(1 - 0.2, 0.5)
}

TEST_F(ModelTest, LayersAndCulledChildrenAreSkippedByEveryPass) {
  qvtest::HandModel& m = M();
  const int tex = m.AddTexture(0xFF808080);
  const int opaque = m.AddMaterial(ALPHA_NONE);
  const int blend = m.AddMaterial(ALPHA_SCREEN);
  m.AddChild("$shadow", {opaque, blend}, {tex, tex});
  m.AddChild("%floor", {opaque, blend}, {tex, tex});
  m.AddChild("behind", {opaque, blend}, {tex, tex}, 0, 0, 1, -500);
  m.AddChild("kept", {opaque, blend}, {tex, tex}, 0, 0, 1, -500);
  // "behind" and "kept" have the same placement and materials; this flag is their only difference
  // that matters to culling, so it alone explains why one is drawn and the other is not.
  m.Child(3).neverCulled = 1;
  m.AddChild("seen", {opaque, blend}, {tex, tex});
  q().m_Lighting = 1;
  Mark();
  q().RenderQuorvex(&m.model);
  const std::vector<Draw> d = Draws();
  EXPECT_EQ(d.size(), 4u);  // "kept" and "seen", two subsets each
  // The drawn flag must stay 0 for skipped children, since the untextured pass of draw mode 2
  // relies on flags left by an earlier render.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.Child(i).drawn, 0) << i;
  EXPECT_EQ(m.Child(3).drawn, 1);
  EXPECT_EQ(m.Child(4).drawn, 1);
  // Mode 2 draws unlit whatever the engine switch says.
  EXPECT_EQ(d[2].State(D3DRS_LIGHTING), DWORD(FALSE));
}

TEST_F(ModelTest, ChildrenThatFailARecordCheckAreNotDrawnWithOtherBuffers) {
  qvtest::HandModel& m = M();
  const int tex = m.AddTexture(0xFF808080);
  const int opaque = m.AddMaterial(ALPHA_NONE);
  m.AddChild("zero", {opaque}, {tex});
  m.AddChild("unmeshed", {opaque}, {tex});
  m.AddChild("beyond", {opaque}, {tex});
  m.AddChild("badmaterial", {opaque, opaque}, {tex, tex});
  m.AddChild("fewsubsets", {opaque, opaque}, {tex, tex});
  // Each of these edits breaks one link of the chain from child to mesh to subset to material: a
  // negative mesh number, one too large, a subset naming material 7 when only one exists, and a
  // mesh with fewer subsets than its child claims.
  m.Child(1).meshIndex = -1;
  m.Child(2).meshIndex = 2000;
  m.Child(3).subsets[1] = 7;  // no such material
  q().m_Meshes[m.Child(4).meshIndex].meshSubsetCount = 1;  // the builder made one subset only
  // The vertex buffer of child 0 serves as a marker. If a refused child were drawn with whatever
  // was bound last, child 1 would go out with this stream and the count below would exceed one per
  // renderer.
  const void* stream0 = q().m_VertexBuffers[q().m_Meshes[m.Child(0).meshIndex].vbIndex].mainVB;
  q().m_DrawAll = 1;
  Mark();
  q().RenderQuorvex(&m.model);
  q().RenderMan(&m.model, D3DXVECTOR3(0, 0, 0), 0.0f, 0, 0);
  q().RenderLOD(&m.model);
  const std::vector<Draw> d = Draws();
  // Child 0 once per renderer, children 3 and 4 their first subset once per renderer (the level
  // of detail form draws them whole: they carry no collapse maps).
  int fromZero = 0;
  for (const Draw& x : d) fromZero += x.stream == stream0;
  EXPECT_EQ(fromZero, 3);
  // Children 0, 3 and 4 give one draw each, so three renderers make 3 x 3 = 9.
  EXPECT_EQ(d.size(), 9u);
}

TEST_F(ModelTest, AfterImageLadderAtKeyThree) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("sword", {m.AddMaterial(ALPHA_NONE)}, {tex});
  // Gives key k of the child a translation of k along x, so that _41 of the world matrix tells
  // which key a draw was made with.
  m.KeyMatrices(0, 1.0f);
  m.Child(0).afterImage = 1;
  q().m_FrameKey = 3;
  Mark();
  q().RenderQuorvex(&m.model);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 4u);
  // The child itself is drawn at full alpha, then its images at 0.5, 0.4 and 0.3 of 255: 127.5 is
  // cut to 127, 102 is exact and 76.5 is cut to 76. The ladder ends after three images here
  // because key 0 is reached.
  const BYTE alpha[] = {255, 127, 102, 76};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d[i].Alpha0(), alpha[i]) << i;
    EXPECT_FLOAT_EQ(d[i].world._41, float(3 - i)) << "the key matrix of key " << 3 - i;
    EXPECT_EQ(d[i].State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  }
  // The earlier keys are visited during the render, but the engine's own frame key must come out
  // unchanged for whatever is drawn next.
  EXPECT_EQ(q().m_FrameKey, 3);
  EXPECT_EQ(m.Child(0).drawn, 1);
}

TEST_F(ModelTest, AfterImageKeysWrapWithinTheModel) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("sword", {m.AddMaterial(ALPHA_NONE)}, {tex});
  m.KeyMatrices(0, 1.0f);
  m.Child(0).afterImage = 1;
  // The model has 40 keys, so key 85 falls on 85 - 2 x 40 = 5.
  q().m_FrameKey = 85;
  Mark();
  q().RenderQuorvex(&m.model);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 6u);  // keys 5 down to 0
  EXPECT_FLOAT_EQ(d[0].world._41, 5.0f);
  EXPECT_EQ(q().m_FrameKey, 85);
  // A start key below 0 reads earlier keys from the end of the model.
  m.model.startKey = -2;
  q().m_FrameKey = 1;
  Mark();
  q().RenderQuorvex(&m.model);
  const std::vector<Draw> e = Draws();
  // From key 1 down to the start key -2 there are four keys: 1, 0, -1 and -2. The last one wraps
  // to 40 - 2 = 38.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_FLOAT_EQ(e[3].world._41, 38.0f);
}

TEST_F(ModelTest, ScreenMoviesDecodeOnlyWhenTheKeyChanges) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("a", {m.AddMaterial(ALPHA_NONE)}, {tex});
  AVI_TEXTURE video{};
  video.lastFrame = -1;
  video.slot = -1;
  QUORVEXMESH_TEXTURE& rec = q().m_TextureRecords[50];
  rec.kind = 2;
  rec.video = &video;
  ATT_AVI movies[ATT_AVI_COUNT] = {};
  // Zeroed records would name texture 0, so the unused ones are marked with -1 to leave only
  // movies[0] in play.
  for (ATT_AVI& a : movies) a.textureIndex = -1;
  movies[0] = ATT_AVI{1, 50, {}, 10, 20, 10, 20, 1};
  m.model.attAvi = movies;
  auto quads = [&]() {
    int n = 0;
    // Model subsets go through DrawIndexedPrimitive, so counting DrawPrimitive singles out the
    // movie quad.
    for (const Draw& x : Draws()) n += x.name == "DrawPrimitive";
    return n;
  };
  // Both ends of the window 10 to 20 are included. The repeated 10 shows that the quad is drawn
  // again even when the key has not moved on.
  for (int key : {9, 10, 10, 20, 21}) {
    q().m_FrameKey = key;
    Mark();
    q().RenderQuorvex(&m.model);
    EXPECT_EQ(quads(), key >= 10 && key <= 20 ? 1 : 0) << key;
  }
  EXPECT_EQ(video.lastFrame, 20);
  // The record points at the local video, which ends with this test body, while TearDown still
  // calls ReleaseMesh afterwards. It is cleared first so that no pointer to the dead object
  // remains.
  rec = QUORVEXMESH_TEXTURE();
}

TEST_F(ModelTest, OneChildIsDrawnWithoutCullingOrAfterImages) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("behind", {m.AddMaterial(ALPHA_NONE), m.AddMaterial(ALPHA_HALF)}, {tex, tex}, 0, 0, 1, -500);
  m.Child(0).afterImage = 1;
  // Braced lists are evaluated from left to right, so material 1 is the ALPHA_HALF one. Its track
  // value at key 5 gives 1 - 0.3 = 0.7, and 178.5 is cut to 178; the whole-model form would cap
  // this at one half, 127.
  m.Material(1).alphaTrack[5] = 0.3f;
  q().m_FrameKey = 5;
  Mark();
  EXPECT_EQ(q().RenderQuorvex(&m.model, 0), 0);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 2u);
  // The opaque subset blends with the factors as they stand; the half mode takes 1 - t.
  EXPECT_EQ(d[0].State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(d[1].Alpha0(), 178);
  EXPECT_EQ(d[1].State(D3DRS_LIGHTING), DWORD(FALSE));
}

TEST_F(ModelTest, UntexturedDrawingOfLayersAndSubsets) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  const int opaque = m.AddMaterial(ALPHA_NONE), screen = m.AddMaterial(ALPHA_SCREEN);
  m.AddChild("$1world", {opaque}, {tex});
  m.AddChild("$x", {opaque}, {tex});
  m.AddChild("plain", {opaque, screen}, {tex, tex});
  // Both layers get a translation, yet only "$x" uses it: "$1world" is drawn with no x offset, 0
  // instead of 7.
  D3DXMatrixTranslation(&m.Child(0).matrices[0], 7, 0, 0);
  D3DXMatrixTranslation(&m.Child(1).matrices[0], 9, 0, 0);
  Mark();
  q().RenderNoTexture(&m.model);
  std::vector<Draw> d = Draws();
  // The whole-model form draws the two layers and just the opaque subset of "plain". The
  // single-child form below draws both of its subsets, the screen one included.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_FLOAT_EQ(d[0].world._41, 0.0f);
  EXPECT_FLOAT_EQ(d[1].world._41, 9.0f);
  for (const Draw& x : d) EXPECT_EQ(x.texture0, nullptr);
  EXPECT_EQ(d[2].subset, 0);
  Mark();
  q().RenderNoTexture(&m.model, 2);
  d = Draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].subset, 1);
}

TEST_F(ModelTest, DrawModeTwoRunsOnlyTheUntexturedPassOnEarlierDrawnFlags) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("textured", {m.AddMaterial(ALPHA_NONE)}, {tex});
  const int bare = m.AddChild("bare", {m.AddMaterial(ALPHA_NONE)}, {-1}, 2, 0);
  // A child without subsets of its own, drawn from the first subset record of its mesh.
  m.Child(bare).subsetCount = 0;
  m.Child(bare).vertexCount = 4;
  q().m_DrawMode = 2;
  Mark();
  q().RenderQuorvex(&m.model);
  EXPECT_TRUE(Draws().empty()) << "no child has been marked drawn yet";
  q().m_DrawMode = 1;
  // A render in draw mode 1 sets the drawn flags that mode 2 reads. Its own draws are dropped from
  // the log by the Mark that follows, leaving only the untextured one to be counted.
  q().RenderQuorvex(&m.model);
  q().m_DrawMode = 2;
  Mark();
  q().RenderQuorvex(&m.model);
  std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].texture0, nullptr);
  EXPECT_EQ(d[0].State(D3DRS_LIGHTING), DWORD(FALSE));
  q().m_DrawMode = 0;
  Mark();
  q().RenderQuorvex(&m.model);
  EXPECT_EQ(Draws().size(), 2u);
}

}  // namespace
}  // namespace modeltest
