/*
 * Exercises the settings store twice: directly, as a DWORD store kept in a text file, and through
 * the Reg* calls that sit on top of it. The store tests write or fake a file in a scratch folder,
 * load it, and compare the values, the return codes and the recorded fault. The registry tests
 * share one user settings path, which the fixture points into its own scratch folder before a test
 * body runs. A handle must come from a create or open call before it can be queried, set or
 * closed, and a set is expected to reach the file at once.
 */
#include "win32/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "fixtures/scratch_dir.h"

namespace {

using qvtest::ScopedEnv;
using qvtest::ScratchDir;

const char kKey[] = "Software\\Ardentia\\Veltrane";

// The inner block ends the first store's life before the second one loads, so what the second
// returns can only have come through the file. A value of 0 must come back as present, while a
// name that was never set must come back as an empty optional.
TEST(SettingsStore, RoundTripKeepsMissingApartFromZero) {
  ScratchDir dir;
  std::string path = dir.Sub("config/vtrpg/settings.ini");  // folders do not exist yet
  {
    qv::SettingsStore store(path);
    ASSERT_TRUE(store.Load());  // no file: an empty store
    EXPECT_FALSE(store.GetDword(kKey, "mode").has_value());
    store.SetDword(kKey, "mode", 0);
    store.SetDword(kKey, "Music", 1);
    // The largest DWORD, 4294967295, which a signed 32-bit parse or print would damage on the way
    // through the file.
    store.SetDword("Software\\Other", "big", 0xFFFFFFFFu);
    // The name holds characters that mean something in the file: '=' ends a name, ';' starts a
    // comment and brackets mark a key line. Written raw, it would be read back as a different
    // entry.
    store.SetDword(kKey, "odd=name;[x]%", 7);
    // A key without values has no name=value line to imply it, so the file must record the key
    // itself for KeyExists to find it after the reload.
    store.CreateKey("Software\\Empty");
    ASSERT_TRUE(store.Save());
  }
  qv::SettingsStore back(path);
  ASSERT_TRUE(back.Load());
  // An assertion rather than an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(back.GetDword(kKey, "mode").has_value());
  EXPECT_EQ(*back.GetDword(kKey, "mode"), 0u);
  EXPECT_FALSE(back.GetDword(kKey, "sound").has_value());
  // Key paths and value names match without regard to case, so "MUSIC" finds the value stored as
  // "Music".
  EXPECT_EQ(back.GetDword("software\\ARDENTIA\\veltrane", "MUSIC"), 1u);
  EXPECT_EQ(back.GetDword("Software\\Other", "big"), 0xFFFFFFFFu);
  EXPECT_EQ(back.GetDword(kKey, "odd=name;[x]%"), 7u);
  EXPECT_TRUE(back.KeyExists("software\\empty"));
  EXPECT_TRUE(back.KeyExists("Software"));  // a parent of stored keys
  // A parent matches by whole path parts: "Software" counts as existing because "Software\\Other"
  // does, but the bare text prefix "Softwar" does not.
  EXPECT_FALSE(back.KeyExists("Softwar"));
  EXPECT_FALSE(back.KeyExists("Software\\Nothing"));
  // Names keep the spelling first written.
  std::string text = dir.Read("config/vtrpg/settings.ini");
  EXPECT_NE(text.find("Music=1"), std::string::npos) << text;
  // Deletion ignores case as well, and its result tells whether something was removed: true here,
  // false for the second attempt below.
  EXPECT_TRUE(back.DeleteValue(kKey, "MODE"));
  EXPECT_FALSE(back.GetDword(kKey, "mode").has_value());
  EXPECT_FALSE(back.DeleteValue(kKey, "mode"));
}

// Load returns false as soon as some line is bad, yet the good lines still take effect. Callers
// therefore can't take false to mean that nothing was loaded.
TEST(SettingsStore, CorruptLinesAreSkippedAndReported) {
  ScratchDir dir;
  std::string path = dir.Write("settings.ini",
                               "orphan=1\n"                      // before any key
                               "[Software\\Ardentia\\Veltrane]\r\n"
                               "mode=2\r\n"
                               "music=-1\n"                      // not a DWORD
                               "sound=4294967296\n"              // too large
                               "garbage line\n"
                               "\n"
                               "; a comment\n"
                               "sound=1\n"
                               "[broken\n"
                               "lost=3\n"                        // under a broken key line
                               "[Software\\B]\n"
                               "x=%zz\n"                         // a bad name... but a valid value
                               "y=12a\n"
                               "z=5");                           // no final newline
  qv::SettingsStore store(path);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.Load());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("settings.ini:1"), std::string::npos) << err;
  // The fourth line is "music=-1"; the message carries the file name and a line number counted
  // from 1.
  EXPECT_NE(err.find("settings.ini:4"), std::string::npos) << err;
  // This key line and value line end in CR LF, so the CR must be dropped from both for the key to
  // match and 2 to parse.
  EXPECT_EQ(store.GetDword(kKey, "mode"), 2u);
  // The first "sound" is 4294967296, one more than a DWORD holds, and is skipped rather than
  // wrapped to 0. The later "sound=1" then supplies the value.
  EXPECT_EQ(store.GetDword(kKey, "sound"), 1u);
  EXPECT_FALSE(store.GetDword(kKey, "music").has_value());
  // "12a" is refused whole, not read as 12 up to the letter.
  EXPECT_FALSE(store.GetDword("Software\\B", "y").has_value());
  EXPECT_EQ(store.GetDword("Software\\B", "z"), 5u);
  EXPECT_FALSE(store.KeyExists("broken"));
}

