// The game played from its title on the generated sample, on the OpenGL device under SDL's
// offscreen driver, with the fake clock and scripted input only (the cursor and button messages,
// as a player gives them): new game from the title menu, the opening story event played through
// its talks, a walk by a click on the ground, the menu from the walking panel, a save into the
// first slot from the system screen, then a change and the load of that slot; an F6 picture after the
// new game and after the load, beside an earlier run's pictures. With QV_E2E_FRAMES
// naming a folder, a JPEG and a PNG of the frame at each step are saved there.
// The fixture links the generated sample folder (QV_SAMPLE_DIR) into its data folder.
#include "play_fixture.h"

namespace {

using playtest::PlayTest;

TEST_F(PlayTest, NewGameWalkSaveAndLoadFromTheTitle) {
  // The title: its camera glides.
  ASSERT_EQ(gd().screen, SCREEN_TITLE);
  ASSERT_GT(view().m_Scene->keyCount, 0);
  Frames(1);
  const D3DXVECTOR3 first = engine().m_CameraEye;
  Frames(25);
  EXPECT_NE(engine().m_CameraEye.x, first.x);
  Shot("01-title");
  // Four pictures of an earlier run in the Picture folder: F6 in this run never writes over them.
  const std::string pictures = dir_.Path() + "/Picture";
  std::filesystem::create_directories(pictures);
  for (int n = 1; n <= 4; ++n) fixture::WriteText(pictures + "/" + std::to_string(n) + ".jpg", "earlier " + std::to_string(n));
  auto earlierKept = [&] {
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(fixture::ReadText(pictures + "/" + std::to_string(n) + ".jpg"), "earlier " + std::to_string(n)) << n;
  };

  // New game, the first button of the title menu: the first scene at its entry, the hero alone
  // with 200 money, the nine party records from their templates, the opening event running.
  EXPECT_TRUE(ClickTo(On(0, 0), SCREEN_WALK));
  ASSERT_EQ(gd().screen, SCREEN_WALK);
  EXPECT_EQ(gd().sessionFlag, 1);
  EXPECT_EQ(gd().curScene(), 26);
  EXPECT_GT(view().m_Scene->childCount, 0);
  EXPECT_EQ(gd().money, 200);
  EXPECT_EQ(gd().partyIds[0], 1);
  EXPECT_EQ(gd().partyIds[1] | gd().partyIds[2] | gd().partyIds[3], 0);
  EXPECT_EQ(gd().mainEvents[2].state, 1);
  Shot("02a-first-frame");
  // F6 in the new game: the picture after the earlier run's.
  view().SaveScreenshot();
  EXPECT_EQ(qvtest::FolderEntries(pictures), (std::vector<std::string>{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}));
  earlierKept();

  // The opening story event: it starts by itself, shows its talks and ends with main event 1
  // done and its story hint open.
  PlayOpening();
  if (HasFatalFailure()) return;
  EXPECT_EQ(gd().mainEvents[1].state, 1);
  EXPECT_GT(CountOpenHintEvents(gd()), 0);
  EXPECT_EQ(gd().cinematicCounter, 0);
  ASSERT_EQ(gd().screen, SCREEN_WALK);

  // Walking: a click on the ground below the middle of the view (between the camera and the
  // hero) sends the hero there.
  QUORVEXANI_V20& hero = *view().m_Party[0];
  const D3DXVECTOR3 start = hero.pos;
  auto distance = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
  };
  const float toCamera = distance(start, engine().m_CameraEye);
  EXPECT_TRUE(Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 3 / 4}, [&] { return hero.speed > 0.0f; }));
  const D3DXVECTOR3 target = hero.target;
  EXPECT_GT(distance(start, target), 5.0f) << "the click picked no ground in front of the hero";
  EXPECT_LT(distance(target, engine().m_CameraEye), toCamera) << "the ground picked lies behind the hero";
  Frames(20);
  EXPECT_LT(distance(hero.pos, target), distance(start, target) - 2.0f) << "the hero did not walk to the click";
  Shot("04-walked");

  // The menu, from the walking panel's menu spot: the status screen.
  const float sx = view().m_Scale[0], sy = view().m_Scale[1];
  const POINT menuSpot{view().m_SetGame.width - static_cast<int>(138.0f * sx), static_cast<int>(114.0f * sy)};
  MoveTo(menuSpot);
  EXPECT_EQ(gd().hoverScreen, SCREEN_WALK);
  EXPECT_EQ(gd().hoverButton, 0);
  ASSERT_TRUE(ClickTo(menuSpot, SCREEN_STATUS));
  Shot("05-status");

  // Its system tab, then save, then the first slot's row.
  ASSERT_TRUE(ClickTo(On(4, 4), SCREEN_SYSTEM));
  Shot("06-system");
  ASSERT_TRUE(ClickTo(On(8, 8), SCREEN_SAVELOAD));
  EXPECT_EQ(gd().layouts[12].selected, 0) << "the save/load screen opened to save";
  Shot("07-save-screen");
  EXPECT_FALSE(IsFile(SavePath(gd(), 0)));
  EXPECT_TRUE(Click(On(12, 10), [&] { return IsFile(SavePath(gd(), 0)) || gd().choiceKind != 0; }));
  // Saving over a used slot asks first (not here: the slot was empty); the answer is yes.
  if (gd().choiceKind == 4) {
    Shot("07b-overwrite-question");
    Click(On(13, 1), [&] { return gd().choiceKind == 0; });
    EXPECT_EQ(gd().choiceKind, 0);
    EXPECT_EQ(gd().screen, SCREEN_SAVELOAD);
  }
  EXPECT_TRUE(IsFile(SavePath(gd(), 0))) << SavePath(gd(), 0);
  // With its picture: the row shows the save only when both files are there.
  EXPECT_TRUE(IsFile(SaveThumbnailPath(gd(), 0))) << SaveThumbnailPath(gd(), 0);
  Frames(2);
  Shot("08-saved");
  EXPECT_EQ(ReadSaveHeader(gd(), 0).money, 200);
  EXPECT_EQ(ReadSaveHeader(gd(), 0).curScene, 26);

  // Back: to the system screen, then out of the menu to walking.
  ASSERT_TRUE(ClickTo(On(12, 2), SCREEN_SYSTEM));
  RightClick(POINT{4, 4});
  ASSERT_EQ(gd().screen, SCREEN_WALK);

  // The purse changes, the party is elsewhere (another scene, as an exit leads there) and the
  // hero walks on; loading slot 1 brings back what was saved, in its own scene.
  // The scene model shown, by its name and its children's names.
  auto shape = [&] {
    const QUORVEXOBJ_V20& m = *view().m_Scene;
    std::string out(m.name, strnlen(m.name, sizeof m.name));
    for (int c = 0; c < m.childCount; ++c) out += "|" + std::string(m.children[c].name, strnlen(m.children[c].name, sizeof m.children[c].name));
    return out;
  };
  const std::string firstScene = shape();
  gd().money = 77;
  view().SwitchScene(27, 0, 0, 1);
  ASSERT_EQ(gd().curScene(), 27);
  ASSERT_NE(shape(), firstScene) << "pick a scene that differs from the first";
  Frames(2);
  Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 3 / 4}, [&] { return hero.speed > 0.0f; });
  Frames(20);
  ASSERT_TRUE(ClickTo(menuSpot, SCREEN_STATUS));
  ASSERT_TRUE(ClickTo(On(4, 4), SCREEN_SYSTEM));
  ASSERT_TRUE(ClickTo(On(8, 9), SCREEN_SAVELOAD));
  EXPECT_EQ(gd().layouts[12].selected, 1) << "the save/load screen opened to load";
  Shot("09-load-screen");
  EXPECT_TRUE(Click(On(12, 10), [&] { return gd().money != 77; }));
  Frames(4);
  Shot("10-loaded");
  EXPECT_EQ(gd().money, 200);
  EXPECT_EQ(gd().curScene(), 26);
  EXPECT_EQ(shape(), firstScene) << "the first scene's model is shown again";
  EXPECT_EQ(gd().partyIds[0], 1);
  EXPECT_EQ(gd().mainEvents[1].state, 1);
  // F6 after the load (which begins the play's count of pictures again): the next after the
  // folder's highest.
  view().SaveScreenshot();
  EXPECT_EQ(qvtest::FolderEntries(pictures),
            (std::vector<std::string>{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg"}));
  earlierKept();
  // The loaded game goes on walking at once: a click on the ground sends the hero again.
  ASSERT_EQ(gd().screen, SCREEN_WALK);
  EXPECT_TRUE(Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 3 / 4},
                    [&] { return view().m_Party[0]->speed > 0.0f; }));
  Frames(10);
  Shot("11-walking-after-load");
}

}  // namespace
