// Helpers shared by the mesh builders, the vertex updates, the level-of-detail build and the ground
// queries.
#pragma once
#include "quorvex.h"

namespace qvmesh {

// Entries held in a child's vertex array: the render count when it has subsets, else the file count.
inline int StoredVertices(const CHILD_V20& c) {
  const int n = c.subsetCount > 0 ? c.renderVertexCount : c.vertexCount;
  return n > 0 ? n : 0;
}

// Whether a child's counts, corners and material numbers can be built into a mesh.
bool ChildIsSound(const QUORVEXOBJ_V20* model, const CHILD_V20& c);

}  // namespace qvmesh

namespace qvmesh {

// The two morph frames and the blend of a key.
struct MorphKey {
  int f0 = 0;
  int f1 = 0;
  float t = 0.0f;
};

// Keys per morph frame: K / F when K is greater than F, else 1 (never 0).
inline int MorphStep(int keyCount, int frames) {
  const int step = keyCount > frames && frames > 0 ? keyCount / frames : 1;
  return step < 1 ? 1 : step;
}

inline int ClampFrame(int f, int frames) { return f < 0 ? 0 : (frames > 0 && f >= frames ? frames - 1 : f); }

// The model rule: the key within the child's own keys, frames wrapping to frame 0.
inline MorphKey ModelMorphKey(const CHILD_V20& c, int keyCount, int key) {
  const int F = c.morphFrames;
  const int step = MorphStep(keyCount, F);
  int k = c.ownKeyCount > 0 ? key % c.ownKeyCount : key;
  if (k < 0) k = 0;
  const int f = k / step;
  MorphKey r;
  r.t = static_cast<float>(k % step) / static_cast<float>(step);
  r.f0 = f < F ? f : 0;
  r.f1 = r.f0 + 1 < F ? r.f0 + 1 : 0;
  r.f0 = ClampFrame(r.f0, F);
  r.f1 = ClampFrame(r.f1, F);
  return r;
}

// Whether the child holds morphFrames rows of renderVertexCount positions.
inline bool HasMorphRows(const CHILD_V20& c) {
  return c.morph && c.morphFrames >= 1 && c.renderVertexCount >= 1 && c.subsetCount > 0;
}

// P(f0) + (P(f1) - P(f0)) t for position j.
inline D3DXVECTOR3 MorphPos(const CHILD_V20& c, const MorphKey& k, int j) {
  const D3DXVECTOR3& a = c.morph[size_t(k.f0) * size_t(c.renderVertexCount) + size_t(j)];
  const D3DXVECTOR3& b = c.morph[size_t(k.f1) * size_t(c.renderVertexCount) + size_t(j)];
  return a + (b - a) * k.t;
}

}  // namespace qvmesh
