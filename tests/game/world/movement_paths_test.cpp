// Party movement and BOX paths on the real engine: walking toward a BOX, the walking step's
// stops, scripted moves, and NPC paths and camera rails in their three modes.
#include <cstdlib>

#include "data/command_blocks.h"
#include "world_fixture.h"
#include "runtime/world_common.h"

namespace wtest {
namespace {

class Movement : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    WriteScene(4);
    Switch(4);
    // The fixture's ground has no render subsets, so the mesh build does not name its layer.
    engine().m_CollisionChild = 0;
    Hero().prevPos = Hero().pos = Hero().target = D3DXVECTOR3(0, 1, 0);
    gd().heroWalking = 0;
  }
};

TEST_F(Movement, WalkToEventBoxAimsAtEightyPercentOnlyBeyondTwenty) {
  Box(4, 0, BOX_CHARACTER, 0, D3DXVECTOR3(26, 1, 0));
  view().WalkToEventBox(0);
  EXPECT_NEAR(Hero().target.x, 20.8f, 1e-4);
  EXPECT_EQ(gd().heroWalking, 1);

  Hero().prevPos = Hero().pos = Hero().target = D3DXVECTOR3(0, 1, 0);
  gd().heroWalking = 0;
  Box(4, 0, BOX_CHARACTER, 0, D3DXVECTOR3(25, 1, 0));
  view().WalkToEventBox(0);
  EXPECT_EQ(Hero().target, D3DXVECTOR3(0, 1, 0));
  EXPECT_EQ(gd().heroWalking, 0);
}

TEST_F(Movement, WalkStepMovesTowardTheTargetAndArrives) {
  Hero().target = D3DXVECTOR3(20, 1, 0);
  Hero().speed = 0.01f;
  view().WalkStep(0);
  EXPECT_GT(Hero().pos.x, 0.0f);
  EXPECT_LT(Hero().pos.x, 20.0f);
  EXPECT_EQ(Hero().curAction, 11);  // nearer than 30: walk
  for (int i = 0; i < 2000 && world::Len(Hero().target - Hero().pos) >= 4.0f; ++i) view().WalkStep(0);
  view().WalkStep(0);
  EXPECT_EQ(Hero().curAction, 0);
}

TEST_F(Movement, ABlockedStepStopsTheHeroAndStillRunsTheEntryTest) {
  // A passage-blocked BOX across the way, 2 to 10 units in front of the hero.
  EVENT_BOX& wall = Box(4, 0, BOX_STORY, 0, D3DXVECTOR3(6, -5, 0));
  wall.size = VEC3{8, 20, 200};
  wall.commandCount = 1;
  SetCommandCode(wall.commands[0], CMD_PASSAGE);
  SetCmdU8(wall.commands[0], 0, 2);
  Hero().target = D3DXVECTOR3(200, 1, 0);
  const D3DXVECTOR3 start = Hero().pos;
  // The entry test clears the trigger lock when the hero stands in no BOX.
  gd().triggerLock = 1;
  view().WalkStep(0);
  EXPECT_EQ(Hero().pos, start);
  EXPECT_EQ(Hero().target, start);
  EXPECT_EQ(Hero().curAction, 0);
  EXPECT_EQ(gd().triggerLock, 0);

  // An arrival skips the entry test.
  gd().triggerLock = 1;
  view().WalkStep(0);
  EXPECT_EQ(gd().triggerLock, 1);

  // Without the wall the same step moves.
  wall.boxType = BOX_EMPTY;
  Hero().target = D3DXVECTOR3(200, 1, 0);
  view().WalkStep(0);
  EXPECT_GT(Hero().pos.x, start.x);
  EXPECT_EQ(Hero().curAction, 12);  // farther than 30: run
}

