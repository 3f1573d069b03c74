// Application start-up, the main window and the game view: one running copy, the settings dialog,
// the debug log, display modes, GAME_DATA handed over, failures reported, teardown.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win32/display.h"
#include "data/db_files.h"
#include "data/debug_log.h"
#include "editor/editor_hosts.h"
#include "mfc/afxdlgs.h"
#include "runtime_fixture.h"
#include "win32/instance.h"
#include "win32/msgbox.h"

namespace rttest {
namespace {

int g_dialogRuns = 0;
int g_started = 0;
bool g_activeWhenStarted = false;

// The scripted answer of the settings dialog: 800 x 600, music and sound on.
void AnswerSettings() {
  ++g_dialogRuns;
  WriteOptions(1, 1, 1);
}
void CancelSettings() { ++g_dialogRuns; }
void OnStarted(MainDialog& main) {
  ++g_started;
  g_activeWhenStarted = main.m_Active == 1;
}

class AppTest : public RuntimeEnv {
 protected:
  AppTest() {
    g_dialogRuns = g_started = 0;
    g_activeWhenStarted = false;
    GameApp::s_SettingsDialog = AnswerSettings;
    GameApp::s_Started = OnStarted;
  }
  ~AppTest() override {
    GameApp::s_SettingsDialog = nullptr;
    GameApp::s_Started = nullptr;
  }
  APP_RESULT Run() {
    GameApp app;
    VIEW_OPTIONS options;
    options.windowed = true;
    return app.InitInstance(options);
  }
};

std::vector<std::string> g_boxes;

// A second copy opens no window and leaves the running copy's log alone, but says why it ends: on
// standard error and in a message box.
TEST_F(AppTest, SecondCopyExitsWithoutAWindowSayingWhyAndLeavesTheRunningCopysLog) {
  WriteOptions(0, 1, 1);
  qv::InstanceLock running;
  ASSERT_TRUE(running.Acquire("Ardentia-Veltrane"));
  DebugLog("line of the running copy");
  g_boxes.clear();
  qv::MessageBoxHook old = qv::SetMessageBoxHook([](const char* text, const char*, UINT) {
    g_boxes.push_back(text);
    return IDOK;
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), APP_SECOND_INSTANCE);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_started, 0);
  EXPECT_EQ(g_dialogRuns, 0);
  EXPECT_EQ(fixture::ReadText(dataEnv_.LogPath()), "line of the running copy\n");
  EXPECT_NE(err.find("another copy of the program is running"), std::string::npos) << err;
  EXPECT_NE(err.find(qv::InstanceLock::LockPath("Ardentia-Veltrane")), std::string::npos) << err;
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("已經在執行中"), std::string::npos) << g_boxes[0];
  // The copy that runs is not told anything, and starts as ever once the first has ended.
  running.Release();
  EXPECT_EQ(Run(), APP_DONE);
  EXPECT_EQ(g_started, 1);
  EXPECT_EQ(g_boxes.size(), 1u);
  qv::SetMessageBoxHook(old);
}

// A lock that cannot be used at all is no running copy (here a folder where its file goes; the
// kinds of lock file that cannot be opened are the lock's own tests). The copy starts without it,
// and says so with the lock's path and the reason, on standard error and in its debug log; nobody is
// told that a copy runs.
TEST_F(AppTest, ALockThatCannotBeUsedIsToldAndTheCopyStartsWithoutIt) {
  WriteOptions(0, 1, 1);
  const std::string path = qv::InstanceLock::LockPath("Ardentia-Veltrane");
  std::filesystem::create_directory(path);
  g_boxes.clear();
  qv::MessageBoxHook old = qv::SetMessageBoxHook([](const char* text, const char*, UINT) {
    g_boxes.push_back(text);
    return IDOK;
  });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), APP_DONE);
  const std::string err = ::testing::internal::GetCapturedStderr();
  qv::SetMessageBoxHook(old);
  EXPECT_EQ(g_started, 1);
  EXPECT_TRUE(g_boxes.empty()) << g_boxes[0];
  const std::string told = path + " (" + std::strerror(EISDIR) + "); this copy starts without it";
  EXPECT_NE(err.find(told), std::string::npos) << err;
  EXPECT_EQ(err.find("another copy"), std::string::npos) << err;
  EXPECT_NE(fixture::ReadText(dataEnv_.LogPath()).find(told), std::string::npos);
  std::filesystem::remove(path);
}

