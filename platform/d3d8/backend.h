// Process-wide choice of the device backend used by Direct3DCreate8.
#pragma once

namespace qv {

enum class DeviceBackend {
  OpenGL,     // draws through OpenGL (SDL2 window and context); the default
  Recording,  // no GL: resources in memory, calls recorded for tests (d3d8/recording.h)
};

// Takes effect for Direct3D objects created afterwards.
void SetDeviceBackend(DeviceBackend backend);
DeviceBackend GetDeviceBackend();

// Size of the hidden window the OpenGL backend makes when CreateDevice gets no window it knows
// (0 x 0: the back-buffer size). Tests use it to present into a window of a chosen size.
void SetHeadlessWindowSize(int width, int height);

// An overlay that takes the place of Present's blit (the editor draws its windows around the
// 3-D view): called on the GL thread with the window's default framebuffer bound for drawing and
// the origin at the lower left, given the back buffer's GL texture (rows top first) and sizes.
using PresentOverlay = void (*)(void* sdlWindow, unsigned texture, int textureWidth, int textureHeight,
                                int windowWidth, int windowHeight, void* user);
void SetPresentOverlay(PresentOverlay overlay, void* user);

}  // namespace qv

#include <cstdint>
#include <vector>

#include "win32/types.h"

struct IDirect3DDevice8;

namespace qv {

// The window layer tells the OpenGL backend which SDL window (an SDL_Window*, created with
// SDL_WINDOW_OPENGL) stands behind a window handle. Unknown handles get a hidden window.
using DeviceWindowResolver = void* (*)(HWND window);
void SetDeviceWindowResolver(DeviceWindowResolver resolver);

// Called after each Present whose picture the overlay drew, once the picture is up and the device
// is free again, on the thread that presented (the editor carries out there what its controls took
// in that picture; that may hold a dialog up, with frames of its own, before it returns).
using PresentedHook = void (*)(IDirect3DDevice8* device, void* user);
void SetPresentedHook(PresentedHook hook, void* user);
// Shows the device's last picture again, the overlay drawing the window anew around the same back
// buffer (what the editor's input just did, in the frame that took it); false when the last
// picture was not the overlay's.
bool PresentAgain(IDirect3DDevice8* device);

// Tests: keep a copy of what each Present put into the window (OpenGL backend), and read it back
// as rows of 0xAARRGGBB pixels, top row first. False when nothing was presented.
void KeepPresentedImages(bool keep);
bool ReadPresentedImage(IDirect3DDevice8* device, std::vector<uint32_t>* pixels, int* width, int* height);

// A full-screen device shown in the program's window (the game played with --windowed): the device
// keeps its full-screen size and behaviour, and the window shows its picture fitted as the whole
// screen would. Takes effect for devices created or reset afterwards.
void SetWindowedPresentation(bool windowed);

// The longest a Present waits so that pictures come no faster than `hz` a second, as a display's
// vertical sync would hold them where the driver has none (a virtual X server, software GL);
// 0 (the default) presents at once.
void SetPresentPacing(int hz);

// A point in a window's client pixels (an SDL_Window*, as the resolver gives) mapped into the back
// buffer presented there, through the last Present's scale and letterbox, and back (to the centre of
// the back-buffer pixel). False, leaving the point, when nothing was presented into that window.
bool ClientToBackBuffer(void* sdlWindow, int* x, int* y);
bool BackBufferToClient(void* sdlWindow, int* x, int* y);

}  // namespace qv
