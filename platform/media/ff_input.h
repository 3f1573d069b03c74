// FFmpeg demuxer input from a file or from bytes in memory. Private to platform/media: the engine
// never includes this header.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::media::detail {

// Quietens FFmpeg's own console output once per process (our callers report failures themselves).
void InitFfmpeg();
std::string AvErrorText(int err);

class FfInput {
 public:
  FfInput() = default;
  ~FfInput() { Close(); }
  FfInput(const FfInput&) = delete;
  FfInput& operator=(const FfInput&) = delete;

  // Opens a Windows-style path through the resolver; reads the stream headers.
  bool OpenFile(std::string_view windowsPath, std::string* error);
  // Opens bytes held in memory (an archive entry); the bytes are kept for the input's lifetime.
  bool OpenMemory(std::vector<uint8_t> bytes, std::string* error);
  void Close();
  AVFormatContext* Format() const { return fmt_; }

 private:
  bool Finish(std::string* error);
  static int Read(void* opaque, uint8_t* buf, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  AVFormatContext* fmt_ = nullptr;
  AVIOContext* avio_ = nullptr;
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

// A decoder for one stream of an input.
AVCodecContext* OpenDecoder(AVStream* stream, std::string* error);

}  // namespace qv::media::detail
