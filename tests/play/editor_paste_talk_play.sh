#!/usr/bin/env bash
# An author pastes into a number field and inserts a dialogue string, under a window manager:
# VTRPG --editor on a copy of the sample game, 1600 x 1000 screen, openbox.
# "1<line break>2" put on the system clipboard and pasted into main event 1's 編號 goes in not at
# all: the field keeps its number, not drawn red, and nothing is marked unsaved (a number pasted
# next is taken, so the paste reached the field). 119 bytes pasted into item 1's name (31 bytes):
# the field keeps the first 31, the status bar says so, and the saved file holds them. In the forest (scene 27) a string is inserted
# in the middle of the dialogue list, at string 2, and given a line; the database is saved: every
# command of the forest names the line it named before (the meeting's talk and staged talk, the
# hunter's talk), and the file changed only in those names, the new string and the strings moved.
# Then the game is played on the saved file: walking north into the forest, the hunter's meeting
# says its own lines, never the new one.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/story_lib.sh"

# The editor window's layout (its own pixels).
TAB_SCENES_X=41; TAB_ATTRIB_X=151; TAB_EVENTS_X=229; TABS_Y=30
LIST_X=150
SCENE_ROW0_Y=72; ROW=20          # the scene list's first shown row
EVENT_ROW1_Y=72                  # main event 1's row
EVENT_NUMBER=(900 188)           # 編號 on the main event page
EVENT_NUMBER_AREA=(716 22 549 177)  # the field: width, height, left, top
TALKS_TAB=(222 51)
TALK_ROW0_Y=89                   # the dialogue list's first row
TALK_INSERT=(92 760)             # 新增 under the dialogue list
TALK_TITLE=(535 91); TALK_TEXT=(634 116); TALK_APPLY=(485 235)
MENU_FILE=(20 9); MENU_SAVE=(16 61); SAVE_OK=(469 578)
MENU_AREA=180x180+0+18
TITLE="VTRPG - Veltrane.dat"
EVENT1_NUMBER=$((47000 + 158 + 36))  # main event 1's 編號 in the database's tables (one byte)
ITEMS_TAB=(103 51); ITEM_ROW1_Y=109; ITEM_NAME=(600 91)  # the item tab, item 1's row, its 名稱
ITEM1_NAME=271875                # item 1's name in the database's tables (32 bytes)
LONG_NAME="拿去吧，恢復30點HP的草藥。ATK+5 DEF2 MP 100% 這是村長給你的東西，路上小心，不要讓怪物拿走了它。早去早回！我們在村口等。"
KEPT_NAME="拿去吧，恢復30點HP的草藥。ATK+5"   # its first 31 bytes
NEW_LINE="這條路我也走過，小心腳下。"

command -v xclip >/dev/null || fail "xclip is missing (scripts/setup.sh installs it)"
RECORDS="$(dirname "$0")/db_records.pl"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/generated.dat"

play_xserver 1600x1000
play_wm
play_settings 0

at_scene() { state; [ "$S_scene" = "$1" ]; }
title_shows() { [ "$(xdotool getwindowname "$PLAY_WID")" = "$1" ]; }
title_is() { wait_for 30 title_shows "$1" || fail "the window's title is '$(xdotool getwindowname "$PLAY_WID")', not '$1'"; }
show() { perl "$RECORDS" --show "$PLAY_DATA/Veltrane.dat" "$@"; }
big5() { printf '%s' "$1" | iconv -f UTF-8 -t BIG5 | od -An -tx1 | tr -d ' \n'; }
red_pixels() {
  convert "$PLAY_SHOTS/$1.png" -crop "$2" +repage -fuzz 15% -fill black +opaque 'rgb(215,0,0)' \
    -fill white -opaque 'rgb(215,0,0)' -format '%[fx:int(mean*w*h+0.5)]' info:
}
db_file() { stat -c %i "$PLAY_DATA/Veltrane.dat" 2>/dev/null; }
save_database() {
  local before
  before=$(db_file)
  shot "$1-before-menu" >/dev/null
  click "${MENU_FILE[@]}"
  wait_differs "$1-before-menu" "$1-menu" "$MENU_AREA" 60
  click "${MENU_SAVE[@]}"
  wait_differs "$1-menu" "$1-save-dialog" 600x400+$((WIN_X + 340))+$((WIN_Y + 200)) 60
  settle
  click "${SAVE_OK[@]}"
  wait_for 60 eval '[ "$(db_file)" != "'"$before"'" ]' || fail "the database was not saved ($1)"
}
# What the forest's commands say, whichever string they name: "box6 cmd2 @0 TITLE|LINE" each.
forest_says() { perl "$RECORDS" --talks "$1" 27 | sed 's/ talk[0-9]* / /'; }

# ---- the editor -----------------------------------------------------------------------------------
play_start --editor
wait_window '^VTRPG'
wait_log '-- 初始化 ok --' 180
wait_for 30 title_shows "$TITLE" || title_is "$TITLE"
wait_for 30 at_scene 26 || fail "the editor did not open in scene 26 ($STATE)"
frame_of "$PLAY_WID" || fail "the editor's window has no frame of the window manager"

