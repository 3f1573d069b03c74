#include "media/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixtures/media_builders.h"
#include "fixtures/scratch_dir.h"
#include "win32/clock.h"

using namespace qv::media;

namespace {

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMixerDrive(MixerDrive::kManual); }
  void TearDown() override {
    ShutdownAudio();
    SetMixerDrive(MixerDrive::kDevice);
  }
};

// A stereo WAV at the mixer's rate holding `frames` frames of (left, right).
std::vector<uint8_t> ConstantWav(size_t frames, int16_t left, int16_t right) {
  std::vector<int16_t> s;
  for (size_t i = 0; i < frames; ++i) {
    s.push_back(left);
    s.push_back(right);
  }
  return qvtest::BuildWav(kMixRate, 2, s);
}

std::vector<int16_t> Pull(size_t frames) {
  std::vector<int16_t> out(frames * 2, 0x7777);
  MixerPull(out.data(), frames);
  return out;
}

TEST(SoundKind, ToldApartByTheirBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    SoundKind kind;
  } cases[] = {
      {ConstantWav(4, 0, 0), SoundKind::kWav},
      {{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10}, SoundKind::kMp3},
      {{0xFF, 0xFB, 0x90, 0x64}, SoundKind::kMp3},   // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
      {{0xFF, 0xF3, 0x50, 0xC4}, SoundKind::kMp3},   // MPEG-2 layer III
      {{0xFF, 0xFB, 0xF0, 0x64}, SoundKind::kUnknown},  // bad bitrate index
      {{0xFF, 0xEB, 0x90, 0x64}, SoundKind::kUnknown},  // reserved version
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, SoundKind::kUnknown},
      {{'O', 'g', 'g', 'S'}, SoundKind::kUnknown},
      {{0xFF}, SoundKind::kUnknown},
      {{}, SoundKind::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectSoundKind(c.bytes.data(), c.bytes.size()), c.kind);
  EXPECT_EQ(DetectSoundKind(nullptr, 10), SoundKind::kUnknown);
}

TEST_F(AudioTest, TwoVoicesMixIntoOneStream) {
  SoundVoice v0, v1;  // music and effects
  ASSERT_TRUE(v0.OpenMemory(ConstantWav(1000, 1000, -2000)));
  ASSERT_TRUE(v1.OpenMemory(ConstantWav(500, 300, 400)));
  EXPECT_FALSE(v0.IsRunning());
  EXPECT_EQ(Pull(10)[0], 0);  // opened, not started
  v0.Run();
  v1.Run();
  auto out = Pull(400);
  EXPECT_EQ(out[0], 1300);
  EXPECT_EQ(out[1], -1600);
  EXPECT_EQ(out[799], -1600);
  // Channel 1 runs out after 500 frames; channel 0 goes on alone.
  out = Pull(200);
  EXPECT_EQ(out[2 * 99], 1300);
  EXPECT_EQ(out[2 * 100], 1000);
  EXPECT_EQ(out[2 * 100 + 1], -2000);
  // Stopping pauses without losing the place; running resumes.
  v0.Stop();
  EXPECT_EQ(Pull(50)[0], 0);
  v0.Run();
  out = Pull(400);
  EXPECT_EQ(out[2 * 399], 1000);  // frames 600..999 of channel 0
  EXPECT_EQ(Pull(1)[0], 0);
}

TEST_F(AudioTest, MixingClampsAtTheLimits) {
  SoundVoice v0, v1;
  ASSERT_TRUE(v0.OpenMemory(ConstantWav(10, 30000, -30000)));
  ASSERT_TRUE(v1.OpenMemory(ConstantWav(10, 30000, -30000)));
  v0.Run();
  v1.Run();
  auto out = Pull(5);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
}

TEST_F(AudioTest, AFinishedTrackReportsCompletionExactlyOnce) {
  SoundVoice v1;
  ASSERT_TRUE(v1.OpenMemory(ConstantWav(100, 5, 5)));
  v1.Run();
  Pull(60);
  EXPECT_FALSE(v1.TakeComplete());
  Pull(60);  // runs past the end
  EXPECT_TRUE(v1.TakeComplete());
  EXPECT_FALSE(v1.TakeComplete());
  Pull(100);
  EXPECT_FALSE(v1.TakeComplete());
  EXPECT_TRUE(v1.IsOpen());  // the track stays until closed
  v1.Close();
  EXPECT_FALSE(v1.IsOpen());
  // Reopening starts over with a fresh event.
  ASSERT_TRUE(v1.OpenMemory(ConstantWav(10, 5, 5)));
  v1.Run();
  Pull(20);
  EXPECT_TRUE(v1.TakeComplete());
}

