// Battle drawing: until it is in, combatants, effects and the HUD draw nothing.
#include "runtime/game_view.h"

void GameView::RenderCombatants(QUORVEXOBJ_V20*) {}
void GameView::RenderBattleEffects() {}
bool GameView::RenderTrail(D3DXVECTOR3, D3DXVECTOR3, float) { return true; }
void GameView::DrawBattleHud() {}
