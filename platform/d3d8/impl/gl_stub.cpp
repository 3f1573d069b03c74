/*
 * Satisfies the GL backend's entry points without OpenGL or a window.
 */
#include "d3d8/impl/objects.h"
namespace qv::d3d {
DeviceImpl* CreateGlDevice(Direct3DImpl*, UINT, D3DDEVTYPE, HWND, DWORD) { return nullptr; }
// Succeeds without querying any display.
bool QueryGlDesktop(UINT* w, UINT* h, UINT* r) { *w = 1024; *h = 768; *r = 60; return true; }
}
namespace qv { void SetHeadlessWindowSize(int, int) {} }
