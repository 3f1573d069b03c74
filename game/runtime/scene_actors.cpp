// The living part of a map scene: the party's animation keys, the hero, the companion and its
// aura, the event doubles, the scene's characters (one shared actor per model, loaded with each
// BOX's own state before it is drawn), stencil or blob shadows, chests, exit markers with the
// names of their scenes, and the minimap's markers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/party.h"
#include "runtime/game_view.h"
#include "runtime/world_common.h"

using world::V;
using world::W;

namespace {

// Model ids of characters that get a blob shadow when stencil shadows are off.
bool HasBlobShadow(int id) {
  if (id < 0 || id >= 300) return false;
  // Gaps in the list are deliberate to the result: 7, 8, 11 to 14, 20 to 30, 40 to 66, 132 to 138,
  // 150, 185, 187, 188 and everything from 252 up get no blob.
  return (id >= 1 && id <= 6) || id == 9 || id == 10 || (id >= 15 && id <= 19) || (id >= 31 && id <= 39) ||
         (id >= 67 && id <= 131) || (id >= 139 && id <= 149) || (id >= 151 && id <= 184) || id == 186 ||
         (id >= 189 && id <= 251);
}

}  // namespace

bool BlobShadowModel(int id) { return HasBlobShadow(id); }

// Steps the keys of the hero, the companion, its aura and the event doubles, once per call. The
// scene's characters are not stepped here: RenderSceneNpcs does that while it draws them, because
// they share actors.
void GameView::AdvanceActorKeys() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  if (!gd.slotHidden[0] && world::ModelLoaded(m_Party[0])) e.NextAniKey(m_Party[0]);
  if (!gd.slotHidden[3]) {
    if (world::ModelLoaded(m_Party[3])) e.NextAniKey(m_Party[3]);
    // Every loaded aura is stepped, not just the one RenderCompanionAura will pick, so a change of
    // pick shows an aura whose keys have kept running.
    for (auto* a : m_Aura) if (world::ModelLoaded(a)) e.NextAniKey(a);
  }
  for (int k = 0; k < kEventDoubles; ++k) {
    QUORVEXANI_V20* d = m_EventDouble[k];
    if (!gd.doubleShown[k] || !world::ModelLoaded(d)) continue;
    if (d->loopFlag == 1) e.NextAniKey(d);
    else e.NextAniKeyEnd(d);
  }
}

void GameView::RenderParty() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  if (gd.cinematicCounter == 0) {
    QUORVEXANI_V20* hero = m_Party[0];
    QUORVEXANI_V20* comp = m_Party[3];
    // An empty hero slot changes who is drawn: the companion then takes the hero's place in the
    // branch below, and neither slotHidden flag is consulted there.
    if (gd.partyIds[0] != 0) {
      if (hero && !gd.slotHidden[0]) e.RenderMan(hero, static_cast<BYTE>(hero->onGround), 0);
      if (comp && gd.partyIds[3] != 0 && !gd.slotHidden[3]) e.RenderMan(comp, static_cast<BYTE>(comp->onGround), 0);
    } else if (comp && hero) {
      // The companion rides 13 units above the hero's stored positions. Target, position and
      // previous position are all shifted alike, so its movement matches the hero's, and its
      // heading is worked out from the shifted target and position.
      const D3DXVECTOR3 up(0, 13, 0);
      comp->target = hero->target + up;
      comp->pos = hero->pos + up;
      comp->prevPos = hero->prevPos + up;
      comp->targetHeading = e.AtanY(comp->target, comp->pos);
      e.RenderMan(comp, static_cast<BYTE>(comp->onGround), 0);
    }
  }
  // The doubles are drawn outside the cinematicCounter test, so they can still appear while the
  // hero and companion are held back.
  for (int k = 0; k < kEventDoubles; ++k) {
    QUORVEXANI_V20* d = m_EventDouble[k];
    if (gd.doubleShown[k] && d) e.RenderMan(d, static_cast<BYTE>(d->onGround), 0);
  }
}