# "1<line break>2" pasted over main event 1's 編號: not taken, not shown, nothing unsaved.
kept=$(show tables "$EVENT1_NUMBER" 1) || fail "the database does not read"
click "$TAB_EVENTS_X" "$TABS_Y"; settle
click "$LIST_X" "$EVENT_ROW1_Y"; settle
paste_refused "${EVENT_NUMBER[@]}" $'1\n2'
window_geometry
area="${EVENT_NUMBER_AREA[0]}x${EVENT_NUMBER_AREA[1]}+$((WIN_X + EVENT_NUMBER_AREA[2]))+$((WIN_Y + EVENT_NUMBER_AREA[3]))"
shot paste-line-break >/dev/null
[ "$(red_pixels paste-line-break "$area")" -lt 50 ] || fail "the paste with a line break stands in the field (see shots/paste-line-break.png)"
title_is "$TITLE"
play_note "\"1\\n2\" pasted into 編號 ($((16#$kept))): not taken, nothing unsaved"
# A number pasted next goes in: the field took the paste before.
other=$(( (16#$kept + 7) % 256 ))
paste_into "${EVENT_NUMBER[@]}" "$other"
key Tab
title_is "$TITLE *"

# 119 bytes pasted into item 1's name: its first 31 kept, and the status bar says so.
click "$TAB_ATTRIB_X" "$TABS_Y"; settle
click "${ITEMS_TAB[@]}"; settle
click "$LIST_X" "$ITEM_ROW1_Y"; settle
paste_cut "${ITEM_NAME[@]}" "$LONG_NAME"
[[ $PASTE_REFUSAL == '只存入 31 位元組 (此欄最多 31, 中文字一字 2), 超出的 88 位元組未存入'* ]] ||
  fail "the status bar did not say that 31 of the 119 bytes were kept: $PASTE_REFUSAL"
shot item-name-pasted >/dev/null

# The forest's dialogue list: a string inserted at 2 and given a line.
click "$TAB_SCENES_X" "$TABS_Y"; settle
# The scene list at its top, then 8 notches (three rows each) down: rows 24 on. (At rest at its top
# first: notches taken in one frame add up.)
window_geometry
LIST_AREA=300x240+$WIN_X+$((WIN_Y + 60))
point "$LIST_X" "$SCENE_ROW0_Y"
xdotool click --repeat 12 --delay 50 4
wait_still scenes-top "$LIST_AREA"
xdotool click --repeat 8 --delay 50 5
wait_still scenes-scrolled "$LIST_AREA"
click "$LIST_X" $((SCENE_ROW0_Y + (27 - 24) * ROW))
wait_for 30 at_scene 27 || fail "choosing scene 27 switched nothing ($STATE)"
click "$TAB_ATTRIB_X" "$TABS_Y"; settle
click "${TALKS_TAB[@]}"; settle
click "$LIST_X" $((TALK_ROW0_Y + 2 * ROW)); settle
shot talk-chosen >/dev/null
click "${TALK_INSERT[@]}"; settle
wait_differs talk-chosen talk-inserted 400x120+$((WIN_X + 0))+$((WIN_Y + 80)) 60
paste_into "${TALK_TITLE[@]}" "旅人"
paste_into "${TALK_TEXT[@]}" "$NEW_LINE"
click "${TALK_APPLY[@]}"; settle
shot talk-applied >/dev/null
save_database talk
title_is "$TITLE"

# Every command of the forest names the line it named before.
diff <(forest_says "$PLAY_DIR/generated.dat") <(forest_says "$PLAY_DATA/Veltrane.dat") >"$PLAY_DIR/says.diff" ||
  fail "a command of the forest names another line after the insert: $(tr '\n' ';' <"$PLAY_DIR/says.diff")"
[ "$(forest_says "$PLAY_DATA/Veltrane.dat" | wc -l)" -ge 5 ] || fail "the forest's commands name fewer lines than before"
changes=$(perl "$RECORDS" "$PLAY_DIR/generated.dat" "$PLAY_DATA/Veltrane.dat") || fail "the saved database does not read"
play_note "changed records: $(echo "$changes" | tr '\n' ';')"
[ "$(echo "$changes" | cut -d' ' -f1 | LC_ALL=C sort | tr '\n' ' ')" = "+s27.talk4 s27.box4 s27.box6 s27.head s27.talk2 s27.talk3 tables " ] ||
  fail "other records changed than the forest's names, strings and count and the 編號: $changes"
[ "$(show tables "$EVENT1_NUMBER" 1)" = "$(printf '%02x' "$other")" ] || fail "the 編號 pasted after is not $other"
[ "$(show tables "$ITEM1_NAME" 32)" = "$(big5 "$KEPT_NAME")00" ] || fail "item 1's name is not the paste's first 31 bytes"
want=$(big5 "$NEW_LINE")
[ "$(show s27.talk2 32 $(( ${#want} / 2 + 1 )))" = "${want}00" ] || fail "the inserted string does not hold its line"
play_note "a string inserted at 2 of the forest; every command names its own line"
play_stop 10

# ---- the game on the saved file: the meeting in the forest says its own lines -----------------------
play_start --windowed
wait_window '^VTRPG$' 60
wait_title
click 320 313   # 新的旅程
wait_log '切換場景' 60
talk_on
camera_north
# North through the forest: the meeting stops the hero on the way.
forest_lines
for n in $said; do
  line_is "$n" "$NEW_LINE" && fail "the forest said the new line (string $n) (see shots/forest-line-$n.png)"
  line_is "$n" "前面的路不好走，野獸很多。" || line_is "$n" "荒野就在前面，保重。" || line_is "$n" "我在這打獵二十年了。" ||
    fail "the forest said string $n, none of the hunter's lines"
done
case " $said " in *" 0 "*) ;; *) fail "the meeting did not say its first line (string 0): $said" ;; esac
case " $said " in *" 3 "*) ;; *) fail "the meeting did not say its farewell (now string 3): $said" ;; esac
line_is 3 "荒野就在前面，保重。" || fail "string 3 is not the hunter's farewell"
play_stop 5
