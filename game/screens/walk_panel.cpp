// The walking panel in the top right corner of the map: the frame picture, the minimap inside
// it, the big map, and the clicks on its five hot spots (menu, leave, big map, zoom out, zoom in).
// The panel is laid out in 800 x 600 units measured from the right edge of the display.
#include <cstdio>

#include "data/save_game.h"
#include "runtime/game_view.h"
#include "screens/screens.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {

constexpr uint32_t kLeftBit = 0x100;
constexpr uint32_t kRequestZoomIn = 24;
constexpr uint32_t kRequestZoomOut = 25;

// The pressed picture of each hot spot: its place (a from the right edge, b from the top), its
// size, and its texels in "main.dds".
struct PRESSED {
  int a, b, w, h;
  RECT texels;
};
const PRESSED kPressed[5] = {{144, 108, 12, 12, {170, 243, 182, 255}},
                             {46, 89, 18, 16, {186, 238, 204, 254}},
                             {75, 158, 8, 8, {204, 246, 212, 254}},
                             {75, 207, 16, 15, {218, 240, 234, 255}},
                             {49, 196, 15, 15, {235, 240, 250, 255}}};

}  // namespace

void GameView::DrawWalkPanel() {
  QUORVEX& e = m_Engine;
  const int w = m_SetGame.width, h = m_SetGame.height;
  const float sx = m_Scale[0], sy = m_Scale[1];
  auto tx = [sx](int v) { return static_cast<int>(static_cast<float>(v) * sx); };
  auto ty = [sy](int v) { return static_cast<int>(static_cast<float>(v) * sy); };
  e.Render2D(GetUiTexture(0), RECT{w - tx(154), 0, w, ty(256)}, RECT{0, 0, 154, 256}, 0.9f, 250, true);
  if (e.m_MinMapTexture) {
    const RECT all{0, 0, e.m_MinMapWidth, e.m_MinMapHeight};
    const int left = w - tx(126), top = ty(71);
    e.Render2D(e.m_MinMapTexture, RECT{left, top, left + tx(87), top + ty(88)}, all, 0.8f, 255);
    if (m_GameData->bigMapShown) e.Render2D(e.m_MinMapTexture, RECT{20, 20, w - tx(140), h - 20}, all, 0.8f, 210);
  }
}

void GameView::ClickWalkPanel() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  DrawFrameBox();
  // Only the left button acts here; the pad opens the menu with its cancel button instead.
  if (!(gd.inputFlags & kLeftBit)) return;
  const int spot = gd.hoverButton;
  if (spot < 0 || spot > 4) return;
  gd.hintListShown = 0;
  // A press acts once.
  const bool acts = TakeLeftClick(false);
  switch (acts ? spot : -1) {
    case 0: {
      // The menu: the picture a save from this visit keeps, then the status screen, fresh.
      TakeSavePicture();
      gd.screen = SCREEN_STATUS;
      gd.inputFlags = 0;
      ClearMenuLayouts();
      ResetInteraction();
      break;
    }
    case 1:
      ResetInteraction();
      if (gd.choiceKind == 0) {
        gd.choiceKind = kChoiceLeave;
        gd.choiceAnswer = 0;
        gd.choiceSelection = 0;
        gd.choicePos[0] = m_SetGame.width - 160;
        gd.choicePos[1] = GetCursorPoint().y;
      }
      break;
    case 2:
      gd.bigMapShown = gd.bigMapShown == 0 ? 1 : 0;
      qv::BusyWait(200);
      break;
    case 3:
    case 4:
      if (gd.inputMode != MODE_EVENT) {
        gd.inputMode = MODE_REQUEST;
        gd.inputCode = spot == 3 ? kRequestZoomOut : kRequestZoomIn;
      }
      break;
    default: break;
  }
  const PRESSED& p = kPressed[spot];
  const int w = m_SetGame.width;
  const int left = w - static_cast<int>(static_cast<float>(p.a) * m_Scale[0]);
  const int top = static_cast<int>(static_cast<float>(p.b) * m_Scale[1]);
  const RECT dst{left, top, left + static_cast<int>(static_cast<float>(p.w) * m_Scale[0]),
                 top + static_cast<int>(static_cast<float>(p.h) * m_Scale[1])};
  e.Render2D(GetUiTexture(0), dst, p.texels, 0.9f, 250, true);
}
