// Per-frame vertex updates: morph positions of the key being drawn, scrolling and sphere-mapped
// texture coordinates.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "quorvex.h"
#include "resources/mesh_util.h"

namespace {

// Finds a child's vertex buffer through two range-checked pool indices, child to mesh record to
// buffer record, then locks it and overwrites only the fields that change. The morph calls turn a
// key into two stored frames and a blend factor, and WriteMorph puts the blended positions into
// the main or the DOT3 buffer. The scrolling calls add an offset to the coordinates already in the
// main buffer, so their effect builds up from call to call. The eye calls compute coordinates
// afresh from normals. A child, material or buffer that fails a check is left as it is.
VB_RECORD* ChildBuffers(QUORVEX& q, const CHILD_V20& c) {
  if (c.meshIndex < 0 || c.meshIndex >= MESH_POOL_SIZE) return nullptr;
  const int v = q.m_Meshes[c.meshIndex].vbIndex;
  if (v < 0 || v >= MESH_POOL_SIZE) return nullptr;
  return &q.m_VertexBuffers[v];
}

// Vertices a buffer holds at the given stride.
UINT BufferVertices(IDirect3DVertexBuffer8* vb, UINT stride) {
  D3DVERTEXBUFFER_DESC d{};
  // A failed query counts as zero vertices, so callers write nothing.
  if (FAILED(vb->GetDesc(&d))) return 0;
  return d.Size / stride;
}

// Picks the two morph frames and the blend between them for an animation. With step 10 and an
// action over keys 0 to 40, key 25 gives f = 2 and t = 0.5, so frames 2 and 3 are mixed equally.
// The caller must have checked ani.model, which is read here without a test.
qvmesh::MorphKey AniMorphKey(const QUORVEXANI_V20& ani, const CHILD_V20& c, int key) {
  const int F = c.morphFrames;
  const int step = qvmesh::MorphStep(ani.model->keyCount, F);
  qvmesh::MorphKey r;
  if (ani.curAction == ani.playAction) {
    // A child with its own key count loops on it: with 40 keys, key 45 becomes 5. Negative keys
    // are held at 0.
    int k = c.ownKeyCount > 0 ? key % c.ownKeyCount : key;
    if (k < 0) k = 0;
    const int f = k / step;
    r.t = static_cast<float>(k % step) / static_cast<float>(step);
    const int s = ani.actionStart / step;
    const int e = ani.actionEnd / step;
    // The end frame e is exclusive. With s = 0 and e = 4, frame 3 blends towards frame 0 to close
    // the loop, and a frame at or past 4 restarts at 0.
    r.f0 = f < e ? f : s;
    r.f1 = r.f0 + 1 < e ? r.f0 + 1 : s;
  } else {
    // While the playing action differs from the current one, the pose moves from one fixed key to
    // another and the key argument is not used. Each unit of switchDelay adds a fifth, so 0 gives
    // the old pose and 5 the new one.
    r.f0 = ani.blendFromKey / step;
    r.f1 = ani.blendToKey / step;
    r.t = static_cast<float>(ani.switchDelay) * 0.2f;
  }
  // Frames beyond the stored ones are held to the last.
  r.f0 = qvmesh::ClampFrame(r.f0, F);
  r.f1 = qvmesh::ClampFrame(r.f1, F);
  return r;
}

// Returns null for a null model, a missing child array or an index out of range, so callers need
// only test the result.
CHILD_V20* ModelChild(QUORVEXOBJ_V20* model, int child) {
  if (!model || !model->children || child < 0 || child >= model->childCount) return nullptr;
  return &model->children[child];
}

}  // namespace

// Replaces the position at the start of each vertex and leaves the other fields alone, which
// relies on the position being the first member of the vertex type. The stride must belong to the
// type stored in vb, since it sets both the vertex count and the step between writes.
void QUORVEX::WriteMorph(CHILD_V20* child, IDirect3DVertexBuffer8* vb, UINT stride, DWORD flags, int f0, int f1,
                         float t) {
  const CHILD_V20& c = *child;
  // The smaller of the two counts keeps the writes inside the buffer when the child claims more
  // vertices than it holds.
  const int count = std::min<int>(c.renderVertexCount, static_cast<int>(BufferVertices(vb, stride)));
  BYTE* bytes = nullptr;
  if (count <= 0 || FAILED(vb->Lock(0, 0, &bytes, flags)) || !bytes) return;
  const qvmesh::MorphKey k{f0, f1, t};
  for (int j = 0; j < count; ++j) {
    const D3DXVECTOR3 p = qvmesh::MorphPos(c, k, j);
    std::memcpy(bytes + size_t(j) * stride, &p, sizeof p);
  }
  vb->Unlock();
}

