// 24-bit BMP height maps: orientation, row padding, refusals and the map kept on failure.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/model_bytes.h"
#include "quorvex.h"

using namespace qvtest;

namespace {

using Px = std::array<uint8_t, 3>;

// Each test starts with an empty scratch folder and an engine that holds no height map yet. The
// truncation test relies on this when it expects a null map after each refused file.
class HeightMapTest : public ::testing::Test {
 protected:
  EngineScratch dir;
  QUORVEX engine;
};

TEST_F(HeightMapTest, BottomLeftPixelLandsInTheLastRow) {
  std::vector<Px> px(8, Px{0, 0, 0});
  // The pixel list runs top row first, so index 4 in a picture of width 4 is row 1, column 0. A
  // loader that kept the rows upside down would put this value at index 0 of the map.
  px[4] = Px{10, 10, 10};   // row 1 (the bottom row), column 0
  px[3] = Px{255, 255, 255};
  px[1] = Px{7, 0, 9};
  const std::string path = dir.Write("land.bmp", BuildBmp(4, 2, 24, px));
  const POINT size = engine.GetBMP(path.c_str());
  EXPECT_EQ(size.x, 4);
  EXPECT_EQ(size.y, 2);
  engine.ReadLand(path.c_str());
  ASSERT_NE(engine.m_HeightMap, nullptr);
  EXPECT_EQ(engine.m_HeightMapWidth, 4);
  EXPECT_EQ(engine.m_HeightMapHeight, 2);
  // A height is the product of the three channels times 0.001. Here 10 * 10 * 10 gives 1.0, and
  // below 255 * 255 * 255 = 16581375 gives 16581.375.
  EXPECT_FLOAT_EQ(engine.m_HeightMap[1 * 4 + 0], 1.0f);
  EXPECT_FLOAT_EQ(engine.m_HeightMap[0 * 4 + 3], 16581.375f);
  EXPECT_FLOAT_EQ(engine.m_HeightMap[1], 0.0f) << "a zero channel gives zero";
}

TEST_F(HeightMapTest, RowsArePaddedToFourBytes) {
  // Width 3: 9 bytes of pixels and 3 of padding per row.
  std::vector<Px> px;
  // Pixel 8 must give 9 * 1 * 10 * 0.001 = 0.09. A loader that forgot the padding would start row
  // 1 three bytes early.
  for (int i = 0; i < 9; ++i) px.push_back(Px{uint8_t(i + 1), 1, 10});
  const std::string path = dir.Write("pad.bmp", BuildBmp(3, 3, 24, px));
  std::vector<float> map(9, -1.0f);
  ASSERT_TRUE(engine.LoadBmp24(path.c_str(), map.data()));
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(map[size_t(i)], (i + 1) * 10 * 0.001f) << i;
}

TEST_F(HeightMapTest, RefusesOtherPicturesAndKeepsTheOldMap) {
  const std::string good = dir.Write("good.bmp", BuildBmp(2, 2, 24, std::vector<Px>(4, Px{2, 2, 2})));
  engine.ReadLand(good.c_str());
  ASSERT_NE(engine.m_HeightMap, nullptr);
  const float* held = engine.m_HeightMap;

  const std::string eight = dir.Write("eight.bmp", BuildBmp(4, 4, 8, std::vector<Px>(16, Px{1, 1, 1})));
  // The product of three bytes cannot be -1, so finding it again shows that the refusal came
  // before the first entry was written.
  std::vector<float> map(16, -1.0f);
  EXPECT_FALSE(engine.LoadBmp24(eight.c_str(), map.data()));
  EXPECT_FLOAT_EQ(map[0], -1.0f);
  engine.ReadLand(eight.c_str());
  EXPECT_EQ(engine.m_HeightMap, held);
  EXPECT_EQ(engine.m_HeightMapWidth, 2);

  std::vector<uint8_t> notBm = BuildBmp(2, 2, 24, std::vector<Px>(4, Px{2, 2, 2}));
  notBm[0] = 'X';
  EXPECT_FALSE(engine.LoadBmp24(dir.Write("x.bmp", notBm).c_str(), map.data()));
  EXPECT_FALSE(engine.LoadBmp24((dir.Path() + "/none.bmp").c_str(), map.data()));
  const POINT none = engine.GetBMP((dir.Path() + "/none.bmp").c_str());
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST_F(HeightMapTest, TruncatedOrHostileSizesAreRefused) {
  const std::vector<uint8_t> file = BuildBmp(5, 3, 24, std::vector<Px>(15, Px{3, 3, 3}));
  // Each shorter prefix is tried, from the empty file up to one that lacks only its last byte.
  for (size_t n = 0; n < file.size(); ++n) {
    const std::string path = dir.Write("t.bmp", std::vector<uint8_t>(file.begin(), file.begin() + long(n)));
    std::vector<float> map(15, -1.0f);
    ASSERT_FALSE(engine.LoadBmp24(path.c_str(), map.data())) << "length " << n;
    engine.ReadLand(path.c_str());
    ASSERT_EQ(engine.m_HeightMap, nullptr) << "length " << n;
  }
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
  };
  // In a BMP header the pixel offset is at byte 10, the width at 18 and the height at 22. A width
  // of 0x7FFFFFFF times 3 bytes does not fit in 32 bits, so a size check in int would wrap.
  for (const Case& c : {Case{"negative width", 18, -5}, Case{"huge width", 18, 0x7FFFFFFF},
                        Case{"huge height", 22, 0x40000000}, Case{"zero height", 22, 0},
                        Case{"pixels past the end", 10, 0x7FFFFFF0}}) {
    std::vector<uint8_t> bad = file;
    std::memcpy(bad.data() + c.offset, &c.value, 4);
    const std::string path = dir.Write("bad.bmp", bad);
    std::vector<float> map(15, -1.0f);
    EXPECT_FALSE(engine.LoadBmp24(path.c_str(), map.data())) << c.what;
    engine.ReadLand(path.c_str());
    EXPECT_EQ(engine.m_HeightMap, nullptr) << c.what;
  }
}

}  // namespace
