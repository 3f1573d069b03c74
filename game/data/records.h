// The program's record types: scenes with their event BOXes, commands and dialogue strings,
// characters, magic, items, level-up tables, shops, battle scenes and their teams, main events,
// history entries, message hints, the scene NPC list and the two sound channels.
//
// Records are plain data in fixed-capacity tables. Text and list buffers that a record owns are
// kept inline, with the same sizes. No file stores a record as raw memory: the data files write
// and read each field on its own (see db_files.h), so the layout in memory is free.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "d3d8/d3d8types.h"
#include "win32/types.h"

typedef D3DVECTOR VEC3;

// Table capacities.
constexpr int kSceneCount = 300;
constexpr int kBoxesPerScene = 200;
constexpr int kCommandsPerBox = 50;
constexpr int kTalksPerScene = 1000;
constexpr int kCharacterCount = 300;
constexpr int kMagicCount = 220;
constexpr int kLevelUpCount = 20;
constexpr int kItemCount = 200;
constexpr int kShopCount = 30;
constexpr int kBattleCount = 30;
constexpr int kTeamsPerBattle = 10;
constexpr int kMainEventCount = 300;
constexpr int kHistoryCount = 200;
constexpr int kHintCount = 300;
constexpr int kSceneNpcCount = 200;
constexpr int kPartyRecords = 9;
constexpr int kPartySlots = 4;
constexpr int kInventorySlots = 100;
constexpr int kMagicListSize = 30;
constexpr int kLevels = 100;
constexpr int kShopStock = 30;
constexpr int kModelIds = 300;  // entries of npcSlotOfModel

// BOX types.
enum BOX_TYPE : uint8_t {
  BOX_EMPTY = 0,
  BOX_CHARACTER = 1,
  BOX_EXIT = 2,
  BOX_CHEST = 3,
  BOX_STORY = 4,
  BOX_SOUND = 5,
  BOX_BATTLE = 6,
  BOX_CAMERA = 7,
  BOX_DELETED = 8,
};

// One event command. The parameter block is owned by the command and is exactly
// CommandBlockSize(code) bytes long (null for codes without one); see command_blocks.h for the
// functions that set, copy and clear it. Plain data: the per-scene command storage is one zeroed
// allocation.
struct EVENT_CMD {
  char text[32];
  uint8_t a;
  uint8_t b;
  uint8_t code;
  uint8_t* block;
};

struct TALK_DATA {
  char title[32];
  char text[120];
  char note[57];
  uint8_t speaker;
  uint8_t talkByte;
  uint8_t pose;
};

struct EVENT_BOX {
  char name[32];
  uint8_t boxType;
  uint16_t target;
  uint16_t targetArg;
  VEC3 centre;
  VEC3 size;
  uint8_t editAxis;
  float facing;
  uint8_t colour[3];
  uint8_t battleSet;
  float triggerDistance;
  uint8_t clickable;
  uint16_t clickValue;
  uint8_t walkTrigger;
  uint16_t walkValue;
  uint8_t boxSwitchC;
  uint16_t boxValueC;
  uint8_t boxSwitchD;
  uint16_t boxValueD;
  // Path points (character BOX) or eye/look-at pairs (camera BOX). Owned by the BOX, set with
  // SetBoxPointStorage(); read through BoxPoint(), which checks the index against the storage.
  VEC3* points;
  uint16_t pointStorage;  // number of VEC3 allocated in points
  VEC3 pathOrigin;
  uint8_t pointCount;
  uint8_t curPoint;
  uint8_t pathProgress;
  uint8_t pathSpeed;
  uint8_t pathMode;
  uint8_t pathDirection;
  uint8_t idleOff;
  float arrivalAngles[3];
  float arrivalZoom;
  uint16_t boxLinks[3];
  uint16_t mainEvent;
  uint8_t requiredState;
  uint8_t conditions[3];
  uint8_t runMode;
  uint8_t chestEvent;
  uint16_t npcKey;
  float loadTime;
  uint8_t curCommand;
  uint8_t commandCount;
  EVENT_CMD* commands;  // always kCommandsPerBox entries, owned by the scene's command storage
  int8_t talking;
  uint16_t textPos;
  uint16_t textLength;
  uint8_t scriptMoving;
};

struct SCENE_DATA {
  char name[32];
  float scenePoint[3];
  uint8_t sceneType;
  uint8_t music;
  uint8_t cameraView;
  uint8_t sceneSpeed;
  float viewDistance;
  uint8_t sceneSwitchA;
  uint8_t sceneSwitchB;
  uint8_t npcShadowLight;
  uint8_t npcModelCount;
  uint8_t maxCharacters;
  uint8_t npcSlotOfModel[kModelIds];
  uint8_t scenePeople;
  uint8_t sceneSpare[4];
  uint8_t sceneSwitchC;
  uint32_t fogColour;
  float fogStart;
  float fogEnd;
  float entryAngles[3];
  VEC3 entryLookAt;
  float entryZoom;
  float sceneExtra[3];
  TALK_DATA* talks;  // kTalksPerScene
  uint16_t talkCount;
  EVENT_BOX* boxes;  // kBoxesPerScene
  uint16_t boxCount;
  uint16_t sceneWord;
  EVENT_CMD* commandStorage;  // kBoxesPerScene * kCommandsPerBox, the BOXes' command arrays
};

