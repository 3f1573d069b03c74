// The battle frame: until it is in, a battle frame does nothing.
#include "runtime/game_view.h"

void GameView::RunBattleFrame() {}
