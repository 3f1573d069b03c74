#!/usr/bin/env bash
# A new player's first minute, in a window: the settings dialog answered with quick clicks, the
# start movie filling the window, the title, a quick click on 新的旅程, the opening, the hero standing
# at the village's start until the ground is clicked, and SIGTERM in play.
source "$(dirname "$0")/lib.sh" "$@"

play_xserver 1024x768
play_start --windowed

# First run: the settings dialog asks. A quick click on a check box and one on OK both count.
wait_window '^Veltrane-' 60
# A person clicks once the dialog is drawn (its check boxes and buttons on the light panel).
wait_drawn dialog "${WIN_W}x$WIN_H+$WIN_X+$WIN_Y" 20
# (No window manager runs here: the dialog draws its own caption bar, 30 rows, above its controls.)
click 76 $((193 + 30))      # 音樂開啟
sleep 0.5
click 305 $((36 + 30))      # 確定
wait_for 20 settings_written || fail "the settings dialog's OK did not take a quick click"
grep -q 'music=1' "$PLAY_SETTINGS" || fail "the music check box did not take a quick click: $(tr '\n' ' ' <"$PLAY_SETTINGS")"
play_note "settings written: $(grep -v '^\[' "$PLAY_SETTINGS" | tr '\n' ' ')"

# The start movie plays stretched over the whole 640 x 480 window while start-up is still going on
# (the movie tests check the stretching). The program counts the movie frames it shows and tells
# the count in its state line: the sample's start movie has 20, and each is shown.
wait_window '^VTRPG$' 60
wait_title
state
[ "${S_movie_frames:-0}" -ge 20 ] || fail "the start movie's 20 frames were not shown: $STATE"
play_note "start movie shown ($S_movie_frames frames)"

# The title: the scene drawn under the menu.
wait_title
c=$(colours title "640x480+$WIN_X+$WIN_Y")
[ "$c" -gt 200 ] || fail "no title scene drawn ($c colours)"
play_note "title drawn ($c colours)"

# A quick click on 新的旅程: the opening, then the village.
click 320 314
wait_log '切換場景' 60
state
[ "$S_scene" = 26 ] || fail "the new game is not in the village (scene $S_scene)"
# The opening talk is on; the hero stands where the story put him while it is read.
hold_on 2 10
start_state=$STATE
hero_mark
hold_on 3 15
[ "$(hero_moved)" -eq 0 ] || fail "the hero walked off by himself: $start_state -> $STATE"
play_note "the hero stands at the start: $STATE"

# Click through the opening talk, one quick click a line. A line also ends by itself a while after
# it is typed, and the letterbox stays a moment after the last one: a click is the line's (or,
# made as it went, nobody's), and none walks the hero, the opening's last click included. While
# the letterbox shows no line there is nothing to click: a person waits for the picture (a click
# then, sent on a look the program answered a moment before, may come after the world shows).
last_click=
play_deadline 120
opening_end=$PLAY_END
while ((SECONDS < opening_end)); do
  state
  [ "$S_talk" = 0 ] && [ "$S_mode" != 4 ] && break
  if [ "$S_talk" = 0 ]; then settle; continue; fi
  hero_mark
  last_click=$STATE
  click 320 400
  settle
done
[ "$S_talk" = 0 ] || fail "the opening talk did not end with clicks: $STATE"
# The opening's last click walks nobody: once the event is over the hero stands where he stood
# before it, with no walk under way, and the click was not the ground's. On a machine so loaded
# that the checks above outlast the opening (its lines end by themselves), no click was made in it.
if [ -n "$last_click" ]; then
  settle 10
  [ "$(hero_moved)" -eq 0 ] || fail "the opening's last click walked the hero: $last_click -> $STATE"
  [ "$S_hero_x,$S_hero_z" = "$S_target_x,$S_target_z" ] || fail "the opening's last click sent the hero off: $STATE"
  [ "$S_press" != world ] || fail "the opening's last click was taken as a click on the ground: $STATE"
  play_note "the opening's last click walked nobody (press=$S_press)"
else
  play_note "the opening ended by itself before a click (the machine is slow): $STATE"
  settle 10
  [ "$(hero_moved)" -eq 0 ] || fail "the hero walked off after the opening without a click: $STATE"
fi
hero_mark
shot village >/dev/null
hold_on 2 10
[ "$(hero_moved)" -eq 0 ] || fail "the hero moved after the talk without a click: $STATE"

# A click on the ground ahead walks him there (once the picture has settled after the opening).
wait_for 10 settled || fail "the picture did not settle after the opening: $STATE"
click 320 330
walked() { state; moved=$(hero_moved); [ "$moved" -gt 5 ]; }
wait_for 10 walked || fail "a click on the ground did not walk the hero ($moved units): $STATE"
[ "$S_press" = world ] || fail "the click on the ground was not taken as the ground's: $STATE"
play_note "a click walked the hero $moved units"
shot walked >/dev/null

play_stop 2