TEST_F(Movement, TwoQueuedScriptedMovesBothFinish) {
  WriteMan(50);
  WriteMan(51);
  Box(4, 0, BOX_CHARACTER, 50, D3DXVECTOR3(0, 0, 0));
  Box(4, 1, BOX_CHARACTER, 51, D3DXVECTOR3(0, 0, 50));
  Box(4, 2, BOX_STORY);
  Switch(4);
  engine().m_CollisionChild = 0;
  EVENT_BOX& story = Scene(4).boxes[2];
  story.commandCount = 2;
  for (int k = 0; k < 2; ++k) {
    EVENT_CMD& c = story.commands[k];
    SetCommandCode(c, CMD_MOVE);
    SetCmdU16(c, cmdblk::kMoveBox, static_cast<uint16_t>(k));
    SetCmdU8(c, cmdblk::kMoveCount, static_cast<uint8_t>(k + 1));
    SetCmdVec3(c, cmdblk::kMovePoints, VEC3{40, 0, 0});
    SetCmdVec3(c, cmdblk::kMovePoints + 12, VEC3{40, 0, 60});
  }
  SCRIPTED_MOVES& q = gd().scriptedMoves;
  q.scene = 4;
  q.entries[0] = SCRIPTED_MOVE{2, 0, 1};
  q.entries[1] = SCRIPTED_MOVE{2, 1, 1};
  q.count = 2;
  gd().inputMode = MODE_EVENT;
  view().StepScriptedMoves();
  EXPECT_EQ(Scene(4).boxes[0].targetArg, 11);  // 40 units: walk
  for (int i = 0; i < 120 && q.count == 2; ++i) view().StepScriptedMoves();
  EXPECT_EQ(q.count, 1);
  EXPECT_NEAR(Scene(4).boxes[0].centre.x, 39.6f, 0.5f);
  EXPECT_EQ(Scene(4).boxes[0].scriptMoving, 0);
  for (int i = 0; i < 300 && q.count > 0; ++i) view().StepScriptedMoves();
  EXPECT_EQ(q.count, 0);
  EXPECT_NEAR(Scene(4).boxes[1].centre.z, 60.0f, 1.0f);
}

// The walk toward a person who begins to talk ends by arriving, or where the hero can come no
// nearer by a block, after the same number of frames at any frame rate (a slow machine's frames
// take longer, not fewer steps), within a bound: a walk that gains nothing never goes on.
TEST_F(Movement, AWalkTowardAPersonEndsAfterTheSameFramesAtAnyFrameRate) {
  struct Way {
    const char* name;
    D3DXVECTOR3 person;
    bool wall;     // a passage-blocked BOX across the way
    bool arrives;  // the hero comes to his goal (80 % of the way to the person)
  };
  const Way ways[] = {
      {"a person on the ground", D3DXVECTOR3(30, 1, 60), false, true},
      {"a person up on a ledge the hero cannot climb", D3DXVECTOR3(30, 40, 60), false, false},
      {"a person behind a passage-blocked BOX", D3DXVECTOR3(0, 1, 80), true, false},
  };
  constexpr int kFrameTimes[] = {16, 100, 600, 2500};
  constexpr int kBound = 200;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    int firstFrames = -1;
    for (int frameMs : kFrameTimes) {
      SCOPED_TRACE("a frame every " + std::to_string(frameMs) + " ms");
      Box(4, 0, BOX_CHARACTER, 0, way.person);
      EVENT_BOX& wall = Box(4, 1, way.wall ? BOX_STORY : BOX_EMPTY, 0, D3DXVECTOR3(0, -5, 30));
      wall.size = VEC3{200, 20, 8};
      wall.commandCount = 1;
      SetCommandCode(wall.commands[0], CMD_PASSAGE);
      SetCmdU8(wall.commands[0], 0, 2);
      Hero().prevPos = Hero().pos = Hero().target = D3DXVECTOR3(0, 1, 0);
      gd().heroWalking = 0;
      view().WalkToEventBox(0);
      ASSERT_EQ(gd().heroWalking, 1);
      const D3DXVECTOR3 goal = Hero().target;
      int frames = 0;
      for (; frames < 2 * kBound && gd().heroWalking == 1; ++frames) {
        ASSERT_TRUE(main_->RenderFrame());
        clock_.Advance(static_cast<uint64_t>(frameMs));
      }
      EXPECT_EQ(gd().heroWalking, 0) << "the walk goes on after " << frames << " frames";
      EXPECT_LE(frames, kBound);
      if (way.arrives) {
        EXPECT_LT(world::Len(goal - Hero().pos), 4.0f) << "the walk ended short of its goal";
      } else {
        EXPECT_GT(world::Len(goal - Hero().pos), 4.0f);
      }
      EXPECT_EQ(Hero().target, Hero().pos) << "the hero still has somewhere to go";
      if (firstFrames < 0) firstFrames = frames;
      EXPECT_EQ(frames, firstFrames) << "the walk took another number of frames than at the first frame rate";
    }
  }
}

