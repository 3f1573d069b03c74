// The start-up settings dialog's model: what it shows for the stored values, what OK stores, and
// that Cancel stores nothing; the user's part is scripted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/display.h"
#include "game/runtime/runtime_fixture.h"
#include "data/user_settings.h"
#include "runtime/game_app.h"
#include "screens/settings_dialog.h"
#include "win32/msgbox.h"
#include "win32/settings.h"

namespace {

const char kKey[] = "Software\\Ardentia\\Veltrane";

// The scripted user: what the form showed, and what they do with it.
struct User {
  qv::SettingsForm shown;
  int pick = -2;  // -2 leaves the radio buttons alone
  int toggle = -1;
  bool confirm = true;
};
User g_user;

bool Answer(qv::SettingsForm& form) {
  g_user.shown = form;
  if (g_user.pick != -2) form.choice = g_user.pick;
  if (g_user.toggle >= 0) form.switches[g_user.toggle] = !form.switches[g_user.toggle];
  return g_user.confirm;
}

std::optional<DWORD> Stored(const char* name) { return qv::UserSettings().GetDword(kKey, name); }

class SettingsDialogTest : public rttest::RuntimeEnv {
 protected:
  void SetUp() override {
    g_user = User();
    rttest::WriteOptions(-1, -1, -1);
  }
};

TEST_F(SettingsDialogTest, ShowsTheStoredValuesAndOkStoresWhatTheControlsHold) {
  struct Case {
    int mode, music, sound;  // stored before; -1 missing
    int pick, toggle;        // the user's changes
    int shownMode;
    bool shownMusic, shownSound;
    DWORD mode2, music2, sound2;  // stored after OK
  } cases[] = {
      {-1, -1, -1, -2, -1, 0, false, false, 0, 0, 0},  // first run
      {7, 1, 1, -2, -1, -1, true, true, 2, 1, 1},      // a mode outside 0..2 shows none and stores 2
      {1, 5, 0, -2, -1, 1, false, false, 1, 0, 0},     // music 5 shows clear and is stored back as 0
      {2, 0, 1, 1, 0, 2, false, true, 1, 1, 1},        // the user picks 800 x 600 and music
      {0, 1, 0, -1, -1, 0, true, false, 2, 1, 0},      // no radio button left selected
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.music * 10 + c.sound);
    rttest::WriteOptions(c.mode, c.music, c.sound);
    g_user = User();
    g_user.pick = c.pick;
    g_user.toggle = c.toggle;
    EXPECT_TRUE(RunGameSettingsDialog(Answer));
    EXPECT_EQ(g_user.shown.choice, c.shownMode);
    ASSERT_EQ(g_user.shown.switches.size(), 2u);
    EXPECT_EQ(g_user.shown.switches[0], c.shownMusic);
    EXPECT_EQ(g_user.shown.switches[1], c.shownSound);
    EXPECT_EQ(Stored("mode"), std::optional<DWORD>(c.mode2));
    EXPECT_EQ(Stored("music"), std::optional<DWORD>(c.music2));
    EXPECT_EQ(Stored("sound"), std::optional<DWORD>(c.sound2));
  }
}

// The dialog and the game read a stored value by one rule: the mode the game plays with is the
// one the dialog shows chosen; a value outside its range (the whole value counts: 257 is no mode,
// though its low byte is 1) the game plays as the default and tells, and the dialog shows no mode
// chosen (or the switch clear).
TEST_F(SettingsDialogTest, TheDialogAndTheGameTakeAStoredValueByOneRule) {
  struct Case {
    DWORD mode, music;
    uint8_t gameMode, gameMusic;
    int shownMode;
    bool shownMusic;
    size_t told;
  } cases[] = {
      {2, 1, 2, 1, 2, true, 0},          {257, 1, 0, 1, -1, true, 1}, {258, 0, 0, 0, -1, false, 1},
      {0xFFFFFFFF, 1, 0, 1, -1, true, 1}, {1, 257, 1, 0, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.music));
    qv::UserSettings().SetDword(kKey, "mode", c.mode);
    qv::UserSettings().SetDword(kKey, "music", c.music);
    qv::UserSettings().DeleteValue(kKey, "sound");
    ASSERT_TRUE(qv::UserSettings().Save());
    fixture::ScopedGameData gd;
    EXPECT_EQ(gd->displayMode, c.gameMode);
    EXPECT_EQ(gd->musicOn, c.gameMusic);
    EXPECT_EQ(ReadStoredUserSettings().outOfRange.size(), c.told);
    g_user = User();
    g_user.confirm = false;
    EXPECT_FALSE(RunGameSettingsDialog(Answer));
    EXPECT_EQ(g_user.shown.choice, c.shownMode);
    ASSERT_EQ(g_user.shown.switches.size(), 2u);
    EXPECT_EQ(g_user.shown.switches[0], c.shownMusic);
  }
}

