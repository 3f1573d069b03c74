// The equipment page: one member's six equipment slots and values, the inventory pieces that fit
// the selected slot, how the selected piece would change attack, defence and speed, and the
// exchange with the inventory once the player confirmed it.
#include <algorithm>
#include <cstdint>

#include "battle/battle_stats.h"
#include "data/party.h"
#include "screens/menu_page_draw.h"
#include "screens/screens.h"

using pages::Painter;

namespace {

constexpr int kLayout = 7;
// Buttons 27 to 29 in the hover and click handlers stand for these rows, so the number and that
// range must change together.
constexpr int kRows = 3;

// The accessors hand out references into layoutState, so what a handler writes is still there at
// the next draw. Each needs an index of its own.
int& SelectedSlot(UI_LAYOUT& l) { return l.layoutState[0]; }
int& HoveredSlot(UI_LAYOUT& l) { return l.layoutState[1]; }
int& SelectedRow(UI_LAYOUT& l) { return l.layoutState[2]; }
int& HoveredRow(UI_LAYOUT& l) { return l.layoutState[3]; }
int& Scroll(UI_LAYOUT& l) { return l.layoutState[4]; }

bool RowIndex(int row) { return row >= 0 && row < kRows; }
// An out-of-range member falls back to slot 0, because the result indexes the party, the portraits
// and itemSwitches.
int MemberSlot(const UI_LAYOUT& l) { return l.selected >= 0 && l.selected < 4 ? l.selected : 0; }
int EquipIndex(int k) { return k >= 0 && k < 6 ? k : 0; }

// A missing item counts as 0, so an empty slot or row can be compared like any other piece.
int32_t Value(const ITEM_DATA* item, int entry) { return item ? item->values[entry] : 0; }

// Puts the selected piece on: from a single piece the two change places; from a stack one is taken
// and the old piece goes into the first free slot. Nothing changes when that is not possible.
void Equip(GAME_DATA& gd, CHAR_DATA& own, int k, int n, int s) {
  // The id and the inventory slot come from a list row. An empty row gives id 0 and stops here, as
  // does a slot that no longer holds that id.
  if (n <= 0 || s < 0 || s >= kInventorySlots || gd.inventoryIds[s] != n || gd.inventoryQty[s] <= 0) return;
  // This refers into the member's record, so the old id has to be copied before the new one is
  // written over it.
  uint16_t& worn = pages::EquipSlot(own, k);
  const uint16_t old = worn;
  if (gd.inventoryQty[s] <= 1) {
    worn = static_cast<uint16_t>(n);
    // The quantity is exactly 1 here and stays so; it now counts the old piece.
    gd.inventoryIds[s] = old;
    // Nothing was worn: the single piece's slot is now empty.
    if (old == 0) gd.inventoryQty[s] = 0;
    RecountInventory(gd);
    return;
  }
  // Both this test and AddItem come before the writes below, so a refusal leaves the worn id and
  // the stack untouched by this function.
  if (gd.inventoryCount >= 99) return;
  if (old != 0 && !AddItem(gd, old, 1)) return;
  worn = static_cast<uint16_t>(n);
  // The stack held at least 2 when this branch was chosen: 3 becomes 2, and the slot keeps its id.
  --gd.inventoryQty[s];
  RecountInventory(gd);
}

}  // namespace

