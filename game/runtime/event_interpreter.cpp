// The event command interpreter: one step per frame while an event owns the mailbox. It waits
// while a talk or a fade is on screen, executes the command in progress, or fetches the next one;
// when the list runs out it puts back what the event changed and hands control back to walking.
#include <cstring>

#include "data/party.h"
#include "runtime/event_common.h"
#include "win32/clock.h"

void GameView::ResetInteraction() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  gd.inputMode = MODE_IDLE;
  gd.inputCode = 0;
  gd.inputArg = 0;
  gd.inputArg2 = 0;
  gd.inputArg3 = 0;
}

void GameView::AdvanceEventCommand(int) {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  gd.inputArg = 0;
  if (EVENT_BOX* b = BoxAt(gd, gd.curScene(), static_cast<int>(gd.inputCode))) ++b->curCommand;
  gd.inputFlags = 0;
}

void GameView::EventBusyWait(uint32_t ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD passed = GetTickCount() - start;
    if (passed >= ms) break;
    // Window messages keep flowing while the event holds the loop; a program asked to end stops
    // waiting.
    if (m_PumpWaiting) {
      m_PumpWaiting();
    } else {
      MSG msg{};
      if (m_Input && m_Input->Fetch(&msg, false)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (qv::QuitRequested()) break;
    const DWORD left = ms - passed;
    Sleep(left < 10 ? left : 10);
  }
}

float GameView::FindLinkedPartyFacing(int scene, int box, int slot) {
  if (!m_GameData) return 0.0f;
  GAME_DATA& gd = *m_GameData;
  const EVENT_BOX* given = BoxAt(gd, scene, box);
  SCENE_DATA* s = SceneAt(gd, scene);
  if (!given || !s || slot < 0 || slot > 3) return 0.0f;
  const int n = std::min<int>(s->boxCount, kBoxesPerScene);
  for (int i = 0; i < n; ++i) {
    const EVENT_BOX& b = s->boxes[i];
    if (b.boxType != BOX_CHARACTER || b.mainEvent != given->mainEvent || b.target != PartySlotTemplate(slot)) continue;
    if (!IsEventBoxActive(scene, i)) continue;
    return b.facing;
  }
  return 0.0f;
}

void GameView::RestoreEventCamera() {
  GAME_DATA& gd = *m_GameData;
  const EVENT_RETURN& r = gd.eventReturn;
  for (int i = 0; i < 3; ++i) m_Engine.m_CameraAngle[i] = r.angles[i];
  m_Engine.m_CameraEye = evt::V(r.eye);
  m_Engine.m_CameraUp = evt::V(r.up);
  m_Engine.m_CameraAt = evt::V(r.lookAt);
  m_Engine.m_CameraZoom = r.zoom;
}

void GameView::ReleaseEventDoubles() {
  GAME_DATA& gd = *m_GameData;
  for (int i = 0; i < kEventDoubles; ++i) {
    QUORVEXANI_V20* d = m_EventDouble[i];
    if (d && gd.doubleShown[i] && d->model) {
      m_Engine.ReleaseSceneVB(d->model);
      m_Engine.Close(d->model);
    }
    gd.doubleShown[i] = 0;
    if (d) {
      d->loopFlag = 0;
      if (d->model) d->model->curKey = 0;
    }
    gd.slotHidden[i] = 0;
  }
}

namespace {

// Steps 2 to 8 of the end of an event (shared with the quit to the title).
void CloseEvent(GameView& v) {
  GAME_DATA& gd = *v.m_GameData;
  QUORVEX& e = v.m_Engine;
  const int scene = gd.curScene();
  EVENT_BOX* running = BoxAt(gd, scene, static_cast<int>(gd.inputCode));
  const uint8_t runningType = running ? running->boxType : 0;
  if (running) {
    running->curCommand = 0;
    running->talking = 0;
  }
  v.ResetInteraction();
  std::memset(gd.layouts[10].listA, 0, sizeof gd.layouts[10].listA);
  std::memset(gd.layouts[10].listB, 0, sizeof gd.layouts[10].listB);
  gd.cameraRail[0] = 0;
  gd.cameraRail[1] = 0;

  v.RestoreEventCamera();
  const EVENT_RETURN& r = gd.eventReturn;
  if (EVENT_BOX* snap = BoxAt(gd, r.scene, r.box)) {
    snap->centre = r.boxCentre;
    snap->facing = r.boxFacing;
    snap->targetArg = r.boxAction;
  }

  if (gd.cinematicCounter != 0) {
    e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
    e.m_CameraEye = D3DXVECTOR3(0, 30, -5);
    if (const SCENE_DATA* s = SceneAt(gd, scene)) {
      if (s->entryAngles[0] != 0.0f) {
        for (int i = 0; i < 3; ++i) e.m_CameraAngle[i] = s->entryAngles[i];
      }
      if (s->entryZoom != 0.0f) e.m_CameraZoom = s->entryZoom;
    }
    if (running && runningType == BOX_EXIT) {
      e.m_CameraAt = evt::V(running->centre);
      for (int i = 0; i < 3; ++i) e.m_CameraAngle[i] = running->arrivalAngles[i];
      e.m_CameraZoom = running->arrivalZoom;
    }
    e.SetCamera(0, 1, 0.001f);
  }

  gd.sessionFlag = 1;
  gd.screen = 2;
  gd.eventControl = 0;
  v.ReleaseEventDoubles();

  gd.screenEffect.counter = 0;
  gd.screenEffect.kind = 0;
  gd.screenEffect.colour = 0xFFFFFFFF;
  gd.cinematicCounter = 0;
  gd.cinematicStep = 0;
  gd.scriptedMoves.count = 0;
  gd.scriptedMoves.scene = 0;
}

}  // namespace

void GameView::EndEvent() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  if (const SCENE_DATA* s = SceneAt(gd, gd.curScene())) PlayMusic(s->music, 1);
  EventBusyWait(50);
  CloseEvent(*this);
  // An event that ended by itself (its last line not clicked away, or a while after the last
  // click) settles before a press counts on the world: the press the player makes as it goes
  // was meant for it.
  const bool clickedAway = m_TalkEndedByPress && (GetTickCount() - m_TalkPressTick < kSettleMs ||
                                                  m_InputFrames - m_TalkPressFrame <= kEndAfterClickFrames);
  if (!clickedAway) BeginSettle();
  // A BOX the hero's walk reached while the event ran fires now, where he stopped for it.
  if (m_EntryWaiting) {
    m_EntryWaiting = false;
    CheckEventBoxEntry();
  }
}

