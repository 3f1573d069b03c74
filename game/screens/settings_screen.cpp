// The settings screen: its background carries the option labels; a radio dot marks each option's
// value and a click on a dot sets it. Music and sound clicks are also written to the user's
// settings, with the display mode.
#include <cstdint>

#include "data/user_settings.h"
#include "runtime/game_view.h"
#include "screens/screens.h"
#include "win32/settings.h"

namespace {

constexpr int kLayout = 9;

// One option: its byte, and the buttons of its values. `values[i]` is shown by button
// `first + i`; a value not listed shows the group's last button.
struct OPTION {
  uint8_t GAME_DATA::*field;
  int first;
  int count;
  uint8_t values[3];
};

const OPTION kOptions[] = {
    {&GAME_DATA::settingsSwitchA, 1, 2, {1, 0}},    {&GAME_DATA::settingsChoice, 3, 3, {0, 1, 2}},
    {&GAME_DATA::stencilShadows, 6, 2, {1, 0}},     {&GAME_DATA::envMapOn, 8, 2, {1, 0}},
    {&GAME_DATA::skyOn, 10, 2, {1, 0}},             {&GAME_DATA::lowDetailModels, 14, 3, {0, 1, 2}},
    {&GAME_DATA::battleIntro, 20, 2, {1, 0}},       {&GAME_DATA::showExitNames, 22, 2, {1, 0}},
    {&GAME_DATA::musicOn, 24, 2, {1, 0}},           {&GAME_DATA::soundOn, 26, 2, {1, 0}},
    {&GAME_DATA::slowText, 28, 2, {1, 0}},          {&GAME_DATA::sceneCameraLock, 30, 2, {1, 0}},
};

// The view distance of every scene for each of the three choices.
const float kViewDistances[3] = {1200.0f, 600.0f, 350.0f};

// Writes the display mode, music and sound options to the user's settings; failures are ignored.
void WriteAudioSettings(const GAME_DATA& gd) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
    return;
  }
  const DWORD values[3] = {gd.displayMode, gd.musicOn, gd.soundOn};
  const char* const names[3] = {"mode", "music", "sound"};
  for (int i = 0; i < 3; ++i)
    RegSetValueExA(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]), sizeof values[i]);
  RegCloseKey(key);
}

}  // namespace

void GameView::DrawSettingsScreen() {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  e.Render2D(GetUiTexture(16), DesignRect(0, 0, 512, 480), RECT{0, 0, 512, 480}, 0.9f, 255, false);
  e.Render2D(GetUiTexture(20), DesignRect(512, 0, 640, 480), RECT{385, 0, 513, 480}, 0.9f, 255, false);
  UI_LAYOUT& l = gd.layouts[kLayout];
  if (l.buttons && l.buttonCount >= 32) {
    DrawButtonCell(l.buttons[0], l.buttons[0].normalCell, 250);
    for (const OPTION& o : kOptions) {
      const uint8_t value = gd.*o.field;
      int b = o.first + o.count - 1;
      for (int i = 0; i < o.count; ++i) {
        if (o.values[i] == value) {
          b = o.first + i;
          break;
        }
      }
      DrawButtonCell(l.buttons[b], l.buttons[b].normalCell, 250);
    }
  }
  RunMenuCancel(SCREEN_SETTINGS);
}

void GameView::ClickSettingsScreen(int button) {
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  switch (button) {
    case 0:
      gd.padSelection = 0;
      gd.screen = gd.settingsReturn;
      break;
    case 1:
    case 2: gd.settingsSwitchA = button == 1 ? 1 : 0; break;
    case 3:
    case 4:
    case 5: {
      const int choice = button - 3;
      gd.settingsChoice = static_cast<uint8_t>(choice);
      if (gd.scenes)
        for (int s = 0; s < kSceneCount; ++s) gd.scenes[s].viewDistance = kViewDistances[choice];
      if (m_SetGame.fullScreen == 0) {
        // In the editor the fog request recomputes the current scene's fog from the distance on
        // this frame's dispatch (fog switched on, the scene's fog range and the view range).
        gd.inputMode = MODE_EDIT;
        gd.inputCode = 110;
        gd.inputArg = 1;
        m_PlayFogRequest = true;
        break;
      }
      // The game never carries out an editor request (one left in the mailbox would also hold
      // off the hover until the next click), so the current scene's fog follows here.
      if (const SCENE_DATA* s = SceneAt(gd, gd.curScene())) {
        const float d = s->viewDistance, zoom = e.m_CameraZoom;
        e.m_FogColor = s->fogColour;
        e.m_FogStart = d * 0.5f + zoom * 10.0f;
        e.m_FogEnd = d + 100.0f + zoom * 10.0f;
      }
      break;
    }
    case 6:
    case 7: gd.stencilShadows = button == 6 ? 1 : 0; break;
    case 8:
    case 9:
      gd.envMapOn = button == 8 ? 1 : 0;
      e.SetEnv(button == 8);
      break;
    case 10:
    case 11: gd.skyOn = button == 10 ? 1 : 0; break;
    case 14:
    case 15:
    case 16: gd.lowDetailModels = static_cast<uint8_t>(button - 14); break;
    case 20:
    case 21: gd.battleIntro = button == 20 ? 1 : 0; break;
    case 22:
    case 23: gd.showExitNames = button == 22 ? 1 : 0; break;
    case 24:
      gd.musicOn = 1;
      if (const SCENE_DATA* s = SceneAt(gd, gd.curScene())) PlayMusic(s->music, 1);
      WriteAudioSettings(gd);
      break;
    case 25:
      gd.musicOn = 0;
      e.StopMP3(0);
      WriteAudioSettings(gd);
      break;
    case 26:
    case 27:
      gd.soundOn = button == 26 ? 1 : 0;
      WriteAudioSettings(gd);
      break;
    case 28:
    case 29: gd.slowText = button == 28 ? 1 : 0; break;
    case 30:
    case 31:
      gd.sceneCameraLock = button == 30 ? 1 : 0;
      return;  // no sound, no pressed cell
    default: break;  // the dots without an option
  }
  PlaySound("ok.mp3", false);
  UI_LAYOUT& l = gd.layouts[kLayout];
  if (button == 0 && l.buttons) DrawButtonCell(l.buttons[0], l.buttons[0].pressedCell, 250);
}
