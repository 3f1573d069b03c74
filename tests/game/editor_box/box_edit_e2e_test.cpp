// The BOX page in the running editor: a BOX and its commands edited through the page's controls,
// the database saved through the editor's save tool, read back into fresh data and compared.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "game/editor/editor_program_fixture.h"

namespace {

class BoxEditE2E : public edtest::EditorProgramTest {
 protected:
  void StartEditor() {
    EditorProgramTest::StartEditor();
    gd().running = 1;
  }
  GameViewDialog& host() { return view().Editor()->m_GameView; }
  BoxPage& page() { return host().m_BoxList.Page(); }
  SCENE_DATA& scene() { return gd().scenes[gd().curScene()]; }
  void ChooseBox(int row) {
    PropertyList& l = host().m_BoxList.List();
    l.SetTopIndex(row);
    l.OnLButtonDown(POINT{100, 5});
    l.OnLButtonUp(POINT{100, 5});
  }
  void ClickCommandRow(int row) {
    page().Commands().SetTopIndex(row);
    page().Commands().OnLButtonDown(POINT{60, 5});
  }
  // Saves through the editor's save tool, as the menu does.
  std::string Save(const std::string& name) {
    const std::string file = dir_.File(name);
    modal_.Push({true, file, 0});
    gd().inputMode = MODE_TOOL;
    gd().inputCode = TOOL_SAVE_DAT;
    view().UpdateFrame();
    return file;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

void MakeTalk(EVENT_CMD& c, int n, const char* text) {
  const uint8_t block[2] = {uint8_t(n), uint8_t(n >> 8)};
  SetCommandWithBlock(c, CMD_TALK, block);
  std::memset(c.text, 0, sizeof c.text);
  std::strncpy(c.text, text, sizeof c.text - 1);
}

TEST_F(BoxEditE2E, ABoxEditedThroughThePageIsSavedAndReadBack) {
  StartEditor();
  ASSERT_NE(view().Editor(), nullptr);
  EVENT_BOX& seed = scene().boxes[6];
  seed.boxType = BOX_STORY;
  StoreFieldText(seed.name, 32, "舊名");
  MakeTalk(seed.commands[0], 100, "first");
  MakeTalk(seed.commands[1], 101, "second");
  MakeTalk(seed.commands[2], 102, "third");
  seed.centre = VEC3{0.0625f, 7.0001f, 0.0f};  // more than the shown text keeps
  seed.triggerDistance = 1.0f / 3.0f;
  scene().boxes[2].boxType = BOX_CAMERA;  // no points yet
  AdoptTables();
  host().LeftTab().UserSelect(1);
  ASSERT_EQ(page().CommandRows(), 50);

  // Showing BOXes writes nothing: two saves around it are the same file.
  const std::string before = Bytes(Save("before.dat"));
  ASSERT_FALSE(before.empty());
  ChooseBox(6);
  ChooseBox(2);
  ChooseBox(6);
  EXPECT_EQ(Bytes(Save("shown.dat")), before);

  // The BOX's fields.
  ASSERT_EQ(gd().curBox(), 6);
  page().Combo(1051)->UserSelect(BOX_EXIT);
  page().Combo(1058)->UserSelect(12);
  page().Combo(1062)->UserSelect(34);
  page().Edit(1017)->UserType("城門");
  page().Edit(1018)->UserType("10.5");
  page().Edit(1020)->UserType("-3");
  page().Edit(1021)->UserType("250.25");
  page().Combo(1052)->UserSelect(3);
  page().Edit(1022)->UserType("6.5");
  page().Edit(1023)->UserType("1.5");
  page().Edit(1027)->UserType("17");
  page().Combo(1054)->UserSelect(2);
  page().Combo(1071)->UserSelect(1);
  page().Button(1009)->UserClick();
  page().Edit(1029)->UserType("5");
  page().Combo(1056)->UserSelect(33);
  // The commands: copy the first, insert after the second, paste over the copy, delete the last.
  ClickCommandRow(0);
  page().Button(1035)->UserClick();
  ClickCommandRow(1);
  page().Button(1033)->UserClick();  // first, second, second, third
  page().Events().ShowWindow(SW_HIDE);
  ClickCommandRow(2);
  page().Button(1037)->UserClick();  // first, second, first, third
  ClickCommandRow(3);
  page().Button(1019)->UserClick();  // first, second, first
  // A double click on the empty row after them opens the command editor there; a money command
  // is written and confirmed.
  page().Commands().SetTopIndex(3);
  page().Commands().OnLButtonDblClk(POINT{60, 5});
  ASSERT_TRUE(page().Events().IsWindowVisible());
  EXPECT_EQ(gd().curCommand(), 3);
  page().Events().Edit(evpage::kMoney)->UserType("25");
  page().Events().Button(IDOK)->UserClick();
  EXPECT_FALSE(page().Events().IsWindowVisible());
  EXPECT_EQ(scene().boxes[6].commandCount, 4);  // the editor's OK recounted through the page
  EXPECT_EQ(host().m_BoxList.List().GetRowValue(6), "城門");

  const std::string file = Save("edited.dat");
  fixture::ScopedGameData fresh;
  ASSERT_TRUE(ReadDatabase(*fresh, file.c_str()));
  const EVENT_BOX& b = fresh->scenes[gd().curScene()].boxes[6];
  EXPECT_EQ(FieldText(b.name), "城門");
  EXPECT_EQ(b.boxType, BOX_EXIT);
  EXPECT_EQ(b.target, 12);
  EXPECT_EQ(b.targetArg, 34);
  EXPECT_EQ(b.colour[0], 0);
  EXPECT_EQ(b.colour[2], 255);
  EXPECT_EQ(b.centre.x, 10.5f);
  EXPECT_EQ(b.centre.y, -3.0f);
  EXPECT_EQ(b.centre.z, 250.25f);
  EXPECT_EQ(b.editAxis, 3);
  EXPECT_EQ(b.size.z, 6.5f);
  EXPECT_EQ(b.size.x, seed.size.x);
  EXPECT_EQ(b.facing, 1.5f);
  EXPECT_EQ(b.mainEvent, 17);
  EXPECT_EQ(b.requiredState, 2);
  EXPECT_EQ(b.conditions[1], 1);
  EXPECT_EQ(b.walkTrigger, 1);
  EXPECT_EQ(b.walkValue, 5);
  EXPECT_EQ(b.boxLinks[0], 33);
  ASSERT_EQ(b.commandCount, 4);
  const char* texts[3] = {"first", "second", "first"};
  const int tags[3] = {100, 101, 100};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(b.commands[i].text, texts[i]) << i;
    EXPECT_EQ(b.commands[i].code, CMD_TALK) << i;
    EXPECT_EQ(CmdU16(b.commands[i], 0), tags[i]) << i;
  }
  EXPECT_EQ(b.commands[3].code, CMD_MONEY);
  EXPECT_EQ(CmdI32(b.commands[3], 0), 25);
  EXPECT_EQ(b.commands[4].code, 0);
  EXPECT_GE(fresh->scenes[gd().curScene()].boxCount, 7);
}

TEST_F(BoxEditE2E, TheViewToolsRefreshThePageAndThePageRecountKeepsTheGameState) {
  StartEditor();
  EVENT_BOX& b = scene().boxes[4];
  b.boxType = BOX_STORY;
  b.centre = VEC3{1, 2, 3};
  b.talking = 1;
  gd().curBox() = 4;
  host().LeftTab().UserSelect(1);
  ChooseBox(4);
  // A rotate edit rewrites only the position edits.
  page().Edit(1017)->SetTextQuiet("typed, not stored");
  gd().inputMode = MODE_EDIT;
  gd().inputCode = 13;
  view().RotateEventBox(4, 1);
  EXPECT_EQ(page().Edit(1023)->GetWindowText(), "0.100");
  EXPECT_EQ(page().Edit(1017)->GetWindowText(), "typed, not stored");
  // The height fit of a character BOX puts it on the y axis and shows its height.
  b.boxType = BOX_CHARACTER;
  b.size = VEC3{1, 9, 1};
  page().Button(1036)->UserClick();
  view().UpdateFrame();
  EXPECT_EQ(b.editAxis, 2);
  EXPECT_EQ(page().Edit(1022)->GetWindowText(), "9.000");
  EXPECT_EQ(page().Edit(1017)->GetWindowText(), "typed, not stored");
  // The page's recount leaves the game's state of a used BOX alone.
  b.talking = 1;
  page().RecountEventBoxes();
  EXPECT_EQ(b.talking, 1);
}

}  // namespace
