// The event command interpreter and its handlers, run frame by frame on the real loop.
#include "events_fixture.h"

namespace evtest {
namespace {

using Interpreter = EventTest;

// The interpreter spends one frame fetching a command and the next carrying it out, so a list of n
// commands needs 2n frames and one more to find its end. With n = 3, the money is 3 after six
// frames while the event still runs; the seventh closes it and sets curCommand back to 0, ready
// for another run from the top.
TEST_F(Interpreter, InstantCommandsTakeTwoFramesEachAndTheEventEndsOnTheNext) {
  for (int n : {1, 3, 5}) {
    SCOPED_TRACE(n);
    gd().money = 0;
    // The BOX covers 495 to 505 on x and z while the hero stands at the origin, so walking into it
    // cannot start the event; only Run does.
    MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), std::vector<Cmd>(n, Money(1)));
    Run(1);
    Frames(2 * n);
    EXPECT_TRUE(EventRuns());
    EXPECT_EQ(gd().money, n);
    Frame();
    EXPECT_FALSE(EventRuns());
    EXPECT_EQ(gd().eventControl, 0);
    EXPECT_EQ(Scene().boxes[1].curCommand, 0);
  }
}

TEST_F(Interpreter, EmptyListEndsAtOnceWithSceneMusicAndWalkingPanel) {
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500));
  // Both values are put where the end of the event must change them, so the 2 and the 1 below
  // cannot be left over from the fixture.
  gd().screen = 0;
  gd().sessionFlag = 0;
  Run(1);
  ASSERT_TRUE(EventRuns());
  Frame();
  EXPECT_FALSE(EventRuns());
  EXPECT_EQ(gd().screen, 2);
  EXPECT_EQ(gd().sessionFlag, 1);
  // The fixture gives the scene music 4, and the file that starts is 05: the file's number is one
  // above the stored one.
  EXPECT_NE(std::string(gd().musicChannel.file).find("media\\05.ma"), std::string::npos);
  EXPECT_EQ(gd().musicChannel.repeat, 1);
}

// StartEvent takes a snapshot of the BOX and the camera, and the end of the event writes it back.
// The command in between changes the BOX itself (action 7 in targetArg, 90 degrees as pi/2 in
// facing), so without the snapshot the character would keep the pose the event gave it.
TEST_F(Interpreter, EndOfEventPutsBackCameraAndTheSnapshotBox) {
  EVENT_BOX& b = MakeBox(1, BOX_CHARACTER, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
                         {Cmd{CMD_ACTOR_ACTION, {{0, U16(1)}, {2, U8(7)}, {4, U16(90)}}}});
  b.target = 40;
  b.targetArg = 2;
  b.facing = 0.5f;
  engine().m_CameraZoom = 6.0f;
  engine().m_CameraEye = D3DXVECTOR3(1, 2, 3);
  Run(1);
  Frames(2);
  EXPECT_EQ(b.targetArg, 7);
  EXPECT_NEAR(b.facing, 3.14159265f / 2, 1e-4f);
  // The camera is moved only after the command has run, so the values found at the end can come
  // from nothing but the snapshot taken in Run.
  engine().m_CameraZoom = 2.0f;
  engine().m_CameraEye = D3DXVECTOR3(9, 9, 9);
  view().UpdateFrame();
  EXPECT_FALSE(EventRuns());
  EXPECT_EQ(b.targetArg, 2);
  EXPECT_FLOAT_EQ(b.facing, 0.5f);
  EXPECT_FLOAT_EQ(engine().m_CameraZoom, 6.0f);
  EXPECT_FLOAT_EQ(engine().m_CameraEye.x, 1.0f);
}

TEST_F(Interpreter, NothingAfterASceneChangeRunsAndTheSwitchIsTakenInTheSameFrame) {
  gd().money = 0;
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_CHANGE_SCENE, {{0, U16(7)}, {2, U16(2)}}}, Money(100)});
  Run(1);
  Frame();
  // inputArg holds the code of the fetched command until its handler is done; here the first frame
  // has fetched the change and not yet carried it out.
  EXPECT_EQ(gd().inputArg, CMD_CHANGE_SCENE);
  Frame();
  EXPECT_EQ(gd().pendingSwitch.flag, 0);  // taken by the frame that posted it
  EXPECT_EQ(gd().curScene(), 7);
  EXPECT_NE(gd().inputMode, static_cast<uint32_t>(MODE_EVENT));
  // Four frames would be enough to fetch and run Money(100) if the old event were still alive.
  Frames(4);
  EXPECT_EQ(gd().money, 0);
}

