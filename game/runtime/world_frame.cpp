// The world frame: the scene in its passes, the screens over it, then the camera's coasting.
#include "runtime/game_view.h"

namespace {

// One sprite of the lens flare. `f` is its place on the straight line from the sun (0) to the eye
// (1); a value above 1 lies past the eye.
struct FLARE_DISC {
  float f;
  float size;
  DWORD color;
  int texture;  // index into m_SunTexture
};

const FLARE_DISC kFlare[7] = {
    {0.9994f, 0.3f, 0x14052828, 3},  {0.9996f, 0.15f, 0x648C8CB4, 3}, {0.9998f, 0.3f, 0x32141478, 3},
    {0.99995f, 0.2f, 0x3C5A5A5A, 3}, {0.99998f, 1.0f, 0x64969678, 3}, {1.00001f, 1.8f, 0x1E282805, 5},
    {1.000018f, 0.4f, 0x820082C8, 3},
};

float OrbitDamping(float fps) {
  if (fps > 50.0f) return 0.95f;
  if (fps > 40.0f) return 0.92f;
  if (fps > 30.0f) return 0.89f;
  if (fps > 20.0f) return 0.86f;
  return 0.83f;
}

// How much of the zoom speed is lost per frame, more when zoomed far out: at zoom 25 a speed of
// 0.05 is gone in about five frames.
float ZoomStepOf(float zoom) {
  if (zoom < 10.0f) return 0.003f;
  if (zoom < 20.0f) return 0.006f;
  if (zoom < 30.0f) return 0.01f;
  if (zoom < 40.0f) return 0.015f;
  return 0.02f;
}

}  // namespace

