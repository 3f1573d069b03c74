// The request to end the program: SIGINT and SIGTERM (once InstallQuitSignals ran), a closed
// window, or a caller. Every wait ends on it: the window layer's queue then holds one WM_QUIT,
// GetMessageA returns it, BusyWait returns at once, and the program's own waits give up.
#pragma once

namespace qv {

void RequestQuit();
bool QuitRequested();
// How many requests were made so far (each makes one WM_QUIT).
int QuitRequestCount();
// Forgets the request (a test that asked for it, before the next run).
void ClearQuitRequest();
// Routes SIGINT and SIGTERM to RequestQuit.
void InstallQuitSignals();

}  // namespace qv