TEST_F(AudioTest, AnEmptyVoiceIgnoresStopAndClose) {
  SoundVoice v;
  v.Run();
  v.Stop();
  v.Close();
  EXPECT_FALSE(v.IsOpen());
  EXPECT_FALSE(v.IsRunning());
  EXPECT_FALSE(v.TakeComplete());
}

TEST_F(AudioTest, BadSoundsLeaveTheVoiceEmpty) {
  SoundVoice v0;
  auto wav = ConstantWav(100, 1, 1);
  std::vector<uint8_t> cutWav(wav.begin(), wav.begin() + 30);  // inside the format chunk
  std::vector<uint8_t> junkMp3 = {0xFF, 0xFB, 0x90, 0x64};
  junkMp3.resize(600, 0x00);
  std::vector<std::vector<uint8_t>> cases = {{}, {'a', 'b', 'c'}, cutWav, junkMp3};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(v0.OpenMemory(ConstantWav(10, 1, 1)));
    EXPECT_FALSE(v0.OpenMemory(cases[i]));
    EXPECT_FALSE(v0.Error().empty());
    EXPECT_FALSE(v0.IsOpen());
  }
  qvtest::ScratchDir dir;
  EXPECT_FALSE(v0.OpenFile(dir.Sub("missing.ma")));
}

TEST_F(AudioTest, Mp3DecodesWhateverTheExtension) {
  SoundVoice v0, v1;
  auto mp3 = qvtest::EncodeMp3Tone(44100, 2, 0.5, 441.0, 12000);
  if (mp3.empty()) GTEST_SKIP() << "FFmpeg has no MP3 encoder";
  ASSERT_EQ(DetectSoundKind(mp3.data(), mp3.size()), SoundKind::kMp3);
  qvtest::ScratchDir dir;
  qvtest::WriteBytes(dir.Sub("01.ma"), mp3);
  ASSERT_TRUE(v0.OpenFile(dir.Sub("01.MA"))) << v0.Error();
  v0.Run();
  // Half a second of a loud tone, then the end of the track.
  size_t frames = 0, loud = 0;
  while (!v0.TakeComplete() && frames < 44100 * 2) {
    auto out = Pull(1024);
    for (size_t i = 0; i < out.size(); ++i)
      if (std::abs(out[i]) > 8000) ++loud;
    frames += 1024;
  }
  EXPECT_GT(frames, 44100 * 4 / 10);
  EXPECT_LT(frames, 44100 * 7 / 10);
  EXPECT_GT(loud, 10000u);

  // The same bytes from memory, resampled from 22050 Hz mono: the length in mixer frames holds.
  auto low = qvtest::EncodeMp3Tone(22050, 1, 0.5, 441.0, 12000);
  ASSERT_TRUE(v1.OpenMemory(low)) << v1.Error();
  v1.Run();
  frames = 0;
  while (!v1.TakeComplete() && frames < 44100 * 2) {
    Pull(1024);
    frames += 1024;
  }
  EXPECT_GT(frames, 44100 * 4 / 10);
  EXPECT_LT(frames, 44100 * 7 / 10);
}

TEST_F(AudioTest, WithoutADeviceTheClockMovesPlaybackOn) {
  SoundVoice v0, v1;
  qv::FakeClock clock(5000);
  qv::ScopedClock use(&clock);
  SetMixerDrive(MixerDrive::kClock);
  EXPECT_EQ(CurrentMixerDrive(), MixerDrive::kClock);
  ASSERT_TRUE(v0.OpenMemory(ConstantWav(kMixRate / 10, 1, 1)));  // 100 ms
  v0.Run();
  clock.Advance(60);
  EXPECT_FALSE(v0.TakeComplete());
  clock.Advance(60);
  EXPECT_TRUE(v0.TakeComplete());
  EXPECT_FALSE(v0.TakeComplete());
  // A stopped channel does not move with the clock.
  ASSERT_TRUE(v1.OpenMemory(ConstantWav(kMixRate / 10, 1, 1)));
  v1.Run();
  v1.Stop();
  clock.Advance(1000);
  EXPECT_FALSE(v1.TakeComplete());
  v1.Run();
  clock.Advance(101);
  EXPECT_TRUE(v1.TakeComplete());
}

TEST_F(AudioTest, TheDummyDeviceOpensAndPlays) {
  SoundVoice v0;
  qv::ScopedClock real(nullptr);
  SetMixerDrive(MixerDrive::kDevice);
  ASSERT_TRUE(v0.OpenMemory(ConstantWav(64, 1, 1)));
  v0.Run();
  // Under SDL's dummy driver the device exists; elsewhere the clock stands in. Either way the
  // calls return at once and the channel reports its state.
  MixerDrive d = CurrentMixerDrive();
  EXPECT_TRUE(d == MixerDrive::kDevice || d == MixerDrive::kClock);
  EXPECT_TRUE(v0.IsRunning());
  v0.Close();
}

}  // namespace
