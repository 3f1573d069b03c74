# The play tests' common part: the real VTRPG on an X server of its own (Xvfb), driven as a person
# does through the X server (XTest, by xdotool: real pointer motion, quick and held clicks, keys,
# the wheel), watched through screenshots of the screen and the program's own logs.
#
# A scenario is a bash script tests/play/NAME_play.sh run by CTest with the build folder as its
# argument. It starts with
#     source "$(dirname "$0")/lib.sh" "$@"
# and then uses the functions below; `fail "why"` ends it (status 1) with the program's logs and the
# screenshots' folder named. Everything it makes (the X server's display, the settings, the logs, a
# copy of the sample game, screenshots) lives in one folder under $TMPDIR, removed when the scenario
# passes and kept when it fails (QV_PLAY_KEEP=1 keeps it always; QV_PLAY_SHOTS=DIR copies the
# screenshots there).
set -u

PLAY_BUILD=$(cd "${1:?usage: SCENARIO BUILD_DIR}" && pwd)
PLAY_NAME=$(basename "$0" .sh)
PLAY_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vtrpg-play-XXXXXX")
PLAY_DATA=$PLAY_DIR/data        # the game's data folder (a copy of the sample)
PLAY_HOME=$PLAY_DIR/home
PLAY_LOG=$PLAY_HOME/state/vtrpg/debug.txt
PLAY_SETTINGS=$PLAY_HOME/config/vtrpg/settings.ini
PLAY_SHOTS=$PLAY_DIR/shots
PLAY_XVFB_PID=
PLAY_PID=
PLAY_WID=
PLAY_STATUS=
mkdir -p "$PLAY_HOME"/config "$PLAY_HOME"/state "$PLAY_HOME"/data "$PLAY_SHOTS"
mkdir -m 700 "$PLAY_HOME"/runtime