// Editor views and screens from 5 up replace the world and return early, so actor keys, NPCs and
// the camera's coasting do not advance from here while they show.
void GameView::RenderScene() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  if (m_ViewMode != 0) {
    RenderEditorLayer(m_ViewMode);
    return;
  }
  const DWORD cull = gd.wireframe == 1 ? D3DCULL_CW : D3DCULL_NONE;
  if (gd.screen >= 5) {
    e.Clear(7, 0);
    e.UserCull(cull == D3DCULL_NONE ? 1 : 0);
    DrawMenuScreen();
    if (gd.choiceKind != 0) RunChoicePanel();
    else HandleScreenClick();
    return;
  }

  e.MarkFastScene(m_Scene);
  if (gd.clearFrame == 1) {
    DWORD color = 0;
    // With the sky switched off, a scene that has sky surfaces is cleared to the fog colour, so
    // the gap they leave matches the fogged distance; otherwise the background is black.
    const bool skyLists = e.m_RenderLists &&
                          (e.m_RenderLists[FAST_SKY_OPAQUE].count > 0 || e.m_RenderLists[FAST_SKY_ALPHA].count > 0);
    if (gd.wireframe != 1 && gd.skyOn == 0 && skyLists) color = e.m_FogColor;
    e.Clear(7, color);
  }
  e.UserCull(cull == D3DCULL_NONE ? 1 : 0);
  m_SunVisible = 0;

  // Read once, so every pass scales the same base: 100 and 200 give the opaque sky 600 and 3600,
  // the scene 30 and 240.
  const float fogStart = e.m_FogStart, fogEnd = e.m_FogEnd;
  if (gd.skyOn) {
    e.SetFog(0, fogStart * 6.0f, fogEnd * 18.0f, 1.0f, e.m_FogColor);
    e.SetTextureUVType(1);
    e.RenderFastScene(m_Scene, FAST_SKY_OPAQUE);
    const D3DXVECTOR3 sun = e.GetSceneObjPos(m_Scene, '#', '#', '#');
    // A position of exactly zero counts as no sun in the scene.
    if (!(sun.x == 0.0f && sun.y == 0.0f && sun.z == 0.0f)) {
      const D3DXVECTOR3 corner(1100.0f, 1100.0f, 1100.0f);
      if (e.InCamera(sun + corner, sun - corner, 1100.0f, 20000.0f)) {
        e.RenderSum(m_SunTexture[0], sun, D3DXVECTOR3(2200.0f, 2200.0f, 2200.0f), 0xFFFFFFFF);
        m_SunVisible = 1;
      }
    }
    e.SetFog(0, fogStart * 4.0f, fogEnd * 10.0f, 1.0f, e.m_FogColor);
    e.SetTextureState(2);
    e.RenderFastScene(m_Scene, FAST_SKY_ALPHA);
    e.SetTextureState(1);
    e.SetTextureUVType(3);
  }

  auto sceneFog = [&] { e.SetFog(e.m_FogMode, fogStart * 0.3f, fogEnd * 1.2f, e.m_FogDensity, e.m_FogColor); };
  sceneFog();
  e.MarkSceneAutoAlpha(m_Scene, 0);
  e.SetTextureState(2);
  e.UserAlpha(0);
  e.RenderFastScene(m_Scene, FAST_OPAQUE);

  if (gd.lightsOn) {
    e.m_Lighting = 1;
    e.SetLight(true);
  } else {
    e.m_Lighting = 0;
  }
  // Runs before both shadows and bodies, so the two are drawn from the same state of the actors.
  AdvanceActorKeys();
  UpdateNpcs();
  if (gd.stencilShadows) {
    RenderNpcShadows();
    RenderPartyShadows();
    e.FlipShadow();
  } else {
    RenderBlobShadows();
  }
  RenderSceneNpcs();
  RenderParty();
  if (gd.lightsOn) e.SetLight(false);

  e.SetTextureState(2);
  // These passes follow the actors, so that blended surfaces mix with what already stands behind
  // them.
  e.RenderFastScene(m_Scene, FAST_HIDDEN);
  e.SetTextureState(2);
  e.RenderFastScene(m_Scene, FAST_ALPHA);
  RenderSceneMarkers();
  RenderCompanionAura();

  if (m_SunVisible) {
    e.SetFog(1, fogStart * 10.0f, fogEnd * 10.0f, 1.0f, e.m_FogColor);
    const D3DXVECTOR3 s = e.GetSceneObjPos(m_Scene, '#', '#', '#');
    const D3DXVECTOR3 v = e.GetViewPos();
    for (const FLARE_DISC& d : kFlare) {
      // With the sun 10000 units away, 0.9994 puts a disc 6 units in front of the eye and 1.00001
      // puts it 0.1 past it.
      const D3DXVECTOR3 p = s + (v - s) * d.f;
      e.RenderSum(m_SunTexture[d.texture], p, D3DXVECTOR3(d.size, d.size, d.size), d.color);
    }
  }
  QUORVEXANI_V20* hero = m_Party[0];
  if (e.m_Env && hero) e.RenderSkyCube(m_Scene, nullptr, m_SunTexture[0], hero->pos);
  e.SetFog(0, 2000.0f, 3000.0f, 1.0f, 0);
  if (gd.sessionFlag == 1 && hero) {
    e.GetMinMap(m_Scene, hero->pos, hero->shownHeading, gd.minimapRange);
    RenderMinimapMarkers();
    e.RenderMinMapMan(hero->pos, hero->shownHeading);
    e.FlipMinMap(m_UiTexture[0]);
  }
  // The dialogue reads input first: a press that completes or turns a page clears `inputFlags`, so
  // the panel or screen after it does not see that press.
  DrawMenuScreen();
  DrawDialogue();
  if (gd.choiceKind > 0) RunChoicePanel();
  else HandleScreenClick();
  // The flares and the minimap changed the fog; the scene's own is put back.
  sceneFog();

  if (gd.inputMode == MODE_EVENT) return;
  // The camera coasts after the player let go of it.
  if (!(gd.inputFlags & 0x200)) {
    int w = 0, h = 0, bits = 0, pitch = 0;
    e.GetDXSurface(w, h, bits, pitch);
    if (m_YawSpeed != 0.0f) {
      m_YawSpeed *= OrbitDamping(m_Fps);
      // 0.15915494 is 1/(2π), so a speed equal to the width makes a full turn: 10 at a width of
      // 800 gives about 0.079 radians.
      if (w > 0) e.SetCamera(0, 1, -(m_YawSpeed / (w * 0.15915494f)));
    }
    if (m_PitchSpeed != 0.0f) {
      m_PitchSpeed *= OrbitDamping(m_Fps);
      if (h > 0) e.SetCamera(0, 2, -(m_PitchSpeed / (h * 0.15915494f)));
    }
  }
  if (m_ZoomStep == 0.0f) return;
  const float step = ZoomStepOf(e.m_CameraZoom);
  // The speed moves toward zero from either side and is held there, so it cannot overshoot and
  // reverse the zoom.
  if (m_ZoomStep > 0.0f) {
    m_ZoomStep -= step;
    if (m_ZoomStep < 0.0f) m_ZoomStep = 0.0f;
  } else {
    m_ZoomStep += step;
    if (m_ZoomStep > 0.0f) m_ZoomStep = 0.0f;
  }
  if (m_SetGame.fullScreen == 0 && gd.playFlag == 0) {
    e.ZoomCamera(m_ZoomStep, 0.01f, 1000.0f);
  } else if (e.m_CameraZoom + m_ZoomStep >= 1.0f && e.m_CameraZoom + m_ZoomStep <= 9.0f) {
    e.ZoomCamera(m_ZoomStep, 1.0f, 9.0f);
  } else {
    // A step that would leave 1 to 9 is dropped whole, not shortened to the limit, and the
    // coasting ends.
    m_ZoomStep = 0.0f;
  }
  const SCENE_DATA* scene = SceneAt(gd, gd.curScene());
  const float view = scene ? scene->viewDistance : 0.0f;
  const float z = e.m_CameraZoom;
  // Used from the next frame on. A view distance of 200 at zoom 6 gives 160 and 360; without a
  // scene the distance counts as 0.
  e.m_FogStart = view * 0.5f + z * 10.0f;
  e.m_FogEnd = view + 100.0f + z * 10.0f;
}

