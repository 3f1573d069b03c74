#!/usr/bin/env bash
# A player on an 800 x 600 screen with no window manager whose stored mode is 1024 x 768: the game
# in a window takes 800 x 600 (all of it on the screen). In play, 系統 → 離開 asks 離開遊戲? first:
# 否 stays on the system screen with the game as it was, 是 ends the program. Started again, the
# title's 離開遊戲 is within reach and ends it.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

play_xserver 800x600
play_settings 2
play_start --windowed
wait_window '^VTRPG$' 60
wait_log '-- 初始化 ok --' 120
title_up() { state; [ "$S_screen" = 1 ] && [ "${S_frames:-0}" -ge 3 ]; }
wait_for 120 title_up || fail "the title did not come: ${STATE:-}"
sleep 1
shot title >/dev/null
window_geometry
[ "$WIN_W" = 800 ] && [ "$WIN_H" = 600 ] && [ "$WIN_X" = 0 ] && [ "$WIN_Y" = 0 ] ||
  fail "the window does not fit the screen: ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y"
grep -q 'mode=2' "$PLAY_SETTINGS" || fail "the stored mode was changed: $(tr '\n' ' ' <"$PLAY_SETTINGS")"
[ "$(colours title 800x600+0+0)" -gt 200 ] || fail "the title is not drawn over the window"
play_note "the window fits the 800 x 600 screen: ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y"

# The screens' design points (640 x 480) are 1.25 times as far on this window.
at() { echo $(($1 * 5 / 4)) $(($2 * 5 / 4)); }
# shellcheck disable=SC2046
click $(at 320 314)   # 新的旅程
wait_log '切換場景' 60
talk_on
on_screen 2
# The walking panel's menu spot (right-aligned, 800 x 600 units), the status screen's system tab.
press_to 660 115 5
# shellcheck disable=SC2046
press_to $(at 394 26) 9
shot system >/dev/null
money=$S_money

# 離開 asks; the question stands clear of the pointer, so the press that asked answers nothing.
# shellcheck disable=SC2046
hold_click $(at 51 223) 0.15
choice_is() { state; [ "$S_choice" = "$1" ]; }
wait_for 5 choice_is 6 || fail "系統 → 離開 did not ask: $STATE"
settle
[ "$S_choice" = 6 ] && [ "$S_screen" = 9 ] || fail "the question did not stay up: $STATE"
shot leave-question >/dev/null
kill -0 "$PLAY_PID" 2>/dev/null || fail "the program ended without the answer"
# Its 否: the panel stands at (137, cursor - 20) in the view's pixels; 否 is 60..76 right and 40..57 down.
cy=$((S_cursor_y - 20))
hold_click $((137 + 68)) $((cy + 48)) 0.15
wait_for 5 choice_is 0 || fail "否 did not close the question: $STATE"
settle
[ "$S_screen" = 9 ] && [ "$S_money" = "$money" ] || fail "否 did not leave the game as it was: $STATE"
play_note "否 stays on the system screen: $STATE"
# 離開 again, and 是: the program ends.
# shellcheck disable=SC2046
hold_click $(at 51 223) 0.15
wait_for 5 choice_is 6 || fail "系統 → 離開 did not ask again: $STATE"
state
cy=$((S_cursor_y - 20))
hold_click $((137 + 36)) $((cy + 48)) 0.15
play_ends 10 || fail "是 did not end the program"
wait "$PLAY_PID"
status=$?
PLAY_PID=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
play_note "是 ended the program (status 0)"

# Started again: the title's last entry, 離開遊戲, is on the screen and ends the program.
play_start --windowed
wait_window '^VTRPG$' 60
wait_for 120 title_up || fail "the title did not come again: ${STATE:-}"
sleep 1
# shellcheck disable=SC2046
click $(at 320 410)
play_ends 10 || fail "the title's 離開遊戲 did not end the program"
wait "$PLAY_PID"
status=$?
PLAY_PID=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
play_note "the title's 離開遊戲 ended the program"