TEST(SettingsStore, UnreadableFileLeavesTheStore) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.Sub("settings.ini"));  // a folder where the file should be
  qv::SettingsStore store(dir.Sub("settings.ini"));
  // Set before Load, so that a Load which emptied the store ahead of opening the file would show
  // up in the last check.
  store.SetDword(kKey, "mode", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.Load());
  EXPECT_FALSE(store.Save());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(store.GetDword(kKey, "mode"), 1u);
}

// Files that are no settings file: read no further than a settings file can hold, never waited
// on, told as their fault, and the store left as it was.
TEST(SettingsStore, FilesThatAreNoSettingsFileAreNotReadAndAreTold) {
  using Fault = qv::SettingsStore::FileFault;
  // Each case builds its own path and its own store, so a fault from one can't leak into the next.
  // The store holds "sound" before loading, and the file, where it has readable text, offers
  // "mode"; afterwards "mode" must be absent.
  ScratchDir dir;
  const std::string good = "[Software\\Ardentia\\Veltrane]\nmode=1\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    Fault fault;
  } cases[] = {
      // 200 MB in one line after good values: larger than any settings file.
      {"huge", [&](const std::string& p) {
         { std::ofstream(p) << good << "x"; }
         // Growing the file fills it with zero bytes without writing them: 200 << 20 is 209715200
         // bytes. The stream is a temporary, already flushed and closed by the time the size
         // changes.
         std::filesystem::resize_file(p, 200u << 20);
       }, Fault::kTooLarge},
      {"just over the limit", [&](const std::string& p) {
         // The text in front makes the file 36 bytes longer than the limit. The padding is one
         // long comment line, harmless in itself, so size is the only reason to refuse it.
         std::ofstream(p) << good << std::string(qv::SettingsStore::kMaxFileBytes, ';');
       }, Fault::kTooLarge},
      {"endless device", [](const std::string& p) { std::filesystem::create_symlink("/dev/urandom", p); },
       Fault::kNotAFile},
      {"directory", [](const std::string& p) { std::filesystem::create_directories(p); }, Fault::kNotAFile},
      {"damaged", [](const std::string& p) { std::ofstream(p) << "\x01\x02garbage\n"; }, Fault::kDamaged},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Sub("s" + std::to_string(n++) + ".ini");
    c.make(path);
    qv::SettingsStore store(path);
    store.SetDword(kKey, "sound", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.Load());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(store.LoadFault(), c.fault);
    EXPECT_FALSE(store.GetDword(kKey, "mode").has_value()) << "read past what a settings file holds";
    // A damaged file is exempt because its good lines are still applied, so the store may rightly
    // differ afterwards. The other faults must leave it alone.
    if (c.fault != Fault::kDamaged) { EXPECT_EQ(store.GetDword(kKey, "sound"), 1u) << "the store changed"; }
  }
  // A file of the largest size still reads; a good load clears the fault.
  const std::string full = dir.Write("full.ini", good + std::string(qv::SettingsStore::kMaxFileBytes - good.size(), '\n'));
  qv::SettingsStore store(full);
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(store.LoadFault(), Fault::kNone);
  EXPECT_EQ(store.GetDword(kKey, "mode"), 1u);
}

