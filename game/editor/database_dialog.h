// The database import tool: one whole scene, or the trigger fields of matching event BOXes, taken
// from another database file into GAME_DATA.
#pragma once
#include <functional>
#include <string>

#include "data/game_data.h"
#include "mfc/afxctl.h"

enum DATABASE_DIALOG_ID : int {
  IDC_DB_PATH = 1017,
  IDC_DB_BROWSE = 1019,
  IDC_DB_SCENE = 1051,
  IDC_DB_MODE = 1052,
};

class DatabaseDialog : public CDialog {
 public:
  // The size of its controls' area (the caption bar stands above it).
  static constexpr int kWidth = 410;
  static constexpr int kHeight = 196;
  // Stores the data and fills the target scene combo, the current scene chosen.
  void SetData(GAME_DATA* gd);
  // OK: imports what combo 1052 names, then hides; Cancel hides.
  void OnOK();
  void OnCancel();

  CEdit& PathEdit() { return m_Path; }
  CButton& BrowseButton() { return m_Browse; }
  CButton& OKButton() { return m_OK; }
  CComboBox& SceneCombo() { return m_Scene; }
  CComboBox& ModeCombo() { return m_Mode; }
  int ChosenScene() const { return m_ChosenScene; }
  const std::string& FilePath() const { return m_FilePath; }
  // Why the last import changed nothing (empty after a successful one).
  const std::string& LastError() const { return m_LastError; }
  // Called after an import changed the tables, so the lists show what they now hold.
  std::function<void()> onImported;
  // Called just before an import writes (it may write any scene).
  std::function<void()> beforeImport;
  // What a finished import took, or that nothing was chosen (one line for the status bar).
  std::function<void(const std::string& utf8)> onReport;
  // An import the file refused: the author is told in a message box (this shows it; without
  // it a box without an owner).
  std::function<void(const std::string& utf8)> onRefused;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  void ChooseFile();
  void Report(const std::string& text);
  void Refuse(const std::string& text);
  GAME_DATA* m_Data = nullptr;
  int m_ChosenScene = 0;
  std::string m_FilePath;
  std::string m_LastError;
  CEdit m_Path;
  CButton m_Browse;
  CButton m_OK;
  CStatic m_SceneGroup{CTL_GROUP};
  CStatic m_ModeGroup{CTL_GROUP};
  CComboBox m_Scene;
  CComboBox m_Mode;
};
