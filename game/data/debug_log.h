// The program's debug log: one line per call, "%s\n", the file opened for appending and closed
// again, so every line is on disk when the call returns. Emptied once at start-up.
//
// On Linux the file is $XDG_STATE_HOME/vtrpg/debug.txt (default ~/.local/state/vtrpg/debug.txt);
// lines end in LF.
#pragma once
#include <string>

// Appends `text` and a line end. The text is written as it stands: a percent sign in it is not a
// format. A file that cannot be opened loses the line; the first time in a run that the log
// cannot be written (its folder read-only, a file where its folder should be), stderr says so once,
// naming the file.
void DebugLog(const std::string& text);
// printf-style convenience for the callers that format a line first.
void DebugLogf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Empties the log (start-up). Creates its folder when missing. False when the log cannot be
// written (told on stderr as above).
bool ResetDebugLog();
// False when the last attempt to empty or write the log failed (messages then cannot send the
// player to it).
bool DebugLogWritable();
// The file in use, and an override for tests (empty string restores the default).
std::string DebugLogPath();
void SetDebugLogPath(const std::string& path);