TEST_F(SettingsDialogTest, CancelStoresNothingSoTheDialogComesBackNextStart) {
  rttest::WriteOptions(1, 1, -1);
  g_user.pick = 2;
  g_user.toggle = 1;
  g_user.confirm = false;
  EXPECT_FALSE(RunGameSettingsDialog(Answer));
  EXPECT_EQ(Stored("mode"), std::optional<DWORD>(1));
  EXPECT_EQ(Stored("music"), std::optional<DWORD>(1));
  EXPECT_FALSE(Stored("sound").has_value());
  EXPECT_FALSE(GameApp::SettingsComplete());
}

// Only the modes the screen holds are offered; a stored mode that no longer fits shows the
// largest that does.
TEST_F(SettingsDialogTest, OnlyModesThatFitTheScreenAreOffered) {
  struct Case {
    DWORD screenW, screenH;
    int stored;
    std::vector<bool> enabled;
    int shown;
  } cases[] = {{800, 600, 2, {true, true, false}, 1},     {1024, 768, 2, {true, true, true}, 2},
               {700, 500, 1, {true, false, false}, 0},    {1920, 1080, 1, {true, true, true}, 1},
               {800, 600, -1, {true, true, false}, -1},   {800, 600, 0, {true, true, false}, 0}};
  for (const Case& c : cases) {
    qv::SetDisplayModesForTest({{c.screenW, c.screenH, 32, 60}});
    const qv::SettingsForm f = SettingsFormOf(SETTINGS_CHOICE{c.stored, false, false});
    EXPECT_EQ(f.choiceEnabled, c.enabled) << c.screenW << "x" << c.screenH;
    EXPECT_EQ(f.choice, c.shown) << c.screenW << "x" << c.screenH << " stored " << c.stored;
  }
  qv::SetDisplayModesForTest({});
}

// Settings that cannot be stored (the settings folder's place taken by a file) are told to the
// player once, in a message box naming the file; the run goes on with what was chosen.
std::vector<std::string> g_told;
int Told(const char* text, const char*, UINT) {
  g_told.push_back(text);
  return IDOK;
}

TEST_F(SettingsDialogTest, SettingsThatCannotBeStoredAreToldOnce) {
  const std::string blocker = dir_.File("not-a-folder");
  fixture::WriteText(blocker, "x");
  const std::string before = qv::UserSettings().FilePath();
  qv::SetUserSettingsPath(blocker + "/vtrpg/settings.ini");
  g_told.clear();
  qv::MessageBoxHook old = qv::SetMessageBoxHook(Told);
  g_user.pick = 1;
  g_user.toggle = 1;
  EXPECT_TRUE(RunGameSettingsDialog(Answer));
  qv::SetMessageBoxHook(old);
  ASSERT_EQ(g_told.size(), 1u) << "one message for the three values";
  EXPECT_NE(g_told[0].find(blocker + "/vtrpg/settings.ini"), std::string::npos) << g_told[0];
  EXPECT_EQ(Stored("mode"), std::optional<DWORD>(1)) << "this run goes on with the choice";
  EXPECT_EQ(Stored("sound"), std::optional<DWORD>(1));
  qv::SetUserSettingsPath(before);
  // Stored, nothing is told.
  g_told.clear();
  old = qv::SetMessageBoxHook(Told);
  EXPECT_TRUE(RunGameSettingsDialog(Answer));
  qv::SetMessageBoxHook(old);
  EXPECT_TRUE(g_told.empty());
}

TEST_F(SettingsDialogTest, TheFormCarriesTheDialogsTextsAndChoices) {
  const qv::SettingsForm f = SettingsFormOf(SETTINGS_CHOICE{1, true, false});
  EXPECT_EQ(f.title, "Veltrane-遊戲設定");
  EXPECT_EQ(f.choices.size(), 3u);
  EXPECT_EQ(f.choices[2], "1024 x 768");
  EXPECT_EQ(f.switchLabels[0], "音樂開啟");
  EXPECT_EQ(f.ok, "確定");
  const SETTINGS_CHOICE back = ChoiceOfForm(f);
  EXPECT_EQ(back.mode, 1);
  EXPECT_TRUE(back.music);
  EXPECT_FALSE(back.sound);
}

// What stands at a path, as the player's file manager would tell it: its kind and its bytes (a
// link: where it points).
std::string FileState(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
  if (S_ISDIR(st.st_mode)) return "folder";
  if (!S_ISREG(st.st_mode)) return "other";
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return "file of " + std::to_string(st.st_size) + " bytes: " + head;
}

