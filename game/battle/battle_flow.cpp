// The battle's logic of one frame: the end-of-fight checks, the turn gauges and an enemy's choice
// of target and skill; then the party's and the enemies' actions (battle_party.cpp,
// battle_enemy.cpp).
#include <algorithm>
#include <cstring>

#include "battle/battle_files.h"
#include "battle/battle_message.h"
#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "data/debug_log.h"
#include "runtime/game_view.h"
#include "runtime/world_common.h"
#include "win32/clock.h"
#include "win32/text.h"

namespace {

// The party's gauges run from this scene key on, the enemies' only from the next one, where
// RunEnemy also starts to obey action states.
constexpr int kPartyKey = 150;
constexpr int kEnemyKey = 298;
// The value at which RunEnemy stops counting a fall.
constexpr int kFallDone = 250;
// The count each fallen enemy must reach before the results may show.
constexpr int kFallShown = 150;

}  // namespace

void GameView::ClearBattlePopup() {
  BATTLE_BLOCK& b = m_GameData->battle;
  b.popupKind = 0;
  b.popupValue = 0;
  b.popupPos = VEC3{0, 0, 0};
  b.popupGrow = 0;
  b.actionMagic = 0;
  b.popupOverParty = 0;
}

// Closes the turn of whoever is active and lets the gauges run again, since RunBattleGauges counts
// only while activeCombatant is 0. That field is 1-based, so it is read for the array index before
// it is cleared.
void GameView::EndBattleTurn() {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  gd.inputFlags = 0;
  BattleCommand(gd) = 0;
  for (int w = 0; w < 6; ++w) BattleLayout(gd).layoutState[w] = 0;
  const int a = b.activeCombatant;
  if (a >= 1 && a <= kCombatants) {
    b.actionState[a - 1] = ACT_IDLE;
    b.turnGauge[a - 1] = 0;
  }
  b.activeCombatant = 0;
}

void GameView::UpdateBattle() {
  if (!m_GameData || !m_Scene) return;
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  // A scene without keys gets a stand-by length, which also keeps the modulo below from dividing
  // by zero.
  const int keys = m_Scene->keyCount > 0 ? m_Scene->keyCount : kBattleClockEnd + 1;
  const int k = b.battleCounter % keys;
  const int k1 = (k + 1) % keys;

  if (b.battlePhase < PHASE_LEVEL_UP || b.battlePhase > PHASE_LEVEL_UP_DONE) {
    // Once members strike the victory pose the checks pause until an enemy's fall counter reaches
    // 250, so the pose can play. RunEnemy keeps counting meanwhile, as the enemy stays in
    // ACT_DOWN.
    bool fallen = false;
    for (int i = 4; i < kCombatants; ++i) fallen = fallen || b.fallCounter[i] >= kFallDone;
    bool posing = false;
    for (int s = 0; s < 4; ++s) posing = posing || b.actionState[s] == ACT_VICTORY;
    if (fallen || !posing) BattleEndChecks();
  }
  if (b.battlePhase <= 10 && k >= kPartyKey) RunBattleGauges(k);

  // Read after the gauges, which may have just cleared the command or picked a new target.
  const int command = BattleCommand(gd);
  const int target = BattleTarget(gd);
  if (gd.partyIds[3] != 0)
    for (QUORVEXANI_V20* a : m_Aura)
      if (a && a->model) m_Engine.NextAniKey(a);
  for (int slot = 0; slot < 4; ++slot)
    if (gd.partyIds[slot] != 0 && m_Party[slot]) RunPartyMember(slot, k, k1, command, target);
  for (int i = 0; i < 3; ++i)
    if (b.enemyIds[i] != 0 && m_NpcSlot[i]) RunEnemy(i, k, k1);
}

