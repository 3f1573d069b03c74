// The battle's 2-D layer: the party status panels, the enemy panels, and the order in which the
// command bar, the cancel and the end panels run within one frame.
#include <algorithm>
#include <cstdio>

#include "battle/battle_view.h"
#include "data/party.h"
#include "screens/text_fit.h"
#include "screens/text_places.h"
#include "win32/text.h"

namespace battle_view {

// Draws the battle's flat panels for one frame and runs the command, cancel and end-panel steps
// among them in a fixed order. DrawBattleHud builds one HudPass from the view and hands it to each
// step, so the steps work on the same game data, scale and cursor. The panel code turns values
// into bar lengths with small helpers, and HudPass packs each request into a BattleDraw.
// EmitBattleDraw renders that record at once and then stores it, so m_BattleDraws keeps the
// drawing order. The party step runs first and sets the frame buttons' rectangles even while the
// panels are still hidden.
PanelFade PartyPanelFade(int32_t battleCounter) {
  PanelFade out{false, 0, 0, 0, 0};
  if (battleCounter <= 90) return out;
  out.shown = true;
  // The fade climbs over 50 counts and then holds: 91 gives 5, 115 gives 127, and 140 or later
  // gives 255. Each layer stops at its own cap, so the band is already full at 110, where f is
  // 102.
  out.f = (std::min<int32_t>(battleCounter, 140) - 90) * 255 / 50;
  out.band = static_cast<uint8_t>(std::min(out.f, 100));
  out.bars = static_cast<uint8_t>(std::min(out.f, 250));
  out.frame = static_cast<uint8_t>(std::min(out.f, 254));
  return out;
}

// The 64-bit value keeps the product from overflowing before the division. The result is cut down,
// so 50 of 200 on an 85-pixel bar gives 21. There is no upper limit here: a value above the
// maximum gives more than the full length.
int BarLength(int64_t value, int length, int64_t maximum) {
  if (maximum <= 0 || value <= 0) return 0;
  return static_cast<int>(value * length / maximum);
}

// Goes through a whole percentage first, so the bar moves in steps of one percent. A gauge of 50
// against 120 is 41 percent, which on 70 pixels gives 28.
int GaugeLength(int gauge, int threshold, int length) {
  if (threshold <= 0 || gauge <= 0) return 0;
  return gauge * 100 / threshold * length / 100;
}

// Maps an enemy id to the layout button whose picture serves as its plate. The two ranges shift in
// opposite directions: 31 to 48 become 52 to 69, while 49 to 66 become 34 to 51. Some ids share a
// plate, and an unlisted id gets 34.
int EnemyPlateButton(int id) {
  switch (id) {
    case 17: return 34;
    case 20: return 73;
    case 21: return 71;
    case 22: return 70;
    case 23: return 75;
    case 24: return 76;
    case 25: return 77;
    case 26: return 78;
    case 27: return 72;
    case 28: return 74;
    case 29: return 77;
    case 210: return 75;
    default: break;
  }
  if (id >= 31 && id <= 48) return id + 21;
  if (id >= 49 && id <= 66) return id - 15;
  return 34;
}

// Returns a reference into the battle block, so writing through it changes the member's live
// value. Each kind outside 1 to 3 lands on ap, so a caller must rule out invalid kinds first, as
// CanChooseMagic does.
int32_t& CostPool(GAME_DATA& gd, int slot, int costKind) {
  BATTLE_BLOCK& b = gd.battle;
  switch (costKind) {
    case 1: return b.hp[slot];
    case 2: return b.mp[slot];
    case 3: return b.sp[slot];
    default: return b.ap[slot];
  }
}

bool CanChooseMagic(GAME_DATA& gd, int slot, int costKind, int cost) {
  if (costKind < 1 || costKind > 4) return false;
  // A spell paid with HP leaves the caster at least 1 HP: it never fells the one who casts it.
  if (costKind == 1) return CostPool(gd, slot, costKind) > cost;
  return CostPool(gd, slot, costKind) >= cost;
}

std::string Big5(const char* utf8) { return qv::Utf8ToBig5(utf8); }

// The four names are built once, on the first call, and the returned reference stays valid
// afterwards. A slot outside 0 to 3 is clamped to the nearest one.
const std::string& SlotName(int slot) {
  static const std::string names[4] = {PartySlotFixedName(0), PartySlotFixedName(1), PartySlotFixedName(2),
                                       PartySlotFixedName(3)};
  return names[std::clamp(slot, 0, 3)];
}

// Dereferences m_GameData, so it must be set before a pass is built; DrawBattleHud returns early
// when it is not.
HudPass::HudPass(GameView& view)
    : v(view),
      gd(*view.m_GameData),
      e(view.m_Engine),
      width(view.m_SetGame.width),
      height(view.m_SetGame.height),
      sx(view.m_Scale[2]),
      sy(view.m_Scale[3]),
      cursor(view.GetCursorPoint()) {}

void HudPass::Image(int uiTexture, RECT dst, RECT src, float depth, uint8_t level, bool blend) {
  GameView::BattleDraw d;
  d.kind = GameView::BattleDrawKind::kImage;
  d.texture = uiTexture;
  d.dst = dst;
  d.src = src;
  d.depth = depth;
  d.level = level;
  d.blend = blend;
  v.EmitBattleDraw(std::move(d));
}

void HudPass::Button(const UI_BUTTON& b, RECT src, float depth, uint8_t level, bool blend) {
  Image(b.texture, b.screenRect, src, depth, level, blend);
}

void HudPass::Fill(int x, int y, int w, int h, float depth, DWORD color) {
  GameView::BattleDraw d;
  d.kind = GameView::BattleDrawKind::kFill;
  d.x = x;
  d.y = y;
  d.w = w;
  d.h = h;
  d.depth = depth;
  d.color = color;
  v.EmitBattleDraw(std::move(d));
}

void HudPass::Outline(int x, int y, int w, int h, float depth, DWORD color) {
  GameView::BattleDraw d;
  d.kind = GameView::BattleDrawKind::kOutline;
  d.x = x;
  d.y = y;
  d.w = w;
  d.h = h;
  d.depth = depth;
  d.color = color;
  v.EmitBattleDraw(std::move(d));
}

// Takes the right edge, not a width; the text is fitted to right - x before it is placed.
void HudPass::TextIn(int x, int right, int y, const std::string& text, int size, DWORD color, DWORD color2,
                     uint8_t style) {
  Text(x, y, textfit::FitLine(e, text, size, right - x, style), size, color, color2, style);
}

// Only the left edge is scaled through X; width and text size come from the column helpers, which
// get the real screen width and the font sizes.
void HudPass::TextIn(const textplaces::Column& column, int y, const std::string& text, DWORD color, DWORD color2) {
  const int x = X(column.left);
  TextIn(x, x + textplaces::ColumnWidth(column, v.m_SetGame.width), y, text,
         textplaces::ColumnSize(column, v.m_FontSize), color, color2, column.style);
}

void HudPass::Text(int x, int y, const std::string& text, int size, DWORD color, DWORD color2, uint8_t style) {
  GameView::BattleDraw d;
  d.kind = GameView::BattleDrawKind::kText;
  d.x = x;
  d.y = y;
  d.text = text;
  d.size = size;
  d.color = color;
  d.color2 = color2;
  d.style = style;
  v.EmitBattleDraw(std::move(d));
}

void HudPass::Face(int uiTexture, D3DXVECTOR3 point, float size, DWORD color) {
  GameView::BattleDraw d;
  d.kind = GameView::BattleDrawKind::kFace;
  d.texture = uiTexture;
  // The slot has to be resolved here, because EmitBattleDraw looks up the texture for kImage only
  // and uses the slot of a face as it stands.
  d.slot = v.GetUiTexture(uiTexture);
  d.a = point;
  d.value = size;
  d.color = color;
  v.EmitBattleDraw(std::move(d));
}

// Checks the button index but not the layout index, which must be valid. The pointer leads into
// the layout itself, so a changed rectangle stays for later readers; null means there is no such
// button.
UI_BUTTON* HudPass::ButtonAt(int l, int b) {
  UI_LAYOUT& layout = gd.layouts[l];
  if (!layout.buttons || b < 0 || b >= layout.buttonCount) return nullptr;
  return &layout.buttons[b];
}

// The mouse lock holds back the pad button only; the mouse bit counts even while the lock is set.
bool HudPass::Click() const { return (gd.inputFlags & 0x100) != 0 || (gd.mouseLock == 0 && e.m_JoyButton[0] != 0); }

bool HudPass::PanelClick(uint32_t panel) const {
  // The first frame of a panel shows it; a click closes it only from then on, and only a press
  // made on it: one made before it was on the screen, or so soon after that no person could have
  // seen it and aimed (a click to hurry the victory on, the second press of a double click on the
  // panel before), was not made on it, however late the loop takes it.
  if (v.m_EndPanel != panel) {
    // The method is const, yet it records the new panel in the view through the reference.
    // Clearing the shown time makes the panel refuse clicks until a time has been set.
    v.m_EndPanel = panel;
    v.m_EndPanelShown = 0;
    return false;
  }
  if (v.m_EndPanelShown == 0) return false;
  auto madeOnIt = [&](uint32_t made) {
    // The signed difference keeps the comparison right when the millisecond counter wraps: with
    // the limit at 0xFFFFFFF0 and a press at 0x10, the difference is 32 and the press counts.
    return static_cast<int32_t>(made - (v.m_EndPanelShown + GameView::kEndPanelUnseenMs)) >= 0;
  };
  // Each input is held against the time of its own press, so a fresh press of one button cannot
  // validate an old press of another.
  const bool left = (gd.inputFlags & 0x100) != 0 && madeOnIt(v.m_LeftPressMade);
  const bool right = (gd.inputFlags & 0x200) != 0 && madeOnIt(v.m_RightPressMade);
  const bool confirm = e.m_JoyButton[0] != 0 && madeOnIt(v.m_PadPressMade[0]);
  const bool cancel = e.m_JoyButton[1] != 0 && madeOnIt(v.m_PadPressMade[1]);
  return left || right || confirm || cancel;
}

bool HudPass::Cancel() const { return (gd.inputFlags & 0x200) != 0 || (gd.mouseLock == 0 && e.m_JoyButton[1] != 0); }

bool HudPass::PadMode() const {
  return gd.inputMode == MODE_ACTION && gd.inputFlags == 0 && gd.inputCode == 4096 && gd.inputArg == 1024 &&
         gd.tickFlags[1] != 0;
}

D3DXVECTOR3 SpotPosition(QUORVEX& e, QUORVEXOBJ_V20* scene, int child, int key) {
  if (!scene || !scene->children || child < 0 || child >= scene->childCount) return D3DXVECTOR3(0, 0, 0);
  // A scene without keys counts as having one, which avoids a modulo by zero. Keys wrap both ways:
  // with 300 keys, 300 becomes 0 and -1 becomes 299.
  const int count = std::max(scene->keyCount, 1);
  key %= count;
  if (key < 0) key += count;
  const D3DXMATRIX m = e.GetMatrix(scene, child, key);
  return D3DXVECTOR3(m._41, m._42, m._43);
}

int SceneKey(const GAME_DATA& gd, const QUORVEXOBJ_V20* scene) {
  if (!scene || scene->keyCount <= 0) return 0;
  const int k = gd.battle.battleCounter % scene->keyCount;
  return k < 0 ? k + scene->keyCount : k;
}

namespace {

DWORD Argb(int a, int r, int g, int b) { return D3DCOLOR_ARGB(a & 255, r & 255, g & 255, b & 255); }

// Party status panels: the frames' rectangles are set every frame; the rest appears from clock 91.
void DrawPartyPanels(HudPass& p) {
  GAME_DATA& gd = p.gd;
  const BATTLE_BLOCK& b = gd.battle;
  int frameX = 3;
  for (int i = 0; i < 4; ++i) {
    UI_BUTTON* frame = p.ButtonAt(kBattleLayout, 11 + i);
    if (!frame) continue;
    if (gd.partyIds[i] != 0) {
      // Present members are packed from the left: the first frame starts at 3, the next at 163,
      // with no gap for an empty slot.
      frame->screenRect = p.Rect(frameX, 395, frameX + 155, 475);
      frameX += 160;
    } else {
      frame->screenRect = RECT{-1, -1, 0, 0};
    }
  }
  const PanelFade fade = PartyPanelFade(b.battleCounter);
  if (!fade.shown) return;
  p.Fill(0, p.height - static_cast<int>(88 * p.sy), p.width, p.height, 0.9f, Argb(fade.band, 0, 0, 0));
  // Here n counts the members present and picks the column, while i stays the party slot and picks
  // the values, frame and face. With slot 1 empty, slot 2 is drawn in column 1 with its own data.
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (gd.partyIds[i] == 0) continue;
    const int x = PartyBarX(n++);
    p.Image(18, p.Rect(x, 406, x + BarLength(b.hp[i], 85, b.maxHp[i]), 413), RECT{0, 401, 85, 408}, 0.9f, fade.bars,
            true);
    p.Image(18, p.Rect(x, 424, x + BarLength(b.mp[i], 85, b.maxMp[i]), 431), RECT{0, 410, 85, 417}, 0.9f, fade.bars,
            true);
    p.Image(18, p.Rect(x, 442, x + BarLength(b.sp[i], 85, b.maxSp[i]), 449), RECT{0, 419, 85, 426}, 0.9f, fade.bars,
            true);
    p.Image(18, p.Rect(x + 5, 466, x + 5 + GaugeLength(b.turnGauge[i], b.turnThreshold[i], 70), 471),
            RECT{0, 439, 68, 443}, 0.9f, fade.bars, true);
    p.Image(18, p.Rect(x, 456, x + BarLength(b.ap[i], 75, b.apCap[i]), 463), RECT{0, 428, 55, 438}, 0.9f, fade.bars,
            true);
    if (const UI_BUTTON* frame = p.ButtonAt(kBattleLayout, 11 + i))
      p.Button(*frame, frame->normalCell, 0.8f, fade.frame, true);
    // The face cells lie 63 apart in the texture and follow the slot, so slot 2 starts at 131.
    const int c = 5 + 63 * i;
    p.Image(18, p.Rect(x - 67, 397, x - 6, 470), RECT{c, 325, c + 61, 398}, 0.9f, fade.bars, true);
  }
  // Restarting the count puts the numbers in the same columns as the bars, and this second pass
  // draws them after all the panel images.
  n = 0;
  const DWORD colour = Argb(fade.frame, 250, 250, 250), shade = Argb(fade.frame, 50, 50, 50);
  for (int i = 0; i < 4; ++i) {
    if (gd.partyIds[i] == 0) continue;
    const int x = PartyBarX(n++);
    const int values[3] = {b.hp[i], b.mp[i], b.sp[i]};
    for (int row = 0; row < 3; ++row) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", values[row]);
      p.Text(p.X(x + 25), p.Y(396 + 18 * row), text, p.v.m_FontSize[1], colour, shade, 0);
    }
  }
}

