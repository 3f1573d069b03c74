// What moves in a battle: blob shadows, the party with its weapons, the companion, the enemies
// fading as they fall, the floating numbers, the effect models and lightning of whoever acts, the
// die effect, the weapon trail and the soul trail.
#include <algorithm>
#include <cstdio>

#include "battle/battle_view.h"
#include "runtime/world_common.h"

namespace {

using Kind = GameView::BattleDrawKind;
using battle_view::SpotPosition;
using world::ModelLoaded;
using world::V;

D3DXMATRIX RotationY(float angle) {
  D3DXMATRIX r;
  D3DXMatrixRotationY(&r, angle);
  return r;
}

// A draw of a model at the actor or model given.
class Pass {
 public:
  // Dereferences m_GameData, so a Pass may only be built once that pointer is known to be
  // non-null; both Render functions return on null first.
  explicit Pass(GameView& v) : v(v), gd(*v.m_GameData), e(v.m_Engine) {}
  GameView& v;
  GAME_DATA& gd;
  QUORVEX& e;

  // A negative texture slot means there is no shadow texture, and nothing is queued.
  void Shadow(D3DXVECTOR3 at, float size) {
    if (v.m_ShadowTexture < 0) return;
    GameView::BattleDraw d;
    d.kind = Kind::kShadow;
    d.slot = v.m_ShadowTexture;
    d.a = at;
    d.value = size;
    v.EmitBattleDraw(std::move(d));
  }
  void Man(QUORVEXANI_V20* actor) {
    GameView::BattleDraw d;
    d.kind = Kind::kMan;
    d.actor = actor;
    d.style = static_cast<uint8_t>(actor->onGround);
    v.EmitBattleDraw(std::move(d));
  }
  // The alpha travels in `value`, the field that holds a size for shadows and text.
  void ManAlpha(QUORVEXANI_V20* actor, float alpha) {
    GameView::BattleDraw d;
    d.kind = Kind::kManAlpha;
    d.actor = actor;
    d.value = alpha;
    v.EmitBattleDraw(std::move(d));
  }
  void Obj(QUORVEXOBJ_V20* model, const D3DXMATRIX& m) {
    GameView::BattleDraw d;
    d.kind = Kind::kObj;
    d.model = model;
    d.m1 = m;
    v.EmitBattleDraw(std::move(d));
  }
  // An effect draw of effect slot `effect` from a to b; skipped when the model is not loaded.
  void Effect(int effect, D3DXVECTOR3 a, D3DXVECTOR3 b, bool flag, bool lightning) {
    QUORVEXANI_V20* actor = v.m_Extra[effect];
    if (!ModelLoaded(actor)) return;
    GameView::BattleDraw d;
    d.kind = Kind::kMagic;
    d.actor = actor;
    d.a = a;
    d.b = b;
    d.flag = flag;
    // Passed as a copy, not moved, because the lightning entry below reuses the same fields and
    // changes only the kind.
    v.EmitBattleDraw(d);
    if (lightning) {
      d.kind = Kind::kLevin;
      v.EmitBattleDraw(std::move(d));
    }
  }
  // Lightning without the effect model, for the enemy's actions, where the two need different
  // points or a different flag.
  void Levin(int effect, D3DXVECTOR3 a, D3DXVECTOR3 b, bool flag) {
    QUORVEXANI_V20* actor = v.m_Extra[effect];
    if (!ModelLoaded(actor)) return;
    GameView::BattleDraw d;
    d.kind = Kind::kLevin;
    d.actor = actor;
    d.a = a;
    d.b = b;
    d.flag = flag;
    v.EmitBattleDraw(std::move(d));
  }
  void Text3D(D3DXVECTOR3 at, const std::string& text, float size, DWORD color) {
    GameView::BattleDraw d;
    d.kind = Kind::kText3D;
    d.a = at;
    d.text = text;
    d.value = size;
    d.color = color;
    v.EmitBattleDraw(std::move(d));
  }

