// Vertex tools: world-space baking, radial normals, appended animation, resampled frames.
#include <cmath>
#include <vector>

#include "engine/meshes/mesh_fixture.h"

namespace {

using meshtest::ChildSpec;
using meshtest::Model;
using meshtest::Vtx;

// Checks the engine calls that rewrite a model's vertices, morph frames and matrices. Morph builds
// children whose positions and matrices carry their own frame, vertex and key numbers, so an
// expected value shows which source entry ended up where. A test adds such children to a Model,
// calls the engine on it and reads the child's arrays back. The DOT3 test also needs Init first,
// and ReleaseMesh and Close at its end.
class VertexTools : public enginetest::EngineTest {
 protected:
  int LogCount(const std::string& prefix) {
    int n = 0;
    // rfind from position 0 matches just at the start of a line, so a prefix found later in the
    // text adds nothing.
    for (const std::string& l : LogLines()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

// A morph child of `verts` vertices whose frame f puts vertex j at (f, j, tag).
ChildSpec Morph(const std::string& name, int verts, int frames, int own, int keys, float tag = 0) {
  ChildSpec s;
  s.name = name;
  for (int j = 0; j < verts; ++j) s.vertices.push_back(Vtx(float(j), 0, 0));
  s.faces = {{0, 0, 0}};
  s.matrixMode = 2;
  s.ownKeyCount = own;
  s.morphFrames = frames;
  s.matrices.clear();
  // Key k moves by (k, tag, 0), so _41 names the source key and _42 the source model.
  for (int k = 0; k < keys; ++k) s.matrices.push_back(meshtest::Move(float(k), tag, 0));
  for (int f = 0; f < frames; ++f) {
    for (int j = 0; j < verts; ++j) s.morph.push_back(D3DXVECTOR3(float(f), float(j), tag));
  }
  return s;
}

TEST_F(VertexTools, MarkCollisionBakesEveryChildButTheWorldSpaceMark) {
  Model m;
  ChildSpec a = meshtest::Floor("a", 0, 0, 1, 1, 0);
  a.matrices = {meshtest::Move(5, 0, 0)};
  ChildSpec b = meshtest::Floor("b1", 0, 0, 1, 1, 0);
  b.matrices = {meshtest::Move(5, 0, 0)};
  m.AddChild(a);
  m.AddChild(b);
  engine_->MarkCollision(&m.model);
  EXPECT_EQ(m.child(0).vertices[2].pos, D3DXVECTOR3(6, 0, 1));
  EXPECT_EQ(m.child(1).vertices[2].pos, D3DXVECTOR3(1, 0, 1));
}

TEST_F(VertexTools, MarkAllNormalPointsAwayFromTheBoxCentre) {
  Model m;
  ChildSpec s;
  for (int i = 0; i < 8; ++i) s.vertices.push_back(Vtx(i & 1 ? 3.0f : 1.0f, i & 2 ? 3.0f : 1.0f, i & 4 ? 3.0f : 1.0f));
  s.vertices.push_back(Vtx(2, 2, 2));
  s.faces = {{0, 1, 2}};
  m.AddChild(s);
  m.child(0).boxMax = D3DXVECTOR3(3, 3, 3);
  m.child(0).boxMin = D3DXVECTOR3(1, 1, 1);
  engine_->MarkAllNormal(&m.model);
  const float r = 1.0f / std::sqrt(3.0f);
  // The box centre is (2, 2, 2), so vertex 0 at (1, 1, 1) points along (-1, -1, -1), or -1/sqrt(3)
  // per axis at unit length.
  EXPECT_NEAR(m.child(0).vertices[0].normal.x, -r, 1e-6);
  EXPECT_NEAR(m.child(0).vertices[7].normal.y, r, 1e-6);
  EXPECT_NEAR(m.child(0).vertices[6].normal.x, -r, 1e-6);
  // Vertex 8 sits on the centre and has no direction, so it must get a zero normal.
  EXPECT_EQ(m.child(0).vertices[8].normal, D3DXVECTOR3(0, 0, 0));
}

TEST_F(VertexTools, AttachAppendsTheSecondModelsFramesAndKeys) {
  Model a(10), b(20);
  a.AddMaterial("", "");
  b.AddMaterial("", "");
  for (const char* name : {"Arm", "Leg", "Body"}) {
    a.AddChild(Morph(name, 3, 5, 10, 10, 1));
    std::string lower(name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
    b.AddChild(Morph(lower, 3, 4, 20, 20, 2));
  }
  EXPECT_EQ(engine_->AttachAniVertex(&a.model, &b.model), 3);
  EXPECT_EQ(LogCount("("), 3);
  const CHILD_V20& arm = a.child(0);
  EXPECT_EQ(arm.morphFrames, 9);
  EXPECT_EQ(arm.ownKeyCount, 30);
  EXPECT_EQ(a.model.keyCount, 30);
  EXPECT_EQ(arm.morph[5 * 3 + 1], D3DXVECTOR3(0, 1, 2)) << "B's first frame follows A's five";
  // A had 10 keys, so entry 12 is B's key 2: x is 2 from the key, y is 2 from B's tag.
  EXPECT_FLOAT_EQ(arm.matrices[12]._41, 2.0f);
  EXPECT_FLOAT_EQ(arm.matrices[12]._42, 2.0f);
  EXPECT_EQ(a.model.materials[0].fadeLast, 30);
  // Different material counts: nothing.
  b.AddMaterial("", "");
  EXPECT_EQ(engine_->AttachAniVertex(&a.model, &b.model), 0);
}

TEST_F(VertexTools, AttachRefusesRowsOfDifferentWidths) {
  Model a(10), b(10);
  a.AddChild(Morph("arm", 3, 5, 10, 10));
  b.AddChild(Morph("arm", 50, 5, 10, 10));
  EXPECT_EQ(engine_->AttachAniVertex(&a.model, &b.model), 0);
  // A row holds one position per vertex, so rows of 3 and 50 cannot follow each other in one
  // array; the pair is skipped and A stays as it was.
  EXPECT_EQ(a.child(0).morphFrames, 5);
  // The second form pairs markers too and merges their keys.
  Model c(10), d(10);
  ChildSpec marker = Morph("+tip", 1, 0, 10, 10);
  marker.subsets = {};
  marker.morph.clear();
  c.AddChild(marker);
  d.AddChild(marker);
  EXPECT_EQ(engine_->AttachAniVertex2(&c.model, &d.model), 1);
  EXPECT_EQ(c.child(0).ownKeyCount, 20);
  // The markers had no morph frames, yet the count becomes 20, the same as the merged keys.
  EXPECT_EQ(c.child(0).morphFrames, 20);
  EXPECT_EQ(c.model.keyCount, 20);
}

TEST_F(VertexTools, ResampleToNFrames) {
  Model m(30);
  m.AddChild(Morph("m", 2, 10, 30, 30));
  EXPECT_TRUE(engine_->MarkNewAniVertex(&m.model, 5));
  const CHILD_V20& c = m.child(0);
  ASSERT_EQ(c.morphFrames, 5);
  // With 30 keys over 10 frames a frame lasts 3 keys. New frame i is taken at key 6 * i, which is
  // old frame 2 * i.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(c.morph[2 * i].x, float(2 * i)) << "key " << 6 * i;
}

TEST_F(VertexTools, KeepOnlyTheFlaggedKeys) {
  Model m(4);
  m.AddChild(Morph("m", 2, 4, 4, 4));
  BYTE keep[4] = {1, 0, 2, 1};
  // A flag must be exactly 1 to count: the 2 at key 2 is dropped, leaving keys 0 and 3.
  EXPECT_EQ(engine_->MarkNewAniVertex(&m.model, keep, 4), 2);
  const CHILD_V20& c = m.child(0);
  ASSERT_EQ(c.morphFrames, 2);
  EXPECT_FLOAT_EQ(c.morph[0].x, 0.0f);
  EXPECT_FLOAT_EQ(c.morph[2].x, 3.0f);
}

TEST_F(VertexTools, AnimatedFormKeepsEveryThirdFlaggedFrameAndTheFlaggedMatrices) {
  Model m(12);
  m.AddChild(Morph("m", 2, 12, 12, 12));
  QUORVEXANI_V20 ani{};
  ani.model = &m.model;
  BYTE keep[12] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1};
  engine_->MarkNewAniVertex(&ani, keep, 9);
  const CHILD_V20& c = m.child(0);
  // The flagged keys are 0 to 5 and 9 to 11. Every third of them, 0, 3 and 9, gives a morph frame,
  // while the matrices keep all nine, so entry 6 is key 9.
  ASSERT_EQ(c.morphFrames, 3);
  EXPECT_FLOAT_EQ(c.morph[2].x, 3.0f);
  EXPECT_FLOAT_EQ(c.morph[4].x, 9.0f);
  EXPECT_FLOAT_EQ(c.matrices[6]._41, 9.0f);
  EXPECT_EQ(m.model.keyCount, 9);
  // An n larger than the flags give: the matrices still cover every key.
  BYTE all[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  engine_->MarkNewAniVertex(&ani, all, 40);
  EXPECT_EQ(m.model.keyCount, 40);
  // Key 11 was the last one flagged in the first call, and its matrix fills the tail up to key 39.
  EXPECT_FLOAT_EQ(m.child(0).matrices[39]._41, 11.0f);
}

TEST_F(VertexTools, Dot3BuffersStandAlone) {
  ASSERT_TRUE(Init());
  Model m;
  m.AddChild(Morph("m", 3, 1, 1, 1));
  const int r = engine_->CreateDot3Vertex(&m.model, 0);
  ASSERT_GE(r, 0);
  EXPECT_NE(engine_->m_VertexBuffers[engine_->m_Meshes[r].vbIndex].dot3VB, nullptr);
  VERTEX_T1 src[2] = {{1, 2, 3, 0, 1, 0, 0.5f, 0.25f, {0, 0}}, {}};
  engine_->CreateDot3Vertex(src, 2);
  engine_->MarkAllUV(&m.model);
  engine_->ReleaseMesh();
  engine_->Close();
}

}  // namespace
