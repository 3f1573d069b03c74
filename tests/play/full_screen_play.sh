#!/usr/bin/env bash
# Full screen on a 1280 x 1024 screen without a window manager: the picture fills the screen
# keeping its aspect (black bars above and below), clicks land where they are made, and SIGTERM in
# play ends the program at once.
source "$(dirname "$0")/lib.sh" "$@"

play_xserver 1280x1024
play_settings 0
play_start
wait_window '^VTRPG$' 60
wait_log '-- 初始化 ok --' 120
title_up() { state; [ "$S_screen" = 1 ] && [ "${S_frames:-0}" -ge 3 ]; }
wait_for 60 title_up || fail "the title did not come: ${STATE:-}"
window_geometry
[ "$WIN_W" = 1280 ] && [ "$WIN_H" = 1024 ] && [ "$WIN_X" = 0 ] && [ "$WIN_Y" = 0 ] ||
  fail "the window does not cover the screen: ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y"
# 640 x 480 scaled by 2 is 1280 x 960: 32 rows of black above and below.
letterboxed() {
  shot title >/dev/null
  top=$(colours title 1280x30+0+0)
  body=$(colours title 1280x900+0+62)
  [ "$top" -le 2 ] && [ "$body" -gt 200 ]
}
wait_for 20 letterboxed || fail "the title is not letterboxed over the screen (bar $top colours, picture $body)"
play_note "title fills the screen ($body colours, black bars)"

# 新的旅程 at (320, 314) of the 640 x 480 picture lies at (640, 32 + 628) on the screen.
click 640 660
wait_log '切換場景' 60
state
[ "$S_scene" = 26 ] || fail "the click on 新的旅程 did not start a game: $STATE"
play_note "新的旅程 took the click: $STATE"
sleep 2
play_stop 2
