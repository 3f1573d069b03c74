// A small modal settings window shown before the program's main window: one group of choices
// (radio buttons), one group of switches (check boxes), OK and Cancel. It has its own SDL window
// and GL context and draws with Dear ImGui; the caller owns what the controls mean. Its title
// stands in one caption bar: the window manager's frame where one runs, else one it draws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Texts are UTF-8.
struct SettingsForm {
  std::string title;
  std::string choiceCaption;
  std::vector<std::string> choices;
  std::vector<bool> choiceEnabled;  // per choice; a choice without an entry is enabled
  int choice = -1;  // the selected choice, -1 for none
  std::string switchCaption;
  std::vector<std::string> switchLabels;
  std::vector<bool> switches;  // one per label
  std::string ok = "OK";
  std::string cancel = "Cancel";
  // A note under the controls (empty: none), wrapped to the window's width; the window grows to
  // hold it.
  std::string note;
};

// Where the controls were drawn in the last frame (centres, window pixels).
struct SettingsWindowLayout {
  struct Point {
    float x = -1, y = -1;
  };
  std::vector<Point> choices, switches;
  Point ok, cancel;
  // The note's top-left and bottom-right corners (-1 when the form has none).
  Point noteTopLeft, noteBottomRight;
  int width = 0, height = 0;
  // The caption bar the window draws itself across its top (0 when the window manager's frame
  // carries the caption).
  int captionHeight = 0;
};

// The user's part played by a script (tests): the pointer and its button, and the two keys.
struct SettingsWindowInput {
  float x = -1, y = -1;
  bool down = false;
  bool enter = false;
  bool escape = false;
};

// Called before each frame with the frame number and the last frame's layout; fills the input.
// Returning false closes the window (as Cancel).
using SettingsWindowScript = bool (*)(int frame, const SettingsWindowLayout& layout, SettingsWindowInput* input,
                                      void* user);

struct SettingsWindowOptions {
  SettingsWindowScript script = nullptr;  // null: the real mouse and keyboard
  void* user = nullptr;
  // When set, receives the last frame drawn (RGB, top row first) and its size.
  std::vector<uint8_t>* lastFrame = nullptr;
  // When set, called after a try to open the window failed and before the next (the tries made).
  void (*retrying)(int tries, void* user) = nullptr;
  // Who shows the title: one caption bar either way. Under a window manager its frame does;
  // without one (an X server with no window manager) the window draws its own.
  enum Caption { kCaptionAuto, kCaptionOwn, kCaptionSystem };
  Caption caption = kCaptionAuto;
};

// Shows the form until OK (true) or Cancel, Esc or closing the window (false). The form's choice and
// switches hold what the user set (also after Cancel). A window that cannot be opened (no display
// reached, see EnsureVideo) is tried again for about three seconds (each failure told on stderr);
// false without changing anything when it still cannot, or at once without a script under a video
// driver that shows nothing (offscreen, dummy) that SDL_VIDEODRIVER asked for. The video it
// started for itself ends with it.
bool RunSettingsWindow(SettingsForm& form, const SettingsWindowOptions& options = {});

}  // namespace qv
