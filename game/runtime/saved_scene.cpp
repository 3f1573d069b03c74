// A loaded save continues in its own scene: the scene is entered afresh at its first BOX, whatever
// scene was shown before.
#include "runtime/game_view.h"

void GameView::EnterSavedScene(int scene) { SwitchScene(scene, 0, 0, 1); }
