// The game loop: one pass per message or frame, the keyboard and joystick maps, and the frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "input/dik.h"
#include "data/debug_log.h"
#include "runtime/end_steps.h"
#include "runtime/game_app.h"
#include "runtime/main_dialog.h"

#include "editor/editor_hosts.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {

constexpr DWORD kTimerPeriods[6] = {333, 100, 50, 33, 16, 3000};

void DecaySpeed(float& v) {
  if (v < -10.0f) v += 10.0f;
  else if (v > 10.0f) v -= 10.0f;
  else v = 0.0f;
}

bool OnMapScreen(const GAME_DATA& gd) { return gd.screen == 0 || gd.screen == 2; }

void ClampList(int32_t& pos, int32_t lo, int32_t hi) {
  if (pos > hi) pos = hi;
  if (pos < lo) pos = lo;
}

// A run of a fixed number of frames (the end-to-end checks): QV_E2E_FRAMES=N ends the loop once N
// frames were drawn, as leaving the game does. Anything but a positive number sets no limit.
uint64_t FrameLimit() {
  static const uint64_t limit = [] {
    const char* v = std::getenv("QV_E2E_FRAMES");
    if (!v || !*v) return uint64_t{0};
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    return *end == '\0' ? static_cast<uint64_t>(n) : uint64_t{0};
  }();
  return limit;
}

}  // namespace

void MainDialog::BeginGameLoop() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_GameView->m_Engine;
  m_FramesDue = 0;
  m_PressAwaitsTick = false;
  m_PressWaiting = false;
  m_PressKeysAwaitFrame = 0;
  gd.running = 1;
  const DWORD now = GetTickCount();
  for (int i = 0; i < 6; ++i) {
    gd.timerStart[i] = now;
    gd.timerPeriod[i] = kTimerPeriods[i];
  }
  for (int i = 0; i < 5; ++i) gd.tickFlags[i] = 0;
  std::memset(e.m_TimeFlag, 0, sizeof e.m_TimeFlag);
  // From now on a state request is answered with the game's state, wherever the program waits.
  qv::SetStateAnswer([this] { LogState(); });
}

void MainDialog::RunGameLoop() {
  if (!m_GameData) return;
  BeginGameLoop();
  while (LoopPass()) {
  }
}

bool MainDialog::TakesMouse(const MSG& msg) const {
  return m_GameView->m_SetGame.fullScreen == 1 || m_GameView->EditorViewHasMouse(msg);
}

