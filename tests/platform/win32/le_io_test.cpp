#include "win32/le_io.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/scratch_dir.h"

namespace {

using qv::LeReader;
using qv::LeWriter;

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// A scratch folder removed with its files at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = qvtest::TempFolder() + "/qv_leio_XXXXXX";
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string p = path_ + "/" + name;
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }
  std::string Name(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// One read of each kind, with its size in bytes. Each writes into a sentinel so the test can see
// that a failed read leaves the output alone.
struct ReadKind {
  const char* name;
  size_t size;
  std::function<bool(LeReader&, bool* untouched)> read;
};

std::vector<ReadKind> ReadKinds() {
  return {
      {"U8", 1, [](LeReader& r, bool* u) { uint8_t v = 0xA5; bool ok = r.U8(v); *u = v == 0xA5; return ok; }},
      {"I8", 1, [](LeReader& r, bool* u) { int8_t v = 77; bool ok = r.I8(v); *u = v == 77; return ok; }},
      {"U16", 2, [](LeReader& r, bool* u) { uint16_t v = 0xBEEF; bool ok = r.U16(v); *u = v == 0xBEEF; return ok; }},
      {"I16", 2, [](LeReader& r, bool* u) { int16_t v = -7; bool ok = r.I16(v); *u = v == -7; return ok; }},
      {"U32", 4, [](LeReader& r, bool* u) { uint32_t v = 0xDEADBEEF; bool ok = r.U32(v); *u = v == 0xDEADBEEF; return ok; }},
      {"I32", 4, [](LeReader& r, bool* u) { int32_t v = -12345; bool ok = r.I32(v); *u = v == -12345; return ok; }},
      {"F32", 4, [](LeReader& r, bool* u) { float v = 2.5f; bool ok = r.F32(v); *u = v == 2.5f; return ok; }},
      {"Bytes7", 7, [](LeReader& r, bool* u) {
         uint8_t v[7]; std::memset(v, 0xCC, 7); bool ok = r.Bytes(v, 7);
         *u = std::all_of(v, v + 7, [](uint8_t b) { return b == 0xCC; }); return ok; }},
      {"Chars5", 5, [](LeReader& r, bool* u) {
         char v[5] = {'z', 'z', 'z', 'z', 'z'}; bool ok = r.Chars(v, 5);
         *u = std::string(v, 5) == "zzzzz"; return ok; }},
      {"FixedString6", 6, [](LeReader& r, bool* u) {
         std::string v = "keep"; bool ok = r.FixedString(6, v); *u = v == "keep"; return ok; }},
      {"Skip3", 3, [](LeReader& r, bool* u) { *u = true; return r.Skip(3); }},
  };
}

// Readers over the same bytes from memory and from a range inside a larger file, so that every
// table runs on both kinds of source.
class Sources {
 public:
  explicit Sources(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
    std::vector<uint8_t> padded = {0xEE, 0xEE, 0xEE};
    padded.insert(padded.end(), bytes.begin(), bytes.end());
    padded.insert(padded.end(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    path_ = dir_.File("range.bin", padded);
  }
  LeReader Memory() const { return LeReader(bytes_); }
  LeReader FileRange() const {
    LeReader r;
    EXPECT_TRUE(r.OpenFileRange(path_, 3, bytes_.size()));
    return r;
  }

 private:
  std::vector<uint8_t> bytes_;
  TempDir dir_;
  std::string path_;
};

TEST(LeReader, EveryReadFailsWhenShortAndLeavesPositionAndOutput) {
  for (const ReadKind& kind : ReadKinds()) {
    for (size_t remaining = 0; remaining < kind.size; ++remaining) {
      // Two bytes already read, then `remaining` bytes left: the read straddles the end.
      std::vector<uint8_t> bytes(2 + remaining, 0x5A);
      Sources src(bytes);
      for (int s = 0; s < 2; ++s) {
        LeReader r = s == 0 ? src.Memory() : src.FileRange();
        SCOPED_TRACE(std::string(kind.name) + " remaining " + std::to_string(remaining) +
                     (s == 0 ? " memory" : " file"));
        ASSERT_TRUE(r.Skip(2));
        bool untouched = false;
        EXPECT_FALSE(kind.read(r, &untouched));
        EXPECT_TRUE(untouched);
        EXPECT_TRUE(r.Failed());
        EXPECT_EQ(r.Tell(), 2u);
      }
    }
    // With exactly enough bytes the read succeeds and ends at the end.
    std::vector<uint8_t> exact(kind.size, 0x5A);
    Sources src(exact);
    for (int s = 0; s < 2; ++s) {
      LeReader r = s == 0 ? src.Memory() : src.FileRange();
      bool untouched = true;
      EXPECT_TRUE(kind.read(r, &untouched)) << kind.name;
      EXPECT_TRUE(r.AtEnd()) << kind.name;
      EXPECT_TRUE(r.Ok()) << kind.name;
    }
  }
}

TEST(LeReader, FailureIsSticky) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  Sources src(bytes);
  for (int s = 0; s < 2; ++s) {
    LeReader r = s == 0 ? src.Memory() : src.FileRange();
    uint32_t v = 0;
    ASSERT_TRUE(r.U32(v));
    EXPECT_FALSE(r.Skip(5));  // only 4 left
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Tell(), 4u);
    // Bytes remain, yet nothing reads any more, and Seek does not revive the reader.
    uint8_t b = 0;
    EXPECT_FALSE(r.U8(b));
    EXPECT_FALSE(r.Seek(0));
    EXPECT_FALSE(r.U32(v));
    EXPECT_FALSE(r.Has(1));
    EXPECT_TRUE(r.Failed());
    EXPECT_TRUE(r.Sub(0, 1).Failed());
  }
}

TEST(LeReader, ValuesAreLittleEndianAndAgreeBetweenMemoryAndFileRange) {
  std::vector<uint8_t> bytes = {
      0xFE,                    // U8
      0x80,                    // I8 -128
      0x34, 0x12,              // U16 0x1234
      0xFE, 0xFF,              // I16 -2
      0x78, 0x56, 0x34, 0x12,  // U32 0x12345678
      0xFF, 0xFF, 0xFF, 0x7F,  // I32 INT32_MAX
      0x00, 0x00, 0xC0, 0xBF,  // F32 -1.5
      'a',  'b',  0,    'x',   // FixedString(4) "ab"
      0xA4, 0x40, 0xA4, 0x41,  // FixedString(4) BIG5 bytes kept as they are
  };
  Sources src(bytes);
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s == 0 ? "memory" : "file");
    LeReader r = s == 0 ? src.Memory() : src.FileRange();
    uint8_t u8; int8_t i8; uint16_t u16; int16_t i16; uint32_t u32; int32_t i32; float f;
    std::string a, b;
    ASSERT_TRUE(r.U8(u8) && r.I8(i8) && r.U16(u16) && r.I16(i16) && r.U32(u32) && r.I32(i32) &&
                r.F32(f) && r.FixedString(4, a) && r.FixedString(4, b));
    EXPECT_EQ(u8, 0xFE);
    EXPECT_EQ(i8, -128);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(i32, 0x7FFFFFFF);
    EXPECT_EQ(f, -1.5f);
    EXPECT_EQ(a, "ab");
    EXPECT_EQ(b, "\xA4\x40\xA4\x41");
    EXPECT_TRUE(r.AtEnd());
    // The file range ends where the range ends, not where the file does.
    uint8_t more;
    EXPECT_FALSE(r.U8(more));
  }
}

