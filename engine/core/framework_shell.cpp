// The framework's own application shell (window, message loop, device dialog). The engine
// creates its device through InitDirectX and never runs this shell; these are its plain forms
// until the window layer provides one.
#include "quorvex.h"

HRESULT RENDER_FRAMEWORK::CreateApp(HINSTANCE instance) {
  (void)instance;
  return E_NOTIMPL;
}

INT RENDER_FRAMEWORK::RunLoop() { return 0; }

LRESULT RENDER_FRAMEWORK::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return 0;
}

HRESULT QUORVEX::FrameMove() { return S_OK; }
