// The mixer's movie voice and the shared sample-format conversion. Private to platform/media.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv::media::detail {

// The movie voice: PCM in the mixer's format (kMixRate, stereo, signed 16-bit) pushed by the
// movie player as it decodes, played while running.
void MovieVoiceReset();  // empties the queue and stops
void MovieVoicePush(const int16_t* interleaved, size_t frames);
void MovieVoiceRun(bool running);
size_t MovieVoiceQueued();  // frames waiting

}  // namespace qv::media::detail