// Enemy panels: the frames stay at their places, bars, plates and names are packed by line.
void DrawEnemyPanels(HudPass& p) {
  GAME_DATA& gd = p.gd;
  const BATTLE_BLOCK& b = gd.battle;
  int n = 0;
  for (int k = 0; k < 3; ++k) {
    const int id = b.enemyIds[k];
    if (id == 0) continue;
    const int c = kFirstEnemy + k;
    const int y = EnemyLineY(n++);
    if (const UI_BUTTON* frame = p.ButtonAt(kBattleLayout, 31 + k))
      p.Button(*frame, frame->normalCell, 0.9f, 250, true);
    p.Image(18, p.Rect(57, y - 10, 57 + BarLength(b.hp[c], 65, b.maxHp[c]), y - 7), RECT{0, 445, 65, 448}, 1.0f, 255,
            false);
    p.Image(18, p.Rect(0, y - 3, GaugeLength(b.turnGauge[c], b.turnThreshold[c], 112), y), RECT{0, 450, 112, 453}, 1.0f,
            255, false);
    if (const UI_BUTTON* plate = p.ButtonAt(kBattleLayout, EnemyPlateButton(id))) {
      p.Image(plate->texture, p.Rect(7, y - 21, 55, y - 7), plate->normalCell, 0.9f, 250, true);
    }
    // The id indexes the character table, so one beyond it gets no name.
    if (id < kCharacterCount) {
      // The name stands inside the enemy's frame; a longer one ends in the mark "…".
      p.TextIn(textplaces::kEnemyName, p.Y(y - 25), std::string(RecordText(gd.characters[id].name)),
               Argb(250, 240, 240, 240), Argb(220, 5, 5, 5));
    }
  }
}

}  // namespace
}  // namespace battle_view

