// Picking: the pick ray of a screen point and its tests against model faces, spheres and boxes,
// with the ray, plane and triangle helpers.
#include <cmath>

#include "quorvex.h"

namespace {

// Size of the callers' hit lists; PickFaces stops when a list is full, so the two must stay in
// step.
constexpr int kMaxPickHits = 20;

// Vertices a child holds: V' when it has subsets, V otherwise.
int VertexLimit(const CHILD_V20& c) { return c.subsetCount > 0 ? c.renderVertexCount : c.vertexCount; }

// Guards the vertex reads that follow. Callers skip a face that fails and go on with the next one.
bool FaceInRange(const CHILD_V20& c, int f, int limit) {
  return c.faces[f][0] < limit && c.faces[f][1] < limit && c.faces[f][2] < limit;
}

D3DXVECTOR3 Position(const MODEL_VERTEX& v) { return D3DXVECTOR3(v.pos.x, v.pos.y, v.pos.z); }

}  // namespace

void QUORVEX::MakePickRay(const D3DXMATRIX& view, const D3DXMATRIX& projection, int x, int y,
                          D3DXVECTOR3& origin, D3DXVECTOR3& dir) {
  D3DXMATRIX inv;
  D3DXMatrixIdentity(&inv);
  // The inverse of the view matrix leads from camera space to the world: its first three rows are
  // the camera's axes and its fourth is the camera's position.
  D3DXMatrixInverse(&inv, nullptr, &view);
  const float w = static_cast<float>(m_BackBufferDesc.Width);
  const float h = static_cast<float>(m_BackBufferDesc.Height);
  // Turns the pixel into the range -1 to 1 and undoes the projection's scale. On a width of 800, x
  // = 600 gives 1200 / 800 - 1 = 0.5, and x = 400 gives 0.
  const float vx = (static_cast<float>(x + x) / w - 1.0f) / projection._11;
  // The sign is turned because screen rows count downwards while the camera's y axis points up.
  const float vy = -(static_cast<float>(y + y) / h - 1.0f) / projection._22;
  // Rotates the camera-space vector (vx, vy, 1) into the world. It is not normalized, so hit
  // distances are multiples of its length.
  dir = D3DXVECTOR3(vx * inv._11 + vy * inv._21 + inv._31, vx * inv._12 + vy * inv._22 + inv._32,
                    vx * inv._13 + vy * inv._23 + inv._33);
  origin = D3DXVECTOR3(inv._41, inv._42, inv._43);
  m_PickNear = origin + dir;
  m_PickFar = origin + dir * 9999.0f;
}

// Sets the member ray that PickPos, PickObj, PickMan and several of the probes use, so it must run
// before them and while the device holds the scene's view and projection. Without a device the
// earlier ray stays.
void QUORVEX::InitPick(int x, int y) {
  if (!m_Device) return;
  D3DXMATRIX projection, view, world;
  m_Device->GetTransform(D3DTS_PROJECTION, &projection);
  m_Device->GetTransform(D3DTS_VIEW, &view);
  m_Device->GetTransform(D3DTS_WORLD, &world);
  MakePickRay(view, projection, x, y, m_PickOrigin, m_PickDir);
}

// Where the line through the ray's near point (origin + dir) and far point (origin + 9999 dir)
// crosses the face's plane; the point at the hit distance along the ray when the line runs in
// the plane.
D3DXVECTOR3 QUORVEX::FacePoint(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                               const D3DXVECTOR3& origin, const D3DXVECTOR3& dir, float distance) {
  D3DXPLANE plane;
  D3DXPlaneFromPoints(&plane, &a, &b, &c);
  const D3DXVECTOR3 nearPoint = origin + dir, farPoint = origin + dir * 9999.0f;
  D3DXVECTOR3 out;
  // D3DXPlaneIntersectLine returns null when the line is parallel to the plane, and the hit
  // distance then gives the point.
  if (D3DXPlaneIntersectLine(&out, &plane, &nearPoint, &farPoint)) return out;
  return origin + dir * distance;
}

