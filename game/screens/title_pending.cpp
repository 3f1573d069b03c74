// The title scene: until it is in, there is nothing to enter or draw.
#include "runtime/game_view.h"

void GameView::RenderTitleFrame() {}
void GameView::EnterTitleScreen() {}
