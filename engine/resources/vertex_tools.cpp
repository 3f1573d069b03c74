// Vertex tools for model preparation: world-space baking, radial normals, appending one model's
// animation to another, resampling morph frames, stand-alone DOT3 buffers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "quorvex.h"
#include "resources/mesh_util.h"

namespace {

// Edits the vertex, morph and matrix arrays of a model's children in place, and builds separate
// DOT3 vertex buffers. Attaching pairs the children of two models by name, then joins their stored
// frames and key matrices and updates the key counts. Resampling picks new stored frames by key or
// by flag. Each replaced array is allocated and filled before the old one is deleted, because the
// new content is read from the old. The child owns these arrays, and frame count, key count and
// array length must change together.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Names sit in fixed-size fields that may lack a terminator, so both go through FieldText before
// the comparison, which ignores case.
bool SameName(const CHILD_V20& a, const CHILD_V20& b) {
  return strcasecmp(FieldText(a.name, sizeof a.name).c_str(), FieldText(b.name, sizeof b.name).c_str()) == 0;
}

bool HasMesh(const CHILD_V20& c) { return c.renderVertexCount > 0 && c.morphFrames > 0 && c.subsetCount > 0; }

bool IsMarker(const CHILD_V20& c) { return c.name[0] == '+' || c.name[0] == '-'; }

// Matrices a child stores: one, or one per model key.
int StoredMatrices(const CHILD_V20& c, int keyCount) {
  if (!c.matrices) return 0;
  // Mode 0 stores a single matrix whatever the key count. The other modes store one per key, and
  // at least one.
  return c.matrixMode == 0 ? 1 : std::max(keyCount, 1);
}

// Key matrix k of a child, held within what it stores.
D3DXMATRIX KeyMatrixAt(const CHILD_V20& c, int keyCount, int k) {
  const int stored = StoredMatrices(c, keyCount);
  if (stored == 0) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
  }
  // Keys outside the range take the nearest stored matrix: with 5 stored, key 9 reads matrix 4. A
  // single-matrix child therefore gives the same matrix for every key.
  return c.matrices[std::min(std::max(k, 0), stored - 1)];
}

// One frame per own key, each blended between the stored frames by the model rule.
std::vector<D3DXVECTOR3> ExpandFrames(const CHILD_V20& c, int keyCount) {
  const int V = c.renderVertexCount;
  const int own = std::max(c.ownKeyCount, 0);
  std::vector<D3DXVECTOR3> out(size_t(own) * size_t(V));
  const int step = qvmesh::MorphStep(keyCount, c.morphFrames);
  for (int k = 0; k < own; ++k) {
    qvmesh::MorphKey mk;
    // With a step of 3, key 7 gives f 2 and t 1/3, so it lies a third of the way from frame 2 to
    // frame 3. If only three frames are stored, f1 wraps to 0. Keys past the last stored frame
    // start from frame 0. The step must be at least 1 for the division.
    const int f = k / step;
    mk.t = static_cast<float>(k % step) / static_cast<float>(step);
    mk.f0 = f < c.morphFrames ? f : 0;
    mk.f1 = mk.f0 + 1 < c.morphFrames ? mk.f0 + 1 : 0;
    for (int j = 0; j < V; ++j) out[size_t(k) * V + j] = qvmesh::MorphPos(c, mk, j);
  }
  return out;
}

// Replaces the child's morph array by `frames` frames taken from a frame source.
template <typename Pick>
void ReplaceMorph(CHILD_V20& c, int frames, Pick pick) {
  const int V = c.renderVertexCount;
  // Zero frames leave the child with a null morph array and a frame count of 0, and pick is then
  // not called.
  D3DXVECTOR3* morph = frames > 0 ? new D3DXVECTOR3[size_t(frames) * V] : nullptr;
  for (int i = 0; i < frames; ++i) {
    const D3DXVECTOR3* src = pick(i);
    std::copy(src, src + V, morph + size_t(i) * V);
  }
  // Deleted only after the copy, so pick may point into the old array.
  delete[] c.morph;
  c.morph = morph;
  c.morphFrames = frames;
}

