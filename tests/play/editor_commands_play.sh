#!/usr/bin/env bash
# The command editor as an author meets it: VTRPG --editor on a copy of the sample game, 1600 x 1000
# screen, under a window manager (PLAY_FPS=5 plays it as a slow machine). Command 7 of BOX 1 in
# scene 26 is a main-event command (main event 1, 觸發中, 未完成). Reopened by a double click, over
# the BOX list: its 狀態 and 子狀態 lists open on the stored rows, and Enter takes them again without
# writing; "1<line break>2" pasted into its 主事件 field is refused whole (the command keeps main
# event 1); 子狀態 then takes 己完成, and Enter (no list open) closes the editor as 確定 does. The
# next command (8, a story hint) is made a main-event command and left with Esc, which cancels: its
# row shows the story hint again. After a save only BOX 1 changed in the file: command 7 changed in
# its sub-state alone, command 8 is the story hint it was.
source "$(dirname "$0")/lib.sh" "$@"

# The editor window's layout (its own pixels).
LAYER_EVENTS=(473 51)
LIST_X=150; BOX_ROW0_Y=90; ROW=20
PAGE_SCROLLBAR=(290 300)      # the BOX page's scroll bar
COMMAND_ROW7=(160 457)        # command 7 once the page is scrolled to its command list
COMMAND_ROW8=(160 477)
ROW8_AREA=(130 16 110 469)    # command 8's text: width, height, left, top
# The command editor: the left ends of the 設定主事件狀態 group's controls (主事件, 狀態, 子狀態), over
# the BOX list's rows 2 to 4.
MAIN_EVENT=(280 141); MAIN_STATE=(280 161); MAIN_SUB=(280 181)
MENU_FILE=(20 9); MENU_SAVE=(16 61); SAVE_OK=(469 575)
TITLE="VTRPG - Veltrane.dat"
BOX=1

command -v xclip >/dev/null || fail "xclip is missing (scripts/setup.sh installs it)"
RECORDS="$(dirname "$0")/db_records.pl"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/generated.dat"

play_xserver 1600x1000
play_wm
play_settings 0

title_shows() { [ "$(xdotool getwindowname "$PLAY_WID")" = "$1" ]; }
title_is() { wait_for 30 title_shows "$1" || fail "the window's title is '$(xdotool getwindowname "$PLAY_WID")', not '$1'"; }
at_scene() { state; [ "$S_scene" = "$1" ]; }
wregion() { window_geometry; echo "$1x$2+$((WIN_X + $3))+$((WIN_Y + $4))"; }
LEFT_PANELS() { wregion 300 720 0 60; }
list_opened() {
  local before=$1 name=$2
  shot "$name" >/dev/null
  [ "$(differing "$before" "$name" "$(wregion 200 60 $(($3 - 40)) $(($4 + 12)))")" -gt 300 ]
}
editor_open() { state; [ "$S_mode" = 2 ]; }
editor_closed() { state; [ "$S_mode" != 2 ]; }
db_file() { stat -c %i "$PLAY_DATA/Veltrane.dat" 2>/dev/null; }
big5() { printf '%s' "$1" | iconv -f UTF-8 -t BIG5 | od -An -tx1 | tr -d ' \n'; }
# The commands of a BOX of scene 26 as stored: "K CODE BLOCK TEXT" (hex), one a line.
commands_of() {
  perl -e '
    my @block = (0, 0, 6, 4, 2, 8, 44, 4, 4, 2, 4, 12, 4, 4, 1, 1, 2, 1, 2, 76, 1, 40,
                 94, 6, 4, 2, 6, 2, 4, 36, 1, 6, 6, 33, 0, 0, 4, 4, 2, 0, 0, 0, 0, 2);
    my $d = pack("H*", $ARGV[0]);
    my $type = ord(substr($d, 32, 1)); my $points = ord(substr($d, 98, 1)); my $n = ord(substr($d, 142, 1));
    my $p = 143 + 12 * ($type == 7 ? 2 * $points : $points);
    for my $k (0 .. $n - 1) {
      my $t = substr($d, $p, 32); $t =~ s/\0.*//s;
      my $code = ord(substr($d, $p + 34, 1)); my $b = $code < @block ? $block[$code] : 0;
      printf "%d %d %s %s\n", $k, $code, unpack("H*", substr($d, $p + 35, $b)) || "-", unpack("H*", $t) || "-";
      $p += 35 + $b;
    }' "$(perl "$RECORDS" --show "$1" "s26.box$BOX" 0 100000)"
}
command_line() { commands_of "$1" | sed -n "$(($2 + 1))p"; }
# open_list NAME X Y: a click on a closed drop-down list, awaited until it shows open.
open_list() {
  shot "$1-before" >/dev/null
  click "$2" "$3"; settle
  wait_for 30 list_opened "$1-before" "$1" "$2" "$3" || fail "the $1 list did not open (see shots/$1.png)"
}

[ "$(command_line "$PLAY_DATA/Veltrane.dat" 7 | cut -d' ' -f2-3)" = "2 010001000000" ] ||
  fail "command 7 of BOX $BOX is not main event 1, 觸發中, 未完成: $(command_line "$PLAY_DATA/Veltrane.dat" 7)"
[ "$(command_line "$PLAY_DATA/Veltrane.dat" 8 | cut -d' ' -f2)" = 36 ] || fail "command 8 of BOX $BOX is no story hint"

play_start --editor
wait_window '^VTRPG'
wait_log '-- 初始化 ok --' 180
wait_for 10 frame_of "$PLAY_WID" || fail "the editor's window has no frame from the window manager"
title_is "$TITLE"
wait_for 30 at_scene 26 || fail "the editor did not open in scene 26 ($STATE)"
sleep 1

