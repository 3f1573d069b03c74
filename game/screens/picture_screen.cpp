// The picture screen of the title menu: one full-screen picture put together from two UI
// textures, shown until the player cancels.
#include "runtime/game_view.h"
#include "screens/screens.h"

void GameView::DrawPictureScreen() {
  QUORVEX& e = m_Engine;
  e.Render2D(GetUiTexture(15), DesignRect(0, 0, 512, 480), RECT{0, 0, 512, 480}, 0.9f, 255, false);
  e.Render2D(GetUiTexture(14), DesignRect(512, 0, 640, 298), RECT{0, 0, 128, 298}, 0.9f, 255, false);
  // The lower part starts where the upper one ends.
  const int top = DesignY(298);
  const RECT lower{DesignX(512), top, DesignX(640),
                   static_cast<int>(static_cast<float>(DesignY(182)) + 298.0f * m_Scale[3])};
  e.Render2D(GetUiTexture(14), lower, RECT{128, 0, 256, 182}, 0.9f, 255, false);
  RunMenuCancel(SCREEN_PICTURES);
}
