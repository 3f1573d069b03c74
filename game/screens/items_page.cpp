// The items page: the inventory by category, six rows at a time, the selected item's icon and
// description, sorting, and using an item on a member chosen in the choice panel.
#include <algorithm>
#include <cstdint>

#include "data/party.h"
#include "screens/menu_page_draw.h"
#include "screens/screens.h"

using pages::Painter;

namespace {

constexpr int kLayout = 5;
// Buttons 27 to 32 stand for these six rows in both handlers.
constexpr int kRows = 6;

int& Scroll(UI_LAYOUT& l) { return l.layoutState[0]; }
int& SelectedRow(UI_LAYOUT& l) { return l.layoutState[1]; }
int& HoveredRow(UI_LAYOUT& l) { return l.layoutState[2]; }

bool RowIndex(int row) { return row >= 0 && row < kRows; }

// Adds without leaving the 32-bit range.
void Add(int32_t& v, int64_t d) {
  // The sum is formed in 64 bits and then cut, so 2147483640 plus 100 stays at 2147483647 instead
  // of overflowing.
  v = static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
}

// Category 0 counts as usable whatever its usage field says. The same test picks the name's colour
// and decides whether a click opens the member choice.
bool Usable(const ITEM_DATA& item, int category) { return item.usage == 1 || category == 0; }

// One item's effect on one party record.
void ApplyItem(CHAR_DATA& r, const ITEM_DATA& item, bool wholeParty) {
  const int32_t* v = item.values;
  // This case clears a state byte of 1 to 4, leaves other values alone and returns, so the item's
  // remaining entries have no effect.
  if (v[2] == 1) {
    if (r.charBytes[0] >= 1 && r.charBytes[0] <= 4) r.charBytes[0] = 0;
    return;
  }
  if (v[3] > 0) {
    // The value replaces hp instead of adding to it: with maxHp 200 and an entry of 3, hp becomes
    // 200 * 30 / 100 = 60.
    r.hp = static_cast<int32_t>(int64_t{r.maxHp} * (int64_t{v[3]} * 10) / 100);
    return;
  }
  auto clampCurrent = [&] {
    r.hp = std::min(r.hp, r.maxHp);
    r.mp = std::min(r.mp, r.maxMp);
    r.statC = std::min(r.statC, r.maxStatC);
  };
  auto raiseMaxima = [&] {
    Add(r.maxHp, v[4]);
    Add(r.maxMp, v[5]);
    Add(r.maxStrength, v[6]);
    Add(r.maxSpeed, v[8]);
  };
  Add(r.hp, v[0]);
  Add(r.mp, v[1]);
  // The order decides whether the new maximum can be filled at once. With hp 90 of 100, 50 healed
  // and a maximum raised by 20, the whole-party path ends at 120 of 120, the single path at 100 of
  // 120.
  if (wholeParty) {
    raiseMaxima();
    clampCurrent();
  } else {
    clampCurrent();
    raiseMaxima();
  }
  r.maxHp = std::min(r.maxHp, 9999);
  r.maxMp = std::min(r.maxMp, 9999);
  r.maxStrength = std::min(r.maxStrength, 999);
  r.maxSpeed = std::min(r.maxSpeed, 100);
  // The caps may have lowered a maximum below the value just raised to it.
  r.hp = std::min(r.hp, r.maxHp);
  r.mp = std::min(r.mp, r.maxMp);
  // Both are set to their maxima even when the item raises neither, so a lowered current value is
  // restored.
  r.strength = r.maxStrength;
  r.speed = r.maxSpeed;
}

}  // namespace