  // True when the slot has a character id and an actor object. It says nothing of the model, so
  // callers that draw the figure test ModelLoaded as well.
  bool Present(int slot) const { return gd.partyIds[slot] != 0 && v.m_Party[slot] != nullptr; }
  bool EnemyPresent(int k) const { return gd.battle.enemyIds[k] != 0 && v.m_NpcSlot[k] != nullptr; }
  // The ground under a point, from the scene's collision layer.
  bool Ground(QUORVEXOBJ_V20* scene, D3DXVECTOR3 at, D3DXVECTOR3* out) {
    // On failure `out` is left untouched, so callers must test the result before they use the
    // point.
    if (!scene || e.m_CollisionChild < 0) return false;
    float x = at.x, y = at.y, z = at.z;
    if (!e.GetSceneMaxTopY(scene, e.m_CollisionChild, x, y, z)) return false;
    *out = D3DXVECTOR3(x, y, z);
    return true;
  }
  // The weapon matrix on a marker: its translation turned by the actor's heading and moved to the
  // actor.
  D3DXMATRIX Placed(const QUORVEXANI_V20& actor, D3DXMATRIX m) {
    // Only the translation row is replaced; the rotation part of the marker's matrix stays as it
    // came. With heading 0, a marker at (1, 2, 0) on an actor at (10, 0, 5) ends at (11, 2, 5).
    const D3DXVECTOR3 t = e.MulMatrixByPos(RotationY(actor.shownHeading), m._41, m._42, m._43);
    m._41 = actor.pos.x + t.x;
    m._42 = actor.pos.y + t.y;
    m._43 = actor.pos.z + t.z;
    return m;
  }
};

// The largest positive extent of the model's box, used to scale an enemy's shadow. A missing actor
// or model gives 0.
float LargestCorner(const QUORVEXANI_V20* actor) {
  if (!actor || !actor->model) return 0.0f;
  const D3DXVECTOR3& m = actor->model->boxMax;
  return std::max(m.x, std::max(m.y, m.z));
}

// Twelve fading ribbon segments that the weapon's two markers sweep over the last keys.
void WeaponTrail(Pass& p, int slot) {
  QUORVEXANI_V20* actor = p.v.m_Party[slot];
  QUORVEXOBJ_V20* weapon = p.v.m_Prop[slot];
  if (!ModelLoaded(actor) || !ModelLoaded(weapon)) return;
  const D3DXMATRIX r = RotationY(actor->shownHeading);
  // A negative result means no such child was found, and the trail then follows child 0.
  int child = p.e.GetObjKeyPos(actor, '+', 0);
  if (child < 0) child = 0;
  D3DXVECTOR3 a(0, 0, 0), b(0, 0, 0);
  p.e.GetAttPos(weapon, a, b);
  // Same placement as Pass::Placed, but the heading's rotation is built once outside the loop
  // instead of for each of the 24 matrices.
  auto placed = [&](D3DXMATRIX m) {
    const D3DXVECTOR3 t = p.e.MulMatrixByPos(r, m._41, m._42, m._43);
    m._41 = actor->pos.x + t.x;
    m._42 = actor->pos.y + t.y;
    m._43 = actor->pos.z + t.z;
    return m;
  };
  // Segment j spans keys -j and -j - 1, so its far edge is the near edge of the next one and the
  // ribbon has no gaps. The alphas join in the same way: segment 0 runs from 200 to 185, segment 1
  // from 185 to 170, and segment 11 from 35 to 20.
  for (int j = 0; j < 12; ++j) {
    GameView::BattleDraw d;
    d.kind = Kind::kAlphaFace;
    d.m1 = placed(p.e.GetAniKeyMat(actor, child, -j));
    d.m2 = placed(p.e.GetAniKeyMat(actor, child, -j - 1));
    d.a = a;
    d.b = b;
    d.color = (static_cast<DWORD>(200 - 15 * j) << 24) | 0xFAE600u;
    d.color2 = (static_cast<DWORD>(185 - 15 * j) << 24) | 0xFAE600u;
    p.v.EmitBattleDraw(std::move(d));
  }
}

}  // namespace

