/*
 * Passes a colour request to the installed chooser, held in one atomic pointer, and stores the
 * answer only after OK, with the top byte cleared.
 */
#include "win32/commdlg.h"

#include <atomic>

namespace {
std::atomic<qv::ColorChooser> g_chooser{nullptr};
}

namespace qv {
ColorChooser SetColorChooser(ColorChooser chooser) { return g_chooser.exchange(chooser); }
}  // namespace qv

BOOL ChooseColorA(CHOOSECOLORA* cc) {
  if (!cc) return FALSE;
  qv::ColorChooser chooser = g_chooser.load();
  if (!chooser) return FALSE;
  const COLORREF start = (cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0;
  // Preset, so a chooser that returns true without setting a colour keeps the start colour.
  COLORREF chosen = start;
  if (!chooser(cc->hwndOwner, start, cc->lpCustColors, &chosen)) return FALSE;
  cc->rgbResult = chosen & 0x00FFFFFF;
  return TRUE;
}
