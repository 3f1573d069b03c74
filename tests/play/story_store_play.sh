#!/usr/bin/env bash
# The sample's village store, as a person plays it in a 640 x 480 window: a new game and its
# opening, the walk into the store, its shop (one click on a plus, one potion) and inn, the rest of
# the money spent (a plus the money does not cover refused with a word), the inn refusing, and a save.
# Checked by the game's state line, the shop's pictures and the save file. The program draws 10
# frames a second, as a slow machine does: every click (of a person's length, or a quick one) still
# acts once.
PLAY_FPS=${PLAY_FPS-10}
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

story_start

# The store, clear of the chests (a click on one opens it).
state
[ "$S_money" = 200 ] || fail "a new game starts with 200 money: $STATE"
walk_to -60 -60 10
# The store: one click on the shop's plus puts one potion in the basket, the confirm buys it; the
# inn's rest costs its price.
walk_to -90 -15 0 28
state
[ "$S_money" = 200 ] || fail "money came on the way to the store: $STATE"
camera_room
sleep 1
walk_to -40 -20 10
talk_to -45 13 10
talk_on
on_screen 11
shot shop >/dev/null
window_geometry
[ "$(colours shop 380x196+$((WIN_X + 224))+$((WIN_Y + 106)))" -gt 60 ] || fail "the shop's list is not drawn"
# One click of a person's length on the first row's plus puts one potion in the basket, one on the
# confirm buys it: the price of one potion is paid.
hold_click 585 155 0.15
# The basket's number of the first row (at 562, 149) changes from the 0 it showed.
basket_changed() { shot shop-basket >/dev/null; [ "$(differing shop shop-basket 14x14+$((WIN_X + 558))+$((WIN_Y + 148)))" -gt 10 ]; }
wait_for 10 basket_changed || fail "a click on the plus did not act (see shots/shop-basket.png)"
hold_click 484 335 0.15    # confirm
wait_for 10 eval 'state; [ "$S_money" != 200 ]' || fail "the confirm bought nothing: $STATE"
# (frames on: a click acting twice would have bought another by now)
settle
[ "$S_money" = 180 ] || fail "one click on the plus and one on the confirm did not buy one potion (20): $STATE"
hold_click 224 26 0.15     # leave
wait_for 10 eval 'state; [ "$S_screen" = 0 ] || [ "$S_screen" = 2 ]' || fail "the shop did not close: $STATE"
talk_on
play_note "a potion was bought: $STATE"
walk_to 40 -20 10
talk_to 45 13 10
talk_on 0
state
[ "$S_money" = 160 ] || fail "the inn's rest did not cost 20: $STATE"
play_note "the inn was paid: $STATE (lines$TALK_LINES)"
# said_rest: the lines of the last talk hold the innkeeper's wish of a good rest.
said_rest() {
  local l
  for l in $TALK_LINES; do scene_line_is 28 "$l" "好好休息吧。" && return 0; done
  return 1
}
said_rest || fail "the rest was given without the innkeeper's wish (lines$TALK_LINES)"

# The rest of the money at the shop: eight potions take the 160; a ninth plus is refused, and the
# shop says why after the basket's total.
walk_to -40 -20 10
talk_to -45 13 10
talk_on
on_screen 11
window_geometry
for i in 1 2 3 4 5 6 7 8; do
  hold_click 585 155 0.15
  settle
done
shot shop-full >/dev/null
hold_click 585 155 0.15
settle
shot shop-refused >/dev/null
[ "$(differing shop-full shop-refused 118x24+$((WIN_X + 330))+$((WIN_Y + 322)))" -gt 30 ] ||
  fail "the shop refused a plus without a word (see shots/shop-refused.png)"
hold_click 484 335 0.15    # confirm
wait_for 10 eval 'state; [ "$S_money" = 0 ]' || fail "eight potions did not take the 160: $STATE"
hold_click 224 26 0.15     # leave
wait_for 10 eval 'state; [ "$S_screen" = 0 ] || [ "$S_screen" = 2 ]' || fail "the shop did not close: $STATE"
talk_on

# Without the money the inn refuses: the refusal stands in a bubble in sight, a click ends the
# event, and no good rest is wished.
walk_to 40 -20 10
talk_to 45 13 10
talk_on 0
state
[ "$S_money" = 0 ] || fail "the inn took money it was not given: $STATE"
said_rest && fail "the inn wished a good rest it did not give (lines$TALK_LINES)"
settle 5
shot inn-after >/dev/null
[ "$(differing "talk-$SHOT_N" inn-after 640x480+$WIN_X+$WIN_Y)" -gt 4000 ] ||
  fail "the inn's refusal was not on the screen (see shots/talk-$SHOT_N.png)"
play_note "the inn refused: $STATE (lines$TALK_LINES)"
walk_to 0 -125 0 26
camera_north
sleep 1

# Save, and what it holds: the money, the village, the shop's nine potions.
save_to_slot_one
[ "$(save_items 0 1)" = 9 ] || fail "the bag holds $(save_items 0 1) potions, not the shop's nine"
play_note "the save holds the store's potions"

play_stop 2
