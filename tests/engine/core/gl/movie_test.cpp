// Movies on the OpenGL device: a full-screen movie is stretched over the whole screen.
#include <vector>

#include "d3d8/backend.h"
#include "engine/core/engine_fixture.h"
#include "fixtures/media_builders.h"
#include "media/audio.h"

namespace enginetest {
namespace {

class GlMovieTest : public EngineTest {
 protected:
  void SetUp() override {
    qv::media::SetMixerDrive(qv::media::MixerDrive::kManual);
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    qv::SetHeadlessWindowSize(1024, 768);
    qv::KeepPresentedImages(true);
  }
  void TearDown() override {
    engine_->Close();
    qv::KeepPresentedImages(false);
    qv::SetHeadlessWindowSize(0, 0);
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }
};

// A one-frame movie of four coloured quarters: red top left, green top right, blue bottom left,
// white bottom right.
std::vector<uint8_t> QuarterMovie(int w, int h) {
  qvtest::AviContent content;
  content.width = w;
  content.height = h;
  content.rate = 15;
  std::vector<uint8_t> frame(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = frame.data() + size_t(h - 1 - y) * w * 3 + x * 3;  // bottom row first
      const bool right = x >= w / 2, bottom = y >= h / 2;
      p[0] = bottom ? 0xFF : 0;                                  // blue below
      p[1] = right ? 0xFF : 0;                                   // green on the right
      p[2] = (!right && !bottom) || (right && bottom) ? 0xFF : 0;  // red top left and bottom right
    }
  content.frames = {frame};
  return qvtest::BuildAvi(content);
}

// A 640 x 480 movie of four coloured quarters, played full screen on a 1024 x 768 back buffer:
// each quarter fills its quarter of the screen.
TEST_F(GlMovieTest, StretchedOverTheWholeScreen) {
  ASSERT_TRUE(Init(Settings(1024, 768, 32, 1))) << ::testing::PrintToString(LogLines());
  qvtest::WriteBytes(dir_.Sub("start.avi"), QuarterMovie(640, 480));
  engine_->RenderAVI(const_cast<char*>("start.avi"), nullptr, RECT{0, 0, 640, 480}, true);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(qv::ReadPresentedImage(engine_->m_Device, &pixels, &w, &h));
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 768);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
  EXPECT_EQ(at(100, 100), 0xFF0000u);   // top left: red
  EXPECT_EQ(at(900, 100), 0x00FF00u);   // top right: green
  EXPECT_EQ(at(100, 700), 0x0000FFu);   // bottom left: blue
  EXPECT_EQ(at(900, 700), 0xFFFFFFu);   // bottom right: white
  EXPECT_EQ(at(1010, 760), 0xFFFFFFu);  // the movie reaches the corner
  EXPECT_EQ(at(480, 360), 0xFF0000u);   // just inside the stretched top-left quarter
  EXPECT_EQ(at(540, 420), 0xFFFFFFu);
}

// A movie smaller than the caller's rectangle (160 x 120 into 640 x 480) is stretched over it, not
// left at its own size in the corner.
TEST_F(GlMovieTest, ASmallMovieFillsTheRectangle) {
  qv::SetHeadlessWindowSize(640, 480);
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1))) << ::testing::PrintToString(LogLines());
  qvtest::WriteBytes(dir_.Sub("small.avi"), QuarterMovie(160, 120));
  engine_->RenderAVI(const_cast<char*>("small.avi"), nullptr, RECT{0, 0, 640, 480}, true);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(qv::ReadPresentedImage(engine_->m_Device, &pixels, &w, &h));
  ASSERT_EQ(w, 640);
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
  EXPECT_EQ(at(100, 100), 0xFF0000u);  // top left quarter
  EXPECT_EQ(at(500, 100), 0x00FF00u);  // top right
  EXPECT_EQ(at(100, 400), 0x0000FFu);  // bottom left
  EXPECT_EQ(at(630, 470), 0xFFFFFFu);  // the movie reaches the far corner
}

// Every frame a movie shows is counted, over all the movies played (the program reports the count
// in its state line).
TEST_F(GlMovieTest, CountsTheFramesShown) {
  qv::SetHeadlessWindowSize(640, 480);
  ASSERT_TRUE(Init(Settings(640, 480, 32, 1))) << ::testing::PrintToString(LogLines());
  std::vector<uint8_t> one = QuarterMovie(160, 120);
  qvtest::AviContent content;
  content.width = 160;
  content.height = 120;
  content.rate = 30;
  content.frames.assign(3, std::vector<uint8_t>(size_t(160) * 120 * 3, 0x40));
  qvtest::WriteBytes(dir_.Sub("three.avi"), qvtest::BuildAvi(content));
  qvtest::WriteBytes(dir_.Sub("one.avi"), one);
  EXPECT_EQ(engine_->m_MovieFramesShown, 0u);
  engine_->RenderAVI(const_cast<char*>("three.avi"), nullptr, RECT{0, 0, 640, 480}, true);
  EXPECT_EQ(engine_->m_MovieFramesShown, 3u);
  engine_->RenderAVI(const_cast<char*>("one.avi"), nullptr, RECT{0, 0, 640, 480}, true);
  EXPECT_EQ(engine_->m_MovieFramesShown, 4u);
  // A movie that does not open shows nothing.
  engine_->RenderAVI(const_cast<char*>("missing.avi"), nullptr, RECT{0, 0, 640, 480}, true);
  EXPECT_EQ(engine_->m_MovieFramesShown, 4u);
}

}  // namespace
}  // namespace enginetest
