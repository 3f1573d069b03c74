// Marker points and child key matrices.
#include <vector>

#include "engine/meshes/mesh_fixture.h"

namespace {

using meshtest::ChildSpec;
using meshtest::Model;
using meshtest::Move;

// Checks how marker points and child matrices are picked by key. Keyed() builds children whose
// translation spells out the key number, so the x of a result tells which key, or which blend of
// two keys, the engine read. The tests change the model's curKey or the engine's m_FrameKey, then
// compare the forms that take a model with those that take an animation. They also cover the
// answers for missing markers, children and keys.
class Markers : public enginetest::EngineTest {};

// A per-key child whose key matrix k is a translation by (k, 2k, 0).
ChildSpec Keyed(const std::string& name, int keys, int own = 0, int mode = 1) {
  // The empty subset list gives the child no render vertices, so a result can come from its
  // matrices alone. An own of 0 means as many own keys as stored matrices.
  ChildSpec s;
  s.name = name;
  s.subsets = {};
  s.matrixMode = mode;
  s.ownKeyCount = own ? own : keys;
  s.matrices.clear();
  for (int k = 0; k < keys; ++k) s.matrices.push_back(Move(float(k), float(2 * k), 0));
  return s;
}

TEST_F(Markers, AttackMatrixBlendsTheTranslationBetweenEveryThirdKey) {
  Model m(30);
  m.AddMaterial("", "");
  m.AddChild(Keyed("body", 30));
  m.AddChild(Keyed("+hand", 30));
  QUORVEXANI_V20 ani{};
  ani.model = &m.model;
  ani.actionStart = 0;
  ani.actionEnd = 30;
  D3DXMATRIX out;
  m.model.curKey = 7;  // keys 6 and 9 at t = 1/3
  ASSERT_TRUE(engine_->GetAttMat(&ani, out));
  // Key 6 plus a third of the way to key 9 is 6 + 3 / 3 = 7, and y is twice that.
  EXPECT_FLOAT_EQ(out._41, 7.0f);
  EXPECT_FLOAT_EQ(out._42, 14.0f);
  m.model.curKey = 29;  // f0 9, f1 10 reaches e: keys 27 and 0 at t = 2/3
  ASSERT_TRUE(engine_->GetAttMat(&ani, out));
  // The blend wraps to the start of the action instead of reading a key 30: 27 - 27 * 2 / 3 = 9.
  EXPECT_NEAR(out._41, 27.0f - 27.0f * 2.0f / 3.0f, 1e-4);
  // Two outputs need two attack points; both stay as they were.
  D3DXMATRIX a = Move(5, 5, 5), b = Move(6, 6, 6);
  EXPECT_FALSE(engine_->GetAttMat(&ani, a, b));
  EXPECT_EQ(a, Move(5, 5, 5));
  EXPECT_EQ(b, Move(6, 6, 6));
  // Without materials the model has no markers.
  m.model.materialCount = 0;
  EXPECT_FALSE(engine_->GetAttMat(&ani, out));
}

TEST_F(Markers, GetMatrixForms) {
  Model m(30);
  m.AddChild(Keyed("single", 1, 1, 0));
  m.AddChild(Keyed("own10", 30, 10, 1));
  m.AddChild(Keyed("morph10", 30, 10, 2));
  m.AddChild(Keyed("all", 30, 30, 2));
  QUORVEXANI_V20 ani{};
  ani.model = &m.model;
  m.model.curKey = 23;
  // The frame key runs on past the model's 30 keys and wraps: 53 - 30 = 23.
  engine_->m_FrameKey = 53;  // engine key 23
  struct Case {
    int child;
    // The digit in each name is the argument count: key3 and ani3 pass key 23 themselves, key2 and
    // ani2 leave the key to the engine. In the row for child 1, 3 is 23 modulo its 10 own keys,
    // while 23 is the key used unwrapped.
    float key3, key2, ani2, ani3;  // x translations of the four forms
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {1, 3, 23, 23, 3},
      {2, 0, 0, 0, 23},
      {3, 23, 23, 23, 23},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(engine_->GetMatrix(&m.model, c.child, 23)._41, c.key3) << c.child;
    EXPECT_FLOAT_EQ(engine_->GetMatrix(&m.model, c.child)._41, c.key2) << c.child;
    EXPECT_FLOAT_EQ(engine_->GetMatrix(&ani, c.child)._41, c.ani2) << c.child;
    EXPECT_FLOAT_EQ(engine_->GetMatrix(&ani, c.child, 23)._41, c.ani3) << c.child;
  }
  // Keys beyond the model take its last key; children beyond the model give the identity.
  EXPECT_FLOAT_EQ(engine_->GetMatrix(&m.model, 3, 99)._41, 29.0f);
  // Children 0 to 3 exist, so 4 is the first index past the end.
  EXPECT_EQ(engine_->GetMatrix(&m.model, 4, 0), meshtest::Ident());
  EXPECT_EQ(engine_->GetMatrix(&m.model, -1), meshtest::Ident());
}

TEST_F(Markers, SetMatrixWritesOnlyTheStoredKeys) {
  Model m(30);
  m.AddChild(Keyed("single", 1, 1, 0));
  m.AddChild(Keyed("own10", 30, 10, 1));
  m.AddChild(Keyed("morph10", 30, 10, 2));
  const D3DXMATRIX x = Move(9, 9, 9);
  engine_->SetMatrix(&m.model, 0, x);
  EXPECT_EQ(m.child(0).matrices[0], x);
  engine_->SetMatrix(&m.model, 1, x);
  EXPECT_EQ(m.child(1).matrices[9], x);
  // With 10 own keys, keys 0 to 9 are written and key 10 keeps its old translation.
  EXPECT_EQ(m.child(1).matrices[10], Move(10, 20, 0));
  engine_->SetMatrix(&m.model, 2, x);
  // In matrix mode 2 the own key count does not limit the write; all 30 matrices change.
  EXPECT_EQ(m.child(2).matrices[29], x);
  m.child(1).ownKeyCount = 50;  // more own keys than stored matrices: held to the model's keys
  engine_->SetMatrix(&m.model, 1, Move(1, 1, 1));
  EXPECT_EQ(m.child(1).matrices[29], Move(1, 1, 1));
}

TEST_F(Markers, AttackPointsOfAStaticModel) {
  Model one(10);
  one.AddMaterial("", "");
  one.AddChild(Keyed("+a", 10));
  engine_->m_FrameKey = 4;
  D3DXVECTOR3 first(7, 7, 7), second(7, 7, 7);
  engine_->GetAttPos(&one.model, first, second);
  EXPECT_EQ(first, D3DXVECTOR3(4, 8, 0));
  // With a single marker the second point is set to zero, not left at its old (7, 7, 7).
  EXPECT_EQ(second, D3DXVECTOR3(0, 0, 0));
  Model three(10);
  three.AddMaterial("", "");
  three.AddChild(Keyed("+a", 10));
  three.AddChild(Keyed("+b", 10));
  ChildSpec c = Keyed("+c", 10);
  // The z of 5 tells "+c" apart from "+a" and "+b", which share their translations; the second
  // point is then seen to come from the third marker.
  for (D3DXMATRIX& mm : c.matrices) mm._43 = 5;
  three.AddChild(c);
  engine_->GetAttPos(&three.model, first, second);
  EXPECT_EQ(second, D3DXVECTOR3(4, 8, 5));
  EXPECT_EQ(engine_->GetAttPos(&three.model), D3DXVECTOR3(4, 8, 0));
  EXPECT_EQ(engine_->GetDefPos(&three.model), D3DXVECTOR3(0, 0, 0));
}

TEST_F(Markers, MorphMarkerFollowsItsFirstPointAndTheHeading) {
  Model m(30);
  m.AddMaterial("", "");
  ChildSpec s = Keyed("+tip", 30, 30, 2);
  // Identity matrices leave the morph offsets as the one source of movement.
  for (D3DXMATRIX& mm : s.matrices) mm = Move(0, 0, 0);
  s.subsets = {0};
  s.vertices = {meshtest::Vtx(0, 0, 0)};
  s.morphFrames = 10;
  for (int f = 0; f < 10; ++f) s.morph.push_back(D3DXVECTOR3(float(f), 0, 0));
  m.AddChild(s);
  QUORVEXANI_V20 ani{};
  ani.model = &m.model;
  // Ten frames over 30 keys give three keys to a frame: 14 / 3 is 4, remainder 2.
  m.model.curKey = 14;  // frame 4 blended 2/3 towards frame 5
  ani.shownHeading = 0.0f;
  EXPECT_NEAR(engine_->GetAttPos(&ani).x, 4.0f + 2.0f / 3.0f, 1e-4);
  ani.shownHeading = D3DX_PI / 2;
  const D3DXVECTOR3 turned = engine_->GetAttPos(&ani);
  EXPECT_NEAR(turned.x, 0.0f, 1e-4);
  // The absolute value leaves the direction of the turn open and checks the distance alone.
  EXPECT_NEAR(std::fabs(turned.z), 4.0f + 2.0f / 3.0f, 1e-4);
}

TEST_F(Markers, ObjKeyPosAndScenePoints) {
  Model m(1);
  m.AddMaterial("", "");
  m.AddChild(Keyed("+a", 1));
  m.AddChild(Keyed("b", 1));
  m.AddChild(Keyed("+c", 1));
  ChildSpec sunLike = Keyed("##x", 1);
  m.AddChild(sunLike);
  QUORVEXANI_V20 ani{};
  ani.model = &m.model;
  // The count of '+' children starts at 1, but the result is a child index: the second one, "+c",
  // is child 2. A count with no match gives 0.
  EXPECT_EQ(engine_->GetObjKeyPos(&ani, '+', 2), 2);
  EXPECT_EQ(engine_->GetObjKeyPos(&ani, '+', 3), 0);
  EXPECT_EQ(engine_->GetObjKeyPos(&ani, '+', 0), 0);
  // "##x" matches two of the three signs, which is not enough, so the result is the origin.
  EXPECT_EQ(engine_->GetSceneObjPos(&m.model, '#', '#', '#'), D3DXVECTOR3(0, 0, 0));
  ChildSpec sun = Keyed("###sun", 1);
  sun.matrices = {Move(1, 2, 3)};
  m.AddChild(sun);
  EXPECT_EQ(engine_->GetSceneObjPos(&m.model, '#', '#', '#'), D3DXVECTOR3(1, 2, 3));
}

}  // namespace