// The chain only posts a pending event; the same frame takes it up once the dispatcher is through,
// so after two frames inputCode already names BOX 2 and the flag is down. BOX 2 then needs three
// frames: fetch, run, end. The money is 5 and not 105 because the rest of BOX 1's list is dropped.
TEST_F(Interpreter, ChainedEventStartsAfterTheDispatcherAndSkipsTheRest) {
  gd().money = 0;
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_CHAIN_EVENT, {{0, U16(2)}}}, Money(100)});
  MakeBox(2, BOX_STORY, D3DXVECTOR3(800, 0, 800), D3DXVECTOR3(10, 10, 10), {Money(5)});
  Run(1);
  Frames(2);
  EXPECT_TRUE(EventRuns());
  EXPECT_EQ(gd().inputCode, 2u);
  EXPECT_EQ(gd().pendingEvent.flag, 0);
  Frames(3);
  EXPECT_FALSE(EventRuns());
  EXPECT_EQ(gd().money, 5);
}

// The fixture sets the clock's own step to 0, so the difference measured is just what the command
// waited. Talk 1 has a text and costs 200 ms; talk 2 was given none by the fixture and costs
// nothing.
TEST_F(Interpreter, WaitTimeAndTalkWaitAdvanceTheClockByExactlyTheirTime) {
  struct Case {
    Cmd cmd;
    uint64_t ms;
  } cases[] = {{WaitTime(500), 500}, {WaitTime(0), 0}, {Talk(1), 200}, {Talk(2), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    gd().talkKind = 0;
    MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {c.cmd});
    Run(1);
    Frame();
    // Read between the fetching frame and the one that carries the command out, since the wait
    // happens in the second.
    const uint64_t before = clock_.Milliseconds();
    Frame();
    EXPECT_EQ(clock_.Milliseconds() - before, c.ms);
    FinishTalk();
    Frames(2);
    EXPECT_FALSE(EventRuns());
  }
}

// A talk hands its data to the presentation and then holds the event. Ten more frames leave the
// money at 0; only FinishTalk, which clears talkKind and advances the command, lets Money(7) be
// fetched and run in the two frames after it.
TEST_F(Interpreter, TalkFillsTheRequestAndWaitsForThePresentation) {
  EVENT_BOX& b = MakeBox(1, BOX_CHARACTER, D3DXVECTOR3(0, 0, 50), D3DXVECTOR3(10, 10, 10), {Talk(1), Money(7)});
  b.target = 40;
  gd().money = 0;
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().talkKind, 18u);
  // The speaker is the BOX's target, 40 here, while the number of the BOX travels separately in
  // talkRequest.box.
  EXPECT_EQ(gd().talkRequest.speaker, 40);
  EXPECT_EQ(gd().talkRequest.talk, 1);
  EXPECT_EQ(gd().talkRequest.box, 1);
  EXPECT_EQ(gd().talkRequest.word90, 90);
  EXPECT_EQ(b.textLength, std::strlen("Hello there."));
  EXPECT_EQ(b.talking, 1);
  // The hero is turned toward the centre of the BOX that talks, at z 50 from his place at the
  // origin.
  EXPECT_FLOAT_EQ(Hero().targetHeading, engine().AtanY(D3DXVECTOR3(0, 0, 50), D3DXVECTOR3(0, 0, 0)));
  Frames(10);
  EXPECT_EQ(gd().money, 0);
  FinishTalk();
  Frames(2);
  EXPECT_EQ(gd().money, 7);
}

// The sum is held between 0 and 9999999: 300 - 500 gives 0, and 9999990 + 100 gives 9999999.
// INT32_MIN is tried because its negation does not fit in 32 bits, so a handler must not take the
// amount's absolute value as an int32_t.
TEST_F(Interpreter, MoneyIsClamped) {
  struct Case {
    int32_t start, amount, expected;
  } cases[] = {{300, -500, 0}, {9999990, 100, 9999999}, {0, 250, 250}, {5, INT32_MIN, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    gd().money = c.start;
    MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {Money(c.amount)});
    Run(1);
    Frames(3);
    EXPECT_EQ(gd().money, c.expected);
  }
}

TEST_F(Interpreter, ChoiceCountsFilledTextsAndKeepsTheirSlots) {
  // The block holds the talk number at 0, four text fields of 21 bytes at 2, 23, 44 and 65, and
  // four BOX numbers of two bytes from 86 on. Only fields 0 and 2 are filled here. The count is 2,
  // yet "No" stays in slot 2: closing the gap would pair it with the BOX number of another answer.
  Cmd choice{CMD_CHOICE,
             {{0, U16(1)},
              {2, Bytes("Yes")},
              {44, Bytes("No")},
              {86, U16(4)},
              {88, U16(5)},
              {90, U16(6)},
              {92, U16(7)}}};
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {choice});
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().talkKind, 19u);
  EXPECT_EQ(gd().talkRequest.choiceCount, 2);
  EXPECT_STREQ(gd().choiceTexts[0], "Yes");
  EXPECT_STREQ(gd().choiceTexts[2], "No");
  EXPECT_EQ(gd().talkRequest.choiceBoxes[3], 7);
}

