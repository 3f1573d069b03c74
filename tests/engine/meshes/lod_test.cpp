// The level-of-detail build: collapse order, map and renumbering.
#include <algorithm>
#include <random>
#include <vector>

#include "engine/meshes/mesh_fixture.h"
#include "resources/lod_build.h"

namespace {

using meshtest::ChildSpec;
using meshtest::Model;
using meshtest::Vtx;

// Runs the level-of-detail build on small models and checks the child it leaves behind: vertices
// renumbered so that the first one removed gets the highest number, faces and morph frames
// rewritten to match, and a map from each vertex to the lower-numbered one it collapses onto.
// Hand-worked meshes come first, then random ones on which two search methods must agree. The last
// test calls Init() and follows the new order into a vertex buffer.
class Lod : public enginetest::EngineTest {};

// A child that was not built has a lodCount of 0 and gives an empty vector.
std::vector<WORD> Map(const CHILD_V20& c) { return std::vector<WORD>(c.lodMap, c.lodMap + c.lodCount); }

TEST_F(Lod, HandCheckedFan) {
  // Two faces of one flat fan around vertex 0; their normals are exactly equal, so every edge
  // costs half its length.
  Model m;
  ChildSpec s;
  s.vertices = {Vtx(0, 0, 0), Vtx(1, 0, 0), Vtx(0, 0, 1), Vtx(-1, 0, 0)};
  s.faces = {{0, 1, 2}, {0, 2, 3}};
  m.AddChild(s);
  engine_->SetLOD(&m.child(0));
  const CHILD_V20& c = m.child(0);
  // Order of removal: 0 (onto 1), 1 (onto 2), 2, 3.
  EXPECT_EQ(Map(c), (std::vector<WORD>{0, 0, 1, 2}));
  // Old vertices 0, 1, 2, 3 became 3, 2, 1, 0, so map[3] = 2 reads as old 0 collapsing onto old 1.
  EXPECT_EQ(c.vertices[0].pos, D3DXVECTOR3(-1, 0, 0));
  EXPECT_EQ(c.vertices[1].pos, D3DXVECTOR3(0, 0, 1));
  EXPECT_EQ(c.vertices[2].pos, D3DXVECTOR3(1, 0, 0));
  EXPECT_EQ(c.vertices[3].pos, D3DXVECTOR3(0, 0, 0));
  // Faces keep their order and their corner order; the numbers alone change, {0, 1, 2} becoming
  // {3, 2, 1}.
  EXPECT_EQ(std::vector<WORD>(c.faces[0], c.faces[0] + 3), (std::vector<WORD>{3, 2, 1}));
  EXPECT_EQ(std::vector<WORD>(c.faces[1], c.faces[1] + 3), (std::vector<WORD>{3, 1, 0}));
}

TEST_F(Lod, WithoutFacesTheOrderIsReversed) {
  Model m;
  ChildSpec s;
  for (int i = 0; i < 5; ++i) s.vertices.push_back(Vtx(float(i), 0, 0));
  s.faces = {};
  m.AddChild(s);
  engine_->SetLOD(&m.child(0));
  EXPECT_EQ(m.child(0).lodCount, 5);
  // Without edges there is no neighbour to collapse onto, so each entry is 0.
  EXPECT_EQ(Map(m.child(0)), std::vector<WORD>(5, 0));
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(m.child(0).vertices[i].pos.x, float(4 - i));
}

TEST_F(Lod, ModelFormSkipsShadowProxiesAndBadChildrenStayAsTheyWere) {
  Model m;
  ChildSpec s;
  s.vertices = {Vtx(0, 0, 0), Vtx(1, 0, 0), Vtx(0, 0, 1)};
  s.faces = {{0, 1, 2}};
  m.AddChild(s);
  m.AddChild(s);
  m.child(1).shadowProxy = 1;
  ChildSpec bad = s;
  // Corner 5 lies beyond the three vertices, so the build has to refuse this child and leave its
  // vertices and lodCount alone.
  bad.faces = {{0, 1, 5}};
  m.AddChild(bad);
  engine_->SetLOD(&m.model);
  EXPECT_EQ(m.child(0).lodCount, 3);
  EXPECT_EQ(m.child(1).lodCount, 0);
  EXPECT_EQ(m.child(1).lodMap, nullptr);
  EXPECT_EQ(m.child(2).lodCount, 0);
  EXPECT_EQ(m.child(2).vertices[1].pos, D3DXVECTOR3(1, 0, 0));
}

TEST_F(Lod, VeryLongEdgesStillGiveEveryVertexATarget) {
  Model m;
  ChildSpec s;
  s.vertices = {Vtx(0, 0, 0), Vtx(3e6f, 0, 0), Vtx(0, 0, 4e6f), Vtx(5e6f, 1e6f, 5e6f)};
  s.faces = {{0, 1, 2}, {1, 3, 2}};
  m.AddChild(s);
  engine_->SetLOD(&m.child(0));
  const std::vector<WORD> map = Map(m.child(0));
  ASSERT_EQ(map.size(), 4u);
  // With each target below its own vertex, following the map from k reaches 0 in at most k steps.
  // Entry 0 is left out because nothing lies below it.
  for (size_t k = 1; k < map.size(); ++k) EXPECT_LT(map[k], k);
}

// Random children: small integer coordinates (many exact ties and flat neighbourhoods), faces that
// may repeat a corner, two morph frames. Each vertex carries its old number in u.
struct Case {
  std::vector<MODEL_VERTEX> vertices;
  std::vector<std::array<WORD, 3>> faces;
  std::vector<D3DXVECTOR3> morph;
};

Case RandomCase(std::mt19937& rng) {
  Case c;
  const int n = std::uniform_int_distribution<int>(1, 60)(rng);
  std::uniform_int_distribution<int> coord(-3, 3);
  for (int i = 0; i < n; ++i) {
    // The integer division comes before the cast, so heights are -1, 0 or 1, which makes flat
    // neighbourhoods common.
    MODEL_VERTEX v = Vtx(float(coord(rng)), float(coord(rng) / 2), float(coord(rng)));
    v.u = float(i);
    v.subset = i % 3;
    c.vertices.push_back(v);
  }
  const int faces = std::uniform_int_distribution<int>(0, 2 * n)(rng);
  std::uniform_int_distribution<int> corner(0, n - 1);
  for (int f = 0; f < faces; ++f) c.faces.push_back({WORD(corner(rng)), WORD(corner(rng)), WORD(corner(rng))});
  // Entry f * n + i holds (i, f, 0), so a misplaced offset shows both the vertex and the frame it
  // came from.
  for (int f = 0; f < 2; ++f) {
    for (int i = 0; i < n; ++i) c.morph.push_back(D3DXVECTOR3(float(i), float(f), 0));
  }
  return c;
}

TEST_F(Lod, PropertiesHoldOnRandomChildrenAndBothSearchesAgree) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    const Case k = RandomCase(rng);
    Model m;
    ChildSpec s;
    s.vertices = k.vertices;
    s.faces = k.faces;
    s.matrixMode = 2;
    s.morph = k.morph;
    s.morphFrames = 2;
    m.AddChild(s);
    m.AddChild(s);
    const int n = static_cast<int>(k.vertices.size());
    ASSERT_TRUE(qvlod::BuildChild(*engine_, &m.child(0), qvlod::CheapestSearch::Indexed));
    ASSERT_TRUE(qvlod::BuildChild(*engine_, &m.child(1), qvlod::CheapestSearch::Scan));
    // These references are taken after the last AddChild, which replaces the child array.
    const CHILD_V20& c = m.child(0);
    const CHILD_V20& scan = m.child(1);
    ASSERT_EQ(c.lodCount, n);
    const std::vector<WORD> map = Map(c);
    EXPECT_EQ(map[0], 0);
    std::vector<int> old(n);
    std::vector<bool> seen(n, false);
    for (int i = 0; i < n; ++i) {
      if (i > 0) { EXPECT_LT(map[i], i) << "round " << round; }
      old[i] = static_cast<int>(c.vertices[i].u);
      ASSERT_GE(old[i], 0);
      ASSERT_LT(old[i], n);
      // n values in range without a repeat make the new order a permutation, with no vertex lost
      // or doubled.
      EXPECT_FALSE(seen[old[i]]) << "round " << round;
      seen[old[i]] = true;
      EXPECT_EQ(c.vertices[i].pos, k.vertices[old[i]].pos);
      EXPECT_EQ(c.vertices[i].subset, k.vertices[old[i]].subset);
      for (int f = 0; f < 2; ++f) EXPECT_EQ(c.morph[size_t(f) * n + i], k.morph[size_t(f) * n + old[i]]);
    }
    for (size_t f = 0; f < k.faces.size(); ++f) {
      // Translating a new corner through old[] must give the corner the face started with.
      for (int j = 0; j < 3; ++j) EXPECT_EQ(old[c.faces[f][j]], k.faces[f][j]) << "round " << round;
    }
    EXPECT_EQ(Map(scan), map) << "round " << round;
    for (int i = 0; i < n; ++i) EXPECT_EQ(scan.vertices[i].u, c.vertices[i].u) << "round " << round;
  }
}

}  // namespace

