// Editor: AVI capture. Until it is in, there is nothing to write or stop.
#include "runtime/game_view.h"

void GameView::StopAviCapture() {}
void GameView::CaptureAviFrame() {}
