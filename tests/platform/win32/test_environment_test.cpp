// The environment every test program runs in (tests/support/test_env.cpp): the folders where the
// program keeps settings, logs, locks and data lie in a private folder of the test program, never
// in those of whoever runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(TestEnvironment, TheUsersFoldersLieInAPrivateFolderOfTheProgram) {
  const char* dir = std::getenv("QV_TEST_PRIVATE_DIR");
  ASSERT_NE(dir, nullptr);
  const std::string prefix = std::string(dir) + "/";
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  for (const char* var :
       {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "QV_DRIVE_ROOT", "TMPDIR", "HOME"}) {
    SCOPED_TRACE(var);
    const char* value = std::getenv(var);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value).rfind(prefix, 0), 0u) << value;
    EXPECT_TRUE(std::filesystem::is_directory(value));
  }
}

}  // namespace
