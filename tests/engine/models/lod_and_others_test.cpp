// Level-of-detail drawing, the depth-of-field lists, light maps, the older renderer, skins, land,
// the render dispatch and the BSP drawing, on the recording device.
#include <cmath>

#include "engine/models/model_fixture.h"

namespace modeltest {
namespace {

// Six vertices of subset 0 (a fan and one more face), each collapsing onto the one before it.
struct Fan {
  explicit Fan(qvtest::HandModel& m, int material, int texture) {
    child = m.AddChild("fan", {material, material}, {texture, texture});
    CHILD_V20& c = m.Child(child);
    for (int i = 0; i < 8; ++i) c.vertices[i].subset = i < 6 ? 0 : 1;
    faces = {0, 1, 2, 0, 2, 3, 3, 4, 5, 6, 7, 5};
    c.faces = reinterpret_cast<WORD(*)[3]>(faces.data());
    c.faceCount = 4;
    map = {0, 0, 1, 2, 3, 4, 5, 6};
    c.lodMap = map.data();
    c.lodCount = 8;
  }
  int child;
  std::vector<WORD> faces;
  std::vector<WORD> map;
};

class LodTest : public ModelTest {
 protected:
  std::vector<WORD> Indices() {
    std::vector<WORD> all;
    for (const Draw& d : Draws()) all.insert(all.end(), d.indices.begin(), d.indices.end());
    return all;
  }
  void Stream(qvtest::HandModel& m, int child) {
    dev()->SetStreamSource(0, q().m_VertexBuffers[q().m_Meshes[m.Child(child).meshIndex].vbIndex].mainVB,
                           sizeof(RENDER_VERTEX));
    dev()->SetVertexShader(D3DFVF_RENDER_VERTEX);
  }
};

TEST_F(LodTest, BudgetsCollapseCornersAndDropDegenerateFaces) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  Fan fan(m, m.AddMaterial(ALPHA_NONE), tex);
  CHILD_V20* c = &m.Child(fan.child);
  Stream(m, fan.child);
  struct Case {
    int budget;
    std::vector<WORD> indices;
  };
  const std::vector<Case> cases = {
      {8, {0, 1, 2, 0, 2, 3, 3, 4, 5}},
      {100, {0, 1, 2, 0, 2, 3, 3, 4, 5}},
      {4, {0, 1, 2, 0, 2, 3}},  // 5 -> 4: (3, 4, 4) dropped
      {2, {0, 1, 2}},           // 3 -> 2: (0, 2, 2) dropped
      {1, {}},
      {0, {}},
  };
  for (const Case& k : cases) {
    Mark();
    const int n = q().Mark_LOD(c, 0, k.budget);
    EXPECT_EQ(n, static_cast<int>(k.indices.size() / 3)) << k.budget;
    EXPECT_EQ(Indices(), k.indices) << k.budget;
  }
  // A face whose corners carry different subsets after mapping is drawn by no subset.
  Mark();
  EXPECT_EQ(q().Mark_LOD(c, 1, 8), 0);
  // Without rebuilding: the previous list again.
  q().Mark_LOD(c, 0, 8);
  Mark();
  EXPECT_EQ(q().Mark_LOD(c, 0, 2, 3, false), 3);
  EXPECT_EQ(Indices(), (std::vector<WORD>{0, 1, 2, 0, 2, 3, 3, 4, 5}));
}

TEST_F(LodTest, ACollapseMapThatDoesNotDescendIsRefused) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  Fan fan(m, m.AddMaterial(ALPHA_NONE), tex);
  CHILD_V20* c = &m.Child(fan.child);
  Stream(m, fan.child);
  for (const std::vector<WORD>& bad : {std::vector<WORD>{0, 0, 1, 5, 3, 4, 5, 6},
                                       std::vector<WORD>{0, 0, 1, 2, 4, 4, 5, 6},
                                       std::vector<WORD>{1, 0, 1, 2, 3, 4, 5, 6}}) {
    fan.map = bad;
    c->lodMap = fan.map.data();
    Mark();
    EXPECT_EQ(q().Mark_LOD(c, 0, 1), 0);
    EXPECT_TRUE(Draws().empty());
  }
  // A corner beyond the map is not followed.
  fan.map = {0, 0, 1, 2, 3, 4, 5, 6};
  c->lodMap = fan.map.data();
  c->lodCount = 4;
  Mark();
  EXPECT_EQ(q().Mark_LOD(c, 0, 3), 2);
}