void GameView::RenderEditorLayer(int layer) {
  QUORVEX& e = m_Engine;
  if (layer < 1 || layer > 6) return;
  e.Clear(3, 0);
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  auto collision = [&] {
    if (!m_Scene || e.m_CollisionChild == -1) return;
    // The untextured draw takes the lighting in force: off, the layer shows in its own grey
    // whatever the last frame's boxes and models left (a lit layer took the colour of the last
    // BOX drawn).
    e.SetLight(false);
    e.RenderNoTexture(m_Scene, e.m_CollisionChild);
  };
  QUORVEXANI_V20* hero = m_Party[0];
  switch (layer) {
    case 1:  // walking
      collision();
      if (hero) {
        // The world path that advances actor keys is skipped in editor views, so the hero is
        // advanced here.
        e.NextAniKey(hero);
        if (gd.lowDetailModels) e.RenderLOD(hero, 0, gd.tickFlags[0]);
        else e.RenderMan(hero, 0, 0);
      }
      break;
    case 2: {  // events
      collision();
      if (hero) {
        D3DXVECTOR3 at = hero->target;
        // Half the box's height of 18, to stand it on the target point.
        at.y += 9.0f;
        e.RenderBox(at, D3DXVECTOR3(7.0f, 18.0f, 7.0f), 0.0f, 1.0f, 1.0f, 0.0f, 0.6f);
      }
      DrawEventBoxMarkers();
      DrawEventBoxOutlines();
      const EVENT_BOX* box = BoxAt(gd, gd.curScene(), gd.curBox());
      if ((gd.inputFlags & 2) && (gd.inputFlags & 1) && box && box->boxType != 0)
        DrawCopyPreview(m_CursorPos.x, m_CursorPos.y);
      break;
    }
    case 3:  // lighting
      e.SetFill(2);
      if (m_Scene && e.m_ShadowChild != -1) {
        e.SetLight(false);
        e.RenderNoTexture(m_Scene, e.m_ShadowChild);
      }
      // Put back even when there was nothing to draw, or later draws would keep the other fill
      // mode.
      e.SetFill(3);
      break;
    case 4:  // battle
      e.SetFill(2);
      collision();
      e.SetFill(3);
      break;
    default:  // sound
      collision();
      break;
  }
}
