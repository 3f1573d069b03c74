// AVI files written frame by frame, for the engine's capture of the rendered frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace qv::media {

enum class CaptureCodec {
  kUncompressed,  // 24-bit BI_RGB frames, stored as given (bottom row first)
  kMjpeg,         // Motion JPEG, full quality
};

// Stands in for the system's compression dialog: the recording's codec is a fixed choice
// (uncompressed, or MJPEG when QV_AVI_CODEC=mjpeg). A chooser installed by SetCaptureCodecChooser
// answers instead (tests use it for the cancel path); false means the user cancelled.
using CaptureCodecChooser = std::function<bool(HWND owner, CaptureCodec* codec)>;
void SetCaptureCodecChooser(CaptureCodecChooser chooser);  // empty restores the fixed choice
bool ChooseCaptureCodec(HWND owner, CaptureCodec* codec);

class AviWriter {
 public:
  AviWriter();
  ~AviWriter();  // closes (completes) an open file
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Creates a new file at a Windows-style path with one video stream of width x height at
  // framesPerSecond. A file already there is never replaced (false, errno EEXIST). On failure
  // nothing stays open, no file is left and errno says why (0 when no call of the system failed).
  bool Open(std::string_view windowsPath, int width, int height, int framesPerSecond, CaptureCodec codec) {
    return Open(windowsPath, width, height, static_cast<uint32_t>(framesPerSecond), 1u, codec);
  }
  // Frame rate as rate / scale frames per second.
  bool Open(std::string_view windowsPath, int width, int height, uint32_t rate, uint32_t scale, CaptureCodec codec);
  // The same into a file the caller created (`fd`, open for reading and writing, empty; `path` its
  // Linux path): the writer owns the descriptor from then on, and removes the file again when it
  // fails here.
  bool OpenCreated(int fd, const std::string& path, int width, int height, uint32_t rate, uint32_t scale,
                   CaptureCodec codec);
  // Appends one frame: width x height x 3 bytes, blue, green, red, rows of exactly 3 x width
  // bytes, the bottom row of the picture first. False on a short buffer or a write error.
  bool WriteFrame(const uint8_t* bgrBottomUp, size_t size);
  // Writes the index and closes. True when the file was completed (errno says why not).
  bool Close();
  bool IsOpen() const;
  int64_t FramesWritten() const;
  const std::string& Error() const { return error_; }

 private:
  static bool PatchImageSize(int fd, int width, int height);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace qv::media