bool MainDialog::LoopPass() {
  if (!m_GameData) return false;
  GAME_DATA& gd = *m_GameData;
  GameView& view = *m_GameView;
  if (QuitRequested()) {
    if (gd.running) EndStep("quit seen");
    gd.running = 0;
  }
  if (qv::TakeStateRequest()) LogState();
  if (FrameLimit() != 0 && m_FrameCount >= FrameLimit()) gd.running = 0;
  if (gd.running != 1) return false;

  // A button or key that went down or up is seen by a frame before the next message is taken: a
  // quick click's release must not clear the press before any screen saw it. A press is held for
  // two frames, as the shortest click of a hand lasts: the frame that posts a request from it and
  // the frame that carries the request out (a walk to the ground clicked), and until a frame of the
  // 100-ms tick has seen it (the menu and save screens' buttons act on that tick only).
  const bool frameDue = m_FramesDue > 0 && m_Active == 1 && gd.framesPaused == 0;
  MSG msg{};
  bool fetched = false, waited = false;
  if (!frameDue && m_PressWaiting) {
    msg = m_WaitingPress;
    m_PressWaiting = false;
    fetched = waited = true;
  } else if (!frameDue) {
    // The frames that carried out the last press are drawn: they see the pointer again.
    view.UnpinPointer();
    fetched = view.m_Input->Fetch(&msg, m_Active != 1);
  }

  ReadJoystickControl();
  ReadKeyboardControl();
  // The editor's selection status goes here (the game has no status bar).
  if (EditorMainDialog* ed = view.Editor()) {
    view.ReadEditorModifiers();
    ed->ShowKeptSelections();
    ed->RecheckFileLines();
  }

  // Each message is applied once: a press acts where and when it was pressed, not again on every
  // pass until the next message comes. In the editor the wheel is the view's only over the view.
  if (fetched && msg.message == WM_MOUSEWHEEL && TakesMouse(msg)) ApplyWheel(msg);

  // F6: one screenshot at each press, however short (one that came and went since the last pass
  // included); held on past a tap, one at every pass.
  const LoopInput::KeyAsked shotKey = view.m_Input->AskKey(VK_F1 + 5);
  const PressedKey::Look shot = m_ShotKey.Take(*view.m_Input, DIK_F6, shotKey.held, shotKey.pressed, GetTickCount());
  if (shot.pressed || shot.heldOn) TakeScreenshot();

  if (fetched) {
    if (msg.message == WM_QUIT) {
      QuitPath();
      return false;
    }
    // A press where the pointer came with no frame since (a tap, a pointer that jumped onto a
    // button) waits for one frame that sees the pointer there: the hovers a press acts on (a
    // talk's answers, a menu's buttons) are set by frames.
    const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN;
    // A press acts where it was made: the frames that carry it out see the pointer there, though
    // the loop takes it late and the person has moved on.
    POINT pressedAt{};
    if (press && !waited && TakesMouse(msg) && view.m_Input->ButtonPoint(msg, &pressedAt)) view.PinPointer(pressedAt);
    // Where a press began is what showed when it came, whenever it is applied: a press the loop
    // takes only after the frame that ended an event was still made on the event.
    // A press kept waiting for a frame may have been made on a scene that frame switched away.
    const GameView::PressOrigin madeAt =
        waited ? std::max(m_WaitingOrigin, view.PressOriginAt(msg.time))
               : std::max(view.PressOriginNow(), press ? view.PressOriginAt(msg.time) : GameView::PressOrigin::World);
    if (press && !waited && m_Active == 1 && gd.framesPaused == 0 && TakesMouse(msg)) {
      const POINT p = view.GetCursorPoint();
      if (p.x != m_FrameCursor.x || p.y != m_FrameCursor.y) {
        view.m_CursorPos = p;
        m_WaitingPress = msg;
        m_WaitingOrigin = madeAt;
        m_PressWaiting = true;
        m_FramesDue = 1;
        return true;
      }
    }
    // Input only the editor's controls act on is spaced into frames by the editor itself.
    const bool editorKeeps = view.EditorKeepsInput(msg);
    if (TakesMouse(msg)) ApplyMouseMessage(msg, madeAt);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (qv::IsInputTransition(msg.message) && !editorKeeps) {
      m_FramesDue = press ? 2 : 1;
      m_PressAwaitsTick = press;
    }
    return true;
  }
  // A blocking wait that brought nothing (a scripted source) renders nothing either.
  if (m_Active != 1 || gd.framesPaused != 0) return true;
  if (m_FramesDue > 0) --m_FramesDue;
  EndLostClicks();
  const bool keepGoing = RenderFrame();
  // The keys' presses posted for this frame have been acted on.
  m_PressKeysAwaitFrame = 0;
  view.NoteFrameShown();
  m_FrameCursor = view.GetCursorPoint();
  if (m_PressAwaitsTick) {
    if (gd.tickFlags[1]) m_PressAwaitsTick = false;
    else if (m_FramesDue == 0) m_FramesDue = 1;
  }
  if (!keepGoing || gd.running == 0) {
    EndLoop();
    return false;
  }
  return true;
}

bool MainDialog::PassBehindDialog() {
  // A loop that is not running (not yet, or no more) ends the dialog as cancelled.
  if (!m_GameData || m_GameData->running != 1) return false;
  return LoopPass();
}

