#!/usr/bin/env bash
# An author at the editor: VTRPG --editor on a copy of the sample game, 1600 x 1000 screen. Two
# scenes are chosen in the scene list; the 色彩 dialog is left with Esc; the event layer is opened
# and BOXes are chosen; "-12.5" is typed into a BOX's centre; a Chinese line from the system
# clipboard is pasted into a dialogue string; a walk point is picked in the 3-D view through the
# walk point dialog; a new BOX is made in the first empty row, placed, and given an event that shows
# the pasted line; the database is saved. The saved file differs from the generated one in exactly
# those fields. The window's title names the open database and marks unsaved work. The walk point
# dialog shows the point chosen and picked, and Esc closes it. The saved file is kept for
# editor_saved_game_play, which plays the game on it (editor_reopen_play starts the editor again on
# a database it saved itself).
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/editor_lib.sh"
rm -f "$AUTHORED_DAT"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/generated.dat"

play_xserver 1600x1000
play_settings 0

# ---- the 色彩 dialog: left with Esc while the editor goes on behind it -----------------------------
# The scene page's 霧顏色 swatch opens the 色彩 dialog. While it is up the loop goes on behind it:
# the state line is answered and its frame count grows (the 3-D view is drawn), the 檔案 menu does
# not open; Esc closes the dialog as its Cancel and the game takes no key action from it.
PAGE_BAR=(290 300)          # the scene page's scroll bar; scrolled to its top and 6 notches down
FOG_SWATCH=(130 368)        # the 霧顏色 swatch shows here
COLOUR_BODY=(770 540)       # a point of the dialog's white body, right of its buttons (the grass when closed)
colour_dialog_up() { shot "$1" >/dev/null; [ "$(pixel "$1" "${COLOUR_BODY[@]}")" = "255,255,255" ]; }
colour_dialog_esc() {
  point "${PAGE_BAR[@]}"
  xdotool click --repeat 20 --delay 60 4; wait_still c-top "$LEFT_PANELS"
  xdotool click --repeat 6 --delay 60 5; wait_still c-scrolled "$LEFT_PANELS"
  hold_click "${FOG_SWATCH[@]}"
  wait_for 30 colour_dialog_up c-open || fail "the 霧顏色 swatch opened no 色彩 dialog (see shots/c-open.png)"
  state; local frames=$S_frames screen=$S_screen
  # The loop goes on: the state line is answered again with more frames drawn.
  wait_for 30 eval 'state; [ "$S_frames" -gt $((frames + 3)) ]' || fail "no frames were drawn behind the 色彩 dialog ($STATE)"
  # The 檔案 menu does not open over the dialog: the dialog holds the mouse.
  shot c-before-menu >/dev/null
  hold_click "${MENU_FILE[@]}"
  # A few frames drawn after the click: a menu the click opened would show by then.
  state; local after=$S_frames
  wait_for 30 eval 'state; [ "$S_frames" -gt $((after + 3)) ]' || fail "no frames were drawn after the click on the 檔案 menu ($STATE)"
  shot c-menu >/dev/null
  [ "$(differing c-before-menu c-menu "$MENU_AREA")" -lt 200 ] || fail "the 檔案 menu opened over the 色彩 dialog"
  colour_dialog_up c-still-open || fail "the click on the 檔案 menu closed the 色彩 dialog"
  key Escape
  wait_for 30 eval '! colour_dialog_up c-closed' || fail "Esc left the 色彩 dialog open (see shots/c-closed.png)"
  # The game took no key action from it (on the main layer the idle mailbox holds the hover
  # request, code 1000): no request of the keyboard's, the screen as it was, a few frames on.
  state; after=$S_frames
  wait_for 30 eval 'state; [ "$S_frames" -gt $((after + 3)) ]' || fail "no frames were drawn after the 色彩 dialog closed ($STATE)"
  [ "$S_mode" != 1 ] && [ "$S_code" != 4096 ] && [ "$S_screen" = "$screen" ] ||
    fail "the Esc that closed the 色彩 dialog reached the game ($STATE)"
  title_is "$TITLE"
  play_note "the 色彩 dialog: the loop went on behind it ($frames -> $S_frames frames); Esc closed it"
}


# ---- the first session -------------------------------------------------------------------------
start_editor
wait_drawn 01-opened 960x600+320+70 100 60

