// The request mailbox's dispatcher: clicks, keys and pad, requests and tools.
#include "data/party.h"
#include "events_fixture.h"
#include "runtime/main_dialog.h"
#include "screens/screens.h"

namespace evtest {
namespace {

using Dispatcher = EventTest;

// A click on the ground becomes request 100 on screens 0 and 2; on 5 and 7 the mailbox is left as
// it was.
TEST_F(Dispatcher, GroundClickPostsAWalkOnlyOnTheMapScreens) {
  struct Case {
    int screen;
    bool posts;
  } cases[] = {{0, true}, {2, true}, {5, false}, {7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    gd().screen = c.screen;
    // Posting changes the mode and the code, so the whole mailbox is set again for each case.
    gd().inputMode = MODE_ACTION;
    gd().inputFlags = 0x100;
    gd().inputCode = 0;
    view().m_CursorPos = POINT{320, 240};
    view().UpdateFrame();
    EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(c.posts ? MODE_REQUEST : MODE_ACTION));
    EXPECT_EQ(gd().inputCode, c.posts ? 100u : 0u);
  }
}

// Money stays within 0 and 9999999: 9999900 + 500 stops at the top, and 100 - 500 stops at 0
// instead of going negative.
TEST_F(Dispatcher, ChestMoneyIsClampedAndAnnounced) {
  struct Case {
    int32_t start, amount, expected;
  } cases[] = {{9999900, 500, 9999999}, {100, -500, 0}, {10, 500, 510}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    gd().money = c.start;
    EVENT_BOX& chest = MakeBox(1, BOX_CHEST, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10), {Money(c.amount)});
    view().OpenChest(1);
    EXPECT_EQ(gd().money, c.expected);
    EXPECT_EQ(chest.targetArg, 1);
    EXPECT_EQ(gd().messagePanel[kMessageTimer], 230);
    // The message names the amount in the chest's command, not the change after clamping; the
    // first case announces 500 although only 99 is added.
    EXPECT_EQ(std::string(gd().messageText), Big5("獲得金錢 ") + std::to_string(c.amount));
  }
}

// A chest without a reward gives a varying sum below the first party member's level times 100. At
// level 0 that is nothing, yet the chest still counts as opened.
TEST_F(Dispatcher, EmptyChestGivesLevelTimesHundredAtMostAndNothingAtLevelZero) {
  gd().party[0].level = 0;
  gd().money = 40;
  MakeBox(1, BOX_CHEST, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10), {Skip()});
  view().OpenChest(1);
  EXPECT_EQ(gd().money, 40);
  EXPECT_EQ(Scene().boxes[1].targetArg, 1);
  gd().party[0].level = 3;
  MakeBox(2, BOX_CHEST, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 10, 10), {Skip()});
  view().OpenChest(2);
  EXPECT_GE(gd().money, 40);
  // Level 3 gives less than 300 on top of the 40 already held, so the exact sum is not checked,
  // only its range.
  EXPECT_LT(gd().money, 340);
}

// Every slot holds another item, so item 12 has nowhere to go. The chest must then stay unopened,
// or the item would be lost.
TEST_F(Dispatcher, FullInventoryKeepsTheChestClosedAndTheMessageFits) {
  for (int i = 0; i < kInventorySlots; ++i) {
    gd().inventoryIds[i] = 1;
    gd().inventoryQty[i] = 1;
  }
  // A 31-byte BIG5 name: fifteen double-byte characters and one more byte.
  std::string name;
  for (int i = 0; i < 15; ++i) name += Big5("劍");
  name += "x";
  SetRecordText(gd().items[12].name, name.c_str());
  EVENT_BOX& chest = MakeBox(1, BOX_CHEST);
  chest.target = 12;
  view().OpenChest(1);
  EXPECT_EQ(chest.targetArg, 0);
  EXPECT_EQ(gd().messagePanel[kMessageTimer], 230);
  // The read is bounded by the array, so a message without a terminator shows up as a failed size
  // check below and not as an overrun.
  const std::string msg(gd().messageText, strnlen(gd().messageText, sizeof gd().messageText));
  EXPECT_LT(msg.size(), sizeof gd().messageText);
  EXPECT_EQ(msg.compare(0, Big5("道具太多,無法獲得 ").size(), Big5("道具太多,無法獲得 ")), 0);
  EXPECT_EQ(qv::Big5CutLength(msg, msg.size()), msg.size());  // ends on a character boundary

  // Freeing one slot lets the same chest be opened on a second try, and the item lands in exactly
  // that slot.
  gd().inventoryIds[50] = 0;
  gd().inventoryQty[50] = 0;
  view().OpenChest(1);
  EXPECT_EQ(chest.targetArg, 1);
  EXPECT_EQ(gd().inventoryIds[50], 12);
}

TEST_F(Dispatcher, StickForwardDoublesTheWalkToItsCap) {
  view().m_WalkForward = 0.0f;
  // Each frame with the key held doubles the speed, starting from -1. The step after -32 goes to
  // the cap of -80, not to -64, and the repeated -80 shows that it holds there.
  const float expected[] = {-1, -2, -4, -8, -16, -32, -80, -80};
  for (float e : expected) {
    gd().inputMode = MODE_ACTION;
    gd().inputFlags = 0;
    gd().inputCode = kKeyActionCode;
    gd().inputArg = 1;
    view().UpdateFrame();
    EXPECT_FLOAT_EQ(view().m_WalkForward, e);
  }
  // A frame without the key slows the walk by 10 and does not stop it at once.
  gd().inputCode = 0;
  view().UpdateFrame();
  EXPECT_FLOAT_EQ(view().m_WalkForward, -70.0f);
}

