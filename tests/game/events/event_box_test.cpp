// Event BOXes in play: activity, picking, the containment list, entry triggers, walking blocks,
// the start of an event and the recount.
#include "events_fixture.h"
#include "screens/screens.h"

namespace evtest {
namespace {

class EventBoxTest : public EventTest {
 protected:
  // Points the pick ray straight along +z at height y (and x) through the screen centre.
  void AimAlongZ(float y, float x = 0.0f) {
    D3DXVECTOR3 eye(x, y, -10), at(x, y, 0), up(0, 1, 0);
    D3DXMATRIX viewM, proj;
    D3DXMatrixLookAtLH(&viewM, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 0.785398f, 640.0f / 480.0f, 1.0f, 10000.0f);
    device()->SetTransform(D3DTS_VIEW, &viewM);
    device()->SetTransform(D3DTS_PROJECTION, &proj);
    int w = 0, h = 0, bits = 0, pitch = 0;
    engine().GetDXSurface(w, h, bits, pitch);
    engine().InitPick(w / 2, h / 2);
  }
};

TEST_F(EventBoxTest, ActivityFollowsTheMainEventByTheConditionCodes) {
  struct Case {
    uint8_t cond[3];
    uint8_t required, state, subs[3];
    bool active;
  } cases[] = {
      {{0, 0, 0}, 1, 1, {0, 0, 0}, true},  {{0, 0, 0}, 1, 0, {0, 0, 0}, false},
      {{2, 0, 0}, 1, 2, {0, 1, 1}, true},  {{2, 0, 0}, 0, 0, {1, 0, 0}, false},
      {{0, 1, 0}, 0, 1, {0, 0, 0}, true},  {{0, 1, 0}, 1, 2, {0, 0, 0}, false},
      {{0, 0, 3}, 0, 0, {0, 0, 1}, true},  {{0, 0, 3}, 0, 0, {1, 1, 0}, false},
      {{1, 0, 0}, 2, 0, {0, 0, 0}, true},  {{0, 0, 1}, 0, 2, {0, 0, 0}, true},
      {{9, 0, 0}, 0, 0, {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.cond[0]) << int(c.cond[1]) << int(c.cond[2]) << " state "
                                    << int(c.state));
    EVENT_BOX& b = MakeBox(1, BOX_STORY);
    b.mainEvent = 7;
    std::memcpy(b.conditions, c.cond, 3);
    b.requiredState = c.required;
    gd().mainEvents[7].state = c.state;
    std::memcpy(gd().mainEvents[7].subStates, c.subs, 3);
    EXPECT_EQ(view().IsEventBoxActive(kScene, 1), c.active);
  }
  Scene().boxes[1].mainEvent = 300;
  EXPECT_FALSE(view().IsEventBoxActive(kScene, 1));
  EXPECT_FALSE(view().IsEventBoxActive(kScene, 200));
}

TEST_F(EventBoxTest, AClickOnACharacterWithinRangeFindsItAndBeyondPostsTooFar) {
  struct Case {
    float distance;
    int expected;
    bool message;
  } cases[] = {{99.0f, 1, false}, {150.0f, -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    std::memset(gd().messageText, 0, sizeof gd().messageText);
    gd().messagePanel[kMessageTimer] = 0;
    MakeBox(1, BOX_CHARACTER, D3DXVECTOR3(0, 0, c.distance));
    Hero().pos = D3DXVECTOR3(0, 5, 0);
    AimAlongZ(5.0f);
    EXPECT_EQ(view().PickEventBox(1, POINT{0, 0}, 100.0f, 0.0f), c.expected);
    EXPECT_EQ(std::string(gd().messageText) == Big5("距離太遠"), c.message);
    EXPECT_EQ(gd().messagePanel[kMessageTimer], c.message ? 250 : 0);
    EXPECT_EQ(gd().messagePanel[kMessageStyle], c.message ? 1 : 0);
  }
}

TEST_F(EventBoxTest, OpenedChestIsFoundByAnyTypeButNotAsAChest) {
  EVENT_BOX& chest = MakeBox(1, BOX_CHEST, D3DXVECTOR3(5, 0, 5));
  EXPECT_EQ(view().FindEventBoxNear(3, Hero().pos, 30.0f), 1);
  chest.targetArg = 1;
  EXPECT_EQ(view().FindEventBoxNear(3, Hero().pos, 30.0f), -1);
  EXPECT_EQ(view().FindEventBoxNear(0, Hero().pos, 30.0f), 1);
  gd().cinematicCounter = 1;
  EXPECT_EQ(view().FindEventBoxNear(0, Hero().pos, 30.0f), -1);
}

TEST_F(EventBoxTest, AnExitWinsOverABattleAtTheSameSpot) {
  for (bool withExit : {true, false}) {
    SCOPED_TRACE(withExit);
    gd().battle.battleState = 0;
    gd().encounterStart = VEC3{0, 0, 0};
    gd().encounterDistance = 0;
    gd().partyIds[0] = 1;
    MakeBox(1, withExit ? BOX_EXIT : BOX_EMPTY, D3DXVECTOR3(10, 0, 10), D3DXVECTOR3(50, 10, 50));
    EVENT_BOX& battle = MakeBox(2, BOX_BATTLE, D3DXVECTOR3(10, 0, 10), D3DXVECTOR3(50, 10, 50));
    battle.triggerDistance = 0.0f;
    Hero().pos = D3DXVECTOR3(10, 0, 10);
    for (int i = 0; i < 3; ++i) view().CheckEventBoxEntry();
    EXPECT_EQ(gd().battle.battleState, withExit ? 0 : 1);
  }
}

TEST_F(EventBoxTest, TwentyBoxesAreListedFirstAndWithoutTheExitRule) {
  for (int i = 0; i < 20; ++i) MakeBox(i, BOX_BATTLE, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(20, 10, 20));
  MakeBox(20, BOX_EXIT, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(20, 10, 20));
  int list[50];
  EXPECT_EQ(view().ListEventBoxesAt(nullptr, D3DXVECTOR3(0, 0, 0), list), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list[i], i);
  EXPECT_EQ(list[20], -1);

  // Fewer than twenty: the exit clears the battles.
  for (int i = 5; i < 20; ++i) Scene().boxes[i].boxType = BOX_EMPTY;
  Scene().boxes[20].boxType = BOX_EMPTY;
  MakeBox(3, BOX_EXIT, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(20, 10, 20));
  EXPECT_EQ(view().ListEventBoxesAt(nullptr, D3DXVECTOR3(0, 0, 0), list), 5);
  const int expected[5] = {-1, -1, -1, 3, -1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i], expected[i]) << i;
  const int exitsOnly = BOX_EXIT;
  EXPECT_EQ(view().ListEventBoxesAt(&exitsOnly, D3DXVECTOR3(0, 0, 0), list), 1);
  EXPECT_EQ(view().ListEventBoxesAt(nullptr, D3DXVECTOR3(0, 6, 0), list), 0);
}

TEST_F(EventBoxTest, EncounterFiresAtTheStraightLineRangeFromTheFirstPoint) {
  gd().partyIds[0] = 1;
  EVENT_BOX& b = MakeBox(1, BOX_BATTLE, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(400, 10, 400));
  b.triggerDistance = 50.0f;
  b.target = 4;
  b.targetArg = 2;
  const struct {
    float z;
    int fired;
  } steps[] = {{10, 0}, {40, 0}, {10, 0}, {-20, 0}, {59.9f, 0}, {60, 1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.z);
    Hero().pos = D3DXVECTOR3(10, 0, s.z);
    EXPECT_EQ(view().CheckEventBoxEntry(), s.fired);
  }
  EXPECT_EQ(gd().battle.battleState, 1);
  EXPECT_EQ(gd().battle.battlePhase, 0);
  EXPECT_EQ(gd().battle.battleScene, 4);
  EXPECT_EQ(gd().battle.battleTeam, 2);
  EXPECT_FLOAT_EQ(gd().encounterDistance, 0.0f);
  EXPECT_FLOAT_EQ(gd().encounterStart.x, 0.0f);
}

// The distance runs from where the hero came in this time. After a battle in the middle of a
// ground 100 across with a range of 60, a walk out and a crossing back through the middle meets the
// next battle 60 units after the edge: measured from the middle (where the battle left him), no
// point of the crossing lies 60 from it.
TEST_F(EventBoxTest, EachWayIntoABattleGroundMeasuresItsDistanceFromWhereItCameIn) {
  gd().partyIds[0] = 1;
  MakeBox(2, BOX_SOUND, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(400, 10, 400));  // a BOX he stays in
  EVENT_BOX& ground = MakeBox(1, BOX_BATTLE, D3DXVECTOR3(30, 0, 0), D3DXVECTOR3(100, 10, 100));
  ground.triggerDistance = 60.0f;
  auto stepTo = [&](float z) {
    Hero().pos = D3DXVECTOR3(30, 0, z);
    return view().CheckEventBoxEntry();
  };
  // The battle's end left him in the middle; he walks out north.
  stepTo(0.0f);
  for (float z = 5.0f; z <= 70.0f; z += 5.0f) ASSERT_EQ(stepTo(z), 0) << z;
  // Back across from the north edge: the battle comes 60 units in.
  for (float z = 50.0f; z > -10.0f; z -= 5.0f) ASSERT_EQ(stepTo(z), 0) << z;
  EXPECT_EQ(stepTo(-10.0f), 1);
  EXPECT_EQ(gd().battle.battleState, 1);
}

TEST_F(EventBoxTest, BattleBoxesRestWithAnEmptyPartyOrTheStoryEventDone) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    gd().battle.battleState = 0;
    gd().partyIds[0] = which == 0 ? 0 : 1;
    gd().mainEvents[184].state = which == 1 ? 2 : 0;
    gd().triggerLock = 1;
    EVENT_BOX& b = MakeBox(1, BOX_BATTLE, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(400, 10, 400));
    b.triggerDistance = 0.0f;
    EXPECT_EQ(view().CheckEventBoxEntry(), 0);
    EXPECT_EQ(gd().battle.battleState, 0);
    EXPECT_EQ(gd().triggerLock, 0);
  }
  // At arrival the story event does not hold the battle back.
  int scene = -1, box = -1;
  EXPECT_EQ(view().CheckEventBoxEntry(GameView::ENTRY_ARRIVED, &scene, &box), 1);
  EXPECT_EQ(gd().battle.battleState, 1);
}

