#!/usr/bin/env bash
# The game's window moved about under a window manager (openbox) in every way a desktop moves it:
# by a program (xdotool windowmove), by the window manager asked for it (wmctrl -e, where wmctrl is
# installed) and by a drag of the frame's caption with the pointer; moved while the start-up runs
# (the window up, the title not yet), on the title and in play while the hero walks. After each
# move the game's pointer is where the pointer is in the window (no caption's height off), and a
# click lands there: the game takes the press at that pixel, the title's 讀取進度 takes its click,
# and a click on the ground walks the hero.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

play_xserver 1024x768
play_wm
play_settings 0
play_start --windowed
wait_window '^VTRPG$' 60
wait_for 10 frame_of "$PLAY_WID" || fail "the game's window has no frame from the window manager"

# placed_at X Y: the window's inside (its client area) stands at X,Y on the screen.
placed_at() { window_geometry; [ "$WIN_X" = "$1" ] && [ "$WIN_Y" = "$2" ]; }
# framed_at X Y: the window's frame (as the window manager takes a program's move) or its inside
# stands at X,Y.
framed_at() { frame_of "$PLAY_WID"; placed_at $(($1 + FRAME_L)) $(($2 + FRAME_T)) || placed_at "$1" "$2"; }
# move_by_program X Y: a program moves the window to X,Y.
move_by_program() {
  xdotool windowmove "$PLAY_WID" "$1" "$2"
  wait_for 10 framed_at "$1" "$2" || fail "xdotool did not move the window to $1,$2 (it is at $WIN_X,$WIN_Y)"
}
# move_by_wm X Y: the window manager is asked to move the window (its frame's corner to X,Y).
move_by_wm() {
  command -v wmctrl >/dev/null || return 0
  frame_of "$PLAY_WID"
  wmctrl -i -r "$PLAY_WID" -e "0,$1,$2,-1,-1"
  wait_for 10 placed_at $(($1 + FRAME_L)) $(($2 + FRAME_T)) ||
    fail "wmctrl did not move the window's frame to $1,$2 (the window is at $WIN_X,$WIN_Y)"
}
# drag_caption DX DY: a person drags the frame's caption by DX,DY (in steps, the button held).
drag_caption() {
  window_geometry
  frame_of "$PLAY_WID"
  local x0=$WIN_X y0=$WIN_Y i
  xdotool mousemove $((WIN_X + WIN_W / 2)) $((WIN_Y - FRAME_T / 2))
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in 1 2 3 4 5 6 7 8; do xdotool mousemove_relative -- $(($1 / 8)) $(($2 / 8)); sleep 0.05; done
  sleep 0.2
  xdotool mouseup 1
  wait_for 10 placed_at $((x0 + $1 / 8 * 8)) $((y0 + $2 / 8 * 8)) ||
    fail "the drag of the caption did not move the window by $1,$2 (from $x0,$y0 to $WIN_X,$WIN_Y)"
}
moved() { play_note "moved ($1): the window at $WIN_X,$WIN_Y"; }