# Two scenes chosen in the scene list: each choice switches (the rows of 24 to 31 are shown).
scroll_list "$LIST_X" "$SCENE_ROW0_Y" 8
for scene in 27 26; do
  click "$LIST_X" $((SCENE_ROW0_Y + (scene - 24) * ROW))
  wait_for 20 at_scene "$scene" || fail "choosing scene $scene switched nothing ($STATE)"
  sleep 1
done
shot 02-scene-26-again >/dev/null
play_note "two scene choices, two switches"
colour_dialog_esc

# The event layer; BOXes chosen one after another.
click "$LAYER_EVENTS_X" "$LAYER_Y"; sleep 1
for row in 1 2 5 6 3; do click "$LIST_X" $((BOX_ROW0_Y + row * ROW)); sleep 0.4; done
shot 03-event-layer >/dev/null

# "-12.5" into the centre's x of BOX 3 (the villager).
click "${CENTRE_X[@]}"; sleep 0.2
key ctrl+a
type_text "-12.5"; sleep 0.5
shot 04-typed >/dev/null
title_is "$TITLE *"

# A walk point picked in the view: the walk point dialog, its second point, a click on the ground.
click "${POINTS_BUTTON[@]}"; sleep 0.8
shot 05-walk-dialog >/dev/null
click "${COMBO[@]}"; sleep 0.5
click "${SECOND[@]}"; sleep 0.5
expect_differs 05-walk-dialog 05-point-chosen "$FIELDS_AREA" 50 "choosing a point showed no coordinates"
click "${GROUND[@]}"; sleep 0.8
expect_differs 05-point-chosen 06-picked "$FIELDS_AREA" 50 "the coordinates shown did not follow the pick"
# Esc closes the dialog as its Cancel: the pick is disarmed, and the game took no key action.
key Escape; sleep 0.6
expect_differs 06-picked 06-closed "$DIALOG_AREA" 5000 "Esc left the walk dialog open"
wait_for 30 mailbox_idle || fail "Esc did not leave the mailbox idle ($STATE)"
play_note "the walk dialog showed the point chosen and picked; Esc closed it"

# A new BOX in the first empty row: a story BOX named "sign", 60 wide, at (10, 0, -40), on the
# way a new game's hero walks from the start towards the square.
scroll_list "$LIST_X" "$BOX_ROW0_Y" 4   # rows 12 on
click "$LIST_X" $((BOX_ROW0_Y + (NEW_BOX - 12) * ROW)); sleep 0.4
click "${TYPE_COMBO[@]}"; sleep 0.4
click "${TYPE_STORY[@]}"; sleep 0.4
click "${NAME_FIELD[@]}"; type_text "sign"
click "${CENTRE_X[@]}"; key ctrl+a; type_text "10"
click "${CENTRE_Z[@]}"; key ctrl+a; type_text "-40"
click "${SIZE[@]}"; key ctrl+a; type_text "60"; key Tab; sleep 0.4
shot 07-new-box >/dev/null

# A Chinese line from the system clipboard pasted into a new dialogue string of the scene, with a
# Chinese title.
click "$TAB_ATTRIB_X" "$TABS_Y"; sleep 1
click "$TALKS_TAB_X" "$TALKS_TAB_Y"; sleep 1
click "$LIST_X" $((TALK_ROW0_Y + NEW_TALK * ROW)); sleep 0.5
paste_into "${TALK_TITLE[@]}" "告示"
paste_into "${TALK_TEXT[@]}" "$LINE"
click "${TALK_APPLY[@]}"; sleep 0.5
shot 08-pasted >/dev/null
click "$TAB_SCENES_X" "$TABS_Y"; sleep 1

# The new BOX's event: its first command (a double click opens the command editor) shows the line.
# The page is scrolled over its own scroll bar (over the page's fields a notch goes to the list
# that comes under the pointer as the page moves, however fast the program takes them) to its end
# and one notch back, then the command list to its top; each waits until the panels are at rest.
wheel_at() { point "$1" "$2"; xdotool click --repeat "$4" --delay 80 "$([ "$3" = up ] && echo 4 || echo 5)"; wait_still "$5" "$LEFT_PANELS"; }
wheel_at "${PAGE_SCROLLBAR[@]}" down 30 09-page-end
wheel_at "${PAGE_SCROLLBAR[@]}" up 1 09-page-up
wheel_at "${COMMAND_ROW3[@]}" up 20 09-list-top
# Each click is taken (a few frames drawn after it) before the next: the combo's list must be open
# before its entry is clicked, however slowly the machine draws.
point "${COMMAND_ROW0[@]}"; xdotool click --repeat 2 --delay 80 1; sleep 0.3; settle
click "${TALK_COMBO[@]}"; sleep 0.2; settle
click "${TALK_ENTRY8[@]}"; sleep 0.2; settle
shot 09-command >/dev/null
click "${COMMAND_OK[@]}"; sleep 0.3; settle
shot 10-event >/dev/null