// Besides painting, each call rebuilds the rows and listLength that the click handler relies on,
// stores attack and defence in the record, and carries out a confirmed exchange at its end.
void GameView::DrawEquipmentPage() {
  if (!m_GameData || !m_GameData->items || !m_GameData->party || !m_GameData->inventoryIds ||
      !m_GameData->inventoryQty)
    return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  Painter p(*this);
  QUORVEX& e = m_Engine;
  const int slot = MemberSlot(l);
  const int k = EquipIndex(SelectedSlot(l));

  // Portrait into the portrait area.
  static const RECT kPortraits[4] = {{0, 253, 207, 380}, {217, 253, 424, 380}, {0, 385, 207, 512}, {217, 385, 424, 512}};
  if (l.buttons && l.buttonCount > 12)
    e.Render2D(GetUiTexture(6), l.buttons[12].screenRect, kPortraits[slot], 0.9f, 255, true);

  // Buttons 9 to 11 are left out because they belong to scrolling and are drawn further down only
  // for a long list. Entry 12 just supplies the portrait's rectangle.
  for (int b = 5; b <= 20; ++b)
    if (b <= 8 || b >= 13) p.Button(l, b, pages::CELL_NORMAL);
  p.Button(l, 5 + slot, pages::CELL_PRESSED, 255);

  // The slots stand 25 units apart, so slot 2 gets its bar at 121 + 50 = 171.
  p.Box(288, 121 + 25 * SelectedSlot(l), 143, 20, 0.2f, D3DCOLOR_ARGB(150, 155, 150, 250));
  p.Box(288, 121 + 25 * HoveredSlot(l), 143, 20, 0.2f, D3DCOLOR_ARGB(100, 200, 200, 200));

  // The pieces that fit the selected slot and that this member may wear.
  const int scroll = Scroll(l);
  l.listLength = 0;
  // Cleared rows keep id 0, which the tests below take as "nothing in this row".
  for (int r = 0; r < kRows; ++r) l.listA[r] = l.listB[r] = l.listC[r] = 0;
  for (int i = 0; i < kInventorySlots; ++i) {
    const ITEM_DATA* item = pages::ItemAt(gd, gd.inventoryIds[i]);
    if (!item || gd.inventoryQty[i] <= 0 || item->itemSwitches[slot] == 0 || item->equipSlot != SelectedSlot(l)) continue;
    // Only matches inside the window get a row: with scroll 2, matches 2, 3 and 4 go to rows 0, 1
    // and 2. Counting goes on past the window, so listLength covers the whole list.
    if (scroll <= l.listLength && l.listLength < scroll + kRows) {
      const int r = l.listLength - scroll;
      l.listA[r] = gd.inventoryIds[i];
      l.listB[r] = gd.inventoryQty[i];
      // The inventory slot is kept too, since the id alone does not tell which slot the exchange
      // has to change.
      l.listC[r] = i;
    }
    ++l.listLength;
  }
  // This test also keeps the divisor below above zero.
  if (l.listLength > kRows) {
    // At scale 1 with 8 matches and scroll 2, the offset is 40 * 2 / 5 = 16; at the last scroll,
    // 5, it reaches the full 40.
    const int travel = static_cast<int>(40.0f * m_Scale[3]) * scroll / (l.listLength - kRows);
    p.Button(l, 11, pages::CELL_NORMAL, 250, travel);
    p.Button(l, 9, pages::CELL_NORMAL);
    p.Button(l, 10, pages::CELL_NORMAL);
  }

  const int sel = SelectedRow(l), hov = HoveredRow(l);
  const bool selValid = RowIndex(sel) && l.listA[sel] > 0 && l.listB[sel] > 0;
  if (selValid) {
    p.Box(384, 302 + 26 * sel, 202, 20, 0.2f, D3DCOLOR_ARGB(150, 155, 150, 250));
    LoadItemIcon(l.listA[sel]);
    p.Icon(RECT{219, 301, 353, 421});
  }
  if (RowIndex(hov) && l.listA[hov] > 0) p.Box(384, 302 + 26 * hov, 202, 20, 0.2f, D3DCOLOR_ARGB(100, 200, 200, 200));

  const int big = p.Font(1), small = p.Font(0);
  const DWORD white = D3DCOLOR_ARGB(230, 255, 255, 255), shade = D3DCOLOR_ARGB(220, 5, 5, 5);
  for (int r = 0; r < kRows; ++r) {
    const ITEM_DATA* item = pages::ItemAt(gd, l.listA[r]);
    if (!item || l.listB[r] <= 0) continue;
    // The name ends before the quantity, which stands 128 pixels right of it.
    p.TextIn(textplaces::kEquipmentName, 302 + 26 * r, Painter::Field(item->name), white, shade);
    p.TextAtPixel(p.X(390) + 128, 302 + 26 * r, pages::Num("%d", l.listB[r]), big, white, shade, pages::kShadow);
  }
  const ITEM_DATA* newItem = RowIndex(sel) ? pages::ItemAt(gd, l.listA[sel]) : nullptr;
  if (newItem) {
    p.Description(textplaces::kEquipmentDescription, Painter::Field(newItem->description), 400, 418,
                  D3DCOLOR_ARGB(240, 250, 250, 200), 0);
  }

  // The member's values.
  CHAR_DATA& r = gd.party[PartyFormIndex(gd, static_cast<uint32_t>(slot))];
  // The numbers shown come from the record PartyFormIndex picks for the slot, which need not be
  // party[slot]; the worn pieces are read from the latter further down.
  const int id = pages::SlotCharacterId(slot);
  using pages::Num;
  auto value = [&](int x, int y, int v) { p.Text(x, y, Num("%d", v), small, white, shade, pages::kPlain); };
  value(60, 250, r.level);
  value(60, 268, r.hp);
  value(118, 268, r.maxHp);
  value(60, 286, r.mp);
  value(118, 286, r.maxMp);
  value(60, 304, r.statC);
  value(118, 304, r.maxStatC);
  value(64, 327, r.maxStrength);
  value(64, 346, r.maxStatE);
  value(64, 365, r.maxStatG);
  value(64, 384, GetSpeed(gd, id));
  value(99, 413, r.exp);
  value(99, 434, r.nextExp);

  // What the member wears (the record numbered like the slot).
  CHAR_DATA& own = gd.party[slot];
  for (int j = 0; j < 6; ++j) {
    const ITEM_DATA* item = pages::ItemAt(gd, pages::EquipSlot(own, j));
    // An empty slot shows the name of item record 0, so all six lines are drawn.
    if (!item) item = &gd.items[0];
    p.TextIn(textplaces::kEquipmentWorn, 123 + 25 * j, Painter::Field(item->name), D3DCOLOR_ARGB(250, 220, 220, 255),
             shade);
  }

  // The selected piece against the one worn in the selected slot.
  const ITEM_DATA* oldItem = pages::ItemAt(gd, pages::EquipSlot(own, k));
  // Slot 0 compares entries 10, 11 and 13 of an item's values, the other slots 20, 21 and 23.
  const int base = k == 0 ? 10 : 20;
  const int32_t newValues[3] = {Value(newItem, base), Value(newItem, base + 1), Value(newItem, base + 3)};
  const int32_t oldValues[3] = {Value(oldItem, base), Value(oldItem, base + 1), Value(oldItem, base + 3)};
  // These are computed before the exchange at the end, so a newly worn piece shows in them from
  // the next draw on.
  r.maxAttack = GetAttack(gd, id);
  r.maxDefence = GetDefence(gd, id);
  r.maxStatJ = Value(oldItem, base + 2);
  static const int kRowsY[3] = {198, 217, 235};
  for (int j = 0; j < 3; ++j) {
    const int y = kRowsY[j];
    // The difference is taken in 64 bits: 2000000000 against -2000000000 gives 4000000000, which
    // is then cut to 2147483647 for printing.
    const int64_t d = int64_t{newValues[j]} - oldValues[j];
    p.Text(525, y, Num("%d", oldValues[j]), small, white, shade, pages::kPlain);
    const int shown = static_cast<int>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
    // New 12 against old 9 prints "+3", and 9 against 12 prints "-3" with the sign from the number
    // itself. A new value of 0 or less, as with no piece selected, gives the pale "+0".
    if (d > 0 && newValues[j] > 0) {
      p.Text(555, y, Num("+%d", shown), small, D3DCOLOR_ARGB(230, 255, 255, 0), shade, pages::kPlain);
    } else if (d < 0 && newValues[j] > 0) {
      p.Text(555, y, Num("%d", shown), small, D3DCOLOR_ARGB(230, 255, 0, 0), shade, pages::kPlain);
    } else {
      p.Text(555, y, "+0", small, D3DCOLOR_ARGB(120, 255, 255, 255), shade, pages::kPlain);
    }
  }
  value(157, 327, r.maxAttack);
  value(157, 346, r.maxDefence);

  // The yes/no question has answered: the piece is put on.
  if (gd.choiceKind == 1 && gd.choiceAnswer > 0) {
    // Answer 1 means yes. The row was filled earlier in this same call, so its id and slot match
    // the current inventory.
    if (gd.choiceAnswer == 1 && RowIndex(sel)) Equip(gd, own, k, l.listA[sel], l.listC[sel]);
    // Cleared after a refusal or a failed exchange as well, so one answer acts once.
    gd.choiceKind = gd.choiceAnswer = gd.choiceSelection = 0;
  }
}

