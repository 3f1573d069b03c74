#!/usr/bin/env bash
# The editor's windows over one another, as an author meets them: VTRPG --editor on a copy of the
# sample game, 1600 x 1000 screen, under a window manager. The command editor is opened over the BOX
# list on command 7 of BOX 1 (a main-event command). Its 效果 list, which stands over the layer
# tab, opens at a click and takes its row with the keys (Home, Down, Enter), the layer staying the
# event layer. Every control of its 設定主事件狀態 group is clicked at its left end, where the BOX
# list lies under it: the main event typed, the two lists opened and their rows taken with the keys.
# 確定 and a save: only BOX 1 changed in the file, and its command 7 is the one made. The BOX
# page's 色彩 dialog (its 方向 swatch) closes at the first Esc, and again at the first Enter. Last,
# with unsaved work and the 色彩 dialog up, the window's close box closes the dialog and then asks
# about the work: 取消 keeps the editor; once more, 不存檔 ends it.
source "$(dirname "$0")/lib.sh" "$@"

# The editor window's layout (its own pixels).
LAYER_EVENTS=(473 51)
LIST_X=150; BOX_ROW0_Y=90; ROW=20
PAGE_SCROLLBAR=(290 300)      # the BOX page's scroll bar
COMMAND_ROW7=(160 457)        # command 7 once the page is scrolled to its command list
# The command editor: its 效果 list over the layer tab's 明暗層; the left ends of the 設定主事件狀態
# group's controls (主事件, 狀態, 子狀態), over the BOX list's rows 2 to 4; 確定.
EFFECT=(541 53)
MAIN_EVENT=(280 141); MAIN_STATE=(280 161); MAIN_SUB=(280 181)
COMMAND_OK=(931 760)
# The layer tab's buttons (a point left of their labels): 事件層 and 明暗層.
TAB_EVENTS=(447 44); TAB_LIGHT=(513 44)
NAME_FIELD=(170 270)          # the BOX page's name field (page scrolled to its top)
SWATCH=(224 401)              # the 方向 swatch over the colour button
MENU_FILE=(20 9); MENU_SAVE=(16 61); SAVE_OK=(469 575)
TITLE="VTRPG - Veltrane.dat"
BOX=1; COMMAND=7

command -v perl >/dev/null || fail "perl is missing"
RECORDS="$(dirname "$0")/db_records.pl"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/generated.dat"

play_xserver 1600x1000
play_wm
play_settings 0

title_shows() { [ "$(xdotool getwindowname "$PLAY_WID")" = "$1" ]; }
title_is() { wait_for 30 title_shows "$1" || fail "the window's title is '$(xdotool getwindowname "$PLAY_WID")', not '$1'"; }
at_scene() { state; [ "$S_scene" = "$1" ]; }
# A pixel of the screen at a point of the window (its own pixels).
wpixel() { window_geometry; pixel "$1" $((WIN_X + $2)) $((WIN_Y + $3)); }
# A region of the window as the screenshots' WxH+X+Y.
wregion() { window_geometry; echo "$1x$2+$((WIN_X + $3))+$((WIN_Y + $4))"; }
LEFT_PANELS() { wregion 300 720 0 60; }
# A drop-down list opened by a click: the area under the control changes.
list_opened() {
  local before=$1 name=$2
  shot "$name" >/dev/null
  [ "$(differing "$before" "$name" "$(wregion 200 60 $(($3 - 40)) $(($4 + 12)))")" -gt 300 ]
}
# The 色彩 dialog stands centred: a point of its white body right of its buttons.
colour_dialog_up() { shot "$1" >/dev/null; [ "$(wpixel "$1" 715 548)" = "255,255,255" ]; }
# The question whether to save: its 存檔 and 不存檔 buttons, light blue where the pointer is not.
asked() { shot "$1" >/dev/null; [ "$(wpixel "$1" 545 425)" = 179,213,253 ] && [ "$(wpixel "$1" 639 425)" = 179,213,253 ]; }
db_file() { stat -c %i "$PLAY_DATA/Veltrane.dat" 2>/dev/null; }
show() { perl "$RECORDS" --show "$PLAY_DATA/Veltrane.dat" "$@"; }
big5() { printf '%s' "$1" | iconv -f UTF-8 -t BIG5 | od -An -tx1 | tr -d ' \n'; }

play_start --editor
wait_window '^VTRPG'
wait_log '-- 初始化 ok --' 180
wait_for 10 frame_of "$PLAY_WID" || fail "the editor's window has no frame from the window manager"
title_is "$TITLE"
wait_for 30 at_scene 26 || fail "the editor did not open in scene 26 ($STATE)"
sleep 1

# ---- the command editor over the BOX list ------------------------------------------------------
click "${LAYER_EVENTS[@]}"; settle
click "$LIST_X" $((BOX_ROW0_Y + BOX * ROW)); settle
# The page scrolled over its own bar to its end and one notch back, the command list to its top.
wheel_at() { point "$1" "$2"; xdotool click --repeat "$4" --delay 80 "$([ "$3" = up ] && echo 4 || echo 5)"; wait_still "$5" "$(LEFT_PANELS)"; }
wheel_at "${PAGE_SCROLLBAR[@]}" down 30 01-page-end
wheel_at "${PAGE_SCROLLBAR[@]}" up 1 01-page-up
wheel_at 160 377 up 20 01-list-top
point "${COMMAND_ROW7[@]}"; xdotool click --repeat 2 --delay 80 1; settle
shot 02-before-effect >/dev/null
state; [ "$S_mode" = 2 ] || fail "the double click on command $COMMAND opened no command editor ($STATE)"

