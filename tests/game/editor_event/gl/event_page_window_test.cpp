// The event command editor drawn in the editor window on the OpenGL device under SDL's offscreen
// driver, on the sample game's data; the frame is saved as a PNG file for a person to look at.
#include "editor/box_page.h"
#include "editor/event_page.h"
#include "game/editor/editor_gl_fixture.h"

namespace {

using namespace edgl;

class EventPageWindow : public EditorGlTest {
 protected:
  EventPageWindow() : EditorGlTest(QV_SAMPLE_DIR) {}
};

TEST_F(EventPageWindow, ThePageIsDrawnOverTheEditor) {
  Start();
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  ed.m_GameView.LayerTab().UserSelect(2);
  Frames(2);
  BoxPage& box = ed.m_GameView.m_BoxList.Page();
  EventPage& page = box.Events();
  const int x = (kEditorWidth - EventPage::kWidth) / 2, y = (kEditorHeight - EventPage::kHeight) / 2;
  if (!page.IsWindow()) page.Create(&ed, 152, RECT{x, y, x + EventPage::kWidth, y + EventPage::kHeight}, " 子事件設定種類", false);
  page.SetData(&gd);
  gd.inputMode = MODE_EDIT;
  page.ShowWindow(SW_SHOW);
  page.FillEventPage(&box);
  page.Combo(evpage::kMusic)->UserSelect(3);
  page.Edit(evpage::kFullText)->UserType("全畫面文字");
  Frames(3);
  const Image img = Grab();
  const std::string png = FramePath("vtrpg_event_page.png");
  EXPECT_TRUE(SavePng(img, png));
  std::printf("event page frame: %s\n", png.c_str());
  // The page area holds drawn controls: more than a couple of colours.
  const RECT area{x, y, std::min(x + EventPage::kWidth, img.w), std::min(y + EventPage::kHeight, img.h)};
  EXPECT_GT(Colours(img, area), 3);
  page.OnCancel();
}

}  // namespace
