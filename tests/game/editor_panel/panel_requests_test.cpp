// The panel inside the running editor: the view's requests refill its camera list and describe
// the current command on it, a scene switch refills its filter lists, and its picture button
// ends in a picture file.
#include <gtest/gtest.h>

#include "editor/editor_hosts.h"
#include "game/editor/editor_program_fixture.h"
#include "game/runtime/runtime_fixture.h"
#include "mfc/afxdlgs.h"
#include "win32/text.h"

namespace {

class PanelInEditor : public edtest::EditorProgramTest {
 protected:
  TestPanel& panel() { return view().Editor()->m_GameView.m_TestPanel; }
  SCENE_DATA& scene() { return gd().scenes[gd().curScene()]; }
};

TEST_F(PanelInEditor, TheViewsRequestsAndTheSceneSwitchFillThePanel) {
  StartEditor();
  ASSERT_NE(view().Editor(), nullptr);
  for (int b = 0; b < kBoxesPerScene; ++b) scene().boxes[b].boxType = BOX_EMPTY;
  scene().boxCount = 3;
  scene().boxes[0].boxType = BOX_CAMERA;
  SetRecordText(scene().boxes[0].name, "Eye");
  scene().boxes[0].mainEvent = 8;
  scene().boxes[2].boxType = BOX_STORY;
  scene().boxes[2].mainEvent = 3;

  // The camera dialog's OK: the camera list is refilled, the mailbox cleared.
  Post(MODE_EDIT, 150, 1);
  view().UpdateFrame();
  CComboBox& camera = *panel().Combo(IDC_TP_CAMERA);
  ASSERT_EQ(camera.GetCount(), 2);
  EXPECT_EQ(camera.GetLBText(1), "Eye");
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));

  // A click on a command row: its description.
  gd().curBox() = 2;
  gd().curCommand() = 0;
  scene().boxes[2].commands[0].code = 99;
  Post(MODE_EDIT, 170);
  view().UpdateFrame();
  EXPECT_EQ(panel().LineText(IDC_TP_FUNCTION), "功能: 99.無事件(跳過指令)");
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));

  // The scene switch's editor step.
  view().EditorSceneSwitched();
  CComboBox& filter = *panel().Combo(IDC_TP_FILTER);
  ASSERT_EQ(filter.GetCount(), 3);
  EXPECT_EQ(filter.GetLBText(1).rfind("(主事件:8)", 0), 0u);
  EXPECT_EQ(filter.GetLBText(2).rfind("(主事件:3)", 0), 0u);
}

TEST_F(PanelInEditor, ThePictureButtonSavesOnePictureIntoTheCaptureFolder) {
  StartEditor();
  panel().CaptureName().UserType("shot");
  gd().inputCode = 44;  // a stale code must not run with the request
  panel().PictureButton().UserClick();
  view().UpdateFrame();
  EXPECT_EQ(gd().captureState, 0);
  EXPECT_EQ(std::string(RecordText(gd().aviPath)), "Capture\\shot.jpg");
  EXPECT_TRUE(fixture::Exists(std::string(RecordText(gd().dataPath)) + "Capture/shot-1.jpg"));
}

TEST_F(PanelInEditor, ARecordingShowsItsSecondsAndMegabytesWhileItRuns) {
  StartEditor();
  panel().CaptureName().UserType("clip");
  EXPECT_EQ(panel().RecordingText(), "");
  panel().Check(1011)->UserClick();
  view().UpdateFrame();
  ASSERT_EQ(engine().m_AviRecording, 1);
  EXPECT_EQ(panel().RecordingText(), "● 錄影中 0 秒 0 MB");
  EXPECT_EQ(ed().StatusBar().GetText(1), "● 錄影中 0 秒 0 MB");
  // Two seconds of frames at the recording's 15 a second.
  for (int i = 0; i < 30; ++i) {
    clock_.Advance(67);
    view().CaptureAviFrame();
  }
  const std::string shown = panel().RecordingText();
  EXPECT_EQ(shown.rfind("● 錄影中 2 秒 ", 0), 0u) << shown;
  EXPECT_EQ(shown.find(" 0 MB"), std::string::npos) << shown;
  EXPECT_EQ(ed().StatusBar().GetText(1), shown);
  // Cleared, the check stops it and the lines say nothing of a recording.
  panel().Check(1011)->UserClick();
  view().UpdateFrame();
  EXPECT_EQ(engine().m_AviRecording, 0);
  EXPECT_EQ(panel().RecordingText(), "");
  EXPECT_EQ(ed().StatusBar().GetText(1).find("錄影"), std::string::npos);
}

}  // namespace
