#include "media/movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/media_builders.h"
#include "fixtures/scratch_dir.h"
#include "media/audio.h"
#include "media/convert.h"
#include "win32/clock.h"
#include "win32/quit.h"

using namespace qv::media;
using qvtest::Bgr;

namespace {

qvtest::AviContent Pattern(int w, int h, int frames, int rate) {
  qvtest::AviContent content;
  content.width = w;
  content.height = h;
  content.rate = rate;
  for (int f = 0; f < frames; ++f) content.frames.push_back(qvtest::PatternFrame(w, h, f));
  return content;
}

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMixerDrive(MixerDrive::kManual); }
  void TearDown() override { ShutdownAudio(); }
};

// A 32-bit target with guard bytes to the right of and below the picture.
struct Target {
  Target(int w, int h, long pitch, uint32_t fmt = kFmtX8R8G8B8) : bytes(static_cast<size_t>(pitch) * (h + 1), 0xCD) {
    t.bits = bytes.data();
    t.pitch = pitch;
    t.width = w;
    t.height = h;
    t.format = fmt;
  }
  Bgr At(int x, int y) const {
    const uint8_t* p = bytes.data() + y * t.pitch + x * FormatBytes(t.format);
    return Bgr{p[0], p[1], p[2]};
  }
  std::vector<uint8_t> bytes;
  FrameTarget t;
};

TEST_F(MovieTest, FramesFallDueByTheirTimestampsOnTheClock) {
  qv::FakeClock clock(1000);
  qv::ScopedClock use(&clock);
  Movie movie;
  ASSERT_TRUE(movie.OpenMemory(qvtest::BuildAvi(Pattern(8, 6, 3, 10)))) << movie.Error();
  EXPECT_EQ(movie.Width(), 8);
  EXPECT_EQ(movie.Height(), 6);
  EXPECT_EQ(movie.FrameCount(), 3);
  EXPECT_DOUBLE_EQ(movie.FramesPerSecond(), 10.0);
  EXPECT_FALSE(movie.HasAudio());
  ASSERT_TRUE(movie.Rewind());
  movie.Run();
  Target target(8, 6, 32);
  const uint64_t due[] = {1000, 1100, 1200};
  for (int f = 0; f < 3; ++f) {
    ASSERT_EQ(movie.NextFrame(target.t), Movie::Result::kFrame) << movie.Error();
    EXPECT_EQ(clock.Milliseconds(), due[f]);
    EXPECT_EQ(movie.FrameIndex(), f);
    EXPECT_EQ(target.At(7, 5), qvtest::PixelOf(f, 7, 5));
    EXPECT_EQ(target.At(0, 0), qvtest::PixelOf(f, 0, 0));
  }
  EXPECT_EQ(movie.NextFrame(target.t), Movie::Result::kEnd);

  // Rewound and run again after a pause: the time spent stopped does not count.
  ASSERT_TRUE(movie.Rewind());
  movie.Run();
  ASSERT_EQ(movie.NextFrame(target.t), Movie::Result::kFrame);
  movie.Stop();
  clock.Advance(5000);
  movie.Run();
  uint64_t resumed = clock.Milliseconds();
  ASSERT_EQ(movie.NextFrame(target.t), Movie::Result::kFrame);
  EXPECT_EQ(clock.Milliseconds(), resumed + 100);
  EXPECT_EQ(target.At(3, 3), qvtest::PixelOf(1, 3, 3));
}