namespace {

// Gathers the checks shared by the four morph calls: a child, morph rows to read, and an existing
// buffer of the wanted kind. The caller may use out only when this returns true.
bool MorphTarget(QUORVEX& q, CHILD_V20* c, bool dot3, IDirect3DVertexBuffer8** out) {
  if (!c || !qvmesh::HasMorphRows(*c)) return false;
  VB_RECORD* vb = ChildBuffers(q, *c);
  if (!vb) return false;
  *out = dot3 ? vb->dot3VB : vb->mainVB;
  return *out != nullptr;
}

}  // namespace

bool QUORVEX::MarkAniVertex(QUORVEXOBJ_V20* model, int child, int key) {
  CHILD_V20* c = ModelChild(model, child);
  IDirect3DVertexBuffer8* vb = nullptr;
  if (!MorphTarget(*this, c, false, &vb)) return false;
  // A null model has already produced a null child and ended the call, so keyCount can be read
  // here.
  const qvmesh::MorphKey k = qvmesh::ModelMorphKey(*c, model->keyCount, key);
  WriteMorph(c, vb, sizeof(RENDER_VERTEX), D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_NOSYSLOCK, k.f0, k.f1, k.t);
  return false;
}

bool QUORVEX::MarkAniVertex(QUORVEXANI_V20* ani, int child, int key) {
  if (!ani) return false;
  CHILD_V20* c = ModelChild(ani->model, child);
  IDirect3DVertexBuffer8* vb = nullptr;
  if (!MorphTarget(*this, c, false, &vb)) return false;
  const qvmesh::MorphKey k = AniMorphKey(*ani, *c, key);
  WriteMorph(c, vb, sizeof(RENDER_VERTEX), D3DLOCK_NO_DIRTY_UPDATE | D3DLOCK_NOSYSLOCK, k.f0, k.f1, k.t);
  return false;
}

// Same path as the main-buffer version, but with the DOT3 buffer and its own stride. True means
// that a target buffer was found; a lock that fails inside WriteMorph is not reported.
bool QUORVEX::MarkAniDOT3Vertex(QUORVEXOBJ_V20* model, int child, int key) {
  CHILD_V20* c = ModelChild(model, child);
  IDirect3DVertexBuffer8* vb = nullptr;
  if (!MorphTarget(*this, c, true, &vb)) return false;
  const qvmesh::MorphKey k = qvmesh::ModelMorphKey(*c, model->keyCount, key);
  WriteMorph(c, vb, sizeof(DOT3_VERTEX), 0, k.f0, k.f1, k.t);
  return true;
}

bool QUORVEX::MarkAniDOT3Vertex(QUORVEXANI_V20* ani, int child, int key) {
  if (!ani) return false;
  CHILD_V20* c = ModelChild(ani->model, child);
  IDirect3DVertexBuffer8* vb = nullptr;
  if (!MorphTarget(*this, c, true, &vb)) return false;
  const qvmesh::MorphKey k = AniMorphKey(*ani, *c, key);
  WriteMorph(c, vb, sizeof(DOT3_VERTEX), 0, k.f0, k.f1, k.t);
  return true;
}

namespace {

// Adds (du, dv) to the texture coordinates of the child's render vertices in its main buffer.
void ScrollUV(QUORVEX& q, const CHILD_V20& c, float du, float dv) {
  VB_RECORD* vb = ChildBuffers(q, c);
  if (!vb || !vb->mainVB) return;
  const int count = std::min<int>(c.renderVertexCount, static_cast<int>(BufferVertices(vb->mainVB, sizeof(RENDER_VERTEX))));
  BYTE* bytes = nullptr;
  if (count <= 0 || FAILED(vb->mainVB->Lock(0, 0, &bytes, 0)) || !bytes) return;
  RENDER_VERTEX* v = reinterpret_cast<RENDER_VERTEX*>(bytes);
  for (int j = 0; j < count; ++j) {
    // The buffer itself holds the running offset, and nothing here wraps it back into 0 to 1.
    v[j].u += du;
    v[j].v += dv;
  }
  vb->mainVB->Unlock();
}

TEXTURE_V20* Material(QUORVEXOBJ_V20* model, int m) {
  if (!model || !model->materials || m < 0 || m >= model->materialCount) return nullptr;
  return &model->materials[m];
}

}  // namespace

