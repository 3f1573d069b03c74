#!/usr/bin/env bash
# One click, one action, as a person clicks on a desktop with a window manager: the walking
# panel's spots (the big map, the minimap's zoom, the leave question and its answers, the menu),
# the system screen's 設定 (not left lit over the settings screen), a held click on a save slot
# (one save) and on it again to load it (the hero stands where the save left him), each click of a
# person's length or a quick one, each checked by the game's own state right after. Then the window moved by Alt and a drag (the window manager takes the release): no
# button or key stays held, and the next click on the panel acts. Files of names like the
# program's temporary files, put in the data folder by a person, stay through the start and the
# save; the save leaves its file and its picture and nothing else. Last the window's close box
# (the window manager's frame): it asks 離開遊戲?, 否 keeps the game, 是 ends it with status 0.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

play_xserver 1024x768
play_wm
play_settings 0
mkdir -p "$PLAY_DATA/Save"
echo "an author's notes" >"$PLAY_DATA/notes.tmp20261216.1"
echo "a player's notes" >"$PLAY_DATA/Save/攻略.tmp424242.7"
echo "a picture" >"$PLAY_DATA/Save/VT1.dds.for123"
play_start --windowed
wait_window '^VTRPG$' 60
wait_title
# The window manager frames the game's window (caption, close box).
wait_for 10 frame_of "$PLAY_WID" || fail "the game's window has no frame from the window manager"
play_note "the window's frame: $FRAME_L,$FRAME_R,$FRAME_T,$FRAME_B"
click 320 313
wait_log '切換場景' 60
talk_on
on_screen 2
state
[ "$S_bigmap" = 0 ] && [ "$S_minimap" = 400 ] || fail "the walking panel does not start plain: $STATE"

# free: the click's request is over (the hover is back).
free() { state; [ "$S_flags" = 0 ] && [ "$S_left" = 0 ] && [ "$S_right" = 0 ] && { [ "$S_mode" = 0 ] || [ "$S_code" = 1000 ]; }; }
# after NAME CONDITION...: waits for the game to answer a click and settle, then checks that it
# still holds a moment later (a click acting twice would undo a toggle or step on).
after() {
  local name=$1; shift
  wait_for 10 "$@" || fail "$name: the game did not answer the click: $STATE"
  wait_for 5 free || fail "$name: the mailbox is not free after the click: $STATE"
  hold_on 0.6
  "$@" || fail "$name: the click acted again: $STATE"
  play_note "$name: $STATE"
}
bigmap_is() { state; [ "$S_bigmap" = "$1" ]; }
minimap_is() { state; [ "${S_minimap%.*}" = "$1" ]; }
choice_is() { state; [ "$S_choice" = "$1" ]; }
screen_and_no_stale_hover() { state; [ "$S_screen" = "$1" ] && [ "$S_hover" != "$2" ]; }
saves_are() { state; [ "$S_saves" = "$1" ] && [ "$S_choice" = 0 ]; }

hold_click 581 130 0.15; after "a person's click on the big map spot" bigmap_is 1
click 581 130;           after "a quick click on it again" bigmap_is 0
hold_click 585 171 0.15; after "a person's click on the zoom-out spot" minimap_is 410
click 606 163;           after "a quick click on the zoom-in spot" minimap_is 400
hold_click 610 78 0.15;  after "the leave spot" choice_is 5
right_click 300 300;     after "a right click closing the question" choice_is 0
# The next click on the panel acts (the request of the right click is over).
hold_click 610 78 0.15;  after "the leave spot again" choice_is 5
hold_click 548 127 0.15; after "the question's no" choice_is 0

# The menu, the system screen and its 設定: the settings screen shows without the system screen's
# lit button and label over it.
press_to 528 92 5
press_to 394 26 9
hold_click 51 133 0.15;  after "the system screen's 設定" screen_and_no_stale_hover 10 9
shot settings-from-system >/dev/null
press_to 39 26 9
# A save by a click held a little over half a second on the first slot: one save, no question
# (a second action on the slot just saved would ask whether to overwrite it).
press_to 51 163 13
hold_click 300 147 0.6;  after "a held click on an empty slot" saves_are 1
[ -f "$PLAY_DATA/Save/VT0.sav" ] || fail "no save in the first slot"
[ "$(cat "$PLAY_DATA/notes.tmp20261216.1")" = "an author's notes" ] || fail "the author's notes.tmp20261216.1 is gone"
saved=$(cd "$PLAY_DATA/Save" && LC_ALL=C ls | tr '\n' ' ')
[ "$saved" = "VT0.dds VT0.sav VT1.dds.for123 攻略.tmp424242.7 " ] || fail "the Save folder holds: $saved"
press_to 53 25 9
right_click 600 450
on_screen 2

# The save loaded by a click on its slot (系統 → 讀取) held until the world shows (as a person's
# quarter-second click is on a quick machine): the hero stands where the save left him, while the
# button is down and after its release. The ground under the slot is within a walk of him, so a
# press or a release the world took as its own would walk him toward the pointer.
press_to 528 92 5
press_to 394 26 9
press_to 51 191 13
state
hero_mark
# Where he was going when the save was made (short of it where something stopped him): a load
# keeps that, a click the world took would change it.
target_before="$S_target_x,$S_target_z"
switches=$(grep -c '^切換場景(.*) ok *$' "$PLAY_LOG")
loaded() { state; [ "$S_screen" = 2 ] && [ "$(grep -c '^切換場景(.*) ok *$' "$PLAY_LOG")" -gt "$switches" ]; }
hero_stands() {
  [ "$(hero_moved)" = 0 ] && [ "$S_target_x,$S_target_z" = "$target_before" ] ||
    fail "the hero walked after the load ($1), though no one clicked the ground: $STATE"
}
point 300 147
xdotool mousedown 1
wait_for 30 loaded || { xdotool mouseup 1; fail "the click on the slot did not load the save: $STATE"; }
hold_on 0.5
hero_stands "the button still down"
xdotool mouseup 1
wait_for 5 free || fail "the mailbox is not free after the load: $STATE"
for i in 1 2; do
  hold_on 0.4
  hero_stands "the button up"
done
play_note "loaded by a held click; the hero stands: $STATE"

# The window moved by Alt and a drag: the window manager takes the press and its release.
window_geometry
before_x=$WIN_X
xdotool mousemove $((WIN_X + 300)) $((WIN_Y + 300))
sleep 0.3
xdotool keydown alt mousedown 1
sleep 0.2
for i in 1 2 3 4 5; do xdotool mousemove_relative 12 6; sleep 0.05; done
xdotool mouseup 1 keyup alt
sleep 0.5
window_geometry
play_note "the window moved from x $before_x to $WIN_X"
wait_for 5 free || fail "a button or key stays held after the window was moved: $STATE"
hold_click 581 130 0.15; after "the big map spot after the move" bigmap_is 1
hold_click 581 130 0.15; after "the big map spot once more" bigmap_is 0

# The window's close box in play asks 離開遊戲? as 系統 → 離開 does: the question stands in the
# view's middle (110 x 63 at 265, 208), 是 and 否 at its foot; 否 keeps the game as it was, 是 ends it.
state
money=$S_money
close_box;               after "the close box" choice_is 6
shot close-question >/dev/null
hold_click 333 256 0.15; after "the close question's 否" choice_is 0
state
[ "$S_screen" = 2 ] && [ "$S_money" = "$money" ] || fail "否 did not keep the game as it was: $STATE"
close_box;               after "the close box again" choice_is 6
hold_click 301 256 0.15
wait_ended "the close question's 是"
kill "$PLAY_WM_PID" 2>/dev/null
