/*
 * Tests CFile on real files in a temporary folder that is made before each test and removed after
 * it. Put and Get go through stdio, so what CFile wrote is checked without relying on CFile
 * itself. Open and the static calls report failure by their result and an optional exception
 * object, while a failed write or seek shows up in HasError. Contents are read back only once the
 * CFile is closed or out of scope.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scratch_dir.h"
#include "mfc/afx.h"

namespace {

class CFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string.
    std::string tmpl = qvtest::TempFolder() + "/qv_cfile_XXXXXX";
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    // The error_code form keeps a failed cleanup from throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  // Writes by length, so the bytes may include zeros, and replaces a file that is already there.
  void Put(const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen(P(name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Returns a marker when the file cannot be opened, so a missing file is told apart from an empty
  // one, which gives "".
  std::string Get(const std::string& name) {
    std::string out;
    FILE* f = std::fopen(P(name).c_str(), "rb");
    if (!f) return "<missing>";
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }

  std::string dir_;
};

TEST_F(CFileTest, CreateTruncatesAndNoTruncateKeeps) {
  Put("a.bin", "old contents");
  {
    // The inner scope matters: the destructor closes the file before Get reads it.
    CFile f;
    ASSERT_TRUE(f.Open(P("a.bin").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("new", 3);
  }
  EXPECT_EQ(Get("a.bin"), "new");
  {
    CFile f;
    ASSERT_TRUE(f.Open(P("a.bin").c_str(),
                       CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::shareDenyNone));
    EXPECT_EQ(f.GetLength(), 3u);
    EXPECT_EQ(f.GetPosition(), 0u);  // at the start, not appending
    // Without this seek the two bytes would land at position 0 and turn "new" into "erw".
    f.SeekToEnd();
    f.Write("er", 2);
    f.Close();
    EXPECT_FALSE(f.HasError());
  }
  EXPECT_EQ(Get("a.bin"), "newer");
  // modeNoTruncate still creates a missing file.
  CFile g;
  ASSERT_TRUE(g.Open(P("fresh.bin").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  g.Close();
  EXPECT_EQ(Get("fresh.bin"), "");
}

TEST_F(CFileTest, OpenFailuresReportTheCause) {
  // A fresh exception object for each kind of failure keeps an earlier cause from passing for a
  // later one.
  CFileException e;
  CFile f;
  EXPECT_FALSE(f.Open(P("missing.bin").c_str(), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(Get("missing.bin"), "<missing>");  // a read open creates nothing

  // Without modeCreate a write open does not create either.
  CFileException w;
  EXPECT_FALSE(f.Open(P("missing.bin").c_str(), CFile::modeWrite, &w));
  EXPECT_EQ(w.m_cause, CFileException::fileNotFound);

  CFileException b;
  // A missing parent folder gives the same cause as a missing file, even with modeCreate.
  EXPECT_FALSE(f.Open(P("nofolder/x.bin").c_str(), CFile::modeCreate | CFile::modeWrite, &b));
  EXPECT_EQ(b.m_cause, CFileException::fileNotFound);

  // A folder is not a file.
  CFileException d;
  // POSIX lets a folder be opened for reading, so refusing it takes a check beyond the open call
  // itself.
  EXPECT_FALSE(f.Open(dir_.c_str(), CFile::modeRead, &d));
  EXPECT_EQ(d.m_cause, CFileException::accessDenied);
  EXPECT_FALSE(f.IsOpen());

  // The error argument is optional.
  EXPECT_FALSE(f.Open(P("missing.bin").c_str(), CFile::modeRead));
  EXPECT_FALSE(f.Open("", CFile::modeRead));
}

TEST_F(CFileTest, ReadWriteSeekAndLength) {
  CFile f;
  ASSERT_TRUE(f.Open(P("s.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite));
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetLength(), 10u);
  EXPECT_EQ(f.GetPosition(), 10u);
  EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_STREQ(buf, "234");
  // The read of three bytes from 2 left the position at 5, and one more makes 6.
  EXPECT_EQ(f.Seek(1, CFile::current), 6u);
  EXPECT_EQ(f.Seek(-2, CFile::end), 8u);
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(f.Read(buf, 16), 2u);  // short read at the end
  EXPECT_STREQ(buf, "89");
  EXPECT_EQ(f.Read(buf, 4), 0u);
  // A seek before the start fails and leaves the position.
  EXPECT_EQ(f.Seek(-1, CFile::begin), ~ULONGLONG{0});
  EXPECT_TRUE(f.HasError());
  // Still 10, where the short read from 8 ended.
  EXPECT_EQ(f.GetPosition(), 10u);
  f.SeekToBegin();
  EXPECT_EQ(f.GetPosition(), 0u);
  EXPECT_EQ(f.SeekToEnd(), 10u);
  // Writing past the end grows the file.
  f.Seek(12, CFile::begin);
  f.Write("x", 1);
  // One byte written at 12 makes the length 13, although the text ended at 10.
  EXPECT_EQ(f.GetLength(), 13u);
  // Cuts the file back to its first four bytes, which drops both the gap and the "x".
  f.SetLength(4);
  EXPECT_EQ(f.GetLength(), 4u);
  f.Flush();
  f.Close();
  EXPECT_EQ(Get("s.bin"), "0123");
  // A closed file reads nothing and reports its writes.
  EXPECT_EQ(f.Read(buf, 1), 0u);
  f.Write("y", 1);
  EXPECT_TRUE(f.HasError());
}

TEST_F(CFileTest, ReadOnlyOpenCannotWrite) {
  Put("r.bin", "abc");
  CFile f;
  ASSERT_TRUE(f.Open(P("r.bin").c_str(), CFile::modeRead | CFile::typeBinary));
  // Write returns no result, so HasError is the way to learn that it was refused.
  f.Write("zz", 2);
  EXPECT_TRUE(f.HasError());
  f.Close();
  EXPECT_EQ(Get("r.bin"), "abc");
}

TEST_F(CFileTest, RemoveAndRename) {
  Put("a.txt", "A");
  Put("b.txt", "B");
  CFileException e;
  // Rename does not replace an existing file.
  EXPECT_FALSE(CFile::Rename(P("a.txt").c_str(), P("b.txt").c_str(), &e));
  // A plain POSIX rename would have replaced b.txt, so its old contents are checked as well as the
  // result.
  EXPECT_EQ(Get("b.txt"), "B");
  EXPECT_TRUE(CFile::Rename(P("a.txt").c_str(), P("c.txt").c_str()));
  EXPECT_EQ(Get("a.txt"), "<missing>");
  EXPECT_EQ(Get("c.txt"), "A");
  EXPECT_TRUE(CFile::Remove(P("c.txt").c_str()));
  EXPECT_EQ(Get("c.txt"), "<missing>");
  CFileException r;
  EXPECT_FALSE(CFile::Remove(P("c.txt").c_str(), &r));
  EXPECT_EQ(r.m_cause, CFileException::fileNotFound);
  // A folder is not removed as a file.
  ASSERT_EQ(::mkdir(P("sub").c_str(), 0755), 0);
  EXPECT_FALSE(CFile::Remove(P("sub").c_str()));
  // Looks at the disk directly: the folder must survive the refused Remove.
  struct stat st;
  EXPECT_EQ(::stat(P("sub").c_str(), &st), 0);
}

TEST_F(CFileTest, WindowsStylePathWithWrongCaseOpensTheFile) {
  ASSERT_EQ(::mkdir(P("Save").c_str(), 0755), 0);
  Put("Save/VT1.sav", "save data");
  // Differs from the real path in its separators and in the case of both the folder and the file
  // name.
  std::string windows = dir_ + "\\save\\vt1.SAV";
  CFile f;
  ASSERT_TRUE(f.Open(windows.c_str(), CFile::modeRead | CFile::typeBinary));
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 9u);
  EXPECT_STREQ(buf, "save data");
  // The name comes back as the caller spelled it, not as it is stored on disk.
  EXPECT_STREQ(f.GetFileName(), "vt1.SAV");
  f.Close();
  // Writing through a wrong-case name replaces the existing file rather than adding a second one.
  ASSERT_TRUE(f.Open(windows.c_str(), CFile::modeCreate | CFile::modeWrite));
  f.Write("new", 3);
  f.Close();
  EXPECT_EQ(Get("Save/VT1.sav"), "new");
  // Get looks for this exact spelling, so a second file created beside the original would be found
  // here.
  EXPECT_EQ(Get("save/vt1.SAV"), "<missing>");
}

}  // namespace
