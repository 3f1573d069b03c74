#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, fixed time.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/private_env.sh
secs=${1:-10}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQV_FUZZ=ON -DQV_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_all
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
passed=0
failed=0
for t in build-fuzz/bin/*_fuzz; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus=fuzz/corpus/${name%_fuzz}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  # Each target gets settings, state, runtime, data and temp folders of its own.
  own=$(mktemp -d)
  for sub in config state data runtime drives tmp; do mkdir -m 700 "$own/$sub"; done
  if XDG_CONFIG_HOME="$own/config" XDG_STATE_HOME="$own/state" XDG_DATA_HOME="$own/data" \
     XDG_RUNTIME_DIR="$own/runtime" QV_DRIVE_ROOT="$own/drives" TMPDIR="$own/tmp" \
     "$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$work" >"$work.log" 2>&1; then
    echo "fuzz: $name ok"
    passed=$((passed + 1))
  else
    echo "fuzz: $name FAILED"; tail -40 "$work.log"
    failed=$((failed + 1))
  fi
  rm -rf "$work" "$work.log" "$own"
done
echo "fuzz targets clean: $passed of $((passed + failed))"
[ "$failed" -eq 0 ]
