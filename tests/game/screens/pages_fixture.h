// The menu pages and the shop on the program started at 640 x 480 (design units are pixels), with
// an empty inventory, a party of the given slots and items made by the test.
#pragma once
#include <cstring>
#include <initializer_list>

#include "data/party.h"
#include "screens_fixture.h"

namespace scrtest {

class PagesTest : public ScreenTest {
 protected:
  void SetUp() override {
    StartAt(0);
    ASSERT_EQ(view().m_SetGame.width, 640);
    for (int i = 0; i < kInventorySlots; ++i) {
      gd().inventoryIds[i] = 0;
      gd().inventoryQty[i] = 0;
    }
    gd().inventoryCount = 0;
    Party({0});
    gd().tickFlags[1] = 1;
  }
  void Party(std::initializer_list<int> slots) {
    for (int i = 0; i < 4; ++i) gd().partyIds[i] = 0;
    for (int s : slots) gd().partyIds[s] = static_cast<uint16_t>(s + 1);
  }
  ITEM_DATA& Item(int id, int category = 0, int usage = 1) {
    ITEM_DATA& it = gd().items[id];
    std::memset(&it, 0, sizeof it);
    std::snprintf(it.name, sizeof it.name, "item%d", id);
    it.category = static_cast<uint8_t>(category);
    it.usage = static_cast<uint8_t>(usage);
    return it;
  }
  void Give(int slot, int id, int qty) {
    gd().inventoryIds[slot] = static_cast<uint16_t>(id);
    gd().inventoryQty[slot] = qty;
    RecountInventory(gd());
  }
  // The record that acts for a party slot.
  CHAR_DATA& Acting(int slot) { return gd().party[PartyFormIndex(gd(), static_cast<uint32_t>(slot))]; }
  UI_LAYOUT& Layout(int n) { return gd().layouts[n]; }
  RECT Rect(int layout, int b) { return gd().layouts[layout].buttons[b].screenRect; }
  static POINT Mid(RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Filled boxes drawn since the last clear whose first corner is at (x, y).
  int BoxesAt(float x, float y, DWORD color) {
    int n = 0;
    for (const Quad& q : Draws()) n += q.x == x && q.y == y && q.color == color;
    return n;
  }
};

}  // namespace scrtest