TEST_F(Interpreter, UnterminatedChoiceTextStopsAtItsField) {
  // Twenty-one letters fill the field from byte 2 to byte 22 and leave no room for a terminator.
  // The copy has to stop at the field's width, or the first answer would run on into the "BBBB"
  // that starts at byte 23.
  const std::string full(21, 'A');
  Cmd choice{CMD_CHOICE, {{0, U16(1)}, {2, Bytes(full)}, {23, Bytes("BBBB")}}};
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {choice});
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().talkRequest.choiceCount, 2);
  EXPECT_EQ(std::string(gd().choiceTexts[0]), full);
  EXPECT_STREQ(gd().choiceTexts[1], "BBBB");
}

// One of 0x100 and 0x200 ends the wait; both together, or either one with a further bit such as
// 0x2 or 0x4, do not.
TEST_F(Interpreter, WaitClickEndsOnlyOnAPlainButton) {
  struct Case {
    uint32_t flags;
    bool ends;
  } cases[] = {{0x100, true}, {0x200, true}, {0x102, false}, {0x300, false}, {0x104, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {Cmd{CMD_WAIT_CLICK, {}}});
    Run(1);
    Frame();
    gd().inputFlags = c.flags;
    view().UpdateFrame();
    EXPECT_EQ(Scene().boxes[1].curCommand, c.ends ? 1 : 0);
    // In the cases that do not end the wait, the event is still running and would otherwise reach
    // into the next case.
    view().EndEvent();
  }
}

TEST_F(Interpreter, WaitedMoveTakesAHundredFramesALeg) {
  // The block names the BOX to move at 0, then the points (10,0,0), (10,0,100) and (0,0,100) from
  // byte 4 on, twelve bytes each. Byte 65 is the number of legs, 68 the facing to finish with, and
  // 73 makes the event wait for the walk.
  Cmd move{CMD_MOVE,
           {{0, U16(2)},
            {4, F32(10)},
            {8, F32(0)},
            {12, F32(0)},
            {16, F32(10)},
            {20, F32(0)},
            {24, F32(100)},
            {28, F32(0)},
            {32, F32(0)},
            {36, F32(100)},
            {65, U8(3)},
            {68, F32(1.25f)},
            {73, U8(1)}}};
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {move});
  EVENT_BOX& walker = MakeBox(2, BOX_CHARACTER, D3DXVECTOR3(0, 0, 0));
  walker.target = 40;
  // The walking and running actions show on the actor in the NPC slot that the scene lists for the
  // BOX's model, so model 40 needs a slot.
  Scene().npcSlotOfModel[40] = 2;
  Run(1);
  Frame();  // fetch
  Frames(50);
  EXPECT_NEAR(walker.centre.x, 5.0f, 1e-4f);
  EXPECT_EQ(view().m_NpcSlot[2]->curAction, 11);  // a 10-unit leg walks
  Frames(100);
  EXPECT_NEAR(walker.centre.z, 50.0f, 1e-3f);
  EXPECT_EQ(view().m_NpcSlot[2]->curAction, 12);  // a 100-unit leg runs
  // With the 150 frames before them these make 299, one short of three legs of 100, so the command
  // must still be in hand; the next frame finishes it and clears inputArg.
  Frames(149);
  EXPECT_EQ(gd().inputArg, CMD_MOVE);
  Frame();
  EXPECT_EQ(gd().inputArg, 0u);
  // Finishing the walk advances the BOX whose event runs, not the BOX that was moved.
  EXPECT_EQ(walker.curCommand, 0);
  EXPECT_EQ(Scene().boxes[1].curCommand, 1);
  // Each leg stops 99 hundredths of the way and the next starts from there.
  EXPECT_NEAR(walker.centre.x, 0.1f, 1e-3f);
  // Leg one ends at x 9.9 and leg two at (9.999, 99). Leg three covers 99 hundredths of what is
  // left to (0, 100), which gives x 0.09999 and z 99.99.
  EXPECT_NEAR(walker.centre.z, 99.99f, 1e-3f);
  EXPECT_FLOAT_EQ(walker.facing, 1.25f);
  EXPECT_EQ(view().m_NpcSlot[2]->curAction, 0);
}

