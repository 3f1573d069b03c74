#!/usr/bin/env bash
# The number a scenario's X server picks may be taken by another X server at the same moment
# (another run's, started the same way, or one a program starts at a fixed number). The scenario
# then starts another server, and goes on on that one:
# - the server ends as it starts, the number another's ("server already running"): here the first
#   server the scenario starts is given the number of a server that runs already, as the one that
#   lost the race to it would have;
# - the number is written, but what answers there is not the scenario's server (a client with its
#   cookie is refused, or finds another screen): here the first server says the other's number and
#   waits.
source "$(dirname "$0")/lib.sh" "$@"

OTHER_PID=
trap 'rc=$?; [ -n "$OTHER_PID" ] && kill "$OTHER_PID" 2>/dev/null; (exit $rc); play_cleanup' EXIT

# The other X server.
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp \
  3>"$PLAY_DIR/other" >"$PLAY_DIR/other.out" 2>&1 {PLAY_NAP_FD}<&- &
OTHER_PID=$!
wait_for 30 test -s "$PLAY_DIR/other" || fail "the other X server did not start"
other=$(head -n 1 "$PLAY_DIR/other")

# The X server as the scenario starts it (Xvfb on the PATH), the first time as the case has it.
REAL_XVFB=$(command -v Xvfb)
mkdir -p "$PLAY_DIR/bin"
export REAL_XVFB OTHER_NUMBER=$other STARTS=$PLAY_DIR/starts
cat >"$PLAY_DIR/bin/Xvfb" <<'EOF'
#!/usr/bin/env bash
echo start >>"$STARTS"
[ "$(wc -l <"$STARTS")" -gt 1 ] && exec "$REAL_XVFB" "$@"
case $CASE in
  lost) exec "$REAL_XVFB" ":$OTHER_NUMBER" "$@" ;;                # the number taken: it ends at start
  other) echo "$OTHER_NUMBER" >&3; exec sleep 600 ;;               # another's number, and no server
esac
EOF
chmod +x "$PLAY_DIR/bin/Xvfb"
PATH=$PLAY_DIR/bin:$PATH

for CASE in lost other; do
  export CASE
  : >"$STARTS"
  play_xserver 640x480
  starts=$(wc -l <"$STARTS")
  play_note "$CASE: the scenario's X server at $DISPLAY after $starts starts (the other at :$other)"
  [ "$starts" -ge 2 ] || fail "$CASE: the first X server was taken as the scenario's"
  [ "$DISPLAY" != ":$other" ] || fail "$CASE: the scenario goes on at the other's number :$other"
  xdpyinfo 2>/dev/null | grep -q 'dimensions: *640x480 pixels' || fail "$CASE: a client did not reach the scenario's server"
  kill "$PLAY_XVFB_PID"
  wait "$PLAY_XVFB_PID" 2>/dev/null
  PLAY_XVFB_PID=
done