bool IsMorphChild(const CHILD_V20& c) { return qvmesh::HasMorphRows(c); }

}  // namespace

// Writes the transformed positions back over the originals and leaves the matrices as they are, so
// a second call would apply the transform again.
void QUORVEX::MarkCollision(QUORVEXOBJ_V20* model) {
  if (!model || !model->children) return;
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (!c.vertices || !c.matrices) continue;
    D3DXMATRIX k = c.name[1] == '1' ? Matrix() : c.matrices[0];
    // The two counts can differ, so the loop stops at the smaller and stays inside the vertex
    // array.
    const int count = std::min(c.renderVertexCount, qvmesh::StoredVertices(c));
    for (int j = 0; j < count; ++j) {
      D3DXVECTOR3 out;
      MulMatrixByVector(k, c.vertices[j].pos, out);
      c.vertices[j].pos = out;
    }
  }
}

void QUORVEX::MarkAllNormal(QUORVEXOBJ_V20* model) {
  if (!model || !model->children) return;
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (c.faceCount <= 0 || c.renderVertexCount <= 0 || c.subsetCount <= 0 || !c.vertices) continue;
    // The centre comes from the stored box, which is not recomputed here, so boxMin and boxMax
    // must already fit the current positions.
    D3DXVECTOR3 centre((c.boxMax.x + c.boxMin.x) / 2, (c.boxMax.y + c.boxMin.y) / 2, (c.boxMax.z + c.boxMin.z) / 2);
    const int count = std::min(c.renderVertexCount, qvmesh::StoredVertices(c));
    for (int j = 0; j < count; ++j) {
      D3DXVECTOR3 d;
      GetLineNormal(centre, c.vertices[j].pos, d);
      // Each normal depends only on its vertex's position relative to the centre, not on the
      // faces, so vertices at the same position get the same normal.
      c.vertices[j].normal = Quorvex_Normalize(d);
    }
  }
}

namespace {

// Appends b's key matrices to a's: a's own keys then b's, each taken within what the child stores.
void AppendMatrices(CHILD_V20& a, int keysA, const CHILD_V20& b, int keysB) {
  const int ownA = std::max(a.ownKeyCount, 0);
  const int ownB = std::max(b.ownKeyCount, 0);
  const int total = std::max(ownA + ownB, 1);
  D3DXMATRIX* m = new D3DXMATRIX[total];
  for (int k = 0; k < total; ++k) {
    // With 3 own keys in a and 2 in b, entries 0 to 2 come from a and entries 3 and 4 from b's
    // keys 0 and 1. If neither has keys, the one entry is a's first matrix.
    m[k] = k < ownA || ownB == 0 ? KeyMatrixAt(a, keysA, k) : KeyMatrixAt(b, keysB, k - ownA);
  }
  // KeyMatrixAt reads a.matrices throughout the loop above, so the old array can go only now.
  delete[] a.matrices;
  a.matrices = m;
}

// a's frames followed by b's; both rows renderVertexCount wide (checked by the caller).
void AppendFrames(CHILD_V20& a, const CHILD_V20& b) {
  const int fa = a.morphFrames, fb = b.morphFrames;
  const size_t V = size_t(a.renderVertexCount);
  D3DXVECTOR3* morph = new D3DXVECTOR3[size_t(fa + fb) * V];
  std::copy(a.morph, a.morph + size_t(fa) * V, morph);
  std::copy(b.morph, b.morph + size_t(fb) * V, morph + size_t(fa) * V);
  delete[] a.morph;
  a.morph = morph;
  a.morphFrames = fa + fb;
}

}  // namespace