// The movie held while it runs (the process stopped and continued, the machine suspended, a long
// stall): after a hold of more than half a second it goes on from the frame where it stood, at its
// own pace; a shorter delay is caught up, the frames that fell due shown at once.
TEST_F(MovieTest, AfterAHoldTheMovieGoesOnFromWhereItStood) {
  struct Case {
    const char* name;
    uint64_t hold;
    uint64_t shownAt[6];  // frames 2 to 7 of a 10-frame-a-second movie, its frame 1 shown at 1100
  } cases[] = {
      {"held 30 s", 30000, {31100, 31200, 31300, 31400, 31500, 31600}},
      {"held 2 s", 2000, {3100, 3200, 3300, 3400, 3500, 3600}},
      {"held 250 ms: caught up", 250, {1350, 1350, 1400, 1500, 1600, 1700}},
      {"held 450 ms: caught up", 450, {1550, 1550, 1550, 1550, 1600, 1700}},
  };
  const std::vector<uint8_t> avi = qvtest::BuildAvi(Pattern(8, 6, 8, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::FakeClock clock(1000);
    qv::ScopedClock use(&clock);
    Movie movie;
    ASSERT_TRUE(movie.OpenMemory(avi)) << movie.Error();
    ASSERT_TRUE(movie.Rewind());
    movie.Run();
    Target target(8, 6, 32);
    for (int f = 0; f < 2; ++f) ASSERT_EQ(movie.NextFrame(target.t), Movie::Result::kFrame);
    ASSERT_EQ(clock.Milliseconds(), 1100u);
    clock.Advance(c.hold);
    for (int f = 2; f < 8; ++f) {
      ASSERT_EQ(movie.NextFrame(target.t), Movie::Result::kFrame) << movie.Error();
      EXPECT_EQ(movie.FrameIndex(), f);
      EXPECT_EQ(clock.Milliseconds(), c.shownAt[f - 2]) << "frame " << f;
      EXPECT_EQ(target.At(3, 3), qvtest::PixelOf(f, 3, 3));
    }
    EXPECT_EQ(movie.NextFrame(target.t), Movie::Result::kEnd);
  }
}

// A program asked to end (SIGTERM) does not wait for a movie's next frame to fall due: the frame
// comes at once and the player's loop sees the request.
TEST_F(MovieTest, AProgramAskedToEndDoesNotWaitForTheNextFrame) {
  qv::FakeClock clock(1000);
  qv::ScopedClock use(&clock);
  Movie movie;
  ASSERT_TRUE(movie.OpenMemory(qvtest::BuildAvi(Pattern(8, 6, 3, 1)))) << movie.Error();
  ASSERT_TRUE(movie.Rewind());
  movie.Run();
  Target target(8, 6, 32);
  ASSERT_EQ(movie.NextFrame(target.t), Movie::Result::kFrame);
  qv::RequestQuit();
  ASSERT_EQ(movie.NextFrame(target.t), Movie::Result::kFrame);
  EXPECT_EQ(clock.Milliseconds(), 1000u) << "waited for the frame due a second later";
  qv::ClearQuitRequest();
}

TEST_F(MovieTest, LargerFramesAreClippedToTheTarget) {
  Movie movie;
  ASSERT_TRUE(movie.OpenMemory(qvtest::BuildAvi(Pattern(16, 12, 1, 15))));
  Target small(8, 8, 40);
  ASSERT_EQ(movie.DecodeNext(small.t), Movie::Result::kFrame);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(small.At(x, y), qvtest::PixelOf(0, x, y));
  // Nothing past the target's width or height was written.
  for (long i = 32; i < 40; ++i) EXPECT_EQ(small.bytes[i], 0xCD);
  for (size_t i = 8 * 40; i < small.bytes.size(); ++i) ASSERT_EQ(small.bytes[i], 0xCD);

  // A target larger than the movie keeps what lies outside the picture.
  ASSERT_TRUE(movie.Rewind());
  Target big(32, 32, 32 * 4);
  ASSERT_EQ(movie.DecodeNext(big.t), Movie::Result::kFrame);
  EXPECT_EQ(big.At(15, 11), qvtest::PixelOf(0, 15, 11));
  EXPECT_EQ(big.At(16, 0), (Bgr{0xCD, 0xCD, 0xCD}));
  EXPECT_EQ(big.At(0, 12), (Bgr{0xCD, 0xCD, 0xCD}));
}

TEST_F(MovieTest, TargetFormats) {
  qvtest::ScratchDir dir;
  qvtest::WriteBytes(dir.Sub("m.avi"), qvtest::BuildAvi(Pattern(4, 4, 1, 15)));
  const Bgr p = qvtest::PixelOf(0, 2, 1);
  for (uint32_t fmt : {kFmtR8G8B8, kFmtA8R8G8B8, kFmtR5G6B5, kFmtX1R5G5B5}) {
    SCOPED_TRACE(fmt);
    Movie movie;
    ASSERT_TRUE(movie.OpenFile(dir.Sub("M.AVI"))) << movie.Error();
    Target t(4, 4, 16, fmt);
    ASSERT_EQ(movie.DecodeNext(t.t), Movie::Result::kFrame);
    const uint8_t* px = t.bytes.data() + 1 * 16 + 2 * FormatBytes(fmt);
    if (FormatBytes(fmt) >= 3) {
      EXPECT_EQ((Bgr{px[0], px[1], px[2]}), p);
    } else {
      unsigned v = px[0] | (px[1] << 8);
      unsigned r = fmt == kFmtR5G6B5 ? (v >> 11) : ((v >> 10) & 0x1F);
      unsigned b = v & 0x1F;
      EXPECT_NEAR(static_cast<int>(r), p.r >> 3, 1);
      EXPECT_NEAR(static_cast<int>(b), p.b >> 3, 1);
    }
  }
  Movie movie;
  ASSERT_TRUE(movie.OpenFile(dir.Sub("m.avi")));
  Target bad(4, 4, 16, 50);
  EXPECT_EQ(movie.DecodeNext(bad.t), Movie::Result::kError);
}

TEST_F(MovieTest, SoundTrackPlaysOnTheMovieVoiceWhileRunning) {
  qvtest::AviContent content = Pattern(4, 4, 4, 10);
  content.audioRate = kMixRate;
  content.audioChannels = 2;
  for (int i = 0; i < kMixRate * 4 / 10; ++i) {
    content.audio.push_back(1000);
    content.audio.push_back(-500);
  }
  Movie movie;
  ASSERT_TRUE(movie.OpenMemory(qvtest::BuildAvi(content))) << movie.Error();
  ASSERT_TRUE(movie.HasAudio());
  Target t(4, 4, 16);
  // Stopped: decoding does not queue sound, and nothing plays.
  ASSERT_EQ(movie.DecodeNext(t.t), Movie::Result::kFrame);
  std::vector<int16_t> out(2 * 256, 7);
  MixerPull(out.data(), 256);
  EXPECT_EQ(out[0], 0);
  ASSERT_TRUE(movie.Rewind());
  movie.Run();
  for (int f = 0; f < 4; ++f) ASSERT_EQ(movie.DecodeNext(t.t), Movie::Result::kFrame);
  MixerPull(out.data(), 256);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], -500);
  EXPECT_EQ(out[510], 1000);
  movie.Stop();
  MixerPull(out.data(), 256);
  EXPECT_EQ(out[0], 0);
  movie.Close();  // empties the voice
  MixerPull(out.data(), 256);
  EXPECT_EQ(out[0], 0);
}

