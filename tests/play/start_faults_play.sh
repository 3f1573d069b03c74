#!/usr/bin/env bash
# What keeps the program from starting as it should is told as it is:
# - no display to open its window on (no DISPLAY, as on a text console or in a remote shell; a
#   DISPLAY that no X server answers), at the first start, when the settings dialog would come: the
#   program says so on stderr and in its debug log and ends by itself with a status that is not 0,
#   instead of running on unseen;
# - a folder where the single-instance lock file goes: no other copy runs, so the program starts
#   (its window comes), saying on stderr and in its debug log that it runs without the lock and why.
source "$(dirname "$0")/lib.sh" "$@"

unset SDL_VIDEODRIVER WAYLAND_DISPLAY
# A display number that no X server answers.
absent=54321
while DISPLAY=:$absent xdpyinfo >/dev/null 2>&1; do absent=$((absent + 1)); done
for where in unset absent; do
  if [ "$where" = unset ]; then
    unset DISPLAY
    told="no display: DISPLAY is not set"
  else
    export DISPLAY=:$absent
    told="the X display DISPLAY=:$absent cannot be reached"
  fi
  play_start --windowed
  play_ends 10 || fail "$where: the program did not end within $PLAY_LIMIT s"
  wait "$PLAY_PID"; status=$?
  PLAY_PID=
  play_note "$where: ended with status $status"
  [ "$status" -ne 0 ] || fail "$where: ended with status 0"
  grep -q "^VTRPG: cannot open a window: $told; the program ends" "$PLAY_DIR/program.out" ||
    fail "$where: not told on stderr: $(tail -n 3 "$PLAY_DIR/program.out")"
  grep -q "cannot open a window: $told" "$PLAY_LOG" || fail "$where: not told in the debug log"
  [ ! -e "$PLAY_SETTINGS" ] || fail "$where: settings were written"
done

play_xserver 800x600
export SDL_VIDEODRIVER=x11
play_settings 0
lock=$XDG_RUNTIME_DIR/Ardentia-Veltrane.lock
rm -f "$lock"  # (left by the starts above, which held it)
mkdir "$lock"
play_start --windowed
wait_window
told="cannot use the lock that keeps a second copy from starting, $lock (Is a directory); this copy starts without it"
grep -qF "VTRPG: $told" "$PLAY_DIR/program.out" || fail "the lock's fault was not told on stderr"
grep -qF "$told" "$PLAY_LOG" || fail "the lock's fault was not told in the debug log"
if grep -q "another copy" "$PLAY_DIR/program.out"; then fail "told as another copy that runs"; fi
wait_log '-- 初始化 ok --' 120
title_up() { state; [ "$S_screen" = 1 ] && [ "${S_frames:-0}" -ge 3 ]; }
wait_for 60 title_up || fail "the title did not come: ${STATE:-}"
shot lock-folder >/dev/null
play_stop 10
