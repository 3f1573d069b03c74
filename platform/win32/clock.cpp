// The process clock: the real monotonic clock, or a fake one installed by tests.
#include "win32/clock.h"
#include "win32/quit.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <thread>

namespace qv {
namespace {

class RealClock : public Clock {
 public:
  // Division truncates, so a tick counts only whole milliseconds: 1,999,999 ns reads as 1.
  uint64_t Milliseconds() override { return Nanoseconds() / 1000000u; }
  int64_t Counter() override { return static_cast<int64_t>(Nanoseconds()); }
  int64_t Frequency() override { return 1000000000; }
  void SleepMilliseconds(uint32_t ms) override {
    // A zero sleep gives up the processor once and returns.
    if (ms == 0) {
      ::sched_yield();
      return;
    }
    struct timespec req;
    req.tv_sec = ms / 1000;
    // The remainder keeps tv_nsec below one second's worth, as the call requires: 1500 ms becomes
    // 1 s and 500,000,000 ns.
    req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // The sleep is relative, and an interrupting signal leaves the unslept time in req, so passing
    // req again waits only for the rest. The error comes back as the return value, not in errno.
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &req) == EINTR) {
    }
  }

 private:
  static uint64_t Nanoseconds() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
  }
};

RealClock g_realClock;
// Null means the real clock. The pointer is not owned: an installed clock must outlive its use
// here.
std::atomic<Clock*> g_override{nullptr};

}  // namespace

FakeClock::FakeClock(uint64_t startMs) : us_(startMs * 1000u) {}

uint64_t FakeClock::Milliseconds() {
  uint64_t step = autoStepMs_.load() * 1000u;
  // fetch_add returns the old value, so a read reports the time before its own step: from 5 ms
  // with a step of 2, reads give 5, then 7.
  return us_.fetch_add(step) / 1000u;
}

int64_t FakeClock::Counter() { return static_cast<int64_t>(us_.load()); }

int64_t FakeClock::Frequency() { return 1000000; }

void FakeClock::SleepMilliseconds(uint32_t ms) { us_.fetch_add(static_cast<uint64_t>(ms) * 1000u); }

void FakeClock::Advance(uint64_t ms) { us_.fetch_add(ms * 1000u); }

void FakeClock::AdvanceMicroseconds(uint64_t us) { us_.fetch_add(us); }

void FakeClock::SetAutoStep(uint64_t ms) { autoStepMs_.store(ms); }

void FakeClock::Set(uint64_t ms) { us_.store(ms * 1000u); }

Clock& CurrentClock() {
  // Acquire pairs with the exchange in SetClock, so a thread that sees a new clock also sees it
  // fully built.
  Clock* c = g_override.load(std::memory_order_acquire);
  return c ? *c : g_realClock;
}

Clock* SetClock(Clock* clock) { return g_override.exchange(clock, std::memory_order_acq_rel); }

void BusyWait(uint32_t ms) {
  // One clock serves the whole wait, so a swap meanwhile cannot mix two starting points. A
  // FakeClock without an auto step has to be moved from elsewhere for the time to pass.
  Clock& clock = CurrentClock();
  uint64_t start = clock.Milliseconds();
  // A program asked to end does not wait.
  while (clock.Milliseconds() - start < ms && !QuitRequested()) std::this_thread::yield();
}

}  // namespace qv

DWORD GetTickCount() { return static_cast<DWORD>(qv::CurrentClock().Milliseconds()); }

DWORD timeGetTime() { return static_cast<DWORD>(qv::CurrentClock().Milliseconds()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (!counter) return FALSE;
  counter->QuadPart = qv::CurrentClock().Counter();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = qv::CurrentClock().Frequency();
  return TRUE;
}

void Sleep(DWORD ms) { qv::CurrentClock().SleepMilliseconds(ms); }
