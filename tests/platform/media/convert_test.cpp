#include "media/convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace qv::media;

namespace {

struct CaptureCase {
  uint32_t format;
  std::vector<uint8_t> pixel;  // one source pixel as stored
  uint8_t b, g, r;
};

TEST(CaptureConvert, EachBackBufferFormat) {
  const CaptureCase cases[] = {
      {kFmtR5G6B5, {0xFF, 0xFF}, 0xF8, 0xFC, 0xF8},
      {kFmtR5G6B5, {0x1F, 0x00}, 0xF8, 0x00, 0x00},        // blue only
      {kFmtR5G6B5, {0xE0, 0x07}, 0x00, 0xFC, 0x00},        // green only
      {kFmtA1R5G5B5, {0xFF, 0x7F}, 0xF8, 0xF8, 0xF8},
      {kFmtA1R5G5B5, {0x00, 0xFC}, 0x00, 0x00, 0xF8},      // alpha + red
      {kFmtX1R5G5B5, {0xE0, 0x03}, 0x00, 0xF8, 0x00},      // converted like A1R5G5B5
      {kFmtR8G8B8, {0x11, 0x22, 0x33}, 0x11, 0x22, 0x33},
      {kFmtA8R8G8B8, {0x11, 0x22, 0x33, 0x80}, 0x11, 0x22, 0x33},
      {kFmtX8R8G8B8, {0x44, 0x55, 0x66, 0x00}, 0x44, 0x55, 0x66},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.format);
    uint8_t out[3] = {1, 2, 3};
    ASSERT_TRUE(ConvertCaptureFrame(c.pixel.data(), static_cast<long>(c.pixel.size()), c.format, 1, 1, true, out));
    EXPECT_EQ(out[0], c.b);
    EXPECT_EQ(out[1], c.g);
    EXPECT_EQ(out[2], c.r);
  }
}

// A 32-bit surface whose pixel (x, y) is (x, y, 7, 0), with a padded pitch.
std::vector<uint8_t> Surface32(int w, int h, long pitch) {
  std::vector<uint8_t> s(static_cast<size_t>(pitch) * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = s.data() + y * pitch + x * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 7;
      p[3] = 0;
    }
  return s;
}

TEST(CaptureConvert, BottomRowFirstFollowingThePitch) {
  const int w = 5, h = 4;
  const long pitch = 32;
  auto src = Surface32(w, h, pitch);
  std::vector<uint8_t> out(w * h * 3, 0);
  ASSERT_TRUE(ConvertCaptureFrame(src.data(), pitch, kFmtX8R8G8B8, w, h, true, out.data()));
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const uint8_t* p = out.data() + (h - 1 - i) * w * 3 + j * 3;  // rows of exactly 3 x width
      EXPECT_EQ(p[0], j);
      EXPECT_EQ(p[1], i);
      EXPECT_EQ(p[2], 7);
    }
}

TEST(CaptureConvert, HalfSizeTakesEvenRowsAndColumns) {
  const int w = 8, h = 6;  // back buffer; the recording is 4 x 3
  auto src = Surface32(w, h, w * 4);
  std::vector<uint8_t> out(4 * 3 * 3, 0);
  ASSERT_TRUE(ConvertCaptureFrame(src.data(), w * 4, kFmtA8R8G8B8, 4, 3, false, out.data()));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      const uint8_t* p = out.data() + (2 - i) * 12 + j * 3;
      EXPECT_EQ(p[0], 2 * j);
      EXPECT_EQ(p[1], 2 * i);
    }
}

TEST(CaptureConvert, FrameSizeOf800x600) {
  auto src = Surface32(800, 600, 800 * 4);
  std::vector<uint8_t> out(1440000, 0);
  ASSERT_TRUE(ConvertCaptureFrame(src.data(), 800 * 4, kFmtX8R8G8B8, 800, 600, true, out.data()));
  EXPECT_EQ(out[0], 0);      // first byte: bottom row, column 0
  EXPECT_EQ(out[1], 599 & 0xFF);
  EXPECT_EQ(out[1439997], 799 & 0xFF);  // last pixel: top row, last column
  EXPECT_EQ(out[1439998], 0);
}

