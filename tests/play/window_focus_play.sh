#!/usr/bin/env bash
# The first click into the game's and the editor's window while another window has the focus, under
# a window manager that focuses a window on a click (openbox): the click that gives the window the
# focus acts as any other click does. The game on its title: another window takes the
# focus, then one click on 新遊戲 starts the new game, both a person's click and one that reaches the
# program together with the focus (the program held still a moment, as on a loaded machine). The
# editor: another window takes the focus, one click on the scene page's name field makes it take
# what is typed next.
source "$(dirname "$0")/lib.sh" "$@"

# other: another window (as a player's other program) takes the focus from the program's.
other() {
  [ -n "${OTHER_PID:-}" ] && kill "$OTHER_PID" 2>/dev/null
  xmessage -geometry +5+5 -timeout 120 other >/dev/null 2>&1 {PLAY_NAP_FD}<&- &
  OTHER_PID=$!
  wait_for 10 find_other || fail "no other window"
  xdotool windowactivate --sync "$OTHER_WID" 2>/dev/null || xdotool windowfocus --sync "$OTHER_WID"
  wait_for 10 other_focused || fail "the other window did not take the focus"
}
find_other() { OTHER_WID=$(xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | tail -n 1); [ -n "$OTHER_WID" ]; }
# The focus is the other window's (or a window inside it).
other_focused() {
  local f
  f=$(xdotool getwindowfocus 2>/dev/null) || return 1
  [ "$f" = "$OTHER_WID" ] || xwininfo -children -id "$OTHER_WID" 2>/dev/null | grep -q "^ *$(printf '0x%x' "$f") "
}
# first_click X Y HELD: a person's click (the press, ~150 ms, the release) at X Y of the program's
# window; with HELD=held the program stands still (SIGSTOP) from before the pointer moves until
# after the release, so that the focus and the click wait for it together, as on a loaded machine.
first_click() {
  window_geometry
  [ "$3" = held ] && kill -STOP "$PLAY_PID"
  xdotool mousemove $((WIN_X + $1)) $((WIN_Y + $2))
  sleep 0.1
  xdotool mousedown 1 sleep 0.15 mouseup 1
  if [ "$3" = held ]; then sleep 0.3; kill -CONT "$PLAY_PID"; fi
}

play_xserver 1024x768
play_wm

# ---- the game, on its title --------------------------------------------------------------------
play_settings 0
for how in person held; do
  play_start --windowed
  wait_window '^VTRPG$' 60
  GAME_WID=$PLAY_WID
  wait_title
  other
  PLAY_WID=$GAME_WID
  first_click 320 313 "$how"    # 新遊戲
  wait_for 30 log_has '切換場景' || fail "the first click into the window ($how) did not start a new game: ${STATE:-}"
  state
  play_note "the first click into the game's window ($how) started the new game: $STATE"
  play_stop 10
done

# ---- the editor, on a screen that holds it (1600 x 1000) ----------------------------------------
kill "$OTHER_PID" "$PLAY_WM_PID" "$PLAY_XVFB_PID" 2>/dev/null
wait "$OTHER_PID" "$PLAY_WM_PID" "$PLAY_XVFB_PID" 2>/dev/null
OTHER_PID=
play_xserver 1600x1000
play_wm
title_shows() { [ "$(xdotool getwindowname "$EDITOR_WID")" = "$1" ]; }
for how in person held; do
  play_start --editor
  wait_window '^VTRPG' 60
  wait_log '-- 初始化 ok --' 120
  EDITOR_WID=$PLAY_WID
  wait_for 30 title_shows "VTRPG - Veltrane.dat" || fail "the editor's title is '$(xdotool getwindowname "$EDITOR_WID")'"
  sleep 1
  other
  PLAY_WID=$EDITOR_WID
  first_click 170 270 "$how"    # the scene page's name field
  # The editor has the focus now (the window manager gave it with the click); the field takes
  # what is typed only when the click reached it.
  wait_for 10 eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$EDITOR_WID" ]' || fail "the editor did not get the focus"
  sleep 0.5
  type_text "x"
  wait_for 20 title_shows "VTRPG - Veltrane.dat *" ||
    fail "the first click into the editor's window ($how) did not reach the name field: '$(xdotool getwindowname "$EDITOR_WID")'"
  play_note "the first click into the editor's window ($how) reached the name field"
  play_stop 10
done
kill "$OTHER_PID" 2>/dev/null
kill "$PLAY_WM_PID" 2>/dev/null
