/* Loaded before a program's own libraries (LD_PRELOAD): its constructor runs where those
   libraries' constructors run, before main, and writes whether the program already has its own
   handlers of SIGTERM, SIGINT and SIGUSR1 there, as "TERM=1 INT=1 USR1=1" (0 for the default). */
#include <signal.h>
#include <stdio.h>

static int Handled(int sig) {
  struct sigaction sa;
  if (sigaction(sig, NULL, &sa) != 0) return 0;
  return sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN;
}

__attribute__((constructor)) static void Probe(void) {
  fprintf(stderr, "signal_probe: TERM=%d INT=%d USR1=%d\n", Handled(SIGTERM), Handled(SIGINT), Handled(SIGUSR1));
}
