// Archives: lookup by name without regard to case (first match), offsets as sums of earlier
// sizes, full-width names, damaged tables and entries, and the channels kept open.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fixtures/model_bytes.h"
#include "quorvex.h"

using namespace qvtest;

namespace {

std::vector<uint8_t> Fill(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

const std::string kName40 = "0123456789012345678901234567890123456789";

std::vector<uint8_t> SampleArchive() {
  return BuildAbs({{"a.dds", Fill(3, 0xA1)},
                   {"B.DDS", Fill(5, 0xB1)},
                   {"b.dds", Fill(7, 0xB2)},
                   {kName40, Fill(2, 0xCC)}});
}

class ArchiveTest : public ::testing::Test {
 protected:
  // Clears the lookup fields as the callers do and sets the names.
  void Prepare(ABSORB& abs, const char* archive, const char* entry) {
    abs.entrySize = 0;
    abs.entryOffset = abs.dataOffset = abs.sizeTableOffset = 0;
    abs.buffer = nullptr;
    ASSERT_TRUE(QUORVEX::SetABSNames(abs, archive, entry, folder.c_str()));
  }

  EngineScratch dir;
  QUORVEX engine;
  std::string folder = dir.Path() + "/";
};

TEST_F(ArchiveTest, FindsFirstMatchIgnoringCaseWithOffsetsOfEarlierEntries) {
  dir.Write("t.abs", SampleArchive());
  ABSORB abs;
  Prepare(abs, "t.abs", "b.dds");
  EXPECT_EQ(engine.ReadABSToSize(abs), 5);  // "B.DDS" comes first
  EXPECT_EQ(abs.entryOffset, 3u);
  EXPECT_EQ(abs.sizeTableOffset, 4u + 40 * 4);
  EXPECT_EQ(abs.dataOffset, 4u + 44 * 4);

  Prepare(abs, "t.abs", kName40.c_str());  // a name filling all 40 bytes has no NUL
  EXPECT_EQ(engine.ReadABSToSize(abs), 2);
  EXPECT_EQ(abs.entryOffset, 15u);

  Prepare(abs, "t.abs", (kName40 + "x").c_str());
  EXPECT_EQ(engine.ReadABSToSize(abs), 0);
  Prepare(abs, "t.abs", "a.dd");
  EXPECT_EQ(engine.ReadABSToSize(abs), 0);
}

TEST_F(ArchiveTest, AbsentEntryLeavesSize) {
  dir.Write("t.abs", SampleArchive());
  dir.Write("empty.abs", BuildAbs({}));
  ABSORB abs;
  Prepare(abs, "empty.abs", "a.dds");
  abs.entrySize = 17;
  EXPECT_EQ(engine.ReadABSToSize(abs), 17);
  EXPECT_EQ(abs.dataOffset, 4u);
  Prepare(abs, "missing.abs", "a.dds");
  EXPECT_EQ(engine.ReadABSToSize(abs), 0);
  Prepare(abs, "t.abs", "zzz");
  EXPECT_EQ(engine.ReadABSToSize(abs), 0);
  EXPECT_EQ(abs.entryOffset, 17u) << "the sum of every size";
}

// Any archive cut short: tables that do not fit find nothing; an entry whose bytes are not all
// there is absent while the entries before it are still found.
TEST_F(ArchiveTest, TruncatedArchivesNeverReadPastTheFile) {
  const std::vector<uint8_t> file = SampleArchive();
  const size_t tableEnd = 4 + 44 * 4;
  for (size_t n = 0; n < file.size(); ++n) {
    dir.Write("t.abs", std::vector<uint8_t>(file.begin(), file.begin() + long(n)));
    ABSORB abs;
    Prepare(abs, "t.abs", kName40.c_str());
    ASSERT_EQ(engine.ReadABSToSize(abs), 0) << "length " << n;
    Prepare(abs, "t.abs", "a.dds");
    ASSERT_EQ(engine.ReadABSToSize(abs), n >= tableEnd + 3 ? 3 : 0) << "length " << n;

    ABSORB channel;
    ASSERT_EQ(engine.OpenABS(channel, "t.abs", folder.c_str()), n >= tableEnd) << n;
    std::memcpy(channel.entry, "b.dds", 6);
    ASSERT_EQ(engine.ReadABSToMemory(channel), n >= tableEnd + 8 ? 5 : 0) << "length " << n;
    delete[] channel.buffer;
  }
}

TEST_F(ArchiveTest, HugeCountOrSizesAreRefused) {
  Bytes hugeCount;
  hugeCount.U32(0xFFFFFFFFu).Field("a", 40).U32(1).U8(9);
  dir.Write("h.abs", hugeCount.data);
  ABSORB abs;
  Prepare(abs, "h.abs", "a");
  EXPECT_EQ(engine.ReadABSToSize(abs), 0);

  Bytes hugeSize;
  hugeSize.U32(2).Field("a", 40).Field("b", 40).U32(0xFFFFFFF0u).U32(1).U8(1).U8(2);
  dir.Write("s.abs", hugeSize.data);
  Prepare(abs, "s.abs", "b");
  EXPECT_EQ(engine.ReadABSToSize(abs), 0) << "entry b lies past the end";
  ABSORB channel;
  ASSERT_TRUE(engine.OpenABS(channel, "s.abs", folder.c_str()));
  std::memcpy(channel.entry, "a", 2);
  EXPECT_EQ(engine.ReadABSToMemory(channel), 0);
  EXPECT_EQ(channel.buffer, nullptr);
}

TEST_F(ArchiveTest, ChannelReadsEntriesIntoNewBlocks) {
  dir.Write("t.abs", SampleArchive());
  ABSORB& ch = engine.m_Absorb[ABS_CHANNEL_MENU];
  ASSERT_TRUE(engine.OpenABS(ch, "t.abs", folder.c_str()));
  EXPECT_EQ(ch.count, 4);
  EXPECT_EQ(ch.dataOffset, 4u + 44 * 4);
  std::strcpy(ch.entry, "B.dds");
  ch.entrySize = 0;
  ASSERT_EQ(engine.ReadABSToMemory(ch), 5);
  ASSERT_NE(ch.buffer, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(ch.buffer, ch.buffer + 5), Fill(5, 0xB1));
  delete[] ch.buffer;
  ch.buffer = nullptr;

  std::strcpy(ch.entry, "nothing");
  ch.entrySize = 0;
  EXPECT_EQ(engine.ReadABSToMemory(ch), 0);
  EXPECT_EQ(ch.buffer, nullptr);
  EXPECT_EQ(ch.entryOffset, 17u);
  engine.CloseABS(ch);
  EXPECT_EQ(ch.count, 0);
  EXPECT_TRUE(ch.names.empty());
}

TEST_F(ArchiveTest, ChannelReopensOnlyForAnotherName) {
  dir.Write("t.abs", SampleArchive());
  dir.Write("u.abs", BuildAbs({{"only", Fill(4, 0x11)}}));
  ABSORB& ch = engine.m_Absorb[ABS_CHANNEL_TEXTURE];
  ASSERT_TRUE(engine.OpenABS(ch, "t.abs", folder.c_str()));
  // The same name in other letters, even in another folder, keeps the open archive.
  ASSERT_TRUE(engine.OpenABS(ch, "T.ABS", "/elsewhere/"));
  EXPECT_EQ(ch.count, 4);
  std::strcpy(ch.entry, "a.dds");
  ch.entrySize = 0;
  EXPECT_EQ(engine.ReadABSToMemory(ch), 3);
  delete[] ch.buffer;
  ch.buffer = nullptr;

  ASSERT_TRUE(engine.OpenABS(ch, "u.abs", folder.c_str()));
  EXPECT_EQ(ch.count, 1);
  std::strcpy(ch.entry, "ONLY");
  ch.entrySize = 0;
  EXPECT_EQ(engine.ReadABSToMemory(ch), 4);
  delete[] ch.buffer;
  ch.buffer = nullptr;

  // A channel that cannot open its archive finds nothing, and tries again next time.
  EXPECT_FALSE(engine.OpenABS(ch, "late.abs", folder.c_str()));
  std::strcpy(ch.entry, "ONLY");
  ch.entrySize = 0;
  EXPECT_EQ(engine.ReadABSToMemory(ch), 0);
  dir.Write("late.abs", BuildAbs({{"ONLY", Fill(1, 0x22)}}));
  EXPECT_TRUE(engine.OpenABS(ch, "late.abs", folder.c_str()));
  EXPECT_EQ(engine.ReadABSToMemory(ch), 1);
  delete[] ch.buffer;
  ch.buffer = nullptr;
}

TEST_F(ArchiveTest, NamesThatDoNotFitAreRefused) {
  ABSORB abs;
  std::strcpy(abs.entry, "keep");
  EXPECT_FALSE(QUORVEX::SetABSNames(abs, "t.abs", std::string(64, 'e').c_str(), "./"));
  EXPECT_FALSE(QUORVEX::SetABSNames(abs, std::string(64, 'a').c_str(), "e", "./"));
  EXPECT_FALSE(QUORVEX::SetABSNames(abs, "t.abs", "e", std::string(1024, 'f').c_str()));
  EXPECT_STREQ(abs.entry, "keep");
  EXPECT_TRUE(QUORVEX::SetABSNames(abs, "t.abs", std::string(63, 'e').c_str(), "./"));
  EXPECT_FALSE(engine.OpenABS(abs, std::string(70, 'a').c_str(), "./"));
}

}  // namespace

namespace {

// The check of an archive before the game starts: whole, missing, or damaged in its tables or its
// entries (the bytes of an entry must lie inside the file; bytes after the last entry are allowed).
TEST(ArchiveCheck, WholeMissingOrDamaged) {
  EngineScratch dir;
  const std::vector<uint8_t> whole = SampleArchive();
  auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.end() - static_cast<long>(n)); };
  std::vector<uint8_t> hugeCount = whole;
  hugeCount[0] = hugeCount[1] = hugeCount[2] = 0xFF;
  hugeCount[3] = 0x7F;
  std::vector<uint8_t> bigEntry = whole;
  bigEntry[4 + 40 * 4 + 4] = 0xFF;  // the second entry's size
  std::vector<uint8_t> trailing = whole;
  trailing.push_back(0);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    FILE_CHECK expected;
  } cases[] = {
      {"whole", whole, FILE_WHOLE},
      {"bytes after the last entry", trailing, FILE_WHOLE},
      {"no entries", BuildAbs({}), FILE_WHOLE},
      {"one byte short", cut(1), FILE_DAMAGED},
      {"cut inside the size table", std::vector<uint8_t>(whole.begin(), whole.begin() + 4 + 40 * 4 + 3), FILE_DAMAGED},
      {"empty", {}, FILE_DAMAGED},
      {"a count beyond the file", hugeCount, FILE_DAMAGED},
      {"an entry beyond the file", bigEntry, FILE_DAMAGED},
  };
  for (const auto& c : cases) {
    dir.Write("t.abs", c.bytes);
    EXPECT_EQ(QUORVEX::CheckABS((dir.Path() + "/t.abs").c_str()), c.expected) << c.name;
  }
  EXPECT_EQ(QUORVEX::CheckABS((dir.Path() + "/none.abs").c_str()), FILE_MISSING);
  // Found without regard to letter case, as the readers find it.
  dir.Write("Menu.ABS", whole);
  EXPECT_EQ(QUORVEX::CheckABS((dir.Path() + "/menu.abs").c_str()), FILE_WHOLE);
  // A folder of that name is there but cannot be read as an archive.
  std::filesystem::create_directories(dir.Path() + "/box.abs");
  EXPECT_EQ(QUORVEX::CheckABS((dir.Path() + "/box.abs").c_str()), FILE_DAMAGED);
}

