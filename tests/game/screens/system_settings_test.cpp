#include "menu_fixture.h"
#include "screens/menu_screens.h"
#include "win32/settings.h"

namespace scrtest {
namespace {

class SystemScreenTest : public MenuTest {
 protected:
  void StartSystem() {
    StartMenu(0);
    gd().screen = SCREEN_SYSTEM;
    gd().inputFlags = 0;
  }
  void Hint(int i, int flag, const char* text) {
    gd().mainEvents[i].hintFlag = static_cast<uint8_t>(flag);
    SetRecordText(gd().mainEvents[i].hintText, text);
  }
  void History(int j, int number, const char* text) {
    gd().histories[j].historyNumber = static_cast<uint16_t>(number);
    SetRecordText(gd().histories[j].text, text);
  }
  void Click(int b) {
    Hover(SCREEN_SYSTEM, b);
    LeftClick();
    view().HandleScreenClick();
  }
  UI_LAYOUT& L() { return gd().layouts[8]; }
  // A click on button `b` of the question panel (1 是, 2 否).
  void Answer(int b) {
    const RECT r = gd().layouts[13].buttons[b].screenRect;
    input_.cursor = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    LeftClick();
    view().RunChoicePanel();
  }
};

TEST_F(SystemScreenTest, HintsAndHistoryEntriesThatAreListed) {
  StartSystem();
  Hint(0, 1, "open");
  Hint(1, 2, "done");
  Hint(2, 1, "");         // no text: not listed
  Hint(3, 0, "closed");   // closed: not listed
  Hint(299, 1, "last");
  gd().mainEvents[4].state = 2;
  gd().mainEvents[5].state = 1;
  History(0, 4, "unlocked");
  History(1, 5, "not yet");      // its main event is at state 1
  History(2, 5000, "damaged");   // a number beyond the main events is skipped
  History(3, 4, "");             // no text
  History(199, 4, "also");

  Frame();
  EXPECT_EQ(L().listLength, 3);
  EXPECT_EQ(L().listA[0], 0);
  EXPECT_EQ(L().listA[1], 1);
  EXPECT_EQ(L().listA[2], 299);
  L().layoutState[0] = 1;
  Frame();
  EXPECT_EQ(L().listLength, 2);
  EXPECT_EQ(L().listA[0], 0);
  EXPECT_EQ(L().listA[1], 199);
  // The arrows and the slider appear only past six entries.
  for (int j = 10; j < 15; ++j) History(j, 4, "more");
  Frame();
  EXPECT_EQ(L().listLength, 7);
  EXPECT_EQ(QuadsOf(3).size(), 5u + 1u + 3u) << "tabs, the pressed tab, two arrows and the slider";
}

TEST_F(SystemScreenTest, ScrollStepsOnTheTickRepeatsWhileHeldAndStaysInsideTheList) {
  StartSystem();
  for (int i = 0; i < 10; ++i) Hint(i, 1, "h");
  Frame();
  ASSERT_EQ(L().listLength, 10);
  // Held down arrow: one row per tick, none between ticks, never past the end (10 - 6 = 4).
  Click(12);
  EXPECT_EQ(L().layoutState[1], 1);
  EXPECT_EQ(gd().inputFlags, 0x100u) << "the button stays held";
  gd().tickFlags[1] = 0;
  view().HandleScreenClick();
  EXPECT_EQ(L().layoutState[1], 1);
  for (int i = 0; i < 6; ++i) Click(12);
  EXPECT_EQ(L().layoutState[1], 4);
  Click(11);
  EXPECT_EQ(L().layoutState[1], 3);
  // Seven history entries: switching keeps the scroll, clamped to the new list.
  gd().mainEvents[20].state = 2;
  for (int j = 0; j < 7; ++j) History(j, 20, "e");
  Click(6);
  EXPECT_EQ(L().layoutState[0], 1);
  EXPECT_EQ(L().layoutState[1], 1);
  Click(5);
  EXPECT_EQ(L().layoutState[0], 0);
  EXPECT_EQ(L().layoutState[1], 1);
  Click(11);
  Click(11);
  EXPECT_EQ(L().layoutState[1], 0);
}

TEST_F(SystemScreenTest, SettingsSaveLoadAndLeave) {
  StartSystem();
  struct Case {
    int button, screen, saveLoadMode;
  } cases[] = {{7, SCREEN_SETTINGS, -1}, {8, SCREEN_SAVELOAD, 0}, {9, SCREEN_SAVELOAD, 1}};
  for (const Case& c : cases) {
    gd().screen = SCREEN_SYSTEM;
    gd().settingsReturn = SCREEN_TITLE;
    gd().layouts[12].selected = 7;
    gd().layouts[12].layoutState[0] = 50;
    ClearSound();
    Click(c.button);
    EXPECT_EQ(gd().screen, c.screen) << c.button;
    EXPECT_EQ(gd().settingsReturn, SCREEN_SYSTEM);
    EXPECT_EQ(LastSound(), "ok.mp3");
    if (c.saveLoadMode >= 0) {
      EXPECT_EQ(gd().layouts[12].selected, c.saveLoadMode);
      EXPECT_EQ(gd().layouts[12].layoutState[0], 0);
    }
  }
}

// 離開 ends the program and throws away unsaved play: it asks 離開遊戲? first (the walking panel's
// question). No stays on the system screen with the game as it was; yes tells the loop to end.
TEST_F(SystemScreenTest, LeaveAsksBeforeTheProgramEnds) {
  StartSystem();
  ClearSound();
  Click(10);
  EXPECT_EQ(gd().choiceKind, kChoiceQuit);
  EXPECT_NE(gd().inputMode, uint32_t(MODE_TOOL)) << "ended without asking";
  EXPECT_EQ(LastSound(), "ok.mp3");
  // The panel stands clear of the pointer: the press that asked, still held, answers nothing.
  const UI_LAYOUT& panel = gd().layouts[13];
  for (int frame = 0; frame < 3; ++frame) {
    gd().inputFlags = 0x100;
    gd().tickFlags[1] = 1;
    view().DrawMenuScreen();
    view().RunChoicePanel();
  }
  EXPECT_EQ(gd().choiceKind, kChoiceQuit);
  EXPECT_EQ(gd().choiceAnswer, 0);
  // The question is the walking panel's: the "離開遊戲?" strip.
  bool prompt = false;
  for (const auto& q : QuadsOf(panel.buttons[0].texture)) {
    prompt |= SameRect(q.dst, panel.buttons[0].screenRect) && q.texels.left == 432 && q.texels.top == 357;
  }
  EXPECT_TRUE(prompt) << "the leave question's strip";

  Answer(2);
  EXPECT_EQ(gd().choiceKind, 0);
  EXPECT_EQ(gd().screen, SCREEN_SYSTEM);
  EXPECT_NE(gd().inputMode, uint32_t(MODE_TOOL));

  Click(10);
  ASSERT_EQ(gd().choiceKind, kChoiceQuit);
  view().DrawMenuScreen();
  view().RunChoicePanel();
  Answer(1);
  EXPECT_EQ(gd().choiceKind, 0);
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_TOOL));
  EXPECT_EQ(gd().inputCode, 9u) << "the loop is told to end";
}

