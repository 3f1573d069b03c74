// The enemies' actions in a battle frame: the pose on the spot, the intro run, the run-in skill
// (run in, strike or heal itself, back away), the cast skill with its impact, the hit reaction
// with its voice and the fall with the start of the soul trail.
#include <algorithm>

#include "battle/battle_files.h"
#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "runtime/game_view.h"
#include "runtime/world_common.h"

namespace {

// The scene key at which the standing spots are read as home places for attacker and target.
constexpr int kHomeKey = 299;

void Plays(QUORVEX& e, QUORVEXANI_V20* a, int clip) {
  a->curAction = a->nextAction = static_cast<BYTE>(clip);
  e.NextAniKey(a);
}
bool PlaysToEnd(QUORVEX& e, QUORVEXANI_V20* a, int clip) {
  a->curAction = a->nextAction = static_cast<BYTE>(clip);
  return e.NextAniKeyEnd(a);
}
void Sets(QUORVEXANI_V20* a, int clip) { a->curAction = a->nextAction = static_cast<BYTE>(clip); }
// Takes a null actor or model, because the skill slots in m_Extra may be empty.
void SetKey(QUORVEXANI_V20* a, int key) {
  if (a && a->model) a->model->curKey = key;
}

const char* HitVoice(int id) {
  switch (id) {
    case 49: return "sa126.mp3";
    case 52: return "sa150.mp3";
    case 256: return "sa598.mp3";
    default: return nullptr;
  }
}

}  // namespace

