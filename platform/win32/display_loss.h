// The end of the program when its display goes (the X server ends, or drops the connection).
//
// The X library then cannot go on: it calls the handler set here and would end the process with
// exit() after it, running every static destructor while the program's threads still run. The
// handler ends the process itself instead, at once: it says on stderr that the display was lost
// (and, in the editor, that the author's unsaved work was not saved) and leaves with
// kDisplayLostStatus. Nothing is written on the way out: the files the program writes go through
// a temporary file and a rename, so a write under way leaves the old file as it was.
#pragma once

namespace qv {

constexpr int kDisplayLostStatus = 1;

// Puts the handler in place (before or after the display is opened); `program` starts its lines
// on stderr ("VTRPG"). Once is enough; again changes nothing. SIGPIPE is ignored from then on: a
// write to a lost connection fails (EPIPE) instead of ending the process unannounced.
void EndWhenDisplayGoes(const char* program);

// Watches the connection of `sdlWindow`'s X display from a thread of its own, so that the
// display's loss ends the program also while it makes no call to the X library (a long load): the
// watch ends the program as the handler does. Nothing for a window that is not an X11 window; one
// watch for the process (later calls change nothing).
void WatchDisplayOf(void* sdlWindow);

// Whether the author has work not yet saved: the display's loss says it was not saved.
void SetUnsavedWork(bool unsaved);

// What the handler writes to stderr, `display` being the display's name (tests read it).
const char* DisplayLostText(const char* display, bool unsaved);

}  // namespace qv