for tool in Xvfb xdotool import convert xwininfo xprop xdpyinfo perl; do
  command -v "$tool" >/dev/null || { echo "$PLAY_NAME: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
[ -x "$PLAY_BUILD/bin/VTRPG" ] || { echo "$PLAY_NAME: no $PLAY_BUILD/bin/VTRPG"; exit 1; }
[ -x "$PLAY_BUILD/bin/vtrpg_start" ] || { echo "$PLAY_NAME: no $PLAY_BUILD/bin/vtrpg_start"; exit 1; }
[ -f "$PLAY_BUILD/sample/Veltrane.dat" ] || { echo "$PLAY_NAME: no sample game in $PLAY_BUILD/sample"; exit 1; }
cp -r "$PLAY_BUILD/sample/." "$PLAY_DATA"

export HOME=$PLAY_HOME XDG_CONFIG_HOME=$PLAY_HOME/config XDG_STATE_HOME=$PLAY_HOME/state \
  XDG_DATA_HOME=$PLAY_HOME/data XDG_RUNTIME_DIR=$PLAY_HOME/runtime
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# The sanitizers' exit checks are not what these scenarios test; the leak check at exit would also
# hold the program up after SIGTERM.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

play_note() { local t; printf -v t '%(%T)T' -1; echo "[$PLAY_NAME $t] $*"; }

# sleep SECONDS: the scenarios wait often (every poll), on 2 cores beside the program they watch; a
# process for each wait costs more than the wait's own work. This one waits in the shell itself: a
# read that times out on a pipe that nothing ever writes to (the shell holds its writing end).
# (The programs the scenario starts and leaves running do not get the pipe.)
exec {PLAY_NAP_FD}<> <(:)
sleep() { read -r -t "$1" -u "$PLAY_NAP_FD" _; return 0; }

# Every wait is for a time, never for a number of looks: a look (a state line, a screenshot) takes
# far longer on a busy machine, and the program answers later. A wait is given the seconds the
# program needs on a quiet machine, with room to spare, and gives up only after PLAY_SLOW times as
# long: its limit is a hang detector, never a measure of speed. A busy machine (load 40 on 2 cores)
# takes about three times as long as a quiet one; a program paced below 10 frames a second (PLAY_FPS)
# takes longer again, in proportion, for what goes at the frames' pace (a walk, a line typed out).
# QV_PLAY_SLOW sets the factor.
play_slow() {
  if [[ ${QV_PLAY_SLOW:-} =~ ^[1-9][0-9]*$ ]]; then PLAY_SLOW=$QV_PLAY_SLOW; return; fi
  PLAY_SLOW=3
  # 3 x 10 / PLAY_FPS, rounded up
  if [[ ${PLAY_FPS:-} =~ ^[1-9][0-9]*$ ]] && ((PLAY_FPS < 10)); then PLAY_SLOW=$(((30 + PLAY_FPS - 1) / PLAY_FPS)); fi
}
# play_deadline SECONDS: when a wait of SECONDS (on a quiet machine) gives up, on bash's SECONDS
# clock, in PLAY_END; how long that is in PLAY_LIMIT.
play_deadline() {
  local s=${1%%.*}
  [ "$s" = "$1" ] || s=$((${s:-0} + 1))
  play_slow
  PLAY_LIMIT=$((s * PLAY_SLOW))
  PLAY_END=$((SECONDS + PLAY_LIMIT))
}

play_cleanup() {
  local rc=$?
  [ -n "$PLAY_PID" ] && kill -KILL "$PLAY_PID" 2>/dev/null
  [ -n "$PLAY_XVFB_PID" ] && kill "$PLAY_XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  if [ -n "${QV_PLAY_SHOTS:-}" ]; then mkdir -p "$QV_PLAY_SHOTS/$PLAY_NAME" && cp "$PLAY_SHOTS"/*.png "$QV_PLAY_SHOTS/$PLAY_NAME/" 2>/dev/null; fi
  if [ "$rc" -eq 0 ] && [ "${QV_PLAY_KEEP:-0}" != 1 ]; then rm -rf "$PLAY_DIR"; else echo "$PLAY_NAME: kept $PLAY_DIR"; fi
  exit "$rc"
}
trap play_cleanup EXIT

fail() {
  play_note "FAIL: $*"
  # (Once: a screenshot that fails, with the X server gone, fails again.)
  [ -n "${PLAY_FAILING:-}" ] && return 1
  PLAY_FAILING=1
  shot fail-last >/dev/null 2>&1
  echo "--- debug log (last 40 lines)"; tail -n 40 "$PLAY_LOG" 2>/dev/null
  echo "--- program output (last 20 lines)"; tail -n 20 "$PLAY_DIR/program.out" 2>/dev/null
  exit 1
}

# play_xserver WxH: an X server of its own, at a free display number it picks itself.
# Its own in two ways. It lets in only this scenario's clients: they hold its cookie (XAUTHORITY),
# and a client of someone else who takes the number for a free one (another test run's /tmp does
# not show this server's socket) is refused instead of drawing or clicking here. And it never
# resets: an X server that resets when its last client leaves (a poll of xdotool that ends) drops
# a client that connects meanwhile (the program's first window), which then finds no display.
# The number it picks may be taken at the same moment by another X server (another run's, started
# the same way, or one a program starts at a fixed number): the server then ends as it starts
# ("server already running"), or a client with the cookie finds another's screen at the number. A
# new server is started then, again and again, until one is this scenario's own (within a time).
play_xserver() {
  local size=${1:-1024x768} try=0 end ready why
  export XAUTHORITY=$PLAY_DIR/xauthority
  PLAY_XCOOKIE=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  # One entry for any display number (the server picks it), read by the server and its clients.
  perl -e 'my $c = pack("H*", $ARGV[0]); my $n = "MIT-MAGIC-COOKIE-1";
    print pack("n n n n a* n a*", 0xFFFF, 0, 0, length $n, $n, length $c, $c)' "$PLAY_XCOOKIE" >"$XAUTHORITY"
  play_deadline 60; end=$PLAY_END
  while :; do
    try=$((try + 1))
    : >"$PLAY_DIR/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset -auth "$XAUTHORITY" \
      3>"$PLAY_DIR/display" >"$PLAY_DIR/xvfb.out" 2>&1 {PLAY_NAP_FD}<&- &
    PLAY_XVFB_PID=$!
    # The number comes once the server takes clients; a server that ends gives none.
    play_deadline 30; ready=$PLAY_END
    while [ ! -s "$PLAY_DIR/display" ] && kill -0 "$PLAY_XVFB_PID" 2>/dev/null && [ "$SECONDS" -le "$ready" ]; do
      sleep 0.1
    done
    if [ -s "$PLAY_DIR/display" ]; then
      export DISPLAY=:$(head -n 1 "$PLAY_DIR/display")
      PLAY_SCREEN=$size
      # A client with the cookie finds this server's screen at the number.
      if kill -0 "$PLAY_XVFB_PID" 2>/dev/null && xdpyinfo 2>/dev/null | grep -q "dimensions: *$size pixels"; then
        [ "$try" -gt 1 ] && play_note "an X server of this scenario's own at $DISPLAY (try $try)"
        return 0
      fi
      why="the X server at $DISPLAY did not answer as this scenario's"
    elif kill -0 "$PLAY_XVFB_PID" 2>/dev/null; then
      why="the X server gave no display number within $PLAY_LIMIT s"
    else
      why="the X server ended as it started: $(grep -v '^$' "$PLAY_DIR/xvfb.out" | tail -n 2 | tr '\n' ' ')"
    fi
    kill "$PLAY_XVFB_PID" 2>/dev/null
    wait "$PLAY_XVFB_PID" 2>/dev/null
    PLAY_XVFB_PID=
    play_note "$why (try $try)"
    [ "$SECONDS" -le "$end" ] || fail "no X server of this scenario's own after $try tries: $why"
    # (A moment apart: two servers that took one number at once do not meet again at the next.)
    sleep "0.$((RANDOM % 5 + 1))"
  done
}

# settings_written: the settings dialog's OK has stored its three options (one at a time: the file
# holds the first before the last).
settings_written() { local n; n=$(grep -c '^\(mode\|music\|sound\)=' "$PLAY_SETTINGS" 2>/dev/null); [ "${n:-0}" -ge 3 ]; }
# play_settings MODE: the three options as the settings dialog stores them (no dialog at start).
play_settings() {
  mkdir -p "$(dirname "$PLAY_SETTINGS")"
  printf '[Software\\Ardentia\\Veltrane]\nmode=%s\nmusic=0\nsound=0\n' "${1:-0}" >"$PLAY_SETTINGS"
}

# play_start ARGS...: starts VTRPG on the data copy (ARGS before --data). With PLAY_FPS set, the
# program draws that many frames a second at most (QV_FRAME_RATE), as a slow machine would. It is
# started as scripts/run.sh starts it, through vtrpg_start: a signal sent while the system still
# loads its libraries waits for its handlers.
play_start() {
  log_close
  QV_FRAME_RATE=${PLAY_FPS:-} "$PLAY_BUILD/bin/vtrpg_start" "$PLAY_BUILD/bin/VTRPG" "$@" --data "$PLAY_DATA" \
    >"$PLAY_DIR/program.out" 2>&1 {PLAY_NAP_FD}<&- &
  PLAY_PID=$!
  play_note "VTRPG $* (pid $PLAY_PID${PLAY_FPS:+, $PLAY_FPS frames a second})"
}

# wait_for SECONDS COMMAND...: polls the command every 0.2 s until it succeeds; false when it has
# not within SECONDS (given as on a quiet machine: play_deadline).
# (PLAY_LIMIT is the wait's own afterwards, for its caller's message, whatever the command waited.)
wait_for() {
  play_deadline "$1"; shift
  local end=$PLAY_END limit=$PLAY_LIMIT
  while [ "$SECONDS" -le "$end" ]; do
    if "$@"; then PLAY_LIMIT=$limit; return 0; fi
    if [ -n "$PLAY_PID" ] && ! kill -0 "$PLAY_PID" 2>/dev/null; then
      play_note "the program ended"
      PLAY_LIMIT=$limit
      return 1
    fi
    sleep 0.2
  done
  PLAY_LIMIT=$limit
  return 1
}

log_has() { grep -q -- "$1" "$PLAY_LOG" 2>/dev/null; }
# wait_log PATTERN [SECONDS]: the debug log gets a line holding PATTERN (a grep pattern).
wait_log() { wait_for "${2:-60}" log_has "$1" || fail "no '$1' in the debug log within $PLAY_LIMIT s"; }

# A top-level window of the program by its title (an extended regular expression of ASCII; the
# main window is '^VTRPG$'): its id in PLAY_WID and its place on the screen (WIN_X WIN_Y WIN_W WIN_H).
find_window() {
  PLAY_WID=$(xdotool search --onlyvisible --name "${1:-^VTRPG\$}" 2>/dev/null)
  PLAY_WID=${PLAY_WID##*$'\n'}   # the last
  [ -n "$PLAY_WID" ]
}
wait_window() { wait_for "${2:-60}" find_window "${1:-^VTRPG\$}" || fail "no window '${1:-VTRPG}' within $PLAY_LIMIT s"; window_geometry; }
window_geometry() {
  local info
  info=$(xwininfo -id "$PLAY_WID" 2>/dev/null) || fail "the window is gone"
  read_geometry "$info" WIN
}
# read_geometry INFO PREFIX: the place in xwininfo's INFO as PREFIX_X PREFIX_Y PREFIX_W PREFIX_H.
read_geometry() {
  local line k
  for k in X Y W H; do printf -v "$2_$k" '%s' ''; done
  while read -r line; do
    case $line in
      *"Absolute upper-left X"*) printf -v "$2_X" '%s' "${line##*[[:space:]]}" ;;
      *"Absolute upper-left Y"*) printf -v "$2_Y" '%s' "${line##*[[:space:]]}" ;;
      *Width:*) printf -v "$2_W" '%s' "${line##*[[:space:]]}" ;;
      *Height:*) printf -v "$2_H" '%s' "${line##*[[:space:]]}" ;;
    esac
  done <<<"$1"
}

