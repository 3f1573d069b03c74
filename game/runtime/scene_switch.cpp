// The scene switch: the loading screen, the release of the old scene and of the models the new
// scene does not keep, the NPC model cache, textures and meshes, camera and hero placement, fog,
// and the arrival test; and the switch an event command deferred to the next frame.
#include <cstdio>
#include <cstring>

#include "data/debug_log.h"
#include "data/party.h"
#include "win32/text.h"
#include "runtime/game_view.h"
#include "win32/clock.h"
#include "runtime/world_common.h"
#include "screens/screens.h"

using world::V;
using world::W;

namespace {

constexpr float kPi = 3.14159265358979f;

// A loading stage that follows the last shown one within a thirtieth of a second is not drawn:
// a fast load does not wait for a dozen presents (each may wait for the display), and a slow one
// still shows its progress.
constexpr float kLoadingFrameGap = 1.0f / 30.0f;

// Sizes for particular NPC models, applied by SwitchScene to the mesh of a freshly read model. An
// id of 90 gives 1.15; unlisted ids give 1.0, for which no scaling is done.
float NpcScaleOf(int id) {
  if (id == 12 || id == 14) return 0.7f;
  if (id == 22) return 0.2f;
  if (id == 25 || id == 29) return 0.14f;
  if (id == 115 || id == 235) return 0.8f;
  if (id == 214) return 0.9f;
  if ((id >= 83 && id <= 98) || (id >= 205 && id <= 207) || (id >= 218 && id <= 227)) return 1.15f;
  return 1.0f;
}

bool IsZero(const VEC3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

// Ids 17 and 20 to 66 count as uncommon. SwitchScene builds their meshes with m_NoLOD set to 1.
bool GameView::IsCommonModelId(int id) { return !(id == 17 || (id >= 20 && id <= 66)); }

void GameView::DrawLoadingScreen(int progress) {
  QUORVEX& e = m_Engine;
  const float now = ControlTimer(TIMER_GETABSOLUTETIME);
  // Stage 0 is drawn whatever the time. For later stages, with the last one shown at 10.00 s, a
  // stage at 10.02 is skipped and one at 10.04 is drawn. A clock that reads earlier than the
  // stored time also draws, so it cannot freeze the display.
  if (progress != 0 && now >= m_LoadingShownAt && now - m_LoadingShownAt < kLoadingFrameGap) return;
  m_LoadingShownAt = now;
  e.Clear(3, 0);
  e.SetFog(0, e.m_FogStart * 2.0f, e.m_FogEnd * 5.0f, 1.0f, e.m_FogColor);
  // Each load shows the next of the three pictures.
  static const char* const kPictures[3] = {"Load1.dds", "Load2.dds", "Load3.dds"};
  // The picture moves on at stage 0 alone, so all stages of one load share the same picture.
  if (progress == 0) m_LoadingPicture = (m_LoadingPicture + 1) % 3;
  int32_t& slot = m_LoadingTexture[m_LoadingPicture];
  // A negative index means the picture has no texture yet; it is created on first showing and its
  // index kept.
  if (slot < 0) slot = e.CreateTextureMenu(ABS_CHANNEL_MENU, "menu.abs", kPictures[m_LoadingPicture], m_DataFolder.c_str());
  const float sx = m_Scale[2], sy = m_Scale[3];
  const RECT dst{0, 6, static_cast<LONG>(640 * sx), static_cast<LONG>(480 * sy)};
  const RECT src{0, 0, 512, 385};
  e.Render2D(slot, dst, src, 0.9f, 250, true);
  // The bar grows 4.2 units per point of progress on a 640 by 480 layout, then scales to the view:
  // stage 99 at scale 1 is 415 wide, starting at 120.
  e.RenderFullColor(static_cast<int>(120 * sx), static_cast<int>(438 * sy), static_cast<int>(progress * 4.2f * sx),
                    static_cast<int>(13 * sy), 0.9f, 0x3C1414FF);
  e.Flip();
}

// Gives up a slot's model and then its bookkeeping. Textures and buffers are released through the
// model, so they go before Close.
void GameView::ReleaseNpcSlot(int slot) {
  QUORVEXANI_V20* a = m_NpcSlot[slot];
  if (!a) return;
  if (a->model) {
    m_Engine.ReleaseSceneTexture(a->model);
    m_Engine.ReleaseSceneVB(a->model);
    m_Engine.Close(a->model);
  }
  ClearNpcSlot(slot);
}

// Wipes what the cache knows about a slot without releasing the model; callers that hold a loaded
// model use ReleaseNpcSlot instead. The emptied name makes FindNpcModelSlot pass the slot over.
void GameView::ClearNpcSlot(int slot) {
  QUORVEXANI_V20* a = m_NpcSlot[slot];
  if (!a) return;
  if (m_GameData) {
    // Owner and key are read before they are zeroed below. The owning scene's table entry is
    // cleared only if it still names this slot, since that scene may have been given another slot
    // for the model.
    SCENE_DATA* owner = SceneAt(*m_GameData, world::SlotOwner(*a));
    const int key = world::SlotKey(*a);
    if (owner && key < kModelIds && owner->npcSlotOfModel[key] == slot) owner->npcSlotOfModel[key] = 0;
  }
  std::memset(a->name, 0, sizeof a->name);
  world::SetSlotInUse(*a, 0);
  world::SetSlotUseCount(*a, 0);
  world::SetSlotModelId(*a, 0);
  world::SetSlotOwner(*a, 0);
  world::SetSlotKey(*a, 0);
}

// Looks a model up by file name. True means slot holds it. False with a slot of 0 or more offers
// an empty slot to read into, and false with -1 means that none was found, so the caller must
// evict.
bool GameView::FindNpcModelSlot(int scene, const char* file, int* slot) {
  *slot = -1;
  SCENE_DATA* s = m_GameData ? SceneAt(*m_GameData, scene) : nullptr;
  if (!s || s->npcModelCount >= kNpcSlots) return false;
  for (int i = 0; i < kNpcSlots; ++i) {
    QUORVEXANI_V20* a = m_NpcSlot[i];
    if (!a || std::strncmp(a->name, file, sizeof a->name) != 0 || a->name[0] == 0) continue;
    const uint8_t n = world::SlotUseCount(*a);
    // A hit raises the use count, which stops at 250. Without the limit the byte would wrap to 0,
    // and ChooseNpcSlotToEvict skips slots with count 0.
    if (n > 0 && n < 250) world::SetSlotUseCount(*a, static_cast<uint8_t>(n + 1));
    *slot = i;
    return true;
  }
  for (int i = 0; i < kNpcSlots; ++i) {
    if (m_NpcSlot[i] && !world::ModelLoaded(m_NpcSlot[i])) {
      *slot = i;
      return false;
    }
  }
  return false;
}

// Picks the least used slot that the new scene has not claimed, or -1 if there is none.
int GameView::ChooseNpcSlotToEvict() {
  int best = -1;
  for (int i = 0; i < kNpcSlots; ++i) {
    QUORVEXANI_V20* a = m_NpcSlot[i];
    if (!a || world::SlotInUse(*a) != 0 || world::SlotUseCount(*a) == 0) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    // Equal counts replace the current best, so ties go to the higher slot: counts 3, 1, 1 in
    // slots 4, 5, 6 give slot 6.
    if (world::ModelLoaded(a) && world::SlotUseCount(*m_NpcSlot[best]) >= world::SlotUseCount(*a)) best = i;
  }
  return best;
}

// Enters a scene at a BOX, or at the scene's own view when box is -1. Entering the current scene
// without battleReturn or forceReload skips all loading but still resets the camera, hero and fog
// and runs the arrival test.
void GameView::SwitchScene(int scene, int box, int battleReturn, int forceReload) {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  // A set triggerLock refuses the switch outright. The switch itself leaves the lock set, so a
  // caller such as RunPendingSceneSwitch has to clear it first.
  if (gd.triggerLock) return;
  // The encounter and battle state is cleared before the range check, so a request for a scene out
  // of range still resets it.
  gd.encounterDistance = 0.0f;
  gd.encounterStart = VEC3{0.0f, 0.0f, 0.0f};
  m_EntryWaiting = false;
  m_BattleBox = -1;
  m_RefusedBattleBoxes.reset();
  // A scene or entry BOX beyond the tables is refused (the data holds 300 scenes of 200 BOXes).
  if (scene < 0 || scene >= kSceneCount) {
    if (scene >= kSceneCount) DebugLogf("切換場景: %d 超出範圍", scene);
    return;
  }
  // A bad BOX number does not stop the switch: with 200 BOXes, 200 becomes -1 and the scene opens
  // with its own view.
  if (box >= kBoxesPerScene || box < -1) box = -1;
  SCENE_DATA* s = SceneAt(gd, scene);
  if (!s) return;
  QUORVEX& e = m_Engine;
  const uint32_t start = GetTickCount();
  // The subtraction is unsigned, so the elapsed time stays right if the tick count wraps during a
  // load.
  auto since = [start] { return static_cast<int>(GetTickCount() - start); };
  // The log is UTF-8; the scene's name is BIG5.
  const std::string sceneName = qv::Big5ToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));

