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
// press, a move or the wheel over the view. The game loop asks once per message it reads; `time` is
// the message's (when its input came, GetTickCount's clock). A press belongs to the view only where
// the view stood uncovered in the pictures shown from when the press was made, and a press made
// as the second of a double click (within its time and place) of one a window took stays with that
// window: however late the loop takes it, no press meant for a window reaches the view.
//
// Among the editor's windows the same rule holds: a pop-up dialog stands over every window that is
// not one (those shown or clicked later over the others), a later child over an earlier one, and
// only the window the user sees under the pointer takes its press, release, double click, hover and
// wheel; the window a button went down on keeps the pointer until every button is up. Frames and
// labels let the pointer through.
bool EditorViewOwnsMouse(UINT message, WPARAM wParam, LPARAM lParam, DWORD time);

// Whether the 3-D view sees the pointer at (x, y), the window's client pixels: the view is the
// window the user sees there, or a press on the view holds the mouse. Over a dialog, a pop-up, a
// menu or a drop-down list that lies over the view the game sees no pointer (no hover, no cursor).
bool EditorViewHasPointer(int x, int y);

// True while one of the editor's text fields has the keyboard (what is typed is its text, not the
// game's keys).
bool EditorTextInputActive();
// True when Esc is the editor's: it closes a modal dialog, the pop-up dialog on top or a drop-down
// list, or it went down to close one and is not up yet. The game's keys leave it alone then.
bool EditorTakesEscape();
// True while the keys are the editor's whatever they are: a modal dialog is up, a drop-down list or
// menu is open, or a key the editor took (one pressed in a dialog, the Esc that closed one) is not
// up yet.
bool EditorHoldsKeys();
// True when a press of the key (a virtual key) is the editor's: EditorTakesEscape for Esc; Enter
// while a pop-up dialog stands on top (its OK) and no text field or list takes it; for the
// others, the keys are held (above) or the window with the keyboard's focus moves with the key (a
// drop-down list box with the arrows up and down, a list box with those and the page keys, a tab
// control with left and right). A press on the 3-D view gives the keyboard back to the game.
bool EditorTakesKey(int key);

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
// Closes the modal dialog up as cancelled, as its Cancel does (the window's close box while a
// dialog is up); nothing when none is up.
void CancelEditorDialog();
// Closes every pop-up dialog of the editor's that is up as its Cancel does (its caption's close
// button, Esc), the one on top first. One that stays up after its Cancel is left as it is.
void CloseEditorPopups();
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
