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

}  // namespace qv
