// Drawing of the editor's window model with Dear ImGui, in the same window as the 3-D view. The
// device's presentation hands the back buffer over; the whole window is drawn from the model
// (the view control shows the back buffer as an image), and the user's input on a control goes
// back to the model through its input entry points, run after the drawing pass.
#pragma once
#include <string>

#include "win32/types.h"
#include "win32/window.h"

class CWnd;
class CMenu;

// Starts drawing `root` (client coordinates of `window`) with its menu bar; the control with
// `viewId` shows the 3-D view. Installs the dialogs of the modal service too.
void InstallEditorDrawing(HWND window, CWnd* root, CMenu* menu, int viewId);
void RemoveEditorDrawing();
bool EditorDrawingInstalled();

// One window message of the editor window (mouse, wheel, keys, characters). True when the editor's
// controls take it; false for what falls on the 3-D view (the game loop's input reads it).
bool EditorWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Whether a mouse message belongs to the 3-D view: a press where the view is the topmost window
// (no dialog, pop-up, open menu or drop-down list over it), the release and the moves of such a
// press, a move or the wheel over the view. The game loop asks once per message it reads.
bool EditorViewOwnsMouse(UINT message, WPARAM wParam, LPARAM lParam);

// True while one of the editor's text fields has the keyboard (what is typed is its text, not the
// game's keys).
bool EditorTextInputActive();
// True when Esc is the editor's: it closes the pop-up dialog on top, or it went down to close one
// and is not up yet. The game's keys leave it alone then.
bool EditorTakesEscape();

// Draws one frame now without the device (the modal loops keep the window drawn this way).
void DrawEditorFrameNow();

// Frames drawn so far (tests).
int EditorFramesDrawn();
// Whether the font the last frame was drawn with has the character (tests).
bool EditorFontHasGlyph(unsigned codepoint);
