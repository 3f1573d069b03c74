/*
 * Hands out zeroed memory, from the heap or as mapped pages, and ends the program when none can be
 * had, so callers need no null check. Both allocators share one test budget and one failure path,
 * OutOfMemory.
 */
#include "data/alloc.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QV_LEAK_CHECKER 1
#endif
#endif
#if !defined(QV_LEAK_CHECKER) && defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECKER 1
#endif
#ifdef QV_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

#include "data/debug_log.h"
#include "win32/msgbox.h"

namespace {
// Counts down only while positive: from 2, two requests succeed and the third finds 0 and fails,
// while -1 never reaches 0.
long g_allowed = -1;
void (*g_onFailure)(const char*) = nullptr;
}  // namespace

void SetAllocFailureForTest(long allowed, void (*onFailure)(const char* what)) {
  g_allowed = allowed;
  g_onFailure = onFailure;
}

namespace {

[[noreturn]] void OutOfMemory(const char* what);

// The bytes of n elements of `size`, at least one; false when they do not fit a size_t.
bool TableBytes(size_t n, size_t size, size_t* bytes) {
  // mmap refuses a length of zero, so an empty table still asks for one byte.
  if (n == 0) n = 1;
  if (size == 0) size = 1;
  if (n > static_cast<size_t>(-1) / size) return false;
  *bytes = n * size;
  return true;
}

}  // namespace

void* CheckedZeroPages(size_t n, size_t size, const char* what, bool holdsPointers) {
  void* p = nullptr;
  size_t bytes = 0;
  if (g_allowed != 0 && TableBytes(n, size, &bytes)) {
    if (g_allowed > 0) --g_allowed;
    p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) p = nullptr;
  }
  if (!p) OutOfMemory(what);
#ifdef QV_LEAK_CHECKER
  // The leak checker does not scan mapped pages by itself, so heap blocks reachable only from this
  // table would be reported as leaks.
  if (holdsPointers) __lsan_register_root_region(p, bytes);
#else
  (void)holdsPointers;
#endif
  return p;
}

void FreeZeroPages(void* p, size_t n, size_t size, bool holdsPointers) {
  size_t bytes = 0;
  if (!p || !TableBytes(n, size, &bytes)) return;
#ifdef QV_LEAK_CHECKER
  // The byte count is worked out again here, so n, size and holdsPointers must match the
  // allocating call.
  if (holdsPointers) __lsan_unregister_root_region(p, bytes);
#else
  (void)holdsPointers;
#endif
  munmap(p, bytes);
}

void* CheckedCalloc(size_t n, size_t size, const char* what) {
  void* p = nullptr;
  if (g_allowed != 0) {
    if (g_allowed > 0) --g_allowed;
    p = std::calloc(n == 0 ? 1 : n, size == 0 ? 1 : size);
  }
  if (p) return p;
  OutOfMemory(what);
}

namespace {

void OutOfMemory(const char* what) {
  std::string line = std::string("Out of memory: ") + what;
  DebugLog(line);
  if (g_onFailure) {
    // A handler has to leave by throwing or the like; if it returns, control goes on to the exit
    // below.
    g_onFailure(what);
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  MessageBoxA(nullptr, line.c_str(), "VTRPG", MB_OK | MB_ICONERROR);
  std::exit(EXIT_FAILURE);
}

}  // namespace