bool MainDialog::PumpWaiting() {
  GameView& view = *m_GameView;
  qv::AnswerStateRequest();
  MSG msg{};
  // A tap of Esc that came and went between two polls of the wait still ends it.
  bool escapePressed = false;
  while (!QuitRequested() && view.m_Input->Fetch(&msg, false)) {
    if (qv::IsKeyPress(msg, VK_ESCAPE)) escapePressed = true;
    if (msg.message == WM_QUIT) {
      RequestQuit();  // the loop ends on it once the wait gave up
      break;
    }
    // A press while a wait holds the loop has nothing to act on, and acting on it after the wait
    // would act where the player did not click (a walk off after a talk): it is dropped. A release
    // or a move is applied at once, so a button that came up during the wait is not left held.
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) continue;
    // A press the loop keeps for a frame whose release comes in the wait is a click made during
    // the wait: dropped with it.
    if (m_PressWaiting && msg.message == m_WaitingPress.message + 1) {
      m_PressWaiting = false;
      continue;
    }
    if (m_GameData && TakesMouse(msg)) ApplyMouseMessage(msg);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return QuitRequested() || escapePressed || view.m_Input->KeyHeld(VK_ESCAPE);
}

void MainDialog::EndLostClicks() {
  // A button the loop holds down that is up, with no release waiting for the loop: its release
  // went elsewhere (a window over the view took it, a wait took it before the press it ends, a
  // window manager kept it). It is applied now, so no click stays held.
  GameView& view = *m_GameView;
  struct Button {
    uint8_t down;
    int vk;
    UINT up;
  };
  const Button buttons[] = {{view.m_LeftDown, VK_LBUTTON, WM_LBUTTONUP}, {view.m_RightDown, VK_RBUTTON, WM_RBUTTONUP}};
  for (const Button& b : buttons) {
    if (!b.down || view.m_Input->KeyHeld(b.vk) || view.m_Input->Waiting(b.up)) continue;
    MSG msg{};
    msg.message = b.up;
    if (m_PressWaiting && m_WaitingPress.message == b.up - 1) m_PressWaiting = false;
    ApplyMouseMessage(msg);
  }
}

void MainDialog::LogState() {
  const GAME_DATA& gd = *m_GameData;
  const QUORVEXANI_V20* hero = m_GameView->m_Party[0];
  const D3DXVECTOR3 at = hero ? hero->pos : D3DXVECTOR3(0, 0, 0);
  const D3DXVECTOR3 to = hero ? hero->target : D3DXVECTOR3(0, 0, 0);
  const POINT cursor = m_GameView->GetCursorPoint();
  const QUORVEXANI_V20* companion = m_GameView->m_Party[3];
  const D3DXVECTOR3 beside = companion ? companion->pos : D3DXVECTOR3(0, 0, 0);
  DebugLogf("state scene=%d screen=%d session=%d mode=%u code=%u flags=%x talk=%u battle=%d phase=%d event=%d "
            "cinema=%d money=%d hero=%.1f,%.1f,%.1f target=%.1f,%.1f,%.1f cursor=%d,%d frames=%llu movie_frames=%u "
            "left=%d right=%d "
            "hover=%d choice=%d bigmap=%d minimap=%.0f saves=%d line=%d press=%s pressed=%d,%d "
            "party=%u,%u,%u,%u companion=%.1f,%.1f,%.1f hints=%d settling=%d",
            gd.selection[SEL_SCENE], gd.screen, gd.sessionFlag, gd.inputMode, gd.inputCode, gd.inputFlags, gd.talkKind,
            gd.battle.battleState, gd.battle.battlePhase, gd.eventControl, gd.cinematicCounter, gd.money, at.x, at.y,
            at.z, to.x, to.y, to.z, static_cast<int>(cursor.x), static_cast<int>(cursor.y),
            static_cast<unsigned long long>(m_FrameCount), m_GameView->m_Engine.m_MovieFramesShown, m_GameView->m_LeftDown, m_GameView->m_RightDown,
            gd.hoverScreen, gd.choiceKind, gd.bigMapShown, static_cast<double>(gd.minimapRange), gd.saveCount,
            // The dialogue string of the scene the talk shows, -1 without a talk.
            gd.talkKind != 0 ? gd.talkRequest.talk : -1,
            // Where the last left press began: on the world, on a panel, or in a settle.
            GameView::PressOriginName(m_GameView->m_LeftOrigin),
            // and the point it was taken at, in the view's pixels.
            static_cast<int>(m_GameView->m_LeftDownPos.x), static_cast<int>(m_GameView->m_LeftDownPos.y),
            // The party slots' templates (0 = empty), where the companion's actor stands, and the
            // number of hints the story-hint panel was given (-1 while it is not shown).
            unsigned{gd.partyIds[0]}, unsigned{gd.partyIds[1]}, unsigned{gd.partyIds[2]}, unsigned{gd.partyIds[3]},
            beside.x, beside.y, beside.z,
            gd.hintListShown == 1 ? gd.hintList[2] : -1,
            // Whether the picture still settles after something ended by itself (a press now would
            // do nothing).
            m_GameView->Settling() ? 1 : 0);
}

