/*
 * Writes the panel's control values into GAME_DATA; the capture and camera controls post a request
 * there through inputMode, and only the "Capture" folder is made at once, by SetCapturePath.
 */
#include "editor/test_panel_requests.h"

#include "editor/test_panel_lists.h"
#include "mfc/number_text.h"

// Leaves aviPath alone, so the path must be set beforehand.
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
  // The limit field's own rule: 0 to 999999999 frames; a text it does not hold reads as 0.
  NUMBER_RULE rule;
  rule.lo = 0.0;
  // The upper bound fits int32_t, which the cast below relies on.
  rule.hi = 999999999.0;
  const NUMBER_READING r = ReadNumberText(text, rule);
  gd.aviFrameLimit = r.Taken() ? static_cast<int32_t>(r.value) : 0;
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
  // With three main events listed, entries 0 to 3 pass.
  if (entry < 0 || entry > gd.boxFilterCount) return;
  gd.boxFilter = entry;
}
