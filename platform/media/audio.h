// Music and sound effects: MP3 and WAV files (told apart by their bytes, whatever the name's
// extension) played on two independent channels, mixed with the movie voice into one SDL audio
// stream. The device is opened on first use. Without a sound device (or with the mixer driven by
// the clock) playback still advances with the process clock, so a track ends in its own time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::media {

// The mixer's output: 44100 Hz, stereo, signed 16-bit, interleaved.
constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;
// Sound channels: 0 music, 1 sound effects, 2 the modal player's own (a sound played to its end
// while the caller waits, independent of the other two).
constexpr int kMusicChannel = 0;
constexpr int kEffectsChannel = 1;
constexpr int kModalChannel = 2;
constexpr int kSoundChannels = 3;

enum class SoundKind { kUnknown, kWav, kMp3 };
// RIFF/WAVE files are WAV; an ID3 tag or an MPEG audio frame header makes MP3.
SoundKind DetectSoundKind(const uint8_t* data, size_t size);

enum class MixerDrive {
  kDevice,  // the SDL audio device pulls the samples; without a device the clock drives
  kClock,   // no device: every mixer call first mixes (and drops) the time passed on the clock
  kManual,  // only MixerPull moves the voices (tests)
};
// Switching closes the device when one is open.
void SetMixerDrive(MixerDrive drive);
// The drive in effect: kDevice only while a device is open.
MixerDrive CurrentMixerDrive();
// Mixes `frames` stereo frames into `out` (2 x frames samples) as the device would, moving every
// running voice on.
void MixerPull(int16_t* out, size_t frames);
// Closes the device and empties every channel and the movie voice.
void ShutdownAudio();

// Channel operations refuse channel numbers outside 0 to kSoundChannels - 1 (false / nothing).
// Opening replaces what the channel held and leaves it stopped; on failure the channel is empty
// and *error says why.
bool SoundChannelOpenFile(int channel, std::string_view windowsPath, std::string* error = nullptr);
bool SoundChannelOpenMemory(int channel, std::vector<uint8_t> bytes, std::string* error = nullptr);
void SoundChannelRun(int channel);
void SoundChannelStop(int channel);   // pauses; the track stays
void SoundChannelClose(int channel);  // empties
bool SoundChannelIsOpen(int channel);
bool SoundChannelIsRunning(int channel);
// The completion event: true exactly once after the track has played to its end.
bool SoundChannelTakeComplete(int channel);

}  // namespace qv::media
