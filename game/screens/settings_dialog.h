// The start-up settings dialog: the display mode and the music and sound switches, read from the
// settings store when it opens and written back by OK (Cancel stores nothing).
#pragma once
#include <string>

#include "win32/settings_window.h"

// What the dialog's controls show: the mode's radio button (-1 none) and the two check boxes.
struct SETTINGS_CHOICE {
  int mode = -1;
  bool music = false;
  bool sound = false;
};

// The dialog's opening: "mode", "music" and "sound" as stored (a missing value reads 0); a mode
// outside 0..2 selects no radio button, a switch other than 1 shows clear. Nothing is written.
// When the settings file could not be read (damaged, too large, not a regular file), the
// defaults: 640 x 480, both switches clear.
SETTINGS_CHOICE ReadSettingsChoice();
// What the dialog says when the stored settings could not be read: that they could not (the
// file and why) and that the defaults are shown; empty when they were read.
std::string StoredSettingsNote();
// OK: mode 0, 1 or 2 by the radio button (2 when none is selected), music and sound 1 or 0,
// written in that order. False when they could not be stored (errno of the failure in *error).
bool StoreSettingsChoice(const SETTINGS_CHOICE& choice, int* error = nullptr);

// The form the window shows for a choice (captions and labels as the player reads them), and the
// choice a form holds.
qv::SettingsForm SettingsFormOf(const SETTINGS_CHOICE& choice);
SETTINGS_CHOICE ChoiceOfForm(const qv::SettingsForm& form);

// Shows a form; true when the user confirmed it. The window unless a test hands in its own.
using SettingsFormRunner = bool (*)(qv::SettingsForm& form);
// Runs the dialog: reads, shows, and on OK stores (a store that fails is told in a message box).
// True when it was confirmed.
bool RunGameSettingsDialog(SettingsFormRunner runner = nullptr);
// The application's start-up hook.
void ShowGameSettingsDialog();
