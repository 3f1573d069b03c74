#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
# Tests and fuzz targets run in a private folder, and the run fails when it leaves anything in the
# user's vtrpg folders or in /tmp (see private_env.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/private_env.sh
jobs=$(nproc)
cmake -S . -B build-test -DQV_SANITIZE=ON -DQV_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build build-test -j"$jobs"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# The tests of two threads sharing the device, built apart with ThreadSanitizer (build-tsan/).
scripts/tsan.sh
# Every file reader's fuzz target, briefly (clang build in build-fuzz/).
scripts/fuzz.sh "${QV_FUZZ_SECONDS:-10}"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 300 -LE tsan