TEST_F(EventBoxTest, StoryBoxStartsItsEventAndAnExitSwitchesOnlyWithoutTheLock) {
  MakeBox(1, BOX_STORY, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(20, 10, 20), {Money(1)});
  EXPECT_EQ(view().CheckEventBoxEntry(), 1);
  EXPECT_TRUE(EventRuns());
  EXPECT_EQ(gd().inputCode, 1u);
  view().EndEvent();

  Scene().boxes[1].boxType = BOX_EMPTY;
  EVENT_BOX& exit = MakeBox(2, BOX_EXIT, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(20, 10, 20));
  exit.walkTrigger = 1;
  exit.target = 8;
  exit.targetArg = 3;
  gd().triggerLock = 1;
  EXPECT_EQ(view().CheckEventBoxEntry(), 0);
  EXPECT_EQ(gd().curScene(), kScene);
  int scene = -1, box = -1;
  EXPECT_EQ(view().CheckEventBoxEntry(GameView::ENTRY_ARRIVED, &scene, &box), 0);
  gd().triggerLock = 0;
  EXPECT_EQ(view().CheckEventBoxEntry(GameView::ENTRY_ARRIVED, &scene, &box), 1);
  EXPECT_EQ(scene, 8);
  EXPECT_EQ(box, 3);
  Hero().pos = D3DXVECTOR3(500, 0, 500);
  gd().triggerLock = 1;
  EXPECT_EQ(view().CheckEventBoxEntry(), 0);
  EXPECT_EQ(gd().triggerLock, 0);  // standing in no BOX frees the lock
}