// Without a display to open a window on (no DISPLAY, as on a text console or in a remote shell; a
// DISPLAY that names no X server; a driver asked for that cannot start), the program says so on
// standard error and in its debug log and ends as a start that failed, before the settings would be
// asked for: SDL falls back to a driver that shows nothing, which is taken only where
// SDL_VIDEODRIVER names it (as here, and in every test), and the game would run unseen. Each case
// runs in a process of its own, as a program just started, where nothing has reached the display.
TEST_F(AppTest, WithoutADisplayToOpenAWindowOnTheStartSaysSoAndFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteOptions(0, 1, -1);  // the settings dialog would come
  struct Case {
    const char* driver;
    const char* display;
    const char* told;
  } cases[] = {
      {nullptr, nullptr, "no display: DISPLAY is not set"},
      {nullptr, ":54321", "the X display DISPLAY=:54321 cannot be reached"},
      {"x11", nullptr, "no video: x11 not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    const std::string told = std::string("cannot open a window: ") + c.told + "; the program ends";
    auto start = [&] {
      qvtest::ScopedEnv driver("SDL_VIDEODRIVER", c.driver), display("DISPLAY", c.display),
          wayland("WAYLAND_DISPLAY", nullptr);
      const bool failed = Run() == APP_START_FAILED;
      const bool logged = fixture::ReadText(dataEnv_.LogPath()).find(told) != std::string::npos;
      std::fprintf(stderr, "failed %d logged %d dialog %d started %d\n", failed, logged, g_dialogRuns, g_started);
      std::_Exit(failed && logged && g_dialogRuns == 0 && g_started == 0 ? 3 : 4);
    };
    EXPECT_EXIT(start(), ::testing::ExitedWithCode(3), "VTRPG: " + told);
  }
  // Where the driver that shows nothing is asked for by name, the program starts on it.
  EXPECT_EQ(Run(), APP_DONE);
  EXPECT_EQ(g_started, 1);
}

TEST_F(AppTest, MissingSoundValueShowsTheSettingsDialogBeforeTheMainWindow) {
  WriteOptions(0, 1, -1);
  EXPECT_EQ(Run(), APP_DONE);
  EXPECT_EQ(g_dialogRuns, 1);
  EXPECT_EQ(g_started, 1);
  EXPECT_TRUE(g_activeWhenStarted);
  // With all three values present it is not shown again.
  EXPECT_EQ(Run(), APP_DONE);
  EXPECT_EQ(g_dialogRuns, 1);
  EXPECT_EQ(g_started, 2);
}

// The window's close in the editor: unsaved work is asked about; staying keeps the program.
std::vector<std::string> g_closeAnswers;
std::vector<bool> g_quitAfterClose;
void CloseWithUnsavedWork(MainDialog& main) {
  ++g_started;
  GAME_DATA& gd = *main.m_GameData;
  EditorMainDialog* ed = main.View().Editor();
  ASSERT_NE(ed, nullptr);
  ScriptedModalService modal;
  ModalService* old = SetModalService(&modal);
  ed->authored.Begin(gd);
  StoreFieldText(gd.items[3].name, 32, "edited");
  ed->authored.End(gd);
  gd.running = 1;  // as in the loop
  for (const std::string& answer : g_closeAnswers) {
    modal.Push({answer != "cancel", answer, 0});
    SendMessageA(main.m_Window, WM_CLOSE, 0, 0);
    g_quitAfterClose.push_back(QuitRequested());
  }
  SetModalService(old);
}

TEST_F(AppTest, ClosingTheEditorWindowAsksAboutUnsavedWork) {
  WriteOptions(0, 1, 1);
  GameApp::s_Started = CloseWithUnsavedWork;
  g_closeAnswers = {"cancel", "discard"};
  g_quitAfterClose.clear();
  GameApp app;
  VIEW_OPTIONS options;
  options.windowed = true;
  options.editor = true;
  EXPECT_EQ(app.InitInstance(options), APP_DONE);
  EXPECT_EQ(g_started, 1);
  EXPECT_EQ(g_quitAfterClose, (std::vector<bool>{false, true}));
}

// In a window (the game with --windowed, the editor) the main window is the desktop's captioned,
// minimisable window with the window menu's close, which the window manager frames; full screen it
// is a pop-up without a frame (and with the window menu's Alt+F4).
DWORD g_style = 0;
void NoteStyle(MainDialog& main) {
  ++g_started;
  g_style = static_cast<DWORD>(GetWindowLongA(main.m_Window, GWL_STYLE));
}

TEST_F(AppTest, InAWindowTheMainWindowIsCaptionedAndMinimisableFullScreenAPopUp) {
  WriteOptions(0, 1, 1);
  GameApp::s_Started = NoteStyle;
  const struct {
    bool windowed, editor;
    DWORD wanted, unwanted;
  } cases[] = {
      {true, false, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_POPUP | WS_THICKFRAME},
      {false, true, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_POPUP | WS_THICKFRAME},
      {true, true, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_POPUP | WS_THICKFRAME},
      {false, false, WS_POPUP | WS_SYSMENU, WS_CAPTION},
  };
  for (const auto& c : cases) {
    g_style = 0;
    GameApp app;
    VIEW_OPTIONS options;
    options.windowed = c.windowed;
    options.editor = c.editor;
    ASSERT_EQ(app.InitInstance(options), APP_DONE);
    EXPECT_EQ(g_style & c.wanted, c.wanted) << std::hex << g_style << " windowed " << c.windowed << " editor " << c.editor;
    EXPECT_EQ(g_style & c.unwanted, 0u) << std::hex << g_style << " windowed " << c.windowed << " editor " << c.editor;
    EXPECT_EQ(qv::StyleHasCaption(g_style), c.windowed || c.editor);
  }
}

// The game's close while it plays goes to the question, not to the end of the program.
void CloseWhilePlaying(MainDialog& main) {
  ++g_started;
  main.m_GameData->running = 1;  // as in the loop
  SendMessageA(main.m_Window, WM_CLOSE, 0, 0);
  g_quitAfterClose.push_back(QuitRequested());
  g_quitAfterClose.push_back(main.View().m_LeaveAsked);
  // Before the loop runs, as during start-up, the close ends the program as SIGTERM does.
  main.m_GameData->running = 0;
  main.View().m_LeaveAsked = false;
  SendMessageA(main.m_Window, WM_CLOSE, 0, 0);
  g_quitAfterClose.push_back(QuitRequested());
}

TEST_F(AppTest, TheGamesWindowCloseAsksWhilePlayingAndEndsTheStartUp) {
  WriteOptions(0, 1, 1);
  GameApp::s_Started = CloseWhilePlaying;
  g_quitAfterClose.clear();
  EXPECT_EQ(Run(), APP_DONE);
  EXPECT_EQ(g_started, 1);
  EXPECT_EQ(g_quitAfterClose, (std::vector<bool>{false, true, true}));
}

// The window goes as the program's end begins: however long the teardown takes (it frees what a
// long session loaded), the person does not watch a window that no longer answers.
std::vector<bool> g_visibleAtEnd;
void NoteVisibleAtEnd(MainDialog& main) { g_visibleAtEnd.push_back((GetWindowLongA(main.m_Window, GWL_STYLE) & WS_VISIBLE) != 0); }

TEST_F(AppTest, TheWindowIsHiddenBeforeTheTeardownBegins) {
  WriteOptions(0, 1, 1);
  GameApp::s_Ending = NoteVisibleAtEnd;
  for (const bool editor : {false, true}) {
    g_visibleAtEnd.clear();
    GameApp app;
    VIEW_OPTIONS options;
    options.windowed = true;
    options.editor = editor;
    EXPECT_EQ(app.InitInstance(options), APP_DONE);
    EXPECT_EQ(g_visibleAtEnd, std::vector<bool>{false}) << "editor " << editor;
  }
  GameApp::s_Ending = nullptr;
}

TEST_F(AppTest, CancellingTheSettingsDialogStillStartsTheGame) {
  GameApp::s_SettingsDialog = CancelSettings;
  EXPECT_EQ(Run(), APP_DONE);
  EXPECT_EQ(g_dialogRuns, 1);
  EXPECT_EQ(g_started, 1);
  EXPECT_FALSE(GameApp::SettingsComplete());
}

TEST_F(AppTest, TheDebugLogHoldsOnlyThisRunsLines) {
  WriteOptions(0, 1, 1);
  fixture::WriteText(dataEnv_.LogPath(), "left by an earlier run\n");
  EXPECT_EQ(Run(), APP_DONE);
  const std::string log = fixture::ReadText(dataEnv_.LogPath());
  EXPECT_EQ(log.find("earlier run"), std::string::npos);
  EXPECT_EQ(log.rfind("[ 初始 - 3 - 1 ]\n", 0), 0u);
  EXPECT_NE(log.find("初始化結束 - ok"), std::string::npos);
  EXPECT_NE(log.find("-- 初始化 ok --"), std::string::npos);
}

TEST_F(AppTest, AnEngineThatCannotStartIsReportedAndTheRunFails) {
  WriteOptions(0, 1, 1);
  qv::rec::FailNext("CreateDevice", D3DERR_NOTAVAILABLE, 1000);
  EXPECT_EQ(Run(), APP_START_FAILED);
  EXPECT_EQ(s_messageBoxes, 1);
  EXPECT_EQ(g_started, 0);
  EXPECT_EQ(CursorCount(), cursorCountBefore_);
}

// Start-up's steps as a run reaches them (each once, in order); the run is asked to end at the step
// named `g_endAt`, and a state request comes at the step named `g_stateAt`.
std::vector<std::string> g_steps;
std::string g_endAt, g_stateAt;
void RecordStep(const char* step) {
  if (g_steps.empty() || g_steps.back() != step) g_steps.push_back(step);
  if (g_endAt == step) RequestQuit();
  if (g_stateAt == step) qv::RequestState();
}

class StartupStepTest : public AppTest {
 protected:
  StartupStepTest() {
    WriteOptions(0, 1, 1);
    GameView::s_OnStartupStep = RecordStep;
  }
  ~StartupStepTest() override {
    GameView::s_OnStartupStep = nullptr;
    g_endAt.clear();
    g_stateAt.clear();
  }
  APP_RESULT RunFromScratch() {
    g_steps.clear();
    g_started = 0;
    ClearQuitRequest();
    return Run();
  }
};

// SIGTERM at any step of start-up: start-up goes no further than that step, the game's loop is not
// entered, everything start-up made is taken down in order (no device or resource left; leaks
// would show at the end of the program), the run ends as a run that was asked to end.
TEST_F(StartupStepTest, AskedToEndAtAnyStepStartUpStopsThereAndTakesDownWhatItMade) {
  ASSERT_EQ(RunFromScratch(), APP_DONE);
  const std::vector<std::string> all = g_steps;
  ASSERT_GE(all.size(), 15u) << "start-up looks at each of its steps";
  EXPECT_EQ(all.front(), "cover");
  EXPECT_EQ(all.back(), "loop");
  for (const std::string& step : all) {
    g_endAt = step;
    EXPECT_EQ(RunFromScratch(), APP_DONE) << step;
    ASSERT_FALSE(g_steps.empty()) << step;
    EXPECT_EQ(g_steps.back(), step) << "start-up went on past the step where it was asked to end";
    EXPECT_EQ(g_started, 0) << step << ": the loop was entered";
    EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u) << step;
    EXPECT_EQ(qv::rec::LiveResourceCount(), 0u) << step;
    EXPECT_EQ(CursorCount(), cursorCountBefore_) << step;
    const std::string log = fixture::ReadText(dataEnv_.LogPath());
    EXPECT_EQ(log.find("-- 初始化 ok --"), std::string::npos) << step;
    EXPECT_NE(log.find("-- 啟動中止: 收到結束的要求 (" + step + ") --"), std::string::npos) << step;
  }
}

