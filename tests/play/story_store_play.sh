#!/usr/bin/env bash
# The sample's village store, as a person plays it in a 640 x 480 window: a new game and its
# opening, the walk into the store, its shop (one click on a plus, one potion) and inn, and a save.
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
play_note "the inn was paid: $STATE"
walk_to 0 -125 0 26
camera_north
sleep 1

# Save, and what it holds: the money, the village, the shop's potion.
save_to_slot_one
[ "$(save_items 0 1)" = 1 ] || fail "the bag holds $(save_items 0 1) potions, not the shop's"
play_note "the save holds the store's potion"

play_stop 2
