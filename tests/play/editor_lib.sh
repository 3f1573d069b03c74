# The editor scenarios' common part (sourced after lib.sh): the editor window's layout at a
# 1600 x 1000 screen and the steps an author takes (the lists, the file menu, saving, pasting).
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
# The BOX page's scroll bar; scrolled to its end and one notch back it shows the command list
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
NEW_BOX=18; NEW_TALK=13   # the first empty BOX row and dialogue row of scene 26

command -v xclip >/dev/null || fail "xclip is missing (scripts/setup.sh installs it)"
command -v perl >/dev/null || fail "perl is missing"
RECORDS="$(dirname "$0")/db_records.pl"

at_scene() { state; [ "$S_scene" = "$1" ]; }
title_shows() { [ "$(xdotool getwindowname "$PLAY_WID")" = "$1" ]; }
# The title is awaited: the program shows it once it has taken the keys and clicks sent before.
title_is() { wait_for 30 title_shows "$1" || fail "the window's title is '$(xdotool getwindowname "$PLAY_WID")', not '$1'"; }
# expect_differs BEFORE NAME REGION MIN MESSAGE: screenshots NAME until more than MIN pixels of the
# region differ from BEFORE (the program shows its answer, however late); fails with MESSAGE.
expect_differs() {
  local end
  play_deadline 30; end=$PLAY_END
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
  for ((i = 1; i <= 12; i++)); do wheel "$1" "$2" up; sleep 0.05; done
  wait_still list-top "$LEFT_PANELS"
  for ((i = 1; i <= $3; i++)); do wheel "$1" "$2" down; sleep 0.05; done
  wait_still list-scrolled "$LEFT_PANELS"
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
  settle
  click "${SAVE_OK[@]}"
  wait_for 60 eval '[ "$(db_file)" != "'"$before"'" ]' || fail "the database was not saved ($1)"
  sleep 0.5
}
start_editor() {
  play_start --editor
  wait_window '^VTRPG'
  wait_log '-- 初始化 ok --' 180
  # The title names the open database.
  wait_for 20 title_shows "$TITLE" || title_is "$TITLE"
  # Ready to edit: in the sample's first scene, not on the title menu.
  wait_for 30 at_scene 26 || fail "the editor did not open in scene 26 ($STATE)"
  [ "$S_screen" != 1 ] || fail "the editor opened on the title menu"
  sleep 1
}

show() { perl "$RECORDS" --show "$PLAY_DATA/Veltrane.dat" "$@"; }
big5() { printf '%s' "$1" | iconv -f UTF-8 -t BIG5 | od -An -tx1 | tr -d ' \n'; }
# The file the authoring scenario saved, which the scenario of the game on it plays (CTest runs
# that one after the other).
AUTHORED_DAT=$PLAY_BUILD/play-fixtures/editor_authored.dat
# The file editor_enemy_play saved, which editor_enemy_game_play plays (CTest runs that one after).
ENEMY_DAT=$PLAY_BUILD/play-fixtures/editor_enemy.dat
# scene_says FILE SCENE: what the scene's commands say, whichever string they name: "box6 cmd2 @0
# TITLE|LINE" each.
scene_says() { perl "$RECORDS" --talks "$1" "$2" | sed 's/ talk[0-9]* / /'; }
