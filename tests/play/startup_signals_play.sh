#!/usr/bin/env bash
# Signals while the program starts, in a window. SIGUSR1 (the state line) never ends it: not while
# the data check's message is up, nor the moment its handlers are there, and a request during
# start-up is answered with the step start-up is at. SIGTERM during the start movie and during the
# loading picture that follows it ends the program at once with status 0: start-up goes no further
# (the title's start-up line never comes). SIGTERM at random moments of start-up ends it promptly
# with status 0. (SIGTERM while the data check's message is up closes the message: the program ends
# with the status of a data folder it cannot start on.)
source "$(dirname "$0")/lib.sh" "$@"

play_xserver 1024x768
play_settings 0

# The program's handler of the signal is in place (the signal's bit in SigCgt of its status). The
# process must be the program itself: between the fork and the exec of its start, the process is a
# copy of this shell, whose own handlers (kept for its exit trap) show in SigCgt too; a signal sent
# to that copy never reaches the program (it is lost, or ends the copy, or runs the copy's exit trap).
catches() {
  local k v mask=
  [ "/proc/$PLAY_PID/exe" -ef "$PLAY_BUILD/bin/VTRPG" ] || return 1
  { while read -r k v; do if [ "$k" = SigCgt: ]; then mask=$v; fi; done <"/proc/$PLAY_PID/status"; } 2>/dev/null || return 1
  [ -n "$mask" ] && (((16#$mask >> ($1 - 1)) & 1))
}
# wait_caught SIGNAL_NUMBER: polls often (in the shell: no process per poll); start-up is short.
wait_caught() {
  local end
  play_deadline 30; end=$PLAY_END
  while [ "$SECONDS" -le "$end" ]; do
    catches "$1" && return 0
    kill -0 "$PLAY_PID" 2>/dev/null || fail "the program ended before it took signal $1"
    sleep 0.05
  done
  fail "the program took no handler of signal $1 within $PLAY_LIMIT s"
}
# ended_with SECONDS: the program ends within SECONDS (play_deadline); its status in PLAY_STATUS,
# the time in ENDED_MS.
ended_with() {
  local start
  start=$(date +%s%N)
  play_ends "$1" || fail "the program did not end within $PLAY_LIMIT s"
  wait "$PLAY_PID"
  PLAY_STATUS=$?
  ENDED_MS=$((($(date +%s%N) - start) / 1000000))
  PLAY_PID=
}

# ---- the data check's message: a damaged archive --------------------------------------------------
mv "$PLAY_DATA/tools.abs" "$PLAY_DIR/tools.abs"
head -c 100 "$PLAY_DIR/tools.abs" >"$PLAY_DATA/tools.abs"
play_start --windowed
wait_window '^VTRPG .' 60
kill -USR1 "$PLAY_PID"
# The message is still up; SIGTERM closes it and the program ends as a run that could not start.
wait_window '^VTRPG .' 10
kill -TERM "$PLAY_PID"
ended_with 10
[ "$PLAY_STATUS" = 1 ] || fail "status $PLAY_STATUS with the data check's message up (138: SIGUSR1 ended it)"
play_note "SIGUSR1 left the data check's message up; SIGTERM closed it (status 1, $ENDED_MS ms)"
mv "$PLAY_DIR/tools.abs" "$PLAY_DATA/tools.abs"

# ---- SIGUSR1 the moment its handler is there, then SIGTERM during the start movie ---------------
# term_on LINE STEPS: starts the program, sends SIGTERM as soon as the debug log holds LINE, and
# expects start-up to have stopped at one of STEPS (a grep pattern), the title's start-up line never
# written, status 0. A machine that took the program past start-up before the signal came (the
# loading picture's stretch is short) makes it start again, up to three times.
term_on() {
  local line=$1 steps=$2 try
  for try in 1 2 3; do
    rm -f "$PLAY_LOG"
    play_start --windowed
    if [ "${3:-}" = usr1 ]; then
      wait_caught 10
      kill -USR1 "$PLAY_PID"
      # Answered once the program has its debug log: with the step start-up is at.
      wait_log '^state startup=' 60
      play_note "SIGUSR1 at start-up answered: $(grep -m 1 '^state startup=' "$PLAY_LOG")"
    fi
    local end
    play_deadline 60; end=$PLAY_END
    while ! grep -q -- "$line" "$PLAY_LOG" 2>/dev/null; do
      kill -0 "$PLAY_PID" 2>/dev/null || fail "the program ended before '$line'"
      [ "$SECONDS" -le "$end" ] || fail "no '$line' in the debug log within $PLAY_LIMIT s"
      sleep 0.02
    done
    kill -TERM "$PLAY_PID"
    ended_with 10
    [ "$PLAY_STATUS" = 0 ] || fail "status $PLAY_STATUS after SIGTERM at '$line'"
    if grep -q -- '-- 啟動中止' "$PLAY_LOG"; then
      grep -q -- '-- 初始化 ok --' "$PLAY_LOG" && fail "start-up went on to its end after it stopped"
      grep -q -- "-- 啟動中止: 收到結束的要求 ($steps) --" "$PLAY_LOG" ||
        fail "start-up stopped elsewhere: $(grep -- '-- 啟動中止' "$PLAY_LOG")"
      play_note "SIGTERM at '$line': $(grep -- '-- 啟動中止' "$PLAY_LOG"), ended in $ENDED_MS ms, status 0"
      return 0
    fi
    grep -q -- '-- 初始化 ok --' "$PLAY_LOG" || fail "start-up neither stopped nor ended"
    play_note "try $try: start-up had ended before SIGTERM came; again"
  done
  fail "SIGTERM at '$line' never stopped start-up (it ran to its end each time)"
}
term_on '^開頭動畫 \[' 'hook' usr1
# The loading picture stands after the movie while the database and the title's world are read.
term_on '^開頭動畫 ok' 'hook\|editor\|database\|saves\|world\|loop'

# ---- SIGTERM at random moments of start-up ------------------------------------------------------
for n in 1 2 3; do
  rm -f "$PLAY_LOG"
  play_start --windowed
  wait_caught 15
  delay=$((RANDOM % 4000))
  sleep "$((delay / 1000)).$(printf %03d $((delay % 1000)))"
  at=$(tail -n 1 "$PLAY_LOG" 2>/dev/null)
  kill -TERM "$PLAY_PID" 2>/dev/null || fail "the program had ended by itself"
  ended_with 10
  [ "$PLAY_STATUS" = 0 ] || fail "status $PLAY_STATUS after SIGTERM $delay ms into start-up"
  play_note "SIGTERM $delay ms after the handlers were in place (log at '$at'): ended in $ENDED_MS ms, status 0"
done
