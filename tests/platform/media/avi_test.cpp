/*
 * Writes captured frames to AVI files and reads them back, and also reads AVI data built by the
 * fixtures. Frames are generated from a seed, stored bottom row first, and compared pixel by pixel
 * with the value expected for that frame and position. Some tests search the raw file bytes as
 * well, so the header fields and row layout are checked apart from the decoder. The failure tests
 * look at what an object reports and leaves on disk after a refused open, a short frame, a full
 * device or a truncated file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fixtures/media_builders.h"
#include "fixtures/scratch_dir.h"
#include "media/avi_writer.h"
#include "media/convert.h"
#include "media/movie.h"

using namespace qv::media;
using qvtest::Bgr;

namespace {

// The cast on the top byte matters: a byte of 0x80 or more shifted left by 24 as a plain int would
// reach the sign bit. The bytes 20 01 00 00 give 0x120, which is 288.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Frame `seed` as the capture hands it over: rows of exactly 3 x width bytes, bottom row first.
std::vector<uint8_t> CaptureFrame(int w, int h, int seed) {
  std::vector<uint8_t> f(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Bgr p = qvtest::PixelOf(seed, x, y);
      // Row y of the picture goes to stored row h - 1 - y, without padding. With w = 12 and h = 8,
      // pixel (0, 0) lands at byte 7 * 12 * 3 = 252, the start of the last stored row.
      uint8_t* d = f.data() + (static_cast<size_t>(h - 1 - y) * w + x) * 3;
      d[0] = p.b;
      d[1] = p.g;
      d[2] = p.r;
    }
  return f;
}

// Takes the size from the bitmap's own header, at offsets 4 and 8, and steps by the padded stride,
// unlike CaptureFrame with its tight rows. Here y counts from the top, so the row index is
// flipped. Nothing checks the bounds: dib must be non-null and x, y inside the picture.
Bgr DibPixel(const uint8_t* dib, int x, int y) {
  int w = static_cast<int>(Le32(dib + 4)), h = static_cast<int>(Le32(dib + 8));
  const uint8_t* p = dib + kDibHeaderSize + (h - 1 - y) * DibStride(w) + x * 3;
  return Bgr{p[0], p[1], p[2]};
}

// Compares at each byte offset and knows nothing of chunk boundaries, so the same four bytes
// inside a header or a picture would match too. Callers therefore narrow the search with `from`,
// for instance looking for 00dc only after movi.
size_t FindTag(const std::vector<uint8_t>& b, const char* tag, size_t from = 0) {
  for (size_t i = from; i + 4 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, tag, 4) == 0) return i;
  return std::string::npos;
}

TEST(AviWriter, ThreeUncompressedFramesReadBackExactly) {
  qvtest::ScratchDir dir;
  const int w = 12, h = 8;
  AviWriter writer;
  ASSERT_TRUE(writer.Open(dir.Sub("cap.avi"), w, h, 15, CaptureCodec::kUncompressed)) << writer.Error();
  for (int f = 0; f < 3; ++f) {
    auto frame = CaptureFrame(w, h, f);
    ASSERT_TRUE(writer.WriteFrame(frame.data(), frame.size())) << writer.Error();
  }
  EXPECT_EQ(writer.FramesWritten(), 3);
  ASSERT_TRUE(writer.Close());

  // The stream header and the 44-byte format block.
  auto bytes = qvtest::ReadBytes(dir.Sub("cap.avi"));
  size_t strh = FindTag(bytes, "strh");
  ASSERT_NE(strh, std::string::npos);
  // A chunk starts with a four-byte tag and a four-byte size, so its body begins 8 bytes after the
  // tag. The offsets added to strh + 8 and strf + 8 count from there.
  EXPECT_EQ(std::memcmp(&bytes[strh + 8], "vids", 4), 0);
  EXPECT_EQ(Le32(&bytes[strh + 8 + 20]), 1u);   // scale
  EXPECT_EQ(Le32(&bytes[strh + 8 + 24]), 15u);  // rate
  size_t strf = FindTag(bytes, "strf", strh);
  ASSERT_NE(strf, std::string::npos);
  EXPECT_EQ(Le32(&bytes[strf + 4]), 44u);
  const uint8_t* bih = &bytes[strf + 8];
  EXPECT_EQ(Le32(bih), 44u);
  EXPECT_EQ(Le32(bih + 4), static_cast<uint32_t>(w));
  EXPECT_EQ(Le32(bih + 8), static_cast<uint32_t>(h));  // positive: bottom-up
  EXPECT_EQ(bih[14], 24);
  EXPECT_EQ(Le32(bih + 16), 0u);  // BI_RGB
  EXPECT_EQ(Le32(bih + 20), static_cast<uint32_t>(w * h * 3));
  // The first frame chunk holds the picture as given: bottom row first.
  size_t chunk = FindTag(bytes, "00dc", FindTag(bytes, "movi"));
  ASSERT_NE(chunk, std::string::npos);
  // 12 pixels take 36 bytes, already a multiple of four, so no padding is added and the chunk
  // holds 36 * 8 = 288 bytes. That is why the whole capture buffer can be compared in one go
  // below.
  EXPECT_EQ(Le32(&bytes[chunk + 4]), static_cast<uint32_t>(w * h * 3));
  auto first = CaptureFrame(w, h, 0);
  EXPECT_EQ(std::memcmp(&bytes[chunk + 8], first.data(), first.size()), 0);

  // Through the decoder: frame count, size and every pixel of each frame.
  VideoFrameReader reader;
  ASSERT_TRUE(reader.OpenFile(dir.Sub("cap.avi"))) << reader.Error();
  EXPECT_EQ(reader.Info().length, 3);
  EXPECT_EQ(reader.Info().width, w);
  EXPECT_EQ(reader.Info().height, h);
  EXPECT_EQ(reader.Info().rate, 15u);
  EXPECT_EQ(reader.Info().scale, 1u);
  // Starting at the last frame and then asking for 0 makes the reader go backwards, which a plain
  // front-to-back read would not test.
  for (int f : {2, 0, 1}) {
    SCOPED_TRACE(f);
    const uint8_t* dib = reader.GetFrame(f);
    ASSERT_NE(dib, nullptr) << reader.Error();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(DibPixel(dib, x, y), qvtest::PixelOf(f, x, y)) << x << "," << y;
  }
}

// A width whose rows are not a multiple of four bytes: the file holds each row padded to four
// bytes, and the format block's image size says so; the pictures read back exactly.
TEST(AviWriter, PaddedRowsAndTheImageSizeAgree) {
  qvtest::ScratchDir dir;
  const int w = 5, h = 3;
  const uint32_t padded = 16u * h;  // 15 bytes a row, padded to 16
  AviWriter writer;
  ASSERT_TRUE(writer.Open(dir.Sub("odd.avi"), w, h, 15, CaptureCodec::kUncompressed)) << writer.Error();
  for (int f = 0; f < 2; ++f) {
    auto frame = CaptureFrame(w, h, f);
    ASSERT_TRUE(writer.WriteFrame(frame.data(), frame.size())) << writer.Error();
  }
  ASSERT_TRUE(writer.Close()) << writer.Error();
  auto bytes = qvtest::ReadBytes(dir.Sub("odd.avi"));
  size_t strf = FindTag(bytes, "strf", FindTag(bytes, "strh"));
  ASSERT_NE(strf, std::string::npos);
  const uint8_t* bih = &bytes[strf + 8];
  size_t chunk = FindTag(bytes, "00dc", FindTag(bytes, "movi"));
  ASSERT_NE(chunk, std::string::npos);
  EXPECT_EQ(Le32(&bytes[chunk + 4]), padded) << "the rows the file holds";
  // The two sizes are compared with each other as well as with 48, because a tight size of 15 * 3
  // = 45 in the format block would contradict the rows stored in the chunk.
  EXPECT_EQ(Le32(bih + 20), Le32(&bytes[chunk + 4])) << "the image size of the format block";
  VideoFrameReader reader;
  ASSERT_TRUE(reader.OpenFile(dir.Sub("odd.avi"))) << reader.Error();
  for (int f : {1, 0}) {
    const uint8_t* dib = reader.GetFrame(f);
    ASSERT_NE(dib, nullptr) << reader.Error();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(DibPixel(dib, x, y), qvtest::PixelOf(f, x, y)) << x << "," << y;
  }
}

TEST(AviWriter, MjpegFramesDecodeClose) {
  qvtest::ScratchDir dir;
  const int w = 32, h = 16;
  AviWriter writer;
  ASSERT_TRUE(writer.Open(dir.Sub("mj.avi"), w, h, 15, CaptureCodec::kMjpeg)) << writer.Error();
  std::vector<uint8_t> frame(w * h * 3);
  for (size_t i = 0; i < frame.size(); i += 3) {
    // The buffer is 32 * 16 * 3 = 1536 bytes, so the first 768 are 8 full rows. Since rows are
    // stored bottom first, these light rows make up the lower half of the picture.
    bool bottom = i < frame.size() / 2;  // first half of the rows: the picture's bottom half
    frame[i] = bottom ? 200 : 20;
    frame[i + 1] = bottom ? 200 : 20;
    frame[i + 2] = bottom ? 200 : 20;
  }
  ASSERT_TRUE(writer.WriteFrame(frame.data(), frame.size()));
  ASSERT_TRUE(writer.WriteFrame(frame.data(), frame.size()));
  ASSERT_TRUE(writer.Close());
  VideoFrameReader reader;
  ASSERT_TRUE(reader.OpenFile(dir.Sub("mj.avi"))) << reader.Error();
  EXPECT_EQ(reader.Info().length, 2);
  const uint8_t* dib = reader.GetFrame(1);
  ASSERT_NE(dib, nullptr);
  // JPEG is lossy, hence a tolerance instead of equality. Rows 2 and 13 lie well away from the
  // edge between rows 7 and 8, and a picture read upside down would swap 20 and 200 and fail both
  // checks.
  EXPECT_NEAR(DibPixel(dib, 4, 2).g, 20, 6);    // top: dark
  EXPECT_NEAR(DibPixel(dib, 4, 13).g, 200, 6);  // bottom: light
}

TEST(AviWriter, FailuresLeaveNothingOpen) {
  qvtest::ScratchDir dir;
  AviWriter writer;
  // The writer must not create the missing folders on its own; the check on the top folder below
  // would catch that.
  EXPECT_FALSE(writer.Open(dir.Sub("missing/folder/cap.avi"), 8, 8, 15, CaptureCodec::kUncompressed));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("missing")));
  EXPECT_FALSE(writer.Open(dir.Sub("zero.avi"), 0, 8, 15, CaptureCodec::kUncompressed));
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("zero.avi")));
  uint8_t byte = 0;
  EXPECT_FALSE(writer.WriteFrame(&byte, 1));  // not open
  ASSERT_TRUE(writer.Open(dir.Sub("short.avi"), 8, 8, 15, CaptureCodec::kUncompressed));
  // One byte less than the 192 an 8 x 8 frame needs. The frame must be refused whole and not
  // counted, while the writer stays open so that Close still succeeds with no frames written.
  std::vector<uint8_t> shortFrame(8 * 8 * 3 - 1);
  EXPECT_FALSE(writer.WriteFrame(shortFrame.data(), shortFrame.size()));
  EXPECT_EQ(writer.FramesWritten(), 0);
  EXPECT_TRUE(writer.Close());
}

TEST(AviWriter, WriteErrorIsReported) {
  // On Linux this device can be opened, but writing to it fails as if the disk were full, so the
  // error arises after Open rather than in it.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  AviWriter writer;
  if (!writer.Open("/dev/full", 64, 64, 15, CaptureCodec::kUncompressed)) return;  // refused at once: fine
  std::vector<uint8_t> frame(64 * 64 * 3, 1);
  bool failed = false;
  // The error may come late if output is buffered, so up to 64 frames of 12288 bytes are tried,
  // and a failure from any write or from Close counts.
  for (int i = 0; i < 64 && !failed; ++i) failed = !writer.WriteFrame(frame.data(), frame.size());
  // Close stands first in the expression so that it runs even when a write has already failed; the
  // other way round, short-circuiting would skip it.
  failed = !writer.Close() || failed;
  EXPECT_TRUE(failed);
}

TEST(CaptureCodecChoice, FixedChoiceAndCancel) {
  // Starts from the other codec, so the value checked below can only have been set by the call.
  CaptureCodec codec = CaptureCodec::kMjpeg;
  ASSERT_TRUE(ChooseCaptureCodec(nullptr, &codec));
  EXPECT_EQ(codec, CaptureCodec::kUncompressed);
  // A chooser that returns false acts as a cancelled dialog. It stays installed after the call, so
  // the empty one set below is needed to bring back the default, which accepts.
  SetCaptureCodecChooser([](HWND, CaptureCodec*) { return false; });
  EXPECT_FALSE(ChooseCaptureCodec(nullptr, &codec));
  SetCaptureCodecChooser({});
  EXPECT_TRUE(ChooseCaptureCodec(nullptr, &codec));
}

// Frame f is made with seed f, so tests can work out the expected pixels from the frame number
// alone.
qvtest::AviContent Pattern(int w, int h, int frames, int rate = 15) {
  qvtest::AviContent content;
  content.width = w;
  content.height = h;
  content.rate = rate;
  for (int f = 0; f < frames; ++f) content.frames.push_back(qvtest::PatternFrame(w, h, f));
  return content;
}

TEST(VideoFrameReader, RandomAccessOverAHandMadeFile) {
  qvtest::ScratchDir dir;
  const int w = 6, h = 5;  // rows padded to 20 bytes
  auto bytes = qvtest::BuildAvi(Pattern(w, h, 30));
  qvtest::WriteBytes(dir.Sub("Thirty.AVI"), bytes);
  VideoFrameReader reader;
  // Found without regard to case through the path resolver.
  ASSERT_TRUE(reader.OpenFile(dir.Sub("thirty.avi"))) << reader.Error();
  EXPECT_EQ(reader.Info().length, 30);
  // The order mixes single steps forward, a jump near the end, a long way back and one step back
  // from 17 to 16. It must end on 0, because the check for repeated requests below relies on frame
  // 0 being the last one decoded.
  for (int f : {0, 1, 2, 29, 3, 17, 16, 0}) {
    SCOPED_TRACE(f);
    size_t size = 0;
    const uint8_t* dib = reader.GetFrame(f, &size);
    ASSERT_NE(dib, nullptr) << reader.Error();
    EXPECT_EQ(size, kDibHeaderSize + DibStride(w) * h);
    EXPECT_EQ(Le32(dib), 40u);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(DibPixel(dib, x, y), qvtest::PixelOf(f, x, y));
  }
  // Asking again for the frame just decoded decodes nothing.
  int64_t decoded = reader.DecodedPictures();
  ASSERT_NE(reader.GetFrame(0), nullptr);
  EXPECT_EQ(reader.DecodedPictures(), decoded);
  EXPECT_EQ(reader.GetFrame(30), nullptr);
  EXPECT_EQ(reader.GetFrame(-1), nullptr);

  // The same bytes from memory.
  VideoFrameReader memory;
  ASSERT_TRUE(memory.OpenMemory(bytes)) << memory.Error();
  const uint8_t* dib = memory.GetFrame(12);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(DibPixel(dib, 5, 4), qvtest::PixelOf(12, 5, 4));
}

TEST(VideoFrameReader, DroppedFramesHoldThePictureWhateverTheReadingOrder) {
  // 31 index entries; entries 1, 7, 8 and 30 are empty (frames the file drops): frame n shows the
  // picture of the last entry at or before n that holds one, however the frames are asked for.
  const int w = 6, h = 4, count = 31;
  const std::vector<int> dropped = {1, 7, 8, 30};
  auto isDropped = [&](int f) { return std::find(dropped.begin(), dropped.end(), f) != dropped.end(); };
  std::vector<int> shown(count);
  // Carries the last kept entry forward: 6, 7 and 8 all show picture 6, 9 shows itself, and 30
  // shows 29. Entry 0 is not dropped, so there is a picture to carry from the start.
  for (int f = 0, last = 0; f < count; ++f) shown[f] = last = isDropped(f) ? last : f;

  qvtest::AviContent silent = Pattern(w, h, count);
  // An empty pixel vector is how a dropped frame is passed to the builder; the entry itself stays,
  // so the length is still 31.
  for (int f : dropped) silent.frames[f].clear();
  qvtest::AviContent pcm = silent;
  pcm.audioRate = 22050;
  pcm.audioChannels = 2;
  // 31 frames at 15 a second last about 2.07 seconds, and the sound is made equally long. The same
  // drops are then read with sound data in the file too.
  pcm.audio = qvtest::ToneSamples(22050, 2, count / 15.0, 441.0, 8000);
  qvtest::AviContent mp3 = silent;
  mp3.mp3 = qvtest::EncodeMp3Tone(44100, 2, count / 15.0, 441.0, 8000);
  mp3.mp3Rate = 44100;
  mp3.mp3Channels = 2;
  mp3.mp3BitRate = qvtest::Mp3BitRateFor(44100);

  std::vector<int> forwards(count), backwards(count), random(count);
  for (int f = 0; f < count; ++f) forwards[f] = backwards[count - 1 - f] = random[f] = f;
  // The fixed seed repeats the same order from run to run with a given standard library, so a
  // failure can be reproduced.
  std::shuffle(random.begin(), random.end(), std::mt19937(7));
  // Forward steps both within the reader's reach and past a drop, then back again.
  std::vector<int> mixed = {0, 1, 2, 0, 2, 6, 7, 9, 8, 7, 29, 30, 0, 30, 5, 8};

  struct Case {
    const char* name;
    const qvtest::AviContent* content;
  } cases[] = {{"no sound", &silent}, {"PCM sound", &pcm}, {"MP3 sound", &mp3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.content == &mp3 && mp3.mp3.empty()) continue;  // FFmpeg has no MP3 encoder
    const auto bytes = qvtest::BuildAvi(*c.content);
    const std::pair<const char*, const std::vector<int>*> orders[] = {
        {"forwards", &forwards}, {"backwards", &backwards}, {"random", &random}, {"mixed", &mixed}};
    for (const auto& [orderName, order] : orders) {
      // A fresh reader for each order keeps the position left by one order from influencing the
      // next.
      VideoFrameReader reader;
      ASSERT_TRUE(reader.OpenMemory(bytes)) << reader.Error();
      ASSERT_EQ(reader.Info().length, count);
      for (int f : *order) {
        SCOPED_TRACE(std::string(orderName) + ", frame " + std::to_string(f));
        const uint8_t* dib = reader.GetFrame(f);
        ASSERT_NE(dib, nullptr) << reader.Error();
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) ASSERT_EQ(DibPixel(dib, x, y), qvtest::PixelOf(shown[f], x, y)) << x << "," << y;
      }
    }
  }
}

TEST(VideoFrameReader, BadFilesFailCleanly) {
  qvtest::ScratchDir dir;
  auto good = qvtest::BuildAvi(Pattern(8, 8, 4));
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
  };
  for (auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    VideoFrameReader reader;
    EXPECT_FALSE(reader.OpenMemory(bytes));
    EXPECT_FALSE(reader.Error().empty());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetFrame(0), nullptr);
  }
  VideoFrameReader missing;
  EXPECT_FALSE(missing.OpenFile(dir.Sub("nothing.avi")));

  // Cut inside the third frame: what is there decodes, the rest fails without harm.
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3));
  VideoFrameReader reader;
  // Whether a truncated file opens is left free. If it does, the first frame must decode; the
  // later calls only have to return, whatever their result.
  if (reader.OpenMemory(cut)) {
    EXPECT_NE(reader.GetFrame(0), nullptr);
    for (int f = 0; f < 4; ++f) reader.GetFrame(f);
  }
}

}  // namespace
