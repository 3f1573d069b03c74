// The modal yes/no question, optionally with the party's portraits to pick a member from. The
// asker fills the choice fields and reads the answer later; the save overwrite question, leaving
// the game for the title and ending the program are carried out here.
#include <algorithm>

#include "data/save_game.h"
#include "runtime/game_view.h"
#include "screens/screens.h"
#include "win32/clock.h"
#include "win32/msgbox.h"

namespace {

constexpr int kChoiceLayout = 13;
constexpr uint32_t kLeftBit = 0x100;
constexpr uint32_t kRightBit = 0x200;
constexpr uint32_t kToolQuit = 9;

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void GameView::TakeLeaveRequest() {
  if (!m_LeaveAsked || !m_GameData) return;
  m_LeaveAsked = false;
  GAME_DATA& gd = *m_GameData;
  auto leave = [&] {
    StopAllMusic();
    ResetInteraction();
    m_Engine.m_Run = 0;
    gd.running = 0;
  };
  if (gd.sessionFlag == 1 && gd.screen == SCREEN_TITLE) {
    leave();
    return;
  }
  // An event that runs (its letterbox may not be down yet, or it may be asking a question of its
  // own) is asked over by the message box too: a panel question would be hidden by the event's
  // cinematic, its 是 taken as a click on the event's line, or it would drop the event's question.
  const bool eventRuns = gd.eventControl != 0 || gd.inputMode == MODE_EVENT;
  if (gd.battle.battleState != 0 || gd.cinematicCounter != 0 || eventRuns) {
    if (ShowMessage("離開遊戲?", MB_YESNO | MB_ICONQUESTION, "VTRPG") == IDYES) leave();
    return;
  }
  // Another question open is dropped, as a right click drops it; the player is asked this one.
  gd.choiceKind = kChoiceQuit;
  gd.choiceAnswer = 0;
  gd.choiceSelection = 0;
  gd.choicePos[0] = (m_SetGame.width - 110) / 2;
  gd.choicePos[1] = (m_SetGame.height - 63) / 2;
}

int ChoicePresentCount(const GAME_DATA& gd, int* onlySlot) {
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (gd.partyIds[i] == 0) continue;
    if (onlySlot) *onlySlot = i;
    ++n;
  }
  return n;
}