TEST(LeReader, HasDoesNotOverflow) {
  std::vector<uint8_t> bytes(16);
  LeReader r(bytes);
  uint32_t v;
  ASSERT_TRUE(r.U32(v));  // 12 left
  struct Case { uint64_t count, elem; bool has; } cases[] = {
      {3, 4, true},  {4, 3, true},   {13, 1, false}, {4, 4, false},
      {0, kMax, true}, {kMax, 0, true}, {kMax, 1, false}, {kMax, 2, false},
      {2, kMax, false}, {kMax, kMax, false}, {(kMax / 4) + 1, 4, false},  // count*4 wraps to 0
      {(uint64_t{1} << 62) + 3, 4, false},  // count*4 wraps to 12
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.Has(c.count, c.elem), c.has) << c.count << " x " << c.elem;
  }
  EXPECT_TRUE(r.Ok());  // Has never fails the reader
  EXPECT_EQ(r.Tell(), 4u);
}

TEST(LeReader, SkipAndSeekBounds) {
  std::vector<uint8_t> bytes(10);
  LeReader r(bytes);
  EXPECT_TRUE(r.Seek(10));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_TRUE(r.Seek(3));
  EXPECT_FALSE(LeReader(bytes).Seek(11));
  LeReader s(bytes);
  ASSERT_TRUE(s.Skip(4));
  EXPECT_FALSE(s.Skip(kMax));  // would wrap the position
  EXPECT_EQ(s.Tell(), 4u);
  LeReader t(bytes);
  EXPECT_TRUE(t.Skip(10));
  EXPECT_TRUE(t.Bytes(nullptr, 0));  // nothing asked at the end: fine
}

