#!/usr/bin/env bash
# The game played on the database the author saved in editor_authoring_play (CTest runs that one
# first and keeps its file): a new game's hero walks into the new BOX, and its line shows.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/editor_lib.sh"
[ -f "$AUTHORED_DAT" ] || fail "no database saved by editor_authoring_play ($AUTHORED_DAT)"
cp "$AUTHORED_DAT" "$PLAY_DATA/Veltrane.dat"

play_xserver 1600x1000
play_settings 0

# ---- the game on the saved file: a new game's hero walks into the new BOX, and its line shows ------
play_start
wait_window '^VTRPG$'
wait_log '-- 初始化 ok --' 180
sleep 2
# The screen is 1600 x 1000: the game's 640 x 480 picture is scaled to 1333 x 1000 and centred.
click 803 653   # 新的旅程
wait_for 30 at_scene 26 || fail "新的旅程 started no game ($STATE)"
sleep 2
# A click a line; the letterbox with no line has nothing to click, and is waited out.
opening_end=$((SECONDS + 60))
while ((SECONDS < opening_end)); do
  state
  [ "$S_talk" = 0 ] && [ "$S_mode" != 4 ] && break
  if [ "$S_talk" = 0 ]; then sleep 0.3; continue; fi
  click 800 700; sleep 0.8
done
[ "$S_mode" != 4 ] || fail "the opening did not end with clicks: $STATE"
# A line or an event that ended by itself: the game takes no press for a second after.
sleep 1.2
# A click on the ground far ahead and to the right walks the hero from (0, -100) through the new BOX
# towards (35, 0, 8).
click 980 175
event_runs() { state; [ "$S_mode" = 4 ] && [ "$S_code" = "$NEW_BOX" ] && [ "$S_talk" != 0 ]; }
wait_for 15 event_runs || fail "walking into the new BOX showed no line ($STATE)"
sleep 0.5
shot 14-played >/dev/null
play_note "in the game, the new BOX's event shows its line: $STATE"
play_stop 5
