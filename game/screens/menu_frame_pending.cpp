// The menu frame and its click dispatch: until they are in, no menu screen is drawn.
#include "runtime/game_view.h"

void GameView::DrawMenuScreen() {}
void GameView::HandleScreenClick() {}
