// The requests that come to the program from outside: to end (SIGINT and SIGTERM once
// InstallQuitSignals ran, a closed window, or a caller), and to write one line of its state
// (SIGUSR1 once InstallStateSignal ran).
//
// Every wait ends on the request to end: the window layer's queue then holds one WM_QUIT,
// GetMessageA returns it, BusyWait returns at once, and the program's own waits give up.
//
// A state request is answered by what the program has set with SetStateAnswer, on the main thread,
// wherever it waits: its loop, a message box, a dialog, a movie, start-up's steps. Until an answer
// is set (before the program has anywhere to write), a request waits; it never ends the program.
#pragma once

#include <functional>

namespace qv {

void RequestQuit();
bool QuitRequested();
// How many requests were made so far (each makes one WM_QUIT).
int QuitRequestCount();
// Forgets the request (a test that asked for it, before the next run).
void ClearQuitRequest();
// Routes SIGINT and SIGTERM to RequestQuit.
void InstallQuitSignals();
// Routes a signal to a handler that only sets a flag (interrupted system calls are restarted).
void InstallSignalHandler(int signal, void (*handler)(int));

// While one lives, a request to end by SIGINT or SIGTERM ends the process at once with status 0.
// For the few calls that cannot look for the request and take long on a loaded machine (a window
// made on the display, the graphics library loaded with it) at a time when the program has made
// nothing that needs an orderly end: no device, no file being written. The caller looks for a
// request made before.
class EndAtOnceScope {
 public:
  EndAtOnceScope();
  ~EndAtOnceScope();
  EndAtOnceScope(const EndAtOnceScope&) = delete;
  EndAtOnceScope& operator=(const EndAtOnceScope&) = delete;
};

// Lets in SIGINT, SIGTERM and SIGUSR1 where the process was started with them held (the launcher
// vtrpg_start holds them so that one sent before the handlers are in place waits for them): call
// it once the handlers are in place. A signal that waited is taken at once.
void AdmitHeldSignals();

// Only sets a flag: safe in a signal handler.
void RequestState();
// Routes SIGUSR1 to RequestState.
void InstallStateSignal();
// True once for each request (the request is taken).
bool TakeStateRequest();
// True while a request waits for its answer.
bool StateRequested();
// What answers a request from now on (an empty function: requests wait). Main thread only.
void SetStateAnswer(std::function<void()> answer);
// Answers a waiting request when an answer is set; a request with no answer yet waits.
void AnswerStateRequest();

}  // namespace qv