save_database 11
shot 11-saved >/dev/null
title_is "$TITLE"

# Exactly the author's fields differ from the generated file.
changes=$(perl "$RECORDS" "$PLAY_DIR/generated.dat" "$PLAY_DATA/Veltrane.dat") || fail "the saved database does not read"
play_note "changed records: $(echo "$changes" | tr '\n' ';')"
[ "$(echo "$changes" | cut -d' ' -f1 | LC_ALL=C sort | tr '\n' ' ')" = "+s26.box$NEW_BOX +s26.talk$NEW_TALK s26.box3 s26.head " ] ||
  fail "other records changed than BOX 3, the new BOX, the new dialogue string and the counts of scene 26: $changes"
show() { perl "$RECORDS" --show "$PLAY_DATA/Veltrane.dat" "$@"; }
big5() { printf '%s' "$1" | iconv -f UTF-8 -t BIG5 | od -An -tx1 | tr -d ' \n'; }
# In BOX 3 only the centre's x (bytes 37-40) and walk point 1 (bytes 155-166).
for r in $(echo "$changes" | grep '^s26.box3 ' | cut -d' ' -f2-); do
  from=${r%-*}; to=${r#*-}
  { [ "$from" -ge 37 ] && [ "$to" -le 40 ]; } || { [ "$from" -ge 155 ] && [ "$to" -le 166 ]; } ||
    fail "BOX 3 changed at bytes $r (not its centre's x or walk point 1)"
done
echo "$changes" | grep -q '^s26.box3 .*1[56][0-9]' || fail "the walk point was not picked: $changes"
[ "$(show s26.box3 37 4)" = 000048c1 ] || fail "BOX 3's centre x is not -12.5"
# In the scene's head only its counts of dialogue strings and BOXes (bytes 113-116): one more each.
for r in $(echo "$changes" | grep '^s26.head ' | cut -d' ' -f2-); do
  from=${r%-*}; to=${r#*-}
  { [ "$from" -ge 113 ] && [ "$to" -le 116 ]; } || fail "the scene's head changed at bytes $r (not its counts)"
done
[ "$(show s26.head 113 4)" = "$(printf '%02x00%02x00' $((NEW_TALK + 1)) $((NEW_BOX + 1)))" ] ||
  fail "the scene does not count the new dialogue string and BOX"
# The new BOX: a story BOX (type 4) named "sign" at x 10, z -40; the new string: the pasted title and line.
[ "$(show s26.box$NEW_BOX 0 5)" = 7369676e00 ] || fail "the new BOX is not named sign"
[ "$(show s26.box$NEW_BOX 32 1)" = 04 ] || fail "the new BOX is not a story BOX"
[ "$(show s26.box$NEW_BOX 142 1)" = 01 ] || fail "the new BOX has not the one command made in the command editor"
[ "$(show s26.box$NEW_BOX 37 4)$(show s26.box$NEW_BOX 45 4)" = 00002041000020c2 ] ||
  fail "the new BOX does not stand at x 10, z -40"
want=$(big5 "$LINE")
[ "$(show s26.talk$NEW_TALK 32 $(( ${#want} / 2 + 1 )))" = "${want}00" ] ||
  fail "the new dialogue string does not hold the pasted line"
want=$(big5 "告示")
[ "$(show s26.talk$NEW_TALK 0 $(( ${#want} / 2 + 1 )))" = "${want}00" ] ||
  fail "the new dialogue string does not have the pasted title"
mkdir -p "$(dirname "$AUTHORED_DAT")"
cp "$PLAY_DATA/Veltrane.dat" "$AUTHORED_DAT.part" && mv "$AUTHORED_DAT.part" "$AUTHORED_DAT" ||
  fail "the saved database could not be kept for the game's scenario"
play_stop 5