  if (!(scene == gd.curScene() && !battleReturn && !forceReload)) {
    // 4. The old scene.
    DrawLoadingScreen(0);
    DebugLogf("切換場景(%s) [ Time: %d ]", sceneName.c_str(), since());
    if (m_Scene) {
      e.ReleaseSceneVB(m_Scene);
      e.Close(m_Scene);
    }
    DebugLogf("釋放場景物件 ok [ Time: %d ]", since());
    DrawLoadingScreen(15);

    // 5. The NPC models the new scene does not keep.
    if (battleReturn) {
      // Coming back from a battle frees NPC slots 0 to 2, the props and the extras. The other
      // cached NPC models stay for the scene.
      for (int i = 0; i < 3; ++i) ReleaseNpcSlot(i);
      for (int i = 0; i < kProps; ++i) {
        if (!m_Prop[i]) continue;
        e.ReleaseSceneTexture(m_Prop[i]);
        e.ReleaseSceneVB(m_Prop[i]);
        e.Close(m_Prop[i]);
      }
      for (int i = 0; i < kExtras; ++i) {
        if (!m_Extra[i] || !m_Extra[i]->model) continue;
        e.ReleaseSceneTexture(m_Extra[i]->model);
        e.ReleaseSceneVB(m_Extra[i]->model);
        e.Close(m_Extra[i]->model);
      }
    } else {
      // One character BOX with an uncommon model empties the whole cache. Otherwise only the
      // uncommon models are released and the common ones stay for reuse.
      bool flushAll = false;
      for (int i = 0; s->boxes && i < kBoxesPerScene; ++i) {
        if (s->boxes[i].boxType == BOX_CHARACTER && world::IsUncommonModel(s->boxes[i].target)) flushAll = true;
      }
      for (int i = 0; i < kNpcSlots; ++i) {
        QUORVEXANI_V20* a = m_NpcSlot[i];
        if (!a) continue;
        if (flushAll ? world::ModelLoaded(a) : world::IsUncommonModel(world::SlotModelId(*a))) ReleaseNpcSlot(i);
        else if (flushAll) ClearNpcSlot(i);
      }
    }
    DebugLogf("釋放角色物件 ok [ Time: %d ]", since());
    DrawLoadingScreen(30);

    // 6. Bump mapping.
    if (gd.dot3Wanted == 1 && e.IsDot3()) {
      e.m_Dot3 = 1;
      m_UseDot3 = 1;
    } else {
      gd.dot3Wanted = 0;
      e.m_Dot3 = 0;
      m_UseDot3 = 0;
    }
    e.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);

