#include "win32/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace qv {
namespace {

std::atomic<bool> g_unsaved{false};
char g_program[32] = "VTRPG";

[[noreturn]] void EndForLostDisplay(const char* name) {
  // The X library's handler and the watch may both find the loss: the first ends the process.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  const char* text = DisplayLostText(name, g_unsaved.load());
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) break;
    text += n;
    left -= static_cast<size_t>(n);
  }
  ::_exit(kDisplayLostStatus);
}

int OnDisplayLost(Display* display) {
  // The X library's state is broken now and another thread may hold its lock: only the display's
  // name is read, and nothing but stderr is written.
  const char* name = display ? DisplayString(display) : nullptr;
  EndForLostDisplay(name ? name : "");
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The watch: the X server's end closes its side of the connection, which poll() tells without
// reading anything the X library would miss. The watch ends when the program closes the display
// itself (the descriptor no longer names the connection it watched).
void Watch(int fd, dev_t dev, ino_t ino, std::string name) {
  for (;;) {
    pollfd p{fd, POLLRDHUP, 0};
    const int r = ::poll(&p, 1, 250);
    if (r < 0 && errno != EINTR) return;
    struct stat now {};
    if (::fstat(fd, &now) != 0 || now.st_dev != dev || now.st_ino != ino) return;
    if (r > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) EndForLostDisplay(name.c_str());
  }
}
#endif

}  // namespace

const char* DisplayLostText(const char* display, bool unsaved) {
  // A static buffer: the handler runs once, as the process ends.
  static char text[512];
  int n = std::snprintf(text, sizeof text, "%s: the display %s is gone (the X server ended or closed the connection); "
                        "the program ends\n", g_program, display && *display ? display : "(unnamed)");
  if (n > 0 && static_cast<size_t>(n) < sizeof text && unsaved) {
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n),
                  "%s: the editor's unsaved work was not saved (the database file is as it was last saved)\n",
                  g_program);
  }
  return text;
}

void EndWhenDisplayGoes(const char* program) {
  if (program) std::snprintf(g_program, sizeof g_program, "%s", program);
  // A write to a connection whose server has gone must fail with EPIPE, so that the X library
  // calls the handler: left to SIGPIPE the process would die of the signal, saying nothing.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  XSetIOErrorHandler(OnDisplayLost);
}

void WatchDisplayOf(void* sdlWindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
  static std::atomic<bool> watching{false};
  if (!sdlWindow || watching) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11 ||
      !info.info.x11.display) {
    return;
  }
  Display* display = info.info.x11.display;
  const int fd = ConnectionNumber(display);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || watching.exchange(true)) return;
  const char* name = DisplayString(display);
  std::thread(Watch, fd, st.st_dev, st.st_ino, std::string(name ? name : "")).detach();
#else
  (void)sdlWindow;
#endif
}

void SetUnsavedWork(bool unsaved) { g_unsaved = unsaved; }

}  // namespace qv
