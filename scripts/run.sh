#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Options after the script's name go to
# VTRPG. Without --data the program runs on the sample game, made once into
# $XDG_DATA_HOME/vtrpg/sample (again whenever the generator changed; a sample holding changes of
# the user's own is kept beside the new one, see sample_dir.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)"

has_data=0
for arg in "$@"; do
  case "$arg" in
    --data|--data=*) has_data=1 ;;
  esac
done
if [ "$has_data" -eq 1 ]; then
  exec "$root/build/bin/VTRPG" "$@"
fi

sample="${XDG_DATA_HOME:-$HOME/.local/share}/vtrpg/sample"
generator="$root/build/bin/make_sample_data"
# The generator and the shared libraries whose writers it uses.
stamp="$(cat "$generator" "$root"/build/bin/lib*.so* | sha256sum | cut -d' ' -f1)"
source "$root/scripts/sample_dir.sh"
qv_refresh_sample "$sample" "$generator" "$stamp"
exec "$root/build/bin/VTRPG" --data "$sample" "$@"