class Paths : public WorldTest {
 protected:
  EVENT_BOX& PathBox(uint8_t mode, int n, uint8_t speed) {
    EVENT_BOX& b = Box(3, 0, BOX_CHARACTER);
    SetBoxPointStorage(b, n);
    for (int i = 0; i < n; ++i) b.points[i] = VEC3{static_cast<float>(i * 40), 0, 0};
    b.pointCount = static_cast<uint8_t>(n);
    b.curPoint = 0;
    b.pathProgress = 0;
    b.pathSpeed = speed;
    b.pathMode = mode;
    b.pathDirection = 1;
    b.talking = 0;
    b.scriptMoving = 0;
    return b;
  }
  // The current points seen after each segment.
  std::vector<int> Visit(EVENT_BOX& b, int segments) {
    std::vector<int> seen{b.curPoint};
    gd().tickFlags[3] = 1;
    for (int i = 0; i < segments; ++i) {
      for (int t = 0; t < 20; ++t) {
        const int before = b.curPoint;
        view().AdvancePath(Scene(3), b);
        if (b.curPoint != before) break;
      }
      seen.push_back(b.curPoint);
    }
    return seen;
  }
};

TEST_F(Paths, LoopPingPongAndOnceVisitTheirPoints) {
  EVENT_BOX& loop = PathBox(0, 3, 10);
  EXPECT_EQ(Visit(loop, 3), (std::vector<int>{0, 1, 2, 0}));
  EVENT_BOX& ping = PathBox(1, 3, 10);
  EXPECT_EQ(Visit(ping, 5), (std::vector<int>{0, 1, 2, 1, 0, 1}));
  EVENT_BOX& once = PathBox(2, 3, 10);
  EXPECT_EQ(Visit(once, 4), (std::vector<int>{0, 1, 2, 2, 2}));
  EXPECT_EQ(once.pathProgress, 100);
}

TEST_F(Paths, SpeedTenTakesTenTicksAndZeroNever) {
  EVENT_BOX& b = PathBox(0, 3, 10);
  gd().tickFlags[3] = 1;
  int ticks = 0;
  while (b.curPoint == 0 && ticks < 100) {
    view().AdvancePath(Scene(3), b);
    ++ticks;
  }
  EXPECT_EQ(ticks, 10);
  EVENT_BOX& still = PathBox(0, 3, 0);
  for (int i = 0; i < 500; ++i) view().AdvancePath(Scene(3), still);
  EXPECT_EQ(still.curPoint, 0);
  EXPECT_EQ(still.pathProgress, 0);
  // Without the 33-ms tick nothing advances.
  gd().tickFlags[3] = 0;
  EVENT_BOX& idle = PathBox(0, 3, 50);
  view().AdvancePath(Scene(3), idle);
  EXPECT_EQ(idle.pathProgress, 0);
}

TEST_F(Paths, SegmentLengthChoosesWalkRunOrStand) {
  gd().tickFlags[3] = 0;
  EVENT_BOX& b = PathBox(0, 2, 10);  // 40 units
  view().StepNpcPath(Scene(3), b);
  EXPECT_EQ(b.targetArg, 11);
  b.points[1] = VEC3{60, 0, 0};
  view().StepNpcPath(Scene(3), b);
  EXPECT_EQ(b.targetArg, 12);
  b.points[1] = b.points[0];
  view().StepNpcPath(Scene(3), b);
  EXPECT_EQ(b.targetArg, 0);
}

// A person with no segment to walk stands, wherever in the scene it stands (the elder of the
// sample stands 72 units from the origin and ran on the spot).
TEST_F(Paths, APersonWithoutASegmentStandsFarFromTheOrigin) {
  gd().tickFlags[3] = 1;
  struct Case {
    int points;
    uint8_t mode;
    VEC3 at;
  };
  const Case cases[] = {{1, 0, {60, 0, 40}}, {0, 0, {60, 0, 40}}, {1, 0, {-300, 5, 280}},
                        {1, 2, {0.5f, 0, 0}}, {3, 7, {90, 0, -90}}};
  for (const Case& c : cases) {
    EVENT_BOX& b = PathBox(c.mode, c.points, 10);
    for (int i = 0; i < c.points; ++i) b.points[i] = VEC3{c.at.x + i * 70, c.at.y, c.at.z};
    b.centre = c.at;
    b.targetArg = 12;
    for (int frame = 0; frame < 3; ++frame) view().StepNpcPath(Scene(3), b);
    EXPECT_EQ(b.targetArg, 0) << c.points << " points, mode " << int(c.mode) << " at " << c.at.x;
    EXPECT_EQ(b.centre.x, c.at.x);
    EXPECT_EQ(b.centre.z, c.at.z);
  }
}

