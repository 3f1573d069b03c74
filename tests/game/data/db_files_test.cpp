/*
 * Checks how the game data becomes a database image and comes back from it, and the same for the
 * two set files and the ten-byte option file. Marker values are put into the records, an image is
 * built or written to a temporary folder, and it is compared byte by byte or read into a second,
 * fresh GAME_DATA. The rules checked are fixed offsets, byte-exact round trips, and files that are
 * taken whole or refused whole. Snapshots taken before a refused read or a failed write show that
 * nothing changed. Some tests swap the file writer for one that fails, and must put the real one
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/db_images.h"
#include "fixtures/db_bytes.h"
#include "fixtures/game_data_fixture.h"
#include "win32/paths.h"

namespace {

using fixture::GetF32;
using fixture::GetU16;
using fixture::GetU32;

std::vector<uint8_t> RawBlock(const GAME_DATA& gd) {
  // A raw copy holds pointers as values and not what they point at, so content kept outside the
  // block has to be compared in another way.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&gd);
  return std::vector<uint8_t>(p, p + sizeof(GAME_DATA));
}

// Everything a reader could change: the block itself, the scene headers and the stored content.
struct Snapshot {
  // The image is built by the writer itself, so it also covers points, command blocks and talks
  // that the raw copies may reach only through pointers. Building it must not change the data, or
  // the comparison would be disturbed by the snapshot.
  explicit Snapshot(const GAME_DATA& gd)
      : block(RawBlock(gd)),
        scenes(reinterpret_cast<const uint8_t*>(gd.scenes),
               reinterpret_cast<const uint8_t*>(gd.scenes) + sizeof(SCENE_DATA) * kSceneCount),
        image(BuildDatabaseImage(gd)) {}
  bool operator==(const Snapshot& o) const {
    return block == o.block && scenes == o.scenes && image == o.image;
  }
  std::vector<uint8_t> block, scenes, image;
};

class DbFiles : public ::testing::Test {
 protected:
  // The data path ends in a slash because the option file is looked up in that folder: tests put
  // Veltrane.sys into dir_ and then read it with no path of their own.
  DbFiles() : env_(dir_) {
    SetRecordText(gd_->dataPath, (dir_.Path() + "/").c_str());
  }
  // Scene 0: a camera BOX with 3 point pairs and two commands (a blank one and a move), two talks;
  // scene 1: no BOXes, one talk.
  void FillMarkers(GAME_DATA& gd) {
    // The markers differ from one another and many sit at the end of a record or array, so a field
    // that is missing, too wide or out of order shows up as a wrong byte at a known offset. Box
    // and command counts are left unset here; a recount has to find them.
    gd.histories[0].historyNumber = 0x1234;
    SetRecordText(gd.mainEvents[0].name, "M0");
    // Wider than its place in the file, which keeps 16 bits: 0xAABBCCDD is stored as 0xCCDD and
    // the upper half is lost.
    gd.characters[0].charWord = 0xAABBCCDDu;
    gd.characters[0].form = 0x45;
    gd.characters[0].maxStatJ = 0x01020304;
    gd.characters[0].rates[13] = 0x77;
    gd.magics[0].magicBlock[39] = 0x66;
    gd.levelUps[0].gains[2][0] = 0x33;  // the third gain table is stored last
    gd.levelUps[0].gains[3][0] = 0x44;
    gd.levelUps[0].levelByte = 0x55;
    gd.battles[0].teams[0].teamChoiceA = 0x11;
    gd.battles[0].teams[0].teamChoiceB = 0x2233;
    gd.battles[0].teams[0].teamRate = 0x44;
    gd.battles[0].intro[9] = 0x99;
    gd.items[0].values[29] = -2;
    gd.shops[29].stock[29] = 0xBEEF;
    SCENE_DATA& s = gd.scenes[0];
    // Talks are counted by hand, so both are written although the first one has no text.
    s.talkCount = 2;
    SetRecordText(s.talks[1].note, "note");
    s.talks[1].pose = 12;
    s.sceneWord = 0x5151;
    EVENT_BOX& b = s.boxes[0];
    b.boxType = BOX_CAMERA;
    b.pointCount = 3;
    // The storage must be sized before points are set: a camera has a pair for each of its points,
    // so 3 needs 6 places and the last index is 5.
    SetBoxPointStorage(b, 6);
    b.points[0] = VEC3{1.5f, 2.5f, 3.5f};
    b.points[5] = VEC3{-1, -2, -3};
    b.mainEvent = 0x0102;
    SetCommandCode(b.commands[0], CMD_BLANK);
    SetRecordText(b.commands[1].text, "move");
    SetCommandCode(b.commands[1], CMD_MOVE);
    b.commands[1].block[2] = 0xCD;  // reserved byte
    b.commands[1].block[75] = 0xEF;
    SetCmdU16(b.commands[1], cmdblk::kMoveBox, 7);
    gd.scenes[1].talkCount = 1;
    SetRecordText(gd.scenes[1].talks[0].text, "hello");
  }
  // Members are built in the order of their declaration, so the folder must stand before env_,
  // whose constructor takes it.
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  fixture::ScopedGameData gd_;
};

TEST_F(DbFiles, GoldenOffsets) {
  FillMarkers(*gd_);
  // FillMarkers leaves the box and command counts alone; the recount makes them 1 and 2, and the
  // image is laid out by these counts.
  RecountAllScenes(*gd_);
  std::vector<uint8_t> img = BuildDatabaseImage(*gd_);
  // The tables with fixed sizes fill the first 319500 bytes, and the scenes follow with sizes that
  // depend on their content. A scene header takes 119 bytes, a box 143, a point 12, a command 35
  // plus its block, and a talk 212. So the first command starts at 319500 + 119 + 143 + 72 =
  // 319834.
  const size_t box0 = 319500 + 119;
  const size_t cmd0 = box0 + 143 + 72;
  const size_t cmd1 = cmd0 + 35;
  const size_t talks0 = cmd1 + 35 + 76;
  const size_t scene1 = talks0 + 2 * 212;
  // The 298 scenes left over have no boxes or talks and take only their headers: 320404 + 119 +
  // 212 + 35462 = 356197 bytes.
  ASSERT_EQ(img.size(), scene1 + 119 + 212 + 298 * 119);
  EXPECT_EQ(GetU16(img, 32), 0x1234);
  EXPECT_EQ(img[47000], 'M');
  EXPECT_EQ(GetU16(img, 94400 + 42), 0xCCDD);  // charWord: low half only
  EXPECT_EQ(img[94400 + 44], 0x45);
  EXPECT_EQ(GetU32(img, 94400 + 55 + 23 * 4), 0x01020304u);
  EXPECT_EQ(img[94400 + 247], 0x77);
  EXPECT_EQ(img[168800 + 285], 0x66);
  EXPECT_EQ(img[231720 + 32 + 400 + 200], 0x44);  // gain 4 in third place
  EXPECT_EQ(img[231720 + 32 + 400 + 500], 0x33);  // gain 3 last
  EXPECT_EQ(img[231720 + 1136], 0x55);
  EXPECT_EQ(img[254460 + 33 + 46], 0x11);
  EXPECT_EQ(img[254460 + 33 + 47], 0x00);  // filler
  EXPECT_EQ(GetU16(img, 254460 + 33 + 48), 0x2233);
  EXPECT_EQ(img[254460 + 33 + 50], 0x44);
  EXPECT_EQ(img[254460 + 33 + 51], 0x00);  // filler
  EXPECT_EQ(img[254460 + 572], 0x99);
  // The item value -2 is a signed 32-bit number, so its two's complement bytes read back as
  // 0xFFFFFFFE; it fills bytes 221 to 224 of the item.
  EXPECT_EQ(GetU32(img, 271650 + 224 - 3), 0xFFFFFFFEu);
  // The last two bytes before the scenes: the final stock entry of the final shop ends exactly at
  // 319500.
  EXPECT_EQ(GetU16(img, 319498), 0xBEEF);
  EXPECT_EQ(GetU16(img, 319500 + 113), 2);
  EXPECT_EQ(GetU16(img, 319500 + 115), 1);
  EXPECT_EQ(GetU16(img, 319500 + 117), 0x5151);
  EXPECT_EQ(img[box0 + 32], 7);
  EXPECT_EQ(img[box0 + 98], 3);
  EXPECT_EQ(GetU16(img, box0 + 127), 0x0102);
  EXPECT_EQ(img[box0 + 142], 2);
  EXPECT_EQ(GetF32(img, box0 + 143), 1.5f);
  EXPECT_EQ(GetF32(img, box0 + 143 + 68), -3.0f);  // last of 72 point bytes
  // The code is the last of a command's 35 bytes. A blank command, code 34, has no block, so the
  // next command follows at once.
  EXPECT_EQ(img[cmd0 + 34], 34);
  EXPECT_EQ(img[cmd1], 'm');
  EXPECT_EQ(img[cmd1 + 34], 19);
  EXPECT_EQ(GetU16(img, cmd1 + 35), 7);
  EXPECT_EQ(img[cmd1 + 35 + 2], 0xCD);
  EXPECT_EQ(img[cmd1 + 35 + 75], 0xEF);
  EXPECT_EQ(img[talks0 + 212 + 152], 'n');
  EXPECT_EQ(img[talks0 + 212 + 211], 12);
  EXPECT_EQ(GetU16(img, scene1 + 113), 1);
  EXPECT_EQ(GetU16(img, scene1 + 115), 0);
  EXPECT_EQ(img[scene1 + 119 + 32], 'h');
}

// A round trip through a real file, compared as whole images, so bytes that no single check names,
// such as reserved ones, count too.
TEST_F(DbFiles, WriteReadWriteIsByteExact) {
  FillMarkers(*gd_);
  const std::string path = dir_.File("Veltrane.dat");
  ASSERT_TRUE(WriteDatabase(*gd_, path.c_str()));
  std::vector<uint8_t> first;
  ASSERT_TRUE(qv::ReadWholeFile(path, &first));
  fixture::ScopedGameData other;
  SetRecordText(other->dataPath, (dir_.Path() + "/").c_str());
  ASSERT_TRUE(ReadDatabase(*other, path.c_str()));
  // The second image is built without a recount, so the reader must have restored the counts that
  // shape the layout.
  EXPECT_EQ(BuildDatabaseImage(*other), first);
  const EVENT_BOX& b = other->scenes[0].boxes[0];
  // The file holds only the count of 3; the reader has to work out the six places for a camera's
  // pairs from it.
  EXPECT_EQ(b.pointStorage, 6);
  EXPECT_EQ(b.points[5].z, -3.0f);
  EXPECT_EQ(b.commands[1].block[75], 0xEF);
  EXPECT_EQ(b.curCommand, 0);
  EXPECT_EQ(b.talking, 0);
  // The upper half did not survive the write, and the reader must leave it at zero.
  EXPECT_EQ(other->characters[0].charWord, 0xCCDDu);
  EXPECT_EQ(other->scenes[1].boxes[0].size.x, 10.0f);  // BOXes not in the file are rebuilt
  EXPECT_EQ(other->scenes[1].boxes[0].pointCount, 1);
  EXPECT_NE(fixture::ReadText(env_.LogPath()).find("-- 資料結構 ok --"), std::string::npos);
}

// These bytes come from the fixture and not from BuildDatabaseImage, so a mistake shared by writer
// and reader cannot hide here as it could in a round trip.
TEST_F(DbFiles, ReaderTakesIndependentlyBuiltBytes) {
  fixture::SceneSpec s;
  s.name = "S0";
  s.viewDistance = 750;
  fixture::BoxSpec b;
  b.type = BOX_CHARACTER;
  b.target = 5;
  b.targetArg = 3;
  // Unlike a camera, a character box has one point for each counted one: 2 points are 6 floats,
  // and points[1].z is the sixth.
  b.pointCount = 2;
  b.points = {1, 2, 3, 4, 5, 6};
  // A running position in the file must not be resumed: after the read curCommand is 0, not 9.
  b.curCommand = 9;
  // The block bytes are little-endian, so 0x2A, 0x00 is talk 42.
  fixture::CommandSpec c1{"talk", 0, CMD_TALK, {0x2A, 0x00}};
  fixture::CommandSpec c2{"odd", 0, 77, {}};  // a code with no block keeps the list aligned
  fixture::CommandSpec c3{"form", 2, CMD_HERO_FORM, {}};
  fixture::CommandSpec c4{"shop", 0, CMD_SHOP, {0x04}};
  b.commands = {c1, c2, c3, c4};
  s.boxes = {fixture::BoxSpec{}, b};
  s.talks = {fixture::TalkSpec{"t", "spoken", "n", 2, 5}};
  std::vector<uint8_t> bytes = fixture::DatabaseBytes({fixture::SceneSpec{}, fixture::SceneSpec{}, s});
  struct Host : GameFileHost {
    float EngineTimer() override { return 42.0f; }
    void PlaceNpcSlot(int scene, int slot, const EVENT_BOX& box) override {
      placed.push_back({scene, slot});
    }
    std::vector<std::pair<int, int>> placed;
  } host;
  gd_->scenes[2].npcSlotOfModel[5] = 3;
  std::string error;
  ASSERT_TRUE(ApplyDatabaseImage(*gd_, bytes.data(), bytes.size(), &host, &error)) << error;
  const SCENE_DATA& sc = gd_->scenes[2];
  EXPECT_STREQ(sc.name, "S0");
  EXPECT_EQ(sc.viewDistance, 750.0f);
  EXPECT_EQ(sc.maxCharacters, 50);  // not stored: kept
  EXPECT_EQ(sc.boxCount, 2);
  const EVENT_BOX& box = sc.boxes[1];
  EXPECT_EQ(box.target, 5);
  EXPECT_EQ(box.points[1].z, 6.0f);
  EXPECT_EQ(box.curCommand, 0);
  EXPECT_EQ(box.loadTime, 42.0f);
  EXPECT_EQ(CmdU16(box.commands[0], cmdblk::kTalk), 0x2A);
  EXPECT_EQ(box.commands[1].code, 77);
  // An unknown code is kept as a number with no block; the commands after it are still read from
  // the right place, as the checks on the third and fourth show.
  EXPECT_EQ(box.commands[1].block, nullptr);
  EXPECT_EQ(box.commands[2].a, 2);
  EXPECT_EQ(CmdU8(box.commands[3], 0), 4);
  EXPECT_STREQ(sc.talks[0].text, "spoken");
  EXPECT_EQ(sc.talks[0].pose, 5);
  ASSERT_EQ(host.placed.size(), 1u);  // only the character BOX places an NPC
  EXPECT_EQ(host.placed[0], std::make_pair(2, 3));
  EXPECT_STREQ(gd_->histories[0].title, "H0");
  EXPECT_STREQ(gd_->characters[1].name, "C1");
  EXPECT_EQ(gd_->characters[1].level, 7);
  EXPECT_EQ(gd_->shops[29].stock[29], 199);
}

// A refused image must be found out before anything is applied. The damage therefore sits at
// different depths, from an empty input to one byte too many after the last scene.
TEST_F(DbFiles, BadFilesLeaveEverythingAsItWas) {
  FillMarkers(*gd_);
  fixture::SceneSpec s;
  fixture::BoxSpec cam;
  cam.type = BOX_CAMERA;
  cam.pointCount = 1;
  // One camera point is a pair, so the file holds six floats, or 24 bytes.
  cam.points = {1, 2, 3, 4, 5, 6};
  cam.commands = {fixture::CommandSpec{"m", 0, CMD_MOVE, std::vector<uint8_t>(76, 1)}};
  s.boxes = {cam};
  s.talks = {fixture::TalkSpec{}};
  const std::vector<uint8_t> good = fixture::DatabaseBytes({s});
  // With 24 point bytes the command starts at 319500 + 119 + 143 + 24 = 319786, and the talk at
  // 319786 + 35 + 76 = 319897. The cuts and patches below rely on these places.
  const size_t scene0 = 319500, box0 = scene0 + 119, points0 = box0 + 143, cmd0 = points0 + 24,
               talk0 = cmd0 + 35 + 76;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  // Writes a 16-bit count low byte first, as the file stores it: 201 becomes 0xC9, 0x00.
  auto patch16 = [&](size_t off, uint16_t v) {
    std::vector<uint8_t> b = good;
    b[off] = v & 0xFF;
    b[off + 1] = v >> 8;
    return b;
  };
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  std::vector<uint8_t> tooManyCommands = good;
  // The command count is the last byte of the box image; 51 is one more than a box may hold.
  tooManyCommands[box0 + 142] = 51;
  std::vector<Case> cases = {
      {"empty", {}},
      {"short table section", cut(319499)},
      {"inside scene image", cut(scene0 + 100)},
      {"inside BOX image", cut(box0 + 50)},
      {"inside points", cut(points0 + 20)},
      {"inside block", cut(cmd0 + 35 + 40)},
      {"inside talks", cut(talk0 + 100)},
      {"missing last scene", cut(good.size() - 1)},
      {"one byte long", longer},
      {"201 BOXes", patch16(scene0 + 115, 201)},
      {"1001 talks", patch16(scene0 + 113, 1001)},
      {"51 commands", tooManyCommands},
      {"BOX count beyond the bytes", patch16(scene0 + 115, 2)},
  };
  const Snapshot before(*gd_);
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ApplyDatabaseImage(*gd_, c.bytes.data(), c.bytes.size(), nullptr, &error))
        << c.name;
    // A refusal must also give a reason, not just false.
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_TRUE(Snapshot(*gd_) == before) << c.name;
  }
  // Through the file: a log line, and nothing else happens (no timers, no mailbox reset).
  gd_->inputMode = MODE_EVENT;
  // Taken with inputMode set, so a mailbox reset on the failure path would show as a difference.
  const Snapshot before2(*gd_);
  const std::string path = dir_.File("bad.dat");
  // Case 5 is the image cut inside the command block, where tables, scene header and box have
  // already been parsed without trouble.
  fixture::WriteText(path, std::string(cases[5].bytes.begin(), cases[5].bytes.end()));
  EXPECT_FALSE(ReadDatabase(*gd_, path.c_str()));
  EXPECT_TRUE(Snapshot(*gd_) == before2);
  EXPECT_NE(fixture::ReadText(env_.LogPath()).find("Database file not read"), std::string::npos);
  // The good bytes are accepted.
  EXPECT_TRUE(ApplyDatabaseImage(*gd_, good.data(), good.size(), nullptr, nullptr));
}

// A missing database is treated unlike a damaged one: the read returns false, yet the options are
// loaded, the timers set and the mailbox cleared. A damaged file leaves all of that alone.
TEST_F(DbFiles, MissingDatabaseStillReadsOptionsAndResetsTheMailbox) {
  gd_->inputMode = MODE_EVENT;
  gd_->commandTick = 99;
  gd_->selection[SEL_SCENE] = 12;
  gd_->selection[SEL_HISTORY] = 3;
  gd_->selection[SEL_BOX] = 5;
  gd_->sessionFlag = 1;
  gd_->screen = 7;
  gd_->scenes[4].boxes[2].boxType = BOX_STORY;
  std::vector<uint8_t> opts = {1, 0, 0, 0, 1, 1, 1, 1, 1, 0};
  fixture::WriteText(dir_.File("Veltrane.sys"), std::string(opts.begin(), opts.end()));
  EXPECT_FALSE(ReadDatabase(*gd_, dir_.File("missing.dat").c_str()));
  EXPECT_EQ(gd_->scenes[4].boxes[2].boxType, BOX_STORY);  // no rebuild
  EXPECT_EQ(gd_->inputMode, 0u);
  EXPECT_EQ(gd_->commandTick, 0u);
  EXPECT_EQ(gd_->sessionFlag, 1);  // named fields: the fields after commandTick stay
  EXPECT_EQ(gd_->screen, 7);
  // The chosen scene and history survive the reset, while the chosen box goes back to 0.
  EXPECT_EQ(gd_->selection[SEL_SCENE], 12);
  EXPECT_EQ(gd_->selection[SEL_HISTORY], 3);
  EXPECT_EQ(gd_->selection[SEL_BOX], 0);
  EXPECT_EQ(gd_->timerPeriod[5], 3000u);
  EXPECT_EQ(gd_->skyOn, 0);
  EXPECT_EQ(gd_->envMapOn, 1);
  EXPECT_EQ(gd_->testSwitch & 0xFF, 1);
}

TEST_F(DbFiles, OptionFile) {
  gd_->running = 1;
  gd_->wireframe = 1;
  // The file has one byte for this switch, so 0x101 is written as 0x01.
  gd_->testSwitch = 0x101;
  ASSERT_TRUE(WriteOptions(*gd_));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(qv::ReadWholeFile(dir_.File("Veltrane.sys"), &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 1, 1, 1, 0, 0, 0, 1, 0, 1}));
  // Both fields are cleared first, so that what is 1 after the read can only have come from the
  // file.
  gd_->running = 0;
  gd_->wireframe = 0;
  ASSERT_TRUE(ReadOptions(*gd_));
  EXPECT_EQ(gd_->wireframe, 1);
  EXPECT_EQ(gd_->running, 0);  // not read back
  // Wrong sizes and a missing file change nothing.
  fixture::WriteText(dir_.File("Veltrane.sys"), std::string(9, '\1'));
  EXPECT_FALSE(ReadOptions(*gd_));
  // The rejected file was full of ones, so this field would be 1 had any prefix of it been applied
  // up to there.
  EXPECT_EQ(gd_->dot3Wanted, 0);
  fixture::WriteText(dir_.File("Veltrane.sys"), std::string(11, '\1'));
  EXPECT_FALSE(ReadOptions(*gd_));
  std::remove(dir_.File("Veltrane.sys").c_str());
  EXPECT_FALSE(ReadOptions(*gd_));
  EXPECT_EQ(gd_->wireframe, 1);
}

// Every option byte is a switch: a byte that is neither 0 nor 1 makes the file damaged; nothing of
// it is taken (the options stay as they were: the defaults at start-up) and the check says so.
TEST_F(DbFiles, AnOptionByteOutOfItsRangeMakesTheFileDamaged) {
  // A valid file, into which each case puts one bad byte; the last check reads it unchanged to
  // show that the bad byte alone caused the refusals.
  const std::vector<uint8_t> good = {1, 0, 1, 0, 1, 0, 0, 1, 0, 1};
  struct Case {
    int offset;
    uint8_t value;
  } cases[] = {{0, 2}, {1, 0xFF}, {2, 2}, {3, 7}, {4, 0x80}, {5, 2}, {6, 0x41}, {7, 3}, {8, 2}, {9, 2}};
  const std::string path = dir_.File("Veltrane.sys");
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.offset] = c.value;
    fixture::WriteText(path, std::string(bytes.begin(), bytes.end()));
    // Sky and wireframe are set opposite to what the good bytes hold (0 and 1), so an option taken
    // before the bad byte was noticed would show.
    gd_->skyOn = 1;
    gd_->debugLines = 0;
    gd_->stencilShadows = 1;
    gd_->wireframe = 0;
    EXPECT_FALSE(ReadOptions(*gd_)) << "byte " << c.offset << " = " << int(c.value);
    EXPECT_EQ(gd_->skyOn, 1) << c.offset;
    EXPECT_EQ(gd_->debugLines, 0) << c.offset;
    EXPECT_EQ(gd_->wireframe, 0) << c.offset;
    // The check reads the file again by itself and must name the offset of the bad byte, for
    // example "byte 3" for the value 7.
    const FILE_FAULT fault = CheckOptionFile(*gd_);
    EXPECT_EQ(fault.kind, FILE_FAULT::DAMAGED) << c.offset;
    EXPECT_NE(fault.detail.find("byte " + std::to_string(c.offset)), std::string::npos) << fault.detail;
  }
  // Ten random bytes, as a damaged disk leaves them: not used.
  const std::vector<uint8_t> noise = {0x9c, 0x3e, 0x01, 0xd7, 0x00, 0x5a, 0xee, 0x12, 0x80, 0x44};
  fixture::WriteText(path, std::string(noise.begin(), noise.end()));
  gd_->debugLines = 0;
  EXPECT_FALSE(ReadOptions(*gd_));
  EXPECT_EQ(gd_->debugLines, 0) << "the debug axis lines were switched on by noise";
  // Every byte 0 or 1 reads.
  fixture::WriteText(path, std::string(good.begin(), good.end()));
  EXPECT_TRUE(ReadOptions(*gd_));
  EXPECT_EQ(CheckOptionFile(*gd_).kind, FILE_FAULT::NONE);
  EXPECT_EQ(gd_->skyOn, 0);
  EXPECT_EQ(gd_->wireframe, 1);
}

// What the readers tell their callers: why a database or option file was not read.
TEST_F(DbFiles, AFileNotReadSaysWhetherItIsMissingOrDamaged) {
  FillMarkers(*gd_);
  const std::vector<uint8_t> good = fixture::DatabaseBytes({fixture::SceneSpec{}});
  const std::string path = dir_.File("Veltrane.dat");
  struct Case {
    const char* name;
    bool write;
    std::string bytes;
    bool read;
    FILE_FAULT::Kind kind;
  } cases[] = {
      {"whole", true, std::string(good.begin(), good.end()), true, FILE_FAULT::NONE},
      {"one byte short", true, std::string(good.begin(), good.end() - 1), false, FILE_FAULT::DAMAGED},
      {"empty", true, "", false, FILE_FAULT::DAMAGED},
      {"missing", false, "", false, FILE_FAULT::MISSING},
  };
  for (const Case& c : cases) {
    // Removes the file of the case before, or the missing case would find an old one.
    std::remove(path.c_str());
    if (c.write) fixture::WriteText(path, c.bytes);
    // Starts with a stale fault, so a successful read must clear both the kind and the detail.
    FILE_FAULT fault{FILE_FAULT::DAMAGED, "stale"};
    EXPECT_EQ(ReadDatabase(*gd_, path.c_str(), nullptr, &fault), c.read) << c.name;
    EXPECT_EQ(fault.kind, c.kind) << c.name;
    EXPECT_EQ(fault.detail.empty(), c.kind == FILE_FAULT::NONE) << c.name;
  }
  // A folder where the file should be is there and cannot be read.
  std::remove(path.c_str());
  // Makes a folder with the file's own name. The path exists, so the fault must be DAMAGED and not
  // MISSING.
  ASSERT_TRUE(qv::MakeDirectories(path));
  FILE_FAULT fault;
  EXPECT_FALSE(ReadDatabase(*gd_, path.c_str(), nullptr, &fault));
  EXPECT_EQ(fault.kind, FILE_FAULT::DAMAGED);
  // From memory: only damaged.
  const std::vector<uint8_t> cut(good.begin(), good.begin() + 100);
  EXPECT_FALSE(ReadDatabaseFrom(*gd_, cut, "copy", nullptr, &fault));
  EXPECT_EQ(fault.kind, FILE_FAULT::DAMAGED);

  // The option file is checked without being applied.
  const std::string options = dir_.File("Veltrane.sys");
  EXPECT_EQ(CheckOptionFile(*gd_).kind, FILE_FAULT::MISSING);
  fixture::WriteText(options, std::string(10, '\1'));
  EXPECT_EQ(CheckOptionFile(*gd_).kind, FILE_FAULT::NONE);
  fixture::WriteText(options, std::string(3, '\1'));
  gd_->wireframe = 0;
  EXPECT_EQ(CheckOptionFile(*gd_).kind, FILE_FAULT::DAMAGED);
  EXPECT_EQ(gd_->wireframe, 0);
}

// The two sets split the fixed tables between them: story is the first 94400 bytes and attributes
// are the 225100 from there to 319500. Scenes belong to neither set.
TEST_F(DbFiles, SetFilesAreSlicesOfTheDatabase) {
  FillMarkers(*gd_);
  RecountAllScenes(*gd_);
  const std::vector<uint8_t> db = BuildDatabaseImage(*gd_);
  const std::vector<uint8_t> attrib = BuildAttribSetImage(*gd_);
  const std::vector<uint8_t> story = BuildStorySetImage(*gd_);
  EXPECT_EQ(attrib, std::vector<uint8_t>(db.begin() + 94400, db.begin() + 319500));
  EXPECT_EQ(story, std::vector<uint8_t>(db.begin(), db.begin() + 94400));

  const std::string path = dir_.File("a.set");  // no extension is added or required
  ASSERT_TRUE(WriteAttribSet(*gd_, path.c_str()));
  fixture::ScopedGameData other;
  // Marks the parts outside the attribute set, so reading that set must leave them as they are.
  SetRecordText(other->histories[5].text, "kept");
  SetRecordText(other->scenes[7].name, "kept scene");
  SetRecordText(other->mainEvents[2].hintText, "kept hint");
  ASSERT_TRUE(ReadAttribSet(*other, path.c_str()));
  EXPECT_EQ(other->shops[29].stock[29], 0xBEEF);
  EXPECT_EQ(other->characters[0].form, 0x45);
  EXPECT_STREQ(other->histories[5].text, "kept");
  EXPECT_STREQ(other->scenes[7].name, "kept scene");
  EXPECT_STREQ(other->mainEvents[2].hintText, "kept hint");
  EXPECT_EQ(BuildAttribSetImage(*other), attrib);

  ASSERT_TRUE(WriteStorySet(*gd_, dir_.File("b.set2").c_str()));
  ASSERT_TRUE(ReadStorySet(*other, dir_.File("b.set2").c_str()));
  EXPECT_EQ(other->histories[0].historyNumber, 0x1234);
  EXPECT_STREQ(other->scenes[7].name, "kept scene");

  // Wrong sizes are refused whole.
  const Snapshot before(*other);
  std::vector<uint8_t> shortSet(attrib.begin(), attrib.end() - 1);
  std::vector<uint8_t> longStory = story;
  longStory.push_back(0);
  EXPECT_FALSE(ApplyAttribSetImage(*other, shortSet.data(), shortSet.size(), nullptr));
  EXPECT_FALSE(ApplyStorySetImage(*other, longStory.data(), longStory.size(), nullptr));
  // A story image has 94400 bytes and the attribute reader wants 225100, so the wrong kind of set
  // is refused by its size.
  EXPECT_FALSE(ApplyAttribSetImage(*other, story.data(), story.size(), nullptr));
  EXPECT_TRUE(Snapshot(*other) == before);
}

TEST_F(DbFiles, WriterKeepsBoxesOfEveryScene) {
  // Scene 5 (not the current one) holds BOXes 0 and 3 with a stale count, and a command after a
  // gap; nothing may be lost and BOX indexes must stay.
  gd_->curScene() = 0;
  SCENE_DATA& s = gd_->scenes[5];
  // Deliberately too low: trusting this 1 would lose the chest at index 3.
  s.boxCount = 1;
  s.boxes[0].boxType = BOX_STORY;
  s.boxes[3].boxType = BOX_CHEST;
  s.boxes[3].targetArg = 1;
  SetCommandCode(s.boxes[3].commands[0], CMD_WAIT_CLICK);
  SetCommandCode(s.boxes[3].commands[2], CMD_MONEY);
  SetCmdI32(s.boxes[3].commands[2], cmdblk::kMoney, -50);
  const std::string path = dir_.File("Veltrane.dat");
  ASSERT_TRUE(WriteDatabase(*gd_, path.c_str()));
  fixture::ScopedGameData other;
  ASSERT_TRUE(ReadDatabase(*other, path.c_str()));
  const SCENE_DATA& r = other->scenes[5];
  // The count is the highest used index plus one, 3 + 1 = 4. Boxes 1 and 2 are stored as empty
  // ones, so the chest keeps its index.
  EXPECT_EQ(r.boxCount, 4);
  EXPECT_EQ(r.boxes[0].boxType, BOX_STORY);
  EXPECT_EQ(r.boxes[1].boxType, BOX_EMPTY);
  EXPECT_EQ(r.boxes[3].boxType, BOX_CHEST);
  // Commands 0 and 2 are in use, so three are stored with the gap between them; closing it would
  // move the money command.
  EXPECT_EQ(r.boxes[3].commandCount, 3);
  EXPECT_EQ(CmdI32(r.boxes[3].commands[2], cmdblk::kMoney), -50);
}

// Holds the writer that was in use, as returned by the swap, until the test puts it back.
DataFileWriter g_realWriter = nullptr;
bool FailingWriter(std::string_view, const void*, size_t) { return false; }

TEST_F(DbFiles, FailedWriteKeepsTheOldDatabase) {
  const std::string path = dir_.File("Veltrane.dat");
  ASSERT_TRUE(WriteDatabase(*gd_, path.c_str()));
  std::vector<uint8_t> old;
  ASSERT_TRUE(qv::ReadWholeFile(path, &old));
  // Changes the data after the first save, so a write that got through would leave different
  // bytes.
  FillMarkers(*gd_);
  g_realWriter = SetDataFileWriterForTest(FailingWriter);
  // EXPECT and not ASSERT, since a failed ASSERT would leave the test before the real writer is
  // restored, and later tests would fail to save.
  EXPECT_FALSE(WriteDatabase(*gd_, path.c_str()));
  SetDataFileWriterForTest(g_realWriter);
  std::vector<uint8_t> now;
  ASSERT_TRUE(qv::ReadWholeFile(path, &now));
  EXPECT_EQ(now, old);
}

// Copies the box records raw, so changed counts and replaced block pointers show directly.
std::vector<uint8_t> Boxes(const SCENE_DATA& scene) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(scene.boxes);
  return std::vector<uint8_t>(p, p + sizeof(EVENT_BOX) * kBoxesPerScene);
}

TEST_F(DbFiles, FailedWriteLeavesTheScenesAsTheyWere) {
  // The current scene and another one hold counts that a successful write would recount.
  gd_->curScene() = 2;
  for (int s : {2, 5}) {
    SCENE_DATA& scene = gd_->scenes[s];
    // Counts that do not fit the content: one box is in use and it has one command, yet 7 and 9
    // are stored. A recount done before a failed write would turn both into 1.
    scene.boxCount = 7;
    scene.boxes[0].boxType = BOX_STORY;
    scene.boxes[0].curCommand = 3;
    scene.boxes[0].commandCount = 9;
    SetCommandCode(scene.boxes[0].commands[0], CMD_WAIT_CLICK);
    scene.boxes[4].commandCount = 2;  // an empty BOX
  }
  const Snapshot before(*gd_);
  const std::vector<uint8_t> boxes2 = Boxes(gd_->scenes[2]), boxes5 = Boxes(gd_->scenes[5]);
  g_realWriter = SetDataFileWriterForTest(FailingWriter);
  EXPECT_FALSE(WriteDatabase(*gd_, dir_.File("Veltrane.dat").c_str()));
  SetDataFileWriterForTest(g_realWriter);
  EXPECT_TRUE(Snapshot(*gd_) == before);
  EXPECT_EQ(Boxes(gd_->scenes[2]), boxes2);
  EXPECT_EQ(Boxes(gd_->scenes[5]), boxes5);
  EXPECT_EQ(gd_->scenes[2].boxes[0].curCommand, 3);
  // A write that succeeds recounts.
  ASSERT_TRUE(WriteDatabase(*gd_, dir_.File("Veltrane.dat").c_str()));
  // The same data after a good write: the counts are now 1 and 1, and the running position is back
  // at 0.
  EXPECT_EQ(gd_->scenes[2].boxCount, 1);
  EXPECT_EQ(gd_->scenes[2].boxes[0].commandCount, 1);
  EXPECT_EQ(gd_->scenes[2].boxes[0].curCommand, 0);
}

// Fills a text buffer to its last byte: no terminator.
template <size_t N>
void Fill(char (&buf)[N], char c) {
  // N comes from the array type, so the fill covers the buffer exactly, whatever its size.
  std::memset(buf, c, N);
}

TEST_F(DbFiles, TextsThatFillTheirBuffersAreKeptByteForByte) {
  FillMarkers(*gd_);
  Fill(gd_->histories[0].title, 'a');
  Fill(gd_->histories[199].text, 'b');
  Fill(gd_->mainEvents[299].hintText, 'c');
  Fill(gd_->characters[0].name, 'd');
  // A short text beside the full ones, to show that reading by buffer size does not run past a
  // terminator.
  SetRecordText(gd_->characters[1].name, "short");
  Fill(gd_->magics[5].description2, 'e');
  Fill(gd_->levelUps[19].name, 'f');
  Fill(gd_->battles[3].teams[9].name, 'g');
  Fill(gd_->items[7].description, 'h');
  Fill(gd_->shops[0].name, 'i');
  SCENE_DATA& s = gd_->scenes[0];
  Fill(s.name, 'j');
  Fill(s.boxes[0].name, 'k');
  Fill(s.boxes[0].commands[1].text, 'l');  // the command label
  Fill(s.talks[1].note, 'm');
  Fill(s.talks[1].title, 'n');
  const std::string path = dir_.File("Veltrane.dat");
  ASSERT_TRUE(WriteDatabase(*gd_, path.c_str()));
  std::vector<uint8_t> first;
  ASSERT_TRUE(qv::ReadWholeFile(path, &first));
  fixture::ScopedGameData other;
  SetRecordText(other->dataPath, (dir_.Path() + "/").c_str());
  ASSERT_TRUE(ReadDatabase(*other, path.c_str()));
  // Writes over the same file, which is why its first content was read into memory before.
  ASSERT_TRUE(WriteDatabase(*other, path.c_str()));
  std::vector<uint8_t> second;
  ASSERT_TRUE(qv::ReadWholeFile(path, &second));
  EXPECT_TRUE(first == second) << "write, read, write is byte-exact";
  // Shown texts are bounded by their buffers.
  EXPECT_EQ(RecordText(other->histories[199].text), std::string(200, 'b'));
  // The buffer has 57 bytes and no terminator, so RecordText must stop at its size and not run on
  // into the field after it.
  EXPECT_EQ(RecordText(other->scenes[0].talks[1].note), std::string(57, 'm'));
  EXPECT_EQ(RecordText(other->scenes[0].boxes[0].commands[1].text), std::string(32, 'l'));
  EXPECT_EQ(RecordText(other->characters[0].name), std::string(32, 'd'));
  EXPECT_EQ(RecordText(other->characters[1].name), "short");  // a terminated text stops at its end
}

}  // namespace
