#include "editor/database_dialog.h"

#include "data/debug_log.h"
#include "editor/db_import.h"
#include "mfc/afxdlgs.h"
#include "win32/msgbox.h"
#include "win32/text.h"

namespace {
const char kDatFilter[] = "Dat File(*.dat)|*.dat|所有檔案(*.*)|*.*||";
}  // namespace

bool DatabaseDialog::OnInitDialog() {
  m_Path.Create(this, IDC_DB_PATH, RECT{10, 10, 330, 32});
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

void DatabaseDialog::OnOK() {
  m_LastError.clear();
  if (m_Data && !m_FilePath.empty()) {
    bool ok = true;
    if (beforeImport) beforeImport();
    switch (m_Mode.GetCurSel()) {
      case 0: ok = ImportScene(*m_Data, m_FilePath.c_str(), m_ChosenScene, &m_LastError); break;
      case 2: ok = ImportBoxFields(*m_Data, m_FilePath.c_str(), &m_LastError); break;
      default: break;  // the texts: nothing
    }
    if (!ok) DebugLog("匯入失敗: " + m_LastError);
    if (ok && m_Mode.GetCurSel() != 1 && onImported) onImported();
  }
  ShowWindow(SW_HIDE);
}

void DatabaseDialog::OnCancel() { ShowWindow(SW_HIDE); }

void DatabaseDialog::OnCommand(int id, int code, CWnd*) {
  if (id == IDOK && code == BN_CLICKED) {
    OnOK();
  } else if (id == IDC_DB_BROWSE && code == BN_CLICKED) {
    ChooseFile();
  } else if (id == IDC_DB_SCENE && code == CBN_SELCHANGE) {
    const int sel = m_Scene.GetCurSel();
    if (sel >= 0 && sel < kSceneCount) m_ChosenScene = sel;
  }
  // Typing into the path edit changes nothing: the file comes from the file dialog.
}
