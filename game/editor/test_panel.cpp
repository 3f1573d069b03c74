#include "editor/test_panel.h"

#include <string>
#include <type_traits>
#include <vector>

#include "editor/command_text.h"
#include "editor/test_panel_lists.h"
#include "editor/test_panel_requests.h"
#include "win32/text.h"

namespace {

// One check box of the panel: the GAME_DATA value it shows and writes.
struct CHECK_FIELD {
  int id;
  const char* caption;
  int (*get)(const GAME_DATA&);
  void (*set)(GAME_DATA&, int);
};

#define FIELD_CHECK(ID, CAPTION, FIELD)                                          \
  CHECK_FIELD {                                                                 \
    ID, CAPTION, [](const GAME_DATA& g) { return int(g.FIELD != 0); },          \
        [](GAME_DATA& g, int s) { g.FIELD = static_cast<std::remove_reference_t<decltype(g.FIELD)>>(s); } \
  }

// The capture check (1011) is not in the table: it asks for a recording rather than storing a
// switch.
const CHECK_FIELD kCheckFields[] = {
    FIELD_CHECK(1009, "天空", skyOn),
    FIELD_CHECK(1010, "燈光", lightsOn),
    FIELD_CHECK(1012, "陰影", stencilShadows),
    FIELD_CHECK(1013, "DOT3", dot3Wanted),
    FIELD_CHECK(1014, "霧", testSwitchC),
    FIELD_CHECK(1015, "保留", testSwitch),
    FIELD_CHECK(1016, "目標十字", debugLines),
    FIELD_CHECK(1020, "線框", wireframe),
    FIELD_CHECK(1021, "環境貼圖", envMapOn),
    FIELD_CHECK(1022, "行走畫面", sessionFlag),
    FIELD_CHECK(1023, "軟體游標", softwareCursor),
    FIELD_CHECK(1024, "遊戲模式", playFlag),
    FIELD_CHECK(1025, "低細節", lowDetailModels),
    FIELD_CHECK(1026, "FPS", showFps),
    FIELD_CHECK(1027, "拖曳全部BOX", testSwitchA),
    FIELD_CHECK(1028, "微調縮放", testSwitchB),
    FIELD_CHECK(1029, "鏡頭震動", quakePhase),
    FIELD_CHECK(1043, "保留2", battle.reservedPanelFlag),
    FIELD_CHECK(1044, "清除畫面", clearFrame),
    FIELD_CHECK(1045, "觸發前", boxViewSwitches[0]),
    FIELD_CHECK(1046, "觸發中", boxViewSwitches[1]),
    FIELD_CHECK(1047, "觸發後", boxViewSwitches[2]),
    FIELD_CHECK(1048, "鍵盤", keyboardControl),
};
#undef FIELD_CHECK

constexpr int kFieldChecks = int(sizeof kCheckFields / sizeof kCheckFields[0]);

const CHECK_FIELD* FieldOf(int id) {
  for (const CHECK_FIELD& f : kCheckFields)
    if (f.id == id) return &f;
  return nullptr;
}

constexpr int kComboIds[6] = {IDC_TP_ZBUFFER, IDC_TP_CAMERA, IDC_TP_STATE_A, IDC_TP_STATE_B, IDC_TP_STATE_C, IDC_TP_FILTER};
const char* const kComboLabels[6] = {"深度", "鏡頭", "狀態1", "狀態2", "狀態3", "主事件"};

void FillCombo(CComboBox& combo, const std::vector<std::string>& big5) {
  combo.ResetContent();
  for (const std::string& s : big5) combo.AddString(qv::Big5ToUtf8(s));
}

// The capture name shown in the edit: aviPath's file name without its folder and extension.
std::string NameOfCapturePath(const char* path, size_t n) {
  std::string p(RecordText(path, n));
  const size_t slash = p.find_last_of("\\/");
  if (slash != std::string::npos) p.erase(0, slash + 1);
  const size_t dot = p.rfind('.');
  if (dot != std::string::npos) p.erase(dot);
  return p;
}

}  // namespace

// ---- window life ---------------------------------------------------------------------------

