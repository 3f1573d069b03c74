// The BOX page drawn on the OpenGL device under SDL's offscreen driver, on the sample game's data:
// the colour swatch shows the current BOX's colour, and frames of the page (top and scrolled to
// its end) are saved as PNG files for a person to look at; a command naming a deleted BOX is drawn
// red.
#include "data/command_blocks.h"
#include "game/editor/editor_gl_fixture.h"

namespace {

using namespace edgl;

uint32_t Rgb(const Image& img, int x, int y) { return img.At(x, y) & 0xFFFFFF; }

class BoxPageGlTest : public EditorGlTest {
 protected:
  BoxPageGlTest() : EditorGlTest(QV_SAMPLE_DIR) {}
};

TEST_F(BoxPageGlTest, TheSwatchShowsTheBoxColourAndThePageScrollsToItsCommands) {
  Start();
  GAME_DATA& gd = *main_->m_GameData;
  gd.screen = 0;
  gd.sessionFlag = 0;
  gd.inputMode = MODE_IDLE;
  gd.inputCode = 0;
  EditorMainDialog& ed = *main_->View().Editor();
  BoxList& boxes = ed.m_GameView.m_BoxList;
  ed.m_GameView.LeftTab().UserSelect(1);
  EVENT_BOX& b = gd.scenes[gd.curScene()].boxes[1];
  b.boxType = BOX_STORY;
  b.colour[0] = 200;
  b.colour[1] = 40;
  b.colour[2] = 20;
  boxes.List().SetTopIndex(0);
  boxes.List().OnLButtonDown(POINT{100, kPropertyRowHeight + 5});
  boxes.List().OnLButtonUp(POINT{100, kPropertyRowHeight + 5});
  ASSERT_EQ(gd.curBox(), 1);
  Frames(3);
  Image top = Grab();
  EXPECT_TRUE(SavePng(top, FramePath("vtrpg_box_page_top.png")));
  const RECT s = InTopWindow(boxes.Page().Swatch());
  EXPECT_EQ(Rgb(top, (s.left + s.right) / 2, (s.top + s.bottom) / 2), 0xC82814u);

  // The end of the page: the command list and its four buttons, inside the group box; the BOX
  // list above keeps its look.
  const RECT list = InTopWindow(boxes.List());
  const RECT group = InTopWindow(*boxes.GetDlgItem(IDC_PANEL_GROUP));
  std::vector<uint32_t> listBefore;
  for (int y = int(list.top) + 2; y < int(list.bottom) - 2; y += 5) listBefore.push_back(Rgb(top, list.left + 30, y));
  boxes.ScrollBar().UserScroll(SB_THUMBTRACK, 100);
  Frames(2);
  Image end = Grab();
  EXPECT_TRUE(SavePng(end, FramePath("vtrpg_box_page_end.png")));
  const RECT paste = InTopWindow(*boxes.Page().Button(1037));
  EXPECT_LE(paste.bottom, group.bottom) << "the last buttons can be scrolled into the panel";
  EXPECT_GE(paste.top, group.top);
  std::vector<uint32_t> listAfter;
  for (int y = int(list.top) + 2; y < int(list.bottom) - 2; y += 5) listAfter.push_back(Rgb(end, list.left + 30, y));
  EXPECT_EQ(listAfter, listBefore) << "the scrolled page stays inside its group box";
}

TEST_F(BoxPageGlTest, ACommandNamingADeletedBoxIsDrawnRed) {
  Start();
  GAME_DATA& gd = *main_->m_GameData;
  EditorMainDialog& ed = *main_->View().Editor();
  BoxList& boxes = ed.m_GameView.m_BoxList;
  ed.m_GameView.LeftTab().UserSelect(1);
  SCENE_DATA& scene = gd.scenes[gd.curScene()];
  EVENT_BOX& gone = scene.boxes[190];
  EVENT_BOX& user = scene.boxes[191];
  gone.boxType = BOX_DELETED;
  user.boxType = BOX_STORY;
  for (int row : {0, 1}) {
    SetCommandCode(user.commands[row], CMD_MOVE);
    std::snprintf(user.commands[row].text, sizeof user.commands[row].text, "move");
  }
  SetCmdU16(user.commands[0], cmdblk::kMoveBox, 190);
  SetCmdU16(user.commands[1], cmdblk::kMoveBox, 0);
  boxes.List().SetTopIndex(191);
  boxes.List().OnLButtonDown(POINT{100, 5});
  boxes.List().OnLButtonUp(POINT{100, 5});
  ASSERT_EQ(gd.curBox(), 191);
  boxes.ScrollBar().UserScroll(SB_THUMBTRACK, 100);
  boxes.Page().Commands().SetTopIndex(0);
  Frames(3);
  Image img = Grab();
  EXPECT_TRUE(SavePng(img, FramePath("vtrpg_box_page_broken.png")));
  const RECT rows = InTopWindow(boxes.Page().Commands());
  PropertyList& l = boxes.Page().Commands();
  const int x = int(rows.left) + (l.divider > 0 ? l.divider : int(rows.right - rows.left) / 5) + 4;
  const int y0 = int(rows.top) + kPropertyRowHeight - 3, y1 = y0 + kPropertyRowHeight;
  ASSERT_LT(y1, img.h);
  EXPECT_EQ(Rgb(img, x, y0), 0xFFD7D7u) << "the broken row's value cell";
  EXPECT_NE(Rgb(img, x, y1), 0xFFD7D7u) << "the row naming a BOX that is there";
}

}  // namespace
