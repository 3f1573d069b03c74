// The status page: one party member's portrait, values, attack, defence, speed and equipment.
#include "battle/battle_stats.h"
#include "data/party.h"
#include "screens/menu_page_draw.h"
#include "screens/screens.h"

using pages::Painter;

namespace {

constexpr int kLayout = 4;
// The plain frame drawn where a portrait's picture does not load.
constexpr DWORD kMissingPortraitFill = D3DCOLOR_ARGB(255, 28, 30, 40);
constexpr DWORD kMissingPortraitEdge = D3DCOLOR_ARGB(255, 150, 150, 165);

int ShownSlot(const UI_LAYOUT& l) { return l.selected >= 0 && l.selected < 4 ? l.selected : 0; }

}  // namespace

void GameView::DrawStatusPage() {
  if (!m_GameData || !m_GameData->party || !m_GameData->items) return;
  GAME_DATA& gd = *m_GameData;
  const UI_LAYOUT& l = gd.layouts[kLayout];
  Painter p(*this);
  const int slot = ShownSlot(l);

  // The member's portrait, from the picture the level-up panel shows the member with too (the
  // second member's is in "UI-E02.dds": "UI-J.dds" holds the shop's and the save screen's
  // pieces). A picture that does not load leaves a plain frame in its place.
  struct PORTRAIT {
    int texture;
    RECT texels;
    int width;
  };
  static const PORTRAIT kPortraits[4] = {{7, {0, 0, 256, 356}, 256},
                                         {20, {0, 0, 313, 356}, 313},
                                         {8, {0, 0, 256, 356}, 256},
                                         {8, {256, 0, 512, 356}, 256}};
  const PORTRAIT& portrait = kPortraits[slot];
  const RECT place{0, 100, portrait.width, 456};
  if (GetUiTexture(portrait.texture) >= 0) {
    p.Texels(portrait.texture, portrait.texels, place, 255);
  } else {
    // A light edge two pixels wide around a dark face.
    const RECT r = p.Rect(place.left, place.top, place.right, place.bottom);
    const int w = r.right - r.left, h = r.bottom - r.top;
    m_Engine.RenderFullColor(r.left, r.top, w, h, 0.9f, kMissingPortraitEdge);
    m_Engine.RenderFullColor(r.left + 2, r.top + 2, w - 4, h - 4, 0.9f, kMissingPortraitFill);
  }

  // The page's own buttons (the decoration at 12 is not drawn), then the shown member's tab.
  for (int b = 5; b <= 15; ++b)
    if (b != 12) p.Button(l, b, pages::CELL_NORMAL);
  p.Button(l, 5 + slot, pages::CELL_PRESSED, 255);

  // The values of the member's current form; attack and defence are written back every frame.
  CHAR_DATA& r = gd.party[PartyFormIndex(gd, static_cast<uint32_t>(slot))];
  const int id = pages::SlotCharacterId(slot);
  r.maxAttack = GetAttack(gd, id);
  r.maxDefence = GetDefence(gd, id);
  const int speed = GetSpeed(gd, id);
  const int size = p.Font(0);
  const DWORD c = D3DCOLOR_ARGB(250, 255, 255, 255), c2 = D3DCOLOR_ARGB(220, 50, 50, 50);
  using pages::Num;
  const char* pair = pages::PairFormat();
  p.Text(37, 333, Num("%d", r.level), size, c, c2, pages::kOutline);
  p.Text(35, 351, Num(pair, r.hp, r.maxHp), size, c, c2, pages::kOutline);
  p.Text(35, 369, Num(pair, r.mp, r.maxMp), size, c, c2, pages::kOutline);
  p.Text(35, 387, Num(pair, r.statC, r.maxStatC), size, c, c2, pages::kOutline);
  p.Text(154, 333, Num("%d", r.strength), size, c, c2, pages::kOutline);
  p.Text(154, 351, Num("%d", r.statE), size, c, c2, pages::kOutline);
  p.Text(154, 369, Num("%d", r.statG), size, c, c2, pages::kOutline);
  p.Text(164, 387, Num("%d", speed), size, c, c2, pages::kOutline);
  p.Text(238, 333, Num("%d", r.maxAttack), size, c, c2, pages::kOutline);
  p.Text(238, 351, Num("%d", r.maxDefence), size, c, c2, pages::kOutline);
  p.Text(92, 412, Num("%d", r.exp), size, c, c2, pages::kOutline);
  p.Text(92, 430, Num("%d", r.nextExp), size, c, c2, pages::kOutline);

  // The equipment of the record numbered like the slot; an empty (or unknown) piece shows item 0.
  CHAR_DATA& own = gd.party[slot];
  for (int k = 0; k < 6; ++k) {
    const ITEM_DATA* item = pages::ItemAt(gd, pages::EquipSlot(own, k));
    if (!item) item = &gd.items[0];
    p.TextIn(textplaces::kStatusWorn, 296 + 25 * k, Painter::Field(item->name), D3DCOLOR_ARGB(220, 255, 255, 255), c2);
  }
}

void GameView::HoverStatusPage() {
  if (!m_GameData) return;
  Painter(*this).Button(m_GameData->layouts[kLayout], m_GameData->hoverButton, pages::CELL_HOVER);
}

void GameView::ClickStatusPage() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  const int b = gd.hoverButton;
  if (b >= 5 && b <= 8) gd.layouts[kLayout].selected = b - 5;
  Painter(*this).Button(gd.layouts[kLayout], b, pages::CELL_PRESSED);
}
