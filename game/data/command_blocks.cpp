/*
 * Manages an event command's heap block and reads or writes its fields by byte offset. The
 * command's code fixes the block size through one table, and InBlock checks accesses against that
 * size, so code and block must change together; SetCommandCode does this, and the copying
 * functions build on it. Signed, float and vector fields go through CmdU32 and SetCmdU32, which
 * fix the byte order.
 */
#include "data/command_blocks.h"

#include <cstdlib>
#include <cstring>

#include "data/alloc.h"
#include "win32/text.h"

namespace {

// Indexed by command code, so the order of the entries matters: entry 22 (CMD_CHOICE) is 94, the
// largest, which still fits an int8_t.
constexpr int8_t kSizes[44] = {
    0,  0,  6, 4, 2, 8, 44, 4, 4, 2, 4, 12, 4,  4, 1, 1, 2, 1, 2, 76, 1, 40,
    94, 6,  4, 2, 6, 2, 4,  36, 1, 6, 6, 33, 0,  0, 4, 4, 2, 0, 0, 0, 0, 2,
};

bool InBlock(const EVENT_CMD& cmd, int off, int n) {
  int size = CommandBlockSize(cmd.code);
  // Comparing n with size - off avoids an overflowing off + n. In a 6-byte block, 2 bytes at
  // offset 4 pass, but at offset 5 they fail, since only 1 is left.
  return cmd.block && off >= 0 && n >= 0 && off <= size && n <= size - off;
}

}  // namespace

const uint32_t kWaitTable[kWaitTableSize] = {0,     500,   1000,  2000,  3000, 6000,
                                             10000, 15000, 20000, 30000, 60000};

int CommandBlockSize(int code) {
  if (code < 0 || code >= static_cast<int>(sizeof kSizes)) return 0;
  return kSizes[code];
}

bool WaitTableMs(int index, uint32_t* ms) {
  if (index < 0 || index >= kWaitTableSize) return false;
  *ms = kWaitTable[index];
  return true;
}

void ClearCommand(EVENT_CMD& cmd) {
  std::free(cmd.block);
  cmd.block = nullptr;
  cmd.a = cmd.b = cmd.code = 0;
}

void SetCommandCode(EVENT_CMD& cmd, uint8_t code) {
  std::free(cmd.block);
  cmd.block = nullptr;
  cmd.code = code;
  int size = CommandBlockSize(code);
  if (size > 0) cmd.block = CheckedCallocT<uint8_t>(size, "command block");
}

void SetCommandWithBlock(EVENT_CMD& cmd, uint8_t code, const uint8_t* blockBytes) {
  SetCommandCode(cmd, code);
  // blockBytes must not point into cmd's own old block, which the call above has freed, and must
  // hold the code's full size.
  if (cmd.block && blockBytes) std::memcpy(cmd.block, blockBytes, CommandBlockSize(code));
}

void CopyCommand(EVENT_CMD& dst, const EVENT_CMD& src) {
  // Copying a command onto itself would free the source block before it is read.
  if (&dst == &src) return;
  std::memcpy(dst.text, src.text, sizeof dst.text);
  dst.a = src.a;
  dst.b = src.b;
  SetCommandWithBlock(dst, src.code, src.block);
}

uint8_t CmdU8(const EVENT_CMD& cmd, int off) { return InBlock(cmd, off, 1) ? cmd.block[off] : 0; }

uint16_t CmdU16(const EVENT_CMD& cmd, int off) {
  if (!InBlock(cmd, off, 2)) return 0;
  return static_cast<uint16_t>(cmd.block[off] | (cmd.block[off + 1] << 8));
}

uint32_t CmdU32(const EVENT_CMD& cmd, int off) {
  if (!InBlock(cmd, off, 4)) return 0;
  const uint8_t* p = cmd.block + off;
  // Widening before the shift keeps a top byte of 128 or more out of the sign bit of an int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t CmdI32(const EVENT_CMD& cmd, int off) { return static_cast<int32_t>(CmdU32(cmd, off)); }

float CmdF32(const EVENT_CMD& cmd, int off) {
  uint32_t u = CmdU32(cmd, off);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

VEC3 CmdVec3(const EVENT_CMD& cmd, int off) {
  return VEC3{CmdF32(cmd, off), CmdF32(cmd, off + 4), CmdF32(cmd, off + 8)};
}

bool SetCmdU8(EVENT_CMD& cmd, int off, uint8_t v) {
  if (!InBlock(cmd, off, 1)) return false;
  cmd.block[off] = v;
  return true;
}

bool SetCmdU16(EVENT_CMD& cmd, int off, uint16_t v) {
  if (!InBlock(cmd, off, 2)) return false;
  cmd.block[off] = static_cast<uint8_t>(v);
  cmd.block[off + 1] = static_cast<uint8_t>(v >> 8);
  return true;
}

bool SetCmdU32(EVENT_CMD& cmd, int off, uint32_t v) {
  if (!InBlock(cmd, off, 4)) return false;
  for (int i = 0; i < 4; ++i) cmd.block[off + i] = static_cast<uint8_t>(v >> (8 * i));
  return true;
}

bool SetCmdI32(EVENT_CMD& cmd, int off, int32_t v) {
  return SetCmdU32(cmd, off, static_cast<uint32_t>(v));
}

bool SetCmdF32(EVENT_CMD& cmd, int off, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return SetCmdU32(cmd, off, u);
}

bool SetCmdVec3(EVENT_CMD& cmd, int off, const VEC3& v) {
  // Checking all 12 bytes first means a vector is written whole or not at all.
  if (!InBlock(cmd, off, 12)) return false;
  SetCmdF32(cmd, off, v.x);
  SetCmdF32(cmd, off + 4, v.y);
  SetCmdF32(cmd, off + 8, v.z);
  return true;
}

std::string CmdText(const EVENT_CMD& cmd, int off, int fieldSize) {
  if (!InBlock(cmd, off, fieldSize)) return std::string();
  const char* p = reinterpret_cast<const char*>(cmd.block + off);
  size_t n = 0;
  while (n < static_cast<size_t>(fieldSize) && p[n]) ++n;
  return std::string(p, n);
}

bool SetCmdText(EVENT_CMD& cmd, int off, int fieldSize, const char* text) {
  // InBlock accepts a length of 0, but a text field needs room for its terminator.
  if (fieldSize <= 0 || !InBlock(cmd, off, fieldSize)) return false;
  char* p = reinterpret_cast<char*>(cmd.block + off);
  std::memset(p, 0, fieldSize);
  SetRecordText(p, fieldSize, text ? text : "");
  return true;
}

int CmdMovePointCount(const EVENT_CMD& cmd) {
  int n = CmdU8(cmd, cmdblk::kMoveCount);
  // A stored count of 7 gives 5: five 12-byte points from offset 4 end at 64, where kMoveCurPoint
  // begins.
  return n > cmdblk::kMovePointMax ? cmdblk::kMovePointMax : n;
}
