#include "editor/database_dialog.h"

#include <cstdio>

#include "data/debug_log.h"
#include "editor/db_import.h"
#include "mfc/afxdlgs.h"
#include "runtime/file_faults.h"
#include "win32/msgbox.h"
#include "win32/paths.h"
#include "win32/text.h"

namespace {
const char kDatFilter[] = "Dat File(*.dat)|*.dat|所有檔案(*.*)|*.*||";
const char kEditorCaption[] = "Veltrane編輯器";

// The file's name without its folder, as the status bar shows it.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

bool DatabaseDialog::OnInitDialog() {
  // A tool window over the 3-D view: framed, with its caption bar, whose close button (like Esc)
  // is the Cancel.
  m_Style |= WS_POPUP | WS_CAPTION;
  m_Path.Create(this, IDC_DB_PATH, RECT{10, 10, 330, 32});
  // The path shows the file chosen with 檔案; typing changes nothing.
  m_Path.SetReadOnly(true);
  m_Browse.Create(this, IDC_DB_BROWSE, RECT{336, 10, 400, 32}, "檔案");
  m_SceneGroup.Create(this, 0, RECT{10, 42, 400, 92}, "指定場景編號");
  m_Scene.Create(this, IDC_DB_SCENE, RECT{20, 62, 390, 84});
  m_Scene.m_DropHeight = 300;
  m_ModeGroup.Create(this, 0, RECT{10, 100, 400, 150}, "轉換項目");
  m_Mode.Create(this, IDC_DB_MODE, RECT{20, 120, 390, 142});
  for (const std::string& s : ImportModeChoices()) m_Mode.AddString(qv::Big5ToUtf8(s));
  m_Mode.SetCurSel(0);
  m_OK.Create(this, IDOK, RECT{170, 162, 240, 186}, "OK");
  return true;
}

void DatabaseDialog::OnDestroy() {
  m_Scene.ResetContent();
  m_Mode.ResetContent();
}

void DatabaseDialog::SetData(GAME_DATA* gd) {
  m_Data = gd;
  if (!gd || !IsWindow()) return;
  // The scene combo is filled every time the tool is shown, so that it carries the current names;
  // the target starts as the scene in the view.
  m_Scene.ResetContent();
  for (const std::string& s : ImportSceneChoices(*gd)) m_Scene.AddString(qv::Big5ToUtf8(s));
  const int cur = gd->curScene();
  m_ChosenScene = cur >= 0 && cur < kSceneCount ? cur : 0;
  m_Scene.SetCurSel(m_ChosenScene);
}

void DatabaseDialog::ChooseFile() {
  std::string path;
  if (!Modal().OpenFile("", kDatFilter, &path)) return;
  m_FilePath = path;
  m_Path.SetWindowText(path);
}

void DatabaseDialog::Report(const std::string& text) {
  if (onReport) onReport(text);
}

void DatabaseDialog::Refuse(const std::string& text) {
  if (onRefused) onRefused(text);
  else ShowUserMessage(nullptr, kEditorCaption, text, MB_OK | MB_ICONERROR);
}

void DatabaseDialog::OnOK() {
  m_LastError.clear();
  const int mode = m_Mode.GetCurSel();
  // The texts choice imports nothing.
  const bool imports = mode == 0 || mode == 2;
  // The tool goes before anything is said, so a message box stands over the view alone.
  ShowWindow(SW_HIDE);
  if (!m_Data || !imports) return;
  if (m_FilePath.empty()) {
    Report(" 沒有匯入: 尚未選擇檔案");
    return;
  }
  if (beforeImport) beforeImport();
  bool ok = false;
  int matched = 0;
  if (mode == 0) ok = ImportScene(*m_Data, m_FilePath.c_str(), m_ChosenScene, &m_LastError);
  else ok = ImportBoxFields(*m_Data, m_FilePath.c_str(), &m_LastError, &matched);
  if (!ok) {
    DebugLog("匯入失敗: " + m_LastError);
    const bool missing = !qv::FileExists(m_FilePath);
    Refuse("資料庫 " + m_FilePath +
           (missing ? " 找不到" : " 不是完整的遊戲資料庫(已損壞,或內容超出場景的容量)") +
           ",無法匯入。\n編輯中的資料沒有改變。" + DebugLogHint());
    return;
  }
  if (onImported) onImported();
  char text[512];
  if (mode == 0) {
    const SCENE_DATA& s = m_Data->scenes[m_ChosenScene];
    std::snprintf(text, sizeof text, " 已匯入場景 %d:%s (事件BOX %d 個, 對話 %d 句), 來源: %s", m_ChosenScene,
                  qv::Big5ToUtf8(RecordText(s.name)).c_str(), int(s.boxCount), int(s.talkCount),
                  FileNameOf(m_FilePath).c_str());
  } else {
    std::snprintf(text, sizeof text, " 已匯入事件BOX的觸發欄位: %d 個BOX, 來源: %s", matched,
                  FileNameOf(m_FilePath).c_str());
  }
  Report(text);
}

void DatabaseDialog::OnCancel() { ShowWindow(SW_HIDE); }

void DatabaseDialog::OnCommand(int id, int code, CWnd*) {
  if (id == IDOK && code == BN_CLICKED) {
    OnOK();
  } else if (id == IDCANCEL && code == BN_CLICKED) {
    // The caption's close button and Esc.
    OnCancel();
  } else if (id == IDC_DB_BROWSE && code == BN_CLICKED) {
    ChooseFile();
  } else if (id == IDC_DB_SCENE && code == CBN_SELCHANGE) {
    const int sel = m_Scene.GetCurSel();
    if (sel >= 0 && sel < kSceneCount) m_ChosenScene = sel;
  }
  // Typing into the path edit changes nothing: the file comes from the file dialog.
}
