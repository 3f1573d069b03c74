// With QV_END_TIMES set, the program's end says on stderr how long each of its steps took
// (seconds since the first step), to find what makes an end slow.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ctime>

inline void EndStep(const char* what) {
  static const bool on = std::getenv("QV_END_TIMES") != nullptr;
  if (!on) return;
  static double first = -1.0;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  const double now = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  if (first < 0.0) first = now;
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  std::fprintf(stderr, "end %.3f %s (at %lld.%03ld)\n", now - first, what, static_cast<long long>(wall.tv_sec),
               wall.tv_nsec / 1000000);
}
