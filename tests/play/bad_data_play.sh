#!/usr/bin/env bash
# Failed writes and a damaged database, as a user meets them. The game in a 640 x 480 window: a
# save into the first slot; then the program's files may grow no more than 100,000 bytes (the
# process's file size limit, set from outside with prlimit: a write that fails for real, as on a
# full disk, whoever runs the test, root included), and the slot is saved over (its question
# answered yes): the message says the save was not written and why, it is readable (Chinese text
# drawn) and goes with a click; the old save is whole, byte for byte. A save into an empty slot
# fails the same way; that message goes with Enter and the slot stays empty. Then the editor on a
# database one byte short: it says so before it opens, and a save onto that file asks first;
# answered no (and the dialog cancelled), the file is as it was.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

command -v prlimit >/dev/null || fail "prlimit is missing (util-linux)"

# No window manager runs here: the message window draws its own caption bar (30 rows) at its top.
MSG_CAPTION=30
# message_shown NAME: the message window is up; its picture is NAME.png; its text is drawn (the
# white band above its buttons, right of its sign, is inked: a face without Chinese would leave
# it blank).
message_ink() {
  shot "$1" >/dev/null
  INK=$(convert "$PLAY_SHOTS/$1.png" -crop "$((MSG_W - 80))x$((MSG_H - 80 - MSG_CAPTION))+$((MSG_X + 60))+$((MSG_Y + 14 + MSG_CAPTION))" +repage \
    -colorspace gray -threshold 50% -format "%[fx:int(1000 * (1 - mean))]" info:)
  # Glyphs on the white band: some pixels inked, most not.
  [ "$INK" -gt 20 ] && [ "$INK" -lt 500 ]
}
message_shown() {
  wait_for 30 find_message || fail "no message window came ($1)"
  wait_for 30 message_ink "$1" || fail "the message shows no text ($INK of 1000 pixels inked; $1.png)"
  play_note "message window $MSG_W x $MSG_H at $MSG_X,$MSG_Y; $INK of 1000 pixels of its text band inked"
}

# ---- the game: a save that fails --------------------------------------------------------------
story_start
save_to_slot_one
cp "$PLAY_DATA/Save/VT0.sav" "$PLAY_DIR/old.sav"
prlimit --pid "$PLAY_PID" --fsize=100000: || fail "prlimit could not limit the program's files"
play_note "the program's files may now grow to 100000 bytes (a save is 124996)"

# The save screen again; the first slot, used: the question, answered yes.
press_to 528 92 5
press_to 394 26 9
press_to 51 163 13
# The question comes over the slot before its 是 is clicked.
shot before-question >/dev/null
hold_click 300 147 0.25
wait_differs before-question overwrite-question 200x100+$((WIN_X + 236))+$((WIN_Y + 150)) 60
jump_click 336 195
message_shown save-failed
log_has '存檔失敗' || fail "the message is not in the debug log"
log_has 'Save file not written.*File too large' || fail "the failed write is not in the debug log"
cmp -s "$PLAY_DIR/old.sav" "$PLAY_DATA/Save/VT0.sav" || fail "the old save changed"
message_click
wait_for 30 no_message || fail "a click on 確定 did not close the message"
window_geometry
state
[ "$S_screen" = 13 ] || fail "the save screen did not stay: $STATE"
cmp -s "$PLAY_DIR/old.sav" "$PLAY_DATA/Save/VT0.sav" || fail "the old save changed"
# The slot still shows its old save with its picture.
slot_kept() { shot save-screen-kept >/dev/null; [ "$(colours save-screen-kept 100x75+$((WIN_X + 22))+$((WIN_Y + 97)))" -gt 100 ]; }
wait_for 30 slot_kept || fail "the slot lost its picture"
play_note "the save over slot 1 failed and said so; the old save is whole"

# The second slot, empty: written at once, so it fails at once; Enter answers.
hold_click 300 242 0.25
message_shown save-failed-empty
key Return
wait_for 30 no_message || fail "Enter did not close the message"
[ ! -e "$PLAY_DATA/Save/VT1.sav" ] || fail "a save file was left in the empty slot"
hold_on 0.5
shot save-screen-after >/dev/null
[ "$S_screen" = 13 ] || fail "the save screen did not stay: $STATE"
play_note "the save into the empty slot failed and said so; the slot stays empty"
play_stop 5

# ---- the editor on a damaged database -----------------------------------------------------------
truncate -s -1 "$PLAY_DATA/Veltrane.dat"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/damaged.dat"
play_start --editor
message_shown editor-damaged
key Return
wait_for 30 no_message || fail "Enter did not close the editor's message"
wait_window '^VTRPG$'
wait_log '-- 初始化 ok --'
sleep 1
shot editor-opened >/dev/null
# 檔案 → 存檔: the dialog opens in the data folder with no name (no file was read); the author
# picks Veltrane.dat and says OK.
click 20 9; sleep 0.4
click 16 61
wait_differs editor-opened editor-save-dialog 600x400+340+200 60
sleep 0.5
shot editor-save-dialog >/dev/null
click 476 325; sleep 0.4     # the row Veltrane.dat
click 469 575                # OK
# The question, before anything is written: the file is named; answered No (its right button).
question_up() { shot editor-replace-question >/dev/null; [ "$(differing editor-save-dialog editor-replace-question 180x90+550+355)" -gt 500 ]; }
wait_for 60 question_up || fail "no question came before the save (editor-replace-question.png)"
cmp -s "$PLAY_DIR/damaged.dat" "$PLAY_DATA/Veltrane.dat" || fail "the damaged database was written before the question"
click 681 428
# The dialog comes back at the file; cancelled, nothing is saved.
wait_differs editor-replace-question editor-save-dialog-again 180x90+550+355 60
click 553 575; sleep 1
shot editor-after >/dev/null
cmp -s "$PLAY_DIR/damaged.dat" "$PLAY_DATA/Veltrane.dat" || fail "the damaged database was written over"
log_has '\[ 訊息 \] 資料庫 .*Veltrane.dat 已損壞' || fail "the editor's message is not in the debug log"
play_note "the editor said the database is damaged, asked before replacing it, and left it as it was"
play_stop 5
cmp -s "$PLAY_DIR/damaged.dat" "$PLAY_DATA/Veltrane.dat" || fail "the damaged database changed when the editor ended"
