// Scene height and surface queries: the ground under a point, the face under a point, the child a
// ray hits, and face and texture-coordinate totals.
#include <algorithm>
#include <cmath>

#include "quorvex.h"
#include "resources/mesh_util.h"

namespace {

constexpr float kTolerance = 12.0f;
// Written to y by the GetScene functions when no face matches.
constexpr float kSceneNone = 999999.875f;
// Returned in place of a height by the map queries when they find none; GetMapMaxY tests for
// exactly this value.
constexpr float kMapNone = -999999.875f;
constexpr float kChain = 5.0f;
constexpr size_t kCandidates = 100;

// The corners of face f of a child, or false when a corner names no stored vertex.
bool Corners(const CHILD_V20& c, int f, D3DXVECTOR3 p[3]) {
  const int stored = qvmesh::StoredVertices(c);
  for (int k = 0; k < 3; ++k) {
    const WORD v = c.faces[f][k];
    // Corners before the bad one are already written, so p is usable only after a true return.
    if (v >= stored) return false;
    p[k] = c.vertices[v].pos;
  }
  return true;
}

// The y of the face's plane above (x, z); false for a face standing on edge (no plane height).
bool PlaneHeight(const D3DXVECTOR3 p[3], float x, float z, float* h) {
  const D3DXVECTOR3 a = p[1] - p[0];
  const D3DXVECTOR3 b = p[2] - p[0];
  // Unnormalised cross product of two edges; the height solves n·(x, h, z) = n·p[0]. With corners
  // (0,0,0), (0,0,1), (1,1,0), n is (-1,1,0) and h equals x, so x = 0.25 gives 0.25.
  const D3DXVECTOR3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // Scaling the limit by the length makes it a test of slope, independent of face size. The
  // negated comparison also rejects a NaN length, and a zero-area face stops here before the
  // division.
  if (!(length > 0.0f) || std::fabs(n.y) < 1e-6f * length) return false;
  *h = (n.x * p[0].x + n.y * p[0].y + n.z * p[0].z - n.x * x - n.z * z) / n.y;
  return std::isfinite(*h);
}

bool HasFaces(const CHILD_V20& c) { return c.faces && c.vertices && c.faceCount > 0; }

bool ValidChild(const QUORVEXOBJ_V20* model, int child) {
  return model && model->children && child >= 0 && child < model->childCount;
}

}  // namespace

namespace {

// The first face of the child holding (x, z) whose height is within the tolerance of y.
bool SceneSearch(QUORVEX& q, const CHILD_V20& c, float x, float y, float z, float* out) {
  if (!HasFaces(c)) return false;
  for (int f = 0; f < c.faceCount; ++f) {
    D3DXVECTOR3 p[3];
    float h;
    // Corners are used as stored, with no child matrix applied, unlike in the map queries. The
    // order matters: h is set only once PlaneHeight succeeds.
    if (!Corners(c, f, p) || !q.InFaceXZ(p[0], p[1], p[2], x, z) || !PlaneHeight(p, x, z, &h)) continue;
    // With y = 10, a face at 21 is accepted and one at 23 is passed over in favour of later faces.
    if (std::fabs(y - h) <= kTolerance) {
      *out = h;
      return true;
    }
  }
  return false;
}

// The first face of the child holding (x, z).
bool FirstFace(QUORVEX& q, const CHILD_V20& c, float x, float z, float* out) {
  if (!HasFaces(c)) return false;
  for (int f = 0; f < c.faceCount; ++f) {
    D3DXVECTOR3 p[3];
    if (Corners(c, f, p) && q.InFaceXZ(p[0], p[1], p[2], x, z) && PlaneHeight(p, x, z, out)) return true;
  }
  return false;
}

}  // namespace

// y is both the reference height and the result. The search stops at the first match in child and
// face order, and a miss overwrites y too, so a caller that tries again must restore it.
bool QUORVEX::GetSceneMaxY(QUORVEXOBJ_V20* model, float& x, float& y, float& z) {
  for (int i = 0; model && model->children && i < model->childCount; ++i) {
    float h;
    if (SceneSearch(*this, model->children[i], x, y, z, &h)) {
      y = h;
      return true;
    }
  }
  y = kSceneNone;
  return false;
}

bool QUORVEX::GetSceneMaxY(QUORVEXOBJ_V20* model, int child, float& x, float& y, float& z) {
  // An invalid child leaves y untouched, while a valid child without a match sets it to
  // kSceneNone.
  if (!ValidChild(model, child)) return false;
  float h;
  const bool found = SceneSearch(*this, model->children[child], x, y, z, &h);
  y = found ? h : kSceneNone;
  return found;
}