// Appends B's frames and keys to the matching children of A and returns the number of pairs
// joined. B is only read. The models must have equal material counts, otherwise nothing changes
// and the result is 0.
int QUORVEX::AttachAniVertex(QUORVEXOBJ_V20* A, QUORVEXOBJ_V20* B) {
  if (!A || !B || !A->children || !B->children) return 0;
  if (A->materialCount != B->materialCount) return 0;
  // Pairs are collected before anything is changed, so the matching tests see the original counts
  // of every child.
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < A->childCount; ++i) {
    const CHILD_V20& a = A->children[i];
    if (!HasMesh(a) || !IsMorphChild(a)) continue;
    for (int j = 0; j < B->childCount; ++j) {
      const CHILD_V20& b = B->children[j];
      if (!HasMesh(b) || b.subsetCount != a.subsetCount || !SameName(a, b)) continue;
      // The frames are appended row by row: both rows must be the same width.
      if (IsMorphChild(b) && b.renderVertexCount == a.renderVertexCount) pairs.emplace_back(i, j);
      // The search ends at the first child with the same name and subset count, even when its rows
      // do not fit. A later child of that name is not tried.
      break;
    }
  }
  // Saved before the loop, which overwrites A->keyCount at each pair. Later pairs need the old
  // count to know how many matrices their children store.
  const int keysA = A->keyCount, keysB = B->keyCount;
  int n = 0;
  for (const auto& [i, j] : pairs) {
    CHILD_V20& a = A->children[i];
    const CHILD_V20& b = B->children[j];
    char line[256];
    std::snprintf(line, sizeof line, "(%d)ID1:%d[ %s ]<%d> / ID2:%d[ %s ]<%d>", ++n, i,
                  FieldText(a.name, sizeof a.name).c_str(), a.renderVertexCount, j,
                  FieldText(b.name, sizeof b.name).c_str(), b.renderVertexCount);
    WriteEngineLog(line);
    AppendFrames(a, b);
    AppendMatrices(a, keysA, b, keysB);
    a.ownKeyCount = std::max(a.ownKeyCount, 0) + std::max(b.ownKeyCount, 0);
    // The model's key count is that of the last joined child; with own key counts of 10 and 5 it
    // becomes 15.
    A->keyCount = a.ownKeyCount;
    // Subsets hold material indices. The fade range of each material used is reset to run from 0
    // to the new key count.
    for (int s = 0; a.subsets && s < a.subsetCount; ++s) {
      const int k = a.subsets[s];
      if (A->materials && k >= 0 && k < A->materialCount) {
        A->materials[k].fadeFirst = 0;
        A->materials[k].fadeLast = A->keyCount;
      }
    }
  }
  return n;
}

// A wider form of AttachAniVertex: marker children are paired as well, material counts may differ,
// and a pair whose frames cannot be joined still gets its matrices and keys appended. The result
// counts all pairs, with or without joined frames.
int QUORVEX::AttachAniVertex2(QUORVEXOBJ_V20* A, QUORVEXOBJ_V20* B) {
  if (!A || !B || !A->children || !B->children) return 0;
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < A->childCount; ++i) {
    const CHILD_V20& a = A->children[i];
    if (!HasMesh(a) && !IsMarker(a)) continue;
    for (int j = 0; j < B->childCount; ++j) {
      const CHILD_V20& b = B->children[j];
      if ((!HasMesh(b) && !IsMarker(b)) || b.subsetCount != a.subsetCount || !SameName(a, b)) continue;
      pairs.emplace_back(i, j);
      break;
    }
  }
  const int keysA = A->keyCount, keysB = B->keyCount;
  for (const auto& [i, j] : pairs) {
    CHILD_V20& a = A->children[i];
    const CHILD_V20& b = B->children[j];
    const int own = std::max(a.ownKeyCount, 0) + std::max(b.ownKeyCount, 0);
    // Frames are joined only when both children use matrix mode 2 and have rows of equal width,
    // since AppendFrames copies both arrays with a's width.
    const bool merge = a.matrixMode == 2 && b.matrixMode == 2 && a.morph && b.morph && IsMorphChild(a) &&
                       IsMorphChild(b) && a.renderVertexCount == b.renderVertexCount;
    if (merge) {
      AppendFrames(a, b);
    } else if (!a.morph) {
      // Without stored frames the frame count follows the keys; a child whose frames could not be
      // merged keeps the count its array holds.
      a.morphFrames = own;
    }
    AppendMatrices(a, keysA, b, keysB);
    a.ownKeyCount = own;
    A->keyCount = own;
    for (int s = 0; a.subsets && s < a.subsetCount; ++s) {
      const int k = a.subsets[s];
      if (A->materials && k >= 0 && k < A->materialCount) {
        A->materials[k].fadeFirst = 0;
        A->materials[k].fadeLast = A->keyCount;
      }
    }
  }
  return static_cast<int>(pairs.size());
}

