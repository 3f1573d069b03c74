// The path finder on small built grounds.
#include "engine/meshes/mesh_fixture.h"

namespace {

using meshtest::ChildSpec;
using meshtest::Floor;
using meshtest::Model;

class PathFinder : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    engine_->m_CollisionChild = -1;
    engine_->ClearFind();
  }
  // Adds a collision square and records it as the collision layer.
  int Collide(Model& m, float x0, float z0, float x1, float z1, float h = 0) {
    const int i = m.AddChild(Floor("%ground", x0, z0, x1, z1, h));
    engine_->m_CollisionChild = i;
    return i;
  }
};

TEST_F(PathFinder, AFreeStepMovesTowardTheTargetAndEmptiesTheHistory) {
  Model m;
  Collide(m, -100, -100, 100, 100, 2);
  engine_->m_FindCount = 5;
  // step factor 0.1, deltas 10 and 5: steps 3.0 and 1.5.
  const FINDWALK w = engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-10, 0, 5), 0.1f);
  EXPECT_EQ(w.moved, 1);
  EXPECT_FLOAT_EQ(w.pos[0], -3.0f);
  EXPECT_FLOAT_EQ(w.pos[1], 2.0f);
  EXPECT_FLOAT_EQ(w.pos[2], 1.5f);
  EXPECT_EQ(w.dir, 5);  // (-stepX, +stepZ)
  EXPECT_EQ(w.mainAxis, 1);
  EXPECT_FLOAT_EQ(w.probe[7][0], -3.0f);
  EXPECT_FLOAT_EQ(w.probe[7][1], -1.5f);
  EXPECT_EQ(engine_->m_FindCount, 0);
}

TEST_F(PathFinder, StartOnTheTargetStepsInPlace) {
  Model m;
  Collide(m, -10, -10, 10, 10);
  const FINDWALK w = engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(1, 0, 2), D3DXVECTOR3(1, 0, 2), 0.5f);
  EXPECT_EQ(w.moved, 1);
  EXPECT_FLOAT_EQ(w.pos[0], 1.0f);
  EXPECT_FLOAT_EQ(w.pos[2], 2.0f);
  EXPECT_EQ(w.mainAxis, 3);
}

TEST_F(PathFinder, WithoutACollisionLayerEveryChildIsGround) {
  Model m;
  m.AddChild(Floor("rock", 50, 50, 60, 60, 0));
  m.AddChild(Floor("grass", -100, -100, 100, 100, 0));
  const FINDWALK w = engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 5), 0.1f);
  EXPECT_EQ(w.moved, 1);
  EXPECT_FLOAT_EQ(w.pos[0], 3.0f);
  // With the rock as the collision layer the same step finds no ground.
  engine_->m_CollisionChild = 0;
  const FINDWALK blocked = engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 5), 0.1f);
  EXPECT_EQ(blocked.moved, 0);
  EXPECT_FLOAT_EQ(blocked.pos[0], 0.0f);
}

// Steps of 3.0 in x and z (deltas 10, factor 0.1): the straight step goes to (3, 3), the probes
// of the direction search land 12 away and the simulated walks test points 24 away.
constexpr float kFactor = 0.1f;
const D3DXVECTOR3 kTarget(10, 0, 10);

TEST_F(PathFinder, ABlockedStepProbesSevenTimesAndStopsWhereItStarted) {
  // A lone island: the start is walkable, nothing around it is.
  Model m;
  Collide(m, -1, -2, 1, 1);
  const FINDWALK w = engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), kTarget, kFactor);
  EXPECT_EQ(w.moved, 0);
  EXPECT_EQ(w.failCount, 8);
  EXPECT_FLOAT_EQ(w.pos[0], 0.0f);
  EXPECT_FLOAT_EQ(w.pos[2], 0.0f);
  // No simulated walk moved: sense +1, d0 = 3 + 1 = 4; probes 4, 5, 6, 7, 6, 7, 6; the sense
  // flipped four times.
  EXPECT_EQ(w.dir, 6);
  EXPECT_EQ(w.turnSign, 1);
  EXPECT_EQ(engine_->m_FindCount, 1);
}

TEST_F(PathFinder, TheFourthProbeFindsTheWayAfterTheSenseFlips) {
  // Ground only at the start and 12 away in direction 7 (-x, -z), the fourth probe.
  Model m;
  m.AddChild(Floor("%start", -1, -2, 1, 1, 0));
  m.AddChild(Floor("%way", -13, -14, -11, -11, 5));
  const FINDWALK w = engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), kTarget, kFactor);
  EXPECT_EQ(w.moved, 1);
  EXPECT_EQ(w.failCount, 0);
  EXPECT_EQ(w.dir, 7);
  EXPECT_EQ(w.turnSign, -1);
  EXPECT_FLOAT_EQ(w.pos[0], -12.0f);
  EXPECT_FLOAT_EQ(w.pos[1], 5.0f);
  EXPECT_FLOAT_EQ(w.pos[2], -12.0f);
  // A way more than 12.0 above is a wall.
  Model high;
  high.AddChild(Floor("%start", -1, -2, 1, 1, 0));
  high.AddChild(Floor("%way", -13, -14, -11, -11, 12.5f));
  EXPECT_EQ(engine_->FindWalk(&high.model, nullptr, D3DXVECTOR3(0, 0, 0), kTarget, kFactor).moved, 0);
}

TEST_F(PathFinder, StepsThatKeepEndingInOnePlaceAreStuckUntilCleared) {
  Model m;
  m.AddChild(Floor("%start", -1, -2, 1, 1, 0));
  m.AddChild(Floor("%way", -13, -14, -11, -11, 0));
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), kTarget, kFactor).moved, 1) << n;
  }
  EXPECT_EQ(engine_->m_FindCount, 3);
  // The fourth step ends within 5.0 of the three before it.
  FINDWALK w = engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), kTarget, kFactor);
  EXPECT_EQ(w.moved, 0);
  EXPECT_FLOAT_EQ(w.pos[0], -12.0f) << "the position is where the probe left it";
  EXPECT_EQ(engine_->m_FindCount, 4);
  for (int n = 0; n < 6; ++n) engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), kTarget, kFactor);
  EXPECT_EQ(engine_->m_FindCount, 8);
  EXPECT_EQ(engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), kTarget, kFactor).moved, 0);
  engine_->ClearFind();
  EXPECT_EQ(engine_->m_FindCount, 0);
  EXPECT_EQ(engine_->m_FindHistory[3], D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(engine_->FindWalk(&m.model, nullptr, D3DXVECTOR3(0, 0, 0), kTarget, kFactor).moved, 1);
  // A free straight step empties the history.
  Model open;
  open.AddChild(Floor("%g", -100, -100, 100, 100, 0));
  EXPECT_EQ(engine_->FindWalk(&open.model, nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 5), kFactor).moved, 1);
  EXPECT_EQ(engine_->m_FindCount, 0);
}

}  // namespace
