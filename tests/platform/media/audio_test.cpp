#include "media/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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

// Everything a voice plays from the start until it reports its end, frame for frame: pulled in
// blocks until the end, then once more from the start with single frames over the last block, so
// the count is exact.
std::vector<int16_t> PlayWhole(const std::vector<uint8_t>& bytes) {
  constexpr size_t kBlock = 1024;
  std::vector<int16_t> played;
  SoundVoice v;
  if (!v.OpenMemory(bytes)) return played;
  v.Run();
  size_t blocks = 0;
  do {
    auto out = Pull(kBlock);
    played.insert(played.end(), out.begin(), out.end());
    ++blocks;
  } while (!v.TakeComplete() && blocks < 1000);
  EXPECT_TRUE(v.OpenMemory(bytes));
  v.Run();
  size_t frames = (blocks - 1) * kBlock;
  for (size_t left = frames; left > 0;) {
    size_t n = std::min(left, kBlock);
    Pull(n);
    left -= n;
  }
  EXPECT_FALSE(v.TakeComplete());
  for (size_t i = 0; i < kBlock; ++i) {
    Pull(1);
    if (v.TakeComplete()) break;
    ++frames;
  }
  played.resize(frames * kMixChannels);
  return played;
}

// Root mean square of one channel of interleaved stereo frames [from, to).
double Rms(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(stereo[i * 2 + channel]) * stereo[i * 2 + channel];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Signal-to-noise ratio in dB of one channel of `stereo` frames [from, to) against `ref` (one
// sample a frame) shifted by `lag` frames.
double SnrDb(const std::vector<int16_t>& stereo, int channel, const std::vector<double>& ref, size_t from,
             size_t to, long lag = 0) {
  double sig = 0, noise = 0;
  for (size_t i = from; i < to; ++i) {
    long j = static_cast<long>(i) + lag;
    double r = (j >= 0 && j < static_cast<long>(ref.size())) ? ref[static_cast<size_t>(j)] : 0.0;
    double d = stereo[i * 2 + channel] - r;
    sig += r * r;
    noise += d * d;
  }
  return 10 * std::log10((sig + 1e-9) / (noise + 1e-9));
}

TEST_F(AudioTest, EverySoundPlaysItsWholeLengthAtTheMixRate) {
  constexpr double kHz = 441.0;
  constexpr int kAmp = 12000;
  enum Kind { kWav16, kWav8, kMp3 };
  struct Case {
    int rate, channels, seconds;
    Kind kind;
  };
  std::vector<Case> cases;
  for (int rate : {8000, 11025, 22050, 32000, 44100, 48000})
    for (int channels : {1, 2}) {
      for (int seconds : {1, 3})
        for (Kind kind : {kWav16, kMp3}) cases.push_back({rate, channels, seconds, kind});
      cases.push_back({rate, channels, 1, kWav8});
    }
  const size_t tail = kMixRate / 100;  // 10 ms
  for (const Case& c : cases) {
    const char* names[] = {"16-bit WAV", "8-bit WAV", "MP3"};
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channel(s), " +
                 std::to_string(c.seconds) + " s, " + names[c.kind]);
    auto samples = qvtest::ToneSamples(c.rate, c.channels, c.seconds, kHz, kAmp);
    if (c.kind != kMp3) {
      auto played = PlayWhole(qvtest::BuildWav(c.rate, c.channels, samples, c.kind == kWav8 ? 8 : 16));
      const size_t frames = played.size() / 2;
      const long expected = std::lround(double(c.seconds) * c.rate * kMixRate / c.rate);
      EXPECT_NEAR(double(frames), double(expected), 1.0);
      ASSERT_GT(frames, 2 * tail);
      // The tone itself at the mix rate, at full level on both sides, up to the last 10 ms.
      std::vector<double> tone(frames);
      for (size_t i = 0; i < frames; ++i) tone[i] = kAmp * std::sin(2 * M_PI * kHz * double(i) / kMixRate);
      for (int ch = 0; ch < 2; ++ch) {
        EXPECT_GT(SnrDb(played, ch, tone, tail / 2, frames - tail / 2), c.kind == kWav8 ? 30.0 : 50.0) << ch;
        EXPECT_GT(Rms(played, ch, frames - tail, frames), kAmp / 2.0) << ch;
      }
      continue;
    }
    auto mp3 = qvtest::EncodeMp3(c.rate, c.channels, samples);
    if (mp3.empty()) GTEST_SKIP() << "FFmpeg has no MP3 encoder";
    const qvtest::DecodedSound decoded = qvtest::DecodeMp3WithFfmpeg(mp3);
    ASSERT_EQ(decoded.rate, c.rate);
    ASSERT_GT(decoded.Frames(), size_t(c.seconds * c.rate));
    auto played = PlayWhole(mp3);
    const size_t frames = played.size() / 2;
    EXPECT_NEAR(double(frames), std::round(double(decoded.Frames()) * kMixRate / c.rate), 1.0);
    // Sample for sample what FFmpeg makes of the same file, the end included.
    auto reference = qvtest::ResampleWithFfmpeg(decoded, kMixRate);
    ASSERT_GE(reference.size() / c.channels, frames - 1);
    for (int ch = 0; ch < 2; ++ch) {
      std::vector<double> ref(reference.size() / c.channels);
      for (size_t i = 0; i < ref.size(); ++i) ref[i] = reference[i * c.channels + (c.channels == 2 ? ch : 0)];
      EXPECT_GT(SnrDb(played, ch, ref, 0, frames), 40.0) << ch;
      double refTail = 0;
      for (size_t i = frames - tail; i < frames; ++i) refTail += ref[i] * ref[i];
      EXPECT_NEAR(Rms(played, ch, frames - tail, frames), std::sqrt(refTail / double(tail)), kAmp / 50.0) << ch;
    }
  }
}

TEST_F(AudioTest, AVariableBitRateMp3KeepsOneLagFromStartToEnd) {
  // A mono 32 kHz sweep (no period to confuse the lag), coded at variable bit rate: the decoded
  // pieces differ in size, and the resampler must carry its position from one to the next.
  constexpr int kRate = 32000;
  std::vector<int16_t> sweep;
  for (int i = 0; i < kRate * 3; ++i) {
    double t = double(i) / kRate;
    sweep.push_back(static_cast<int16_t>(std::lround(10000 * std::sin(2 * M_PI * (200 * t + 400 * t * t)))));
  }
  auto mp3 = qvtest::EncodeMp3(kRate, 1, sweep, 2);
  if (mp3.empty()) GTEST_SKIP() << "FFmpeg has no MP3 encoder";
  const qvtest::DecodedSound decoded = qvtest::DecodeMp3WithFfmpeg(mp3);
  ASSERT_EQ(decoded.rate, kRate);
  auto reference = qvtest::ResampleWithFfmpeg(decoded, kMixRate);
  std::vector<double> ref(reference.begin(), reference.end());
  auto played = PlayWhole(mp3);
  const size_t frames = std::min(played.size() / 2, ref.size());
  ASSERT_GT(frames, size_t(kMixRate) * 3);
  // The best lag in every 100 ms window is the same, and at that lag the two agree closely.
  constexpr size_t kWindow = kMixRate / 10;
  for (size_t from = 0; from + kWindow <= frames; from += kWindow) {
    SCOPED_TRACE(from);
    long best = 0;
    double bestSnr = -1e9;
    for (long lag = -8; lag <= 8; ++lag) {
      double snr = SnrDb(played, 0, ref, from, from + kWindow, lag);
      if (snr > bestSnr) {
        bestSnr = snr;
        best = lag;
      }
    }
    EXPECT_EQ(best, 0);
    EXPECT_GT(bestSnr, 60.0);
  }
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
