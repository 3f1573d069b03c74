#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/db_files.h"
#include "data/party.h"
#include "data/save_game.h"
#include "fixtures/db_bytes.h"
#include "fixtures/game_data_fixture.h"
#include "fixtures/scratch_dir.h"
#include "win32/clock.h"
#include "win32/paths.h"

namespace {

using fixture::GetF32;
using fixture::GetU16;
using fixture::GetU32;

struct FakeHost : GameFileHost {
  void GetEngineCamera(VEC3* at, VEC3* eye, VEC3* up) override {
    *at = VEC3{1, 2, 3};
    *eye = VEC3{4, 5, 6};
    *up = VEC3{0, 1, 0};
  }
  void SetEngineCamera(const VEC3& at, const VEC3& eye, const VEC3& up) override {
    cameraSet = true;
    camEye = eye;
  }
  void GetActor(int slot, ACTOR_STATE* out) override {
    *out = ACTOR_STATE{};
    out->position = VEC3{10.0f * slot, 0, 1};
    out->shownHeading = 0.5f + slot;
  }
  void SetActor(int slot, const ACTOR_STATE& s) override { actorsSet.push_back({slot, s}); }
  void EnterSavedScene(int scene) override { enteredScene = scene; }
  void PlaySound(const char* name) override { sound = name; }
  void RebuildCompanion(bool second) override { companion = second ? 2 : 1; }
  void CursorPoint(int32_t* x, int32_t* y) override { *x = 33, *y = 44; }
  TIME_OF_DAY LocalTimeOfDay() override { return TIME_OF_DAY{13, 14, 15}; }
  bool SavePicture(std::vector<uint8_t>* out) override {
    if (picture.empty()) return false;
    *out = std::vector<uint8_t>(picture.begin(), picture.end());
    return true;
  }
  std::string picture;  // the picture the game took when its menu opened; none when empty
  bool cameraSet = false;
  VEC3 camEye{};
  std::vector<std::pair<int, ACTOR_STATE>> actorsSet;
  int enteredScene = -1;
  std::string sound;
  int companion = 0;
};

std::vector<uint8_t> RawBlock(const GAME_DATA& gd) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&gd);
  return std::vector<uint8_t>(p, p + sizeof(GAME_DATA));
}

class SaveGames : public ::testing::Test {
 protected:
  SaveGames() : env_(dir_), clock_(1000000), scoped_(&clock_) {
    SetRecordText(gd_->dataPath, (dir_.Path() + "/").c_str());
  }
  void Play(GAME_DATA& gd) {
    gd.partyIds[0] = 1;
    gd.partyIds[2] = 9;
    gd.party[0].level = 12;
    gd.party[4].level = 40;  // slot 0's second form
    gd.party[0].form = 1;
    gd.party[2].level = 7;
    gd.money = 12345;
    gd.saveCount = 3;
    gd.inventoryIds[99] = 199;
    gd.inventoryQty[99] = 98;
    gd.inventoryCount = 1;
    gd.curScene() = 120;
    gd.curBox() = 199;
    gd.scenes[120].boxCount = 8;
    gd.scenes[120].boxes[7].boxType = BOX_CHEST;
    gd.scenes[120].boxes[7].targetArg = 1;
    gd.mainEvents[5].state = 2;
    gd.mainEvents[5].hintFlag = 1;
    gd.eventReturn.box = 17;
    gd.triggerLock = 1;
    gd.playTick = clock_.Milliseconds() > 0 ? static_cast<uint32_t>(clock_.Milliseconds()) : 0;
  }
  std::vector<uint8_t> SaveBytes(int slot) {
    std::vector<uint8_t> b;
    qv::ReadWholeFile(SavePath(*gd_, slot), &b);
    return b;
  }
  fixture::TempDir dir_;
  fixture::ScopedDataEnv env_;
  qv::FakeClock clock_;
  qv::ScopedClock scoped_;
  fixture::ScopedGameData gd_;
  FakeHost host_;
};

TEST_F(SaveGames, PlayTimeCarries) {
  gd_->playTime[0] = 1;
  gd_->playTime[1] = 59;
  gd_->playTime[2] = 50;
  gd_->playTick = 5000;
  UpdatePlayTime(*gd_, 5000 + 15999);
  EXPECT_EQ(gd_->playTime[0], 2);
  EXPECT_EQ(gd_->playTime[1], 0);
  EXPECT_EQ(gd_->playTime[2], 5);
  EXPECT_EQ(gd_->playTick, 20999u);
  UpdatePlayTime(*gd_, 20999 + 999);  // under a second: nothing moves
  EXPECT_EQ(gd_->playTick, 20999u);
}

