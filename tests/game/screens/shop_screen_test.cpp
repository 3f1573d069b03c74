// The shop run as the shop command runs it, once per frame, with clicks on its buttons.
#include "pages_fixture.h"

namespace scrtest {
namespace {

// Plays shop 2 through RunShopScreen and checks money, baskets, inventory and recorded drawing
// after the frames. SetUp leaves the stock empty, so a test first prices its items, stocks or
// gives them, then calls Frame or Click, which return -1 while the shop stays open and 1 once it
// closes. Both sides share gd() and layout 10, where listB holds the basket amounts and
// layoutState[0] the scroll. The pad test at the end needs no fixture and checks the order and
// step functions directly.
class ShopTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    gd().screen = SCREEN_SHOP;
    SHOP_DATA& s = gd().shops[2];
    std::memset(s.stock, 0, sizeof s.stock);
    s.sellRate = 5;  // 50 %
    gd().money = 100;
  }
  // Fills from entry 0 and leaves later entries as they are, so it relies on SetUp having zeroed
  // the stock. An id of 0 makes an empty row.
  void Stock(std::initializer_list<int> ids) {
    int i = 0;
    for (int id : ids) gd().shops[2].stock[i++] = static_cast<uint16_t>(id);
  }
  ITEM_DATA& Priced(int id, int price, int usage = 1) {
    ITEM_DATA& it = Item(id, 0, usage);
    it.price = static_cast<uint16_t>(price);
    return it;
  }
  // One frame without a click, then one with a left click on button b.
  int Frame() { return view().RunShopScreen(2); }
  int Click(int b, uint32_t bit = 0x100) {
    input_.cursor = Mid(Rect(10, b));
    gd().inputFlags = bit;
    if (bit & 0x100) view().NoteLeftPress();
    const int r = Frame();
    // Releases the button so that a following Frame() sees no press; the cursor stays on the
    // button.
    gd().inputFlags = 0;
    return r;
  }
  int Basket(int i) { return Layout(10).listB[i]; }
};

TEST_F(ShopTest, APlusTheMoneyDoesNotCoverIsRefusedAndEqualityIsAllowed) {
  Priced(4, 30);
  Priced(5, 10);
  Stock({4, 5});
  EXPECT_EQ(Frame(), -1);
  EXPECT_EQ(Layout(10).listLength, 2);
  for (int i = 0; i < 3; ++i) Click(25);  // 90
  EXPECT_EQ(Basket(0), 3);
  Click(26);  // 100 = money: allowed
  EXPECT_EQ(Basket(1), 1);
  Click(26);  // 110: refused
  Click(25);  // 130: refused
  EXPECT_EQ(Basket(1), 1);
  EXPECT_EQ(Basket(0), 3);
  // Button 19 is the minus of row 0, as 25 is its plus. The basket is now 2 x 30 + 1 x 10 = 70.
  Click(19);
  EXPECT_EQ(Basket(0), 2);
  // Confirm: paid, and each row gets its own slot.
  Give(0, 5, 1);
  Click(10);
  EXPECT_EQ(gd().money, 100 - 60 - 10);
  EXPECT_EQ(gd().inventoryIds[1], 4);
  EXPECT_EQ(gd().inventoryQty[1], 2);
  EXPECT_EQ(gd().inventoryIds[2], 5);
  EXPECT_EQ(gd().inventoryQty[2], 1) << "a bought entry never joins the stack already held";
  EXPECT_EQ(gd().inventoryCount, 3);
  EXPECT_EQ(Basket(0), 0);
}

TEST_F(ShopTest, ActionsWaitForTheTickAndBasketsStayWithinTheirBounds) {
  // At price 0 the money never limits the basket, which leaves the cap of 99 as the only bound.
  Priced(4, 0);
  Stock({4});
  gd().money = 0;
  Frame();
  gd().tickFlags[1] = 0;
  Click(25);
  EXPECT_EQ(Basket(0), 0) << "no action without the 100 ms tick";
  gd().tickFlags[1] = 1;
  for (int i = 0; i < 101; ++i) Click(25);
  EXPECT_EQ(Basket(0), 99);
  Click(19);
  EXPECT_EQ(Basket(0), 98);
  Click(11);  // clear
  // A minus at 0 must stay at 0 and not wrap below it.
  Click(19);
  EXPECT_EQ(Basket(0), 0);
}