// Draws one aura at the companion's position, chosen by the largest of three traits bytes in the
// record for the companion's current form. It is skipped under the same conditions that keep the
// companion itself from being drawn in his own slot.
void GameView::RenderCompanionAura() {
  if (!m_GameData || !m_Party[3]) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.cinematicCounter != 0 || gd.partyIds[3] == 0 || gd.slotHidden[3] || !gd.party) return;
  const int record = PartyFormIndex(gd, 3);
  if (record < 0 || record >= kPartyRecords) return;
  const uint8_t* t = gd.party[record].traits;
  // The fourth value is a ninth traits byte, which the record does not hold: it reads 0.
  const unsigned a = t[5], b = t[6], c = t[7], d = 0;
  int pick = 3;
  // Ties go to the earlier test because each comparison accepts equality. Bytes 4, 7, 7 fail the
  // first test and pass the second, giving aura 1.
  if (a >= b && a >= c && a >= d) pick = 0;
  else if (b >= a && b >= c && b >= d) pick = 1;
  else if (c >= a && c >= b && c >= d) pick = 2;
  QUORVEXANI_V20* aura = m_Aura[pick];
  if (world::ModelLoaded(aura)) {
    m_Engine.RenderMagic(aura, m_Party[3]->pos, m_Party[3]->pos, true);
  }
}

namespace {

// Works out the light position handed to RenderManShadow. It is a zero vector when the scene has
// no npcShadowLight or no model is present. For a scene box from (0,0,0) to (800,200,400) the
// centre is (400,100,200) and the light is (200,1050,100).
D3DXVECTOR3 ShadowLight(GameView& v, const SCENE_DATA* s) {
  if (!s || s->npcShadowLight == 0 || !v.m_Scene) return D3DXVECTOR3(0, 0, 0);
  const D3DXVECTOR3 c = (v.m_Scene->boxMin + v.m_Scene->boxMax) * 0.5f;
  return D3DXVECTOR3(c.x / 2, (c.y + 2000.0f) / 2, c.z / 2);
}

}  // namespace

void GameView::RenderPartyShadows() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  const D3DXVECTOR3 light = ShadowLight(*this, SceneAt(gd, gd.curScene()));
  // Same conditions as the hero's drawing in RenderParty, so a hero who is not drawn leaves no
  // shadow. Keep the two in step.
  if (gd.cinematicCounter == 0 && gd.partyIds[0] != 0 && !gd.slotHidden[0] && m_Party[0]) {
    m_Engine.RenderManShadow(m_Party[0], light);
  }
  for (int k = 0; k < kEventDoubles; ++k) {
    if (gd.doubleShown[k] && m_EventDouble[k]) m_Engine.RenderManShadow(m_EventDouble[k], light);
  }
}

void GameView::RenderNpcShadows() {
  if (!m_GameData || !m_GameData->sceneNpcs) return;
  GAME_DATA& gd = *m_GameData;
  const D3DXVECTOR3 light = ShadowLight(*this, SceneAt(gd, gd.curScene()));
  // The count is capped by the table size, so an npcCount larger than the table cannot read past
  // its end. A slot of -1 marks an entry without an actor.
  for (int i = 0; i < std::min<int>(gd.npcCount, kSceneNpcCount); ++i) {
    const int slot = gd.sceneNpcs[i].slot;
    if (slot >= 0 && slot < kNpcSlots && m_NpcSlot[slot]) m_Engine.RenderManShadow(m_NpcSlot[slot], light);
  }
}

void GameView::RenderBlobShadows() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  if (gd.cinematicCounter == 0 && gd.partyIds[0] != 0 && !gd.slotHidden[0] && m_Party[0]) {
    e.RenderFaceShadow(m_ShadowTexture, m_Party[0]->pos, 7.0f);
  }
  for (int k = 0; k < 3; ++k) {
    if (gd.doubleShown[k] && m_Party[k]) e.RenderFaceShadow(m_ShadowTexture, m_Party[k]->pos, 7.0f);
  }
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (!s || !s->boxes || !gd.sceneNpcs) return;
  for (int i = 0; i < std::min<int>(gd.npcCount, kSceneNpcCount); ++i) {
    if (gd.sceneNpcs[i].slot < 0) continue;
    const EVENT_BOX& b = s->boxes[i];
    // The blob goes to the BOX's centre, not to the actor's position: a shared actor holds the
    // position of whichever BOX was drawn last.
    if (HasBlobShadow(b.target)) e.RenderFaceShadow(m_ShadowTexture, V(b.centre), 7.0f);
  }
}

