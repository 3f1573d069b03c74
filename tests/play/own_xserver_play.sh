#!/usr/bin/env bash
# The scenarios' X server is their own, whatever other X servers the machine runs (a desktop, other
# test runs, other people's servers) and however quickly clients come and go on it:
# - another X server already running: the scenario's server takes another number, and its clients
#   reach it;
# - someone who takes the scenario's number for a free one (a private /tmp hides its socket) and
#   starts a server there: that server does not start, and that person's clients are refused
#   rather than drawing or clicking in the scenario;
# - clients that connect while others leave (the program's first window while xdotool polls for
#   it) are all let in: a server that resets when its last client leaves drops them.
source "$(dirname "$0")/lib.sh" "$@"

OTHER_PID=
trap 'rc=$?; [ -n "$OTHER_PID" ] && kill "$OTHER_PID" 2>/dev/null; (exit $rc); play_cleanup' EXIT

# Another X server first, at the number a server started now would pick.
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp 3>"$PLAY_DIR/other" >"$PLAY_DIR/other.out" 2>&1 &
OTHER_PID=$!
wait_for 30 test -s "$PLAY_DIR/other" || fail "the other X server did not start"
other=$(head -n 1 "$PLAY_DIR/other")

play_xserver 640x480
play_note "the other server at :$other, the scenario's at $DISPLAY"
[ "$DISPLAY" != ":$other" ] || fail "the scenario's server took the other's number :$other"
xdpyinfo 2>/dev/null | grep -q 'dimensions: *640x480 pixels' || fail "a client did not reach the scenario's server"

# Someone starts a server at the scenario's number: it does not start, and theirs is refused.
Xvfb "$DISPLAY" -screen 0 320x240x24 -nolisten tcp >"$PLAY_DIR/same.out" 2>&1 &
same=$!
wait_for 30 eval '! kill -0 $same 2>/dev/null' || { kill "$same"; fail "a second X server started at $DISPLAY"; }
if XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1; then
  fail "a client without the scenario's cookie was let into its server"
fi
xdpyinfo 2>/dev/null | grep -q 'dimensions: *640x480 pixels' || fail "the scenario's server is gone from $DISPLAY"

# Clients that come and go: two at a time, each connecting again as soon as it has left (as the
# X protocol's connection set-up, with the cookie); every one is let in.
connect_often() {
  perl -MSocket -e '
    my ($n, $cookie, $count) = @ARGV;
    my $c = pack("H*", $cookie);
    my $name = "MIT-MAGIC-COOKIE-1";
    my $setup = pack("a1 x v v v v x2", "l", 11, 0, length $name, length $c) . $name . "\0\0" . $c;
    my $refused = 0;
    for (1 .. $count) {
      socket(my $s, PF_UNIX, SOCK_STREAM, 0) or die "socket: $!";
      my $reply = "";
      if (connect($s, pack_sockaddr_un("\0/tmp/.X11-unix/X$n"))) {
        syswrite($s, $setup);
        while (length($reply) < 8) { my $got = sysread($s, $reply, 8 - length($reply), length($reply)); last unless $got; }
      }
      $refused++ unless length($reply) == 8 && substr($reply, 0, 1) eq "\x01";
      close $s;
    }
    print "$refused\n";' "${DISPLAY#:}" "$PLAY_XCOOKIE" "$1"
}
connect_often 150 >"$PLAY_DIR/clients-a" &
a=$!
connect_often 150 >"$PLAY_DIR/clients-b"
wait "$a"
refused=$(( $(cat "$PLAY_DIR/clients-a") + $(cat "$PLAY_DIR/clients-b") ))
play_note "300 quick clients, $refused of them dropped"
[ "$refused" -eq 0 ] || fail "$refused of 300 clients that connected while others left were dropped"