std::string g_stateShown;  // the settings file as it stood while the form was shown
std::string g_settingsPath;
bool AnswerAndLook(qv::SettingsForm& form) {
  g_stateShown = FileState(g_settingsPath);
  return Answer(form);
}

// A settings file that cannot be read (too large, damaged, a link to an endless device, a folder):
// the dialog says so and shows the defaults; nothing is written before the player answers, Cancel
// writes nothing, and OK puts the choice in place of the file.
TEST_F(SettingsDialogTest, StoredSettingsThatCannotBeReadAreToldInTheDialogAndKeptUntilOk) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* why;
    bool replaced;  // OK puts a settings file in its place
  } cases[] = {
      {"200 MB in one line", [](const std::string& p) {
         { std::ofstream(p) << "[Software\\Ardentia\\Veltrane]\nmode=2\nmusic=1\n"; }
         std::filesystem::resize_file(p, 200u << 20);
       }, "太大", true},
      {"damaged", [](const std::string& p) { std::ofstream(p) << "[Software\\Ardentia\\Veltrane]\nmode=2\n\x01\x7f??\n"; },
       "損壞", true},
      {"a link to /dev/urandom", [](const std::string& p) { std::filesystem::create_symlink("/dev/urandom", p); },
       "不是一般的檔案", true},
      {"a folder", [](const std::string& p) { std::filesystem::create_directories(p + "/inside"); },
       "不是一般的檔案", false},
  };
  const std::string before = qv::UserSettings().FilePath();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_settingsPath = dir_.File("bad" + std::to_string(n++) + "/settings.ini");
    std::filesystem::create_directories(std::filesystem::path(g_settingsPath).parent_path());
    c.make(g_settingsPath);
    const std::string state = FileState(g_settingsPath);
    testing::internal::CaptureStderr();
    qv::SetUserSettingsPath(g_settingsPath);
    EXPECT_FALSE(GameApp::SettingsComplete());
    // Cancelled: the file as it was, then and after.
    g_user = User();
    g_user.confirm = false;
    g_stateShown.clear();
    EXPECT_FALSE(RunGameSettingsDialog(AnswerAndLook));
    EXPECT_EQ(g_stateShown, state) << "written before the player answered";
    EXPECT_EQ(FileState(g_settingsPath), state) << "written on Cancel";
    {
      fixture::ScopedGameData started;  // the game starts after Cancel: its data read the settings
    }
    EXPECT_EQ(FileState(g_settingsPath), state) << "written as the game started";
    const qv::SettingsForm& shown = g_user.shown;
    EXPECT_NE(shown.note.find("無法讀取"), std::string::npos) << shown.note;
    EXPECT_NE(shown.note.find(c.why), std::string::npos) << shown.note;
    EXPECT_NE(shown.note.find("預設"), std::string::npos) << shown.note;
    EXPECT_NE(shown.note.find(g_settingsPath), std::string::npos) << shown.note;
    EXPECT_EQ(shown.choice, 0) << "the defaults are shown";
    ASSERT_EQ(shown.switches.size(), 2u);
    EXPECT_FALSE(shown.switches[0]);
    EXPECT_FALSE(shown.switches[1]);
    // Confirmed: the choice takes the file's place (a folder cannot be replaced: told in a box).
    g_user = User();
    g_user.pick = 1;
    g_user.toggle = 1;
    g_told.clear();
    qv::MessageBoxHook old = qv::SetMessageBoxHook(Told);
    EXPECT_TRUE(RunGameSettingsDialog(AnswerAndLook));
    qv::SetMessageBoxHook(old);
    EXPECT_EQ(g_stateShown, state) << "written before the player answered";
    testing::internal::GetCapturedStderr();
    if (c.replaced) {
      EXPECT_TRUE(g_told.empty());
      qv::SettingsStore back(g_settingsPath);
      EXPECT_TRUE(back.Load());
      EXPECT_EQ(back.GetDword(kKey, "mode"), std::optional<DWORD>(1));
      EXPECT_EQ(back.GetDword(kKey, "music"), std::optional<DWORD>(0));
      EXPECT_EQ(back.GetDword(kKey, "sound"), std::optional<DWORD>(1));
      EXPECT_TRUE(StoredSettingsNote().empty());
    } else {
      EXPECT_EQ(g_told.size(), 1u);
      EXPECT_EQ(FileState(g_settingsPath), state);
    }
  }
  qv::SetUserSettingsPath(before);
}

// Stored settings that read: no note.
TEST_F(SettingsDialogTest, SettingsThatReadShowNoNote) {
  rttest::WriteOptions(1, 1, -1);
  g_user.confirm = false;
  RunGameSettingsDialog(Answer);
  EXPECT_TRUE(g_user.shown.note.empty()) << g_user.shown.note;
  EXPECT_EQ(g_user.shown.choice, 1);
}

}  // namespace
