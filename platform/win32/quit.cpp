#include "win32/quit.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <utility>

namespace qv {
namespace {

volatile std::sig_atomic_t g_quit = 0;
// Counts the requests, so that each makes its own WM_QUIT even when one was cleared unseen.
volatile std::sig_atomic_t g_requests = 0;
volatile std::sig_atomic_t g_stateRequest = 0;
volatile std::sig_atomic_t g_endAtOnce = 0;

void OnQuitSignal(int) {
  RequestQuit();
  if (g_endAtOnce) _exit(0);
}

std::function<void()>& StateAnswer() {
  static std::function<void()> answer;
  return answer;
}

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
  InstallSignalHandler(SIGINT, OnQuitSignal);
  InstallSignalHandler(SIGTERM, OnQuitSignal);
}

void AdmitHeldSignals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGUSR1);
  pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

EndAtOnceScope::EndAtOnceScope() { g_endAtOnce = g_endAtOnce + 1; }
EndAtOnceScope::~EndAtOnceScope() { g_endAtOnce = g_endAtOnce - 1; }

void RequestState() { g_stateRequest = 1; }

void InstallStateSignal() {
  InstallSignalHandler(SIGUSR1, [](int) { RequestState(); });
}

bool TakeStateRequest() {
  if (!g_stateRequest) return false;
  g_stateRequest = 0;
  return true;
}

bool StateRequested() { return g_stateRequest != 0; }

void SetStateAnswer(std::function<void()> answer) { StateAnswer() = std::move(answer); }

void AnswerStateRequest() {
  if (!g_stateRequest || !StateAnswer()) return;
  g_stateRequest = 0;
  // A copy: the answer may set another while it runs.
  std::function<void()> answer = StateAnswer();
  answer();
}

}  // namespace qv