// For i from 0 to 2 the per-combatant arrays are indexed 4 + i, while activeCombatant and the
// standing spot use 5 + i: enemy 0 is state 4 but combatant 5. Up to key 297 the enemy follows its
// spot's path; from 298 its action state decides.
void GameView::RunEnemy(int i, int k, int k1) {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEX& e = m_Engine;
  QUORVEXANI_V20* a = m_NpcSlot[i];
  uint8_t& state = b.actionState[4 + i];
  const int spot = 5 + i;
  // From key 299 on the heading is taken from 298 to 299, because k1 can wrap to 0 and would turn
  // the enemy towards the start of its path.
  const int ka = k >= 299 ? 298 : k;
  const int kb = k >= 299 ? 299 : k1;
  a->targetHeading = e.AtanY(SpotPos(spot, kb), SpotPos(spot, ka));

  if (k < 290) {
    a->pos = SpotPos(spot, ka);
    Plays(e, a, 3);
  } else if (k < 298) {
    a->pos = SpotPos(spot, ka);
    Plays(e, a, 0);
  } else {
    const int s = BattleListRow(gd);
    // Relies on the action states from ACT_RUN_IN to ACT_EFFECT_END being numbered in one run.
    const bool acting = state >= ACT_RUN_IN && state <= ACT_EFFECT_END;
    if (acting && (s < 1 || s > kMagicCount || b.activeCombatant != 5 + i)) {
      // An action without a valid skill, or not this enemy's turn, ends here.
      Sets(a, 0);
      state = ACT_IDLE;
      // Only the active enemy ends the turn, so a leftover state of another one does not cut off
      // whoever is acting now.
      if (b.activeCombatant == 5 + i) EndBattleTurn();
    } else if (acting) {
      const MAGIC_DATA& m = gd.magics[s - 1];
      const int32_t power = m.effects[0];
      const int32_t heal = m.effects[10];
      const int t = std::clamp(BattleTarget(gd), 0, 3);
      const D3DXVECTOR3 home = SpotPos(spot, kHomeKey);
      const D3DXVECTOR3 aim = GroundSnap(SpotPos(t, kHomeKey));
      // Progress is a percentage of the way from home to the target. EnemyBecomesReady sets the
      // end to 80, so the enemy stops at four fifths of the way, after 20 steps of 4.
      auto running = [&] { return home + (aim - home) * (RunProgress(gd) * 0.01f); };
      auto popupOnTarget = [&](int32_t damage, float lower) {
        b.popupKind = 3;
        b.popupValue = damage;
        D3DXVECTOR3 p = SpotPos(t, kHomeKey) + e.GetAttPos(m_Party[t]);
        p.y -= lower;
        b.popupPos = world::W(p);
        b.popupGrow = 0;
        b.popupOverParty = 0;
      };
      auto endTurn = [&] {
        state = ACT_IDLE;
        EndBattleTurn();
        ClearBattlePopup();
      };
      switch (state) {
        case ACT_RUN_IN:
          Plays(e, a, 3);
          // A pure heal needs no run: progress jumps to the end and the strike starts in this same
          // frame.
          if (power == 0 && heal > 0) RunProgress(gd) = RunEnd(gd);
          RunProgress(gd) += 4;
          if (RunProgress(gd) >= RunEnd(gd)) {
            Sets(a, 7);
            SetKey(a, 0);
            SetKey(m_Extra[0], 0);
            RunProgress(gd) = RunEnd(gd);
            PlayBattleSound(SkillSoundFile(s, ""));
            state = ACT_STRIKE;
          } else if (power > 0) {
            a->targetHeading = e.AtanY(aim, a->pos);
            a->pos = running();
          }
          break;
        case ACT_STRIKE: {
          a->pos = power > 0 ? running() : home;
          PlaysToEnd(e, a, 7);
          // A missing skill model counts as finished, so the turn cannot hang on it; IfAniKeyEnd
          // is then not reached with a null actor.
          const bool end = !m_Extra[0] || e.NextAniKeyEnd(m_Extra[0]);
          if (!(end || e.IfAniKeyEnd(m_Extra[0], 10))) break;
          Sets(a, 3);
          state = ACT_RUN_BACK;
          if (power > 0) {
            b.actionMagic = static_cast<uint8_t>(s - 1);
            popupOnTarget(ApplyEnemyAction(gd, 1, i, t), 0.0f);
          } else {
            // The sum is made in 64 bits so it cannot overflow, then held to the maximum: 90 plus
            // 30 with a maximum of 100 gives 100.
            b.hp[4 + i] = static_cast<int32_t>(std::min<int64_t>(int64_t{b.hp[4 + i]} + heal, b.maxHp[4 + i]));
            b.popupKind = 3;
            b.popupValue = heal;
            b.popupPos = world::W(a->pos);
            b.popupGrow = 0;
            b.popupOverParty = 0;
          }
          break;
        }
        case ACT_RUN_BACK:
          Plays(e, a, 3);
          // With a heal there is no way back to show: 0 minus 4 is below the limit and the turn
          // ends in this frame. Otherwise progress falls from 80 and reaches 4 on the 19th frame.
          if (heal > 0) RunProgress(gd) = 0;
          RunProgress(gd) -= 4;
          if (RunProgress(gd) <= 4) {
            a->pos = home;
            a->targetHeading = e.AtanY(SpotPos(spot, 299), SpotPos(spot, 298));
            Sets(a, 0);
            endTurn();
          } else {
            a->pos = running();
            // The same heading as in the run-in, so the enemy backs away facing its target.
            a->targetHeading = e.AtanY(aim, a->pos);
          }
          break;
        case ACT_CAST: {
          // Must come before the key is advanced below: key 0 marks the first frame of the cast,
          // so the sound starts once.
          if (m_Extra[0] && m_Extra[0]->model && m_Extra[0]->model->curKey == 0)
            PlayBattleSound(SkillSoundFile(s, "-1"));
          PlaysToEnd(e, a, 7);
          const bool end = !m_Extra[0] || e.NextAniKeyEnd(m_Extra[0]);
          if (end || e.IfAniKeyEnd(m_Extra[0], 12)) {
            PlayBattleSound(SkillSoundFile(s, "-3"));
            SetKey(m_Extra[1], 0);
            state = ACT_EFFECT;
          } else {
            SetBattleCameraFromEffect(m_Extra[0], SpotMatrix(spot, kHomeKey));
          }
          break;
        }
        case ACT_EFFECT: {
          // RunBattleFrame leaves the camera alone during the cast states, so these cases have to
          // move it themselves.
          SetBattleCameraFromEffect(m_Extra[1], SpotMatrix(t, kHomeKey));
          const bool end = !m_Extra[1] || e.NextAniKeyEnd(m_Extra[1]);
          if (!(end || e.IfAniKeyEnd(m_Extra[1], 15))) break;
          // Leaving the state here makes the damage apply once; ACT_EFFECT_END only plays out the
          // rest of the impact.
          state = ACT_EFFECT_END;
          b.actionMagic = static_cast<uint8_t>(s - 1);
          popupOnTarget(ApplyEnemyAction(gd, 1, i, t), 5.0f);
          break;
        }
        case ACT_EFFECT_END: {
          SetBattleCameraFromEffect(m_Extra[1], SpotMatrix(t, kHomeKey));
          const bool end = !m_Extra[1] || e.NextAniKeyEnd(m_Extra[1]);
          if (!(end || e.IfAniKeyEnd(m_Extra[1], 3))) break;
          SetKey(m_Extra[0], 0);
          SetKey(m_Extra[1], 0);
          endTurn();
          b.effectStarted = 0;
          b.cameraBlend = 0.0f;
          Sets(a, 0);
          break;
        }
        default: break;
      }
    } else {
      Plays(e, a, 0);
    }
  }

  if (state == ACT_HIT) {
    Plays(e, a, 1);
    if (const char* voice = HitVoice(b.enemyIds[i])) PlayBattleSound(voice);
  } else if (state == ACT_DOWN) {
    Plays(e, a, 6);
    uint16_t& fall = b.fallCounter[4 + i];
    // BattleEndChecks sets ACT_DOWN again in each pass, so the counter, not the state, tells that
    // the fall has just begun.
    if (fall < 2) {
      b.soulTarget = i;
      b.soulProgress = 0.0f;
      b.soulFrom = world::W(a->pos);
      b.soulTo = m_Party[3] ? world::W(m_Party[3]->pos) : b.soulFrom;
    }
    // Slower frame rates count in bigger steps so the fall does not drag: 250 is reached after 250
    // frames above 30 fps, 84 above 20 and 50 below that.
    const int step = m_Fps > 30.0f ? 1 : (m_Fps > 20.0f ? 3 : 5);
    fall = static_cast<uint16_t>(std::min(fall + step, 250));
  }
}