    // 7. The scene model.
    char file[32];
    world::SceneFileName(file, scene);
    m_SkyChild = m_Scene ? e.Read(m_Scene, file) : -1;
    // Without its scene the party would stand in a void: the game cannot go on here.
    if (m_Scene) CheckModelRead(m_Scene, file, true);
    DebugLogf("讀取場景物件 ok [ Time: %d ]", since());
    DrawLoadingScreen(40);

    // 8. The party's actors.
    static const char* const kPartyFiles[4] = {"man\\man001.qva", "man\\man005.qva", "man\\man009.qva",
                                               "man\\man011.qva"};
    for (int k = 0; k < 4; ++k) {
      QUORVEXANI_V20* a = m_Party[k];
      if (!a || !a->model) continue;
      // The old model is closed before the test for an empty slot, so a member who has left the
      // party does not keep one. Models are then read afresh for the current forms.
      e.ReleaseSceneVB(a->model);
      e.Close(a->model);
      if (k < 3 && gd.partyIds[k] == 0) continue;
      const char* name = kPartyFiles[k];
      if (k == 1 && gd.party && gd.party[1].form != 0) name = "man\\man006.qva";
      if (k == 3 && gd.party && gd.party[3].form != 0) name = "man\\man013.qva";
      e.ReadAct(a, name);
      // A party member the player cannot see cannot be played (slot 3 is read even when empty).
      CheckModelRead(a->model, name, k < 3 || gd.partyIds[3] != 0);
    }
    DebugLogf("讀取主角物件 ok [ Time: %d ]", since());
    DrawLoadingScreen(50);

