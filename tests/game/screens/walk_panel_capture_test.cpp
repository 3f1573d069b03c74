// The picture a save keeps is taken when the menu opens from the walking panel. Each copy of the
// game keeps its own: another copy's menu, opened in between, does not change what this one saves
// beside its save (not even through the "Save/temp.dds" earlier versions shared).
#include <filesystem>

#include "data/save_game.h"
#include "menu_fixture.h"
#include "win32/paths.h"

namespace scrtest {
namespace {

class WalkPanelCaptureTest : public MenuTest {};

TEST_F(WalkPanelCaptureTest, ASaveKeepsThePictureThisCopyTookWhenItsMenuOpened) {
  StartMenu(0);
  // A fresh data folder: no Save folder yet.
  const std::filesystem::path folder = qv::ResolvePath(SaveThumbnailPath(gd(), 0));
  std::filesystem::remove_all(folder.parent_path());
  std::vector<uint8_t> none;
  EXPECT_FALSE(view().SavePicture(&none));
  gd().screen = SCREEN_WALK;
  Hover(SCREEN_WALK, 0);
  gd().inputFlags = 0x100;
  view().HandleScreenClick();
  EXPECT_EQ(gd().screen, SCREEN_STATUS);
  std::vector<uint8_t> taken;
  ASSERT_TRUE(view().SavePicture(&taken));
  ASSERT_GT(taken.size(), 128u) << "a picture, not an empty file";
  EXPECT_EQ(std::string(taken.begin(), taken.begin() + 4), "DDS ");

  // Another copy of the game opens its menu now, and an earlier version's writes its picture
  // where every copy used to share it.
  WriteBytes(dir_.File("Save/temp.dds"), SmallDds(0xFFFF0000));
  ASSERT_EQ(SaveGame(gd(), 4, &view()), SAVE_WRITTEN);
  std::vector<uint8_t> kept;
  ASSERT_TRUE(qv::ReadWholeFile(SaveThumbnailPath(gd(), 4), &kept));
  EXPECT_EQ(kept, taken) << "the save's picture is not the one this copy took";
}

}  // namespace
}  // namespace scrtest
