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
// Closes the device and empties every voice and the movie's sound.
void ShutdownAudio();

// One sound played on the mixer: an MP3 or WAV file (or such bytes in memory, e.g. an archive
// entry) decoded as it plays. Any number of voices play at once, each independent of the others
// (the engine's music and effects channels, the modal player, the movie's own sound).
class SoundVoice {
 public:
  SoundVoice();
  ~SoundVoice();  // leaves the mixer
  SoundVoice(const SoundVoice&) = delete;
  SoundVoice& operator=(const SoundVoice&) = delete;

  // Replaces what the voice held and leaves it stopped. On failure the voice is empty and
  // Error() says why.
  bool OpenFile(std::string_view windowsPath);
  bool OpenMemory(std::vector<uint8_t> bytes);
  void Run();
  void Stop();   // pauses; the track stays
  void Close();  // empties
  bool IsOpen() const;
  bool IsRunning() const;
  // The completion event: true exactly once after the track has played to its end.
  bool TakeComplete();
  const std::string& Error() const { return error_; }

  struct State;

 private:
  State* state_;
  std::string error_;
};

}  // namespace qv::media
