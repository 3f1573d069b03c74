#!/usr/bin/env bash
# An author makes a new enemy and puts it into the game: VTRPG --editor on a copy of the sample game,
# 1600 x 1000 screen, under a window manager (PLAY_FPS=5 plays it as a slow machine). On the
# character page a new character (22, 赤狼) gets the wolf's numbers, typed in as the wolf's page
# shows them, and the wolf's bite; on the battle page an empty battle (2, 赤狼群) gets a team of two
# of them, set with the member buttons and the member list; in the wilds (scene 29) a battle BOX
# names that battle, and a story BOX of main event 6, shown until that event is triggered, sets it
# to 觸發後 / 己完成 through the command editor; in the forest (scene 27) a dialogue string is
# inserted in the middle of the list. The database is saved: only those records changed, with the
# values entered, and every command of the forest names the line it named before. The saved file is
# kept for editor_enemy_game_play, which plays the game on it.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/editor_lib.sh"
rm -f "$ENEMY_DAT"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/generated.dat"

# The layout (the window's own pixels). The character page: its fields by the wolf's values they
# take, the magic slot list's first row and the magic list.
CHAR_ROW0_Y=89
CHAR_NAME=(540 91)
CHAR_MAGIC_SLOT0=(1150 91); CHAR_MAGIC=(540 559)
# The battle list's first row; the battle page's name, and (the page scrolled to its end) the first
# two member buttons and the member list.
TAB_BATTLES=(145 51); TAB_SCENE_LIST=(22 51)
BATTLE_ROW0_Y=71
BATTLE_NAME=(205 270)
BATTLE_PAGE_BAR=(290 360)
MEMBER_BUTTONS=(165 206); MEMBER_BUTTON_Y=386; MEMBER_LIST=(205 434)
# The BOX page: the type list's entries, the target list's battle 2 and (the page scrolled four
# notches down from its top) the BOX's main event.
TYPE_BATTLE=(140 413)
TARGET_COMBO=(263 424); TARGET_BATTLE2=(120 480)
BOX_MAIN_EVENT=(170 453)
# The command editor's 設定主事件狀態 group: 主事件, 狀態, 子狀態.
MAIN_EVENT=(330 141); MAIN_STATE=(330 161); MAIN_SUB=(330 181)
TALK_INSERT=(92 760)

ENEMY=22; WOLF=20; BATTLE=2; EVENT=6
BATTLE_BOX=8; STORY_BOX=9; NEW_TALK=2
FOREST_LINE="這條路我也走過，小心腳下。"

# The battle and character records in the database's tables.
CHAR_AT=94400; CHAR_SIZE=248; BATTLE_AT=254460; BATTLE_SIZE=573
# char_value FILE ID OFFSET SIZE: a number of a character's record (little-endian, signed for 4).
char_value() {
  perl -e 'open(my $f, "<:raw", $ARGV[0]) or die; seek($f, $ARGV[1], 0); read($f, my $b, $ARGV[2]);
    print $ARGV[2] == 4 ? unpack("l<", $b) : unpack("C", $b), "\n"' "$1" $((CHAR_AT + $2 * CHAR_SIZE + $3)) "$4"
}
# The page's number fields: "X Y OFFSET SIZE" (where the field shows; where its value is stored).
# 掉落金錢 等級 HP MP SP 力量 體質 速度 精神 經驗值 攻擊 防禦 (the stored maxima of the pairs).
CHAR_FIELDS=("540 143 47 4" "765 143 54 1" "990 143 59 4" "540 169 67 4" "765 169 75 4" "990 169 83 4"
             "540 195 91 4" "765 195 99 4" "990 195 107 4" "540 221 119 4" "765 221 131 4" "990 221 139 4")

wregion() { window_geometry; echo "$1x$2+$((WIN_X + $3))+$((WIN_Y + $4))"; }
editor_open() { state; [ "$S_mode" = 2 ]; }
editor_closed() { state; [ "$S_mode" != 2 ]; }
# type_into X Y TEXT: the field's text typed over (all of it chosen first), then Tab.
type_into() { click "$1" "$2"; key ctrl+a; type_text "$3"; key Tab; }
# open_list NAME X Y: a click on a closed drop-down list, awaited until the list shows open (above
# or below it).
list_shows_open() { shot "$1" >/dev/null; [ "$(differing "$1-before" "$1" "$2")" -gt 300 ]; }
open_list() {
  local top=$(($3 - 360)) left=$(($2 - 160))
  [ "$top" -ge 0 ] || top=0
  [ "$left" -ge 0 ] || left=0
  shot "$1-before" >/dev/null
  click "$2" "$3"
  wait_for 30 list_shows_open "$1" "$(wregion 320 720 "$left" "$top")" || fail "the $1 list did not open (see shots/$1.png)"
}
# choose_in_list NAME X Y ENTRY_X ENTRY_Y: the list opened and an entry clicked.
choose_in_list() { open_list "$1" "$2" "$3"; click "$4" "$5"; settle; }
# choose_by_keys NAME X Y N: the list opened and its N-th entry (0 the first) taken with the keys.
choose_by_keys() {
  open_list "$1" "$2" "$3"
  local keys=(Home) i
  for ((i = 1; i <= $4; i++)); do keys+=(Down); done
  key "${keys[@]}" Return; settle
}