// The window closed while start-up runs (the window manager's close) is the same request to end:
// each step takes the window's events, so start-up stops at the next step.
void CloseTheWindowAtEngine(const char* step) {
  RecordStep(step);
  if (std::string(step) == "engine") { EXPECT_TRUE(qv::SimulateWindowClose(GetActiveWindow())); }
}

TEST_F(StartupStepTest, TheWindowClosedDuringStartUpEndsItAsSigtermDoes) {
  GameView::s_OnStartupStep = CloseTheWindowAtEngine;
  EXPECT_EQ(RunFromScratch(), APP_DONE);
  ASSERT_FALSE(g_steps.empty());
  EXPECT_EQ(g_steps.back(), "engine");
  EXPECT_EQ(g_started, 0);
  const std::string log = fixture::ReadText(dataEnv_.LogPath());
  EXPECT_EQ(log.find("-- 初始化 ok --"), std::string::npos);
}

// SIGUSR1 during start-up: answered at the next step with the step start-up is at, and the run goes
// on to its end. A request made before the program had its own debug log is answered once it has.
TEST_F(StartupStepTest, AStateRequestDuringStartUpIsAnsweredWithTheStepAndStartUpGoesOn) {
  for (const char* step : {"data", "engine", "interface", "database"}) {
    g_stateAt = step;
    EXPECT_EQ(RunFromScratch(), APP_DONE);
    EXPECT_EQ(g_started, 1) << step;
    const std::string log = fixture::ReadText(dataEnv_.LogPath());
    EXPECT_NE(log.find(std::string("\nstate startup=") + step + "\n"), std::string::npos) << step;
    EXPECT_NE(log.find("-- 初始化 ok --"), std::string::npos) << step;
  }
  g_stateAt.clear();
  qv::RequestState();
  EXPECT_EQ(RunFromScratch(), APP_DONE);
  const std::string log = fixture::ReadText(dataEnv_.LogPath());
  EXPECT_EQ(log.rfind("state startup=settings\n", 0), 0u) << "the first line of the emptied log";
}

