// Scene height and surface queries.
#include <cmath>
#include <limits>

#include "engine/meshes/mesh_fixture.h"

namespace {

using meshtest::ChildSpec;
using meshtest::Floor;
using meshtest::Model;

constexpr float kNone = 999999.875f;

class Ground : public enginetest::EngineTest {};

TEST_F(Ground, ToleranceIsTwelveInclusive) {
  Model m;
  m.AddChild(Floor("%f", 0, 0, 10, 10, 30));
  float x = 6, z = 3;
  float y = 18.0f;
  EXPECT_TRUE(engine_->GetSceneMaxY(&m.model, 0, x, y, z));
  EXPECT_FLOAT_EQ(y, 30.0f);
  y = 17.99f;
  EXPECT_FALSE(engine_->GetSceneMaxY(&m.model, 0, x, y, z));
  EXPECT_FLOAT_EQ(y, kNone);
  y = 42.0f;
  EXPECT_TRUE(engine_->GetSceneMaxY(&m.model, x, y, z));
  // Outside every face, and a child number that names no child.
  x = 50;
  y = 30;
  EXPECT_FALSE(engine_->GetSceneMaxY(&m.model, 0, x, y, z));
  EXPECT_FLOAT_EQ(y, kNone);
  y = 7;
  EXPECT_FALSE(engine_->GetSceneMaxY(&m.model, -1, x, y, z));
  EXPECT_FALSE(engine_->GetSceneMaxY(&m.model, 1, x, y, z));
  EXPECT_FALSE(engine_->GetSceneCanY(&m.model, 1, x, y, z));
  EXPECT_FALSE(engine_->GetSceneMaxTopY(&m.model, -3, x, y, z));
  EXPECT_FLOAT_EQ(y, 7.0f);
}

TEST_F(Ground, StackedFloorsAnswerTheOneNearY) {
  Model m;
  ChildSpec both = Floor("%f", 0, 0, 10, 10, 0);
  const ChildSpec upper = Floor("", 0, 0, 10, 10, 40);
  for (const MODEL_VERTEX& v : upper.vertices) both.vertices.push_back(v);
  both.faces.push_back({4, 5, 6});
  both.faces.push_back({4, 6, 7});
  m.AddChild(both);
  float x = 3, y = 35, z = 1;
  EXPECT_TRUE(engine_->GetSceneMaxY(&m.model, 0, x, y, z));
  EXPECT_FLOAT_EQ(y, 40.0f);
  y = 5;
  EXPECT_TRUE(engine_->GetSceneMaxY(&m.model, 0, x, y, z));
  EXPECT_FLOAT_EQ(y, 0.0f);
  // The top query takes the first face, whatever y is.
  y = 35;
  EXPECT_TRUE(engine_->GetSceneMaxTopY(&m.model, 0, x, y, z));
  EXPECT_FLOAT_EQ(y, 0.0f);
}

TEST_F(Ground, CanYMovesToTheFirstFaceAndSaysWhetherItWasNear) {
  Model m;
  m.AddChild(Floor("step", 0, 0, 10, 10, 20));
  float x = 6, y = 0, z = 3;
  EXPECT_FALSE(engine_->GetSceneCanY(&m.model, 0, x, y, z));
  EXPECT_FLOAT_EQ(y, 20.0f);
  y = 10;
  EXPECT_TRUE(engine_->GetSceneCanY(&m.model, 0, x, y, z));
  x = 20;
  EXPECT_FALSE(engine_->GetSceneCanY(&m.model, 0, x, y, z));
  EXPECT_FLOAT_EQ(y, kNone);
}

TEST_F(Ground, SlopesUprightFacesAndBadCorners) {
  Model m;
  ChildSpec s;
  s.name = "slope";
  // A slope rising 1 in y per unit of x, an upright face over the same ground, and a face whose
  // corner names no vertex.
  s.vertices = {meshtest::Vtx(0, 0, 0), meshtest::Vtx(10, 10, 0), meshtest::Vtx(0, 0, 10), meshtest::Vtx(0, 50, 0)};
  s.faces = {{0, 2, 3}, {0, 1, 9}, {0, 1, 2}};
  m.AddChild(s);
  float x = 4, y = 0, z = 2;
  EXPECT_TRUE(engine_->GetSceneMaxY(&m.model, 0, x, y, z));
  EXPECT_NEAR(y, 4.0f, 1e-5);
  EXPECT_TRUE(engine_->GetSceneMaxTopY(&m.model, 0, x, y, z));
  EXPECT_NEAR(y, 4.0f, 1e-5);
}

// A point on the edge that two faces of a square share along its diagonal is ground, in either
// winding and on a sloped floor too: the diagonal from end to end belongs to the faces, as an
// axis-parallel edge between its ends does. Beyond the square nothing changes.
TEST_F(Ground, APointOnASharedSlopedEdgeIsGround) {
  struct Case {
    float x, z;
    bool ground;
  } cases[] = {
      {0, 0, true},    {3, 3, true},      {5, 5, true},     {10, 10, true}, {3, 3.001f, true},
      {3.001f, 3, true}, {0, 5, true},    {5, 0, true},     {11, 11, false}, {-1, -1, false},
      {-0.001f, 0, false}, {12, 5, false},
  };
  for (int winding = 0; winding < 2; ++winding) {
    for (float rise : {0.0f, 1.0f}) {  // flat, and a floor rising 1 in y per unit of x
      Model m;
      ChildSpec f = Floor("%floor", 0, 0, 10, 10, 30);
      for (MODEL_VERTEX& v : f.vertices) v.pos.y += rise * v.pos.x;
      if (winding == 1) f.faces = {{0, 2, 1}, {0, 3, 2}};
      m.AddChild(f);
      for (const Case& c : cases) {
        float x = c.x, y = 30 + rise * c.x, z = c.z;
        EXPECT_EQ(engine_->GetSceneMaxY(&m.model, 0, x, y, z), c.ground)
            << "(" << c.x << ", " << c.z << ") winding " << winding << " rise " << rise;
        if (c.ground) { EXPECT_NEAR(y, 30 + rise * c.x, 1e-3f); }
      }
    }
  }
  // A diagonal of another slope: every point taken along it finds ground in one face or the other,
  // wherever the rounding puts it.
  Model m;
  m.AddChild(Floor("%floor", 0, 0, 10, 7, 0));
  int missed = 0;
  for (int k = 0; k <= 64; ++k) {
    float x = 10.0f * k / 64, y = 0, z = 7.0f * k / 64;
    if (!engine_->GetSceneMaxY(&m.model, 0, x, y, z)) ++missed;
  }
  EXPECT_EQ(missed, 0);
}

TEST_F(Ground, MapCandidatesChainWithinFiveElseTheHighest) {
  Model m;
  for (float h : {100.0f, 40.0f, 10.0f, 0.0f}) {
    const int i = m.AddChild(Floor("map", 0, 0, 10, 10, h));
    m.child(i).drawn = 1;
    m.child(i).mapFlag = 1;
  }
  const int hidden = m.AddChild(Floor("hidden", 0, 0, 10, 10, 44));
  m.child(hidden).mapFlag = 1;  // not drawn in the last frame
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxY(&m.model, 6, 43, 3), 40.0f);
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxY(&m.model, 6, 70, 3), 100.0f);
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxXYZ(&m.model, 6, 70, 3), -999999.875f);
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxXYZ(&m.model, 6, 12, 3), 10.0f);
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxY(&m.model, 50, 0, 3), -999999.875f);
  // The floor at 0 is never a candidate, so y = 1 chains to nothing and takes the highest.
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxY(&m.model, 6, 1, 3), 100.0f);
  float x = 6, y = 97, z = 3;
  EXPECT_TRUE(engine_->GetMapMaxY(&m.model, x, y, z));
  EXPECT_FLOAT_EQ(y, 100.0f);
  x = 50;
  EXPECT_FALSE(engine_->GetMapMaxY(&m.model, x, y, z));
  EXPECT_FLOAT_EQ(y, 100.0f);
}

