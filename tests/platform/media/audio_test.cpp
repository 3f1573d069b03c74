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

TEST_F(AudioTest, TwoChannelsMixIntoOneStream) {
  ASSERT_TRUE(SoundChannelOpenMemory(0, ConstantWav(1000, 1000, -2000)));
  ASSERT_TRUE(SoundChannelOpenMemory(1, ConstantWav(500, 300, 400)));
  EXPECT_FALSE(SoundChannelIsRunning(0));
  EXPECT_EQ(Pull(10)[0], 0);  // opened, not started
  SoundChannelRun(0);
  SoundChannelRun(1);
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
  SoundChannelStop(0);
  EXPECT_EQ(Pull(50)[0], 0);
  SoundChannelRun(0);
  out = Pull(400);
  EXPECT_EQ(out[2 * 399], 1000);  // frames 600..999 of channel 0
  EXPECT_EQ(Pull(1)[0], 0);
}

TEST_F(AudioTest, MixingClampsAtTheLimits) {
  ASSERT_TRUE(SoundChannelOpenMemory(0, ConstantWav(10, 30000, -30000)));
  ASSERT_TRUE(SoundChannelOpenMemory(1, ConstantWav(10, 30000, -30000)));
  SoundChannelRun(0);
  SoundChannelRun(1);
  auto out = Pull(5);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
}

TEST_F(AudioTest, AFinishedTrackReportsCompletionExactlyOnce) {
  ASSERT_TRUE(SoundChannelOpenMemory(1, ConstantWav(100, 5, 5)));
  SoundChannelRun(1);
  Pull(60);
  EXPECT_FALSE(SoundChannelTakeComplete(1));
  Pull(60);  // runs past the end
  EXPECT_TRUE(SoundChannelTakeComplete(1));
  EXPECT_FALSE(SoundChannelTakeComplete(1));
  Pull(100);
  EXPECT_FALSE(SoundChannelTakeComplete(1));
  EXPECT_TRUE(SoundChannelIsOpen(1));  // the track stays until closed
  SoundChannelClose(1);
  EXPECT_FALSE(SoundChannelIsOpen(1));
  // Reopening starts over with a fresh event.
  ASSERT_TRUE(SoundChannelOpenMemory(1, ConstantWav(10, 5, 5)));
  SoundChannelRun(1);
  Pull(20);
  EXPECT_TRUE(SoundChannelTakeComplete(1));
}

TEST_F(AudioTest, ChannelsOutsideTheTwoAreRefused) {
  for (int ch : {-1, kSoundChannels, 5}) {
    SCOPED_TRACE(ch);
    std::string error;
    EXPECT_FALSE(SoundChannelOpenMemory(ch, ConstantWav(10, 1, 1), &error));
    EXPECT_FALSE(error.empty());
    SoundChannelRun(ch);
    SoundChannelStop(ch);
    SoundChannelClose(ch);
    EXPECT_FALSE(SoundChannelIsOpen(ch));
    EXPECT_FALSE(SoundChannelTakeComplete(ch));
  }
  // Empty channels: stop and close do nothing.
  SoundChannelStop(0);
  SoundChannelClose(0);
  EXPECT_FALSE(SoundChannelIsRunning(0));
}

TEST_F(AudioTest, BadSoundsLeaveTheChannelEmpty) {
  auto wav = ConstantWav(100, 1, 1);
  std::vector<uint8_t> cutWav(wav.begin(), wav.begin() + 30);  // inside the format chunk
  std::vector<uint8_t> junkMp3 = {0xFF, 0xFB, 0x90, 0x64};
  junkMp3.resize(600, 0x00);
  std::vector<std::vector<uint8_t>> cases = {{}, {'a', 'b', 'c'}, cutWav, junkMp3};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(SoundChannelOpenMemory(0, ConstantWav(10, 1, 1)));
    std::string error;
    EXPECT_FALSE(SoundChannelOpenMemory(0, cases[i], &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(SoundChannelIsOpen(0));
  }
  qvtest::ScratchDir dir;
  EXPECT_FALSE(SoundChannelOpenFile(0, dir.Sub("missing.ma")));
}

TEST_F(AudioTest, Mp3DecodesWhateverTheExtension) {
  auto mp3 = qvtest::EncodeMp3Tone(44100, 2, 0.5, 441.0, 12000);
  if (mp3.empty()) GTEST_SKIP() << "FFmpeg has no MP3 encoder";
  ASSERT_EQ(DetectSoundKind(mp3.data(), mp3.size()), SoundKind::kMp3);
  qvtest::ScratchDir dir;
  qvtest::WriteBytes(dir.Sub("01.ma"), mp3);
  std::string error;
  ASSERT_TRUE(SoundChannelOpenFile(0, dir.Sub("01.MA"), &error)) << error;
  SoundChannelRun(0);
  // Half a second of a loud tone, then the end of the track.
  size_t frames = 0, loud = 0;
  while (!SoundChannelTakeComplete(0) && frames < 44100 * 2) {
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
  ASSERT_TRUE(SoundChannelOpenMemory(1, low, &error)) << error;
  SoundChannelRun(1);
  frames = 0;
  while (!SoundChannelTakeComplete(1) && frames < 44100 * 2) {
    Pull(1024);
    frames += 1024;
  }
  EXPECT_GT(frames, 44100 * 4 / 10);
  EXPECT_LT(frames, 44100 * 7 / 10);
}

TEST_F(AudioTest, WithoutADeviceTheClockMovesPlaybackOn) {
  qv::FakeClock clock(5000);
  qv::ScopedClock use(&clock);
  SetMixerDrive(MixerDrive::kClock);
  EXPECT_EQ(CurrentMixerDrive(), MixerDrive::kClock);
  ASSERT_TRUE(SoundChannelOpenMemory(0, ConstantWav(kMixRate / 10, 1, 1)));  // 100 ms
  SoundChannelRun(0);
  clock.Advance(60);
  EXPECT_FALSE(SoundChannelTakeComplete(0));
  clock.Advance(60);
  EXPECT_TRUE(SoundChannelTakeComplete(0));
  EXPECT_FALSE(SoundChannelTakeComplete(0));
  // A stopped channel does not move with the clock.
  ASSERT_TRUE(SoundChannelOpenMemory(1, ConstantWav(kMixRate / 10, 1, 1)));
  SoundChannelRun(1);
  SoundChannelStop(1);
  clock.Advance(1000);
  EXPECT_FALSE(SoundChannelTakeComplete(1));
  SoundChannelRun(1);
  clock.Advance(101);
  EXPECT_TRUE(SoundChannelTakeComplete(1));
}

TEST_F(AudioTest, TheDummyDeviceOpensAndPlays) {
  qv::ScopedClock real(nullptr);
  SetMixerDrive(MixerDrive::kDevice);
  ASSERT_TRUE(SoundChannelOpenMemory(0, ConstantWav(64, 1, 1)));
  SoundChannelRun(0);
  // Under SDL's dummy driver the device exists; elsewhere the clock stands in. Either way the
  // calls return at once and the channel reports its state.
  MixerDrive d = CurrentMixerDrive();
  EXPECT_TRUE(d == MixerDrive::kDevice || d == MixerDrive::kClock);
  EXPECT_TRUE(SoundChannelIsRunning(0));
  SoundChannelClose(0);
}

}  // namespace
