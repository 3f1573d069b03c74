# Precompiled standard headers for the clang builds (the sanitizer, thread and fuzz builds): nearly
# every source includes several of these, and parsing them again for each one took a large part of
# those builds. GCC builds, the plain build among them, precompile nothing, so that a source that
# forgets an include still fails to build there.
option(QV_PCH "Precompile the common standard headers (clang builds)" ON)

set(QV_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <unordered_map> <utility> <vector>)

if(QV_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(QV_USE_PCH ON)
else()
  set(QV_USE_PCH OFF)
endif()

# Gives TARGET (C++ sources only) a precompiled header of the common standard headers.
function(qv_precompile_std_headers target)
  if(QV_USE_PCH)
    target_precompile_headers(${target} PRIVATE ${QV_PCH_STD_HEADERS})
  endif()
endfunction()
