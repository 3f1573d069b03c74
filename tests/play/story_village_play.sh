#!/usr/bin/env bash
# The sample's story in the village, as a person plays it in a 640 x 480 window: a new game and its
# opening, the elder's question answered both ways (spoken to again he begins with his request's
# first line; his letter and a potion come with the yes, and the companion Mibo joins the party),
# Mibo following the hero to the two chests, a click on her listing the story's hints, a save, the
# way back to the title by the walking panel's leave question, the title's picture screen, and the
# load of the save, Mibo still in the party (the store's shop and inn are story_store_play's).
# Checked by the game's state line, the screens' pictures and the save file. The program draws 10
# frames a second, as a slow machine does: every click (of a person's length, or a quick one) still
# acts once.
PLAY_FPS=${PLAY_FPS-10}
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

story_start

# The elder: first "再想想" (nothing given, nobody joins), then again, from his request's first
# line, "我願意" (his letter, a potion and his request; Mibo joins the party, at the hero's side).
walk_to 60 0 20
talk_to_the_elder
talk_on 1
state
[ "$S_party" = 1,0,0,0 ] || fail "the party changed with 再想想: $STATE"
talk_to_the_elder
talk_on 0
play_note "the elder was answered both ways: $STATE"
[ "$S_party" = 1,0,0,11 ] || fail "Mibo did not join the party with 我願意: $STATE"
companion_beside || fail "Mibo is not at the hero's side: $STATE"
shot mibo-joined >/dev/null
MIBO_AT=$S_companion

# The chests: the wooden one (an MP potion) and the old one (120 money).
walk_to -40 5 8
click_on -40 6 20
sleep 1
walk_to -20 -15 8
click_on -20 6 -30
wait_for 10 eval 'state; [ "$S_money" = 320 ]' || fail "the old chest's 120 money did not come: $STATE"
play_note "the chests were opened: $STATE"
# Mibo came along.
[ "$S_companion" != "$MIBO_AT" ] && companion_beside || fail "Mibo did not follow the hero to the chests: $STATE"
shot mibo-followed >/dev/null

# A click on Mibo lists the story's open hints: the elder's request.
show_hints mibo-hints
[ "$S_hints" = 1 ] || fail "Mibo listed $S_hints hints, not the elder's request alone: $STATE"
play_note "Mibo listed the hints: $STATE"

# Save, and what it holds: the money, the village, the elder's request accepted (main event 2 done,
# its hint open, the opening's hint done), Mibo in the party (the fourth slot's template, 11), the
# elder's letter and potion and the chest's MP potion.
save_to_slot_one
[ "$(save_word 0 38 2)" = 11 ] || fail "the save does not hold Mibo in the party: $(save_word 0 38 2)"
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
[ "$S_party" = 1,0,0,11 ] || fail "Mibo is not in the loaded party: $STATE"
companion_beside || fail "Mibo is not at the hero's side after the load: $STATE"

play_stop 2
