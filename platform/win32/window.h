// Windows and their messages, on SDL2. A window is an SDL window (created with OpenGL support so the
// device layer can put a context on it); SDL's events become the messages the window procedures
// expect, delivered through one process-wide queue read by PeekMessageA/GetMessageA on the thread
// that created the windows. Handles are checked against the live set: a stale handle is refused.
#pragma once
#include <string>

#include "win32/quit.h"
#include "win32/types.h"

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
struct HACCEL__;
typedef HACCEL__* HACCEL;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
} WNDCLASSA;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO;

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSEWHEEL 0x020A
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_POWERBROADCAST 0x0218
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_USER 0x0400

// WM_SIZE kinds.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4
// WM_SYSCOMMAND commands.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_MONITORPOWER 0xF170
// WM_POWERBROADCAST events.
#define PBT_APMQUERYSUSPEND 0x0000
#define PBT_APMRESUMESUSPEND 0x0007
// WM_NCHITTEST results.
#define HTCLIENT 1
// Mouse-key flags of mouse messages.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_MBUTTON 0x0010

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST 0x00000008L
#define CW_USEDEFAULT ((int)0x80000000)

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9

// SetWindowPos.
#define HWND_TOP ((HWND)0)
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// PeekMessage.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// Virtual keys (the ones the system uses; letters and digits are their ASCII codes).
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// Window classes and windows.
UINT RegisterClassA(const WNDCLASSA* wc);  // an atom, 0 on failure or a duplicate name
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
// Creates the window with a client area of width x height when given (else 640 x 480); nullptr
// when the class is unknown, SDL video cannot start, or WM_NCCREATE/WM_CREATE refuse.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
HWND CreateWindowA(const char* className, const char* title, DWORD style, int x, int y,
                   int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY and WM_NCDESTROY, then closes the SDL window. FALSE for a stale handle, so a
// second call does nothing.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetWindowTextA(HWND window, const char* text);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
// The window rectangle is the client rectangle (a window manager's frame lies outside both; see
// qv::WindowFrameExtents).
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
intptr_t GetWindowLongPtrA(HWND window, int index);
intptr_t SetWindowLongPtrA(HWND window, int index, intptr_t value);
BOOL IsIconic(HWND window);
HWND GetActiveWindow();
HWND GetForegroundWindow();
HWND SetFocus(HWND window);
HWND GetFocus();
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL GetCursorPos(POINT* point);
// Moves the cursor to a screen position (nothing without a video driver).
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
// The rectangle the cursor is kept in: the last ClipCursor's, or the whole screen when it is free.
BOOL GetClipCursor(RECT* rect);
int ShowCursor(BOOL show);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

// Menus, icons, cursors and accelerators: the program module holds no resources, so loads answer
// nullptr and the calls that take them accept nullptr.
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);
BOOL DestroyMenu(HMENU menu);
HMENU LoadMenuA(HINSTANCE instance, const char* name);
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
HACCEL LoadAcceleratorsA(HINSTANCE instance, const char* name);
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg);
#define MAKEINTRESOURCEA(i) ((const char*)(uintptr_t)((WORD)(i)))
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// Messages.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once (0 for a stale handle).
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message; FALSE for a stale non-null handle.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Pumps SDL's events into the queue first. TRUE when a message was there.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// Waits for a message; 0 for WM_QUIT, 1 otherwise.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Adds WM_CHAR after a WM_KEYDOWN of a key that types a control character (Enter, Backspace, Tab,
// Escape); printable characters arrive as WM_CHAR from the text input (text_input.h).
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// When the message last taken from the queue (by GetMessageA or a removing PeekMessageA) was
// posted: the GetTickCount of the moment its input came.
LONG GetMessageTime();
// The system's double-click time: the most milliseconds from the first press of a double click to
// the second.
UINT GetDoubleClickTime();
BOOL WaitMessage();

// Keyboard state of the message queue: 256 bytes indexed by virtual key, bit 7 while down, bit 0
// toggled by each press. Maintained from the key messages our windows receive.
BOOL GetKeyboardState(BYTE* keys);
BOOL SetKeyboardState(const BYTE* keys);
SHORT GetKeyState(int virtualKey);
// The key as it is now: 0x8000 while it is down, and bit 0 when it was pressed since the last call
// for it (a tap that came and went between two calls sets bit 0 only).
SHORT GetAsyncKeyState(int virtualKey);