void MainDialog::EndLoop() {
  ClipCursor(nullptr);
  if (m_GameView->m_SetGame.fullScreen == 1) DestroyWindow();
}

void MainDialog::QuitPath() {
  if (!m_GameData || m_GameData->running != 0) return;
  DestroyWindow();
  if (m_Window) PostMessageA(m_Window, WM_CLOSE, 0, 0);
}

void MainDialog::ApplyWheel(const MSG& msg) {
  GAME_DATA& gd = *m_GameData;
  if (gd.inputFlags != 0 || gd.cinematicCounter != 0 || gd.screen == 1) return;
  const int16_t delta = static_cast<int16_t>((msg.wParam >> 16) & 0xFFFF);
  const int step = delta <= 0 ? 1 : -1;  // down moves the list on
  if (gd.battle.battleState > 0) {
    UI_LAYOUT& l = gd.layouts[11];
    if ((l.selected == 2 || l.selected == 4 || l.selected == 5) &&
        (l.layoutState[0] < 1 || l.layoutState[1] != 0)) {
      l.layoutState[3] += step;
      ClampList(l.layoutState[3], 0, l.listLength - 6);
    }
  } else if (gd.screen == 2) {
    // While an event runs the mailbox is the event's (the BOX it runs): a zoom posted over it would
    // end the event unseen, its talk left on screen and the rest of its commands never run.
    if (gd.inputMode != MODE_EVENT) {
      gd.inputMode = MODE_REQUEST;
      gd.inputCode = step > 0 ? 23 : 22;
    }
  } else if (gd.screen == 6 || gd.screen == 7 || gd.screen == 9 || gd.screen == 11 || gd.screen == 13) {
    UI_LAYOUT& l = gd.layouts[gd.screen - 1];
    int32_t& pos = (gd.screen == 7 || gd.screen == 9) ? l.layoutState[1] : l.layoutState[0];
    pos += step;
    if (gd.screen == 11 && l.selected != 0) ClampList(pos, 0, 94);
    else if (gd.screen == 13) ClampList(pos, 0, 96);
    else ClampList(pos, 0, l.listLength - 6);
  }
  if (gd.curScene() >= 0 && gd.curScene() < kSceneCount) m_GameView->m_Engine.GetCameraPlane(20000.0f);
}

void MainDialog::TakeScreenshot() { m_GameView->SaveScreenshot(); }

