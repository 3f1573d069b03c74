// An event edited in the editor plays in the game: a story BOX is moved through the BOX page and
// its talk command pointed at another dialogue string through the command editor; the database is
// saved with the editor's save tool; the game starts on that database, the hero walks into the
// BOX at its new place and the talk shown is the new string.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "editor/event_page.h"
#include "game/editor/editor_program_fixture.h"
#include "win32/text.h"

namespace {

class EditThenPlay : public edtest::EditorProgramTest {
 protected:
  // The edits saved with the editor's save tool as the game's database, and the game started on
  // it: in the world, playing.
  void SaveAndPlay() {
    modal_.Push({true, DatabasePath(gd()), 0});
    gd().inputMode = MODE_TOOL;
    gd().inputCode = TOOL_SAVE_DAT;
    view().UpdateFrame();
    main_.reset();
    Start();
    EnterWorld();
    gd().playFlag = 1;
  }
};

TEST_F(EditThenPlay, AMovedBoxAndAnEditedTalkPlayInTheGame) {
  StartEditor();
  gd().running = 1;
  const int s = gd().curScene();
  SCENE_DATA& scene = gd().scenes[s];
  SetRecordText(scene.talks[1].text, qv::Utf8ToBig5("舊的話").c_str());
  SetRecordText(scene.talks[5].text, qv::Utf8ToBig5("城門守衛：站住！").c_str());
  scene.talkCount = 10;
  EVENT_BOX& box = scene.boxes[6];
  box.boxType = BOX_STORY;
  box.size = VEC3{10, 10, 10};
  box.walkTrigger = 1;
  box.mainEvent = 0;
  box.requiredState = gd().mainEvents[0].state;
  const uint8_t talk1[2] = {1, 0};
  SetCommandWithBlock(box.commands[0], CMD_TALK, talk1);
  box.commandCount = 1;
  if (scene.boxCount < 7) scene.boxCount = 7;
  AdoptTables();

  // In the editor: the BOX chosen in the list, moved through its centre edits.
  GameViewDialog& host = view().Editor()->m_GameView;
  host.LeftTab().UserSelect(1);
  PropertyList& list = host.m_BoxList.List();
  list.SetTopIndex(6);
  list.OnLButtonDown(POINT{100, 5});
  list.OnLButtonUp(POINT{100, 5});
  ASSERT_EQ(gd().curBox(), 6);
  BoxPage& page = host.m_BoxList.Page();
  page.Edit(1018)->UserType("300");
  page.Edit(1020)->UserType("0");
  page.Edit(1021)->UserType("-200");
  // Its talk command opened with a double click and pointed at string 5.
  page.Commands().SetTopIndex(0);
  page.Commands().OnLButtonDblClk(POINT{60, 5});
  ASSERT_TRUE(page.Events().IsWindowVisible());
  page.Events().Combo(evpage::kTalk)->UserSelect(5);
  page.Events().Button(IDOK)->UserClick();
  EXPECT_EQ(CmdU16(box.commands[0], cmdblk::kTalk), 5);

  // The game on the database the editor saved.
  SaveAndPlay();
  GAME_DATA& g = gd();
  g.curScene() = s;
  const EVENT_BOX& played = g.scenes[s].boxes[6];
  EXPECT_EQ(played.centre.x, 300.0f);
  EXPECT_EQ(played.centre.z, -200.0f);
  QUORVEXANI_V20& hero = *view().m_Party[0];
  // Where the BOX was, nothing happens; at its new place the event starts.
  hero.pos = hero.prevPos = hero.target = D3DXVECTOR3(0, 0, 0);
  EXPECT_EQ(view().CheckEventBoxEntry(), 0);
  hero.pos = hero.prevPos = hero.target = D3DXVECTOR3(300, 0, -200);
  ASSERT_EQ(view().CheckEventBoxEntry(), 1);
  ASSERT_EQ(g.inputMode, uint32_t(MODE_EVENT));
  for (int i = 0; i < 20 && g.talkKind == 0; ++i) view().UpdateFrame();
  EXPECT_EQ(g.talkKind, 18u);
  EXPECT_EQ(g.talkRequest.talk, 5);
  EXPECT_EQ(FieldText(g.scenes[s].talks[g.talkRequest.talk].text), "城門守衛：站住！");
}

// A shopkeeper made in an empty row of the BOX list as 人物物件 and typed to his place stands there
// in the game: the BOX page's centre is where the game puts him, not the point the row held.
TEST_F(EditThenPlay, ANewPersonTypedToHisPlaceStandsThereInTheGame) {
  // The sample game, whose database gives every row its one point, as the editor reads it.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy(QV_SAMPLE_DIR, dir_.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  StartEditor();
  gd().running = 1;
  const int s = gd().curScene();
  SCENE_DATA& scene = gd().scenes[s];
  constexpr int kRow = 20;
  ASSERT_EQ(scene.boxes[kRow].boxType, BOX_EMPTY);
  AdoptTables();

  GameViewDialog& host = view().Editor()->m_GameView;
  host.LeftTab().UserSelect(1);
  PropertyList& list = host.m_BoxList.List();
  list.SetTopIndex(kRow);
  list.OnLButtonDown(POINT{100, 5});
  list.OnLButtonUp(POINT{100, 5});
  ASSERT_EQ(gd().curBox(), kRow);
  BoxPage& page = host.m_BoxList.Page();
  page.Combo(1051)->UserSelect(BOX_CHARACTER);
  page.Combo(1058)->UserSelect(40);
  page.Edit(1018)->UserType("-60");
  page.Edit(1020)->UserType("0");
  page.Edit(1021)->UserType("-60");
  ASSERT_EQ(scene.boxes[kRow].boxType, BOX_CHARACTER);

  // The game on the database the editor saved: the person's step puts him on his place, and he
  // stays there.
  SaveAndPlay();
  GAME_DATA& g = gd();
  SCENE_DATA& played = g.scenes[s];
  EVENT_BOX& shopkeeper = played.boxes[kRow];
  ASSERT_EQ(shopkeeper.boxType, BOX_CHARACTER);
  EXPECT_EQ(shopkeeper.target, 40);
  for (int step = 0; step < 3; ++step) {
    view().StepNpcPath(played, shopkeeper);
    EXPECT_EQ(shopkeeper.centre.x, -60.0f) << step;
    EXPECT_EQ(shopkeeper.centre.y, 0.0f) << step;
    EXPECT_EQ(shopkeeper.centre.z, -60.0f) << step;
  }
}

}  // namespace