    // 9. The scene's character models through the cache.
    bool loadedNow[kNpcSlots] = {};
    float scale[kNpcSlots];
    // The scene's table is rebuilt from nothing, and the in-use marks are dropped so that just the
    // models this scene claims are shielded from eviction.
    std::memset(s->npcSlotOfModel, 0, sizeof s->npcSlotOfModel);
    s->npcModelCount = 0;
    for (int i = 0; i < kNpcSlots; ++i) {
      scale[i] = 1.0f;
      if (m_NpcSlot[i]) world::SetSlotInUse(*m_NpcSlot[i], 0);
    }
    auto resetEntry = [&](int i, const EVENT_BOX& b) {
      if (!gd.sceneNpcs || i >= kSceneNpcCount) return;
      SCENE_NPC& n = gd.sceneNpcs[i];
      n.slot = -1;
      // The cast keeps the low byte of targetArg: 0x0203 starts the character on action 3.
      n.action = n.requestedAction = n.playingAction = static_cast<uint8_t>(b.targetArg);
      n.headings[0] = n.headings[1] = n.headings[2] = b.facing;
    };
    // The scene that last took a slot forgets it (read before a model read clears the bytes that
    // name that scene).
    auto forgetOwner = [&](int slot) {
      QUORVEXANI_V20* a = m_NpcSlot[slot];
      SCENE_DATA* owner = SceneAt(gd, world::SlotOwner(*a));
      const int key = world::SlotKey(*a);
      if (owner && key < kModelIds && owner->npcSlotOfModel[key] == slot) owner->npcSlotOfModel[key] = 0;
    };
    // Ties slot and scene together in both directions. The previous owner must be forgotten before
    // owner and key are overwritten; when that owner is this same scene, the entry cleared there
    // is filled again just after.
    auto assign = [&](int slot, int m, const EVENT_BOX& b, bool claim) {
      QUORVEXANI_V20* a = m_NpcSlot[slot];
      a->curAction = a->nextAction = a->playAction = static_cast<uint8_t>(b.targetArg);
      if (claim) world::SetSlotInUse(*a, 1);
      forgetOwner(slot);
      world::SetSlotOwner(*a, static_cast<uint16_t>(scene));
      world::SetSlotKey(*a, static_cast<uint16_t>(m));
      s->npcSlotOfModel[m] = static_cast<uint8_t>(slot);
      s->npcModelCount = 0;
    };
    // The first pass claims models already cached, the second reads the missing ones. In a single
    // pass, a missing model for BOX 3 could evict the cached model that BOX 9 needs.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; s->boxes && i < kBoxesPerScene; ++i) {
        const EVENT_BOX& b = s->boxes[i];
        if (b.boxType != BOX_CHARACTER) continue;
        resetEntry(i, b);
        const int m = b.target;
        // Model ids beyond the table have no slot and are not loaded.
        if (m <= 0 || m >= kModelIds || s->npcSlotOfModel[m] != 0) continue;
        char name[32];
        world::ModelFileName(name, m);
        int slot = -1;
        const bool hit = FindNpcModelSlot(scene, name, &slot);
        if (hit) {
          assign(slot, m, b, pass == 0);
          continue;
        }
        if (pass == 0) continue;
        if (slot < 0) slot = ChooseNpcSlotToEvict();
        // When every slot is claimed there is nothing to evict, and the character goes without a
        // model.
        if (slot < 0 || !m_NpcSlot[slot] || !m_NpcSlot[slot]->model) continue;
        QUORVEXANI_V20* a = m_NpcSlot[slot];
        forgetOwner(slot);
        world::SetSlotOwner(*a, 0);
        world::SetSlotKey(*a, 0);
        e.ReleaseSceneTexture(a->model);
        e.ReleaseSceneVB(a->model);
        e.Close(a->model);
        e.ReadAct(a, name);
        CheckModelRead(a->model, name, false);
        std::memset(a->name, 0, sizeof a->name);
        std::memcpy(a->name, name, strnlen(name, sizeof a->name - 1));
        // Count 0 marks a model read during this switch and keeps ChooseNpcSlotToEvict away from
        // it. It becomes 1 once both passes are done.
        world::SetSlotUseCount(*a, 0);
        world::SetSlotModelId(*a, static_cast<uint16_t>(m));
        world::SetSlotInUse(*a, 1);
        // The mesh does not exist yet, so the scale is remembered until step 11 has built it.
        scale[slot] = NpcScaleOf(m);
        loadedNow[slot] = true;
        DebugLogf("tab:%d - id:%d - %s", i, slot, name);
        assign(slot, m, b, false);
      }
    }
    int loaded = 0;
    for (int i = 0; i < kNpcSlots; ++i) {
      QUORVEXANI_V20* a = m_NpcSlot[i];
      if (!world::ModelLoaded(a)) continue;
      ++loaded;
      if (world::SlotUseCount(*a) == 0) world::SetSlotUseCount(*a, 1);
    }
    DebugLogf("讀取角色物件(目前數目:%d) ok [ Time: %d ]", loaded, since());
    DrawLoadingScreen(60);

    // 10. Textures: mark what the models still need, free the rest.
    for (auto* a : m_Aura) if (a && a->model) e.CheckSceneTexture(a->model);
    for (int k = 0; k < 4; ++k) if (m_Party[k] && m_Party[k]->model) e.CheckSceneTexture(m_Party[k]->model);
    for (auto* a : m_NpcSlot) if (a && a->model) e.CheckSceneTexture(a->model);
    for (auto* c : m_Chest) if (c) e.CheckSceneTexture(c);
    if (m_Scene) e.CheckSceneTexture(m_Scene);
    DebugLogf("Check 釋放全部貼圖 [ Time: %d ]", since());
    DrawLoadingScreen(70);
    e.ReleaseSceneTexture();
    DebugLogf("釋放全部貼圖 ok [ Time: %d ]", since());
    DrawLoadingScreen(80);
    ReleaseUiTextures();
    DebugLogf("釋放不常用介面 ok [ Time: %d ]", since());
    DrawLoadingScreen(85);

    // 11. Meshes.
    e.m_ShadowChild = -1;
    e.m_CollisionChild = -1;
    e.SetTextureFormat(4);
    if (m_Scene) e.CreateMesh(m_Scene, 0);
    DebugLogf("建立主場景 ok [ Time: %d ]", since());
    DrawLoadingScreen(90);
    e.SetTextureFormat(0);
    e.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);
    for (int k = 0; k < 4; ++k) {
      if (!m_Party[k] || !m_Party[k]->model || (k < 3 && gd.partyIds[k] == 0)) continue;
      e.CreateMesh(m_Party[k]->model, 1);
    }
    const int savedNoLod = e.m_NoLOD;
    for (int i = 0; i < kNpcSlots; ++i) {
      // Cached models still have their meshes. Building or scaling them again here would apply the
      // size factor twice.
      if (!loadedNow[i]) continue;
      QUORVEXANI_V20* a = m_NpcSlot[i];
      // m_NoLOD is an engine-wide setting, changed per model here and put back after the loop.
      e.m_NoLOD = IsCommonModelId(world::SlotModelId(*a)) ? savedNoLod : 1;
      e.CreateMesh(a->model, 1);
      if (scale[i] != 1.0f) e.ScaleMesh(a->model, scale[i], scale[i], scale[i]);
    }
    e.m_NoLOD = savedNoLod;
    DebugLogf("建立角色 ok [ Time: %d ]", since());
    DrawLoadingScreen(95);
    for (auto* a : m_Aura) if (a && a->model) e.RestoreTexture(a->model);
    for (int k = 0; k < 4; ++k) if (m_Party[k] && m_Party[k]->model) e.RestoreTexture(m_Party[k]->model);
    for (auto* a : m_NpcSlot) if (a && a->model) e.RestoreTexture(a->model);
    if (m_Scene) e.RestoreTexture(m_Scene);
    for (auto* c : m_Chest) if (c) e.RestoreTexture(c);
    DrawLoadingScreen(99);
  }

  // 12, 13. Camera.
  e.SetSpecular(false);
  EVENT_BOX* entry = box >= 0 ? BoxAt(gd, scene, box) : nullptr;
  auto sceneCamera = [&] {
    // A zero means the scene gives no value, so angles and zoom are each left alone when theirs is
    // missing.
    if (s->entryAngles[0] != 0.0f) std::memcpy(e.m_CameraAngle, s->entryAngles, sizeof s->entryAngles);
    if (s->entryZoom != 0.0f) e.m_CameraZoom = s->entryZoom;
  };
  auto boxCamera = [&] {
    // Unlike sceneCamera, this copies zeros too, which is why the order of the two calls matters
    // further down.
    std::memcpy(e.m_CameraAngle, entry->arrivalAngles, sizeof entry->arrivalAngles);
    e.m_CameraZoom = entry->arrivalZoom;
  };
  if (!entry) {
    // A scene with no view of its own gets the fixed eye and look-at; the angles and zoom stay as
    // they were.
    if (IsZero(s->entryLookAt) && s->entryAngles[1] == 0.0f && s->entryAngles[2] == 0.0f && s->entryZoom == 0.0f) {
      e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
      e.m_CameraEye = D3DXVECTOR3(0, 30, -5);
      e.m_CameraAt = D3DXVECTOR3(0, 0, 0);
    } else {
      e.m_CameraAt = V(s->entryLookAt);
      std::memcpy(e.m_CameraAngle, s->entryAngles, sizeof s->entryAngles);
      e.m_CameraZoom = s->entryZoom;
    }
  } else if (battleReturn) {
    const EVENT_RETURN& r = gd.eventReturn;
    e.m_CameraAt = V(r.lookAt);
    e.m_CameraEye = V(r.eye);
    e.m_CameraUp = V(r.up);
    e.m_CameraZoom = r.zoom;
    std::memcpy(e.m_CameraAngle, r.angles, sizeof r.angles);
  } else {
    e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
    e.m_CameraEye = D3DXVECTOR3(0, 30, -5);
    e.m_CameraAt = V(entry->centre);
    // The later call wins. With a scene zoom of 8, a blank BOX ends at 8 because sceneCamera runs
    // last, while a BOX zoom of 5 ends at 5.
    if (entry->arrivalAngles[1] == 0.0f && entry->arrivalAngles[2] == 0.0f && entry->arrivalZoom == 0.0f) {
      boxCamera();
      sceneCamera();
    } else {
      sceneCamera();
      boxCamera();
    }
  }
  if (!battleReturn && m_Scene && e.m_CollisionChild >= 0) {
    float x = e.m_CameraAt.x, y = e.m_CameraAt.y, z = e.m_CameraAt.z;
    // The look-at sits 16 units above the ground: ground at 40 gives 56, and the hero, placed 15
    // below it, stands at 41. Where no ground is found the height is 16.
    e.m_CameraAt.y = e.GetSceneMaxY(m_Scene, e.m_CollisionChild, x, y, z) ? y + 16.0f : 16.0f;
  }

  // 14. The hero at the look-at.
  e.ClearFind();
  // The arrival camera is saved before the arrival test, so eventReturn already holds this scene's
  // view if an event starts there.
  EVENT_RETURN& r = gd.eventReturn;
  std::memcpy(r.angles, e.m_CameraAngle, sizeof r.angles);
  r.zoom = e.m_CameraZoom;
  r.eye = W(e.m_CameraEye);
  r.up = W(e.m_CameraUp);
  r.lookAt = W(e.m_CameraAt);
  e.m_PickPos = e.m_CameraAt;
  if (QUORVEXANI_V20* hero = m_Party[0]) {
    hero->prevPos = e.m_CameraAt - D3DXVECTOR3(0, 15, 0);
    hero->pos = hero->target = hero->prevPos;
    SetActorProgress(*hero, 0.0f);
    SetActorWalkScale(*hero, 30.0f);
    hero->targetHeading = kPi;
  }

  // 15. Scene, fog, view distance.
  gd.curScene() = scene;
  e.m_FogColor = s->fogColour;
  const float d = s->viewDistance;
  if (m_Scene) m_Scene->extent = d;
  // For a view distance of 1000 and a zoom of 5, fog starts at 550 and ends at 1150. The zoom term
  // pushes both back as the camera draws away.
  e.m_FogStart = d * 0.5f + e.m_CameraZoom * 10.0f;
  e.m_FogEnd = d + 100.0f + e.m_CameraZoom * 10.0f;
  e.m_AniHold[0] = e.m_AniHold[1] = 0;
  DebugLogf("切換場景(%s) ok [ Time: %d ]", sceneName.c_str(), since());

  // 16. The editor's lists follow the scene.
  if (!GamePlays()) {
    gd.curBox() = 0;
    EditorSceneSwitched();
  }

  // 17. The arrival test.
  gd.triggerLock = 1;
  DebugLogf("[ 判斷是否進入事件BOX前 : 目前場景:%d ]", gd.curScene());
  if (CheckEventBoxEntry(ENTRY_ARRIVED) == 1) {
    gd.screenEffect.kind = 1;
    gd.screenEffect.colour = 0xFF000000;
    gd.screenEffect.level = 255;
    if (GamePlays() && m_Party[0]) {
      PlacePartyAtCharacterBoxes();
      // The party may just have been moved to its BOXes, so the camera, the saved look-at and the
      // pick position are set again from the hero.
      e.m_CameraAt = m_Party[0]->pos;
      gd.eventReturn.lookAt = W(m_Party[0]->pos);
      e.m_PickPos = m_Party[0]->pos;
    }
  } else {
    // No event took over, so control returns to idle and the scene's music starts. After an event
    // start, neither is done here.
    gd.screenEffect.kind = 5;
    gd.screenEffect.level = 255;
    if (gd.sceneCameraLock) ApplySceneCameraParams(0, 1);
    gd.eventControl = 0;
    gd.inputMode = MODE_IDLE;
    PlayMusic(s->music, 1);
  }

  // 18. The camera of the new scene.
  e.GetCameraPlane(20000.0f);
  e.SetCamera(0, 2, 0.0f);
  e.InitPick(m_ViewRect.right / 2, m_ViewRect.bottom / 2);
  if (gd.quakePhase > 0) {
    // The phase flips between 1 and 2 when tickFlags[0] is set, and the camera shakes in phase 1
    // only.
    if (gd.tickFlags[0]) gd.quakePhase = gd.quakePhase == 1 ? 2 : 1;
    if (gd.quakePhase == 1) e.QuakeCamera();
  } else {
    e.UpdateCamera();
  }
  gd.messagePanel[kSceneTitleTimer] = 120;
  gd.messagePanel[kMessageTimer] = 0;
  gd.triggerLock = 1;
  // 19. What the player pressed on the old scene stays there.
  ForgetOldScenePresses();
  DebugLogf("切換場景(%s) ok ", sceneName.c_str());
}

