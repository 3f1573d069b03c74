#!/usr/bin/env bash
# A paste that did not arrive is pasted again. On a busy machine the clipboard's owner (xclip, which
# the scenarios paste from) may be starved while the program reads: the program's library waits a
# second for it, gets nothing and takes the clipboard itself, and nothing is pasted. Here the first
# xclip is held (stopped) from the moment it has the clipboard until the program's read is over:
# the program says in its debug log that the read got nothing, the scenario pastes again, and the
# scene page's name field takes the text (the editor marks the work unsaved).
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/editor_lib.sh"

# xclip as the scenarios start it (on the PATH), the first one held.
REAL_XCLIP=$(command -v xclip)
mkdir -p "$PLAY_DIR/bin"
export REAL_XCLIP HELD=$PLAY_DIR/held PLAY_LOG
cat >"$PLAY_DIR/bin/xclip" <<'EOF'
#!/usr/bin/env bash
mkdir "$HELD" 2>/dev/null || exec "$REAL_XCLIP" "$@"
reads() { grep -c '^剪貼簿: ' "$PLAY_LOG" 2>/dev/null; }
before=$(reads)
"$REAL_XCLIP" "$@" &
clip=$!
trap 'kill -CONT $clip; kill $clip; exit 1' TERM
sleep 0.3
kill -STOP "$clip"
while [ "$(reads)" = "$before" ] && kill -0 "$clip" 2>/dev/null; do sleep 0.1; done
kill -CONT "$clip"
wait "$clip"
EOF
chmod +x "$PLAY_DIR/bin/xclip"
PATH=$PLAY_DIR/bin:$PATH

play_xserver 1600x1000
play_wm
play_settings 0
start_editor
title_is "$TITLE"
NAME="東門"
paste_into 170 270 "$NAME"   # the scene page's name field
[ -d "$HELD" ] || fail "the paste did not go through the held xclip"
title_is "$TITLE *"
# The log tells the two reads: the first got nothing, the second the text.
reads=$(grep '^剪貼簿: ' "$PLAY_LOG" | tr '\n' ';')
play_note "the program's reads: $reads"
[[ $reads == '剪貼簿: 沒有文字'*';剪貼簿: 讀到 6 位元組;' ]] || fail "the reads were not one that got nothing and one of the text: $reads"
shot pasted >/dev/null
play_stop 5
