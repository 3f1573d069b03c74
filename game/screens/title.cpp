// The title scene behind the title menu: the world cleared away and the title model loaded, then
// every frame a camera gliding along the model's camera path, the sky, the sun with its lens
// flares, and the hero walking the title path.
#include <cstring>

#include "runtime/game_view.h"
#include "screens/screens.h"

namespace {

// Sets up and draws the animated scene that lies behind the title menu. EnterTitleScreen lets go
// of the world's models, then reads the hero, the scene and the path and scales them alike for
// RenderTitleFrame to draw. TitleCounter turns the engine's frame key into a counter of ten steps
// per scene key; PlayCameraPath uses it to blend between camera keys, and it also picks the hero's
// place on the path. The flares are drawn last before the menu, and only while the sun is in view.
struct TITLE_FLARE {
  float f;
  int texture;  // index into the sun textures: 3 "sun_3.dds", 5 "sun_5.dds"
  float size;
  DWORD color;
};

const TITLE_FLARE kTitleFlares[7] = {
    {0.9994f, 3, 0.3f, D3DCOLOR_ARGB(20, 5, 40, 40)},       {0.9996f, 3, 0.15f, D3DCOLOR_ARGB(100, 140, 140, 180)},
    {0.9998f, 3, 0.3f, D3DCOLOR_ARGB(50, 20, 20, 120)},     {0.99995f, 3, 0.2f, D3DCOLOR_ARGB(60, 90, 90, 90)},
    {0.99998f, 3, 1.0f, D3DCOLOR_ARGB(100, 150, 150, 120)}, {1.00001f, 5, 1.8f, D3DCOLOR_ARGB(30, 40, 40, 5)},
    {1.00002f, 3, 0.4f, D3DCOLOR_ARGB(130, 0, 130, 200)},
};

// Hero, scene and path take the same factor, so they keep their sizes relative to each other; a
// length of 200 becomes 1.
constexpr float kTitleScale = 0.005f;

}  // namespace

// The place is the translation row of the matrix. Mode 0 means one matrix serves all keys;
// otherwise there is one per key, and the caller must keep `key` in range.
D3DXVECTOR3 TitleKeyPosition(const D3DXMATRIX* matrices, int matrixMode, int key) {
  if (!matrices) return D3DXVECTOR3(0, 0, 0);
  const D3DXMATRIX& m = matrices[matrixMode == 0 ? 0 : key];
  return D3DXVECTOR3(m._41, m._42, m._43);
}

// Wraps the frame key into 0 to sceneKeys * 10 - 1, or gives -1 without keys. With 3 keys, 47
// becomes 17, and -4 becomes 26 because C++ keeps the sign in a remainder.
int TitleCounter(int frameKey, int sceneKeys) {
  if (sceneKeys <= 0) return -1;
  const int n = sceneKeys * 10;
  const int c = frameKey % n;
  return c < 0 ? c + n : c;
}

// Places the camera at step `c` of camera `k`, looking at the child that the camera names as its
// target. Returns that child's index; 0 is also the result when no camera could be placed.
int GameView::PlayCameraPath(QUORVEXOBJ_V20* model, int k, int c) {
  if (!model || k < 0 || k >= model->cameraCount || !model->cameras || !model->children) return 0;
  const int keys = model->keyCount;
  if (keys <= 0 || c < 0) return 0;
  const CAMERA_V20& cam = model->cameras[k];
  if (!cam.matrices) return 0;
  int child = -1;
  for (int i = 0; i < model->childCount; ++i) {
    // The length limit lets a target name fill its whole field without a terminator. On duplicate
    // names the first child wins.
    if (std::strncmp(model->children[i].name, cam.target, sizeof cam.target) == 0) {
      child = i;
      break;
    }
  }
  if (child < 0) return 0;
  const CHILD_V20& look = model->children[child];
  // A counter past the model's keys wraps instead of reading beyond them.
  const int key = (c / 10) % keys, next = (key + 1) % keys;
  // The last digit of the counter is the blend: with 20 keys, c = 47 lies 0.7 of the way from key
  // 4 to key 5. After the last key the blend runs towards key 0.
  const float t = static_cast<float>(c % 10) * 0.1f;
  const D3DXVECTOR3 e0 = TitleKeyPosition(cam.matrices, 1, key), e1 = TitleKeyPosition(cam.matrices, 1, next);
  const D3DXVECTOR3 a0 = TitleKeyPosition(look.matrices, look.matrixMode, key);
  const D3DXVECTOR3 a1 = TitleKeyPosition(look.matrices, look.matrixMode, next);
  QUORVEX& e = m_Engine;
  e.m_CameraEye = e0 + (e1 - e0) * t;
  e.m_CameraAt = a0 + (a1 - a0) * t;
  e.m_CameraUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  if (!m_GameData || m_GameData->quakePhase == 0) {
    e.UpdateCamera();
  } else {
    // A reference, so the flip below is kept for the next frame. The phase alternates between 1
    // and 2 on frames with tickFlags[0] set, and only phase 1 calls QuakeCamera.
    uint8_t& quake = m_GameData->quakePhase;
    if (m_GameData->tickFlags[0]) quake = quake == 1 ? 2 : 1;
    if (quake == 1) e.QuakeCamera();
  }
  return child;
}

