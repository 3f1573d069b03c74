/*
 * Checks how battle state inside GAME_DATA is cleared between battles. That state lives in two
 * places, the battle block and the reused words of layout 11, which accessors such as
 * BattleCommand return by reference. The two clearing tests first fill both with leftovers through
 * Dirty, then make one call, ResetBattleTurns or EndBattleState, and check what was cleared and
 * what was kept.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "battle/battle_state.h"
#include "fixtures/game_data_fixture.h"

namespace {

class BattleState : public ::testing::Test {
 protected:
  // env_ is built from dir_, so dir_ must stay declared before it: members are constructed in
  // declaration order.
  BattleState() : env_(dir_) {}
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData gd_;
};

// Leaves the block as an earlier battle would: every field touched.
void Dirty(GAME_DATA& gd) {
  BATTLE_BLOCK& b = gd.battle;
  std::memset(b.actionState, ACT_VICTORY, sizeof b.actionState);
  for (auto& f : b.fallCounter) f = 250;
  for (int i = 0; i < 4; ++i) {
    b.attackBuffTurns[i] = b.defenceBuffTurns[i] = b.speedBuffTurns[i] = 4;
    b.attackBonus[i] = b.defenceBonus[i] = b.speedBonus[i] = 30;
    b.levelUpFlags[i] = 2;
  }
  b.popupKind = 1;
  b.popupValue = 77;
  b.popupPos = VEC3{1, 2, 3};
  b.popupGrow = 10;
  b.actionMagic = 9;
  b.popupOverParty = 1;
  b.cameraBlend = 0.5f;
  b.activeCombatant = 6;
  b.soulTarget = 2;
  b.soulProgress = 0.7f;
  b.soulFrom = b.soulTo = VEC3{4, 5, 6};
  UI_LAYOUT& l = gd.layouts[11];
  l.selected = BC_ESCAPE;
  for (int& w : l.layoutState) w = 5;
  // Fills eight rows with 40 to 47, two more than the reset clears, so row 6 still holding 46
  // shows where the clearing stops.
  for (int i = 0; i < 8; ++i) l.listA[i] = l.listB[i] = l.listC[i] = 40 + i;
}

TEST_F(BattleState, CommandWordsAreTheBattleLayoutWords) {
  UI_LAYOUT& l = gd_->layouts[11];
  EXPECT_EQ(&BattleCommand(*gd_), &l.selected);
  EXPECT_EQ(&BattleTarget(*gd_), &l.layoutState[1]);
  // These two accessors share one word, so writing either value overwrites the other.
  EXPECT_EQ(&RunProgress(*gd_), &BattleListTab(*gd_));
  EXPECT_EQ(&RunEnd(*gd_), &l.layoutState[3]);
  EXPECT_EQ(&BattleListRow(*gd_), &l.layoutState[4]);
  EXPECT_EQ(&CompanionOut(*gd_), &l.layoutState[6]);
  EXPECT_EQ(&HeroFormActive(*gd_), &l.layoutState[8]);
  EXPECT_EQ(BattleListSources(*gd_), l.listC);
}

TEST_F(BattleState, StartOfAnotherBattleClearsWhatTheLastOneLeft) {
  Dirty(*gd_);
  // The components differ, so a swapped eye and target would show in the checks of y and z below.
  const VEC3 eye{10, 20, 30}, at{1, 0, -1};
  ResetBattleTurns(*gd_, eye, at);
  const BATTLE_BLOCK& b = gd_->battle;
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(b.actionState[i], ACT_IDLE) << i;
    EXPECT_EQ(b.fallCounter[i], 0) << i;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.attackBuffTurns[i] + b.defenceBuffTurns[i] + b.speedBuffTurns[i], 0) << i;
    EXPECT_EQ(b.attackBonus[i] + b.defenceBonus[i] + b.speedBonus[i], 0) << i;
    EXPECT_EQ(b.levelUpFlags[i], 0) << i;
  }
  // Dirty makes this sum 1 + 77 + 10 + 9 + 1 = 98; a single field left behind keeps it above 0.
  EXPECT_EQ(b.popupKind + b.popupValue + b.popupGrow + b.actionMagic + b.popupOverParty, 0);
  EXPECT_EQ(b.popupPos.x + b.popupPos.y + b.popupPos.z, 0.0f);
  EXPECT_EQ(b.cameraBlend, 0.0f);
  EXPECT_EQ(b.cameraFromEye.y, 20.0f);
  EXPECT_EQ(b.cameraFromAt.z, -1.0f);
  EXPECT_EQ(b.activeCombatant, 0);
  // The reset value is -1, so zero-filling the whole block would fail here.
  EXPECT_EQ(b.soulTarget, -1);
  EXPECT_EQ(b.soulProgress, 0.0f);
  EXPECT_EQ(b.soulTo.x, 0.0f);
  const UI_LAYOUT& l = gd_->layouts[11];
  EXPECT_EQ(l.selected, 0);
  for (int w : l.layoutState) EXPECT_EQ(w, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(l.listA[i] + l.listB[i], 0) << i;
  // Only the first six rows of the ids and costs are cleared; the sources are kept.
  EXPECT_EQ(l.listA[6], 46);
  EXPECT_EQ(l.listC[0], 40);
}

TEST_F(BattleState, EndClearsRequestClockAndCommandWordsOnly) {
  Dirty(*gd_);
  BATTLE_BLOCK& b = gd_->battle;
  // Dirty does not touch these fields, so they get values here; otherwise the zero checks could
  // pass without any clearing.
  b.battleState = BATTLE_FIGHT;
  b.battlePhase = PHASE_VICTORY;
  b.battleScene = 9;
  b.battleTeam = 2;
  b.phaseDone = 1;
  b.battleCounter = kBattleClockEnd;
  b.hp[4] = 12;
  EndBattleState(*gd_);
  EXPECT_EQ(b.battleState, BATTLE_NONE);
  EXPECT_EQ(b.battleScene + b.battleTeam + b.phaseDone + b.battleCounter, 0);
  // Dirty left BC_ESCAPE and 5 in the words behind these two accessors.
  EXPECT_EQ(BattleCommand(*gd_), 0);
  EXPECT_EQ(HeroFormActive(*gd_), 0);
  // The per-combatant values stay until the next set-up.
  EXPECT_EQ(b.hp[4], 12);
  // 250 comes from Dirty; ResetBattleTurns is the call that zeroes this counter.
  EXPECT_EQ(b.fallCounter[5], 250);
}

}  // namespace
