/*
 * Puts the battle's part of GAME_DATA back to neutral values at the start and at the end of a
 * battle. Both resets go through ClearBattleCommandWords, because the command words live in a UI
 * layout outside the battle block, and writes to that block alone would leave them set.
 */
#include "battle/battle_state.h"

#include <cstring>

void ClearBattleCommandWords(GAME_DATA& gd) {
  UI_LAYOUT& l = BattleLayout(gd);
  l.selected = 0;
  // Some accessors share a word: RunProgress and BattleListTab are both word 2, so this clear
  // resets both.
  std::memset(l.layoutState, 0, sizeof l.layoutState);
}

void ResetBattleTurns(GAME_DATA& gd, const VEC3& cameraEye, const VEC3& cameraAt) {
  BATTLE_BLOCK& b = gd.battle;
  std::memset(b.actionState, ACT_IDLE, sizeof b.actionState);
  std::memset(b.fallCounter, 0, sizeof b.fallCounter);
  ClearBattleCommandWords(gd);
  // The lists lie outside layoutState, so the clear above leaves them.
  for (int i = 0; i < 6; ++i) BattleListIds(gd)[i] = BattleListCosts(gd)[i] = 0;
  std::memset(b.attackBuffTurns, 0, sizeof b.attackBuffTurns);
  std::memset(b.defenceBuffTurns, 0, sizeof b.defenceBuffTurns);
  std::memset(b.speedBuffTurns, 0, sizeof b.speedBuffTurns);
  std::memset(b.attackBonus, 0, sizeof b.attackBonus);
  std::memset(b.defenceBonus, 0, sizeof b.defenceBonus);
  std::memset(b.speedBonus, 0, sizeof b.speedBonus);
  b.popupKind = 0;
  b.popupValue = 0;
  b.popupPos = VEC3{0, 0, 0};
  b.popupGrow = 0;
  b.actionMagic = 0;
  b.popupOverParty = 0;
  b.cameraBlend = 0.0f;
  b.cameraFromEye = cameraEye;
  b.cameraFromAt = cameraAt;
  b.activeCombatant = 0;
  std::memset(b.levelUpFlags, 0, sizeof b.levelUpFlags);
  b.soulTarget = -1;
  b.soulProgress = 0.0f;
  b.soulFrom = VEC3{0, 0, 0};
  b.soulTo = VEC3{0, 0, 0};
}

void EndBattleState(GAME_DATA& gd) {
  BATTLE_BLOCK& b = gd.battle;
  b.battleState = BATTLE_NONE;
  b.battleScene = 0;
  b.battleTeam = 0;
  b.phaseDone = 0;
  b.battleCounter = 0;
  ClearBattleCommandWords(gd);
}
