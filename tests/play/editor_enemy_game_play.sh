#!/usr/bin/env bash
# The game played on the database the author saved in editor_enemy_play (CTest runs that one first
# and keeps its file), as a person plays it in a 640 x 480 window: a new game, the walk north
# through the exits into the forest, where the hunter's meeting says its own lines (a string was
# inserted in the middle of the forest's list), and on into the wilds. There the hero walks into
# the new story BOX, which sets main event 6 to 觸發後 / 己完成, and into the new battle BOX, whose
# enemies' battle model (att\att022.qva) the sample does not have: the player is told the file is
# missing, once, no battle is fought and nothing is won, and the hero walks on through the BOX and
# back into it. A save holds main event 6's state and sub-state.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"
source "$(dirname "$0")/editor_lib.sh"
[ -f "$ENEMY_DAT" ] || fail "no database saved by editor_enemy_play ($ENEMY_DAT)"
cp "$ENEMY_DAT" "$PLAY_DATA/Veltrane.dat"
EVENT=6
FOREST_LINE="這條路我也走過，小心腳下。"

story_start

# ---- the forest: the meeting says its own lines, never the new one ---------------------------------
forest_lines
# At this point of the story the meeting says its first line and its farewell (moved from 2 to 3).
for n in 0 3; do
  case " $said " in *" $n "*) ;; *) fail "the meeting did not say string $n: $said" ;; esac
done
line_is 3 "荒野就在前面，保重。" || fail "string 3 is not the hunter's farewell"
into_wilds
play_note "lines said on the way through the forest: $said"
# The meeting's lines and the hunter's own (BOX 4's string moved from 3 to 4 with it), never the new
# one.
for n in $said; do
  line_is "$n" "$FOREST_LINE" && fail "the forest said the new line (string $n) (see shots/forest-line-$n.png)"
  line_is "$n" "前面的路不好走，野獸很多。" || line_is "$n" "村長拜託你了嗎？那我帶你走一段。" ||
    line_is "$n" "荒野就在前面，保重。" || { [ "$n" = 4 ] && line_is 4 "我在這打獵二十年了。"; } ||
    fail "the forest said string $n, none of the meeting's or the hunter's lines"
done
[ "$S_scene" = 29 ] || fail "did not come into the wilds: $STATE"
sleep 1
play_note "in the wilds: $STATE"

# ---- the story BOX: main event 6 set ----------------------------------------------------------------
walk_to -50 -80 6
wait_for 30 eval 'state; [ "$S_mode" != 4 ]' || fail "the story BOX's event did not end: $STATE"
shot story-box >/dev/null
play_note "walked into the story BOX: $STATE"

# ---- the battle BOX: the missing model is told, no battle, nothing won -------------------------------
# South of the BOX, then a click on its middle, straight ahead. (While the message is up the game
# waits for the answer: the state is read again once it is gone.)
walk_to 60 -100 8
money=$S_money
screen_of 60 0 -60
click "$SX" "$SY"
wait_for 60 find_message || fail "walking into the battle BOX told nothing: $(grep '^state ' "$PLAY_LOG" | tail -n 1)"
sleep 0.5
shot missing-model >/dev/null
log_has 'att022.qva' || fail "the message does not name the missing file att\\att022.qva"
log_has '不算數' || fail "the message does not say the battle does not count"
play_note "told: $(grep -a 'att022' "$PLAY_LOG" | head -n 1)"
message_click
wait_for 30 no_message || fail "a click on 確定 did not close the message"
# The hero walks on to the BOX's middle and on through it, out of it to the north, and back into
# it: he is told no more while he stays in the scene.
sleep 1
walk_to 60 -60 6
walk_to 60 -20 6
no_message || fail "a second message came while the hero walked on in the battle BOX"
walk_to 60 -50 6
no_message || fail "a second message came when the hero walked back into the battle BOX"
state
[ "$S_battle" = 0 ] || fail "a battle runs after the message: $STATE"
[ "$S_scene" = 29 ] || fail "the game is not in the wilds after the message: $STATE"
[ "$S_money" = "$money" ] || fail "money came from the battle that was not fought: $STATE"
log_has '戰鬥勝利' && fail "a victory was told"
[ "$(grep -a -c '沒有開始' "$PLAY_LOG")" = 1 ] || fail "the battle was refused $(grep -a -c '沒有開始' "$PLAY_LOG") times"
play_note "told once; no battle fought, nothing won; the hero walked on through the BOX and back: $STATE"

# ---- the save holds main event 6 -----------------------------------------------------------------------
save_to_slot_one
[ "$(save_word 0 $((3148 + 6 * EVENT)) 1)" = 2 ] || fail "the save holds main event $EVENT in state $(save_word 0 $((3148 + 6 * EVENT)) 1), not 觸發後"
[ "$(save_word 0 $((3148 + 6 * EVENT + 3)) 1)" = 1 ] || fail "the save holds main event $EVENT's 觸發後 sub-state $(save_word 0 $((3148 + 6 * EVENT + 3)) 1), not 己完成"
play_note "the save holds main event $EVENT: 觸發後, 己完成"
play_stop 5
