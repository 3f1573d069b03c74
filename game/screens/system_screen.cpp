// The system screen: the open story hints or the unlocked history entries, six at a time, and
// the ways to the settings, to saving and loading, and out of the game.
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/game_view.h"
#include "screens/menu_screens.h"
#include "screens/screens.h"
#include "screens/text_fit.h"

namespace {

constexpr int kLayout = 8;
constexpr int kRows = 6;

}  // namespace

int SystemListEntries(const GAME_DATA& gd, int mode, int first, int rows, int* entries) {
  int length = 0;
  auto place = [&](int index) {
    if (entries && length >= first && length < first + rows) entries[length - first] = index;
    ++length;
  };
  if (mode == 0) {
    if (!gd.mainEvents) return 0;
    for (int i = 0; i < kMainEventCount; ++i) {
      const MAIN_EVENT& m = gd.mainEvents[i];
      if (m.hintFlag > 0 && m.hintText[0] != 0) place(i);
    }
  } else {
    if (!gd.histories || !gd.mainEvents) return 0;
    for (int j = 0; j < kHistoryCount; ++j) {
      const HISTORY_DATA& h = gd.histories[j];
      // An entry whose main event lies outside the table is never unlocked.
      if (h.historyNumber >= kMainEventCount) continue;
      if (gd.mainEvents[h.historyNumber].state == 2 && h.text[0] != 0) place(j);
    }
  }
  return length;
}

void GameView::DrawSystemScreen() {
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  LayOutPartyButtons(SCREEN_SYSTEM);
  DrawMenuBackground(false);
  DrawMoneyAndPlace();
  if (!l.buttons || l.buttonCount < 25) return;
  UI_BUTTON* btn = l.buttons;

  // The buttons, and the pressed button of the list shown.
  for (int b = 0; b <= 24; ++b) {
    if (b >= 11 && b <= 13) continue;
    DrawButtonCell(btn[b], btn[b].normalCell, 250);
  }
  const int mode = l.layoutState[0] == 1 ? 1 : 0;
  const int modeButton = mode == 0 ? 5 : 6;
  DrawButtonCell(btn[modeButton], btn[modeButton].pressedCell, 255);

  // The list, rebuilt every frame from the scroll.
  const int scroll = l.layoutState[1];
  for (int r = 0; r < kRows; ++r) l.listA[r] = l.listC[r] = 0;
  int entries[kRows] = {};
  l.listLength = SystemListEntries(gd, l.layoutState[0], scroll, kRows, entries);
  for (int r = 0; r < kRows; ++r) l.listA[r] = entries[r];

  if (l.listLength > 6) {
    const int dy = static_cast<int>(116.0f * m_Scale[3]) * scroll / (l.listLength - 6);
    DrawButtonCell(btn[13], btn[13].normalCell, 250, dy);
    DrawButtonCell(btn[11], btn[11].normalCell, 250);
    DrawButtonCell(btn[12], btn[12].normalCell, 250);
  }

  for (int r = 0; r < kRows; ++r) {
    if (scroll + r < 0 || scroll + r >= l.listLength) continue;
    const int index = entries[r];
    std::string text;
    DWORD colour = D3DCOLOR_ARGB(235, 250, 250, 250);
    if (l.layoutState[0] == 0) {
      const MAIN_EVENT& m = gd.mainEvents[index];
      text.assign(m.hintText, strnlen(m.hintText, sizeof m.hintText));
      if (m.hintFlag == 2) colour = D3DCOLOR_ARGB(235, 100, 230, 230);
    } else {
      const HISTORY_DATA& h = gd.histories[index];
      text.assign(h.text, strnlen(h.text, sizeof h.text));
    }
    // One line of the list, up to the scroll bar: a longer text ends in the mark "…".
    std::string line = textfit::FitLine(m_Engine, text, m_FontSize[0], DesignX(612) - DesignX(171), 1);
    const int y = static_cast<int>(static_cast<float>(102 + 26 * r) * m_Scale[3]) + 2;
    m_Engine.RenderBig5(DesignX(171), y, line.data(), m_FontSize[0], colour, D3DCOLOR_ARGB(220, 5, 5, 5), 1);
  }

  DrawButtonCell(btn[4], btn[4].pressedCell, 255);
  DrawPartyCardLines(SCREEN_SYSTEM);
  RunMenuCancel(SCREEN_SYSTEM);
}

void GameView::ClickSystemScreen(int button) {
  GAME_DATA& gd = *m_GameData;
  UI_LAYOUT& l = gd.layouts[kLayout];
  UI_LAYOUT& saveLoad = gd.layouts[12];
  switch (button) {
    case 0:
    case 1:
    case 2:
    case 3: ClickMenuTab(SCREEN_SYSTEM, button); break;
    case 5: l.layoutState[0] = 0; break;
    case 6: l.layoutState[0] = 1; break;
    case 7:
      gd.screen = SCREEN_SETTINGS;
      gd.settingsReturn = SCREEN_SYSTEM;
      break;
    case 8:
    case 9:
      gd.screen = SCREEN_SAVELOAD;
      gd.settingsReturn = SCREEN_SYSTEM;
      saveLoad.selected = button == 8 ? 0 : 1;  // save or load
      saveLoad.layoutState[0] = 0;
      break;
    case 10:
      // Leaving ends the program and throws away what was not saved: asked first, as the
      // walking panel's leave is. The question stands right of the button, clear of the pointer.
      if (gd.choiceKind == 0) {
        gd.choiceKind = kChoiceQuit;
        gd.choiceAnswer = 0;
        gd.choiceSelection = 0;
        gd.choicePos[0] = DesignX(110);
        gd.choicePos[1] = GetCursorPoint().y - 20;
      }
      break;
    case 11: --l.layoutState[1]; break;
    case 12: ++l.layoutState[1]; break;
    default: break;
  }
  // The scroll stays inside the list shown now (a change of list clamps it to the new one).
  const int length = SystemListEntries(gd, l.layoutState[0], 0, 0, nullptr);
  if (l.layoutState[1] > length - 6) l.layoutState[1] = length - 6;
  if (l.layoutState[1] < 0) l.layoutState[1] = 0;
  if (button < 14) PlaySound("ok.mp3", false);
  if (l.buttons && button < l.buttonCount) DrawButtonCell(l.buttons[button], l.buttons[button].pressedCell, 250);
}
