#include "win32/paths.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/scratch_dir.h"

namespace {

using qvtest::ScopedEnv;
using qvtest::ScratchDir;

std::vector<std::string> Entries(const std::string& folder) { return qvtest::FolderEntries(folder); }

std::string Win(std::string linuxPath) {
  for (char& c : linuxPath)
    if (c == '/') c = '\\';
  return linuxPath;
}

TEST(ResolvePath, BackslashesAndWrongCaseFindTheFile) {
  ScratchDir dir;
  dir.Write("Scene/Scene001.QVE", "x");
  // The data folder prefix as the program builds it, then a name in the wrong case.
  std::string windows = Win(dir.Path()) + "\\scene\\SCENE001.qve";
  EXPECT_EQ(qv::ResolvePath(windows), dir.Sub("Scene/Scene001.QVE"));
  EXPECT_TRUE(qv::FileExists(windows));
  EXPECT_FALSE(qv::DirectoryExists(windows));
  EXPECT_TRUE(qv::DirectoryExists(Win(dir.Path()) + "\\SCENE\\"));
}

TEST(ResolvePath, ExactCaseWinsOverOtherSpellings) {
  ScratchDir dir;
  dir.Write("Music/a.mp3", "upper");
  dir.Write("music/a.mp3", "lower");
  dir.Write("MUSIC/a.mp3", "caps");
  EXPECT_EQ(qv::ResolvePath(dir.Path() + "/music/a.mp3"), dir.Sub("music/a.mp3"));
  EXPECT_EQ(qv::ResolvePath(dir.Path() + "/MUSIC/a.mp3"), dir.Sub("MUSIC/a.mp3"));
  // No exact match: one of the spellings, the same one every time.
  std::string chosen = qv::ResolvePath(dir.Path() + "/mUsIc/a.mp3");
  EXPECT_EQ(chosen, dir.Sub("MUSIC/a.mp3"));
}

TEST(ResolvePath, MissingComponentsKeptAsWritten) {
  ScratchDir dir;
  dir.Write("Save/keep.txt", "");
  EXPECT_EQ(qv::ResolvePath(Win(dir.Path()) + "\\SAVE\\New\\VT1.sav"), dir.Sub("Save/New/VT1.sav"));
  EXPECT_EQ(qv::ResolvePath(Win(dir.Path()) + "\\save\\"), dir.Sub("Save/"));
}

TEST(ResolvePath, RelativePathsStayRelative) {
  EXPECT_EQ(qv::ResolvePath("no_such_folder_here\\Sub\\File.txt"), "no_such_folder_here/Sub/File.txt");
  EXPECT_EQ(qv::ResolvePath(""), "");
}

TEST(ResolvePath, DriveLettersMapUnderTheDriveRoot) {
  ScratchDir dir;
  qv::SetDriveRoot(dir.Path());
  dir.Write("c/Texture/Wall.DDS", "t");
  EXPECT_EQ(qv::ResolvePath("c:\\texture\\wall.dds"), dir.Sub("c/Texture/Wall.DDS"));
  EXPECT_EQ(qv::ResolvePath("C:\\texture\\wall.dds"), dir.Sub("c/Texture/Wall.DDS"));
  EXPECT_EQ(qv::ResolvePath("d:\\x\\y.txt"), dir.Sub("d/x/y.txt"));
  EXPECT_EQ(qv::ResolvePath("c:\\debug.txt"), dir.Sub("c/debug.txt"));
  qv::SetDriveRoot("");
}

TEST(DriveRoot, DefaultsFromTheEnvironment) {
  qv::SetDriveRoot("");
  {
    ScopedEnv root("QV_DRIVE_ROOT", "/srv/drives");
    EXPECT_EQ(qv::DriveRoot(), "/srv/drives");
  }
  ScopedEnv noRoot("QV_DRIVE_ROOT", nullptr);
  {
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(qv::DriveRoot(), "/xdg/data/vtrpg/drives");
  }
  ScopedEnv noData("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "/home/player");
  EXPECT_EQ(qv::DriveRoot(), "/home/player/.local/share/vtrpg/drives");
}

TEST(JoinDataName, NamesStayInsideTheFolder) {
  struct Case {
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {"boom.wav", true},
      {"fx\\boom.wav", true},
      {"fx/boom.wav", true},
      {"..boom.wav", true},  // a name, not a parent folder
      {"..\\boom.wav", false},
      {"../boom.wav", false},
      {"fx\\..\\..\\boom.wav", false},
      {"fx/..", false},
      {"\\etc\\passwd", false},
      {"/etc/passwd", false},
      {"c:\\windows\\boom.wav", false},
      {"C:boom.wav", false},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(qv::JoinDataName("data\\sound\\", c.name, &out), c.accepted) << c.name;
    if (c.accepted) { EXPECT_EQ(out, std::string("data\\sound\\") + c.name) << c.name; }
    else EXPECT_EQ(out, "untouched") << c.name;
  }
  std::string out;
  ASSERT_TRUE(qv::JoinDataName("data\\sound", "a.wav", &out));
  EXPECT_EQ(out, "data\\sound\\a.wav");
}

TEST(Files, MakeDirectoriesAndWriteThroughANewComponent) {
  ScratchDir dir;
  dir.Write("Save/old.txt", "");
  std::string folder = Win(dir.Path()) + "\\save\\Slot\\Deep";
  ASSERT_TRUE(qv::MakeDirectories(folder));
  EXPECT_TRUE(qv::DirectoryExists(dir.Sub("Save/Slot/Deep")));
  std::string file = folder + "\\VT1.sav";
  const char data[] = "abc";
  ASSERT_TRUE(qv::WriteFileAtomic(file, data, 3));
  EXPECT_EQ(dir.Read("Save/Slot/Deep/VT1.sav"), "abc");
  std::vector<uint8_t> back;
  ASSERT_TRUE(qv::ReadWholeFile(Win(dir.Path()) + "\\SAVE\\slot\\deep\\vt1.SAV", &back));
  EXPECT_EQ(std::string(back.begin(), back.end()), "abc");
}

TEST(Files, ReadWholeFileLeavesTheBufferOnFailure) {
  ScratchDir dir;
  std::vector<uint8_t> buf = {1, 2, 3};
  EXPECT_FALSE(qv::ReadWholeFile(dir.Sub("missing.bin"), &buf));
  EXPECT_FALSE(qv::ReadWholeFile(dir.Path(), &buf));  // a folder is not a file
  EXPECT_EQ(buf, (std::vector<uint8_t>{1, 2, 3}));
  dir.Write("empty.bin", "");
  EXPECT_TRUE(qv::ReadWholeFile(dir.Sub("empty.bin"), &buf));
  EXPECT_TRUE(buf.empty());
}

TEST(WriteFileAtomic, ReplacesTheOldFileAndLeavesNoTemporary) {
  ScratchDir dir;
  dir.Write("opt.sys", "old contents");
  ASSERT_EQ(::chmod(dir.Sub("opt.sys").c_str(), 0640), 0);
  ASSERT_TRUE(qv::WriteFileAtomic(dir.Sub("opt.sys"), "new", 3));
  EXPECT_EQ(dir.Read("opt.sys"), "new");
  struct stat st;
  ASSERT_EQ(::stat(dir.Sub("opt.sys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

// A new file never takes the place of anything that holds its name (a file, a folder, a link,
// also one that leads nowhere); what stood there stays as it was, no temporary file is left, and
// errno says why. Where nothing stands, the file is written whole.
TEST(WriteFileNew, NeverReplacesWhatHoldsTheName) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> place;  // what stands under "7.jpg" before the write
    int error;                                     // 0: written
  } cases[] = {
      {"nothing", [](const ScratchDir&) {}, 0},
      {"a file", [](const ScratchDir& d) { d.Write("7.jpg", "an earlier picture"); }, EEXIST},
      {"an empty file", [](const ScratchDir& d) { d.Write("7.jpg", ""); }, EEXIST},
      {"a folder", [](const ScratchDir& d) { d.Write("7.jpg/inside", "keep"); }, EEXIST},
      {"a link to a file", [](const ScratchDir& d) {
         d.Write("other", "its own");
         ASSERT_EQ(::symlink("other", d.Sub("7.jpg").c_str()), 0);
       }, EEXIST},
      {"a link that leads nowhere", [](const ScratchDir& d) { ASSERT_EQ(::symlink("gone", d.Sub("7.jpg").c_str()), 0); },
       EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    c.place(dir);
    const std::vector<std::string> before = Entries(dir.Path());
    std::string old;
    if (std::filesystem::is_regular_file(dir.Sub("7.jpg"))) old = dir.Read("7.jpg");
    errno = 0;
    const bool written = qv::WriteFileNew(Win(dir.Sub("7.jpg")), "picture", 7);
    const int error = errno;
    EXPECT_EQ(written, c.error == 0);
    if (c.error == 0) {
      EXPECT_EQ(dir.Read("7.jpg"), "picture");
      EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"7.jpg"}) << "no temporary file left";
      continue;
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Entries(dir.Path()), before) << "a temporary file was left or something moved";
    if (!old.empty() || std::filesystem::is_regular_file(dir.Sub("7.jpg"))) { EXPECT_EQ(dir.Read("7.jpg"), old); }
    if (std::filesystem::is_directory(dir.Sub("7.jpg"))) { EXPECT_EQ(dir.Read("7.jpg/inside"), "keep"); }
    if (std::filesystem::is_symlink(dir.Sub("7.jpg")) && std::filesystem::exists(dir.Sub("other"))) {
      EXPECT_EQ(dir.Read("other"), "its own");
    }
  }
}

// A new file that cannot be written says why with errno of the call that failed.
TEST(WriteFileNew, AFailureSaysWhy) {
  ScratchDir dir;
  errno = 0;
  EXPECT_FALSE(qv::WriteFileNew(dir.Sub("nofolder/1.jpg"), "x", 1));
  EXPECT_EQ(errno, ENOENT);
  dir.Write("afile", "x");
  errno = 0;
  EXPECT_FALSE(qv::WriteFileNew(dir.Sub("afile/1.jpg"), "x", 1));
  EXPECT_EQ(errno, ENOTDIR);
  dir.Write("locked/keep", "x");
  ASSERT_EQ(::chmod(dir.Sub("locked").c_str(), 0555), 0);
  {
    qvtest::PermissionsBind bind;
    errno = 0;
    EXPECT_FALSE(qv::WriteFileNew(dir.Sub("locked/1.jpg"), "x", 1));
    EXPECT_EQ(errno, EACCES);
  }
  ASSERT_EQ(::chmod(dir.Sub("locked").c_str(), 0755), 0);
  EXPECT_EQ(Entries(dir.Sub("locked")), std::vector<std::string>{"keep"});
}

// A file replaced only while it is still the one the caller knows: the look comes once the new
// file is written whole, with the folder held so that another writer of this kind cannot land in
// between; when it says no, the file stays as it stood, nothing of the write is left, and errno
// says so.
TEST(WriteFileAtomicIf, LooksRightBeforeTheReplaceWithTheFolderHeld) {
  for (bool same : {true, false}) {
    SCOPED_TRACE(same ? "still the same" : "changed meanwhile");
    ScratchDir dir;
    dir.Write("Veltrane.dat", "the file as read");
    bool looked = false, written = false, held = false;
    errno = 0;
    const bool placed = qv::WriteFileAtomicIf(Win(dir.Sub("Veltrane.dat")), "the author's work", 17, [&] {
      looked = true;
      // The new file waits whole beside the old one.
      for (const std::string& e : Entries(dir.Path()))
        if (e != "Veltrane.dat") written = dir.Read(e) == "the author's work";
      // Another writer cannot take the folder now.
      const int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      if (fd >= 0) ::close(fd);
      return same;
    });
    const int error = errno;
    EXPECT_TRUE(looked);
    EXPECT_TRUE(written) << "the look came before the new file was written";
    EXPECT_TRUE(held) << "the folder was not held during the look";
    EXPECT_EQ(placed, same);
    EXPECT_EQ(dir.Read("Veltrane.dat"), same ? "the author's work" : "the file as read");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"Veltrane.dat"}) << "a temporary file was left";
    if (!same) EXPECT_EQ(error, ESTALE);
  }
}

TEST(WriteFileAtomic, FailureLeavesTheOldFile) {
  ScratchDir dir;
  // The folder of the target does not exist.
  EXPECT_FALSE(qv::WriteFileAtomic(dir.Sub("nofolder/file.bin"), "x", 1));
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("nofolder")));
  // A folder stands where the file should go: the folder and its content stay.
  dir.Write("target/inside.txt", "keep");
  EXPECT_FALSE(qv::WriteFileAtomic(dir.Sub("target"), "x", 1));
  EXPECT_EQ(dir.Read("target/inside.txt"), "keep");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file left behind";
}

}  // namespace