// Keyboard hooks. WH_KEYBOARD hooks see the key events of this process's own windows only, never
// those of other programs, whatever thread id is given: a hook procedure that returns non-zero
// discards the key event before it becomes a message. lParam carries the repeat count (bits 0-15),
// the scan code (16-23), the extended flag (24), the previous state (30) and the transition (31).
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
struct HHOOK__;
typedef HHOOK__* HHOOK;
#define WH_KEYBOARD 2
#define HC_ACTION 0
HHOOK SetWindowsHookExA(int kind, HOOKPROC proc, HINSTANCE instance, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

HINSTANCE GetModuleHandleA(const char* name);

struct SDL_Window;

namespace qv {

// The time of the message a window procedure is handling: for the message DispatchMessageA is
// passing on, its own (when its input came, whichever loop took it, from whatever source, and
// however late); for a message sent straight to the procedure, now.
DWORD HandledMessageTime(UINT message, WPARAM wParam, LPARAM lParam);

// Whether a left press is the second of a double click, judged by each press's own time and place:
// it came within the system's double-click time of the press before it and within kSlop pixels of
// it either way. The press after a second starts anew (a third press is a first). Times are on
// GetTickCount's clock; two presses whose stamps cross by a little (two reads of the X server's
// clock against the program's) are as near in time as their stamps' distance says.
class DoubleClickRule {
 public:
  static constexpr int kSlop = 4;
  // Notes a left press; true when it is the second of a double click. `reportedSecond`: the
  // window system already reported it as one (WM_LBUTTONDBLCLK).
  bool Press(DWORD time, int x, int y, bool reportedSecond = false);

 private:
  bool seen_ = false;
  bool lastWasSecond_ = false;
  DWORD time_ = 0;
  int x_ = 0, y_ = 0;
};
// The SDL window flags a top-level window of this style is made with: a captioned window (an
// overlapped one, or a pop-up with WS_CAPTION) gets the window manager's frame, a pop-up without
// a caption none; WS_THICKFRAME makes it resizable, WS_VISIBLE shown, WS_EX_TOPMOST kept on top.
uint32_t SdlWindowFlagsOf(DWORD style, DWORD exStyle);
// True when a window of this style has a caption (and so a frame from the window manager).
bool StyleHasCaption(DWORD style);
// What the window manager's frame adds round a top-level window's client area, as a rectangle of
// thicknesses (left, top, right, bottom); all 0 without a window manager or for a window without a
// frame. A window just shown is given up to a second to be framed. FALSE for a stale handle or a
// child window.
BOOL WindowFrameExtents(HWND window, RECT* extents);
// Whether a top-level window shown by the program has been moved by somebody else (the person
// dragging its caption, the window manager, another program) since it was shown and before the
// program placed it itself (SetWindowPos with a move ends the watch). A window manager's frame put
// round it meanwhile is no move.
bool WindowMovedSinceShown(HWND window);
// Notes where the window stands now as the place it was shown at (ShowWindow and a visible
// window's creation do it).
void NoteShownPlace(HWND window);
// The SDL_Window* behind a live window (nullptr otherwise), for the device and input layers.
void* SdlWindowOf(HWND window);
// The window whose SDL window has this id, or nullptr.
HWND WindowFromSdlId(uint32_t sdlWindowId);
// The virtual key of an SDL scancode (0 when none).
int VirtualKeyFromScancode(int sdlScancode);
// SDL's video drivers that show nothing: offscreen, dummy (and its evdev variant).
bool HeadlessVideoDriver(const char* driver);
// True when SDL_VIDEODRIVER (one name, or names separated by commas) names `driver`.
bool VideoDriverAskedFor(const char* driver);
// Starts SDL's video subsystem for the program's windows (it stays up), with the GL library loaded
// for as long as the video is up. False, with the reason in `why`, when there is no display to open
// a window on: no video driver works, or SDL fell back to a driver that shows nothing (as it does
// when DISPLAY is not set or names a display that cannot be reached) which SDL_VIDEODRIVER did not
// ask for by name (the tests do). A driver found so is let go again.
bool EnsureVideo(std::string* why = nullptr);
// Ends the video that the caller's EnsureVideo started (it was not up before), with the GL library.
void EndVideo();
// SDL's words on its last failure (a window that could not be made).
std::string LastVideoError();
// Ends SDL's video, however many times it was started (tests that begin where nothing of the
// program has reached the display yet).
void EndVideoForTest();
// Lets go of the GL context current on the calling thread, if any, so that another thread can make
// it current (the loading transition draws from a second thread while the first one loads).
void ReleaseCurrentGLContext();
// A thread not started by SDL that used graphics calls this before it ends: it lets go of its GL
// context and frees what SDL kept for the thread.
void EndThreadGraphics();
// The SDL window id of a live top-level window (0 otherwise).
uint32_t SdlWindowId(HWND window);
// The SDL window flags a live top-level window has now (0 otherwise).
uint32_t SdlWindowFlagsNow(HWND window);

// Scripted events for tests and tools: pushed into SDL's event queue, so they take the same path
// as real input (translation, hooks, key state). The key and mouse forms take an SDL window id,
// which lets a test aim at a window that is not ours. False when SDL refuses the event.
// A key's repeat while it is held: `repeat` true with `down`.
bool SimulateKey(uint32_t sdlWindowId, int sdlScancode, bool down, int sdlModifiers = 0,  // KMOD_* held
                 bool repeat = false);
bool SimulateMouseButton(uint32_t sdlWindowId, int button, bool down, int x, int y);  // 1 left, 2 middle, 3 right
// A mouse button event SDL read from the X server `ageMs` ago (its SDL time stamp that far back).
bool SimulateLateMouseButton(uint32_t sdlWindowId, int button, bool down, int x, int y, uint32_t ageMs);
// The window-system message SDL passes on before the event of an X server's button press, with the
// server's time of the press (false where SDL has no X11 support).
bool SimulateServerButtonPress(uint32_t serverMs);
bool SimulateWindowClose(HWND window);
// The pointer brought over a top-level window at (x, y) of its client area, as SDL's own pointer
// in that window (SDL_WarpMouseInWindow). A video driver that keeps no pointer focus of its own
// (the offscreen one) is told that the pointer is over this window; null takes that back.
bool SimulatePointer(HWND window, int x, int y);
// The top-level SDL window the pointer is over (null: none of ours, or not known).
SDL_Window* PointerWindow();
// A move of a top-level window by the window system: its client area now stands at (x, y) as SDL
// knows it, before any event told of it. And an event telling of a move to (x, y), whatever SDL
// knows (a window manager's word of its frame's corner, a late word).
bool SimulateWindowSystemMove(HWND window, int x, int y);
bool SimulateMoveEvent(HWND window, int x, int y);

// A dialog is not painted until its initialisation has returned: while a window is marked as
// initialising, WM_PAINT (posted, invalidated or sent by UpdateWindow) does not reach its procedure;
// when the mark is taken away one WM_PAINT is posted, as the dialog's first showing.
void BeginWindowInit(HWND window);
void EndWindowInit(HWND window);

// Input transitions (a button or key going down or up): a frame must see each on its own, so a
// pump that feeds a frame-driven consumer stops after one and draws before taking the next.
bool IsInputTransition(UINT message);

// The keyboard by DirectInput code (0x80 while down) as the key messages taken from the queue so far
// tell it, like the thread's key state on Windows: a key pressed and released between two frames is
// down for the frame that took its press. Keys a hook kept from the window count the same way.
void MessageKeyboardState(BYTE keys[256]);
// Whether the key (by DirectInput code) has been let go though the loop has not taken its release:
// the input the window system has brought is put in the queue first, and a release of the key
// waits there before any press of it. (A busy loop takes a quick tap's release only frames after
// its press; the key is not held for all that time.)
bool KeyReleaseWaiting(BYTE dik);

// A key's press or release that reaches no window: one a keyboard hook kept from the window, or
// one let go while no window of ours had the keyboard. It keeps its place in the queue as a message
// to no window (wParam the virtual key, lParam as a key message's) and moves the keyboard above
// when it is taken, as a key message does, and it is an input transition: a key tapped between two
// frames is down for the frame after the one that took its press. A held key's repeats bring none.
// Nothing dispatches or translates it.
constexpr UINT kKeyStateMessage = 0x03FF;
// True when the message brings a press of the virtual key (a key message, or a press no window
// received), not a held key's repeat.
bool IsKeyPress(const MSG& msg, int virtualKey);
}  // namespace qv