TEST_F(SaveGames, HeaderAndStateOffsets) {
  Play(*gd_);
  gd_->playTime[1] = 0x21;
  gd_->saveTime[2] = 0x31;
  for (int i = 4; i < 9; ++i) gd_->partyIds[i] = static_cast<uint16_t>(0x100 + i);
  gd_->timerStart[0] = 0xA1A2A3A4u;
  gd_->timerPeriod[5] = 3000;
  gd_->tickFlags[5] = 1;
  gd_->minimapRange = 400.0f;
  gd_->lowDetailModels = 1;
  gd_->showFps = 1;
  gd_->encounterDistance = 2.5f;
  gd_->encounterStart = VEC3{0, 0, 9};
  gd_->eventReturn.angles[0] = 1.25f;
  gd_->eventReturn.zoom = 3.0f;
  gd_->eventReturn.boxAction = 6;
  gd_->eventReturn.boxFacing = 0.75f;
  std::vector<uint8_t> img = BuildSaveImage(*gd_, host_);
  ASSERT_EQ(img.size(), 124948u + 96u);
  EXPECT_EQ(GetU32(img, 0), 3u);
  EXPECT_EQ(GetU32(img, 8), 0x21u);
  EXPECT_EQ(GetU32(img, 24), 0x31u);
  EXPECT_EQ(GetU32(img, 28), 12345u);
  EXPECT_EQ(GetU16(img, 32), 1);
  EXPECT_EQ(GetU16(img, 36), 9);
  EXPECT_EQ(img[40], 40);  // the acting record of slot 0 (form 1: record 4)
  EXPECT_EQ(img[41], 0);
  EXPECT_EQ(img[42], 7);
  EXPECT_EQ(GetU32(img, 44), 120u);
  EXPECT_EQ(GetU32(img, 48), 1u);
  EXPECT_EQ(GetU16(img, 52 + 198), 199);
  EXPECT_EQ(GetU32(img, 252 + 396), 98u);
  EXPECT_EQ(GetU16(img, 652), 0x104);
  EXPECT_EQ(GetU16(img, 660), 0x108);
  EXPECT_EQ(GetU16(img, 662), 0);
  EXPECT_EQ(GetU32(img, 664), 12345u);
  EXPECT_EQ(GetU32(img, 668), 0xA1A2A3A4u);
  EXPECT_EQ(GetU32(img, 692 + 20), 3000u);
  EXPECT_EQ(img[716 + 5], 1);
  EXPECT_EQ(GetF32(img, 722), 400.0f);
  EXPECT_EQ(img[726], 1);
  EXPECT_EQ(img[727], 1);
  EXPECT_EQ(GetF32(img, 728), 2.5f);
  EXPECT_EQ(GetF32(img, 732 + 8), 9.0f);
  EXPECT_EQ(GetU32(img, 744 + 8), 120u);
  EXPECT_EQ(GetU32(img, 744 + 32), 199u);
  EXPECT_EQ(GetF32(img, 808), 1.25f);
  EXPECT_EQ(GetF32(img, 856), 3.0f);
  EXPECT_EQ(GetU16(img, 860), 17);
  EXPECT_EQ(img[874], 6);
  EXPECT_EQ(GetF32(img, 875), 0.75f);
  EXPECT_EQ(GetF32(img, 879), 1.0f);
  EXPECT_EQ(GetF32(img, 891 + 8), 6.0f);
  EXPECT_EQ(GetF32(img, 903 + 4), 1.0f);
  EXPECT_EQ(img[915], 1);
  EXPECT_EQ(img[916 + 54], 12);                       // party record 0's level
  EXPECT_EQ(img[3148 + 5 * 6], 2);                    // main event 5 state
  EXPECT_EQ(img[3148 + 5 * 6 + 5], 1);                // and its hint flag
  EXPECT_EQ(GetF32(img, 4948 + 48 + 24), 20.0f);      // slot 2's position x
  EXPECT_EQ(GetF32(img, 4948 + 48 + 44), 2.5f);       // its shown heading
  EXPECT_EQ(GetU16(img, 5044 + (120 * 200 + 7) * 2), 1);  // the chest
}

// Every table pointer of the block and of the scenes.
std::vector<const void*> Pointers(const GAME_DATA& gd) {
  std::vector<const void*> p = {gd.characters, gd.magics, gd.levelUps, gd.items,   gd.shops,
                                gd.battles,    gd.scenes, gd.mainEvents, gd.histories, gd.hints,
                                gd.party,      gd.inventoryIds, gd.inventoryQty, gd.sceneNpcs,
                                gd.boxFilterList};
  for (int i = 0; i < kSceneCount; ++i) {
    p.push_back(gd.scenes[i].boxes);
    p.push_back(gd.scenes[i].talks);
    p.push_back(gd.scenes[i].commandStorage);
    p.push_back(gd.scenes[i].boxes[199].commands);
  }
  for (const UI_LAYOUT& l : gd.layouts) p.push_back(l.buttons);
  return p;
}