namespace {

TEST(WriteFileAtomic, AShortWriteLeavesTheOldFile) {
  qvtest::ScratchDir dir;
  dir.Write("Veltrane.dat", "old contents");
  // A child whose file size limit makes the write run out half way, as a full disk would.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {64, 64};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::string big(1000, 'n');
    bool ok = qv::WriteFileAtomic(dir.Sub("Veltrane.dat"), big.data(), big.size());
    ::_exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
  EXPECT_EQ(dir.Read("Veltrane.dat"), "old contents");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file left behind";
}

}  // namespace

namespace {

using qvtest::EndedProcess;

// The tidy-up removes only the temporary files this program names, and of those only the ones
// whose writer has ended (their lock is free): a person's files of like names, the names earlier
// versions used (not told apart from a person's) and a writer's that still runs (in any process,
// whatever PID namespace it lives in) stay.
TEST(RemoveStaleTemporaries, OnlyItsOwnTemporariesOfEndedWritersGo) {
  ScratchDir dir;
  const std::string dead = std::to_string(EndedProcess());
  std::vector<std::string> kept = {
      "notes.tmp20261216.1",                         // an author's notes
      "攻略.tmp424242.7",                            // a player's
      "Veltrane.sys.tmp" + dead + ".3",              // the name earlier versions used
      "Veltrane.sys.vtrpg-tmp-0123456789ABCDEF",     // not one of ours: capitals,
      "Veltrane.sys.vtrpg-tmp-0123456789abcde",      // too few digits,
      "Veltrane.sys.vtrpg-tmp-0123456789abcdef0",    // too many,
      "Veltrane.sys.vtrpg-tmp-0123456789abcdeg",     // not a hex digit,
      ".vtrpg-tmp-0123456789abcdef",                 // the temporary of no file
      "Veltrane.sys.vtrpg-tmp-aaaaaaaaaaaaaaaa",     // a folder (its file inside)
  };
  for (const std::string& name : kept) {
    if (name.find("aaaa") != std::string::npos) dir.Write(name + "/inside", "x");
    else dir.Write(name, "x");
  }
  // A writer that still runs holds its temporary file locked.
  const std::string live = "Veltrane.sys.vtrpg-tmp-5555555555555555";
  qvtest::LockHolder writer(dir.Sub(live));
  ASSERT_TRUE(writer.Holding());
  kept.push_back(live);
  // What writers that ended left.
  dir.Write("Veltrane.sys.vtrpg-tmp-0123456789abcdef", "half");
  dir.Write("Veltrane.sys.vtrpg-tmp-fedcba9876543210", "half");
  dir.Write("VT0.sav.vtrpg-tmp-0000000000000000", "half");

  // The next write of a file takes its own leftovers.
  ASSERT_TRUE(qv::WriteFileAtomic(dir.Sub("Veltrane.sys"), "0123456789", 10));
  std::vector<std::string> expected = kept;
  expected.push_back("Veltrane.sys");
  expected.push_back("VT0.sav.vtrpg-tmp-0000000000000000");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(dir.Path()), expected);
  // The start-up sweep of a folder takes every file's.
  qv::RemoveStaleTemporaries(dir.Path());
  expected.erase(std::find(expected.begin(), expected.end(), "VT0.sav.vtrpg-tmp-0000000000000000"));
  EXPECT_EQ(Entries(dir.Path()), expected);
  // Killed, the writer leaves its temporary to the next sweep.
  writer.Kill();
  qv::RemoveStaleTemporaries(dir.Path());
  expected.erase(std::find(expected.begin(), expected.end(), live));
  EXPECT_EQ(Entries(dir.Path()), expected);
  EXPECT_EQ(dir.Read("Veltrane.sys"), "0123456789");
}

