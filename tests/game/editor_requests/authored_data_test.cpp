// The author's database in the running editor, kept apart from the game played in its view:
// looking at BOXes, drawing the event layer and playing change nothing that is saved; an edit
// changes only the bytes of its field; ending play puts the author's tables back; a new game in
// the editor starts from the author's work; unsaved work is asked about before it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/db_images.h"
#include "editor/authored_data.h"
#include "fixtures/db_bytes.h"
#include "game/editor/editor_program_fixture.h"
#include "win32/text.h"

namespace {

using fixture::BoxSpec;
using fixture::CommandSpec;
using fixture::SceneSpec;

constexpr int kChest = 0, kWalker = 1, kCamera = 2, kStory = 3;

// Scene 0: a chest without points, a character with a two-point path, a camera rail of two
// pairs, a story BOX whose stored command index is not 0; and two dialogue strings.
std::vector<uint8_t> TestDatabase() {
  SceneSpec s;
  s.name = "village";
  s.viewDistance = 600.0f;
  BoxSpec chest;
  chest.name = "chest-box";
  chest.type = BOX_CHEST;
  chest.centre[0] = 5.0f;
  chest.centre[2] = 7.0f;
  BoxSpec walker;
  walker.name = "walker-box";
  walker.type = BOX_CHARACTER;
  walker.target = 40;
  walker.centre[0] = 10.0f;
  walker.pointCount = 2;
  walker.points = {10, 0, 0, 110, 0, 0};
  BoxSpec camera;
  camera.name = "camera-box";
  camera.type = BOX_CAMERA;
  camera.centre[1] = 3.0f;
  camera.pointCount = 2;
  camera.points = {0, 50, 0, 0, 0, 0, 100, 50, 0, 100, 0, 0};
  BoxSpec story;
  story.name = "story-box";
  story.type = BOX_STORY;
  story.curCommand = 3;
  story.mainEvent = 2;
  CommandSpec talk;
  talk.text = "talk";
  talk.code = 4;
  talk.block = {1, 0};
  story.commands = {talk};
  s.boxes = {chest, walker, camera, story};
  s.talks = {{"t0", "first line", "", 0, 0}, {"t1", "second line", "", 0, 0}};
  return fixture::DatabaseBytes({s});
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where a BOX's image starts: its name is unique in the file.
size_t BoxOffset(const std::string& file, const char* name) {
  const size_t at = file.find(name, kTableSection);
  EXPECT_NE(at, std::string::npos) << name;
  return at;
}

class Authored : public edtest::EditorProgramTest {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> db = TestDatabase();
    original_.assign(db.begin(), db.end());
    std::ofstream(dir_.File("Veltrane.dat"), std::ios::binary).write(original_.data(), std::streamsize(original_.size()));
    StartEditor();
    gd().running = 1;
    gd().curScene() = 0;
  }
  GameViewDialog& host() { return view().Editor()->m_GameView; }
  BoxPage& page() { return host().m_BoxList.Page(); }
  SCENE_DATA& scene() { return gd().scenes[0]; }
  EVENT_BOX& box(int i) { return scene().boxes[i]; }
  void ChooseBox(int row) {
    PropertyList& l = host().m_BoxList.List();
    l.SetTopIndex(row);
    l.OnLButtonDown(POINT{100, 5});
    l.OnLButtonUp(POINT{100, 5});
  }
  // Saves through the editor's save tool, as the menu does.
  std::string Save(const std::string& name) {
    const std::string file = dir_.File(name);
    modal_.Push({true, file, 0});
    Post(MODE_TOOL, TOOL_SAVE_DAT);
    view().UpdateFrame();
    return Bytes(file);
  }
  // The game plays in the view: paths and rails step, the chest is opened, the story advances.
  void Play(int frames) {
    gd().playFlag = 1;
    box(kWalker).pathSpeed = 7;
    for (int f = 0; f < frames; ++f) {
      gd().tickFlags[3] = 1;
      view().StepNpcPath(scene(), box(kWalker));
      view().GetCameraRailPoint(scene(), box(kCamera));
      view().AdvancePath(scene(), box(kCamera));
    }
    view().OpenChest(kChest);
    gd().mainEvents[2].state = 1;
    box(kStory).curCommand = 1;
  }
  std::string original_;
};

TEST_F(Authored, LookingAndPlayingLeaveTheSavedFileAsItWasRead) {
  // Looking: the event layer with every BOX chosen in turn, drawn for a while.
  host().LayerTab().UserSelect(2);
  ASSERT_EQ(page().CommandRows(), 50);
  for (int row : {kChest, kWalker, kCamera, kStory, kWalker}) ChooseBox(row);
  for (int f = 0; f < 40; ++f) {
    gd().tickFlags[3] = 1;
    view().RenderEditorLayer(2);
  }
  // The drawing moved nothing.
  EXPECT_EQ(box(kChest).centre.x, 5.0f);
  EXPECT_EQ(box(kChest).centre.z, 7.0f);
  EXPECT_EQ(box(kCamera).centre.y, 3.0f);
  EXPECT_EQ(box(kChest).targetArg, 0);
  EXPECT_EQ(Save("looked.dat"), original_);

  // Playing changes the tables the game runs on, not the saved file.
  Play(60);
  ASSERT_NE(box(kWalker).centre.x, 10.0f);
  ASSERT_EQ(box(kChest).targetArg, 1);
  ASSERT_NE(box(kCamera).centre.y, 3.0f);
  EXPECT_EQ(Save("played.dat"), original_);
  EXPECT_FALSE(view().Editor()->authored.Dirty());
}

TEST_F(Authored, AnEditChangesOnlyTheBytesOfItsField) {
  host().LayerTab().UserSelect(2);
  ChooseBox(kWalker);
  Play(30);  // the character walks: its centre is the game's now
  const float walked = box(kWalker).centre.x;
  page().Edit(1020)->UserType("-12.5");  // centre y, typed while it walks
  EXPECT_EQ(box(kWalker).centre.y, -12.5f);
  EXPECT_EQ(box(kWalker).centre.x, walked);
  EXPECT_TRUE(view().Editor()->authored.Dirty());

  std::string expected = original_;
  const float y = -12.5f;
  std::memcpy(&expected[BoxOffset(expected, "walker-box") + 41], &y, 4);
  EXPECT_EQ(Save("edited.dat"), expected);
  EXPECT_FALSE(view().Editor()->authored.Dirty());
  // The status bar says where it went.
  EXPECT_NE(ed().StatusBar().GetText(kSelectionPart).find("edited.dat"), std::string::npos);
}

// A BOX made in an empty row and saved at once, no other row chosen: it is in the file, and the
// title marked it unsaved until then. A command written past the count and closed with 取消 leaves
// nothing unsaved; written again and closed with 確定 it is in the file.
TEST_F(Authored, ABoxMadeAndSavedAtOnceIsInTheFile) {
  host().LayerTab().UserSelect(2);
  ChooseBox(4);  // the first empty row
  page().Combo(1051)->UserSelect(BOX_CAMERA);
  page().Edit(1017)->UserType("new-camera");
  page().Edit(1018)->UserType("25");
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - Veltrane.dat *");
  std::string saved = Save("Veltrane.dat");
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - Veltrane.dat");
  fixture::ScopedGameData back;
  std::string error;
  ASSERT_TRUE(ApplyDatabaseImage(*back, reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), nullptr, &error))
      << error;
  ASSERT_EQ(back->scenes[0].boxCount, 5);
  const EVENT_BOX& made = back->scenes[0].boxes[4];
  EXPECT_EQ(made.boxType, BOX_CAMERA);
  EXPECT_EQ(FieldText(made.name), "new-camera");
  EXPECT_EQ(made.centre.x, 25.0f);

