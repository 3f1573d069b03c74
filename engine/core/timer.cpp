// The engine's one timer. Process-wide, guarded by a lock because the worker thread reaches it
// through Flip while the interface thread steps its keys.
#include <mutex>

#include "quorvex.h"
#include "win32/clock.h"

namespace {

// Keeps a clock that can be stopped, stepped and restarted, and answers absolute, application and
// elapsed time in seconds. ControlTimer takes the lock, then hands the command to the
// performance-counter form or, without a usable counter, to the millisecond form. Each form has
// its own times; only the stopped flag is shared. A non-zero stop time freezes the clock for all
// commands but TIMER_START and TIMER_GETABSOLUTETIME.
struct TimerState {
  std::mutex lock;
  // Performance-counter form (ticks).
  LONGLONG stopTime = 0;
  LONGLONG lastElapsed = 0;
  LONGLONG baseTime = 0;
  // Millisecond fallback (seconds).
  double stopSeconds = 0.0;
  double lastSeconds = 0.0;
  double baseSeconds = 0.0;
  bool stopped = true;
};

TimerState& State() {
  static TimerState state;
  return state;
}

// The caller must hold the lock. Times stay in integer ticks until the final division, so no
// precision is lost as the counter grows.
float RunCounter(TimerState& s, DWORD command, LONGLONG frequency) {
  LARGE_INTEGER counter;
  if (s.stopTime != 0 && command != TIMER_START && command != TIMER_GETABSOLUTETIME) {
    counter.QuadPart = s.stopTime;
  } else {
    QueryPerformanceCounter(&counter);
  }
  const LONGLONG now = counter.QuadPart;
  const double freq = static_cast<double>(frequency);
  switch (command) {
    case TIMER_RESET:
      s.baseTime = now;
      s.lastElapsed = now;
      s.stopTime = 0;
      s.stopped = false;
      return 0.0f;
    case TIMER_START:
      // Moves the base by the length of the pause, so application time resumes where it stopped.
      // Base 100, stopped at 500 and started at 800 gives base 400, and 800 - 400 is again 400. On
      // first use all times are 0 and the base becomes now.
      if (s.stopped) s.baseTime += now - s.stopTime;
      s.stopTime = 0;
      s.lastElapsed = now;
      s.stopped = false;
      return 0.0f;
    case TIMER_STOP:
      s.stopTime = now;
      s.lastElapsed = now;
      s.stopped = true;
      return 0.0f;
    case TIMER_ADVANCE:
      // Steps a stopped clock by a tenth of a second.
      s.stopTime += frequency / 10;
      return 0.0f;
    case TIMER_GETABSOLUTETIME:
      return static_cast<float>(static_cast<double>(now) / freq);
    case TIMER_GETAPPTIME:
      return static_cast<float>(static_cast<double>(now - s.baseTime) / freq);
    // Reading also restarts the interval, so callers share it: each gets the time since the last
    // read, reset, start or stop.
    case TIMER_GETELAPSEDTIME: {
      const double elapsed = static_cast<double>(now - s.lastElapsed) / freq;
      s.lastElapsed = now;
      return static_cast<float>(elapsed);
    }
    default:
      return -1.0f;
  }
}

float RunMilliseconds(TimerState& s, DWORD command) {
  double now;
  if (s.stopSeconds != 0.0 && command != TIMER_START && command != TIMER_GETABSOLUTETIME) {
    now = s.stopSeconds;
  } else {
    // timeGetTime wraps to 0 after 2^32 milliseconds, about 49.7 days.
    now = timeGetTime() * 0.001;
  }
  switch (command) {
    case TIMER_RESET:
      s.baseSeconds = now;
      s.lastSeconds = now;
      s.stopSeconds = 0.0;
      s.stopped = false;
      return 0.0f;
    case TIMER_START:
      if (s.stopped) s.baseSeconds += now - s.stopSeconds;
      s.stopSeconds = 0.0;
      s.lastSeconds = now;
      s.stopped = false;
      return 0.0f;
    case TIMER_STOP:
      s.stopSeconds = now;
      s.lastSeconds = now;
      s.stopped = true;
      return 0.0f;
    case TIMER_ADVANCE:
      s.stopSeconds += 0.1;
      return 0.0f;
    case TIMER_GETABSOLUTETIME:
      return static_cast<float>(now);
    case TIMER_GETAPPTIME:
      return static_cast<float>(now - s.baseSeconds);
    case TIMER_GETELAPSEDTIME: {
      const double elapsed = now - s.lastSeconds;
      s.lastSeconds = now;
      return static_cast<float>(elapsed);
    }
    default:
      return -1.0f;
  }
}

}  // namespace

float ControlTimer(DWORD command) {
  TimerState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // The clock can be replaced (tests), so the counter's usability is asked on every call.
  LARGE_INTEGER frequency;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
    return RunCounter(s, command, frequency.QuadPart);
  }
  return RunMilliseconds(s, command);
}
