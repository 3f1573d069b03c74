// The way point and camera point dialogs of the BOX page: which point the next click in the
// 3-D view sets.
#pragma once
#include "data/game_data.h"
#include "mfc/afxctl.h"

// The pick requests the point combos post.
enum POINT_PICK_REQUEST : uint32_t {
  EDIT_PICK_WALK_POINT = 1,
  EDIT_PICK_CAMERA_EYE = 2,
  EDIT_PICK_CAMERA_TARGET = 3,
};

// Control ids of the two dialogs.
enum POINT_DIALOG_ID : int {
  IDC_POINT_COMBO = 1051,
  IDC_TARGET_COMBO = 1052,
  IDC_POINT_X = 1017,
  IDC_POINT_Y = 1018,
  IDC_POINT_Z = 1020,
  IDC_TARGET_X = 1021,
  IDC_TARGET_Y = 1022,
  IDC_TARGET_Z = 1023,
};

// Shared by both dialogs: the point combos "%d 座標" 1..pointCount of the current BOX and the
// read-only coordinate edits, which show the chosen point as it stands (filled, chosen, picked in
// the view). A selection past the end of the points (none, or after the count shrank) shows empty
// coordinates. The caption's close button and Esc cancel.
class PointDialogBase : public CDialog {
 public:
  void SetData(GAME_DATA* gd) {
    m_Data = gd;
    if (gd && gd->dataLoaded == 0) Fill();
  }
  // Refills the combos from the current BOX's point count, keeps their selections where the
  // points still exist and shows the chosen points' coordinates.
  void Fill();
  bool Filled() const { return m_Filled; }
  // Shows the chosen points' coordinates again (a pick in the view or a drag moved them).
  void ShowChosenPoints();
  // OK and Cancel (Enter and Esc).
  virtual void OnOK() = 0;
  void OnCancel();

 protected:
  void OnDestroy() override;
  void OnCommand(int id, int code, CWnd* control) override;
  void EmptyCombos();
  void ResetMailbox();
  void CreateEdits(CEdit* edits, const int* ids, int left, int top);
  // Number of point combos (1 walk, 2 camera) and what each shows.
  virtual int ComboCount() const = 0;
  virtual void ShowPoint(int combo, int selection) = 0;
  virtual void OnPointChosen(int combo, int selection) = 0;
  // The current BOX (null when the selection lies outside the tables).
  EVENT_BOX* CurrentBox() const;
  void ShowCoordinates(CEdit* edits, const VEC3* p);

  GAME_DATA* m_Data = nullptr;
  bool m_Filled = false;
  CComboBox m_Combo[2];
  CEdit m_Edits[6];
  CStatic m_Label[2];
  CButton m_OK;
};

class WalkSetDialog : public PointDialogBase {
 public:
  void OnOK() override;
  CComboBox& PointCombo() { return m_Combo[0]; }
  CEdit& Coordinate(int axis) { return m_Edits[axis]; }

 protected:
  bool OnInitDialog() override;
  int ComboCount() const override { return 1; }
  void ShowPoint(int combo, int selection) override;
  void OnPointChosen(int combo, int selection) override;
};

class CameraSetDialog : public PointDialogBase {
 public:
  void OnOK() override;
  CComboBox& EyeCombo() { return m_Combo[0]; }
  CComboBox& TargetCombo() { return m_Combo[1]; }
  // Eye x, y, z (0-2) and look-at x, y, z (3-5).
  CEdit& Coordinate(int i) { return m_Edits[i]; }

 protected:
  bool OnInitDialog() override;
  int ComboCount() const override { return 2; }
  void ShowPoint(int combo, int selection) override;
  void OnPointChosen(int combo, int selection) override;
};
