/*
 * Lists the points of the current box in combos with read-only coordinates, and turns a chosen row
 * into a request in the inputCode and inputArg fields of the shared GAME_DATA. The base class
 * fills, routes commands and cancels; the derived dialogs supply the layout, the mapping from row
 * to point, the request code and the OK action. Closing hides the window and empties the combos,
 * so Fill must run again before ShowChosenPoints has any effect.
 */
#include "editor/point_dialogs.h"

#include <cstdio>
#include <string>

#include "win32/msgbox.h"

namespace {

// Dialog units of the templates' 9-point font to pixels.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

std::string PointLabel(int n) { return std::to_string(n) + " 座標"; }

// The longest finite float takes a sign, 39 digits, a point and two decimals, 43 characters, so
// the buffer holds it.
std::string Coordinate(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", double(v));
  return buf;
}

}  // namespace

// ---- shared -------------------------------------------------------------------------------

EVENT_BOX* PointDialogBase::CurrentBox() const {
  if (!m_Data) return nullptr;
  return BoxAt(*m_Data, m_Data->curScene(), m_Data->curBox());
}

// Both arrays need three elements in x, y, z order; CameraSetDialog passes m_Edits + 3 for its
// second group.
void PointDialogBase::CreateEdits(CEdit* edits, const int* ids, int left, int top) {
  // The template's fields stand 40 units apart; 37 wide leaves a gap, so the three numbers read as
  // three. They only show values.
  const int xs[3] = {left, left + 40, left + 82};
  for (int i = 0; i < 3; ++i) {
    edits[i].Create(this, ids[i], Du(xs[i], top, 37, 14));
    edits[i].SetReadOnly(true);
  }
}

// A null point empties all three edits, so no coordinates of an earlier point stay behind.
void PointDialogBase::ShowCoordinates(CEdit* edits, const VEC3* p) {
  // The edits only show values: set quietly, nothing listens to them.
  edits[0].SetTextQuiet(p ? Coordinate(p->x) : std::string());
  edits[1].SetTextQuiet(p ? Coordinate(p->y) : std::string());
  edits[2].SetTextQuiet(p ? Coordinate(p->z) : std::string());
}

void PointDialogBase::Fill() {
  if (!IsWindow()) return;
  const EVENT_BOX* box = CurrentBox();
  const int n = box ? box->pointCount : 0;
  for (int c = 0; c < ComboCount(); ++c) {
    // The selection is read before ResetContent removes the items it refers to.
    const int keep = m_Combo[c].GetCurSel();
    m_Combo[c].ResetContent();
    for (int i = 1; i <= n; ++i) m_Combo[c].AddString(PointLabel(i));
    // A selection past the new end selects nothing; its coordinates are shown empty.
    m_Combo[c].SetCurSel(keep >= 0 && keep < n ? keep : -1);
    ShowPoint(c, m_Combo[c].GetCurSel());
  }
  m_Filled = true;
}

void PointDialogBase::EmptyCombos() {
  if (!m_Filled) return;
  for (int c = 0; c < ComboCount(); ++c)
    if (m_Combo[c].IsWindow()) m_Combo[c].ResetContent();
  m_Filled = false;
}

// Clearing inputCode and inputArg also withdraws a pick that OnPointChosen posted.
void PointDialogBase::ResetMailbox() {
  if (!m_Data) return;
  m_Data->inputMode = MODE_IDLE;
  m_Data->inputFlags = 0;
  m_Data->inputCode = 0;
  m_Data->inputArg = 0;
}

void PointDialogBase::OnCancel() {
  EmptyCombos();
  ResetMailbox();
  ShowWindow(SW_HIDE);
}

// Drops m_Filled along with the items, so a window created again starts out unfilled.
void PointDialogBase::OnDestroy() { EmptyCombos(); }

void PointDialogBase::ShowChosenPoints() {
  if (!IsWindow() || !m_Filled) return;
  for (int c = 0; c < ComboCount(); ++c) ShowPoint(c, m_Combo[c].GetCurSel());
}