// Advances the material's scrolling state by one step and applies it to the child. Travel and
// speed live in the material, so each call moves them on, also when several children share one
// material.
void QUORVEX::MarkUV(QUORVEXOBJ_V20* model, int child, int material, int) {
  CHILD_V20* c = ModelChild(model, child);
  TEXTURE_V20* t = Material(model, material);
  if (!c || !t) return;
  float du = t->uSpeed;
  float dv = t->vSpeed;
  // Mode 2 swings back and forth. With uSpeed 0.25 and vSpeed 0, three calls add 0.25 each; the
  // fourth brings uTravel to 1.0, clears it, flips the stored speed and already moves by -0.25.
  if (t->uvMode == 2) {
    t->uTravel += std::fabs(du);
    t->vTravel += std::fabs(dv);
    if (t->uTravel >= 1.0f || t->vTravel >= 1.0f) {
      t->uTravel = t->vTravel = 0.0f;
      t->uSpeed = -t->uSpeed;
      t->vSpeed = -t->vSpeed;
      du = -du;
      dv = -dv;
    }
  } else if (t->uvMode == 3) {
    // Mode 3 swings in two phases. Travel counts the plain speed only, without the extra amounts
    // added below.
    t->uTravel += std::fabs(du);
    t->vTravel += std::fabs(dv);
    if (t->uvPhase == 0.0f && t->uTravel < 1.3f && t->vTravel < 1.3f) {
      // Phase 0 speeds up as travel grows: at speed 0.1 the first call moves 0.1 + 0.1 * 0.042 =
      // 0.1042. The sign test makes the extra amount follow the direction of movement.
      if (t->uSpeed != 0.0f) du += (du < 0.0f ? -1.0f : 1.0f) * t->uTravel * 1.4f * 0.03f;
      if (t->vSpeed != 0.0f) dv += (dv < 0.0f ? -1.0f : 1.0f) * t->vTravel * 1.4f * 0.03f;
    } else if (t->uvPhase == 1.0f && t->uTravel < 0.65f && t->vTravel < 0.65f) {
      // Phase 1 slows down instead: the correction points against the movement and grows with
      // travel.
      if (t->uSpeed != 0.0f) du += (du < 0.0f ? 1.0f : -1.0f) * t->uTravel * 0.002f;
      if (t->vSpeed != 0.0f) dv += (dv < 0.0f ? 1.0f : -1.0f) * t->vTravel * 0.002f;
    } else {
      // Reached when either axis passes the limit of its phase, 1.3 or 0.65. A phase value other
      // than 0 or 1 also lands here and becomes 0.
      t->uvPhase = t->uvPhase == 0.0f ? 1.0f : 0.0f;
      t->uTravel = t->vTravel = 0.0f;
      t->uSpeed = -t->uSpeed;
      t->vSpeed = -t->vSpeed;
      du = -du;
      dv = -dv;
    }
  }
  ScrollUV(*this, *c, du, dv);
}

void QUORVEX::MarkWaterUV(QUORVEXOBJ_V20* model, int child, int material, int) {
  CHILD_V20* c = ModelChild(model, child);
  TEXTURE_V20* t = Material(model, material);
  if (!c || !t) return;
  // Constant drift: uvMode and the travel counters are ignored, so the direction never turns here.
  ScrollUV(*this, *c, t->uSpeed, t->vSpeed);
}