struct CHAR_DATA {
  char name[32];
  uint8_t growth;
  uint8_t attribute;
  uint8_t traits[8];
  uint32_t charWord;
  uint8_t form;
  uint8_t charByteA;
  uint8_t charByteB;
  int32_t dropMoney;
  uint8_t charBytes[3];
  uint8_t level;
  int32_t hp, maxHp;
  int32_t mp, maxMp;
  int32_t statC, maxStatC;
  int32_t strength, maxStrength;
  int32_t statE, maxStatE;
  int32_t speed, maxSpeed;
  int32_t statG, maxStatG;
  int32_t rage, maxRage;
  int32_t exp;
  int32_t nextExp;
  int32_t attack, maxAttack;
  int32_t defence, maxDefence;
  int32_t statJ, maxStatJ;
  uint16_t weapon;
  uint16_t accessories[4];
  uint16_t armour;
  uint16_t magicList[kMagicListSize];
  uint16_t charLinks[4];
  uint8_t charSwitches[3];
  uint8_t rates[14];
};

struct MAGIC_DATA {
  char name[32];
  uint8_t magicChoiceA;
  uint16_t cost;
  uint8_t targets;
  uint8_t magicRate;
  uint8_t magicNumber;
  uint8_t cast;
  char description[60];
  char description2[60];
  uint8_t magicSwitches[4];
  uint8_t delivery;
  uint8_t kind;
  uint8_t usage;
  int32_t effects[20];
  uint8_t magicBlock[40];
};

struct ITEM_DATA {
  char name[32];
  uint8_t category;
  uint8_t equipSlot;
  uint8_t targets;
  uint16_t price;
  uint8_t usage;
  uint16_t itemNumber;
  char description[60];
  uint8_t itemSwitches[5];
  int32_t values[30];
};

struct LEVEL_DATA {
  char name[32];
  uint32_t expTable[kLevels];
  uint8_t gains[6][kLevels];
  uint8_t magicAt[kLevels];
  uint8_t levelBlock[4];
  uint8_t levelByte;
};

struct SHOP_DATA {
  char name[32];
  uint16_t shopWord;
  uint8_t sellRate;
  uint16_t stock[kShopStock];
};

struct TEAM_DATA {
  char name[32];
  uint16_t members[6];
  uint16_t teamNumber;
  uint8_t teamChoiceA;
  uint16_t teamChoiceB;
  uint8_t teamRate;
};

struct BATTLE_DATA {
  char name[32];
  uint8_t curTeam;
  TEAM_DATA teams[kTeamsPerBattle];
  uint8_t teamChoice[kTeamsPerBattle];
  uint8_t intro[kTeamsPerBattle];
};

struct MAIN_EVENT {
  char name[32];
  uint8_t state;
  uint8_t subStates[3];
  uint8_t eventNumber;
  uint8_t hintFlag;
  char hintText[120];
};

struct HISTORY_DATA {
  char title[32];
  uint16_t historyNumber;
  uint8_t open;
  char text[200];
};

struct HINT_DATA {
  char text[60];
  uint8_t flag;
};

struct SCENE_NPC {
  int32_t npcIndex;
  int32_t slot;
  VEC3 position;
  float headings[3];
  float turnProgress;
  uint8_t switchDelay;
  uint8_t action;
  uint8_t requestedAction;
  uint8_t playingAction;
  uint8_t inShade;
};

struct MUSIC_CHANNEL {
  uint8_t kind;
  uint8_t repeat;
  uint8_t state;
  uint32_t delay;
  uint32_t nextStart;
  char file[1024];
};

// Writes a text into a fixed record buffer: at most n - 1 bytes without splitting a BIG5
// character, then the terminator.
void SetRecordText(char* dst, size_t n, const char* src);
template <size_t N>
inline void SetRecordText(char (&dst)[N], const char* src) { SetRecordText(dst, N, src); }
// The text of a fixed record buffer, up to its terminator or the end of the buffer: texts read
// from the data files are kept as stored, and one that fills its buffer has no terminator.
inline std::string_view RecordText(const char* buf, size_t n) { return std::string_view(buf, strnlen(buf, n)); }
template <size_t N>
inline std::string_view RecordText(const char (&buf)[N]) { return RecordText(buf, N); }

// Bounds-checked access to a BOX's points: null when i lies outside the allocated storage.
VEC3* BoxPoint(EVENT_BOX& box, int i);
const VEC3* BoxPoint(const EVENT_BOX& box, int i);
// Replaces the BOX's point storage with `count` zeroed vectors (count 0 frees it). False, with the
// old storage kept, for a count outside 0..65535.
bool SetBoxPointStorage(EVENT_BOX& box, int count);
// Number of point vectors the BOX's pointCount stands for (twice the count for a camera BOX).
inline int BoxPointVectors(const EVENT_BOX& box) {
  return box.boxType == BOX_CAMERA ? box.pointCount * 2 : box.pointCount;
}
