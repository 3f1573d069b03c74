// The editor's requests to the 3-D view (MODE_EDIT), its file tools (MODE_TOOL) and the database
// file dialogs.
#include <cerrno>
#include <cstdio>
#include <string>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/db_images.h"
#include "data/debug_log.h"
#include "data/party.h"
#include "editor/box_names.h"
#include "editor/editor_hosts.h"
#include "input/dik.h"
#include "mfc/afxdlgs.h"
#include "mfc/afxdraw.h"
#include "runtime/file_faults.h"
#include "runtime/game_view.h"
#include "runtime/main_dialog.h"
#include "runtime/world_common.h"
#include "win32/paths.h"
#include "win32/display_loss.h"
#include "win32/text.h"
#include "win32/window.h"

using world::V;
using world::W;

namespace {

const char kDatFilter[] = "DAT File(*.dat)|*.dat|所有檔案(*.*)|*.*||";
// What the status bar tells the author while editing and while the game plays in the view (the
// test-play set-up of 試玩 only chooses the party and its things; play starts with 遊戲模式).
const char kEditingHint[] = " 編輯中 - 勾選「遊戲模式」在畫面中試玩";
const char kModifiedText[] = " 已修改,尚未存檔";
const char kPlayingHint[] = " 遊戲模式 - 遊玩不會存檔; 取消勾選「遊戲模式」回到編輯";
const char kSetFilter[] = "SET File(*.set)|*.set|所有檔案(*.*)|*.*||";
const char kSet2Filter[] = "SET File(*.set2)|*.set2|所有檔案(*.*)|*.*||";

void RebuildParty(GAME_DATA& gd) {
  static const int kPairs[9][2] = {{0, 1}, {4, 2}, {5, 3}, {1, 5}, {8, 6}, {2, 9}, {3, 11}, {6, 12}, {7, 14}};
  for (const auto& p : kPairs) CopyCharacterToParty(gd, p[0], p[1]);
  gd.partyIds[0] = 1;
}

// Editor requests that write the current scene's records: the point picks and drags, the camera
// pair from the view, the view tools, the fog from the view distance, the stored cameras and the
// height fit.
bool IsAuthorEditRequest(uint32_t code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 16:
    case 10: case 11: case 12: case 13: case 14: case 15:
    case 110: case 160: case 180: return true;
    default: return false;
  }
}

// The eye (2n) or the look-at (2n + 1) of camera pair n of a camera BOX.
VEC3* CameraPoint(EVENT_BOX& box, int pair, bool lookAt) { return BoxPoint(box, pair * 2 + (lookAt ? 1 : 0)); }

}  // namespace

void GameView::EditorWindowsDeleter::operator()(EditorMainDialog* p) const {
  RemoveEditorDrawing();
  delete p;
}

bool GameView::OpenDatabase(int) {
  if (!m_GameData) return false;
  // Another database replaces the author's work: unsaved work is saved or left first.
  if (!EditorMayLeave()) return false;
  std::string path = m_EditorFile;
  if (!Modal().OpenFile("", kDatFilter, &path)) return false;
  FILE_FAULT fault;
  // A file that is not there is not read at all (the reader would still reset the selections).
  bool read = false;
  if (qv::FileExists(path)) read = ReadDatabase(*m_GameData, path.c_str(), this, &fault);
  else fault.kind = FILE_FAULT::MISSING;
  EditorDatabaseRead(path, read);
  if (!read) {
    ShowMessage("資料庫 " + path + (fault.kind == FILE_FAULT::MISSING ? " 找不到" : " 已損壞,無法讀取") +
                    "。\n編輯中的資料沒有改變。" + DebugLogHint(),
                MB_OK | MB_ICONERROR);
  }
  return read;
}

void GameView::EditorDatabaseRead() {
  if (!m_GameData) return;
  EditorDatabaseRead(DatabasePath(*m_GameData), true);
}

void GameView::EditorDatabaseRead(const std::string& path, bool read) {
  if (!m_Editor || !m_GameData) return;
  // The scene list was filled before the tables held any names.
  m_Editor->m_GameView.m_SceneList.Fill(kSceneCount);
  if (!read && m_Editor->authored.Adopted()) return;  // nothing changed
  // The author's copy is the file's own bytes (fields the reader resets included); without a
  // readable file, what the tables hold.
  std::vector<uint8_t> bytes;
  AuthoredDatabase& a = m_Editor->authored;
  const bool exists = qv::ReadWholeFile(path, &bytes);
  if (read && exists && a.Adopt(bytes.data(), bytes.size())) {
    m_EditorFile = path;
    // The file as read: a save looks whether it is still the same.
    m_EditorFileStamp = StampWithBytes(path, bytes.data(), bytes.size());
  } else {
    a.AdoptLive(*m_GameData);
    // A database not made yet is saved where it will be read (a file made there meanwhile is not
    // written over unasked); an unreadable one is not overwritten unasked.
    if (!exists) {
      m_EditorFile = path;
      m_EditorFileStamp = FILE_STAMP{};
      m_EditorFileStamp.taken = true;
    }
  }
  m_EditorSavedShown = false;
  m_EditorSavedText.clear();
  ShowEditorFileState();
}