// Does nothing during an event or a battle. Buffers and textures are released before their model
// is closed, and the old models are closed before the title's files are read into the same
// objects.
void GameView::EnterTitleScreen() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.eventControl != 0 || gd.inputMode == MODE_EVENT || gd.battle.battleState != 0) return;
  QUORVEX& e = m_Engine;
  const char* folder = m_DataFolder.c_str();

  DrawLoadingScreen(0);
  if (m_Scene) e.ReleaseSceneVB(m_Scene);
  DrawLoadingScreen(10);
  for (QUORVEXANI_V20* a : m_Party) {
    if (a && a->model) e.ReleaseSceneVB(a->model);
  }
  for (int i = 0; i < kNpcSlots; ++i) ReleaseNpcSlot(i);
  for (QUORVEXOBJ_V20* prop : m_Prop) {
    if (!prop) continue;
    e.ReleaseSceneTexture(prop);
    e.ReleaseSceneVB(prop);
    e.Close(prop);
  }
  for (QUORVEXANI_V20* extra : m_Extra) {
    if (!extra || !extra->model) continue;
    e.ReleaseSceneTexture(extra->model);
    e.ReleaseSceneVB(extra->model);
    e.Close(extra->model);
  }
  DrawLoadingScreen(20);
  if (m_Scene) e.Close(m_Scene);
  for (int k = 0; k < 4; ++k) {
    if (gd.partyIds[k] != 0 && m_Party[k] && m_Party[k]->model) e.Close(m_Party[k]->model);
  }

  // The wish is granted only if the engine reports support; otherwise the wish itself is cleared
  // too, so the three flags agree.
  if (gd.dot3Wanted == 1 && e.IsDot3()) {
    e.m_Dot3 = 1;
    m_UseDot3 = 1;
  } else {
    gd.dot3Wanted = 0;
    e.m_Dot3 = 0;
    m_UseDot3 = 0;
  }
  DrawLoadingScreen(30);
  e.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);
  DrawLoadingScreen(40);
  m_RenderMode = 2;
  e.SetRender(m_RenderMode, m_UseDot3, m_Dot3Amplitude, m_Dot3Channel);

  QUORVEXANI_V20* hero = m_Party[0];
  if (hero && hero->model) {
    e.ReadAct(hero, "start.abs", "start_man.qva", folder);
    e.CreateMesh(hero->model, 1);
  }
  e.SetTextureFormat(4);
  DrawLoadingScreen(60);
  if (m_Scene) {
    m_SkyChild = e.Read(m_Scene, "start.abs", "start_scene.qve", folder);
    e.CreateMesh(m_Scene, 0);
  }
  // The path gets no CreateMesh, as only its child matrices are used, to lead the hero.
  if (m_TitlePath) e.Read(m_TitlePath, "start.abs", "start_path.qve", folder);
  DrawLoadingScreen(80);
  if (hero && hero->model) e.ScaleMesh(hero->model, kTitleScale, kTitleScale, kTitleScale);
  if (m_Scene) e.ScaleMesh(m_Scene, kTitleScale, kTitleScale, kTitleScale);
  if (m_TitlePath) e.ScaleMesh(m_TitlePath, kTitleScale, kTitleScale, kTitleScale);
  DrawLoadingScreen(99);
  DrawLoadingScreen(99);
  PlayMusic(0, 1);
}

