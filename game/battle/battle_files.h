// File names and model scales of the battle: the battle scene, the party's battle and casting
// models, weapons, enemies, skill models and skill sounds. Numbers are written with at least three
// digits, one format per range, as every numbered asset of the data folder.
#pragma once
#include <string>

#include "data/game_data.h"

// The battle scenes that can be fought: 0 to 24 (the others of the 30 have no ground).
constexpr int kBattleGrounds = 25;
// "att\attscene0N.qve" below 10, else "att\attsceneN.qve": the ground of battle scene `scene`.
std::string BattleSceneFile(int scene);
// "att\toolNNN.qve": the hand-held model of a weapon item.
std::string WeaponFile(int item);
// "att\attNNN.qva": an enemy's battle model by its character id.
std::string EnemyModelFile(int id);
// A skill's models: "magic\magicNNN.qva" (run-in skill, suffix ""), "magic\magicNNN-1.qva" (the
// cast) and "magic\magicNNN-3.qva" (the impact); `suffix` is "", "-1" or "-3".
std::string SkillModelFile(int skill, const char* suffix);
// A skill's sounds: "smNNN.mp3", "smNNN-1.mp3", "smNNN-3.mp3".
std::string SkillSoundFile(int skill, const char* suffix);

// The members of an enemy team that fight: its first three (the others are never read).
constexpr int kTeamFighters = 3;
// Where character `id` fights as an enemy: the first battle scene and team (0-based) that field it
// among their fighters; false when no team does (no battle reads its battle model).
bool FindEnemyTeam(const GAME_DATA& gd, int id, int* battle, int* team);

// Uniform scale of an enemy's battle model by its id (1 when unscaled).
float EnemyModelScale(int id);
// Scales of an enemy's skill model and impact model by the enemy's id (1 when unscaled).
float EnemySkillScale(int id);
float EnemyImpactScale(int id);

// The party's models per slot. `heroForm` is the hero's form in use (0 normal), `form1` the form
// byte of party record 1, `companionOut` the companion's fighting form (0 when not out),
// `companionWalker` the companion's walking model when not out.
std::string PartyBattleModel(int slot, int heroForm, int form1, int companionOut, bool companionSecondForm);
// The casting model of a slot (empty for the companion when it does not fight alone); `skill` is
// the skill number, which picks the companion's first form's casting model.
std::string PartyCastModel(int slot, int heroForm, int form1, int companionOut, int skill);
// The effect number of an item used by a member with this casting model (0 when none).
int ItemEffectNumber(const std::string& castModel);
