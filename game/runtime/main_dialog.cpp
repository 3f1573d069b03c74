#include "runtime/main_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/db_files.h"
#include "data/debug_log.h"
#include "data/save_game.h"
#include "editor/editor_hosts.h"
#include "runtime/file_faults.h"
#include "runtime/game_app.h"
#include "runtime/end_steps.h"
#include "media/modal.h"
#include "mfc/afxdraw.h"
#include "win32/clock.h"
#include "win32/msgbox.h"

MainDialog::MainDialog() : m_GameView(std::make_unique<GameView>()) {}

MainDialog::~MainDialog() { DestroyWindow(); }

bool MainDialog::OnInitDialog(HWND window, const VIEW_OPTIONS& options) {
  m_Window = window;
  m_ShutDown = false;
  GameView& view = *m_GameView;
  // The waits of start-up, events, movies and sounds keep the input flowing through the main
  // window. Start-up goes no further once the program is asked to end: each step looks, and the
  // teardown takes what was made.
  view.m_PumpWaiting = [this] { return PumpWaiting(); };
  qv::media::SetModalHooks({[this] { return PumpWaiting(); }, {}});
  LogLines(options.dataFolderLog);
  DebugLog("[ 初始 - 3 - 1 ]");
  DebugLog("[ 初始 - 3 - 2 ]");
  DebugLog("[ 初始 - 3 - 3 ]");
  DebugLog("[ 初始 - 4 ]");
  // The start-up cover: the window starts black and stays so for half a second.
  DebugLog("[ 初始 - 5 ]");
  if (window) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  for (const DWORD shown = GetTickCount(); GetTickCount() - shown < 500;) {
    if (view.StartupCut("cover")) return true;
    Sleep(10);
  }
  if (view.StartupCut("data")) return true;

  DebugLog("[ 初始 - 6 ]");
  m_GameData = AllocGameData();
  m_GameData->dataLoaded = 1;
  DebugLog("-- 初始遊戲資料結構 --");
  InitGameData(m_GameData);
  DebugLog("-- 初始遊戲資料結構 ok --");
  view.m_Engine.m_Lighting = 1;

  // Behind an editor dialog the loop goes on: the view is drawn and the signals answered.
  SetEditorDialogPass([this] { return PassBehindDialog(); });

  m_GameData->savedCursor = LoadCursorA(nullptr, IDC_ARROW);
  m_GameData->gameCursor = nullptr;  // the program has no cursor resource of its own

  if (view.StartupCut("view")) return true;
  if (!view.OnInitDialog(window, options)) {
    MessageBoxA(window,
                "The graphics device could not be started (see \"Quorvex Engine.txt\" in the data folder).",
                "VTRPG", MB_OK | MB_ICONERROR);
    return false;
  }
  // The view's start-up stopped at one of its own steps (and said so), or this one stops it.
  if (view.StartupWasCut() || view.StartupCut("editor")) return true;
  DebugLog("-- 建立各選頁 ok --");
  SetStatusText(0, 0, nullptr);
  SetStatusText(1, 1, " Veltrane編輯器 v1.0");

  DebugLog("-- 設定資料結構 --");
  if (!view.SetGameData(m_GameData)) {
    MessageBoxA(window, "The data folder's path is too long.", "VTRPG", MB_OK | MB_ICONERROR);
    return false;
  }
  // The editor's windows, wired to the main window's commands.
  view.StartEditorWindows();
  if (EditorMainDialog* ed = view.Editor()) ed->onCommand = [this](int id) { OnCommand(id); };
  if (view.StartupCut("database")) return true;
  const std::string db = DatabasePath(*m_GameData);
  FILE_FAULT fault;
  const bool read = ReadDatabase(*m_GameData, db.c_str(), &view, &fault);
  if (!ReportStartupFaults(fault)) return false;
  if (view.StartupCut("saves")) return true;
  // What writes killed half-way left behind (temporary files, a save's picture that waited for
  // its save) is tidied before anything is read from the Save folder; nothing else is touched.
  TidyDataFolder(*m_GameData);
  if (view.StartupCut("world")) return true;
  if (view.m_SetGame.fullScreen == 1) view.DrawLoadingScreen(70);
  view.EditorDatabaseRead(db, read);
  view.EnterEditorWorld();
  if (view.StartupCut("loop")) return true;
  DebugLog("-- 初始化 ok --");
  m_GameData->framesPaused = 0;
  m_Active = 1;
  return true;
}

bool MainDialog::ReportStartupFaults(const FILE_FAULT& database) {
  GameView& view = *m_GameView;
  const bool editor = view.Editor() != nullptr;
  if (database.kind == FILE_FAULT::DAMAGED) {
    const std::string file = ShownPath(view.m_DataFolderShown, "Veltrane.dat");
    if (!editor) {
      // The game does not start on a database it could not read.
      view.ShowMessage("遊戲資料庫 " + file + " 已損壞,無法讀取。\n遊戲無法開始。請重新安裝遊戲的資料。" + DebugLogHint(),
                       MB_OK | MB_ICONERROR);
      return false;
    }
    view.ShowMessage("資料庫 " + file + " 已損壞,無法讀取。\n編輯器以預設的資料開啟。存檔時若選了這個檔案,會先問你是否取代它。" + DebugLogHint(),
                     MB_OK | MB_ICONWARNING);
  }
  if (CheckOptionFile(*m_GameData).kind == FILE_FAULT::DAMAGED) {
    view.m_OptionsUnreadable = true;
    const std::string file = ShownPath(view.m_DataFolderShown, "Veltrane.sys");
    view.ShowMessage("選項檔 " + file + " 已損壞,無法讀取,改用預設的選項。" +
                         std::string(editor ? "\n存檔時會先問你是否覆蓋它。" : ""),
                     MB_OK | MB_ICONWARNING);
  }
  return true;
}