bool GameView::SaveDatabaseAs(int) {
  if (!m_GameData) return false;
  // Saving the file that was read goes ahead; any other file there is replaced only when the
  // author says so (the file of a damaged database was not read: m_EditorFile is empty then).
  std::string path = m_EditorFile;
  if (!ChooseSavePath("", kDatFilter, &path, m_EditorFile)) return false;
  if (!m_Editor) return WriteDatabase(*m_GameData, path.c_str());
  return SaveEditorDatabase(path);
}

bool GameView::SaveEditorDatabase(const std::string& path) {
  if (!m_GameData || !m_Editor) return false;
  // A number being typed ends as leaving its field ends it: a text the field does not take gives
  // way to the value its record kept, which is what is saved.
  LeaveNumberEntry();
  AuthoredDatabase& a = m_Editor->authored;
  if (!a.Adopted()) a.AdoptLive(*m_GameData);
  const std::vector<uint8_t> image = a.Image();
  // The file the editor has open, changed, replaced or removed by another program since the
  // editor read or last wrote it, is written over only when the author says so; otherwise
  // nothing is written and the work stays as it is, unsaved. The file is looked at again right
  // before the new one takes its place: one that changed since it was looked at (another
  // editor's save landing meanwhile) is asked about again.
  bool ok = false;
  int error = 0;
  for (;;) {
    FILE_STAMP expected;
    if (!MayWriteOverEditorFile(path, &expected)) {
      m_Editor->SetStatusText(1, kSelectionPart, " 未存檔: " + path + " 在讀取後已有改變, 檔案和編輯中的資料都沒有改變");
      m_EditorSavedShown = false;
      return false;
    }
    bool changed = false;
    errno = 0;
    ok = WriteDataFileIf(path, image.data(), image.size(), [&] {
      changed = expected.taken && !SameFile(StampFile(path), expected);
      return !changed;
    });
    error = errno;
    if (!changed) break;
  }
  // The options are saved with the database and only with it; an option file that could not be
  // read is not written over unasked.
  bool optionsOk = true;
  int optionsError = 0;
  if (ok && (!m_OptionsUnreadable ||
             Modal().YesNo("選項檔 " + OptionPath(*m_GameData) + " 開啟時無法讀取。\n要以目前的選項覆蓋它嗎?",
                           "Veltrane編輯器", ModalService::kEnterNo))) {
    errno = 0;
    optionsOk = WriteOptions(*m_GameData);
    optionsError = errno;
    if (optionsOk) m_OptionsUnreadable = false;
  }
  std::string text;
  std::vector<BOX_USER> broken;
  if (ok) {
    a.MarkSaved(image);
    m_EditorFile = path;
    // The file as written is the one the next save compares with.
    m_EditorFileStamp = StampWithBytes(path, image.data(), image.size());
    broken = CommandsNamingGoneBoxes(image.data(), image.size());
    text = " 已存檔: " + path;
    if (!broken.empty()) text += " (" + std::to_string(broken.size()) + " 個指令指向已刪除或空的BOX)";
    if (!optionsOk) text += "; 選項檔沒有寫入: " + WriteErrorText(optionsError);
  } else {
    DebugLog("Database file not written: " + path);
    text = " 存檔失敗: " + path + " 沒有寫入 (" + WriteErrorText(error) + "), 原有的檔案沒有改變";
  }
  m_Editor->SetStatusText(1, kSelectionPart, text);
  m_EditorSavedShown = ok;
  m_EditorSavedText = ok ? text : std::string();
  ShowEditorFileState();
  if (!ok) SetFileNotWritten(path, error);
  if (!optionsOk) {
    ShowMessage("資料庫已存入 " + path + ", 但選項檔 " + OptionPath(*m_GameData) + " 沒有寫入。\n原因:" +
                    WriteErrorText(optionsError) + "。\n原有的選項檔沒有改變。",
                MB_OK | MB_ICONERROR, "Veltrane編輯器");
  }
  // Commands left naming a BOX that is gone are saved as they stand; the author is told where they are.
  if (!broken.empty()) {
    char count[96];
    std::snprintf(count, sizeof count, "已存檔。有 %zu 個指令指向已刪除或空的事件BOX (或不存在的鏡頭):\n", broken.size());
    ShowMessage(count + BoxUsersText(broken) + "這些指令在所屬BOX的指令清單中標為失效。", MB_OK | MB_ICONWARNING,
                "Veltrane編輯器");
  }
  return ok;
}

