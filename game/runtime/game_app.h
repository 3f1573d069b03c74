// The application: the debug log emptied, one running copy, the settings asked for when missing,
// then the main window for the whole run.
#pragma once
#include "runtime/game_view.h"
#include "win32/instance.h"

class MainDialog;

// How a run ended.
enum APP_RESULT : int {
  APP_DONE = 0,            // the main window ran and closed
  APP_SECOND_INSTANCE = 1, // another copy runs; this one said so and opened no window
  APP_START_FAILED = 2,    // the main window could not start (a message was shown; without a display
                           // to open it on, a line on standard error and in the debug log)
};

class GameApp {
 public:
  // The start-up settings dialog; it stores "mode", "music" and "sound" when confirmed. The
  // program sets it; while it is unset nothing is shown and the defaults apply.
  using SettingsDialogFn = void (*)();
  static SettingsDialogFn s_SettingsDialog;
  // Called with the main window once it started (tests drive it from here; the program leaves it
  // unset and the first paint enters the game loop).
  using StartedFn = void (*)(MainDialog& main);
  static StartedFn s_Started;
  // Called with the main window as its teardown begins (tests look at what the person sees then).
  static StartedFn s_Ending;

  APP_RESULT InitInstance(const VIEW_OPTIONS& options);
  // True when all three option values exist.
  static bool SettingsComplete();

 private:
  // Another copy holds the lock: said on standard error and in a message box.
  static void TellSecondCopy();
  // What keeps start-up from going as it should, on standard error and in the debug log.
  static void TellStartFault(const std::string& line);
  // The single-instance lock, held for the application's life.
  qv::InstanceLock m_Lock;
};

// The style of the main window in a window (the game with --windowed, the editor): captioned and
// minimisable, with the window menu's close; not resizable (the device keeps its mode's size).
DWORD MainWindowStyle();

// Set by SIGINT and SIGTERM (and by closing the window): the loop ends at its next pass.
void RequestQuit();
bool QuitRequested();
void ClearQuitRequest();
// Routes SIGINT and SIGTERM to RequestQuit.
void InstallQuitSignals();
// SIGUSR1 asks the running game to write one line of its state to the debug log at the loop's next
// pass (scene, screen, request, money, the hero's position): what a tester or a script reads to
// know where a player stands.
void InstallStateSignal();
bool TakeStateRequest();
