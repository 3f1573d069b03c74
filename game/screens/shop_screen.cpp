// The shop: buying from one of the shops and selling from the inventory. Each row carries a basket
// quantity set with minus and plus; one confirm buys or sells the whole basket. While buying, the
// selected piece is compared with what the first three members wear.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/party.h"
#include "screens/menu_page_draw.h"
#include "screens/screens.h"
#include "screens/text_fit.h"
#include "win32/clock.h"
#include "win32/text.h"

using pages::Painter;

namespace {

constexpr int kLayout = 10;
constexpr int kRows = 6;
constexpr int kSellEntries = 100;

int& Scroll(UI_LAYOUT& l) { return l.layoutState[0]; }
int& SelectedRow(UI_LAYOUT& l) { return l.layoutState[1]; }
int& HoveredRow(UI_LAYOUT& l) { return l.layoutState[2]; }

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

const RECT kMinus{280, 85, 290, 96}, kMinusPressed{353, 85, 363, 96};
const RECT kPlus{317, 85, 327, 96}, kPlusPressed{390, 85, 400, 96};
const RECT kUpArrow{467, 110, 475, 126}, kDownArrow{482, 110, 490, 126};
// Where the shop says it refused a plus: after the basket's total, before the confirm button.
constexpr int kRefusalX = 330;

void ClearBasket(UI_LAYOUT& l) {
  std::memset(l.listA, 0, sizeof l.listA);
  std::memset(l.listB, 0, sizeof l.listB);
  std::memset(l.listC, 0, sizeof l.listC);
}

// The stock entry at a list index (0 outside the stock or for an unknown item).
int StockAt(const SHOP_DATA& shop, int i) {
  if (i < 0 || i >= kShopStock) return 0;
  const int id = shop.stock[i];
  return id > 0 && id < kItemCount ? id : 0;
}

// The item an inventory slot offers for sale (0 when it holds none).
int SellableAt(const GAME_DATA& gd, int i) {
  if (i < 0 || i >= kInventorySlots) return 0;
  const int id = gd.inventoryIds[i];
  return id > 0 && id < kItemCount && gd.inventoryQty[i] > 0 ? id : 0;
}

int64_t BasketTotal(const GAME_DATA& gd, const UI_LAYOUT& l) {
  int64_t total = 0;
  for (int i = 0; i < std::min(l.listLength, kSellEntries); ++i) {
    const ITEM_DATA* item = pages::ItemAt(gd, l.listA[i]);
    if (!item) continue;
    const int64_t product = int64_t{item->price} * l.listB[i];
    if (product > 0) total += product;
  }
  return total;
}

}  // namespace

SHOP_PAD_ORDER ShopPadOrder(const bool rowFilled[6], int listLength) {
  SHOP_PAD_ORDER o{};
  auto push = [&](int b) { o.buttons[o.count++] = b; };
  push(0);
  push(1);
  push(2);
  for (int r = 0; r < kRows; ++r) {
    if (!rowFilled[r]) continue;
    push(13 + r);
    push(19 + r);
    push(25 + r);
    ++o.rows;
  }
  if (listLength > kRows) {
    push(7);
    push(8);
  }
  push(10);
  push(11);
  return o;
}

int ShopPadStep(int selection, int axisX, int axisY, const SHOP_PAD_ORDER& o) {
  int s = selection;
  if (axisX < 0) s -= 1;
  if (axisX > 0) s += 1;
  if (axisY < 0) s -= (o.rows > 1 && s >= 6 && s <= 21) ? 3 : 1;
  if (axisY > 0) s += (o.rows > 1 && s >= 3 && s <= 3 * o.rows) ? 3 : 1;
  return std::clamp(s, 0, o.count - 1);
}