// A save and its picture land together: a picture that waited for its save, once its writer has
// ended, is put in place when that save landed and removed when it did not; one whose writer still
// runs is left to it. Of the names earlier versions used only the one naming the save as it
// stands is put in place; any other stays.
TEST(WriteFilePairAtomic, BothLandTogetherAndAWaitingSecondIsFinished) {
  ScratchDir dir;
  const std::string sav = dir.Sub("VT0.sav"), dds = dir.Sub("VT0.dds");
  ASSERT_TRUE(qv::WriteFilePairAtomic(sav, "save1", 5, dds, "pict1", 5));
  EXPECT_EQ(dir.Read("VT0.sav"), "save1");
  EXPECT_EQ(dir.Read("VT0.dds"), "pict1");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"VT0.dds", "VT0.sav"}));
  struct stat st;
  ASSERT_EQ(::stat(sav.c_str(), &st), 0);
  const auto waiting = [&](const char* mark, unsigned long long inode) { return "VT0.dds" + std::string(mark) + std::to_string(inode); };
  // Killed after the save landed: the picture waits under the save's inode and is put in place.
  dir.Write(waiting(".vtrpg-for-", st.st_ino), "pict2");
  // Killed before: it names a save that never landed, and goes.
  dir.Write(waiting(".vtrpg-for-", st.st_ino + 1), "pict3");
  // Its writer still runs: it stays, whatever it names.
  qvtest::LockHolder writer(dir.Sub(waiting(".vtrpg-for-", st.st_ino + 2)));
  ASSERT_TRUE(writer.Holding());
  // Names of earlier versions: a person's file may look like one.
  dir.Write(waiting(".for", 123), "a person's");
  dir.Write(waiting(".for", st.st_ino + 1), "theirs");
  qv::FinishPairWrite(sav, dds);
  EXPECT_EQ(dir.Read("VT0.dds"), "pict2");
  const std::vector<std::string> others = {waiting(".for", 123), waiting(".for", st.st_ino + 1),
                                           waiting(".vtrpg-for-", st.st_ino + 2)};
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {"VT0.dds", "VT0.sav"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(dir.Path()), expected);
  // An earlier version killed after its save landed: its picture is put in place.
  dir.Write(waiting(".for", st.st_ino), "pict4");
  qv::FinishPairWrite(sav, dds);
  EXPECT_EQ(dir.Read("VT0.dds"), "pict4");
  EXPECT_EQ(Entries(dir.Path()), expected);
  // Once the writer has ended, its picture goes (it names no save that landed).
  writer.Kill();
  qv::FinishPairWrite(sav, dds);
  expected.erase(std::find(expected.begin(), expected.end(), waiting(".vtrpg-for-", st.st_ino + 2)));
  EXPECT_EQ(Entries(dir.Path()), expected);
  // A failed write of either leaves both as they were.
  EXPECT_FALSE(qv::WriteFilePairAtomic(sav, "save4", 5, dir.Sub("none/VT0.dds"), "pict4", 5));
  EXPECT_EQ(dir.Read("VT0.sav"), "save1");
  EXPECT_EQ(Entries(dir.Path()), expected);
}