TEST_F(LodTest, LongSubsetsAreDrawnInListsTheSharedBufferHolds) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  const int child = m.AddChild("big", {m.AddMaterial(ALPHA_NONE)}, {tex});
  CHILD_V20* c = &m.Child(child);
  std::vector<WORD> faces;
  for (int f = 0; f < 5000; ++f) faces.insert(faces.end(), {WORD(f % 2), 2, WORD(1 - f % 2)});
  c->faces = reinterpret_cast<WORD(*)[3]>(faces.data());
  c->faceCount = 5000;
  std::vector<WORD> map = {0, 0, 1, 2};
  c->lodMap = map.data();
  c->lodCount = 4;
  Stream(m, child);
  Mark();
  EXPECT_EQ(q().Mark_LOD(c, 0, 4), 5000);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].count, 3333u);
  EXPECT_EQ(d[1].count, 1667u);
  EXPECT_EQ(d[1].indices[0], 1);  // face 3333 starts the second list
}

TEST_F(LodTest, BudgetRulesOfTheModelForms) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  Fan fan(m, m.AddMaterial(ALPHA_NONE), tex);
  auto faces = [&]() { return Indices().size() / 3; };
  // Static model, child centre 50 from the eye: 8 x 0.95 -> 7, every face of the fan.
  Mark();
  q().RenderLOD(&m.model);
  EXPECT_EQ(faces(), 3u);
  EXPECT_EQ(m.Child(fan.child).drawn, 1);
  // At a position with a heading: halved to 3, the last face collapses.
  Mark();
  q().RenderLOD(&m.model, D3DXVECTOR3(0, 0, 0), 0.0f, 0);
  EXPECT_EQ(faces(), 2u);
  // Animated model: distance from the pick point, 0 -> every face; 200 -> 0.1 n = 0.
  QUORVEXANI_V20 ani;
  std::memset(&ani, 0, sizeof ani);
  ani.model = &m.model;
  q().m_PickNear = D3DXVECTOR3(1, 0.5f, 0);
  Mark();
  q().RenderLOD(&ani, 0, 0);
  EXPECT_EQ(faces(), 3u);
  EXPECT_EQ(ani.aniState[0], 0) << "the count of the last opaque group (subset 1 keeps no face)";
  q().m_PickNear = D3DXVECTOR3(1, 200.5f, 0);
  Mark();
  q().RenderLOD(&ani, 0, 0);
  EXPECT_EQ(faces(), 0u);
  // Percentage mode: 50 % of 8 -> 4.
  q().m_LODMode = 0;
  q().m_LODPercent = 50;
  Mark();
  q().RenderLOD(&ani, 0, 0);
  EXPECT_EQ(faces(), 2u);
  // A child without collapse data (a model loaded without detail levels) is drawn whole by every
  // form, whatever its distance: its three faces of subset 0, none collapsed.
  m.Child(fan.child).lodCount = 0;
  m.Child(fan.child).lodMap = nullptr;
  const std::vector<WORD> whole = {0, 1, 2, 0, 2, 3, 3, 4, 5};
  q().m_LODMode = 1;
  q().m_PickNear = D3DXVECTOR3(1, 5000.5f, 0);  // far: a child with levels would keep a tenth
  Mark();
  q().RenderLOD(&m.model);
  EXPECT_EQ(Indices(), whole);
  EXPECT_EQ(m.Child(fan.child).drawn, 1);
  Mark();
  q().RenderLOD(&m.model, D3DXVECTOR3(0, 0, 0), 0.0f, 0);
  EXPECT_EQ(Indices(), whole);
  Mark();
  q().RenderLOD(&ani, 0, 0);
  EXPECT_EQ(Indices(), whole);
  // Through the one-group call: any budget from 1 draws the whole subset; 0 still draws nothing.
  Stream(m, fan.child);
  Mark();
  EXPECT_EQ(q().Mark_LOD(&m.Child(fan.child), 0, 1), 3);
  EXPECT_EQ(Indices(), whole);
  Mark();
  EXPECT_EQ(q().Mark_LOD(&m.Child(fan.child), 0, 0), 0);
  EXPECT_TRUE(Indices().empty());
}

