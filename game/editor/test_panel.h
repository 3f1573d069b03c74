// The developer test panel under the 3-D view's left panels: render and option switches written
// into GAME_DATA, the depth buffer, the camera rail ride, the event layer's outline filter, the
// description of the current event command and the capture of the 3-D view.
#pragma once
#include <functional>
#include <string>

#include "data/game_data.h"
#include "mfc/afxctl.h"

// Control ids of the panel.
enum TEST_PANEL_ID : int {
  IDC_TP_CAPTURE_NAME = 1017,
  IDC_TP_CAPTURE_LIMIT = 1018,
  IDC_TP_PICTURE = 1019,
  IDC_TP_CAPTURE = 1011,
  IDC_TP_ZBUFFER = 1051,
  IDC_TP_CAMERA = 1052,
  IDC_TP_STATE_A = 1053,
  IDC_TP_STATE_B = 1054,
  IDC_TP_STATE_C = 1055,
  IDC_TP_FILTER = 1056,
  IDC_TP_FUNCTION = 1070,
  IDC_TP_DESCRIPTION = 1071,
  IDC_TP_CONTENT = 1072,
};

// A check box of the panel.
class PanelCheck : public CButton {
 public:
  PanelCheck() : CButton(CTL_CHECK) {}
};

class TestPanel : public CDialog {
 public:
  // Stores the data; the check boxes then show GAME_DATA's values, and before the data is
  // loaded the capture name and limit get their test defaults.
  void SetData(GAME_DATA* gd);
  // The scene switch: the filter combo and list, and the three state combos.
  void FillMainEventCombos();
  // The camera combo: the title cameras, the battle cameras or the scene's camera BOXes.
  void FillCameraCombo();
  // After the author's work changed: the camera combo is refilled when its entries are no longer
  // those it shows (a camera BOX made, renamed or deleted), keeping the entry chosen while the
  // list still has it; a ride on a camera that is gone ends.
  void FollowCameraBoxes();
  // The three lines describing the current event command.
  void DescribeEventCommand();
  void DestroyWindow() override;

  // The panel's check boxes (ids 1009-1029, 1043-1048) and other controls, by id.
  CButton* Check(int id);
  CComboBox* Combo(int id);
  CEdit& CaptureName() { return m_Name; }
  CEdit& CaptureLimit() { return m_Limit; }
  CButton& PictureButton() { return m_Picture; }
  std::string LineText(int id) const;
  // The line under the capture controls that says a recording runs (in red; "" hides it).
  void ShowRecording(const std::string& text);
  std::string RecordingText() const { return m_Recording.IsWindow() ? m_Recording.GetWindowText() : std::string(); }
  // The check boxes show GAME_DATA's switches again (after code changed them).
  void SyncChecks();
  // How tall the panel's content is (its last line and a margin), in pixels.
  int ContentHeight() const { return m_ContentHeight; }
  // Shows the content from `offset` pixels down: the controls move up inside the panel's own
  // rectangle, which clips them, and the panel keeps its place.
  void ScrollContent(int offset);
  int ContentOffset() const { return m_ContentOffset; }
  // The user switched "遊戲模式" (playFlag) on or off.
  std::function<void(bool playing)> onPlayChanged;

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id, int code, CWnd* control) override;

 private:
  void CheckClicked(int id, int state);
  void ComboChanged(int id, int selection);
  void Post(uint32_t code, uint32_t arg, uint32_t mode = 2);

  GAME_DATA* m_Data = nullptr;
  int m_ContentHeight = 0;
  int m_ContentOffset = 0;
  static constexpr int kChecks = 26;
  PanelCheck m_Checks[kChecks];
  CComboBox m_Combos[6];
  CEdit m_Name;
  CEdit m_Limit;
  CButton m_Picture;
  CStatic m_Lines[3];
  CStatic m_Recording;
  CStatic m_Labels[6];
};