TEST_F(SaveGames, SaveAndLoadRoundTrip) {
  // The database the load reads again: the chest in scene 120 is closed there.
  Play(*gd_);
  gd_->scenes[120].boxes[7].targetArg = 0;
  ASSERT_TRUE(WriteDatabase(*gd_, DatabasePath(*gd_).c_str()));
  gd_->scenes[120].boxes[7].targetArg = 1;
  ASSERT_FALSE(qv::DirectoryExists(dir_.File("Save")));
  clock_.Advance(15000);
  ASSERT_EQ(SaveGame(*gd_, 4, &host_), SAVE_WRITTEN);
  EXPECT_TRUE(qv::DirectoryExists(dir_.File("Save")));  // the folder was created
  EXPECT_EQ(SaveBytes(4).size(), 124948u + 96u);
  EXPECT_EQ(gd_->saveCount, 4);
  EXPECT_EQ(gd_->saveTime[0], 13);
  EXPECT_EQ(gd_->playTime[2], 15);

  SAVE_HEADER h = ReadSaveHeader(*gd_, 4);
  EXPECT_EQ(h.saveCount, 4);
  EXPECT_EQ(h.curScene, 120);
  EXPECT_EQ(h.levels[2], 7);
  SAVE_HEADER none = ReadSaveHeader(*gd_, 5);
  EXPECT_EQ(none.saveCount, 0);
  EXPECT_EQ(none.curScene, 0);

  fixture::ScopedGameData other;
  SetRecordText(other->dataPath, (dir_.Path() + "/").c_str());
  other->battle.battleState = 3;
  other->screen = 9;
  other->layouts[4].selected = 2;
  other->layouts[9].selected = 5;
  other->mainEvents[6].state = 2;
  FakeHost host2;
  const std::vector<const void*> pointers = Pointers(*other);
  ASSERT_TRUE(LoadGame(*other, 4, &host2));
  EXPECT_EQ(Pointers(*other), pointers);  // the database was read again in place
  EXPECT_EQ(other->scenes[120].boxes[7].targetArg, 1);  // chest restored over the database
  EXPECT_EQ(other->inventoryQty[99], 98);
  EXPECT_EQ(other->inventoryIds[99], 199);
  EXPECT_EQ(other->money, 12345);
  EXPECT_EQ(other->partyIds[2], 9);
  EXPECT_EQ(other->party[4].level, 40);
  EXPECT_EQ(other->mainEvents[5].state, 2);
  EXPECT_EQ(other->mainEvents[6].state, 0);
  EXPECT_EQ(other->curBox(), 199);
  EXPECT_EQ(other->eventReturn.box, 17);
  EXPECT_EQ(other->triggerLock, 0);
  EXPECT_EQ(other->battle.battleState, 0);
  EXPECT_EQ(other->screen, 2);
  EXPECT_EQ(other->layouts[4].selected, 0);
  EXPECT_EQ(other->layouts[9].selected, 5);
  EXPECT_EQ(host2.enteredScene, 120);
  EXPECT_EQ(host2.sound, "ok.mp3");
  EXPECT_EQ(host2.companion, 1);
  EXPECT_TRUE(host2.cameraSet);
  EXPECT_EQ(host2.camEye.y, 5.0f);
  ASSERT_EQ(host2.actorsSet.size(), 2u);
  EXPECT_EQ(host2.actorsSet[0].first, 0);
  EXPECT_EQ(host2.actorsSet[1].first, 2);
  EXPECT_EQ(host2.actorsSet[1].second.position.x, 20.0f);
}

TEST_F(SaveGames, BadSaveFilesChangeNothing) {
  Play(*gd_);
  const std::vector<uint8_t> good = BuildSaveImage(*gd_, host_);
  auto patch32 = [&](size_t off, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  auto patch16 = [&](size_t off, uint16_t v) {
    std::vector<uint8_t> b = good;
    b[off] = v & 0xFF;
    b[off + 1] = v >> 8;
    return b;
  };
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 48)},
      {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"one byte long", longer},
      {"party slot without actor bytes", patch16(34, 5)},
      {"scene 300", patch32(44, 300)},
      {"selected scene 300", patch32(744 + 8, 300)},
      {"selected BOX 200", patch32(744 + 32, 200)},
      {"item id 200", patch16(52 + 10, 200)},
      {"inventory count 101", patch32(48, 101)},
      {"party id 300", patch16(652, 300)},
      {"weapon 200", patch16(916 + 151, 200)},
      {"event BOX 200", patch16(860, 200)},
  };
  const std::vector<uint8_t> block = RawBlock(*gd_);
  const std::vector<uint8_t> db = BuildDatabaseImage(*gd_);
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadSaveImage(*gd_, c.bytes.data(), c.bytes.size(), host_, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(RawBlock(*gd_), block) << c.name;
    EXPECT_EQ(BuildDatabaseImage(*gd_), db) << c.name;
  }
  EXPECT_EQ(host_.enteredScene, -1);
  // Through the file: a log line.
  qv::MakeDirectories(dir_.File("Save"));
  fixture::WriteText(qv::ResolvePath(SavePath(*gd_, 1)), std::string(good.begin(), good.end() - 1));
  EXPECT_FALSE(LoadGame(*gd_, 1, &host_));
  EXPECT_EQ(RawBlock(*gd_), block);
  EXPECT_NE(fixture::ReadText(env_.LogPath()).find("Save file not loaded"), std::string::npos);
  EXPECT_FALSE(LoadGame(*gd_, 2, &host_));  // missing
  EXPECT_TRUE(LoadSaveImage(*gd_, good.data(), good.size(), host_, nullptr));
}