TEST(LeReader, SubRanges) {
  std::vector<uint8_t> bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Sources src(bytes);
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s == 0 ? "memory" : "file");
    LeReader r = s == 0 ? src.Memory() : src.FileRange();
    ASSERT_TRUE(r.Skip(7));  // the parent's position does not matter to Sub
    LeReader sub = r.Sub(2, 5);
    ASSERT_TRUE(sub.Ok());
    EXPECT_EQ(sub.Size(), 5u);
    uint32_t v;
    ASSERT_TRUE(sub.U32(v));
    EXPECT_EQ(v, 0x05040302u);
    uint8_t b;
    ASSERT_TRUE(sub.U8(b));
    EXPECT_EQ(b, 6);
    EXPECT_FALSE(sub.U8(b));  // the sub range ends before the parent does
    // The parent goes on where it was.
    ASSERT_TRUE(r.U8(b));
    EXPECT_EQ(b, 7);
    // A sub of a sub is relative to its own range.
    LeReader inner = r.Sub(4, 6).Sub(1, 2);
    uint16_t w;
    ASSERT_TRUE(inner.U16(w));
    EXPECT_EQ(w, 0x0605);

    struct Bad { uint64_t off, size; } bad[] = {
        {11, 0}, {0, 11}, {10, 1}, {5, 6}, {1, kMax}, {kMax, 1}, {kMax, kMax},
    };
    for (const Bad& c : bad) {
      EXPECT_TRUE(r.Sub(c.off, c.size).Failed()) << c.off << "+" << c.size;
    }
    EXPECT_TRUE(r.Sub(10, 0).Ok());
    EXPECT_TRUE(r.Sub(0, 10).Ok());
  }
}

TEST(LeReader, FileRangeOutsideTheFileFails) {
  TempDir dir;
  std::string path = dir.File("ten.bin", std::vector<uint8_t>(10, 7));
  struct Case { uint64_t off, size; bool ok; } cases[] = {
      {0, 10, true}, {10, 0, true}, {4, 6, true}, {0, 11, false}, {9, 2, false},
      {11, 0, false}, {1, kMax, false}, {kMax, 2, false},
  };
  for (const Case& c : cases) {
    LeReader r;
    EXPECT_EQ(r.OpenFileRange(path, c.off, c.size), c.ok) << c.off << "+" << c.size;
    EXPECT_EQ(r.Failed(), !c.ok);
  }
  LeReader whole;
  ASSERT_TRUE(whole.OpenFile(path));
  EXPECT_EQ(whole.Size(), 10u);
  LeReader missing;
  EXPECT_FALSE(missing.OpenFile(dir.Path() + "/missing.bin"));
  EXPECT_TRUE(missing.Failed());
  uint8_t b;
  EXPECT_FALSE(missing.U8(b));
  LeReader folder;
  EXPECT_FALSE(folder.OpenFile(dir.Path()));
}

