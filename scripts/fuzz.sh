#!/usr/bin/env bash
# Builds the libFuzzer targets (in the test build, build-test/: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a short, fixed time, as many at once as there are
# cores.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/private_env.sh
source scripts/build_env.sh
secs=${1:-10}
jobs=$(nproc)
qv_configure_test_build
cmake --build build-test -j"$jobs" --target fuzz_all
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
results=$(mktemp -d)
# Runs one target; its result goes to $results/NAME (ok, or the end of its log).
fuzz_one() {
  local t=$1 name corpus work own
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
    echo ok > "$results/$name"
  else
    tail -40 "$work.log" > "$results/$name"
  fi
  rm -rf "$work" "$work.log" "$own"
}
targets=()
for t in build-test/bin/*_fuzz; do [ -x "$t" ] && targets+=("$t"); done
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait
passed=0
failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  if [ "$(cat "$results/$name" 2>/dev/null)" = ok ]; then
    echo "fuzz: $name ok"
    passed=$((passed + 1))
  else
    echo "fuzz: $name FAILED"; cat "$results/$name" 2>/dev/null || true
    failed=$((failed + 1))
  fi
done
rm -rf "$results"
echo "fuzz targets clean: $passed of $((passed + failed))"
[ "$failed" -eq 0 ]