void GameView::RenderSceneNpcs() {
  if (!m_GameData || !m_GameData->sceneNpcs) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (!s || !s->boxes) return;
  // Entry i of sceneNpcs and BOX i describe the same character, so one index serves both tables.
  for (int i = 0; i < std::min<int>(gd.npcCount, kSceneNpcCount); ++i) {
    SCENE_NPC& n = gd.sceneNpcs[i];
    if (n.slot < 0 || n.slot >= kNpcSlots || !m_NpcSlot[n.slot] || !m_NpcSlot[n.slot]->model) continue;
    QUORVEXANI_V20& a = *m_NpcSlot[n.slot];
    EVENT_BOX& b = s->boxes[i];
    // Several BOXes share one actor: each BOX's own state is swapped in around the key step.
    a.pos = V(n.position);
    // Headings are stored as shown, target, own. The target heading and the position are inputs
    // here and are not written back after the key step, while the other two headings are.
    a.shownHeading = n.headings[0];
    a.targetHeading = n.headings[1];
    a.heading = n.headings[2];
    a.turnProgress = n.turnProgress;
    a.curAction = n.action;
    a.nextAction = n.requestedAction;
    a.playAction = n.playingAction;
    a.switchDelay = n.switchDelay;
    // The key and its step time live in the BOX, the rest of the state in the SCENE_NPC entry.
    // Both halves must be loaded before NextAniKey.
    a.model->curKey = b.npcKey;
    a.stepTime = b.loadTime;
    e.NextAniKey(&a);
    // Saving the stepped state is what keeps the characters apart. If two BOXes share slot 5, the
    // second loads its own key over the first's, and the first would lose its progress without
    // this copy.
    b.npcKey = static_cast<uint16_t>(a.model->curKey);
    b.loadTime = a.stepTime;
    n.headings[0] = a.shownHeading;
    n.headings[2] = a.heading;
    n.turnProgress = a.turnProgress;
    n.requestedAction = a.nextAction;
    n.action = a.curAction;
    n.playingAction = a.playAction;
    n.switchDelay = a.switchDelay;
    // Events get the full model whatever the detail setting; otherwise a nonzero lowDetailModels
    // selects RenderLOD.
    if (gd.inputMode == MODE_EVENT || gd.lowDetailModels == 0) e.RenderMan(&a, n.inShade, 0);
    else e.RenderLOD(&a, 0, gd.tickFlags[0]);
  }
}

// Moves party actors and event doubles to the active character BOXes that show party models.
// SwitchScene calls it after an arrival event has started, then points the camera at the hero's
// new position. If two BOXes map to one party slot, the later BOX wins.
void GameView::PlacePartyAtCharacterBoxes() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (!s || !s->boxes) return;
  for (int i = 0; i < kBoxesPerScene; ++i) {
    EVENT_BOX& b = s->boxes[i];
    if (b.boxType != BOX_CHARACTER || b.target >= 14 || !IsEventBoxActive(gd.curScene(), i)) continue;
    const int k = world::PartySlotOfModel(b.target);
    const int slot = s->npcSlotOfModel[b.target];
    const D3DXVECTOR3 c = V(b.centre);
    // The scene's own actor is only turned here. Its position is loaded from its SCENE_NPC entry
    // when it is drawn.
    for (QUORVEXANI_V20* a : {slot < kNpcSlots ? m_NpcSlot[slot] : nullptr, m_Party[k], m_EventDouble[k]}) {
      if (a) a->heading = a->shownHeading = a->targetHeading = b.facing;
    }
    for (QUORVEXANI_V20* a : {m_Party[k], m_EventDouble[k]}) {
      // Previous position, position and target are made equal, so no unfinished walk is left over
      // from the old place.
      if (a) a->prevPos = a->pos = a->target = c;
    }
    // With the party member hidden and his double shown, the scene's entry for the same character
    // is dropped, or he would be drawn twice.
    if (gd.doubleShown[k] && gd.slotHidden[k] && gd.sceneNpcs && i < kSceneNpcCount) {
      gd.sceneNpcs[i].slot = -1;
      gd.sceneNpcs[i].inShade = 0;
    }
  }
}

