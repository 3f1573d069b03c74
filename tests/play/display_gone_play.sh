#!/usr/bin/env bash
# The program ends when its display goes: the X server killed under the game (on its title) and
# under the editor (with work not yet saved). Each time the program ends by itself, with a non-zero
# status and a line on stderr that says the display is gone (the editor's also that the unsaved
# work was not saved), and the data folder is as it was: the database and the option file
# unchanged, no file left half-written. How soon after the server it ends is noted, not judged: a
# busy machine takes longer for it.
source "$(dirname "$0")/lib.sh" "$@"

NAME_FIELD=(170 270)   # the editor's BOX page: its name field
LIST_X=150; BOX_ROW1_Y=110
LAYER_EVENTS=(473 51)

snapshot() { (cd "$PLAY_DATA" && find . -type f -newer "$PLAY_DIR/started" | sort; md5sum Veltrane.dat Veltrane.sys); }

# display_gone WHAT: kills the X server and checks how the program ends. The program's end is its
# line on stderr, its last act before it leaves. The process is gone once the system has taken
# back its memory. That is done by the last of its threads to go, at that thread's priority, and
# the last is often Mesa's shader-cache writer, which runs at the lowest (batch, nice 19): on a
# machine at load 20-30 the test build (its sanitizers hold hundreds of MB) was gone 4-20 s after
# its line, while the same program with the cache off was gone within 1 s. The cache is kept (it
# saves start-up time). The wait for the end (play_deadline) only tells an end from a process that
# hangs on; the times are noted.
said_gone() { grep -q "^VTRPG: the display .* is gone" "$PLAY_DIR/program.out"; }
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
display_gone() {
  local what=$1 t0 t1 said= gone= status end
  snapshot >"$PLAY_DIR/before"
  t0=$(date +%s%N)
  kill "$PLAY_XVFB_PID"
  wait "$PLAY_XVFB_PID" 2>/dev/null
  PLAY_XVFB_PID=
  t1=$(date +%s%N)
  play_deadline 30; end=$PLAY_END
  while [ -z "$gone" ] && [ "$SECONDS" -le "$end" ]; do
    [ -z "$said" ] && said_gone && said=$(ms_since "$t1")
    kill -0 "$PLAY_PID" 2>/dev/null || gone=$(ms_since "$t1")
    sleep 0.02
  done
  [ -z "$said" ] && said_gone && said=$gone
  [ -n "$gone" ] || fail "$what: the program still runs $(ms_since "$t1") ms after its X server ended (a hang)"
  wait "$PLAY_PID"; status=$?
  PLAY_PID=
  play_note "$what: the X server ended $(( (t1 - t0) / 1000000 )) ms after its kill; the program said so" \
    "${said:-never} ms after that and was gone after $gone ms, status $status"
  [ -n "$said" ] || fail "$what: nothing on stderr says the display is gone: $(tail -n 3 "$PLAY_DIR/program.out")"
  [ "$status" -ne 0 ] || fail "$what: the program ended with status 0 without its display"
  [ "$status" -lt 128 ] || fail "$what: the program was ended by signal $((status - 128))"
  snapshot >"$PLAY_DIR/after"
  diff "$PLAY_DIR/before" "$PLAY_DIR/after" >/dev/null ||
    fail "$what: the data folder changed: $(diff "$PLAY_DIR/before" "$PLAY_DIR/after" | tr '\n' ' ')"
  ! ls "$PLAY_DATA" "$PLAY_DATA"/Save 2>/dev/null | grep -q 'vtrpg-tmp' || fail "$what: a file was left half-written"
}

touch "$PLAY_DIR/started"
play_settings 0

# ---- the game on its title ---------------------------------------------------------------------
play_xserver 1024x768
play_wm
play_start --windowed
wait_window
wait_title
display_gone "the game on its title"
grep -q "unsaved work" "$PLAY_DIR/program.out" && fail "the game spoke of an editor's unsaved work"

# ---- the editor with unsaved work --------------------------------------------------------------
play_xserver 1600x1000
play_wm
play_start --editor
wait_window '^VTRPG'
wait_log '-- 初始化 ok --'
wait_for 10 frame_of "$PLAY_WID" || fail "the editor's window has no frame from the window manager"
title_shows() { [ "$(xdotool getwindowname "$PLAY_WID")" = "$1" ]; }
wait_for 30 title_shows "VTRPG - Veltrane.dat" || fail "the editor's title is '$(xdotool getwindowname "$PLAY_WID")'"
click "${LAYER_EVENTS[@]}"; settle
click "$LIST_X" "$BOX_ROW1_Y"; settle
click "${NAME_FIELD[@]}"; key End; type_text "x"; settle
wait_for 30 title_shows "VTRPG - Veltrane.dat *" || fail "the edit left no unsaved work (title '$(xdotool getwindowname "$PLAY_WID")')"
display_gone "the editor with unsaved work"
grep -q "^VTRPG: the editor's unsaved work was not saved" "$PLAY_DIR/program.out" ||
  fail "nothing on stderr says the editor's unsaved work was not saved: $(tail -n 3 "$PLAY_DIR/program.out")"
play_note "stderr: $(grep '^VTRPG:' "$PLAY_DIR/program.out" | tr '\n' ' ')"
