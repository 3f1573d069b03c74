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

// Tests: keep a copy of what each Present put into the window (OpenGL backend), and read it back
// as rows of 0xAARRGGBB pixels, top row first. False when nothing was presented.
void KeepPresentedImages(bool keep);
bool ReadPresentedImage(IDirect3DDevice8* device, std::vector<uint32_t>* pixels, int* width, int* height);

}  // namespace qv