  // A talk command on the chest's empty first row, left with 取消.
  ChooseBox(kChest);
  PropertyList& commands = page().Commands();
  commands.SetTopIndex(0);
  commands.OnLButtonDblClk(POINT{60, 5});
  ASSERT_TRUE(page().Events().IsWindowVisible());
  page().Events().Combo(1067)->UserSelect(1);
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - Veltrane.dat *");
  page().Events().Button(IDCANCEL)->UserClick();
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - Veltrane.dat");
  EXPECT_FALSE(ed().authored.Dirty());
  commands.OnLButtonDblClk(POINT{60, 5});
  ASSERT_TRUE(page().Events().IsWindowVisible());
  page().Events().Combo(1067)->UserSelect(1);
  page().Events().Button(IDOK)->UserClick();
  EXPECT_EQ(view().m_EditorTitle, "VTRPG - Veltrane.dat *");
  saved = Save("Veltrane.dat");
  ASSERT_TRUE(ApplyDatabaseImage(*back, reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), nullptr, &error))
      << error;
  ASSERT_EQ(back->scenes[0].boxes[kChest].commandCount, 1);
  EXPECT_EQ(back->scenes[0].boxes[kChest].commands[0].code, CMD_TALK);
  EXPECT_EQ(CmdU16(back->scenes[0].boxes[kChest].commands[0], 0), 1);
}

