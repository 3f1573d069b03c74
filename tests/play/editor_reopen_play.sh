#!/usr/bin/env bash
# The editor started again on a database it has saved: VTRPG --editor on a copy of the sample game,
# 1600 x 1000 screen. A number pasted that its field does not hold is not stored; looking changes
# nothing (the file saved after only looking is the file read); the walk point dialog's caption
# closes it; after 讀檔 the open item page shows the data read (what is typed lands in the record
# shown) (editor_new_box_play makes a BOX and saves it at once, and is asked about unsaved work).
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/editor_lib.sh"

play_xserver 1600x1000
play_settings 0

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
  paste_refused "${EVENT_NUMBER[@]}" "12.5"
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


# ---- the editor on a database it saved: looking changes nothing ---------------------------------
# The database is first saved by the editor as it was read (12.5 pasted and not stored leaves it as
# it was); saved again after only looking, it is the same file.
start_editor
pasted_number_not_stored
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/first-save.dat"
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

play_stop 5
