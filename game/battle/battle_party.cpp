// The party's actions in a battle frame: the run-in along the spots, the attack (run in, strike,
// the hit flash, run back), the cast of a skill with its effect, the item use, the fall and the
// victory pose; and the end of a turn.
#include <algorithm>

#include "battle/battle_files.h"
#include "battle/battle_message.h"
#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "runtime/game_view.h"
#include "runtime/world_common.h"

namespace {

// Advances one party member by one frame and carries its chosen action through to the end of the
// turn. RunPartyMember first moves the member along the spot keys, then acts on the slot's
// actionState: an attack passes through run-in, strike, reaction and run back, a skill through
// cast, effect and effect end, and items go to RunPartyItem. Values change once, at a step between
// states, through ApplyPartyAction or ApplyItemTo. The stages share RunProgress, effectStarted,
// the popup fields and the m_Extra effect models, so each path resets what it used before another
// action starts.
constexpr int kPartyKey = 150;
constexpr int kHomeKey = 299;

D3DXVECTOR3 Translation(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

void Plays(QUORVEX& e, QUORVEXANI_V20* a, int clip) {
  a->curAction = a->nextAction = static_cast<BYTE>(clip);
  e.NextAniKey(a);
}
bool PlaysToEnd(QUORVEX& e, QUORVEXANI_V20* a, int clip) {
  a->curAction = a->nextAction = static_cast<BYTE>(clip);
  return e.NextAniKeyEnd(a);
}
// Selects the clip without advancing it; the caller advances it or sets the key itself.
void Sets(QUORVEXANI_V20* a, int clip) { a->curAction = a->nextAction = static_cast<BYTE>(clip); }

// Accepts null, because the effect models passed to it may be absent.
void SetKey(QUORVEXANI_V20* a, int key) {
  if (a && a->model) a->model->curKey = key;
}

// Splits skills by side: kinds 0 and 3 strike an enemy, and the others act on a party member.
bool DamageKind(const MAGIC_DATA& m) { return m.kind == 0 || m.kind == 3; }

// Item values: HP gain, MP gain, revive, max-HP gain, max-MP gain, turn-gauge gain.
constexpr int kItemHp = 0;
constexpr int kItemMp = 1;
constexpr int kItemRevive = 2;
constexpr int kItemMaxHp = 4;
constexpr int kItemMaxMp = 5;
constexpr int kItemGauge = 8;

// Adds in 64 bits and stops at the 32-bit limits, so a gain on a value near INT32_MAX stays there
// and does not turn negative.
int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

}  // namespace

// Spots 0 to 3 serve the party slots here and 5 to 7 the three enemies. A spot outside 0 to 8
// falls back to child 0.
D3DXMATRIX GameView::SpotMatrix(int spot, int key) {
  const int child = spot >= 0 && spot < 9 ? m_GameData->battle.spotChild[spot] : 0;
  return m_Engine.GetMatrix(m_Scene, child, key);
}

D3DXVECTOR3 GameView::SpotPos(int spot, int key) { return Translation(SpotMatrix(spot, key)); }

// Changes the height only; x and z stay as given, and without a scene or collision child the point
// comes back untouched.
D3DXVECTOR3 GameView::GroundSnap(D3DXVECTOR3 p) {
  QUORVEX& e = m_Engine;
  if (!m_Scene || e.m_CollisionChild == -1) return p;
  float x = p.x, y = p.y, z = p.z;
  // No face under the point keeps its height.
  if (e.GetSceneCanY(m_Scene, e.m_CollisionChild, x, y, z)) p.y = y;
  return p;
}

void GameView::PlayBattleSound(const std::string& name) { PlaySound(name.c_str(), false); }

// An empty name releases the present model and loads nothing. The companion's reduced size is
// applied after each load, so a swap to its cast model and back keeps it.
void GameView::SwapBattleModel(int slot, const std::string& file) {
  QUORVEX& e = m_Engine;
  QUORVEXANI_V20* a = m_Party[slot];
  if (!a) return;
  if (a->model && (a->model->materialCount > 0 || a->model->childCount > 0)) {
    e.ReleaseSceneVB(a->model);
    e.Close(a->model);
  }
  if (file.empty()) return;
  e.ReadAct(a, file.c_str());
  e.CreateMesh(a->model, 1);
  if (slot == 3 && CompanionOut(*m_GameData) > 0) e.ScaleMesh(a->model, 0.4f, 0.4f, 0.4f);
}

// The target counts from 1, and 0 means none is chosen yet. The slot must hold an actor, since the
// states below write through it directly.
void GameView::RunPartyMember(int slot, int k, int k1, int command, int target) {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEX& e = m_Engine;
  QUORVEXANI_V20* a = m_Party[slot];
  uint8_t& state = b.actionState[slot];
  const bool fight = b.battlePhase > 10 || k >= kPartyKey;
  // Once the fight is on, the resting place is taken from keys 148 and 149, the last two of the
  // run-in, so a member returning from an attack stands and faces as it did on arrival. During the
  // run-in and in phases above 10 the caller's keys are used.
  const int ka = fight && b.battlePhase <= 10 ? 148 : k;
  const int kb = fight && b.battlePhase <= 10 ? 149 : k1;
  const int form1 = gd.party ? gd.party[1].form : 0;
  const bool companionSecond = gd.mainEvents[143].state == 2;
  auto battleModel = [&] {
    return PartyBattleModel(slot, HeroFormActive(gd), form1, CompanionOut(gd), companionSecond);
  };

  if (k < kPartyKey) {
    if (state == ACT_VICTORY) {
      PlaysToEnd(e, a, 8);
    } else if (slot < 3) {
      Plays(e, a, 3);
      a->pos = SpotPos(slot, ka);
      a->targetHeading = e.AtanY(SpotPos(slot, kb), a->pos);
    } else {
      Plays(e, a, 0);
    }
    return;
  }

  const D3DXVECTOR3 home = SpotPos(slot, kHomeKey);
  const int t = target;
  // Turns the target into an enemy index from 0 to 2; a target of 0 also gives 0, so the states
  // must check the target where that matters.
  const int enemy = std::clamp(t - 1, 0, 2);
  const D3DXVECTOR3 aim = SpotPos(5 + enemy, k);
  // Progress is a percentage of the way from home to the enemy: 45 places the member at 0.45 of
  // the distance, set to ground height.
  auto running = [&] { return GroundSnap(home + (aim - home) * (RunProgress(gd) * 0.01f)); };
  // The chosen skill: the magic of the chosen list row, afresh in every frame.
  const int row = BattleListRow(gd);
  // The list holds zero-based magic indices and skill is one more, so 0 can mean none: a listed 12
  // becomes skill 13 and is read as magics[12]. The row must stay chosen for the whole cast, as
  // losing it cuts the skill short.
  const int listed = row >= 1 && row <= 6 ? BattleListIds(gd)[row - 1] : -1;
  const int skill = listed >= 0 && listed < kMagicCount ? listed + 1 : 0;

  switch (state) {
    case ACT_IDLE: Plays(e, a, 0); break;
    case ACT_CHOOSE:
      Plays(e, a, 0);
      if (m_Extra[8]) e.NextAniKey(m_Extra[8]);
      break;
    case ACT_ORDERED:
      // Without a target the order simply waits in this state.
      if (t <= 0) break;
      if (command == BC_ATTACK) {
        Plays(e, a, 3);
        state = ACT_RUN_IN;
      } else if (command == BC_MAGIC || command == BC_SPECIAL) {
        Plays(e, a, 0);
        state = ACT_CAST;
      } else {
        break;
      }
      // Progress and the started flag are shared by all members, so they are cleared before a new
      // action; a leftover flag would make the cast skip its setup.
      RunProgress(gd) = 0;
      b.effectStarted = 0;
      break;
    case ACT_RUN_IN:
      gd.mouseLock = 1;
      Plays(e, a, 3);
      RunProgress(gd) += 3;
      // From 0 the run moves 29 times, up to 87. The next step reaches 90 and is set to 85, so the
      // member strikes from just short of the enemy.
      if (RunProgress(gd) >= 90) {
        Sets(a, 7);
        SetKey(a, 0);
        RunProgress(gd) = 85;
        state = ACT_STRIKE;
      } else {
        a->targetHeading = e.AtanY(aim, a->pos);
        a->pos = running();
      }
      break;
    case ACT_STRIKE: {
      gd.mouseLock = 1;
      a->pos = running();
      const bool end = PlaysToEnd(e, a, 7);
      if (end || e.IfAniKeyEnd(a, 15)) {
        Sets(a, 3);
        state = ACT_REACT;
        // The state has already moved on, so the damage is applied exactly once per attack.
        const int32_t damage = ApplyPartyAction(gd, 0, slot, enemy);
        b.popupKind = 1;
        b.popupValue = damage;
        D3DXVECTOR3 p = SpotPos(5 + enemy, k) + e.GetAttPos(m_NpcSlot[enemy]);
        p.y -= 5.0f;
        b.popupPos = world::W(p);
        b.popupGrow = 0;
        b.popupOverParty = 0;
      }
      break;
    }
    case ACT_REACT: {
      gd.mouseLock = 1;
      a->pos = running();
      PlaysToEnd(e, a, 7);
      // A missing flash model counts as finished, so the attack cannot get stuck waiting for it.
      const bool flashEnded = !m_Extra[2] || e.NextAniKeyEnd(m_Extra[2]);
      if (!flashEnded) {
        b.actionState[4 + enemy] = ACT_HIT;
      } else {
        SetKey(m_Extra[2], 0);
        b.actionState[4 + enemy] = ACT_IDLE;
        ClearBattlePopup();
        state = ACT_RUN_BACK;
      }
      break;
    }
    case ACT_RUN_BACK:
      gd.mouseLock = 1;
      Plays(e, a, 3);
      RunProgress(gd) -= 3;
      // From 85 the member takes 27 steps back, down to 4; the next one gives 1 and ends the turn.
      // The final position is set directly, so no rest of the distance remains.
      if (RunProgress(gd) > 3) {
        a->targetHeading = e.AtanY(home, a->pos);
        a->pos = running();
      } else {
        gd.mouseLock = 0;
        a->pos = SpotPos(slot, ka);
        a->targetHeading = e.AtanY(SpotPos(slot, kb), a->pos);
        Sets(a, 0);
        state = ACT_IDLE;
        RunProgress(gd) = 0;
        EndBattleTurn();
      }
      break;
    case ACT_CAST: {
      gd.mouseLock = 1;
      if (skill == 0) {  // no chosen row: nothing to cast
        gd.mouseLock = 0;
        state = ACT_IDLE;
        EndBattleTurn();
        break;
      }
      // Runs on the first frame of the cast only: it swaps in the cast model, clears the actor's
      // motion and heading, and loads the effect models. Later frames only advance them.
      if (b.effectStarted == 0) {
        b.effectStarted = 1;
        PostBattleMessage(gd, BattleMagicName(gd, skill - 1), 150, 2);
        SwapBattleModel(slot, "");
        PlayBattleSound(SkillSoundFile(skill, "-1"));
        m_CastModel[slot] = PartyCastModel(slot, HeroFormActive(gd), form1, CompanionOut(gd), skill);
        SwapBattleModel(slot, m_CastModel[slot]);
        a->curAction = a->playAction = a->nextAction = 0;
        a->speed = 0.0f;
        SetActorProgress(*a, 0.0f);
        SetActorWalkScale(*a, 30.0f);
        a->heading = a->shownHeading = a->targetHeading = a->turnProgress = 0.0f;
        SetKey(a, 0);
        ReadSkillModels(skill, true);
        if (skill >= 83 && skill <= 94)
          for (int i = 0; i < 2; ++i)
            if (m_Extra[i]) e.ScaleMesh(m_Extra[i]->model, 0.4f, 0.4f, 0.4f);
        ResetBattleEffects();
        b.cameraBlend = 1.0f;
      }
      Sets(a, 0);
      const bool end = e.NextAniKeyEnd(a);
      if (end || e.IfAniKeyEnd(a, 9)) {
        PlayBattleSound(SkillSoundFile(skill, "-3"));
        SetKey(m_Extra[1], 0);
        state = ACT_EFFECT;
      } else {
        // The first effect model copies the caster's key in each frame, so the two stay in step.
        if (m_Extra[0] && m_Extra[0]->model && a->model) m_Extra[0]->model->curKey = a->model->curKey;
        // Keeps the rotation of the home spot but takes the position from where the actor stands.
        D3DXMATRIX m = SpotMatrix(slot, kHomeKey);
        m._41 = a->pos.x;
        m._42 = a->pos.y;
        m._43 = a->pos.z;
        SetBattleCameraFromEffect(m_Extra[0], m);
      }
      break;
    }
    case ACT_EFFECT: {
      gd.mouseLock = 1;
      if (skill == 0) {
        state = ACT_EFFECT_END;
        break;
      }
      const MAGIC_DATA& magic = gd.magics[skill - 1];
      const bool damage = DamageKind(magic);
      const int member = std::clamp(t - 1, 0, 3);
      D3DXMATRIX place;
      // A supporting skill plays at the target member's home. A damaging one plays at the caster
      // when delivery is 0, and otherwise at the enemy.
      if (!damage) place = SpotMatrix(member, kHomeKey);
      else if (magic.delivery == 0) place = SpotMatrix(slot, kHomeKey);
      else place = SpotMatrix(5 + enemy, k);
      SetBattleCameraFromEffect(m_Extra[1], place);
      const bool end = !m_Extra[1] || e.NextAniKeyEnd(m_Extra[1]);
      if (!(end || e.IfAniKeyEnd(m_Extra[1], 15))) break;
      SetKey(m_Extra[2], 0);
      state = ACT_EFFECT_END;
      int32_t number = 0;
      if (!damage) {
        // The record is picked before the action is applied, so the number shown belongs to the
        // skill as it was chosen even if the call changes actionMagic.
        const MAGIC_DATA& used = gd.magics[b.actionMagic < kMagicCount ? b.actionMagic : 0];
        const int32_t r = ApplyPartyAction(gd, 1, slot, member);
        if (used.kind == 1) {
          number = r;
        } else {
          // The last positive entry wins, so 15 outranks 18, and 18 outranks 17. With 20 in entry
          // 17 and 30 in entry 15 the popup shows 30; with none positive it shows 10.
          number = 10;
          if (used.effects[17] > 0) number = used.effects[17];
          if (used.effects[18] > 0) number = used.effects[18];
          if (used.effects[15] > 0) number = used.effects[15];
        }
        D3DXVECTOR3 p = m_Party[member] ? m_Party[member]->pos : home;
        p.y += 5.0f;
        b.popupPos = world::W(p);
      } else {
        // The enemy index stays inside the three enemies.
        b.actionState[4 + enemy] = ACT_HIT;
        number = ApplyPartyAction(gd, 1, slot, enemy);
        D3DXVECTOR3 p = m_NpcSlot[enemy] ? m_NpcSlot[enemy]->pos : aim;
        p.y += 5.0f;
        b.popupPos = world::W(p);
      }
      b.popupKind = 3;
      b.popupValue = number;
      b.popupGrow = 0;
      b.popupOverParty = 0;
      break;
    }
    case ACT_EFFECT_END: {
      const bool end = !m_Extra[1] || e.NextAniKeyEnd(m_Extra[1]);
      if (!(end || e.IfAniKeyEnd(m_Extra[1], 3))) break;
      for (int i = 0; i < 4; ++i) SetKey(m_Extra[i], 0);
      const bool damage = skill != 0 && DamageKind(gd.magics[skill - 1]);
      state = ACT_IDLE;
      EndBattleTurn();
      b.effectStarted = 0;
      ClearBattlePopup();
      b.cameraBlend = 0.0f;
      m_CastModel[slot].clear();
      SwapBattleModel(slot, battleModel());
      Sets(a, 0);
      // Clears the mark only if the enemy is still in the hit state, so any other state it has
      // taken since is kept.
      if (damage && b.actionState[4 + enemy] == ACT_HIT) b.actionState[4 + enemy] = ACT_IDLE;
      gd.mouseLock = 0;
      break;
    }
    case ACT_ITEM:
    case ACT_ITEM_EFFECT:
    case ACT_ITEM_END: RunPartyItem(slot, t); break;
    case ACT_DOWN: PlaysToEnd(e, a, 6); break;
    case ACT_VICTORY: PlaysToEnd(e, a, 8); break;
    default: break;
  }
}

// With companion set, the gains apply even at 0 HP; otherwise only a living member receives them.
// The maxima rise first, so the caps at the end already use the raised values.
void GameView::ApplyItemTo(int j, bool companion) {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  if (j < 0 || j > 3 || b.actionItem >= kItemCount) return;
  const ITEM_DATA& item = gd.items[b.actionItem];
  const int32_t* v = item.values;
  const bool alive = b.hp[j] > 0;
  if (companion || alive) {
    b.maxHp[j] = Add32(b.maxHp[j], v[kItemMaxHp]);
    b.maxMp[j] = Add32(b.maxMp[j], v[kItemMaxMp]);
    b.hp[j] = Add32(b.hp[j], v[kItemHp]);
    b.mp[j] = Add32(b.mp[j], v[kItemMp]);
  }
  // The gauge gain is summed wide and capped at the threshold below, so it cannot wrap the byte.
  int64_t gauge = b.turnGauge[j];
  if (companion || alive) gauge += v[kItemGauge];
  const int32_t r = v[kItemRevive];
  if (r > 0 && (b.actionState[j] == ACT_DOWN || b.hp[j] < 1)) {
    b.actionState[j] = ACT_IDLE;
    // The revive value counts tenths of the maximum, and the tenth is cut down first: a maximum of
    // 95 with value 5 gives 9 * 5 = 45. It replaces the HP and is not added to them.
    b.hp[j] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.maxHp[j] / 10} * r, INT32_MIN, INT32_MAX));
    b.mp[j] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.maxMp[j] / 10} * r, INT32_MIN, INT32_MAX));
  }
  b.hp[j] = std::min(b.hp[j], b.maxHp[j]);
  b.mp[j] = std::min(b.mp[j], b.maxMp[j]);
  b.turnGauge[j] = static_cast<uint8_t>(std::clamp<int64_t>(gauge, 0, b.turnThreshold[j]));
}

