#!/usr/bin/env bash
# An author at the editor: VTRPG --editor on a copy of the sample game, 1600 x 1000 screen. Two
# scenes are chosen in the scene list; the event layer is opened and BOXes are chosen; "-12.5" is
# typed into a BOX's centre; a Chinese line from the system clipboard is pasted into a dialogue
# string; a walk point is picked in the 3-D view through the walk point dialog; a new BOX is made
# in the first empty row, placed, and given an event that shows the pasted line; the database is
# saved. The saved file differs from the generated one in exactly those fields. The window's title
# names the open database and marks unsaved work. The walk point dialog shows the point chosen and
# picked, and Esc closes it. The editor is started again on it: looking changes nothing, the point
# dialog's caption closes it, after 讀檔 the open item page shows the data read (what is typed lands
# in the record shown), a number pasted that its field does not hold is not stored, and unsaved work
# is asked about before it goes.
# Last the game itself is played on the saved file: a new game's hero walks into the new BOX and
# its line is shown.
source "$(dirname "$0")/lib.sh" "$@"

# The editor window's layout (its own pixels): the scene and BOX lists' first row, the row height,
# the tabs and buttons an author uses.
ROW=20
SCENE_ROW0_Y=72       # first shown row of the scene list
BOX_ROW0_Y=90         # first shown row of the BOX list
TALK_ROW0_Y=89        # first shown row of the dialogue list (and of the item list)
LIST_X=150
TAB_SCENES_X=41; TAB_ATTRIB_X=151; TABS_Y=30
LAYER_EVENTS_X=473; LAYER_Y=51
TALKS_TAB_X=222; TALKS_TAB_Y=51; ITEMS_TAB_X=103
HP_FIELD=(610 235)    # the item page's HP恢復 value
CENTRE_X=(104 336)    # the BOX page's centre x field
CENTRE_Z=(240 336); SIZE=(120 358)
NAME_FIELD=(170 270)  # the BOX page's name field
TYPE_COMBO=(263 292); TYPE_STORY=(140 381)   # the type combo and its entry 劇情物件
POINTS_BUTTON=(222 468)
TALK_TITLE=(535 91); TALK_TEXT=(634 116); TALK_APPLY=(485 235)
# The BOX page's scroll bar; scrolled to its end and two notches back it shows the command list
# whole: its first row and one further down.
PAGE_SCROLLBAR=(290 300); COMMAND_ROW0=(160 317); COMMAND_ROW3=(160 377)
LEFT_PANELS=300x720+0+60   # the lists and pages on the left
# The command editor: the dialogue combo of 單句對話, its entry 8, OK.
TALK_COMBO=(330 289); TALK_ENTRY8=(260 446); COMMAND_OK=(931 760)
MENU_FILE=(20 9); MENU_LOAD=(16 45); MENU_SAVE=(16 61); MENU_QUIT=(16 173)
SAVE_OK=(469 575)                     # the save (and open) dialog's 確定
ASK_DISCARD=(640 425); ASK_CANCEL=(733 425)  # 不存檔 and 取消 of the unsaved-work question
# The walk point dialog stands centred in the window: its point combo, the second entry of its
# list, its caption's close button, its place and its coordinate fields on the screen; and a point
# on the ground of the 3-D view.
COMBO=(561 391); SECOND=(545 429); DIALOG_CLOSE=(805 351); GROUND=(900 650)
DIALOG_AREA=355x120+462+340; FIELDS_AREA=190x22+605+381
TITLE="VTRPG - Veltrane.dat"
ITEM1_HP=271980   # item 1's HP恢復 in the database's tables (i32)
LINE="村口告示：小心野獸出沒！"
NEW_BOX=17; NEW_TALK=12   # the first empty BOX row and dialogue row of scene 26

command -v xclip >/dev/null || fail "xclip is missing (scripts/setup.sh installs it)"
command -v perl >/dev/null || fail "perl is missing"
RECORDS="$(dirname "$0")/db_records.pl"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/generated.dat"

