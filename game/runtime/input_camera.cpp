// Input reading around the mailbox, the camera that follows the hero, camera rails and the
// scene's fixed camera, and the software cursor.
#include "input/dik.h"
#include "runtime/game_view.h"
#include "win32/clock.h"

void GameView::ReadInput() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  const bool title = gd.sessionFlag == 1 && gd.screen == 1;
  const bool battle = gd.battle.battleState > 0;
  BYTE keys[256] = {};
  ++m_InputFrames;

  static const struct {
    int key;
    uint32_t bit;
  } kBits[] = {{DIK_UP, 0x10},    {DIK_DOWN, 0x20},    {DIK_LEFT, 0x40},  {DIK_RIGHT, 0x80},
               {DIK_LMENU, 0x01}, {DIK_LCONTROL, 0x02}, {DIK_LSHIFT, 0x04}};
  if (gd.inputMode == MODE_IDLE) {
    gd.inputMode = MODE_IDLE;
    gd.inputFlags = 0;
    gd.inputCode = 0;
    e.DirectX_Input_GetKey(keys);
    for (const auto& k : kBits) {
      if (keys[k.key]) {
        gd.inputMode = MODE_ACTION;
        gd.inputFlags |= k.bit;
      }
    }
  } else if (gd.inputMode == MODE_ACTION && !(gd.inputFlags & 0x300) && (gd.inputFlags & 0xF7) != 0 &&
             gd.inputCode != 4096) {
    // A request the modifier and arrow keys made ends when they are all up, as a click's ends with
    // its release: the camera keys move the camera only while held, and the hover comes back.
    e.DirectX_Input_GetKey(keys);
    bool held = false;
    for (const auto& k : kBits) held = held || ((gd.inputFlags & k.bit) && keys[k.key]);
    if (!held) {
      gd.inputMode = MODE_IDLE;
      gd.inputFlags = 0;
      gd.inputCode = 0;
    }
  } else if (gd.inputMode == MODE_EDIT) {
    e.DirectX_Input_GetKey(keys);
    if (((gd.inputFlags & 1) && !keys[DIK_LMENU]) || ((gd.inputFlags & 2) && !keys[DIK_LCONTROL]) ||
        ((gd.inputFlags & 4) && !keys[DIK_LSHIFT])) {
      gd.inputMode = MODE_IDLE;
      gd.inputFlags = 0;
      gd.inputCode = 0;
    }
  } else if (gd.inputMode == MODE_REQUEST && m_ViewMode == 0 && !title) {
    if (gd.inputFlags & 0x100) {
      gd.hintListShown = 0;
      if (gd.hoverScreen == 0 && gd.talkKind == 0 && (gd.screen == 0 || gd.screen == 2) && !battle &&
          m_LeftOrigin == PressOrigin::World) {
        e.InitPick(m_CursorPos.x, m_CursorPos.y);
        ClickToMove(0);
        gd.inputMode = MODE_REQUEST;
        gd.inputCode = 102;
      }
    }
  }

  // A hover left behind by the cursor is cleared at once, and so is one of a screen no longer
  // shown (a button that took the player to another screen is not lit over it).
  if (!title && gd.inputMode != MODE_EVENT && gd.hoverScreen > 0) {
    const POINT p = GetCursorPoint();
    const bool moved = !(gd.inputFlags & 0x100) && (p.x != gd.lastCursor[0] || p.y != gd.lastCursor[1]);
    if (moved || gd.hoverScreen != gd.screen) {
      gd.hoverScreen = 0;
      gd.hoverButton = 0;
      gd.hoverLabel[0] = 0;
      gd.hoverLabel[1] = 0;
    }
  }

  // The hover request chooses the cursor's shape.
  if (gd.inputMode == MODE_IDLE && gd.inputFlags == 0 && gd.inputCode == 0 && m_ViewMode == 0) {
    gd.inputMode = MODE_REQUEST;
    gd.inputCode = 1000;
    const POINT p = GetCursorPoint();
    if (!UpdateHoverLabel(p) && (gd.screen == 0 || gd.screen == 2) && !battle) {
      e.InitPick(p.x, p.y);
      gd.inputArg = 0;
      if (PickEventBox(1, p, 200.0f, 100.0f) >= 0) {
        gd.inputArg = 2;
      } else if (PickEventBox(3, p, 200.0f, 30.0f) >= 0) {
        const bool tick = gd.tickFlags[0] != 0;
        gd.inputArg = ((gd.cursorKind == 3 && tick) || (gd.cursorKind == 4 && !tick)) ? 4 : 3;
      }
    }
  }

  if (gd.inputMode == MODE_ACTION && gd.inputFlags == 0 && gd.inputCode == 4096 && m_ViewMode == 0 && !battle) {
    HandleScreenKeys();
  }
}