// Key 0x10 turns by -0.48 and 0x20 by +0.48. At 3.4 the opposite key zeroes yaw and pitch before
// its step, giving -0.48 and not 2.92. At -1.0 the turn goes the same way and simply adds up to
// -1.48. The third row is capped at 3.5, and a speed without its key loses a tenth.
TEST_F(Dispatcher, TurningAgainstAFastSpinStopsBothFirst) {
  struct Case {
    float yaw, pitch;
    uint32_t keys;
    float yawAfter, pitchAfter;
  } cases[] = {
      {3.4f, 1.0f, 0x10, -0.48f, 0.0f},
      {-1.0f, 1.0f, 0x10, -1.48f, 0.9f},
      {3.48f, 0.0f, 0x20, 3.5f, 0.0f},
      {2.0f, 0.0f, 0, 1.8f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    view().m_YawSpeed = c.yaw;
    view().m_PitchSpeed = c.pitch;
    gd().inputMode = MODE_ACTION;
    gd().inputFlags = 0;
    gd().inputCode = kKeyActionCode;
    gd().inputArg = c.keys;
    view().UpdateFrame();
    EXPECT_NEAR(view().m_YawSpeed, c.yawAfter, 1e-5f);
    EXPECT_NEAR(view().m_PitchSpeed, c.pitchAfter, 1e-5f);
  }
}

TEST_F(Dispatcher, RequestsDoTheirWorkAndStayOrReset) {
  gd().inputMode = MODE_REQUEST;
  gd().inputCode = 300;
  // The low byte is the screen and the next byte the session flag, so 0x105 means screen 5 with
  // the flag on.
  gd().inputArg = 0x105;
  view().UpdateFrame();
  EXPECT_EQ(gd().screen, 5);
  EXPECT_EQ(gd().sessionFlag, 1);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_REQUEST));
  // Only the argument changes: request 300 stayed in the mailbox and runs again. Going to screen 0
  // is what resets it.
  gd().inputArg = 0;
  view().UpdateFrame();
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));

  struct Minimap {
    float start;
    uint32_t code;
    float after;
  } minimap[] = {{105, 24, 100}, {100, 24, 100}, {995, 25, 1000}, {500, 25, 510}};
  // Code 24 takes 10 off the range and 25 adds 10, within 100 to 1000: 105 would become 95 and
  // stops at 100, 995 would become 1005 and stops at 1000.
  for (const Minimap& m : minimap) {
    gd().minimapRange = m.start;
    gd().inputMode = MODE_REQUEST;
    gd().inputCode = m.code;
    view().UpdateFrame();
    EXPECT_FLOAT_EQ(gd().minimapRange, m.after);
    EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));
  }

  gd().inputMode = MODE_REQUEST;
  gd().inputCode = 1000;
  gd().inputArg = 0x203;
  view().UpdateFrame();
  EXPECT_EQ(gd().cursorKind, 3);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));

  // An NPC model slot outside the fifty is refused; the request is reset.
  gd().inputMode = MODE_REQUEST;
  gd().inputCode = 600;
  gd().inputArg = 2;
  gd().inputArg2 = 12;
  // Slots run from 0 to 49, so 50 is the first one refused.
  gd().inputArg3 = 50;
  view().UpdateFrame();
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));
}

// Two stacks of the same item, 60 and 50, move to the front. Only their total over the first two
// slots is checked, so how the 110 is split is left open.
TEST_F(Dispatcher, TidyRequestMergesAndCompactsTheInventory) {
  gd().inventoryIds[3] = 7;
  gd().inventoryQty[3] = 60;
  gd().inventoryIds[9] = 7;
  gd().inventoryQty[9] = 50;
  gd().inputMode = MODE_REQUEST;
  gd().inputCode = 201;
  view().UpdateFrame();
  EXPECT_EQ(gd().inventoryIds[0], 7);
  EXPECT_EQ(gd().inventoryQty[0] + gd().inventoryQty[1], 110);
}

TEST_F(Dispatcher, ToolQuitEndsTheLoopAndResetOnlyResets) {
  gd().inputMode = MODE_TOOL;
  gd().inputCode = 8;
  view().UpdateFrame();
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));
  EXPECT_EQ(gd().running, 1);

  gd().inputMode = MODE_TOOL;
  gd().inputCode = 9;
  // The quit request is posted once. It has to survive the refused frame, because the next
  // UpdateFrame must quit without a new post.
  gd().cinematicCounter = 1;
  view().UpdateFrame();
  EXPECT_EQ(gd().running, 1);  // not while the letterbox runs
  gd().cinematicCounter = 0;
  view().UpdateFrame();
  EXPECT_EQ(gd().running, 0);
  EXPECT_EQ(engine().m_Run, 0);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));
  EXPECT_FALSE(main_->LoopPass());
}

// Advancing clears the argument and the input flags, so the input that ended one command cannot
// also end the next. ResetInteraction clears the mode and arguments but leaves the flags alone.
TEST_F(Dispatcher, AdvanceEventCommandMovesTheRunningBoxOn) {
  MakeBox(1, BOX_STORY, D3DXVECTOR3(500, 0, 500), D3DXVECTOR3(10, 10, 10), {Skip(), Skip()});
  Run(1);
  gd().inputArg = 4;
  gd().inputFlags = 0x100;
  view().AdvanceEventCommand(150);
  EXPECT_EQ(gd().inputArg, 0u);
  EXPECT_EQ(gd().inputFlags, 0u);
  EXPECT_EQ(Scene().boxes[1].curCommand, 1);
  gd().inputFlags = 0x10;
  gd().inputArg2 = 4;
  view().ResetInteraction();
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));
  EXPECT_EQ(gd().inputArg2, 0);
  EXPECT_EQ(gd().inputFlags, 0x10u);
}

}  // namespace
}  // namespace evtest