bool GameView::MayWriteOverEditorFile(const std::string& path, FILE_STAMP* expected) {
  *expected = FILE_STAMP{};
  if (!m_EditorFileStamp.taken || m_EditorFile.empty() || !SamePath(path, m_EditorFile)) return true;
  const FILE_STAMP now = StampFile(path);
  // What the save may replace: the file as it is now, as read or last written or as the author
  // agreed to write over it.
  *expected = now;
  if (SameFile(now, m_EditorFileStamp)) return true;
  std::string question = "資料庫 " + path;
  if (!m_EditorFileStamp.exists) {
    question += " 在編輯器開啟時還沒有, 現在已有這個檔案 (可能是另一個編輯器存的)。\n要用編輯中的資料取代它嗎? 檔案裡的資料會不見。";
  } else if (!now.exists) {
    question += " 在編輯器讀取 (或上次存檔) 之後已被移走或刪除。\n要把編輯中的資料存到這個位置嗎?";
  } else {
    question += " 在編輯器讀取 (或上次存檔) 之後已被其他程式改過 (可能是另一個編輯器存了檔)。\n"
                "要用編輯中的資料取代它嗎? 那些修改會不見。";
  }
  question += "\n選「否」不存檔: 檔案和編輯中的資料都保持原樣。";
  // Enter does not write over a file that is there.
  return Modal().YesNo(question, "Veltrane編輯器", now.exists ? ModalService::kEnterNo : ModalService::kEnterYes);
}

void GameView::CancelCommandEditor() {
  if (!m_Editor) return;
  EventPage& editor = m_Editor->m_GameView.m_BoxList.Page().Events();
  if (editor.IsWindowVisible()) editor.UserClose();
}

void GameView::SetFileNotRead(const std::string& path) {
  ShowMessage("檔案 " + path + " 無法讀取(找不到或已損壞)。\n編輯中的資料沒有改變。" + DebugLogHint(), MB_OK | MB_ICONERROR,
              "Veltrane編輯器");
}

void GameView::SetFileNotWritten(const std::string& path, int error) {
  ShowMessage("存檔失敗:沒有寫入 " + path + "。\n原因:" + WriteErrorText(error) + "。\n原有的檔案沒有改變。",
              MB_OK | MB_ICONERROR, "Veltrane編輯器");
}

void GameView::ShowEditorFileState() {
  if (!m_Editor || !m_GameData) return;
  AuthoredDatabase& a = m_Editor->authored;
  if (a.Revision() == m_EditorStateRevision && !m_EditorTitle.empty()) return;
  m_EditorStateRevision = a.Revision();
  // The author's records may have changed: the test panel lists the scene's camera BOXes as they
  // now stand.
  m_Editor->m_GameView.m_TestPanel.FollowCameraBoxes();
  const bool dirty = a.Dirty();
  // Said on stderr if the display goes now.
  qv::SetUnsavedWork(dirty);
  std::string title = "VTRPG";
  if (!m_EditorFile.empty()) {
    const size_t slash = m_EditorFile.find_last_of("/\\");
    title += " - " + (slash == std::string::npos ? m_EditorFile : m_EditorFile.substr(slash + 1));
  }
  if (dirty) title += " *";
  if (title != m_EditorTitle) {
    m_EditorTitle = title;
    // The window's text is the system's code page.
    if (m_Window) SetWindowTextA(m_Window, qv::Utf8ToBig5(title).c_str());
  }
  if (dirty && m_EditorSavedShown) {
    m_EditorSavedShown = false;
    m_Editor->SetStatusText(1, kSelectionPart, kModifiedText);
  } else if (!dirty && !m_EditorSavedText.empty() && m_Editor->StatusBar().GetText(kSelectionPart) == kModifiedText) {
    // The change went again (取消 in the command editor): the data is what the save wrote.
    m_Editor->SetStatusText(1, kSelectionPart, m_EditorSavedText);
    m_EditorSavedShown = true;
  }
}

bool GameView::EditorMayLeave() {
  if (!m_Editor || !m_GameData || !m_Editor->authored.Dirty()) return true;
  switch (Modal().SaveChanges("資料已修改,尚未存檔。要先存檔嗎?", "Veltrane編輯器")) {
    case ModalService::kSave: {
      std::string path = m_EditorFile;
      if (path.empty() && !ChooseSavePath("", kDatFilter, &path)) return false;
      return SaveEditorDatabase(path);
    }
    case ModalService::kDiscard: return true;
    default: return false;
  }
}

void GameView::RestoreAuthoredData() {
  if (!m_Editor || !m_GameData || !m_Editor->authored.Adopted()) return;
  AuthoredDatabase& a = m_Editor->authored;
  const std::vector<uint8_t> image = a.Image();
  std::string error;
  if (!ApplyDatabaseImage(*m_GameData, image.data(), image.size(), this, &error)) {
    DebugLog("The author's database could not be restored: " + error);
    return;
  }
  // Putting the tables back is no edit of the author's.
  a.Rebase(*m_GameData);
  // The lists and pages show the tables as they now stand, the current records chosen as before.
  GameViewDialog& v = m_Editor->m_GameView;
  if (v.m_SceneList.RowCount() > 0) {
    v.m_SceneList.Fill(kSceneCount);
    v.m_SceneList.SelectRow(m_GameData->curScene());
  }
  if (v.m_BoxList.RowCount() > 0) {
    v.m_BoxList.Fill(kBoxesPerScene);
    v.m_BoxList.SelectRow(m_GameData->curBox());
    v.m_BoxList.Page().FillCommandList(kCommandsPerBox);
  }
}