// Starts by clearing m_BattleDraws, as RenderBattleEffects does, so whatever the list held from
// one is gone once the other runs. It only reads the battle block; the fall counters it uses are
// advanced elsewhere.
void GameView::RenderCombatants(QUORVEXOBJ_V20* scene) {
  m_BattleDraws.clear();
  if (!m_GameData) return;
  Pass p(*this);
  GAME_DATA& gd = *m_GameData;
  const BATTLE_BLOCK& b = gd.battle;
  // Zero draws the three party members with their weapons; a value above zero draws the companion
  // with a ground shadow in their place.
  const int32_t companion = CompanionOut(gd);
  const int key = battle_view::SceneKey(gd, scene);

  // Blob shadows.
  if (companion == 0) {
    for (int s = 0; s < 3; ++s) {
      // Party shadows lie at the actor's own position, while those of the companion and the
      // enemies are dropped onto the collision layer and are left out when no ground is found.
      if (p.Present(s)) p.Shadow(m_Party[s]->pos, 9.0f);
    }
  }
  const bool companionUp = p.Present(3) && b.hp[3] > 0;
  D3DXVECTOR3 ground;
  if (companionUp && companion > 0 && p.Ground(scene, m_Party[3]->pos, &ground)) p.Shadow(ground, 20.0f);
  for (int k = 0; k < 3; ++k) {
    // A fallen enemy loses its shadow at once, although its body goes on fading below.
    if (!p.EnemyPresent(k) || b.actionState[kFirstEnemy + k] == ACT_DOWN) continue;
    // A model whose largest corner is 80 gets a shadow of size 8.
    if (p.Ground(scene, m_NpcSlot[k]->pos, &ground)) p.Shadow(ground, 0.1f * LargestCorner(m_NpcSlot[k]));
  }

  // The party and its weapons.
  if (companion == 0) {
    for (int s = 0; s < 3; ++s) {
      if (!p.Present(s) || !ModelLoaded(m_Party[s])) continue;
      QUORVEXANI_V20& actor = *m_Party[s];
      p.Man(&actor);
      QUORVEXOBJ_V20* weapon = m_Prop[s];
      if (!ModelLoaded(weapon)) continue;
      // Slots 0 and 1 hold one weapon on one marker. Slot 2 has two markers, and the same weapon
      // model is queued once for each.
      if (s < 2) {
        D3DXMATRIX m;
        if (m_Engine.GetAttMat(&actor, m)) p.Obj(weapon, p.Placed(actor, m));
      } else {
        D3DXMATRIX m1, m2;
        if (m_Engine.GetAttMat(&actor, m1, m2)) {
          p.Obj(weapon, p.Placed(actor, m1));
          p.Obj(weapon, p.Placed(actor, m2));
        }
      }
    }
  }
  // The companion.
  if (companionUp && ModelLoaded(m_Party[3]) &&
      (companion > 0 || (HeroFormActive(gd) == 0 && key >= 150))) {
    // Slot 3 is drawn when the companion is out, or beside the party from scene key 150 on while
    // no hero form is active.
    p.Man(m_Party[3]);
  }
  // Enemies, fading out as they fall.
  for (int k = 0; k < 3; ++k) {
    if (!p.EnemyPresent(k) || !ModelLoaded(m_NpcSlot[k])) continue;
    const int c = kFirstEnemy + k;
    if (b.actionState[c] != ACT_DOWN) {
      p.Man(m_NpcSlot[k]);
    } else if (b.fallCounter[c] < 150) {
      // Alpha falls by 0.005 a count: 1.0 at 0, 0.5 at 100 and 0.255 at 149. From 150 on the body
      // is no longer drawn.
      p.ManAlpha(m_NpcSlot[k], 1.0f - b.fallCounter[c] * 0.005f);
    }
  }
}

