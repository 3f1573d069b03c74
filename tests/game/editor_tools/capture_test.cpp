// Capture of the 3-D view as the developer panel requests it: an AVI recording that closes itself
// at its frame limit, a limit of 0 that closes before the first frame, stops that are harmless
// when repeated, and a JPEG picture; both files go into the data folder's "Capture" folder, each
// under a name of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/capture_space.h"
#include "editor/test_panel_lists.h"
#include "fixtures/game_data_fixture.h"
#include "game/editor/editor_program_fixture.h"
#include "runtime/file_faults.h"
#include "media/movie.h"
#include "win32/msgbox.h"

namespace {

class Capture : public edtest::EditorProgramTest {
 protected:
  void SetUp() override { StartEditor(); }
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
  std::string Status() { return ed().StatusBar().GetText(kSelectionPart); }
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
  EXPECT_EQ(FramesIn(Folder() + "/clip-1.avi"), 100);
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
  EXPECT_TRUE(fixture::Exists(Folder() + "/empty-1.avi"));  // a file with no frame
}

TEST_F(Capture, AStopRequestClosesARunningRecordingAndANewStartCountsAfresh) {
  SetCapturePath(gd(), "again", false);
  gd().aviFrameLimit = 50;
  Post(501);
  for (int i = 0; i < 7; ++i) view().CaptureAviFrame();
  Post(503);
  EXPECT_EQ(engine().m_AviRecording, 0);
  EXPECT_EQ(FramesIn(Folder() + "/again-1.avi"), 7);
  view().CaptureAviFrame();  // nothing is written after the stop
  EXPECT_EQ(gd().aviFrames, 7);
  Post(501);
  EXPECT_EQ(gd().aviFrames, 0);
  view().CaptureAviFrame();
  view().StopAviCapture();
  view().StopAviCapture();
  // The new recording takes a name of its own; the first stays as it was.
  EXPECT_EQ(FramesIn(Folder() + "/again-2.avi"), 1);
  EXPECT_EQ(FramesIn(Folder() + "/again-1.avi"), 7);
}

TEST_F(Capture, APictureIsSavedOnceIntoTheCaptureFolder) {
  SetCapturePath(gd(), "shot", true);
  Post(510);
  EXPECT_EQ(gd().captureState, 0);
  EXPECT_TRUE(fixture::Exists(Folder() + "/shot-1.jpg"));
  EXPECT_EQ(gd().inputMode, MODE_IDLE);
}


// Every capture keeps what is there: a picture or a recording takes the number after the highest
// of its name in the folder, a file that holds a name is never written over, and the status bar
// names the file written.
TEST_F(Capture, EachCaptureTakesTheNextFreeNameAndTheStatusBarNamesIt) {
  struct Case {
    const char* name;
    bool picture;
  } cases[] = {{"shot", true}, {"clip", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ext = c.picture ? ".jpg" : ".avi";
    SetCapturePath(gd(), c.name, c.picture);
    // What the folder holds already: an earlier capture of the name, and a file of another name.
    const std::string earlier = Folder() + "/" + c.name + "-4" + ext;
    fixture::WriteText(earlier, "an earlier capture");
    fixture::WriteText(Folder() + "/" + c.name + ext, "the author's own file");
    for (int n : {5, 6}) {
      if (c.picture) {
        Post(510);
      } else {
        gd().aviFrameLimit = 3;
        Post(501);
        for (int i = 0; i < 5; ++i) view().CaptureAviFrame();
        Post(503);
      }
      const std::string name = std::string(c.name) + "-" + std::to_string(n) + ext;
      EXPECT_TRUE(fixture::Exists(Folder() + "/" + name)) << name;
      EXPECT_NE(Status().find(c.picture ? "已存圖片" : "已存錄影"), std::string::npos) << Status();
      EXPECT_NE(Status().find("Capture/" + name), std::string::npos) << Status();
    }
    EXPECT_EQ(fixture::ReadText(earlier), "an earlier capture");
    EXPECT_EQ(fixture::ReadText(Folder() + "/" + c.name + ext), "the author's own file");
  }
}

// A capture that cannot be written says why in the status bar, naming the file it was for.
TEST_F(Capture, ACaptureThatCannotBeWrittenSaysWhy) {
  for (bool picture : {true, false}) {
    SCOPED_TRACE(picture ? "picture" : "recording");
    SetCapturePath(gd(), "x", picture);
    std::filesystem::remove_all(Folder());
    fixture::WriteText(Folder(), "a file where the folder goes");
    if (picture) {
      Post(510);
    } else {
      gd().captureToggle = 1;
      Post(501);
      EXPECT_EQ(engine().m_AviRecording, 0);
      EXPECT_EQ(gd().captureToggle, 0) << "the recording check stayed ticked";
    }
    EXPECT_NE(Status().find(picture ? "圖片沒有存" : "錄影沒有開始"), std::string::npos) << Status();
    EXPECT_NE(Status().find(std::string("Capture/x-1") + (picture ? ".jpg" : ".avi")), std::string::npos) << Status();
    EXPECT_NE(Status().find(WriteErrorText(ENOTDIR)), std::string::npos) << Status();
    std::remove(Folder().c_str());
  }
}

// The disk the recording goes to, as the test says it is.
uint64_t g_available = 0;
uint64_t g_total = 0;
bool FakeSpace(const std::string&, uint64_t* available, uint64_t* total) {
  *available = g_available;
  *total = g_total;
  return true;
}
std::vector<std::string> g_told;
int Tell(const char* text, const char*, UINT) {
  g_told.push_back(text);
  return IDOK;
}

class CaptureSpaceLeft : public Capture {
 protected:
  void SetUp() override {
    Capture::SetUp();
    SetCaptureSpaceQuery(FakeSpace);
    previous_ = qv::SetMessageBoxHook(Tell);
    g_told.clear();
    g_total = uint64_t{100} << 30;
    g_available = uint64_t{50} << 30;
  }
  void TearDown() override {
    SetCaptureSpaceQuery(nullptr);
    qv::SetMessageBoxHook(previous_);
  }
  qv::MessageBoxHook previous_ = nullptr;
};

TEST_F(CaptureSpaceLeft, ARecordingStopsWholeBeforeTheDiskIsNearlyFullAndSaysSo) {
  SetCapturePath(gd(), "full", false);
  gd().aviFrameLimit = 50000;
  gd().captureToggle = 1;
  Post(501);
  ASSERT_EQ(engine().m_AviRecording, 1);
  for (int i = 0; i < 30; ++i) view().CaptureAviFrame();
  EXPECT_EQ(engine().m_AviRecording, 1) << "plenty of room: it records on";
  // The disk fills (other programs write too): a little more than the margin is left.
  g_available = CaptureSpaceMargin(g_total) + (uint64_t{1} << 20);
  for (int i = 0; i < 30; ++i) view().CaptureAviFrame();
  EXPECT_EQ(engine().m_AviRecording, 0);
  EXPECT_EQ(gd().aviFrames, 45) << "stopped at the check after the disk filled";
  EXPECT_EQ(gd().captureToggle, 0);
  EXPECT_EQ(gd().captureState, 503);
  // The file is whole: every frame written can be read back.
  EXPECT_EQ(FramesIn(Folder() + "/full-1.avi"), 45);
  view().ShowEditorMessage();
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_NE(g_told[0].find("磁碟快滿"), std::string::npos) << g_told[0];
  EXPECT_NE(g_told[0].find("full-1.avi"), std::string::npos) << g_told[0];
  // The stop request the panel's check stands at does nothing more.
  Post(503);
  EXPECT_EQ(FramesIn(Folder() + "/full-1.avi"), 45);
}

TEST_F(CaptureSpaceLeft, NoRecordingStartsOnADiskWithoutRoom) {
  // A small disk: 5 % of it is kept free, less than 1 GiB.
  g_total = uint64_t{8} << 30;
  EXPECT_EQ(CaptureSpaceMargin(g_total), g_total / 20);
  EXPECT_EQ(CaptureSpaceMargin(uint64_t{100} << 30), uint64_t{1} << 30);
  g_available = g_total / 20;
  SetCapturePath(gd(), "none", false);
  gd().aviFrameLimit = 100;
  gd().captureToggle = 1;
  Post(501);
  EXPECT_EQ(engine().m_AviRecording, 0);
  EXPECT_FALSE(fixture::Exists(Folder() + "/none.avi"));
  EXPECT_EQ(gd().captureToggle, 0);
  view().ShowEditorMessage();
  ASSERT_EQ(g_told.size(), 1u);
  EXPECT_NE(g_told[0].find("沒有開始錄影"), std::string::npos) << g_told[0];
}

}  // namespace
