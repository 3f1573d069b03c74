// Message boxes: the program's message window when a display can be used (SDL's own box if that
// window cannot be opened), standard error otherwise.
#include "win32/msgbox.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/message_window.h"
#include "win32/text.h"
#include "win32/window.h"

namespace qv {
namespace {

std::atomic<MessageBoxHook> g_hook{nullptr};

bool DisplayUsable() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* current = SDL_GetCurrentVideoDriver();
    return current && !HeadlessVideoDriver(current);
  }
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && *driver) return !HeadlessVideoDriver(driver);
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

struct Buttons {
  int ids[2];
  const char* labels[2];
  int count;
  int defaultIndex;
  int escapeId;
};

// The program's text is Traditional Chinese, its buttons too.
Buttons ButtonsFor(UINT type) {
  Buttons b{};
  switch (type & 0xF) {
    case MB_OKCANCEL:
      b = {{IDOK, IDCANCEL}, {"確定", "取消"}, 2, 0, IDCANCEL};
      break;
    case MB_YESNO:
      b = {{IDYES, IDNO}, {"是", "否"}, 2, 0, IDNO};
      break;
    default:
      b = {{IDOK, 0}, {"確定", nullptr}, 1, 0, IDOK};
      break;
  }
  if ((type & MB_DEFBUTTON2) && b.count == 2) b.defaultIndex = 1;
  return b;
}

MessageForm::Icon IconFor(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return MessageForm::kError;
    case MB_ICONWARNING: return MessageForm::kWarning;
    case MB_ICONQUESTION: return MessageForm::kQuestion;
    case MB_ICONINFORMATION: return MessageForm::kInformation;
    default: return MessageForm::kNone;
  }
}

Uint32 SdlFlags(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
      return SDL_MESSAGEBOX_WARNING;
    default:
      return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) { return g_hook.exchange(hook); }

}  // namespace qv

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  const std::string body = qv::Big5ToUtf8(text ? text : "");
  const std::string title = qv::Big5ToUtf8(caption ? caption : "Error");
  return qv::MessageBoxUtf8(owner, body.c_str(), title.c_str(), type);
}

namespace qv {

int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type) {
  const std::string body = text ? text : "";
  const std::string title = caption ? caption : "Error";
  if (MessageBoxHook hook = g_hook.load()) return hook(body.c_str(), title.c_str(), type);

  Buttons b = ButtonsFor(type);
  if (DisplayUsable()) {
    MessageForm form;
    form.title = title;
    form.text = body;
    form.icon = IconFor(type);
    for (int i = 0; i < b.count; ++i) form.buttons.push_back({b.ids[i], b.labels[i]});
    form.defaultButton = b.defaultIndex;
    form.escapeId = b.escapeId;
    MessageWindowOptions options;
    // A box the program shows without naming its window belongs to the program's window all the
    // same (the one active last): it stands over that window, not over other programs'.
    if (!owner || !IsWindow(owner)) owner = GetActiveWindow();
    if (owner && IsWindow(owner)) options.owner = SdlWindowOf(owner);
    const int answer = RunMessageWindow(form, options);
    if (answer >= 0) return answer;
    SDL_MessageBoxButtonData buttons[2];
    // SDL lays buttons out in reverse array order on some back ends; keep the Windows order.
    for (int i = 0; i < b.count; ++i) {
      Uint32 flags = 0;
      if (i == b.defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (b.ids[i] == b.escapeId) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons[i] = {flags, b.ids[i], b.labels[i]};
    }
    SDL_MessageBoxData data{};
    data.flags = SdlFlags(type);
    data.window = nullptr;
    data.title = title.c_str();
    data.message = body.c_str();
    data.numbuttons = b.count;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) == 0) return pressed >= 0 ? pressed : b.escapeId;
    // No box could be shown after all: fall through to standard error.
  }
  std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
  std::fflush(stderr);
  return b.ids[b.defaultIndex];
}

}  // namespace qv