bool GameView::ReadDatabaseForNewGame() {
  if (!m_GameData) return false;
  FILE_FAULT fault;
  if (m_Editor && m_Editor->authored.Adopted()) {
    // The editor's game starts from the author's work, saved or not.
    const std::vector<uint8_t> image = m_Editor->authored.Image();
    const bool read = ReadDatabaseFrom(*m_GameData, image, "the editor's database", this, &fault);
    m_Editor->authored.Rebase(*m_GameData);
    if (!read) {
      ShowMessage("編輯中的資料無法讀成遊戲的資料庫,新的旅程從目前的資料開始。" + DebugLogHint(), MB_OK | MB_ICONWARNING,
                  "Veltrane編輯器");
    }
    return read;
  }
  const std::string db = DatabasePath(*m_GameData);
  if (ReadDatabase(*m_GameData, db.c_str(), this, &fault)) return true;
  // The game's folder was checked at start-up: a database gone or damaged since stops the new
  // game (told at the end of the frame, back to the title). A folder nobody checked (the tests')
  // plays on with the tables as they are.
  if (!m_DataChecked) return true;
  NoteFileFault("Veltrane.dat", fault.kind == FILE_FAULT::DAMAGED, true);
  return false;
}

void GameView::EnterEditorWorld() {
  if (!m_Editor || !m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  // The current scene when its model is there, else the first scene that has one.
  auto hasModel = [this](int s) {
    char file[32];
    world::SceneFileName(file, s);
    return qv::FileExists(m_DataFolder + file);
  };
  int scene = hasModel(gd.curScene()) ? gd.curScene() : -1;
  for (int s = 0; s < kSceneCount && scene < 0; ++s)
    if (hasModel(s)) scene = s;
  if (scene < 0) scene = gd.curScene() >= 0 && gd.curScene() < kSceneCount ? gd.curScene() : 0;
  // Editing, not playing: no event starts until the author asks for play.
  gd.playFlag = 0;
  BeginWorldSession();
  RebuildParty(gd);
  ReleaseUiTextures();
  if (m_TitlePath) {
    m_Engine.ReleaseSceneVB(m_TitlePath);
    m_Engine.Close(m_TitlePath);
  }
  gd.triggerLock = 0;
  SwitchScene(scene, -1, 0, 1);
  m_Editor->m_GameView.m_TestPanel.SyncChecks();
  m_Editor->SetStatusText(1, kSelectionPart, kEditingHint);
}

void GameView::RunEditorTool() {
  GAME_DATA& gd = *m_GameData;
  // A tool's dialog is up, the loop going on behind it: its request, still in the mailbox, is not
  // carried out a second time meanwhile.
  static bool toolRunning = false;
  if (toolRunning) return;
  struct Running {
    Running() { toolRunning = true; }
    ~Running() { toolRunning = false; }
  } running;
  std::string path;
  switch (gd.inputCode) {
    case TOOL_SAVE_DAT:
      SaveDatabaseAs(0);
      ResetInteraction();
      break;
    case TOOL_LOAD_DAT: {
      // As before leaving: the command editor's work is cancelled before the author is asked
      // about unsaved work, and nothing of it is put back over another database.
      CancelCommandEditor();
      // A 讀檔 cancelled, or of a file that does not read, changes nothing: the scene and the
      // selections stay as they were.
      if (OpenDatabase(0)) {
        RebuildParty(gd);
        gd.triggerLock = 0;
        SwitchScene(gd.curScene(), 0, 0, 0);
        // The pages showed the records of the data before (the reader put the selections back).
        if (m_Editor) m_Editor->ShowTablesAgain();
      }
      ResetInteraction();
      break;
    }
    case TOOL_SAVE_SET:
      if (ChooseSavePath("", kSetFilter, &path)) {
        errno = 0;
        if (!WriteAttribSet(gd, path.c_str())) SetFileNotWritten(path, errno);
      }
      ResetInteraction();
      break;
    case TOOL_LOAD_SET:
      if (Modal().OpenFile("", kSetFilter, &path)) {
        if (ReadAttribSet(gd, path.c_str())) {
          RebuildParty(gd);
          // The set replaces those tables: the author's copy takes them whole.
          if (m_Editor) {
            m_Editor->authored.AdoptTableSlice(gd, kCharOffset, kAttribSetSize);
            m_Editor->ShowTablesAgain();
          }
        } else {
          SetFileNotRead(path);
        }
      }
      ResetInteraction();
      break;
    case TOOL_SAVE_SET2:
      if (ChooseSavePath("", kSet2Filter, &path)) {
        errno = 0;
        if (!WriteStorySet(gd, path.c_str())) SetFileNotWritten(path, errno);
      }
      ResetInteraction();
      break;
    case TOOL_LOAD_SET2:
      if (Modal().OpenFile("", kSet2Filter, &path)) {
        if (!ReadStorySet(gd, path.c_str())) {
          SetFileNotRead(path);
        } else if (m_Editor) {
          m_Editor->authored.AdoptTableSlice(gd, 0, kStorySetSize);
          m_Editor->ShowTablesAgain();
        }
      }
      ResetInteraction();
      break;
    // The tools stand over the 3-D view: its tab comes up first, whichever tab the menu was chosen on.
    case TOOL_IMPORT:
      ResetInteraction();
      if (m_Editor) {
        m_Editor->ShowViewTab();
        m_Editor->m_GameView.ShowDatabaseDialog();
      }
      break;
    case TOOL_ATTRIB:
      ResetInteraction();
      if (m_Editor) {
        m_Editor->ShowViewTab();
        m_Editor->m_GameView.ShowGameAttribDialog();
      }
      break;
    default: break;
  }
}

void GameView::RunEditRequest() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  QUORVEX& e = m_Engine;
  if (m_SetGame.fullScreen == 1 || gd.cinematicCounter != 0 || gd.battle.battleState != 0 || gd.screen == 1) return;
  const uint32_t code = gd.inputCode;
  if (code < 1 || code > 180) return;
  // The requests that edit the scene's records are the author's work; choosing a scene, the
  // render switches and the camera rail ride are not. The picking requests stay posted until the
  // editor replaces them and write only on a frame with a button down.
  const bool picking = code == 1 || code == 2 || code == 3 || code == 6 || code == 16;
  // The fog the settings screen asks for in play follows a view distance play chose.
  const bool playFog = code == 110 && m_PlayFogRequest;
  m_PlayFogRequest = false;
  const bool mayWrite =
      IsAuthorEditRequest(code) && !playFog && (!picking || (gd.inputFlags & 0x100) || m_RightDown);
  struct EditScope {
    AuthoredDatabase* a;
    const GAME_DATA& gd;
    ~EditScope() {
      if (a) a->End(gd);
    }
  } scope{mayWrite && m_Editor ? &m_Editor->authored : nullptr, gd};
  if (scope.a) scope.a->Begin(gd, AuthoredDatabase::kScene);
  auto resetUnlessEvent = [&] {
    if (gd.inputMode != MODE_EVENT) ResetInteraction();
  };
  EVENT_BOX* box = BoxAt(gd, gd.curScene(), gd.curBox());
  const int arg = static_cast<int>(gd.inputArg);
  switch (code) {
    case 1: case 2: case 3: case 6: case 7: case 16: {
      // The point the request edits (7 and 16 place nothing on a click).
      VEC3* point = nullptr;
      EVENT_CMD* move = nullptr;
      if (box) {
        if (code == 1) point = BoxPoint(*box, arg);
        else if (code == 2 || code == 3) point = CameraPoint(*box, arg, code == 3);
        else if (code == 6) {
          move = CommandAt(gd, gd.curScene(), gd.curBox(), gd.curCommand());
          if (move && move->code != CMD_MOVE) move = nullptr;
          // The points are the command editor's work: its 取消 puts the command back.
          EventPage* editor = m_Editor ? &m_Editor->m_GameView.m_BoxList.Page().Events() : nullptr;
          if (move && editor && editor->IsWindowVisible()) editor->KeepCommands(gd.curScene(), gd.curBox());
        } else if (code == 16) point = BoxPoint(*box, 0);
      }
      const int mx = m_CursorPos.x, my = m_CursorPos.y;
      if ((gd.inputFlags & 0x100) && mx > 0 && mx < m_SetGame.width && my >= 1 && my < m_SetGame.height && m_Scene &&
          e.m_CollisionChild != -1) {
        e.InitPick(mx, my);
        if (e.PickPos(m_Scene, e.m_CollisionChild)) {
          if (code == 6 && move && arg >= 0 && arg < 5) {
            SetCmdVec3(*move, cmdblk::kMovePoints + arg * 12, W(e.m_PickPos));
            int used = 0;
            for (int i = 0; i < 5; ++i) {
              const VEC3 p = CmdVec3(*move, cmdblk::kMovePoints + i * 12);
              if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f) ++used;
            }
            SetCmdU8(*move, cmdblk::kMoveCount, static_cast<uint8_t>(used));
          } else if (point && code != 16) {
            *point = W(e.m_PickPos);
            NotifyBoxPage(BOX_PAGE_POINTS);
          }
        }
        m_LeftDownPos = m_CursorPos;
      } else if (m_RightDown) {
        const float dx = float(m_CursorPos.x - m_RightDownPos.x), dy = float(m_CursorPos.y - m_RightDownPos.y);
        m_RightDownPos = m_CursorPos;
        auto shift = [&](VEC3& p) { p = W(e.ShiftObj(e.ShiftObj(V(p), 0, dx * 0.02f), 1, dy * -0.02f)); };
        if (gd.testSwitchA) {
          // Every used BOX of the scene moves: centre, path points and its move commands' points.
          SCENE_DATA* scene = SceneAt(gd, gd.curScene());
          for (int b = 0; scene && scene->boxes && b < kBoxesPerScene; ++b) {
            EVENT_BOX& x = scene->boxes[b];
            if (x.boxType == 0) continue;
            shift(x.centre);
            for (int i = 0; i < x.pointStorage; ++i) shift(x.points[i]);
            for (int c = 0; x.commands && c < kCommandsPerBox; ++c) {
              if (x.commands[c].code != CMD_MOVE) continue;
              for (int i = 0; i < CmdMovePointCount(x.commands[c]); ++i) {
                VEC3 p = CmdVec3(x.commands[c], cmdblk::kMovePoints + i * 12);
                shift(p);
                SetCmdVec3(x.commands[c], cmdblk::kMovePoints + i * 12, p);
              }
            }
          }
        } else if (code == 6 && move && arg >= 0 && arg < 5) {
          VEC3 p = CmdVec3(*move, cmdblk::kMovePoints + arg * 12);
          shift(p);
          SetCmdVec3(*move, cmdblk::kMovePoints + arg * 12, p);
        } else if (point) {
          shift(*point);
          NotifyBoxPage(BOX_PAGE_POINTS);
        }
      }
      break;  // picking requests stay posted until the editor replaces them
    }
    case 4:
      if (box && box->boxType == 7) {
        if (VEC3* eye = CameraPoint(*box, 0, false)) *eye = W(e.m_CameraEye);
        if (VEC3* at = CameraPoint(*box, 0, true)) *at = W(e.m_CameraAt);
      }
      gd.inputMode = 0;
      gd.inputCode = 0;
      break;
    case 5: {
      const float dx = float(m_CursorPos.x - m_RightDownPos.x), dy = float(m_CursorPos.y - m_RightDownPos.y);
      if (box) {
        for (bool lookAt : {false, true}) {
          if (VEC3* p = CameraPoint(*box, 0, lookAt)) *p = W(e.ShiftObj(e.ShiftObj(V(*p), 0, dx * 0.005f), 1, dy * -0.005f));
        }
      }
      m_RightDownPos = m_CursorPos;
      if (!m_RightDown) {
        gd.inputMode = 0;
        gd.inputCode = 0;
      }
      break;
    }
    case 10: case 11: case 12: case 13: case 14: case 15:
      // The view tools' BOX edits (they keep or reset the request by their own rules).
      RunViewToolRequest();
      break;
    case 30:
      // The author's choice of scene always switches: the lock that keeps a scene just entered
      // from switching again at once is for the game's own exits.
      gd.triggerLock = 0;
      SwitchScene(arg, gd.inputArg2, 0, 0);
      m_EditorDragA = 0;
      m_EditorDragB = 0;
      gd.inputFlags = 0;
      resetUnlessEvent();
      break;
    case 100:
      if (arg >= 0 && arg <= 2) e.SetZBuffer(arg);
      resetUnlessEvent();
      break;
    case 110: {
      SCENE_DATA* scene = SceneAt(gd, gd.curScene());
      if (arg == 0) {
        e.m_FogMode = 1;
      } else if (arg == 1) {
        e.m_FogMode = 0;
        if (scene) {
          scene->fogStart = scene->viewDistance * 0.5f + 10.0f * e.m_CameraZoom;
          scene->fogEnd = scene->viewDistance + 100.0f + 10.0f * e.m_CameraZoom;
          e.m_FogColor = scene->fogColour;
          e.m_FogStart = scene->fogStart;
          e.m_FogEnd = scene->fogEnd;
          e.m_ViewRange = scene->viewDistance;
          // The scene page shows the distances now held, and the status bar says they changed.
          if (m_Editor) {
            const std::string said = m_Editor->m_GameView.m_SceneList.Page().ShowRecomputedFog(gd.curScene());
            if (!said.empty()) m_Editor->SetStatusText(1, kSelectionPart, said);
          }
        }
      }
      resetUnlessEvent();
      break;
    }
    case 120:
      if (e.IsDot3()) e.m_Dot3 = arg;
      resetUnlessEvent();
      break;
    case 130:
      e.SetFill(arg == 1 ? 2 : 3);
      resetUnlessEvent();
      break;
    case 140:
      e.SetEnv(arg == 1);
      resetUnlessEvent();
      break;
    case 150:
      if (arg == 1) {
        if (m_Editor) m_Editor->m_GameView.m_TestPanel.FillCameraCombo();
        resetUnlessEvent();
      } else if (arg == 2) {
        if (gd.inputArg2 > 0) {
          if (gd.quakePhase) {
            if (gd.tickFlags[0]) gd.quakePhase = gd.quakePhase == 1 ? 2 : 1;
            if (gd.quakePhase == 1) e.QuakeCamera();
          } else {
            // Entry n of the panel's camera list (0 being "無") is the n-th camera BOX, which the
            // rail counts from 0.
            ApplyCameraRail(int(gd.inputArg2) - 1);
          }
          e.UpdateCamera();
        } else {
          resetUnlessEvent();
        }
      } else {
        resetUnlessEvent();
      }
      break;
    case 160: {
      SCENE_DATA* scene = SceneAt(gd, gd.curScene());
      if (arg == 0 && scene) {
        for (int i = 0; i < 3; ++i) scene->entryAngles[i] = e.m_CameraAngle[i];
        scene->entryLookAt = W(e.m_CameraAt);
        scene->entryZoom = e.m_CameraZoom;
      } else if (arg == 1 && box) {
        for (int i = 0; i < 3; ++i) box->arrivalAngles[i] = e.m_CameraAngle[i];
        box->arrivalZoom = e.m_CameraZoom;
      }
      resetUnlessEvent();
      break;
    }
    case 170:
      if (m_Editor) m_Editor->m_GameView.m_TestPanel.DescribeEventCommand();
      resetUnlessEvent();
      break;
    case 180:
      if (box && box->boxType == 1) {
        // The height of the model the BOX shows (its NPC slot in this scene).
        SCENE_DATA* scene = SceneAt(gd, gd.curScene());
        const int slot = scene && box->target < kModelIds ? scene->npcSlotOfModel[box->target] : -1;
        QUORVEXANI_V20* npc = slot >= 0 && slot < kNpcSlots ? m_NpcSlot[slot] : nullptr;
        if (world::ModelLoaded(npc) && world::SlotModelId(*npc) == box->target) {
          box->size.y = npc->model->boxMax.y - npc->model->boxMin.y;
        }
        box->editAxis = 2;
        NotifyBoxPage(BOX_PAGE_POSITION);
      }
      resetUnlessEvent();
      break;
    default: resetUnlessEvent(); break;
  }
}