// A picture that cannot take its place (a folder stands there) makes no save: the write says so
// and the save stays as it was, or the slot stays empty.
TEST(WriteFilePairAtomic, ASecondThatCannotTakeItsPlaceIsNoWrite) {
  ScratchDir dir;
  const std::string sav = dir.Sub("VT0.sav"), dds = dir.Sub("VT0.dds");
  ASSERT_TRUE(qv::WriteFilePairAtomic(sav, "save1", 5, dds, "pict1", 5));
  std::filesystem::remove(dds);
  dir.Write("VT0.dds/inside", "x");
  errno = 0;
  EXPECT_FALSE(qv::WriteFilePairAtomic(sav, "save2", 5, dds, "pict2", 5));
  EXPECT_NE(errno, 0);
  EXPECT_EQ(dir.Read("VT0.sav"), "save1");
  dir.Write("VT1.dds/inside", "x");
  EXPECT_FALSE(qv::WriteFilePairAtomic(dir.Sub("VT1.sav"), "save3", 5, dir.Sub("VT1.dds"), "pict3", 5));
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"VT0.dds", "VT0.sav", "VT1.dds"}));
  EXPECT_EQ(dir.Read("VT0.dds/inside"), "x");
}

// Two copies of the program write one pair 20 times, each time within 50 ms of each other: each
// time both writes are reported, the pair that stands is one write's save with the same write's
// picture, and nothing else is left; files of like names beside them stay.
TEST(WriteFilePairAtomic, TwoWritersOfOnePairNeverMixTheirFiles) {
  ScratchDir dir;
  const std::string sav = dir.Sub("VT1.sav"), dds = dir.Sub("VT1.dds");
  std::vector<std::string> foreign = {"攻略.tmp424242.7", "VT1.sav.tmp424242.7", "VT1.dds.for123",
                                      "VT1.dds.vtrpg-tmp-0123456789abcdeg"};
  for (const std::string& name : foreign) dir.Write(name, "a person's");
  // Another writer's, still running, of a picture and of a save.
  qvtest::LockHolder pictureWriter(dir.Sub("VT1.dds.vtrpg-for-999"));
  qvtest::LockHolder saveWriter(dir.Sub("VT1.sav.vtrpg-tmp-7777777777777777"));
  ASSERT_TRUE(pictureWriter.Holding() && saveWriter.Holding());
  foreign.insert(foreign.end(), {"VT1.dds.vtrpg-for-999", "VT1.sav.vtrpg-tmp-7777777777777777"});
  std::vector<std::string> expected = foreign;
  expected.insert(expected.end(), {"VT1.dds", "VT1.sav"});
  std::sort(expected.begin(), expected.end());

  const bool ran = qvtest::RunTwoProcessesInRounds(
      20,
      [&](int copy, int round) -> char {
        // Within 50 ms of the other copy.
        ::usleep(static_cast<useconds_t>((7919 * (round + 1) * (copy + 3)) % 50000));
        const std::string mark = "copy " + std::to_string(copy) + " round " + std::to_string(round);
        const std::string picture = mark + std::string(60000 + 40000 * copy, 'p');
        return qv::WriteFilePairAtomicNative(sav, mark.data(), mark.size(), dds, picture.data(), picture.size());
      },
      [&](int round, const char written[2]) {
        EXPECT_TRUE(written[0] && written[1]) << "round " << round << ": a write failed";
        const std::string s = dir.Read("VT1.sav"), p = dir.Read("VT1.dds");
        EXPECT_EQ(s.rfind("copy ", 0), 0u) << "round " << round;
        EXPECT_EQ(p.substr(0, s.size()), s) << "round " << round << ": the picture is not the save's";
        EXPECT_TRUE(p.size() > s.size() && p[s.size()] == 'p') << "round " << round;
        EXPECT_EQ(Entries(dir.Path()), expected) << "round " << round;
      });
  EXPECT_TRUE(ran);
  for (const std::string& name : foreign) {
    if (name.find("vtrpg") == std::string::npos) { EXPECT_EQ(dir.Read(name), "a person's") << name; }
  }
}

