#include "win32/quit.h"

#include <csignal>

namespace qv {
namespace {

volatile std::sig_atomic_t g_quit = 0;
// Counts the requests, so that each makes its own WM_QUIT even when one was cleared unseen.
volatile std::sig_atomic_t g_requests = 0;

}  // namespace

// Only sets flags: safe in a signal handler too.
void RequestQuit() {
  g_quit = 1;
  g_requests = g_requests + 1;
}
bool QuitRequested() { return g_quit != 0; }
int QuitRequestCount() { return g_requests; }
void ClearQuitRequest() { g_quit = 0; }

void InstallSignalHandler(int signal, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(signal, &sa, nullptr);
}

void InstallQuitSignals() {
  InstallSignalHandler(SIGINT, [](int) { RequestQuit(); });
  InstallSignalHandler(SIGTERM, [](int) { RequestQuit(); });
}

}  // namespace qv
