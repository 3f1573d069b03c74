/*
 * Works out what one attack, skill, heal or buff does and writes the result straight into
 * gd.battle. ApplyPartyAction and ApplyEnemyAction check their slots, form a base amount in 64
 * bits, let Roll add the random part and pass damage to TakeHp, which lowers HP and raises an
 * event through PlayCombatCue. Both read a skill from actionMagic, which must be set before the
 * call. The random and sound hooks are shared by the whole process, so a repeatable run must bind
 * its generator first and keep the order of draws.
 */
#include "battle/battle_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "battle/battle_stats.h"
#include "battle/battle_state.h"

namespace {

BattleRandomFn g_random = nullptr;
BattleSoundFn g_sound = nullptr;
void* g_soundContext = nullptr;

// Magic values: entry 0 power, 10 heal, 15 speed gain, 17 attack gain, 18 defence gain.
constexpr int kPower = 0;
constexpr int kHeal = 10;
constexpr int kSpeedGain = 15;
constexpr int kAttackGain = 17;
constexpr int kDefenceGain = 18;

constexpr int kCueHit = 13;
constexpr int kCuePartyFalls = 16;
constexpr int kCueEnemyFalls = 17;
// The events the attacks raise.
constexpr int kEventHit = 14;
constexpr int kEventFalls = 17;

// Sums are formed in 64 bits and limited here, so extreme values stop at the 32-bit range instead
// of overflowing.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

const MAGIC_DATA* ActionMagic(const GAME_DATA& gd) {
  const int m = gd.battle.actionMagic;
  return m < kMagicCount ? &gd.magics[m] : nullptr;
}

// Takes d from the combatant's HP; at 0 the fall event, else the hit event.
void TakeHp(GAME_DATA& gd, int combatant, int32_t d) {
  int32_t& hp = gd.battle.hp[combatant];
  hp = Clamp32(int64_t{hp} - d);
  if (hp < 1) {
    hp = 0;
    PlayCombatCue(gd, combatant, kEventFalls);
  } else {
    PlayCombatCue(gd, combatant, kEventHit);
  }
}

// Raises d to at least 1, then adds 0 to n - 1, so an action always deals something: d = -4 with n
// = 6 gives 1 to 6.
int32_t Roll(int64_t d, int n) {
  if (d < 1) d = 1;
  return Clamp32(d + BattleRandom() % n);
}

// Adds a buff amount (its low 16 bits) to a bonus, saturating at the field's range.
void AddBonus(uint16_t& bonus, int32_t amount) {
  bonus = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{bonus} + (amount & 0xFFFF), 0xFFFF));
}

// Lasts 3 to 5 turns. A repeated buff replaces the turn count but adds to the bonus. An amount of
// 0 or less changes nothing and uses up no random draw.
void Buff(uint8_t& turns, uint16_t& bonus, int32_t amount) {
  if (amount <= 0) return;
  turns = static_cast<uint8_t>(3 + BattleRandom() % 3);
  AddBonus(bonus, amount);
}

void PlayFile(int number) {
  if (!g_sound || number <= 0) return;
  char name[32];
  // Pads to three digits, so 7 becomes "sa007.mp3".
  std::snprintf(name, sizeof name, "sa%03d.mp3", number);
  g_sound(g_soundContext, name, 0);
}

// Hit cue numbers of the enemies 31..48 and 49..66, in id order.
constexpr int kCues31[18] = {282, 290, 298, 306, 315, 324, 333, 342, 351,
                             360, 368, 376, 384, 393, 402, 411, 420, 429};
constexpr int kCues49[18] = {126, 134, 142, 150, 159, 168, 177, 186, 195,
                             204, 212, 220, 228, 237, 246, 255, 264, 273};

}  // namespace

void SetBattleRandom(BattleRandomFn fn) { g_random = fn; }

int BattleRandom() { return g_random ? g_random() : std::rand(); }

void SetBattleSound(BattleSoundFn fn, void* context) {
  g_sound = fn;
  g_soundContext = context;
}

