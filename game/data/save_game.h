// Save games "%sSave\VT%d.sav" with their thumbnails "%sSave\VT%d.dds".
//
// A save is read whole and checked (exact size, scene, selections, party and item indexes) before
// the database is read again or anything else changes. A save and its thumbnail are written to
// temporary files and put in place together (WriteDataFilePair); the picture is the one the
// game took when its menu opened (GameFileHost::SavePicture), private to each running copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/db_files.h"
#include "data/file_host.h"
#include "data/game_data.h"

constexpr size_t kSaveHeaderSize = 48;
constexpr size_t kSaveStateEnd = 916;
constexpr size_t kSavePartyOffset = 916;
constexpr size_t kSaveStoryOffset = 3148;
constexpr size_t kSaveActorOffset = 4948;
constexpr size_t kSaveActorSize = 48;
constexpr size_t kSaveChestSize = kSceneCount * kBoxesPerScene * 2;
constexpr size_t kSaveBaseSize = kSaveActorOffset + kSaveChestSize;
static_assert(kSaveBaseSize == 124948);

// The 48 header bytes, as the save and load screens show them.
struct SAVE_HEADER {
  int32_t saveCount;
  int32_t playTime[3];
  int32_t saveTime[3];
  int32_t money;
  uint16_t partyIds[4];
  uint8_t levels[4];
  int32_t curScene;
};

std::string SavePath(const GAME_DATA& gd, int slot);
std::string SaveThumbnailPath(const GAME_DATA& gd, int slot);
// The picture a save keeps when the game gives none: 128 x 128 black, as a DDS file.
std::vector<uint8_t> BlankSavePicture();

// The header of a slot; all zero when the file is missing, unreadable or shorter than a header.
SAVE_HEADER ReadSaveHeader(const GAME_DATA& gd, int slot);

enum SAVE_RESULT {
  SAVE_WRITTEN,   // the save and its picture both stand in the slot, as written together
  SAVE_ASKED,     // the slot is used: the overwrite question was opened (choice kind 4)
  SAVE_DECLINED,  // the question was answered with anything but 1: nothing written
  SAVE_FAILED,    // the file could not be written: the old save and thumbnail are as they were
};
// `writeError`, when given, receives errno of a failed write (0 otherwise).
SAVE_RESULT SaveGame(GAME_DATA& gd, int slot, GameFileHost* host = nullptr, int* writeError = nullptr);

// Why a load did not happen: the save file (MISSING, or DAMAGED: it does not read whole), or the
// database that a load in the game reads again first.
struct LOAD_FAULT {
  FILE_FAULT save;
  FILE_FAULT database;
};
// Loads a slot. False, with nothing changed, when the file is missing or fails its checks, or
// when the database the game reads again first cannot be read.
bool LoadGame(GAME_DATA& gd, int slot, GameFileHost* host = nullptr, LOAD_FAULT* fault = nullptr);

// What a slot holds: nothing (its save file is not there), a save that reads whole (its header in
// *header), or a damaged one (a file that is there and fails the load's checks; *header zero).
enum SAVE_SLOT_STATE { SLOT_EMPTY, SLOT_SAVED, SLOT_DAMAGED };
SAVE_SLOT_STATE ReadSaveSlot(const GAME_DATA& gd, int slot, SAVE_HEADER* header);

// Start-up: what saves killed half-way left in the Save folder is tidied: temporary files whose
// writer has ended (their lock is free) go, and a picture that waited for its save is put in place
// when that save landed (removed when it did not). Other files stay.
void TidySaveFolder(const GAME_DATA& gd);
// Start-up: the same for the data folder (the database's and the options' temporary files), then
// the Save folder.
void TidyDataFolder(const GAME_DATA& gd);
constexpr int kSaveSlotCount = 99;

// The image layer (tests, fuzz targets).
std::vector<uint8_t> BuildSaveImage(const GAME_DATA& gd, GameFileHost& host);
// Checks a save image whole; true when LoadSaveImage would accept it.
bool ValidateSaveImage(const GAME_DATA& gd, const uint8_t* data, size_t size, std::string* error);
// Validates, then applies the image as a load does (the database is read again first when
// playing). False with nothing changed when the image fails its checks or the database cannot be
// read (then *databaseFault says why).
bool LoadSaveImage(GAME_DATA& gd, const uint8_t* data, size_t size, GameFileHost& host,
                   std::string* error, FILE_FAULT* databaseFault = nullptr);
// Carries the milliseconds since playTick into playTime (hours, minutes, seconds).
void UpdatePlayTime(GAME_DATA& gd, uint32_t now);