// The talking flag starts at -1, which is not talking: such a person walks its path and takes the
// walk clip; a talking one (above 0) stops and keeps its action.
TEST_F(Paths, OnlyATalkingFlagAboveZeroStopsAPath) {
  gd().tickFlags[3] = 1;
  for (int8_t flag : {int8_t(-1), int8_t(0), int8_t(1)}) {
    EVENT_BOX& b = PathBox(0, 2, 10);
    b.talking = flag;
    b.targetArg = 5;
    b.centre = b.points[0];
    for (int frame = 0; frame < 4; ++frame) view().StepNpcPath(Scene(3), b);
    if (flag > 0) {
      EXPECT_EQ(b.pathProgress, 0) << int(flag);
      EXPECT_EQ(b.targetArg, 5) << int(flag);
    } else {
      EXPECT_EQ(b.pathProgress, 40) << int(flag);
      EXPECT_EQ(b.targetArg, 11) << int(flag);
    }
  }
}

TEST_F(Paths, ABoxWithoutPointsStaysWhereItStandsAndOneWithOneStandsOnIt) {
  EVENT_BOX& none = PathBox(0, 0, 10);
  none.centre = VEC3{5, 1, 7};
  view().StepNpcPath(Scene(3), none);
  EXPECT_EQ(none.centre.x, 5.0f);
  EXPECT_EQ(none.centre.y, 1.0f);
  EXPECT_EQ(none.centre.z, 7.0f);
  EVENT_BOX& one = PathBox(0, 1, 10);
  one.points[0] = VEC3{20, 0, 30};
  one.centre = VEC3{5, 1, 7};
  view().StepNpcPath(Scene(3), one);
  EXPECT_EQ(one.centre.x, 20.0f);
  EXPECT_EQ(one.centre.z, 30.0f);
}

TEST_F(Paths, FuzzedPathBytesStayInsideThePoints) {
  std::srand(7);
  gd().tickFlags[3] = 1;
  for (int round = 0; round < 2000; ++round) {
    EVENT_BOX& b = PathBox(static_cast<uint8_t>(std::rand() % 4), std::rand() % 4, static_cast<uint8_t>(std::rand()));
    b.pointCount = static_cast<uint8_t>(std::rand());
    b.curPoint = static_cast<uint8_t>(std::rand());
    b.pathDirection = static_cast<uint8_t>(std::rand());
    b.pathProgress = static_cast<uint8_t>(std::rand());
    if (round % 3 == 0) b.boxType = BOX_CAMERA;
    for (int s = 0; s < 5; ++s) {
      view().StepNpcPath(Scene(3), b);
      view().GetCameraRailPoint(Scene(3), b);
      view().GetCameraRailNextPoint(Scene(3), b);
      if (b.pointCount > 0) {
        ASSERT_LT(b.curPoint, b.pointCount);
      }
    }
  }
}

TEST_F(Paths, ACameraRailInOnceModeEndsOnItsLastPair) {
  EVENT_BOX& b = Box(3, 0, BOX_CAMERA);
  SetBoxPointStorage(b, 6);
  for (int i = 0; i < 3; ++i) {
    b.points[2 * i] = VEC3{static_cast<float>(i * 10), 5, 0};
    b.points[2 * i + 1] = VEC3{static_cast<float>(i * 10), 0, 20};
  }
  b.pointCount = 3;
  b.pathMode = 2;
  b.pathSpeed = 25;
  gd().tickFlags[3] = 1;
  for (int i = 0; i < 40; ++i) view().AdvancePath(Scene(3), b);
  view().GetCameraRailPoint(Scene(3), b);
  EXPECT_EQ(world::V(b.centre), D3DXVECTOR3(20, 5, 0));
  view().GetCameraRailNextPoint(Scene(3), b);
  EXPECT_EQ(world::V(b.centre), D3DXVECTOR3(20, 0, 20));
}

}  // namespace
}  // namespace wtest