TEST_F(SaveGames, OverwriteAsksFirstAndDeclineKeepsTheOldFiles) {
  Play(*gd_);
  qv::MakeDirectories(dir_.File("Save"));
  host_.picture = "first";
  ASSERT_EQ(SaveGame(*gd_, 1, &host_), SAVE_WRITTEN);
  EXPECT_EQ(fixture::ReadText(dir_.File("Save/VT1.dds")), "first");
  const std::vector<uint8_t> old = SaveBytes(1);
  host_.picture = "second";
  gd_->money = 1;

  EXPECT_EQ(SaveGame(*gd_, 1, &host_), SAVE_ASKED);
  EXPECT_EQ(gd_->choiceKind, 4);
  EXPECT_EQ(gd_->choiceArg, 1);
  EXPECT_EQ(gd_->choicePos[0], 33);
  gd_->choiceAnswer = 2;  // "no"
  EXPECT_EQ(SaveGame(*gd_, 1, &host_), SAVE_DECLINED);
  EXPECT_EQ(gd_->choiceKind, 0);
  EXPECT_EQ(SaveBytes(1), old);
  EXPECT_EQ(fixture::ReadText(dir_.File("Save/VT1.dds")), "first");

  EXPECT_EQ(SaveGame(*gd_, 1, &host_), SAVE_ASKED);
  gd_->choiceAnswer = 1;
  EXPECT_EQ(SaveGame(*gd_, 1, &host_), SAVE_WRITTEN);
  EXPECT_EQ(GetU32(SaveBytes(1), 28), 1u);
  EXPECT_EQ(fixture::ReadText(dir_.File("Save/VT1.dds")), "second");
}

DataFileWriter g_real = nullptr;
bool FailingWriter(std::string_view, const void*, size_t) { return false; }

TEST_F(SaveGames, FailedWriteKeepsOldSaveAndThumbnail) {
  Play(*gd_);
  qv::MakeDirectories(dir_.File("Save"));
  host_.picture = "old thumb";
  ASSERT_EQ(SaveGame(*gd_, 3, &host_), SAVE_WRITTEN);
  const std::vector<uint8_t> old = SaveBytes(3);
  const int32_t count = gd_->saveCount;
  host_.picture = "new thumb";
  gd_->money = 5;
  g_real = SetDataFileWriterForTest(FailingWriter);
  gd_->choiceKind = 4;
  gd_->choiceAnswer = 1;  // the overwrite was confirmed
  EXPECT_EQ(SaveGame(*gd_, 3, &host_), SAVE_FAILED);
  SetDataFileWriterForTest(g_real);
  EXPECT_EQ(SaveBytes(3), old);
  EXPECT_EQ(fixture::ReadText(dir_.File("Save/VT3.dds")), "old thumb");
  EXPECT_EQ(gd_->saveCount, count);
}

// A failed write says why (errno), for the message the player gets; a real failure: the place of
// the Save folder taken by a file.
int g_writerErrno = 0;
bool ErrnoWriter(std::string_view, const void*, size_t) {
  errno = g_writerErrno;
  return false;
}

TEST_F(SaveGames, AFailedSaveSaysWhy) {
  Play(*gd_);
  for (int e : {EROFS, EACCES, ENOSPC, EFBIG}) {
    g_writerErrno = e;
    DataFileWriter real = SetDataFileWriterForTest(ErrnoWriter);
    int error = -1;
    EXPECT_EQ(SaveGame(*gd_, 0, &host_, &error), SAVE_FAILED);
    SetDataFileWriterForTest(real);
    EXPECT_EQ(error, e);
  }
  std::filesystem::remove_all(dir_.File("Save"));
  fixture::WriteText(dir_.File("Save"), "not a folder");
  int error = 0;
  EXPECT_EQ(SaveGame(*gd_, 0, &host_, &error), SAVE_FAILED);
  EXPECT_EQ(error, ENOTDIR);
  EXPECT_EQ(fixture::ReadText(dir_.File("Save")), "not a folder");
  std::remove(dir_.File("Save").c_str());
  EXPECT_EQ(SaveGame(*gd_, 0, &host_, &error), SAVE_WRITTEN);
  EXPECT_EQ(error, 0);
}

