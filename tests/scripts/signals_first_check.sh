#!/usr/bin/env bash
# The program's handlers of SIGTERM, SIGINT and SIGUSR1 are in place before its libraries'
# constructors run, long before main on a loaded machine: a signal then neither kills it (status
# 143 or 138) nor goes unseen. A probe library loaded first reports what it finds there.
# usage: signals_first_check.sh VTRPG signal_probe.so
set -u
program=$1 probe=$2
out=$(LD_PRELOAD="$probe" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  "$program" --help 2>&1 >/dev/null)
line=$(printf '%s\n' "$out" | grep '^signal_probe:')
[ -n "$line" ] || { echo "FAIL: the probe did not run: $out"; exit 1; }
[ "$line" = "signal_probe: TERM=1 INT=1 USR1=1" ] ||
  { echo "FAIL: the program's handlers are not in place when its libraries start: $line"; exit 1; }
echo "ok: $line"