TEST(LeReader, WindowsStylePathsGoThroughTheResolver) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir.Path() + "/Scene").c_str(), 0755), 0);
  dir.File("Scene/Scene001.QVE", {0x2A, 0, 0, 0});
  LeReader r;
  ASSERT_TRUE(r.OpenFileRange(dir.Path() + "\\scene\\scene001.qve", 0, 4));
  uint32_t v;
  ASSERT_TRUE(r.U32(v));
  EXPECT_EQ(v, 42u);
  // The writer replaces the same file rather than making a second one beside it.
  LeWriter w;
  w.U16(7);
  ASSERT_TRUE(w.WriteFile(dir.Path() + "\\SCENE\\scene001.qve"));
  LeReader again;
  ASSERT_TRUE(again.OpenFile(dir.Path() + "/Scene/Scene001.QVE"));
  EXPECT_EQ(again.Size(), 2u);
}

TEST(LeReader, FileThatShrinksUnderTheReaderFailsCleanly) {
  TempDir dir;
  std::string path = dir.File("shrink.bin", std::vector<uint8_t>(64, 1));
  LeReader r;
  ASSERT_TRUE(r.OpenFile(path));
  ASSERT_EQ(::truncate(path.c_str(), 8), 0);
  EXPECT_EQ(r.Size(), 64u);  // the size was taken at open
  uint8_t buf[32];
  EXPECT_TRUE(r.Bytes(buf, 8));
  EXPECT_FALSE(r.Bytes(buf, 32));
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.Tell(), 8u);
}

TEST(LeReader, ReaderAndSubsKeepTheFileThatWasOpened) {
  // A file replaced by rename (as the atomic writer does) while a reader is open.
  TempDir dir;
  std::string path = dir.File("swap.bin", {1, 2, 3, 4, 5, 6, 7, 8});
  std::string other = dir.File("other.bin", {9, 9, 9, 9, 9, 9, 9, 9});
  LeReader r;
  ASSERT_TRUE(r.OpenFile(path));
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  LeReader sub = r.Sub(4, 4);
  uint32_t v;
  ASSERT_TRUE(sub.U32(v));
  EXPECT_EQ(v, 0x08070605u);
  ASSERT_TRUE(r.U32(v));
  EXPECT_EQ(v, 0x04030201u);
}

