/*
 * Reads the player's settings from the registry by walking kRules, which ties each value name to a
 * field and its highest allowed number. A value that cannot be used becomes 0, and the result
 * records why.
 */
#include "data/user_settings.h"

const char kUserSettingsKey[] = "Software\\Ardentia\\Veltrane";

namespace {

struct SETTING_RULE {
  const char* name;
  uint8_t USER_SETTINGS::*field;
  DWORD highest;
  const char* range;     // what the value may be, in the player's words
  const char* fallback;  // what the default means
};

const SETTING_RULE kRules[] = {
    {"mode", &USER_SETTINGS::mode, 2, "0、1 或 2", "0 (640 x 480)"},
    {"music", &USER_SETTINGS::music, 1, "0 或 1", "0 (音樂關閉)"},
    {"sound", &USER_SETTINGS::sound, 1, "0 或 1", "0 (音效關閉)"},
};

}  // namespace

USER_SETTINGS ReadUserSettings(HKEY key) {
  USER_SETTINGS s;
  s.complete = key != nullptr;
  for (const SETTING_RULE& r : kRules) {
    DWORD value = 0, type = 0, size = sizeof value;
    // A value longer than four bytes fails here too and counts as missing. The 0 then passes the
    // range check, so only `complete` shows the loss.
    if (!key || RegQueryValueExA(key, r.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
      value = 0;
      s.complete = false;
    }
    if (value <= r.highest) {
      s.*r.field = static_cast<uint8_t>(value);
      continue;
    }
    // For example, mode = 3 exceeds 2: the field becomes 0 and a message is added, while
    // `complete` keeps its value.
    s.*r.field = 0;
    if (r.field == &USER_SETTINGS::mode) s.modeOutOfRange = true;
    s.outOfRange.push_back(std::string(r.name) + "=" + std::to_string(value) + " (只能是 " + r.range + "),改用預設值 " +
                           r.fallback);
  }
  return s;
}

USER_SETTINGS ReadStoredUserSettings() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kUserSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  const USER_SETTINGS s = ReadUserSettings(key);
  if (key) RegCloseKey(key);
  return s;
}