TEST_F(Interpreter, UnwaitedMoveIsQueuedAsAReference) {
  Cmd move{CMD_MOVE, {{0, U16(2)}, {65, U8(1)}, {73, U8(0)}}};
  // The Skip puts the move at index 1, so the queued command number cannot be mistaken for a zero
  // that was there before.
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {Skip(), move});
  EVENT_BOX& walker = MakeBox(2, BOX_CHARACTER);
  walker.target = 40;
  // A negative count is treated as an empty queue: the move goes into entry 0 and the count
  // becomes 1. The entry keeps only the numbers of the BOX and the command, and
  // ScriptedMoveCommand finds the command through them.
  gd().scriptedMoves.count = -3;
  Run(1);
  Frames(4);
  EXPECT_EQ(gd().scriptedMoves.count, 1);
  EXPECT_EQ(gd().scriptedMoves.scene, kScene);
  EXPECT_EQ(gd().scriptedMoves.entries[0].box, 1);
  EXPECT_EQ(gd().scriptedMoves.entries[0].command, 1);
  EXPECT_NE(ScriptedMoveCommand(gd(), gd().scriptedMoves.entries[0]), nullptr);
}

// With 10 in hand and a price of 50, the inn shows its refusal as a talk of kind 18. Once that has
// been read, the event ends instead of moving on, so Money(1000) is never reached and the money
// stays 10.
TEST_F(Interpreter, InnWithoutMoneyEndsTheEventAfterTheRefusal) {
  gd().money = 10;
  MakeBox(1, BOX_CHARACTER, D3DXVECTOR3(0, 0, 50), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_INN, {{0, U16(50)}}}, Money(1000)});
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().talkKind, 18u);
  EXPECT_EQ(std::string(gd().messageText), Big5(" 抱歉! 金錢不足!"));
  FinishTalk();
  Frame();
  EXPECT_FALSE(EventRuns());
  EXPECT_EQ(gd().money, 10);
}

TEST_F(Interpreter, TheClickOnTheInnsRefusalEndsTheEventAndTheInnkeeperTalksAgain) {
  gd().money = 10;
  MakeBox(1, BOX_CHARACTER, D3DXVECTOR3(0, 0, 50), D3DXVECTOR3(10, 10, 10),
          {Talk(1), Cmd{CMD_INN, {{0, U16(50)}}}, Money(1000)});
  // A click as the dialogue presentation takes it (its busy waits need the clock to move).
  clock_.SetAutoStep(1);
  auto click = [&] {
    gd().inputFlags = 0x100;
    view().DrawDialogue();
  };
  // The second visit shows that the first left nothing behind: had curCommand stayed on the inn,
  // the refusal would come up without the greeting, talk 1.
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    gd().inputMode = MODE_IDLE;
    Run(1);
    Frames(2);
    ASSERT_EQ(gd().talkKind, 18u);
    EXPECT_EQ(gd().talkRequest.talk, 1) << "the innkeeper's greeting";
    click();  // the whole line at once
    click();  // read
    Frames(2);
    ASSERT_EQ(gd().talkKind, 18u);
    EXPECT_EQ(std::string(gd().messageText), Big5(" 抱歉! 金錢不足!"));
    click();
    EXPECT_EQ(gd().inputFlags, 0u);
    Frame();
    EXPECT_FALSE(EventRuns());
    EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE)) << "the mailbox is free for the next click";
    EXPECT_EQ(gd().screen, 2);
    EXPECT_EQ(Scene().boxes[1].curCommand, 0);
    EXPECT_EQ(gd().money, 10);
  }
}

// Healing goes by the filled party slots. Slot 0 holds an id, so its record gets full hp and mp
// and both charBytes are cleared; slot 1 is empty, so party[1] keeps its 1 hp although the record
// has a maximum of 90.
TEST_F(Interpreter, InnRestoresTheRecordsStandingForFilledSlots) {
  gd().money = 100;
  gd().partyIds[0] = 1;
  gd().partyIds[1] = 0;
  gd().party[0].form = 0;
  CHAR_DATA& r = gd().party[0];
  r.hp = 1;
  r.maxHp = 80;
  r.mp = 0;
  r.maxMp = 30;
  r.charBytes[0] = r.charBytes[1] = 5;
  gd().party[1].hp = 1;
  gd().party[1].maxHp = 90;
  MakeBox(1, BOX_CHARACTER, D3DXVECTOR3(0, 0, 50), D3DXVECTOR3(10, 10, 10), {Cmd{CMD_INN, {{0, U16(50)}}}});
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().money, 50);
  EXPECT_EQ(r.hp, 80);
  EXPECT_EQ(r.mp, 30);
  EXPECT_EQ(r.charBytes[0], 0);
  EXPECT_EQ(r.charBytes[1], 0);
  EXPECT_EQ(gd().party[1].hp, 1);
}