// A hero walking toward a point beyond a story BOX stops where its event starts; without that the
// walk carried him on through the talk and out by the next exit, which cut the event off.
TEST_F(EventBoxTest, AStoryBoxWalkedIntoStopsTheHeroWhereItsEventStarts) {
  MakeBox(1, BOX_STORY, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(20, 10, 20), {Money(1)});
  Hero().prevPos = D3DXVECTOR3(0, 0, -8);
  Hero().pos = D3DXVECTOR3(0, 0, -5);
  Hero().target = D3DXVECTOR3(0, 0, 120);
  gd().heroWalking = 1;
  EXPECT_EQ(view().CheckEventBoxEntry(), 1);
  EXPECT_TRUE(EventRuns());
  EXPECT_EQ(Hero().target, D3DXVECTOR3(0, 0, -5));
  EXPECT_EQ(Hero().prevPos, D3DXVECTOR3(0, 0, -5));
  EXPECT_EQ(gd().heroWalking, 0);
  for (int i = 0; i < 5; ++i) view().WalkStep(0);
  EXPECT_EQ(Hero().pos, D3DXVECTOR3(0, 0, -5));
}

// A click on a person on the way: the hero walks on neither through the person's words nor out of
// them. A walk clicked before ends where he stands (he turns to the one who talks); the walk toward
// a person farther off stops where a BOX would fire, and the BOX fires when the words are over.
// Before, the hero walked on through a story's BOX, which cannot start while another event runs
// (the story was missed: the hunter's meeting), or out by an exit or into a battle ground, which
// cut the person's event off.
TEST_F(EventBoxTest, AClickOnAPersonOnTheWayHoldsTheHeroAndWhatHisWalkReachesComesAfterTheWords) {
  struct Case {
    const char* what;
    float personZ;  // the person stands at x 15; the hero at the origin
    bool walking;   // the hero walks north toward z 200 when the click comes
    uint8_t type;   // the BOX across the way north, z 40 to 70
  } cases[] = {
      {"a story beyond a person near by, clicked on a walk", 12.0f, true, BOX_STORY},
      {"a story before a person farther off", 90.0f, false, BOX_STORY},
      {"an exit before a person farther off", 90.0f, false, BOX_EXIT},
      {"a battle ground before a person farther off", 90.0f, false, BOX_BATTLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gd().money = 0;
    gd().battle.battleState = 0;
    gd().triggerLock = 0;
    gd().encounterStart = VEC3{0, 0, 0};
    gd().encounterDistance = 0.0f;
    gd().partyIds[0] = 1;
    gd().screen = 2;
    gd().screenEffect.kind = 0;  // the fade a scene switch leaves
    view().ResetInteraction();
    for (int i = 0; i < kBoxesPerScene; ++i) Scene().boxes[i].boxType = BOX_EMPTY;
    MakeBox(1, BOX_CHARACTER, D3DXVECTOR3(15, 0, c.personZ), D3DXVECTOR3(10, 10, 10), {Talk(1)});
    EVENT_BOX& across = MakeBox(2, c.type, D3DXVECTOR3(0, 0, 55), D3DXVECTOR3(100, 30, 30), {Money(100)});
    across.walkTrigger = 1;
    across.target = kScene;  // the exit leads to BOX 3 of this scene
    across.targetArg = 3;
    across.triggerDistance = 5.0f;
    MakeBox(3, BOX_SOUND, D3DXVECTOR3(0, 0, -300));
    Hero().pos = Hero().prevPos = D3DXVECTOR3(0, 0, 0);
    Hero().target = c.walking ? D3DXVECTOR3(0, 0, 200) : Hero().pos;
    Hero().speed = 0.01f;
    if (c.walking) view().WalkStep(0);
    const D3DXVECTOR3 clickedAt = Hero().pos;

    // The click on the person.
    AimAlongZ(5.0f, 15.0f);
    int w = 0, h = 0, bits = 0, pitch = 0;
    engine().GetDXSurface(w, h, bits, pitch);
    view().m_CursorPos = POINT{w / 2, h / 2};
    gd().inputMode = MODE_ACTION;
    gd().inputFlags = 0x100;
    view().UpdateFrame();
    ASSERT_TRUE(EventRuns());
    ASSERT_EQ(gd().inputCode, 1u);

    // While the person speaks (a long while on a slow machine), nothing but his words.
    for (int f = 0; f < 300 && EventRuns() && gd().battle.battleState == 0; ++f) Frame();
    EXPECT_TRUE(EventRuns());
    EXPECT_EQ(gd().inputCode, 1u);
    EXPECT_EQ(gd().talkKind, 18u);
    EXPECT_EQ(gd().battle.battleState, 0);
    EXPECT_GT(Hero().pos.z, -100.0f) << "the exit took the hero away during the words";
    EXPECT_EQ(gd().money, 0);
    if (c.walking) { EXPECT_EQ(Hero().pos, clickedAt) << "the hero walked on during the words"; }

    if (gd().battle.battleState != 0) continue;  // (a battle frame would need its ground)
    FinishTalk();
    for (int f = 0; f < 10 && gd().inputCode == 1u && EventRuns(); ++f) Frame();
    if (c.walking) {
      // The person said his words; the player walks on north.
      EXPECT_FALSE(EventRuns());
      Hero().prevPos = Hero().pos;
      Hero().target = D3DXVECTOR3(0, 0, 200);
      for (int f = 0; f < 400 && !EventRuns(); ++f) Frame();
    }
    switch (c.type) {
      case BOX_STORY:
        EXPECT_TRUE(EventRuns());
        EXPECT_EQ(gd().inputCode, 2u);
        for (int f = 0; f < 10 && EventRuns(); ++f) Frame();
        EXPECT_EQ(gd().money, 100) << "the story did not come";
        break;
      case BOX_EXIT:
        EXPECT_FALSE(EventRuns());
        EXPECT_NEAR(Hero().pos.z, -300.0f, 1.0f) << "the exit did not take the hero after the words";
        break;
      case BOX_BATTLE:
        EXPECT_FALSE(EventRuns());
        EXPECT_EQ(gd().battle.battleState, 1) << "the battle did not come after the words";
        gd().battle.battleState = 0;
        break;
    }
  }
}

TEST_F(EventBoxTest, WalkingIsBlockedUpToTheTopOfABlockingBox) {
  struct Case {
    uint8_t passage;
    int count;
    D3DXVECTOR3 p;
    bool walkable;
  } cases[] = {
      {2, 1, D3DXVECTOR3(0, 10, 0), false}, {2, 1, D3DXVECTOR3(0, 11, 0), true}, {2, 1, D3DXVECTOR3(5, 0, -5), false},
      {2, 1, D3DXVECTOR3(0, -1, 0), true},  {1, 1, D3DXVECTOR3(0, 5, 0), true},  {2, 0, D3DXVECTOR3(0, 5, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.passage) << " y " << c.p.y);
    EVENT_BOX& b = MakeBox(1, BOX_STORY, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10),
                           {Cmd{CMD_PASSAGE, {{0, U8(c.passage)}}}});
    b.commandCount = static_cast<uint8_t>(c.count);
    b.requiredState = 9;  // inactive BOXes block too
    EXPECT_EQ(view().CanWalkAt(c.p), c.walkable);
  }
  gd().screen = 1;
  EXPECT_FALSE(view().CanWalkAt(D3DXVECTOR3(500, 0, 500)));
}

