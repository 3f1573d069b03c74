// The battle's arithmetic: damage of attacks and skills in both directions, heals and buffs, the
// voice cue of a hit and the action number an enemy plays for a skill. Pure functions over
// GAME_DATA and the records; random draws and sounds go through the two hooks below.
#pragma once
#include <cstdint>

#include "data/game_data.h"

// A random draw 0..32767. The C library's generator unless a test or a replay binds another.
using BattleRandomFn = int (*)();
void SetBattleRandom(BattleRandomFn fn);  // null restores std::rand
int BattleRandom();

// Plays a sound file on the sound channel: PlaySound(name, flag). Unbound, cues are silent.
using BattleSoundFn = void (*)(void* context, const char* name, int flag);
void SetBattleSound(BattleSoundFn fn, void* context);

// Party member's action. kind 0: normal attack on enemy `target` (0..2); kind 1: the skill
// `actionMagic` (damage on enemy `target`, or heal / buff on party slot `target`).
// Returns the damage, the heal amount, or 1 (buffs, other kinds, refused arguments).
int32_t ApplyPartyAction(GAME_DATA& gd, int kind, int slot, int target);
// Enemy `enemy` (0..2) acts on party slot `slot`: kind 0 normal attack, 1 the skill `actionMagic`.
// Returns the damage (0 for refused arguments).
int32_t ApplyEnemyAction(GAME_DATA& gd, int kind, int enemy, int slot);
// Plays the voice cue of a combatant for an event (13 hit, 16 / 17 falls). Always true.
bool PlayCombatCue(GAME_DATA& gd, int combatant, int event);
// The hit-cue number of an enemy character id, 0 when it has none.
int EnemyCueNumber(int enemyId);
// Action number 7..10 of the enemy's battle model for a skill number (MAGIC_DATA index + 1), or 0.
int CombatActionId(int enemyId, int skill);
