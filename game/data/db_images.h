// Byte images of the records in the data files, written and read one field at a time through the
// little-endian writer and the bounds-checked reader. The sizes are fixed by the file formats.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data/records.h"
#include "win32/le_io.h"

constexpr size_t kHistoryImage = 32 + 2 + 1 + 200;
constexpr size_t kMainEventImage = 32 + 1 + 3 + 1 + 1 + 120;
constexpr size_t kCharImage = 32 + 1 + 1 + 8 + 2 + 1 + 1 + 1 + 4 + 3 + 1 + 24 * 4 + 2 + 8 + 2 +
                              60 + 8 + 3 + 14;
constexpr size_t kMagicImage = 32 + 1 + 2 + 1 + 1 + 1 + 1 + 60 + 60 + 4 + 1 + 1 + 1 + 80 + 40;
constexpr size_t kLevelImage = 32 + 400 + 6 * 100 + 100 + 4 + 1;
constexpr size_t kTeamImage = 32 + 12 + 2 + 1 + 1 + 2 + 1 + 1;
constexpr size_t kBattleImage = 32 + 1 + 10 * kTeamImage + 10 + 10;
constexpr size_t kItemImage = 32 + 1 + 1 + 1 + 2 + 1 + 2 + 60 + 5 + 120;
constexpr size_t kShopImage = 32 + 2 + 1 + 60;
constexpr size_t kTalkImage = 32 + 120 + 57 + 1 + 1 + 1;
constexpr size_t kSceneImage = 119;
constexpr size_t kBoxImage = 143;
constexpr size_t kCommandHead = 35;
constexpr size_t kPointImage = 12;

static_assert(kHistoryImage == 235);
static_assert(kMainEventImage == 158);
static_assert(kCharImage == 248);
static_assert(kMagicImage == 286);
static_assert(kLevelImage == 1137);
static_assert(kTeamImage == 52);
static_assert(kBattleImage == 573);
static_assert(kItemImage == 225);
static_assert(kShopImage == 95);
static_assert(kTalkImage == 212);

// Table section of the database: offsets of the tables and its size.
constexpr size_t kHistoryOffset = 0;
constexpr size_t kMainEventOffset = kHistoryOffset + kHistoryCount * kHistoryImage;
constexpr size_t kCharOffset = kMainEventOffset + kMainEventCount * kMainEventImage;
constexpr size_t kMagicOffset = kCharOffset + kCharacterCount * kCharImage;
constexpr size_t kLevelOffset = kMagicOffset + kMagicCount * kMagicImage;
constexpr size_t kBattleOffset = kLevelOffset + kLevelUpCount * kLevelImage;
constexpr size_t kItemOffset = kBattleOffset + kBattleCount * kBattleImage;
constexpr size_t kShopOffset = kItemOffset + kItemCount * kItemImage;
constexpr size_t kTableSection = kShopOffset + kShopCount * kShopImage;
static_assert(kMainEventOffset == 47000);
static_assert(kCharOffset == 94400);
static_assert(kMagicOffset == 168800);
static_assert(kLevelOffset == 231720);
static_assert(kBattleOffset == 254460);
static_assert(kItemOffset == 271650);
static_assert(kShopOffset == 316650);
static_assert(kTableSection == 319500);

// The set files are slices of the table section.
constexpr size_t kStorySetSize = kCharOffset;                  // histories and main events
constexpr size_t kAttribSetSize = kTableSection - kCharOffset;  // characters .. shops
static_assert(kStorySetSize == 94400);
static_assert(kAttribSetSize == 225100);

constexpr size_t kOptionFileSize = 10;

void WriteHistory(qv::LeWriter& w, const HISTORY_DATA& r);
void WriteMainEvent(qv::LeWriter& w, const MAIN_EVENT& r);
void WriteChar(qv::LeWriter& w, const CHAR_DATA& r);
void WriteMagic(qv::LeWriter& w, const MAGIC_DATA& r);
void WriteLevel(qv::LeWriter& w, const LEVEL_DATA& r);
void WriteBattle(qv::LeWriter& w, const BATTLE_DATA& r);
void WriteItem(qv::LeWriter& w, const ITEM_DATA& r);
void WriteShop(qv::LeWriter& w, const SHOP_DATA& r);
void WriteTalk(qv::LeWriter& w, const TALK_DATA& r);
void WriteSceneImage(qv::LeWriter& w, const SCENE_DATA& s);
void WriteBoxImage(qv::LeWriter& w, const EVENT_BOX& b);
// One command: its 35-byte head and its block (zeros for a block that is missing).
void WriteCommandImage(qv::LeWriter& w, const EVENT_CMD& cmd);
// The counts a scene's and a BOX's heads are stored with: bounded by the tables they count, none
// where the table is missing.
int StoredBoxCount(const SCENE_DATA& s);
int StoredTalkCount(const SCENE_DATA& s);
int StoredCommandCount(const EVENT_BOX& b);
// A scene's and a BOX's heads as the database stores them (with the counts above).
void WriteStoredSceneHead(qv::LeWriter& w, const SCENE_DATA& s);
void WriteStoredBoxHead(qv::LeWriter& w, const EVENT_BOX& b);
// A BOX's stored points, x y z each (zeros for one the BOX does not hold).
void WriteBoxPoints(qv::LeWriter& w, const EVENT_BOX& b);

// Readers fill the stored fields of a record and leave the others as they are. They return false
// when the reader ran out of bytes (the record may then be partly filled: read into a copy).
bool ReadHistory(qv::LeReader& r, HISTORY_DATA& d);
bool ReadMainEvent(qv::LeReader& r, MAIN_EVENT& d);
bool ReadChar(qv::LeReader& r, CHAR_DATA& d);
bool ReadMagic(qv::LeReader& r, MAGIC_DATA& d);
bool ReadLevel(qv::LeReader& r, LEVEL_DATA& d);
bool ReadBattle(qv::LeReader& r, BATTLE_DATA& d);
bool ReadItem(qv::LeReader& r, ITEM_DATA& d);
bool ReadShop(qv::LeReader& r, SHOP_DATA& d);
bool ReadTalk(qv::LeReader& r, TALK_DATA& d);
bool ReadSceneImage(qv::LeReader& r, SCENE_DATA& s);
bool ReadBoxImage(qv::LeReader& r, EVENT_BOX& b);