TEST(LeReader, LargeReadsAcrossTheReadAhead) {
  std::vector<uint8_t> bytes(40000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  Sources src(bytes);
  LeReader r = src.FileRange();
  std::vector<uint8_t> got(bytes.size());
  // Small, odd and large pieces mixed, so reads start inside, across and past the read-ahead.
  size_t at = 0;
  for (size_t piece : {size_t{1}, size_t{3}, size_t{8190}, size_t{5}, size_t{20000}, size_t{2}}) {
    ASSERT_TRUE(r.Bytes(got.data() + at, piece));
    at += piece;
  }
  ASSERT_TRUE(r.Bytes(got.data() + at, bytes.size() - at));
  EXPECT_EQ(got, bytes);
  ASSERT_TRUE(r.Seek(8191));
  uint8_t b;
  ASSERT_TRUE(r.U8(b));
  EXPECT_EQ(b, bytes[8191]);
}

TEST(LeReader, MovedReaderKeepsTheFile) {
  TempDir dir;
  std::string path = dir.File("move.bin", {1, 2, 3, 4});
  LeReader a;
  ASSERT_TRUE(a.OpenFile(path));
  uint8_t b;
  ASSERT_TRUE(a.U8(b));
  LeReader c(std::move(a));
  ASSERT_TRUE(c.U8(b));
  EXPECT_EQ(b, 2);
  LeReader d;
  d = std::move(c);
  uint16_t w;
  ASSERT_TRUE(d.U16(w));
  EXPECT_EQ(w, 0x0403);
  EXPECT_EQ(c.Size(), 0u);
}

TEST(LeWriter, MarksWhereEachFieldStarts) {
  LeWriter w;
  w.U8(1);  // before marking: no mark
  std::vector<uint32_t> starts;
  w.MarkFields(&starts);
  w.U16(2);
  w.F32(3.0f);  // one field, not two
  w.Chars("abcd", 4);  // a text is one field
  const uint8_t raw[] = {5, 6};
  w.Bytes(raw, 2);  // a byte array, one field per byte
  w.Zeros(3);
  w.FixedString("xy", 5);
  w.Zeros(0);  // nothing written, nothing marked
  w.MarkFields(nullptr);
  w.U8(7);
  EXPECT_EQ(starts, (std::vector<uint32_t>{1, 3, 7, 11, 12, 13, 16}));
  EXPECT_EQ(w.Size(), 22u);
  EXPECT_EQ(w.Data()[16], 'x');
}

TEST(LeWriter, ValuesRoundTripWithExactBytes) {
  LeWriter w;
  w.U8(0xAB);
  w.I8(-1);
  w.U16(0xBEEF);
  w.I16(-300);
  w.U32(0x11223344);
  w.I32(-2);
  w.F32(1.0f);
  const uint8_t raw[] = {9, 8, 7};
  w.Bytes(raw, 3);
  w.Zeros(2);
  const std::vector<uint8_t> expect = {0xAB, 0xFF, 0xEF, 0xBE, 0xD4, 0xFE, 0x44, 0x33, 0x22, 0x11,
                                       0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 9,    8,
                                       7,    0,    0};
  EXPECT_EQ(w.Data(), expect);

  LeReader r(w.Data());
  uint8_t u8; int8_t i8; uint16_t u16; int16_t i16; uint32_t u32; int32_t i32; float f;
  ASSERT_TRUE(r.U8(u8) && r.I8(i8) && r.U16(u16) && r.I16(i16) && r.U32(u32) && r.I32(i32) &&
              r.F32(f));
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(i8, -1);
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_EQ(i16, -300);
  EXPECT_EQ(u32, 0x11223344u);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(f, 1.0f);
}

TEST(LeWriter, FixedStringPadsAndCuts) {
  struct Case { std::string src; size_t field; std::string bytes; } cases[] = {
      {"abc", 6, std::string("abc\0\0\0", 6)},
      {"abcdefgh", 4, "abcd"},                                    // cut at the field
      {std::string("ab\0cd", 5), 5, std::string("ab\0\0\0", 5)},  // stops at the NUL
      {"", 3, std::string(3, '\0')},
      {"abc", 0, ""},
      // A cut never leaves half of a double-byte character.
      {"\xA4\x40\xA4\x41", 3, std::string("\xA4\x40\0", 3)},
      {"a\xA4\x40", 2, std::string("a\0", 2)},
      {"\xA4\x40\xA4\x41", 4, "\xA4\x40\xA4\x41"},
  };
  for (const Case& c : cases) {
    LeWriter w;
    w.FixedString(c.src, c.field);
    EXPECT_EQ(std::string(w.Data().begin(), w.Data().end()), c.bytes) << c.src << "/" << c.field;
  }
}

TEST(LeWriter, PatchU32InsideOnly) {
  LeWriter w;
  w.U32(0);
  w.U16(0xFFFF);
  EXPECT_TRUE(w.PatchU32(0, 0x04030201));
  EXPECT_TRUE(w.PatchU32(2, 0xAABBCCDD));  // last 4 bytes
  const std::vector<uint8_t> expect = {0x01, 0x02, 0xDD, 0xCC, 0xBB, 0xAA};
  EXPECT_EQ(w.Data(), expect);
  for (size_t off : {size_t{3}, size_t{6}, size_t{7}, std::numeric_limits<size_t>::max() - 1}) {
    EXPECT_FALSE(w.PatchU32(off, 0)) << off;
  }
  EXPECT_EQ(w.Data(), expect);
}

TEST(LeWriter, WriteFileRoundTrip) {
  TempDir dir;
  std::string path = dir.Name("out.bin");
  LeWriter w;
  w.U32(0xCAFEF00D);
  w.FixedString("name", 8);
  ASSERT_TRUE(w.WriteFile(path));
  LeReader r;
  ASSERT_TRUE(r.OpenFile(path));
  EXPECT_EQ(r.Size(), 12u);
  uint32_t v;
  std::string s;
  ASSERT_TRUE(r.U32(v) && r.FixedString(8, s));
  EXPECT_EQ(v, 0xCAFEF00Du);
  EXPECT_EQ(s, "name");
  // Over the old file, which is replaced whole.
  LeWriter shorter;
  shorter.U8(1);
  ASSERT_TRUE(shorter.WriteFile(path));
  LeReader again;
  ASSERT_TRUE(again.OpenFile(path));
  EXPECT_EQ(again.Size(), 1u);
}

}  // namespace
