// The import tool on databases written by the program's own writer: a whole scene compared field
// by field, the BOX trigger fields by name, and bad files that must leave the data as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/db_images.h"
#include "editor/db_import.h"
#include "fixtures/game_data_fixture.h"
#include "win32/le_io.h"
#include "win32/paths.h"
#include "win32/text.h"

namespace {

// One code of each block size, and codes without a block.
constexpr uint8_t kCodes[] = {CMD_SET_MAIN_EVENT, CMD_REMOVE_COMMANDS, CMD_TALK,   CMD_SWITCH_TALK, CMD_PLAY_MEDIA,
                              CMD_SCREEN_EFFECT,  CMD_MUSIC,           CMD_MOVE,   CMD_FULLSCREEN_TEXT,
                              CMD_CHOICE,         CMD_HERO_ANIMATION,  CMD_PICTURE, CMD_BLANK, CMD_HERO_FORM,
                              CMD_CLEAR_ACTORS,   CMD_ACTOR_VANISH};

// Compares scenes in the form the program writes to disk, so differing pointers in memory do not
// count as differences.
std::vector<uint8_t> SceneBytes(const SCENE_DATA& s) {
  qv::LeWriter w;
  WriteSceneImage(w, s);
  return w.Data();
}
// The same for one BOX record. ExpectSameScene checks the way points, command texts and blocks
// separately.
std::vector<uint8_t> BoxBytes(const EVENT_BOX& b) {
  qv::LeWriter w;
  WriteBoxImage(w, b);
  return w.Data();
}
std::vector<uint8_t> TalkBytes(const TALK_DATA& t) {
  qv::LeWriter w;
  WriteTalk(w, t);
  return w.Data();
}

// Everything the import could change.
struct Snapshot {
  // The database image shows changes to the contents behind the scenes' pointers. The raw bytes of
  // the scene array add what lies in the structures themselves, including the pointers, so a
  // replaced box array is noticed even if its contents are equal.
  explicit Snapshot(GAME_DATA& gd) : image(BuildDatabaseImage(gd)) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(gd.scenes);
    scenes.assign(p, p + sizeof(SCENE_DATA) * kSceneCount);
  }
  bool operator==(const Snapshot& o) const { return image == o.image && scenes == o.scenes; }
  std::vector<uint8_t> image, scenes;
};

// src_ is the game that was saved and gd_ the one imported into; they are separate, so anything of
// src_ found in gd_ came through Other.dat. The constructor writes that file once for each test,
// and BadFile derives damaged copies from it without changing it.
class DbImport : public ::testing::Test {
 protected:
  DbImport() : env_(dir_) {
    SetRecordText(src_->dataPath, (dir_.Path() + "/").c_str());
    SetRecordText(gd_->dataPath, (dir_.Path() + "/").c_str());
    FillScene(*src_, 0, 1.0f);
    // Scene 1 stays unfilled between the two, and the differing tags make data from the wrong
    // scene visible. Reaching scene 2 means getting past the boxes, commands and dialogue of scene
    // 0.
    FillScene(*src_, 2, 5.0f);
    path_ = dir_.File("Other.dat");
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(WriteDatabase(*src_, path_.c_str()));
  }

