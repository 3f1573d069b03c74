#!/usr/bin/env bash
# An author at the editor: VTRPG --editor on a copy of the sample game, 1600 x 1000 screen. Two
# scenes are chosen in the scene list; the event layer is opened and BOXes are chosen; "-12.5" is
# typed into a BOX's centre; a Chinese line from the system clipboard is pasted into a dialogue
# string; a walk point is picked in the 3-D view through the walk point dialog; the database is
# saved. The saved file differs from the generated one in exactly those fields. The editor is
# started again on it: looking changes nothing, and unsaved work is asked about before it goes.
source "$(dirname "$0")/lib.sh" "$@"

# The editor window's layout (its own pixels): the scene and BOX lists' first row, the row height,
# the tabs and buttons an author uses.
ROW=20
SCENE_ROW0_Y=72       # first shown row of the scene list
BOX_ROW0_Y=90         # first shown row of the BOX list
TALK_ROW0_Y=89        # first shown row of the dialogue list
LIST_X=150
TAB_SCENES_X=41; TAB_ATTRIB_X=151; TABS_Y=30
LAYER_EVENTS_X=473; LAYER_Y=51
TALKS_TAB_X=222; TALKS_TAB_Y=51
CENTRE_X=(104 336)    # the BOX page's centre x field
NAME_FIELD=(170 270)  # the BOX page's name field
POINTS_BUTTON=(222 446)
TALK_TEXT=(634 116); TALK_APPLY=(485 235)
MENU_FILE=(20 9); MENU_SAVE=(16 61); MENU_QUIT=(16 173)
SAVE_OK=(469 575)                     # the save dialog's OK
ASK_DISCARD=(640 425); ASK_CANCEL=(733 425)  # 不存檔 and 取消 of the unsaved-work question
# The walk point dialog stands centred in the window: its point combo, the second entry of its
# list, its OK; and a point on the ground of the 3-D view.
COMBO=(561 380); SECOND=(545 418); DIALOG_OK=(640 418); GROUND=(900 650)
LINE="村口告示：小心野獸出沒！"

command -v xclip >/dev/null || fail "xclip is missing (scripts/setup.sh installs it)"
command -v perl >/dev/null || fail "perl is missing"
RECORDS="$(dirname "$0")/db_records.pl"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/generated.dat"

play_xserver 1600x1000
play_settings 0

at_scene() { state; [ "$S_scene" = "$1" ]; }
# The list under the pointer scrolled to its top, then down by n notches (three rows each).
scroll_list() { local i; for i in $(seq 12); do wheel "$1" "$2" up; sleep 0.05; done; for i in $(seq "$3"); do wheel "$1" "$2" down; sleep 0.05; done; sleep 0.3; }
save_database() {
  click "${MENU_FILE[@]}"; sleep 0.4
  click "${MENU_SAVE[@]}"; sleep 0.8
  shot "$1-save-dialog" >/dev/null
  click "${SAVE_OK[@]}"; sleep 1.5
}
start_editor() {
  play_start --editor
  wait_window '^VTRPG$'
  wait_log '-- 初始化 ok --'
  # Ready to edit: in the sample's first scene, not on the title menu.
  wait_for 30 at_scene 26 || fail "the editor did not open in scene 26 ($STATE)"
  [ "$S_screen" != 1 ] || fail "the editor opened on the title menu"
  sleep 1
}

# ---- the first session -------------------------------------------------------------------------
start_editor
shot 01-opened >/dev/null
[ "$(colours 01-opened 960x600+320+70)" -gt 100 ] || fail "the editor opened without the scene drawn (01-opened.png)"

# Two scenes chosen in the scene list: each choice switches (the rows of 24 to 31 are shown).
scroll_list "$LIST_X" "$SCENE_ROW0_Y" 8
for scene in 27 26; do
  click "$LIST_X" $((SCENE_ROW0_Y + (scene - 24) * ROW))
  wait_for 20 at_scene "$scene" || fail "choosing scene $scene switched nothing ($STATE)"
  sleep 1
done
shot 02-scene-26-again >/dev/null
play_note "two scene choices, two switches"

# The event layer; BOXes chosen one after another.
click "$LAYER_EVENTS_X" "$LAYER_Y"; sleep 1
for row in 1 2 5 6 3; do click "$LIST_X" $((BOX_ROW0_Y + row * ROW)); sleep 0.4; done
shot 03-event-layer >/dev/null

# "-12.5" into the centre's x of BOX 3 (the villager).
click "${CENTRE_X[@]}"; sleep 0.2
key ctrl+a
type_text "-12.5"; sleep 0.5
shot 04-typed >/dev/null

# A walk point picked in the view: the walk point dialog, its second point, a click on the ground.
click "${POINTS_BUTTON[@]}"; sleep 0.8
shot 05-walk-dialog >/dev/null
click "${COMBO[@]}"; sleep 0.5
click "${SECOND[@]}"; sleep 0.5
click "${GROUND[@]}"; sleep 0.8
shot 06-picked >/dev/null
click "${DIALOG_OK[@]}"; sleep 0.5

