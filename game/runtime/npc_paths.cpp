// NPCs and BOX paths: which characters are drawn this frame, their steps along their paths, their
// animation and facing, the obstacles for the hero's path finder; and the camera rails, which run
// on the same path mechanism with pairs of eye and look-at points.
#include <algorithm>
#include <cstdlib>

#include "runtime/game_view.h"
#include "runtime/world_common.h"

using world::Len;
using world::V;
using world::W;

namespace {

constexpr int kTick33 = 3;  // the 33-ms tick flag

D3DXVECTOR3 PointOf(const EVENT_BOX& b, int i) {
  const VEC3* p = BoxPoint(b, i);
  return p ? V(*p) : D3DXVECTOR3(0, 0, 0);
}

// A current point read from the data is kept inside the path.
int CurrentPoint(EVENT_BOX& b, int n) {
  if (n > 0 && b.curPoint >= n) b.curPoint = static_cast<uint8_t>(n - 1);
  return b.curPoint;
}

// The index after and before point c on a path of n points, by mode and direction (-1: none).
int NextIndex(const EVENT_BOX& b, int c, int n) {
  switch (b.pathMode) {
    case 0: return c + 1 < n ? c + 1 : 0;
    case 1:
      if (b.pathDirection == 1) return c + 1 < n ? c + 1 : 0;
      return c > 0 ? c - 1 : n - 1;
    case 2: return c + 1 < n ? c + 1 : c;
    default: return -1;
  }
}

}  // namespace

void GameView::AdvancePath(SCENE_DATA&, EVENT_BOX& b) {
  const int n = b.pointCount;
  if (n < 2 || !m_GameData || !m_GameData->tickFlags[kTick33]) return;
  int c = CurrentPoint(b, n);
  b.pathProgress = static_cast<uint8_t>(b.pathProgress + b.pathSpeed);
  if (b.pathProgress <= 99) return;
  b.pathProgress = 0;
  switch (b.pathMode) {
    case 0:
      c = c + 1 >= n ? 0 : c + 1;
      break;
    case 1:
      if (b.pathDirection == 1) {
        c = std::min(c + 1, n - 1);
        if (c == n - 1) b.pathDirection = 255;
      } else {
        // At the first point a backward path turns forward instead of stepping below it.
        c = std::max(c - 1, 0);
        if (c == 0) b.pathDirection = 1;
      }
      break;
    case 2:
      c = std::min(c + 1, n - 1);
      if (c == n - 1) b.pathProgress = 100;
      break;
    default: break;
  }
  b.curPoint = static_cast<uint8_t>(c);
}

