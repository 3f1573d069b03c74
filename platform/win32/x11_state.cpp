/*
 * Asks the X server about an SDL window and moves SDL input events onto the server's time. The
 * window manager, origin and frame queries take the display and window handle from X11Of and run
 * their requests under an XErrorTrap, which reports through the shared g_xError. Timing works by
 * order: the watch sees a window-system message first, keeps its server time in ServerClock, and
 * spends it on the very next event if that is input. Built without X11, the queries return -1 or
 * false.
 */
#include "win32/x11_state.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <deque>
#include <mutex>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace qv {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// While a query runs, an error the X server answers (a window that went away meanwhile: the window
// manager's own, when it ends) is the query's failure, not the end of the program, as Xlib's
// default handler would make it.
bool g_xError = false;
int NoteXError(Display*, XErrorEvent*) {
  g_xError = true;
  return 0;
}
// Both XSync calls mark the borders of the trap. The first lets errors of earlier requests reach
// the earlier handler; the second brings in errors of requests made inside the scope before that
// handler returns. The handler is process-wide and g_xError is cleared on entry, so read the flag
// while its own trap is alive and before another begins.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    g_xError = false;
    previous_ = XSetErrorHandler(NoteXError);
  }
  ~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
};

// Writes the two outputs only on success. SDL checks info.version, so it must be filled in before
// the call.
bool X11Of(SDL_Window* window, Display** display, ::Window* xwindow) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return true;
}

// The first window-typed value of a property of `w` (0 when absent).
::Window WindowProperty(Display* display, ::Window w, Atom property) {
  XErrorTrap trap(display);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window value = 0;
  if (XGetWindowProperty(display, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib hands over 32-bit items as an array of long, even where long has 64 bits, hence the
    // read through unsigned long.
    if (type == XA_WINDOW && format == 32 && count == 1) value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return value;
}

bool WindowManagerRuns(Display* display) {
  // With True the atom is looked up, not created: if no client ever made the name, no window can
  // carry the property.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  const ::Window named = WindowProperty(display, DefaultRootWindow(display), check);
  // A window manager that ended leaves the root's property naming a window that is gone, or one
  // that does not name itself.
  return named != 0 && WindowProperty(display, named, check) == named;
}

}  // namespace
#endif

// Keeps "cannot tell" (-1) apart from "none" (0), because NeedsOwnCaption draws a caption only on
// 0.
int X11WindowManagerPresent(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow)) return -1;
  return WindowManagerRuns(display) ? 1 : 0;
#else
  (void)window;
  return -1;
#endif
}

bool X11WindowOrigin(SDL_Window* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0, child = 0;
  if (!X11Of(window, &display, &xwindow)) return false;
  XErrorTrap trap(display);
  // The call waits for the server's reply, so an error it causes is already in g_xError when the
  // flag is read.
  return XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, x, y, &child) != 0 && !g_xError;
#else
  (void)window, (void)x, (void)y;
  return false;
#endif
}

bool X11FrameExtents(SDL_Window* window, int waitMs, int* left, int* top, int* right, int* bottom) {
  *left = *top = *right = *bottom = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!X11Of(window, &display, &xwindow)) return false;
  if (!WindowManagerRuns(display)) return true;
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    XErrorTrap trap(display);
    if (XGetWindowProperty(display, xwindow, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      // The property's order is left, right, top, bottom, which differs from the parameters' left,
      // top, right, bottom.
      if (type == XA_CARDINAL && format == 32 && count == 4) {
        const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
        *left = static_cast<int>(v[0]);
        *right = static_cast<int>(v[1]);
        *top = static_cast<int>(v[2]);
        *bottom = static_cast<int>(v[3]);
        found = true;
      }
      XFree(data);
    }
    // The unsigned difference stays right when the tick counter wraps. A waitMs of 0 asks exactly
    // once. Running out of time also returns true with zeros, so a caller cannot tell that from a
    // frame of no size.
    if (found || static_cast<int>(SDL_GetTicks() - start) >= waitMs) return true;
    SDL_Delay(10);
  }
#else
  (void)window, (void)waitMs;
  return false;
#endif
}

