#!/usr/bin/env bash
# Signals in the program's first moment. Started with SIGINT, SIGTERM and SIGUSR1 held (as
# vtrpg_start starts it), a signal sent at once, while the system still loads the program's
# libraries, waits for its handlers instead of killing it: SIGTERM and SIGINT end it cleanly with
# status 0, SIGUSR1 is answered with the step start-up is at and does not end it. And vtrpg_start
# hands the program these signals held.
# usage: signals_held_check.sh VTRPG vtrpg_start SAMPLE_DIR
set -u
program=$1 launcher=$2 sample=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-signals-held-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/out" ] && tail -n 5 "$work/out"; exit 1; }

export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state \
  XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/home/runtime
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir -p "$XDG_CONFIG_HOME/vtrpg" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[Software\\Ardentia\\Veltrane]\nmode=0\nmusic=0\nsound=0\n' >"$XDG_CONFIG_HOME/vtrpg/settings.ini"
log=$XDG_STATE_HOME/vtrpg/debug.txt

# held SIGNALS...: starts the program with the three signals held (the mask is kept through fork
# and exec), sends the signals at once, one after another; a signal named "wait:PATTERN" waits
# until the debug log holds PATTERN. Prints the program's status (or "running" when it has not
# ended within 120 s: a check for a hang, not for speed).
held() {
  perl -MPOSIX -e '
    my ($program, $data, $log, @signals) = @ARGV;
    my $set = POSIX::SigSet->new(SIGINT, SIGTERM, SIGUSR1);
    sigprocmask(SIG_BLOCK, $set) or die "sigprocmask: $!";
    my $pid = fork() // die "fork: $!";
    if ($pid == 0) {
      open(STDOUT, ">", "/dev/null"); open(STDERR, ">>", "'"$work"'/out");
      exec($program, "--windowed", "--data", $data) or POSIX::_exit(127);
    }
    sigprocmask(SIG_UNBLOCK, $set);
    for my $s (@signals) {
      if ($s =~ /^wait:(.*)$/) {
        my $pattern = $1;
        for (1 .. 1200) {
          my @lines;
          if (open(my $f, "<", $log)) { @lines = <$f>; close($f); }
          last if grep { /$pattern/ } @lines;
          select(undef, undef, undef, 0.1);
        }
        next;
      }
      kill($s, $pid) or die "kill $s: $!";
    }
    for (1 .. 1200) {
      if (waitpid($pid, WNOHANG) == $pid) {
        print WIFSIGNALED($?) ? 128 + WTERMSIG($?) : WEXITSTATUS($?), "\n";
        exit 0;
      }
      select(undef, undef, undef, 0.1);
    }
    kill("KILL", $pid); waitpid($pid, 0);
    print "running\n";
  ' "$program" "$sample" "$log" "$@"
}

for sig in TERM INT; do
  rm -f "$log"
  status=$(held "$sig")
  [ "$status" = 0 ] || fail "SIG$sig at once: status $status, not a clean end (0)"
  grep -q '^state ' "$log" 2>/dev/null && fail "SIG$sig at once was answered as a state request"
  echo "ok: SIG$sig sent at once ended the program cleanly (status 0)"
done

# SIGUSR1 at once: answered once the program has its debug log, never the end of it.
rm -f "$log"
status=$(held USR1 "wait:^state startup=" TERM)
grep -q '^state startup=' "$log" 2>/dev/null || fail "SIGUSR1 at once was not answered (status $status)"
[ "$status" = 0 ] || fail "SIGUSR1 at once, then SIGTERM: status $status (138: SIGUSR1 ended it)"
echo "ok: SIGUSR1 sent at once was answered ($(grep -m 1 '^state startup=' "$log")); SIGTERM then ended it (status 0)"

# The launcher hands the program the three signals held, and only those.
mask=$("$launcher" "$(command -v grep)" '^SigBlk:' /proc/self/status | awk '{print $2}')
[ "$mask" = 0000000000004202 ] || fail "vtrpg_start hands on the signal mask $mask, not SIGINT, SIGUSR1 and SIGTERM (4202)"
echo "ok: vtrpg_start holds SIGINT, SIGUSR1 and SIGTERM"