// The test panel's camera list follows the camera BOXes the author makes, names and deletes, at
// once; one without a name is listed by its number; a ride on a camera deleted ends.
TEST_F(Authored, TheCameraListFollowsTheCameraBoxesMade) {
  CComboBox& cameras = *host().m_TestPanel.Combo(IDC_TP_CAMERA);
  auto entries = [&] {
    std::vector<std::string> v;
    for (int i = 0; i < cameras.GetCount(); ++i) v.push_back(cameras.GetLBText(i));
    return v;
  };
  using List = std::vector<std::string>;
  host().LayerTab().UserSelect(2);
  host().m_TestPanel.FillCameraCombo();
  ASSERT_EQ(entries(), (List{"無", "camera-box"}));
  ChooseBox(6);  // past the last BOX
  page().Combo(1051)->UserSelect(BOX_CAMERA);
  EXPECT_EQ(entries(), (List{"無", "camera-box", "006"}));
  page().Edit(1017)->UserType("gate");
  EXPECT_EQ(entries(), (List{"無", "camera-box", "gate"}));
  ChooseBox(4);
  page().Combo(1051)->UserSelect(BOX_CAMERA);
  EXPECT_EQ(entries(), (List{"無", "camera-box", "004", "gate"}));
  // Riding the last camera; it is deleted: dropped from the list, and the ride ends.
  cameras.UserSelect(3);
  view().UpdateFrame();
  ASSERT_EQ(gd().inputCode, 150u);
  ChooseBox(6);
  page().Combo(1051)->UserSelect(BOX_DELETED);
  EXPECT_EQ(entries(), (List{"無", "camera-box", "004"}));
  EXPECT_EQ(cameras.GetCurSel(), 0);
  view().UpdateFrame();
  EXPECT_EQ(gd().inputMode, uint32_t(MODE_IDLE));
  EXPECT_EQ(gd().eventControl, 0);
}

