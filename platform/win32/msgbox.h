// Message boxes: the program's own message window (win32/message_window.h) when a display exists,
// standard error otherwise.
#pragma once
#include "win32/types.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNO 0x00000004L
#define MB_ICONERROR 0x00000010L
#define MB_ICONSTOP MB_ICONERROR
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONINFORMATION 0x00000040L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Text and caption are BIG5 or ASCII, as the program's strings are; shown as UTF-8. Without a
// display the box is written to standard error and the default button is the answer.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

namespace qv {
// The same with UTF-8 text and caption (messages that name files: a path is shown as it is).
int MessageBoxUtf8(HWND owner, const char* text, const char* caption, UINT type);

// Tests: when set, message boxes call this instead of showing anything.
typedef int (*MessageBoxHook)(const char* textUtf8, const char* captionUtf8, UINT type);
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
}  // namespace qv