// The window's close box (the window manager's close, Alt+F4) while the game plays asks 離開遊戲?
// as 系統 → 離開 does, wherever the player is: the question panel over the screen, or, over a
// battle or a cinematic (which draw no panel), the program's message box. On the title it ends
// the program as the title's 離開遊戲 does; before the loop runs it ends it as SIGTERM does.
std::vector<std::string> g_asked;
int g_answer = IDNO;
int AnswerBox(const char* text, const char*, UINT) {
  g_asked.push_back(text);
  return g_answer;
}

TEST_F(SystemScreenTest, TheWindowsCloseAsksToLeaveAsTheSystemScreensLeaveDoes) {
  const qv::MessageBoxHook before = qv::SetMessageBoxHook(AnswerBox);
  struct Case {
    const char* where;
    int screen;      // the screen shown
    int battle;      // a battle runs
    int cinematic;   // a cinematic runs
    int event;       // an event runs (2), its own question (kind 1) up where it asks one
    int answer;      // the message box's answer, where it asks
    bool panel;      // the question panel asks
    bool box;        // the message box asks
    bool ends;       // the loop is told to end (or ended) at once
  } cases[] = {
      {"the title", SCREEN_TITLE, 0, 0, 0, IDYES, false, false, true},
      {"the system screen", SCREEN_SYSTEM, 0, 0, 0, IDYES, true, false, false},
      {"the map", SCREEN_WALK, 0, 0, 0, IDYES, true, false, false},
      {"a battle, 否", SCREEN_WALK, 1, 0, 0, IDNO, false, true, false},
      {"a battle, 是", SCREEN_WALK, 1, 0, 0, IDYES, false, true, true},
      {"a cinematic, 是", SCREEN_WALK, 0, 1, 0, IDYES, false, true, true},
      // A new game's opening, begun, its letterbox not yet down: a panel would be hidden under it.
      {"an event before its cinematic, 是", SCREEN_WALK, 0, 0, 2, IDYES, false, true, true},
      {"an event before its cinematic, 否", SCREEN_WALK, 0, 0, 2, IDNO, false, true, false},
      // An event asking its own question: 否 leaves that question up, as it was.
      {"an event's own question, 否", SCREEN_WALK, 0, 0, 1, IDNO, false, true, false},
  };
  for (const Case& c : cases) {
    StartSystem();
    gd().screen = c.screen;
    gd().sessionFlag = c.screen == SCREEN_TITLE ? 1 : 0;
    gd().battle.battleState = c.battle;
    gd().cinematicCounter = static_cast<uint16_t>(c.cinematic);
    gd().eventControl = static_cast<uint8_t>(c.event != 0 ? 2 : 0);
    gd().inputMode = c.event != 0 ? MODE_EVENT : gd().inputMode;
    gd().choiceKind = c.event == 1 ? 1 : 0;
    g_asked.clear();
    g_answer = c.answer;
    main_->OnClose();
    EXPECT_FALSE(QuitRequested()) << c.where << ": the close ended the game at once";
    EXPECT_EQ(gd().running, 1) << c.where;
    view().TakeLeaveRequest();
    EXPECT_EQ(gd().choiceKind, c.panel ? kChoiceQuit : c.event == 1 ? 1 : 0) << c.where;
    EXPECT_EQ(g_asked, c.box ? std::vector<std::string>{"離開遊戲?"} : std::vector<std::string>{}) << c.where;
    EXPECT_EQ(gd().running, c.ends ? 0 : 1) << c.where;
    // Asked once: the next frame asks nothing more.
    gd().choiceKind = 0;
    view().TakeLeaveRequest();
    EXPECT_EQ(gd().choiceKind, 0) << c.where;
    gd().battle.battleState = 0;
    gd().cinematicCounter = 0;
    gd().eventControl = 0;
    gd().inputMode = MODE_IDLE;
    main_.reset();
  }

  // The panel: centred in the view, clear of the pointer (on the window's frame); 否 keeps the
  // game as it was, 是 tells the loop to end.
  StartSystem();
  main_->OnClose();
  view().TakeLeaveRequest();
  ASSERT_EQ(gd().choiceKind, kChoiceQuit);
  const UI_LAYOUT& panel = gd().layouts[13];
  view().DrawMenuScreen();
  view().RunChoicePanel();
  const RECT q = panel.buttons[0].screenRect;
  EXPECT_LT(std::abs((q.left + q.right) / 2 - 320), 40) << q;
  Answer(2);
  EXPECT_EQ(gd().choiceKind, 0);
  EXPECT_EQ(gd().screen, SCREEN_SYSTEM);
  EXPECT_NE(gd().inputMode, uint32_t(MODE_TOOL));
  main_->OnClose();
  view().TakeLeaveRequest();
  view().DrawMenuScreen();
  view().RunChoicePanel();
  Answer(1);
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_TOOL));
  EXPECT_EQ(gd().inputCode, 9u) << "the loop is told to end";
  EXPECT_FALSE(QuitRequested());

  // Before the loop runs (start-up): the close is the request to end, as SIGTERM's.
  gd().running = 0;
  main_->OnClose();
  EXPECT_TRUE(QuitRequested());
  qv::SetMessageBoxHook(before);
}