TEST_F(Authored, EndingPlayPutsTheAuthorsTablesBack) {
  host().LayerTab().UserSelect(2);
  ChooseBox(kChest);
  page().Edit(1017)->UserType("gold-box");
  CButton* play = host().m_TestPanel.Check(1024);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->GetCheck(), BST_UNCHECKED);  // the editor opens editing, not playing
  play->UserClick();
  EXPECT_EQ(gd().playFlag, 1);
  // The status bar says the game plays and how editing comes back.
  EXPECT_NE(ed().StatusBar().GetText(kSelectionPart).find("遊戲模式 - "), std::string::npos);
  Play(30);
  play->UserClick();  // play ends
  EXPECT_EQ(gd().playFlag, 0);
  EXPECT_NE(ed().StatusBar().GetText(kSelectionPart).find("編輯中"), std::string::npos);
  EXPECT_EQ(box(kWalker).centre.x, 10.0f);
  EXPECT_EQ(box(kCamera).centre.y, 3.0f);
  EXPECT_EQ(box(kChest).targetArg, 0);
  EXPECT_EQ(gd().mainEvents[2].state, 0);
  EXPECT_EQ(FieldText(box(kChest).name), "gold-box");  // the edit stays
  std::string expected = original_;
  std::memcpy(&expected[BoxOffset(expected, "chest-box")], "gold-box\0", 9);
  EXPECT_EQ(Save("after-play.dat"), expected);
}

// Play ended while an event runs in the view: the event ends with it, its talk closed, and
// nothing of it is saved.
TEST_F(Authored, EndingPlayEndsTheEventThatRuns) {
  CButton* play = host().m_TestPanel.Check(1024);
  ASSERT_NE(play, nullptr);
  play->UserClick();
  view().StartEvent(kStory);
  ASSERT_EQ(gd().inputMode, MODE_EVENT);
  gd().talkKind = 18;  // its talk is shown
  box(kStory).curCommand = 1;
  play->UserClick();
  EXPECT_EQ(gd().playFlag, 0);
  EXPECT_NE(gd().inputMode, MODE_EVENT);
  EXPECT_EQ(gd().talkKind, 0);
  EXPECT_EQ(Save("after-event.dat"), original_);
}

TEST_F(Authored, ANewGameInTheEditorStartsFromTheAuthorsWork) {
  Play(10);
  host().LayerTab().UserSelect(2);
  ChooseBox(kStory);
  page().Edit(1027)->UserType("9");  // the story BOX's main event
  view().ReadDatabaseForNewGame();
  EXPECT_EQ(box(kStory).mainEvent, 9);     // unsaved work is in the new game
  EXPECT_EQ(box(kWalker).centre.x, 10.0f);  // the last play is not
  EXPECT_EQ(Bytes(dir_.File("Veltrane.dat")), original_);
}

TEST_F(Authored, UnsavedWorkIsAskedAboutBeforeItGoes) {
  // Nothing edited: leaving asks nothing.
  EXPECT_TRUE(view().EditorMayLeave());
  EXPECT_TRUE(modal_.calls.empty());
  host().LayerTab().UserSelect(2);
  ChooseBox(kChest);
  page().Edit(1017)->UserType("renamed");
  // "離開" answered with cancel: the editor stays.
  modal_.Push({false, "", 0});
  main_->OnCommand(IDM_QUIT);
  ASSERT_EQ(modal_.calls.size(), 1u);
  EXPECT_EQ(modal_.calls[0].kind, "savechanges");
  EXPECT_EQ(gd().running, 1);
  // Opening another database, cancelled: no file is asked for.
  modal_.Push({false, "", 0});
  Post(MODE_TOOL, TOOL_LOAD_DAT);
  view().UpdateFrame();
  ASSERT_EQ(modal_.calls.size(), 2u);
  EXPECT_EQ(modal_.calls[1].kind, "savechanges");
  EXPECT_EQ(FieldText(box(kChest).name), "renamed");
  // Saved on leaving: the open file is written without a file dialog, and the editor ends.
  modal_.Push({true, "save", 0});
  main_->OnCommand(IDM_QUIT);
  ASSERT_EQ(modal_.calls.size(), 3u);
  EXPECT_EQ(gd().running, 0);
  const std::string saved = Bytes(dir_.File("Veltrane.dat"));
  EXPECT_NE(saved.find("renamed"), std::string::npos);
  EXPECT_EQ(saved.size(), original_.size());
}

