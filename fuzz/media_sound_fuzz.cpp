// MP3 and WAV reading of arbitrary bytes (music and sound files, archive entries).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    qv::media::SetMixerDrive(qv::media::MixerDrive::kManual);
    return true;
  }();
  (void)once;
  if (qv::media::SoundChannelOpenMemory(0, std::vector<uint8_t>(data, data + size))) {
    qv::media::SoundChannelRun(0);
    std::vector<int16_t> out(4096 * 2);
    for (int i = 0; i < 16 && !qv::media::SoundChannelTakeComplete(0); ++i) qv::media::MixerPull(out.data(), 4096);
  }
  qv::media::SoundChannelClose(0);
  return 0;
}
