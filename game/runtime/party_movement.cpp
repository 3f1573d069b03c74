// Party movement: the hero's walk toward a clicked point or a BOX, one walking step per frame
// with the path finder, the companion that follows the hero, and the BOX moves an event queued.
#include <algorithm>

#include "data/command_blocks.h"
#include "runtime/game_view.h"
#include "win32/clock.h"
#include "runtime/world_common.h"

using world::Len;
using world::V;
using world::W;

namespace {

// The factor falls in bands as the walk scale w grows, and a bound belongs to the band above it:
// 59.9 gives 0.04, 60 gives 0.03.
float StepScaleOf(float w) {
  if (w < 20) return 0.1f;
  if (w < 30) return 0.08f;
  if (w < 40) return 0.06f;
  if (w < 60) return 0.04f;
  if (w < 80) return 0.03f;
  if (w < 120) return 0.02f;
  if (w < 200) return 0.01f;
  if (w < 300) return 0.005f;
  return 0.001f;
}

void SetBothActions(QUORVEXANI_V20& a, BYTE action) { a.curAction = a.nextAction = action; }

}  // namespace

void GameView::ClickToMove(int slot) {
  if (slot < 0 || slot >= kPartyActors || !m_Party[slot] || !m_GameData) return;
  QUORVEXANI_V20& a = *m_Party[slot];
  QUORVEX& e = m_Engine;
  // A walk still under way is restarted from where the actor stands now, so the distance and
  // heading below are not measured from the old start.
  if (a.prevPos != a.target) a.prevPos = a.pos;
  const int mx = m_CursorPos.x;
  const int my = m_CursorPos.y;
  const int w = m_ViewRect.right - m_ViewRect.left;
  const int h = m_ViewRect.bottom - m_ViewRect.top;
  if (!(mx > 0 && mx < w && my > 0 && my < h)) return;
  if (!m_Scene || e.m_CollisionChild < 0) return;
  if (!e.PickPos(m_Scene, e.m_CollisionChild)) return;
  const D3DXVECTOR3 p = e.m_PickPos;
  // A picked point 130 or more from the start is not walked to: the actor stands and only turns
  // toward it.
  if (Len(p - a.prevPos) < 130.0f) {
    a.target = p;
    a.speed = 0.01f;
    // Zero progress marks a new walk; WalkStep restarts its stall count on it.
    SetActorProgress(a, 0.0f);
  } else {
    SetBothActions(a, 0);
  }
  a.targetHeading = e.AtanY(p, a.prevPos);
}

void GameView::WalkToEventBox(int box) {
  if (!m_GameData || !m_Party[0]) return;
  GAME_DATA& gd = *m_GameData;
  const EVENT_BOX* b = BoxAt(gd, gd.curScene(), box);
  if (!b) return;
  QUORVEXANI_V20& a = *m_Party[0];
  if (a.prevPos != a.target) a.prevPos = a.pos;
  // The goal lies four fifths of the way to the BOX, so he stops short of it: from 100 away he
  // walks 80. With prevPos at pos, a BOX 25 or less away gives a goal within 20, and he only
  // turns.
  const D3DXVECTOR3 goal = a.pos + (V(b->centre) - a.pos) * 0.8f;
  if (Len(goal - a.prevPos) > 20.0f) {
    a.target = goal;
    a.speed = 0.01f;
    SetActorProgress(a, 0.0f);
    gd.heroWalking = 1;
  }
  a.targetHeading = m_Engine.AtanY(goal, a.prevPos);
}

