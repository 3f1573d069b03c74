// The editor's window on the OpenGL device, its input posted as window messages: a click belongs to
// the topmost window under the pointer only (a dialog over the 3-D view keeps its clicks), and the
// wheel scrolls the list under the pointer and zooms only over the view.
#include <chrono>
#include <thread>

#include "game/editor/editor_gl_fixture.h"

namespace {

using namespace edgl;

class EditorInput : public EditorGlTest {
 protected:
  EditorInput() : EditorGlTest(QV_SAMPLE_DIR) {}
  // Posts the messages and runs the loop until it has read them all.
  void Post(UINT message, int x, int y, WPARAM wParam = 0) {
    PostMessageA(window_, message, wParam, MAKELONG(x, y));
    MSG m;
    for (int i = 0; i < 20 && PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); ++i) main_->LoopPass();
  }
};

TEST_F(EditorInput, AClickOnADialogOverTheViewStaysInTheDialog) {
  Start();
  Frames(3);
  GameView& view = main_->View();
  EditorMainDialog& ed = *view.Editor();
  WalkSetDialog& dialog = ed.m_GameView.m_BoxList.Page().WalkSet();
  dialog.ShowWindow(SW_SHOW);
  Frames(2);
  const RECT d = dialog.GetWindowRect();  // the top window's client coordinates
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  const int x = int(d.left) + 5, y = int(d.bottom) - 5;
  ASSERT_TRUE(x > v.left && x < v.right && y > v.top && y < v.bottom) << "the dialog lies over the view";
  Post(WM_MOUSEMOVE, x, y);
  Post(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  EXPECT_EQ(view.m_LeftDown, 0) << "the view took a click on the dialog";
  Post(WM_LBUTTONUP, x, y);
  EXPECT_TRUE(dialog.IsWindowVisible());
  // Without the dialog the same place is the view's.
  dialog.ShowWindow(SW_HIDE);
  Frames(2);
  Post(WM_MOUSEMOVE, x, y);
  Post(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  EXPECT_EQ(view.m_LeftDown, 1);
  Post(WM_LBUTTONUP, x, y);
  EXPECT_EQ(view.m_LeftDown, 0);
}

TEST_F(EditorInput, TheWheelScrollsTheListUnderThePointerAndZoomsOnlyOverTheView) {
  Start();
  Frames(3);
  GameView& view = main_->View();
  EditorMainDialog& ed = *view.Editor();
  SceneList& scenes = ed.m_GameView.m_SceneList;
  // A row of the scene list, in the window's client coordinates.
  const RECT page = ed.PageRect();
  const RECT panel = ed.m_GameView.PanelRect();
  const RECT list = scenes.List().GetWindowRect();
  const int lx = int(page.left + panel.left + list.left + 100);
  const int ly = int(page.top + panel.top + list.top + 30);
  scenes.List().SetTopIndex(10);
  const float zoom = view.m_Engine.m_CameraZoom;
  Post(WM_MOUSEMOVE, lx, ly);
  Frames(1);
  Post(WM_MOUSEWHEEL, lx, ly, WPARAM(DWORD(uint16_t(int16_t(-120))) << 16));
  Frames(4);
  EXPECT_EQ(view.m_Engine.m_CameraZoom, zoom) << "the wheel over a list zoomed the camera";
  EXPECT_EQ(scenes.List().GetTopIndex(), 13) << "the list under the pointer scrolls";
  // Over the view the wheel zooms.
  const RECT v = EditorViewRect(kEditorWidth, kEditorHeight);
  const int vx = int(v.left + v.right) / 2, vy = int(v.top + v.bottom) / 2;
  Post(WM_MOUSEMOVE, vx, vy);
  Frames(1);
  Post(WM_MOUSEWHEEL, vx, vy, WPARAM(DWORD(uint16_t(int16_t(-120))) << 16));
  Frames(4);
  EXPECT_NE(view.m_Engine.m_CameraZoom, zoom);
  EXPECT_EQ(scenes.List().GetTopIndex(), 13);
}

// A double click is told by when its presses came, not by when the frames took them: with frames
// far slower than the double-click time, a double click on a command row still opens the command
// editor; two clicks further apart than that time are two clicks.
TEST_F(EditorInput, ADoubleClickIsADoubleClickHoweverSlowTheFrames) {
  Start();
  Frames(3);
  EditorMainDialog& ed = *main_->View().Editor();
  ed.m_GameView.LayerTab().UserSelect(2);  // the event layer: the BOX list, BOX 0 and its page
  Frames(2);
  BoxList& boxes = ed.m_GameView.m_BoxList;
  BoxPage& page = boxes.Page();
  // The page scrolled until the command list's first rows show.
  const RECT shown = InTopWindow(page);
  RECT list{};
  for (int pos = 0; pos <= 100; ++pos) {
    boxes.ScrollBar().UserScroll(SB_THUMBTRACK, pos);
    list = InTopWindow(page.Commands());
    if (list.top >= shown.top && list.top + 3 * kPropertyRowHeight <= shown.bottom) break;
  }
  ASSERT_GE(list.top, shown.top) << "the command list never came into view";
  Frames(2);
  const int x = int(list.left) + 60, y = int(list.top) + kPropertyRowHeight + 8;  // row 1
  auto slowFrames = [this](int n) {
    for (int i = 0; i < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      main_->LoopPass();
    }
  };
  auto press = [this, x, y](UINT message) { PostMessageA(window_, message, MK_LBUTTON, MAKELONG(x, y)); };
  Post(WM_MOUSEMOVE, x, y);
  press(WM_LBUTTONDOWN);
  press(WM_LBUTTONUP);
  press(WM_LBUTTONDOWN);
  press(WM_LBUTTONUP);
  slowFrames(10);
  EXPECT_TRUE(page.Events().IsWindowVisible()) << "the double click was taken for two clicks";
  EXPECT_EQ(main_->m_GameData->curCommand(), 1);

  page.Events().ShowWindow(SW_HIDE);
  main_->m_GameData->inputMode = MODE_IDLE;
  slowFrames(1);
  press(WM_LBUTTONDOWN);
  press(WM_LBUTTONUP);
  for (int i = 0; i < 4; ++i) main_->LoopPass();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  press(WM_LBUTTONDOWN);
  press(WM_LBUTTONUP);
  for (int i = 0; i < 4; ++i) main_->LoopPass();
  EXPECT_FALSE(page.Events().IsWindowVisible()) << "two clicks apart were taken for a double click";
}

}  // namespace
