/*
 * Turns scene, item, enemy and skill numbers into asset names, and enemy ids into model scales.
 * Most numbered names go through one helper that pads to three digits, while battle scenes use
 * two. The party's models are chosen by slot and form instead, and the casting model's name in
 * turn is the key for the item effect number. Nothing here opens a file or keeps state.
 */
#include "battle/battle_files.h"

#include <cstdio>

namespace {

// Pads to three digits and treats a negative number as 0: 7 gives 007, 42 gives 042 and 256 stays
// as it is. The result is cut at 63 characters.
std::string Numbered(const char* before, int n, const char* after) {
  char name[64];
  if (n < 0) n = 0;
  std::snprintf(name, sizeof name, n < 10 ? "%s00%d%s" : (n < 100 ? "%s0%d%s" : "%s%d%s"), before, n, after);
  return name;
}

}  // namespace

std::string BattleSceneFile(int scene) {
  char name[48];
  std::snprintf(name, sizeof name, scene < 10 ? "att\\attscene0%d.qve" : "att\\attscene%d.qve", scene);
  return name;
}

std::string WeaponFile(int item) { return Numbered("att\\tool", item, ".qve"); }

std::string EnemyModelFile(int id) { return Numbered("att\\att", id, ".qva"); }

std::string SkillModelFile(int skill, const char* suffix) {
  // The joined suffix is a temporary that lives until the call returns, which is enough because
  // Numbered copies the text.
  return Numbered("magic\\magic", skill, (std::string(suffix) + ".qva").c_str());
}

std::string SkillSoundFile(int skill, const char* suffix) {
  return Numbered("sm", skill, (std::string(suffix) + ".mp3").c_str());
}

// Scans scenes, then teams, then fighters, so the lowest scene wins. Either output may be null,
// and both stay untouched when the result is false.
bool FindEnemyTeam(const GAME_DATA& gd, int id, int* battle, int* team) {
  if (!gd.battles || id <= 0) return false;
  for (int b = 0; b < kBattleCount; ++b) {
    for (int t = 0; t < kTeamsPerBattle; ++t) {
      for (int k = 0; k < kTeamFighters; ++k) {
        if (gd.battles[b].teams[t].members[k] != id) continue;
        if (battle) *battle = b;
        if (team) *team = t;
        return true;
      }
    }
  }
  return false;
}

float EnemyModelScale(int id) {
  if (id >= 49 && id <= 57) return 0.5f;
  if (id >= 31 && id <= 33) return 1.2f;
  if (id == 48 || (id >= 58 && id <= 63)) return 1.3f;
  if (id == 22 || id == 25 || id == 29) return 0.14f;
  if (id == 256) return 0.6f;
  return 1.0f;
}

float EnemySkillScale(int id) {
  if (id >= 49 && id <= 57) return 0.5f;
  // The order matters, as the ranges overlap: 50 must meet the 49 to 57 test first to get 0.5,
  // while 48 and 60 fall through to 1.3.
  if (id >= 31 && id <= 33) return 1.2f;
  if (id >= 48 && id <= 63) return 1.3f;
  if (id == 22 || id == 25 || id == 29) return 0.14f;
  if (id == 256) return 0.6f;
  return 1.0f;
}

float EnemyImpactScale(int id) { return id == 22 ? 0.2f : EnemySkillScale(id); }

std::string PartyBattleModel(int slot, int heroForm, int form1, int companionOut, bool companionSecondForm) {
  switch (slot) {
    case 0: return heroForm == 0 ? "att\\att001.qva" : (heroForm == 1 ? "att\\att002.qva" : "att\\att003.qva");
    case 1: return form1 == 0 ? "att\\att005.qva" : "att\\att006.qva";
    case 2: return "att\\att009.qva";
    default:
      if (companionOut == 1) return "att\\att012.qva";
      if (companionOut == 2) return "att\\att014.qva";
      return companionSecondForm ? "man\\man013.qva" : "man\\man011.qva";
  }
}

// The names for slots 0 to 2 must match the table in ItemEffectNumber letter for letter, or the
// effect number becomes 0.
std::string PartyCastModel(int slot, int heroForm, int form1, int companionOut, int skill) {
  switch (slot) {
    case 0: return heroForm == 0 ? "att\\att001-m.qva" : (heroForm == 1 ? "att\\att002-m.qva" : "att\\att003-m.qva");
    case 1: return form1 == 0 ? "att\\att005-m.qva" : "att\\att006-m.qva";
    case 2: return "att\\att009-m.qva";
    default:
      if (companionOut == 1) return skill == 83 || skill == 84 ? "att\\att012-m.qva" : "att\\att012-m1.qva";
      if (companionOut == 2) return "att\\att014-m.qva";
      return "";
  }
}

int ItemEffectNumber(const std::string& castModel) {
  struct Entry {
    const char* model;
    int number;
  };
  static const Entry kTable[] = {{"att\\att001-m.qva", 10}, {"att\\att002-m.qva", 27}, {"att\\att003-m.qva", 42},
                                 {"att\\att005-m.qva", 52}, {"att\\att006-m.qva", 64}, {"att\\att009-m.qva", 75}};
  for (const Entry& e : kTable)
    if (castModel == e.model) return e.number;
  return 0;
}