// One child's faces against the member ray, collecting successively nearer hits.
bool QUORVEX::PickFaces(QUORVEXOBJ_V20* model, int child, int& count, float& best,
                        D3DXVECTOR3* list) {
  // The count, the nearest distance and the list belong to the caller, so one search can run over
  // several children. False means only that the list is full.
  const CHILD_V20& c = model->children[child];
  if (!c.faces || !c.vertices || c.faceCount <= 0) return true;
  const int limit = VertexLimit(c);
  for (int f = 0; f < c.faceCount; ++f) {
    if (!FaceInRange(c, f, limit)) continue;
    const D3DXVECTOR3 a = Position(c.vertices[c.faces[f][0]]);
    const D3DXVECTOR3 b = Position(c.vertices[c.faces[f][1]]);
    const D3DXVECTOR3 d = Position(c.vertices[c.faces[f][2]]);
    float u, v, distance;
    if (!D3DXIntersectTri(&a, &b, &d, &m_PickOrigin, &m_PickDir, &u, &v, &distance)) continue;
    // The count is tested first because the caller's best starts at 0, which no hit would beat.
    // Distances 50, 70 and 30 leave two entries, 50 and 30; an equal distance is dropped too.
    if (count > 0 && !(distance < best)) continue;
    best = distance;
    list[count] = FacePoint(a, b, d, m_PickOrigin, m_PickDir, distance);
    m_PickPos = list[count];
    if (++count >= kMaxPickHits) return false;
  }
  return true;
}

namespace {
// The nearest collected hit whose height is at least as close to the previous pick height as the
// first hit's.
D3DXVECTOR3 PreferHeight(const D3DXVECTOR3* list, int count, float old) {
  // Needs at least one hit. The reference stays that of the first hit, and the last match wins,
  // being the nearest. With an old height of 10 and hits at 14, 20 and 7, the reference is 4, 20
  // is 10 away, and 7 is taken.
  D3DXVECTOR3 result = list[0];
  const float ref = std::fabs(list[0].y - old);
  for (int k = 1; k < count; ++k)
    if (std::fabs(list[k].y - old) <= ref) result = list[k];
  return result;
}
}  // namespace

bool QUORVEX::PickPos(QUORVEXOBJ_V20* model, int child) {
  // The old height is saved before the reset, as it decides between several hits. After a miss
  // m_PickPos stays at zero, so the next pick compares with height 0.
  const float old = m_PickPos.y;
  m_PickPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (!model || !model->children || child < 0 || child >= model->childCount) return false;
  if (model->children[child].drawn != 1) return false;
  D3DXVECTOR3 list[kMaxPickHits];
  int count = 0;
  float best = 0.0f;
  // The result can be ignored: a full list still holds valid hits to choose from.
  PickFaces(model, child, count, best, list);
  if (count == 0) return false;
  m_PickPos = PreferHeight(list, count, old);
  return true;
}

// Searches all drawn children with the ray from InitPick; the two numbers are not used.
bool QUORVEX::PickPos(QUORVEXOBJ_V20* model, int, int) {
  const float old = m_PickPos.y;
  m_PickPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (!model || !model->children) return false;
  D3DXVECTOR3 list[kMaxPickHits];
  int count = 0;
  float best = 0.0f;
  for (int i = 0; i < model->childCount; ++i) {
    if (model->children[i].drawn != 1) continue;
    // One list serves all children, so a full one ends the whole search.
    if (!PickFaces(model, i, count, best, list)) break;
  }
  if (count == 0) return false;
  m_PickPos = PreferHeight(list, count, old);
  return true;
}

// Returns the first child that is hit, in child and face order, which need not be the nearest one.
// PickRay is the form that compares distances.
int QUORVEX::PickObj(QUORVEXOBJ_V20* model, int, int) {
  m_PickPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  if (!model || !model->children) return -1;
  for (int i = 0; i < model->childCount; ++i) {
    const CHILD_V20& c = model->children[i];
    if (c.drawn != 1 || !c.faces || !c.vertices) continue;
    const int limit = VertexLimit(c);
    for (int f = 0; f < c.faceCount; ++f) {
      if (!FaceInRange(c, f, limit)) continue;
      const D3DXVECTOR3 a = Position(c.vertices[c.faces[f][0]]);
      const D3DXVECTOR3 b = Position(c.vertices[c.faces[f][1]]);
      const D3DXVECTOR3 d = Position(c.vertices[c.faces[f][2]]);
      float u, v, distance;
      if (D3DXIntersectTri(&a, &b, &d, &m_PickOrigin, &m_PickDir, &u, &v, &distance)) {
        m_PickPos = FacePoint(a, b, d, m_PickOrigin, m_PickDir, distance);
        return i;
      }
    }
  }
  return -1;
}

