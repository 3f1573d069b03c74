// Damaged and missing files and failed saves: the checks of the data folder before start-up, the
// faults of the models loaded while playing, and the save screen's messages.
#include "runtime/file_faults.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "data/db_files.h"
#include "data/debug_log.h"
#include "data/save_game.h"
#include "quorvex.h"
#include "runtime/game_view.h"
#include "win32/msgbox.h"
#include "win32/paths.h"

namespace {

const char kCaption[] = "VTRPG 資料錯誤";
const char kSaveCaption[] = "VTRPG 存檔失敗";
const char kPictureCaption[] = "VTRPG 拍照失敗";

// The archives the game reads its pictures, models and movies from.
const char* const kArchives[] = {"menu.abs", "texture.abs", "icon.abs", "tools.abs", "start.abs", "movie.abs"};

const char* FaultWords(bool damaged) { return damaged ? "已損壞,無法完整讀取" : "找不到"; }

// One line of a list of files: "  name:what is wrong".
std::string FaultLine(const std::string& name, bool damaged) {
  return "  " + name + ":" + FaultWords(damaged) + "\n";
}

// The archives and fonts the game needs, each with what is wrong with it ("" when nothing is);
// the details go to `log`.
std::string CheckNeededFiles(std::string* log) {
  std::string list;
  for (const char* archive : kArchives) {
    const FILE_CHECK c = QUORVEX::CheckABS(archive);
    if (c == FILE_WHOLE) continue;
    *log += std::string(archive) + (c == FILE_MISSING ? ": not there\n" : ": tables or entries run past its end\n");
    list += FaultLine(archive, c == FILE_DAMAGED);
  }
  for (int size : BIG5_PIXEL_SIZES) {
    for (int kind = 1; kind <= 2; ++kind) {
      char name[32];
      std::snprintf(name, sizeof name, "font\\%s.%d", kind == 1 ? "stdfont" : "spcfont", size);
      const FILE_CHECK c = QUORVEX::CheckBig5File(name, kind, size);
      if (c == FILE_WHOLE) continue;
      *log += std::string(name) + (c == FILE_MISSING ? ": not there\n" : ": shorter than its glyphs\n");
      list += FaultLine(ShownName(name), c == FILE_DAMAGED);
    }
  }
  return list;
}

// A message as one line of the debug log.
std::string MessageLogLine(const std::string& text) {
  std::string line = "[ 訊息 ] " + text;
  for (char& c : line)
    if (c == '\n') c = ' ';
  return line;
}

}  // namespace