play_xserver 1600x1000
play_wm
play_settings 0
start_editor

# ---- 1. the new enemy: character 22, 赤狼, with the wolf's numbers -------------------------------
click "$TAB_ATTRIB_X" "$TABS_Y"
wait_drawn 01-characters "$(wregion 300 300 0 80)" 10
click "$LIST_X" $((CHAR_ROW0_Y + WOLF * ROW)); settle
shot 02-wolf >/dev/null
click "$LIST_X" $((CHAR_ROW0_Y + ENEMY * ROW)); settle
paste_into "${CHAR_NAME[@]}" "赤狼"
for f in "${CHAR_FIELDS[@]}"; do
  read -r x y at size <<<"$f"
  type_into "$x" "$y" "$(char_value "$PLAY_DIR/generated.dat" "$WOLF" "$at" "$size")"
done
settle
# The wolf's bite in the first magic slot.
click "${CHAR_MAGIC_SLOT0[@]}"; settle
choose_by_keys 03-magic "${CHAR_MAGIC[@]}" 4
title_is "$TITLE *"
shot 04-enemy >/dev/null
play_note "character $ENEMY made with the wolf's numbers"

# ---- 2. battle 2 with a team of two of them --------------------------------------------------------
click "$TAB_SCENES_X" "$TABS_Y"; settle
click "${TAB_BATTLES[@]}"; settle
click "$LIST_X" $((BATTLE_ROW0_Y + BATTLE * ROW)); settle
paste_into "${BATTLE_NAME[@]}" "赤狼群"
point "${BATTLE_PAGE_BAR[@]}"
xdotool click --repeat 20 --delay 60 5
wait_still 05-battle-page "$LEFT_PANELS"
for b in "${MEMBER_BUTTONS[@]}"; do
  shot "06-member-$b" >/dev/null
  click "$b" "$MEMBER_BUTTON_Y"; settle
  choose_by_keys "06-members-$b" "${MEMBER_LIST[@]}" "$ENEMY"
  # The button takes the chosen character's name at once.
  expect_differs "06-member-$b" "07-member-$b" "$(wregion 36 18 $((b - 18)) $((MEMBER_BUTTON_Y - 9)))" 20 \
    "the member button at $b did not take the chosen character's name"
done
play_note "battle $BATTLE: a team of two of character $ENEMY"

# ---- 3. a dialogue string inserted in the middle of the forest's list --------------------------------
click "${TAB_SCENE_LIST[@]}"; settle
scroll_list "$LIST_X" "$SCENE_ROW0_Y" 8   # rows 24 on
click "$LIST_X" $((SCENE_ROW0_Y + (27 - 24) * ROW))
wait_for 30 at_scene 27 || fail "choosing scene 27 switched nothing ($STATE)"
click "$TAB_ATTRIB_X" "$TABS_Y"; settle
click "$TALKS_TAB_X" "$TALKS_TAB_Y"; settle
click "$LIST_X" $((TALK_ROW0_Y + NEW_TALK * ROW)); settle
shot 08-talk-chosen >/dev/null
click "${TALK_INSERT[@]}"; settle
wait_differs 08-talk-chosen 08-talk-inserted "$(wregion 400 120 0 80)" 60
paste_into "${TALK_TITLE[@]}" "旅人"
paste_into "${TALK_TEXT[@]}" "$FOREST_LINE"
click "${TALK_APPLY[@]}"; settle
shot 09-talk-applied >/dev/null
play_note "a string inserted at $NEW_TALK of the forest"

