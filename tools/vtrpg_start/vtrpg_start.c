/* vtrpg_start PROGRAM [ARGUMENTS...]: runs PROGRAM (VTRPG) in this process with SIGINT, SIGTERM and
   SIGUSR1 held. VTRPG lets them in once its handlers are in place, so a signal sent in its first
   moment (while the system loads its libraries, before any of its code runs) waits for those
   handlers instead of ending it by the system's default. The signals are held first of all, and
   the program is small and linked statically: this process's own first moment is as short as one
   can be. scripts/run.sh and the play tests start the program through it. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGUSR1);
  if (sigprocmask(SIG_BLOCK, &held, NULL) != 0) {
    perror("vtrpg_start: the signals cannot be held");
    return 127;
  }
  if (argc < 2) {
    fputs("usage: vtrpg_start PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  execv(argv[1], argv + 1);
  fprintf(stderr, "vtrpg_start: cannot run %s: %s\n", argv[1], strerror(errno));
  return 127;
}
