// The shop: until it is in, a shop closes at once.
#include "runtime/game_view.h"

int GameView::RunShopScreen(int) { return 0; }