class ViewTest : public RuntimeTest {};

TEST_F(ViewTest, DisplayModeTable) {
  struct Case {
    DWORD mode;
    int w, h, f0, f1, f2, f3;
  };
  const Case cases[] = {{0, 640, 480, 12, 16, 19, 24}, {1, 800, 600, 13, 16, 19, 24},
                        {2, 1024, 768, 16, 19, 24, 32}, {3, 640, 480, 12, 16, 19, 24},
                        {0xFFFFFFFF, 640, 480, 12, 16, 19, 24}};
  for (const Case& c : cases) {
    const DISPLAY_MODE m = DisplayModeOf(c.mode);
    EXPECT_EQ(m.width, c.w) << c.mode;
    EXPECT_EQ(m.height, c.h) << c.mode;
    EXPECT_EQ(std::vector<int>(m.fontSize, m.fontSize + 4), (std::vector<int>{c.f0, c.f1, c.f2, c.f3})) << c.mode;
  }
}

// A window larger than the screen would be cut off with its buttons out of reach: the game in a
// window takes the largest mode the screen holds; the stored mode stays as the player chose it.
TEST_F(ViewTest, AWindowLargerThanTheScreenTakesTheLargestModeThatFits) {
  struct Case {
    DWORD screenW, screenH;
    int mode, width, height;
  } cases[] = {{800, 600, 2, 800, 600},  {1024, 768, 2, 1024, 768}, {1280, 1024, 2, 1024, 768},
               {1000, 700, 2, 800, 600}, {700, 500, 2, 640, 480},   {700, 500, 1, 640, 480},
               {800, 600, 0, 640, 480},  {600, 400, 1, 640, 480}};
  for (const Case& c : cases) {
    qv::SetDisplayModesForTest({{c.screenW, c.screenH, 32, 60}});
    Start(c.mode);
    EXPECT_EQ(view().m_SetGame.width, c.width) << c.screenW << "x" << c.screenH << " mode " << c.mode;
    EXPECT_EQ(view().m_SetGame.height, c.height) << c.screenW << "x" << c.screenH << " mode " << c.mode;
    EXPECT_EQ(engine().m_PresentParams.BackBufferWidth, static_cast<UINT>(c.width));
    EXPECT_EQ(qv::UserSettings().GetDword("Software\\Ardentia\\Veltrane", "mode"),
              std::optional<DWORD>(static_cast<DWORD>(c.mode)))
        << "the stored mode is the player's";
    main_.reset();
  }
  qv::SetDisplayModesForTest({});
}

