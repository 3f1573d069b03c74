#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/debug_log.h"
#include "fixtures/game_data_fixture.h"

namespace {

TEST(DebugLog, AppendsLinesAsWrittenAfterExistingContent) {
  fixture::TempDir dir;
  fixture::ScopedDataEnv env(dir);
  fixture::WriteText(env.LogPath(), "old\n");
  DebugLog("a %d %s");
  DebugLog("");
  DebugLog("b");
  EXPECT_EQ(fixture::ReadText(env.LogPath()), "old\na %d %s\n\nb\n");
}

TEST(DebugLog, ResetEmptiesAndCreatesTheFolder) {
  fixture::TempDir dir;
  SetDebugLogPath(dir.File("state/vtrpg/debug.txt"));
  ResetDebugLog();
  EXPECT_TRUE(fixture::Exists(dir.File("state/vtrpg/debug.txt")));
  DebugLog("x");
  ResetDebugLog();
  EXPECT_EQ(fixture::ReadText(dir.File("state/vtrpg/debug.txt")), "");
  SetDebugLogPath("");
}

TEST(DebugLog, DefaultPathFollowsXdgStateHome) {
  const char* old = getenv("XDG_STATE_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_STATE_HOME", "/tmp/vtrpg-state-test", 1);
  SetDebugLogPath("");
  EXPECT_EQ(DebugLogPath(), "/tmp/vtrpg-state-test/vtrpg/debug.txt");
  if (old) setenv("XDG_STATE_HOME", saved.c_str(), 1); else unsetenv("XDG_STATE_HOME");
}

TEST(DebugLog, AnUnwritableFileLosesTheLineAndNothingElse) {
  SetDebugLogPath("/dev/null/vtrpg/debug.txt");  // under a file: no folder can be made there
  DebugLog("lost");  // no crash, no exception
  SetDebugLogPath("");
}

// The log's place as a player may find it. Where the log cannot be written, the program plays on
// and stderr says so once, naming the file; whether it can is known before the first line (the
// messages that name the log are made before it is written to) and after each attempt.
TEST(DebugLog, ALogThatCannotBeWrittenIsToldOnceOnStderr) {
  struct Case {
    const char* name;
    const char* log;      // under the case's folder
    const char* file;     // a file made first ("" none)
    const char* folder;   // a folder made first ("" none)
    bool writable;
    const char* why;      // as stderr gives it
  } cases[] = {
      {"a state folder to be made", "state/vtrpg/debug.txt", "", "", true, ""},
      {"a log there already", "state/vtrpg/debug.txt", "state/vtrpg/debug.txt", "", true, ""},
      {"a file where the program's folder goes", "state/vtrpg/debug.txt", "state/vtrpg", "", false, "Not a directory"},
      {"a file where the state folder goes", "state/vtrpg/debug.txt", "state", "", false, "Not a directory"},
      {"a folder where the log goes", "state/vtrpg/debug.txt", "", "state/vtrpg/debug.txt", false, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::TempDir dir;
    if (*c.folder) std::filesystem::create_directories(dir.File(c.folder));
    if (*c.file) {
      std::filesystem::create_directories(std::filesystem::path(dir.File(c.file)).parent_path());
      fixture::WriteText(dir.File(c.file), "");
    }
    const std::string log = dir.File(c.log);
    SetDebugLogPath(log);
    EXPECT_EQ(DebugLogWritable(), c.writable) << "before the first line";
    testing::internal::CaptureStderr();
    DebugLog("before the start");  // the data folder's check writes before the log is emptied
    EXPECT_EQ(ResetDebugLog(), c.writable);
    DebugLog("one");
    DebugLogf("two %d", 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(DebugLogWritable(), c.writable) << "after";
    if (c.writable) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(fixture::ReadText(log), "one\ntwo 2\n");
    } else {
      const size_t at = said.find(log);
      EXPECT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find(log, at + log.size()), std::string::npos) << "told more than once: " << said;
      EXPECT_NE(said.find("debug log"), std::string::npos) << said;
      EXPECT_NE(said.find(c.why), std::string::npos) << "why: " << said;
    }
    SetDebugLogPath("");
  }
}

}  // namespace
