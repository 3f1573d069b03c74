// Small helpers shared by the mailbox, the event interpreter, its handlers and the BOX runtime.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/command_blocks.h"
#include "data/debug_log.h"
#include "data/game_data.h"
#include "runtime/game_view.h"

namespace evt {

constexpr int32_t kMoneyCap = 9999999;
// Actions that place an actor rather than walk it.
inline bool PlacingAction(int a) { return a >= 6 && a <= 9; }

inline int32_t ClampMoney(int64_t v) {
  if (v < 0) return 0;
  if (v > kMoneyCap) return kMoneyCap;
  return static_cast<int32_t>(v);
}

// The party slot a model id stands for (1 -> 0, 5 and 6 -> 1, 9 -> 2, other ids below 14 -> 3), or
// -1 for a model id that is no party member's.
inline int PartySlotOfModel(int id) {
  if (id == 1) return 0;
  if (id == 5 || id == 6) return 1;
  if (id == 9) return 2;
  if (id >= 0 && id < 14) return 3;
  return -1;
}

inline D3DXVECTOR3 V(const VEC3& v) { return D3DXVECTOR3(v.x, v.y, v.z); }
inline VEC3 W(const D3DXVECTOR3& v) { return VEC3{v.x, v.y, v.z}; }
inline float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Copies a record text into a fixed field with the terminator, cut on a character boundary.
template <size_t N>
inline void SetText(char (&dst)[N], const char* src) {
  SetRecordText(dst, N, src);
}

}  // namespace evt