// Takes the record by value because it may fill in the slot before storing it. The move into the
// list must stay last, since the cases above it still read the record.
void GameView::EmitBattleDraw(BattleDraw d) {
  QUORVEX& e = m_Engine;
  switch (d.kind) {
    case BattleDrawKind::kImage:
      d.slot = GetUiTexture(d.texture);
      e.Render2D(d.slot, d.dst, d.src, d.depth, d.level, d.blend);
      break;
    case BattleDrawKind::kFill:
      e.RenderFullColor(d.x, d.y, d.w, d.h, d.depth, d.color);
      break;
    case BattleDrawKind::kOutline:
      e.RenderLine(d.x, d.y, d.w, d.h, d.depth, d.color);
      break;
    case BattleDrawKind::kText:
      e.RenderBig5(d.x, d.y, d.text.data(), d.size, d.color, d.color2, d.style);
      break;
    case BattleDrawKind::kFace:
      e.RenderFace(d.slot, d.a, d.value, 0.0f, d.color);
      break;
    case BattleDrawKind::kShadow:
      e.RenderFaceShadow(d.slot, d.a, d.value);
      break;
    case BattleDrawKind::kMan:
      e.RenderMan(d.actor, d.style, 0);
      break;
    case BattleDrawKind::kManAlpha:
      e.RenderManAlpha(d.actor, d.value);
      break;
    case BattleDrawKind::kObj:
      e.RenderObj(d.model, d.m1, 0.0f, 0, 0);
      break;
    case BattleDrawKind::kMagic:
      e.RenderMagic(d.actor, d.a, d.b, d.flag);
      break;
    case BattleDrawKind::kLevin:
      e.MarkLevin(d.actor, d.a, d.b, d.flag);
      break;
    case BattleDrawKind::kText3D:
      e.RenderBig5(d.a, d.text.data(), d.value, d.color);
      break;
    case BattleDrawKind::kAlphaFace:
      e.RenderAlphaFace(d.m1, d.m2, d.a, d.b, d.color, d.color2);
      break;
  }
  m_BattleDraws.push_back(std::move(d));
}

void GameView::DrawBattleHud() {
  // Cleared before the data check, so a frame without game data leaves an empty list and not the
  // previous frame's draws.
  m_BattleDraws.clear();
  if (!m_GameData) return;
  battle_view::HudPass p(*this);
  battle_view::DrawPartyPanels(p);
  battle_view::RunCommandInput(p);
  battle_view::RunCancel(p);
  // The phase is read after the command and cancel steps, so a change they make to it already
  // counts in this frame.
  if (p.gd.battle.battlePhase <= 10) battle_view::DrawEnemyPanels(p);
  battle_view::RunEndPanels(p);
}