// Not a pure draw: each call advances the number's growth, the soul's progress and the keys of
// some effect models. Calling it twice for one frame would run those animations at double speed.
void GameView::RenderBattleEffects() {
  m_BattleDraws.clear();
  if (!m_GameData) return;
  Pass p(*this);
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEXOBJ_V20* scene = m_Scene;
  const int key = battle_view::SceneKey(gd, scene);
  // Spots 0 to 3 belong to the party side and 5 upward to the enemy side. An index outside 0 to 8
  // gives the origin instead of reading past spotChild.
  auto spot = [&](int index, int k) {
    if (index < 0 || index > 8) return D3DXVECTOR3(0, 0, 0);
    return SpotPosition(m_Engine, scene, b.spotChild[index], k);
  };
  auto actorPos = [](const QUORVEXANI_V20* a) { return a ? a->pos : D3DXVECTOR3(0, 0, 0); };

  // The floating number.
  if (b.popupKind != 0) {
    if (b.popupKind == 1) p.Effect(2, V(b.popupPos), V(b.popupPos), true, false);
    // Raised before the size is taken, so a counter starting at 0 shows 1.25 on the first call and
    // stops at 12.5 on the tenth.
    if (b.popupGrow < 10) b.popupGrow += 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d", b.popupValue);
    const float size = b.popupGrow * 2.5f * 0.5f;
    // With popupOverParty set, the same value floats over each of the three members; otherwise it
    // is shown once at popupPos.
    if (b.popupOverParty == 1) {
      for (int s = 0; s < 3; ++s) {
        if (m_Party[s]) p.Text3D(m_Party[s]->pos, text, size, 0xFFFFFFFFu);
      }
    } else {
      p.Text3D(V(b.popupPos), text, size, 0xFFFFFFFFu);
    }
  }

  // The acting party member.
  if (b.activeCombatant >= 1 && b.activeCombatant <= 4) {
    const int m = b.activeCombatant - 1;
    const int s = b.actionState[m];
    const int t = BattleTarget(gd);
    const D3DXVECTOR3 c = spot(m, key);
    // The party's target also counts from 1, so enemy 1 stands at spot 5. Without a valid target
    // the effect stays at the actor's own spot.
    const D3DXVECTOR3 target = t >= 1 && t <= 4 ? spot(4 + t, key) : c;
    // Both ends take their height from the actor's spot, which keeps the flight level: with c.y at
    // 0.5 both are at 2.5, whatever the target's height.
    const D3DXVECTOR3 raised(c.x, c.y + 2.0f, c.z), toward(target.x, c.y + 2.0f, target.z);
    const int row = BattleListRow(gd);
    // The row counts from 1; outside 1 to 6 no skill is chosen, and the -1 carries on into `kind`.
    const int magic = row >= 1 && row <= 6 ? BattleListIds(gd)[row - 1] : -1;
    // The limits are skill numbers, one above the index, so indices 82 to 93 match and -1 does
    // not.
    const bool companionSkill = magic + 1 >= 83 && magic + 1 <= 94;
    const int kind = magic >= 0 && magic < kMagicCount ? gd.magics[magic].kind : -1;
    auto overParty = [&](int effect, bool lightning) {
      for (int j = 0; j < 3; ++j) {
        const D3DXVECTOR3 at = spot(j, b.battleCounter);
        p.Effect(effect, at, at, true, lightning);
      }
    };
    switch (s) {
      case ACT_CHOOSE: {
        const D3DXVECTOR3 at = actorPos(m_Party[m]) + D3DXVECTOR3(0, 1.5f, 0);
        p.Effect(8, at, at, true, false);
        break;
      }
      case ACT_STRIKE:
        // Weapon trails are for slots 0 to 2; the companion in slot 3 has none.
        if (m < 3) WeaponTrail(p, m);
        break;
      case ACT_CAST:
        // Until effectStarted is set, this state draws nothing; the effect and item states below
        // wait for it too.
        if (!b.effectStarted) break;
        if (companionSkill) {
          const D3DXVECTOR3 at = actorPos(m_Party[3]);
          p.Effect(0, at, at, false, true);
        } else {
          p.Effect(0, raised, toward, true, true);
        }
        break;
      case ACT_EFFECT:
      case ACT_EFFECT_END:
        if (!b.effectStarted) break;
        // Kinds 0 and 3 are those ApplyPartyAction treats as damage, so here the target number
        // means an enemy. For the other kinds the same number means a party slot.
        if (kind == 0 || kind == 3) {
          if (companionSkill) {
            // A companion skill lands on the enemy actor's current position, other skills on the
            // spot's position at the battle counter.
            const D3DXVECTOR3 at = t >= 1 && t <= 3 ? actorPos(m_NpcSlot[t - 1]) : c;
            p.Effect(1, at, at, false, true);
          } else {
            const D3DXVECTOR3 at = t >= 1 && t <= 4 ? spot(4 + t, b.battleCounter) : c;
            p.Effect(1, at, at, true, true);
          }
        } else if (b.popupOverParty == 1) {
          overParty(1, true);
        } else {
          // Party target 1 is spot 0, unlike the enemy targets above, which start at spot 5.
          const D3DXVECTOR3 at = t >= 1 && t <= 4 ? spot(t - 1, b.battleCounter) : c;
          p.Effect(1, at, at, true, true);
        }
        break;
      case ACT_ITEM:
        // Items share effect slots 0 and 1 with the skills but are drawn without lightning.
        if (b.effectStarted) p.Effect(0, raised, toward, true, false);
        break;
      case ACT_ITEM_EFFECT:
      case ACT_ITEM_END:
        if (!b.effectStarted) break;
        if (b.popupOverParty == 1) {
          overParty(1, false);
        } else {
          const D3DXVECTOR3 at = t >= 1 && t <= 4 ? spot(t - 1, b.battleCounter) : c;
          p.Effect(1, at, at, true, false);
        }
        break;
      default:
        break;
    }
  }

  // The acting enemy.
  if (b.activeCombatant >= 5 && b.activeCombatant <= 7) {
    const int n = b.activeCombatant - 5;
    const int s = b.actionState[kFirstEnemy + n];
    // An enemy's target is used directly as a party slot counting from 0; the clamp keeps it on
    // the party's spots.
    const int t = std::clamp(BattleTarget(gd), 0, 3);
    const D3DXVECTOR3 home = spot(5 + n, 298), target = spot(t, 298), q = actorPos(m_NpcSlot[n]);
    switch (s) {
      case ACT_STRIKE:
      case ACT_REACT: {
        const D3DXVECTOR3 to(target.x, q.y, target.z);
        // Model and lightning run along the same line but carry opposite flags, so one Effect call
        // with lightning could not queue both.
        p.Effect(0, q, to, false, false);
        p.Levin(0, q, to, true);
        break;
      }
      case ACT_CAST:
        p.Effect(0, home, target, false, false);
        // Start and end are the same point, so the lightning stands on the target while the model
        // is given the line from the enemy's home spot.
        p.Levin(0, target, target, false);
        break;
      case ACT_EFFECT:
      case ACT_EFFECT_END:
        p.Effect(1, target, home, false, true);
        break;
      default:
        break;
    }
  }

  // The die effect on fallen enemies.
  for (int k = 0; k < 3; ++k) {
    const int c = kFirstEnemy + k;
    // The effect lasts until count 200, which is 50 counts longer than the fading body.
    if (b.enemyIds[k] == 0 || !m_NpcSlot[k] || b.actionState[c] != ACT_DOWN || b.fallCounter[c] >= 200) continue;
    if (!ModelLoaded(m_Extra[4])) continue;
    m_Engine.NextAniKey(m_Extra[4]);
    p.Effect(4, m_NpcSlot[k]->pos, m_NpcSlot[k]->pos, true, false);
  }

  // The soul of a fallen enemy flies to the companion.
  if (b.soulTarget >= 0 && CompanionOut(gd) == 0 && p.Present(3) && b.hp[3] > 0) {
    if (b.soulProgress < 1.0f) {
      // From 0 this takes 34 calls to reach 1; the call after that clears soulTarget and ends the
      // flight.
      b.soulProgress += 0.03f;
      RenderTrail(V(b.soulFrom), V(b.soulTo), b.soulProgress);
      if (ModelLoaded(m_Extra[9])) {
        m_Engine.NextAniKey(m_Extra[9]);
        p.Effect(9, m_Party[3]->pos, m_Party[3]->pos, true, false);
      }
    } else {
      b.soulTarget = -1;
    }
  }
}

