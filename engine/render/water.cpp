// The water table: refraction terms and alpha by the cosine of the viewing angle.
#include <cmath>

#include "quorvex.h"

namespace {

// The 4096-step table sine and cosine (nearest step, no interpolation).
float TableSin(float angle) {
  const int i = static_cast<int>(std::nearbyint(angle * 651.8986206054688f));
  const int k = ((i % 4096) + 4096) % 4096;
  return std::sin(static_cast<float>(k) * (6.2831853071795864f / 4096.0f));
}

float TableCos(float angle) {
  const int i = static_cast<int>(std::nearbyint(angle * 651.8986206054688f));
  const int k = i >= 0 ? (i + 1024) & 4095 : (1024 - i) & 4095;
  return std::sin(static_cast<float>(k) * (6.2831853071795864f / 4096.0f));
}

}  // namespace

void QUORVEX::InitWater() {
  m_WaterTable = m_WaterStorage;
  for (int i = 0; i < 256; ++i) {
    const float t = static_cast<float>(i) / 256.0f;
    const float s = TableSin(std::acos(t));
    const float r = 0.750188f * s;
    const float c = TableCos(std::asin(r));
    WATER_ENTRY& e = m_WaterTable[i];
    // i = 0 gives s = 1; s is never 0 for t below 1.
    e.a = (s / r) * c - t;
    e.b = -(r / s);
    const DWORD cube = static_cast<DWORD>(255 - i) * (255 - i) * (255 - i);
    e.color = (cube & 0xFFFF0000u) << 8;
  }
}

void QUORVEX::CloseWater() {
  if (m_WaterTable) m_WaterTable = nullptr;
}