// The party is not required for drawing, so it is checked only where an item is used. The rows
// built here are what the click handler reads.
void GameView::DrawItemsPage() {
  if (!m_GameData || !m_GameData->items || !m_GameData->inventoryIds || !m_GameData->inventoryQty) return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  Painter p(*this);
  const int category = l.selected;

  // Buttons 10 to 12, the scroll controls, are drawn below only when the list is longer than the
  // page.
  for (int b = 5; b <= 26; ++b)
    if (b < 10 || b > 12) p.Button(l, b, pages::CELL_NORMAL);
  if (category >= 0 && category < 4) p.Button(l, 5 + category, pages::CELL_PRESSED, 255);

  // The list of the category: every slot of it is counted, six from the scroll are placed.
  const int scroll = Scroll(l);
  l.listLength = 0;
  for (int r = 0; r < kRows; ++r) l.listA[r] = l.listB[r] = l.listC[r] = 0;
  for (int i = 0; i < kInventorySlots; ++i) {
    const ITEM_DATA* item = pages::ItemAt(gd, gd.inventoryIds[i]);
    if (!item || item->category != category) continue;
    // With scroll 4, matches 4 to 9 fill rows 0 to 5; the others are only counted.
    if (scroll <= l.listLength && l.listLength < scroll + kRows) {
      const int r = l.listLength - scroll;
      l.listA[r] = gd.inventoryIds[i];
      l.listB[r] = gd.inventoryQty[i];
      l.listC[r] = i;
    }
    ++l.listLength;
  }

  if (l.listLength > kRows) {
    // At scale 1, ten entries and scroll 1 give 116 * 1 / 4 = 29; the largest scroll, 4, gives
    // 116.
    const int travel = static_cast<int>(116.0f * m_Scale[3]) * scroll / (l.listLength - kRows);
    p.Button(l, 12, pages::CELL_NORMAL, 250, travel);
    p.Button(l, 10, pages::CELL_NORMAL);
    p.Button(l, 11, pages::CELL_NORMAL);
  }

  const int sel = SelectedRow(l);
  const bool selValid = RowIndex(sel) && l.listA[sel] > 0 && l.listB[sel] > 0;
  if (selValid) {
    p.Box(314, 100 + 26 * sel, 265, 20, 0.2f, D3DCOLOR_ARGB(150, 155, 150, 250));
    LoadItemIcon(l.listA[sel]);
    p.Icon(RECT{128, 70, 262, 190});
  }
  const int hov = HoveredRow(l);
  if (RowIndex(hov) && l.listA[hov] > 0) p.Box(314, 100 + 26 * hov, 265, 20, 0.2f, D3DCOLOR_ARGB(100, 200, 200, 150));

  const int size = p.Font(1);
  for (int r = 0; r < kRows; ++r) {
    const ITEM_DATA* item = pages::ItemAt(gd, l.listA[r]);
    if (!item || l.listB[r] <= 0) continue;
    const DWORD c = Usable(*item, category) ? D3DCOLOR_ARGB(235, 245, 245, 245) : D3DCOLOR_ARGB(235, 210, 210, 210);
    const DWORD c2 = D3DCOLOR_ARGB(230, 10, 10, 10);
    // The name ends before the quantity's column.
    p.TextIn(textplaces::kItemsName, 101 + 26 * r, Painter::Field(item->name), c, c2);
    p.Text(549, 101 + 26 * r, pages::Num("%d", l.listB[r]), size, c, c2, pages::kShadow);
  }
  if (selValid) {
    // The direct index is possible because rows receive only ids for which ItemAt returned a
    // record, and selValid rules out an empty row.
    p.Description(textplaces::kItemsDescription, Painter::Field(gd.items[l.listA[sel]].description), 229, 247,
                  D3DCOLOR_ARGB(240, 250, 250, 200), D3DCOLOR_ARGB(220, 5, 5, 5));
  }

  // The member choice has answered: the item is used.
  if (gd.choiceKind == 2 && gd.choiceAnswer > 0) {
    if (gd.choiceAnswer == 1 && selValid && gd.party) {
      const int s = l.listC[sel];
      // The item is read again from its inventory slot, the same slot whose quantity is reduced
      // below.
      const ITEM_DATA* item = s >= 0 && s < kInventorySlots ? pages::ItemAt(gd, gd.inventoryIds[s]) : nullptr;
      if (item && gd.inventoryQty[s] > 0) {
        // Selection 4 stands for the whole party, 0 to 3 for a single slot.
        const bool all = gd.choiceSelection == 4;
        for (int slot = 0; slot < 4; ++slot) {
          // Slots without a member are passed over, also when the whole party is chosen.
          if (gd.partyIds[slot] == 0 || (!all && gd.choiceSelection != slot)) continue;
          ApplyItem(gd.party[PartyFormIndex(gd, static_cast<uint32_t>(slot))], *item, all);
        }
        // One unit is used; the last one empties the slot.
        if (gd.inventoryQty[s] <= 1) {
          // Id and quantity are cleared together. The recount is made only here, because a slot
          // that still holds units stays occupied.
          gd.inventoryQty[s] = 0;
          gd.inventoryIds[s] = 0;
          RecountInventory(gd);
        } else {
          --gd.inventoryQty[s];
        }
      }
    }
    // Any positive answer ends the question, so a refused or completed use is not handled again on
    // the next draw.
    gd.choiceKind = gd.choiceAnswer = gd.choiceSelection = 0;
  }
}

void GameView::HoverItemsPage() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  const int b = gd.hoverButton;
  if (b >= 27 && b <= 32) {
    HoveredRow(l) = b - 27;
  } else if (b >= 0 && b <= 12) {
    Painter(*this).Button(l, b, pages::CELL_HOVER);
  }
}

void GameView::ClickItemsPage() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  const int b = gd.hoverButton;
  bool sort = false;
  if (b >= 5 && b <= 8) {
    l.selected = b - 5;
    Scroll(l) = 0;
    SelectedRow(l) = 0;
  } else if (b == 9) {
    // Only noted here; the sorting runs at the end, after the scroll limit, sound and pressed
    // button.
    sort = true;
  } else if (b == 10) {
    --Scroll(l);
  } else if (b == 11) {
    ++Scroll(l);
  } else if (b >= 27 && b <= 32) {
    const int r = b - 27;
    if (r != SelectedRow(l)) {
      SelectedRow(l) = r;
    } else {
      const ITEM_DATA* item = pages::ItemAt(gd, l.listA[r]);
      // A second click on the selected row opens the choice only for a filled row with a usable
      // item.
      if (item && l.listB[r] > 0 && Usable(*item, l.selected)) {
        const POINT c = GetCursorPoint();
        gd.choiceKind = 2;
        gd.choiceAnswer = 0;
        // Items with targets 1 start on the whole party, the others on the first member.
        gd.choiceSelection = item->targets == 1 ? 4 : 0;
        gd.choicePos[0] = c.x;
        gd.choicePos[1] = c.y;
      }
    }
  }
  // The limit uses listLength from the last draw: 10 entries allow scroll 0 to 4, and 6 or fewer
  // only 0.
  Scroll(l) = std::max(std::min(Scroll(l), l.listLength - kRows), 0);
  if ((b >= 5 && b <= 11) || (b >= 27 && b <= 32)) PlaySound("ok.mp3", false);
  if (b <= 12) Painter(*this).Button(l, b, pages::CELL_PRESSED);
  if (sort && gd.inventoryIds && gd.inventoryQty) {
    // Merging comes first, so that slots it empties can be closed up by the compacting. Scroll and
    // row are then reset, since items may have moved.
    MergeItemStacks(gd);
    CompactInventory(gd);
    Scroll(l) = 0;
    SelectedRow(l) = 0;
  }
}
