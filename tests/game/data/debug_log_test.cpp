#include <gtest/gtest.h>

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

TEST(DebugLog, UnwritableFileIsSilent) {
  SetDebugLogPath("/nonexistent-dir-vtrpg/x/debug.txt");
  DebugLog("lost");  // no crash, no exception
  SetDebugLogPath("");
}

}  // namespace
