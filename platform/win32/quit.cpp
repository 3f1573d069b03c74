#include "win32/quit.h"

#include <csignal>

namespace qv {
namespace {

volatile std::sig_atomic_t g_quit = 0;
// Counts the requests, so that each makes its own WM_QUIT even when one was cleared unseen.
volatile std::sig_atomic_t g_requests = 0;

void OnQuitSignal(int) {
  g_quit = 1;
  g_requests = g_requests + 1;
}

}  // namespace

void RequestQuit() {
  g_quit = 1;
  g_requests = g_requests + 1;
}
bool QuitRequested() { return g_quit != 0; }
int QuitRequestCount() { return g_requests; }
void ClearQuitRequest() { g_quit = 0; }

void InstallQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace qv