// Killed at any moment of a run of pair writes, what the next start finds is a save and the
// picture written with it, and nothing else.
TEST(WriteFilePairAtomic, AKillAtAnyMomentLeavesAMatchingPair) {
  ScratchDir dir;
  const std::string sav = dir.Sub("VT0.sav"), dds = dir.Sub("VT0.dds");
  ASSERT_TRUE(qv::WriteFilePairAtomic(sav, "0", 1, dds, "0", 1));
  for (int run = 0; run < 12; ++run) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string big(200000, 'p');
      for (int i = 1;; ++i) {
        const std::string n = std::to_string(i);
        const std::string picture = n + big;
        qv::WriteFilePairAtomicNative(sav, n.data(), n.size(), dds, picture.data(), picture.size());
      }
    }
    ::usleep(static_cast<useconds_t>(3000 + 7919 * run % 40000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The next start.
    qv::RemoveStaleTemporaries(dir.Path());
    qv::FinishPairWrite(sav, dds);
    const std::string s = dir.Read("VT0.sav"), p = dir.Read("VT0.dds");
    EXPECT_EQ(p.substr(0, s.size()), s) << "run " << run << ": the picture is not the save's";
    EXPECT_TRUE(p.size() == s.size() || p[s.size()] == 'p') << "run " << run;
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"VT0.dds", "VT0.sav"})) << "run " << run;
  }
}

}  // namespace