void GameView::PlaceEditorView() {
  m_ViewRect = EditorViewRect(kEditorWidth, kEditorHeight);
  m_SetGame.width = m_ViewRect.right - m_ViewRect.left;
  m_SetGame.height = m_ViewRect.bottom - m_ViewRect.top;
}

void GameView::StartEditorWindows() {
  if (m_SetGame.fullScreen == 1 || !m_GameData || m_Editor) return;
  m_Editor.reset(new EditorMainDialog());
  m_Editor->Start(kEditorWidth, kEditorHeight, m_GameData, &m_ViewMode, nullptr);
  // The view tools tell the BOX page and list about their edits.
  m_BoxPageContext = m_Editor.get();
  m_BoxPageHook = [](void* context, int what, int row) {
    BoxList& list = static_cast<EditorMainDialog*>(context)->m_GameView.m_BoxList;
    if (what == BOX_PAGE_SELECT) {
      list.SelectRow(row);
      list.RelabelCurrent();
    }
    if (!list.Page().IsWindow()) return;
    if (what == BOX_PAGE_POINTS) {
      // The point dialogs show the points a pick or a drag moved.
      list.Page().WalkSet().ShowChosenPoints();
      list.Page().CameraSet().ShowChosenPoints();
    } else if (what == BOX_PAGE_POSITION) {
      list.Page().RefreshPosition();
    } else {
      list.Page().Refresh();
    }
  };
  // What the editor's windows change is the author's work.
  SetMessageScopeHook(
      [](void* context, bool begin) {
        GameView* v = static_cast<GameView*>(context);
        if (!v->m_Editor || !v->m_GameData) return;
        if (begin) {
          // What an editor window posts is the author's.
          v->m_PlayFogRequest = false;
          v->m_Editor->authored.Begin(*v->m_GameData);
        } else {
          v->m_Editor->authored.End(*v->m_GameData);
          v->ShowEditorFileState();
        }
      },
      this);
  m_Editor->m_GameView.m_Database.beforeImport = [this] {
    // The command editor does not put old commands back over imported ones.
    CancelCommandEditor();
    if (m_Editor && m_GameData) m_Editor->authored.WidenToEveryScene(*m_GameData);
  };
  // The command editor's 取消 may put back commands of a scene that is no longer the current one.
  m_Editor->m_GameView.m_BoxList.Page().Events().beforeOtherScenes = [this] {
    if (m_Editor && m_GameData) m_Editor->authored.WidenToEveryScene(*m_GameData);
  };
  // A file the import tool refused is told as the editor's other files are, once the frame
  // without the tool is on screen.
  m_Editor->m_GameView.m_Database.onRefused = [this](const std::string& text) {
    m_EditorMessage = text;
    m_EditorMessageFrame = EditorFramesDrawn();
  };
  // Play ends where it stands: an event running in the view ends with it, its talk closed, and the
  // tables are the author's again. The status bar says which it is and how to change.
  m_Editor->m_GameView.m_TestPanel.onPlayChanged = [this](bool playing) {
    if (!playing && m_GameData && m_GameData->inputMode == MODE_EVENT) {
      EndEvent();
      m_GameData->talkKind = 0;
      m_GameData->choiceKind = 0;
    }
    if (!playing) RestoreAuthoredData();
    if (m_Editor) m_Editor->SetStatusText(1, kSelectionPart, playing ? kPlayingHint : kEditingHint);
  };
  if (m_Window) InstallEditorDrawing(m_Window, m_Editor.get(), &m_Editor->Menu(), IDC_VIEW);
}