namespace {

TEST_F(Lod, ActorMeshesAreBuiltInTheNewOrderWhenLodIsOn) {
  ASSERT_TRUE(Init());
  // Render mode 2 selects the level-of-detail build, so it is set before CreateMesh.
  engine_->SetRender(2, 0, 1.0f, 0);
  Model m;
  m.AddMaterial("", "", 1);
  ChildSpec s;
  s.vertices = {Vtx(0, 0, 0), Vtx(1, 0, 0), Vtx(0, 0, 1), Vtx(-1, 0, 0)};
  s.faces = {{0, 1, 2}, {0, 2, 3}};
  m.AddChild(s);
  ASSERT_TRUE(engine_->CreateMesh(&m.model, MESH_ACTOR));
  EXPECT_EQ(m.child(0).lodCount, 4);
  IDirect3DVertexBuffer8* vb = engine_->m_VertexBuffers[engine_->m_Meshes[m.child(0).meshIndex].vbIndex].mainVB;
  BYTE* bytes = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
  // The first vertex in the buffer is old vertex 3, which holds only if the reorder ran before the
  // buffer was filled.
  EXPECT_EQ(reinterpret_cast<RENDER_VERTEX*>(bytes)[0].pos, D3DXVECTOR3(-1, 0, 0));
  vb->Unlock();
  engine_->ReleaseMesh();
  engine_->Close();
}

}  // namespace