bool TestPanel::OnInitDialog() {
  m_ContentOffset = 0;
  // Two columns of check boxes, then the combos, the capture controls and the three lines.
  const int w = GetWindowRect().right - GetWindowRect().left;
  const int col = w > 40 ? (w - 8) / 2 : 120;
  int row = 0;
  auto place = [&](CButton& b, int id, const char* caption) {
    const int x = 4 + (row % 2) * col, y = 2 + (row / 2) * 17;
    b.Create(this, id, RECT{x, y, x + col - 4, y + 16}, caption);
    ++row;
  };
  for (int i = 0; i < kFieldChecks; ++i) place(m_Checks[i], kCheckFields[i].id, kCheckFields[i].caption);
  int y = 2 + ((row + 1) / 2) * 17 + 4;
  for (int i = 0; i < 6; ++i) {
    m_Labels[i].Create(this, 0, RECT{4, y + 2, 60, y + 18}, kComboLabels[i]);
    m_Combos[i].Create(this, kComboIds[i], RECT{62, y, w - 4, y + 20});
    m_Combos[i].m_DropHeight = 200;
    y += 22;
  }
  m_Name.Create(this, IDC_TP_CAPTURE_NAME, RECT{4, y, 4 + col - 4, y + 20});
  m_Name.SetLimitText(kCaptureNameBytes);
  m_Limit.Create(this, IDC_TP_CAPTURE_LIMIT, RECT{4 + col, y, w - 4, y + 20});
  // The frame count of a recording: a count, as many digits as were read before.
  m_Limit.SetNumberRange(0, 999999999);
  y += 24;
  // The capture check sits after the field checks in m_Checks.
  m_Checks[kFieldChecks].Create(this, IDC_TP_CAPTURE, RECT{4, y, 4 + col - 4, y + 20}, "AVI 錄影");
  m_Picture.Create(this, IDC_TP_PICTURE, RECT{4 + col, y, w - 4, y + 20}, "JPEG");
  y += 24;
  m_Recording.Create(this, -1, RECT{4, y, w - 4, y + 18}, "");
  m_Recording.SetTextColour(0xFFD00000u);
  y += 22;
  const int lineIds[3] = {IDC_TP_FUNCTION, IDC_TP_DESCRIPTION, IDC_TP_CONTENT};
  for (int i = 0; i < 3; ++i) {
    m_Lines[i].Create(this, lineIds[i], RECT{4, y, w - 4, y + 18});
    y += 20;
  }
  m_ContentHeight = y + 4;

  // Start states (the check boxes are synchronised with GAME_DATA as soon as it is set).
  for (int id : {1009, 1010, 1012, 1013, 1014, 1016, 1022, 1024, 1048})
    if (CButton* c = Check(id)) c->SetCheck(BST_CHECKED);
  FillCombo(m_Combos[0], {"No", "Z Buffer", "W Buffer"});
  m_Combos[0].SetCurSel(0);
  FillCameraCombo();
  SyncChecks();
  return true;
}

void TestPanel::DestroyWindow() {
  for (CComboBox& c : m_Combos)
    if (c.IsWindow() && c.GetCount() > 0) c.ResetContent();
  CDialog::DestroyWindow();
}

void TestPanel::ScrollContent(int offset) {
  const int delta = offset - m_ContentOffset;
  if (delta == 0) return;
  for (CWnd* c : Children()) {
    RECT r = c->GetWindowRect();
    r.top -= delta;
    r.bottom -= delta;
    c->MoveWindow(r);
  }
  m_ContentOffset = offset;
}

void TestPanel::SetData(GAME_DATA* gd) {
  m_Data = gd;
  if (!gd || !IsWindow()) return;
  SyncChecks();
  FillCameraCombo();
  GAME_DATA& g = *gd;
  if (g.aviPath[0] == 0) {
    // Test defaults: a recording named "test" of at most 50000 frames. The capture folder is
    // made when a capture is asked for.
    qv::Big5CopyTruncate(g.aviPath, sizeof g.aviPath, "Capture\\test.avi");
    g.aviFrameLimit = 50000;
  }
  m_Name.SetTextQuiet(qv::Big5ToUtf8(NameOfCapturePath(g.aviPath, sizeof g.aviPath)));
  m_Limit.SetTextQuiet(std::to_string(g.aviFrameLimit));
}

void TestPanel::SyncChecks() {
  if (!m_Data || !IsWindow()) return;
  for (int i = 0; i < kFieldChecks; ++i) m_Checks[i].SetCheck(kCheckFields[i].get(*m_Data));
  m_Checks[kFieldChecks].SetCheck(m_Data->captureToggle ? BST_CHECKED : BST_UNCHECKED);
}

void TestPanel::ShowRecording(const std::string& text) {
  if (m_Recording.IsWindow()) m_Recording.SetWindowText(text);
}

// ---- lookups -------------------------------------------------------------------------------

CButton* TestPanel::Check(int id) {
  for (CButton& c : m_Checks)
    if (c.IsWindow() && c.GetDlgCtrlID() == id) return &c;
  return nullptr;
}

CComboBox* TestPanel::Combo(int id) {
  for (int i = 0; i < 6; ++i)
    if (kComboIds[i] == id) return &m_Combos[i];
  return nullptr;
}

std::string TestPanel::LineText(int id) const {
  for (const CStatic& s : m_Lines)
    if (s.GetDlgCtrlID() == id) return s.GetWindowText();
  return std::string();
}

// ---- lists ---------------------------------------------------------------------------------

void TestPanel::FillMainEventCombos() {
  if (!m_Data || !IsWindow()) return;
  GAME_DATA& g = *m_Data;
  CComboBox& filter = m_Combos[5];
  FillCombo(filter, ::FillMainEventCombos(g));
  // The combo shows the filter in force when it still names a listed main event.
  filter.SetCurSel(g.boxFilter > 0 && g.boxFilter <= g.boxFilterCount ? g.boxFilter : 0);
  for (int i = 0; i < 3; ++i) {
    CComboBox& c = m_Combos[2 + i];
    FillCombo(c, MainEventStateChoices());
    c.SetCurSel(g.boxViewSwitches[3 + i] == 1 ? 1 : 0);
  }
}