// While an event runs in the view the file commands wait; 存檔 then writes nothing and says so.
TEST_F(Authored, ASaveRefusedWhileAnEventRunsSaysSo) {
  host().LayerTab().UserSelect(2);
  ChooseBox(kChest);
  page().Edit(1017)->UserType("renamed");
  gd().inputMode = MODE_EVENT;
  gd().inputCode = kStory;
  main_->OnCommand(IDM_SAVE_DAT);
  EXPECT_EQ(gd().inputMode, MODE_EVENT);
  EXPECT_EQ(gd().inputCode, uint32_t(kStory));
  EXPECT_NE(ed().StatusBar().GetText(kSelectionPart).find("事件進行中"), std::string::npos);
  EXPECT_TRUE(modal_.calls.empty());
  EXPECT_EQ(Bytes(dir_.File("Veltrane.dat")), original_);
}

TEST_F(Authored, LeavingUnsavedWorkUnsavedLeavesTheFile) {
  host().LayerTab().UserSelect(2);
  ChooseBox(kChest);
  page().Edit(1017)->UserType("renamed");
  modal_.Push({true, "discard", 0});
  main_->OnCommand(IDM_QUIT);
  EXPECT_EQ(gd().running, 0);
  EXPECT_EQ(Bytes(dir_.File("Veltrane.dat")), original_);
}

// ---- the author's copy on its own ----------------------------------------------------------

TEST(AuthoredDatabase, TakesAFileAndGivesItBackByteForByte) {
  const std::vector<uint8_t> bytes = TestDatabase();
  AuthoredDatabase a;
  ASSERT_TRUE(a.Adopt(bytes.data(), bytes.size()));
  EXPECT_EQ(a.Image(), bytes);
  EXPECT_FALSE(a.Dirty());
  // A file cut short or running on is refused and changes nothing.
  EXPECT_FALSE(a.Adopt(bytes.data(), bytes.size() - 1));
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(a.Adopt(longer.data(), longer.size()));
  EXPECT_FALSE(a.Adopt(bytes.data(), 1000));
  EXPECT_EQ(a.Image(), bytes);
}

TEST(AuthoredDatabase, TakesOnlyTheFieldsAnEditChanged) {
  fixture::ScopedGameData gd;
  const std::vector<uint8_t> bytes = TestDatabase();
  std::string error;
  ASSERT_TRUE(ApplyDatabaseImage(*gd, bytes.data(), bytes.size(), nullptr, &error)) << error;
  gd->curScene() = 0;
  AuthoredDatabase a;
  ASSERT_TRUE(a.Adopt(bytes.data(), bytes.size()));
  EVENT_BOX& walker = gd->scenes[0].boxes[kWalker];
  walker.centre.x = 77.0f;  // the game moved it
  gd->mainEvents[2].state = 1;
  a.Begin(*gd);
  walker.centre.y = 4.0f;  // the author's
  SetRecordText(gd->scenes[0].talks[1].text, "changed");
  EVENT_BOX& added = gd->scenes[0].boxes[6];  // a new BOX past the stored ones
  added.boxType = BOX_SOUND;
  gd->scenes[0].boxCount = 7;
  gd->characters[3].level = 12;
  a.End(*gd);
  EXPECT_TRUE(a.Dirty());

  fixture::ScopedGameData back;
  const std::vector<uint8_t> image = a.Image();
  ASSERT_TRUE(ApplyDatabaseImage(*back, image.data(), image.size(), nullptr, &error)) << error;
  const SCENE_DATA& s = back->scenes[0];
  EXPECT_EQ(s.boxes[kWalker].centre.x, 10.0f);
  EXPECT_EQ(s.boxes[kWalker].centre.y, 4.0f);
  EXPECT_STREQ(s.talks[1].text, "changed");
  EXPECT_EQ(s.boxCount, 7);
  EXPECT_EQ(s.boxes[6].boxType, BOX_SOUND);
  EXPECT_EQ(s.boxes[5].boxType, BOX_EMPTY);
  EXPECT_EQ(back->characters[3].level, 12);
  EXPECT_EQ(back->mainEvents[2].state, 0);
  // The walker's fields before its centre's y are the file's bytes (the reader's own resets of
  // the stored run-time fields do not reach the author's copy either).
  const size_t walkerAt = BoxOffset(std::string(bytes.begin(), bytes.end()), "walker-box");
  EXPECT_TRUE(std::equal(bytes.begin() + long(walkerAt), bytes.begin() + long(walkerAt) + 41, image.begin() + long(walkerAt)));
}

