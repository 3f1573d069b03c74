// Where a presented back buffer lies in its window, and the cursor mapped through it.
#include "d3d8/impl/placement.h"

#include <gtest/gtest.h>

#include <chrono>

#include "d3d8/backend.h"
#include "win32/quit.h"

namespace {

using qv::d3d::FitRect;
using qv::d3d::Placement;

TEST(Placement, FullScreenKeepsTheAspectAndCentres) {
  struct Case {
    int bw, bh, dw, dh;
    RECT want;
  } cases[] = {
      {640, 480, 1280, 1024, {0, 32, 1280, 992}},   // bars above and below
      {640, 480, 1280, 768, {128, 0, 1152, 768}},   // bars left and right
      {800, 600, 800, 600, {0, 0, 800, 600}},       // the same size: as it is
      {640, 480, 1920, 1080, {240, 0, 1680, 1080}},
  };
  for (const Case& c : cases) {
    const RECT r = FitRect(c.bw, c.bh, c.dw, c.dh, true);
    EXPECT_EQ(r.left, c.want.left) << c.dw << "x" << c.dh;
    EXPECT_EQ(r.top, c.want.top) << c.dw << "x" << c.dh;
    EXPECT_EQ(r.right, c.want.right) << c.dw << "x" << c.dh;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.dw << "x" << c.dh;
  }
  // A windowed device stretches to the whole window.
  const RECT s = FitRect(640, 480, 1280, 768, false);
  EXPECT_EQ(s.right, 1280);
  EXPECT_EQ(s.bottom, 768);
}

TEST(Placement, AClickOnTheScreenLandsOnTheBackBufferPixelShownThere) {
  int key = 0;  // any address stands for the window
  Placement p;
  p.backWidth = 640;
  p.backHeight = 480;
  p.view = FitRect(640, 480, 1280, 1024, true);
  p.drawableWidth = p.windowWidth = 1280;
  p.drawableHeight = p.windowHeight = 1024;
  qv::d3d::RecordPlacement(&key, p);
  struct Case {
    int x, y, bx, by;
  } cases[] = {{640, 660, 320, 314}, {0, 32, 0, 0}, {1279, 991, 639, 479}, {640, 10, 320, -11}};
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    ASSERT_TRUE(qv::ClientToBackBuffer(&key, &x, &y));
    EXPECT_EQ(x, c.bx) << c.x << "," << c.y;
    EXPECT_EQ(y, c.by) << c.x << "," << c.y;
  }
  // And back: the centre of the back-buffer pixel's square on the screen.
  int x = 320, y = 314;
  ASSERT_TRUE(qv::BackBufferToClient(&key, &x, &y));
  EXPECT_EQ(x, 641);
  EXPECT_EQ(y, 661);
  qv::d3d::ForgetPlacement(&key);
  EXPECT_FALSE(qv::ClientToBackBuffer(&key, &x, &y));
  EXPECT_EQ(x, 641);  // left as it was
}

TEST(Placement, AWindowOfOtherPixelsThanItsDrawableIsScaledFirst) {
  int key = 0;
  Placement p;
  p.backWidth = 640;
  p.backHeight = 480;
  p.view = RECT{0, 0, 1280, 960};
  p.drawableWidth = 1280;
  p.drawableHeight = 960;
  p.windowWidth = 640;  // a display that doubles pixels
  p.windowHeight = 480;
  qv::d3d::RecordPlacement(&key, p);
  int x = 100, y = 50;
  ASSERT_TRUE(qv::ClientToBackBuffer(&key, &x, &y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  qv::d3d::ForgetPlacement(&key);
}

// Paced pictures (QV_FRAME_RATE) wait for their frame's time; a program asked to end (SIGTERM) does
// not wait: at one frame a second, the next picture would otherwise wait a whole second.
TEST(PresentPacing, AProgramAskedToEndDoesNotWaitForItsNextPicture) {
  qv::SetPresentPacing(1);
  qv::d3d::PacePresent();  // the first picture sets the pace
  qv::RequestQuit();
  const bool waited = qv::d3d::PacePresent();
  qv::ClearQuitRequest();
  qv::SetPresentPacing(0);
  EXPECT_FALSE(waited);
}

}  // namespace
