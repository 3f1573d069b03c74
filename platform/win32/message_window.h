// The program's own message box: a small modal window of its own (SDL, drawn in software) with
// the text in a font that holds Traditional Chinese, and one to three buttons. Its title stands in
// one caption bar: the window manager's frame where one runs, else one the window draws. A click on a
// button, Enter (the focused button; the default one at first) or Esc (the escape answer)
// closes it; Tab and the arrow keys move the focus. While it is up it takes the keyboard and the
// clicks of the program's other windows, shows the pointer and lets go of a held pointer grab;
// what the other windows get besides (button and key releases, motion, their own window events)
// is handed back to them when it closes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Texts are UTF-8.
struct MessageForm {
  std::string title;
  std::string text;  // '\n' starts a new line; long lines wrap
  enum Icon { kNone, kError, kWarning, kQuestion, kInformation };
  Icon icon = kNone;
  struct Button {
    int id;
    std::string label;
  };
  std::vector<Button> buttons;  // left to right
  int defaultButton = 0;        // index of the button Enter chooses first
  int escapeId = 0;             // the answer of Esc and of closing the window
};

// Where the last frame placed the buttons (window pixels).
struct MessageWindowLayout {
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
  };
  std::vector<Rect> buttons;
  int width = 0, height = 0;
  // The caption bar the window draws itself across its top (0 when the window manager's frame
  // carries the caption).
  int captionHeight = 0;
  // The window is kept over every other window (a box of nobody's), not only over its owner's.
  bool overAll = false;
};

// The user's part played by a script (tests): the pointer, its button, and the keys of one frame
// (a key is pressed and released within the frame).
struct MessageWindowInput {
  int x = -1, y = -1;
  bool down = false;
  bool enter = false;
  bool escape = false;
  bool tab = false;
};
// Called before each frame with the frame number and the last frame's layout; returning false
// closes the window (as Esc).
using MessageWindowScript = bool (*)(int frame, const MessageWindowLayout& layout, MessageWindowInput* input,
                                     void* user);

struct MessageWindowOptions {
  MessageWindowScript script = nullptr;  // null: the real mouse and keyboard
  void* user = nullptr;
  // When set, receives the last frame drawn (RGB, top row first).
  std::vector<uint8_t>* lastFrame = nullptr;
  // The window the box belongs to (an SDL_Window*): it is centred over it and kept above it.
  void* owner = nullptr;
  // Who shows the title: one caption bar either way. Under a window manager its frame does;
  // without one (an X server with no window manager) the window draws its own.
  enum Caption { kCaptionAuto, kCaptionOwn, kCaptionSystem };
  Caption caption = kCaptionAuto;
};

// Shows the box until it is answered; the id of the button chosen. -1 without showing anything
// when no window can be opened (or, without a script, under a video driver that shows nothing).
int RunMessageWindow(const MessageForm& form, const MessageWindowOptions& options = {});

}  // namespace qv