void MainDialog::ApplyMouseMessage(const MSG& msg, GameView::PressOrigin madeAt) {
  GAME_DATA& gd = *m_GameData;
  GameView& view = *m_GameView;
  using Origin = GameView::PressOrigin;
  // A press belongs to the panel that showed when it came or shows now, and does nothing when
  // either was the settle after something ended by itself.
  auto origin = [&] { return std::max(madeAt, view.PressOriginNow()); };
  auto clearRequest = [&gd] {
    gd.inputMode = MODE_IDLE;
    gd.inputFlags = 0;
    gd.inputCode = 0;
  };
  switch (msg.message) {
    case WM_LBUTTONDOWN:
      if (gd.mouseLock) break;
      view.m_LeftOrigin = origin();
      if (view.m_LeftOrigin == Origin::Void) break;
      view.m_LeftDown = 1;
      view.NoteLeftPress();
      view.m_LeftPressMade = msg.time ? msg.time : GetTickCount();
      view.m_CursorPos = view.m_LeftDownPos = view.GetCursorPoint();
      if (gd.inputMode != MODE_EDIT && gd.inputMode != MODE_REQUEST && gd.inputMode != MODE_EVENT) {
        gd.inputMode = MODE_ACTION;
      }
      gd.inputFlags |= 0x100;
      break;
    case WM_LBUTTONUP: {
      if (gd.mouseLock) break;
      // The release ends what its press began, also when the handler that took the click cleared
      // its bit (a chest opened, a panel answered): left open, the request would keep the hover
      // from coming back and swallow the next click.
      const bool pressed = (gd.inputFlags & 0x100) != 0 || view.m_LeftDown != 0;
      view.m_LeftDown = 0;
      view.m_CursorPos = view.m_LeftUpPos = view.GetCursorPoint();
      if (pressed) {
        if (gd.inputMode == MODE_EDIT) {
          if (gd.inputCode == 1 || gd.inputCode == 2 || gd.inputCode == 3 || gd.inputCode == 6) gd.inputFlags = 0;
          else clearRequest();
        } else if (gd.inputMode == MODE_REQUEST) {
          if (gd.hoverScreen == 0 && gd.talkKind == 0) clearRequest();
        } else if (gd.inputMode == MODE_EVENT) {
          gd.inputFlags = 0;
        } else {
          clearRequest();
        }
      }
      break;
    }
    case WM_RBUTTONDOWN:
      if (gd.mouseLock) break;
      view.m_RightOrigin = origin();
      if (view.m_RightOrigin == Origin::Void) break;
      view.m_RightDown = 1;
      view.m_RightPressMade = msg.time ? msg.time : GetTickCount();
      view.m_CursorPos = view.m_RightDownPos = view.GetCursorPoint();
      if (gd.inputMode != MODE_EDIT && gd.inputMode != MODE_EVENT) gd.inputMode = MODE_ACTION;
      gd.inputFlags |= 0x200;
      break;
    case WM_RBUTTONUP: {
      if (gd.mouseLock) break;
      const bool pressed = (gd.inputFlags & 0x200) != 0 || view.m_RightDown != 0;
      view.m_RightDown = 0;
      view.m_CursorPos = view.m_RightUpPos = view.GetCursorPoint();
      if (pressed) {
        if (gd.inputMode == MODE_EDIT || gd.inputMode == MODE_EVENT) gd.inputFlags = 0;
        else if (gd.hoverScreen == 0 && gd.talkKind == 0) clearRequest();
      }
      break;
    }
    default: break;
  }
  // A click is over when both buttons are up: a click request whose press a handler took (a chest
  // opened, a panel closed by the right button) holds nothing any more and hands the mailbox back
  // to the hover; key bits (code 4096) are the keyboard's, which posts them again while held.
  if ((msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP) && !gd.mouseLock && view.m_LeftDown == 0 &&
      view.m_RightDown == 0 && gd.inputMode == MODE_ACTION && (gd.inputFlags & 0x300) == 0 &&
      gd.inputCode != kKeyActionCode) {
    clearRequest();
  }
  switch (msg.message) {
    case WM_SIZE:
      m_Active = (msg.wParam == SIZE_MINIMIZED || msg.wParam == SIZE_MAXHIDE) ? 0 : 1;
      break;
    case WM_SETCURSOR:
      SetCursor(nullptr);
      break;
    case WM_MOUSEMOVE:
      view.m_CursorPos = view.GetCursorPoint();
      break;
    default: break;
  }
}

void MainDialog::DecayWalkSpeeds() {
  DecaySpeed(m_GameView->m_WalkForward);
  DecaySpeed(m_GameView->m_WalkSide);
}

PressedKey::Look PressedKey::Take(LoopInput& input, int dik, bool held, bool pressedSince, DWORD now) {
  const bool pressed = pressedSince || (held && !held_);
  if (pressed) pressTick_ = now;
  held_ = held;
  const bool heldOn = held && !pressed && now - pressTick_ >= GameView::kClickRepeatDelayMs;
  return Look{pressed, heldOn && !input.KeyReleaseWaiting(dik)};
}

