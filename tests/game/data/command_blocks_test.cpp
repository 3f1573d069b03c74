/*
 * Checks the parameter block that belongs to an event command: its size for each code, its
 * allocation and copying, and the reading and writing of values at byte offsets in it. The code
 * decides the size, so a test sets the code first and uses the block after that. A command that
 * was given a block is cleared before its test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "data/command_blocks.h"

namespace {

// Block sizes as the command table gives them, kept apart from the implementation's table.
const std::map<int, int> kExpected = {
    {2, 6},   {3, 4},  {4, 2},  {5, 8},  {6, 44}, {7, 4},  {8, 4},  {9, 2},  {10, 4},
    {11, 12}, {12, 4}, {13, 4}, {14, 1}, {15, 1}, {16, 2}, {17, 1}, {18, 2}, {19, 76},
    {20, 1},  {21, 40}, {22, 94}, {23, 6}, {24, 4}, {25, 2}, {26, 6}, {27, 2}, {28, 4},
    {29, 36}, {30, 1}, {31, 6}, {32, 6}, {33, 33}, {36, 4}, {37, 4}, {38, 2}, {43, 2}};

TEST(CommandBlocks, EveryCodeHasItsBlockSize) {
  for (int code = 0; code < 256; ++code) {
    auto it = kExpected.find(code);
    // Codes the map lacks, such as 34, 35 and those from 44 up, must give 0: they have no block.
    int want = it == kExpected.end() ? 0 : it->second;
    EXPECT_EQ(CommandBlockSize(code), want) << "code " << code;
  }
  EXPECT_EQ(CommandBlockSize(-1), 0);
  EXPECT_EQ(CommandBlockSize(1000), 0);
}

TEST(CommandBlocks, SetCodeAllocatesZeroedBlockOfItsSize) {
  EVENT_CMD cmd{};
  SetCommandCode(cmd, CMD_MOVE);
  ASSERT_NE(cmd.block, nullptr);
  for (int i = 0; i < 76; ++i) EXPECT_EQ(cmd.block[i], 0);
  // Changing to a code of size 0 must drop the move's block and leave no old pointer behind.
  SetCommandCode(cmd, CMD_BLANK);
  EXPECT_EQ(cmd.block, nullptr);
  EXPECT_EQ(cmd.code, CMD_BLANK);
  SetCommandCode(cmd, CMD_HERO_FORM);
  EXPECT_EQ(cmd.block, nullptr);
  ClearCommand(cmd);
}

TEST(CommandBlocks, ReservedBytesSurviveCopy) {
  EVENT_CMD src{};
  std::strcpy(src.text, "move");
  src.a = 7;
  SetCommandCode(src, CMD_MOVE);
  for (int i = 0; i < 76; ++i) src.block[i] = static_cast<uint8_t>(0xA0 + i);
  EVENT_CMD dst{};
  SetCommandCode(dst, CMD_CHOICE);  // an old block of another size is replaced
  CopyCommand(dst, src);
  ASSERT_NE(dst.block, nullptr);
  // The copy needs a block of its own: both commands are cleared below, and a shared block would
  // be released twice.
  EXPECT_NE(dst.block, src.block);
  EXPECT_EQ(0, std::memcmp(dst.block, src.block, 76));
  EXPECT_EQ(dst.block[2], 0xA2);   // reserved
  EXPECT_EQ(dst.block[74], 0xEA);  // reserved
  EXPECT_STREQ(dst.text, "move");
  EXPECT_EQ(dst.a, 7);
  EXPECT_EQ(dst.code, CMD_MOVE);
  ClearCommand(src);
  ClearCommand(dst);
  EXPECT_EQ(dst.code, 0);
  EXPECT_STREQ(dst.text, "move");  // the label stays
}

TEST(CommandBlocks, LittleEndianAccessorsAtTheMoveOffsets) {
  EVENT_CMD cmd{};
  SetCommandCode(cmd, CMD_MOVE);
  EXPECT_TRUE(SetCmdU16(cmd, cmdblk::kMoveBox, 0x1234));
  // Adding 12 goes one VEC3 (three 4-byte floats) further, to the second point; the checks below
  // find it at byte 16, so the points begin at byte 4.
  EXPECT_TRUE(SetCmdVec3(cmd, cmdblk::kMovePoints + 12, VEC3{1.0f, 2.0f, 3.0f}));
  EXPECT_TRUE(SetCmdU8(cmd, cmdblk::kMoveCount, 9));
  EXPECT_TRUE(SetCmdF32(cmd, cmdblk::kMoveFacing, 1.5f));
  EXPECT_TRUE(SetCmdU8(cmd, cmdblk::kMoveWait, 1));
  EXPECT_EQ(cmd.block[0], 0x34);
  EXPECT_EQ(cmd.block[1], 0x12);
  // 1.0f = 0x3F800000 at +16
  EXPECT_EQ(cmd.block[16], 0x00);
  EXPECT_EQ(cmd.block[19], 0x3F);
  EXPECT_EQ(CmdVec3(cmd, 16).z, 3.0f);
  EXPECT_EQ(cmd.block[65], 9);
  EXPECT_EQ(cmd.block[73], 1);
  EXPECT_EQ(CmdF32(cmd, 68), 1.5f);
  EXPECT_EQ(CmdMovePointCount(cmd), 5);  // 9 stored, five places in the block
  // Outside the block: reads give 0, writes are refused.
  EXPECT_FALSE(SetCmdU32(cmd, 74, 1));
  EXPECT_FALSE(SetCmdU8(cmd, 76, 1));
  EXPECT_FALSE(SetCmdU8(cmd, -1, 1));
  // A value must fit whole: 73 + 4 = 77 is past the 76 bytes, so this read gives 0 although it
  // starts inside the block.
  EXPECT_EQ(CmdU32(cmd, 73), 0u);
  ClearCommand(cmd);
  EXPECT_EQ(CmdU8(cmd, 0), 0);  // no block at all
}

TEST(CommandBlocks, TextFieldWithoutTerminatorIsCutAtItsSize) {
  EVENT_CMD cmd{};
  SetCommandCode(cmd, CMD_PICTURE);
  std::memset(cmd.block, 'x', 33);
  EXPECT_EQ(CmdText(cmd, cmdblk::kPictureName, cmdblk::kPictureNameLen), std::string(32, 'x'));
  // Forty characters are cut to 31, so that the terminator takes the last byte of the 32-byte
  // field.
  EXPECT_TRUE(SetCmdText(cmd, 0, 32, std::string(40, 'y').c_str()));
  EXPECT_EQ(CmdText(cmd, 0, 32), std::string(31, 'y'));
  EXPECT_EQ(cmd.block[32], 'x');  // the wait byte after the field is not touched
  ClearCommand(cmd);
}

TEST(CommandBlocks, WaitTableIndexIsChecked) {
  uint32_t ms = 77;
  EXPECT_TRUE(WaitTableMs(0, &ms));
  EXPECT_EQ(ms, 0u);
  EXPECT_TRUE(WaitTableMs(10, &ms));
  EXPECT_EQ(ms, 60000u);
  EXPECT_TRUE(WaitTableMs(5, &ms));
  EXPECT_EQ(ms, 6000u);
  // A fresh 77 shows that a refused index leaves the output alone; 10 is the last index accepted.
  ms = 77;
  EXPECT_FALSE(WaitTableMs(11, &ms));
  EXPECT_FALSE(WaitTableMs(255, &ms));
  EXPECT_EQ(ms, 77u);
}

}  // namespace