# ---- 4. in the wilds: the battle BOX and the story BOX -------------------------------------------------
click "$TAB_SCENES_X" "$TABS_Y"; settle
click "${TAB_SCENE_LIST[@]}"; settle
scroll_list "$LIST_X" "$SCENE_ROW0_Y" 8
click "$LIST_X" $((SCENE_ROW0_Y + (29 - 24) * ROW))
wait_for 30 at_scene 29 || fail "choosing scene 29 switched nothing ($STATE)"
click "$LAYER_EVENTS_X" "$LAYER_Y"; settle
scroll_list "$LIST_X" "$BOX_ROW0_Y" 2   # rows 6 on
# A battle BOX of battle 2, 40 wide, at (60, 0, -60): north-east of where the hero comes in.
click "$LIST_X" $((BOX_ROW0_Y + (BATTLE_BOX - 6) * ROW)); settle
choose_in_list 10-type "${TYPE_COMBO[@]}" "${TYPE_BATTLE[@]}"
choose_in_list 11-target "${TARGET_COMBO[@]}" "${TARGET_BATTLE2[@]}"
paste_into "${NAME_FIELD[@]}" "赤狼出沒"
type_into "${CENTRE_X[@]}" 60
type_into "${CENTRE_Z[@]}" -60
type_into "${SIZE[@]}" 40
settle
shot 12-battle-box >/dev/null
# A story BOX of main event 6, 30 wide, at (-50, 0, -80): north-west of where the hero comes in.
click "$LIST_X" $((BOX_ROW0_Y + (STORY_BOX - 6) * ROW)); settle
choose_in_list 13-type "${TYPE_COMBO[@]}" "${TYPE_STORY[@]}"
paste_into "${NAME_FIELD[@]}" "石碑"
type_into "${CENTRE_X[@]}" -50
type_into "${CENTRE_Z[@]}" -80
type_into "${SIZE[@]}" 30
settle
point "${PAGE_SCROLLBAR[@]}"
xdotool click --repeat 20 --delay 60 4
wait_still 14-page-top "$LEFT_PANELS"
xdotool click --repeat 4 --delay 80 5
wait_still 14-page "$LEFT_PANELS"
type_into "${BOX_MAIN_EVENT[@]}" "$EVENT"; settle
shot 14-story-box >/dev/null
# Its first command (a double click opens the command editor): main event 6 觸發後, 己完成.
wheel_at() { point "$1" "$2"; xdotool click --repeat "$4" --delay 80 "$([ "$3" = up ] && echo 4 || echo 5)"; wait_still "$5" "$LEFT_PANELS"; }
wheel_at "${PAGE_SCROLLBAR[@]}" down 30 15-page-end
wheel_at "${PAGE_SCROLLBAR[@]}" up 1 15-page-up
wheel_at "${COMMAND_ROW3[@]}" up 20 15-list-top
point "${COMMAND_ROW0[@]}"; xdotool click --repeat 2 --delay 80 1; settle
wait_for 30 editor_open || fail "the double click on the first command opened no command editor ($STATE)"
type_into "${MAIN_EVENT[@]}" "$EVENT"; settle
choose_by_keys 16-state "${MAIN_STATE[@]}" 2
choose_by_keys 16-sub "${MAIN_SUB[@]}" 1
shot 16-command >/dev/null
click "${COMMAND_OK[@]}"
wait_for 30 editor_closed || fail "確定 did not close the command editor ($STATE)"
settle
shot 17-command-listed >/dev/null
play_note "scene 29: battle BOX $BATTLE_BOX of battle $BATTLE, story BOX $STORY_BOX setting main event $EVENT"

# ---- 5. saved: only the intended records changed -------------------------------------------------------
save_database 18
title_is "$TITLE"
changes=$(perl "$RECORDS" "$PLAY_DIR/generated.dat" "$PLAY_DATA/Veltrane.dat") || fail "the saved database does not read"
play_note "changed records: $(echo "$changes" | tr '\n' ';')"
[ "$(echo "$changes" | cut -d' ' -f1 | LC_ALL=C sort | tr '\n' ' ')" = \
  "+s27.talk4 +s29.box$BATTLE_BOX +s29.box$STORY_BOX s27.box4 s27.box6 s27.head s27.talk2 s27.talk3 s29.head tables " ] ||
  fail "other records changed than the enemy, the battle, the forest's strings and names and the wilds' new BOXes: $changes"
