#!/usr/bin/env bash
# Quick taps of F6 (press and release within a few milliseconds, as `xdotool key` sends them) on a
# program that draws 5 frames a second, as a slow machine does, under a window manager: the game
# keeps every key from its window and reads the keyboard once a pass, and each tap still takes
# one picture, however short it is and whenever between two frames it comes.
PLAY_FPS=${PLAY_FPS-5}
source "$(dirname "$0")/lib.sh" "$@"

play_xserver 1024x768
play_wm
play_settings 0
play_start --windowed
wait_window '^VTRPG$' 60
wait_title
pictures() { find "$PLAY_DATA/Picture" -name '*.jpg' 2>/dev/null | wc -l; }
pictures_are() { [ "$(pictures)" -eq "$1" ]; }
for n in 1 2 3 4 5; do
  xdotool key F6
  wait_for 10 pictures_are "$n" || fail "tap $n of F6 took no picture: $(pictures) pictures"
  # A tap is one picture: none comes after it.
  hold_on 0.3 2
  pictures_are "$n" || fail "tap $n of F6 took $(( $(pictures) - n + 1 )) pictures"
done
play_note "5 quick taps of F6, 5 pictures"
play_stop