bool QUORVEX::MarkNewAniVertex(QUORVEXOBJ_V20* model, int n) {
  if (!model || !model->children || n < 1) return true;
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (!IsMorphChild(c) || c.ownKeyCount < 1) continue;
    // Expanded to one frame per key first, so the pick below can index by key number instead of by
    // stored frame.
    const std::vector<D3DXVECTOR3> expanded = ExpandFrames(c, model->keyCount);
    const int own = c.ownKeyCount;
    const size_t V = size_t(c.renderVertexCount);
    // Integer division sets the spacing: 10 keys and n = 3 give 3, so keys 0, 3 and 6 are kept.
    // When n exceeds the key count the spacing is 0 and every new frame is a copy of key 0. The
    // index stays below own in both cases.
    ReplaceMorph(c, n, [&](int f) { return expanded.data() + size_t((own / n) * f) * V; });
  }
  return true;
}

// Keeps the keys flagged with exactly 1: flags 1, 0, 1, 1 keep keys 0, 2 and 3. The flag array
// must hold n entries. The result counts all flags, even without a model; a child with fewer than
// n own keys may store fewer frames than that.
int QUORVEX::MarkNewAniVertex(QUORVEXOBJ_V20* model, BYTE* keep, int n) {
  int count = 0;
  for (int k = 0; keep && k < n; ++k) count += keep[k] == 1;
  if (!model || !model->children || !keep) return count;
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (!IsMorphChild(c) || c.ownKeyCount < 1) continue;
    const std::vector<D3DXVECTOR3> expanded = ExpandFrames(c, model->keyCount);
    std::vector<int> keys;
    for (int k = 0; k < c.ownKeyCount && k < n; ++k) {
      if (keep[k] == 1) keys.push_back(k);
    }
    const size_t V = size_t(c.renderVertexCount);
    ReplaceMorph(c, static_cast<int>(keys.size()), [&](int f) { return expanded.data() + size_t(keys[f]) * V; });
  }
  return count;
}

void QUORVEX::MarkNewAniVertex(QUORVEXANI_V20* ani, BYTE* keep, int n) {
  if (!ani || !ani->model) return;
  QUORVEXOBJ_V20* M = ani->model;
  // Without children or flags there is nothing to resample, and only the key count is set.
  if (!M->children || M->childCount < 1 || !keep) {
    M->keyCount = n;
    return;
  }
  for (int i = 0; i < M->childCount; ++i) {
    CHILD_V20& c = M->children[i];
    if (!IsMorphChild(c)) continue;
    const int step = qvmesh::MorphStep(M->keyCount, c.morphFrames);
    // Every third flagged key gives a stored frame; the frames and matrices are sized by what the
    // flags give, not by n.
    std::vector<int> frames;
    int flagged = 0;
    for (int k = 0; k < c.ownKeyCount; ++k) {
      // Any nonzero flag counts here. The array is read up to the child's own key count and, for
      // matrices, the model's key count, so it must be at least that long whatever n is.
      if (keep[k] == 0) continue;
      // Flags at keys 0, 2, 4 and 6 pick the first and fourth, keys 0 and 6. With a step of 3
      // these are stored frames 0 and 2.
      if (flagged++ % 3 == 0) {
        const int f = k / step;
        frames.push_back(f < c.morphFrames ? f : 0);
      }
    }
    const size_t V = size_t(c.renderVertexCount);
    const std::vector<D3DXVECTOR3> old(c.morph, c.morph + size_t(c.morphFrames) * V);
    ReplaceMorph(c, static_cast<int>(frames.size()), [&](int f) { return old.data() + size_t(frames[f]) * V; });
    if (c.matrixMode != 0 && c.matrices) {
      std::vector<D3DXMATRIX> kept;
      for (int k = 0; k < M->keyCount; ++k) {
        if (keep[k] != 0) kept.push_back(c.matrices[k]);
      }
      // The per-key matrices must cover the new key count.
      const size_t total = std::max<size_t>({kept.size(), size_t(std::max(n, 1))});
      D3DXMATRIX* m = new D3DXMATRIX[total];
      // Entries past the kept ones repeat the last: two kept matrices and n = 4 give the first,
      // then the second three times. With none kept, the child's first matrix fills the array.
      for (size_t k = 0; k < total; ++k) m[k] = kept.empty() ? c.matrices[0] : kept[std::min(k, kept.size() - 1)];
      delete[] c.matrices;
      c.matrices = m;
    }
  }
  // Set after the loop, because the morph step and the matrix selection of each child both need
  // the old key count.
  M->keyCount = n;
}