// Builds its own ray and leaves the one from InitPick in place, though MakePickRay does renew
// m_PickNear and m_PickFar.
int QUORVEX::Pick(QUORVEXOBJ_V20* model, int x, int y) {
  D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), dir(0.0f, 0.0f, 0.0f);
  if (m_Device) {
    D3DXMATRIX projection, view;
    m_Device->GetTransform(D3DTS_PROJECTION, &projection);
    m_Device->GetTransform(D3DTS_VIEW, &view);
    MakePickRay(view, projection, x, y, origin, dir);
  }
  return PickRay(model, origin, dir);
}

int QUORVEX::PickRay(QUORVEXOBJ_V20* model, const D3DXVECTOR3& origin, const D3DXVECTOR3& dir) {
  m_PickPos = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  // A model without keys has no key matrix to pick with.
  if (!model || !model->children || model->childCount <= 0 || model->keyCount < 1) return -1;
  // The remainder of a negative frame key is negative in C++, so the count is added: with 30 keys,
  // -1 becomes 29.
  int key = m_FrameKey % model->keyCount;
  if (key < 0) key += model->keyCount;
  int result = -1;
  float best = 0.0f;
  for (int i = 0; i < model->childCount; ++i) {
    CHILD_V20& c = model->children[i];
    if (c.drawn != 1 || c.mapFlag != 1 || c.subsetCount <= 0 || c.renderVertexCount <= 0) continue;
    if (!c.matrices || !c.faces || !c.vertices) continue;
    // In matrix mode 0 the child uses its first matrix for every key.
    D3DXMATRIX m = c.matrices[c.matrixMode == 0 ? 0 : key];
    for (int f = 0; f < c.faceCount; ++f) {
      if (!FaceInRange(c, f, c.renderVertexCount)) continue;
      D3DXVECTOR3 p[3];
      for (int k = 0; k < 3; ++k) {
        D3DXVECTOR3 pos = Position(c.vertices[c.faces[f][k]]);
        // The corners are moved by the child's matrix and the ray stays as it is, so distances
        // from different children can be compared.
        MulMatrixByVector(m, pos, p[k]);
      }
      float u, v, distance;
      if (!D3DXIntersectTri(&p[0], &p[1], &p[2], &origin, &dir, &u, &v, &distance)) continue;
      // A result of 0 or more means that best already holds a real distance; before that, any hit
      // is taken.
      if (result >= 0 && !(distance < best)) continue;
      best = distance;
      result = i;
      m_PickPos = FacePoint(p[0], p[1], p[2], origin, dir, distance);
    }
  }
  return result;
}

namespace {
float LargestSide(const QUORVEXOBJ_V20* model, float scale) {
  const float sx = (model->boxMax.x - model->boxMin.x) * scale;
  const float sy = (model->boxMax.y - model->boxMin.y) * scale;
  const float sz = (model->boxMax.z - model->boxMin.z) * scale;
  return std::fmax(sx, std::fmax(sy, sz));
}
}  // namespace

bool QUORVEX::PickMan(QUORVEXOBJ_V20* model, D3DXMATRIX m) { return PickMan(model, m, 1.0f); }

bool QUORVEX::PickMan(QUORVEXOBJ_V20* model, D3DXMATRIX m, float scale) {
  if (!model) return false;
  // The sphere sits at the matrix's translation. Any scaling inside the matrix does not reach the
  // radius, so it has to come in through the scale argument.
  const D3DXVECTOR3 centre(m._41, m._42, m._43);
  return D3DXSphereBoundProbe(&centre, LargestSide(model, scale), &m_PickOrigin, &m_PickDir) !=
         FALSE;
}

bool QUORVEX::Pick(D3DXVECTOR3 c, float r) {
  return D3DXSphereBoundProbe(&c, r, &m_PickOrigin, &m_PickDir) != FALSE;
}

bool QUORVEX::PickBox(D3DXVECTOR3 c, float, D3DXVECTOR3 e) {
  // The vector e reaches from the centre to each side: centre x 10 with e.x 2 spans 8 to 12. The
  // unnamed number is not used.
  const D3DXVECTOR3 lo = c - e, hi = c + e;
  return D3DXBoxBoundProbe(&lo, &hi, &m_PickOrigin, &m_PickDir) != FALSE;
}