int GameView::RunShopScreen(int shopIndex) {
  if (!m_GameData || !m_GameData->items || !m_GameData->shops || !m_GameData->inventoryIds ||
      !m_GameData->inventoryQty || !m_GameData->party)
    return -1;
  GAME_DATA& gd = *m_GameData;
  if (gd.cinematicCounter != 0 || gd.battle.battleState != 0 || gd.screen == SCREEN_TITLE) return -1;
  QUORVEX& e = m_Engine;
  UI_LAYOUT& l = gd.layouts[kLayout];
  if (!l.buttons || l.buttonCount < 35) return -1;
  Painter p(*this);

  // Leaving: the layout, the icon and the pad selection are cleared.
  auto close = [&] {
    l.selected = 0;
    std::memset(l.layoutState, 0, sizeof l.layoutState);
    ClearBasket(l);
    l.listLength = 0;
    m_IconCache[0] = -1;
    if (m_IconCache[1] >= 0) {
      e.CloseTextureMenu(m_IconCache[1]);
      m_IconCache[1] = -1;
    }
    gd.padSelection = 0;
    m_ShopRefused = false;
  };
  // A shop that does not exist closes at once, so the event goes on.
  if (shopIndex < 0 || shopIndex >= kShopCount) {
    close();
    return 1;
  }
  const SHOP_DATA& shop = gd.shops[shopIndex];
  const int rate = shop.sellRate * 10;
  const POINT cursor = GetCursorPoint();
  UI_BUTTON* btn = l.buttons;

  // Party plates, packed from the top.
  int present = 0;
  for (int s = 0; s < 4; ++s) {
    if (gd.partyIds[s] == 0) {
      btn[3 + s].screenRect = btn[31 + s].screenRect = RECT{-1, -1, 0, 0};
      continue;
    }
    btn[3 + s].screenRect = p.Rect(0, 64 + 30 * present, 103, 90 + 30 * present);
    btn[31 + s].screenRect = p.Rect(103, 65 + 30 * present, 206, 91 + 30 * present);
    ++present;
  }

  p.Texels(11, RECT{0, 0, 512, 480}, RECT{0, 0, 512, 480}, 255, false);
  p.Texels(12, RECT{0, 0, 128, 480}, RECT{512, 0, 640, 480}, 255, false);

  const DWORD white = D3DCOLOR_ARGB(220, 255, 255, 255);
  p.Text(10, 462, pages::Num("G: %d", gd.money), 12, white, 0, pages::kPlain);
  {
    const SCENE_DATA* scene = SceneAt(gd, gd.curScene());
    char coordinates[64];
    const float x = m_Party[0] ? m_Party[0]->pos.x : 0.0f, z = m_Party[0] ? m_Party[0]->pos.z : 0.0f;
    std::snprintf(coordinates, sizeof coordinates, " X:%.1f Y:%.1f", static_cast<double>(x), static_cast<double>(z));
    // A long place name is cut with the mark so that the line ends inside the screen, whole.
    const std::string line = textfit::NameAndRest(e, scene ? Painter::Field(scene->name) : std::string_view(),
                                                  coordinates, 12, p.X(638) - p.X(300));
    p.Text(300, 461, line, 12, white, 0, pages::kPlain);
  }

  const bool buying = l.selected == 0;
  for (int b : {0, 1, 2, 3, 4, 5, 6, 10, 11}) p.Button(l, b, pages::CELL_NORMAL);
  p.Button(l, 12, buying ? pages::CELL_NORMAL : pages::CELL_HOVER, 255);
  if (buying)
    for (int b = 31; b <= 34; ++b) p.Button(l, b, pages::CELL_NORMAL);
  if (l.selected >= 0 && l.selected <= 2) p.Button(l, l.selected, pages::CELL_PRESSED, 255);

  // The list's length and the basket's total.
  if (buying) {
    l.listLength = 0;
    for (int i = 0; i < kShopStock; ++i) l.listLength += shop.stock[i] != 0;
  } else {
    l.listLength = kSellEntries;
  }
  int64_t total = BasketTotal(gd, l);
  if (buying) {
    p.Text(228, 328, pages::Num("- %d", static_cast<int>(std::min<int64_t>(total, INT32_MAX))), 12,
           D3DCOLOR_ARGB(230, 255, 0, 0), 0, pages::kPlain);
  } else {
    p.Text(228, 328, pages::Num("+ %d", static_cast<int>(std::min<int64_t>(total * rate / 100, INT32_MAX))), 12, white,
           0, pages::kPlain);
  }

  int& scroll = Scroll(l);
  if (l.listLength > kRows) {
    const int travel = static_cast<int>(146.0f * m_Scale[3]) * scroll / (l.listLength - kRows);
    p.Button(l, 9, pages::CELL_NORMAL, 250, travel);
    p.Button(l, 7, pages::CELL_NORMAL);
    p.Button(l, 8, pages::CELL_NORMAL);
  }

  // The list of the mode.
  auto entryAt = [&](int i) { return buying ? StockAt(shop, i) : SellableAt(gd, i); };
  auto rowBox = [&](int row, DWORD c) { p.Box(235, 142 + 26 * row, 253, 24, 0.2f, c); };
  auto smallAt = [&](int x, int y, int v, DWORD c) {
    char s[16];
    std::snprintf(s, sizeof s, "%d", v);
    e.RenderBig5(p.X(x), p.Y(y) + 2, s, 12, c, 0, pages::kPlain);
  };
  const int selRow = SelectedRow(l), hovRow = HoveredRow(l);
  if (selRow >= 0 && selRow < kRows) {
    if (const int id = entryAt(scroll + selRow)) {
      rowBox(selRow, D3DCOLOR_ARGB(150, 155, 150, 250));
      p.TextIn(textplaces::kShopDescription, 402, Painter::Field(gd.items[id].description),
               D3DCOLOR_ARGB(240, 250, 250, 200), D3DCOLOR_ARGB(220, 5, 5, 5));
      LoadItemIcon(id);
      p.Icon(RECT{31, 209, 165, 329});
    }
  }
  if (hovRow >= 0 && hovRow < kRows && entryAt(scroll + hovRow)) rowBox(hovRow, D3DCOLOR_ARGB(100, 200, 200, 150));
  for (int k = 0; k < kRows; ++k) {
    const int i = scroll + k, y = 147 + 25 * k;
    const int id = entryAt(i);
    if (!id || i >= kSellEntries) continue;
    const ITEM_DATA& item = gd.items[id];
    l.listA[i] = id;
    const DWORD text = buying ? white : D3DCOLOR_ARGB(230, 255, 255, 255);
    if (buying) {
      int owned = 0;
      for (int s = 0; s < kInventorySlots; ++s)
        if (gd.inventoryIds[s] == id) owned = static_cast<int>(std::min<int64_t>(int64_t{owned} + gd.inventoryQty[s], INT32_MAX));
      p.TextIn(textplaces::kShopName, y, Painter::Field(item.name), text, 0);
      p.Text(425, y, pages::Num("%d", item.price), 16, text, 0, pages::kPlain);
      smallAt(508, y, owned, text);
      smallAt(l.listB[i] >= 10 ? 557 : 562, y, l.listB[i], text);
    } else {
      const bool story = item.usage == 3;
      p.TextIn(textplaces::kShopName, y, Painter::Field(item.name), story ? D3DCOLOR_ARGB(230, 55, 55, 55) : text, 0);
      p.Text(425, y, pages::Num("%d", item.price * rate / 100), 16, text, 0, pages::kPlain);
      smallAt(508, y, gd.inventoryQty[i], text);
      smallAt(560, y, l.listB[i], text);
      if (story) continue;
    }
    e.Render2D(GetUiTexture(12), btn[19 + k].screenRect, kMinus, 0.9f, 255, true);
    e.Render2D(GetUiTexture(12), btn[25 + k].screenRect, kPlus, 0.9f, 255, true);
  }

  // While buying: the selected piece against what the first three members wear.
  if (buying && selRow >= 0 && selRow < kRows) {
    if (const int id = StockAt(shop, scroll + selRow)) {
      const ITEM_DATA& item = gd.items[id];
      for (int m = 0; m < 3 && item.category == 1; ++m) {
        if (item.itemSwitches[m] != 1 || gd.partyIds[m] == 0) continue;
        const int y = 79 + 29 * m;
        CHAR_DATA& r = gd.party[PartyFormIndex(gd, static_cast<uint32_t>(m))];
        int32_t newValues[4] = {}, oldValues[4] = {};
        if (item.equipSlot <= 5) {
          const int base = item.equipSlot == 0 ? 10 : 20;
          const ITEM_DATA* worn = pages::ItemAt(gd, pages::EquipSlot(r, item.equipSlot));
          if (!worn && item.equipSlot == 0) worn = &gd.items[0];
          for (int v = 0; v < 4; ++v) {
            newValues[v] = item.values[base + v];
            oldValues[v] = worn ? worn->values[base + v] : 0;
          }
        }
        static const int kTextX[4] = {107, 132, 156, 184}, kArrowX[4] = {121, 147, 173, 199};
        for (int v = 0; v < 4; ++v) {
          const int64_t d = int64_t{newValues[v]} - oldValues[v];
          const int shown = static_cast<int>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
          const RECT cell{kArrowX[v], y - 13, kArrowX[v] + 8, y + 3};
          if (d > 0 && newValues[v] > 0) {
            p.Texels(12, kUpArrow, cell, 250);
            p.Text(kTextX[v], y, pages::Num("%d", shown), 12, D3DCOLOR_ARGB(230, 0, 0, 255), 0, pages::kPlain);
          } else if (d < 0 && newValues[v] > 0) {
            p.Texels(12, kDownArrow, cell, 250);
            p.Text(kTextX[v], y, pages::Num("%d", shown), 12, D3DCOLOR_ARGB(230, 255, 0, 0), 0, pages::kPlain);
          } else {
            p.Text(kTextX[v], y, "0", 12, D3DCOLOR_ARGB(50, 255, 255, 255), 0, pages::kPlain);
          }
        }
      }
    }
  }

  // Pad navigation over the shown buttons.
  POINT at = cursor;
  if (gd.tickFlags[1] && e.GetJoyState()) {
    bool filled[kRows];
    for (int r = 0; r < kRows; ++r) filled[r] = scroll + r < kSellEntries && l.listA[scroll + r] > 0;
    const SHOP_PAD_ORDER order = ShopPadOrder(filled, l.listLength);
    const int old = std::clamp(gd.padSelection, 0, order.count - 1);
    int sel = ShopPadStep(gd.padSelection, e.m_JoyAxis[0], e.m_JoyAxis[1], order);
    const RECT r = btn[order.buttons[sel]].screenRect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w / 2 > 1 && h / 3 > 1) {
      at = POINT{r.left + w / 2, r.bottom - h / 3};
      SetCursorPoint(at);
    } else {
      sel = old;
    }
    gd.padSelection = sel;
    gd.hoverButton = order.buttons[sel];
  }

  // The button under the cursor. A mouse press acts once (on the tick); the list arrows and a
  // row's minus and plus go on while the button is held. The pad's confirm button acts on every
  // tick it is held.
  const bool pad = e.m_JoyButton[0] != 0;
  const bool click = (gd.inputFlags & pages::kLeftBit) || pad;
  // A row is lit only while the pointer is on it.
  bool onRow = false;
  for (int b = 0; b <= 32; ++b) {
    if (!Inside(btn[b].screenRect, at)) continue;
    if (b >= 13 && b <= 18) {
      HoveredRow(l) = b - 13;
      onRow = true;
    }
    if (!click) {
      if (b <= 2 || b == 10 || b == 11) p.Button(l, b, pages::CELL_HOVER);
      continue;
    }
    const int s = scroll;
    const bool rowButton = b >= 19 && b <= 30;
    const int row = b >= 25 ? b - 25 : b - 19;
    // Minus and plus act only on a row that shows an entry other than a story item.
    bool rowUsable = false;
    if (rowButton) {
      const int id = entryAt(s + row);
      rowUsable = id != 0 && gd.items[id].usage != 3;
    }
    bool plussed = false;
    if (gd.tickFlags[1] && (pad || TakeLeftClick(b == 7 || b == 8 || rowButton))) {
      // What the shop said of a plus it refused stands until the next action.
      m_ShopRefused = false;
      switch (b) {
        case 0:
        case 1:
          l.selected = b;
          scroll = 0;
          ClearBasket(l);
          break;
        case 2:
          close();
          return 1;
        case 7: scroll = s - 1; break;
        case 8: scroll = s + 1; break;
        case 10: {
          if (buying) {
            int64_t spent = 0;
            for (int i = 0; i < std::min(l.listLength, kShopStock); ++i) {
              const int q = l.listB[i];
              const ITEM_DATA* item = pages::ItemAt(gd, l.listA[i]);
              if (q <= 0 || !item) continue;
              // Only what finds a free slot is paid for.
              for (int slot = 0; slot < kInventorySlots; ++slot) {
                if (gd.inventoryIds[slot] != 0 || gd.inventoryQty[slot] != 0) continue;
                gd.inventoryIds[slot] = static_cast<uint16_t>(l.listA[i]);
                gd.inventoryQty[slot] = q;
                ++gd.inventoryCount;
                spent += int64_t{item->price} * q;
                break;
              }
            }
            gd.money = static_cast<int32_t>(std::max<int64_t>(int64_t{gd.money} - spent, INT32_MIN));
            ClearBasket(l);
          } else {
            const int64_t gain = BasketTotal(gd, l) * rate / 100;
            gd.money = static_cast<int32_t>(std::min<int64_t>(int64_t{gd.money} + gain, std::max(gd.money, kMoneyCap)));
            for (int i = 0; i < kInventorySlots; ++i) {
              const int q = l.listB[i];
              if (q <= 0) continue;
              gd.inventoryQty[i] -= std::min(q, gd.inventoryQty[i]);
              if (gd.inventoryQty[i] <= 0) {
                gd.inventoryQty[i] = 0;
                gd.inventoryIds[i] = 0;
              }
            }
            ClearBasket(l);
            CompactInventory(gd);
          }
          break;
        }
        case 11: ClearBasket(l); break;
        case 13: case 14: case 15: case 16: case 17: case 18: SelectedRow(l) = b - 13; break;
        default:
          if (rowButton && rowUsable && s + row < kSellEntries) {
            l.listB[s + row] += b < 25 ? -1 : 1;
            plussed = b >= 25;
          }
          break;
      }
    }
    // The bounds of the mode now in force.
    const bool nowBuying = l.selected == 0;
    if (nowBuying) {
      scroll = std::max(std::min(scroll, l.listLength - kRows), 0);
      for (int i = s; i < s + kRows && i < kSellEntries; ++i)
        if (i >= 0) l.listB[i] = std::clamp(l.listB[i], 0, 99);
      // A plus the money does not cover is taken back (a total equal to the money is allowed), and
      // the shop says why.
      if (plussed && gd.money < BasketTotal(gd, l)) {
        --l.listB[s + row];
        m_ShopRefused = true;
      }
    } else {
      scroll = std::clamp(scroll, 0, kSellEntries - kRows);
      for (int i = s; i < s + kRows && i < kSellEntries; ++i)
        if (i >= 0 && SellableAt(gd, i)) l.listB[i] = std::clamp(l.listB[i], 0, gd.inventoryQty[i]);
    }
    // The pressed look.
    if (b <= 6 || (b >= 10 && b <= 18)) {
      p.Button(l, b, pages::CELL_PRESSED);
    } else if (b <= 9) {
      if (l.listLength > kRows) p.Button(l, b, pages::CELL_PRESSED);
    } else if (rowButton) {
      e.Render2D(GetUiTexture(12), btn[b].screenRect, b < 25 ? kMinusPressed : kPlusPressed, 0.9f, 255, true);
    }
  }

  if (!onRow) HoveredRow(l) = -1;

  // A refused plus: the word stands after the basket's total.
  if (m_ShopRefused) {
    static const std::string kNoMoney = qv::Utf8ToBig5("金錢不足");
    p.Text(kRefusalX, 328, kNoMoney, 12, D3DCOLOR_ARGB(240, 255, 230, 120), D3DCOLOR_ARGB(220, 5, 5, 5), pages::kOutline);
  }

  // Cancel: a right click or the pad's cancel button.
  if ((gd.inputFlags & pages::kRightBit) || e.m_JoyButton[1]) {
    close();
    PlaySound("cancel.mp3", false);
    ReleaseUiTextures();
    if (e.m_JoyButton[1]) {
      SetCursorPoint(POINT{m_SetGame.width, m_SetGame.height});
      e.m_JoyButton[1] = 0;
      qv::BusyWait(100);
    }
    return 1;
  }
  return -1;
}
