#include "editor/test_panel_requests.h"

#include <cstdlib>

#include "editor/test_panel_lists.h"

void RequestAviCapture(GAME_DATA& gd, bool on) {
  gd.captureToggle = on ? 1 : 0;
  gd.inputMode = MODE_REQUEST;
  gd.inputCode = 0;
  gd.captureState = on ? 501 : 503;
}

void RequestCapturePicture(GAME_DATA& gd, const std::string& typedName) {
  SetCapturePath(gd, typedName, true);
  gd.inputMode = MODE_REQUEST;
  gd.inputCode = 0;
  gd.captureState = 510;
}

void SetCaptureNameText(GAME_DATA& gd, const std::string& typedName) { SetCapturePath(gd, typedName, false); }

void SetCaptureLimitText(GAME_DATA& gd, const std::string& text) {
  gd.aviFrameLimit = std::atoi(text.substr(0, 9).c_str());
}

void ChooseCameraEntry(GAME_DATA& gd, int entry) {
  if (entry < 0) return;
  gd.inputArg2 = entry;
  gd.eventControl = entry != 0 ? 2 : 0;
  gd.inputMode = MODE_EDIT;
  gd.inputCode = 150;
  gd.inputArg = 2;
}

void ChooseFilterEntry(GAME_DATA& gd, int entry) {
  if (entry < 0 || entry > gd.boxFilterCount) return;
  gd.boxFilter = entry;
}
