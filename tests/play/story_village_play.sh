#!/usr/bin/env bash
# The sample's story in the village, as a person plays it in a 640 x 480 window: a new game and its
# opening, the elder's question answered both ways (his letter and a potion come with the yes), the
# two chests, a save, the way back to the title by the walking panel's leave question, the title's
# picture screen, and the load of the save (the store's shop and inn are story_store_play's).
# Checked by the game's state line, the screens' pictures and the save file. The program draws 10
# frames a second, as a slow machine does: every click (of a person's length, or a quick one) still
# acts once.
PLAY_FPS=${PLAY_FPS-10}
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

story_start

# The elder: first "再想想" (nothing given), then again "我願意" (his letter, a potion and his request).
walk_to 60 0 20
talk_to 60 13 40
talk_on 1
talk_to 60 13 40
talk_on 0
play_note "the elder was answered both ways: $STATE"

# The chests: the wooden one (an MP potion) and the old one (120 money).
walk_to -40 5 8
click_on -40 6 20
sleep 1
walk_to -20 -15 8
click_on -20 6 -30
wait_for 10 eval 'state; [ "$S_money" = 320 ]' || fail "the old chest's 120 money did not come: $STATE"
play_note "the chests were opened: $STATE"

# Save, and what it holds: the money, the village, the elder's request accepted (main event 2 done,
# its hint open, the opening's hint done), the elder's letter and potion and the chest's MP potion.
save_to_slot_one
[ "$(save_main_event 0 2)" = "2 1" ] || fail "the elder's request is not accepted in the save: $(save_main_event 0 2)"
[ "$(save_main_event 0 1 | cut -d' ' -f2)" = 2 ] || fail "the opening's hint is still open: $(save_main_event 0 1)"
[ "$(save_items 0 1)" = 1 ] || fail "the bag holds $(save_items 0 1) potions, not the elder's"
[ "$(save_items 0 3)" = 1 ] || fail "the bag holds $(save_items 0 3) MP potions, not the chest's"
[ "$(save_items 0 6)" = 1 ] || fail "the bag holds $(save_items 0 6) of the elder's letters, not one"
play_note "the save holds the village's story"

leave_to_title

# The title's picture screen, and back with a right click.
sleep 1
press_to 321 385 17
window_geometry
wait_drawn pictures 640x480+$WIN_X+$WIN_Y 100 10
right_click 320 240
on_screen 1

load_slot_one 26 320

play_stop 2
