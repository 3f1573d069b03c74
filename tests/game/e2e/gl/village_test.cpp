// The first village played by a player's clicks after a new game: the elder spoken to and his
// question answered (the answer's gift lands in the bag), then the wooden chest opened (its item
// in the bag, the chest shown open, nothing more from a second click).
#include "play_fixture.h"

namespace {

using playtest::PlayTest;

TEST_F(PlayTest, TheElderIsAskedAndAnsweredAndTheChestIsOpened) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  SCENE_DATA& village = gd().scenes[26];
  const EVENT_BOX& elderBox = village.boxes[2];
  const D3DXVECTOR3 elder(elderBox.centre.x, elderBox.centre.y, elderBox.centre.z);

  // After the opening the camera stands behind the hero within the village's walls, looking north
  // down on him: he shows in the middle of the view.
  const POINT onHero = ScreenOf(Hero().pos + D3DXVECTOR3(0, 13, 0), 6.0f);
  ASSERT_TRUE(OnScreen(onHero));
  EXPECT_LT(std::abs(onHero.x - view().m_ViewRect.right / 2), view().m_ViewRect.right / 4);
  EXPECT_LT(std::abs(onHero.y - view().m_ViewRect.bottom / 2), view().m_ViewRect.bottom / 4);
  EXPECT_LT(engine().m_CameraEye.z, Hero().pos.z - 20.0f);
  EXPECT_GT(engine().m_CameraEye.z, -300.0f);
  EXPECT_GT(engine().m_CameraEye.y, Hero().pos.y + 30.0f);

  // The elder and the chest lie ahead.
  // The hero walks toward the elder (clicks on the ground on the way) until he stands near him.
  ASSERT_TRUE(WalkToward(D3DXVECTOR3(elder.x, 0.0f, elder.z - 40.0f), [&] { return Distance2D(Hero().pos, elder) < 60.0f; }))
      << "the hero did not come near the elder";
  Frames(2);
  Shot("21-near-the-elder");
  const int potions = ItemCount(1);
  const POINT onElder = ScreenOf(D3DXVECTOR3(elder.x, elder.y + elderBox.size.y * 0.5f, elder.z), 6.0f);
  ASSERT_TRUE(OnScreen(onElder));
  ASSERT_TRUE(Click(onElder, [&] { return gd().inputMode == MODE_EVENT; }, 8))
      << "a click on the elder started nothing";

  // His talk, then the question: the first answer ("I will") runs the hidden BOX that gives a
  // potion.
  bool asked = false;
  for (int f = 0; f < 600 && !asked; ++f) {
    Frames(1);
    if (gd().talkKind == 19) asked = true;
    else if (gd().talkKind == 18 && f % 12 == 0) {
      input_.Post(WM_LBUTTONDOWN);
      Frames(1);
      input_.Post(WM_LBUTTONUP);
    }
  }
  ASSERT_TRUE(asked) << "the elder's question was not shown";
  EXPECT_EQ(gd().talkRequest.choiceCount, 2);
  ASSERT_TRUE(PlayEvent(0, 1500, "22-the-elders-question"));
  EXPECT_EQ(ItemCount(1), potions + 1) << "the answer's potion";
  // The answer opens the elder's hint (main event 2) and closes the opening's.
  EXPECT_EQ(FindHintEventFromEnd(gd(), 1), 2) << "the answer's story hint";
  EXPECT_EQ(CountOpenHintEvents(gd()), 1) << "the opening's hint is still open";
  Shot("23-after-the-answer");

  // The wooden chest: a walk up to it, a click on it.
  const EVENT_BOX& chestBox = village.boxes[5];
  const D3DXVECTOR3 chest(chestBox.centre.x, chestBox.centre.y, chestBox.centre.z);
  ASSERT_EQ(chestBox.targetArg, 0) << "the chest starts closed";
  const D3DXVECTOR3 besideChest(chest.x, 0.0f, chest.z + 20.0f);
  ASSERT_TRUE(WalkToward(besideChest, [&] { return Distance2D(Hero().pos, besideChest) < 10.0f; }));
  const int item = chestBox.target;
  const int before = ItemCount(item);
  const POINT onChest = ScreenOf(D3DXVECTOR3(chest.x, chest.y + chestBox.size.y * 0.5f, chest.z), 5.0f);
  ASSERT_TRUE(OnScreen(onChest));
  EXPECT_TRUE(Click(onChest, [&] { return ItemCount(item) != before; }))
      << "a click on the chest gave nothing";
  EXPECT_EQ(ItemCount(item), before + 1);
  EXPECT_EQ(chestBox.targetArg, 1) << "the chest is shown open";
  Frames(4);
  Shot("24-chest-opened");
  // Opened once: a second click gives nothing more.
  Click(onChest, [] { return false; }, 4);
  Click(onChest, [] { return false; }, 4);
  Frames(4);
  EXPECT_EQ(ItemCount(item), before + 1);
  EXPECT_EQ(chestBox.targetArg, 1);
}

}  // namespace