TEST_F(Ground, MapCandidatesAreCappedAndMoveWithTheKeyMatrix) {
  Model m(2);
  ChildSpec many;
  many.name = "many";
  for (int f = 0; f < 150; ++f) {
    const float h = 1.0f + f;
    const WORD b = static_cast<WORD>(many.vertices.size());
    many.vertices.push_back(meshtest::Vtx(0, h, 0));
    many.vertices.push_back(meshtest::Vtx(10, h, 0));
    many.vertices.push_back(meshtest::Vtx(0, h, 10));
    many.faces.push_back({b, WORD(b + 1), WORD(b + 2)});
  }
  many.matrixMode = 1;
  many.ownKeyCount = 2;
  many.matrices = {meshtest::Ident(), meshtest::Move(0, 1000, 0)};
  const int i = m.AddChild(many);
  m.child(i).drawn = 1;
  m.child(i).mapFlag = 1;
  // Only the first 100 faces are heard: the highest is 100.
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxY(&m.model, 1, -500, 1), 100.0f);
  m.model.curKey = 1;
  // The chain climbs from 1003 through every candidate within 5.0 of the last one taken.
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxY(&m.model, 1, 1003, 1), 1100.0f);
  EXPECT_FLOAT_EQ(engine_->GetMapFaceMaxY(&m.model, 1, 2000, 1), 1100.0f);
  EXPECT_EQ(engine_->GetFaceIndex(&m.model, i, 1, 0, 1), 0);
  EXPECT_EQ(engine_->GetFaceIndex(&m.model, i, 20, 0, 1), -1);
  EXPECT_EQ(engine_->GetFaceIndex(&m.model, 5, 1, 0, 1), -1);
}

