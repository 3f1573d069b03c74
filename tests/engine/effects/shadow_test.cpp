// Stencil shadow volumes on the recording device: the silhouette edge list, the volumes the
// casters build and the stencil pass's states.
#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "engine/models/model_fixture.h"

namespace {

using modeltest::Draw;
using modeltest::ModelTest;

// A child whose render buffer holds `points` and whose faces are `faces`, with one subset.
class ShadowTest : public ModelTest {
 protected:
  int AddSolid(const std::vector<D3DXVECTOR3>& points, const std::vector<std::vector<WORD>>& faces,
               const char* name = "proxy", int shadowProxy = 1) {
    const int m = q().GetFreeMesh();
    const int v = q().GetFreeVB();
    IDirect3DVertexBuffer8* vb = nullptr;
    dev()->CreateVertexBuffer(UINT(points.size() * sizeof(RENDER_VERTEX)), 0, D3DFVF_RENDER_VERTEX, D3DPOOL_MANAGED,
                              &vb);
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    RENDER_VERTEX* rv = reinterpret_cast<RENDER_VERTEX*>(bytes);
    for (size_t i = 0; i < points.size(); ++i) rv[i] = {points[i], D3DXVECTOR3(0, 0, -1), 0xFFFFFFFF, 0, 0};
    vb->Unlock();
    q().m_VertexBuffers[v].mainVB = vb;
    MESH_RECORD& rec = q().m_Meshes[m];
    rec.vbIndex = v;
    rec.meshSubsetCount = 1;
    rec.meshSubsets = new MESH_SUBSET[1];
    rec.meshSubsets[0] = MESH_SUBSET{-1, -1, -1, 0};
    faces_.emplace_back();
    for (const auto& f : faces) faces_.back().insert(faces_.back().end(), f.begin(), f.end());
    CHILD_V20 c;
    std::memset(&c, 0, sizeof c);
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.meshIndex = m;
    c.faceCount = int(faces.size());
    c.renderVertexCount = int(points.size());
    c.subsetCount = 1;
    c.shadowProxy = shadowProxy;
    c.faces = reinterpret_cast<WORD(*)[3]>(faces_.back().data());
    children_.push_back(c);
    return m;
  }
  // The edges of a volume as unordered vertex pairs, checked for the extrusion on the way.
  std::set<std::pair<int, int>> VolumeEdges(int mesh, const std::vector<D3DXVECTOR3>& points, D3DXVECTOR3 L) {
    std::set<std::pair<int, int>> out;
    const MESH_RECORD& rec = q().m_Meshes[mesh];
    auto which = [&](const D3DXVECTOR3& p) {
      for (size_t i = 0; i < points.size(); ++i)
        if (points[i] == p) return int(i);
      return -1;
    };
    for (int e = 0; e < rec.shadowVolumeCount / 6; ++e) {
      const D3DXVECTOR3* q6 = rec.shadowVolume + 6 * e;
      const D3DXVECTOR3 A = q6[0], B = q6[1];
      EXPECT_EQ(q6[3], B);
      for (const D3DXVECTOR3& far : {q6[2], q6[5]}) {
        EXPECT_NEAR(far.x, A.x - 10 * L.x, 1e-4f);
        EXPECT_NEAR(far.y, A.y - 10 * L.y, 1e-4f);
        EXPECT_NEAR(far.z, A.z - 10 * L.z, 1e-4f);
      }
      EXPECT_NEAR(q6[4].x, B.x - 10 * L.x, 1e-4f);
      const int a = which(A), b = which(B);
      out.insert({std::min(a, b), std::max(a, b)});
    }
    return out;
  }
  std::deque<std::vector<WORD>> faces_;
  std::vector<CHILD_V20> children_;
};

TEST_F(ShadowTest, AddEdgeSharedEdgesCancelInEitherOrderAndAThirdSightingReAdds) {
  struct Case {
    std::vector<std::pair<WORD, WORD>> in;
    std::vector<std::pair<WORD, WORD>> out;
  };
  const Case cases[] = {
      {{{1, 2}, {2, 1}}, {}},
      {{{1, 2}, {1, 2}}, {}},
      {{{1, 2}, {2, 1}, {1, 2}}, {{1, 2}}},
      {{{1, 2}, {3, 4}, {2, 1}}, {{3, 4}}},
      // The removed edge's place is taken by the last one.
      {{{1, 2}, {3, 4}, {5, 6}, {2, 1}}, {{5, 6}, {3, 4}}},
      {{{7, 8}}, {{7, 8}}},
  };
  for (const Case& c : cases) {
    WORD edges[8][2] = {};
    unsigned int count = 0;
    for (const auto& e : c.in) q().AddEdge(edges, count, e.first, e.second);
    ASSERT_EQ(count, c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(edges[i][0], c.out[i].first);
      EXPECT_EQ(edges[i][1], c.out[i].second);
    }
  }
}

const std::vector<D3DXVECTOR3> kTetra = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Consistently wound faces of the closed tetrahedron.
const std::vector<std::vector<WORD>> kTetraFaces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

TEST_F(ShadowTest, ClosedTetrahedronKeepsOnlyItsSilhouette) {
  const int mesh = AddSolid(kTetra, kTetraFaces);
  // Seen along (1, 2, 3) the slanted face stands alone on one side: its three edges are the
  // outline, whichever side is counted.
  const D3DXVECTOR3 L(1, 2, 3);
  q().CreateShadow(&children_[0], L, mesh);
  EXPECT_EQ(q().m_Meshes[mesh].shadowVolumeCount, 18);
  EXPECT_EQ(VolumeEdges(mesh, kTetra, L), (std::set<std::pair<int, int>>{{1, 2}, {2, 3}, {1, 3}}));
  // The opposite light gives the same outline.
  q().CreateShadow(&children_[0], -L, mesh);
  EXPECT_EQ(q().m_Meshes[mesh].shadowVolumeCount, 18);
  EXPECT_EQ(VolumeEdges(mesh, kTetra, -L), (std::set<std::pair<int, int>>{{1, 2}, {2, 3}, {1, 3}}));
}

TEST_F(ShadowTest, EdgeOnFaceIsCountedAndBadFaceIndicesAreSkipped) {
  // One triangle in the plane x = 0, the light along z: L . n = 0.
  const std::vector<D3DXVECTOR3> pts = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int mesh = AddSolid(pts, {{0, 1, 2}, {0, 1, 900}});
  q().CreateShadow(&children_[0], D3DXVECTOR3(0, 0, 1), mesh);
  EXPECT_EQ(q().m_Meshes[mesh].shadowVolumeCount, 18);
  EXPECT_EQ(VolumeEdges(mesh, pts, D3DXVECTOR3(0, 0, 1)), (std::set<std::pair<int, int>>{{0, 1}, {1, 2}, {0, 2}}));
}

TEST_F(ShadowTest, StencilPassCountsFrontThenBackFacesAndPutsTheStatesBack) {
  EXPECT_EQ(q().RenderShadow(static_cast<D3DXVECTOR3*>(nullptr), 4), 1);
  dev()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev()->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  dev()->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  dev()->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  Mark();
  const std::map<DWORD, DWORD> before = base_;
  D3DXVECTOR3 tri[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  EXPECT_EQ(q().RenderShadow(tri, 2), 0);
  const std::vector<qv::rec::Call> draws = qv::rec::CallsNamed(dev(), "DrawPrimitiveUP");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].stride, 12u);
  EXPECT_EQ(draws[0].fvf, DWORD(D3DFVF_XYZ));
  // The states in force at each draw.
  std::map<DWORD, DWORD> rs = before;
  std::vector<std::map<DWORD, DWORD>> at;
  for (const qv::rec::Call& c : qv::rec::Calls(dev())) {
    if (c.name == "SetRenderState") rs[c.args[0]] = c.args[1];
    if (c.name == "DrawPrimitiveUP") at.push_back(rs);
  }
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0][D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
  EXPECT_EQ(at[0][D3DRS_STENCILPASS], DWORD(D3DSTENCILOP_INCR));
  EXPECT_EQ(at[1][D3DRS_CULLMODE], DWORD(D3DCULL_CW));
  EXPECT_EQ(at[1][D3DRS_STENCILPASS], DWORD(D3DSTENCILOP_DECR));
  for (const auto& s : at) {
    EXPECT_EQ(s.at(D3DRS_SRCBLEND), DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(s.at(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(s.at(D3DRS_STENCILENABLE), DWORD(TRUE));
    EXPECT_EQ(s.at(D3DRS_ZWRITEENABLE), DWORD(FALSE));
    EXPECT_EQ(s.at(D3DRS_STENCILFUNC), DWORD(D3DCMP_ALWAYS));
  }
  for (D3DRENDERSTATETYPE s : {D3DRS_CULLMODE, D3DRS_STENCILPASS, D3DRS_SRCBLEND, D3DRS_STENCILENABLE,
                               D3DRS_ZWRITEENABLE}) {
    DWORD v = 0;
    dev()->GetRenderState(s, &v);
    EXPECT_EQ(v, before.at(s)) << s;
  }
}

TEST_F(ShadowTest, CastersFollowTheirShadowChildRulesAndLights) {
  QUORVEXOBJ_V20 model;
  std::memset(&model, 0, sizeof model);
  TEXTURE_V20 material;
  std::memset(&material, 0, sizeof material);
  model.materials = &material;
  model.materialCount = 1;
  model.keyCount = 1;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  const int mesh = AddSolid(kTetra, kTetraFaces, "!glass", 0);
  children_[0].matrices = &identity;
  model.children = children_.data();
  model.childCount = 1;
  // A '!' child casts for the static model only, whatever the light argument.
  EXPECT_TRUE(q().RenderShadow(&model, D3DXVECTOR3(0, 0, 0)));
  const std::vector<D3DXVECTOR3> first(q().m_Meshes[mesh].shadowVolume,
                                       q().m_Meshes[mesh].shadowVolume + q().m_Meshes[mesh].shadowVolumeCount);
  EXPECT_TRUE(q().RenderShadow(&model, D3DXVECTOR3(100, -7, 3)));
  const std::vector<D3DXVECTOR3> second(q().m_Meshes[mesh].shadowVolume,
                                        q().m_Meshes[mesh].shadowVolume + q().m_Meshes[mesh].shadowVolumeCount);
  EXPECT_EQ(first, second);
  VolumeEdges(mesh, kTetra, D3DXVECTOR3(3, 50, -1));
  EXPECT_FALSE(q().RenderManShadow(&model, D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 0, 0), 0.0f));
  // A shadow proxy casts for every caster; a zero light is the vector (30, 40, -20) itself.
  children_[0].shadowProxy = 1;
  EXPECT_TRUE(q().RenderManShadow(&model, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 0, 0), 0.0f));
  VolumeEdges(mesh, kTetra, D3DXVECTOR3(30, 40, -20));
  // The world transform of the volume carries the position.
  const std::vector<qv::rec::Call>& calls = qv::rec::Calls(dev());
  D3DMATRIX world{};
  for (const qv::rec::Call& c : calls)
    if (c.name == "SetTransform" && c.args[0] == D3DTS_WORLD) world = c.matrix;
  EXPECT_FLOAT_EQ(world._41, 5.0f);
  // No model, no material, no child: false.
  EXPECT_FALSE(q().RenderShadow(static_cast<QUORVEXOBJ_V20*>(nullptr), D3DXVECTOR3(0, 0, 0)));
  EXPECT_FALSE(q().RenderManShadow(static_cast<QUORVEXANI_V20*>(nullptr), D3DXVECTOR3(0, 0, 0)));
  model.materialCount = 0;
  EXPECT_FALSE(q().RenderShadow(&model, D3DXVECTOR3(0, 0, 0)));
}

// A character's shadow child takes its matrix at the model's current action key, as its drawing and
// its morph vertices do, not at the engine's running key: with keys that move the child 10 apart,
// every caster form puts the volume where the current key has it, whatever the engine key says.
TEST_F(ShadowTest, CharacterCastersTakeTheModelsCurrentKey) {
  QUORVEXOBJ_V20 model;
  std::memset(&model, 0, sizeof model);
  TEXTURE_V20 material;
  std::memset(&material, 0, sizeof material);
  model.materials = &material;
  model.materialCount = 1;
  model.keyCount = 4;
  D3DXMATRIX keys[4];
  for (int k = 0; k < 4; ++k) D3DXMatrixTranslation(&keys[k], 10.0f * k, 0, 0);
  AddSolid(kTetra, kTetraFaces);
  children_[0].matrices = keys;
  children_[0].matrixMode = 1;
  children_[0].ownKeyCount = 4;
  model.children = children_.data();
  model.childCount = 1;
  QUORVEXANI_V20 man;
  std::memset(&man, 0, sizeof man);
  man.model = &model;
  man.pos = D3DXVECTOR3(5, 0, 0);
  D3DXMATRIX placement;
  D3DXMatrixTranslation(&placement, 0, 0, 7);
  const D3DXVECTOR3 light(0, 0, 0);
  auto lastWorld = [&]() {
    D3DMATRIX world{};
    for (const qv::rec::Call& c : qv::rec::Calls(dev()))
      if (c.name == "SetTransform" && c.args[0] == D3DTS_WORLD) world = c.matrix;
    return world;
  };
  auto cast = [&](int form) {
    qv::rec::ClearCalls(dev());
    bool any = false;
    if (form == 0) any = q().RenderManShadow(&man, light);
    if (form == 1) any = q().RenderManShadow(&man, placement, light);
    if (form == 2) any = q().RenderManShadow(&model, light, D3DXVECTOR3(5, 0, 0), 0.0f);
    EXPECT_TRUE(any);
    return lastWorld();
  };
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    model.curKey = 2;
    q().m_FrameKey = 1;
    const D3DMATRIX atKey2 = cast(form);
    q().m_FrameKey = 3;
    const D3DMATRIX otherEngineKey = cast(form);
    EXPECT_EQ(std::memcmp(&otherEngineKey, &atKey2, sizeof atKey2), 0) << "the engine key moved the shadow";
    model.curKey = 3;
    const D3DMATRIX atKey3 = cast(form);
    EXPECT_NE(std::memcmp(&atKey3, &atKey2, sizeof atKey2), 0) << "the current key did not move the shadow";
    if (form != 1) {
      EXPECT_FLOAT_EQ(atKey2._41, 25.0f);  // key 2's 20, then the position's 5
      EXPECT_FLOAT_EQ(atKey3._41, 35.0f);
    }
  }
}

}  // namespace