// The sound track's decoder reports its channel layout in whatever form the track's header
// gives; every form opens, converts to the mixer's stereo and plays, clean under the sanitizers.
TEST_F(MovieTest, SoundTracksOfEveryKindOpenAndPlay) {
  struct Case {
    const char* name;
    int rate, channels;
    bool mp3;
  } cases[] = {{"PCM mono 22050 Hz", 22050, 1, false},
               {"PCM stereo 44100 Hz", 44100, 2, false},
               {"MP3 stereo 44100 Hz", 44100, 2, true},
               {"MP3 mono 32000 Hz", 32000, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::AviContent content = Pattern(4, 4, 10, 10);
    if (c.mp3) {
      content.mp3 = qvtest::EncodeMp3Tone(c.rate, c.channels, 1.0, 441.0, 12000);
      if (content.mp3.empty()) continue;  // FFmpeg has no MP3 encoder
      content.mp3Rate = c.rate;
      content.mp3Channels = c.channels;
      content.mp3BitRate = qvtest::Mp3BitRateFor(c.rate);
    } else {
      content.audioRate = c.rate;
      content.audioChannels = c.channels;
      content.audio = qvtest::ToneSamples(c.rate, c.channels, 1.0, 441.0, 12000);
    }
    const auto bytes = qvtest::BuildAvi(content);
    Movie movie;
    ASSERT_TRUE(movie.OpenMemory(bytes)) << movie.Error();
    ASSERT_TRUE(movie.HasAudio());
    movie.Run();
    Target t(4, 4, 16);
    for (int f = 0; f < 10; ++f) ASSERT_EQ(movie.DecodeNext(t.t), Movie::Result::kFrame);
    // The tone reaches the mixer on both sides.
    std::vector<int16_t> out(2 * 8192, 0);
    MixerPull(out.data(), 8192);
    int16_t peak[2] = {0, 0};
    for (size_t i = 0; i < out.size(); ++i) peak[i % 2] = std::max<int16_t>(peak[i % 2], out[i]);
    EXPECT_GT(peak[0], 4000);
    EXPECT_GT(peak[1], 4000);
    movie.Close();
  }
}

TEST_F(MovieTest, BadMoviesFailCleanly) {
  auto good = qvtest::BuildAvi(Pattern(8, 8, 6, 15));
  Movie movie;
  EXPECT_FALSE(movie.OpenMemory({}));
  EXPECT_FALSE(movie.OpenMemory(std::vector<uint8_t>(100, 0x5A)));
  EXPECT_FALSE(movie.IsOpen());
  Target t(8, 8, 32);
  EXPECT_EQ(movie.NextFrame(t.t), Movie::Result::kError);
  qvtest::ScratchDir dir;
  EXPECT_FALSE(movie.OpenFile(dir.Sub("none.avi")));
  // Lists that name other files are not movies: neither from memory nor from a file.
  const std::string list = "ffconcat version 1.0\nfile '" + dir.Sub("m.avi") + "'\n";
  qvtest::WriteBytes(dir.Sub("m.avi"), good);
  qvtest::WriteBytes(dir.Sub("list.avi"), std::vector<uint8_t>(list.begin(), list.end()));
  EXPECT_FALSE(movie.OpenMemory(std::vector<uint8_t>(list.begin(), list.end())));
  EXPECT_FALSE(movie.OpenFile(dir.Sub("list.avi")));
  EXPECT_TRUE(movie.OpenFile(dir.Sub("m.avi")));
  movie.Close();

  // Cut in the middle: the frames that are whole play, then the movie ends or fails.
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  if (movie.OpenMemory(cut)) {
    int frames = 0;
    Movie::Result r;
    while ((r = movie.DecodeNext(t.t)) == Movie::Result::kFrame) ++frames;
    EXPECT_GE(frames, 1);
    EXPECT_LT(frames, 6);
  }
  // Frame data overwritten with garbage size fields.
  std::vector<uint8_t> mangled = good;
  for (size_t i = good.size() / 3; i < good.size() / 3 + 64; ++i) mangled[i] = 0xFF;
  if (movie.OpenMemory(mangled)) {
    for (int i = 0; i < 10 && movie.DecodeNext(t.t) == Movie::Result::kFrame; ++i) {
    }
  }
}

}  // namespace
