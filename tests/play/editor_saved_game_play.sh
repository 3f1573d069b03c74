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
# The title answers and has drawn its frames.
title_up() { state; [ "$S_screen" = 1 ] && [ "${S_frames:-0}" -ge 3 ]; }
wait_for 60 title_up || fail "the title did not come ($STATE)"
# The screen is 1600 x 1000: the game's 640 x 480 picture is scaled to 1333 x 1000 and centred.
click 803 653   # 新的旅程
wait_for 30 at_scene 26 || fail "新的旅程 started no game ($STATE)"
# A click a line, each taken before the next look; the letterbox with no line has nothing to click,
# and is waited out.
play_deadline 60
opening_end=$PLAY_END
while ((SECONDS <= opening_end)); do
  state
  [ "$S_talk" = 0 ] && [ "$S_mode" != 4 ] && break
  if [ "$S_talk" = 0 ]; then sleep 0.3; continue; fi
  click 800 700; settle
done
[ "$S_mode" != 4 ] || fail "the opening did not end with clicks: $STATE"
# A line or an event that ended by itself: the game takes no press while the picture settles; the
# state line says when that is over.
wait_for 10 settled || fail "the picture did not settle after the opening ($STATE)"
# A click on the ground far ahead and to the right walks the hero from (0, -100) through the new BOX
# towards (35, 0, 8).
click 980 175
event_runs() { state; [ "$S_mode" = 4 ] && [ "$S_code" = "$NEW_BOX" ] && [ "$S_talk" != 0 ]; }
wait_for 15 event_runs || fail "walking into the new BOX showed no line ($STATE)"
sleep 0.5
shot 14-played >/dev/null
play_note "in the game, the new BOX's event shows its line: $STATE"
play_stop 5