TEST_F(ShopTest, ARowIsLitOnlyWhileThePointerIsOnIt) {
  Priced(4, 1);
  Priced(5, 1);
  Stock({4, 5});
  const DWORD lit = D3DCOLOR_ARGB(100, 200, 200, 150);
  auto litAt = [&](int row) {
    // Dropping the earlier calls makes the count cover exactly one frame. Row 1 is looked for at y
    // = 142 + 26 = 168.
    qv::rec::ClearCalls(device());
    Frame();
    return BoxesAt(235, static_cast<float>(142 + 26 * row), lit);
  };
  input_.cursor = Mid(Rect(10, 14));  // row 1
  Frame();
  EXPECT_EQ(litAt(1), 1);
  input_.cursor = POINT{5, 5};  // off the list
  Frame();
  EXPECT_EQ(litAt(1), 0) << "the row stays lit after the pointer left it";
}

TEST_F(ShopTest, EmptyRowsTakeNoBasket) {
  Priced(4, 1);
  Stock({0, 4});  // a gap: row 0 is empty
  Frame();
  Click(25);
  // Button 21 is the minus of row 2, which lies after the last stocked entry.
  Click(21);
  EXPECT_EQ(Basket(0), 0);
  EXPECT_EQ(Basket(2), 0);
  Click(26);
  EXPECT_EQ(Basket(1), 1);
}

TEST_F(ShopTest, SellingAppliesTheRateOnceToTheWholeTotal) {
  Priced(4, 3);
  Priced(5, 3);
  Give(0, 4, 2);
  Give(1, 5, 1);
  Click(1);
  EXPECT_EQ(Layout(10).selected, 1);
  Frame();
  // Selling lists all 100 inventory slots, empty ones included, so a row number is a slot number
  // here.
  EXPECT_EQ(Layout(10).listLength, 100);
  Click(25);
  Click(26);
  Click(26);  // slot 1 holds only one
  EXPECT_EQ(Basket(0), 1);
  EXPECT_EQ(Basket(1), 1);
  Click(10);
  // 1 + 1 per row, but 6 x 50 % = 3 for the whole.
  EXPECT_EQ(gd().money, 103);
  EXPECT_EQ(gd().inventoryIds[0], 4);
  EXPECT_EQ(gd().inventoryQty[0], 1);
  EXPECT_EQ(gd().inventoryIds[1], 0) << "sold out";
  EXPECT_EQ(gd().inventoryCount, 1);
}

TEST_F(ShopTest, StoryItemsCannotBeSoldAndSaleMoneyIsCapped) {
  Priced(4, 60000, 3);
  Priced(5, 60000);
  Give(0, 4, 5);
  Give(1, 5, 99);
  gd().shops[2].sellRate = 10;
  gd().money = 9990000;
  Click(1);
  Click(25);
  EXPECT_EQ(Basket(0), 0) << "a story item";
  // At rate 10 (100 %) this is 5 x 60000 = 300000, which would bring the money to 10290000. The
  // cap cuts the money, yet all five pieces leave the slot: 99 - 5 = 94.
  for (int i = 0; i < 5; ++i) Click(26);
  Click(10);
  EXPECT_EQ(gd().money, kMoneyCap);
  EXPECT_EQ(gd().inventoryQty[1], 94);
}

TEST_F(ShopTest, AFullInventoryKeepsTheMoneyOfWhatFoundNoSlot) {
  Priced(4, 10);
  Priced(5, 20);
  Stock({4, 5});
  // Slots 0 to 98 are taken and only 99 is free. Row 0 is served first and gets it, so only its
  // price of 10 is paid.
  for (int i = 0; i < 99; ++i) Give(i, 4, 1);
  Frame();
  Click(25);
  Click(26);
  Click(10);
  EXPECT_EQ(gd().inventoryIds[99], 4);
  EXPECT_EQ(gd().money, 90) << "item 5 found no slot and is not paid for";
}

TEST_F(ShopTest, ScrollBoundsOfBothLists) {
  for (int i = 0; i < 8; ++i) Priced(10 + i, 1);
  Stock({10, 11, 12, 13, 14, 15, 16, 17});
  Frame();
  // Six rows show at once, so eight entries scroll to 8 - 6 = 2 at most, and the 100 slots of the
  // selling list to 94.
  for (int i = 0; i < 5; ++i) Click(8);
  EXPECT_EQ(Layout(10).layoutState[0], 2);
  for (int i = 0; i < 5; ++i) Click(7);
  EXPECT_EQ(Layout(10).layoutState[0], 0);
  Click(1);
  Layout(10).layoutState[0] = 93;
  for (int i = 0; i < 3; ++i) Click(8);
  EXPECT_EQ(Layout(10).layoutState[0], 94);
}