# The pointer at a few places of the window: the game's pointer is there, to the pixel.
cursor_at() { state; [ "$S_cursor_x,$S_cursor_y" = "$1,$2" ]; }
pointer_follows() {
  local p
  for p in "$@"; do
    point ${p% *} ${p#* }
    wait_for 10 cursor_at ${p% *} ${p#* } || fail "$WHERE: the pointer at ${p/ /,} in the window, the game's at $S_cursor_x,$S_cursor_y"
  done
}

# ---- during the start-up ----------------------------------------------------------------------
# The moves one after another from the moment the window shows (the start-up's step at each is
# noted: on a slow machine the window shows late in it).
startup_moved() {
  state
  play_note "moved ($1): the window at $WIN_X,$WIN_Y; start-up at ${S_startup:-its end (the loop runs: screen $S_screen)}"
}
# A move made before the program places its window: the window stays where it was put. The
# program is held (SIGSTOP) from the moment its window shows, so that the move lands before the
# placement whatever the machine's pace; the window manager moves a held program's window too.
kill -STOP "$PLAY_PID"
if grep -aq '初始 DirectX 8' "$PLAY_LOG"; then
  kill -CONT "$PLAY_PID"
  play_note "the program had placed its window before it was held: the move before the placement is not checked"
else
  xdotool windowmove "$PLAY_WID" 260 150
  wait_for 10 framed_at 260 150 || { kill -CONT "$PLAY_PID"; fail "xdotool did not move the held program's window to 260,150 (it is at $WIN_X,$WIN_Y)"; }
  kill -CONT "$PLAY_PID"
  wait_log '初始 DirectX 8' 60
  sleep 0.5
  framed_at 260 150 || fail "the program put its window back after it was moved in the start-up (moved to 260,150, now at $WIN_X,$WIN_Y)"
  play_note "moved before the program placed its window: it stays at $WIN_X,$WIN_Y"
fi
move_by_program 300 200; startup_moved "a program"
move_by_wm 40 60;        startup_moved "the window manager"
drag_caption 120 80;     startup_moved "a drag of the caption"
move_by_program 200 100; startup_moved "a program again"

# ---- on the title -----------------------------------------------------------------------------
wait_title
WHERE="the title after the moves in the start-up"
pointer_follows "10 10" "630 470"
# 讀取進度 opens the load screen; its 離開 brings the title back.
on_title_click() {
  pointer_follows "320 338"
  hold_click 320 338 0.15
  wait_for 20 screen_is 13 || fail "$WHERE: a click on 讀取進度 did not open the load screen: $STATE"
  [ "$S_pressed_x,$S_pressed_y" = "320,338" ] || fail "$WHERE: the click at 320,338 was taken at $S_pressed_x,$S_pressed_y"
  press_to 53 25 1
}
on_title_click
move_by_program 350 180; moved "a program, on the title"
WHERE="the title after a program's move"; pointer_follows "10 10"; on_title_click
move_by_wm 20 30;        moved "the window manager, on the title"
WHERE="the title after the window manager's move"; pointer_follows "10 10"; on_title_click
drag_caption 160 96;     moved "a drag of the caption, on the title"
WHERE="the title after a drag"; pointer_follows "10 10"; on_title_click
play_note "the title took its clicks after each move"

# ---- in play ----------------------------------------------------------------------------------
click 320 313
wait_log '切換場景' 60
talk_on
on_screen 2
# On the square's open middle (the opening's last click may have sent the hero off toward its edge).
camera_north
walk_to 0 -60 15
# ground_click X Y: the hero standing, a click on the ground at X,Y of the window: the game took the
# press there, to the pixel, and it walks the hero (a new target).
ground_click() {
  wait_for 30 hero_stands || fail "the hero does not stand: $STATE"
  local target="$S_target_x,$S_target_z"
  click "$1" "$2"
  settle 5
  state
  [ "$S_pressed_x,$S_pressed_y" = "$1,$2" ] ||
    fail "$WHERE: a click at $1,$2 of the window was taken at $S_pressed_x,$S_pressed_y: $STATE"
  [ "$S_target_x,$S_target_z" != "$target" ] || fail "$WHERE: a click on the ground at $1,$2 did not walk the hero: $STATE"
  play_note "$WHERE: a click at $1,$2 walks the hero to ($S_target_x, $S_target_z)"
}
# walk_and_move X Y MOVE...: the hero sent walking by a click at X,Y; the window moved on the way.
walk_and_move() {
  wait_for 30 hero_stands || fail "the hero does not stand: $STATE"
  click "$1" "$2"
  shift 2
  # (Looks frames apart: two looks a moment apart can fall in one slow frame.)
  wait_for 10 eval 'state; hero_mark; settle 2; [ "$(hero_moved)" -gt 0 ]' || fail "the hero did not walk: $STATE"
  "$@"
  state
  play_note "the window moved with the hero walking (at $S_hero_x,$S_hero_z)"
}
# (Ahead of the hero at 320,180 and behind him at 320,400 by turns: he stays on the square.)
WHERE="in play"
ground_click 320 180
ground_click 330 400
walk_and_move 320 180 move_by_program 260 150; moved "a program, in play"
WHERE="in play after a program's move"; pointer_follows "10 10" "320 240"; ground_click 310 400
walk_and_move 320 400 move_by_wm 60 40; moved "the window manager, in play"
WHERE="in play after the window manager's move"; pointer_follows "10 10" "320 240"; ground_click 330 180
walk_and_move 320 180 drag_caption 128 104; moved "a drag of the caption, in play"
WHERE="in play after a drag"; pointer_follows "10 10" "320 240"; ground_click 310 400
play_stop 5
kill "$PLAY_WM_PID" 2>/dev/null