// Buttons outside the slot and row ranges leave the last hovered slot and row alone, so their bars
// stay visible.
void GameView::HoverEquipmentPage() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  const int b = gd.hoverButton;
  if (b >= 21 && b <= 26) {
    HoveredSlot(l) = b - 21;
  } else if (b >= 27 && b <= 29) {
    HoveredRow(l) = b - 27;
  } else if (b >= 0 && b <= 8) {
    Painter(*this).Button(l, b, pages::CELL_HOVER);
  }
}

void GameView::ClickEquipmentPage() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  const int b = gd.hoverButton;
  if (b >= 5 && b <= 8) {
    l.selected = b - 5;
    // The rows will belong to another member, so row and scroll start over; the chosen equipment
    // slot is kept.
    SelectedRow(l) = 0;
    Scroll(l) = 0;
  } else if (b == 9) {
    --Scroll(l);
  } else if (b == 10) {
    ++Scroll(l);
  } else if (b >= 21 && b <= 26) {
    SelectedSlot(l) = b - 21;
  } else if (b >= 27 && b <= 29) {
    const int r = b - 27;
    // The first click on a row selects it, and a second one asks the question. The exchange itself
    // waits for the draw to find an answer.
    if (r == SelectedRow(l)) {
      const POINT c = GetCursorPoint();
      gd.choiceKind = 1;
      gd.choiceAnswer = 0;
      gd.choiceSelection = 0;
      gd.choicePos[0] = c.x;
      gd.choicePos[1] = c.y;
    } else {
      SelectedRow(l) = r;
    }
  }
  // The lower bound is applied last: 2 entries give an upper limit of -1, which must end as 0.
  // With 8 entries the limit is 5.
  Scroll(l) = std::max(std::min(Scroll(l), l.listLength - kRows), 0);
  if ((b >= 5 && b <= 10) || (b >= 21 && b <= 29)) PlaySound("ok.mp3", false);
  if (b <= 11) Painter(*this).Button(l, b, pages::CELL_PRESSED);
}