TEST_F(ShopTest, TheComparisonRowsDoNotReadPastTheItemTable) {
  ITEM_DATA& helm = Priced(6, 5);
  helm.category = 1;
  helm.equipSlot = 1;
  helm.itemSwitches[0] = helm.itemSwitches[1] = 1;
  helm.values[20] = 9;
  Party({0, 1});
  // Ids past the end of the item table, worn by the member the helm is compared with: the lookup
  // has to check them before reading.
  Acting(0).accessories[0] = 4000;
  Acting(0).weapon = 4000;
  Stock({6});
  qv::rec::ClearCalls(device());
  EXPECT_EQ(Frame(), -1);
  // The selected row is boxed (row 0 at 142).
  EXPECT_EQ(BoxesAt(235, 142, D3DCOLOR_ARGB(150, 155, 150, 250)), 1);
  EXPECT_EQ(view().m_IconCache[0], 6);
}

TEST_F(ShopTest, LeavingAndCancellingClearTheShop) {
  Priced(4, 1);
  Stock({4});
  Frame();
  Click(25);
  view().m_UiTexture[5] = 4005;  // a loaded entry stands in
  EXPECT_EQ(Click(2), 1);
  EXPECT_EQ(Basket(0), 0);
  EXPECT_EQ(Layout(10).listLength, 0);
  EXPECT_EQ(view().m_IconCache[0], -1);
  EXPECT_EQ(view().m_UiTexture[5], 4005) << "leaving keeps the menu textures";
  // A right click anywhere closes and releases them.
  Frame();
  // Fills the basket again, so that the right click has something to clear.
  Click(25);
  input_.cursor = POINT{5, 470};
  gd().inputFlags = 0x200;
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(Basket(0), 0);
  EXPECT_EQ(view().m_UiTexture[5], -1);
}

TEST_F(ShopTest, NothingRunsDuringACinematicOrABattleAndAnUnknownShopCloses) {
  gd().cinematicCounter = 3;
  EXPECT_EQ(view().RunShopScreen(2), -1);
  gd().cinematicCounter = 0;
  gd().battle.battleState = 1;
  EXPECT_EQ(view().RunShopScreen(2), -1);
  gd().battle.battleState = 0;
  // Neither 30 nor -1 names a shop, and the result is 1 (closed), not the -1 of a shop held back
  // by a cinematic or battle.
  EXPECT_EQ(view().RunShopScreen(30), 1);
  EXPECT_EQ(view().RunShopScreen(-1), 1);
}

TEST(ShopPadOrder, RowsArrowsAndSteps) {
  const bool three[6] = {true, true, false, true, false, false};
  SHOP_PAD_ORDER o = ShopPadOrder(three, 7);
  // Filled row i adds buttons 13 + i, 19 + i and 25 + i, so row 3 gives 16, 22 and 28 and the
  // empty rows give none. Length 7 exceeds the six rows, which adds arrows 7 and 8: 3 + 9 + 2 + 2
  // = 16.
  const int want[] = {0, 1, 2, 13, 19, 25, 14, 20, 26, 16, 22, 28, 7, 8, 10, 11};
  ASSERT_EQ(o.count, 16);
  EXPECT_EQ(o.rows, 3);
  for (int i = 0; i < o.count; ++i) EXPECT_EQ(o.buttons[i], want[i]) << i;
  struct Step {
    int from, x, y, to;
  } steps[] = {
      {0, -1, 0, 0},   {15, 1, 0, 15},  // clamped at both ends
      {3, 0, 1, 6},    {9, 0, 1, 12},   // down a row from the rows' buttons (3 .. 3 x rows)
      {10, 0, 1, 11},                   // then one by one
      {6, 0, -1, 3},   {5, 0, -1, 4},   // up a row from the second row on
      {4, -1, 1, 6},   // left, then down from 3
  };
  // Steps work on positions in o.buttons, not on button numbers: position 9 is button 16, and one
  // row down is position 12, the arrow 7.
  for (const Step& s : steps) EXPECT_EQ(ShopPadStep(s.from, s.x, s.y, o), s.to) << s.from;
  const bool one[6] = {true, false, false, false, false, false};
  o = ShopPadOrder(one, 1);
  EXPECT_EQ(o.count, 8) << "no arrows for a short list";
  // A jump of three from position 3 would land on 6, button 10, and pass over the row's minus and
  // plus.
  EXPECT_EQ(ShopPadStep(3, 0, 1, o), 4) << "a single row steps one by one";
}

}  // namespace
}  // namespace scrtest
