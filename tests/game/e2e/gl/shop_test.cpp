// The general store played by a player's clicks after a new game: the shopkeeper spoken to, a
// potion bought (money down by its price, one more in the bag), then sold back (money up by half
// its price, one fewer in the bag), and the shop left.
#include "play_fixture.h"

namespace {

using playtest::PlayTest;

TEST_F(PlayTest, APotionIsBoughtAndSoldAtTheGeneralStore) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  SetOff(28, 1);
  if (HasFatalFailure()) return;
  Shot("40-store-entry");
  const EVENT_BOX& keeper = gd().scenes[28].boxes[3];
  const D3DXVECTOR3 at(keeper.centre.x, keeper.centre.y, keeper.centre.z);
  ASSERT_TRUE(WalkToward(D3DXVECTOR3(at.x, 0.0f, at.z - 40.0f), [&] { return Distance2D(Hero().pos, at) < 60.0f; }))
      << "the hero did not come near the shopkeeper";
  ASSERT_EQ(gd().curScene(), 28);
  Frames(2);
  Shot("41-store");

  // A click on the shopkeeper: his greeting, answered, then the shop.
  const POINT onKeeper = ScreenOf(D3DXVECTOR3(at.x, at.y + keeper.size.y * 0.5f, at.z), 6.0f);
  ASSERT_TRUE(OnScreen(onKeeper));
  ASSERT_TRUE(Click(onKeeper, [&] { return gd().inputMode == MODE_EVENT; }));
  for (int f = 0; f < 400 && gd().screen != SCREEN_SHOP; ++f) {
    Frames(1);
    if (gd().talkKind == 18 && f % 12 == 0) {
      input_.Post(WM_LBUTTONDOWN);
      Frames(1);
      input_.Post(WM_LBUTTONUP);
    }
  }
  ASSERT_EQ(gd().screen, SCREEN_SHOP) << "the shop did not open";
  Frames(4);
  UI_LAYOUT& shop = gd().layouts[10];
  ASSERT_EQ(shop.selected, 0) << "the shop opens to buy";
  const int potion = gd().shops[0].stock[0];
  ASSERT_GT(potion, 0);
  const int price = gd().items[potion].price;
  const int money = gd().money;
  const int potions = ItemCount(potion);

  // Buy: one more on the first row (its plus), then the confirm.
  ASSERT_TRUE(Click(On(10, 25), [&] { return shop.listB[0] >= 1; }));
  EXPECT_EQ(shop.listB[0], 1) << "a held plus added more than one";
  Shot("42-shop-basket");
  ASSERT_TRUE(Click(On(10, 10), [&] { return gd().money != money; }));
  EXPECT_EQ(gd().money, money - price);
  EXPECT_EQ(ItemCount(potion), potions + 1);
  Shot("43-shop-bought");

  // Sell: the sell tab, one potion of its bag slot, the confirm.
  ASSERT_TRUE(Click(On(10, 1), [&] { return shop.selected == 1; }));
  Frames(2);
  int slot = -1;
  for (int s = 0; s < kInventorySlots && slot < 0; ++s)
    if (gd().inventoryIds[s] == potion) slot = s;
  ASSERT_GE(slot, 0);
  ASSERT_LT(slot, 6) << "the potion's slot shows on the first page";
  ASSERT_TRUE(Click(On(10, 25 + slot), [&] { return shop.listB[slot] >= 1; }));
  Shot("44-shop-sell");
  const int before = gd().money;
  ASSERT_TRUE(Click(On(10, 10), [&] { return gd().money != before; }));
  EXPECT_EQ(gd().money, before + price * gd().shops[0].sellRate * 10 / 100);
  EXPECT_EQ(gd().money, money - price + price / 2);
  EXPECT_EQ(ItemCount(potion), potions);

  // Leave: the event ends and the store is shown again.
  ASSERT_TRUE(Click(On(10, 2), [&] { return gd().screen != SCREEN_SHOP; }));
  for (int f = 0; f < 100 && gd().inputMode == MODE_EVENT; ++f) Frames(1);
  EXPECT_NE(gd().inputMode, static_cast<uint32_t>(MODE_EVENT));
  EXPECT_EQ(gd().curScene(), 28);
  Frames(4);
  Shot("45-after-the-shop");
}

}  // namespace