void GameView::StepNpcPath(SCENE_DATA& scene, EVENT_BOX& b) {
  if (b.boxType == BOX_EMPTY || !m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  D3DXVECTOR3 p = V(b.centre);
  const int n = b.pointCount;
  const int c = CurrentPoint(b, n);
  const float t = b.pathProgress * 0.01f;
  // Talking is a flag above 0; a new BOX starts at -1, which is not talking.
  const bool talking = b.talking > 0 && !b.scriptMoving;
  if (n < 2) {
    // A BOX of one way point stands on it; one without points (a chest, a story BOX) stays where
    // it was placed.
    if (n == 1 && BoxPoint(b, 0)) p = PointOf(b, 0);
  }
  // Without a segment to walk (no path, a talk, an unknown mode) the segment is the point where
  // the BOX stands: of zero length, so the person stands.
  D3DXVECTOR3 a = p, e = p;
  if (n >= 2 && !talking) {
    const int next = NextIndex(b, c, n);
    if (next >= 0) {
      a = PointOf(b, c);
      e = PointOf(b, next);
      if (!(b.pathMode == 2 && a == e)) p = a + (e - a) * t;
    }
  }
  if (b.talking <= 0 && !b.scriptMoving) {
    uint8_t action = 11;
    if (Len(e - a) > 50.0f) action = 12;
    else if (Len(e - a) == 0.0f) action = 0;
    if (Len(e - p) > 50.0f) action = 12;
    else if (Len(e - p) == 0.0f) action = 0;
    b.targetArg = action;
  }
  b.centre = W(p);
  if (b.boxType == BOX_CHARACTER && !b.scriptMoving) {
    if (b.talking <= 0) {
      if (n > 1 && a != e) b.facing = m_Engine.AtanY(e, a);
    } else if (b.idleOff == 0 && gd.cinematicCounter == 0 && m_Party[0]) {
      const D3DXVECTOR3 hero = m_Party[0]->pos;
      if (hero != p) b.facing = m_Engine.AtanY(hero, p);
    }
  }
  if (talking) return;
  if (n >= 2) AdvancePath(scene, b);
}

bool GameView::CameraRailPosition(const EVENT_BOX& b, bool lookAt, D3DXVECTOR3* out) {
  const int n = b.pointCount;
  if (b.boxType != BOX_CAMERA || n < 1) return false;
  const int c = b.curPoint >= n ? n - 1 : b.curPoint;
  const int next = NextIndex(b, c, n);
  if (next < 0) return false;
  const int k = lookAt ? 1 : 0;
  const D3DXVECTOR3 a = PointOf(b, 2 * c + k), e = PointOf(b, 2 * next + k);
  *out = a + (e - a) * (b.pathProgress * 0.01f);
  return true;
}

namespace {

// A camera BOX's centre set to where its rail's eye (or look-at) stands now.
void PlaceOnCameraRail(EVENT_BOX& b, bool lookAt) {
  const int n = b.pointCount;
  if (b.boxType != BOX_CAMERA || n < 1) return;
  CurrentPoint(b, n);
  D3DXVECTOR3 p;
  if (GameView::CameraRailPosition(b, lookAt, &p)) b.centre = W(p);
  b.facing = 0.0f;
}

}  // namespace

void GameView::GetCameraRailPoint(SCENE_DATA&, EVENT_BOX& b) { PlaceOnCameraRail(b, false); }

void GameView::GetCameraRailNextPoint(SCENE_DATA&, EVENT_BOX& b) { PlaceOnCameraRail(b, true); }

void GameView::StepCameraRail() {
  if (m_GameData && m_GameData->cameraRail[0] > 0) ApplyCameraRail(m_GameData->cameraRail[1]);
}

void GameView::UpdateNpcs() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (m_Walker) m_Walker->count = 0;
  if (!s || !s->boxes || !gd.sceneNpcs) return;
  QUORVEX& e = m_Engine;
  gd.npcCount = std::min<uint16_t>(s->boxCount, kSceneNpcCount);
  const float range = std::min(0.5f * s->viewDistance, 250.0f);
  for (int i = 0; i < gd.npcCount; ++i) {
    SCENE_NPC& entry = gd.sceneNpcs[i];
    entry.slot = -1;
    EVENT_BOX& b = s->boxes[i];
    if (b.boxType != BOX_CHARACTER || !IsEventBoxActive(gd.curScene(), i)) continue;
    const int m = b.target;
    entry.inShade = 0;
    int slot = m < kModelIds ? s->npcSlotOfModel[m] : 0;
    QUORVEXANI_V20* npc = slot < kNpcSlots ? m_NpcSlot[slot] : nullptr;
    // A table entry of 0 stands for slot 0 only when slot 0 holds this model: a model that failed
    // to load (or has no slot) is drawn as nothing, never as slot 0's model.
    const bool owned = npc && (slot != 0 || (m < kModelIds && world::SlotModelId(*npc) == m && m > 0));
    if (owned && world::ModelLoaded(npc)) {
      const QUORVEXOBJ_V20& model = *npc->model;
      const D3DXVECTOR3 c = V(b.centre);
      if (e.InCamera(c + model.boxMin, c + model.boxMax, model.extent, range)) {
        const D3DXVECTOR3 before = c;
        const float facingBefore = b.facing;
        // While the editor edits (no play), characters stand where the author put them: what the
        // view shows is what the pages edit.
        if (GamePlays()) StepNpcPath(*s, b);
        entry.npcIndex = i;
        entry.slot = slot;
        if (b.scriptMoving) {
          entry.action = entry.requestedAction = static_cast<uint8_t>(b.targetArg & 0xFF);
        } else if (b.talking > 0) {
          if (b.idleOff == 0 && !(entry.action >= 1 && entry.action <= 5)) {
            static const uint8_t kGestures[3] = {2, 3, 5};
            entry.playingAction = entry.action;
            entry.action = entry.requestedAction = kGestures[std::rand() % 3];
          }
        } else {
          entry.action = entry.requestedAction = static_cast<uint8_t>(std::min<int>(b.targetArg, 12));
        }
        entry.position = W(before);
        entry.headings[1] = facingBefore;
        if (m_Scene && e.m_ShadowChild >= 0) {
          float x = before.x, y = before.y, z = before.z;
          entry.inShade = e.GetSceneMaxY(m_Scene, e.m_ShadowChild, x, y, z) ? 1 : 0;
        }
        if (gd.cinematicCounter != 0 && m < 14) {
          const int k = world::PartySlotOfModel(m);
          if (m_Party[k]) m_Party[k]->targetHeading = facingBefore;
          if (m_EventDouble[k]) m_EventDouble[k]->targetHeading = facingBefore;
          npc->targetHeading = facingBefore;
        }
        if (m_Walker && m_Walker->count < 100 && m_Walker->first && m_Walker->second) {
          const VEC3& cc = b.centre;
          m_Walker->first[m_Walker->count] =
              D3DXVECTOR3(cc.x + b.size.x / 2, cc.y + b.size.y, cc.z + b.size.z / 2);
          m_Walker->second[m_Walker->count] = D3DXVECTOR3(cc.x - b.size.x / 2, cc.y, cc.z - b.size.z / 2);
          ++m_Walker->count;
        }
      }
    }
    if (GamePlays() && m < 14) {
      const int k = world::PartySlotOfModel(m);
      if (!owned) npc = nullptr;
      if (npc) npc->targetHeading = b.facing;
      if (m_Party[k]) m_Party[k]->targetHeading = b.facing;
      if (QUORVEXANI_V20* d = m_EventDouble[k]) {
        d->targetHeading = d->heading = d->shownHeading = b.facing;
        if (npc) d->prevPos = d->pos = d->target = npc->pos;
      }
      if (gd.doubleShown[k] && gd.slotHidden[k]) {
        entry.slot = -1;
        entry.inShade = 0;
      }
    }
  }
}