namespace {

// The keyboard map's keys acted on once a press, in MainDialog::m_OncePressKeys' order.
constexpr int kOncePressKeys[] = {DIK_RETURN, DIK_ESCAPE, DIK_DIVIDE, DIK_MULTIPLY};
static_assert(std::size(kOncePressKeys) == sizeof(MainDialog::m_OncePressKeys) / sizeof(PressedKey));

}  // namespace

void MainDialog::ReadKeyboardControl() {
  GAME_DATA& gd = *m_GameData;
  GameView& view = *m_GameView;
  QUORVEX& e = view.m_Engine;
  BYTE keys[256] = {};
  e.DirectX_Input_GetKey(keys);
  // A key acted on once a press acts in the frame after its press (the request it posts is posted
  // again on each pass until that frame is drawn, as a held key's is) and again once held on. Its
  // press is seen whether the map takes keys or not: one made while it does not (during an event)
  // is not taken later.
  uint32_t pressKeys = 0;
  const DWORD now = GetTickCount();
  for (size_t i = 0; i < std::size(kOncePressKeys); ++i) {
    const PressedKey::Look look =
        m_OncePressKeys[i].Take(*view.m_Input, kOncePressKeys[i], keys[kOncePressKeys[i]] != 0, false, now);
    if (look.pressed) m_PressKeysAwaitFrame |= 1u << i;
    if ((m_PressKeysAwaitFrame & (1u << i)) || look.heldOn) pressKeys |= 1u << i;
  }
  if (!gd.keyboardControl || gd.eventControl != 0 || gd.inputMode == MODE_EVENT || gd.battle.battleState > 0 ||
      (gd.sessionFlag == 1 && gd.screen == 1) || view.EditorTakesKeyboard()) {
    // A press the map does not take now is someone else's (an event's, a screen's, the editor's
    // window's): it is not kept for a later frame.
    m_PressKeysAwaitFrame = 0;
    return;
  }
  gd.keyboardWalking = 0;
  auto down = [&](int a, int b = -1) {
    for (size_t i = 0; i < std::size(kOncePressKeys); ++i)
      if (a == kOncePressKeys[i]) return (pressKeys & (1u << i)) != 0;
    return keys[a] != 0 || (b >= 0 && keys[b] != 0);
  };

  static const int kMapKeys[] = {DIK_RETURN, DIK_ESCAPE, DIK_SUBTRACT, DIK_ADD,   DIK_DIVIDE, DIK_MULTIPLY,
                                 DIK_Q,      DIK_HOME,   DIK_E,        DIK_PRIOR, DIK_R,      DIK_END,
                                 DIK_F,      DIK_NEXT,   DIK_W,        DIK_UP,    DIK_S,      DIK_DOWN,
                                 DIK_A,      DIK_LEFT,   DIK_D,        DIK_RIGHT};
  bool any = false;
  for (int k : kMapKeys) any = any || down(k);

  D3DXVECTOR3 forward(0, 0, 0), side(0, 0, 0);
  if (any && OnMapScreen(gd)) {
    gd.inputArg = 0;
    auto action = [&gd](uint32_t bit) {
      gd.inputMode = MODE_ACTION;
      gd.inputFlags = 0;
      gd.inputCode = kKeyActionCode;
      gd.inputArg |= bit;
    };
    auto walk = [&](float& v, float s) {
      gd.keyboardWalking = 1;
      if (v * s < 0.0f) v *= -0.2f;
      if (v == 0.0f) v = 0.3f * s;
      v += 30.0f * v;
      if (s < 0.0f && v < -50.0f) v = -50.0f;
      if (s > 0.0f && v > 50.0f) v = 50.0f;
    };
    if (down(DIK_RETURN)) action(0x1000);
    if (down(DIK_ESCAPE)) action(0x2000);
    if (down(DIK_SUBTRACT)) action(0x100);
    if (down(DIK_ADD)) action(0x200);
    if (down(DIK_DIVIDE)) {
      gd.inputMode = MODE_REQUEST;
      gd.inputArg = 0x400;
      gd.inputCode = 24;
    }
    if (down(DIK_MULTIPLY)) {
      gd.inputMode = MODE_REQUEST;
      gd.inputArg = 0x400;
      gd.inputCode = 25;
    }
    if (down(DIK_Q, DIK_HOME)) action(0x10);
    if (down(DIK_E, DIK_PRIOR)) action(0x20);
    if (down(DIK_R, DIK_END)) action(0x40);
    if (down(DIK_F, DIK_NEXT)) action(0x80);
    if (down(DIK_W, DIK_UP)) {
      walk(view.m_WalkForward, -1.0f);
      forward = e.GoCamera(view.m_WalkForward * 10.0f);
    }
    if (down(DIK_S, DIK_DOWN)) {
      walk(view.m_WalkForward, 1.0f);
      forward = e.GoCamera(view.m_WalkForward * 10.0f);
    }
    if (down(DIK_A, DIK_LEFT)) {
      walk(view.m_WalkSide, 1.0f);
      side = e.ShiftCamera(view.m_WalkSide * 10.0f);
    }
    if (down(DIK_D, DIK_RIGHT)) {
      walk(view.m_WalkSide, -1.0f);
      side = e.ShiftCamera(view.m_WalkSide * 10.0f);
    }
  }
  if (gd.inputArg == 0) DecayWalkSpeeds();

  if (gd.keyboardWalking && view.m_Party[0]) {
    QUORVEXANI_V20& hero = *view.m_Party[0];
    if (hero.prevPos != hero.target) hero.prevPos = hero.pos;
    D3DXVECTOR3 candidate(hero.pos.x + forward.x + side.x, hero.pos.y, hero.pos.z + forward.z + side.z);
    if (e.GetSceneMaxY(view.m_Scene, e.m_CollisionChild, candidate.x, candidate.y, candidate.z)) {
      const float d = std::clamp(view.m_Fps, 10.0f, 60.0f);
      const D3DXVECTOR3 delta = candidate - hero.prevPos;
      const float distance = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
      float speed = distance > 0.0f ? (70.0f - d) / distance : 0.2f;
      hero.target = candidate;
      hero.speed = std::clamp(speed, 0.05f, 0.2f);
      SetActorProgress(hero, 0.0f);
      hero.targetHeading = e.AtanY(candidate, hero.prevPos);
    } else {
      view.m_WalkForward *= 0.5f;
      view.m_WalkSide *= 0.5f;
    }
    view.CheckEventBoxEntry();
  }
}