// Returns the index of the mesh record that points to the new buffer, not the buffer index, or -1
// on failure.
int QUORVEX::CreateDot3Vertex(QUORVEXOBJ_V20* model, int i) {
  if (!m_Device || !model || !model->children || i < 0 || i >= model->childCount) return -1;
  CHILD_V20& c = model->children[i];
  // The larger of the two counts, so the buffer has room for either.
  const int n = std::max(c.renderVertexCount, c.vertexCount);
  if (n < 1) return -1;
  const int v = GetFreeVB();
  const int m = GetFreeMesh();
  if (v < 0 || m < 0) return -1;
  m_Meshes[m].vbIndex = v;
  VB_RECORD& vb = m_VertexBuffers[v];
  // A record reported as free may still hold a DOT3 buffer. It is released first, or the reference
  // would be lost when the pointer is overwritten.
  if (vb.dot3VB) {
    vb.dot3VB->Release();
    vb.dot3VB = nullptr;
  }
  if (FAILED(m_Device->CreateVertexBuffer(static_cast<UINT>(n) * sizeof(DOT3_VERTEX), D3DUSAGE_DONOTCLIP,
                                          D3DFVF_DOT3_VERTEX, D3DPOOL_MANAGED, &vb.dot3VB)) || !vb.dot3VB) {
    vb.dot3VB = nullptr;
    return -1;
  }
  WriteDot3(c, vb.dot3VB, n);
  return m;
}

void QUORVEX::CreateDot3Vertex(VERTEX_T1* source, int count) {
  if (!m_Device || !source || count < 1) return;
  const int v = GetFreeVB();
  const int m = GetFreeMesh();
  if (v < 0 || m < 0) return;
  m_Meshes[m].vbIndex = v;
  VB_RECORD& vb = m_VertexBuffers[v];
  if (vb.dot3VB) {
    vb.dot3VB->Release();
    vb.dot3VB = nullptr;
  }
  if (FAILED(m_Device->CreateVertexBuffer(static_cast<UINT>(count) * 80, 0, 0, D3DPOOL_MANAGED, &vb.dot3VB)) ||
      !vb.dot3VB) {
    vb.dot3VB = nullptr;
    return;
  }
  BYTE* bytes = nullptr;
  if (FAILED(vb.dot3VB->Lock(0, 0, &bytes, 0)) || !bytes) return;
  for (int k = 0; k < count; ++k) {
    const VERTEX_T1& s = source[k];
    // Twenty floats of 4 bytes fill the 80-byte stride: position at byte 0, normal at 12, texture
    // coordinates at 36. The buffer is created with no FVF code, so this layout, the size passed
    // at creation and the copy offset must change together.
    const float f[20] = {s.x, s.y, s.z, s.nx, s.ny, s.nz, 255, 255, 255, s.tu, s.tv,
                         255, 255, 255, 255, 255, 255, 255, 255, 255};
    std::memcpy(bytes + size_t(k) * 80, f, sizeof f);
  }
  vb.dot3VB->Unlock();
}

void QUORVEX::MarkAllUV(QUORVEXOBJ_V20*) {}

void QUORVEX::MarkUV(QUORVEXOBJ_V20*, int) {}