// The incoming y plays no part: the first face over (x, z) decides, at whatever height it lies.
bool QUORVEX::GetSceneMaxTopY(QUORVEXOBJ_V20* model, int child, float& x, float& y, float& z) {
  if (!ValidChild(model, child)) return false;
  float h;
  const bool found = FirstFace(*this, model->children[child], x, z, &h);
  y = found ? h : kSceneNone;
  return found;
}

bool QUORVEX::GetSceneCanY(QUORVEXOBJ_V20* model, int child, float& x, float& y, float& z) {
  if (!ValidChild(model, child)) return false;
  float h;
  if (!FirstFace(*this, model->children[child], x, z, &h)) {
    y = kSceneNone;
    return false;
  }
  // Compared before y is replaced. y receives the face height even when the answer is false: y = 0
  // over a face at 30 returns false with y = 30.
  const bool near = std::fabs(y - h) <= kTolerance;
  y = h;
  return near;
}

namespace {

// Heights of the faces of the drawn map children holding (x, z), at most 100, in child and face order.
std::vector<float> MapCandidates(QUORVEX& q, QUORVEXOBJ_V20* model, float x, float z, bool needRenderVertices) {
  std::vector<float> out;
  if (!model || !model->children) return out;
  for (int i = 0; i < model->childCount && out.size() < kCandidates; ++i) {
    const CHILD_V20& c = model->children[i];
    if (c.drawn != 1 || c.mapFlag != 1 || !HasFaces(c)) continue;
    if (needRenderVertices && c.renderVertexCount <= 0) continue;
    // Fetched once per child for the model's current key; it moves the corners before they are
    // tested against (x, z).
    D3DXMATRIX m = q.GetMatrix(model, i, model->curKey);
    for (int f = 0; f < c.faceCount && out.size() < kCandidates; ++f) {
      D3DXVECTOR3 p[3];
      if (!Corners(c, f, p)) continue;
      for (D3DXVECTOR3& v : p) v = q.MulMatrixByVector(m, v);
      float h;
      if (!q.InFaceXZ(p[0], p[1], p[2], x, z) || !PlaneHeight(p, x, z, &h)) continue;
      // A height of exactly 0 is not collected, so ground lying at y = 0 adds no candidate.
      if (h == 0.0f) continue;
      out.push_back(h);
    }
  }
  return out;
}

// The last candidate of the chain that starts at y and steps within 5.0; false when none joins.
bool Chain(const std::vector<float>& candidates, float y, float* out) {
  // One pass, each match becoming the new reference. From y = 0, candidates 4, 8, 20, 11 join at
  // 4, 8 and 11 and give 11. Order counts: 8 then 4 skips 8 and gives 4.
  float c = y;
  bool matched = false;
  for (float h : candidates) {
    if (h - kChain <= c && c <= h + kChain) {
      *out = h;
      c = h;
      matched = true;
    }
  }
  return matched;
}

}  // namespace

float QUORVEX::GetMapFaceMaxY(QUORVEXOBJ_V20* model, float x, float y, float z) {
  const std::vector<float> candidates = MapCandidates(*this, model, x, z, false);
  if (candidates.empty()) return kMapNone;
  float h;
  if (Chain(candidates, y, &h)) return h;
  // Nothing lies within a step of y, so the highest candidate is returned, however far away it is.
  return *std::max_element(candidates.begin(), candidates.end());
}

// Stricter than GetMapFaceMaxY: children without render vertices are ignored, and when no chain
// starts at y the result is kMapNone, not the highest face.
float QUORVEX::GetMapFaceMaxXYZ(QUORVEXOBJ_V20* model, float x, float y, float z) {
  const std::vector<float> candidates = MapCandidates(*this, model, x, z, true);
  float h;
  return !candidates.empty() && Chain(candidates, y, &h) ? h : kMapNone;
}

bool QUORVEX::GetMapMaxY(QUORVEXOBJ_V20* model, float& x, float& y, float& z) {
  const float h = GetMapFaceMaxY(model, x, y, z);
  // Exact comparison works because the same constant is returned unchanged. y keeps its value on
  // failure.
  if (h == kMapNone) return false;
  y = h;
  return true;
}

// The height argument is ignored, so of several faces stacked over (x, z) the lowest index wins.
// Corners are placed with the current key's matrix first; -1 means no face or an invalid child.
int QUORVEX::GetFaceIndex(QUORVEXOBJ_V20* model, int child, float x, float, float z) {
  if (!ValidChild(model, child)) return -1;
  const CHILD_V20& c = model->children[child];
  if (!HasFaces(c)) return -1;
  D3DXMATRIX m = GetMatrix(model, child, model->curKey);
  for (int f = 0; f < c.faceCount; ++f) {
    D3DXVECTOR3 p[3];
    if (!Corners(c, f, p)) continue;
    for (D3DXVECTOR3& v : p) v = MulMatrixByVector(m, v);
    if (InFaceXZ(p[0], p[1], p[2], x, z)) return f;
  }
  return -1;
}