bool QueryX11State(SDL_Window* window, unsigned* bits, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned mask = 0;
  // Also fails when the pointer is on another screen than the window, where a position in the
  // window has no meaning.
  if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &winX, &winY, &mask))
    return false;
  // The X server's own bits: ShiftMask, ControlMask, Mod1Mask and Button1Mask to Button3Mask.
  unsigned out = 0;
  // Shift with the left button held gives a mask of 0x101 and the same 0x101 in out; the named
  // bits spare callers the Xlib headers.
  if (mask & ShiftMask) out |= kXShift;
  if (mask & ControlMask) out |= kXControl;
  if (mask & Mod1Mask) out |= kXAlt;
  if (mask & Button1Mask) out |= kXButton1;
  if (mask & Button2Mask) out |= kXButton2;
  if (mask & Button3Mask) out |= kXButton3;
  if (bits) *bits = out;
  if (x) *x = winX;
  if (y) *y = winY;
  return true;
#else
  (void)window, (void)bits, (void)x, (void)y;
  return false;
#endif
}

namespace {

// SDL runs a watch on the thread that pushes the event, so the mutex guards all the fields. `ms`
// has meaning only while `waiting` is true.
struct ServerClock {
  std::mutex mu;
  bool offsetKnown = false;
  int32_t offset = 0;    // SDL's ticks less the server's time, at the least lag seen
  bool waiting = false;  // a server input event's time waits for the SDL event it brings
  uint32_t ms = 0;
};
ServerClock& Server() {
  static ServerClock* c = new ServerClock;  // lives for the process: SDL may still call the watch
  return *c;
}

// The wheel belongs here because X reports wheel steps as button presses.
bool IsInput(uint32_t type) {
  return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN ||
         type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEWHEEL;
}

// Runs as SDL queues each event, while a window-system message is still SDL's to read.
int StampWithServerTime(void*, SDL_Event* e) {
  if (!e) return 0;
  ServerClock& c = Server();
  std::lock_guard<std::mutex> lock(c.mu);
  if (e->type == SDL_SYSWMEVENT) {
    uint32_t t = 0;
    c.waiting = X11InputEventTime(*e, &t);
    if (c.waiting) {
      // The subtraction wraps and is then read as signed, so either clock may be ahead. Server
      // time 1000 read at 5010 gives 4010; 2000 read at 6003 lowers the offset to 4003. An event
      // of 3000 read late, at 7200, leaves it, and its input is stamped 7003.
      const int32_t lag = static_cast<int32_t>(e->common.timestamp - t);
      if (!c.offsetKnown || lag < c.offset) {
        c.offset = lag;
        c.offsetKnown = true;
      }
      c.ms = t;
    }
    return 0;
  }
  if (c.waiting && IsInput(e->type)) e->common.timestamp = c.ms + static_cast<uint32_t>(c.offset);
  // Any event that is not a window-system message ends the wait, so an old server time cannot
  // reach a later, unrelated input event.
  c.waiting = false;
  return 0;
}

}  // namespace

void X11StampInputWithServerTime() {
#if defined(SDL_VIDEO_DRIVER_X11)
  static bool watching = false;
  if (!watching) {
    watching = true;
    SDL_AddEventWatch(StampWithServerTime, nullptr);
  }
  // SDL leaves these messages off by default, and without them the watch has no server time to
  // use. The state is looked at on every call, while the watch is added once.
  if (SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) != SDL_ENABLE) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

bool X11SimulateServerButtonPress(uint32_t serverMs) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMmsg msg{};
  SDL_VERSION(&msg.version);
  msg.subsystem = SDL_SYSWM_X11;
  msg.msg.x11.event.type = ButtonPress;
  msg.msg.x11.event.xbutton.time = serverMs;
  SDL_Event e{};
  e.type = SDL_SYSWMEVENT;
  e.syswm.msg = &msg;
  // The watch runs inside this push, so on return the server time already waits for the next input
  // event.
  return SDL_PushEvent(&e) == 1;
#else
  (void)serverMs;
  return false;
#endif
}

bool X11InputEventTime(const SDL_Event& e, uint32_t* serverMs) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  Time t = 0;
  switch (x.type) {
    case ButtonPress: case ButtonRelease: t = x.xbutton.time; break;
    case KeyPress: case KeyRelease: t = x.xkey.time; break;
    case MotionNotify: t = x.xmotion.time; break;
    default: return false;
  }
  // Server times are 32-bit milliseconds, so narrowing a 64-bit Time loses nothing.
  if (serverMs) *serverMs = static_cast<uint32_t>(t);
  return true;
#else
  (void)e, (void)serverMs;
  return false;
#endif
}

}  // namespace qv