// Removed commands become Skips in place and the list does not close up. Clearing two from index 0
// takes the command itself, whose block is gone afterwards, and Money(5). The event goes on at
// index 1: two frames for the Skip, two for Money(7) and one for the end.
TEST_F(Interpreter, RemoveCommandsOnItsOwnIndexTurnsItselfIntoASkip) {
  gd().money = 0;
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_REMOVE_COMMANDS, {{0, U16(0)}, {2, U8(2)}}}, Money(5), Money(7)});
  Run(1);
  Frames(2);
  const EVENT_BOX& b = Scene().boxes[1];
  EXPECT_EQ(b.commands[0].code, CMD_SKIP);
  EXPECT_EQ(b.commands[0].block, nullptr);
  EXPECT_EQ(std::string(b.commands[0].text), Big5("無"));
  EXPECT_EQ(b.commands[1].code, CMD_SKIP);
  EXPECT_EQ(b.curCommand, 1);
  Frames(5);
  EXPECT_EQ(gd().money, 7);
}

// Starting at 45 with a count of 200 asks for indexes up to 244; the clearing has to stop with the
// list, and the event still ends as usual.
TEST_F(Interpreter, RemoveCommandsStopsAtTheEndOfTheList) {
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Skip(), Cmd{CMD_REMOVE_COMMANDS, {{0, U16(45)}, {2, U8(200)}}}});
  Run(1);
  Frames(5);
  EXPECT_FALSE(EventRuns());
  EXPECT_EQ(Scene().boxes[1].commands[49].code, CMD_SKIP);
}

TEST_F(Interpreter, BadIndexesEndTheirCommandAndTheEventGoesOn) {
  // Each entry carries a number its handler must turn down or, in the last two, a bare code
  // without operands. The refused command still has to count as done: five frames cover it,
  // Money(3) and the end, so a handler that held on would leave the event running.
  const Cmd cases[] = {
      Talk(5000),
      Cmd{CMD_SET_MAIN_EVENT, {{0, U16(999)}, {2, U8(1)}}},
      Cmd{CMD_CHANGE_SCENE, {{0, U16(400)}}},
      Cmd{CMD_ACTOR_VANISH, {{0, U16(250)}}},
      Cmd{CMD_SHOP, {{0, U8(40)}}},
      Cmd{CMD_BATTLE, {{0, U8(31)}}},
      Cmd{CMD_BATTLE, {{0, U8(1)}, {1, U8(12)}}},
      Cmd{CMD_BATTLE_BRANCH, {{0, U16(199)}, {2, U16(199)}}},
      Cmd{CMD_CHAIN_EVENT, {{0, U16(60000)}}},
      Cmd{CMD_STAGED_EVENT, {{0, U16(300)}, {2, U16(300)}, {4, U16(300)}}},
      Cmd{CMD_CAMERA_PATH, {{0, U8(0)}, {1, U8(11)}}},
      Cmd{CMD_PICTURE, {{32, U8(200)}}},
      Cmd{CMD_STORY_HINT, {{0, U16(300)}}},
      Cmd{CMD_HISTORY_HINT, {{0, U16(200)}}},
      Cmd{CMD_CLEAR_ACTORS, {{0, U16(300)}}},
      Cmd{CMD_MOVE, {{0, U16(150)}, {73, U8(1)}}},
      Cmd{CMD_ACTOR_TURN, {{0, U16(180)}}},
      Cmd{CMD_SWITCH_TALK, {{0, U16(180)}, {4, U16(1)}}},
      Cmd{39, {}},
      Cmd{77, {}},
  };
  for (const Cmd& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    gd().money = 0;
    gd().battle.battleState = 0;
    MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {c, Money(3)});
    Run(1);
    Frames(5);
    EXPECT_FALSE(EventRuns());
    EXPECT_EQ(gd().money, 3);
    EXPECT_EQ(gd().pendingSwitch.scene, 0);
    EXPECT_EQ(gd().battle.battleState, 0);
  }
}

// The picture command holds the loop while it fades its picture in and out; a program asked to end
// (SIGTERM) shows no more of it, and the frame ends for the loop to see the request.
TEST_F(Interpreter, APictureShownWhenTheProgramIsAskedToEndStopsAtOnce) {
  // The presents of the frames that run the event.
  auto presentsOfAPicture = [this](bool askedToEnd) {
    MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {Cmd{CMD_PICTURE, {{32, U8(0)}}}});
    if (askedToEnd) RequestQuit();
    // Clearing the record just before Run leaves only the presents of these four frames to be
    // counted.
    qv::rec::ClearCalls(device());
    Run(1);
    Frames(4);
    // The request outlives the event, so it is taken back here before anything else runs the loop.
    ClearQuitRequest();
    EXPECT_FALSE(EventRuns());
    return qv::rec::CallsNamed(device(), "Present").size();
  };
  EXPECT_GT(presentsOfAPicture(false), 20u) << "the fade in and out, a picture each step";
  EXPECT_LE(presentsOfAPicture(true), 4u) << "the frames' own only";
}