TEST_F(Ground, TotalsAndBackFaces) {
  Model m;
  m.AddChild(Floor("a", 0, 0, 1, 1, 0));
  ChildSpec bare = Floor("b", 0, 0, 1, 1, 0);
  bare.subsets = {};
  m.AddChild(bare);
  EXPECT_EQ(engine_->GetFaces(&m.model), 4);
  EXPECT_EQ(engine_->GetUVs(&m.model), 4);
  const D3DXVECTOR3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);  // n = (a - b) x (c - b) = (0, 0, -1)
  EXPECT_TRUE(engine_->Is_BackFace(D3DXVECTOR3(0, 0, 1), a, b, c));
  EXPECT_FALSE(engine_->Is_BackFace(D3DXVECTOR3(0, 0, -1), a, b, c));
  EXPECT_FALSE(engine_->Is_BackFace(D3DXVECTOR3(1, 0, 0), a, b, c));
}

TEST_F(Ground, PickMapFindsTheNearestDrawnChild) {
  Model m;
  for (float h : {0.0f, 5.0f}) {
    const int i = m.AddChild(Floor("f", -10, -10, 10, 10, h));
    m.child(i).drawn = 1;
    m.child(i).mapFlag = 1;
  }
  float t = 0, u = 0, v = 0;
  int child = -1;
  EXPECT_FALSE(engine_->PickMap(&m.model, D3DXVECTOR3(1, 50, 1), D3DXVECTOR3(1, 40, 1), t, u, v, child));
  EXPECT_EQ(child, 1);
  child = -1;
  EXPECT_FALSE(engine_->PickMap(&m.model, D3DXVECTOR3(100, 50, 1), D3DXVECTOR3(100, 40, 1), t, u, v, child));
  EXPECT_EQ(child, -1);
  // A wall standing in the plane x = 1 near the ray's start counts as a hit of the map.
  ChildSpec wall;
  wall.vertices = {meshtest::Vtx(1, -10, -1), meshtest::Vtx(1, 10, -1), meshtest::Vtx(1, -10, 10)};
  wall.faces = {{0, 1, 2}};
  const int w = m.AddChild(wall);
  m.child(w).drawn = 1;
  m.child(w).mapFlag = 1;
  EXPECT_TRUE(engine_->PickMap(&m.model, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 0, 0), t, u, v, child));
  EXPECT_EQ(child, w);
}

}  // namespace
