// The one clock: milliseconds, the performance counter and sleeps. Tests replace it with a
// FakeClock that advances only when told.
#pragma once
#include <atomic>
#include <cstdint>
#include "win32/types.h"

namespace qv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t Milliseconds() = 0;        // monotonic, from an arbitrary start
  virtual int64_t Counter() = 0;              // performance counter ticks
  virtual int64_t Frequency() = 0;            // ticks per second
  virtual void SleepMilliseconds(uint32_t ms) = 0;
};

// A clock that moves only when told. Sleep advances it by the time slept; `autoStep` (0 by default)
// is added after every Milliseconds() read so busy waits on the tick terminate. Safe to read and
// move from several threads.
class FakeClock : public Clock {
 public:
  explicit FakeClock(uint64_t startMs = 0);
  uint64_t Milliseconds() override;
  int64_t Counter() override;                 // microsecond ticks
  int64_t Frequency() override;               // 1,000,000
  void SleepMilliseconds(uint32_t ms) override;
  void Advance(uint64_t ms);
  void AdvanceMicroseconds(uint64_t us);
  void SetAutoStep(uint64_t ms);
  void Set(uint64_t ms);

 private:
  std::atomic<uint64_t> us_;
  std::atomic<uint64_t> autoStepMs_{0};
};

Clock& CurrentClock();
// Replaces the process clock (nullptr restores the real one). Returns the previous override.
Clock* SetClock(Clock* clock);

// RAII override for tests.
class ScopedClock {
 public:
  explicit ScopedClock(Clock* c) : prev_(SetClock(c)) {}
  ~ScopedClock() { SetClock(prev_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* prev_;
};

// Spins on the millisecond tick until `ms` have passed (the engine's short pauses).
void BusyWait(uint32_t ms);

}  // namespace qv

// Windows-shaped entry points on the current clock. Milliseconds wrap at 2^32.
DWORD GetTickCount();
DWORD timeGetTime();
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD ms);
