#include "data/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/debug_log.h"
#include "win32/msgbox.h"

namespace {
long g_allowed = -1;
void (*g_onFailure)(const char*) = nullptr;
}  // namespace

void SetAllocFailureForTest(long allowed, void (*onFailure)(const char* what)) {
  g_allowed = allowed;
  g_onFailure = onFailure;
}

void* CheckedCalloc(size_t n, size_t size, const char* what) {
  void* p = nullptr;
  if (g_allowed != 0) {
    if (g_allowed > 0) --g_allowed;
    p = std::calloc(n == 0 ? 1 : n, size == 0 ? 1 : size);
  }
  if (p) return p;
  std::string line = std::string("Out of memory: ") + what;
  DebugLog(line);
  if (g_onFailure) {
    g_onFailure(what);
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  MessageBoxA(nullptr, line.c_str(), "VTRPG", MB_OK | MB_ICONERROR);
  std::exit(EXIT_FAILURE);
}
