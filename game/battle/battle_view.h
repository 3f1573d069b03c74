// Shared pieces of the battle's drawing and its 2-D layer: the layout arithmetic of the status
// panels, the name plates, the level-up caps, and the pass object the HUD, the command bar and
// the end panels draw through.
//
// 2-D positions are given in the 640 x 480 design space and scaled to the display: a design x is
// multiplied by width / 640, a design y by height / 480, each product truncated on its own.
#pragma once
#include <cstdint>
#include <string>

#include "battle/battle_state.h"
#include "runtime/game_view.h"
#include "screens/text_places.h"

namespace battle_view {

// The fade levels of the party panels: nothing (shown false) while the clock is at 90 or below;
// from 91 f = (min(clock, 140) - 90) * 255 / 50 and the three levels min(f, 100), min(f, 250),
// min(f, 254).
struct PanelFade {
  bool shown;
  int f;
  uint8_t band, bars, frame;
};
PanelFade PartyPanelFade(int32_t battleCounter);

// A bar's length: value * length / maximum in integers, 0 for a maximum of 0 or below and for a
// negative value.
int BarLength(int64_t value, int length, int64_t maximum);
// The turn gauge bar: (gauge * 100 / threshold) * length / 100, 0 for a threshold of 0.
int GaugeLength(int gauge, int threshold, int length);

// The layout 11 button that carries an enemy's name plate, by its character id.
int EnemyPlateButton(int enemyId);

// Design x of the n-th present party panel's bars (70 + 159 n) and of its frame (3 + 160 n).
inline int PartyBarX(int n) { return 70 + 159 * n; }
inline int PartyFrameX(int n) { return 3 + 160 * n; }
// Design line of the n-th present enemy's bars (28 + 27 n).
inline int EnemyLineY(int n) { return 28 + 27 * n; }

// The member's current value of a cost kind: 1 hp, 2 mp, 3 sp, any other ap.
int32_t& CostPool(GAME_DATA& gd, int slot, int costKind);
// True when a magic of the cost kind can be chosen with the member's values: kinds 1-4 only.
bool CanChooseMagic(GAME_DATA& gd, int slot, int costKind, int cost);

// The panel's names of the party slots (BIG5).
const std::string& SlotName(int slot);
// A UTF-8 literal in BIG5 bytes.
std::string Big5(const char* utf8);

// Draw helpers over one pass of the 2-D layer; everything goes through GameView::EmitBattleDraw.
class HudPass {
 public:
  explicit HudPass(GameView& view);
  GameView& v;
  GAME_DATA& gd;
  QUORVEX& e;
  const int width, height;
  const float sx, sy;
  POINT cursor;

  int X(int designX) const { return static_cast<int>(designX * sx); }
  int Y(int designY) const { return static_cast<int>(designY * sy); }
  RECT Rect(int l, int t, int r, int b) const { return RECT{X(l), Y(t), X(r), Y(b)}; }
  static bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  }
  // A texel rectangle of a UI texture into a display rectangle.
  void Image(int uiTexture, RECT dst, RECT src, float depth, uint8_t level, bool blend);
  // A button of a layout at its screen rectangle with the given source.
  void Button(const UI_BUTTON& b, RECT src, float depth, uint8_t level, bool blend);
  void Fill(int x, int y, int w, int h, float depth, DWORD color);
  void Outline(int x, int y, int w, int h, float depth, DWORD color);
  void Text(int x, int y, const std::string& text, int size, DWORD color, DWORD color2, uint8_t style);
  // Text from x to the pixel `right`, its outline or shadow included: cut with the mark "…" where
  // it is longer.
  void TextIn(int x, int right, int y, const std::string& text, int size, DWORD color, DWORD color2, uint8_t style);
  // Text in one of the places of text_places.h, at its glyph size and in its style.
  void TextIn(const textplaces::Column& column, int y, const std::string& text, DWORD color, DWORD color2);
  // A camera-facing quad of a UI texture at a world point.
  void Face(int uiTexture, D3DXVECTOR3 point, float size, DWORD color);

  UI_LAYOUT& Layout(int l) { return gd.layouts[l]; }
  // Button b of layout l, null when the layout has no such button.
  UI_BUTTON* ButtonAt(int l, int b);

  // A click: the left button, or the pad's confirm button while the mouse is not locked.
  bool Click() const;
  // A click on an end panel (named by its phase; a panel that a click closed is followed by one
  // shown anew): either mouse button or either pad button, once the panel is on the screen. Each
  // counts by when it was pressed (a mouse press by its message's time, a pad button by the loop
  // pass that first read it down): one pressed before the panel showed, or within
  // GameView::kEndPanelUnseenMs after, does not count, however long it is held.
  bool PanelClick(uint32_t panel) const;
  // A cancel: the right button, or the pad's cancel button while the mouse is not locked.
  bool Cancel() const;
  // The pad drives the command bar in this frame.
  bool PadMode() const;
};

// Steps of DrawBattleHud that live in their own files.
void RunCommandInput(HudPass& p);
void RunCancel(HudPass& p);
void RunEndPanels(HudPass& p);

// The world position of a standing spot: the translation of a scene child's key matrix,
// the key taken modulo the model's key count. (0, 0, 0) without a scene or with a bad child.
D3DXVECTOR3 SpotPosition(QUORVEX& e, QUORVEXOBJ_V20* scene, int child, int key);
// The scene key: the clock modulo the scene model's key count (0 without a scene).
int SceneKey(const GAME_DATA& gd, const QUORVEXOBJ_V20* scene);

}  // namespace battle_view