// A pipe where the settings file should be: never waited on for a writer.
TEST(SettingsStore, APipeIsNotWaitedOn) {
  ScratchDir dir;
  const std::string path = dir.Sub("settings.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  qv::SettingsStore store(path);
  testing::internal::CaptureStderr();
  // Opening a pipe for reading normally blocks until a writer appears, so Load runs on its own
  // thread and the test can give up after 20 seconds. LoadFault is read only after get() returns,
  // when that thread has finished with the store.
  auto loaded = std::async(std::launch::async, [&] { return store.Load(); });
  if (loaded.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "Load waits for a writer of the pipe";
    // A writer, so that the waiting open returns and the test can end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  EXPECT_FALSE(loaded.get());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(store.LoadFault(), qv::SettingsStore::FileFault::kNotAFile);
}

// The settings path is set through a free function and so outlives a fixture object. SetUp points
// it at this test's file, and TearDown moves it to another name before the members are destroyed.
class Registry : public testing::Test {
 protected:
  void SetUp() override { qv::SetUserSettingsPath(dir_.Sub("cfg/settings.ini")); }
  void TearDown() override { qv::SetUserSettingsPath(dir_.Sub("cfg/unused.ini")); }
  ScratchDir dir_;
  // Members are initialised in the order declared, so dir_ must stay above this one, whose
  // initialiser calls it.
  ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Sub("xdg").c_str()};
};

TEST_F(Registry, CreateSetQueryClose) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));

  DWORD value = 0, type = 0, size = sizeof value;
  // A missing value gives ERROR_FILE_NOT_FOUND, the same code as a missing key.
  EXPECT_EQ(RegQueryValueExA(key, "mode", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_FILE_NOT_FOUND);
  DWORD zero = 0;
  ASSERT_EQ(RegSetValueExA(key, "mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4),
            ERROR_SUCCESS);
  // A value other than 0, so the 0 checked below must have been written by the query.
  value = 99;
  ASSERT_EQ(RegQueryValueExA(key, "MODE", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // Closing ends the handle, so a second close is refused.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  // Saved at once: a fresh store on the same file sees it.
  qv::SettingsStore other(dir_.Sub("cfg/settings.ini"));
  ASSERT_TRUE(other.Load());
  EXPECT_EQ(other.GetDword(kKey, "mode"), 0u);

  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\ardentia\\veltrane", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  // This key was never created by itself; it exists as the parent of kKey. The next open is
  // relative to its handle, not to HKEY_CURRENT_USER.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ardentia", 0, KEY_READ, &key), ERROR_SUCCESS);
  HKEY sub = nullptr;
  ASSERT_EQ(RegOpenKeyExA(key, "Veltrane", 0, KEY_READ, &sub), ERROR_SUCCESS);
  size = 4;
  EXPECT_EQ(RegQueryValueExA(sub, "mode", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  RegCloseKey(key);
}

TEST_F(Registry, QuerySizesAndBadArguments) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // Four different bytes, so the order shows: the lowest, 0x04, must land in buf[0] and the
  // highest, 0x01, in buf[3].
  DWORD v = 0x01020304;
  ASSERT_EQ(RegSetValueExA(key, "music", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
            ERROR_SUCCESS);
  // Size query only.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "music", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  // Too small a buffer: nothing written, the size needed comes back.
  BYTE small[2] = {0xAA, 0xAA};
  size = 2;
  EXPECT_EQ(RegQueryValueExA(key, "music", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(small[0], 0xAA);
  // A buffer without a size.
  BYTE buf[4];
  EXPECT_EQ(RegQueryValueExA(key, "music", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  // Little-endian bytes, as the registry returns a DWORD.
  size = 4;
  ASSERT_EQ(RegQueryValueExA(key, "music", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(buf[0], 0x04);
  EXPECT_EQ(buf[3], 0x01);
  // DWORDs only, of four bytes.
  EXPECT_EQ(RegSetValueExA(key, "s", 0, 1 /* a string */, buf, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(key, "s", 0, REG_DWORD, buf, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExA(key, "s", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);
  // Made-up handles.
  HKEY bogus = reinterpret_cast<HKEY>(&v);
  EXPECT_EQ(RegQueryValueExA(bogus, "music", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  RegCloseKey(key);
}

TEST_F(Registry, SetReportsAFailedSave) {
  // A folder stands where the settings file should go.
  std::filesystem::create_directories(dir_.Sub("cfg/settings.ini"));
  testing::internal::CaptureStderr();
  qv::SetUserSettingsPath(dir_.Sub("cfg/settings.ini"));
  HKEY key = nullptr;
  // Creating a key has to be saved too, so it fails here already and key can't be relied on
  // afterwards.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_ACCESS_DENIED);
  // A null subkey opens HKEY_CURRENT_USER itself. That adds nothing to save, so it succeeds and
  // gives the set below a valid handle.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(key, "sound", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_ACCESS_DENIED);
  testing::internal::GetCapturedStderr();
  RegCloseKey(key);
}

}  // namespace