// Whether an archive holds one entry, as a reader would find it: by name without regard to letter
// case, the first match; an entry whose bytes run past the file's end is damaged, one after it that
// lies inside the file is whole.
TEST(ArchiveCheck, OneEntryFoundAsTheReadersFindIt) {
  EngineScratch dir;
  const std::vector<uint8_t> whole = SampleArchive();
  std::vector<uint8_t> bigEntry = whole;
  bigEntry[4 + 40 * 4 + 4] = 0xFF;  // the second entry's size
  dir.Write("t.abs", whole);
  dir.Write("big.abs", bigEntry);
  const struct {
    const char* archive;
    const char* entry;
    FILE_CHECK expected;
  } cases[] = {
      {"t.abs", "a.dds", FILE_WHOLE},     {"t.abs", "A.DDS", FILE_WHOLE},   {"t.abs", "b.dds", FILE_WHOLE},
      {"t.abs", "c.dds", FILE_MISSING},   {"t.abs", "a.dd", FILE_MISSING},  {"t.abs", "", FILE_MISSING},
      {"t.abs", kName40.c_str(), FILE_WHOLE}, {"big.abs", "a.dds", FILE_WHOLE}, {"big.abs", "B.dds", FILE_DAMAGED},
      {"none.abs", "a.dds", FILE_MISSING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + c.entry);
    EXPECT_EQ(QUORVEX::CheckABSEntry((dir.Path() + "/" + c.archive).c_str(), c.entry), c.expected);
  }
}

}  // namespace