// The same rule with the window manager's frame counted (thicknesses left, top, right, bottom) and
// a work area smaller than the screen (a panel): the window, frame and all, must fit in the area.
TEST_F(ViewTest, AFramedWindowTakesTheLargestModeThatFitsTheWorkAreaWithItsFrame) {
  struct Case {
    RECT area, frame;
    DWORD mode, fitting;
  } cases[] = {
      {{0, 0, 800, 600}, {0, 0, 0, 0}, 1, 1},            // no window manager: 800 x 600 fits
      {{0, 0, 800, 600}, {1, 22, 1, 1}, 1, 0},           // its frame does not
      {{0, 0, 800, 600}, {1, 22, 1, 1}, 2, 0},
      {{0, 0, 1024, 768}, {1, 22, 1, 1}, 2, 1},          // 1024 x 768 with a caption: 800 x 600
      {{0, 0, 1280, 1024}, {4, 30, 4, 4}, 2, 2},
      {{0, 0, 1024, 791}, {0, 23, 0, 0}, 2, 2},          // exactly fits
      {{0, 0, 1024, 790}, {0, 23, 0, 0}, 2, 1},          // one row short
      {{0, 24, 1024, 800}, {1, 22, 1, 1}, 2, 1},         // a panel of 24 rows at the top
      {{0, 0, 1920, 1080}, {1, 22, 1, 1}, 0, 0},
      {{0, 0, 600, 400}, {1, 22, 1, 1}, 2, 0},           // nothing fits: the smallest mode
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingWindowedMode(c.mode, c.area, c.frame), c.fitting)
        << "area " << c.area.right - c.area.left << "x" << c.area.bottom - c.area.top << " frame " << c.frame.top
        << " mode " << c.mode;
  }
}