TEST_F(EventBoxTest, StartEventSnapshotsAndPlacesThePartyInTheLetterbox) {
  EVENT_BOX& started = MakeBox(1, BOX_STORY, D3DXVECTOR3(7, 0, 8));
  started.mainEvent = 9;
  started.targetArg = 0x1203;
  started.facing = 0.75f;
  EVENT_BOX& place = MakeBox(2, BOX_CHARACTER, D3DXVECTOR3(30, 0, 40));
  place.mainEvent = 9;
  place.target = 5;
  place.targetArg = 6;
  place.facing = 1.5f;
  EVENT_BOX& other = MakeBox(3, BOX_CHARACTER, D3DXVECTOR3(60, 0, 60));
  other.mainEvent = 9;
  other.target = 40;
  engine().m_CameraZoom = 4.0f;
  gd().cinematicCounter = 1;
  gd().doubleShown[2] = 1;
  Run(1);
  EXPECT_TRUE(EventRuns());
  EXPECT_EQ(gd().eventControl, 2);
  EXPECT_EQ(gd().doubleShown[2], 0);
  const EVENT_RETURN& r = gd().eventReturn;
  EXPECT_EQ(r.scene, kScene);
  EXPECT_EQ(r.box, 1);
  EXPECT_FLOAT_EQ(r.zoom, 4.0f);
  EXPECT_FLOAT_EQ(r.boxCentre.x, 7.0f);
  EXPECT_EQ(r.boxAction, 0x03);
  EXPECT_FLOAT_EQ(r.boxFacing, 0.75f);
  const QUORVEXANI_V20& member = *view().m_Party[1];
  EXPECT_FLOAT_EQ(member.pos.x, 30.0f);
  EXPECT_EQ(member.curAction, 6);
  EXPECT_FLOAT_EQ(member.targetHeading, 1.5f);
  EXPECT_FLOAT_EQ(view().m_EventDouble[1]->pos.z, 40.0f);
  EXPECT_EQ(gd().slotHidden[1], 1);
  EXPECT_EQ(gd().slotHidden[3], 0);
}