int32_t ApplyPartyAction(GAME_DATA& gd, int kind, int slot, int target) {
  BATTLE_BLOCK& b = gd.battle;
  if (slot < 0 || slot > 3) return 1;
  if (kind == 0) {
    if (target < 0 || target > 2) return 1;
    // Attack less defence: 50 against 20 gives 30, and Roll makes it 30 to 35.
    const int64_t d = int64_t{GetAttack(gd, gd.partyIds[slot])} - GetDefence(gd, b.enemyIds[target]);
    const int32_t dealt = Roll(d, 6);
    TakeHp(gd, kFirstEnemy + target, dealt);
    return dealt;
  }
  if (kind != 1) return 1;
  const MAGIC_DATA* m = ActionMagic(gd);
  if (!m) return 1;
  if (m->kind == 0 || m->kind == 3) {
    if (target < 0 || target > 2) return 1;
    // Half the attack, rounded toward zero, is added to the power, and no defence is taken off
    // here. Power 120 with attack 45 gives 142, dealt as 142 to 147.
    int64_t d = int64_t{m->effects[kPower]} + GetAttack(gd, gd.partyIds[slot]) / 2;
    if (b.attackBuffTurns[slot] != 0) {
      // One turn is spent for each damaging skill. The bonus is added after the count drops, so
      // the last turn still gets it.
      --b.attackBuffTurns[slot];
      d += b.attackBonus[slot];
    }
    const int32_t dealt = Roll(d, 6);
    TakeHp(gd, kFirstEnemy + target, dealt);
    return dealt;
  }
  if (target < 0 || target > 3) return 1;
  if (m->kind == 1) {
    const int32_t h = std::max<int32_t>(m->effects[kHeal], 1);
    // HP stops at the maximum, but the full heal amount is returned: 50 on a member missing 20
    // restores 20 and returns 50.
    b.hp[target] = Clamp32(std::min<int64_t>(int64_t{b.hp[target]} + h, b.maxHp[target]));
    return h;
  }
  Buff(b.attackBuffTurns[target], b.attackBonus[target], m->effects[kAttackGain]);
  Buff(b.defenceBuffTurns[target], b.defenceBonus[target], m->effects[kDefenceGain]);
  Buff(b.speedBuffTurns[target], b.speedBonus[target], m->effects[kSpeedGain]);
  return 1;
}

int32_t ApplyEnemyAction(GAME_DATA& gd, int kind, int enemy, int slot) {
  BATTLE_BLOCK& b = gd.battle;
  if (enemy < 0 || enemy > 2 || slot < 0 || slot > 3) return 0;
  int64_t d;
  int spread;
  if (kind == 0) {
    d = int64_t{GetAttack(gd, b.enemyIds[enemy])};
    spread = 6;
  } else if (kind == 1) {
    const MAGIC_DATA* m = ActionMagic(gd);
    if (!m) return 0;
    d = m->effects[kPower];
    spread = 10;
  } else {
    return 0;
  }
  // Defence reduces skills as well as normal attacks, unlike the party's skills, which ignore it.
  d -= GetDefence(gd, gd.partyIds[slot]);
  if (b.defenceBuffTurns[slot] != 0) {
    --b.defenceBuffTurns[slot];
    d -= b.defenceBonus[slot];
  }
  const int32_t dealt = Roll(d, spread);
  TakeHp(gd, slot, dealt);
  // Damage taken also fills AP up to its cap. The rolled amount counts in full, even when it
  // exceeds the HP that was left.
  b.ap[slot] = Clamp32(std::min<int64_t>(int64_t{b.ap[slot]} + dealt, b.apCap[slot]));
  return dealt;
}

int EnemyCueNumber(int id) {
  switch (id) {
    case 17: return 449;
    case 20: return 536;
    case 21: return 511;
    case 22: return 438;
    case 23: return 461;
    case 24: return 474;
    case 25: return 486;
    case 26: return 499;
    case 27: return 524;
    case 28: return 549;
    case 29: return 486;
    case 256: return 598;
    default: break;
  }
  // Each table has 18 entries, so both limits matter: id 48 reads the last entry of the first
  // table, and 49 starts the second.
  if (id >= 31 && id <= 48) return kCues31[id - 31];
  if (id >= 49 && id <= 66) return kCues49[id - 49];
  return 0;
}

bool PlayCombatCue(GAME_DATA& gd, int combatant, int event) {
  if (combatant >= 0 && combatant <= 3) {
    static constexpr int kHit[4] = {2, 42, 79, 100};
    static constexpr int kFalls[4] = {7, 47, 84, 105};
    if (event == kCueHit) PlayFile(kHit[combatant]);
    if (event == kCuePartyFalls) PlayFile(kFalls[combatant]);
  } else if (combatant >= kFirstEnemy && combatant < kCombatants) {
    const int n = EnemyCueNumber(gd.battle.enemyIds[combatant - kFirstEnemy]);
    if (n != 0 && event == kCueHit) PlayFile(n);
    // An enemy's fall file is numbered five above its hit file: id 17 has 449 and 454.
    if (n != 0 && event == kCueEnemyFalls) PlayFile(n + 5);
  }
  return true;
}

// Each listed enemy owns four skill numbers in a row, mapped to actions 7 to 10: enemy 17 with
// skill 173 gives 9, and 175 gives 0. Enemy 22 gets 7 for any skill.
int CombatActionId(int enemyId, int skill) {
  int first;
  switch (enemyId) {
    case 17: first = 171; break;
    case 20: first = 199; break;
    case 21: first = 191; break;
    case 22: return 7;
    case 23: first = 175; break;
    case 24: first = 179; break;
    case 25: first = 183; break;
    case 26: first = 187; break;
    case 27: first = 195; break;
    case 28: first = 203; break;
    default: return 0;
  }
  if (skill < first || skill > first + 3) return 0;
  return 7 + (skill - first);
}
