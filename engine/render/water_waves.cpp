// Water waves on a model child: a 64 x 64 grid of (height, velocity) cells, impulses dropped into
// it at world points, and a damped wave step over a circular pool.
#include <algorithm>

#include "quorvex.h"

namespace {

constexpr int kSide = qv::effects::kWaterSide;

int PoolIndex(int i) { return i >= 0 && i < MESH_POOL_SIZE ? i : 0; }

bool ValidChild(const QUORVEXOBJ_V20* model, int child) {
  return model && model->children && child >= 0 && child < model->childCount;
}

}  // namespace

namespace qv::effects {

void WaterStep(float* cells, int pairs) {
  if (!cells || pairs <= 0) return;
  const int present = std::min(pairs, kWaterCells);
  // Every cell steps from the heights the grid had before this step. (Updating the heights in
  // place, so that a cell read the new heights of the cells before it, makes the step unstable:
  // a single impulse grows without bound within a few hundred steps.)
  float before[kWaterCells];
  for (int i = 0; i < kWaterCells; ++i) before[i] = i < present ? cells[2 * i] : 0.0f;
  auto height = [&](int x, int y) { return before[((y + kSide) % kSide) * kSide + (x + kSide) % kSide]; };
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int i = y * kSide + x;
      if (i >= present) return;
      float& h = cells[2 * i];
      float& v = cells[2 * i + 1];
      if ((x - 32) * (x - 32) + (y - 32) * (y - 32) >= 825) {
        h = 0.0f;
        v = 0.0f;
        continue;
      }
      const float diagonal = height(x - 1, y - 1) + height(x + 1, y - 1) + height(x - 1, y + 1) + height(x + 1, y + 1);
      const float edge = height(x - 1, y) + height(x + 1, y) + height(x, y - 1) + height(x, y + 1);
      const float n = diagonal / 12.0f + edge / 6.0f;
      if (v > 0.01f || v < -0.01f) v *= 0.99f;
      v += (n - h) * 0.25f;
      h += v;
    }
  }
}

}  // namespace qv::effects

float* QUORVEX::WaterCells(QUORVEXOBJ_V20* model, int child, int* pairs) {
  *pairs = 0;
  if (!ValidChild(model, child)) return nullptr;
  const int vb = PoolIndex(m_Meshes[PoolIndex(model->children[child].meshIndex)].vbIndex);
  float* cells = m_VertexBuffers[vb].waterData;
  if (!cells) return nullptr;
  *pairs = m_WaterPairs[vb];
  return cells;
}

void QUORVEX::CreateWater(QUORVEXOBJ_V20* model, int child) {
  if (!ValidChild(model, child)) return;
  const CHILD_V20& c = model->children[child];
  if (c.subsetCount < 1) return;
  const int vb = PoolIndex(m_Meshes[PoolIndex(c.meshIndex)].vbIndex);
  VB_RECORD& rec = m_VertexBuffers[vb];
  delete[] rec.waterData;
  rec.waterData = nullptr;
  m_WaterPairs[vb] = 0;
  if (c.renderVertexCount <= 0) return;
  rec.waterData = new float[2 * static_cast<size_t>(c.renderVertexCount)]();
  m_WaterPairs[vb] = c.renderVertexCount;
}

void QUORVEX::SetWater(QUORVEXOBJ_V20* model, int child, float x, float z) {
  int pairs = 0;
  float* cells = WaterCells(model, child, &pairs);
  if (!cells) return;
  static const struct {
    float dx, dz, amount;
  } kProbes[9] = {{0, 0, 0.25f},     {-10, 0, 0.125f},     {10, 0, 0.125f},     {0, -10, 0.125f},  {0, 10, 0.125f},
                  {-10, -10, 0.0625f}, {10, 10, 0.0625f}, {10, -10, 0.0625f}, {-10, 10, 0.0625f}};
  // The face found under a probe names the cell; only cells of the grid that the state holds take
  // an impulse.
  const int limit = std::min(pairs, qv::effects::kWaterCells);
  for (const auto& p : kProbes) {
    const int face = GetFaceIndex(model, child, x + p.dx, 100.0f, z + p.dz);
    if (face < 0) return;
    if (face < limit) cells[2 * face + 1] -= p.amount;
  }
}

void QUORVEX::RenderWater(QUORVEXOBJ_V20* model, int child, D3DXVECTOR3&, D3DXVECTOR3&) {
  int pairs = 0;
  float* cells = WaterCells(model, child, &pairs);
  if (!cells) return;
  qv::effects::WaterStep(cells, pairs);
  const CHILD_V20& c = model->children[child];
  IDirect3DVertexBuffer8* vb = m_VertexBuffers[PoolIndex(m_Meshes[PoolIndex(c.meshIndex)].vbIndex)].mainVB;
  if (!vb || c.renderVertexCount <= 0) return;
  D3DVERTEXBUFFER_DESC desc;
  if (FAILED(vb->GetDesc(&desc))) return;
  BYTE* bytes = nullptr;
  if (FAILED(vb->Lock(0, 0, &bytes, 0)) || !bytes) return;
  const UINT count = std::min<UINT>(static_cast<UINT>(c.renderVertexCount), desc.Size / sizeof(RENDER_VERTEX));
  RENDER_VERTEX* v = reinterpret_cast<RENDER_VERTEX*>(bytes);
  for (UINT i = 0; i < count; ++i) {
    v[i].u += 1.0f;
    v[i].v += 1.0f;
  }
  vb->Unlock();
}
