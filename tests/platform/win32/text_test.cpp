#include "win32/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// "中文" in BIG5 and in UTF-8.
const char kBig5[] = "\xA4\xA4\xA4\xE5";
const char kUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(Big5, ConvertsBothWays) {
  EXPECT_EQ(qv::Big5ToUtf8(kBig5), kUtf8);
  EXPECT_EQ(qv::Utf8ToBig5(kUtf8), kBig5);
  EXPECT_EQ(qv::Big5ToUtf8(std::string("HP ") + kBig5 + " 100"), std::string("HP ") + kUtf8 + " 100");
  EXPECT_EQ(qv::Utf8ToBig5(qv::Big5ToUtf8("@1\xB6\xA4\xA7\xF0")), "@1\xB6\xA4\xA7\xF0");  // colour escape kept
  EXPECT_EQ(qv::Big5ToUtf8(""), "");
}

TEST(Big5, UnconvertibleBecomesQuestionMark) {
  // An emoji has no BIG5 form; a stray continuation byte is not UTF-8.
  EXPECT_EQ(qv::Utf8ToBig5("a\xF0\x9F\x98\x80" "b"), "a?b");
  EXPECT_EQ(qv::Utf8ToBig5("a\x80" "b"), "a?b");
  // A lead byte with an impossible trail byte, and a lead byte cut off at the end.
  EXPECT_EQ(qv::Big5ToUtf8("x\xA4\x20y"), "x? y");
  EXPECT_EQ(qv::Big5ToUtf8(std::string(kBig5) + "\xA4"), std::string(kUtf8) + "?");
}

TEST(Big5, CutNeverSplitsACharacter) {
  // "A中B文" = 41 A4A4 42 A4E5
  const std::string s = "A\xA4\xA4" "B\xA4\xE5";
  struct Case {
    size_t n;
    size_t expected;
  };
  const Case cases[] = {
      {0, 0}, {1, 1},
      {2, 1},  // inside the first double-byte character: back to its start
      {3, 3}, {4, 4},
      {5, 4},  // inside the second
      {6, 6}, {100, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::Big5CutLength(s, c.n), c.expected) << "n=" << c.n;
  // A NUL ends the text; a lead byte with no trail byte is not a character.
  EXPECT_EQ(qv::Big5CutLength(std::string("ab\0cd", 5), 5), 2u);
  EXPECT_EQ(qv::Big5CutLength(std::string("a\xA4\0b", 4), 4), 1u);
  EXPECT_EQ(qv::Big5CutLength("a\xA4", 10), 1u);
  // Bytes 0x80 and 0xFF are single bytes.
  EXPECT_EQ(qv::Big5CutLength("\x80\xFF", 1), 1u);
}

TEST(Big5, CopyTruncateTerminates) {
  char buf[5];
  std::memset(buf, 'z', sizeof buf);
  qv::Big5CopyTruncate(buf, sizeof buf, "A\xA4\xA4" "B\xA4\xE5");  // 4 bytes of room: "A中B"
  EXPECT_STREQ(buf, "A\xA4\xA4" "B");
  std::memset(buf, 'z', sizeof buf);
  qv::Big5CopyTruncate(buf, 3, "AB\xA4\xA4");  // room for 2: "AB"
  EXPECT_STREQ(buf, "AB");
  qv::Big5CopyTruncate(buf, 2, "\xA4\xA4");  // room for 1: nothing
  EXPECT_STREQ(buf, "");
  buf[0] = 'q';
  qv::Big5CopyTruncate(buf, 0, "abc");  // no room at all: untouched
  EXPECT_EQ(buf[0], 'q');
}

}  // namespace