// The tables' counts are recounted only when a page shows a record; what the author made,
// changed or removed since is in the file all the same, with the counts the writer gives it.
TEST(AuthoredDatabase, CountsWhatAnEditMakesOrRemovesWithoutARecount) {
  struct Case {
    const char* what;
    void (*edit)(SCENE_DATA& s);
    int boxes, talks;           // the scene's stored counts afterwards
    int box, commands;          // and the command count of this BOX
  };
  static auto talkCmd = [](EVENT_CMD& c) {
    const uint8_t block[2] = {1, 0};
    SetCommandWithBlock(c, CMD_TALK, block);
  };
  const Case cases[] = {
      {"a BOX made in the first empty row", [](SCENE_DATA& s) { s.boxes[4].boxType = BOX_CAMERA; }, 5, 2, 4, 0},
      {"a BOX made past an empty row", [](SCENE_DATA& s) { s.boxes[6].boxType = BOX_SOUND; }, 7, 2, 5, 0},
      {"the last BOX emptied", [](SCENE_DATA& s) { s.boxes[kStory].boxType = BOX_EMPTY; }, 3, 2, kStory, 0},
      {"the last BOX marked deleted stays", [](SCENE_DATA& s) { s.boxes[kStory].boxType = BOX_DELETED; }, 4, 2, kStory, 1},
      {"a first command", [](SCENE_DATA& s) { talkCmd(s.boxes[kChest].commands[0]); }, 4, 2, kChest, 1},
      {"a command after an empty slot", [](SCENE_DATA& s) { talkCmd(s.boxes[kStory].commands[2]); }, 4, 2, kStory, 3},
      {"the only command removed", [](SCENE_DATA& s) { ClearCommand(s.boxes[kStory].commands[0]); }, 4, 2, kStory, 0},
      {"a dialogue string made", [](SCENE_DATA& s) { SetRecordText(s.talks[2].text, "new line"); }, 4, 3, kStory, 1},
      {"the last dialogue string emptied", [](SCENE_DATA& s) { s.talks[1] = TALK_DATA{}; }, 4, 1, kStory, 1},
  };
  const std::vector<uint8_t> bytes = TestDatabase();
  fixture::ScopedGameData gd, back;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ApplyDatabaseImage(*gd, bytes.data(), bytes.size(), nullptr, nullptr));
    // The reader leaves the strings past the count as they were: the last case's are cleared.
    for (int t = 2; t < kTalksPerScene; ++t) gd->scenes[0].talks[t] = TALK_DATA{};
    gd->curScene() = 0;
    AuthoredDatabase a;
    ASSERT_TRUE(a.Adopt(bytes.data(), bytes.size()));
    SCENE_DATA& s = gd->scenes[0];
    const uint16_t boxCount = s.boxCount, talkCount = s.talkCount;
    a.Begin(*gd);
    c.edit(s);
    a.End(*gd);
    // Nothing recounted the tables.
    ASSERT_EQ(s.boxCount, boxCount);
    ASSERT_EQ(s.talkCount, talkCount);
    EXPECT_TRUE(a.Dirty());
    const std::vector<uint8_t> image = a.Image();
    ASSERT_TRUE(ApplyDatabaseImage(*back, image.data(), image.size(), nullptr, nullptr));
    const SCENE_DATA& b = back->scenes[0];
    EXPECT_EQ(b.boxCount, c.boxes);
    EXPECT_EQ(b.talkCount, c.talks);
    EXPECT_EQ(b.boxes[c.box].commandCount, c.commands);
    for (int i = 0; i < c.boxes; ++i) EXPECT_EQ(b.boxes[i].boxType, s.boxes[i].boxType) << "BOX " << i;
    for (int i = 0; i < c.commands; ++i)
      EXPECT_EQ(b.boxes[c.box].commands[i].code, s.boxes[c.box].commands[i].code) << "command " << i;
    for (int i = 0; i < c.talks; ++i) EXPECT_STREQ(b.talks[i].text, s.talks[i].text) << "string " << i;
  }
}

