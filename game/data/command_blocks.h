// Event command codes and their parameter blocks.
//
// A command's block is kept as raw bytes of exactly the code's size, so reserved bytes survive a
// copy and a database round trip; fields are read and written through the little-endian
// accessors below, which check every offset against the block. One size table serves the
// database reader and writer, the interpreter and the editor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "data/records.h"

enum CMD_CODE : uint8_t {
  CMD_END = 0,
  CMD_WAIT_CLICK = 1,
  CMD_SET_MAIN_EVENT = 2,
  CMD_REMOVE_COMMANDS = 3,
  CMD_TALK = 4,
  CMD_SWITCH_TALK = 5,
  CMD_PLAY_MEDIA = 6,
  CMD_WAIT_TIME = 7,
  CMD_CHANGE_SCENE = 8,
  CMD_ITEM = 9,
  CMD_MONEY = 10,
  CMD_SCREEN_EFFECT = 11,
  CMD_PARTY = 12,
  CMD_ATTRIBUTE = 13,
  CMD_MUSIC = 14,
  CMD_SHOP = 15,
  CMD_BATTLE = 16,
  CMD_PASSAGE = 17,
  CMD_CINEMATIC = 18,
  CMD_MOVE = 19,
  CMD_HIDE_HERO = 20,
  CMD_FULLSCREEN_TEXT = 21,
  CMD_CHOICE = 22,
  CMD_STAGED_TALK = 23,
  CMD_BATTLE_BRANCH = 24,
  CMD_CHAIN_EVENT = 25,
  CMD_ACTOR_ACTION = 26,
  CMD_CAMERA_PATH = 27,
  CMD_ACTOR_VANISH = 28,
  CMD_HERO_ANIMATION = 29,
  CMD_SHOW_HERO = 30,
  CMD_STAGED_EVENT = 31,
  CMD_ACTOR_TURN = 32,
  CMD_PICTURE = 33,
  CMD_BLANK = 34,
  CMD_RESTORE_ALL = 35,
  CMD_STORY_HINT = 36,
  CMD_HISTORY_HINT = 37,
  CMD_INN = 38,
  CMD_HERO_FORM = 40,
  CMD_CONTROL = 41,
  CMD_CAMERA_SHAKE = 42,
  CMD_CLEAR_ACTORS = 43,
  CMD_QUIT_TO_TITLE = 98,
  CMD_SKIP = 99,
};

// Block size of a code in bytes, 0 when the code has no block (every code the table does not
// list, 44..255 included).
int CommandBlockSize(int code);
constexpr int kMaxCommandBlock = 94;