namespace {

// A line, a question, an event, a battle, the title or a menu over the world (a hovered button is
// not: it goes the moment the pointer leaves it).
bool WorldCovered(const GAME_DATA& gd) {
  const bool title = gd.sessionFlag == 1 && gd.screen == 1;
  return gd.talkKind != 0 || gd.inputMode == MODE_EVENT || gd.eventControl != 0 || gd.cinematicCounter != 0 ||
         gd.choiceKind != 0 || gd.battle.battleState != 0 || title || (gd.screen != 0 && gd.screen != 2);
}

}  // namespace

GameView::PressOrigin GameView::PressOriginNow() const {
  if (!m_GameData) return PressOrigin::World;
  if (Settling()) return PressOrigin::Void;
  // The new scene is not on the screen yet, or so short a time that no press is aimed at it.
  if (m_NewSceneAwaitsFrame || (m_WorldShownKnown && GetTickCount() - m_WorldShownTick < m_WorldShownAimMs))
    return PressOrigin::Panel;
  const GAME_DATA& gd = *m_GameData;
  return WorldCovered(gd) || gd.hoverScreen != 0 ? PressOrigin::Panel : PressOrigin::World;
}

GameView::PressOrigin GameView::PressOriginAt(DWORD pressTime) const {
  if (pressTime == 0 || !m_WorldShownKnown) return PressOrigin::World;
  // Made before the new scene's first frame was on the screen, whenever the loop takes it.
  if (m_NewSceneAwaitsFrame) return PressOrigin::Panel;
  // (A stamp more than a minute off is not this clock's: it says nothing.)
  const int32_t before = static_cast<int32_t>(m_WorldShownTick + m_WorldShownAimMs - pressTime);
  return before > 0 && before < 60000 ? PressOrigin::Panel : PressOrigin::World;
}

void GameView::NoteFrameShown() {
  if (m_EndPanel != 0 && m_EndPanelShown == 0) m_EndPanelShown = GetTickCount() | 1;
  if (!m_GameData) return;
  ++m_FramesShown;
  const bool covered = WorldCovered(*m_GameData);
  // The frame that switched the scene showed the old one; the next shows the new.
  const bool newScene = m_NewSceneAwaitsFrame && m_FramesShown > m_SwitchFrame + 1;
  if ((m_CoveredFrameShown && !covered) || newScene) {
    m_WorldShownTick = GetTickCount();
    m_WorldShownKnown = true;
    m_WorldShownAimMs = newScene ? kSceneAimMs : 0;
  }
  if (newScene) m_NewSceneAwaitsFrame = false;
  m_CoveredFrameShown = covered;
}

void GameView::ForgetOldScenePresses() {
  // Presses stamped before this moment belong to the old scene (PressOriginAt); so do the ones
  // held now.
  m_WorldShownTick = GetTickCount();
  m_WorldShownKnown = true;
  m_WorldShownAimMs = 0;
  m_NewSceneAwaitsFrame = true;
  m_SwitchFrame = m_FramesShown;
  if (m_LeftDown && m_LeftOrigin == PressOrigin::World) m_LeftOrigin = PressOrigin::Panel;
  if (m_RightDown && m_RightOrigin == PressOrigin::World) m_RightOrigin = PressOrigin::Panel;
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  // A click the old scene posted and has not carried out yet (a walk to the ground, a person or a
  // chest under it, the camera turned by the right button).
  const bool click = gd.inputMode == MODE_ACTION ||
                     (gd.inputMode == MODE_REQUEST && (gd.inputCode == 100 || gd.inputCode == 102 || gd.inputCode == 20));
  if (click) {
    gd.inputMode = MODE_IDLE;
    gd.inputFlags = 0;
    gd.inputCode = 0;
  }
}

void GameView::BeginSettle() {
  m_SettleBegun = true;
  m_SettleTick = GetTickCount();
  m_SettleFrame = m_InputFrames;
}

