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
// Tests: make the next allocations fail after `allowed` more successes (-1 disables), and replace
// the exit with a call of `onFailure` (which must not return normally, e.g. throw).
void SetAllocFailureForTest(long allowed, void (*onFailure)(const char* what));
