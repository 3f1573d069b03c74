// Allocation of the game's tables. The program cannot run without them: when memory cannot be
// had, the failure is logged, shown in a message box and the program ends, instead of running on
// with a null table.
#pragma once
#include <cstddef>

// Zero-filled memory for n elements of `size` bytes; never returns null.
void* CheckedCalloc(size_t n, size_t size, const char* what);
template <typename T>
T* CheckedCallocT(size_t n, const char* what) {
  return static_cast<T*>(CheckedCalloc(n, sizeof(T), what));
}
// A large zero-filled table that takes memory only where it is written: mapped pages of the
// system's own, never copied or cleared, and given back whole (a heap block of that size is
// cleared when had and again when given back in the sanitizer builds, which made the start and
// the end of the program slow). `holdsPointers`: the table points to heap blocks, which the leak
// checker of those builds must then see as held. Never returns null.
void* CheckedZeroPages(size_t n, size_t size, const char* what, bool holdsPointers);
template <typename T>
T* CheckedZeroPagesT(size_t n, const char* what, bool holdsPointers) {
  return static_cast<T*>(CheckedZeroPages(n, sizeof(T), what, holdsPointers));
}
// Gives back a table of CheckedZeroPages (n and size as it was had); null does nothing.
void FreeZeroPages(void* p, size_t n, size_t size, bool holdsPointers);
// Tests: make the next allocations fail after `allowed` more successes (-1 disables), and replace
// the exit with a call of `onFailure` (which must not return normally, e.g. throw).
void SetAllocFailureForTest(long allowed, void (*onFailure)(const char* what));