class SettingsScreenTest : public MenuTest {
 protected:
  void StartSettings() {
    StartMenu(0);
    gd().screen = SCREEN_SETTINGS;
    gd().inputFlags = 0;
  }
  void Click(int b) {
    Hover(SCREEN_SETTINGS, b);
    LeftClick(false);  // the settings screen does not wait for the tick
    view().HandleScreenClick();
  }
  // The dots drawn this frame, by button.
  std::vector<int> Dots() {
    std::vector<int> out;
    const UI_LAYOUT& l = gd().layouts[9];
    for (const auto& q : QuadsOf(16))
      for (int b = 1; b < l.buttonCount; ++b)
        if (SameRect(q.dst, l.buttons[b].screenRect)) out.push_back(b);
    return out;
  }
};

TEST_F(SettingsScreenTest, EachOptionShowsTheDotOfItsValue) {
  StartSettings();
  gd().settingsSwitchA = 1;     // button 1
  gd().settingsChoice = 7;      // not 0 or 1: the third button, 5
  gd().stencilShadows = 3;      // not 1: button 7
  gd().envMapOn = 1;            // 8
  gd().skyOn = 0;               // 11
  gd().lowDetailModels = 1;     // 15
  gd().battleIntro = 1;         // 20
  gd().showExitNames = 0;       // 23
  gd().musicOn = 1;             // 24
  gd().soundOn = 0;             // 27
  gd().slowText = 1;            // 28
  gd().sceneCameraLock = 2;     // 31
  Frame();
  EXPECT_EQ(Dots(), (std::vector<int>{1, 5, 7, 8, 11, 15, 20, 23, 24, 27, 28, 31}));
}