// Offsets inside the blocks.
namespace cmdblk {
// CMD_SET_MAIN_EVENT
constexpr int kMainEvent = 0, kMainEventState = 2, kMainEventSub0 = 3;
// CMD_REMOVE_COMMANDS
constexpr int kRemoveFirst = 0, kRemoveCount = 2;
// CMD_TALK
constexpr int kTalk = 0;
// CMD_SWITCH_TALK
constexpr int kSwitchBox = 0, kSwitchBox2 = 2, kSwitchTalk = 4, kSwitchAction = 6;
// CMD_PLAY_MEDIA
constexpr int kMediaFile = 0, kMediaFileLen = 32, kMediaRepeat = 32, kMediaDelay = 36,
              kMediaKind = 40;
// CMD_WAIT_TIME
constexpr int kWaitMs = 0;
// CMD_CHANGE_SCENE
constexpr int kChangeScene = 0, kChangeBox = 2;
// CMD_ITEM
constexpr int kItemAdd = 0, kItemRemove = 1;
// CMD_MONEY
constexpr int kMoney = 0;
// CMD_SCREEN_EFFECT
constexpr int kEffectKind = 0, kEffectBlue = 4, kEffectGreen = 5, kEffectRed = 6,
              kEffectTintAlpha = 7, kEffectAlpha = 8;
// CMD_PARTY
constexpr int kPartyFill = 0, kPartyEmpty = 2;
// CMD_ATTRIBUTE
constexpr int kAttribSlot = 0, kAttribValue = 1, kAttribAmount = 2;
// CMD_MUSIC, CMD_SHOP, CMD_PASSAGE, CMD_HIDE_HERO, CMD_SHOW_HERO: one byte at 0
// CMD_BATTLE
constexpr int kBattleScene = 0, kBattleTeam = 1;
// CMD_CINEMATIC
constexpr int kCinematicOn = 0, kCinematicWork = 1;
// CMD_MOVE
constexpr int kMoveBox = 0, kMovePoints = 4, kMovePointMax = 5, kMoveCurPoint = 64,
              kMoveCount = 65, kMoveFacing = 68, kMoveProgress = 72, kMoveWait = 73;
// CMD_FULLSCREEN_TEXT
constexpr int kFullText = 0, kFullTextLen = 40;
// CMD_CHOICE
constexpr int kChoiceTalk = 0, kChoiceText = 2, kChoiceTextLen = 21, kChoiceBox = 86;
// CMD_STAGED_TALK, CMD_STAGED_EVENT: u16 at 0, 2, 4
// CMD_BATTLE_BRANCH
constexpr int kBranchWon = 0, kBranchOther = 2;
// CMD_CHAIN_EVENT
constexpr int kChainBox = 0;
// CMD_ACTOR_ACTION
constexpr int kActorBox = 0, kActorAction = 2, kActorFacing = 4;
// CMD_CAMERA_PATH
constexpr int kCameraRail = 0, kCameraWait = 1;
// CMD_ACTOR_VANISH
constexpr int kVanishBox = 0;
// CMD_HERO_ANIMATION
constexpr int kAnimSlot = 0, kAnimFile = 1, kAnimFileLen = 31, kAnimLoop = 32;
// CMD_ACTOR_TURN
constexpr int kTurnBox = 0, kTurnMode = 2, kTurnAngle = 4;
// CMD_PICTURE
constexpr int kPictureName = 0, kPictureNameLen = 32, kPictureWait = 32;
// CMD_STORY_HINT, CMD_HISTORY_HINT
constexpr int kHintIndex = 0, kHintValue = 2;
// CMD_INN
constexpr int kInnPrice = 0;
// CMD_CLEAR_ACTORS
constexpr int kClearScene = 0;
}  // namespace cmdblk

// The wait table of CMD_CAMERA_PATH and CMD_PICTURE (milliseconds by index).
constexpr int kWaitTableSize = 11;
extern const uint32_t kWaitTable[kWaitTableSize];
// False (and *ms untouched) when the index lies outside the table.
bool WaitTableMs(int index, uint32_t* ms);

// Sets the command's code and gives it a zeroed block of the code's size (freeing the old one).
// Text, a and b are kept.
void SetCommandCode(EVENT_CMD& cmd, uint8_t code);
// Frees the block and clears a, b, code and the block pointer. The text is kept.
void ClearCommand(EVENT_CMD& cmd);
// Copies text, a, b, code and the block bytes; dst keeps no memory of its own old block.
void CopyCommand(EVENT_CMD& dst, const EVENT_CMD& src);
// Takes the block bytes as given (exactly CommandBlockSize(code) bytes) after setting the code.
void SetCommandWithBlock(EVENT_CMD& cmd, uint8_t code, const uint8_t* blockBytes);

// Little-endian field access. Reads outside the block give 0; writes outside it do nothing and
// return false.
uint8_t CmdU8(const EVENT_CMD& cmd, int off);
uint16_t CmdU16(const EVENT_CMD& cmd, int off);
uint32_t CmdU32(const EVENT_CMD& cmd, int off);
int32_t CmdI32(const EVENT_CMD& cmd, int off);
float CmdF32(const EVENT_CMD& cmd, int off);
VEC3 CmdVec3(const EVENT_CMD& cmd, int off);
bool SetCmdU8(EVENT_CMD& cmd, int off, uint8_t v);
bool SetCmdU16(EVENT_CMD& cmd, int off, uint16_t v);
bool SetCmdU32(EVENT_CMD& cmd, int off, uint32_t v);
bool SetCmdI32(EVENT_CMD& cmd, int off, int32_t v);
bool SetCmdF32(EVENT_CMD& cmd, int off, float v);
bool SetCmdVec3(EVENT_CMD& cmd, int off, const VEC3& v);
// A text field of the block: its bytes up to the first NUL or the end of the field, whichever
// comes first (a field without a terminator is cut at its size).
std::string CmdText(const EVENT_CMD& cmd, int off, int fieldSize);
// Writes a text field: at most fieldSize - 1 bytes (BIG5-safe), the rest of the field zeroed.
bool SetCmdText(EVENT_CMD& cmd, int off, int fieldSize, const char* text);

// The number of CMD_MOVE points, bounded by the five the block holds.
int CmdMovePointCount(const EVENT_CMD& cmd);