bool GameView::EditorViewHasMouse(const MSG& msg) const {
  if (!m_Editor) return false;
  switch (msg.message) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MOUSEWHEEL: break;
    default: return false;
  }
  // The drawn editor knows what lies over the view (its dialogs, menus, drop-down lists): a click
  // belongs to the topmost window under the pointer only.
  if (EditorDrawingInstalled())
    return EditorViewOwnsMouse(msg.message, msg.wParam, msg.lParam, msg.time ? msg.time : GetTickCount());
  const int x = static_cast<int16_t>(LOWORD(msg.lParam)), y = static_cast<int16_t>(HIWORD(msg.lParam));
  return x >= m_ViewRect.left && x < m_ViewRect.right && y >= m_ViewRect.top && y < m_ViewRect.bottom;
}

bool GameView::EditorKeepsInput(const MSG& msg) const {
  if (!m_Editor || !EditorDrawingInstalled()) return false;
  switch (msg.message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
      return !EditorViewHasMouse(msg);
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return true;
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: return EditorTakesKeyboard();
    default: return false;
  }
}

bool GameView::EditorTakesKeyboard() const {
  // A text field's typing, the keys of a modal dialog and the Esc that closes a pop-up dialog or a
  // drop-down list are not the game's keys (the loop reads the keys before the key's message
  // reaches the editor's windows).
  if (!m_Editor) return false;
  if (EditorTextInputActive() || EditorHoldsKeys()) return true;
  BYTE keys[256];
  qv::MessageKeyboardState(keys);
  // Esc and Enter that cancel and confirm a pop-up, and the keys the control with the focus moves
  // with (a drop-down list box's arrows, a list's page keys).
  static const int kKeys[][2] = {{DIK_ESCAPE, VK_ESCAPE}, {DIK_RETURN, VK_RETURN}, {DIK_UP, VK_UP}, {DIK_DOWN, VK_DOWN},
                                 {DIK_LEFT, VK_LEFT},     {DIK_RIGHT, VK_RIGHT}, {DIK_PRIOR, VK_PRIOR},
                                 {DIK_NEXT, VK_NEXT},     {DIK_HOME, VK_HOME}, {DIK_END, VK_END}};
  for (const auto& k : kKeys)
    if (keys[k[0]] != 0 && EditorTakesKey(k[1])) return true;
  return false;
}

