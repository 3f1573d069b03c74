// Text from the system for the program's windows: typed text and an input method's composition
// (SDL's text events), and the system clipboard.
//
// Typed characters come as WM_CHAR in the program's code page, BIG5, as a window of a Chinese
// Windows program gets them: an ASCII character in one message, a double-byte character as its
// lead byte and then its trail byte. A character BIG5 cannot hold cannot be stored in the data and
// is dropped. While an input method composes, the composition is kept here and each change is
// announced with WM_IME_COMPOSITION; the text it commits arrives as typed text.
#pragma once
#include <cstdint>
#include <string>

#include "win32/types.h"
#include "win32/window.h"

#ifndef WM_IME_COMPOSITION
#define WM_IME_COMPOSITION 0x010F
#endif

namespace qv {

// Posts the WM_CHAR messages of typed UTF-8 text to `window`.
void PostTypedText(HWND window, const char* utf8);
// An input method's composition changed (empty: it ended): kept, and WM_IME_COMPOSITION posted.
void SetComposition(HWND window, const char* utf8, int cursor);
// The composition being typed (UTF-8, empty when none) and the cursor in it (in characters).
std::string CompositionText();
int CompositionCursor();
// Where text is being typed, in the window's client coordinates (the input method shows its
// candidates beside it).
void SetTextInputRect(HWND window, const RECT& rect);
// The system clipboard, as UTF-8 text.
std::string ClipboardText();
bool SetClipboardText(const std::string& utf8);
// What each read of the clipboard gave, told to `hook` (nullptr: to no one), on the reading thread:
// the text's size in bytes and, when it gave none, why, in the library's words (the clipboard's
// owner did not answer within the second it waits, ...; empty when it does not say). A paste that
// got nothing is so told apart from one a field refused.
using ClipboardReadFn = void (*)(size_t bytes, const std::string& why);
void SetClipboardReadHook(ClipboardReadFn hook);

// Tests: typed text and a composition pushed through SDL's event queue like the real ones.
bool SimulateText(uint32_t sdlWindowId, const char* utf8);
bool SimulateComposition(uint32_t sdlWindowId, const char* utf8, int cursor);

}  // namespace qv