TEST_F(SettingsScreenTest, ViewDistanceSetsEverySceneAndTheFogAtOnce) {
  StartSettings();
  gd().curScene() = 4;
  gd().scenes[4].fogColour = 0xFF102030;
  const float zoom = engine().m_CameraZoom;
  const float distances[3] = {1200.0f, 600.0f, 350.0f};
  for (int b : {5, 3, 4}) {
    Click(b);
    const float d = distances[b - 3];
    EXPECT_EQ(gd().settingsChoice, b - 3);
    for (int s : {0, 4, 299}) EXPECT_FLOAT_EQ(gd().scenes[s].viewDistance, d) << s;
    EXPECT_FLOAT_EQ(engine().m_FogStart, d * 0.5f + zoom * 10.0f);
    EXPECT_FLOAT_EQ(engine().m_FogEnd, d + 100.0f + zoom * 10.0f);
    EXPECT_EQ(engine().m_FogColor, 0xFF102030u);
  }
  // Leaving does not undo it.
  gd().settingsReturn = SCREEN_SYSTEM;
  Click(0);
  EXPECT_EQ(gd().screen, SCREEN_SYSTEM);
  EXPECT_FLOAT_EQ(gd().scenes[100].viewDistance, 600.0f);
}

TEST_F(SettingsScreenTest, MusicAndSoundAreStoredInTheUserSettings) {
  StartSettings();
  gd().curScene() = 2;
  gd().scenes[2].music = 11;  // track 12
  gd().displayMode = 1;
  const std::string key = "Software\\Ardentia\\Veltrane";
  Click(25);
  EXPECT_EQ(gd().musicOn, 0);
  view().UpdateMusic();  // the next frame's music step
  {
    qv::SettingsStore& s = qv::UserSettings();
    s.Load();
    EXPECT_EQ(s.GetDword(key, "music"), std::optional<DWORD>(0));
    EXPECT_EQ(s.GetDword(key, "mode"), std::optional<DWORD>(1));
  }
  Click(24);
  EXPECT_EQ(gd().musicOn, 1);
  EXPECT_NE(std::string(gd().musicChannel.file).find("media\\12.ma"), std::string::npos) << gd().musicChannel.file;
  Click(27);
  EXPECT_EQ(gd().soundOn, 0);
  qv::SettingsStore& s = qv::UserSettings();
  s.Load();
  EXPECT_EQ(s.GetDword(key, "music"), std::optional<DWORD>(1));
  EXPECT_EQ(s.GetDword(key, "sound"), std::optional<DWORD>(0));
}