void GameView::QuitToTitle() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  CloseEvent(*this);
  m_EntryWaiting = false;
  gd.eventBattle = EVENT_BATTLE{};
  gd.eventControl = 0;
  gd.inputMode = MODE_IDLE;
  gd.battle.battleState = 0;
  EnterTitleScreen();
  gd.sessionFlag = 1;
  gd.screen = 1;
  gd.inputFlags = 0;
  gd.choiceKind = 0;
  gd.choiceAnswer = 0;
  gd.choiceSelection = 0;
  if (gd.mainEvents) {
    for (int i = 0; i < kMainEventCount; ++i) {
      MAIN_EVENT& m = gd.mainEvents[i];
      m.state = 0;
      m.subStates[0] = m.subStates[1] = m.subStates[2] = 0;
      m.hintFlag = 0;
    }
  }
}

void GameView::RunEventStep() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  if (gd.talkKind == 18 || gd.talkKind == 19) return;
  const SCREEN_EFFECT& fx = gd.screenEffect;
  if ((fx.kind == 4 && fx.level < 255) || (fx.kind == 5 && fx.level > 0)) return;
  if (gd.inputArg != 0) {
    ExecuteEventCommand();
    return;
  }
  EVENT_BOX* b = BoxAt(gd, gd.curScene(), static_cast<int>(gd.inputCode));
  if (!b) {
    DebugLogf("event: running BOX %u of scene %d out of range", gd.inputCode, gd.curScene());
    EndEvent();
    return;
  }
  if (b->curCommand >= b->commandCount || b->curCommand >= kCommandsPerBox || !b->commands) {
    EndEvent();
    return;
  }
  if (b->boxType != BOX_CHARACTER && b->boxType != BOX_CHEST && b->boxType != BOX_STORY) {
    // A BOX of a type that runs no commands would hold the event forever: it ends here.
    DebugLogf("event: BOX %u of type %d runs no commands", gd.inputCode, b->boxType);
    EndEvent();
    return;
  }
  const EVENT_CMD& c = b->commands[b->curCommand];
  gd.inputArg = c.code;
  gd.commandTick = GetTickCount();
  gd.runningBoxType = b->boxType;
  if (c.code == CMD_END) {
    // A code 0 inside the count has no handler: skipped like a blank command.
    DebugLogf("event: empty command %d of BOX %u skipped", b->curCommand, gd.inputCode);
    gd.inputArg = CMD_SKIP;
  }
}
