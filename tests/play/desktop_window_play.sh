#!/usr/bin/env bash
# The game and the editor as a desktop's windows under a window manager (openbox). The game on an
# 800 x 600 screen, its stored mode 800 x 600, its option file damaged: the message that says so
# carries one caption bar (the window manager's: no copy of it above, none drawn below it) and goes
# with Enter; the game's window has the window manager's frame and, frame and all, 800 x 600 does
# not fit the screen: it takes 640 x 480, wholly on the screen. On the title its close box ends the
# program (status 0), as the title's 離開遊戲 does. The editor on a 1600 x 1000 screen, framed and
# centred, with an edit not saved: its close box asks whether to save, 取消 keeps the editor and the
# edit; Alt+F4 asks again, 不存檔 ends it (status 0). (The close box in play, which asks 離開遊戲?,
# is clicked in clicks_play.)
source "$(dirname "$0")/lib.sh" "$@"

play_xserver 800x600
play_wm
play_settings 1
printf 'not the options' >"$PLAY_DATA/Veltrane.sys"

# ---- the game ----------------------------------------------------------------------------------
play_start --windowed
wait_window '^VTRPG .' 60
MSG_WID=$PLAY_WID
wait_for 10 frame_of "$MSG_WID" || fail "the message window has no frame from the window manager"
wait_drawn message "${WIN_W}x$WIN_H+$WIN_X+$WIN_Y" 4
# One caption bar: the window manager's. The rows above it are not a copy of it (the first frame of
# a window made anew, left painted on the game's window), and the window's own top rows are its
# white text band (not a caption it drew itself).
caption="${WIN_W}x$FRAME_T+$WIN_X+$((WIN_Y - FRAME_T))"
above="${WIN_W}x$FRAME_T+$WIN_X+$((WIN_Y - 2 * FRAME_T))"
convert "$PLAY_SHOTS/message.png" -crop "$caption" +repage "$PLAY_DIR/caption.png"
convert "$PLAY_SHOTS/message.png" -crop "$above" +repage "$PLAY_DIR/above.png"
same=$(compare -metric AE "$PLAY_DIR/caption.png" "$PLAY_DIR/above.png" null: 2>&1 | cut -d' ' -f1)
[ "$same" -gt $((WIN_W * FRAME_T / 4)) ] || fail "two caption bars, one above the other (see shots/message.png)"
top=$(convert "$PLAY_SHOTS/message.png" -crop "${WIN_W}x12+$WIN_X+$WIN_Y" +repage -colorspace gray \
  -format "%[fx:int(100 * mean)]" info:)
[ "$top" -ge 90 ] || fail "a caption bar is drawn inside the message window under the window manager's (see shots/message.png)"
play_note "the message window ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y: one caption bar of $FRAME_T rows ($same pixels differ from the rows above it)"
key Return
wait_for 20 bash -c "! xdotool search --onlyvisible --name '^VTRPG .' >/dev/null 2>&1" || fail "Enter did not close the message"

wait_window '^VTRPG$' 60
wait_title
wait_for 10 frame_of "$PLAY_WID" || fail "the game's window has no frame from the window manager"
window_geometry
[ "$WIN_W" = 640 ] && [ "$WIN_H" = 480 ] || fail "the window is ${WIN_W}x$WIN_H, not 640 x 480 (800 x 600 and its frame do not fit)"
[ "$((WIN_X - FRAME_L))" -ge 0 ] && [ "$((WIN_Y - FRAME_T))" -ge 0 ] && [ "$((WIN_X + WIN_W + FRAME_R))" -le 800 ] &&
  [ "$((WIN_Y + WIN_H + FRAME_B))" -le 600 ] || fail "the window and its frame are not on the screen: ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y, frame $FRAME_L,$FRAME_R,$FRAME_T,$FRAME_B"
grep -q 'mode=1' "$PLAY_SETTINGS" || fail "the stored mode was changed"
shot game-title >/dev/null
play_note "the game's window ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y in a frame $FRAME_L,$FRAME_R,$FRAME_T,$FRAME_B"

close_box
wait_ended "the close box on the title"

# ---- the editor, on a screen that holds it (1600 x 1000) ----------------------------------------
kill "$PLAY_WM_PID" "$PLAY_XVFB_PID" 2>/dev/null
wait "$PLAY_WM_PID" "$PLAY_XVFB_PID" 2>/dev/null
play_xserver 1600x1000
play_wm
cp "$PLAY_BUILD/sample/Veltrane.sys" "$PLAY_DATA/Veltrane.sys"
play_start --editor
wait_window '^VTRPG' 60
wait_log '-- 初始化 ok --' 120
wait_for 10 frame_of "$PLAY_WID" || fail "the editor's window has no frame from the window manager"
title_shows() { [ "$(xdotool getwindowname "$PLAY_WID")" = "$1" ]; }
wait_for 30 title_shows "VTRPG - Veltrane.dat" || fail "the editor's title is '$(xdotool getwindowname "$PLAY_WID")'"
sleep 1
window_geometry
[ "$WIN_X" -gt 100 ] && [ "$WIN_Y" -gt 50 ] || fail "the editor's window is not centred: ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y"
play_note "the editor's window ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y in a frame $FRAME_L,$FRAME_R,$FRAME_T,$FRAME_B"
# An edit: a letter typed into the scene page's name field; the title marks it.
click 170 270; sleep 0.2
type_text "x"
wait_for 30 title_shows "VTRPG - Veltrane.dat *" || fail "the edit is not marked in the title: '$(xdotool getwindowname "$PLAY_WID")'"
# The question whether to save stands in the window's middle: its buttons 存檔 (545, 425), 不存檔
# (639, 425) and 取消 (733, 425), light blue where the pointer is not.
asked() { shot editor-asked >/dev/null; [ "$(pixel editor-asked $((WIN_X + 545)) $((WIN_Y + 425)))" = 179,213,253 ] &&
  [ "$(pixel editor-asked $((WIN_X + 639)) $((WIN_Y + 425)))" = 179,213,253 ]; }
# Its close box: the question, answered 取消; the editor stays with the edit.
close_box
wait_for 30 asked || fail "the close box did not ask about the unsaved edit (see shots/editor-asked.png)"
click 733 425
wait_for 30 eval '! asked' || fail "取消 did not close the question"
hold_on 0.5
kill -0 "$PLAY_PID" 2>/dev/null || fail "取消 ended the editor"
title_shows "VTRPG - Veltrane.dat *" || fail "取消 lost the edit: '$(xdotool getwindowname "$PLAY_WID")'"
play_note "the close box asked about the unsaved edit; 取消 kept the editor"
# The window manager's close (Alt+F4): asked again, 不存檔 ends the editor.
xdotool windowactivate --sync "$PLAY_WID" 2>/dev/null
key alt+F4
wait_for 30 asked || fail "Alt+F4 did not ask about the unsaved edit (see shots/editor-asked.png)"
click 639 425
wait_ended "不存檔 after Alt+F4"
kill "$PLAY_WM_PID" 2>/dev/null