void GameView::RenderSceneMarkers() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (!s || !s->boxes) return;
  // The marker range is three tenths of the view distance, capped at 300: a view distance of 600
  // gives 180, and from 1000 up it stays 300.
  const float r = std::min(0.3f * s->viewDistance, 300.0f);
  const D3DXVECTOR3 hero = m_Party[0] ? m_Party[0]->pos : D3DXVECTOR3(0, 0, 0);
  for (int i = 0; i < kBoxesPerScene; ++i) {
    EVENT_BOX& b = s->boxes[i];
    if (b.boxType != BOX_EXIT && b.boxType != BOX_CHEST) continue;
    if (!IsEventBoxActive(gd.curScene(), i)) continue;
    const D3DXVECTOR3 c = V(b.centre);
    if (b.boxType == BOX_EXIT) {
      const D3DXVECTOR3 five(5, 5, 5);
      if (!e.InCamera(c + five, c - five, 0.0f, r)) continue;
      e.ShowGoToFace(m_UiTexture[2], c);
      if (gd.cinematicCounter == 0 && gd.showExitNames == 1 && b.target < 299) {
        const SCENE_DATA& to = gd.scenes[b.target];
        // A name may fill its whole field without a terminator. The buffer is one byte longer and
        // starts zeroed, so the copy ends in a zero.
        char name[sizeof to.name + 1] = {};
        std::memcpy(name, to.name, strnlen(to.name, sizeof to.name));
        // Centred on the exit by its width as drawn: glyphs 2.8 units across, one step 2.8.
        const float half = 0.5f * e.MeasureBig5(name, 2.8f, 2.8f);
        // A measured width of 11.2 gives half 5.6: the first glyph spans -5.6 to -2.8 and the name
        // ends at 5.6. It floats 12 units above the exit.
        e.RenderBig5(c + D3DXVECTOR3(0, 12, 0), D3DXVECTOR3(-half, -1.4f, 0), D3DXVECTOR3(2.8f - half, 1.4f, 0), name,
                     2.8f, 0xDCF0F0F0);
      }
    } else {
      // A chest is near when it lies within the range in both x and z.
      const float dx = std::fabs(hero.x - c.x), dz = std::fabs(hero.z - c.z);
      if (std::max(dx, dz) >= r || b.chestEvent != 0) continue;
      QUORVEXOBJ_V20* model = m_Chest[b.targetArg == 0 ? 0 : 1];
      if (!model) continue;
      // The simple object renderer: one opaque pass, every textured subset, whatever its
      // material's transparency or key window.
      e.RenderObj(model, c, b.facing);
    }
  }
}

void GameView::RenderMinimapMarkers() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (!s || !s->boxes) return;
  struct Tri {
    D3DXVECTOR3 p[3];
    float r, g, b, a;
  };
  // Each marker is a dark triangle at height 3.4 under a coloured one at 3.5. The character's dark
  // one is the same shape shifted by 5 and -3, like a cast shadow; the exit's is larger all round,
  // like a border.
  static const Tri kCharacter[2] = {
      {{D3DXVECTOR3(5, 3.4f, 15), D3DXVECTOR3(-7, 3.4f, -11), D3DXVECTOR3(17, 3.4f, -11)}, 0, 0, 0, 0.6f},
      {{D3DXVECTOR3(0, 3.5f, 18), D3DXVECTOR3(-12, 3.5f, -8), D3DXVECTOR3(12, 3.5f, -8)}, 1, 1, 0, 1}};
  static const Tri kExit[2] = {
      {{D3DXVECTOR3(0, 3.4f, 24), D3DXVECTOR3(-17, 3.4f, -13), D3DXVECTOR3(17, 3.4f, -13)}, 0.1f, 0.1f, 0.1f, 0.8f},
      {{D3DXVECTOR3(0, 3.5f, 22), D3DXVECTOR3(-15, 3.5f, -11), D3DXVECTOR3(15, 3.5f, -11)}, 0.1f, 1, 0.1f, 1}};
  for (int i = 0; i < kBoxesPerScene; ++i) {
    const EVENT_BOX& b = s->boxes[i];
    if (b.boxType != BOX_CHARACTER && b.boxType != BOX_EXIT) continue;
    if (!IsEventBoxActive(gd.curScene(), i)) continue;
    D3DXMATRIX rot;
    // The tips in the tables point along positive z, which suits a facing of pi: that gives no
    // turn, while a facing of 0 gives a half turn.
    D3DXMatrixRotationY(&rot, b.facing - 3.14159265f);
    const Tri* tris = b.boxType == BOX_CHARACTER ? kCharacter : kExit;
    for (int t = 0; t < 2; ++t) {
      D3DXVECTOR3 p[3];
      // Rotation comes before the move to the BOX's centre. The other order would swing the marker
      // round the world's origin.
      for (int k = 0; k < 3; ++k) p[k] = e.MulVector(tris[t].p[k], rot) + V(b.centre);
      e.RenderTri(p[0], p[1], p[2], tris[t].r, tris[t].g, tris[t].b, tris[t].a);
    }
  }
}