play_xserver 1600x1000
play_settings 0

at_scene() { state; [ "$S_scene" = "$1" ]; }
title_shows() { [ "$(xdotool getwindowname "$PLAY_WID")" = "$1" ]; }
# The title is awaited: the program shows it once it has taken the keys and clicks sent before.
title_is() { wait_for 30 title_shows "$1" || fail "the window's title is '$(xdotool getwindowname "$PLAY_WID")', not '$1'"; }
# expect_differs BEFORE NAME REGION MIN MESSAGE: screenshots NAME until more than MIN pixels of the
# region differ from BEFORE (the program shows its answer, however late); fails with MESSAGE.
expect_differs() {
  local end=$((SECONDS + 30))
  while :; do
    shot "$2" >/dev/null
    [ "$(differing "$1" "$2" "$3")" -gt "$4" ] && return 0
    [ "$SECONDS" -le "$end" ] || fail "$5 (see shots/$2.png)"
    sleep 0.3
  done
}
# The mailbox idle: no pick armed, no key action.
mailbox_idle() { state; [ "$S_mode" = 0 ] && [ "$S_code" = 0 ]; }
# The list under the pointer scrolled to its top, then down by n notches (three rows each).
# (The list is awaited at rest at its top before the notches down: notches taken in one frame add
# up, and up and down together would leave it wherever their sum says.)
scroll_list() {
  local i
  for i in $(seq 12); do wheel "$1" "$2" up; sleep 0.05; done
  wait_still list-top "$LEFT_PANELS"
  for i in $(seq "$3"); do wheel "$1" "$2" down; sleep 0.05; done
  wait_still list-scrolled "$LEFT_PANELS"
}
# paste_into X Y TEXT: TEXT put on the clipboard and pasted into the field at X,Y. The clipboard
# serves one request and is then given up: the paste is awaited until the program has read it,
# however late it takes the keys, before the clipboard holds anything else.
paste_into() {
  printf '%s' "$3" | xclip -quiet -selection clipboard -i -loops 1 >/dev/null 2>&1 &
  local clip=$!
  sleep 0.2
  click "$1" "$2"; key ctrl+a; key ctrl+v
  wait_for 60 eval '! kill -0 '"$clip"' 2>/dev/null' || { kill "$clip" 2>/dev/null; fail "the program did not read the clipboard pasted at $1,$2"; }
  wait "$clip" || true
  sleep 0.3
}
# The database is written to a new file put in place of the old: the save is awaited until the
# file there is a new one.
db_file() { stat -c %i "$PLAY_DATA/Veltrane.dat" 2>/dev/null; }
# file_menu X Y NAME: the file menu opened and, once it is drawn, its item at X,Y clicked.
MENU_AREA=180x180+0+18
file_menu() {
  shot "$3-before-menu" >/dev/null
  click "${MENU_FILE[@]}"
  wait_differs "$3-before-menu" "$3-menu" "$MENU_AREA" 60
  click "$1" "$2"
}
save_database() {
  local before
  before=$(db_file)
  file_menu "${MENU_SAVE[@]}" "$1"
  wait_differs "$1-menu" "$1-save-dialog" 600x400+340+200 60
  sleep 0.3
  click "${SAVE_OK[@]}"
  wait_for 60 eval '[ "$(db_file)" != "'"$before"'" ]' || fail "the database was not saved ($1)"
  sleep 0.5
}
start_editor() {
  play_start --editor
  wait_window '^VTRPG'
  wait_log '-- 初始化 ok --'
  # The title names the open database.
  wait_for 20 title_shows "$TITLE" || title_is "$TITLE"
  # Ready to edit: in the sample's first scene, not on the title menu.
  wait_for 30 at_scene 26 || fail "the editor did not open in scene 26 ($STATE)"
  [ "$S_screen" != 1 ] || fail "the editor opened on the title menu"
  sleep 1
}

