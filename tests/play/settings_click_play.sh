#!/usr/bin/env bash
# The first-start settings dialog under a window manager on a machine too busy to keep up: a click
# on a check box of the dialog while another window has the focus (the window manager gives the
# dialog the focus with that click) reaches the program together with the focus, in one batch.
# The click ticks the box (one click, one action), and OK stores what the dialog shows.
source "$(dirname "$0")/lib.sh" "$@"

play_xserver 1024x768
openbox >"$PLAY_DIR/openbox.out" 2>&1 &
PLAY_WM_PID=$!
sleep 1
play_start --windowed
wait_window '^Veltrane-' 60
wait_drawn dialog "${WIN_W}x$WIN_H+$WIN_X+$WIN_Y" 20
DIALOG_WID=$PLAY_WID
play_note "the dialog at ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y"

# Controls in the dialog's units (2 pixels each): 音效開啟's box at (33, 105), 音樂開啟's at (33, 91),
# OK at (118, 11) 69 x 14.
other() {
  # Another window takes the focus (as a player's other program would).
  xmessage -geometry +700+600 -timeout 60 other >/dev/null 2>&1 &
  OTHER_PID=$!
  wait_for 10 bash -c "xdotool search --onlyvisible --name '^xmessage$' >/dev/null" || fail "no other window"
  local wid
  wid=$(xdotool search --onlyvisible --name '^xmessage$' | tail -n 1)
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  sleep 0.5
}
# busy_click X Y: the program held still (a loaded machine's stall) while the pointer moves onto the
# control and a person's click is made; the window manager focuses the dialog with the press; then
# the program runs on and finds the focus and the click waiting together.
busy_click() {
  kill -STOP "$PLAY_PID"
  xdotool mousemove $((WIN_X + $1)) $((WIN_Y + $2))
  sleep 0.1
  xdotool mousedown 1
  sleep 0.15
  xdotool mouseup 1
  sleep 0.3
  kill -CONT "$PLAY_PID"
  sleep 1
}

other
PLAY_WID=$DIALOG_WID
window_geometry
shot before >/dev/null
busy_click 76 220      # 音效開啟
shot sound-ticked >/dev/null
kill "$OTHER_PID" 2>/dev/null
other
PLAY_WID=$DIALOG_WID
window_geometry
busy_click 76 192      # 音樂開啟
shot music-ticked >/dev/null
kill "$OTHER_PID" 2>/dev/null
[ "$(differing before sound-ticked "30x30+$((WIN_X + 62))+$((WIN_Y + 205))")" -gt 20 ] ||
  fail "the click that focused the dialog did not tick 音效開啟 (see shots/sound-ticked.png)"
click 305 36           # 確定
wait_for 20 settings_written || fail "OK did not store the settings: $(tr '\n' ' ' <"$PLAY_SETTINGS" 2>/dev/null)"
grep -q 'sound=1' "$PLAY_SETTINGS" || fail "the click on 音效開啟 was lost: $(tr '\n' ' ' <"$PLAY_SETTINGS")"
grep -q 'music=1' "$PLAY_SETTINGS" || fail "the click on 音樂開啟 was lost: $(tr '\n' ' ' <"$PLAY_SETTINGS")"
play_note "settings written: $(grep -v '^\[' "$PLAY_SETTINGS" | tr '\n' ' ')"
wait_window '^VTRPG$' 60
kill "$PLAY_WM_PID" 2>/dev/null
play_stop 10