  // A camera BOX with three pairs, a character BOX with two points and a command of every block
  // size, a story BOX, and three dialogue strings.
  static void FillScene(GAME_DATA& gd, int s, float tag) {
    // The dialogue count is set by hand further down, but the box and command counts are not; the
    // import test expects three boxes to arrive.
    SCENE_DATA& sc = gd.scenes[s];
    SetRecordText(sc.name, ("Scene" + std::to_string(s)).c_str());
    sc.fogStart = tag * 10;
    sc.music = static_cast<uint8_t>(s + 3);
    EVENT_BOX& cam = sc.boxes[0];
    SetRecordText(cam.name, "Cam");
    cam.boxType = BOX_CAMERA;
    cam.pointCount = 3;
    // A camera's pointCount counts pairs, so 3 needs six vectors. The character BOX below counts
    // single points, and its 2 needs two.
    SetBoxPointStorage(cam, 6);
    for (int i = 0; i < 6; ++i) cam.points[i] = VEC3{tag, static_cast<float>(i), -tag};
    cam.mainEvent = 33;
    EVENT_BOX& man = sc.boxes[1];
    SetRecordText(man.name, "Man");
    man.boxType = BOX_CHARACTER;
    man.centre = VEC3{tag, 2, 3};
    man.pointCount = 2;
    SetBoxPointStorage(man, 2);
    man.points[1] = VEC3{9, 8, tag};
    // sizeof gives the number of codes because each element is one byte. Command c therefore
    // always carries kCodes[c].
    for (size_t c = 0; c < sizeof kCodes; ++c) {
      EVENT_CMD& cmd = man.commands[c];
      // This must come before the block is filled, since the code determines the block. For a code
      // without one the size is 0 and the fill loop does not run.
      SetCommandCode(cmd, kCodes[c]);
      // The value depends on offset, command and scene, so shifted or swapped blocks show up. In
      // scene 0 with tag 1, byte 3 of command 2 is 21 + 2 + 1 = 24.
      for (int i = 0; i < CommandBlockSize(kCodes[c]); ++i) cmd.block[i] = static_cast<uint8_t>(i * 7 + c + static_cast<int>(tag));
      cmd.a = static_cast<uint8_t>(c);
      SetRecordText(cmd.text, ("cmd" + std::to_string(c)).c_str());
    }
    EVENT_BOX& story = sc.boxes[2];
    SetRecordText(story.name, "Door");
    story.boxType = BOX_STORY;
    story.target = 4;
    story.targetArg = 1;
    story.mainEvent = 7;
    story.requiredState = 2;
    std::memcpy(story.conditions, "\x01\x02\x03", 3);
    sc.talkCount = 3;
    for (int t = 0; t < 3; ++t) {
      SetRecordText(sc.talks[t].title, ("T" + std::to_string(t)).c_str());
      SetRecordText(sc.talks[t].text, qv::Utf8ToBig5("第一行").c_str());
      sc.talks[t].pose = static_cast<uint8_t>(t + 1);
    }
  }

  // Compares what the file holds and ignores what the target has beyond it. The loops run to the
  // source's counts, so surplus boxes, commands and dialogue in gd_ are not looked at here. A
  // failed ASSERT leaves only this method, and the calling test continues.
  void ExpectSameScene(int s) {
    const SCENE_DATA& a = src_->scenes[s];
    SCENE_DATA& b = gd_->scenes[s];
    EXPECT_EQ(SceneBytes(a), SceneBytes(b));
    for (int i = 0; i < a.boxCount; ++i) {
      SCOPED_TRACE(i);
      const EVENT_BOX& x = a.boxes[i];
      const EVENT_BOX& y = b.boxes[i];
      // These three fields are expected to be zero after an import whatever the source held, so
      // they are zeroed in a copy and the source stays as it is.
      EVENT_BOX xr = x;
      xr.curCommand = 0;
      xr.loadTime = 0;
      xr.npcKey = 0;
      EXPECT_EQ(BoxBytes(xr), BoxBytes(y));
      // Stops before the loop below could read past the target's storage. More room than needed is
      // accepted.
      ASSERT_GE(y.pointStorage, BoxPointVectors(x));
      for (int p = 0; p < BoxPointVectors(x); ++p) {
        EXPECT_EQ(std::memcmp(&x.points[p], &y.points[p], sizeof(VEC3)), 0) << p;
      }
      for (int c = 0; c < x.commandCount; ++c) {
        EXPECT_STREQ(x.commands[c].text, y.commands[c].text);
        EXPECT_EQ(x.commands[c].a, y.commands[c].a);
        EXPECT_EQ(x.commands[c].code, y.commands[c].code);
        const int n = CommandBlockSize(x.commands[c].code);
        // A block must exist exactly when the code has a size. Checking this first keeps the
        // memcmp from reading through a null pointer.
        ASSERT_EQ(y.commands[c].block != nullptr, n > 0) << c;
        if (n > 0) { EXPECT_EQ(std::memcmp(x.commands[c].block, y.commands[c].block, n), 0) << c; }
      }
    }
    for (int t = 0; t < a.talkCount; ++t) EXPECT_EQ(TalkBytes(a.talks[t]), TalkBytes(b.talks[t])) << t;
  }

