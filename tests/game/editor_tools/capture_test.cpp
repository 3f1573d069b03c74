// Capture of the 3-D view as the developer panel requests it: an AVI recording that closes itself
// at its frame limit, a limit of 0 that closes before the first frame, stops that are harmless
// when repeated, and a JPEG picture; both files go into the data folder's "Capture" folder.
#include <gtest/gtest.h>

#include "editor/test_panel_lists.h"
#include "fixtures/game_data_fixture.h"
#include "game/runtime/runtime_fixture.h"
#include "media/movie.h"

namespace {

class Capture : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    Start();
    EnterWorld();
  }
  // The panel's AVI check ticked (501) or cleared (503), or its picture button (510).
  void Post(int state) {
    gd().inputMode = MODE_REQUEST;
    gd().inputCode = 0;
    gd().captureState = state;
    view().RunCaptureStep();
  }
  int FramesIn(const std::string& file) {
    qv::media::VideoFrameReader reader;
    if (!reader.OpenFile(file)) return -1;
    return static_cast<int>(reader.Info().length);
  }
  std::string Folder() { return dir_.Path() + "/Capture"; }
};

TEST_F(Capture, ARecordingClosesItselfAtItsLimit) {
  SetCapturePath(gd(), "clip", false);
  gd().aviFrameLimit = 100;
  Post(501);
  EXPECT_EQ(gd().captureState, 502);
  ASSERT_EQ(engine().m_AviRecording, 1);
  for (int i = 0; i < 130; ++i) view().CaptureAviFrame();
  EXPECT_EQ(gd().aviFrames, 100);
  EXPECT_EQ(engine().m_AviRecording, 0);
  EXPECT_EQ(FramesIn(Folder() + "/clip.avi"), 100);
  // A stop after the limit, and a second one, do nothing more.
  Post(503);
  Post(503);
  EXPECT_EQ(engine().m_AviRecording, 0);
  EXPECT_EQ(gd().inputMode, MODE_IDLE);
}

TEST_F(Capture, ALimitOfZeroClosesBeforeAnyFrame) {
  SetCapturePath(gd(), "empty", false);
  gd().aviFrameLimit = 0;
  Post(501);
  ASSERT_EQ(engine().m_AviRecording, 1);
  view().CaptureAviFrame();
  EXPECT_EQ(engine().m_AviRecording, 0);
  EXPECT_EQ(gd().aviFrames, 0);
  EXPECT_TRUE(fixture::Exists(Folder() + "/empty.avi"));  // a file with no frame
}

TEST_F(Capture, AStopRequestClosesARunningRecordingAndANewStartCountsAfresh) {
  SetCapturePath(gd(), "again", false);
  gd().aviFrameLimit = 50;
  Post(501);
  for (int i = 0; i < 7; ++i) view().CaptureAviFrame();
  Post(503);
  EXPECT_EQ(engine().m_AviRecording, 0);
  EXPECT_EQ(FramesIn(Folder() + "/again.avi"), 7);
  view().CaptureAviFrame();  // nothing is written after the stop
  EXPECT_EQ(gd().aviFrames, 7);
  Post(501);
  EXPECT_EQ(gd().aviFrames, 0);
  view().CaptureAviFrame();
  view().StopAviCapture();
  view().StopAviCapture();
  EXPECT_EQ(FramesIn(Folder() + "/again.avi"), 1);
}

TEST_F(Capture, APictureIsSavedOnceIntoTheCaptureFolder) {
  SetCapturePath(gd(), "shot", true);
  Post(510);
  EXPECT_EQ(gd().captureState, 0);
  EXPECT_TRUE(fixture::Exists(Folder() + "/shot.jpg"));
  EXPECT_EQ(gd().inputMode, MODE_IDLE);
}

}  // namespace