// The data folder moved away while the game runs: the save fails (the folder is gone), nothing is
// made where it stood, and the game's counts stay; once the folder is back, saving works.
TEST_F(SaveGames, ASaveIntoADataFolderThatIsGoneFailsAndMakesNoFolder) {
  Play(*gd_);
  const std::string data = dir_.Path() + "/data", moved = dir_.Path() + "/moved";
  std::filesystem::create_directories(data);
  SetRecordText(gd_->dataPath, (data + "/").c_str());
  std::filesystem::rename(data, moved);
  const int32_t count = gd_->saveCount;
  int error = 0;
  EXPECT_EQ(SaveGame(*gd_, 0, &host_, &error), SAVE_FAILED);
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(data)) << "the data folder was made anew";
  EXPECT_FALSE(std::filesystem::exists(moved + "/Save/VT0.sav"));
  EXPECT_EQ(gd_->saveCount, count);
  std::filesystem::rename(moved, data);
  EXPECT_EQ(SaveGame(*gd_, 0, &host_, &error), SAVE_WRITTEN);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(data + "/Save/VT0.sav"));
  EXPECT_EQ(gd_->saveCount, count + 1);
}

// What the save screen shows of a slot: a save only when its file reads whole.
TEST_F(SaveGames, ASlotIsASaveOnlyWhenItsFileReadsWhole) {
  Play(*gd_);
  const std::vector<uint8_t> good = BuildSaveImage(*gd_, host_);
  std::vector<uint8_t> badScene = good;
  badScene[44] = 0x88;  // scene 5000
  badScene[45] = 0x13;
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  const struct {
    const char* name;
    bool write;
    std::vector<uint8_t> bytes;
    SAVE_SLOT_STATE state;
  } cases[] = {
      {"none", false, {}, SLOT_EMPTY},
      {"whole", true, good, SLOT_SAVED},
      {"the header only", true, std::vector<uint8_t>(good.begin(), good.begin() + 48), SLOT_DAMAGED},
      {"one byte short", true, std::vector<uint8_t>(good.begin(), good.end() - 1), SLOT_DAMAGED},
      {"one byte long", true, longer, SLOT_DAMAGED},
      {"a scene outside the table", true, badScene, SLOT_DAMAGED},
      {"empty", true, {}, SLOT_DAMAGED},
  };
  qv::MakeDirectories(dir_.File("Save"));
  for (const auto& c : cases) {
    std::remove(qv::ResolvePath(SavePath(*gd_, 3)).c_str());
    if (c.write) fixture::WriteText(qv::ResolvePath(SavePath(*gd_, 3)), std::string(c.bytes.begin(), c.bytes.end()));
    SAVE_HEADER h{};
    h.money = -1;
    EXPECT_EQ(ReadSaveSlot(*gd_, 3, &h), c.state) << c.name;
    // Nothing of a damaged file is taken for a save.
    EXPECT_EQ(h.money, c.state == SLOT_SAVED ? 12345 : 0) << c.name;
    EXPECT_EQ(h.curScene, c.state == SLOT_SAVED ? 120 : 0) << c.name;
    LOAD_FAULT fault;
    const std::vector<uint8_t> block = RawBlock(*gd_);
    EXPECT_EQ(LoadGame(*gd_, 3, &host_, &fault), c.state == SLOT_SAVED) << c.name;
    EXPECT_EQ(fault.save.kind, c.state == SLOT_EMPTY     ? FILE_FAULT::MISSING
                               : c.state == SLOT_DAMAGED ? FILE_FAULT::DAMAGED
                                                         : FILE_FAULT::NONE)
        << c.name;
    if (c.state != SLOT_SAVED) { EXPECT_EQ(RawBlock(*gd_), block) << c.name; }
  }
}

// In the game a load reads the database again first: a database that does not read stops the
// load before anything changes.
TEST_F(SaveGames, ALoadInTheGameStopsOnADamagedDatabase) {
  Play(*gd_);
  ASSERT_TRUE(WriteDatabase(*gd_, DatabasePath(*gd_).c_str()));
  ASSERT_EQ(SaveGame(*gd_, 2, &host_), SAVE_WRITTEN);
  std::vector<uint8_t> db;
  ASSERT_TRUE(qv::ReadWholeFile(DatabasePath(*gd_), &db));
  fixture::WriteText(DatabasePath(*gd_), std::string(db.begin(), db.end() - 1));
  gd_->playFlag = 1;
  gd_->money = 7;
  const std::vector<uint8_t> block = RawBlock(*gd_);
  LOAD_FAULT fault;
  EXPECT_FALSE(LoadGame(*gd_, 2, &host_, &fault));
  EXPECT_EQ(fault.save.kind, FILE_FAULT::NONE);
  EXPECT_EQ(fault.database.kind, FILE_FAULT::DAMAGED);
  EXPECT_EQ(RawBlock(*gd_), block);
  EXPECT_EQ(host_.enteredScene, -1);
  // With the database whole again, the same save loads.
  fixture::WriteText(DatabasePath(*gd_), std::string(db.begin(), db.end()));
  EXPECT_TRUE(LoadGame(*gd_, 2, &host_, &fault));
  EXPECT_EQ(gd_->money, 12345);
}