  // The file's bytes, changed by `edit`, written to Bad.dat.
  std::string BadFile(void (*edit)(std::vector<uint8_t>&)) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(qv::ReadWholeFile(path_, &bytes));
    // The edit is a plain function pointer, so a lambda passed here cannot capture anything. Each
    // call overwrites the same Bad.dat.
    edit(bytes);
    const std::string bad = dir_.File("Bad.dat");
    EXPECT_TRUE(qv::WriteFileAtomic(bad, bytes.data(), bytes.size()));
    return bad;
  }

  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData src_;
  fixture::ScopedGameData gd_;
  std::string path_;
};

TEST_F(DbImport, ScenesZeroAndTwoArriveFieldByField) {
  // Scene 2 in memory holds more than the file's: the surplus stays.
  SCENE_DATA& target = gd_->scenes[2];
  SetRecordText(target.boxes[5].name, "Extra");
  target.boxes[5].boxType = BOX_STORY;
  SetCommandCode(target.boxes[1].commands[30], CMD_MONEY);
  SetRecordText(target.talks[50].title, "Kept");
  // Both flags are set so that the import can be seen to clear them, unlike the surplus data
  // around them.
  target.boxes[1].talking = 1;
  target.boxes[1].scriptMoving = 1;

  ASSERT_TRUE(ImportScene(*gd_, path_.c_str(), 0));
  ExpectSameScene(0);
  ASSERT_TRUE(ImportScene(*gd_, path_.c_str(), 2));
  ExpectSameScene(2);
  // The count follows the file even though slot 5 keeps its BOX: the surplus stays in memory but
  // lies outside the counted boxes.
  EXPECT_EQ(target.boxCount, 3);
  EXPECT_STREQ(target.boxes[5].name, "Extra");
  EXPECT_EQ(target.boxes[1].commands[30].code, CMD_MONEY);
  EXPECT_STREQ(target.talks[50].title, "Kept");
  EXPECT_EQ(target.boxes[1].talking, 0);
  EXPECT_EQ(target.boxes[1].scriptMoving, 0);
  // Scene 1 was not touched.
  EXPECT_STRNE(gd_->scenes[1].name, "Scene1");
}

