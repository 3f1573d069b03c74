// The picture a save keeps is taken when the menu opens from the walking panel; on a fresh data
// folder the save folder does not exist yet, and the picture must still be written.
#include <filesystem>

#include "data/save_game.h"
#include "menu_fixture.h"
#include "win32/paths.h"

namespace scrtest {
namespace {

class WalkPanelCaptureTest : public MenuTest {};

TEST_F(WalkPanelCaptureTest, TheMenuSpotTakesTheSavePictureEvenWithoutASaveFolder) {
  StartMenu(0);
  const std::string capture = qv::ResolvePath(SaveCapturePath(gd()));
  const std::filesystem::path folder = std::filesystem::path(capture).parent_path();
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(std::filesystem::exists(folder));
  gd().screen = SCREEN_WALK;
  Hover(SCREEN_WALK, 0);
  gd().inputFlags = 0x100;
  view().HandleScreenClick();
  EXPECT_EQ(gd().screen, SCREEN_STATUS);
  ASSERT_TRUE(std::filesystem::is_regular_file(capture)) << capture;
  EXPECT_GT(std::filesystem::file_size(capture), 128u) << "a picture, not an empty file";
}

}  // namespace
}  // namespace scrtest
