// Timing primitives and the global animation key.
#include <atomic>
#include <cmath>

#include "quorvex.h"
#include "win32/clock.h"

namespace {
// Absolute time of the previous GetFPS call.
std::atomic<float> g_LastFPSTime{0.0f};
}  // namespace

bool QUORVEX::TimeKey(DWORD& last, DWORD period) {
  const DWORD now = GetTickCount();
  if (static_cast<DWORD>(now - last) <= period) return false;
  last = now;
  return true;
}

bool QUORVEX::TimeKey(float& last, float period) {
  const float now = ControlTimer(TIMER_GETAPPTIME);
  if (now - last <= period) return false;
  last = now;
  return true;
}

float QUORVEX::GetTimer() { return ControlTimer(TIMER_GETAPPTIME); }

BYTE QUORVEX::FPStoTimeKey(float now, float last, float keysPerSecond) {
  // A rate of 0 keys per second never steps (its period would be infinite).
  if (!(keysPerSecond > 0.0f)) return 0;
  const float period = 1.0f / keysPerSecond;
  const float dt = now - last;
  if (dt <= period) return 0;
  if (dt < 1.5f * period) return 1;
  if (dt < 2.0f * period) return 2;
  const float periods = dt / period;
  if (periods >= 5.0f) return 5;
  return static_cast<BYTE>(periods);
}

bool QUORVEX::NextAniKey() {
  const BYTE steps = FPStoTimeKey(m_FlipTime, m_FrameKeyTime, static_cast<float>(m_FrameKeyRate));
  if (steps == 0) return false;
  m_FrameKeyTime = m_FlipTime;
  if (m_AniHold[0] && m_AniHold[1]) return false;
  m_FrameKey += steps;
  return true;
}

float QUORVEX::GetFPS() {
  const float now = ControlTimer(TIMER_GETABSOLUTETIME);
  const float previous = g_LastFPSTime.exchange(now);
  // Two calls at the same instant give no rate: the last one stands.
  if (now != previous) m_FPS = 1.0f / (now - previous);
  return m_FPS;
}
