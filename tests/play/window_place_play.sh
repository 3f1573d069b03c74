#!/usr/bin/env bash
# The game in a window that is not at the screen's corner (a window manager puts windows anywhere):
# clicks land where they are made, the drawn cursor sits at the pointer, and SIGTERM at the title
# ends the program at once.
source "$(dirname "$0")/lib.sh" "$@"

play_xserver 1024x768
play_settings 0
play_start --windowed
wait_window '^VTRPG$' 60
wait_title
xdotool windowmove "$PLAY_WID" 300 200
wait_for 10 bash -c "xwininfo -id $PLAY_WID | grep -q 'Absolute upper-left X:  300'" || fail "the window could not be moved"
window_geometry
play_note "window at $WIN_X,$WIN_Y"
sleep 2

# The drawn cursor: its arrow's light body just below and right of the pointer's spot, once the
# frames after the pointer's move are drawn.
point 200 150
settle
shot cursor >/dev/null
c=$(pixel cursor $((WIN_X + 200 + 4)) $((WIN_Y + 150 + 10)))
case "$c" in
  2[0-9][0-9],2[0-9][0-9],1[5-9][0-9]|2[0-9][0-9],2[0-9][0-9],2[0-9][0-9]) play_note "cursor drawn at the pointer ($c)" ;;
  *) fail "the drawn cursor is not at the pointer (pixel $c)" ;;
esac

# 讀取進度 on the title opens the load screen (13), and loads nothing.
shot title >/dev/null
click 320 338
load_screen() { state; [ "$S_screen" = 13 ]; }
wait_for 10 load_screen
[ "$S_screen" = 13 ] && [ "$S_scene" = 0 ] || fail "a click on 讀取進度 did not open the load screen in a moved window: $STATE"
play_note "讀取進度 opened the load screen"
play_stop 2