void GameView::RenderTitleFrame() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  // Without a title scene (or with one of no keys) there is no picture: the menu still comes.
  const int c = m_Scene ? TitleCounter(e.m_FrameKey, m_Scene->keyCount) : -1;
  if (c >= 0) {
    if (gd.clearFrame == 1) e.Clear(6, 0);
    // These are base distances; each SetFog call below scales them for its own pass, so the sky
    // gets 3000 to 25000 and the scene 450 to 6000.
    e.m_FogStart = 1500.0f;
    e.m_FogEnd = 5000.0f;
    e.m_FogDensity = 1.0f;
    e.m_FogColor = 0xFFFFFFFF;
    e.m_ViewRange = 10000.0f;
    PlayCameraPath(m_Scene, 2, c);
  }
  if (gd.musicChannel.state == 0) PlayMusic(0, 1);
  if (c < 0) {
    DrawMenuScreen();
    return;
  }

  e.MarkFastScene(m_Scene);
  e.SetFog(0, e.m_FogStart * 2.0f, e.m_FogEnd * 5.0f, e.m_FogDensity, e.m_FogColor);
  e.SetFog(1, e.m_FogStart * 2.0f, e.m_FogEnd * 5.0f, e.m_FogDensity, e.m_FogColor);
  e.SetTextureUVType(1);
  e.RenderFastScene(m_Scene, FAST_SKY_OPAQUE);

  const D3DXVECTOR3 sun = e.GetSceneObjPos(m_Scene, '#', '#', '#');
  m_SunVisible = 0;
  if (e.InCamera(sun, sun, 15.0f, 20000.0f)) {
    e.RenderSum(m_SunTexture[0], sun, D3DXVECTOR3(30.0f, 30.0f, 30.0f), 0xFFFFFFFF);
    m_SunVisible = 1;
  }

  e.SetFog(e.m_FogMode, e.m_FogStart * 0.3f, e.m_FogEnd * 1.2f, e.m_FogDensity, e.m_FogColor);
  e.SetTextureState(2);
  e.UserAlpha(0);
  // Opaque parts go first so that the transparent ones blend over a finished picture.
  e.RenderFastScene(m_Scene, FAST_OPAQUE);
  e.SetTextureState(2);
  e.RenderFastScene(m_Scene, FAST_ALPHA);

  if (gd.lightsOn) {
    e.m_Lighting = 1;
    e.SetLight(true);
  } else {
    e.m_Lighting = 0;
  }
  // The hero walks child 0 of the path; the key wraps by the path's own key count.
  QUORVEXANI_V20* hero = m_Party[0];
  const int pathKeys = m_TitlePath ? m_TitlePath->keyCount : 0;
  if (hero && hero->model && pathKeys > 0 && m_TitlePath->childCount > 0 && m_TitlePath->children &&
      m_TitlePath->children[0].matrices) {
    const CHILD_V20& walk = m_TitlePath->children[0];
    // The hero moves one path key per counter step, the camera one key per ten: at c = 47 the hero
    // is at key 47 of a long enough path, the camera between keys 4 and 5.
    const int key = c % pathKeys;
    const D3DXVECTOR3 p = TitleKeyPosition(walk.matrices, walk.matrixMode, key);
    const D3DXVECTOR3 ahead = TitleKeyPosition(walk.matrices, walk.matrixMode, (key + 1) % pathKeys);
    // Position and target are set together, which leaves no distance or turn still to be made.
    hero->pos = hero->target = p;
    hero->heading = hero->targetHeading = e.AtanY(ahead, p);
    hero->curAction = hero->playAction = hero->nextAction = 0;
    e.NextAniKey(hero);
    e.RenderMan(hero, 0, 0);
  }
  if (gd.lightsOn) e.SetLight(false);

  if (m_SunVisible) {
    e.SetFog(1, e.m_FogStart * 10.0f, e.m_FogEnd * 10.0f, e.m_FogDensity, e.m_FogColor);
    // Runs from the sun to the view position, so factor 0 is the sun and 1 the viewer. With the
    // sun 10000 away, 0.9994 puts a flare 6 units in front of the viewer.
    const D3DXVECTOR3 d = e.GetViewPos() - sun;
    for (const TITLE_FLARE& f : kTitleFlares) {
      e.RenderSum(m_SunTexture[f.texture], sun + d * f.f, D3DXVECTOR3(f.size, f.size, f.size), f.color);
    }
  }
  DrawMenuScreen();
}