TEST_F(SaveGames, SaveCountStopsAtItsLimit) {
  Play(*gd_);
  const struct {
    int32_t before, after;
  } cases[] = {{0, 1},
               {9999998, 9999999},
               {9999999, 9999999},
               {10000000, 9999999},  // a count read from a file may lie above the cap
               {INT32_MAX, 9999999}};
  int slot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    gd_->saveCount = c.before;
    ASSERT_EQ(SaveGame(*gd_, slot, &host_), SAVE_WRITTEN);
    EXPECT_EQ(gd_->saveCount, c.after);
    EXPECT_EQ(ReadSaveHeader(*gd_, slot).saveCount, c.after);
    ++slot;
  }
  // Through a loaded save.
  std::vector<uint8_t> image = BuildSaveImage(*gd_, host_);
  const uint32_t loaded = 12345678;
  std::memcpy(image.data(), &loaded, 4);
  fixture::WriteText(qv::ResolvePath(SavePath(*gd_, 8)), std::string(image.begin(), image.end()));
  ASSERT_TRUE(LoadGame(*gd_, 8, &host_));
  EXPECT_EQ(gd_->saveCount, 12345678);
  ASSERT_EQ(SaveGame(*gd_, 9, &host_), SAVE_WRITTEN);
  EXPECT_EQ(gd_->saveCount, 9999999);
}

TEST_F(SaveGames, ShortFileGivesTheHeaderAsFarAsItGoes) {
  Play(*gd_);
  gd_->saveCount = 0x981234;  // under the cap
  gd_->playTime[0] = 7;
  gd_->playTime[1] = 8;
  gd_->playTime[2] = 9;
  gd_->money = 0x00ABCDEF;
  ASSERT_EQ(SaveGame(*gd_, 1, &host_), SAVE_WRITTEN);
  const std::vector<uint8_t> full = SaveBytes(1);
  ASSERT_GE(full.size(), kSaveHeaderSize);
  const SAVE_HEADER whole = ReadSaveHeader(*gd_, 1);
  EXPECT_EQ(whole.saveCount, 0x981235);
  EXPECT_EQ(whole.curScene, 120);
  struct Case {
    size_t bytes;
    int32_t saveCount, playHours, playSeconds, money;
    uint16_t party2;
    uint8_t level2;
    int32_t curScene;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {2, 0x1235, 0, 0, 0, 0, 0, 0},
      {16, 0x981235, 7, 9, 0, 0, 0, 0},
      {30, 0x981235, 7, 9, 0xCDEF, 0, 0, 0},
      {37, 0x981235, 7, 9, 0xABCDEF, 9, 0, 0},
      {43, 0x981235, 7, 9, 0xABCDEF, 9, 7, 0},
      {47, 0x981235, 7, 9, 0xABCDEF, 9, 7, 120},
      {48, 0x981235, 7, 9, 0xABCDEF, 9, 7, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    fixture::WriteText(qv::ResolvePath(SavePath(*gd_, 2)), std::string(full.begin(), full.begin() + c.bytes));
    const SAVE_HEADER h = ReadSaveHeader(*gd_, 2);
    EXPECT_EQ(h.saveCount, c.saveCount);
    EXPECT_EQ(h.playTime[0], c.playHours);
    EXPECT_EQ(h.playTime[2], c.playSeconds);
    EXPECT_EQ(h.money, c.money);
    EXPECT_EQ(h.partyIds[2], c.party2);
    EXPECT_EQ(h.levels[2], c.level2);
    EXPECT_EQ(h.curScene, c.curScene);
  }
}

}  // namespace