// A file whose counts run past its last record in use keeps them until the author changes the
// last one: looking and editing elsewhere leave the counts as the file has them.
TEST(AuthoredDatabase, KeepsAFilesOwnCountsUntilTheirRecordsChange) {
  SceneSpec s;
  s.name = "padded";
  BoxSpec used, empty;
  used.name = "used";
  used.type = BOX_STORY;
  used.commands = {CommandSpec{"talk", 0, CMD_TALK, {0, 0}}, CommandSpec{"", 0, 0, {}}};
  s.boxes = {used, empty};
  s.talks = {{"t0", "line", "", 0, 0}, {"", "", "", 0, 0}};
  const std::vector<uint8_t> bytes = fixture::DatabaseBytes({s});
  fixture::ScopedGameData gd;
  ASSERT_TRUE(ApplyDatabaseImage(*gd, bytes.data(), bytes.size(), nullptr, nullptr));
  gd->curScene() = 0;
  AuthoredDatabase a;
  ASSERT_TRUE(a.Adopt(bytes.data(), bytes.size()));
  a.Begin(*gd);
  gd->scenes[0].boxes[0].centre.x = 3.0f;
  a.End(*gd);
  const std::vector<uint8_t> image = a.Image();
  ASSERT_EQ(image.size(), bytes.size());
  const size_t head = kTableSection;
  EXPECT_EQ(fixture::GetU16(image, head + 113), 2);  // dialogue strings
  EXPECT_EQ(fixture::GetU16(image, head + 115), 2);  // BOXes
  EXPECT_EQ(image[head + kSceneImage + 142], 2);     // the first BOX's commands
}

TEST(AuthoredDatabase, NestedEditsCountOnceAndARebaseDropsWhatCameBefore) {
  fixture::ScopedGameData gd;
  const std::vector<uint8_t> bytes = TestDatabase();
  ASSERT_TRUE(ApplyDatabaseImage(*gd, bytes.data(), bytes.size(), nullptr, nullptr));
  gd->curScene() = 0;
  AuthoredDatabase a;
  ASSERT_TRUE(a.Adopt(bytes.data(), bytes.size()));
  EVENT_BOX& chest = gd->scenes[0].boxes[kChest];
  a.Begin(*gd);
  chest.centre.x = 1.0f;
  a.Begin(*gd);
  chest.centre.z = 2.0f;
  a.End(*gd);
  EXPECT_TRUE(a.Editing());
  a.Rebase(*gd);  // the tables were put back meanwhile: nothing so far is the author's
  chest.facing = 0.5f;
  a.End(*gd);
  EXPECT_FALSE(a.Editing());
  fixture::ScopedGameData back;
  const std::vector<uint8_t> image = a.Image();
  ASSERT_TRUE(ApplyDatabaseImage(*back, image.data(), image.size(), nullptr, nullptr));
  EXPECT_EQ(back->scenes[0].boxes[kChest].centre.x, 5.0f);
  EXPECT_EQ(back->scenes[0].boxes[kChest].centre.z, 7.0f);
  EXPECT_EQ(back->scenes[0].boxes[kChest].facing, 0.5f);
}

}  // namespace