# ---- a number pasted that its field does not hold ------------------------------------------------
# "12.5" pasted into a whole-number field, 編號 of main event 1 (0 to 255), is not stored: the field
# shows it red until Tab puts back the number the record kept, and the file saved then holds that
# number as it was.
MAIN_EVENTS_TAB_X=229
MAIN_EVENT_ROW1_Y=72
EVENT_NUMBER=(900 188)             # 編號 on the main event page
EVENT_NUMBER_AREA=(716 22 549 177)  # the field: width, height, left, top in the window's pixels
EVENT1_NUMBER=$((47000 + 158 + 36))  # main event 1's 編號 in the database's tables (one byte)
# red_pixels NAME WxH+X+Y: how many pixels of the region are drawn in the red of a text not taken.
red_pixels() {
  convert "$PLAY_SHOTS/$1.png" -crop "$2" +repage -fuzz 15% -fill black +opaque 'rgb(215,0,0)' \
    -fill white -opaque 'rgb(215,0,0)' -format '%[fx:int(mean*w*h+0.5)]' info:
}
field_red_over() { shot "$1" >/dev/null; [ "$(red_pixels "$1" "$2")" -gt "$3" ]; }
pasted_number_not_stored() {
  local kept area
  kept=$(perl "$RECORDS" --show "$PLAY_DATA/Veltrane.dat" tables "$EVENT1_NUMBER" 1) || fail "the database does not read"
  click "$MAIN_EVENTS_TAB_X" "$TABS_Y"; sleep 1
  click "$LIST_X" "$MAIN_EVENT_ROW1_Y"; sleep 0.5
  paste_into "${EVENT_NUMBER[@]}" "12.5"
  window_geometry
  area="${EVENT_NUMBER_AREA[0]}x${EVENT_NUMBER_AREA[1]}+$((WIN_X + EVENT_NUMBER_AREA[2]))+$((WIN_Y + EVENT_NUMBER_AREA[3]))"
  wait_for 30 field_red_over number-pasted "$area" 500 || fail "the pasted 12.5 is not shown as not taken (see shots/number-pasted.png)"
  title_is "$TITLE"
  key Tab
  wait_for 30 eval '! field_red_over number-left "'"$area"'" 50' || fail "Tab left the text not taken in the field (see shots/number-left.png)"
  save_database number-saved
  [ "$(perl "$RECORDS" --show "$PLAY_DATA/Veltrane.dat" tables "$EVENT1_NUMBER" 1)" = "$kept" ] ||
    fail "the pasted 12.5 changed main event 1's 編號 (it was $kept)"
  play_note "12.5 pasted into a whole number: shown red, not stored, the number kept"
  click "$TAB_SCENES_X" "$TABS_Y"; sleep 1
}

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
# and two notches back, then the command list to its top; each waits until the panels are at rest.
wheel_at() { point "$1" "$2"; xdotool click --repeat "$4" --delay 80 "$([ "$3" = up ] && echo 4 || echo 5)"; wait_still "$5" "$LEFT_PANELS"; }
wheel_at "${PAGE_SCROLLBAR[@]}" down 30 09-page-end
wheel_at "${PAGE_SCROLLBAR[@]}" up 2 09-page-up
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
play_stop 5

# ---- the second session: the saved file is read back; looking changes nothing ---------------------
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/first-save.dat"
start_editor
play_note "started again on the saved database"
pasted_number_not_stored
click "$LAYER_EVENTS_X" "$LAYER_Y"; sleep 1
for row in 3 6 1; do click "$LIST_X" $((BOX_ROW0_Y + row * ROW)); sleep 0.4; done
save_database 12
cmp -s "$PLAY_DIR/first-save.dat" "$PLAY_DATA/Veltrane.dat" || fail "saving after only looking changed the file"
play_note "looking and saving again: the same file"