bool GameView::EditorToolShown() const {
  return m_Editor &&
         (m_Editor->m_GameView.m_Database.IsWindowVisible() || m_Editor->m_GameView.m_GameAttrib.IsWindowVisible());
}

SIZE GameView::EditorWindowSize() const {
  if (m_SetGame.fullScreen == 1) return SIZE{0, 0};
  return SIZE{kEditorWidth, kEditorHeight};
}

void GameView::ReadEditorModifiers() {
  if (!m_Editor || !m_GameData) return;
  uint32_t bits = 0;
  if (m_Input->KeyHeld(VK_MENU)) bits |= 1;
  if (m_Input->KeyHeld(VK_CONTROL)) bits |= 2;
  if (m_Input->KeyHeld(VK_SHIFT)) bits |= 4;
  m_GameData->inputFlags = (m_GameData->inputFlags & ~7u) | bits;
}

void GameView::ShowFrameStatistics() {
  if (!m_Editor) return;
  // The edit requests the frame carried out may have changed the author's work.
  ShowEditorFileState();
  char buf[96];
  std::snprintf(buf, sizeof buf, " FPS: %.1f", double(m_Fps));
  m_Editor->SetStatusText(1, 2, buf);
  std::snprintf(buf, sizeof buf, " 面數: %d", m_Engine.m_FaceCount);
  m_Editor->SetStatusText(1, 3, buf);
  std::snprintf(buf, sizeof buf, " 貼圖: %d 張 - %.2f MB", m_Engine.m_TextureCount,
                double(m_Engine.m_TextureBytes) * 9.5368887e-7);
  m_Editor->SetStatusText(1, 4, buf);
}