# A Chinese line from the system clipboard pasted into dialogue string 1 of the scene.
printf '%s' "$LINE" | xclip -selection clipboard -i
click "$TAB_ATTRIB_X" "$TABS_Y"; sleep 1
click "$TALKS_TAB_X" "$TALKS_TAB_Y"; sleep 1
click "$LIST_X" $((TALK_ROW0_Y + 1 * ROW)); sleep 0.5
click "${TALK_TEXT[@]}"; sleep 0.2
key ctrl+a
key ctrl+v; sleep 0.4
click "${TALK_APPLY[@]}"; sleep 0.5
shot 07-pasted >/dev/null
click "$TAB_SCENES_X" "$TABS_Y"; sleep 1

save_database 08
shot 08-saved >/dev/null

# Exactly the author's fields differ from the generated file.
changes=$(perl "$RECORDS" "$PLAY_DIR/generated.dat" "$PLAY_DATA/Veltrane.dat") || fail "the saved database does not read"
play_note "changed records: $(echo "$changes" | tr '\n' ';')"
[ "$(echo "$changes" | cut -d' ' -f1 | sort | tr '\n' ' ')" = "s26.box3 s26.talk1 " ] ||
  fail "other records changed than BOX 3 and dialogue string 1 of scene 26: $changes"
# In BOX 3 only the centre's x (bytes 37-40) and walk point 1 (bytes 155-166).
for r in $(echo "$changes" | grep '^s26.box3 ' | cut -d' ' -f2-); do
  from=${r%-*}; to=${r#*-}
  { [ "$from" -ge 37 ] && [ "$to" -le 40 ]; } || { [ "$from" -ge 155 ] && [ "$to" -le 166 ]; } ||
    fail "BOX 3 changed at bytes $r (not its centre's x or walk point 1)"
done
echo "$changes" | grep -q '^s26.box3 .*1[56][0-9]' || fail "the walk point was not picked: $changes"
# In dialogue string 1 only its text (bytes 32-151), which is the pasted line in BIG5.
for r in $(echo "$changes" | grep '^s26.talk1 ' | cut -d' ' -f2-); do
  from=${r%-*}; to=${r#*-}
  { [ "$from" -ge 32 ] && [ "$to" -le 151 ]; } || fail "dialogue string 1 changed at bytes $r (not its text)"
done
[ "$(perl "$RECORDS" --show "$PLAY_DATA/Veltrane.dat" s26.box3 37 4)" = 000048c1 ] ||
  fail "BOX 3's centre x is not -12.5"
want=$(printf '%s' "$LINE" | iconv -f UTF-8 -t BIG5 | od -An -tx1 | tr -d ' \n')
[ "$(perl "$RECORDS" --show "$PLAY_DATA/Veltrane.dat" s26.talk1 32 $(( ${#want} / 2 + 1 )))" = "${want}00" ] ||
  fail "dialogue string 1 does not hold the pasted line"
play_stop 5

# ---- the second session: the saved file is read back; looking changes nothing ---------------------
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/first-save.dat"
start_editor
play_note "started again on the saved database"
click "$LAYER_EVENTS_X" "$LAYER_Y"; sleep 1
for row in 3 6 1; do click "$LIST_X" $((BOX_ROW0_Y + row * ROW)); sleep 0.4; done
save_database 09
cmp -s "$PLAY_DIR/first-save.dat" "$PLAY_DATA/Veltrane.dat" || fail "saving after only looking changed the file"
play_note "looking and saving again: the same file"

# Unsaved work is asked about: "離開" with an edit, answered 取消 (stays) and then 不存檔.
click "${NAME_FIELD[@]}"; sleep 0.2
type_text "x"; sleep 0.3
click "${MENU_FILE[@]}"; sleep 0.4
click "${MENU_QUIT[@]}"; sleep 0.8
shot 10-asked >/dev/null
click "${ASK_CANCEL[@]}"; sleep 1
kill -0 "$PLAY_PID" 2>/dev/null || fail "cancelling the question ended the editor"
play_note "asked about the unsaved edit; cancelled: the editor stays"
click "${MENU_FILE[@]}"; sleep 0.4
click "${MENU_QUIT[@]}"; sleep 0.8
click "${ASK_DISCARD[@]}"
editor=$PLAY_PID
for i in $(seq 50); do kill -0 "$editor" 2>/dev/null || break; sleep 0.2; done
kill -0 "$editor" 2>/dev/null && fail "leaving without saving did not end the editor"
wait "$editor"; status=$?
PLAY_PID=
[ "$status" -eq 0 ] || fail "the editor ended with status $status"
cmp -s "$PLAY_DIR/first-save.dat" "$PLAY_DATA/Veltrane.dat" || fail "work left unsaved was written"
play_note "the author's edits, and only they, are in the saved database"
