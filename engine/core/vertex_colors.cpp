// Per-vertex colour and alpha rewrites of a child's main vertex buffer.
#include <algorithm>

#include "quorvex.h"

namespace {

// A channel from a float colour value or a scaled byte: truncated, kept within a byte.
DWORD ToChannel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<DWORD>(v);
}

DWORD Argb(DWORD a, DWORD r, DWORD g, DWORD b) { return (a << 24) | (r << 16) | (g << 8) | b; }

DWORD ScaleRgb(DWORD c, float factor) {
  return Argb(255, ToChannel(((c >> 16) & 0xFF) * factor), ToChannel(((c >> 8) & 0xFF) * factor),
              ToChannel((c & 0xFF) * factor));
}

DWORD ScaleAlpha(DWORD c, float factor) { return (ToChannel((c >> 24) * factor) << 24) | (c & 0x00FFFFFF); }

}  // namespace

IDirect3DVertexBuffer8* QUORVEX::RewriteTarget(CHILD_V20* child, int* count) {
  if (!child || child->shadowProxy == 1 || child->name[0] == '!') return nullptr;
  if (child->meshIndex < 0 || child->meshIndex >= MESH_POOL_SIZE) return nullptr;
  const int vbIndex = m_Meshes[child->meshIndex].vbIndex;
  if (vbIndex < 0 || vbIndex >= MESH_POOL_SIZE) return nullptr;
  IDirect3DVertexBuffer8* vb = m_VertexBuffers[vbIndex].mainVB;
  if (!vb || !child->vertices) return nullptr;
  D3DVERTEXBUFFER_DESC desc;
  if (FAILED(vb->GetDesc(&desc))) return nullptr;
  // Model vertex i feeds render vertex i: never more than either array holds.
  const int modelVertices = child->subsetCount > 0 ? child->renderVertexCount : child->vertexCount;
  const int bufferVertices = static_cast<int>(desc.Size / sizeof(RENDER_VERTEX));
  *count = std::max(0, std::min({child->renderVertexCount, modelVertices, bufferVertices}));
  return vb;
}

// Locks the child's buffer and gives every vertex the colour `value(model colour)`, unless
// vertex 0 already holds it (compared under `mask`).
template <typename Fn>
static void Rewrite(IDirect3DVertexBuffer8* vb, const CHILD_V20* child, int count, DWORD mask, Fn value) {
  BYTE* bytes = nullptr;
  if (FAILED(vb->Lock(0, 0, &bytes, 0)) || !bytes) return;
  RENDER_VERTEX* vertices = reinterpret_cast<RENDER_VERTEX*>(bytes);
  if (count > 0 && ((vertices[0].color ^ value(child->vertices[0].color)) & mask) != 0) {
    for (int i = 0; i < count; ++i) vertices[i].color = value(child->vertices[i].color);
  }
  vb->Unlock();
}

void QUORVEX::SetVertexColor(CHILD_V20* child, float r, float g, float b, float a) {
  int count = 0;
  IDirect3DVertexBuffer8* vb = RewriteTarget(child, &count);
  if (!vb) return;
  const DWORD colour = Argb(ToChannel(a * 255.0f), ToChannel(r * 255.0f), ToChannel(g * 255.0f),
                            ToChannel(b * 255.0f));
  Rewrite(vb, child, count, 0xFFFFFFFF, [colour](DWORD) { return colour; });
}

void QUORVEX::SetVertexColor(CHILD_V20* child, float factor) {
  int count = 0;
  IDirect3DVertexBuffer8* vb = RewriteTarget(child, &count);
  if (!vb) return;
  if (factor == 1.0f) {
    Rewrite(vb, child, count, 0xFFFFFFFF, [](DWORD c) { return c; });
  } else {
    Rewrite(vb, child, count, 0xFFFFFFFF, [factor](DWORD c) { return ScaleRgb(c, factor); });
  }
}

void QUORVEX::SetVertexAlpha(CHILD_V20* child, float factor) {
  int count = 0;
  IDirect3DVertexBuffer8* vb = RewriteTarget(child, &count);
  if (!vb) return;
  Rewrite(vb, child, count, 0xFF000000, [factor](DWORD c) { return ScaleAlpha(c, factor); });
}

void QUORVEX::SetVertexWater(CHILD_V20* child, float factor) { SetVertexAlpha(child, factor); }
