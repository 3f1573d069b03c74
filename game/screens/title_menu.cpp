// The title menu over the title scene: five stacked buttons (new game, load, settings, pictures,
// exit) with their own hit test, pad steps and clicks, and the start of a new game.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/db_files.h"
#include "data/party.h"
#include "runtime/game_view.h"
#include "screens/screens.h"
#include "win32/clock.h"

namespace {

constexpr uint32_t kLeftBit = 0x100;
constexpr uint32_t kPadCode = 4096;
constexpr int kTitleButtons = 5;

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void GameView::DrawTitleMenu() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  UI_LAYOUT& l = gd.layouts[0];
  if (!l.buttons || l.buttonCount < 6) return;
  UI_BUTTON* btn = l.buttons;

  // 1. The title picture.
  e.Render2D(GetUiTexture(14), DesignRect(220, 250, 423, 476), RECT{308, 231, 511, 457}, 0.9f, 250, true);

  // 2. The pad steps through the five buttons, wrapping at both ends, and takes the cursor along.
  if (gd.inputCode == kPadCode && gd.inputArg != 0 && gd.tickFlags[1]) {
    int sel = gd.padSelection;
    if (e.m_JoyAxis[0] < 0 || e.m_JoyAxis[1] < 0) sel -= 1;
    if (e.m_JoyAxis[0] > 0 || e.m_JoyAxis[1] > 0) sel += 1;
    if (sel < 0) sel = kTitleButtons - 1;
    if (sel > kTitleButtons - 1) sel = 0;
    gd.padSelection = sel;
    const RECT& r = btn[sel].screenRect;
    SetCursorPoint(POINT{r.left + (r.right - r.left) / 2, r.bottom - (r.bottom - r.top) / 3});
  }

  // 3. The button under the cursor; `selected` keeps the last one while the cursor is on none.
  const POINT cursor = GetCursorPoint();
  int hit = -1;
  for (int b = 0; b < kTitleButtons; ++b) {
    if (Inside(btn[b].screenRect, cursor)) {
      l.selected = b;
      hit = b;
      break;
    }
  }
  if (l.selected < 0 || l.selected >= kTitleButtons) l.selected = 0;

  // 4. A click acts only on the button under the cursor in this frame.
  if (hit >= 0 && l.selected == hit && ((gd.inputFlags & kLeftBit) || e.m_JoyButton[0])) {
    qv::BusyWait(100);
    gd.inputFlags = 0;
    ResetInteraction();
    const int chosen = l.selected;
    RunTitleAction(chosen);
    e.Render2D(GetUiTexture(btn[chosen].texture), btn[chosen].screenRect, btn[chosen].pressedCell, 0.9f, 250, true);
  }

  // 5. The highlight bar behind the chosen button; 6. the buttons.
  const int chosen = l.selected;
  const int dy = chosen * static_cast<int>(24.0f * m_Scale[3]);
  RECT bar = btn[5].screenRect;
  bar.top += dy;
  bar.bottom += dy;
  e.Render2D(GetUiTexture(btn[5].texture), bar, btn[5].normalCell, 0.9f, 250, true);
  e.Render2D(GetUiTexture(btn[chosen].texture), btn[chosen].screenRect, btn[chosen].hoverCell, 0.9f, 250, true);
  for (int b = 0; b < kTitleButtons; ++b) {
    if (b == chosen) continue;
    e.Render2D(GetUiTexture(btn[b].texture), btn[b].screenRect, btn[b].normalCell, 0.9f, 250, true);
  }
}

void GameView::RunTitleAction(int button) {
  GAME_DATA& gd = *m_GameData;
  switch (button) {
    case 0: StartNewGame(); break;
    case 1:
      qv::BusyWait(50);
      gd.screen = SCREEN_SAVELOAD;
      gd.settingsReturn = SCREEN_TITLE;
      gd.layouts[12].selected = 1;  // load
      gd.layouts[12].layoutState[0] = 0;
      PlaySound("ok.mp3", false);
      break;
    case 2:
      gd.screen = SCREEN_SETTINGS;
      gd.settingsReturn = SCREEN_TITLE;
      PlaySound("ok.mp3", false);
      break;
    case 3:
      gd.screen = SCREEN_PICTURES;
      gd.settingsReturn = SCREEN_TITLE;
      PlaySound("ok.mp3", false);
      break;
    case 4:
      // Leave the program: the loop ends after this frame; nothing is saved.
      StopAllMusic();
      ResetInteraction();
      m_Engine.m_Run = 0;
      gd.running = 0;
      break;
    default: break;
  }
}

void GameView::BeginWorldSession() {
  GAME_DATA& gd = *m_GameData;
  ResetInteraction();
  gd.sessionFlag = 1;
  gd.screen = SCREEN_WALK;
  gd.talkKind = 0;
  gd.hoverScreen = 0;
  gd.lastCursor[0] = gd.lastCursor[1] = -1;
}

void GameView::StartNewGame() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  // 1. A fresh session: nothing of a play before it stays (the bag, people's places, pending
  // requests, the hint list, the maps...).
  ForgetPlay();
  BeginWorldSession();
  gd.playTick = GetTickCount();
  gd.saveCount = 0;
  for (int i = 0; i < 3; ++i) gd.playTime[i] = gd.saveTime[i] = 0;

  // 2. The title's menus and camera path are not needed any more.
  PlaySound("ok.mp3", false);
  ReleaseUiTextures();
  if (m_TitlePath) {
    e.ReleaseSceneVB(m_TitlePath);
    e.Close(m_TitlePath);
  }

  // 3. When playing: the opening movie and the shipped database.
  const bool playing = m_SetGame.fullScreen == 1 || gd.playFlag != 0;
  if (playing) {
    gd.framesPaused = 1;
    e.Clear(3, 0);
    e.Flip();
    StopAllMusic();
    qv::BusyWait(600);
    char archive[] = "movie.abs";
    char entry[] = "00.avi";
    e.RenderAVI(archive, entry, gd.dataPath, m_Window, RECT{0, 0, 640, 480}, true);
    if (!ReadDatabaseForNewGame() && !m_Editor) {
      // No new game on a database that does not read: the player is told and the title comes
      // back at the end of the frame.
      gd.framesPaused = 0;
      return;
    }
  }
  // The story always starts over, whether or not the database was read again.
  if (gd.mainEvents) {
    for (int i = 0; i < kMainEventCount; ++i) {
      MAIN_EVENT& m = gd.mainEvents[i];
      m.state = 0;
      m.subStates[0] = m.subStates[1] = m.subStates[2] = 0;
      m.hintFlag = 0;
    }
    gd.mainEvents[2].state = 1;
  }
  if (playing) gd.framesPaused = 0;

  // 4.-6. The hero alone, the nine party records from their templates, the purse.
  gd.partyIds[0] = 1;
  gd.partyIds[1] = gd.partyIds[2] = gd.partyIds[3] = 0;
  std::memset(gd.doubleShown, 0, sizeof gd.doubleShown);
  for (int record = 0; record < kPartyRecords; ++record) CopyCharacterToParty(gd, record, PartyRecordTemplate(record));
  gd.money = 200;
  gd.triggerLock = 0;
  gd.curScene() = 0;

  // 7.-8. The first scene.
  SwitchScene(26, 1, 0, 1);
  gd.eventControl = playing ? 2 : 0;
  e.SetZBuffer(1);
}