void GameView::RunChoicePanel() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  UI_LAYOUT& l = gd.layouts[kChoiceLayout];
  if (gd.cinematicCounter != 0 || gd.battle.battleState != 0 || gd.choiceKind < 1 || gd.choiceAnswer != 0) return;
  if (!l.buttons || l.buttonCount < 7) return;
  UI_BUTTON* btn = l.buttons;
  const int kind = gd.choiceKind;
  const int x = gd.choicePos[0], y = gd.choicePos[1];

  e.RenderFullColor(0, 0, m_SetGame.width, m_SetGame.height, 1.0f, D3DCOLOR_ARGB(100, 0, 0, 0));
  int only = 0;
  const int n = (kind == 2 || kind == 3) ? ChoicePresentCount(gd, &only) : 1;
  // A single present member is the one asked about: the answer names its slot.
  if ((kind == 2 || kind == 3) && n == 1 && gd.choiceSelection != 4) gd.choiceSelection = only;

  for (int b = 3; b <= 6; ++b) btn[b].screenRect = RECT{-1, -1, 0, 0};
  if (n > 1) {
    int px = x;
    for (int i = 0; i < 4; ++i) {
      if (gd.partyIds[i] == 0) continue;
      const bool raised = l.selected == i + 1 || gd.choiceSelection == 4;
      btn[3 + i].screenRect = raised ? RECT{px, y - 2, px + 41, y + 57} : RECT{px, y, px + 41, y + 59};
      px += 41;
    }
  }
  const int top = n > 1 ? y + 59 : y;
  const int left = n < 2 ? x : x + (41 * n) / 2 - 55;
  // Pictures that do not load are left out here (the engine would draw another in their place).
  if (const int panel = GetUiTexture(8); panel >= 0)
    e.Render2D(panel, RECT{left, top, left + 110, top + 63}, RECT{341, 438, 451, 501}, 0.9f, 255, true);
  btn[0].screenRect = RECT{left + 11, top + 10, left + 91, top + 27};
  btn[1].screenRect = RECT{left + 28, top + 40, left + 44, top + 57};
  btn[2].screenRect = RECT{left + 60, top + 40, left + 76, top + 57};
  if (n > 1) {
    for (int i = 0; i < 4; ++i) {
      if (gd.partyIds[i] == 0) continue;
      const UI_BUTTON& p = btn[3 + i];
      const bool lit = gd.choiceSelection == 4 || gd.choiceSelection == i;
      if (const int face = GetUiTexture(p.texture); face >= 0)
        e.Render2D(face, p.screenRect, lit ? p.hoverCell : p.normalCell, 0.8f, 240, true);
    }
  }
  RECT prompt{};
  switch (kind) {
    case 1: prompt = btn[0].normalCell; break;
    case 2: prompt = btn[0].hoverCell; break;
    case 3: prompt = btn[0].pressedCell; break;
    case 4: prompt = RECT{427, 413, 507, 430}; break;
    case kChoiceLeave:
    case kChoiceQuit: prompt = RECT{432, 357, 512, 374}; break;  // "離開遊戲?"
    default: break;
  }
  if (const int strip = GetUiTexture(btn[0].texture); strip >= 0)
    e.Render2D(strip, btn[0].screenRect, prompt, 0.7f, 240, true);

  const POINT c = GetCursorPoint();
  int clicked = -1;
  for (int b = 1; b <= 6; ++b) {
    if (!Inside(btn[b].screenRect, c)) continue;
    // Only a press of its own answers: the press that opened the question (still held, or applied
    // again by the loop) falls on nothing here.
    if ((gd.inputFlags & kLeftBit) && TakeLeftClick(false)) {
      clicked = b;
      break;
    }
    l.selected = 0;
    if (b <= 2) {
      e.Render2D(GetUiTexture(btn[b].texture), btn[b].screenRect, btn[b].normalCell, 0.9f, 250, true);
    } else if (gd.choiceSelection == 4) {
      break;
    } else {
      l.selected = b - 2;
    }
  }

  if (clicked >= 0) {
    gd.inputFlags = 0;
    if (clicked == 1 || clicked == 2) {
      const bool yes = clicked == 1;
      gd.choiceAnswer = yes ? 1 : 2;
      if (kind == 4) {
        // The answer is carried out at once: the save is on disk before the next frame is drawn.
        ResetInteraction();
        gd.sessionFlag = 1;
        gd.screen = SCREEN_SAVELOAD;
        gd.choiceKind = 0;
        if (yes) {
          gd.choiceSelection = 1;
          SaveIntoSlot(gd.choiceArg);
        } else {
          // Declined: nothing of the answer stays, so the next save into a used slot asks again.
          gd.choiceAnswer = 0;
          gd.choiceSelection = 0;
        }
      } else if (kind == kChoiceLeave) {
        ResetInteraction();
        gd.choiceKind = gd.choiceAnswer = gd.choiceSelection = 0;
        gd.sessionFlag = 1;
        if (yes) {
          EnterTitleScreen();
          gd.screen = SCREEN_TITLE;
          if (gd.mainEvents) {
            for (int i = 0; i < kMainEventCount; ++i) {
              MAIN_EVENT& m = gd.mainEvents[i];
              m.state = 0;
              m.subStates[0] = m.subStates[1] = m.subStates[2] = 0;
              m.hintFlag = 0;
            }
          }
        } else {
          gd.screen = SCREEN_WALK;
        }
      } else if (kind == kChoiceQuit) {
        // Yes ends the program (nothing is saved); no stays on the screen that asked.
        ResetInteraction();
        gd.choiceKind = gd.choiceAnswer = gd.choiceSelection = 0;
        if (yes) {
          gd.inputMode = MODE_TOOL;
          gd.inputCode = kToolQuit;
        }
      }
    } else if (gd.choiceSelection != 4) {
      gd.choiceSelection = clicked - 3;
    }
  }

  if (gd.inputFlags & kRightBit) {
    gd.inputFlags = 0;
    gd.choiceKind = 0;
    gd.choiceAnswer = 0;
    gd.choiceSelection = 0;
  }
}
