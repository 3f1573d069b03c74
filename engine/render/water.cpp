// The water table: refraction terms and alpha by the cosine of the viewing angle.
#include <cmath>

#include "quorvex.h"

void QUORVEX::InitWater() {
  m_WaterTable = m_WaterStorage;
  for (int i = 0; i < 256; ++i) {
    const float t = static_cast<float>(i) / 256.0f;
    const float s = FastSin(std::acos(t));
    const float r = 0.750188f * s;
    const float c = FastCos(std::asin(r));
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
