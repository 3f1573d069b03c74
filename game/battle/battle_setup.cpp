// The battle's set-up: the world's models make way for the battle scene, the party's battle
// models and weapons, the enemies of the team and the effect models; the world camera is kept for
// the return.
#include <cstring>

#include "battle/battle_files.h"
#include "battle/battle_state.h"
#include "data/debug_log.h"
#include "editor/editor_hosts.h"
#include "runtime/game_view.h"
#include "runtime/world_common.h"

namespace {

void ResetActorForPlay(QUORVEXANI_V20& a) {
  a.speed = 0.0f;
  SetActorProgress(a, 0.0f);
  a.heading = a.shownHeading = a.targetHeading = a.turnProgress = 0.0f;
  a.curAction = a.playAction = a.nextAction = 0;
  if (a.model) a.model->curKey = 0;
}

void FreeModel(QUORVEX& e, QUORVEXOBJ_V20* m) {
  if (!m) return;
  e.ReleaseSceneTexture(m);
  e.ReleaseSceneVB(m);
  e.Close(m);
}

}  // namespace

void GameView::LoadBattleScene(int scene, int team, BATTLE_GROUND* ground) {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.triggerLock || scene < 0 || scene >= kBattleGrounds) return;
  if (team < 0 || team >= kTeamsPerBattle) team = 0;
  QUORVEX& e = m_Engine;
  e.SetThread(2);

  // The models the battle reuses.
  FreeModel(e, m_Scene);
  for (int k = 0; k < 4; ++k)
    if (m_Party[k]) FreeModel(e, m_Party[k]->model);
  for (QUORVEXOBJ_V20* p : m_Prop) FreeModel(e, p);
  for (QUORVEXANI_V20* a : m_Extra)
    if (a) FreeModel(e, a->model);
  const int npcSlots = scene == 17 ? kNpcSlots : 3;
  for (int i = 0; i < npcSlots; ++i) {
    if (!m_NpcSlot[i]) continue;
    if (world::ModelLoaded(m_NpcSlot[i])) ReleaseNpcSlot(i);
    else ClearNpcSlot(i);
  }

  if (gd.dot3Wanted == 1 && e.IsDot3()) {
    e.m_Dot3 = 1;
    m_UseDot3 = 1;
  } else {
    gd.dot3Wanted = 0;
    e.m_Dot3 = 0;
    m_UseDot3 = 0;
  }
  e.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);

  if (ground && ground->model.childCount > 0 && m_Scene) {
    // The ground read before the world was freed takes the world scene's place.
    *m_Scene = ground->model;
    ground->model = QUORVEXOBJ_V20{};
    m_SkyChild = ground->sky;
  } else {
    m_SkyChild = e.Read(m_Scene, BattleSceneFile(scene).c_str());
  }
  CheckModelRead(m_Scene, BattleSceneFile(scene).c_str(), true);

  // The party: battle models, and the weapons of slots 0..2.
  const int form1 = gd.party ? gd.party[1].form : 0;
  const bool companionSecond = gd.party && gd.party[3].form != 0;
  for (int k = 0; k < 4; ++k) {
    if (gd.partyIds[k] == 0 || !m_Party[k]) continue;
    const std::string model = PartyBattleModel(k, 0, form1, 0, companionSecond);
    e.ReadAct(m_Party[k], model.c_str());
    CheckModelRead(m_Party[k]->model, model.c_str(), true);
    if (k < 3 && gd.party && gd.party[k].weapon != 0 && m_Prop[k])
      e.Read(m_Prop[k], WeaponFile(gd.party[k].weapon).c_str());
  }

  // The enemies: the first three members of the team.
  const TEAM_DATA& t = gd.battles[scene].teams[team];
  for (int k = 0; k < 3; ++k) {
    const uint16_t id = t.members[k];
    gd.battle.enemyIds[k] = id < kCharacterCount ? id : 0;
    if (gd.battle.enemyIds[k] == 0 || !m_NpcSlot[k]) continue;
    const std::string file = EnemyModelFile(id);
    e.ReadAct(m_NpcSlot[k], file.c_str());
    CheckModelRead(m_NpcSlot[k]->model, file.c_str(), false);
    std::memset(m_NpcSlot[k]->name, 0, sizeof m_NpcSlot[k]->name);
    std::memcpy(m_NpcSlot[k]->name, file.c_str(), std::min(file.size(), sizeof m_NpcSlot[k]->name - 1));
  }

  static const char* const kEffects[8] = {"att\\blast1.qva", "att\\blast2.qva", "att\\die01.qva", "att\\die02.qva",
                                          "att\\die03.qva",  "att\\die04.qva",  "att\\useing.qva", "att\\getdie.qva"};
  for (int i = 0; i < 8; ++i) {
    QUORVEXANI_V20* a = m_Extra[2 + i];
    if (!a) continue;
    e.ReadAct(a, kEffects[i]);
    a->gameWords[0] = 0;
    ResetActorForPlay(*a);
  }

  // Textures: keep what the battle draws, free the rest.
  e.CheckSceneTexture(m_Scene);
  for (QUORVEXOBJ_V20* c : m_Chest)
    if (c) e.CheckSceneTexture(c);
  for (int i = 2; i < kExtras; ++i)
    if (m_Extra[i] && m_Extra[i]->model) e.CheckSceneTexture(m_Extra[i]->model);
  for (QUORVEXANI_V20* a : m_Aura)
    if (a && a->model) e.CheckSceneTexture(a->model);
  for (int k = 0; k < 4; ++k)
    if (m_Party[k] && m_Party[k]->model) e.CheckSceneTexture(m_Party[k]->model);
  for (QUORVEXOBJ_V20* p : m_Prop)
    if (p) e.CheckSceneTexture(p);
  for (QUORVEXANI_V20* a : m_NpcSlot)
    if (a && a->model) e.CheckSceneTexture(a->model);
  DebugLog("Check 貼圖是否要釋放 ok");
  e.ReleaseSceneTexture();
  DebugLog(" 釋放全部貼圖 ok");
  ReleaseUiTextures();
  DebugLog("釋放不常用介面 ok");

  // Meshes.
  e.m_ShadowChild = -1;
  e.m_CollisionChild = -1;
  e.SetTextureFormat(4);
  e.CreateMesh(m_Scene, 0);
  e.SetTextureFormat(0);
  e.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);
  for (int k = 0; k < 4; ++k) {
    if (gd.partyIds[k] == 0 || !m_Party[k]) continue;
    e.CreateMesh(m_Party[k]->model, 1);
    if (k < 3 && m_Prop[k]) e.CreateMesh(m_Prop[k], 5);
    if (gd.partyIds[k] == 12 || gd.partyIds[k] == 14) e.ScaleMesh(m_Party[k]->model, 0.4f, 0.4f, 0.4f);
  }
  DebugLog("  讀角色檔 ok");
  for (int k = 0; k < 3; ++k) {
    if (!m_NpcSlot[k] || gd.battle.enemyIds[k] == 0) continue;
    e.CreateMesh(m_NpcSlot[k]->model, 1);
    const float s = EnemyModelScale(gd.battle.enemyIds[k]);
    if (s != 1.0f) e.ScaleMesh(m_NpcSlot[k]->model, s, s, s);
  }
  DebugLog("  讀 NPC 檔 ok");
  for (int i = 2; i < kExtras; ++i)
    if (m_Extra[i]) e.CreateMesh(m_Extra[i]->model, 5);
  if (m_Extra[8]) e.ScaleMesh(m_Extra[8]->model, 1.8f, 1.8f, 1.8f);

  // The soul trail's six pictures.
  for (int i = 0; i < 6; ++i) {
    if (m_BattleTexture[i] >= 0) e.CloseTextureMenu(m_BattleTexture[i]);
    m_BattleTexture[i] = -1;
  }
  for (int i = 0; i < 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "GetDie01-%02d.dds", i + 1);
    m_BattleTexture[i] = e.CreateTextureMenu(ABS_CHANNEL_TEXTURE, "texture.abs", name, m_DataFolder.c_str());
  }
  DebugLog("  讀 讀戰鬥特效圖 ok");
  e.SetThread(3);
  e.SetSpecular(false);

  // The world camera is kept for the return; the battle camera starts above the ground.
  EVENT_RETURN& r = gd.eventReturn;
  r.lookAt = world::W(e.m_CameraAt);
  r.eye = world::W(e.m_CameraEye);
  r.up = world::W(e.m_CameraUp);
  r.zoom = e.m_CameraZoom;
  std::memcpy(r.angles, e.m_CameraAngle, sizeof r.angles);
  e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
  e.m_CameraEye = D3DXVECTOR3(0, 30, -5);
  e.m_CameraAt = D3DXVECTOR3(0, 16, 0);

  auto place = [](QUORVEXANI_V20* a, int key) {
    if (!a) return;
    a->pos = a->prevPos = a->target = D3DXVECTOR3(0, 1, 0);
    SetActorProgress(*a, 0.0f);
    SetActorWalkScale(*a, 30.0f);
    a->heading = a->shownHeading = a->targetHeading = a->turnProgress = 0.0f;
    a->curAction = a->playAction = a->nextAction = 3;
    if (a->model) a->model->curKey = key;
    a->onGround = 0;  // drawn in its colours, not black
  };
  for (int k = 0; k < 4; ++k) place(m_Party[k], 0);
  for (int k = 0; k < 3; ++k) place(m_NpcSlot[k], 10);

  // The battle scene carries no fog of its own: the fog of the scene left stays.
  e.m_AniHold[0] = e.m_AniHold[1] = 0;
  e.SetThread(3);
  BattleShake();
  e.GetCameraPlane(20000.0f);
  // In the editor the developer panel offers the battle cameras.
  if (m_SetGame.fullScreen == 0 && m_Editor) m_Editor->m_GameView.m_TestPanel.FillCameraCombo();
  gd.inputFlags = 0;
  e.SetThread(3);
  gd.triggerLock = 1;
}
