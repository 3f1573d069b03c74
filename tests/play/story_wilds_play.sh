#!/usr/bin/env bash
# The sample's story north of the village, as a person plays it in a 640 x 480 window: a new game,
# the walk north through the exits (no scene switched by hand) into the forest, where the hunter
# stops the hero, and on into the wilds; a random battle on the wolves' ground won with the hero's
# fire. Checked by the game's state line and the screens' pictures (the guardian is
# story_guardian_play's).
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

story_start

walk_into_the_wilds

# A random battle on the wolves' ground: the hero walks into it until the wolves come.
for spot in "-110 20" "-140 50" "-90 50" "-120 0"; do
  walk_to $spot 10
  state
  [ "$S_battle" != 0 ] && break
done
[ "$S_battle" != 0 ] || fail "no battle on the wolves' ground: $STATE"
fight wolves
state
[ "$S_scene" = 29 ] || fail "the battle did not end on the map: $STATE"
[ "$S_money" = 230 ] || fail "the wolves' money (2 x 15) did not come: $STATE"
play_note "the wolves were beaten: $STATE"

play_stop 2