TEST_F(ModelTest, DepthOfFieldListsAndTheirClosingStates) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  const int screen = m.AddMaterial(ALPHA_SCREEN), inverse = m.AddMaterial(ALPHA_INVERSE);
  const int child = m.AddChild("a", {screen, inverse}, {tex, tex});
  for (int list = 0; list < 4; ++list) q().m_RenderLists[list].count = 0;
  Mark();
  EXPECT_EQ(q().RenderDoF(&m.model, 0), 0);
  EXPECT_EQ(Sets(D3DRS_ZFUNC), 1);  // the closing PopState only
  Mark();
  EXPECT_EQ(q().RenderDoF(&m.model, 1), 0);
  EXPECT_EQ(Sets(D3DRS_ZFUNC), 2);
  EXPECT_TRUE(Draws().empty());
  // List 3: the mode-9 entry inherits what the mode-2 entry set.
  RENDER_LIST& l = q().m_RenderLists[3];
  for (int s = 0; s < 2; ++s) {
    RENDER_ITEM& e = l.items[s];
    e.subset = s;
    e.child = child;
    e.material = s == 0 ? screen : inverse;
    e.mesh = m.Child(child).meshIndex;
    e.texture = tex;
    D3DXMatrixTranslation(&e.world, float(s), 0, 0);
  }
  l.count = 2;
  Mark();
  q().RenderDoF(&m.model, 3);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(d[1].State(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCCOLOR));
  EXPECT_EQ(d[1].State(D3DRS_ZWRITEENABLE), DWORD(FALSE));
  EXPECT_FLOAT_EQ(d[1].world._41, 1.0f);
  l.count = 0;
}