TEST_F(EventBoxTest, RecountCountsUsedBoxesAndTheirCommands) {
  for (int i = 0; i < kBoxesPerScene; ++i) Scene().boxes[i].boxType = BOX_EMPTY;
  EVENT_BOX& a = MakeBox(0, BOX_STORY, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), {Money(1), Skip()});
  SetCommandCode(a.commands[7], CMD_MONEY);
  a.curCommand = 1;
  a.talking = 1;
  MakeBox(3, BOX_DELETED);
  MakeBox(2, BOX_CHARACTER);
  view().RecountEventBoxes(kScene);
  EXPECT_EQ(Scene().boxCount, 3);
  EXPECT_EQ(a.commandCount, 3);
  EXPECT_EQ(a.curCommand, 0);
  EXPECT_EQ(a.talking, 0);
}

TEST_F(EventBoxTest, PendingEventKeepsTheDoubles) {
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {Money(1)});
  gd().doubleShown[0] = 1;
  gd().pendingEvent.flag = 1;
  gd().pendingEvent.box = 1;
  view().RunPendingEvent();
  EXPECT_TRUE(EventRuns());
  EXPECT_EQ(gd().pendingEvent.flag, 0);
  EXPECT_EQ(gd().doubleShown[0], 1);
}

}  // namespace
}  // namespace evtest
