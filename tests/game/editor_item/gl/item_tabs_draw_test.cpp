// The item, level-up and dialogue tabs of the attribute database drawn on the OpenGL device under
// SDL's offscreen driver, on the sample game's data; the frames are saved as PNG files for a person
// to look at.
#include "game/editor/editor_gl_fixture.h"

namespace {

using namespace edgl;

class ItemTabsDrawTest : public EditorGlTest {
 protected:
  ItemTabsDrawTest() : EditorGlTest(QV_SAMPLE_DIR) {}
};

TEST_F(ItemTabsDrawTest, EachTabDrawsItsListAndPage) {
  Start();
  EditorMainDialog& ed = *main_->View().Editor();
  ed.Tab().UserSelect(1);
  AttribDbDialog& db = ed.m_AttribDb;
  Frames(1);
  const RECT page = db.PageRect();
  const RECT origin = db.GetWindowRect();
  const RECT onScreen{origin.left + page.left, origin.top + page.top, origin.left + page.right,
                      origin.top + page.bottom};
  struct Tab {
    int index;
    const char* file;
  } tabs[] = {{2, "vtrpg_editor_items.png"}, {3, "vtrpg_editor_levels.png"}, {4, "vtrpg_editor_talks.png"}};
  for (const Tab& t : tabs) {
    db.Tab().UserSelect(t.index);
    if (t.index == 3) db.m_LevelList.List().SetCurSel(0), db.m_LevelPage.Refresh();
    Frames(2);
    Image img = Grab();
    ASSERT_EQ(img.w, kEditorWidth);
    EXPECT_GT(Colours(img, onScreen), 2) << t.file;
    EXPECT_TRUE(SavePng(img, FramePath(t.file)));
    std::printf("frame: %s\n", FramePath(t.file).c_str());
  }
}

}  // namespace