void PointDialogBase::OnCommand(int id, int code, CWnd*) {
  if (id == IDOK && code == BN_CLICKED) {
    OnOK();
    return;
  }
  // The caption's close button and Esc.
  if (id == IDCANCEL && code == BN_CLICKED) {
    OnCancel();
    return;
  }
  if (code != CBN_SELCHANGE) return;
  for (int c = 0; c < ComboCount(); ++c) {
    if (id != m_Combo[c].GetDlgCtrlID()) continue;
    const int sel = m_Combo[c].GetCurSel();
    if (sel < 0) continue;
    OnPointChosen(c, sel);
    // The chosen point's coordinates as they stand.
    ShowPoint(c, sel);
  }
}

// ---- way points ---------------------------------------------------------------------------

bool WalkSetDialog::OnInitDialog() {
  m_Filled = false;
  m_Label[0].Create(this, 0, Du(7, 15, 25, 8), "座標值");
  m_Combo[0].Create(this, IDC_POINT_COMBO, Du(37, 13, 60, 14));
  // 172 units down come to 279 pixels, the height of the open list.
  m_Combo[0].m_DropHeight = 172 * 13 / 8;
  static const int ids[3] = {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z};
  CreateEdits(m_Edits, ids, 99, 13);
  m_OK.Create(this, IDOK, Du(95, 36, 50, 14), "OK");
  return true;
}

void WalkSetDialog::ShowPoint(int, int selection) {
  const EVENT_BOX* box = CurrentBox();
  ShowCoordinates(m_Edits, box && selection >= 0 ? BoxPoint(*box, selection) : nullptr);
}

void WalkSetDialog::OnPointChosen(int, int selection) {
  if (!m_Data) return;
  // The row index counts from 0, so choosing the label numbered 1 posts 0.
  m_Data->inputArg = uint32_t(selection);
  m_Data->inputCode = EDIT_PICK_WALK_POINT;
}

// Does the same as OnCancel, because the dialog holds no values of its own to save.
void WalkSetDialog::OnOK() {
  EmptyCombos();
  ResetMailbox();
  ShowWindow(SW_HIDE);
}

// ---- camera pairs -------------------------------------------------------------------------

bool CameraSetDialog::OnInitDialog() {
  m_Filled = false;
  m_Label[0].Create(this, 0, Du(8, 14, 41, 8), "眼睛座標值");
  m_Combo[0].Create(this, IDC_POINT_COMBO, Du(52, 11, 45, 14));
  static const int eye[3] = {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z};
  CreateEdits(m_Edits, eye, 97, 11);
  m_Label[1].Create(this, 0, Du(8, 29, 41, 8), "看到座標值");
  m_Combo[1].Create(this, IDC_TARGET_COMBO, Du(52, 27, 45, 14));
  static const int target[3] = {IDC_TARGET_X, IDC_TARGET_Y, IDC_TARGET_Z};
  CreateEdits(m_Edits + 3, target, 97, 27);
  for (CComboBox& c : m_Combo) c.m_DropHeight = 172 * 13 / 8;
  m_OK.Create(this, IDOK, Du(89, 51, 50, 14), "OK");
  return true;
}

void CameraSetDialog::ShowPoint(int combo, int selection) {
  const EVENT_BOX* box = CurrentBox();
  // Pair i is the eye (point 2i) followed by the look-at point (2i + 1).
  const VEC3* p = box && selection >= 0 ? BoxPoint(*box, selection * 2 + combo) : nullptr;
  // Row 2 of the look-at combo reads point 5 and fills edits 3 to 5, the group OnInitDialog
  // created second.
  ShowCoordinates(m_Edits + combo * 3, p);
}

void CameraSetDialog::OnPointChosen(int combo, int selection) {
  if (!m_Data) return;
  m_Data->inputArg = uint32_t(selection);
  m_Data->inputCode = combo == 0 ? EDIT_PICK_CAMERA_EYE : EDIT_PICK_CAMERA_TARGET;
}

// Replaces a pending pick with its own message, so ResetMailbox must not run after it: that would
// erase the message.
void CameraSetDialog::OnOK() {
  EmptyCombos();
  if (m_Data) {
    // The game view refills the test panel's camera list.
    m_Data->inputMode = MODE_EDIT;
    m_Data->inputCode = 150;
    m_Data->inputArg = 1;
  }
  ShowWindow(SW_HIDE);
}