# play_wm: a window manager (openbox) on the X server, awaited until it has taken the screen.
play_wm() {
  openbox >"$PLAY_DIR/openbox.out" 2>&1 {PLAY_NAP_FD}<&- &
  PLAY_WM_PID=$!
  wait_for 30 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || fail "the window manager did not start"
}
# frame_of WID: the window manager's frame round a window (_NET_FRAME_EXTENTS) in FRAME_L FRAME_R
# FRAME_T FRAME_B; false while it has none.
frame_of() {
  local v
  v=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$v" ] || return 1
  IFS=, read -r FRAME_L FRAME_R FRAME_T FRAME_B <<<"$v"
  [ "$((FRAME_L + FRAME_R + FRAME_T + FRAME_B))" -gt 0 ]
}
# close_box: a person's click on the close box at the right end of the window's caption (the
# window manager's frame, as frame_of read it).
close_box() {
  window_geometry
  xdotool mousemove $((WIN_X + WIN_W + FRAME_R - FRAME_T / 2 - 3)) $((WIN_Y - FRAME_T / 2))
  sleep 0.2
  xdotool mousedown 1 sleep 0.15 mouseup 1
}

# Input, in the window's own pixels (x y from its top-left corner): the pointer moves there through
# the X server, then the button is clicked at once (a quick click: press and release together),
# or held for a person's ~150 ms (hold_click), or only pressed or released.
# (The pointer moves without --sync: a move to where it already is would wait for a motion that
# never comes.)
point() { window_geometry; xdotool mousemove $((WIN_X + $1)) $((WIN_Y + $2)); sleep 0.05; }
click() { point "$1" "$2"; xdotool click 1; PLAY_SENT=$((PLAY_SENT + 2)); }
right_click() { point "$1" "$2"; xdotool click 3; PLAY_SENT=$((PLAY_SENT + 2)); }
# jump_click X Y: the pointer jumps there and clicks at once, with no motion between (a tap on a
# touch screen or a pad).
jump_click() { window_geometry; xdotool mousemove $((WIN_X + $1)) $((WIN_Y + $2)) click 1; PLAY_SENT=$((PLAY_SENT + 2)); }
# (One xdotool for the press, the wait and the release: a busy machine would lengthen the click by
# the start of a second one.)
hold_click() { point "$1" "$2"; xdotool mousedown 1 sleep "${3:-0.15}" mouseup 1; PLAY_SENT=$((PLAY_SENT + 2)); }
wheel() { point "$1" "$2"; if [ "$3" = up ]; then xdotool click 4; else xdotool click 5; fi; PLAY_SENT=$((PLAY_SENT + 2)); }
# key NAME...: keys as xdotool names them (Return, Escape, w, F6), to the window under the pointer.
key() { xdotool key --delay 60 "$@"; PLAY_SENT=$((PLAY_SENT + 2 * $#)); }
hold_key() { xdotool keydown "$1" sleep "$2" keyup "$1"; PLAY_SENT=$((PLAY_SENT + 2)); }
# (Typed characters go in together, a few to a frame: a text counts as a key.)
type_text() { xdotool type --delay 40 -- "$1"; PLAY_SENT=$((PLAY_SENT + 2)); }

# shot NAME: the whole screen as $PLAY_SHOTS/NAME.png; prints the file. (Packed at zlib's fastest
# level: a scenario takes many, and the pixels are the same.)
shot() {
  local f=$PLAY_SHOTS/$1.png
  import -window root -quality 10 "$f" 2>/dev/null || fail "no screenshot"
  echo "$f"
}
# colours NAME [WxH+X+Y]: the number of distinct colours in a screenshot, or in a region of it
# (screen pixels). A drawn 3-D scene has hundreds; a black or blank screen a handful.
colours() {
  local f=$PLAY_SHOTS/$1.png
  if [ -n "${2:-}" ]; then convert "$f" -crop "$2" +repage -format %k info:; else convert "$f" -format %k info:; fi
}
# pixel NAME X Y [X Y]...: the colour of screen pixels as "R,G,B" (one line each).
pixel() {
  local f=$PLAY_SHOTS/$1 fmt=
  shift
  while [ $# -ge 2 ]; do
    fmt+="%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]"
    shift 2
    [ $# -ge 2 ] && fmt+='\n'
  done
  convert "$f.png" -format "$fmt" info:
}
# differing NAME1 NAME2 [WxH+X+Y]: how many pixels differ between two screenshots (in a region).
differing() {
  local a=$PLAY_SHOTS/$1.png b=$PLAY_SHOTS/$2.png
  if [ -n "${3:-}" ]; then
    convert "$a" -crop "$3" +repage "$PLAY_DIR/cmp-a.png"; convert "$b" -crop "$3" +repage "$PLAY_DIR/cmp-b.png"
    a=$PLAY_DIR/cmp-a.png; b=$PLAY_DIR/cmp-b.png
  fi
  # (compare's answer's first word, of each line)
  local out line
  out=$(compare -metric AE "$a" "$b" null: 2>&1)
  while IFS= read -r line; do echo "${line%% *}"; done <<<"$out"
}

# state: the game writes one line of its state to the debug log on SIGUSR1 (scene, screen, request,
# talk, battle, money, the hero's position and target, the cursor in the view's pixels, the buttons
# held, the hovered screen, the choice panel, the big map, the minimap's range, the saves, the
# dialogue string a talk shows or -1, where the last left press was taken in the view's pixels,
# whether the picture still settles after something ended by itself);
# sets STATE (the line) and S_<field> for each field (S_scene, S_screen, S_talk, S_money, S_hero_x,
# S_hero_y, S_hero_z, S_target_x.., S_cursor_x, S_cursor_y, S_pressed_x, S_pressed_y, ...). During
# start-up the line names only the step start-up is at (S_startup; empty once the game's loop
# answers).
state() {
  local line
  S_startup=
  # What the log holds already is passed over; the answer is the last state line that comes after.
  log_read
  [ -n "$LOG_PART" ] && LOG_SKIP=1
  LOG_STATE=
  kill -USR1 "$PLAY_PID" 2>/dev/null || fail "the program is not running"
  play_deadline 10
  local end=$PLAY_END
  while :; do
    log_read
    [ -n "$LOG_STATE" ] && break
    [ "$SECONDS" -le "$end" ] || fail "the game wrote no state line within $PLAY_LIMIT s (is the loop running?)"
    sleep 0.1
  done
  line=$LOG_STATE
  STATE=$line
  local kv k v
  for kv in ${line#state }; do
    k=${kv%%=*}; v=${kv#*=}
    if [ "$k" = hero ]; then
      IFS=, read -r S_hero_x S_hero_y S_hero_z <<<"$v"
    elif [ "$k" = target ]; then
      IFS=, read -r S_target_x S_target_y S_target_z <<<"$v"
    elif [ "$k" = cursor ]; then
      IFS=, read -r S_cursor_x S_cursor_y <<<"$v"
    elif [ "$k" = pressed ]; then
      IFS=, read -r S_pressed_x S_pressed_y <<<"$v"
    else
      printf -v "S_$k" '%s' "$v"
    fi
  done
}
# The debug log is read as it grows, through a descriptor kept open on it from the first read after
# the program wrote it (a program started again empties it: play_start lets go of it). log_read
# reads the lines written since the last read, the last state line among them in LOG_STATE; a line
# still being written is kept until its end comes (and one begun before a state request is not its
# answer).
LOG_FD=
LOG_PART=
LOG_SKIP=
LOG_STATE=
log_close() {
  [ -n "$LOG_FD" ] && exec {LOG_FD}<&-
  LOG_FD= LOG_PART= LOG_SKIP=
}
log_read() {
  local line
  if [ -z "$LOG_FD" ]; then
    [ -r "$PLAY_LOG" ] || return 0
    exec {LOG_FD}<"$PLAY_LOG" || { LOG_FD=; return 0; }
  fi
  while IFS= read -r -u "$LOG_FD" line; do
    line=$LOG_PART$line
    LOG_PART=
    if [ -n "$LOG_SKIP" ]; then LOG_SKIP=; continue; fi
    [[ $line == 'state '* ]] && LOG_STATE=$line
  done
  LOG_PART+=$line
}
# await_frames FRAME: waits until the program has drawn its frame FRAME (the state line's count),
# however slowly it draws: it gives up only when no frame at all comes for a while (a hang), or
# sooner when the program waits on a message it told (its message window holds the loop: no frame
# comes until a person answers it), saying what it told.
frames_past() { state; [ "${S_frames:-0}" -ge "$1" ]; }
# waits_on_message: the last line of the debug log besides the state lines is a message told
# (TOLD); while its window is up, the program writes only state lines.
waits_on_message() { TOLD=$(grep -av '^state ' "$PLAY_LOG" 2>/dev/null | tail -n 1); [[ $TOLD == '[ 訊息 ]'* ]]; }
await_frames() {
  local last=-1 end=0 told=0 limit
  while ! frames_past "$1"; do
    if [ "${S_frames:-0}" != "$last" ]; then
      last=${S_frames:-0}
      play_deadline 10; told=$PLAY_END
      play_deadline 60; end=$PLAY_END limit=$PLAY_LIMIT
    fi
    if [ "$SECONDS" -gt "$told" ] && waits_on_message; then
      fail "the program has drawn no frame since it told a message, whose window is up: $TOLD"
    fi
    [ "$SECONDS" -le "$end" ] || fail "the program drew no frame for $limit s: $STATE"
    sleep 0.1
  done
}
# settle [FRAMES]: what a person waits for after a click before looking again: the program has
# drawn FRAMES (3) more frames since, and more for what was sent since the last settle (PLAY_SENT:
# the program takes a press and its release in frames of their own, so a click takes two and a
# burst of keys two a key), so what was sent before (a click, keys) has been taken, however slowly
# the machine draws. (A state read at once can still show the time before it.)
PLAY_SENT=0
settle() {
  state
  local frames=$((${1:-3} + PLAY_SENT))
  PLAY_SENT=0
  await_frames $((S_frames + frames))
}
# settled: the picture has settled (the state line says so): after something that ended by itself
# (a line, an event) the game takes no press for a second and three frames, and a press made then
# does nothing; a person sees it end before clicking on.
settled() { S_settling=; state; [ "$S_settling" = 0 ]; }
# hold_on SECONDS [FRAMES]: a person watches for SECONDS, and the program draws at least FRAMES (3)
# more frames meanwhile (as settle counts them), before looking whether something happened that
# should not have (a walk off, a click acting twice, a panel gone): what goes by the clock and what
# goes by the frames have both had their time, however slowly the machine draws.
hold_on() {
  state
  local frames=$((S_frames + ${2:-3} + PLAY_SENT))
  PLAY_SENT=0
  sleep "$1"
  await_frames "$frames"
}
# paste_into X Y TEXT: TEXT put on the clipboard (xclip, which serves one request and ends) and
# pasted over the field's text at X,Y (a click, Ctrl+A, Ctrl+V); the field must take it.
# paste_refused X Y TEXT: the same, and the field must refuse it (the program read the text and
# said why not in its status bar).
# paste_cut X Y TEXT: the same, and the field must keep only what it holds of it (the program said
# in its status bar what it stored and what it left out).
# The program says in its debug log what each read of the clipboard gave, and each refusal of a
# field. A read that got nothing is a paste that did not arrive: on a busy machine the clipboard's
# owner (xclip, starved) may not answer within the second the program's library waits, which then
# gives up and takes the clipboard itself, empty (and so xclip ends as if it had served). The text
# is then put on the clipboard again and pasted again, until a read gets it (within a time); the
# paste fails only when the program read it and the field did other than expected.
paste_into() { paste_text take "$@"; }
paste_refused() { paste_text refuse "$@"; }
paste_cut() { paste_text cut "$@"; }
# The debug log's lines from line $1 on that tell of the clipboard (PASTE_READ: the last read's
# line) and of a refusal (PASTE_REFUSAL: the last).
paste_lines() {
  local line
  PASTE_READ= PASTE_REFUSAL=
  while IFS= read -r line; do
    case $line in
      '剪貼簿: '*) PASTE_READ=$line ;;
      '欄位不收: '*) PASTE_REFUSAL=${line#欄位不收: } ;;
    esac
  done < <(tail -n "+$1" "$PLAY_LOG" 2>/dev/null)
}
paste_read() { paste_lines "$1"; [ -n "$PASTE_READ" ]; }
paste_text() {
  local want=$1 x=$2 y=$3 text=$4 clip from try=0 end
  play_deadline 60; end=$PLAY_END
  while :; do
    try=$((try + 1))
    from=$(($(wc -l <"$PLAY_LOG") + 1))
    printf '%s' "$text" | xclip -quiet -selection clipboard -i -loops 1 >/dev/null 2>&1 {PLAY_NAP_FD}<&- &
    clip=$!
    # (A moment for xclip to take the clipboard: a read before it has the clipboard gets nothing and
    # is tried again.)
    sleep 0.2
    click "$x" "$y"; key ctrl+a; key ctrl+v
    # The read is awaited however late the program takes the keys.
    wait_for 60 paste_read "$from" || { kill "$clip" 2>/dev/null; fail "the program did not read the clipboard pasted at $x,$y"; }
    if [[ $PASTE_READ != '剪貼簿: 沒有文字'* ]]; then
      # (xclip ends once it has served the read.)
      wait_for 10 eval '! kill -0 '"$clip"' 2>/dev/null' || kill "$clip" 2>/dev/null
      wait "$clip" 2>/dev/null
      break
    fi
    kill "$clip" 2>/dev/null
    wait "$clip" 2>/dev/null
    play_note "the paste at $x,$y did not arrive ($PASTE_READ, try $try): again"
    [ "$SECONDS" -le "$end" ] || fail "the program's reads of the clipboard pasted at $x,$y got nothing ($try tries)"
  done
  # What the field did with the text comes with the frames after the read.
  settle
  paste_lines "$from"
  if [ "$want" = take ]; then
    [ -z "$PASTE_REFUSAL" ] || fail "the field at $x,$y read the paste and refused it: $PASTE_REFUSAL"
  elif [ "$want" = cut ]; then
    [[ $PASTE_REFUSAL == 只存入* ]] || fail "the field at $x,$y did not say it kept only a part of the paste: $PASTE_REFUSAL"
    play_note "the field at $x,$y kept a part of the paste: $PASTE_REFUSAL"
  else
    [ -n "$PASTE_REFUSAL" ] || fail "the field at $x,$y took the paste"
    play_note "the field at $x,$y refused the paste: $PASTE_REFUSAL"
  fi
}
# The program's message window (its title is "VTRPG " and what it is about); its place in MSG_*.
find_message() {
  local id
  id=$(xdotool search --onlyvisible --name '^VTRPG .' 2>/dev/null)
  id=${id##*$'\n'}   # the last
  [ -n "$id" ] || return 1
  local info
  info=$(xwininfo -id "$id" 2>/dev/null) || return 1
  MSG_ID=$id
  read_geometry "$info" MSG
}
no_message() { ! find_message; }
# A person's click on the message window's one button (centred at its foot; with no window
# manager the window draws its own caption bar).
message_click() {
  xdotool mousemove $((MSG_X + MSG_W / 2)) $((MSG_Y + MSG_H - 27))
  sleep 0.15
  xdotool mousedown 1; sleep 0.15; xdotool mouseup 1
}
# ground_distance AX AZ BX BZ: the distance between two points of the ground, rounded down, in
# DIST, as awk's floating point gives it. The state line writes places with one decimal: in tenths
# they are whole numbers and the shell reckons the distance exactly, without a process of its own.
# Only a distance of exactly a whole number, which floating point can round either way, and a place
# written otherwise go to awk.
ground_distance() {
  local t n x y
  t=()
  for n in "$@"; do
    [[ $n =~ ^(-?)([0-9]+)(\.([0-9]))?$ ]] || { ground_distance_awk "$@"; return 0; }
    t+=($((${BASH_REMATCH[1]}(10#${BASH_REMATCH[2]} * 10 + 10#${BASH_REMATCH[4]:-0}))))
  done
  # The square (in hundredths) and its root rounded down (Newton's), in tenths.
  n=$(((t[0] - t[2]) ** 2 + (t[1] - t[3]) ** 2))
  x=$n
  if ((n > 1)); then
    y=$(((x + 1) / 2))
    while ((y < x)); do x=$y; y=$(((x + n / x) / 2)); done
  fi
  if ((x > 0 && x % 10 == 0 && x * x == n)); then ground_distance_awk "$@"; else DIST=$((x / 10)); fi
}
ground_distance_awk() { DIST=$(awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" 'BEGIN {printf "%d", sqrt((a-c)^2+(b-d)^2)}'); }
# The distance the hero moved between two `state` calls (saved with `hero_mark`), rounded down:
# printed by hero_moved, in DIST after hero_moved_dist.
hero_mark() { M_x=$S_hero_x; M_z=$S_hero_z; }
hero_moved_dist() { ground_distance "$M_x" "$M_z" "$S_hero_x" "$S_hero_z"; }
hero_moved() { hero_moved_dist; echo "$DIST"; }

# wait_drawn NAME WxH+X+Y MIN [SECONDS]: what a person waits for before clicking: screenshots NAME
# until the region (screen pixels) shows more than MIN colours.
wait_drawn() {
  local name=$1 region=$2 min=$3 end
  play_deadline "${4:-60}"; end=$PLAY_END
  while [ "$SECONDS" -le "$end" ]; do
    shot "$name" >/dev/null
    [ "$(colours "$name" "$region")" -gt "$min" ] && return 0
    [ -z "$PLAY_PID" ] || kill -0 "$PLAY_PID" 2>/dev/null || fail "the program ended while $name was awaited"
    sleep 0.2
  done
  fail "$name was not drawn within $PLAY_LIMIT s (see shots/$name.png)"
}

# wait_differs BEFORE NAME WxH+X+Y [SECONDS]: screenshots NAME until the region differs from the
# screenshot BEFORE (what a person waits for after a click: the game shows its answer).
wait_differs() {
  local before=$1 name=$2 region=$3 end
  play_deadline "${4:-20}"; end=$PLAY_END
  while [ "$SECONDS" -le "$end" ]; do
    shot "$name" >/dev/null
    [ "$(differing "$before" "$name" "$region")" -gt 20 ] && return 0
    sleep 0.2
  done
  fail "$name did not change from $before within $PLAY_LIMIT s (see shots/$name.png)"
}

# wait_still NAME WxH+X+Y [SECONDS]: screenshots NAME until the region stays the same over two
# shots in a row with frames drawn between them (the program has taken what was sent and drawn it,
# however slowly it runs: two shots a moment apart can fall in one slow frame; on a busy machine a
# screenshot alone can take seconds).
wait_still() {
  local name=$1 region=$2 end limit
  play_deadline "${3:-60}"; end=$PLAY_END limit=$PLAY_LIMIT
  shot "$name-before" >/dev/null
  while [ "$SECONDS" -le "$end" ]; do
    sleep 0.3
    if [ -n "$PLAY_PID" ]; then state; await_frames $((S_frames + 2)); fi
    shot "$name" >/dev/null
    [ "$(differing "$name-before" "$name" "$region")" -eq 0 ] && return 0
    cp "$PLAY_SHOTS/$name.png" "$PLAY_SHOTS/$name-before.png"
  done
  fail "$name did not come to rest within $limit s (see shots/$name.png)"
}

# wait_title [SECONDS]: the title is up and drawn (the game answers on screen 1 and has drawn its
# frames; the scene shows under the menu), however long the start movie and the start-up take.
title_drawn() {
  state
  [ "$S_screen" = 1 ] && [ "${S_frames:-0}" -ge 3 ] || return 1
  shot title >/dev/null
  window_geometry
  [ "$(colours title "200x26+$((WIN_X + 220))+$((WIN_Y + 251))")" -gt 40 ]
}
wait_title() {
  wait_log '-- 初始化 ok --' "${1:-120}"
  wait_for "${1:-120}" title_drawn || fail "the title was not drawn (see shots/title.png): ${STATE:-}"
}

# play_ends SECONDS: waits until the program has ended; false when it has not within SECONDS
# (play_deadline), and never sooner than 30 s (PLAY_SLOW times): an end is awaited, not timed. The
# process is gone only once the last of its threads has gone, and on a busy machine the last is
# often a library's thread of the lowest priority (Mesa's shader-cache writer), seconds after the
# program's own end.
play_ends() {
  local end s=${1%%.*}
  [ "${s:-0}" -ge 30 ] || s=30
  play_deadline "$s"; end=$PLAY_END
  while kill -0 "$PLAY_PID" 2>/dev/null; do
    [ "$SECONDS" -le "$end" ] || return 1
    sleep 0.05
  done
}
# wait_ended WHAT: the program ends by itself with status 0 (WHAT ended it).
wait_ended() {
  local status
  play_ends 10 || fail "$1 did not end the program within $PLAY_LIMIT s"
  wait "$PLAY_PID"; status=$?
  PLAY_PID=
  [ "$status" -eq 0 ] || fail "$1 ended the program with status $status"
  play_note "$1 ended the program (status 0)"
}

# play_stop [SECONDS]: SIGTERM; the program must end (play_ends SECONDS: 2 by default, awaited at
# least 30 s) with status 0. How long it took is noted.
play_stop() {
  local start end
  start=$(date +%s%N)
  kill -TERM "$PLAY_PID" 2>/dev/null || fail "the program was not running at SIGTERM"
  play_ends "${1:-2}" || fail "SIGTERM did not end the program within $PLAY_LIMIT s"
  wait "$PLAY_PID"; PLAY_STATUS=$?
  end=$(date +%s%N)
  play_note "ended $(( (end - start) / 1000000 )) ms after SIGTERM, status $PLAY_STATUS"
  PLAY_PID=
  [ "$PLAY_STATUS" -eq 0 ] || fail "status $PLAY_STATUS after SIGTERM"
}