namespace {

using qvtest::EndedProcess;
std::vector<std::string> SaveFolder(const std::string& folder) { return qvtest::FolderEntries(folder); }

// What saves killed half-way left: their temporary files go at the next save of the slot, or at
// the next start for a slot not saved again; a picture that waited for a save that landed is put
// in place. Files of like names that a person put in the data folder or the Save folder stay, and
// so do those of a writer that still runs (another copy of the game, in whatever PID namespace).
TEST_F(SaveGames, TheStartUpTidiesOnlyWhatKilledSavesLeft) {
  Play(*gd_);
  qv::MakeDirectories(dir_.File("Save"));
  host_.picture = "picture";
  ASSERT_EQ(SaveGame(*gd_, 0, &host_), SAVE_WRITTEN);
  ASSERT_EQ(SaveGame(*gd_, 5, &host_), SAVE_WRITTEN);
  const std::string dead = std::to_string(EndedProcess());
  const std::vector<std::string> foreign = {
      "notes.tmp20261216.1",      "Save/攻略.tmp424242.7",   "Save/VT1.dds.for123",
      "Save/VT0.sav.tmp" + dead + ".1",  // the names earlier versions gave their temporary files
      "Veltrane.sys.tmp" + dead + ".2",  "Save/temp.dds",         "Save/VT5.dds.for1",
  };
  for (const std::string& name : foreign) fixture::WriteText(dir_.File(name), "a person's");
  // A copy of the game that still runs, saving into slot 1.
  qvtest::LockHolder live(dir_.File("Save/VT1.sav.vtrpg-tmp-1111111111111111"));
  qvtest::LockHolder livePicture(dir_.File("Save/VT1.dds.vtrpg-for-4242"));
  ASSERT_TRUE(live.Holding() && livePicture.Holding());
  // Copies that were killed: half-written files, and a picture whose save landed.
  for (const char* name : {"Save/VT0.sav", "Save/VT0.dds", "Save/VT5.sav", "Save/VT5.dds", "Veltrane.dat"}) {
    fixture::WriteText(dir_.File(std::string(name) + ".vtrpg-tmp-0123456789abcdef"), "half");
  }
  struct stat st;
  ASSERT_EQ(::stat(dir_.File("Save/VT5.sav").c_str(), &st), 0);
  fixture::WriteText(dir_.File("Save/VT5.dds.vtrpg-for-" + std::to_string(st.st_ino)), "the new save's picture");
  fixture::WriteText(dir_.File("Save/VT0.dds.vtrpg-for-1"), "a picture of a save that never landed");

  std::vector<std::string> kept;
  for (const std::string& name : foreign) kept.push_back(name);
  kept.insert(kept.end(), {"Save/VT1.sav.vtrpg-tmp-1111111111111111", "Save/VT1.dds.vtrpg-for-4242"});
  auto left = [&] {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path())) {
      if (e.is_regular_file()) all.push_back(std::filesystem::relative(e.path(), dir_.Path()).string());
    }
    std::sort(all.begin(), all.end());
    return all;
  };
  const std::vector<std::string> before = left();

  gd_->choiceKind = 4;
  gd_->choiceAnswer = 1;
  ASSERT_EQ(SaveGame(*gd_, 0, &host_), SAVE_WRITTEN);
  std::vector<std::string> expected = before;
  for (const char* gone : {"Save/VT0.sav.vtrpg-tmp-0123456789abcdef", "Save/VT0.dds.vtrpg-tmp-0123456789abcdef",
                           "Save/VT0.dds.vtrpg-for-1"}) {
    expected.erase(std::find(expected.begin(), expected.end(), gone));
  }
  EXPECT_EQ(left(), expected);

  TidyDataFolder(*gd_);
  for (const char* gone : {"Save/VT5.sav.vtrpg-tmp-0123456789abcdef", "Save/VT5.dds.vtrpg-tmp-0123456789abcdef",
                           "Veltrane.dat.vtrpg-tmp-0123456789abcdef"}) {
    expected.erase(std::find(expected.begin(), expected.end(), gone));
  }
  expected.erase(std::find(expected.begin(), expected.end(), "Save/VT5.dds.vtrpg-for-" + std::to_string(st.st_ino)));
  EXPECT_EQ(left(), expected);
  EXPECT_EQ(fixture::ReadText(dir_.File("Save/VT5.dds")), "the new save's picture");
  for (const std::string& name : foreign) EXPECT_EQ(fixture::ReadText(dir_.File(name)), "a person's") << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir_.File(name))) << name;

  // The other copy was killed: what it left goes at the next start.
  live.Kill();
  livePicture.Kill();
  TidyDataFolder(*gd_);
  for (const char* gone : {"Save/VT1.sav.vtrpg-tmp-1111111111111111", "Save/VT1.dds.vtrpg-for-4242"}) {
    expected.erase(std::find(expected.begin(), expected.end(), gone));
  }
  EXPECT_EQ(left(), expected);
}