// Moves the hero one step; other slots return at once, as FollowHero places them from him. The
// path finder decides the position, while the progress value only counts up by the speed and marks
// the walk as begun.
void GameView::WalkStep(int slot) {
  if (slot != 0 || !m_Party[0] || !m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  QUORVEXANI_V20& a = *m_Party[0];
  const D3DXVECTOR3 q = a.prevPos, p = a.pos, t = a.target;
  const float d = Len(t - p);
  const bool held = gd.inputFlags == 0x100 || e.m_JoyMoved[0] || gd.keyboardWalking == 1;
  // No walk, or less than 4 left, counts as arrived. With the walk input still held and no screen
  // or talk in the way, action 11 goes on instead of standing.
  if (q == t || p == t || d < 4.0f) {
    SetBothActions(a, 0);
    if (held && gd.hoverScreen == 0 && gd.talkKind == 0) SetBothActions(a, 11);
    if (gd.heroWalking == 1) {
      a.target = a.prevPos = a.pos;
      gd.heroWalking = 0;
    }
    return;
  }
  const float s = ActorProgress(a) + a.speed;
  SetBothActions(a, d < 30.0f ? 11 : 12);
  const float w = ActorWalkScale(a);
  // At walk scale 50 this is 0.35 * 0.04 = 0.014, and FindWalk gets half of it, 0.007. Below about
  // 43 the first factor stays at 0.3, above about 143 at 1.
  const float f = std::clamp(w * 0.007f, 0.3f, 1.0f) * StepScaleOf(w);
  // A walk that has come no nearer its target over kWalkStallSteps steps is blocked (the path
  // finder slides him along an obstacle, or the target lies where he cannot stand): he stops.
  // Counted in steps, so the walk ends the same at any frame rate. A walk begins with no progress
  // (a click, a person, the keyboard, the button held on the ground set it so).
  bool stalled = false;
  if (ActorProgress(a) == 0.0f || t != m_WalkGoal) {
    m_WalkGoal = t;
    m_WalkNearest = d;
    m_WalkStall = 0;
  } else if (d < m_WalkNearest - kWalkGain) {
    m_WalkNearest = d;
    m_WalkStall = 0;
  } else if (++m_WalkStall >= kWalkStallSteps) {
    stalled = true;
  }
  bool stopped = true;
  if (m_Scene && e.m_CollisionChild >= 0 && !stalled) {
    const FINDWALK r = e.FindWalk(m_Scene, reinterpret_cast<FINDMAN*>(m_Walker), p, t, f * 0.5f);
    const D3DXVECTOR3 np(r.pos[0], r.pos[1], r.pos[2]);
    // The step is taken only if the finder moved him, the point differs and CanWalkAt accepts it;
    // otherwise the walk ends below.
    if (r.moved && np != p && CanWalkAt(np)) {
      a.pos = np;
      SetActorProgress(a, s);
      stopped = false;
    }
  }
  D3DXVECTOR3 shadeAt = a.pos;
  if (stopped) {
    shadeAt = q + (t - q) * s;
    // With target and prevPos both on pos, the next step takes the arrived branch, which also
    // clears heroWalking.
    a.target = a.prevPos = a.pos;
    a.speed = 0.0f;
    SetActorProgress(a, 0.0f);
    SetBothActions(a, 0);
    if (!((gd.inputFlags & 0x100) && e.m_JoyMoved[0] && gd.keyboardWalking)) {
      a.prevPos = a.pos;
      a.speed = 0.01f;
      SetActorProgress(a, 0.0f);
    }
  }
  if (m_Scene && e.m_ShadowChild >= 0) {
    float x = shadeAt.x, y = shadeAt.y, z = shadeAt.z;
    // The same query against the shadow child that gives NPCs their inShade in UpdateNpcs.
    a.onGround = e.GetSceneMaxY(m_Scene, e.m_ShadowChild, x, y, z) ? 1 : 0;
  } else {
    a.onGround = 0;
  }
  CheckEventBoxEntry();
}

// The companion has no walk of its own: start, position and target are the hero's, shifted by one
// offset turned with his shown heading. Called before the hero's WalkStep, it would copy his
// previous position.
void GameView::FollowHero(int slot) {
  if (!m_GameData || slot <= 0 || slot >= kPartySlots || !m_Party[slot] || !m_Party[0]) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.partyIds[slot] == 0 || gd.partyIds[0] == 0) return;
  QUORVEXANI_V20& hero = *m_Party[0];
  QUORVEXANI_V20& a = *m_Party[slot];
  D3DXMATRIX rot;
  D3DXMatrixRotationY(&rot, hero.shownHeading);
  D3DXVECTOR3 offset(-4.0f, 14.0f, 2.0f);
  const D3DXVECTOR3 o = m_Engine.MulMatrixByVector(rot, offset);
  a.prevPos = hero.prevPos + o;
  a.pos = hero.pos + o;
  a.target = hero.target + o;
  a.heading = hero.heading;
  a.shownHeading = hero.shownHeading;
  a.targetHeading = hero.targetHeading;
}