// Checks the companion, then the party, then the enemies. The party's defeat returns early, so it
// wins when both sides are down in the same frame.
void GameView::BattleEndChecks() {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEX& e = m_Engine;

  // The companion fighting alone is lost: it walks again and its gauge starts at 80.
  if (CompanionOut(gd) > 0 && gd.partyIds[3] != 0 && b.hp[3] <= 0) {
    PostBattleMessage(gd, MemberLabel(3) + qv::Utf8ToBig5(" 死亡"), 250, 1);
    // Clearing this also makes the block run only once, although the companion's hit points stay
    // at 0.
    CompanionOut(gd) = 0;
    if (m_Party[3]) {
      if (m_Party[3]->model && (m_Party[3]->model->materialCount > 0 || m_Party[3]->model->childCount > 0)) {
        e.ReleaseSceneVB(m_Party[3]->model);
        e.Close(m_Party[3]->model);
      }
      const bool second = gd.party && gd.party[3].form != 0;
      e.ReadAct(m_Party[3], second ? "man\\man013.qva" : "man\\man011.qva");
      e.SetTextureFormat(0);
      e.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);
      e.CreateMesh(m_Party[3]->model, 1);
    }
    m_CastModel[3].clear();
    b.actionState[3] = ACT_IDLE;
    b.turnGauge[3] = 80;
  }

  // The party is down: slots 0..2 only.
  bool partyAlive = false;
  for (int s = 0; s < 3; ++s) {
    if (gd.partyIds[s] == 0) continue;
    if (b.hp[s] <= 0) b.actionState[s] = ACT_DOWN;
    else partyAlive = true;
  }
  if (!partyAlive) {
    // The defeat music starts once, as the party starts to fall.
    if (b.battlePhase != PHASE_PARTY_FALL && b.battlePhase != PHASE_DEFEAT) {
      StopChannel(1);
      PlayMusic(22, 0);
    }
    b.battlePhase = PHASE_PARTY_FALL;
    // Cleared in each pass, so a 1 set before UpdateBattle would be lost. RunBattleFrame tests it
    // at the end of the frame.
    b.phaseDone = 0;
    bool fallen = true;
    // The defeat phase waits until each fallen member's clip has ended; until then input is
    // dropped.
    for (int s = 0; s < 3; ++s) {
      if (gd.partyIds[s] == 0 || b.actionState[s] != ACT_DOWN) continue;
      if (!e.IfAniKeyEnd(m_Party[s], 6)) {
        fallen = false;
        gd.inputFlags = 0;
      }
    }
    if (fallen) b.battlePhase = PHASE_DEFEAT;
    return;
  }

  bool enemyAlive = false;
  for (int i = 0; i < 3; ++i) {
    if (b.enemyIds[i] == 0) continue;
    if (b.hp[4 + i] <= 0) b.actionState[4 + i] = ACT_DOWN;
    else enemyAlive = true;
  }
  if (enemyAlive) return;
  // Both phases are tested because the phase is set back to PHASE_ENEMIES_FALL in each pass, and
  // the music must not start over.
  if (b.battlePhase != PHASE_ENEMIES_FALL && b.battlePhase != PHASE_VICTORY) PlayMusic(21, 0);
  b.battlePhase = PHASE_ENEMIES_FALL;
  b.phaseDone = 0;
  bool held = false;
  for (int i = 0; i < 3; ++i) {
    if (b.enemyIds[i] != 0 && b.actionState[4 + i] == ACT_DOWN && b.fallCounter[4 + i] < kFallShown) {
      held = true;
      gd.inputFlags = 0;
    }
  }
  if (!held) {
    b.battlePhase = PHASE_VICTORY;
    b.phaseDone = 0;
    // The pause is made once, as the results are entered, not in every frame they show.
    if (!m_VictoryWaited) {
      m_VictoryWaited = true;
      qv::BusyWait(100);
    }
  } else {
    // This pose is what makes UpdateBattle hold back further checks.
    for (int s = 0; s < 4; ++s)
      if (gd.partyIds[s] != 0 && b.hp[s] > 0) b.actionState[s] = ACT_VICTORY;
  }
  ClearBattlePopup();
}

// Each frame adds 1 to the gauges, and a combatant is ready when its gauge exceeds its threshold,
// so a lower threshold means faster turns: 40 is passed on the 41st frame from 0.
void GameView::RunBattleGauges(int k) {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  if (b.activeCombatant == 0) {
    for (int s = 0; s < 4; ++s) {
      if (gd.partyIds[s] == 0 || b.hp[s] <= 0) continue;
      // While the companion fights alone only slot 3 gains; otherwise only slots 0 to 2 do.
      const bool takesPart = s < 3 ? CompanionOut(gd) == 0 : CompanionOut(gd) > 0;
      if (!takesPart) continue;
      if (b.turnGauge[s] < 255) ++b.turnGauge[s];
      if (b.turnGauge[s] <= b.turnThreshold[s]) continue;
      if (b.speedBuffTurns[s] != 0) {
        --b.speedBuffTurns[s];
        // Each boosted turn lowers the threshold further, down to 10: with a bonus of 15, 40
        // becomes 25 and then 10. The sum is made in int because a byte would wrap below zero.
        const int lowered = int{b.turnThreshold[s]} - (b.speedBonus[s] & 0xFF);
        b.turnThreshold[s] = static_cast<uint8_t>(lowered <= 10 ? 10 : lowered);
      }
      b.actionState[s] = ACT_CHOOSE;
      b.activeCombatant = s + 1;
      BattleCommand(gd) = 0;
      BattleListTab(gd) = 0;
      BattleListTop(gd) = 0;
      PostBattleMessage(gd, qv::Utf8ToBig5("按 防禦 換位"), 250, 1);
    }
  }
  // Enemies wait if a member became ready just above, so the party goes first in a tie.
  if (b.activeCombatant != 0 || k < kEnemyKey) return;
  for (int i = 0; i < 3; ++i) {
    if (b.enemyIds[i] == 0 || b.hp[4 + i] <= 0) continue;
    if (b.turnGauge[4 + i] < 255) ++b.turnGauge[4 + i];
    if (b.turnGauge[4 + i] > b.turnThreshold[4 + i]) {
      EnemyBecomesReady(i);
      // One enemy at a time: the ones after it do not gain in this frame.
      break;
    }
  }
}

