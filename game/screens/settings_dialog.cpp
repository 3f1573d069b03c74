#include "screens/settings_dialog.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "data/user_settings.h"
#include "runtime/game_view.h"
#include "win32/msgbox.h"
#include "win32/settings.h"

namespace {

bool ShowSettingsWindow(qv::SettingsForm& form) { return qv::RunSettingsWindow(form); }

}  // namespace

SETTINGS_CHOICE ReadSettingsChoice() {
  SETTINGS_CHOICE c;
  // Only read (the settings are written when the player answers); what a file that could not be
  // read left in the store is not shown, the defaults are. A stored mode outside its range shows
  // none of the modes chosen.
  const bool readable = qv::UserSettings().LoadFault() == qv::SettingsStore::FileFault::kNone;
  const USER_SETTINGS s = readable ? ReadStoredUserSettings() : USER_SETTINGS{};
  c.mode = s.modeOutOfRange ? -1 : s.mode;
  c.music = s.music == 1;
  c.sound = s.sound == 1;
  return c;
}

std::string StoredSettingsNote() {
  using Fault = qv::SettingsStore::FileFault;
  const qv::SettingsStore& store = qv::UserSettings();
  std::string why;
  switch (store.LoadFault()) {
    case Fault::kNone: return std::string();
    case Fault::kDamaged: why = "內容已損壞"; break;
    case Fault::kTooLarge: why = "檔案太大,不是設定檔"; break;
    case Fault::kNotAFile: why = "它不是一般的檔案"; break;
    case Fault::kUnreadable: why = "無法開啟"; break;
  }
  return "存放的設定無法讀取(" + why + "),以下是預設的設定。\n按「確定」以你的選擇取代設定檔:\n" + store.FilePath();
}

bool StoreSettingsChoice(const SETTINGS_CHOICE& c, int* error) {
  const DWORD values[3] = {c.mode == 0 ? 0u : c.mode == 1 ? 1u : 2u, c.music ? 1u : 0u, c.sound ? 1u : 0u};
  HKEY key = nullptr;
  if (error) *error = 0;
  bool stored = true;
  errno = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
    // The key alone could not be written (a file that cannot be written, or one that could not be
    // read and is written only with values): it stands for this run, and the values say whether
    // the file takes them.
    const int keyError = errno;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserSettingsKey, 0, KEY_ALL_ACCESS, &key) != 0) {
      if (error) *error = keyError;
      return false;
    }
  }
  const char* const names[3] = {"mode", "music", "sound"};
  for (int i = 0; i < 3; ++i) {
    errno = 0;
    if (RegSetValueExA(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]), sizeof values[i]) != 0) {
      if (stored && error) *error = errno;
      stored = false;
    }
  }
  RegCloseKey(key);
  return stored;
}

qv::SettingsForm SettingsFormOf(const SETTINGS_CHOICE& c) {
  qv::SettingsForm f;
  f.title = "Veltrane-遊戲設定";
  f.choiceCaption = "畫面顯示模式";
  f.choices = {"640 x 480", "800 x 600", "1024 x 768"};
  f.choice = c.mode;
  // Only the modes the screen holds are offered (640 x 480 always is); a stored mode larger than
  // the screen shows the largest that fits.
  int width = 0, height = 0;
  f.choiceEnabled.assign(f.choices.size(), true);
  if (ScreenSize(&width, &height)) {
    for (DWORD m = 1; m < f.choices.size(); ++m) f.choiceEnabled[m] = FittingDisplayMode(m, width, height) == m;
    if (c.mode > 0) f.choice = static_cast<int>(FittingDisplayMode(static_cast<DWORD>(c.mode), width, height));
  }
  f.switchCaption = "其它設定";
  f.switchLabels = {"音樂開啟", "音效開啟"};
  f.switches = {c.music, c.sound};
  f.ok = "確定";
  f.cancel = "取消";
  return f;
}

SETTINGS_CHOICE ChoiceOfForm(const qv::SettingsForm& f) {
  SETTINGS_CHOICE c;
  c.mode = f.choice >= 0 && f.choice <= 2 ? f.choice : -1;
  c.music = f.switches.size() > 0 && f.switches[0];
  c.sound = f.switches.size() > 1 && f.switches[1];
  return c;
}

bool RunGameSettingsDialog(SettingsFormRunner runner) {
  qv::SettingsForm form = SettingsFormOf(ReadSettingsChoice());
  form.note = StoredSettingsNote();
  if (!(runner ? runner : ShowSettingsWindow)(form)) return false;
  int error = 0;
  if (!StoreSettingsChoice(ChoiceOfForm(form), &error)) {
    // The choices hold for this run; without the file they are asked for again at the next start.
    // The player is told why, once.
    std::string text = "遊戲設定無法存入 " + qv::UserSettings().FilePath();
    // A file where the folder should be: the folder cannot be made because that file is there.
    if (error == EEXIST) error = ENOTDIR;
    if (error != 0) text += std::string("(") + std::strerror(error) + ")";
    text += "。\n這次以你選的設定開始;下次啟動時會再出現這個設定視窗。\n請確認這個資料夾可以寫入。";
    qv::MessageBoxUtf8(nullptr, text.c_str(), "Veltrane-遊戲設定", MB_OK | MB_ICONWARNING);
  }
  return true;
}

void ShowGameSettingsDialog() { RunGameSettingsDialog(); }