// A stored setting outside its range (the file edited by hand, or by another program) is told
// when the game starts; the game plays with the setting's default, and the settings written next
// (a sound dot clicked) carry the default in its place. The whole stored value counts: 257 is no
// mode (not mode 1, its low byte).
std::vector<std::string> g_settingsTold;
int TellSettings(const char* text, const char*, UINT) {
  g_settingsTold.push_back(text);
  return IDOK;
}

TEST_F(SettingsScreenTest, AStoredSettingOutsideItsRangeIsToldAndWrittenBackAsItsDefault) {
  struct Case {
    int mode, music, sound;
    std::vector<std::string> told;  // in the one message; empty: nothing is told
    int width;
    uint8_t displayMode, musicOn, soundOn;
  } cases[] = {
      {99, 1, 1, {"mode=99", "640 x 480"}, 640, 0, 1, 1},
      {2, 7, 1, {"music=7"}, 1024, 2, 0, 1},
      {1, 1, 300, {"sound=300"}, 800, 1, 1, 0},
      {3, 2, 255, {"mode=3", "music=2", "sound=255"}, 640, 0, 0, 0},
      {257, 1, 0, {"mode=257", "640 x 480"}, 640, 0, 1, 0},
      {1, 257, 0, {"music=257"}, 800, 1, 0, 0},
      {2, 0, 1, {}, 1024, 2, 0, 1},
  };
  const std::string key = "Software\\Ardentia\\Veltrane";
  qv::SettingsStore& store = qv::UserSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " music " + std::to_string(c.music) + " sound " + std::to_string(c.sound));
    main_.reset();
    g_settingsTold.clear();
    const qv::MessageBoxHook old = qv::SetMessageBoxHook(TellSettings);
    StartMenu(c.mode, c.music, c.sound);
    qv::SetMessageBoxHook(old);
    if (c.told.empty()) {
      EXPECT_TRUE(g_settingsTold.empty()) << g_settingsTold[0];
    } else {
      ASSERT_EQ(g_settingsTold.size(), 1u);
      for (const std::string& t : c.told) EXPECT_NE(g_settingsTold[0].find(t), std::string::npos) << g_settingsTold[0];
    }
    EXPECT_EQ(view().m_SetGame.width, c.width);
    EXPECT_EQ(gd().displayMode, c.displayMode);
    EXPECT_EQ(gd().musicOn, c.musicOn);
    EXPECT_EQ(gd().soundOn, c.soundOn);
    // The file keeps what it holds until the settings are written.
    store.Load();
    EXPECT_EQ(store.GetDword(key, "mode"), std::optional<DWORD>(static_cast<DWORD>(c.mode)));
    gd().screen = SCREEN_SETTINGS;
    gd().inputFlags = 0;
    Click(c.soundOn == 1 ? 26 : 27);
    store.Load();
    EXPECT_EQ(store.GetDword(key, "mode"), std::optional<DWORD>(c.displayMode));
    EXPECT_EQ(store.GetDword(key, "music"), std::optional<DWORD>(c.musicOn));
    EXPECT_EQ(store.GetDword(key, "sound"), std::optional<DWORD>(c.soundOn));
  }
}

TEST_F(SettingsScreenTest, EveryDotSoundsButTheCameraPair) {
  StartSettings();
  struct Case {
    int button;
    bool sound;
  } cases[] = {{2, true}, {12, true}, {22, true}, {30, false}, {31, false}};
  for (const Case& c : cases) {
    ClearSound();
    Click(c.button);
    EXPECT_EQ(LastSound(), c.sound ? "ok.mp3" : "") << c.button;
  }
  EXPECT_EQ(gd().settingsSwitchA, 0);
  EXPECT_EQ(gd().showExitNames, 1);
  EXPECT_EQ(gd().sceneCameraLock, 0);
  EXPECT_EQ(gd().screen, SCREEN_SETTINGS);
}

}  // namespace
}  // namespace scrtest