void TestPanel::FillCameraCombo() {
  if (!IsWindow()) return;
  CComboBox& camera = m_Combos[1];
  if (m_Data) {
    FillCombo(camera, ::FillCameraCombo(*m_Data));
  } else {
    camera.ResetContent();
    camera.AddString("無");
  }
  camera.SetCurSel(0);
}

void TestPanel::FollowCameraBoxes() {
  if (!m_Data || !IsWindow()) return;
  CComboBox& camera = m_Combos[1];
  const std::vector<std::string> entries = ::FillCameraCombo(*m_Data);
  bool same = int(entries.size()) == camera.GetCount();
  for (int i = 0; same && i < camera.GetCount(); ++i)
    same = qv::Big5ToUtf8(entries[size_t(i)]) == camera.GetLBText(i);
  if (same) return;
  const int chosen = camera.GetCurSel();
  FillCombo(camera, entries);
  if (chosen > 0 && chosen < camera.GetCount()) {
    camera.SetCurSel(chosen);
    return;
  }
  camera.SetCurSel(0);
  GAME_DATA& g = *m_Data;
  // The rail ridden is gone: the ride ends as "無" ends it.
  if (chosen > 0 && g.inputMode == MODE_EDIT && g.inputCode == 150 && g.inputArg == 2) ChooseCameraEntry(g, 0);
}

void TestPanel::DescribeEventCommand() {
  if (!m_Data || !IsWindow()) return;
  COMMAND_DESCRIPTION d;
  d.description = qv::Utf8ToBig5(m_Lines[1].GetWindowText());
  if (!::DescribeEventCommand(*m_Data, &d)) return;
  m_Lines[0].SetWindowText(qv::Big5ToUtf8(d.function));
  m_Lines[1].SetWindowText(qv::Big5ToUtf8(d.description));
  m_Lines[2].SetWindowText(qv::Big5ToUtf8(d.content));
}

// ---- control changes -----------------------------------------------------------------------

void TestPanel::Post(uint32_t code, uint32_t arg, uint32_t mode) {
  m_Data->inputMode = mode;
  m_Data->inputCode = code;
  m_Data->inputArg = arg;
}

void TestPanel::OnCommand(int id, int code, CWnd* control) {
  if (!m_Data) return;
  GAME_DATA& g = *m_Data;
  if (code == BN_CLICKED && control && control->Kind() == CTL_CHECK) {
    CheckClicked(id, static_cast<CButton*>(control)->GetCheck() ? 1 : 0);
  } else if (code == BN_CLICKED && id == IDC_TP_PICTURE) {
    RequestCapturePicture(g, qv::Utf8ToBig5(m_Name.GetWindowText()));
  } else if (code == CBN_SELCHANGE) {
    if (CComboBox* c = Combo(id)) ComboChanged(id, c->GetCurSel());
  } else if (code == EN_CHANGE && id == IDC_TP_CAPTURE_NAME) {
    SetCaptureNameText(g, qv::Utf8ToBig5(m_Name.GetWindowText()));
  } else if (code == EN_CHANGE && id == IDC_TP_CAPTURE_LIMIT) {
    SetCaptureLimitText(g, m_Limit.GetWindowText());
  }
}

void TestPanel::CheckClicked(int id, int state) {
  GAME_DATA& g = *m_Data;
  if (id == IDC_TP_CAPTURE) {
    // A recording is named by the edit as it stands now (this also makes the capture folder).
    if (state) SetCaptureNameText(g, qv::Utf8ToBig5(m_Name.GetWindowText()));
    RequestAviCapture(g, state != 0);
    return;
  }
  const CHECK_FIELD* f = FieldOf(id);
  if (!f) return;
  f->set(g, state);
  switch (id) {
    case 1013: Post(120, g.dot3Wanted == 1 ? 1 : 0); break;
    case 1014: Post(110, g.testSwitchC == 1 ? 1 : 0); break;
    case 1020: Post(130, uint32_t(state)); break;
    case 1021: Post(140, uint32_t(state)); break;
    case 1022: Post(300, state ? 2 : 0, MODE_REQUEST); break;
    case 1024:
      if (onPlayChanged) onPlayChanged(state != 0);
      break;
    default: break;
  }
}

void TestPanel::ComboChanged(int id, int selection) {
  if (selection < 0) return;
  GAME_DATA& g = *m_Data;
  switch (id) {
    case IDC_TP_ZBUFFER: Post(100, uint32_t(selection)); break;
    case IDC_TP_CAMERA: ChooseCameraEntry(g, selection); break;
    case IDC_TP_STATE_A:
    case IDC_TP_STATE_B:
    case IDC_TP_STATE_C: g.boxViewSwitches[3 + (id - IDC_TP_STATE_A)] = uint8_t(selection); break;
    case IDC_TP_FILTER: ChooseFilterEntry(g, selection); break;
    default: break;
  }
}
