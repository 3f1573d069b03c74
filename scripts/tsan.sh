#!/usr/bin/env bash
# Builds the thread tests (folders with tsan in their path) with ThreadSanitizer and runs them (two
# threads sharing the device). The build holds only those programs and what they link.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/private_env.sh
source scripts/build_env.sh
jobs=$(nproc)
qv_configure build-tsan -DQV_TSAN=ON -DQV_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1"
targets=$(find tests -path '*tsan*' -name '*_test.cpp' -printf '%h\n' | sort -u | sed 's|^tests/|test_|; s|/|_|g')
cmake --build build-tsan -j"$jobs" --target $targets
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# ThreadSanitizer cannot map its shadow memory under some kernels' address randomisation: run
# without it where the machine allows that.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
for t in $targets; do (cd build-tsan && "${norandom[@]}" "bin/$t" --gtest_brief=1); done
echo "thread tests clean under ThreadSanitizer: $(echo $targets | wc -w) programs"
