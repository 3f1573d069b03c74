// Small helpers shared by the world code: the NPC cache fields kept in a slot's actor record,
// vector conversions, model file names and party slots of character model ids.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "data/records.h"
#include "quorvex.h"

namespace world {

// The NPC cache's fields in the game bytes of a slot's actor record (the file name is the
// record's name): in-use flag, use count, model id, owning scene and owner key.
inline uint8_t SlotInUse(const QUORVEXANI_V20& a) { return a.gameState[0]; }
inline void SetSlotInUse(QUORVEXANI_V20& a, uint8_t v) { a.gameState[0] = v; }
inline uint8_t SlotUseCount(const QUORVEXANI_V20& a) { return a.gameState[1]; }
inline void SetSlotUseCount(QUORVEXANI_V20& a, uint8_t v) { a.gameState[1] = v; }
inline uint16_t SlotWord(const QUORVEXANI_V20& a, int at) {
  return static_cast<uint16_t>(a.gameState[at] | (a.gameState[at + 1] << 8));
}
inline void SetSlotWord(QUORVEXANI_V20& a, int at, uint16_t v) {
  a.gameState[at] = static_cast<uint8_t>(v);
  a.gameState[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline uint16_t SlotModelId(const QUORVEXANI_V20& a) { return SlotWord(a, 2); }
inline void SetSlotModelId(QUORVEXANI_V20& a, uint16_t v) { SetSlotWord(a, 2, v); }
inline uint16_t SlotOwner(const QUORVEXANI_V20& a) { return SlotWord(a, 4); }
inline void SetSlotOwner(QUORVEXANI_V20& a, uint16_t v) { SetSlotWord(a, 4, v); }
inline uint16_t SlotKey(const QUORVEXANI_V20& a) { return SlotWord(a, 6); }
inline void SetSlotKey(QUORVEXANI_V20& a, uint16_t v) { SetSlotWord(a, 6, v); }

inline bool ModelLoaded(const QUORVEXANI_V20* a) { return a && a->model && a->model->childCount > 0; }
inline bool ModelLoaded(const QUORVEXOBJ_V20* m) { return m && m->childCount > 0; }

inline D3DXVECTOR3 V(const VEC3& v) { return D3DXVECTOR3(v.x, v.y, v.z); }
inline VEC3 W(const D3DXVECTOR3& v) { return VEC3{v.x, v.y, v.z}; }
inline float Len(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// "man\man%03d.qva" and "scene\scene%03d.qve" in their three ranges.
inline void ModelFileName(char (&out)[32], int id) {
  std::snprintf(out, sizeof out, id < 10 ? "man\\man00%d.qva" : (id < 100 ? "man\\man0%d.qva" : "man\\man%d.qva"), id);
}
inline void SceneFileName(char (&out)[32], int n) {
  std::snprintf(out, sizeof out, n < 10 ? "scene\\scene00%d.qve" : (n < 100 ? "scene\\scene0%d.qve" : "scene\\scene%d.qve"),
                n);
}

// The party slot a character model id below 14 stands for.
inline int PartySlotOfModel(int m) {
  if (m == 1) return 0;
  if (m == 5 || m == 6) return 1;
  if (m == 9) return 2;
  return 3;
}

// Uncommon models: never kept between scenes.
inline bool IsUncommonModel(int m) { return m == 17 || (m >= 20 && m <= 30); }

}  // namespace world

// Model ids of characters drawn with a blob shadow when stencil shadows are off.
bool BlobShadowModel(int id);