// The window stands centred in the work area, frame and all; one larger than the area keeps its
// caption on it (the client area placed below the frame's top).
TEST_F(ViewTest, AFramedWindowIsPlacedCentredInTheWorkArea) {
  struct Case {
    RECT area, frame;
    int w, h;
    POINT client;
  } cases[] = {
      {{0, 0, 800, 600}, {0, 0, 0, 0}, 800, 600, {0, 0}},
      {{0, 0, 1024, 768}, {1, 22, 1, 1}, 640, 480, {1 + 191, 22 + 132}},
      {{0, 24, 1024, 768}, {1, 22, 1, 1}, 800, 600, {1 + 111, 24 + 22 + 60}},
      {{0, 0, 800, 600}, {1, 22, 1, 1}, 1280, 800, {1, 22}},
  };
  for (const Case& c : cases) {
    const POINT p = WindowPlace(c.area, c.frame, c.w, c.h);
    EXPECT_EQ(p.x, c.client.x) << c.w << "x" << c.h;
    EXPECT_EQ(p.y, c.client.y) << c.w << "x" << c.h;
  }
}

TEST_F(ViewTest, PlayedInAWindowTheGameIsTheFullScreenGame) {
  // The tests start the game with --windowed: the engine still gets the game's full-screen flag,
  // so the game's rules keyed to it (the camera's pitch limit among them) hold in a window too.
  Start(0);
  EXPECT_TRUE(view().m_Windowed);
  EXPECT_EQ(engine().m_GameSettings.fullScreen, 1);
  const float pitch = engine().m_CameraAngle[2];
  engine().SetCamera(0, 2, 1.0f);  // a turn into the forbidden range is refused
  EXPECT_FLOAT_EQ(engine().m_CameraAngle[2], pitch);
}

TEST_F(ViewTest, Mode1GivesAn800x600DeviceAndScalesTheLayouts) {
  // The design rectangles before scaling.
  UI_LAYOUT design[kLayoutCount] = {};
  BuildLayouts(design);
  Start(1);
  EXPECT_EQ(view().m_SetGame.width, 800);
  EXPECT_EQ(view().m_SetGame.height, 600);
  EXPECT_EQ(view().m_SetGame.colorBits, 32);
  EXPECT_EQ(view().m_SetGame.stencilBits, 0);
  EXPECT_EQ(view().m_SetGame.fullScreen, 1);
  EXPECT_EQ(std::vector<int>(view().m_FontSize, view().m_FontSize + 4), (std::vector<int>{13, 16, 19, 24}));
  EXPECT_EQ(std::vector<float>(view().m_Scale, view().m_Scale + 4), (std::vector<float>{1.0f, 1.0f, 1.25f, 1.25f}));
  EXPECT_EQ(engine().m_PresentParams.BackBufferWidth, 800u);
  EXPECT_EQ(engine().m_PresentParams.BackBufferHeight, 600u);
  // Every button of layouts 0, 1, 4..14 and 16 scaled once by 1.25, truncated; 2, 3 and 15 not.
  for (int l = 0; l < kLayoutCount; ++l) {
    for (int b = 0; b < design[l].buttonCount; ++b) {
      const RECT d = design[l].buttons[b].screenRect;
      const RECT s = gd().layouts[l].buttons[b].screenRect;
      const bool scaled = !(l == 2 || l == 3 || l == 15);
      EXPECT_EQ(s.left, scaled ? static_cast<LONG>(d.left * 800 / 640) : d.left) << l << "/" << b;
      EXPECT_EQ(s.bottom, scaled ? static_cast<LONG>(d.bottom * 600 / 480) : d.bottom) << l << "/" << b;
    }
  }
  FreeLayouts(design);
  // The one rectangle of the table: (100, 50, 200, 90) becomes (125, 62, 250, 112).
  UI_LAYOUT one[kLayoutCount] = {};
  BuildLayouts(one);
  ASSERT_GT(one[4].buttonCount, 0);
  one[4].buttons[0].screenRect = RECT{100, 50, 200, 90};
  ScaleLayouts(one, 800, 600);
  const RECT r = one[4].buttons[0].screenRect;
  EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{125, 62, 250, 112}));
  FreeLayouts(one);
}