// The commands of an exit BOX are not carried out. The event has to close itself all the same, or
// inputMode would stay at MODE_EVENT.
TEST_F(Interpreter, AnExitBoxWithCommandsEndsInsteadOfHolding) {
  MakeBox(1, BOX_EXIT, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {Money(3)});
  gd().money = 0;
  Run(1);
  Frames(2);
  EXPECT_FALSE(EventRuns());
  EXPECT_EQ(gd().money, 0);
}

// An event ending in the letterbox on an exit BOX does not go back to the snapshot camera: it
// looks at the centre of the BOX with the BOX's arrivalZoom and resets cinematicCounter.
TEST_F(Interpreter, LetterboxEndOnAnExitBoxTakesItsArrivalCamera) {
  EVENT_BOX& b = MakeBox(1, BOX_EXIT, D3DXVECTOR3(40, 0, 60));
  b.arrivalZoom = 7.0f;
  b.arrivalAngles[0] = 0.25f;
  gd().cinematicCounter = 2;
  Run(1);
  view().UpdateFrame();
  EXPECT_FALSE(EventRuns());
  EXPECT_EQ(gd().cinematicCounter, 0);
  EXPECT_FLOAT_EQ(engine().m_CameraAt.x, 40.0f);
  EXPECT_FLOAT_EQ(engine().m_CameraZoom, 7.0f);
}

TEST_F(Interpreter, EventBattleParksTheEventAndAWonBattleResumesAfterIt) {
  gd().money = 0;
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Skip(), Cmd{CMD_BATTLE, {{0, U8(2)}, {1, U8(3)}}}, Cmd{CMD_BATTLE_BRANCH, {{0, U16(5)}, {2, U16(6)}}}});
  MakeBox(5, BOX_STORY, D3DXVECTOR3(700, 0, 700), D3DXVECTOR3(10, 10, 10), {Money(11)});
  MakeBox(6, BOX_STORY, D3DXVECTOR3(900, 0, 900), D3DXVECTOR3(10, 10, 10), {Money(22)});
  Run(1);
  // Two frames for the Skip and two for the battle. The event is then parked: eventBattle
  // remembers scene, BOX and command 1, and inputMode goes idle.
  Frames(4);
  EXPECT_EQ(gd().battle.battleState, 1);
  EXPECT_EQ(gd().battle.battlePhase, 0);
  EXPECT_EQ(gd().battle.battleScene, 2);
  EXPECT_EQ(gd().battle.battleTeam, 3);
  EXPECT_EQ(gd().eventBattle.flag, 1);
  EXPECT_EQ(gd().eventBattle.scene, kScene);
  EXPECT_EQ(gd().eventBattle.box, 1);
  EXPECT_EQ(gd().eventBattle.command, 1);
  EXPECT_EQ(gd().eventControl, 3);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));

  // The battle's end as the battle writes it: the results closed (phase 13), the event resumes.
  gd().battle.battleState = 0;
  gd().battle.battlePhase = 13;
  gd().eventBattle.flag = 0;
  // The parked command is the battle itself, so the event resumes one further on, at the branch in
  // index 2. With inputArg at 0 the next frame fetches it; the one after takes the branch's first
  // number, BOX 5, and its Money(11) shows that the second, BOX 6, was not taken.
  Scene().boxes[1].curCommand = static_cast<uint8_t>(gd().eventBattle.command + 1);
  gd().eventControl = 2;
  gd().inputMode = MODE_EVENT;
  gd().inputCode = 1;
  gd().inputArg = 0;
  Frames(2);
  EXPECT_EQ(gd().inputCode, 5u);
  Frames(3);
  EXPECT_EQ(gd().money, 11);
  EXPECT_FALSE(EventRuns());
}

TEST_F(Interpreter, QuitToTitleClearsTheStory) {
  gd().mainEvents[12].state = 2;
  gd().mainEvents[299].subStates[1] = 1;
  gd().mainEvents[5].hintFlag = 1;
  gd().eventBattle.flag = 1;
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {Cmd{CMD_QUIT_TO_TITLE, {}}});
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().screen, 1);
  EXPECT_EQ(gd().sessionFlag, 1);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));
  EXPECT_EQ(gd().eventBattle.flag, 0);
  EXPECT_EQ(gd().mainEvents[12].state, 0);
  EXPECT_EQ(gd().mainEvents[299].subStates[1], 0);
  EXPECT_EQ(gd().mainEvents[5].hintFlag, 0);
}