# The walk point dialog of BOX 3 closes with its caption's close button, its pick disarmed.
click "$LIST_X" $((BOX_ROW0_Y + 3 * ROW)); sleep 0.4
click "${POINTS_BUTTON[@]}"; sleep 0.8
click "${COMBO[@]}"; sleep 0.5
click "${SECOND[@]}"; sleep 0.5
shot 13-dialog >/dev/null
click "${DIALOG_CLOSE[@]}"; sleep 0.6
expect_differs 13-dialog 13-closed "$DIALOG_AREA" 5000 "the caption's close button left the walk dialog open"
wait_for 30 mailbox_idle || fail "closing the dialog left a pick armed ($STATE)"

# 讀檔 with item 1 on the item page: the page then shows the data read and its current record (the
# reader puts the selections back at the first), so what is typed at once lands in the record shown,
# not in another one; item 1 chosen again takes HP恢復 50 -> 501, which is saved.
click "$TAB_ATTRIB_X" "$TABS_Y"; sleep 1
click "$ITEMS_TAB_X" "$TALKS_TAB_Y"; sleep 1
click "$LIST_X" $((TALK_ROW0_Y + ROW)); sleep 0.5
file_menu "${MENU_LOAD[@]}" 14
wait_differs 14-menu 14-open-dialog 600x400+340+200 60
sleep 0.3
click "${SAVE_OK[@]}"; sleep 1.5
shot 14-read >/dev/null
click "${HP_FIELD[@]}"; key End; type_text "1"; sleep 0.3
click "$LIST_X" $((TALK_ROW0_Y + ROW)); sleep 0.5
click "${HP_FIELD[@]}"; key End; type_text "1"; sleep 0.3
shot 14-typed >/dev/null
save_database 15
changes=$(perl "$RECORDS" "$PLAY_DIR/first-save.dat" "$PLAY_DATA/Veltrane.dat") || fail "the saved database does not read"
[ "$changes" = "tables $ITEM1_HP-$((ITEM1_HP + 1))" ] || fail "after 讀檔 other bytes changed than item 1's HP恢復: $changes"
[ "$(show tables "$ITEM1_HP" 4)" = f5010000 ] || fail "item 1's HP恢復 is not 501"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/second-save.dat"
play_note "after 讀檔 the typed value went into the record shown and was saved"
click "$TAB_SCENES_X" "$TABS_Y"; sleep 1

# ---- a BOX made in an empty row and saved at once ------------------------------------------------
# Scene 26's first empty row (14, after the first session's new BOX) becomes a camera BOX with a
# pasted name and a typed centre, and the database is saved at once, no other row chosen: the title
# marks the work unsaved until the save, and the file then holds the new BOX, counted in the
# scene's head, and nothing else new.
NEW_CAMERA=18
TYPE_CAMERA=(140 429)   # the type combo's entry 鏡頭物件
new_box_saved_at_once() {
  local changes
  cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/before-camera.dat"
  click "$LAYER_EVENTS_X" "$LAYER_Y"; sleep 1
  scroll_list "$LIST_X" "$BOX_ROW0_Y" 4   # rows 12 on
  click "$LIST_X" $((BOX_ROW0_Y + (NEW_CAMERA - 12) * ROW)); sleep 0.4
  click "${TYPE_COMBO[@]}"; sleep 0.4
  click "${TYPE_CAMERA[@]}"; sleep 0.4
  paste_into "${NAME_FIELD[@]}" "東門鏡頭"
  click "${CENTRE_X[@]}"; key ctrl+a; type_text "25"; key Tab; sleep 0.4
  title_is "$TITLE *"
  shot 18-camera-box >/dev/null
  save_database 18
  title_is "$TITLE"
  changes=$(perl "$RECORDS" "$PLAY_DIR/before-camera.dat" "$PLAY_DATA/Veltrane.dat") || fail "the saved database does not read"
  play_note "saved at once: $(echo "$changes" | tr '\n' ';')"
  [ "$(echo "$changes" | cut -d' ' -f1 | LC_ALL=C sort | tr '\n' ' ')" = "+s26.box$NEW_CAMERA s26.head " ] ||
    fail "a BOX made in row $NEW_CAMERA and saved at once is not in the file as the only change: $changes"
  [ "$(show s26.head 115 2)" = "$(printf '%02x00' $((NEW_CAMERA + 1)))" ] || fail "the scene does not count the new BOX"
  [ "$(show s26.box$NEW_CAMERA 32 1)" = 07 ] || fail "the BOX saved at once is not a camera BOX"
  local want
  want=$(big5 "東門鏡頭")
  [ "$(show s26.box$NEW_CAMERA 0 $(( ${#want} / 2 + 1 )))" = "${want}00" ] || fail "the BOX saved at once has not the pasted name"
  [ "$(show s26.box$NEW_CAMERA 37 4)" = 0000c841 ] || fail "the BOX saved at once does not stand at x 25"
  # What is saved now is what the rest of the session compares with.
  cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/second-save.dat"
  play_note "a BOX made in an empty row and saved at once is in the file"
}
new_box_saved_at_once

