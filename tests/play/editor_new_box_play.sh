#!/usr/bin/env bash
# An author at the editor: VTRPG --editor on a copy of the sample game, 1600 x 1000 screen. A BOX
# made in an empty row and saved at once, no other row chosen, is in the file; unsaved work is asked
# about before it goes (取消 stays, 不存檔 ends the editor and writes nothing).
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/editor_lib.sh"

play_xserver 1600x1000
play_settings 0
start_editor

# ---- a BOX made in an empty row and saved at once ------------------------------------------------
# Scene 26's first empty row (18, where the sample's BOXes end) becomes a camera BOX with a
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
play_ends 10 || fail "leaving without saving did not end the editor"
wait "$PLAY_PID"; status=$?
PLAY_PID=
[ "$status" -eq 0 ] || fail "the editor ended with status $status"
cmp -s "$PLAY_DIR/second-save.dat" "$PLAY_DATA/Veltrane.dat" || fail "work left unsaved was written"
play_note "the author's edits, and only they, are in the saved database"