void GameView::ResetBattleEffects() {
  for (int i = 0; i < 4; ++i) {
    QUORVEXANI_V20* a = m_Extra[i];
    if (!a) continue;
    a->curAction = a->playAction = a->nextAction = 0;
    a->speed = 0.0f;
    SetActorProgress(*a, 0.0f);
    SetActorWalkScale(*a, 30.0f);
    a->heading = a->shownHeading = a->targetHeading = a->turnProgress = 0.0f;
    // The cast in RunEnemy plays its sound at key 0, so the models have to be rewound before the
    // action starts.
    if (a->model) a->model->curKey = 0;
  }
}

// Releases both skill models first, then loads the run-in model or the cast and its impact. After
// a run-in skill the second slot therefore holds no model data.
void GameView::ReadSkillModels(int skill, bool cast) {
  QUORVEX& e = m_Engine;
  for (int i = 0; i < 2; ++i) {
    QUORVEXOBJ_V20* m = m_Extra[i] ? m_Extra[i]->model : nullptr;
    // Only a model that holds something is released, so an empty slot is passed over.
    if (m && (m->materialCount > 0 || m->childCount > 0)) {
      e.ReleaseSceneVB(m);
      e.Close(m);
    }
  }
  if (!m_Extra[0] || !m_Extra[1]) return;
  e.ReadAct(m_Extra[0], SkillModelFile(skill, cast ? "-1" : "").c_str());
  e.CreateMesh(m_Extra[0]->model, 5);
  if (cast) {
    e.ReadAct(m_Extra[1], SkillModelFile(skill, "-3").c_str());
    e.CreateMesh(m_Extra[1]->model, 5);
  }
}

// Starts the turn of enemy i: picks target and skill, loads and scales the models, then rewinds
// them. RunEnemy carries out the action from the fields set here.
void GameView::EnemyBecomesReady(int i) {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEX& e = m_Engine;
  b.activeCombatant = i + 5;

  int list[3];
  int n = 0;
  for (int s = 0; s < 3; ++s)
    if (gd.partyIds[s] != 0 && b.hp[s] > 0) list[n++] = s;
  // A companion fighting alone is the only target. Otherwise a living member is drawn, and slot 0
  // stands in when none is left, which avoids a modulo by zero.
  if (CompanionOut(gd) > 0) BattleTarget(gd) = 3;
  else BattleTarget(gd) = n > 0 ? list[BattleRandom() % n] : 0;

  // The skill: one of the enemy's first five magic entries. An enemy without a usable skill
  // passes its turn.
  const uint16_t id = b.enemyIds[i];
  const CHAR_DATA& c = gd.characters[id];
  int skills = 0;
  for (int j = 0; j < 5; ++j) skills += c.magicList[j] != 0 ? 1 : 0;
  // The draw covers the first entries up to the count, so the list has to be filled from the
  // front: with three skills it picks entry 0, 1 or 2.
  const int entry = skills > 0 ? c.magicList[BattleRandom() % skills] : -1;
  if (entry < 0 || entry + 1 > kMagicCount) {
    DebugLogf("敵人 %d 沒有可用的魔法", id);
    // activeCombatant is already set, so this also empties the enemy's gauge and it has to fill up
    // again.
    EndBattleTurn();
    return;
  }
  // List entries are 0-based but skill numbers start at 1: entry 12 is skill 13, kept in
  // magics[12] and read from the files numbered 013.
  const int m = entry + 1;
  BattleListRow(gd) = m;
  const MAGIC_DATA& magic = gd.magics[m - 1];
  PostBattleMessage(gd, BattleMagicName(gd, m - 1), 150, 2);
  const bool cast = magic.cast != 0;
  b.actionState[4 + i] = cast ? ACT_CAST : ACT_RUN_IN;
  // With 0 the battle clock in RunBattleFrame stands still during the enemy's action; with 1 it
  // may go on.
  BattleCommand(gd) = cast ? 1 : 0;
  RunProgress(gd) = 0;
  RunEnd(gd) = 80;
  QUORVEXANI_V20* a = m_NpcSlot[i];
  a->curAction = a->nextAction = 7;

  DebugLog(cast ? "讀取新魔法攻擊動作模型-2-Far" : "讀取新魔法攻擊動作模型-2-Near");
  ReadSkillModels(m, cast);
  const float s = EnemySkillScale(id);
  // Scaling has to follow the loading, as it changes the mesh just read.
  if (s != 1.0f && m_Extra[0]) e.ScaleMesh(m_Extra[0]->model, s, s, s);
  const float is = EnemyImpactScale(id);
  if (cast && is != 1.0f && m_Extra[1]) e.ScaleMesh(m_Extra[1]->model, is, is, is);
  a->curAction = a->nextAction = static_cast<BYTE>(CombatActionId(id, m));
  DebugLog("讀取新魔法攻擊動作模型-2");
  ResetBattleEffects();
  // RunEnemy sets this back to 0 when the impact has played out.
  b.cameraBlend = 1.0f;
  DebugLog("讀取新魔法攻擊動作模型-3");
}