# 12.畫面變化's 效果 list over the layer tab: it opens, and the layer stays.
click "${EFFECT[@]}"; settle
wait_for 30 list_opened 02-before-effect 03-effect-list "${EFFECT[@]}" || fail "the 效果 list did not open (see shots/03-effect-list.png)"
key Home Down Return; settle
play_note "the 效果 list over the layer tab opened and took 變色 with Home, Down, Enter"

# Every control of 設定主事件狀態, clicked at its left end over the BOX list.
click "${MAIN_EVENT[@]}"; settle
key ctrl+a; type_text "7"; settle
shot 04-before-state >/dev/null
click "${MAIN_STATE[@]}"; settle
wait_for 30 list_opened 04-before-state 05-state-list "${MAIN_STATE[@]}" || fail "the 狀態 list did not open (see shots/05-state-list.png)"
key Home Down Down Return; settle
shot 06-before-sub >/dev/null
click "${MAIN_SUB[@]}"; settle
wait_for 30 list_opened 06-before-sub 07-sub-list "${MAIN_SUB[@]}" || fail "the 子狀態 list did not open (see shots/07-sub-list.png)"
key Home Down Return; settle
shot 08-command >/dev/null
state; [ "$S_mode" = 2 ] || fail "the command editor closed under the clicks ($STATE)"
click "${COMMAND_OK[@]}"; settle
shot 09-closed >/dev/null
# The event layer's tab is the chosen one (white), 明暗層 not.
[ "$(wpixel 09-closed "${TAB_EVENTS[@]}")" = 255,255,255 ] && [ "$(wpixel 09-closed "${TAB_LIGHT[@]}")" != 255,255,255 ] ||
  fail "the layer tab changed under the command editor (see shots/09-closed.png)"

# Saved: only BOX 1 changed, and its command 7 is 3.主事件(7)觸發後-己完成.
before=$(db_file)
shot 10-before-menu >/dev/null
click "${MENU_FILE[@]}"
wait_differs 10-before-menu 10-menu "$(wregion 180 180 0 18)" 60
click "${MENU_SAVE[@]}"
wait_differs 10-menu 10-save-dialog "$(wregion 600 400 340 200)" 60
sleep 0.3
click "${SAVE_OK[@]}"
wait_for 60 eval '[ "$(db_file)" != "'"$before"'" ]' || fail "the database was not saved"
title_is "$TITLE"
changes=$(perl "$RECORDS" "$PLAY_DIR/generated.dat" "$PLAY_DATA/Veltrane.dat") || fail "the saved database does not read"
play_note "changed records: $(echo "$changes" | tr '\n' ';')"
[ "$(echo "$changes" | cut -d' ' -f1 | tr '\n' ' ')" = "s26.box$BOX " ] ||
  fail "other records changed than BOX $BOX (the current BOX): $changes"
show s26.box$BOX 0 100000 | grep -q "$(big5 "3.主事件(7)觸發後-己完成")00" ||
  fail "BOX $BOX does not hold the command 3.主事件(7)觸發後-己完成"
play_note "only BOX $BOX changed; its command $COMMAND is 3.主事件(7)觸發後-己完成"
cp "$PLAY_DATA/Veltrane.dat" "$PLAY_DIR/saved.dat"

# ---- the BOX page's 色彩 dialog: one Esc closes it, one Enter closes it ---------------------------
wheel_at "${PAGE_SCROLLBAR[@]}" up 30 11-page-top
for k in Escape Return; do
  hold_click "${SWATCH[@]}"
  wait_for 30 colour_dialog_up 12-colour-$k || fail "the 方向 swatch opened no 色彩 dialog (see shots/12-colour-$k.png)"
  settle
  key "$k"; settle
  wait_for 30 eval '! colour_dialog_up 13-closed-'"$k" || fail "the first $k left the 色彩 dialog up (see shots/13-closed-$k.png)"
  # No second dialog comes after it.
  settle 6
  ! colour_dialog_up 13-after-$k || fail "a second 色彩 dialog came after the first $k (see shots/13-after-$k.png)"
  play_note "the BOX page's 色彩 dialog closed at the first $k"
done

# ---- the close box while a dialog is up ----------------------------------------------------------
click "${NAME_FIELD[@]}"; key End; type_text "x"; settle
title_is "$TITLE *"
for answer in 取消 不存檔; do
  hold_click "${SWATCH[@]}"
  wait_for 30 colour_dialog_up 14-colour-$answer || fail "the 方向 swatch opened no 色彩 dialog (see shots/14-colour-$answer.png)"
  settle
  close_box
  wait_for 30 asked 15-asked-$answer || fail "the close box over the 色彩 dialog did not ask about the unsaved work (see shots/15-asked-$answer.png)"
  colour_dialog_up 15-no-colour-$answer && fail "the 色彩 dialog stayed up under the question (see shots/15-no-colour-$answer.png)"
  if [ "$answer" = 取消 ]; then
    click 733 425
    wait_for 30 eval '! asked 16-answered' || fail "取消 did not close the question"
    settle
    kill -0 "$PLAY_PID" 2>/dev/null || fail "取消 ended the editor"
    title_is "$TITLE *"
    play_note "the close box closed the 色彩 dialog, then asked; 取消 kept the editor"
  else
    click 639 425
    wait_ended "不存檔 after the close box over the 色彩 dialog"
  fi
done
cmp -s "$PLAY_DIR/saved.dat" "$PLAY_DATA/Veltrane.dat" || fail "work left unsaved was written"
