#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "fixtures/scratch_dir.h"
#include "quorvex.h"
#include "win32/commdlg.h"
#include "win32/display.h"
#include "win32/sysparams.h"

namespace {

// Runs a test inside a folder of its own.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& path) {
    char buffer[4096];
    old_ = getcwd(buffer, sizeof(buffer)) ? buffer : ".";
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~ScopedCwd() { (void)chdir(old_.c_str()); }

 private:
  std::string old_;
};

TEST(IsFile, RelativeFirstThenGameFolder) {
  qvtest::ScratchDir work;
  qvtest::ScratchDir game;
  work.Write("here.txt", "x");
  game.Write("Save/VT1.sav", "x");
  game.Write("media/01.ma", "x");
  ScopedCwd cwd(work.Path());
  auto engine = std::make_unique<QUORVEX>();
  std::snprintf(engine->m_GamePath, sizeof(engine->m_GamePath), "%s/", game.Path().c_str());

  struct Case {
    const char* name;
    bool found;
  } cases[] = {
      {"", false},                 // an empty name, even though "." could be opened
      {"here.txt", true},          // relative to the working folder
      {"Save\\VT1.sav", true},     // only under the game folder, backslashes
      {"SAVE\\vt1.SAV", true},     // letter case as Windows ignores it
      {"media\\01.ma", true},
      {"media\\02.ma", false},
      {"Save", false},             // a folder is not a file
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(engine->IsFile(name.data()), c.found) << c.name;
  }
  EXPECT_FALSE(engine->IsFile(nullptr));

  // Folder and name together longer than the 512-byte path: refused, not cut.
  std::string longName(600, 'a');
  EXPECT_FALSE(engine->IsFile(longName.data()));
}

COLORREF g_chooserStart = 0;

TEST(ColorDialog, StartColourAndCancel) {
  auto engine = std::make_unique<QUORVEX>();
  qv::ColorChooser previous = qv::SetColorChooser(nullptr);
  // No chooser: as if cancelled.
  EXPECT_EQ(engine->ColorDialog(nullptr, 1.0f, 0.5f, 0.0f), 0x00007FFFu);

  qv::SetColorChooser([](HWND, COLORREF start, COLORREF* custom, COLORREF*) {
    g_chooserStart = start;
    EXPECT_EQ(custom[0], 0xFFFFFFu);
    EXPECT_EQ(custom[15], 0xFFFFFFu);
    return false;  // cancel
  });
  EXPECT_EQ(engine->ColorDialog(nullptr, 1.0f, 0.5f, 0.0f), 0x00007FFFu);
  EXPECT_EQ(g_chooserStart, 0x00007FFFu);

  qv::SetColorChooser([](HWND, COLORREF, COLORREF*, COLORREF* chosen) {
    *chosen = 0x00123456;
    return true;
  });
  EXPECT_EQ(engine->ColorDialog(nullptr, 0.0f, 0.0f, 0.0f), 0x00123456u);
  qv::SetColorChooser(previous);
}

TEST(SetDisplayMode, ReportsWhetherTheDisplayOffersTheMode) {
  auto engine = std::make_unique<QUORVEX>();
  qv::SetDisplayModesForTest({{1920, 1080, 32, 60}, {800, 600, 32, 60}, {1024, 768, 16, 60}});
  EXPECT_EQ(engine->SetDisplayMode(800, 600, 32), 1);
  EXPECT_EQ(engine->SetDisplayMode(1024, 768, 32), 0);
  EXPECT_EQ(engine->SetDisplayMode(1024, 768, 16), 1);
  // The desktop mode is what it was.
  DEVMODEA mode;
  std::memset(&mode, 0, sizeof(mode));
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 1920u);
  EXPECT_EQ(mode.dmPelsHeight, 1080u);
  qv::SetDisplayModesForTest({});
}

TEST(ScreenSaverSwitch, ProcessStateRoundTrip) {
  for (BOOL before : {TRUE, FALSE}) {
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, before, nullptr, 0));
    BOOL now = -1;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &now, 0));
    EXPECT_EQ(now, before);
  }
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
}

}  // namespace