bool GameView::Settling() const {
  if (!m_SettleBegun) return false;
  return GetTickCount() - m_SettleTick < kSettleMs || m_InputFrames - m_SettleFrame < kSettleFrames;
}

const char* GameView::PressOriginName(PressOrigin origin) {
  switch (origin) {
    case PressOrigin::Panel: return "panel";
    case PressOrigin::Void: return "void";
    default: return "world";
  }
}

void GameView::NoteTalkPress() {
  m_TalkEndedByPress = true;
  m_TalkPressTick = GetTickCount();
  m_TalkPressFrame = m_InputFrames;
}

void GameView::NoteTalkEndedByItself() {
  m_TalkEndedByPress = false;
  BeginSettle();
}

void GameView::NotePadButtons() {
  for (int i = 0; i < 2; ++i) {
    const uint8_t down = m_Engine.m_JoyButton[i] != 0;
    if (down && !m_PadDown[i]) m_PadPressMade[i] = GetTickCount();
    m_PadDown[i] = down;
  }
}

void GameView::NoteLeftPress() {
  m_LeftPressTick = GetTickCount();
  m_LeftPressTaken = false;
}

bool GameView::LeftHeldFor(uint32_t ms) {
  if (!m_LeftDown || GetTickCount() - m_LeftPressTick < ms) return false;
  return !(m_Input && m_Input->Waiting(WM_LBUTTONUP));
}

bool GameView::TakeLeftClick(bool repeats) {
  if (!m_GameData || !(m_GameData->inputFlags & 0x100)) return false;
  if (!m_LeftPressTaken) {
    m_LeftPressTaken = true;
    return true;
  }
  return repeats && m_GameData->tickFlags[1] != 0 && LeftHeldFor(kClickRepeatDelayMs);
}

void GameView::CameraFollow() {
  QUORVEXANI_V20* hero = m_Party[0];
  if (!hero) return;
  QUORVEX& e = m_Engine;
  const D3DXVECTOR3 p = hero->pos;
  const D3DXVECTOR3 a = e.m_CameraAt;
  if (a.x == p.x && a.y == p.y && a.z == p.z) return;
  const D3DXVECTOR3 lift(0.0f, 15.0f, 0.0f);
  e.m_CameraEye += p - (a - lift);
  e.m_CameraAt = p + lift;
}

bool GameView::ApplyCameraRail(int n) {
  if (!m_GameData || n < 0) return true;
  SCENE_DATA* scene = SceneAt(*m_GameData, m_GameData->curScene());
  if (!scene || !scene->boxes) return true;
  int seen = 0;
  for (int i = 0; i < kBoxesPerScene; ++i) {
    EVENT_BOX& box = scene->boxes[i];
    if (box.boxType != 7) continue;
    if (seen++ != n) continue;
    QUORVEX& e = m_Engine;
    GetCameraRailNextPoint(*scene, box);
    e.m_CameraAt = D3DXVECTOR3(box.centre.x, box.centre.y, box.centre.z);
    GetCameraRailPoint(*scene, box);
    e.m_CameraEye = D3DXVECTOR3(box.centre.x, box.centre.y, box.centre.z);
    e.m_CameraUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    AdvancePath(*scene, box);
    return true;
  }
  // No such rail: the camera stays where it is.
  return true;
}

bool GameView::ApplySceneCameraParams(int, int) {
  if (!m_GameData) return false;
  const SCENE_DATA* scene = SceneAt(*m_GameData, m_GameData->curScene());
  if (!scene) return false;
  m_Engine.m_CameraAngle[0] = scene->entryAngles[0];
  m_Engine.m_CameraAngle[2] = scene->entryAngles[2];
  m_Engine.m_CameraZoom = scene->entryZoom;
  return false;
}

void GameView::DrawCursor() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.talkKind == 18 || gd.messageShown || gd.cinematicCounter != 0) return;
  const POINT p = GetCursorPoint();
  if (p.x < 0 || p.y < 0 || p.x >= m_SetGame.width || p.y >= m_SetGame.height) return;
  const RECT dst{p.x, p.y, p.x + 32, p.y + 32};
  int kind = gd.cursorKind < 5 ? gd.cursorKind : 0;
  if (gd.inputFlags == 0x100) {
    if (kind == 0) kind = 1;
    else if (kind == 3) kind = 4;
  }
  m_Engine.Render2D(m_UiTexture[1], dst, gd.cursorCells[kind], 0.99f, 255, true);
}
