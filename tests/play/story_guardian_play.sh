#!/usr/bin/env bash
# The sample's guardian north of the village, as a person plays it in a 640 x 480 window: a new
# game, the walk north through the forest (the hunter stops the hero) into the wilds, and the
# guardian's battle won: his money and his won branch's 300, and the story's hints; a save, the way
# to the title and the load of the save. Checked by the game's state line, the screens' pictures and
# the save file.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

story_start

walk_into_the_wilds

# The guardian: north short of his ground (east of the wolves' ground), and a click on his statue
# behind it. The hero walks toward the statue and stops where his walk reaches the ground of the
# guardian's event, at any frame rate and however busy the machine (the walk ends by arriving, not
# after a time); the statue's words are read when he stands, and then the guardian's come, his
# battle, and his won branch.
walk_to 10 65 10
talk_to 10 13 148
wait_for 60 hero_stands || fail "the hero did not stop on his way to the statue: $STATE"
[ "${S_hero_z%%.*}" -le 100 ] || fail "the hero walked on into the guardian's ground (z 90) with the statue's words: $STATE"
[ "${S_hero_z%%.*}" -ge 85 ] || fail "the walk toward the statue stopped short of the guardian's ground (z 90): $STATE"
shot statue-words >/dev/null
talk_on
wait_for 10 battle_on || fail "the guardian's battle did not start: $STATE"
fight guardian
talk_on
state
[ "$S_money" = $((200 + 200 + 300)) ] || fail "the guardian's 200 and his won branch's 300 did not come: $STATE"
shot guardian-won >/dev/null
play_note "the guardian was beaten: $STATE"

# Save, and what it holds: the hunter met and the guardian beaten (main events 3 and 4 done); the
# guardian's hint open, the elder's and the hunter's hints done.
save_to_slot_one
[ "$(save_main_event 0 3)" = "2 2" ] || fail "the hunter's meeting is not done in the save: $(save_main_event 0 3)"
[ "$(save_main_event 0 4)" = "2 1" ] || fail "the guardian's beating is not done with its hint open: $(save_main_event 0 4)"
[ "$(save_main_event 0 2 | cut -d' ' -f2)" = 2 ] || fail "the elder's hint is not done: $(save_main_event 0 2)"
play_note "the save holds the wilds' story"

# To the title and back into the wilds by the save, the guardian still beaten (his event does not
# start again where the hero stands).
leave_to_title
load_slot_one 29 700
hold_on 1 10
[ "$S_talk" = 0 ] && [ "$S_battle" = 0 ] || fail "the guardian's event began again after the load: $STATE"

play_stop 2
