#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer (clang,
# build-test/), runs every test. Tests and fuzz targets run in a private folder, and the run fails
# when it leaves anything in the user's vtrpg folders or in /tmp (see private_env.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/private_env.sh
source scripts/build_env.sh
jobs=$(nproc)
# One build serves the tests and the fuzz targets.
qv_configure_test_build
cmake --build build-test -j"$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The tests of two threads sharing the device, built apart with ThreadSanitizer (build-tsan/).
scripts/tsan.sh
# Every file reader's fuzz target, briefly.
scripts/fuzz.sh "${QV_FUZZ_SECONDS:-10}"
# Every test program, each in a few shards (see tests/CMakeLists.txt); per-case reports in
# build-test/test-reports/.
rm -rf build-test/test-reports
rc=0
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 300 || rc=$?
awk -F'"' '/<testsuites / { for (i = 1; i < NF; i++) { if ($i ~ / tests=$/) t += $(i + 1); if ($i ~ / failures=$/) f += $(i + 1) } }
  END { printf "test cases: %d run, %d failed (reports in build-test/test-reports/)\n", t, f }' \
  build-test/test-reports/*.xml 2>/dev/null || true
exit "$rc"