void GameView::EditorSceneSwitched() {
  if (!m_Editor || !m_GameData) return;
  GameViewDialog& v = m_Editor->m_GameView;
  v.m_TestPanel.FillMainEventCombos();
  // The camera list names the new scene's camera BOXes.
  v.m_TestPanel.FillCameraCombo();
  v.m_SceneList.SelectRow(m_GameData->curScene());
  // The scene page and the status bar name the scene the view now shows.
  if (v.m_SceneList.Page().IsWindow()) v.m_SceneList.Page().Refresh();
  m_Editor->ShowSelectionStatus(REC_SCENE, m_GameData->curScene());
  v.m_BoxList.SelectRow(0);
  if (v.m_BoxList.Page().IsWindow()) v.m_BoxList.Page().Refresh();
}

void GameView::ShowEditorMessage() {
  // The tool went in the middle of a frame: the next frame drawn shows the view without it.
  if (m_EditorMessage.empty() || (EditorDrawingInstalled() && EditorFramesDrawn() <= m_EditorMessageFrame)) return;
  std::string text;
  text.swap(m_EditorMessage);
  ShowMessage(text, MB_OK | MB_ICONERROR, "Veltrane編輯器");
}

void GameView::StopEditorWindows() {
  if (!m_Editor) return;
  SetMessageScopeHook(nullptr, nullptr);
  m_BoxPageHook = nullptr;
  m_BoxPageContext = nullptr;
  m_Editor->DestroyWindow();
  m_Editor.reset();
}