TEST_F(Interpreter, InstantCommandsChangeTheirState) {
  gd().partyIds[2] = 0;
  gd().partyIds[3] = 11;
  gd().party[0].hp = 10;
  gd().party[4].hp = 20;
  gd().party[5].hp = 30;
  gd().party[1].hp = 5;
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_SET_MAIN_EVENT, {{0, U16(40)}, {2, U8(1)}, {3, U8(9)}, {4, U8(1)}, {5, U8(9)}}},
           Cmd{CMD_PARTY, {{0, U16(3)}, {2, U16(4)}}},
           Cmd{CMD_ATTRIBUTE, {{0, U8(1)}, {1, U8(1)}, {2, U16(100)}}},
           Cmd{CMD_SCREEN_EFFECT, {{0, U8(2)}, {4, U8(0x11)}, {5, U8(0x22)}, {6, U8(0x33)}, {7, U8(0x44)}, {8, U8(0x55)}}},
           Cmd{CMD_HIDE_HERO, {{0, U8(2)}}},
           Cmd{CMD_HERO_FORM, {}, 5},
           Cmd{CMD_CONTROL, {}, 3},
           Cmd{CMD_STORY_HINT, {{0, U16(41)}, {2, U8(1)}}},
           Cmd{CMD_HISTORY_HINT, {{0, U16(7)}, {2, U8(1)}}}});
  Run(1);
  // Nine commands at two frames each; none of them holds the event.
  Frames(18);
  EXPECT_EQ(gd().mainEvents[40].state, 1);
  EXPECT_EQ(gd().mainEvents[40].subStates[1], 1);
  // The operand for this sub-state was 9, and it is not stored as a value.
  EXPECT_EQ(gd().mainEvents[40].subStates[0], 0);
  // The party operands count from 1: 3 fills index 2 and 4 empties index 3. CMD_HIDE_HERO counts
  // the same way, so its 2 hides slot 1.
  EXPECT_EQ(gd().partyIds[2], 9);
  EXPECT_EQ(gd().partyIds[3], 0);
  // One attribute command raises records 0, 4 and 5 together by 100 and leaves record 1 alone.
  EXPECT_EQ(gd().party[0].hp, 110);
  EXPECT_EQ(gd().party[4].hp, 120);
  EXPECT_EQ(gd().party[5].hp, 130);
  EXPECT_EQ(gd().party[1].hp, 5);
  EXPECT_EQ(gd().screenEffect.kind, 2);
  // The colour takes bytes 4, 5 and 6 as its low three and byte 8 as its top one; byte 7, 0x44,
  // goes nowhere into it.
  EXPECT_EQ(gd().screenEffect.colour, 0x55332211u);
  EXPECT_EQ(gd().screenEffect.level, 0);
  EXPECT_EQ(gd().slotHidden[1], 1);
  EXPECT_EQ(gd().party[0].form, 2);
  EXPECT_EQ(gd().controlledHero, 3);
  EXPECT_EQ(gd().mainEvents[41].hintFlag, 1);
  EXPECT_EQ(gd().histories[7].open, 1);
}

TEST_F(Interpreter, FadeHoldsTheEventUntilItsLevelArrives) {
  gd().money = 0;
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_SCREEN_EFFECT, {{0, U8(4)}}}, Money(1)});
  Run(1);
  // Without the hold, four frames would have run both commands, so a money of 0 after five means
  // the effect keeps the event waiting. Once the level is 255, two frames are enough to fetch and
  // run Money.
  Frames(5);
  EXPECT_EQ(gd().money, 0);
  gd().screenEffect.level = 255;
  Frames(2);
  EXPECT_EQ(gd().money, 1);
}

TEST_F(Interpreter, CameraPathWaitsForItsTableTime) {
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_CAMERA_PATH, {{0, U8(2)}, {1, U8(1)}}}});
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().cameraRail[0], 2);
  EXPECT_EQ(gd().cameraRail[1], 2);
  // The limit itself still waits: at 500 ms the path goes on, and it is over only at 501.
  clock_.Advance(500);
  Frame();
  EXPECT_EQ(Scene().boxes[1].curCommand, 0);
  clock_.Advance(1);
  Frame();
  EXPECT_EQ(gd().cameraRail[0], 1);
  EXPECT_EQ(Scene().boxes[1].curCommand, 1);
}

TEST_F(Interpreter, FullscreenTextStaysForTwoSeconds) {
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_FULLSCREEN_TEXT, {{0, Bytes(std::string(40, 'x'))}}}});
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().messageShown, 1);
  EXPECT_EQ(std::string(gd().messageText), std::string(40, 'x'));
  clock_.Advance(2001);
  Frame();
  EXPECT_EQ(gd().messageShown, 0);
  EXPECT_EQ(gd().messageText[0], 0);
}

