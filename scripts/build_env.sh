# Sourced by the test scripts: how the test builds are configured. They build with clang (the
# sanitizers' and libFuzzer's compiler) and Ninja, linking with lld.
#
# qv_configure DIR CMAKE-ARGS...   configures DIR; a folder made before with another compiler or
#                                  generator is emptied first.
# qv_configure_test_build          configures build-test/: AddressSanitizer and
#                                  UndefinedBehaviorSanitizer, the tests and the fuzz targets.
#
# The sanitizer builds keep only line tables for debug information (-gline-tables-only): the
# sanitizers' reports and a debugger's backtrace still show each frame's file and line, and the
# builds compile and link in far less time than with full debug information (-g).
qv_configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! { grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$dir/CMakeCache.txt" &&
         grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; }; then
    echo "$dir was made with another compiler or generator: making it again"
    rm -rf "$dir"
  fi
  CC=clang CXX=clang++ cmake -G Ninja -S . -B "$dir" "$@" >/dev/null
}

qv_configure_test_build() {
  qv_configure build-test -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_TESTS=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1"
}
