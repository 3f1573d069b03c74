#include "runtime/game_app.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "d3d8/backend.h"
#include "data/debug_log.h"
#include "data/user_settings.h"
#include "mfc/afxdraw.h"
#include "runtime/end_steps.h"
#include "runtime/main_dialog.h"
#include "win32/display_loss.h"
#include "win32/instance.h"
#include "win32/msgbox.h"
#include "win32/settings.h"
#include "win32/window.h"

namespace {

const char kWindowClass[] = "VeltraneMain";
const char kInstanceName[] = "Ardentia-Veltrane";  // the single-instance lock's
MainDialog* g_main = nullptr;  // the window procedure's target while the main window lives

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The editor's controls take the input that falls on them.
  if (EditorWindowMessage(window, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_PAINT:
      if (g_main && !IsIconic(window)) g_main->OnPaint();
      return 0;
    case WM_CLOSE:
      // The close box, the window manager's close, Alt+F4.
      if (g_main) g_main->OnClose();
      else RequestQuit();
      return 0;
    case WM_COMMAND:
      if (g_main) g_main->OnCommand(static_cast<int>(wParam & 0xFFFF));
      return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

DWORD MainWindowStyle() { return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE; }

GameApp::SettingsDialogFn GameApp::s_SettingsDialog = nullptr;
GameApp::StartedFn GameApp::s_Started = nullptr;
GameApp::StartedFn GameApp::s_Ending = nullptr;

void RequestQuit() { qv::RequestQuit(); }
bool QuitRequested() { return qv::QuitRequested(); }
void ClearQuitRequest() { qv::ClearQuitRequest(); }
void InstallQuitSignals() { qv::InstallQuitSignals(); }
void InstallStateSignal() { qv::InstallStateSignal(); }
bool TakeStateRequest() { return qv::TakeStateRequest(); }

bool GameApp::SettingsComplete() {
  // Only read: nothing is written to the settings file before the player answers the dialog.
  return ReadStoredUserSettings().complete;
}

void GameApp::TellSecondCopy() {
  const std::string lock = qv::InstanceLock::LockPath(kInstanceName);
  std::fprintf(stderr, "VTRPG: another copy of the program is running (it holds %s); this one does not start.\n",
               lock.c_str());
  const std::string text = "VTRPG 已經在執行中 (遊戲或編輯器), 同一時間只能執行一個。\n這一個不會開啟。請切換到已開啟的視窗。";
  qv::MessageBoxUtf8(nullptr, text.c_str(), "VTRPG", MB_OK | MB_ICONINFORMATION);
}

void GameApp::TellStartFault(const std::string& line) {
  std::fprintf(stderr, "VTRPG: %s\n", line.c_str());
  std::fflush(stderr);
  DebugLog("VTRPG: " + line);
}

APP_RESULT GameApp::InitInstance(const VIEW_OPTIONS& options) {
  // One running copy: the lock is held until the process ends. A second copy leaves the running
  // copy's debug log alone, and says why it does not start. A lock that cannot be used at all (a
  // folder where its file goes, a file left by another user) keeps nobody from playing: this copy
  // starts without it, and says so.
  std::string lockFault;
  if (!m_Lock.Held() && !m_Lock.Acquire(kInstanceName)) {
    if (m_Lock.Busy()) {
      TellSecondCopy();
      return APP_SECOND_INSTANCE;
    }
    lockFault = "cannot use the lock that keeps a second copy from starting, " +
                qv::InstanceLock::LockPath(kInstanceName) + " (" + std::strerror(m_Lock.Error()) +
                "); this copy starts without it";
  }
  ResetDebugLog();
  if (!lockFault.empty()) TellStartFault(lockFault);
  // The debug log is this copy's: a state request is answered from here on. Until the game's loop
  // runs, the answer says which step of start-up the program is at.
  GameView::s_StartupStep = "settings";
  qv::SetStateAnswer([] { DebugLogf("state startup=%s", GameView::s_StartupStep); });
  struct AnswerGone {
    ~AnswerGone() { qv::SetStateAnswer(nullptr); }
  } answerGone;
  qv::AnswerStateRequest();

  // Without a display nobody can answer the settings or see the game: said, and the program ends.
  // (Starting the video loads the graphics library, seconds on a loaded machine: a request to end
  // meanwhile ends the program at once.)
  {
    qv::EndAtOnceScope endAtOnce;
    std::string why;
    if (!qv::EnsureVideo(&why)) {
      TellStartFault("cannot open a window: " + why + "; the program ends");
      return APP_START_FAILED;
    }
  }

  if (!SettingsComplete() && s_SettingsDialog) s_SettingsDialog();
  // Asked to end while the settings were shown: nothing more is started.
  if (QuitRequested()) return APP_DONE;
  GameView::s_StartupStep = "window";

  // The device presents into the program's own window.
  qv::SetDeviceWindowResolver(&qv::SdlWindowOf);
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainWindowProc;
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
  // The window is sized by the display mode once the game view has read it; it starts at the
  // smallest mode and the device scales to whatever it becomes. In a window it is the desktop's
  // captioned, minimisable window (moved, minimised and closed through the window manager's frame);
  // full screen it is a pop-up over the whole screen.
  // Making the window loads the graphics library, which on a loaded machine takes seconds and
  // cannot look for a request to end; nothing of the program needs an orderly end yet, so such a
  // request ends it at once.
  const bool inWindow = options.windowed || options.editor;
  const DWORD style = inWindow ? MainWindowStyle() : WS_POPUP | WS_SYSMENU | WS_VISIBLE;
  HWND window = nullptr;
  {
    qv::EndAtOnceScope endAtOnce;
    window = CreateWindowExA(0, kWindowClass, "VTRPG", style, inWindow ? CW_USEDEFAULT : 0,
                             inWindow ? CW_USEDEFAULT : 0, DisplayModeOf(0).width, DisplayModeOf(0).height,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  if (!window) {
    TellStartFault("cannot open a window: " + qv::LastVideoError() + "; the program ends");
    UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr));
    return APP_START_FAILED;
  }
  // The display's loss ends the program also while it is busy away from the display.
  if (window) qv::WatchDisplayOf(qv::SdlWindowOf(window));
  // The main window is large (the engine object lives inside it): it goes on the heap.
  auto main = std::make_unique<MainDialog>();
  g_main = main.get();
  APP_RESULT result = APP_DONE;
  // As a dialog, the main window is not painted before its start-up has returned: the start movie's
  // pump must not enter the game loop through a paint.
  if (window) qv::BeginWindowInit(window);
  const bool started = main->OnInitDialog(window, options);
  if (window) qv::EndWindowInit(window);
  // Asked to end during start-up, the loop is not entered: the teardown takes what start-up made.
  if (!started) {
    result = APP_START_FAILED;
  } else if (!QuitRequested()) {
    if (s_Started) s_Started(*main);
    else main->OnPaint();
  }
  EndStep("loop left");
  // The person sees the program end at once: the window goes before the teardown, whose time is
  // nobody's to watch.
  if (window) ShowWindow(window, SW_HIDE);
  EndStep("window hidden");
  if (s_Ending) s_Ending(*main);
  main->DestroyWindow();
  g_main = nullptr;
  main.reset();
  EndStep("main dialog freed");
  if (window) ::DestroyWindow(window);
  EndStep("window destroyed");
  UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr));
  return result;
}