TEST(CaptureConvert, UnknownFormatLeavesTheFrame) {
  uint8_t src[16] = {};
  uint8_t out[3] = {9, 9, 9};
  EXPECT_FALSE(ConvertCaptureFrame(src, 4, 50 /* D3DFMT_P8 */, 1, 1, true, out));
  EXPECT_EQ(out[0], 9);
}

// A 24-bit bitmap (header + rows, bottom row first) with the given rows top to bottom.
std::vector<uint8_t> Dib(int w, int h, const std::vector<std::vector<uint8_t>>& rowsTopDown) {
  const size_t stride = DibStride(w);
  std::vector<uint8_t> d(kDibHeaderSize + stride * h, 0);
  d[0] = 40;
  std::memcpy(&d[4], &w, 4);
  std::memcpy(&d[8], &h, 4);
  d[12] = 1;
  d[14] = 24;
  for (int y = 0; y < h; ++y)
    std::memcpy(d.data() + kDibHeaderSize + (h - 1 - y) * stride, rowsTopDown[y].data(), rowsTopDown[y].size());
  return d;
}

TEST(DibToTexture, UprightWithAlpha) {
  // Top row: (1,2,3) (4,5,6); bottom row: (7,8,9) (10,11,12).
  auto dib = Dib(2, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
  // The bitmap's first stored pixel is that of its last row, i.e. the picture's bottom row...
  EXPECT_EQ(dib[kDibHeaderSize], 7);
  std::vector<uint8_t> tex(2 * 2 * 4, 0);
  ASSERT_TRUE(CopyDibToTexture(dib.data(), dib.size(), tex.data(), 8, 2, 2, kFmtA8R8G8B8));
  // ...and texel (0, 0) takes the first pixel of the bitmap's last stored row: the picture's top.
  EXPECT_EQ(std::vector<uint8_t>(tex.begin(), tex.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(tex.begin() + 12, tex.end()), (std::vector<uint8_t>{10, 11, 12, 0xFF}));
}

TEST(DibToTexture, SixteenBitFormats) {
  auto white = Dib(1, 1, {{0xFF, 0xFF, 0xFF}});
  auto grey = Dib(1, 1, {{0x80, 0x40, 0x20}});  // blue 128, green 64, red 32
  struct Case {
    const std::vector<uint8_t>* dib;
    uint32_t format;
    uint16_t texel;
  } cases[] = {
      {&white, kFmtA1R5G5B5, 0x7FFF},
      {&white, kFmtX1R5G5B5, 0x7FFF},
      {&white, kFmtR5G6B5, 0xFFFF},
      {&grey, kFmtR5G6B5, static_cast<uint16_t>(((32 * 31 / 255) << 11) | ((64 * 63 / 255) << 5) | (128 * 31 / 255))},
      {&grey, kFmtA1R5G5B5, static_cast<uint16_t>(((32 * 31 / 255) << 10) | ((64 * 31 / 255) << 5) | (128 * 31 / 255))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    uint8_t tex[2] = {0xAA, 0xAA};
    ASSERT_TRUE(CopyDibToTexture(c.dib->data(), c.dib->size(), tex, 2, 1, 1, c.format));
    EXPECT_EQ(tex[0] | (tex[1] << 8), c.texel);
  }
}

TEST(DibToTexture, CopiesOnlyTheSharedRegionAndRefusesShortBitmaps) {
  auto dib = Dib(3, 1, {{1, 1, 1, 2, 2, 2, 3, 3, 3}});
  std::vector<uint8_t> tex(2 * 2 * 3, 0x55);
  ASSERT_TRUE(CopyDibToTexture(dib.data(), dib.size(), tex.data(), 6, 2, 2, kFmtR8G8B8));
  EXPECT_EQ(tex[3], 2);
  EXPECT_EQ(tex[6], 0x55);  // second texture row: the bitmap has one row
  std::vector<uint8_t> cut(dib.begin(), dib.end() - 1);
  EXPECT_FALSE(CopyDibToTexture(cut.data(), cut.size(), tex.data(), 6, 2, 2, kFmtR8G8B8));
  EXPECT_FALSE(CopyDibToTexture(dib.data(), 20, tex.data(), 6, 2, 2, kFmtR8G8B8));
  EXPECT_FALSE(CopyDibToTexture(dib.data(), dib.size(), tex.data(), 6, 2, 2, 50));
}

}  // namespace