TEST_F(DbImport, BadFilesLeaveTheDataAsItWas) {
  struct Case {
    const char* name;
    // The edits work on fixed offsets, with scene 0 starting at 319500 and its first BOX 119 bytes
    // later. Counts are low byte first: E9 03 is 1001, one above the limit being tested. A change
    // to the file layout means updating these numbers.
    void (*edit)(std::vector<uint8_t>&);
    // The scene asked for. Damage in scene 0 must also fail an import of scene 2, because the
    // reader passes through it on the way.
    int scene;
  } cases[] = {
      {"cut inside scene 2", [](std::vector<uint8_t>& b) { b.resize(b.size() - 300 * 119); }, 2},
      {"cut inside scene 0's commands", [](std::vector<uint8_t>& b) { b.resize(319500 + 119 + 143 + 72 + 100); }, 0},
      {"cut before the scene table", [](std::vector<uint8_t>& b) { b.resize(1000); }, 0},
      {"201 BOXes", [](std::vector<uint8_t>& b) { b[319500 + 115] = 201; }, 0},
      {"201 BOXes before the target", [](std::vector<uint8_t>& b) { b[319500 + 115] = 201; }, 2},
      {"1001 dialogue strings", [](std::vector<uint8_t>& b) { b[319500 + 113] = 0xE9; b[319500 + 114] = 3; }, 0},
      {"51 commands", [](std::vector<uint8_t>& b) { b[319500 + 119 + 142] = 51; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bad = BadFile(c.edit);
    // Taken anew for each case, although gd_ is shared, so a case that does change the data does
    // not make the following ones fail as well.
    const Snapshot before(*gd_);
    std::string error;
    EXPECT_FALSE(ImportScene(*gd_, bad.c_str(), c.scene, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Snapshot(*gd_) == before);
    // This import takes no scene number and covers the whole file, so it has to refuse every one
    // of these files, wherever the damage lies.
    EXPECT_FALSE(ImportBoxFields(*gd_, bad.c_str()));
    EXPECT_TRUE(Snapshot(*gd_) == before);
  }
  EXPECT_FALSE(ImportScene(*gd_, dir_.File("missing.dat").c_str(), 0));
  // Scene numbers outside the table are refused even with a good file, and the error argument may
  // be left out.
  EXPECT_FALSE(ImportScene(*gd_, path_.c_str(), 300));
  EXPECT_FALSE(ImportScene(*gd_, path_.c_str(), -1));
}

TEST_F(DbImport, BoxFieldsGoToBoxesOfTheSameNameAndKind) {
  SCENE_DATA& s = gd_->scenes[2];
  // Slot 2: same BOX, name in another case; slot 1: a different type keeps its fields.
  SetRecordText(s.boxes[2].name, "dOOR");
  s.boxes[2].boxType = BOX_STORY;
  s.boxes[2].target = 4;
  s.boxes[2].targetArg = 1;
  SetRecordText(s.boxes[1].name, "Man");
  s.boxes[1].boxType = BOX_STORY;
  // The file's Man is a character BOX with no main event set, so a wrong match would replace the
  // 99.
  s.boxes[1].mainEvent = 99;
  // Scene 0 slot 2: same name but another target.
  SetRecordText(gd_->scenes[0].boxes[2].name, "Door");
  gd_->scenes[0].boxes[2].boxType = BOX_STORY;
  // The file's Door has target 4. With 5 here the name and type still agree, so the target alone
  // prevents the match and mainEvent stays 0.
  gd_->scenes[0].boxes[2].target = 5;
  ASSERT_TRUE(ImportBoxFields(*gd_, path_.c_str()));
  EXPECT_EQ(s.boxes[2].mainEvent, 7);
  EXPECT_EQ(s.boxes[2].requiredState, 2);
  EXPECT_EQ(std::memcmp(s.boxes[2].conditions, "\x01\x02\x03", 3), 0);
  EXPECT_STREQ(s.boxes[2].name, "dOOR");  // only the trigger fields change
  EXPECT_EQ(s.boxes[1].mainEvent, 99);
  EXPECT_EQ(gd_->scenes[0].boxes[2].mainEvent, 0);
  // Every BOX name of the file went to the debug log.
  const std::string log = fixture::ReadText(env_.LogPath());
  EXPECT_NE(log.find("Cam\n"), std::string::npos);
  EXPECT_NE(log.find("Door\n"), std::string::npos);
}

TEST(DbImportNames, CaseIsFoldedForLettersOnly) {
  const std::string a = qv::Utf8ToBig5("門A"), b = qv::Utf8ToBig5("門a");
  EXPECT_TRUE(SameBoxName(a.c_str(), b.c_str(), 32));
  EXPECT_TRUE(SameBoxName("Gate", "gATE", 32));
  // A shared beginning is not enough: the end of the shorter name counts as a difference.
  EXPECT_FALSE(SameBoxName("Gate", "Gates", 32));
  // Trail bytes that look like letters are compared as they stand: 0xA4 0x41 vs 0xA4 0x61.
  EXPECT_FALSE(SameBoxName("\xA4\x41", "\xA4\x61", 32));
  // The last argument limits the comparison, so only abc and ABC are compared and the differing
  // fourth letter is not reached.
  EXPECT_TRUE(SameBoxName("abcd", "ABCX", 3));
}

TEST(DbImportNames, TheToolsCombos) {
  std::vector<std::string> modes = ImportModeChoices();
  // An ASSERT, because the next line reads the third entry.
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(qv::Big5ToUtf8(modes[2]), "全部事件BOX: 前中後 欄位設定");
}

}  // namespace