// A save always lands with a picture of its own: without one from the game (a capture that
// failed), a plain picture, never the picture an earlier save left in the slot.
TEST_F(SaveGames, ASaveWithoutAPictureKeepsNoOtherSavesPicture) {
  Play(*gd_);
  host_.picture = "the first save's picture";
  ASSERT_EQ(SaveGame(*gd_, 2, &host_), SAVE_WRITTEN);
  host_.picture.clear();
  gd_->choiceKind = 4;
  gd_->choiceAnswer = 1;
  ASSERT_EQ(SaveGame(*gd_, 2, &host_), SAVE_WRITTEN);
  std::vector<uint8_t> picture;
  ASSERT_TRUE(qv::ReadWholeFile(SaveThumbnailPath(*gd_, 2), &picture));
  EXPECT_EQ(picture, BlankSavePicture());
  // A 128 x 128 picture that the texture reader takes.
  ASSERT_GE(picture.size(), 128u);
  EXPECT_EQ(std::string(picture.begin(), picture.begin() + 4), "DDS ");
  EXPECT_EQ(GetU32(picture, 12), 128u);
  EXPECT_EQ(GetU32(picture, 16), 128u);
  EXPECT_EQ(picture.size(), 128u + 128u * 128u * 4u);
}

// Two copies of the game (two processes) save into one slot 20 times, each time within 50 ms of
// each other, each with the picture it took: each time both saves are reported written, the slot
// holds one copy's save with that copy's picture, and nothing else is left.
TEST_F(SaveGames, TwoCopiesSavingOneSlotNeverPairASaveWithTheOthersPicture) {
  Play(*gd_);
  qv::MakeDirectories(dir_.File("Save"));
  fixture::WriteText(dir_.File("Save/攻略.tmp424242.7"), "a person's");
  const bool ran = qvtest::RunTwoProcessesInRounds(
      20,
      [&](int copy, int round) -> char {
        // The menu opens: this copy's picture, marked with the money it saves.
        gd_->money = 1000 * (copy + 1) + round;
        host_.picture = "money " + std::to_string(gd_->money) + std::string(30000, 'p');
        // Within 50 ms of the other copy.
        ::usleep(static_cast<useconds_t>((7919 * (round + 1) * (copy + 3)) % 50000));
        gd_->choiceKind = 4;
        gd_->choiceAnswer = 1;
        return static_cast<char>(SaveGame(*gd_, 1, &host_));
      },
      [&](int round, const char results[2]) {
        EXPECT_EQ(results[0], SAVE_WRITTEN) << "round " << round;
        EXPECT_EQ(results[1], SAVE_WRITTEN) << "round " << round;
        const std::vector<uint8_t> save = SaveBytes(1);
        ASSERT_GE(save.size(), 48u) << "round " << round;
        const uint32_t money = GetU32(save, 28);
        EXPECT_TRUE(money == 1000u + round || money == 2000u + round) << "round " << round << ": money " << money;
        const std::string picture = fixture::ReadText(dir_.File("Save/VT1.dds"));
        EXPECT_EQ(picture.substr(0, picture.find('p')), "money " + std::to_string(money))
            << "round " << round << ": the slot's picture is not its save's";
        EXPECT_EQ(SaveFolder(dir_.File("Save")), (std::vector<std::string>{"VT1.dds", "VT1.sav", "攻略.tmp424242.7"}))
            << "round " << round;
      });
  EXPECT_TRUE(ran);
}

}  // namespace

namespace {

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A slot shows what a load of it gives: the money of the state section (a load reads it after the
// header's), and each slot's level from the party record that stands for it (a load skips the
// header's levels). A hand-made header that says otherwise does not change what is shown.
TEST_F(SaveGames, TheSlotShowsWhatALoadGives) {
  Play(*gd_);
  ASSERT_EQ(SaveGame(*gd_, 6, &host_), SAVE_WRITTEN);
  std::vector<uint8_t> bytes = SaveBytes(6);
  PutU32(bytes, 28, 2147483647u);  // the header's money
  PutU32(bytes, 664, 4321u);       // the state's money, after the last five party ids and 2 bytes
  bytes[40] = 99;                  // the header's level of slot 0
  bytes[42] = 1;                   // and of slot 2
  fixture::WriteText(dir_.File("Save/VT6.sav"), std::string(bytes.begin(), bytes.end()));
  SAVE_HEADER shown{};
  ASSERT_EQ(ReadSaveSlot(*gd_, 6, &shown), SLOT_SAVED);
  ASSERT_TRUE(LoadGame(*gd_, 6, &host_));
  EXPECT_EQ(shown.money, gd_->money);
  EXPECT_EQ(shown.money, 4321);
  for (uint32_t k = 0; k < 4; ++k) {
    const int level = gd_->partyIds[k] ? gd_->party[PartyFormIndex(*gd_, k)].level : 0;
    EXPECT_EQ(shown.levels[k], level) << "slot " << k;
  }
  EXPECT_EQ(shown.levels[0], 40) << "slot 0 stands for its second form's record";
  EXPECT_EQ(shown.levels[2], 7);
  EXPECT_EQ(shown.saveCount, gd_->saveCount);
  EXPECT_EQ(shown.curScene, gd_->curScene());
}

}  // namespace
