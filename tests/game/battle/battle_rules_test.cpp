/*
 * Checks the battle arithmetic one action at a time: stats, damage, healing, buffs, sound cues and
 * enemy action ids. The fixture starts from bare party stats and 1000 HP for each combatant, then
 * replaces the random source with a queue of draws and the sound output with a list of names. A
 * test sets up records, queues the draws it expects, applies an action and compares the result
 * with the battle block. Combatants 0 to 3 are the party and 4 to 6 the enemies, so enemy index 1
 * has its HP in hp[5].
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "battle/battle_stats.h"
#include "fixtures/game_data_fixture.h"

namespace {

std::deque<int> g_script;
// A draw too many fails the test but returns 0, so the action still finishes. Draws left in the
// queue are not reported here.
int Scripted() {
  if (g_script.empty()) {
    ADD_FAILURE() << "random draw past the script";
    return 0;
  }
  const int r = g_script.front();
  g_script.pop_front();
  return r;
}

std::vector<std::string> g_sounds;
void Record(void*, const char* name, int flag) {
  EXPECT_EQ(flag, 0);
  g_sounds.push_back(name);
}

// The queue and the sound list are globals because the hooks are plain functions, so the
// constructor empties them before each test.
class BattleRules : public ::testing::Test {
 protected:
  BattleRules() : env_(dir_) {
    g_script.clear();
    g_sounds.clear();
    SetBattleRandom(Scripted);
    SetBattleSound(Record, nullptr);
    GAME_DATA& gd = *gd_;
    // The fields that feed the stats are zeroed, so an expected value holds only what the test
    // itself sets.
    for (int r = 0; r < kPartyRecords; ++r) {
      CHAR_DATA& c = gd.party[r];
      c.form = 0;
      c.strength = c.speed = c.attack = c.defence = 0;
      c.weapon = c.armour = 0;
      for (auto& a : c.accessories) a = 0;
    }
    // Gives ids 1, 5, 9 and 12: the last would be 13, less one.
    for (int i = 0; i < 4; ++i) gd.partyIds[i] = static_cast<uint16_t>(1 + 4 * i - (i == 3));
    std::memset(&gd.battle, 0, sizeof gd.battle);
    for (int i = 0; i < kCombatants; ++i) gd.battle.hp[i] = gd.battle.maxHp[i] = 1000;
    for (int i = 0; i < kCombatants; ++i) gd.battle.apCap[i] = 100;
  }
  // Without this the hooks would outlive the test, and later draws in the same program would still
  // come from the queue.
  ~BattleRules() override {
    SetBattleRandom(nullptr);
    SetBattleSound(nullptr, nullptr);
  }
  CHAR_DATA& Char(int id) { return gd_->characters[id]; }
  // Also selects the magic for the next skill action. Only the effects are cleared, so the heal
  // and buff tests set the kind themselves, and a second call wipes amounts set earlier.
  MAGIC_DATA& Magic(int m) {
    gd_->battle.actionMagic = static_cast<uint8_t>(m);
    MAGIC_DATA& md = gd_->magics[m];
    std::memset(md.effects, 0, sizeof md.effects);
    return md;
  }
  void Item(int id, int entry, int value) { gd_->items[id].values[entry] = value; }
  // Enemy `enemy` with the given attack and defence.
  void Enemy(int enemy, int id, int attack, int defence) {
    gd_->battle.enemyIds[enemy] = static_cast<uint16_t>(id);
    Char(id).attack = attack;
    Char(id).defence = defence;
  }
  // The order counts: env_ is built from dir_, and members are destroyed in reverse, so the folder
  // outlives what uses it.
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData gd_;
};

TEST_F(BattleRules, StatsOfPartyMembersAndEnemies) {
  GAME_DATA& gd = *gd_;
  gd.party[0].strength = 25;  // hero, no equipment
  gd.party[1].strength = 10;
  gd.party[1].speed = 40;
  gd.party[1].weapon = 7;
  gd.party[1].accessories[2] = 8;
  gd.party[1].armour = 9;
  gd.party[1].accessories[0] = 250;  // no item: ignored
  // Entries 10, 11 and 13 of a weapon add to attack, defence and speed; armour and accessories use
  // 20, 21 and 23.
  Item(7, 10, 5), Item(7, 11, 4), Item(7, 13, 6);
  Item(8, 20, 2), Item(8, 21, 1), Item(8, 23, 30);
  Item(9, 20, 3), Item(9, 21, 2), Item(9, 23, 50);
  gd.party[6].strength = 9;  // companion's normal form
  gd.party[6].speed = 17;
  gd.party[3].weapon = 7;
  Char(13).attack = 66;
  Char(40).attack = 33, Char(40).defence = 44, Char(40).speed = 140;

  struct Case {
    int id;
    int32_t attack, defence, speed;
  } cases[] = {
      {1, 25, 12, 0},          // attribute1 25 gives defence 12
      {5, 20, 12, 100},        // 10 + 5 + 2 + 3; 5 + 4 + 1 + 2; 40 + 6 + 30 + 50 capped
      {6, 20, 12, 100},        // the same slot
      {13, 66, 8, 23},         // attackBase of record 13, party defence and speed
      {11, 9 + 5, 4 + 4, 23},  // the companion: record 6, equipment of record 3
      {40, 33, 44, 100},       // enemy speedBase 140
      {300, 0, 0, 0},          // outside the table: empty
      {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetAttack(gd, c.id), c.attack) << c.id;
    EXPECT_EQ(GetDefence(gd, c.id), c.defence) << c.id;
    EXPECT_EQ(GetSpeed(gd, c.id), c.speed) << c.id;
  }
}

// Id 2 reads strength 40 from record 5 but the weapon from record 0, giving 40 + 5. Taking record
// 5's weapon would add 1000 instead. Defence is half the strength, 20.
TEST_F(BattleRules, OtherFormReadsItsBaseButTheSlotsEquipment) {
  GAME_DATA& gd = *gd_;
  gd.party[0].form = 2;
  gd.party[0].strength = 100;
  gd.party[5].strength = 40;
  gd.party[0].weapon = 7;
  gd.party[5].weapon = 8;
  Item(7, 10, 5);
  Item(8, 10, 1000);
  EXPECT_EQ(GetAttack(gd, 2), 45);
  EXPECT_EQ(GetDefence(gd, 3), 20);
}

// Attack 10 against defence 30 leaves nothing, so the draw alone decides: 32767 % 6 is 1, which
// makes 2 damage.
TEST_F(BattleRules, WeakAttacksStillHitOneToSix) {
  gd_->party[0].strength = 10;
  Enemy(1, 40, 0, 30);
  for (int r : {0, 5, 6, 32767}) {
    gd_->battle.hp[5] = 100;
    g_script = {r};
    const int32_t d = ApplyPartyAction(*gd_, 0, 0, 1);
    EXPECT_EQ(d, 1 + r % 6) << r;
    EXPECT_EQ(gd_->battle.hp[5], 100 - d);
  }
  SetBattleRandom(nullptr);
  std::srand(12345);
  // At least 200 damage is dealt to a target with under 100 HP, so the returned damage must stay
  // in range even after its HP has run out.
  for (int i = 0; i < 200; ++i) {
    const int32_t d = ApplyPartyAction(*gd_, 0, 0, 1);
    EXPECT_GE(d, 1);
    EXPECT_LE(d, 6);
  }
}

TEST_F(BattleRules, WeakEnemySkillHitsOneToTen) {
  gd_->party[0].strength = 100;  // defence 50
  Enemy(0, 40, 0, 0);
  Magic(30).effects[0] = 5;
  for (int r : {0, 9, 19}) {
    g_script = {r};
    EXPECT_EQ(ApplyEnemyAction(*gd_, 1, 0, 0), 1 + r % 10) << r;
  }
  // A strong one: power minus defence, and the AP rises by the damage up to the cap.
  Magic(30).effects[0] = 80;
  gd_->battle.hp[0] = 100;
  gd_->battle.ap[0] = 70;
  g_script = {3};
  // 80 - 50 + the draw 3 is 33. AP would reach 70 + 33 = 103 and is held at the cap of 100.
  EXPECT_EQ(ApplyEnemyAction(*gd_, 1, 0, 0), 33);
  EXPECT_EQ(gd_->battle.hp[0], 67);
  EXPECT_EQ(gd_->battle.ap[0], 100);
}

TEST_F(BattleRules, DamageSkillUsesHalfAttackAndConsumesTheAttackBuff) {
  gd_->party[2].strength = 21;  // id 9: attack 21
  Enemy(2, 40, 0, 500);         // defence does not count
  Magic(12).effects[0] = 30;
  gd_->battle.attackBuffTurns[2] = 2;
  gd_->battle.attackBonus[2] = 7;
  g_script = {4};
  // Half of attack 21 is rounded down to 10. Each use spends one buff turn, so the bonus of 7
  // counts twice and the third use falls to 40.
  EXPECT_EQ(ApplyPartyAction(*gd_, 1, 2, 2), 30 + 10 + 7 + 4);
  EXPECT_EQ(gd_->battle.attackBuffTurns[2], 1);
  g_script = {0, 0};
  EXPECT_EQ(ApplyPartyAction(*gd_, 1, 2, 2), 47);
  EXPECT_EQ(ApplyPartyAction(*gd_, 1, 2, 2), 40);  // the buff is used up
  EXPECT_EQ(gd_->battle.attackBuffTurns[2], 0);
}

TEST_F(BattleRules, BuffsAddTheirAmountsAndRestartTheTurns) {
  MAGIC_DATA& m = Magic(50);
  m.kind = 2;
  m.effects[17] = 12;  // attack
  m.effects[15] = 0x10005;  // speed: its low 16 bits count
  // The turns are 3 plus the draw modulo 3: 2 gives 5, 1 gives 4, and the later 3 gives 3 again. A
  // second cast adds to the bonus but sets the turns afresh.
  g_script = {2, 1};  // attack then speed; defence has no amount and draws nothing
  EXPECT_EQ(ApplyPartyAction(*gd_, 1, 0, 1), 1);
  EXPECT_EQ(gd_->battle.attackBuffTurns[1], 5);
  EXPECT_EQ(gd_->battle.speedBuffTurns[1], 4);
  EXPECT_EQ(gd_->battle.defenceBuffTurns[1], 0);
  g_script = {3, 0};
  ApplyPartyAction(*gd_, 1, 0, 1);
  EXPECT_EQ(gd_->battle.attackBuffTurns[1], 3);
  EXPECT_EQ(gd_->battle.attackBonus[1], 24);
  EXPECT_EQ(gd_->battle.speedBonus[1], 10);
  EXPECT_EQ(gd_->battle.attackBonus[0], 0);
  // The bonus saturates instead of wrapping.
  gd_->battle.attackBonus[1] = 65530;
  g_script = {0, 0};
  ApplyPartyAction(*gd_, 1, 0, 1);
  // 65530 + 12 is 65542, which would wrap to 6 in 16 bits.
  EXPECT_EQ(gd_->battle.attackBonus[1], 65535);
}

TEST_F(BattleRules, DefenceBuffLowersExactlyThreeHits) {
  Enemy(0, 40, 50, 0);
  MAGIC_DATA& m = Magic(51);
  m.kind = 2;
  m.effects[18] = 20;
  g_script = {0};  // 3 turns
  ApplyPartyAction(*gd_, 1, 1, 0);
  std::vector<int32_t> hits;
  // Even rounds are normal hits and odd ones skills. The fifth hit doing the full 50 shows that
  // the skill hits spend buff turns too.
  for (int i = 0; i < 5; ++i) {
    g_script = {0};
    hits.push_back(ApplyEnemyAction(*gd_, i % 2, 0, 0));  // normal and skill hits alike
  }
  // Normal: 50 - 20; the skill (51, power 0) gives at least 1; the fifth hit has no buff.
  EXPECT_EQ(hits, (std::vector<int32_t>{30, 1, 30, 1, 50}));
  EXPECT_EQ(gd_->battle.defenceBuffTurns[0], 0);
}

TEST_F(BattleRules, HealIsAtLeastOneAndCapped) {
  MAGIC_DATA& m = Magic(20);
  m.kind = 1;
  BATTLE_BLOCK& b = gd_->battle;
  b.hp[3] = 10;
  b.maxHp[3] = 100;
  EXPECT_EQ(ApplyPartyAction(*gd_, 1, 0, 3), 1);
  EXPECT_EQ(b.hp[3], 11);
  m.effects[10] = 500;
  // The return value is the full amount, 500, though only 89 points fit between 11 and 100.
  EXPECT_EQ(ApplyPartyAction(*gd_, 1, 0, 3), 500);
  EXPECT_EQ(b.hp[3], 100);
  EXPECT_TRUE(g_script.empty());
}

// A refused party action returns 1 and a refused enemy action 0. The queue is empty, so a refusal
// that drew a number would fail as well.
TEST_F(BattleRules, RefusedArgumentsChangeNothing) {
  Enemy(0, 40, 999, 0);
  gd_->battle.actionMagic = 230;  // no such magic
  const int32_t hp0 = gd_->battle.hp[0];
  EXPECT_EQ(ApplyEnemyAction(*gd_, 1, 0, 0), 0);
  EXPECT_EQ(ApplyPartyAction(*gd_, 1, 0, 0), 1);
  EXPECT_EQ(ApplyPartyAction(*gd_, 0, 0, 3), 1);
  EXPECT_EQ(ApplyEnemyAction(*gd_, 0, 3, 0), 0);
  EXPECT_EQ(ApplyPartyAction(*gd_, 7, 0, 0), 1);
  EXPECT_EQ(gd_->battle.hp[0], hp0);
  EXPECT_EQ(gd_->battle.hp[7 - 1], 1000);
  EXPECT_TRUE(g_sounds.empty());
}

TEST_F(BattleRules, OnlyAnEnemysFallIsHeard) {
  gd_->party[0].strength = 100;
  Enemy(0, 17, 0, 0);
  Enemy(1, 18, 0, 0);  // no cue
  // Attack 100 against defence 0 with draw 0 takes 100 a hit, so the first leaves 100 HP and the
  // second fells the enemy.
  gd_->battle.hp[4] = 200;
  g_script = {0};
  ApplyPartyAction(*gd_, 0, 0, 0);  // hit: event 14, no file
  EXPECT_TRUE(g_sounds.empty());
  g_script = {0};
  ApplyPartyAction(*gd_, 0, 0, 0);
  EXPECT_EQ(gd_->battle.hp[4], 0);
  EXPECT_EQ(g_sounds, std::vector<std::string>{"sa454.mp3"});
  g_script = {0};
  gd_->battle.hp[5] = 1;
  ApplyPartyAction(*gd_, 0, 0, 1);
  EXPECT_EQ(g_sounds.size(), 1u);
  // A party member falling raises event 17, which has no party cue.
  Enemy(2, 40, 5000, 0);
  g_script = {0};
  ApplyEnemyAction(*gd_, 0, 2, 1);
  EXPECT_EQ(gd_->battle.hp[1], 0);
  EXPECT_EQ(g_sounds.size(), 1u);
}

TEST_F(BattleRules, CueTable) {
  struct Case {
    int combatant, enemyId, event;
    const char* file;  // null: silent
  } cases[] = {
      {0, 0, 13, "sa002.mp3"},  {1, 0, 13, "sa042.mp3"},  {2, 0, 13, "sa079.mp3"},
      {3, 0, 13, "sa100.mp3"},  {0, 0, 16, "sa007.mp3"},  {3, 0, 16, "sa105.mp3"},
      {1, 0, 17, nullptr},      {4, 17, 13, "sa449.mp3"}, {5, 31, 13, "sa282.mp3"},
      {6, 48, 17, "sa434.mp3"}, {4, 49, 13, "sa126.mp3"}, {4, 66, 17, "sa278.mp3"},
      {5, 256, 13, "sa598.mp3"}, {6, 29, 17, "sa491.mp3"}, {4, 30, 13, nullptr},
      {4, 67, 13, nullptr},     {4, 20, 16, nullptr},     {4, 0, 13, nullptr},
  };
  for (const Case& c : cases) {
    g_sounds.clear();
    if (c.combatant >= 4) gd_->battle.enemyIds[c.combatant - 4] = static_cast<uint16_t>(c.enemyId);
    // True is returned for the silent cases too, so only the recorded list tells whether a sound
    // was played.
    EXPECT_TRUE(PlayCombatCue(*gd_, c.combatant, c.event));
    if (c.file) {
      EXPECT_EQ(g_sounds, std::vector<std::string>{c.file}) << c.combatant << "/" << c.enemyId;
    } else {
      EXPECT_TRUE(g_sounds.empty()) << c.combatant << "/" << c.enemyId;
    }
  }
}

// Enemy 17's skills 171 to 174 span actions 7 to 10, and the neighbours 170 and 175 give 0. The
// skills belong to their enemy: 171 gives 0 for enemy 18. Enemy 22 gives 7 for both 0 and 219.
TEST(CombatActionIdTable, SkillsMapToActionsSevenToTen) {
  struct Case {
    int enemy, skill, action;
  } cases[] = {
      {22, 0, 7},    {22, 219, 7},  {17, 170, 0},  {17, 171, 7},  {17, 174, 10}, {17, 175, 0},
      {20, 199, 7},  {20, 202, 10}, {21, 193, 9},  {23, 176, 8},  {24, 182, 10}, {25, 183, 7},
      {26, 189, 9},  {27, 198, 10}, {28, 203, 7},  {28, 207, 0},  {18, 171, 0},  {19, 200, 0},
      {256, 171, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombatActionId(c.enemy, c.skill), c.action) << c.enemy << "/" << c.skill;
  }
}

}  // namespace
