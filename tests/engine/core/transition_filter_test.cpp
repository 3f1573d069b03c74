#include "core/transition_filter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qvcore::TransitionPass;
using qvcore::TransitionPixels;

// A BGRX image whose pixel (x, y) holds B = x, G = y, R = 7, X = 0xEE.
struct Image {
  int width, height, pitch, p;
  std::vector<uint8_t> bytes;
  Image(int w, int h, int bytesPerPixel, int padding = 0)
      : width(w), height(h), pitch(w * bytesPerPixel + padding), p(bytesPerPixel),
        bytes(static_cast<size_t>(pitch) * h, 0xAB) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* px = At(x, y);
        px[0] = static_cast<uint8_t>(x);
        px[1] = static_cast<uint8_t>(y);
        if (p >= 3) px[2] = 7;
        if (p == 4) px[3] = 0xEE;
      }
  }
  uint8_t* At(int x, int y) { return bytes.data() + y * pitch + x * p; }
  void Fill(uint8_t v) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < p && k < 3; ++k) At(x, y)[k] = v;
  }
  bool Pass(int step, TransitionPixels kind = TransitionPixels::kRgb32) {
    std::vector<uint8_t> work(static_cast<size_t>(width) * height * 3);
    return TransitionPass(bytes.data(), pitch, width, height, kind, step, work.data());
  }
};

TEST(TransitionFilter, BrightnessFollowsTheStep) {
  struct Case {
    int step;
    int start;
    int want;
  } cases[] = {{1, 100, 100}, {2, 100, 101}, {3, 100, 101}, {4, 100, 102}, {256, 100, 100},
               {257, 100, 100}, {258, 100, 101}, {255, 250, 255}, {511, 200, 255}};
  for (const Case& c : cases) {
    Image img(20, 20, 4);
    img.Fill(static_cast<uint8_t>(c.start));
    ASSERT_TRUE(img.Pass(c.step));
    EXPECT_EQ(img.At(13, 4)[1], c.want) << "step " << c.step;
    EXPECT_EQ(img.At(0, 0)[0], c.want) << "step " << c.step;
    EXPECT_EQ(img.At(19, 19)[2], c.want) << "step " << c.step;
  }
}

TEST(TransitionFilter, PixelsAverageWithTheirDisplacedNeighbour) {
  Image img(20, 20, 4);
  ASSERT_TRUE(img.Pass(1));
  // (10, 10): block row 5, column 5 has no table shift; step 1 samples (9, 9).
  EXPECT_EQ(img.At(10, 10)[0], (10 + 9) / 2);
  EXPECT_EQ(img.At(10, 10)[1], (10 + 9) / 2);
  // (19, 13): block row 6, column 9 holds V 3 and H 2: 4 rows up and 3 columns left, (16, 9).
  EXPECT_EQ(img.At(19, 13)[0], (19 + 16) / 2);
  EXPECT_EQ(img.At(19, 13)[1], (13 + 9) / 2);
  // (0, 5): block row 2, column 0 (V -2, H -2): one down and one right, (1, 6).
  EXPECT_EQ(img.At(0, 5)[0], (0 + 1) / 2);
  EXPECT_EQ(img.At(0, 5)[1], (5 + 6) / 2);
  // The fourth byte is kept.
  EXPECT_EQ(img.At(10, 10)[3], 0xEE);
  EXPECT_EQ(img.At(0, 0)[3], 0xEE);
}

TEST(TransitionFilter, NeighboursOutsideTheImageMeanThePixelItself) {
  Image img(20, 20, 4);
  ASSERT_TRUE(img.Pass(10));  // brightness 5; everything shifts 8 or more up and left
  EXPECT_EQ(img.At(0, 0)[0], 0 + 5);
  EXPECT_EQ(img.At(0, 0)[1], 0 + 5);
  EXPECT_EQ(img.At(3, 2)[0], 3 + 5);
  EXPECT_EQ(img.At(3, 2)[1], 2 + 5);
}

TEST(TransitionFilter, PaddedRowsGiveTheSameImageAndKeepTheirPadding) {
  Image tight(20, 20, 4), padded(20, 20, 4, 12);
  ASSERT_TRUE(tight.Pass(3));
  ASSERT_TRUE(padded.Pass(3));
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x)
      for (int k = 0; k < 4; ++k) ASSERT_EQ(tight.At(x, y)[k], padded.At(x, y)[k]) << x << "," << y;
    for (int pad = 80; pad < 92; ++pad) ASSERT_EQ(padded.bytes[y * padded.pitch + pad], 0xAB);
  }
}

TEST(TransitionFilter, TwentyFourBitMatchesThirtyTwoBit) {
  Image rgb(20, 20, 3), rgbx(20, 20, 4);
  ASSERT_TRUE(rgb.Pass(2, TransitionPixels::kRgb24));
  ASSERT_TRUE(rgbx.Pass(2, TransitionPixels::kRgb32));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(rgb.At(x, y)[k], rgbx.At(x, y)[k]);
}

TEST(TransitionFilter, SixteenBitImagesAndBadArgumentsAreLeftAlone) {
  Image img(20, 20, 2);
  const std::vector<uint8_t> before = img.bytes;
  EXPECT_FALSE(img.Pass(5, TransitionPixels::kOther));
  EXPECT_EQ(img.bytes, before);
  std::vector<uint8_t> work(20 * 20 * 3);
  Image small(20, 20, 4);
  EXPECT_FALSE(TransitionPass(small.bytes.data(), 79, 20, 20, TransitionPixels::kRgb32, 1, work.data()));
  EXPECT_FALSE(TransitionPass(small.bytes.data(), 80, 20, 20, TransitionPixels::kRgb32, 1, nullptr));
  EXPECT_FALSE(TransitionPass(small.bytes.data(), 80, 0, 20, TransitionPixels::kRgb32, 1, work.data()));
}

TEST(TransitionFilter, AnySizeIsSafe) {
  for (int w = 1; w <= 23; w += 2)
    for (int h = 1; h <= 23; h += 3)
      for (int step : {1, 7, 40}) {
        Image img(w, h, 4);
        ASSERT_TRUE(img.Pass(step)) << w << "x" << h;
      }
}

TEST(TransitionFilter, LastRowsAndColumnsUseTheLastBlocks) {
  // 1024 x 768: x >= 1020 and y >= 760 lie past ten whole blocks; they use row and column 9.
  Image img(1024, 768, 4);
  ASSERT_TRUE(img.Pass(1));
  // Block (9, 9): V 2, H 2, so three rows up and three columns left: (1017, 757).
  EXPECT_EQ(img.At(1020, 760)[0], (1020 % 256 + 1017 % 256) / 2);
  EXPECT_EQ(img.At(1020, 760)[1], (760 % 256 + 757 % 256) / 2);
  // Block (6, 9) holds V 3: four rows up and three columns left: (1020, 496).
  EXPECT_EQ(img.At(1023, 500)[0], (1023 % 256 + 1020 % 256) / 2);
  EXPECT_EQ(img.At(1023, 500)[1], (500 % 256 + 496 % 256) / 2);
}

}  // namespace