// Advances each queued move by one progress step per call, so several characters walk at once. The
// current point and progress are kept in the event command itself, not in the queue entry.
void GameView::StepScriptedMoves() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.eventControl == 0 && gd.inputMode != MODE_EVENT) return;
  SCRIPTED_MOVES& q = gd.scriptedMoves;
  SCENE_DATA* scene = SceneAt(gd, q.scene);
  if (!scene) return;
  int count = std::clamp(q.count, 0, kScriptedMoveSlots);
  // k advances only past a move that stays; removing one brings the next entry to k.
  for (int k = 0; k < count;) {
    EVENT_CMD* cmd = ScriptedMoveCommand(gd, q.entries[k]);
    EVENT_BOX* b = cmd ? BoxAt(gd, q.scene, CmdU16(*cmd, cmdblk::kMoveBox)) : nullptr;
    // A move whose command or BOX is gone leaves the queue.
    bool finished = cmd == nullptr || b == nullptr;
    QUORVEXANI_V20* npc = nullptr;
    if (!finished && b->boxType == BOX_CHARACTER && b->target < kModelIds) {
      const int slot = scene->npcSlotOfModel[b->target];
      if (slot < kNpcSlots) npc = m_NpcSlot[slot];
    }
    // A valid move whose character has no loaded slot is neither advanced nor removed: it waits in
    // the queue.
    if (!finished && npc) {
      int cur = CmdU8(*cmd, cmdblk::kMoveCurPoint);
      int progress = CmdU8(*cmd, cmdblk::kMoveProgress);
      const int points = CmdMovePointCount(*cmd);
      // A leg takes 99 calls, progress 1 to 99, and the call after that picks the next point. On a
      // leg from 0 to 100 the last position is 99, and the next leg starts from there.
      if (progress < 99) {
        ++progress;
        SetCmdU8(*cmd, cmdblk::kMoveProgress, static_cast<uint8_t>(progress));
        b->scriptMoving = 1;
        // The leg's start is fixed on its first step; the later steps interpolate from it.
        if (progress == 1) npc->prevPos = V(b->centre);
        const D3DXVECTOR3 a = npc->prevPos;
        const int index = std::clamp(cur, 0, cmdblk::kMovePointMax - 1);
        const D3DXVECTOR3 pb = V(CmdVec3(*cmd, cmdblk::kMovePoints + 12 * index));
        const D3DXVECTOR3 pos = a + (pb - a) * (static_cast<float>(progress) * 0.01f);
        SetBothActions(*npc, (Len(pb - a) > 50.0f || Len(pb - pos) > 50.0f) ? 12 : 11);
        npc->target = pb;
        npc->pos = pos;
        npc->targetHeading = m_Engine.AtanY(pb, a);
        b->facing = npc->targetHeading;
        b->centre = W(pos);
        // StepNpcPath puts a BOX of one way point back on point 0, so that point moves along or
        // the character would jump back after the move.
        if (VEC3* first = BoxPoint(*b, 0)) *first = W(pos);
        // While scriptMoving is set, UpdateNpcs takes the drawn action from targetArg.
        b->targetArg = npc->curAction;
      } else {
        ++cur;
        if (cur < points) {
          SetCmdU8(*cmd, cmdblk::kMoveCurPoint, static_cast<uint8_t>(cur));
          SetCmdU8(*cmd, cmdblk::kMoveProgress, 0);
        } else {
          b->scriptMoving = 0;
          b->targetArg = 0;
          const float facing = CmdF32(*cmd, cmdblk::kMoveFacing);
          // A facing of 0 in the command keeps the one from the last leg.
          if (facing != 0.0f) b->facing = facing;
          // Both counters return to zero so that the same command starts from its first point when
          // queued again.
          SetCmdU8(*cmd, cmdblk::kMoveCurPoint, 0);
          SetCmdU8(*cmd, cmdblk::kMoveProgress, 0);
          if (!(npc->curAction >= 6 && npc->curAction <= 9)) SetBothActions(*npc, 0);
          finished = true;
        }
      }
      if (b->target < 14) {
        const int ps = world::PartySlotOfModel(b->target);
        if (m_Party[ps]) m_Party[ps]->targetHeading = npc->targetHeading;
        if (m_EventDouble[ps]) m_EventDouble[ps]->targetHeading = npc->targetHeading;
      }
    }
    if (finished) {
      // Closes the gap in order: with three entries and the second finished, the third moves to
      // index 1, index 2 is cleared and the count becomes 2.
      for (int j = k; j + 1 < count; ++j) q.entries[j] = q.entries[j + 1];
      --count;
      q.entries[count] = SCRIPTED_MOVE{};
      q.count = count;
    } else {
      ++k;
    }
  }
}
