// The parts of the frame that the screens, the event runtime, the world movers and battle fill.
// Each is called from its place in the frame; until its part of the program is in, it does
// nothing (and the queries answer "nothing there"). A part that arrives replaces its functions
// here with its own file.
#include "runtime/game_view.h"

// Screens.
void GameView::DrawMenuScreen() {}
void GameView::HandleScreenClick() {}
void GameView::RenderTitleFrame() {}
void GameView::EnterTitleScreen() {}

// Battle.
void GameView::RunBattleFrame() {}

// The shop screen: until it is in, a shop closes at once.
int GameView::RunShopScreen(int) { return 0; }


// Editor: AVI capture.
void GameView::StopAviCapture() {}
void GameView::CaptureAviFrame() {}