void MainDialog::ReadJoystickControl() {
  GAME_DATA& gd = *m_GameData;
  GameView& view = *m_GameView;
  QUORVEX& e = view.m_Engine;
  // Without a joystick the speeds are the keyboard's alone. The keys' request of the pass before
  // is over all the same (the keyboard posts it again while a key of it is held), so a key let go
  // acts no more: a camera key turns the camera only while it is down.
  if (!g_Joystick) {
    if (gd.inputCode == kKeyActionCode && gd.inputMode == MODE_ACTION && (gd.inputFlags & 0x300) == 0) {
      gd.inputMode = MODE_IDLE;
      gd.inputCode = 0;
      gd.inputArg = 0;
    }
    return;
  }
  const bool active = e.GetJoyState();
  view.NotePadButtons();
  if (!active) {
    if (gd.inputCode == kKeyActionCode) {
      gd.inputMode = MODE_IDLE;
      gd.inputCode = 0;
      gd.inputArg = 0;
    }
    DecayWalkSpeeds();
    return;
  }
  if (gd.talkKind == 18 || gd.inputMode == MODE_EVENT) return;
  gd.inputMode = MODE_ACTION;
  gd.inputFlags = 0;
  gd.inputCode = kKeyActionCode;
  gd.inputArg = 0;
  if (OnMapScreen(gd) && gd.battle.battleState <= 0) {
    const int* b = e.m_JoyButton;
    const int x = e.m_JoyAxis[0], y = e.m_JoyAxis[1];
    if (b[0]) gd.inputArg |= 0x1000;
    if (b[1]) gd.inputArg |= 0x2000;
    if (b[2]) {
      if (y == -1) gd.inputArg |= 0x100;
      if (y == 1) gd.inputArg |= 0x200;
    }
    if (b[3]) {
      gd.inputMode = MODE_REQUEST;
      gd.inputArg = 0x400;
      if (y == -1) gd.inputCode = 24;
      if (y == 1) gd.inputCode = 25;
    }
    if (b[4]) gd.inputArg |= 0x10;
    if (b[5]) gd.inputArg |= 0x20;
    if (b[6]) gd.inputArg |= 0x40;
    if (b[7]) gd.inputArg |= 0x80;
    if (!b[2] && !b[3]) {
      if (y == -1) gd.inputArg |= 1;
      if (y == 1) gd.inputArg |= 2;
      if (x == -1) gd.inputArg |= 4;
      if (x == 1) gd.inputArg |= 8;
    }
    bool title = false;
    for (int i = 9; i <= 15; ++i) title = title || b[i] != 0;
    if (title) {
      view.EnterTitleScreen();
      gd.sessionFlag = 1;
      gd.screen = 1;
    }
  } else if (e.m_JoyMoved[0] || e.m_JoyMoved[1]) {
    gd.inputArg = 0x400;
  }
  if (gd.inputArg == 0) {
    gd.inputMode = MODE_IDLE;
    gd.inputCode = 0;
    DecayWalkSpeeds();
  }
}