// Carries out a switch that an event asked for, then ends that event's leftovers unless the
// arrival has started a new event.
void GameView::RunPendingSceneSwitch() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  const int scene = gd.pendingSwitch.scene;
  const int box = gd.pendingSwitch.box;
  // The request is copied out and cleared before the switch, so a new one made during the arrival
  // is not wiped afterwards.
  gd.pendingSwitch.flag = 0;
  gd.pendingSwitch.scene = 0;
  gd.pendingSwitch.box = 0;
  gd.pendingSwitch.mode = 0;
  gd.triggerLock = 0;
  SwitchScene(scene, box, 0, 1);
  // An event begun on arrival owns the camera, the doubles and the screen effect from here on. The
  // clean-up below would destroy its state.
  if (gd.inputMode == MODE_EVENT) return;

  ResetInteraction();
  SCENE_DATA* s = SceneAt(gd, gd.curScene());
  if (s) PlayMusic(s->music, 1);
  EventBusyWait(50);
  std::memset(gd.layouts[10].listA, 0, sizeof gd.layouts[10].listA);
  std::memset(gd.layouts[10].listB, 0, sizeof gd.layouts[10].listB);
  gd.cameraRail[0] = gd.cameraRail[1] = 0;

  RestoreEventCamera();
  const EVENT_RETURN& r = gd.eventReturn;
  // The BOX recorded in eventReturn gets back its place, facing and action. It is looked up by its
  // own scene number, which may differ from the scene just entered.
  if (EVENT_BOX* b = BoxAt(gd, r.scene, r.box)) {
    b->centre = r.boxCentre;
    b->facing = r.boxFacing;
    // Only the low byte is the action: 0x0305 with a saved action of 2 becomes 0x0302.
    b->targetArg = static_cast<uint16_t>((b->targetArg & 0xFF00) | r.boxAction);
  }
  // Runs after RestoreEventCamera so that its values win, and before cinematicCounter is cleared
  // below. The scene's view is laid down first, and an exit BOX then replaces it.
  if (gd.cinematicCounter != 0 && s) {
    e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
    e.m_CameraEye = D3DXVECTOR3(0, 30, -5);
    if (s->entryAngles[0] != 0.0f) std::memcpy(e.m_CameraAngle, s->entryAngles, sizeof s->entryAngles);
    if (s->entryZoom != 0.0f) e.m_CameraZoom = s->entryZoom;
    EVENT_BOX* entry = BoxAt(gd, gd.curScene(), box);
    if (entry && entry->boxType == BOX_EXIT) {
      e.m_CameraAt = V(entry->centre);
      std::memcpy(e.m_CameraAngle, entry->arrivalAngles, sizeof entry->arrivalAngles);
      e.m_CameraZoom = entry->arrivalZoom;
    }
    e.SetCamera(0, 1, 0.001f);
  }
  gd.sessionFlag = 1;
  gd.screen = 2;
  gd.eventControl = 0;
  ReleaseEventDoubles();
  gd.screenEffect.counter = 0;
  gd.screenEffect.kind = 0;
  gd.screenEffect.colour = 0xFFFFFFFF;
  // RenderParty and the shadow passes hold the hero back while this counter is nonzero, so
  // clearing it lets him be drawn again.
  gd.cinematicCounter = 0;
  gd.cinematicStep = 0;
  gd.scriptedMoves.count = 0;
  gd.scriptedMoves.scene = 0;
}
