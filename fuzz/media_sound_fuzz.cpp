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
  qv::media::SoundVoice voice;
  if (voice.OpenMemory(std::vector<uint8_t>(data, data + size))) {
    voice.Run();
    std::vector<int16_t> out(4096 * 2);
    for (int i = 0; i < 16 && !voice.TakeComplete(); ++i) qv::media::MixerPull(out.data(), 4096);
  }
  return 0;
}