bool QUORVEX::PickBox(D3DXVECTOR3 c, float, D3DXVECTOR3 e, D3DXVECTOR3 p0, D3DXVECTOR3 p1) {
  // Uses a ray of its own, from p0 towards p1, so InitPick is not needed for this form.
  const D3DXVECTOR3 lo = c - e, hi = c + e, dir = p1 - p0;
  return D3DXBoxBoundProbe(&lo, &hi, &p0, &dir) != FALSE;
}

D3DXVECTOR3 QUORVEX::PosTo2d(D3DXVECTOR3 p) {
  if (!m_Device) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXMATRIX projection;
  m_Device->GetTransform(D3DTS_PROJECTION, &projection);
  const float depth = p.z / projection._33;
  // The third component carries the view depth of the point.
  return D3DXVECTOR3(p.x / projection._11 / depth, p.y / projection._22 / depth, p.z);
}

int QUORVEX::IntersectTriangle(D3DXVECTOR3& orig, D3DXVECTOR3& dir, D3DXVECTOR3& a,
                               D3DXVECTOR3& b, D3DXVECTOR3& c, float* t, float* u, float* v) {
  const D3DXVECTOR3 e1 = b - a, e2 = c - a;
  const D3DXVECTOR3 pv = CROSS_PRODUCT(dir, e2);
  float det = DOT_PRODUCT(e1, pv);
  D3DXVECTOR3 tv;
  // A negative determinant means the triangle is seen from its other side. Turning both the vector
  // and the determinant lets the same tests below serve both sides.
  if (det > 0.0f) {
    tv = orig - a;
  } else {
    tv = a - orig;
    det = -det;
  }
  // Near zero the ray runs almost parallel to the triangle, and the division below would be
  // unreliable.
  if (det < 0.0001f) return 0;
  *u = DOT_PRODUCT(tv, pv);
  // The values are still scaled by det, so they are compared with det instead of 1, and the
  // division is done only for a hit.
  if (*u < 0.0f || *u > det) return 0;
  const D3DXVECTOR3 qv = CROSS_PRODUCT(tv, e1);
  *v = DOT_PRODUCT(dir, qv);
  if (*v < 0.0f || *u + *v > det) return 0;
  // Reached only on a hit, so t is not written on a miss, while u and v may be. A negative t, for
  // a triangle behind orig, still counts as a hit.
  const float inv = 1.0f / det;
  *t = DOT_PRODUCT(e2, qv) * inv;
  *u *= inv;
  *v *= inv;
  return 1;
}

bool QUORVEX::IntersectedPlane(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 l0,
                               D3DXVECTOR3 l1, D3DXVECTOR3& n, float& d) {
  n = Quorvex_Normalize(CROSS_PRODUCT(p2 - p0, p1 - p0));
  d = -DOT_PRODUCT(n, p0);
  // The two signed distances have opposite signs when the ends lie on different sides: 3 and -2
  // give -6, so true. An end exactly on the plane gives 0 and does not count.
  return (DOT_PRODUCT(n, l0) + d) * (DOT_PRODUCT(n, l1) + d) < 0.0f;
}

D3DXVECTOR3 QUORVEX::IntersectionPoint(D3DXVECTOR3 n, D3DXVECTOR3 l0, D3DXVECTOR3 l1, double d) {
  const D3DXVECTOR3 dir = Quorvex_Normalize(l1 - l0);
  const float den = DOT_PRODUCT(n, dir);
  // A line parallel to the plane has no single crossing, so the start point is returned.
  if (den == 0.0f) return l0;
  // The direction has length 1, so t is the distance from l0. With n = (0, 1, 0), d = 0 and a line
  // straight down from height 3, t is -3 / -1 = 3, which ends at height 0.
  const double t = -(DOT_PRODUCT(n, l0) + d) / den;
  return l0 + dir * static_cast<float>(t);
}

// The crossing of the segment l0-l1 with the plane of the three points; a segment that does not
// cross the plane runs unobstructed to its end, l1.
D3DXVECTOR3 QUORVEX::IntersectedPolygon(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2,
                                        D3DXVECTOR3 l0, D3DXVECTOR3 l1) {
  D3DXVECTOR3 n;
  float d;
  // Only the endless plane is tested, not the triangle's edges, so a crossing outside the three
  // points is returned as well.
  if (IntersectedPlane(p0, p1, p2, l0, l1, n, d)) return IntersectionPoint(n, l0, l1, d);
  return l1;
}