bool MainDialog::RenderFrame() {
  GAME_DATA& gd = *m_GameData;
  GameView& view = *m_GameView;
  QUORVEX& e = view.m_Engine;
  if (e.TestCooperative() < 0) return true;
  ++m_FrameCount;

  for (int i = 0; i < 6; ++i) {
    const uint8_t flag = e.TimeKey(gd.timerStart[i], gd.timerPeriod[i]) ? 1 : 0;
    gd.tickFlags[i] = flag;
    e.m_TimeFlag[i] = flag;
  }
  e.m_FaceCount = 0;
  e.m_TextureBytes = 0;
  e.m_TextureCount = 0;

  view.TakeLeaveRequest();
  if (gd.running == 0) return false;

  if (gd.sessionFlag == 1 && gd.screen == 1) {
    e.NextAniKey();
    view.RenderTitleFrame();
    if (gd.running == 0) return false;
  } else if (gd.battle.battleState != 0) {
    e.NextAniKey();
    view.RunBattleFrame();
  } else {
    e.NextAniKey();
    if (gd.inputCode != 30) view.RenderScene();
    if (gd.debugLines) e.ShowLine();
    if (gd.screen >= 1 && gd.screen <= 4 && view.m_Party[0] && view.m_Party[0]->curAction > 1 &&
        (gd.inputFlags & 0x100)) {
      e.ShowPickFace(view.m_UiTexture[1], view.m_Party[0]->target, RECT{161, 160, 193, 192},
                                   256.0f);
    }
  }

  view.m_Fps = std::clamp(e.GetFPS(), 5.0f, 100.0f);
  if (OnMapScreen(gd)) {
    // The editor's status parts show the frame statistics; the game draws them on request.
    view.ShowFrameStatistics();
    if (gd.showFps == 1) e.RenderFPS();
  }

  view.DrawOverlay();
  view.ReadInput();
  view.UpdateFrame();
  if (gd.pendingSwitch.flag == 1) view.RunPendingSceneSwitch();
  if (gd.pendingEvent.flag == 1) view.RunPendingEvent();
  view.UpdateMusic();
  // A file this frame needed and could not load is told here, once the frame's work is done.
  view.ReportFileFaults();
  if (gd.softwareCursor == 1) view.DrawCursor();
  e.Flip();
  view.ShowEditorMessage();
  if (gd.captureState == 502) view.CaptureAviFrame();

  const bool title = gd.sessionFlag == 1 && gd.screen == 1;
  if (gd.eventControl == 0 && gd.inputMode != MODE_EVENT && gd.battle.battleState == 0 && !title) {
    view.CameraFollow();
  }
  if (gd.heroWalking == 1) view.CameraFollow();

  if (gd.quakePhase > 0 && gd.tickFlags[0]) {
    ++gd.quakePhase;
    if (gd.quakePhase > 5) gd.quakePhase = 1;
  }
  if (gd.quakePhase == 1) e.QuakeCamera();
  else e.UpdateCamera();
  e.GetCameraPlane(20000.0f);
  return true;
}
