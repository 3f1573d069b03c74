#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "mfc/afx.h"

namespace {

// Two BIG5 characters whose trail bytes are ASCII letters and a backslash: 0xA4 0x41 and
// 0xB3 0x5C ("\\" as the trail byte).
const char kBig5A[] = "\xA4\x41";
const char kBig5Backslash[] = "\xB3\x5C";

TEST(CString, ConstructionAndConversion) {
  EXPECT_STREQ(CString(), "");
  EXPECT_STREQ(CString(static_cast<const char*>(nullptr)), "");
  EXPECT_STREQ(CString('x', 3), "xxx");
  EXPECT_STREQ(CString("abcdef", 3), "abc");
  EXPECT_STREQ(CString("abc", 0), "");
  CString s = "hello";
  LPCTSTR p = s;
  EXPECT_STREQ(p, "hello");
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_FALSE(s.IsEmpty());
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(s, "");
}

TEST(CString, ConcatenationAndComparison) {
  CString a = "ab";
  a += "cd";
  a += 'e';
  a += CString("f");
  EXPECT_STREQ(a, "abcdef");
  EXPECT_STREQ("x" + a + 'y', "xabcdefy");
  EXPECT_TRUE(a == "abcdef");
  EXPECT_TRUE("abcdef" == a);
  EXPECT_TRUE(a != "abcdeF");
  EXPECT_TRUE(a == CString("abcdef"));
  EXPECT_TRUE(CString("abc") < CString("abd"));
  // Bytes compare unsigned: a BIG5 lead byte sorts after ASCII.
  EXPECT_LT(CString("z").Compare(kBig5A), 0);
  EXPECT_GT(CString(kBig5A).Compare("z"), 0);
  EXPECT_EQ(CString("abc").Compare("abc"), 0);
  EXPECT_LT(CString("ab").Compare("abc"), 0);
  std::map<CString, int> m{{"b", 2}, {"a", 1}};
  EXPECT_EQ(m.begin()->second, 1);
}

TEST(CString, CompareNoCaseFoldsAsciiOnly) {
  struct Case { const char* a; const char* b; int sign; } cases[] = {
      {"Scene01.QVE", "scene01.qve", 0},
      {"abc", "ABD", -1},
      {"ABD", "abc", 1},
      {"ab", "AB ", -1},
      {"", "", 0},
      // Same lead byte, trail bytes 'A' and 'a': different characters, never folded together.
      {"\xA4\x41", "\xA4\x61", -1},
      {"x\xA4\x61y", "X\xA4\x61Y", 0},
      {"\xA4\x61", "\xA4\x41", 1},
      // Lead bytes after ASCII, as bytes.
      {"\xA4\x40", "z", 1},
  };
  for (const Case& c : cases) {
    int r = CString(c.a).CompareNoCase(c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(CString, LeftMidRightClampAtBounds) {
  CString s = "abcdef";
  EXPECT_STREQ(s.Left(0), "");
  EXPECT_STREQ(s.Left(3), "abc");
  EXPECT_STREQ(s.Left(99), "abcdef");
  EXPECT_STREQ(s.Left(-1), "");
  EXPECT_STREQ(s.Mid(2), "cdef");
  EXPECT_STREQ(s.Mid(6), "");
  EXPECT_STREQ(s.Mid(7), "");
  EXPECT_STREQ(s.Mid(-3), "abcdef");
  EXPECT_STREQ(s.Mid(2, 2), "cd");
  EXPECT_STREQ(s.Mid(4, 99), "ef");
  EXPECT_STREQ(s.Mid(5, -1), "");
  EXPECT_STREQ(s.Right(2), "ef");
  EXPECT_STREQ(s.Right(99), "abcdef");
  EXPECT_STREQ(s.Right(0), "");
}

TEST(CString, FindAtBoundsAndOverDoubleByteCharacters) {
  CString s = "a\\b\\c";
  EXPECT_EQ(s.Find('\\'), 1);
  EXPECT_EQ(s.Find('\\', 1), 1);
  EXPECT_EQ(s.Find('\\', 2), 3);
  EXPECT_EQ(s.Find('\\', 4), -1);
  EXPECT_EQ(s.Find('\\', 99), -1);
  EXPECT_EQ(s.Find('c', 4), 4);
  EXPECT_EQ(s.ReverseFind('\\'), 3);
  EXPECT_EQ(s.ReverseFind('z'), -1);
  EXPECT_EQ(s.Find("b\\c"), 2);
  EXPECT_EQ(s.Find("c", 5), -1);
  EXPECT_EQ(s.Find("", 5), 5);
  EXPECT_EQ(s.Find("", 6), -1);
  EXPECT_EQ(s.Find("\\c\\"), -1);
  EXPECT_EQ(CString().Find('a'), -1);
  EXPECT_EQ(CString().Find("a"), -1);

  // A folder whose name ends in a character with a backslash trail byte: the separators found
  // are the real ones only.
  CString path = CString("save") + kBig5Backslash + "\\VT1.sav";
  EXPECT_EQ(path.Find('\\'), 6);
  EXPECT_EQ(path.ReverseFind('\\'), 6);
  EXPECT_STREQ(path.Mid(path.ReverseFind('\\') + 1), "VT1.sav");
  CString tail = CString("x") + kBig5Backslash;
  EXPECT_EQ(tail.ReverseFind('\\'), -1);
  // A match may not start on a trail byte.
  CString pair = CString(kBig5A) + "A";
  EXPECT_EQ(pair.Find('A'), 2);
  EXPECT_EQ(pair.Find("A"), 2);
  EXPECT_EQ(pair.Find(kBig5A), 0);
}

TEST(CString, ReplaceRemoveInsertDelete) {
  CString s = "a.b.c";
  EXPECT_EQ(s.Replace('.', '/'), 2);
  EXPECT_STREQ(s, "a/b/c");
  CString t = "one two one";
  EXPECT_EQ(t.Replace("one", "three"), 2);
  EXPECT_STREQ(t, "three two three");
  EXPECT_EQ(t.Replace("three", ""), 2);
  EXPECT_STREQ(t, " two ");
  EXPECT_EQ(t.Replace("", "x"), 0);
  CString aa = "aaa";
  EXPECT_EQ(aa.Replace("a", "aa"), 3);  // no rescanning of the replacement
  EXPECT_STREQ(aa, "aaaaaa");
  // The trail byte of a double-byte character is not a backslash to replace.
  CString p = CString("d") + kBig5Backslash + "\\f";
  EXPECT_EQ(p.Replace('\\', '/'), 1);
  EXPECT_EQ(p, CString("d") + kBig5Backslash + "/f");
  EXPECT_EQ(p.Replace("\\", "/"), 0);
  CString r = CString(kBig5Backslash) + "\\";
  EXPECT_EQ(r.Remove('\\'), 1);
  EXPECT_EQ(r, CString(kBig5Backslash));

  CString i = "ac";
  EXPECT_EQ(i.Insert(1, 'b'), 3);
  EXPECT_EQ(i.Insert(99, "d"), 4);
  EXPECT_STREQ(i, "abcd");
  EXPECT_EQ(i.Delete(1, 2), 2);
  EXPECT_STREQ(i, "ad");
  EXPECT_EQ(i.Delete(1, 99), 1);
  EXPECT_STREQ(i, "a");
}

TEST(CString, CaseChangesLeaveTrailBytes) {
  CString s = CString("abC") + kBig5A + "\xA4\x61" + "xY";
  s.MakeUpper();
  EXPECT_EQ(s, CString("ABC") + kBig5A + "\xA4\x61" + "XY");
  s.MakeLower();
  EXPECT_EQ(s, CString("abc") + kBig5A + "\xA4\x61" + "xy");
  CString rev = CString("ab") + kBig5A;
  rev.MakeReverse();
  EXPECT_EQ(rev, CString(kBig5A) + "ba");
}

TEST(CString, Trim) {
  CString s = " \t\r\nabc \n";
  s.TrimLeft();
  EXPECT_STREQ(s, "abc \n");
  s.TrimRight();
  EXPECT_STREQ(s, "abc");
  CString t = "xxaxx";
  t.TrimLeft('x');
  EXPECT_STREQ(t, "axx");
  t.TrimRight("x");
  EXPECT_STREQ(t, "a");
  CString all = "   ";
  all.Trim();
  EXPECT_TRUE(all.IsEmpty());
  // A trailing double-byte character whose trail byte is a backslash stays whole.
  CString d = CString("dir") + kBig5Backslash + "\\\\";
  d.TrimRight('\\');
  EXPECT_EQ(d, CString("dir") + kBig5Backslash);
}

TEST(CString, FormatGrowsPastSmallBuffersAndMaySelfReference) {
  CString s;
  s.Format("%d-%s-%.2f", 42, "x", 1.5);
  EXPECT_STREQ(s, "42-x-1.50");
  std::string longText(5000, 'q');
  s.Format("<%s>", longText.c_str());
  EXPECT_EQ(s.GetLength(), 5002);
  EXPECT_EQ(std::string(s.GetString()), "<" + longText + ">");
  // The argument is this string's own text.
  s = "abc";
  s.Format("%s%s%s", (LPCTSTR)s, (LPCTSTR)s, (LPCTSTR)s);
  EXPECT_STREQ(s, "abcabcabc");
  s.AppendFormat("%03d", 7);
  EXPECT_STREQ(s, "abcabcabc007");
  s.AppendFormat("%s", longText.c_str());
  EXPECT_EQ(s.GetLength(), 12 + 5000);
  CString file;
  file.Format("%sscene\\scene00%d.qve", "data\\", 5);
  EXPECT_STREQ(file, "data\\scene\\scene005.qve");
  // A CString passed as it stands, as the program's code does.
  CString folder = "data\\";
  CString name;
  name.Format("%s%s%c%u", folder, std::string("x"), 'y', 7u);
  EXPECT_STREQ(name, "data\\xy7");
  name.Format("%s", name);
  EXPECT_STREQ(name, "data\\xy7");
}

TEST(CString, GetBufferAndReleaseBuffer) {
  CString s = "abc";
  char* p = s.GetBuffer(10);
  EXPECT_STREQ(p, "abc");  // the current text is in the buffer
  std::strcpy(p, "0123456789");
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "0123456789");
  EXPECT_EQ(s.GetLength(), 10);

  p = s.GetBuffer(0);  // smaller than the text: the whole text is still there
  p[2] = '\0';
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "01");

  p = s.GetBuffer(8);
  std::memcpy(p, "abcdefgh", 8);
  s.ReleaseBuffer(4);
  EXPECT_STREQ(s, "abcd");
  EXPECT_EQ(s.GetLength(), 4);

  CString e;
  p = e.GetBufferSetLength(3);
  std::memcpy(p, "xyz", 3);
  e.ReleaseBuffer();
  EXPECT_STREQ(e, "xyz");
}

TEST(CString, ByteAccess) {
  CString s = "abc";
  EXPECT_EQ(s[1], 'b');
  EXPECT_EQ(s.GetAt(2), 'c');
  EXPECT_EQ(s.GetAt(3), '\0');
  EXPECT_EQ(s.GetAt(-1), '\0');
  s.SetAt(0, 'X');
  s.SetAt(9, 'Y');  // outside: nothing happens
  EXPECT_STREQ(s, "Xbc");
  EXPECT_EQ(s.FindOneOf("cb"), 1);
  EXPECT_EQ(s.FindOneOf("z"), -1);
}

}  // namespace