int QUORVEX::GetFaces(QUORVEXOBJ_V20* model) {
  int total = 0;
  for (int i = 0; model && model->children && i < model->childCount; ++i) total += model->children[i].faceCount;
  return total;
}

int QUORVEX::GetUVs(QUORVEXOBJ_V20* model) {
  int total = 0;
  for (int i = 0; model && model->children && i < model->childCount; ++i) {
    // Children without subsets add nothing here, though GetFaces still counts their faces.
    if (model->children[i].subsetCount > 0) total += model->children[i].renderVertexCount;
  }
  return total;
}

bool QUORVEX::PickMap(QUORVEXOBJ_V20* model, D3DXVECTOR3 a, D3DXVECTOR3 b, float& t, float& u, float& v, int& child) {
  if (!model || !model->children) return false;
  const int keys = std::max(model->keyCount, 1);
  // The remainder of a negative key is negative in C++, so keys is added and the remainder taken
  // again: key -1 of 4 becomes 3. The minimum of 1 above prevents division by zero.
  const int key = ((m_FrameKey % keys) + keys) % keys;
  D3DXVECTOR3 dir;
  GetLineNormal(a, b, dir);
  // Tells whether a struck upright face stands close to a, not whether anything was struck; child
  // can therefore change although the return is false.
  bool result = false;
  bool hit = false;
  float best = 0.0f;
  for (int i = 0; i < model->childCount; ++i) {
    const CHILD_V20& c = model->children[i];
    if (c.drawn != 1 || c.mapFlag != 1 || c.subsetCount < 1 || c.renderVertexCount < 1 || !HasFaces(c)) continue;
    if (!c.matrices) continue;
    // A child with matrixMode 0 keeps its first matrix whatever the frame key.
    D3DXMATRIX m = c.matrixMode != 0 ? c.matrices[key] : c.matrices[0];
    for (int f = 0; f < c.faceCount; ++f) {
      D3DXVECTOR3 p[3];
      if (!Corners(c, f, p)) continue;
      for (D3DXVECTOR3& w : p) w = MulMatrixByVector(m, w);
      // The second attempt reverses the corner order, so a face is tried in both windings.
      if (!IntersectTriangle(a, dir, p[0], p[1], p[2], &t, &u, &v) &&
          !IntersectTriangle(a, dir, p[2], p[1], p[0], &t, &u, &v)) {
        continue;
      }
      // Distances compare by magnitude, and on a tie the earlier child stays.
      if (!hit || std::fabs(t) < best) {
        child = i;
        best = std::fabs(t);
        hit = true;
      }
      // Upright here means all three corners share exactly the same x or the same z; a wall at an
      // angle to both axes does not qualify.
      const bool upright = (p[0].x == p[1].x && p[1].x == p[2].x) || (p[0].z == p[1].z && p[1].z == p[2].z);
      if (upright && std::fabs(a.x - p[0].x) < 2.0f && std::fabs(a.z - p[0].z) < 2.0f) result = true;
    }
  }
  return result;
}

long QUORVEX::RenderMirror() {
  if (!m_Device) return 0;
  // All three points have z = 3, so the reflection maps z to 6 - z, for example 1 to 5. It remains
  // the device's world transform after the return.
  const D3DXVECTOR3 p0(-1.5f, 1.5f, 3.0f), p1(1.5f, 1.5f, 3.0f), p2(-1.5f, -1.5f, 3.0f);
  D3DXPLANE plane;
  D3DXPlaneFromPoints(&plane, &p0, &p1, &p2);
  D3DXMATRIX reflect;
  D3DXMatrixReflect(&reflect, &plane);
  m_Device->SetTransform(D3DTS_WORLD, &reflect);
  DWORD cull = D3DCULL_CCW;
  m_Device->GetRenderState(D3DRS_CULLMODE, &cull);
  m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  m_Device->SetRenderState(D3DRS_CULLMODE, cull);
  return 0;
}

// Takes the normal as (a - b) × (c - b) in double precision and reports true when v points against
// it. For a = (1,0,0), b at the origin and c = (0,1,0) the normal is (0,0,1), so v = (0,0,-1)
// gives true. Edge-on and zero-area faces give false.
bool QUORVEX::Is_BackFace(D3DXVECTOR3 v, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  const double ex = double(a.x) - b.x, ey = double(a.y) - b.y, ez = double(a.z) - b.z;
  const double fx = double(c.x) - b.x, fy = double(c.y) - b.y, fz = double(c.z) - b.z;
  const double nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
  return v.x * nx + v.y * ny + v.z * nz <= -1.1e-9;
}
