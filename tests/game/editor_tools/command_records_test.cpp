// Event commands as the editor edits them: freeing, deep copies, the one-command clipboard, the
// delete and insert shifts of a BOX's 50 slots, and the point count of a BOX.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "editor/command_records.h"

namespace {

// A BOX's 50 command slots, released at the end (ASan reports any block left behind).
struct Slots {
  EVENT_CMD cmd[kCommandsPerBox] = {};
  ~Slots() {
    for (EVENT_CMD& c : cmd) FreeCommandParams(&c);
  }
  // Slot i gets `code` with its block's first byte = tag and the text "c<tag>".
  void Put(int i, uint8_t code, uint8_t tag) {
    SetCommandCode(cmd[i], code);
    if (cmd[i].block) cmd[i].block[0] = tag;
    std::snprintf(cmd[i].text, sizeof cmd[i].text, "c%d", tag);
  }
  // "tag" of each slot, or "-" for an empty one.
  std::string Layout(int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += cmd[i].code == 0 ? std::string("-") : std::string(cmd[i].text + 1);
    }
    return s;
  }
};

TEST(CommandRecords, FreeClearsCodeArgumentsAndBlockButKeepsTheText) {
  FreeCommandParams(nullptr);  // nothing happens
  struct Case {
    uint8_t code, a;
  } cases[] = {{0, 7}, {CMD_HERO_FORM, 3}, {CMD_MOVE, 1}, {CMD_CHOICE, 0}, {CMD_SKIP, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    EVENT_CMD cmd{};
    std::strcpy(cmd.text, "keep");
    SetCommandCode(cmd, c.code);
    cmd.a = c.a;
    cmd.b = 1;
    FreeCommandParams(&cmd);
    EXPECT_EQ(cmd.code, 0);
    EXPECT_EQ(cmd.a, 0);
    EXPECT_EQ(cmd.b, 0);
    EXPECT_EQ(cmd.block, nullptr);
    EXPECT_STREQ(cmd.text, "keep");
  }
}

TEST(CommandRecords, CopyGivesEveryCodeAFreshBlockOfItsSize) {
  for (int code = 0; code < 100; ++code) {
    SCOPED_TRACE(code);
    EVENT_CMD src{}, dst{};
    SetCommandCode(src, static_cast<uint8_t>(code));
    const int size = CommandBlockSize(code);
    for (int i = 0; i < size; ++i) src.block[i] = static_cast<uint8_t>(i + 1);
    src.a = 5;
    CopyCommand(&src, &dst);
    EXPECT_EQ(dst.code, code);
    EXPECT_EQ(dst.a, 5);
    ASSERT_EQ(dst.block != nullptr, size > 0);
    if (size > 0) {
      EXPECT_NE(dst.block, src.block);
      EXPECT_EQ(std::memcmp(dst.block, src.block, size), 0);
      src.block[0] = 0xEE;  // a deep copy: the destination does not follow
      EXPECT_EQ(dst.block[0], 1);
    }
    FreeCommandParams(&src);
    FreeCommandParams(&dst);
  }
}

TEST(CommandRecords, SizesOfTheCodesTheEditorWrites) {
  struct Case {
    int code, size;
  } cases[] = {{0, 0},   {1, 0},   {2, 6},   {4, 2},   {5, 8},   {6, 44},  {11, 12}, {14, 1},
               {19, 76}, {21, 40}, {22, 94}, {28, 4},  {29, 36}, {33, 33}, {34, 0},  {35, 0},
               {36, 4},  {38, 2},  {39, 0},  {40, 0},  {42, 0},  {43, 2},  {44, 0},  {98, 0}, {99, 0}};
  for (const Case& c : cases) EXPECT_EQ(CommandBlockSize(c.code), c.size) << c.code;
}

TEST(CommandRecords, AnUnterminatedSourceTextArrivesTerminated) {
  EVENT_CMD src{}, dst{};
  std::memset(src.text, 'x', sizeof src.text);  // 32 bytes, no terminator
  std::memset(dst.text, 'y', sizeof dst.text);
  src.code = CMD_BLANK;
  CopyCommand(&src, &dst);
  EXPECT_EQ(strnlen(dst.text, sizeof dst.text), 31u);
  EXPECT_EQ(std::string(dst.text), std::string(31, 'x'));
  CopyCommand(nullptr, &dst);
  CopyCommand(&src, nullptr);
  CopyCommand(&dst, &dst);
}

TEST(CommandRecords, DeleteAndInsertShiftTheListAndLoseNothing) {
  struct Case {
    const char* name;
    std::vector<int> used;  // tags of slots 0.., 0 = empty slot
    int k;
    bool insert;
    bool changed;
    const char* after;  // first 8 slots
  } cases[] = {
      {"delete 3 of 6", {1, 2, 3, 4, 5, 6}, 3, false, true, "1 2 3 5 6 - - -"},
      {"delete the first", {1, 2, 3}, 0, false, true, "2 3 - - - - - -"},
      {"delete an empty slot", {1, 2, 0, 4}, 2, false, false, "1 2 - 4 - - - -"},
      {"delete before a gap", {1, 2, 0, 4}, 1, false, true, "1 - 4 - - - - -"},
      {"insert at 2 of 6", {1, 2, 3, 4, 5, 6}, 2, true, true, "1 2 3 3 4 5 6 -"},
      {"insert at an empty slot", {1, 2, 3}, 5, true, false, "1 2 3 - - - - -"},
      {"insert with a gap keeps the command after it", {1, 2, 0, 4}, 1, true, true, "1 2 2 - 4 - - -"},
      {"insert after the last", {1, 2, 3}, 2, true, true, "1 2 3 3 - - - -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slots s;
    for (size_t i = 0; i < c.used.size(); ++i) {
      if (c.used[i]) s.Put(static_cast<int>(i), CMD_TALK, static_cast<uint8_t>(c.used[i]));
    }
    const bool changed = c.insert ? InsertCommandAt(s.cmd, c.k) : DeleteCommandAt(s.cmd, c.k);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(s.Layout(8), c.after);
    // Every block belongs to one command only and matches its tag.
    for (int i = 0; i < 8; ++i) {
      if (s.cmd[i].code == 0) {
        EXPECT_EQ(s.cmd[i].block, nullptr);
        continue;
      }
      EXPECT_EQ(std::to_string(s.cmd[i].block[0]), std::string(s.cmd[i].text + 1));
      for (int j = 0; j < i; ++j) EXPECT_NE(s.cmd[i].block, s.cmd[j].block);
    }
  }
}

TEST(CommandRecords, AFullListRefusesAnInsertAndADeleteEmptiesTheLastSlot) {
  Slots s;
  for (int i = 0; i < kCommandsPerBox; ++i) s.Put(i, CMD_MONEY, static_cast<uint8_t>(i + 1));
  EXPECT_FALSE(InsertCommandAt(s.cmd, 10));
  EXPECT_EQ(s.cmd[49].block[0], 50);
  EXPECT_TRUE(DeleteCommandAt(s.cmd, 49));
  EXPECT_EQ(s.cmd[49].code, 0);
  EXPECT_EQ(s.cmd[49].block, nullptr);
  EXPECT_STREQ(s.cmd[49].text, "");
  EXPECT_TRUE(DeleteCommandAt(s.cmd, 0));
  EXPECT_EQ(s.cmd[0].block[0], 2);
  EXPECT_EQ(s.cmd[47].block[0], 49);
  EXPECT_EQ(s.cmd[48].code, 0);
  EXPECT_FALSE(DeleteCommandAt(s.cmd, -1));
  EXPECT_FALSE(DeleteCommandAt(s.cmd, 50));
  EXPECT_FALSE(InsertCommandAt(s.cmd, 50));
}

TEST(CommandRecords, CopyAndPasteGiveAnEqualCommandWithItsOwnBlock) {
  Slots s;
  EVENT_CMD clip{};
  s.Put(0, CMD_SCREEN_EFFECT, 9);
  s.cmd[0].a = 4;
  s.Put(1, CMD_CHOICE, 2);
  CopyToClipboard(s.cmd[0], &clip);
  PasteFromClipboard(clip, &s.cmd[1]);  // the old code-22 block is released first
  EXPECT_EQ(s.cmd[1].code, CMD_SCREEN_EFFECT);
  EXPECT_EQ(s.cmd[1].a, 4);
  EXPECT_STREQ(s.cmd[1].text, "c9");
  ASSERT_NE(s.cmd[1].block, nullptr);
  EXPECT_NE(s.cmd[1].block, s.cmd[0].block);
  EXPECT_NE(s.cmd[1].block, clip.block);
  EXPECT_EQ(std::memcmp(s.cmd[1].block, s.cmd[0].block, 12), 0);
  // A second copy replaces the clipboard's block.
  CopyToClipboard(s.cmd[0], &clip);
  FreeCommandParams(&clip);
}

TEST(CommandRecords, ApplyPointCountClampsAndAllocates) {
  struct Case {
    const char* name;
    uint8_t type;
    uint8_t before;
    int typed;
    int count;
    int vectors;  // storage at least this
    bool reset;   // the storage was replaced: zeroed, point 0 = centre
  } cases[] = {
      {"camera 3", BOX_CAMERA, 1, 3, 3, 6, true},
      {"character 0", BOX_CHARACTER, 4, 0, 1, 1, true},
      {"character negative", BOX_CHARACTER, 4, -7, 1, 1, true},
      {"character 300", BOX_CHARACTER, 1, 300, 255, 255, true},
      {"character unchanged", BOX_CHARACTER, 2, 2, 2, 2, false},
      {"story BOX keeps its points", BOX_STORY, 1, 5, 5, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EVENT_BOX box{};
    box.boxType = c.type;
    box.centre = VEC3{1, 2, 3};
    box.pointCount = c.before;
    SetBoxPointStorage(box, BoxPointVectors(box));
    for (int i = 0; i < box.pointStorage; ++i) box.points[i] = VEC3{9, 9, static_cast<float>(i)};
    ApplyPointCount(box, c.typed);
    EXPECT_EQ(box.pointCount, c.count);
    ASSERT_GE(box.pointStorage, c.vectors);
    if (c.reset) {
      EXPECT_EQ(box.points[0].x, 1);
      EXPECT_EQ(box.points[0].z, 3);
      for (int i = 1; i < c.vectors; ++i) EXPECT_EQ(box.points[i].x, 0) << i;
    } else {
      EXPECT_EQ(box.points[0].x, 9);
    }
    SetBoxPointStorage(box, 0);
  }
}

// A person placed by its centre: a character BOX whose way points the author never set (the first
// at the centre, the rest unset, as the BOX was made) takes its first way point along when its
// centre is typed or dragged, so the game puts the person there; a path the author laid stays.
TEST(CommandRecords, ACharacterBoxWhoseWayPointsWereNeverSetStandsWhereItsCentreIsPut) {
  const VEC3 unset{0, 0, 0};
  struct Case {
    const char* name;
    uint8_t type;
    VEC3 centre;
    std::vector<VEC3> points;
    bool follows;
  } cases[] = {
      {"made in the view: one point at its centre", BOX_CHARACTER, {30, 0, 40}, {{30, 0, 40}}, true},
      {"made in an empty row", BOX_CHARACTER, unset, {unset}, true},
      {"three points counted, none picked", BOX_CHARACTER, {30, 0, 40}, {{30, 0, 40}, unset, unset}, true},
      {"its one point picked elsewhere", BOX_CHARACTER, {30, 0, 40}, {{-5, 0, 7}}, false},
      {"a second point picked", BOX_CHARACTER, {30, 0, 40}, {{30, 0, 40}, {80, 0, 40}}, false},
      {"a path that passes the centre later", BOX_CHARACTER, {30, 0, 40}, {{10, 0, 0}, {30, 0, 40}}, false},
      {"a story BOX", BOX_STORY, {30, 0, 40}, {{30, 0, 40}}, false},
      {"a camera BOX", BOX_CAMERA, {30, 0, 40}, {{30, 0, 40}, unset}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EVENT_BOX box{};
    box.boxType = c.type;
    box.centre = c.centre;
    box.pointCount = static_cast<uint8_t>(c.type == BOX_CAMERA ? c.points.size() / 2 : c.points.size());
    SetBoxPointStorage(box, static_cast<int>(c.points.size()));
    for (size_t i = 0; i < c.points.size(); ++i) box.points[i] = c.points[i];
    EXPECT_EQ(WayPointsUnset(box), c.follows);
    // Typed one field at a time, as the page stores them.
    for (VEC3 to : {VEC3{-60, c.centre.y, c.centre.z}, VEC3{-60, 0, c.centre.z}, VEC3{-60, 0, -60}})
      PlaceBoxCentre(box, to);
    EXPECT_EQ(box.centre.x, -60);
    EXPECT_EQ(box.centre.z, -60);
    for (size_t i = 0; i < c.points.size(); ++i) {
      const VEC3 want = i == 0 && c.follows ? VEC3{-60, 0, -60} : c.points[i];
      EXPECT_EQ(box.points[i].x, want.x) << i;
      EXPECT_EQ(box.points[i].y, want.y) << i;
      EXPECT_EQ(box.points[i].z, want.z) << i;
    }
    SetBoxPointStorage(box, 0);
  }
}

// A BOX the page turns into a character BOX: the point another type left (a story BOX's unused
// point at the origin, an exit's destination marker) becomes its one way point at its centre; a
// path it carries stays.
TEST(CommandRecords, ABoxTurnedIntoAPersonStandsAtItsCentre) {
  struct Case {
    const char* name;
    uint8_t from;
    std::vector<VEC3> points;
    uint8_t count;
    VEC3 first;  // point 0 afterwards
  } cases[] = {
      {"a story BOX", BOX_STORY, {{0, 0, 0}}, 1, {50, 2, -20}},
      {"an exit with its marker", BOX_EXIT, {{90, 0, 90}}, 1, {50, 2, -20}},
      {"a deleted person with a path", BOX_DELETED, {{1, 0, 1}, {5, 0, 5}}, 2, {1, 0, 1}},
      {"a person chosen again", BOX_CHARACTER, {{7, 0, 7}}, 1, {7, 0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EVENT_BOX box{};
    box.boxType = c.from;
    box.centre = VEC3{50, 2, -20};
    box.pointCount = c.count;
    SetBoxPointStorage(box, static_cast<int>(c.points.size()));
    for (size_t i = 0; i < c.points.size(); ++i) box.points[i] = c.points[i];
    ChangeBoxType(box, BOX_CHARACTER);
    EXPECT_EQ(box.boxType, BOX_CHARACTER);
    EXPECT_EQ(box.pointCount, c.count);
    EXPECT_EQ(box.points[0].x, c.first.x);
    EXPECT_EQ(box.points[0].y, c.first.y);
    EXPECT_EQ(box.points[0].z, c.first.z);
    for (size_t i = 1; i < c.points.size(); ++i) EXPECT_EQ(box.points[i].x, c.points[i].x) << i;
    SetBoxPointStorage(box, 0);
  }
}

}  // namespace
