#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Options after the script's name go to
# VTRPG. Without --data the program runs on the sample game, made once into
# $XDG_DATA_HOME/vtrpg/sample (again whenever the generator changed; a sample holding changes of
# the user's own is kept beside the new one and named again when the program ends, see
# sample_dir.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
if [ ! -x "$root/build/bin/VTRPG" ]; then
  echo "run: building the program in $root/build; the first build takes several minutes," \
       "later ones only what changed"
fi
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)"

has_data=0
for arg in "$@"; do
  case "$arg" in
    --data|--data=*) has_data=1 ;;
  esac
done
# The program is started through vtrpg_start, which holds SIGINT, SIGTERM and SIGUSR1 until the
# program's handlers are in place: a signal sent while the system loads its libraries waits.
start=("$root/build/bin/vtrpg_start" "$root/build/bin/VTRPG")
if [ "$has_data" -eq 1 ]; then
  exec "${start[@]}" "$@"
fi

sample="${XDG_DATA_HOME:-$HOME/.local/share}/vtrpg/sample"
generator="$root/build/bin/make_sample_data"
# The generator and the shared libraries whose writers it uses.
stamp="$(cat "$generator" "$root"/build/bin/lib*.so* | sha256sum | cut -d' ' -f1)"
source "$root/scripts/sample_dir.sh"
qv_refresh_sample "$sample" "$generator" "$stamp"
if [ -z "$QV_SAMPLE_NOTICE" ]; then
  exec "${start[@]}" --data "$sample" "$@"
fi
# An older sample was kept: said again once the program ends, where the program's own lines and
# the build's do not scroll it away.
# The script waits for the program and passes on the signals that end it.
"${start[@]}" --data "$sample" "$@" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null' TERM HUP
trap 'kill -INT "$pid" 2>/dev/null' INT
while kill -0 "$pid" 2>/dev/null; do wait "$pid" || true; done
status=0
wait "$pid" || status=$?
printf '\n%s\n' "$QV_SAMPLE_NOTICE"
exit "$status"