void LogLines(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    DebugLog(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

std::string DebugLogHint() {
  if (!DebugLogWritable()) return "\n(詳細原因無法記下:記錄檔 " + DebugLogPath() + " 無法寫入)";
  return "\n(詳細原因記在 " + DebugLogPath() + ")";
}

std::string ShownName(const std::string& dataName) {
  std::string s = dataName;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string ShownPath(const std::string& folderShown, const std::string& name) {
  if (folderShown.empty() || folderShown == ".") return ShownName(name);
  return folderShown + (folderShown.back() == '/' ? "" : "/") + ShownName(name);
}

int ShowUserMessage(HWND owner, const std::string& caption, const std::string& text, UINT type) {
  DebugLog(MessageLogLine(text));
  return qv::MessageBoxUtf8(owner, text.c_str(), caption.c_str(), type);
}

std::string WriteErrorText(int error) {
  switch (error) {
    case EROFS: return "資料夾在唯讀的磁碟上";
    case EACCES:
    case EPERM: return "資料夾是唯讀的(沒有寫入的權限)";
    case ENOSPC:
    case EDQUOT: return "磁碟已滿";
    case EFBIG: return "檔案超過系統允許的大小(磁碟空間的限制)";
    case ENOTDIR:
    case ENOENT: return "要寫入的資料夾不存在,也無法建立(可能有同名的檔案占用了它的名字)";
    case EISDIR: return "有同名的資料夾占用了檔案的名字";
    case EIO: return "磁碟讀寫錯誤";
    case 0: return "無法寫入";
    default: return std::string("無法寫入(") + std::strerror(error) + ")";
  }
}

bool EnterDataFolder(const char* dataDir, bool editor, std::string* log) {
  std::string none;
  if (!log) log = &none;
  const std::string folder = dataDir ? dataDir : "";
  // Told and logged here; the log is emptied when the program starts, so the lines are also
  // handed back for the log of the run that goes on.
  auto tell = [&](const std::string& text, UINT type) {
    *log += MessageLogLine(text) + "\n";
    LogLines(*log);
    qv::MessageBoxUtf8(nullptr, text.c_str(), kCaption, type);
  };
  if (dataDir && chdir(dataDir) != 0) {
    const int error = errno;
    tell("無法使用資料夾「" + folder + "」:" +
             (error == ENOENT    ? std::string("它不存在")
              : error == ENOTDIR ? std::string("它不是資料夾")
              : error == EACCES  ? std::string("沒有進入它的權限")
                                 : std::string(std::strerror(error))) +
             "。",
         MB_OK | MB_ICONERROR);
    return false;
  }
  // The database makes a folder the game's; nothing of the program is started (nor its engine
  // log written) in a folder that is not.
  if (!qv::FileExists("Veltrane.dat") && (!editor || dataDir)) {
    const std::string where = folder.empty() ? "目前的資料夾" : "資料夾「" + folder + "」";
    tell(where + "中沒有遊戲資料庫 Veltrane.dat,它不是遊戲的資料夾。\n請用 --data 指定遊戲的資料夾。",
         MB_OK | MB_ICONERROR);
    return false;
  }
  const std::string list = CheckNeededFiles(log);
  if (list.empty()) return true;
  const std::string where = folder.empty() ? "" : "(資料夾「" + folder + "」)";
  if (!editor) {
    tell("遊戲需要的檔案有問題" + where + ":\n" + list + "遊戲無法開始。請重新安裝遊戲的資料。" + DebugLogHint(),
         MB_OK | MB_ICONERROR);
    return false;
  }
  tell("遊戲需要的檔案有問題" + where + ":\n" + list + "編輯器仍會開啟,但畫面和試玩可能不完整。", MB_OK | MB_ICONWARNING);
  return true;
}

// --- GameView -----------------------------------------------------------------------------------

int GameView::ShowMessage(const std::string& text, UINT type, const char* caption) {
  return ShowUserMessage(m_Window, caption ? caption : kCaption, text, type);
}

void GameView::NoteFileFault(const std::string& name, bool damaged, bool endsPlay) {
  // A folder nobody checked (the tests' partial folders) loads what is there without a word; the
  // editor's scenes are often made before their models, so it is told only of damaged files.
  const bool editor = m_SetGame.fullScreen != 1;
  if (!m_DataChecked || (editor && !damaged)) return;
  for (const FILE_FAULT_NOTE& n : m_FileFaults)
    if (n.name == name) return;
  m_FileFaults.push_back(FILE_FAULT_NOTE{name, damaged, endsPlay && !editor});
}

bool GameView::CheckModelRead(const QUORVEXOBJ_V20* model, const char* file, bool endsPlay, const char* archive) {
  if (model && model->childCount > 0) return true;
  if (!file || !*file) return false;
  // An entry of an archive is damaged when the archive is there (the archive's own tables were
  // checked before start-up).
  const char* onDisk = archive ? archive : file;
  std::string path;
  const bool there = qv::JoinDataName(m_DataFolder, onDisk, &path) && qv::FileExists(path);
  NoteFileFault(archive ? std::string(archive) + " (" + file + ")" : std::string(file), there, endsPlay);
  return false;
}

void GameView::ReportFileFaults() {
  // Textures of the archives that are there but do not read whole, as damaged models are (the
  // game goes on without them). A loose picture is its reader's affair (a save's picture).
  for (const QUORVEX::TEXTURE_FAULT& t : m_Engine.TakeTextureFaults()) {
    if (!t.archive.empty()) NoteFileFault(t.archive + " (" + t.file + ")", true, false);
  }
  if (m_FileFaults.empty()) return;
  std::vector<FILE_FAULT_NOTE> faults;
  faults.swap(m_FileFaults);
  bool ends = false;
  std::string list;
  for (const FILE_FAULT_NOTE& f : faults) {
    // A file the game can go on without is told once a run; one that ends play every time.
    if (!f.endsPlay) {
      bool told = false;
      for (const std::string& t : m_FaultsTold) told = told || t == f.name;
      if (told) continue;
      m_FaultsTold.push_back(f.name);
    }
    ends = ends || f.endsPlay;
    DebugLog(f.name + (f.damaged ? ": does not read whole" : ": not there"));
    list += FaultLine(ShownName(f.name), f.damaged);
  }
  if (list.empty()) return;
  GAME_DATA* gd = m_GameData;
  const bool toTitle = ends && gd;
  ShowMessage("遊戲需要的檔案有問題:\n" + list +
                  (toTitle ? "遊戲無法在這裡繼續,回到標題畫面。" : "遊戲會繼續,但畫面可能不完整。") + DebugLogHint(),
              MB_OK | (toTitle ? MB_ICONERROR : MB_ICONWARNING));
  if (!toTitle) return;
  // Back to the title, whatever was under way: the switch or event that was waiting, the battle
  // and its pictures, a talk or question.
  gd->pendingSwitch = PENDING_SWITCH{};
  gd->pendingEvent = PENDING_SWITCH{};
  gd->mouseLock = 0;
  for (int32_t& t : m_BattleTexture) {
    if (t >= 0) m_Engine.CloseTextureMenu(t);
    t = -1;
  }
  gd->talkKind = 0;
  gd->triggerLock = 0;
  QuitToTitle();
}

namespace {

// The data folder itself gone (moved away, renamed or removed while the game runs): nothing is
// made in its place. Its path as the message names it; empty when it is there.
std::string GoneDataFolder(const std::string& dataFolder) {
  if (dataFolder.empty() || qv::DirectoryExists(dataFolder)) return std::string();
  std::string folder = dataFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string GoneDataFolderReason(const std::string& folder) {
  return "原因:遊戲的資料夾 " + folder + " 已不在原處(被移走、改名或刪除了)。";
}

}  // namespace

void GameView::SaveIntoSlot(int slot) {
  GAME_DATA& gd = *m_GameData;
  const bool had = qv::FileExists(SavePath(gd, slot));
  int error = 0;
  if (SaveGame(gd, slot, this, &error) != SAVE_FAILED) return;
  const std::string n = std::to_string(slot + 1);
  // The data folder gone: the player learns where the save should have gone.
  const std::string gone = GoneDataFolder(m_DataFolder);
  if (!gone.empty()) {
    ShowMessage("存檔失敗:進度沒有存入第 " + n + " 格。\n" + GoneDataFolderReason(gone) +
                    "\n遊戲會繼續;把資料夾放回原處後就能再存檔。",
                MB_OK | MB_ICONERROR, kSaveCaption);
    return;
  }
  ShowMessage("存檔失敗:進度沒有存入第 " + n + " 格。\n原因:" + WriteErrorText(error) + "。\n" +
                  (had ? "第 " + n + " 格原有的存檔沒有改變。" : "第 " + n + " 格仍是空的。"),
              MB_OK | MB_ICONERROR, kSaveCaption);
}

void GameView::LoadFromSlot(int slot) {
  GAME_DATA& gd = *m_GameData;
  LOAD_FAULT fault;
  if (LoadGame(gd, slot, this, &fault)) return;
  const std::string n = std::to_string(slot + 1);
  const std::string file = "Save/VT" + std::to_string(slot) + ".sav";
  if (fault.save.kind == FILE_FAULT::DAMAGED) {
    ShowMessage("第 " + n + " 格的存檔(" + ShownPath(m_DataFolderShown, file) + ")已損壞,無法載入。\n遊戲的進度沒有改變。" +
                    DebugLogHint(),
                MB_OK | MB_ICONERROR);
  } else if (fault.database.kind == FILE_FAULT::DAMAGED) {
    ShowMessage("遊戲資料庫 " + ShownPath(m_DataFolderShown, "Veltrane.dat") + " 已損壞,無法讀取,所以無法載入第 " + n +
                    " 格的存檔。\n遊戲的進度沒有改變。" + DebugLogHint(),
                MB_OK | MB_ICONERROR);
  }
}

int HighestNumberedFile(const std::string& folder, const std::string& prefix, const std::string& ext) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  int highest = 0;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + ext.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        strcasecmp(name.c_str() + name.size() - ext.size(), ext.c_str()) != 0)
      continue;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - ext.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    highest = std::max(highest, std::stoi(digits));
  }
  return highest;
}

void (*GameView::s_OnPictureNamed)(const std::string& path) = nullptr;

void GameView::SaveScreenshot() {
  if (!m_GameData) return;
  GAME_DATA& gd = *m_GameData;
  const std::string folder = m_DataFolder + "Picture";
  // Numbered on from the last picture of this play and from every picture the folder holds
  // (earlier runs and plays included).
  // F6's pictures are "<number>.jpg"; other names are not its pictures.
  int number = std::max(gd.shotNumber, HighestNumberedFile(qv::ResolvePath(folder), "", ".jpg"));
  auto next = [&] {
    number = number < INT32_MAX ? number + 1 : number;
    gd.shotNumber = number;
  };
  next();
  auto nameOf = [&] { return "Picture/" + std::to_string(number) + ".jpg"; };
  auto tell = [&](int error) {
    DebugLogf("F6 picture %s not written: %s", (m_DataFolder + nameOf()).c_str(),
              error ? std::strerror(error) : "no reason given");
    ShowMessage("拍照失敗:畫面沒有存成圖片 " + ShownPath(m_DataFolderShown, nameOf()) + "。\n原因:" +
                    WriteErrorText(error) + "。\n遊戲會繼續。",
                MB_OK | MB_ICONERROR, kPictureCaption);
  };
  const std::string gone = GoneDataFolder(m_DataFolder);
  if (!gone.empty()) {
    ShowMessage("拍照失敗:畫面沒有存成圖片 " + nameOf() + "。\n" + GoneDataFolderReason(gone) +
                    "\n遊戲會繼續;把資料夾放回原處後就能再拍照。",
                MB_OK | MB_ICONERROR, kPictureCaption);
    return;
  }
  // Inside the data folder only: the picture folder is made there, never the data folder itself.
  if (!qv::MakeDirectory(folder)) {
    tell(errno);
    return;
  }
  std::vector<BYTE> jpeg;
  if (!m_Engine.SaveJPEG(&jpeg, 100)) {
    tell(0);
    return;
  }
  for (int tries = 0;; ++tries) {
    const std::string path = m_DataFolder + nameOf();
    if (s_OnPictureNamed) s_OnPictureNamed(path);
    if (qv::WriteFileNew(path, jpeg.data(), jpeg.size())) return;
    const int error = errno;
    // A file took the name since the folder was read: the picture takes the next number.
    if (error == EEXIST && tries < 1000 && number < INT32_MAX) {
      next();
      continue;
    }
    tell(error);
    return;
  }
}
