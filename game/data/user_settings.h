// The three user settings the game keeps under its settings key: the display mode ("mode"), music
// ("music") and sound effects ("sound"), as the game takes them. The one reader of them: the game
// view, the game data's defaults, the start-up test for missing values and the settings dialog all
// read through it, with one rule for what a value may be.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/settings.h"

// The key of the user settings.
extern const char kUserSettingsKey[];

struct USER_SETTINGS {
  uint8_t mode = 0;   // 0 = 640 x 480, 1 = 800 x 600, 2 = 1024 x 768
  uint8_t music = 0;  // 1 = on
  uint8_t sound = 0;  // 1 = on
  // All three values are stored (whatever they hold).
  bool complete = false;
  // The stored mode was outside its range (`mode` holds the default).
  bool modeOutOfRange = false;
  // The stored values the game did not take, one line each ("mode=99 ..."), for the player.
  std::vector<std::string> outOfRange;
};

// Reads the settings through an open key (null: every value missing). A missing value reads as 0.
// A value outside its setting's range (mode 0 to 2, music and sound 0 or 1; the whole stored value
// counts, not a part of it) gives the setting's default, 0, and a line in `outOfRange`: the game
// plays with the default, and the settings written next carry it.
USER_SETTINGS ReadUserSettings(HKEY key);
// The same through the user's settings, opened only to read (nothing is created or written).
USER_SETTINGS ReadStoredUserSettings();
