// The real program on the OpenGL device under SDL's offscreen driver: it starts on a data folder
// holding a database and the least the program checks for before it starts (archives without
// entries, fonts of blank glyphs), draws frames, refuses a second copy, and quits cleanly when
// told to.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "data/db_files.h"
#include "fixtures/big5_font_bytes.h"
#include "fixtures/game_data_fixture.h"
#include "win32/settings.h"

namespace {

std::string ProgramPath() {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path() / "VTRPG").string();
}

class SmokeTest : public ::testing::Test {
 protected:
  SmokeTest() {
    data_ = dir_.File("data");
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(dir_.File("run"));
    // A database written by our writer.
    fixture::ScopedGameData gd;
    SetRecordText(gd->dataPath, (data_ + "/").c_str());
    SetRecordText(gd->scenes[0].name, "smoke");
    EXPECT_TRUE(WriteDatabase(*gd, DatabasePath(*gd).c_str()));
    // The archives and fonts, whole: an entry count of 0; every glyph cell of the fonts' ranges.
    for (const char* archive : {"menu.abs", "texture.abs", "icon.abs", "tools.abs", "start.abs", "movie.abs"}) {
      fixture::WriteText(data_ + "/" + archive, std::string(4, '\0'));
    }
    std::filesystem::create_directories(data_ + "/font");
    for (int size : {12, 13, 16, 19, 24, 32}) {
      const auto glyph = static_cast<uintmax_t>(qvtest::Big5RowBytes(size) * size);
      const std::pair<const char*, uintmax_t> files[] = {{"stdfont", 0xF9FF - 0xA440 + 1}, {"spcfont", 768}};
      for (const auto& [kind, cells] : files) {
        const std::string font = data_ + "/font/" + kind + "." + std::to_string(size);
        fixture::WriteText(font, "");
        std::filesystem::resize_file(font, cells * glyph);
      }
    }
    // The three options, so that no settings dialog is wanted.
    qv::SettingsStore settings(dir_.File("config/vtrpg/settings.ini"));
    settings.SetDword("Software\\Ardentia\\Veltrane", "mode", 0);
    settings.SetDword("Software\\Ardentia\\Veltrane", "music", 1);
    settings.SetDword("Software\\Ardentia\\Veltrane", "sound", 1);
    EXPECT_TRUE(settings.Save());
  }

  // Starts the program; returns its process id.
  pid_t Launch() {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
      setenv("XDG_STATE_HOME", dir_.File("state").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.File("run").c_str(), 1);
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // The GL driver keeps memory until exit; the program's own leaks are checked by the
      // recording-backend tests.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      const std::string program = ProgramPath();
      execl(program.c_str(), program.c_str(), "--windowed", "--data", data_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  std::string Log() const { return fixture::ReadText(dir_.File("state/vtrpg/debug.txt")); }

  // Waits for the process to end; its exit status, or -1 after the time limit (it is then killed).
  static int WaitExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }

  bool WaitForLog(const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fixture::TempDir dir_;
  std::string data_;
};

TEST_F(SmokeTest, StartsDrawsRefusesASecondCopyAndQuitsCleanly) {
  ASSERT_TRUE(std::filesystem::exists(ProgramPath())) << ProgramPath();
  const pid_t pid = Launch();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForLog("-- 初始化 ok --", 120)) << Log();
  // The loop runs now; a second copy ends at once without touching the first one's log.
  const std::string before = Log();
  const pid_t second = Launch();
  EXPECT_EQ(WaitExit(second, 60), 0);
  EXPECT_EQ(Log().substr(0, before.size()), before);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid, 60), 0);
  const std::string engineLog = fixture::ReadText(data_ + "/Quorvex Engine.txt");
  EXPECT_NE(engineLog.find("關閉 Quorvex() ok"), std::string::npos);
}

}  // namespace
