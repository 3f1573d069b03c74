// Drawing of the editor's window model with Dear ImGui, in the same window as the 3-D view. The
// device's presentation hands the back buffer over; the whole window is drawn from the model
// (the view control shows the back buffer as an image), and the user's input on a control goes
// back to the model through its input entry points, run after the drawing pass.
#pragma once
#include <functional>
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
// True when Esc is the editor's: it closes a modal dialog, the pop-up dialog on top or a drop-down
// list, or it went down to close one and is not up yet. The game's keys leave it alone then.
bool EditorTakesEscape();
// True while the keys are the editor's whatever they are: a modal dialog is up, or a key the editor
// took (one pressed in a dialog, the Esc that closed one) is not up yet.
bool EditorHoldsKeys();

// While one of the editor's modal dialogs (colour, font, open and save, the questions) is up, the
// program's loop goes on behind it: `pass` runs one pass of it (a message, or a frame, which draws
// the dialog too, and the answer to the state signal) and answers false once the program is to end;
// the dialog then closes as cancelled. The dialog holds the keyboard and the mouse: the windows
// behind it are drawn and take no input. Without a pass the dialog runs a loop of its own that draws
// the editor's windows only. Returns the previous pass.
std::function<bool()> SetEditorDialogPass(std::function<bool()> pass);
// Tests: a modal dialog is up; its place and that of its button or field `label` ("確定", "取消",
// "是", "##folder", "##filter") as the last frame drew them, in the window's client pixels.
bool EditorDialogOpen();
// Tests: a drop-down list or a menu is open.
bool EditorListOpen();
bool EditorDialogRect(RECT* dialog);
bool EditorDialogItemRect(const std::string& label, RECT* item);

// Draws one frame now without the device (the modal loops keep the window drawn this way).
void DrawEditorFrameNow();

// Frames drawn so far, each with the input it took (tests); a frame shown again to show what its
// input did is the same frame.
int EditorFramesDrawn();
// Whether the font the last frame was drawn with has the character (tests).
bool EditorFontHasGlyph(unsigned codepoint);
