// Movie and video-texture reading of arbitrary bytes (AVI files from archives or the disk).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio.h"
#include "media/convert.h"
#include "media/movie.h"

// Opens the same bytes first as a video frame reader, then as a movie decoded into a 64 x 64
// target, for at most eight frames.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    qv::media::SetMixerDrive(qv::media::MixerDrive::kManual);
    return true;
  }();
  (void)once;
  std::vector<uint8_t> bytes(data, data + size);
  qv::media::VideoFrameReader reader;
  if (reader.OpenMemory(bytes)) {
    const int64_t n = reader.Info().length;
    // Covers first, middle, last and second; an empty stream also asks for frame -1.
    for (int64_t f : {int64_t{0}, n / 2, n - 1, int64_t{1}}) reader.GetFrame(f);
  }
  qv::media::Movie movie;
  // The bytes are moved away here, so the reader has to come first.
  if (movie.OpenMemory(std::move(bytes))) {
    std::vector<uint8_t> bits(64 * 64 * 4);
    qv::media::FrameTarget t{bits.data(), 64 * 4, 64, 64, qv::media::kFmtA8R8G8B8};
    movie.Run();
    for (int i = 0; i < 8 && movie.DecodeNext(t) == qv::media::Movie::Result::kFrame; ++i) {
    }
    movie.Close();
  }
  return 0;
}