void GameView::RunPartyItem(int slot, int t) {
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEX& e = m_Engine;
  QUORVEXANI_V20* a = m_Party[slot];
  uint8_t& state = b.actionState[slot];
  const int member = std::clamp(t - 1, 0, 3);
  const ITEM_DATA* item = b.actionItem < kItemCount ? &gd.items[b.actionItem] : nullptr;
  const bool wholeParty = item && item->targets != 0;
  // Picks who receives the item: slot 3 alone while the companion is out, slots 0 to 2 for a
  // whole-party item, and otherwise the chosen member.
  auto members = [&](auto&& apply) {
    if (CompanionOut(gd) > 0) apply(3);
    else if (wholeParty)
      for (int j = 0; j < 3; ++j) apply(j);
    else apply(member);
  };

  if (slot == 3) {
    // The companion uses an item at once; its revive follows the members' rule.
    if (state == ACT_ITEM) {
      ApplyItemTo(member, true);
      state = ACT_IDLE;
      EndBattleTurn();
      b.effectStarted = 0;
      ClearBattlePopup();
      // The item index is cleared only after ApplyItemTo has read it.
      b.actionItem = 0;
      b.cameraBlend = 0.0f;
      Sets(a, 0);
    }
    return;
  }
  const int form1 = gd.party ? gd.party[1].form : 0;
  if (state == ACT_ITEM) {
    if (b.effectStarted == 0) {
      b.effectStarted = 1;
      m_CastModel[slot] = PartyCastModel(slot, HeroFormActive(gd), form1, CompanionOut(gd), 0);
      SwapBattleModel(slot, m_CastModel[slot]);
      a->curAction = a->playAction = a->nextAction = 0;
      a->speed = 0.0f;
      SetActorProgress(*a, 0.0f);
      SetActorWalkScale(*a, 30.0f);
      a->heading = a->shownHeading = a->targetHeading = a->turnProgress = 0.0f;
      SetKey(a, 0);
      PlayBattleSound("sm000.mp3");
      // The effect number is derived from the cast model's name, so m_CastModel must keep that
      // name until the item ends.
      ReadSkillModels(ItemEffectNumber(m_CastModel[slot]), true);
      ResetBattleEffects();
    }
    Sets(a, 0);
    const bool end = e.NextAniKeyEnd(a);
    if (end || e.IfAniKeyEnd(a, 10)) {
      PlayBattleSound(SkillSoundFile(ItemEffectNumber(m_CastModel[slot]), ""));
      SetKey(m_Extra[1], 0);
      state = ACT_ITEM_EFFECT;
    } else if (m_Extra[0] && m_Extra[0]->model && a->model) {
      m_Extra[0]->model->curKey = a->model->curKey;
    }
  } else if (state == ACT_ITEM_EFFECT) {
    b.popupOverParty = CompanionOut(gd) <= 0 && wholeParty ? 1 : 0;
    const bool end = !m_Extra[1] || e.NextAniKeyEnd(m_Extra[1]);
    if (end || e.IfAniKeyEnd(m_Extra[1], 15)) {
      SetKey(m_Extra[2], 0);
      state = ACT_ITEM_END;
      b.popupKind = 3;
      b.popupValue = 0;
      if (item && item->values[kItemRevive] > 0)
        b.popupValue = static_cast<int32_t>(std::min<int64_t>(int64_t{item->values[kItemRevive]} * 10, INT32_MAX));
      else if (item && item->values[kItemHp] > 0) b.popupValue = item->values[kItemHp];
      D3DXVECTOR3 p = SpotPos(member, kHomeKey) + e.GetAttPos(m_Party[member]);
      p.y -= 5.0f;
      b.popupPos = world::W(p);
      b.popupGrow = 0;
    }
  } else if (state == ACT_ITEM_END) {
    if (!m_Extra[1] || e.NextAniKeyEnd(m_Extra[1])) {
      SetKey(m_Extra[0], 0);
      SetKey(m_Extra[1], 0);
      state = ACT_IDLE;
      EndBattleTurn();
      b.effectStarted = 0;
      ClearBattlePopup();
      b.cameraBlend = 0.0f;
      m_CastModel[slot].clear();
      SwapBattleModel(slot, PartyBattleModel(slot, HeroFormActive(gd), form1, CompanionOut(gd),
                                             gd.mainEvents[143].state == 2));
      Sets(a, 0);
      // The gains arrive only now, after the turn has ended and the model is restored. ApplyItemTo
      // reads actionItem again, so the index must still be in place after EndBattleTurn.
      members([&](int j) { ApplyItemTo(j, false); });
    }
  }
}
