// The battle camera: the camera paths of the battle scene model ("CAM01" for the intro, "CAM02" for
// the fight) and the camera inside a skill's effect model, with a glide between them; then the
// screen-shake rule.
#include <strings.h>

#include <algorithm>

#include "battle/battle_state.h"
#include "runtime/game_view.h"
#include "runtime/world_common.h"

namespace {

D3DXVECTOR3 Translation(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

int FindChild(const QUORVEXOBJ_V20& m, const char* name) {
  if (!m.children) return -1;
  for (int i = 0; i < m.childCount; ++i)
    if (strncasecmp(m.children[i].name, name, sizeof m.children[i].name) == 0) return i;
  return -1;
}

// A key matrix of a camera or child, the key held inside the model's keys.
D3DXMATRIX KeyMatrix(const D3DXMATRIX* keys, int keyCount, int matrixMode, int key) {
  if (matrixMode == 0 || keyCount < 1) return keys[0];
  return keys[std::clamp(key, 0, keyCount - 1)];
}

}  // namespace

void GameView::BattleShake() {
  QUORVEX& e = m_Engine;
  GAME_DATA& gd = *m_GameData;
  if (gd.quakePhase == 0) {
    e.UpdateCamera();
    return;
  }
  if (gd.tickFlags[0]) gd.quakePhase = gd.quakePhase == 1 ? 2 : 1;
  if (gd.quakePhase == 1) e.QuakeCamera();
}

int GameView::UpdateBattleCamera(QUORVEXOBJ_V20* scene, int path) {
  if (!m_GameData) return 0;
  GAME_DATA& gd = *m_GameData;
  BATTLE_BLOCK& b = gd.battle;
  QUORVEX& e = m_Engine;
  int key = 0;
  if (scene && scene->keyCount > 0) key = b.battleCounter % scene->keyCount;
  if (scene && scene->cameras && path < scene->cameraCount && scene->keyCount > 0) {
    const char* name = path != 0 ? "CAM02" : "CAM01";
    int c = 0;
    for (int i = 0; i < scene->cameraCount; ++i)
      if (strncasecmp(scene->cameras[i].name, name, sizeof scene->cameras[i].name) == 0) {
        c = i;
        break;
      }
    const CAMERA_V20& cam = scene->cameras[c];
    const int child = FindChild(*scene, cam.target);
    if (child >= 0 && cam.matrices && scene->children[child].matrices) {
      D3DXVECTOR3 eye = Translation(KeyMatrix(cam.matrices, scene->keyCount, 1, key));
      D3DXVECTOR3 at = Translation(e.GetMatrix(scene, child, key));
      if (b.cameraPath == path) {
        b.cameraBlend = 0.0f;
        b.cameraFromEye = world::W(eye);
        b.cameraFromAt = world::W(at);
      } else {
        b.cameraBlend += 0.01f;
        // The glide takes 100 frames; a small tolerance keeps float sums from needing a 101st.
        if (b.cameraBlend >= 1.0f - 1e-4f) {
          b.cameraPath = static_cast<uint16_t>(path);
          b.cameraBlend = 0.0f;
          b.cameraFromEye = world::W(eye);
          b.cameraFromAt = world::W(at);
        } else {
          const D3DXVECTOR3 fe = world::V(b.cameraFromEye), fa = world::V(b.cameraFromAt);
          eye = fe + (eye - fe) * b.cameraBlend;
          at = fa + (at - fa) * b.cameraBlend;
        }
      }
      e.m_CameraEye = eye;
      e.m_CameraAt = at;
      e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
    }
  }
  BattleShake();
  return key;
}

bool GameView::SetBattleCameraFromEffect(QUORVEXANI_V20* model, D3DXMATRIX place) {
  if (!m_GameData || !model || !model->model) return false;
  QUORVEXOBJ_V20& body = *model->model;
  // A model without children, cameras or keys has no camera to follow.
  if (!body.children || body.childCount < 1 || !body.cameras || body.cameraCount < 1 || body.keyCount < 1 ||
      !body.cameras[0].matrices)
    return false;
  const int key = std::clamp(body.curKey, 0, body.keyCount - 1);
  const int child = FindChild(body, body.cameras[0].target);
  if (child < 0) return false;
  BATTLE_BLOCK& b = m_GameData->battle;
  QUORVEX& e = m_Engine;
  const D3DXVECTOR3 offset = Translation(place);
  D3DXVECTOR3 eye = Translation(body.cameras[0].matrices[key]) + offset;
  D3DXVECTOR3 at = Translation(e.GetMatrix(&body, child, key)) + offset;
  if (b.cameraBlend >= 1.0f) {
    b.cameraFromEye = world::W(eye);
    b.cameraFromAt = world::W(at);
  } else {
    b.cameraBlend += 0.015f;
    const D3DXVECTOR3 fe = world::V(b.cameraFromEye), fa = world::V(b.cameraFromAt);
    eye = fe + (eye - fe) * b.cameraBlend;
    at = fa + (at - fa) * b.cameraBlend;
  }
  e.m_CameraEye = eye;
  e.m_CameraAt = at;
  e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
  BattleShake();
  return true;
}