void MainDialog::OnPaint() {
  if (!m_GameData || m_GameData->framesPaused != 0 || m_LoopEntered) return;
  m_LoopEntered = true;
  RunGameLoop();
}

void MainDialog::OnCommand(int id) {
  GAME_DATA* gd = m_GameData;
  auto tool = [this, gd](uint32_t code) {
    if (!gd) return;
    if (gd->inputMode == MODE_EVENT) {
      // The file tools wait for no event; the author is told, so a save refused is never taken
      // for one done.
      SetStatusText(1, kSelectionPart, " 事件進行中, 未執行 - 請先點完對話或選項, 結束事件");
      return;
    }
    gd->inputMode = MODE_TOOL;
    gd->inputCode = code;
  };
  switch (id) {
    case IDM_LOAD_DAT: tool(TOOL_LOAD_DAT); break;
    case IDM_SAVE_DAT: tool(TOOL_SAVE_DAT); break;
    case IDM_LOAD_SET: tool(TOOL_LOAD_SET); break;
    case IDM_SAVE_SET: tool(TOOL_SAVE_SET); break;
    case IDM_LOAD_SET2: tool(TOOL_LOAD_SET2); break;
    case IDM_SAVE_SET2: tool(TOOL_SAVE_SET2); break;
    case IDM_IMPORT: tool(TOOL_IMPORT); break;
    case IDM_TEST_PLAY: tool(TOOL_ATTRIB); break;
    case IDM_ABOUTBOX:
      if (EditorMainDialog* ed = m_GameView->Editor()) ed->ShowAbout();
      break;
    // Enter and Esc are the keys of the editor's fields, lists and dialogs: they never end the
    // program. It ends by "離開" or the window's close box, which ask before unsaved work goes.
    case IDM_QUIT: {
      EndStep("quit chosen");
      // The editor asks before unsaved work goes (the window's close box meanwhile is this
      // question's Cancel, see OnClose); its windows that are up close as cancelled first.
      CloseEditorPopups();
      const bool asking = m_AskingToClose;
      m_AskingToClose = true;
      const bool leave = m_GameView->EditorMayLeave();
      m_AskingToClose = asking;
      if (!leave) break;
      EndStep("leave answered");
      m_GameView->m_Engine.m_Run = 0;
      if (gd) gd->running = 0;
      if (m_Window && id == IDM_QUIT) PostMessageA(m_Window, WM_CLOSE, 0, 0);
      break;
    }
    default: break;
  }
}

void MainDialog::OnClose() {
  GAME_DATA* gd = m_GameData;
  // Start-up (and the way out after the loop): nothing to ask about yet.
  if (!gd || gd->running != 1) {
    RequestQuit();
    return;
  }
  if (m_GameView->Editor()) {
    // A dialog of the editor's is up: the close is its Cancel first, and then the close asks as it
    // always does (posted again, it comes once the dialog is gone). While the question of a close
    // (or of 離開) is up, or a dialog it opened, the close is that question's Cancel and no more.
    if (EditorDialogOpen()) {
      CancelEditorDialog();
      if (!m_AskingToClose && m_Window) PostMessageA(m_Window, WM_CLOSE, 0, 0);
      return;
    }
    if (m_AskingToClose) return;
    // The editor's windows that are up (the command editor, the import tool, a point dialog) close
    // as cancelled first: the question then stands alone, and its Cancel leaves none of them behind.
    CloseEditorPopups();
    m_AskingToClose = true;
    const bool leave = m_GameView->EditorMayLeave();
    m_AskingToClose = false;
    if (leave) RequestQuit();
    return;
  }
  m_GameView->m_LeaveAsked = true;
}

void MainDialog::SetStatusText(int kind, int part, const char* text) {
  // The editor's status bar; in the game (full-screen flag set) every text is dropped.
  if (EditorMainDialog* ed = m_GameView->Editor()) ed->SetStatusText(kind, part, text ? text : "");
}

void MainDialog::ShowSelectionStatus(int kind, int index) {
  if (EditorMainDialog* ed = m_GameView->Editor()) ed->ShowSelectionStatus(kind, index);
}

void MainDialog::DestroyWindow() {
  ClipCursor(nullptr);
  if (m_GameData) {
    SetCursor(m_GameData->savedCursor);
    m_GameData->gameCursor = nullptr;
  }
  if (m_GameView->m_CursorHidden) {
    ShowCursor(TRUE);
    m_GameView->m_CursorHidden = false;
  }
  m_GameView->m_Engine.m_Run = 0;
  if (m_GameData) m_GameData->running = 0;
  if (m_ShutDown) return;
  m_ShutDown = true;
  EndStep("main teardown");
  // The state is going: a request now waits (and goes unanswered).
  qv::SetStateAnswer(nullptr);
  qv::media::SetModalHooks({});
  SetEditorDialogPass(nullptr);
  m_GameView->m_PumpWaiting = nullptr;
  m_GameView->StopAviCapture();
  // The editor's windows read GAME_DATA and draw with the device: they go first.
  m_GameView->StopEditorWindows();
  EndStep("StopEditorWindows");
  // The game view's teardown still reads GAME_DATA, which goes last.
  m_GameView->DestroyWindow();
  EndStep("view destroyed");
  FreeGameData();
  EndStep("FreeGameData");
}

void MainDialog::FreeGameData() {
  if (!m_GameData) return;
  m_GameView->m_GameData = nullptr;
  ::FreeGameData(m_GameData);
  m_GameData = nullptr;
}