# ---- command 7 reopened: it shows what it holds -------------------------------------------------
click "${LAYER_EVENTS[@]}"; settle
click "$LIST_X" $((BOX_ROW0_Y + BOX * ROW)); settle
wheel_at() { point "$1" "$2"; xdotool click --repeat "$4" --delay 80 "$([ "$3" = up ] && echo 4 || echo 5)"; wait_still "$5" "$(LEFT_PANELS)"; }
wheel_at "${PAGE_SCROLLBAR[@]}" down 30 01-page-end
wheel_at "${PAGE_SCROLLBAR[@]}" up 1 01-page-up
wheel_at 160 377 up 20 01-list-top
shot 01-rows >/dev/null
point "${COMMAND_ROW7[@]}"; xdotool click --repeat 2 --delay 80 1; settle
wait_for 30 editor_open || fail "the double click on command 7 opened no command editor ($STATE)"
shot 02-reopened >/dev/null
# Each list opens on the stored row: Enter takes it again, and nothing is written.
open_list 03-state "${MAIN_STATE[@]}"
key Return; settle
open_list 04-sub "${MAIN_SUB[@]}"
key Return; settle
editor_open || fail "Enter in an open list closed the command editor"
# A paste with a line break into 主事件 is refused whole.
paste_refused "${MAIN_EVENT[@]}" $'1\n2'
shot 05-pasted >/dev/null
title_is "$TITLE"
play_note "command 7 reopened; its lists took their shown rows again and the pasted \"1\\n2\" was refused: nothing unsaved"
# 子狀態 takes 己完成; then Enter, with no list open, is 確定.
open_list 06-sub "${MAIN_SUB[@]}"
key Down Return; settle
title_is "$TITLE *"
shot 07-changed >/dev/null
key Return; settle
wait_for 30 editor_closed || fail "Enter did not close the command editor ($STATE)"
play_note "子狀態 took 己完成; Enter closed the command editor"

# ---- command 8 made a main-event command and left with Esc: it is the story hint again ----------
window_geometry
ROW8="${ROW8_AREA[0]}x${ROW8_AREA[1]}+$((WIN_X + ROW8_AREA[2]))+$((WIN_Y + ROW8_AREA[3]))"
# Opened and left at once, it shows command 8 chosen as it is.
point "${COMMAND_ROW8[@]}"; xdotool click --repeat 2 --delay 80 1; settle
wait_for 30 editor_open || fail "the double click on command 8 opened no command editor ($STATE)"
key Escape; settle
wait_for 30 editor_closed || fail "Esc did not close the command editor ($STATE)"
point "${MAIN_STATE[@]}"; settle
shot 08-row8-before >/dev/null
point "${COMMAND_ROW8[@]}"; xdotool click --repeat 2 --delay 80 1; settle
wait_for 30 editor_open || fail "the double click on command 8 opened no command editor ($STATE)"
open_list 09-state "${MAIN_STATE[@]}"
key Home Down Down Return; settle
key Escape; settle
wait_for 30 editor_closed || fail "Esc did not close the command editor ($STATE)"
point "${MAIN_STATE[@]}"; settle
shot 10-row8-listed >/dev/null
[ "$(differing 08-row8-before 10-row8-listed "$ROW8")" -le 30 ] ||
  fail "command 8's row does not show the story hint again after Esc (see shots/10-row8-listed.png)"
play_note "command 8 made a main-event command and left with Esc: its row shows the story hint again"

# ---- saved: only BOX 1 changed, command 7 in its sub-state alone -------------------------------
before=$(db_file)
shot 11-before-menu >/dev/null
click "${MENU_FILE[@]}"
wait_differs 11-before-menu 11-menu "$(wregion 180 180 0 18)" 60
click "${MENU_SAVE[@]}"
wait_differs 11-menu 11-save-dialog "$(wregion 600 400 340 200)" 60
sleep 0.3
click "${SAVE_OK[@]}"
wait_for 60 eval '[ "$(db_file)" != "'"$before"'" ]' || fail "the database was not saved"
title_is "$TITLE"
changes=$(perl "$RECORDS" "$PLAY_DIR/generated.dat" "$PLAY_DATA/Veltrane.dat") || fail "the saved database does not read"
play_note "changed records: $(echo "$changes" | tr '\n' ';')"
[ "$(echo "$changes" | cut -d' ' -f1 | tr '\n' ' ')" = "s26.box$BOX " ] || fail "other records changed than BOX $BOX: $changes"
diff <(commands_of "$PLAY_DIR/generated.dat" | sed -n 1,7p) <(commands_of "$PLAY_DATA/Veltrane.dat" | sed -n 1,7p) >/dev/null ||
  fail "commands 0 to 6 of BOX $BOX changed"
[ "$(command_line "$PLAY_DATA/Veltrane.dat" 7)" = "7 2 010001000100 $(big5 "3.主事件(1)觸發中-己完成")" ] ||
  fail "command 7 is not main event 1, 觸發中, 己完成 and nothing else: $(command_line "$PLAY_DATA/Veltrane.dat" 7)"
[ "$(command_line "$PLAY_DATA/Veltrane.dat" 8)" = "$(command_line "$PLAY_DIR/generated.dat" 8)" ] ||
  fail "command 8 is not the story hint it was: $(command_line "$PLAY_DATA/Veltrane.dat" 8)"
[ -z "$(command_line "$PLAY_DATA/Veltrane.dat" 9)" ] || fail "BOX $BOX has a command 9"
play_note "only BOX $BOX changed: command 7 took 己完成 alone, command 8 is the story hint it was"
play_stop 10