// Sphere-maps one subset of a child from its stored normals and the device's current world and
// view transforms, so both must be set before the call. The matrix argument is not used.
void QUORVEX::MarkEyeUV(CHILD_V20* child, int subset, D3DXMATRIX) {
  if (!m_Device || !child || !child->vertices) return;
  const CHILD_V20& c = *child;
  VB_RECORD* vb = ChildBuffers(*this, c);
  if (!vb || !vb->mainVB) return;
  const MESH_RECORD& rec = m_Meshes[c.meshIndex];
  if (!rec.meshSubsets || subset < 0 || subset >= rec.meshSubsetCount) return;
  const MESH_SUBSET& sub = rec.meshSubsets[subset];
  if (sub.ibSlot < 0 || sub.ibSlot >= MESH_POOL_SIZE || !m_IndexBuffers[sub.ibSlot] || sub.subsetFaces <= 0) return;
  IDirect3DIndexBuffer8* ib = m_IndexBuffers[sub.ibSlot];
  D3DXMATRIX world, view;
  m_Device->GetTransform(D3DTS_WORLD, &world);
  m_Device->GetTransform(D3DTS_VIEW, &view);
  const D3DXMATRIX w = world * view;
  D3DINDEXBUFFER_DESC id{};
  if (FAILED(ib->GetDesc(&id))) return;
  const size_t indices = std::min<size_t>(size_t(sub.subsetFaces) * 3, id.Size / sizeof(WORD));
  // An index addresses both the render buffer and the stored vertices, so it must be within both.
  const int vertices = std::min<int>(static_cast<int>(BufferVertices(vb->mainVB, sizeof(RENDER_VERTEX))),
                                     qvmesh::StoredVertices(c));
  BYTE* vbytes = nullptr;
  if (FAILED(vb->mainVB->Lock(0, 0, &vbytes, 0)) || !vbytes) return;
  BYTE* ibytes = nullptr;
  if (FAILED(ib->Lock(0, 0, &ibytes, 0)) || !ibytes) {
    // The vertex buffer is already locked at this point and must be released before leaving.
    vb->mainVB->Unlock();
    return;
  }
  RENDER_VERTEX* out = reinterpret_cast<RENDER_VERTEX*>(vbytes);
  const WORD* idx = reinterpret_cast<const WORD*>(ibytes);
  std::vector<bool> seen(static_cast<size_t>(std::max(vertices, 0)), false);
  for (size_t i = 0; i < indices; ++i) {
    const int j = idx[i];
    // Vertices shared between faces are computed once, and indices beyond either vertex array are
    // skipped.
    if (j >= vertices || seen[j]) continue;
    seen[j] = true;
    const D3DXVECTOR3 n = Quorvex_Normalize(c.vertices[j].normal);
    // Maps a view-space direction from -1..1 to 0..1: x = 0 gives u = 0.5 and x = 1 gives u = 1.
    // The v axis is flipped, so y = 1 gives v = 0.
    out[j].u = (n.x * w._11 + n.y * w._21 + n.z * w._31 + 1.0f) * 0.5f;
    out[j].v = (1.0f - (n.x * w._12 + n.y * w._22 + n.z * w._32)) * 0.5f;
  }
  ib->Unlock();
  vb->mainVB->Unlock();
}

// Works on the stored vertices of children whose names start with a lowercase "eye", using
// m_ViewWorldMatrix, and locks no buffer.
void QUORVEX::MarkEyeUV(QUORVEXOBJ_V20* model) {
  if (!model || !model->children) return;
  const D3DXMATRIX& v = m_ViewWorldMatrix;
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (c.renderVertexCount <= 0 || c.subsetCount <= 0 || !c.vertices) continue;
    if (c.name[0] != 'e' || c.name[1] != 'y' || c.name[2] != 'e') continue;
    const int stored = qvmesh::StoredVertices(c);
    for (int f = 0; f < c.faceCount && 3 * f + 2 < stored; ++f) {
      const D3DXVECTOR3 n(c.vertices[3 * f].normal.x, c.vertices[3 * f + 1].normal.y, c.vertices[3 * f + 2].normal.z);
      // A positive z after the transform means the normal points away from the viewer, so that
      // face is passed over.
      if (n.x * v._13 + n.y * v._23 + n.z * v._33 > 0.0f) continue;
      c.vertices[f].u = (n.x * v._11 + n.y * v._21 + n.z * v._31 + 1.0f) * 0.5f;
      c.vertices[f].v = (1.0f - (n.x * v._12 + n.y * v._22 + n.z * v._32)) * 0.5f;
    }
  }
}