TEST_F(ViewTest, MissingOptionsStartIn640x480) {
  WriteOptions(-1, -1, -1);
  main_ = std::make_unique<MainDialog>();
  main_->m_GameView->m_Input = &input_;
  ASSERT_TRUE(main_->OnInitDialog(nullptr, VIEW_OPTIONS{true, false}));
  EXPECT_EQ(view().m_SetGame.width, 640);
  EXPECT_EQ(view().m_SetGame.height, 480);
  EXPECT_EQ(engine().m_PresentParams.BackBufferWidth, 640u);
}

TEST_F(ViewTest, GameDataGetsTheWorkingFolderAndTheDatabaseIsRead) {
  // A database written by our writer, with one named scene.
  {
    fixture::ScopedGameData other;
    SetRecordText(other->dataPath, (dir_.Path() + "/").c_str());
    SetRecordText(other->scenes[7].name, "scene seven");
    ASSERT_TRUE(WriteDatabase(*other, DatabasePath(*other).c_str()));
  }
  Start();
  EXPECT_EQ(std::string(gd().dataPath), dir_.Path() + "/");
  EXPECT_EQ(std::string(engine().m_GamePath), dir_.Path() + "/");
  EXPECT_STREQ(gd().scenes[7].name, "scene seven");
  EXPECT_EQ(gd().dataLoaded, 1u);
  EXPECT_EQ(gd().framesPaused, 0);
  EXPECT_EQ(main_->m_Active, 1);
  EXPECT_EQ(engine().m_Lighting, 1);
}

TEST_F(ViewTest, TitlePlacementAndEngineSettingsAfterStartUp) {
  Start();
  EXPECT_EQ(engine().m_FogStart, 400.0f);
  EXPECT_EQ(engine().m_FogEnd, 600.0f);
  EXPECT_EQ(engine().m_ViewRange, 1000.0f);
  EXPECT_EQ(engine().m_AniHold[0], 0);
  EXPECT_EQ(engine().m_CameraAt.y, 16.0f);  // no collision layer
  const QUORVEXANI_V20& companion = *view().m_Party[3];
  EXPECT_EQ(companion.pos, engine().m_CameraAt + D3DXVECTOR3(4.0f, 1.0f, 2.0f));
  EXPECT_EQ(ActorAfterScale(companion), -0.01f);
  EXPECT_EQ(ActorWalkScale(*view().m_Party[0]), 30.0f);
  for (int i = 0; i < kNpcSlots; ++i) ASSERT_NE(view().m_NpcSlot[i], nullptr);
  ASSERT_NE(view().m_Walker, nullptr);
  EXPECT_EQ(view().m_Walker->count, 100);
}

TEST_F(ViewTest, ShutdownDuringAnEventBattleFreesEveryRecordTwiceSafely) {
  Start();
  gd().eventControl = 3;
  main_->DestroyWindow();
  for (int i = 0; i < kNpcSlots; ++i) EXPECT_EQ(view().m_NpcSlot[i], nullptr);
  EXPECT_EQ(view().m_Scene, nullptr);
  EXPECT_EQ(main_->m_GameData, nullptr);
  main_->DestroyWindow();
  main_.reset();
  EXPECT_EQ(CursorCount(), cursorCountBefore_);
}

}  // namespace
}  // namespace rttest