# Unsaved work is asked about: "離開" with an edit, answered 取消 (stays) and then 不存檔.
click "${NAME_FIELD[@]}"; sleep 0.2
type_text "x"; sleep 0.3
title_is "$TITLE *"
file_menu "${MENU_QUIT[@]}" 16
wait_differs 16-menu 13-asked 400x200+440+330 60
sleep 0.3
click "${ASK_CANCEL[@]}"; sleep 1
kill -0 "$PLAY_PID" 2>/dev/null || fail "cancelling the question ended the editor"
play_note "asked about the unsaved edit; cancelled: the editor stays"
wait_for 30 eval '[ "$(xdotool getwindowname "$PLAY_WID")" = "$TITLE *" ]' || fail "cancelling the question ended the editor or lost the edit"
file_menu "${MENU_QUIT[@]}" 17
wait_differs 17-menu 17-asked 400x200+440+330 60
sleep 0.3
click "${ASK_DISCARD[@]}"
editor=$PLAY_PID
for i in $(seq 50); do kill -0 "$editor" 2>/dev/null || break; sleep 0.2; done
kill -0 "$editor" 2>/dev/null && fail "leaving without saving did not end the editor"
wait "$editor"; status=$?
PLAY_PID=
[ "$status" -eq 0 ] || fail "the editor ended with status $status"
cmp -s "$PLAY_DIR/second-save.dat" "$PLAY_DATA/Veltrane.dat" || fail "work left unsaved was written"
play_note "the author's edits, and only they, are in the saved database"

# ---- the game on the saved file: a new game's hero walks into the new BOX, and its line shows ------
play_start
wait_window '^VTRPG$'
wait_log '-- 初始化 ok --'
sleep 2
# The screen is 1600 x 1000: the game's 640 x 480 picture is scaled to 1333 x 1000 and centred.
click 803 653   # 新的旅程
wait_for 30 at_scene 26 || fail "新的旅程 started no game ($STATE)"
sleep 2
for i in $(seq 15); do
  state
  [ "$S_talk" = 0 ] && [ "$S_mode" != 4 ] && break
  click 800 700; sleep 0.8
done
[ "$S_mode" != 4 ] || fail "the opening did not end with clicks: $STATE"
# A click on the ground far ahead and to the right walks the hero from (0, -100) through the new BOX
# towards (35, 0, 8).
click 980 175
event_runs() { state; [ "$S_mode" = 4 ] && [ "$S_code" = "$NEW_BOX" ] && [ "$S_talk" != 0 ]; }
wait_for 15 event_runs || fail "walking into the new BOX showed no line ($STATE)"
sleep 0.5
shot 14-played >/dev/null
play_note "in the game, the new BOX's event shows its line: $STATE"
play_stop 5