# In the tables, only character 22 and battle 2.
for r in $(echo "$changes" | grep '^tables ' | cut -d' ' -f2-); do
  from=${r%-*}; to=${r#*-}
  { [ "$from" -ge $((CHAR_AT + ENEMY * CHAR_SIZE)) ] && [ "$to" -lt $((CHAR_AT + (ENEMY + 1) * CHAR_SIZE)) ]; } ||
    { [ "$from" -ge $((BATTLE_AT + BATTLE * BATTLE_SIZE)) ] && [ "$to" -lt $((BATTLE_AT + (BATTLE + 1) * BATTLE_SIZE)) ]; } ||
    fail "the tables changed at bytes $r (not character $ENEMY nor battle $BATTLE)"
done
# The enemy: its name, the wolf's numbers, the bite.
want=$(big5 "赤狼")
[ "$(show tables $((CHAR_AT + ENEMY * CHAR_SIZE)) $(( ${#want} / 2 + 1 )))" = "${want}00" ] || fail "character $ENEMY is not named 赤狼"
for f in "${CHAR_FIELDS[@]}"; do
  read -r x y at size <<<"$f"
  [ "$(char_value "$PLAY_DATA/Veltrane.dat" "$ENEMY" "$at" "$size")" = "$(char_value "$PLAY_DIR/generated.dat" "$WOLF" "$at" "$size")" ] ||
    fail "character $ENEMY holds $(char_value "$PLAY_DATA/Veltrane.dat" "$ENEMY" "$at" "$size") at $at (the field at $x,$y), the wolf $(char_value "$PLAY_DIR/generated.dat" "$WOLF" "$at" "$size")"
done
# It fights with them: the attack and defence a battle reads (the first of each pair) are the wolf's.
for at in 127 135; do
  [ "$(char_value "$PLAY_DATA/Veltrane.dat" "$ENEMY" "$at" 4)" = "$(char_value "$PLAY_DIR/generated.dat" "$WOLF" "$at" 4)" ] ||
    fail "character $ENEMY fights with $(char_value "$PLAY_DATA/Veltrane.dat" "$ENEMY" "$at" 4) at $at, the wolf with $(char_value "$PLAY_DIR/generated.dat" "$WOLF" "$at" 4)"
done
[ "$(show tables $((CHAR_AT + ENEMY * CHAR_SIZE + 163)) 4)" = 04000000 ] || fail "character $ENEMY's first magic is not the bite"
# The battle: its name; its first team two of the new enemy and nothing else.
want=$(big5 "赤狼群")
[ "$(show tables $((BATTLE_AT + BATTLE * BATTLE_SIZE)) $(( ${#want} / 2 + 1 )))" = "${want}00" ] || fail "battle $BATTLE is not named 赤狼群"
[ "$(show tables $((BATTLE_AT + BATTLE * BATTLE_SIZE + 33 + 32)) 12)" = "$(printf '%02x00%02x000000000000000000' $ENEMY $ENEMY)" ] ||
  fail "battle $BATTLE's first team is not two of character $ENEMY: $(show tables $((BATTLE_AT + BATTLE * BATTLE_SIZE + 33 + 32)) 12)"
# The wilds: a battle BOX (type 6) of battle 2, team 0, at (60, -60); a story BOX (type 4) of main
# event 6 at (-50, -80) whose one command sets main event 6 to 觸發後 (2), sub-state 己完成.
[ "$(show s29.head 115 2)" = "$(printf '%02x00' $((STORY_BOX + 1)))" ] || fail "the wilds do not count the new BOXes"
[ "$(show s29.box$BATTLE_BOX 32 3)" = "06$(printf '%02x' $BATTLE)00" ] || fail "BOX $BATTLE_BOX is not a battle BOX of battle $BATTLE: $(show s29.box$BATTLE_BOX 32 3)"
[ "$(show s29.box$BATTLE_BOX 37 4)$(show s29.box$BATTLE_BOX 45 4)" = 00007042000070c2 ] || fail "the battle BOX does not stand at (60, -60)"
[ "$(show s29.box$STORY_BOX 32 1)" = 04 ] || fail "BOX $STORY_BOX is not a story BOX"
[ "$(show s29.box$STORY_BOX 37 4)$(show s29.box$STORY_BOX 45 4)" = 000048c20000a0c2 ] || fail "the story BOX does not stand at (-50, -80)"
[ "$(show s29.box$STORY_BOX 127 3)" = "$(printf '%02x' $EVENT)0000" ] || fail "the story BOX is not of main event $EVENT, shown before it is triggered"
[ "$(show s29.box$STORY_BOX 142 1)" = 01 ] || fail "the story BOX has not the one command made"
want=$(big5 "3.主事件($EVENT)觸發後-己完成")
box=$(show s29.box$STORY_BOX 0 100000)
case "$box" in *"$want"*"02$(printf '%02x' $EVENT)0002000001") ;;
  *) fail "the story BOX's command is not main event $EVENT 觸發後 己完成: $box" ;; esac
# The forest: every command names the line it named before; the new string holds its line.
diff <(scene_says "$PLAY_DIR/generated.dat" 27) <(scene_says "$PLAY_DATA/Veltrane.dat" 27) >"$PLAY_DIR/says.diff" ||
  fail "a command of the forest names another line after the insert: $(tr '\n' ';' <"$PLAY_DIR/says.diff")"
want=$(big5 "$FOREST_LINE")
[ "$(show s27.talk$NEW_TALK 32 $(( ${#want} / 2 + 1 )))" = "${want}00" ] || fail "the inserted string does not hold its line"
play_note "saved: the enemy, the battle, the wilds' BOXes and the forest's strings, each as entered"
mkdir -p "$(dirname "$ENEMY_DAT")"
cp "$PLAY_DATA/Veltrane.dat" "$ENEMY_DAT.part" && mv "$ENEMY_DAT.part" "$ENEMY_DAT" ||
  fail "the saved database could not be kept for the game's scenario"
play_stop 10
