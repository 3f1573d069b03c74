// The battle's state between frames: the enumerations of the battle block of GAME_DATA, the
// command words the battle keeps in UI layout 11, and the resets at the start and the end of a
// battle.
//
// Combatant index: 0..2 the party slots, 3 the companion, 4..6 the enemies 0..2.
// `activeCombatant`: 0 nobody, slot + 1 (1..4) for a party member, enemy + 5 (5..7) for an enemy.
#pragma once
#include <cstdint>

#include "data/game_data.h"

enum BATTLE_STATE : int32_t {
  BATTLE_NONE = 0,
  BATTLE_REQUESTED = 1,
  BATTLE_INTRO = 2,
  BATTLE_FIGHT = 3,
};

enum BATTLE_PHASE : int32_t {
  PHASE_FIGHT = 0,
  PHASE_ENEMIES_FALL = 11,
  PHASE_VICTORY = 13,
  PHASE_PARTY_FALL = 14,
  PHASE_DEFEAT = 16,
  PHASE_ESCAPED = 20,
  PHASE_LEVEL_UP = 21,
  PHASE_LEVEL_UP_DONE = 23,
};

enum ACTION_STATE : uint8_t {
  ACT_IDLE = 0,
  ACT_CHOOSE = 1,
  ACT_ORDERED = 2,
  ACT_RUN_IN = 3,
  ACT_STRIKE = 4,
  ACT_REACT = 5,
  ACT_RUN_BACK = 6,
  ACT_CAST = 7,
  ACT_EFFECT = 8,
  ACT_EFFECT_END = 9,
  ACT_ITEM = 10,
  ACT_ITEM_EFFECT = 11,
  ACT_ITEM_END = 12,
  ACT_HIT = 13,
  ACT_DOWN = 16,
  ACT_VICTORY = 17,
};

enum BATTLE_COMMAND : int32_t {
  BC_ATTACK = 1,
  BC_MAGIC = 2,
  BC_COMPANION = 3,
  BC_ITEM = 4,
  BC_SPECIAL = 5,
  BC_PASS = 6,
  BC_HERO_FORM = 7,
  BC_ESCAPE = 8,
};

// Whether the last battle ended with every enemy down: the fall (11), the results (13) and the
// level-ups that follow them (21 to 23). A won battle ends in 13 or 23 and keeps that phase until
// the next battle, so an event's branch after it reads one of these.
inline bool BattleWon(int32_t phase) {
  return phase == PHASE_ENEMIES_FALL || phase == PHASE_VICTORY || (phase >= PHASE_LEVEL_UP && phase <= PHASE_LEVEL_UP_DONE);
}

constexpr int kCombatants = 7;
constexpr int kFirstEnemy = 4;
constexpr int kBattleLayout = 11;
constexpr int32_t kBattleClockEnd = 299;

// The command block: the words of UI layout 11 under the battle's names.
inline UI_LAYOUT& BattleLayout(GAME_DATA& gd) { return gd.layouts[kBattleLayout]; }
inline int32_t& BattleCommand(GAME_DATA& gd) { return BattleLayout(gd).selected; }
inline int32_t& BattleHoverTarget(GAME_DATA& gd) { return BattleLayout(gd).layoutState[0]; }
inline int32_t& BattleTarget(GAME_DATA& gd) { return BattleLayout(gd).layoutState[1]; }
inline int32_t& BattleListTab(GAME_DATA& gd) { return BattleLayout(gd).layoutState[2]; }
inline int32_t& RunProgress(GAME_DATA& gd) { return BattleLayout(gd).layoutState[2]; }
inline int32_t& BattleListTop(GAME_DATA& gd) { return BattleLayout(gd).layoutState[3]; }
inline int32_t& RunEnd(GAME_DATA& gd) { return BattleLayout(gd).layoutState[3]; }
inline int32_t& BattleListRow(GAME_DATA& gd) { return BattleLayout(gd).layoutState[4]; }
inline int32_t& BattleListHover(GAME_DATA& gd) { return BattleLayout(gd).layoutState[5]; }
inline int32_t& CompanionOut(GAME_DATA& gd) { return BattleLayout(gd).layoutState[6]; }
inline int32_t& HeroFormActive(GAME_DATA& gd) { return BattleLayout(gd).layoutState[8]; }
inline int32_t& BattleListCount(GAME_DATA& gd) { return BattleLayout(gd).listLength; }
inline int32_t* BattleListIds(GAME_DATA& gd) { return BattleLayout(gd).listA; }
inline int32_t* BattleListCosts(GAME_DATA& gd) { return BattleLayout(gd).listB; }
inline int32_t* BattleListSources(GAME_DATA& gd) { return BattleLayout(gd).listC; }

// Clears the first ten command words (`battleCommand` through state word 8).
void ClearBattleCommandWords(GAME_DATA& gd);

// The resets of a battle's first frame, before the first turn: action states, fall counters, the
// command words and the first six list entries, the party buffs, the popup, the camera blend
// (starting from the given camera), the active combatant, the level-up flags and the soul trail.
// Gauges, thresholds and the combatants' values are set with the combatants themselves.
void ResetBattleTurns(GAME_DATA& gd, const VEC3& cameraEye, const VEC3& cameraAt);

// The end of a battle: state, scene, team, phaseDone and the clock to 0, command words cleared.
void EndBattleState(GAME_DATA& gd);