// Queues a head and up to nine smaller, trailing faces on the line between the two points. Returns
// true when the oldest sample has arrived.
bool GameView::RenderTrail(D3DXVECTOR3 from, D3DXVECTOR3 to, float progress) {
  float* h = m_TrailHistory;
  if (m_GameData && m_GameData->tickFlags[3]) {
    h[0] = progress;
    // Runs from the old end so that each sample takes its neighbour's previous value; the other
    // direction would spread the newest one over the whole array. Without the tick flag the
    // history stays still and the same points are drawn again.
    for (int k = 9; k >= 1; --k) h[k] = h[k - 1];
  }
  // Cycles the head's texture through 0 to 5 on each call, whether or not the history moved.
  m_TrailFrame = m_TrailFrame + 1 > 5 ? 0 : m_TrailFrame + 1;
  auto face = [&](int slot, float at, float size) {
    if (slot < 0) return;
    GameView::BattleDraw d;
    d.kind = BattleDrawKind::kFace;
    d.slot = slot;
    // A fraction of the way: 0.25 is a quarter of the path from `from` to `to`.
    d.a = from + (to - from) * at;
    d.value = size;
    d.color = 0x28282828u;
    EmitBattleDraw(std::move(d));
  };
  if (h[0] < 1.0f) face(m_BattleTexture[m_TrailFrame], h[0], 12.0f);
  for (int k = 1; k <= 9; ++k) {
    // Samples that have reached 1 are left out, so the tail shrinks into the end point. Sizes go
    // from 11.2 at k = 1 down to 4.8 at k = 9, behind the head's 12.
    if (h[k] < 1.0f) face(m_BattleTexture[4], h[k], (15 - k) * 0.8f);
  }
  if (h[9] >= 0.99f) {
    // Zeroed so that the next flight does not begin with points of this one.
    for (int k = 0; k < 10; ++k) h[k] = 0.0f;
    return true;
  }
  return false;
}