TEST_F(ModelTest, LightMapsDrawOnStageOneAndTheBlendedPassTakesItsOwn) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080), mapA = m.AddTexture(0xFF202020), mapB = m.AddTexture(0xFF404040);
  const int opaque = m.AddMaterial(ALPHA_NONE), blend = m.AddMaterial(ALPHA_BLEND);
  const int child = m.AddChild("wall", {opaque, blend, opaque}, {tex, tex, tex});
  MESH_RECORD& rec = q().m_Meshes[m.Child(child).meshIndex];
  rec.meshSubsets[0].lightMapRecord = mapA;
  rec.meshSubsets[1].lightMapRecord = mapB;
  // Subset 2 has no light map: drawn by neither pass.
  Mark();
  EXPECT_EQ(q().RenderLightMapQuorvex(&m.model), 0);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].fvf, DWORD(D3DFVF_LIGHTMAP_VERTEX));
  EXPECT_EQ(d[0].texture1, q().m_Textures[mapA]);
  EXPECT_EQ(d[1].texture1, q().m_Textures[mapB]);
  EXPECT_EQ(d[1].State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(enginetest::StageState(dev(), 1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
  EXPECT_EQ(enginetest::StageState(dev(), 2, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
}

// The light-map renderer's blended pass turns blending on before its first subset, as the main
// renderer's pass does: a first blended subset of a mode that sets no states (50) is drawn
// blended by both, whatever the caller left.
TEST_F(ModelTest, LightMapBlendedPassTurnsBlendingOnAsTheMainPassDoes) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080), map = m.AddTexture(0xFF202020);
  const int odd = m.AddMaterial(50);
  const int child = m.AddChild("glass", {odd}, {tex});
  q().m_Meshes[m.Child(child).meshIndex].meshSubsets[0].lightMapRecord = map;
  for (int renderer = 0; renderer < 2; ++renderer) {
    SCOPED_TRACE(renderer == 0 ? "main" : "light map");
    dev()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Mark();
    EXPECT_EQ(renderer == 0 ? q().RenderQuorvex(&m.model) : q().RenderLightMapQuorvex(&m.model), 0);
    const std::vector<Draw> d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  }
}

TEST_F(ModelTest, OlderRendererChoosesByTextureName) {
  qvtest::HandModel& m = M(40);
  const int water = m.AddTexture(0xFF0000FF), stone = m.AddTexture(0xFF808080);
  std::snprintf(q().m_TextureRecords[water].fileName, 100, "%s", "Water.BMP");
  const int screen = m.AddMaterial(ALPHA_SCREEN);
  const int child = m.AddChild("pool", {screen, screen}, {water, stone});
  m.KeyMatrices(child, 1.0f);
  q().m_FrameKey = 3;
  Mark();
  EXPECT_EQ(q().RenderQuorvex_bata(&m.model), 0);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].texture0, q().m_Textures[stone]);
  EXPECT_EQ(d[0].State(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
  EXPECT_EQ(d[0].State(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
  EXPECT_FLOAT_EQ(d[0].world._41, 3.0f);
  EXPECT_EQ(d[1].texture0, q().m_Textures[water]);
  EXPECT_EQ(d[1].State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_FLOAT_EQ(d[1].world._41, 0.0f) << "the first key matrix";
}

TEST_F(ModelTest, SkinsClearDrawThirdsAndLeaveLightingOn) {
  qvtest::HandModel& m = M(40);
  m.AddChild("root", {m.AddMaterial(ALPHA_NONE)}, {m.AddTexture(0xFF808080)});
  q().m_FogColor = 0xFF112233;
  Mark();
  EXPECT_EQ(q().RenderQuorvex_Skin(&m.model, nullptr, 0), 0);
  std::vector<qv::rec::Call> clears = qv::rec::CallsNamed(dev(), "Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].args[2], 0xFF112233u);
  EXPECT_EQ(enginetest::State(dev(), D3DRS_LIGHTING), DWORD(TRUE));
  // One skin of 100 vertices: 33 triangles.
  const int mesh = q().GetFreeMesh(), vb = q().GetFreeVB();
  IDirect3DVertexBuffer8* skin = nullptr;
  ASSERT_EQ(dev()->CreateVertexBuffer(100 * sizeof(SKIN_VERTEX), 0, D3DFVF_SKIN_VERTEX, D3DPOOL_MANAGED, &skin), D3D_OK);
  q().m_VertexBuffers[vb].skinVB = skin;
  q().m_Meshes[mesh].vbIndex = vb;
  QuorvexSkin skins[1];
  skins[0].skinMesh = mesh;
  skins[0].skinVertexCount = 100;
  Mark();
  q().RenderQuorvex_Skin(&m.model, skins, 1);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].count, 33u);
  EXPECT_EQ(d[0].State(D3DRS_LIGHTING), DWORD(FALSE));
  // A skin claiming more vertices than its buffer holds draws what the buffer holds.
  skins[0].skinVertexCount = 1000;
  Mark();
  q().RenderQuorvex_Skin(&m.model, skins, 1);
  EXPECT_EQ(Draws()[0].count, 33u);
  q().m_VertexBuffers[vb].skinVB = nullptr;
  q().m_Meshes[mesh].vbIndex = -1;
  skin->Release();
}

TEST_F(ModelTest, LandNeedsAFullHeightMap) {
  Mark();
  q().RenderLand();
  EXPECT_TRUE(Draws().empty());
  std::vector<float> small(200 * 100, 1.0f);
  q().m_HeightMap = small.data();
  q().m_HeightMapWidth = 200;
  q().m_HeightMapHeight = 100;
  q().RenderLand();
  EXPECT_TRUE(Draws().empty());
  q().MakeViewInfo();
  std::vector<float> full(1024 * 151, 0.0f);
  q().m_HeightMap = full.data();
  q().m_HeightMapWidth = 1024;
  q().m_HeightMapHeight = 151;
  q().RenderLand();
  const std::vector<Draw> d = Draws();
  // Cells wholly behind the camera (z below -50) are left out.
  EXPECT_GT(d.size(), 0u);
  EXPECT_LT(d.size(), 10000u);
  for (const Draw& x : d) EXPECT_EQ(x.count, 2u);
  q().m_HeightMap = nullptr;
  q().m_HeightMapWidth = q().m_HeightMapHeight = 0;
}

TEST_F(ModelTest, DispatchClearsThenTakesDepthOfFieldThenDot3ThenTheMode) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  m.AddChild("a", {m.AddMaterial(ALPHA_NONE)}, {tex});
  m.AddChild("b", {m.AddMaterial(ALPHA_NONE)}, {tex}, 3, 0);
  q().m_FogColor = 0xFF445566;
  struct Case {
    int dof, dot3, mode;
    size_t draws;
  };
  // DOT3 wins over the render mode (the bump renderer draws both children's opaque subsets). The
  // level-of-detail mode (2) draws both children whole: they carry no detail levels.
  for (const Case& c : {Case{0, 0, 0, 2}, Case{0, 0, 3, 0}, Case{0, 1, 0, 2}, Case{0, 0, 2, 2}, Case{1, 1, 0, 2}}) {
    q().m_DepthOfField = c.dof;
    q().m_Dot3 = c.dot3;
    q().m_RenderMode = c.mode;
    Mark();
    EXPECT_EQ(q().Render(&m.model), 0);
    EXPECT_EQ(Draws().size(), c.draws) << c.dof << c.dot3 << c.mode;
    const std::vector<qv::rec::Call> clears = qv::rec::CallsNamed(dev(), "Clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[2], 0xFF445566u);
  }
  q().m_NoClear = 1;
  Mark();
  q().Render(&m.model);
  EXPECT_TRUE(qv::rec::CallsNamed(dev(), "Clear").empty());
}

TEST_F(ModelTest, BspModeCountsTheLastCallOnly) {
  qvtest::HandModel& m = M(40);
  const int tex = m.AddTexture(0xFF808080);
  const int opaque = m.AddMaterial(ALPHA_NONE);
  m.AddChild("near", {opaque}, {tex}, 0, 0, 1, 10);
  m.AddChild("far", {opaque}, {tex}, 0, 0, 1, 40);
  m.AddChild("behind", {opaque}, {tex}, 0, 0, 1, -80);
  ASSERT_TRUE(q().CreateBSP(&m.model));
  q().m_Dot3 = 0;
  q().m_RenderMode = 1;
  for (int call = 0; call < 2; ++call) {
    Mark();
    q().Render(&m.model);
    EXPECT_EQ(q().m_BSPChildCount, 2);
    EXPECT_EQ(q().m_BSPFaceCount, 4);
    EXPECT_EQ(Draws().size(), 2u);
  }
  int count = 0, faces = 0;
  Mark();
  q().RenderTempBSP(q().m_BSPRoot, &m.model, count, faces);
  // The root child is counted, not drawn; the others are drawn.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Draws().size(), 1u);
}

}  // namespace
}  // namespace modeltest
