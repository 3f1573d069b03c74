#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/alloc.h"
#include "data/command_blocks.h"
#include "data/game_data.h"
#include "fixtures/game_data_fixture.h"
#include "win32/settings.h"
#include "win32/text.h"

namespace {

std::string Big5(const char* utf8) { return qv::Utf8ToBig5(utf8); }

class Defaults : public ::testing::Test {
 protected:
  Defaults() : env_(dir_) {}
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
};

TEST_F(Defaults, DefaultNamesWithoutADatabase) {
  fixture::ScopedGameData gd;
  EXPECT_EQ(std::string(gd->scenes[0].name), Big5("大地圖"));
  EXPECT_EQ(std::string(gd->scenes[43].name), Big5("小山丘外景"));
  EXPECT_EQ(std::string(gd->scenes[254].name), "");
  EXPECT_EQ(std::string(gd->characters[0].name), Big5("無"));
  EXPECT_EQ(std::string(gd->characters[3].name), Big5("Tavel(黃金龍騎士)"));
  EXPECT_EQ(std::string(gd->magics[0].name), Big5("一般攻擊"));
  EXPECT_EQ(std::string(gd->magics[210].name), Big5("無"));
  EXPECT_EQ(std::string(gd->levelUps[6].name), Big5("S式成長型"));
  EXPECT_EQ(std::string(gd->levelUps[7].name), Big5("無"));
  EXPECT_EQ(std::string(gd->items[16].name), Big5("紅玉環"));
  EXPECT_EQ(std::string(gd->battles[0].name), Big5("無"));
  EXPECT_EQ(std::string(gd->shops[3].name), Big5("商店:3"));
  EXPECT_EQ(std::string(gd->battles[29].teams[9].name), Big5("戰鬥隊伍:9"));
  EXPECT_EQ(std::string(gd->mainEvents[299].name), Big5("主事件:299"));
  EXPECT_EQ(std::string(gd->histories[12].title), Big5("歷史結構:12"));
}

TEST_F(Defaults, TablesStateAndOptions) {
  fixture::ScopedGameData gd;
  EXPECT_EQ(gd->playFlag, 1);
  EXPECT_EQ(gd->dataLoaded, 1u);
  EXPECT_EQ(gd->running, 0);
  EXPECT_EQ(gd->screen, 1);
  EXPECT_EQ(gd->sessionFlag, 1);
  for (SCENE_DATA* s : {&gd->scenes[0], &gd->scenes[299]}) {
    EXPECT_EQ(s->maxCharacters, 50);
    EXPECT_EQ(s->viewDistance, 600.0f);
    EXPECT_EQ(s->fogColour, 0xFFFFFFFFu);
    EXPECT_EQ(s->fogStart, 600.0f);
    EXPECT_EQ(s->fogEnd, 1100.0f);
    EXPECT_EQ(s->boxes[199].talking, -1);
    EXPECT_EQ(static_cast<uint8_t>(s->boxes[0].talking), 255);
    ASSERT_NE(s->talks, nullptr);
    // Every BOX has its command array from the start.
    EXPECT_EQ(s->boxes[199].commands, s->commandStorage + 199 * kCommandsPerBox);
  }
  EXPECT_EQ(gd->sceneNpcs[199].npcIndex, -1);
  EXPECT_EQ(gd->sceneNpcs[0].slot, -1);
  EXPECT_EQ(gd->lastCursor[0], -1);
  EXPECT_EQ(gd->screenEffect.colour, 0xFFFFFFFFu);
  EXPECT_EQ(gd->screenEffect.level, 255);
  EXPECT_EQ(gd->optionSpare, -1);
  EXPECT_EQ(gd->skyOn, 1);
  EXPECT_EQ(gd->stencilShadows, 1);
  EXPECT_EQ(gd->settingsChoice, 1);
  EXPECT_EQ(gd->minimapRange, 400.0f);
  EXPECT_EQ(gd->boxViewSwitches[2], 1);
  EXPECT_EQ(gd->boxViewSwitches[3], 0);
  EXPECT_EQ(gd->worldSpare[3], 1);
  EXPECT_EQ(gd->cursorCells[4].left, 129);
  EXPECT_EQ(gd->cursorCells[4].right, 161);
  EXPECT_NE(gd->boxFilterList, nullptr);
  EXPECT_EQ(gd->layouts[11].buttonCount, 79);
  // The stage lines are in the log.
  std::string log = fixture::ReadText(env_.LogPath());
  EXPECT_NE(log.find("[ 初始遊戲資料結構 - 1 ]\n"), std::string::npos);
  EXPECT_NE(log.find("GAME Data Set Time: "), std::string::npos);
  EXPECT_NE(log.find("遊戲用結構 Time: "), std::string::npos);
}

TEST_F(Defaults, MissingSettingsGiveZeroAndTheKeyIsCreated) {
  fixture::ScopedGameData gd;
  EXPECT_EQ(gd->displayMode, 0);
  EXPECT_EQ(gd->musicOn, 0);
  EXPECT_EQ(gd->soundOn, 0);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ardentia\\Veltrane", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  if (key) RegCloseKey(key);
  EXPECT_TRUE(fixture::Exists(env_.SettingsPath()));
}

// The whole stored value counts: one outside its setting's range (257 is no mode, though its low
// byte is 1) gives the default, as the game view and the settings dialog take it.
TEST_F(Defaults, SettingsOutsideTheirRangeGiveTheDefault) {
  struct Case {
    DWORD mode, music;
    uint8_t displayMode, musicOn;
  } cases[] = {{2, 1, 2, 1}, {257, 1, 0, 1}, {3, 0, 0, 0}, {0xFFFFFFFF, 1, 0, 1}, {1, 257, 1, 0}};
  for (const Case& c : cases) {
    qv::UserSettings().SetDword("Software\\Ardentia\\Veltrane", "mode", c.mode);
    qv::UserSettings().SetDword("Software\\Ardentia\\Veltrane", "music", c.music);
    ASSERT_TRUE(qv::UserSettings().Save());
    fixture::ScopedGameData gd;
    EXPECT_EQ(gd->displayMode, c.displayMode) << c.mode;
    EXPECT_EQ(gd->musicOn, c.musicOn) << c.music;
    EXPECT_EQ(gd->soundOn, 0);
  }
}

TEST_F(Defaults, SixtyCharacterTextKeepsFiftyNine) {
  MAGIC_DATA m{};
  std::memset(m.description, 'z', sizeof m.description);
  SetRecordText(m.description, std::string(60, 'a').c_str());
  EXPECT_EQ(std::strlen(m.description), 59u);
  EXPECT_EQ(m.description[59], 0);
  // A double-byte character that would straddle the end is dropped whole.
  std::string text(58, 'a');
  text += "\xA4\x40";  // one BIG5 character at bytes 58..59
  SetRecordText(m.description, text.c_str());
  EXPECT_EQ(std::strlen(m.description), 58u);
}

TEST_F(Defaults, LookupsAndScriptedMovesAreChecked) {
  fixture::ScopedGameData gd;
  EXPECT_EQ(SceneAt(*gd, 300), nullptr);
  EXPECT_EQ(BoxAt(*gd, 0, 200), nullptr);
  EXPECT_EQ(CommandAt(*gd, 0, 0, 50), nullptr);
  EVENT_CMD* cmd = CommandAt(*gd, 4, 7, 3);
  ASSERT_NE(cmd, nullptr);
  gd->scriptedMoves.scene = 4;
  SCRIPTED_MOVE move{7, 3, 1};
  EXPECT_EQ(ScriptedMoveCommand(*gd, move), nullptr);  // not a move command
  SetCommandCode(*cmd, CMD_MOVE);
  EXPECT_EQ(ScriptedMoveCommand(*gd, move), cmd);
  ClearCommand(*cmd);  // the command was removed: the queued move now finds nothing
  EXPECT_EQ(ScriptedMoveCommand(*gd, move), nullptr);
  gd->scriptedMoves.scene = 300;
  EXPECT_EQ(ScriptedMoveCommand(*gd, move), nullptr);
}

TEST_F(Defaults, BoxPointsAreBoundsChecked) {
  EVENT_BOX box{};
  EXPECT_EQ(BoxPoint(box, 0), nullptr);
  ASSERT_TRUE(SetBoxPointStorage(box, 3));
  ASSERT_NE(BoxPoint(box, 2), nullptr);
  EXPECT_EQ(BoxPoint(box, 3), nullptr);
  EXPECT_EQ(BoxPoint(box, -1), nullptr);
  SetBoxPointStorage(box, 0);
  EXPECT_EQ(box.points, nullptr);
}

TEST_F(Defaults, RebuildGivesEveryBoxOnePointAndFreesBlocks) {
  fixture::ScopedGameData gd;
  SCENE_DATA& s = gd->scenes[10];
  SetCommandCode(s.boxes[3].commands[49], CMD_CHOICE);
  SetBoxPointStorage(s.boxes[3], 40);
  s.boxes[3].boxType = BOX_CAMERA;
  RebuildSceneBoxes(s);
  EXPECT_EQ(s.boxes[3].boxType, 0);
  EXPECT_EQ(s.boxes[3].commands[49].block, nullptr);
  EXPECT_EQ(s.boxes[3].pointCount, 1);
  EXPECT_EQ(s.boxes[3].pointStorage, 1);
  EXPECT_EQ(s.boxes[199].size.y, 10.0f);
}

// What a command slot may hold, written without the block helpers or with them.
enum class Written { kTextHead, kTextTail, kArgB, kCodeWithoutBlock, kBlock };

struct CommandWrite {
  int box, command;
  Written what;
};

void WriteCommand(EVENT_CMD& cmd, Written what) {
  switch (what) {
    case Written::kTextHead: cmd.text[0] = 'x'; break;
    case Written::kTextTail: cmd.text[31] = 'x'; break;
    case Written::kArgB: cmd.b = 7; break;
    case Written::kCodeWithoutBlock: SetCommandCode(cmd, CMD_END); break;
    case Written::kBlock: SetCommandCode(cmd, CMD_CHOICE); break;
  }
}

// Commands written anywhere in the tables (the first and last slots, slots across a page
// boundary, a byte in the second page of a slot that starts in the first): the rebuild clears
// every one and frees every block, however few of the table's pages were ever written. (The
// teardown frees the blocks the same way; the leak check of the test run sees any it misses.)
TEST_F(Defaults, RebuildAndTeardownReachEveryCommandWritten) {
  const CommandWrite writes[] = {
      {0, 0, Written::kBlock},          {0, 49, Written::kTextHead},     {1, 35, Written::kTextTail},
      {1, 35, Written::kBlock},         {1, 36, Written::kArgB},         {7, 13, Written::kCodeWithoutBlock},
      {120, 7, Written::kBlock},        {199, 48, Written::kTextTail},   {199, 49, Written::kBlock},
  };
  fixture::ScopedGameData gd;
  for (int s : {10, kSceneCount - 1}) {
    SCENE_DATA& scene = gd->scenes[s];
    for (const CommandWrite& w : writes) WriteCommand(scene.boxes[w.box].commands[w.command], w.what);
  }
  SCENE_DATA& scene = gd->scenes[10];
  RebuildSceneBoxes(scene);
  static const EVENT_CMD kZero{};
  int dirty = 0;
  for (int i = 0; i < kBoxesPerScene * kCommandsPerBox; ++i) {
    dirty += std::memcmp(&scene.commandStorage[i], &kZero, sizeof kZero) != 0;
  }
  EXPECT_EQ(dirty, 0);
  // Written again after the rebuild: the pages it gave back are read again.
  for (const CommandWrite& w : writes) WriteCommand(scene.boxes[w.box].commands[w.command], w.what);
  RebuildSceneBoxes(scene);
  EXPECT_EQ(scene.boxes[199].commands[49].block, nullptr);
  EXPECT_EQ(scene.boxes[1].commands[35].text[31], 0);
  // Scene 299 keeps its blocks for the teardown to free.
  EXPECT_NE(gd->scenes[kSceneCount - 1].boxes[199].commands[49].block, nullptr);
}

[[noreturn]] void ThrowOnFailure(const char* what) { throw std::string(what); }

TEST_F(Defaults, AllocationFailureIsReportedNotACrash) {
  SetAllocFailureForTest(0, ThrowOnFailure);
  try {
    CheckedCalloc(10, 10, "test table");
    ADD_FAILURE() << "expected the failure handler";
  } catch (const std::string& what) {
    EXPECT_EQ(what, "test table");
  }
  SetAllocFailureForTest(-1, nullptr);
  EXPECT_NE(fixture::ReadText(env_.LogPath()).find("Out of memory: test table"), std::string::npos);
}

}  // namespace
