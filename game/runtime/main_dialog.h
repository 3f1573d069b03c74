// The main window: it owns GAME_DATA and the game view, runs the start-up, the game loop and its
// frame, turns menu commands into tool requests, and tears everything down.
#pragma once
#include <memory>

#include "data/db_files.h"
#include "data/game_data.h"
#include "runtime/game_view.h"

// Tool requests of the menu.
enum TOOL_CODE : uint32_t {
  TOOL_SAVE_DAT = 1,
  TOOL_LOAD_DAT = 2,
  TOOL_SAVE_SET = 3,
  TOOL_LOAD_SET = 4,
  TOOL_SAVE_SET2 = 5,
  TOOL_LOAD_SET2 = 6,
  TOOL_IMPORT = 7,
  TOOL_ATTRIB = 10,
};

// Menu command ids.
enum MENU_COMMAND : int {
  IDM_NEW = 32777,
  IDM_LOAD_DAT = 32778,
  IDM_SAVE_DAT = 32779,
  IDM_QUIT = 32780,
  IDM_TEST_PLAY = 32781,
  IDM_LOAD_SET = 32782,
  IDM_SAVE_SET = 32783,
  IDM_IMPORT = 32784,
  IDM_LOAD_SET2 = 32785,
  IDM_SAVE_SET2 = 32786,
};

// The keyboard's request bits (inputArg of code 4096).
constexpr uint32_t kKeyActionCode = 4096;

// A key the game acts on once a press (the picture key F6, Enter, Esc, the minimap's range keys):
// it acts at its press, however short (one that came and went between two looks included), and
// again only once it has been held longer than any tap lasts (GameView::kClickRepeatDelayMs); from
// then on at every look while it is down, as a held key does. A tap whose release comes after a
// frame was drawn so acts once, at any frame rate.
class PressedKey {
 public:
  struct Look {
    bool pressed;  // the key was pressed since the last look
    bool heldOn;   // it is down, held on past the longest tap
  };
  // One look at the key `dik` (DirectInput code): `held` whether it is down now, `pressedSince`
  // whether a press came since the last look that its state no longer shows (GetAsyncKeyState's
  // bit 0), `now` GetTickCount. A key whose release waits in `input` is not held on: a busy loop
  // takes a quick tap's release only after frames that took longer than the tap.
  Look Take(LoopInput& input, int dik, bool held, bool pressedSince, DWORD now);

 private:
  bool held_ = false;
  DWORD pressTick_ = 0;
};

class MainDialog {
 public:
  MainDialog();
  ~MainDialog();
  MainDialog(const MainDialog&) = delete;
  MainDialog& operator=(const MainDialog&) = delete;

  // Start-up: the black cover, GAME_DATA, the game view (engine start), the database. `window`
  // is the window the engine draws into (null: none, as in the tests). False when the engine could
  // not start, the data folder is unusable or (in the game) the database is damaged; a message has
  // been shown.
  bool OnInitDialog(HWND window, const VIEW_OPTIONS& options);
  // The first paint enters the game loop once.
  void OnPaint();
  // The whole loop: RunGameLoop = BeginGameLoop, then LoopPass until it answers false.
  void RunGameLoop();
  void BeginGameLoop();
  bool LoopPass();
  // One frame; false only when the title screen ended the program.
  bool RenderFrame();
  void ReadKeyboardControl();
  void ReadJoystickControl();
  // The messages that come while a movie, a sound or an event's wait holds the loop: releases and
  // moves are applied at once, presses are dropped. True when the wait should end (Esc held, or
  // the program is asked to end).
  bool PumpWaiting();
  // One pass of the loop behind an editor's modal dialog (it draws the dialog with the frame);
  // false once the program is to end.
  bool PassBehindDialog();

  // Menu commands, Enter and Esc.
  void OnCommand(int id);
  // The window's close (its close box, the window manager's close, Alt+F4). Before the loop runs
  // it ends the program as SIGTERM does; the editor asks before unsaved work goes, as "離開" does;
  // the game asks 離開遊戲? as 系統 → 離開 does (the next frame shows the question).
  void OnClose();
  // Shutdown; safe to run twice.
  void DestroyWindow();
  void FreeGameData();
  // The editor's status bar; the game has none.
  void SetStatusText(int kind, int part, const char* text);
  void ShowSelectionStatus(int kind, int index);

  GameView& View() { return *m_GameView; }
  GAME_DATA* Data() { return m_GameData; }

  // Members.
  std::unique_ptr<GameView> m_GameView;
  int32_t m_Active = 0;
  GAME_DATA* m_GameData = nullptr;
  HWND m_Window = nullptr;
  // Frames still to be drawn before the next message is taken (after a button or key transition).
  int m_FramesDue = 0;
  // A press not yet seen by a frame of the 100-ms tick (the menu screens' buttons act on it): the
  // next message waits for that frame.
  bool m_PressAwaitsTick = false;
  // A press taken where no frame has seen the pointer yet, applied after one frame has.
  MSG m_WaitingPress{};
  GameView::PressOrigin m_WaitingOrigin = GameView::PressOrigin::World;
  bool m_PressWaiting = false;
  // Where the pointer was at the end of the last frame (view coordinates).
  POINT m_FrameCursor{-1, -1};
  // The loop-entry latch of the first paint.
  bool m_LoopEntered = false;
  // F6, and the keyboard map's keys acted on once a press (Enter, Esc, numpad divide and
  // multiply, in that order): their presses, and those of the map's keys that wait for the frame
  // that acts on them (bit i for kOncePressKeys[i]).
  PressedKey m_ShotKey;
  PressedKey m_OncePressKeys[4];
  uint32_t m_PressKeysAwaitFrame = 0;
  // Frames rendered since start-up (tests and the benchmark read it).
  uint64_t m_FrameCount = 0;

 private:
  // The database and option file read at start-up: a damaged one is told; false when the game
  // must not start (a damaged database; the editor opens with its defaults).
  bool ReportStartupFaults(const FILE_FAULT& database);
  // `madeAt`: where a press began when it came (GameView::PressOriginNow then).
  void ApplyMouseMessage(const MSG& msg, GameView::PressOrigin madeAt = GameView::PressOrigin::World);
  void EndLostClicks();
  bool TakesMouse(const MSG& msg) const;
  void ApplyWheel(const MSG& msg);
  void TakeScreenshot();
  void EndLoop();
  void LogState();
  void QuitPath();
  void DecayWalkSpeeds();
  bool m_ShutDown = false;
  bool m_AskingToClose = false;
};