// The refused name leaves the sound channel empty but does not stop the event, so the second
// command plays. From its block the channel gets the repeat at 32 and the delay of 700 at 36.
TEST_F(Interpreter, MediaWithAPathInItsNameIsRefused) {
  gd().soundOn = 1;
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
          {Cmd{CMD_PLAY_MEDIA, {{0, Bytes("..\\..\\x.mp3")}, {40, U8(2)}}},
           Cmd{CMD_PLAY_MEDIA, {{0, Bytes("ding.mp3")}, {32, U8(1)}, {36, U32(700)}, {40, U8(2)}}}});
  Run(1);
  Frames(2);
  EXPECT_EQ(gd().soundChannel.file[0], 0);
  Frames(2);
  EXPECT_NE(std::string(gd().soundChannel.file).find("sound\\ding.mp3"), std::string::npos);
  EXPECT_EQ(gd().soundChannel.delay, 700u);
  EXPECT_EQ(gd().soundChannel.repeat, 1);
}

// The double stands where the party member is, at x 3, but faces as the linked BOX does. A BOX is
// linked when it shares the running BOX's main event and its target stands for that member: BOX 2
// matches on both, BOX 3 only on the target. For member 0 no BOX is linked, and the lookup gives
// 0.
TEST_F(Interpreter, HeroAnimationTakesTheLinkedFacingAndTheMembersPlace) {
  EVENT_BOX& running = MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
                               {Cmd{CMD_HERO_ANIMATION, {{0, U8(2)}, {1, Bytes("c:\\art\\wave.v2.qva")}, {32, U8(13)}}}});
  running.mainEvent = 6;
  EVENT_BOX& stand = MakeBox(2, BOX_CHARACTER, D3DXVECTOR3(20, 0, 20));
  stand.mainEvent = 6;
  stand.target = 5;
  stand.facing = 0.8f;
  MakeBox(3, BOX_CHARACTER).target = 5;  // another main event: not linked
  view().m_Party[1]->pos = D3DXVECTOR3(3, 0, 4);
  Run(1);
  Frames(2);
  const QUORVEXANI_V20& dbl = *view().m_EventDouble[1];
  EXPECT_EQ(gd().slotHidden[1], 1);
  EXPECT_EQ(gd().doubleShown[1], 1);
  EXPECT_EQ(dbl.loopFlag, 1);
  EXPECT_FLOAT_EQ(dbl.pos.x, 3.0f);
  EXPECT_FLOAT_EQ(dbl.heading, 0.8f);
  EXPECT_FLOAT_EQ(view().m_Party[1]->targetHeading, 0.8f);
  EXPECT_EQ(running.curCommand, 1);
  EXPECT_FLOAT_EQ(view().FindLinkedPartyFacing(kScene, 1, 0), 0.0f);
}

TEST_F(Interpreter, ActorTurnByMode) {
  struct Case {
    uint8_t mode;
    uint16_t degrees;
    // Mode 0 subtracts the degrees from the facing of 1.0, mode 1 adds them and mode 2 sets them
    // outright, 180 giving pi. Zero degrees in mode 0 is a case of its own: the facing becomes 0
    // instead of staying at 1.0.
    float expected;
  } cases[] = {{0, 90, 1.0f - 1.5707963f}, {1, 90, 1.0f + 1.5707963f}, {0, 0, 0.0f}, {2, 180, 3.1415926f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10),
            {Cmd{CMD_ACTOR_TURN, {{0, U16(2)}, {2, U8(c.mode)}, {4, U16(c.degrees)}}}});
    EVENT_BOX& npc = MakeBox(2, BOX_CHARACTER);
    npc.target = 9;
    // The NPC update turns the model's actor to its BOX's facing every frame.
    npc.facing = 1.0f;
    Scene().npcSlotOfModel[9] = 4;
    view().m_NpcSlot[4]->targetHeading = 1.0f;
    Run(1);
    Frames(2);
    EXPECT_NEAR(npc.facing, c.expected, 1e-4f);
    // Model 9 is also the party member at index 2, so the turn has to reach the NPC actor, that
    // member and his event double alike.
    EXPECT_NEAR(view().m_NpcSlot[4]->targetHeading, c.expected, 1e-4f);
    EXPECT_NEAR(view().m_Party[2]->targetHeading, c.expected, 1e-4f);
    EXPECT_NEAR(view().m_EventDouble[2]->shownHeading, c.expected, 1e-4f);
  }
}

}  // namespace
}  // namespace evtest
