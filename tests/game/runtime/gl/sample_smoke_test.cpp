// The built program on the generated sample game, under SDL's offscreen driver: it runs a fixed
// number of frames of its title (QV_E2E_FRAMES) and leaves with status 0, with no failure in either
// log; without stored settings the settings dialog, having nobody to ask, leaves them unset and
// the game still starts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "fixtures/game_data_fixture.h"
#include "win32/settings.h"

namespace {

namespace fs = std::filesystem;

class SampleSmokeTest : public ::testing::Test {
 protected:
  SampleSmokeTest() {
    data_ = dir_.File("data");
    fs::create_directories(data_);
    fs::create_directories(dir_.File("run"));
    // The sample's files seen from a folder of this test's own (the engine log is written there).
    for (const auto& entry : fs::directory_iterator(QV_SAMPLE_DIR)) {
      fs::create_symlink(entry.path(), fs::path(data_) / entry.path().filename());
    }
  }

  void StoreSettings() {
    qv::SettingsStore settings(dir_.File("config/vtrpg/settings.ini"));
    for (const char* name : {"mode", "music", "sound"}) settings.SetDword("Software\\Ardentia\\Veltrane", name, 0);
    ASSERT_TRUE(settings.Save());
  }

  // Runs the program for `frames` frames; its exit status, or -1 when it did not end in time.
  int Run(int frames) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
      setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.File("run").c_str(), 1);
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      setenv("QV_E2E_FRAMES", std::to_string(frames).c_str(), 1);
      const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "VTRPG").string();
      execl(program.c_str(), program.c_str(), "--windowed", "--data", data_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 300 * 20; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }

  std::string DebugLog() const { return fixture::ReadText(dir_.File("state/vtrpg/debug.txt")); }
  std::string EngineLog() const { return fixture::ReadText(data_ + "/Quorvex Engine.txt"); }

  // Lines that report a failure; no joystick is not one.
  static std::string FailureLines(const std::string& log) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
      if (line.find("Joystick") != std::string::npos) continue;
      for (const char* word : {"失敗", "Error", "Errer", "error", "bad", "cannot"}) {
        if (line.find(word) != std::string::npos) {
          out += line + "\n";
          break;
        }
      }
    }
    return out;
  }

  fixture::TempDir dir_;
  std::string data_;
};

TEST_F(SampleSmokeTest, RunsItsTitleForAFixedNumberOfFramesAndLeavesCleanly) {
  StoreSettings();
  ASSERT_EQ(Run(90), 0);
  const std::string debug = DebugLog(), engine = EngineLog();
  EXPECT_NE(debug.find("-- 初始化 ok --"), std::string::npos) << debug;
  EXPECT_NE(engine.find("File: start_scene.qve - ok"), std::string::npos) << engine;
  EXPECT_NE(engine.find("關閉 Quorvex() ok"), std::string::npos) << engine;
  EXPECT_EQ(FailureLines(debug), "");
  EXPECT_EQ(FailureLines(engine), "");
}

TEST_F(SampleSmokeTest, WithoutSettingsTheDialogLeavesThemUnsetAndTheGameStillRuns) {
  ASSERT_EQ(Run(5), 0);
  EXPECT_NE(DebugLog().find("-- 初始化 ok --"), std::string::npos);
  qv::SettingsStore settings(dir_.File("config/vtrpg/settings.ini"));
  settings.Load();
  EXPECT_FALSE(settings.GetDword("Software\\Ardentia\\Veltrane", "sound").has_value());
}

}  // namespace
