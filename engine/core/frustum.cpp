// The view frustum of the frame and the visibility tests built on it, camera-relative region
// tests, camera-facing matrices and small plane and triangle tests.
#include <algorithm>
#include <climits>
#include <cmath>

#include "quorvex.h"

namespace {

// Decides what the camera can see, mostly by the sign of a point's distance to planes, and builds
// matrices that turn objects toward the camera. MakeFrustumPlanes fills m_FrustumPlanes for the
// InPlanes tests, while GetClip and MakeViewInfo fill two further plane sets from the camera
// vectors for InClip and the coordinate form of InCameraFront. These sets are snapshots, so they
// must be rebuilt after the camera moves and before the tests are used. The triangle tests at the
// end need no camera: they compare the side of a point against three edges in one coordinate
// plane.
constexpr float kHalfPi = 1.5707964f;

// Signed value of a point against a plane. It is a distance in world units only if the normal has
// length 1.
float PlaneValue(const ABCD& p, float x, float y, float z) { return p.a * x + p.b * y + p.c * z + p.d; }

ABCD ToABCD(const D3DXPLANE& p) { return ABCD{p.a, p.b, p.c, p.d}; }

// Truncation toward zero, held inside the int range.
int TruncInt(float f) {
  // Written as a negated comparison so that NaN lands here too, instead of reaching the cast,
  // where it would be undefined. 2147483520 is the largest float below 2^31.
  if (!(f > -2147483520.0f)) return -INT_MAX;
  if (!(f < 2147483520.0f)) return INT_MAX;
  return static_cast<int>(f);
}

float Largest(float a, float b, float c) { return std::fmax(a, std::fmax(b, c)); }

}  // namespace

// ---- frustum planes --------------------------------------------------------------------------

void QUORVEX::GetCameraPlane(float farPlane) {
  if (!m_Device) return;
  D3DXMATRIX view, projection;
  m_Device->GetTransform(D3DTS_PROJECTION, &projection);
  m_Device->GetTransform(D3DTS_VIEW, &view);
  MakeFrustumPlanes(view, projection, farPlane);
}

void QUORVEX::MakeFrustumPlanes(const D3DXMATRIX& view, const D3DXMATRIX& projection,
                                float farPlane) {
  // Worked in double: the far plane comes from 1 - r with r = far / (far - near) close to 1,
  // which single precision would place tens of units off.
  double p[4][4], m[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) p[i][j] = projection.m[i][j];
  // Move the far plane of the copy to farPlane, keeping the near plane.
  const double zmin = -p[3][2] / p[2][2];
  // With near 10 and farPlane 1010, r is 1.01 and the offset -10.1: depth 10 maps to 0, and depth
  // 1010 maps to 1010, which divided by w = 1010 is 1. farPlane must differ from the near
  // distance.
  const double r = farPlane / (farPlane - zmin);
  p[2][2] = r;
  p[3][2] = -r * zmin;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      m[i][j] = 0.0;
      for (int k = 0; k < 4; ++k) m[i][j] += view.m[i][k] * p[k][j];
    }
  // Plane i = column 4 + sign x column j (rows give a, b, c, d).
  static const int kColumn[6] = {2, 2, 0, 0, 1, 1};
  // The signs make each plane positive on the inside, which is what the tests below rely on.
  static const double kSign[6] = {1.0, -1.0, 1.0, -1.0, -1.0, 1.0};
  for (int i = 0; i < 6; ++i) {
    double e[4];
    for (int k = 0; k < 4; ++k) e[k] = m[k][3] + kSign[i] * m[k][kColumn[i]];
    const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // Unit normals turn plane values into distances, which the sphere tests compare with a radius.
    // A zero normal leaves an all-zero plane, whose value is 0 and which therefore rejects
    // nothing.
    const double inv = len > 0.0 ? 1.0 / len : 0.0;
    m_FrustumPlanes[i] = ABCD{static_cast<float>(e[0] * inv), static_cast<float>(e[1] * inv),
                              static_cast<float>(e[2] * inv), static_cast<float>(e[3] * inv)};
  }
}

bool QUORVEX::PosInPlanes(D3DXVECTOR3 p) { return PointInPlanes(p.x, p.y, p.z); }

// Points exactly on a plane count as visible, since only negative values are refused.
bool QUORVEX::PointInPlanes(float x, float y, float z) {
  for (const ABCD& p : m_FrustumPlanes)
    if (PlaneValue(p, x, y, z) < 0.0f) return false;
  return true;
}

// A sphere is refused only when it lies wholly behind one plane. One that touches a plane from
// outside still passes, and so may one near a corner of the frustum that misses it slightly.
bool QUORVEX::SphereInPlanes(float x, float y, float z, float r) {
  for (const ABCD& p : m_FrustumPlanes)
    if (PlaneValue(p, x, y, z) < -r) return false;
  return true;
}

bool QUORVEX::SphereInPlanes(D3DXVECTOR3 c, float r) { return SphereInPlanes(c.x, c.y, c.z, r); }

// Returns 0 for a sphere out of view. Otherwise the result comes from the plane tested last, index
// 5, so reordering the planes changes it: 12 units inside that plane with radius 3 gives 15.
float QUORVEX::SphereInPlanesToLen(float x, float y, float z, float r) {
  float distance = 0.0f;
  for (const ABCD& p : m_FrustumPlanes) {
    distance = PlaneValue(p, x, y, z);
    if (distance < -r) return 0.0f;
  }
  return distance + r;
}

// h is half the edge of an axis-parallel cube. The cube is refused only if all eight corners are
// behind the same plane, so a large cube around the whole frustum passes.
bool QUORVEX::BoxInPlanes(float x, float y, float z, float h) {
  for (const ABCD& p : m_FrustumPlanes) {
    bool anyInFront = false;
    for (int k = 0; k < 8 && !anyInFront; ++k) {
      // The bits of k choose the corner: k = 5 has bits 0 and 2 set and stands for x + h, y - h, z
      // + h.
      const float cx = (k & 1) ? x + h : x - h;
      const float cy = (k & 2) ? y + h : y - h;
      const float cz = (k & 4) ? z + h : z - h;
      if (PlaneValue(p, cx, cy, cz) >= 0.0f) anyInFront = true;
    }
    if (!anyInFront) return false;
  }
  return true;
}

bool QUORVEX::BoxInPlanes(D3DXVECTOR3 c, float h) { return BoxInPlanes(c.x, c.y, c.z, h); }

// ---- view range and camera-relative tests ---------------------------------------------------

bool QUORVEX::InCamera(D3DXVECTOR3 a, D3DXVECTOR3 b, float radius, float range) {
  D3DXVECTOR3 hi, lo;
  // The two points may be any opposite corners; sorting them per axis gives the max and min that
  // InCameraRange expects, in that order.
  D3DXVec3Maximize(&hi, &a, &b);
  D3DXVec3Minimize(&lo, &a, &b);
  if (!InCameraRange(hi, lo, range)) return false;
  const D3DXVECTOR3 half = (hi - lo) * 0.5f;
  const float h = Largest(half.x, half.y, half.z);
  const D3DXVECTOR3 c = (hi + lo) * 0.5f;
  // The sphere fits inside the cube, so whenever it passes the cube would too. It is a cheap early
  // yes, and the eight-corner test runs only when the sphere fails.
  return SphereInPlanes(c.x, c.y, c.z, h) || BoxInPlanes(c.x, c.y, c.z, h);
}

namespace {
// Sets a material's fade flag and its alpha track. A track holds keyCount entries when the
// material is blended or fading, one entry otherwise; a one-entry track that turns to fading is
// given keyCount entries first, so the track never holds fewer entries than its flags say.
void FadeMaterial(TEXTURE_V20& t, int keyCount, int fade, float alpha) {
  const int keys = keyCount > 1 ? keyCount : 1;
  // Read from the old flags, so it has to be done before t.fade is overwritten below.
  int held = (t.alphaType > 0 || t.fade == 1) ? keys : 1;
  if (fade == 1 && held < keys && t.alphaTrack) {
    // The old value need not be copied, as the loop at the end fills all entries. With keyCount
    // 30, a plain material that starts to fade goes from one entry to 30.
    delete[] t.alphaTrack;
    t.alphaTrack = new float[keys];
    held = keys;
  }
  t.fade = fade;
  if (!t.alphaTrack) return;
  for (int k = 0; k < held; ++k) t.alphaTrack[k] = alpha;
}
}  // namespace

bool QUORVEX::InCamera(D3DXVECTOR3 a, D3DXVECTOR3 b, float range, QUORVEXOBJ_V20* model,
                       int child) {
  if (!model || !model->children || child < 0 || child >= model->childCount) return false;
  CHILD_V20& ch = model->children[child];
  if (!InCamera(a, b, ch.radius, range)) return false;
  const float e = Largest(std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z));
  // The range check above measures from the eye, this one from m_CameraAt, so q can exceed 1 for a
  // child that is still in range.
  const D3DXVECTOR3 c = (a + b) * 0.5f;
  const float reach = 0.5f * e + range;
  const float q = SquareMagnitude(c - m_CameraAt) / (reach * reach);
  int fade;
  float alpha;
  // q compares squares, so the limit lies at about 77 percent of the reach: with a reach of 100,
  // distance 70 gives 0.49 and no fading, distance 80 gives 0.64 and fading.
  if (q <= 0.6f) {
    fade = 0;
    alpha = 1.0f;
  } else {
    fade = 1;
    alpha = q > 1.0f ? 1.0f : q;
  }
  SetVertexAlpha(&ch, alpha);
  if (ch.subsets && model->materials) {
    for (int s = 0; s < ch.subsetCount; ++s) {
      const int mi = ch.subsets[s];
      // A subset's material index outside the model's array is skipped rather than used.
      if (mi < 0 || mi >= model->materialCount) continue;
      TEXTURE_V20& t = model->materials[mi];
      if (t.untextured != 0) continue;
      FadeMaterial(t, model->keyCount, fade, alpha);
    }
  }
  return true;
}

// Takes the larger corner first. The reach is range plus 0.6 of the longest side, slightly more
// than half of it: a side of 100 and a range of 500 give 560. Comparing squares avoids the root.
bool QUORVEX::InCameraRange(D3DXVECTOR3 max, D3DXVECTOR3 min, float range) {
  const D3DXVECTOR3 c = (max + min) * 0.5f;
  const D3DXVECTOR3 size = max - min;
  const float e = Largest(size.x, size.y, size.z);
  const float reach = 0.6f * e + range;
  return SquareMagnitude(c - m_CameraEye) < reach * reach;
}

// Unlike the box form, this measures from m_CameraAt and adds a fixed margin of 150 to the radius.
bool QUORVEX::InCameraRange(float x, float y, float z, float r) {
  const float reach = r + 150.0f;
  return SquareMagnitude(D3DXVECTOR3(x, y, z) - m_CameraAt) < reach * reach;
}

// Tests a cube of half-size r around m_CameraAt, not a sphere, and its faces are outside.
bool QUORVEX::InCameraCenter(float x, float y, float z, float r) {
  return std::fabs(x - m_CameraAt.x) < r && std::fabs(y - m_CameraAt.y) < r &&
         std::fabs(z - m_CameraAt.z) < r;
}

// The dividing plane passes through the eye at a right angle to the view direction. A point on it
// counts as in front.
bool QUORVEX::InCameraFront(D3DXVECTOR3 p) {
  return GetSideOfPlane(Quorvex_Normalize(m_CameraAt - m_CameraEye), m_CameraEye, p) >= 0.0f;
}

// Needs MakeViewInfo for the current camera. The sign value was taken at a point ahead of the eye,
// so the product is positive when p lies on that same side; points on a plane are refused. The
// fifth plane is not used.
bool QUORVEX::InCameraFront(float x, float y, float z) {
  for (int i : {1, 2, 0, 3})
    if (!(PlaneValue(m_ViewPlanes[i], x, y, z) * m_ViewSigns[i] > 0.0f)) return false;
  return true;
}

bool QUORVEX::InCameraRightTop(float x, float y, float z) {
  for (int i : {1, 0})
    if (!(PlaneValue(m_ViewPlanes[i], x, y, z) * m_ViewSigns[i] > 0.0f)) return false;
  return true;
}

// True when one sphere lies inside the other: the radii must differ by more than the centres are
// apart. Differences are cut to whole numbers first, so centres 3.9 apart with radii 5 and 1
// compare 4 with 3 and pass. Equal radii never pass.
bool QUORVEX::SphereTest(D3DXVECTOR3 c1, D3DXVECTOR3 c2, float r1, float r2) {
  const double dx = std::abs(static_cast<double>(TruncInt(c1.x - c2.x)));
  const double dy = std::abs(static_cast<double>(TruncInt(c1.y - c2.y)));
  const double dz = std::abs(static_cast<double>(TruncInt(c1.z - c2.z)));
  const double dr = std::abs(static_cast<double>(TruncInt(r1 - r2)));
  return dr > std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool QUORVEX::InSphere(D3DXVECTOR3 c1, D3DXVECTOR3 c2, float r1, float r2) {
  return SphereTest(c1, c2, r1, r2);
}

// Faces belong to the box. The larger corner comes first, and swapped corners would refuse nearly
// everything.
bool QUORVEX::PosInBox(D3DXVECTOR3 max, D3DXVECTOR3 min, D3DXVECTOR3 p) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
         p.z <= max.z;
}

bool QUORVEX::LineTestBox(D3DXVECTOR3 max, D3DXVECTOR3 min, D3DXVECTOR3 pos, D3DXVECTOR3 dir) {
  // D3DX wants the smaller corner first, the reverse of this method's own order. The probe is a
  // ray, so a box behind pos is not hit.
  return D3DXBoxBoundProbe(&min, &max, &pos, &dir) != FALSE;
}

bool QUORVEX::LineIsFace(D3DXVECTOR3 p0, D3DXVECTOR3 p1, D3DXVECTOR3 p2, D3DXVECTOR3 l0,
                         D3DXVECTOR3 l1) {
  D3DXPLANE plane;
  D3DXPlaneFromPoints(&plane, &p0, &p1, &p2);
  D3DXVECTOR3 hit;
  // D3DX returns null only when the line is parallel to the plane. The three points serve to
  // define that plane; where the hit lies relative to them, or to l0 and l1, is not looked at.
  return D3DXPlaneIntersectLine(&hit, &plane, &l0, &l1) != nullptr;
}

// Positive on the side n points to, 0 on the plane, and a true distance if n has length 1.
float QUORVEX::GetSideOfPlane(D3DXVECTOR3 n, D3DXVECTOR3 p0, D3DXVECTOR3 p) {
  return DOT_PRODUCT(n, p - p0);
}

// The plane always passes through the eye, as d is chosen so that m_CameraEye gives 0.
ABCD QUORVEX::GetABCD(D3DXVECTOR3 n) { return ABCD{n.x, n.y, n.z, -DOT_PRODUCT(n, m_CameraEye)}; }

// ---- older plane systems ---------------------------------------------------------------------

void QUORVEX::GetClip() {
  const D3DXVECTOR3 n = Quorvex_Normalize(m_CameraAt - m_CameraEye);
  const float k = DOT_PRODUCT(m_CameraUp, n);
  // Removing the part of the up vector along the view direction leaves u at a right angle to n, so
  // u and s can serve as axes for the tilts below.
  const D3DXVECTOR3 u = m_CameraUp - n * k;
  const D3DXVECTOR3 s = CROSS_PRODUCT(u, n);
  const D3DXVECTOR3 ahead = m_CameraEye + n;
  // Each side plane is tilted 0.5105088 radians, about 29 degrees, from the view direction, and a
  // further quarter turn changes the tilted direction into a normal. The first entry does both at
  // once: 0.5105088 plus half pi is 2.0813053.
  const D3DXVECTOR3 normals[4] = {
      Rotate(n, s, -2.0813053f),
      Rotate(Rotate(n, u, 0.5105088f), u, kHalfPi),
      Rotate(Rotate(n, u, -0.5105088f), u, kHalfPi),
      Rotate(Rotate(n, s, 0.5105088f), s, -kHalfPi),
  };
  for (int i = 0; i < 4; ++i) {
    m_ClipPlanes[i] = GetABCD(normals[i]);
    // The turns do not give all normals the same facing, so the value one unit ahead of the eye is
    // kept as the reference for the inner side. Its size does not matter, only its sign.
    m_ClipSigns[i] = PlaneValue(m_ClipPlanes[i], ahead.x, ahead.y, ahead.z);
  }
}

bool QUORVEX::InClip(D3DXVECTOR3 p) {
  for (int i : {1, 2, 0, 3})
    if (!(PlaneValue(m_ClipPlanes[i], p.x, p.y, p.z) * m_ClipSigns[i] > 0.0f)) return false;
  return true;
}

// One corner in view is enough. Only the corners are examined, not the edges or the interior.
bool QUORVEX::InClip(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  return InClip(a) || InClip(b) || InClip(c);
}

// Like the box form of InCameraRange, but with exactly half the longest side instead of 0.6 of it.
bool QUORVEX::InClipRange(D3DXVECTOR3 max, D3DXVECTOR3 min, float r) {
  const D3DXVECTOR3 c = (max + min) * 0.5f;
  const D3DXVECTOR3 size = max - min;
  const float reach = 0.5f * Largest(size.x, size.y, size.z) + r;
  return SquareMagnitude(c - m_CameraEye) < reach * reach;
}

void QUORVEX::MakeViewInfo() {
  const D3DXVECTOR3 n = Quorvex_Normalize(m_CameraAt - m_CameraEye);
  const float k = DOT_PRODUCT(m_CameraUp, n);
  const D3DXVECTOR3 u = m_CameraUp - n * k;
  const D3DXVECTOR3 s = CROSS_PRODUCT(u, n);
  const D3DXVECTOR3 ahead = m_CameraEye + n;
  // The first four match GetClip and must be changed together with it if both sets are to agree.
  // The fifth uses a wider tilt of 0.8639380 radians, about 49.5 degrees.
  const D3DXVECTOR3 normals[5] = {
      Rotate(n, s, -2.0813053f),
      Rotate(Rotate(n, u, 0.5105088f), u, kHalfPi),
      Rotate(Rotate(n, u, -0.5105088f), u, kHalfPi),
      Rotate(Rotate(n, s, 0.5105088f), s, -kHalfPi),
      Rotate(Rotate(n, u, 0.8639380f), u, kHalfPi),
  };
  for (int i = 0; i < 5; ++i) {
    m_ViewPlanes[i] = GetABCD(normals[i]);
    m_ViewSigns[i] = PlaneValue(m_ViewPlanes[i], ahead.x, ahead.y, ahead.z);
  }
  // Billboard matrices: identity, then each new factor multiplied on the left.
  D3DXMATRIX b = RotateX(-m_CameraAngle[0]);
  const D3DXMATRIX rz = RotateZ(-m_CameraAngle[1]);
  D3DXMatrixMultiply(&b, &rz, &b);
  const D3DXMATRIX ry = RotateY(-m_CameraAngle[2]);
  D3DXMatrixMultiply(&b, &ry, &b);
  m_BillboardMatrix = b;
  m_BillboardZMatrix = RotateZ(-m_CameraAngle[1]);
  // The product uses the transforms set on the device at this moment, so world and view must be
  // set before the call. Without a device the old matrix stays.
  if (m_Device) {
    D3DXMATRIX world, view;
    m_Device->GetTransform(D3DTS_WORLD, &world);
    m_Device->GetTransform(D3DTS_VIEW, &view);
    D3DXMatrixMultiply(&m_ViewWorldMatrix, &world, &view);
  }
}

void QUORVEX::MakeCullInfo(CULLINFO* info) {
  if (!info || !m_Device) return;
  if (FAILED(m_Device->SetRenderState(D3DRS_CLIPPING, TRUE))) return;
  D3DXMATRIX view, projection, m;
  m_Device->GetTransform(D3DTS_VIEW, &view);
  m_Device->GetTransform(D3DTS_PROJECTION, &projection);
  D3DXMatrixMultiply(&m, &view, &projection);
  // The inverse of view times projection takes the corners of clip space back to world space;
  // D3DXVec3TransformCoord includes the division by w that this needs.
  D3DXMatrixInverse(&m, nullptr, &m);
  // Bit 0 of the index selects x, bit 1 y and bit 2 depth, which in Direct3D runs from 0 at the
  // near plane to 1 at the far one.
  static const float corners[8][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0},
                                      {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
  for (int i = 0; i < 8; ++i) {
    const D3DXVECTOR3 c(corners[i][0], corners[i][1], corners[i][2]);
    D3DXVec3TransformCoord(&info->corners[i], &c, &m);
  }
  // In order near, far, left, right, top, bottom. The order of the three corners sets the facing,
  // here inward: for {0, 1, 2} the edges run along +x and +y, and their cross product points along
  // +z into the view.
  static const int planes[6][3] = {{0, 1, 2}, {6, 7, 5}, {2, 6, 4},
                                   {7, 3, 5}, {2, 3, 6}, {1, 0, 4}};
  for (int i = 0; i < 6; ++i) {
    D3DXPLANE p;
    D3DXPlaneFromPoints(&p, &info->corners[planes[i][0]], &info->corners[planes[i][1]],
                        &info->corners[planes[i][2]]);
    info->planes[i] = ToABCD(p);
  }
}

// ---- camera-facing matrices ------------------------------------------------------------------

D3DXMATRIX QUORVEX::GetInCameraMatrix(int mode, D3DXMATRIX w) {
  // Other modes return the matrix unchanged.
  if (mode < 1 || mode > 4) return w;
  const D3DXVECTOR3 p(w._41, w._42, w._43);
  D3DXVECTOR3 look = (m_CameraEye - m_CameraAt) - p;
  D3DXVec3Normalize(&look, &look);
  D3DXVECTOR3 u = m_CameraUp - look * DOT_PRODUCT(look, m_CameraUp);
  D3DXVec3Normalize(&u, &u);
  const D3DXVECTOR3 r = CROSS_PRODUCT(u, look);
  D3DXMATRIX rot = Matrix();
  auto row = [&](int i, float x, float y, float z) {
    rot.m[i][0] = x;
    rot.m[i][1] = y;
    rot.m[i][2] = z;
  };
  // Mode 1 applies the full turn. Modes 2, 3 and 4 replace the x, y or z column by that of the
  // identity, so this coordinate passes through unturned: in mode 3 the new y is the old y, and an
  // upright object keeps its heights.
  switch (mode) {
    case 1:
      row(0, r.x, r.y, r.z);
      row(1, u.x, u.y, u.z);
      row(2, look.x, look.y, look.z);
      break;
    case 2:
      row(0, 1.0f, r.y, r.z);
      row(1, 0.0f, u.y, u.z);
      row(2, 0.0f, look.y, look.z);
      break;
    case 3:
      row(0, r.x, 0.0f, r.z);
      row(1, u.x, 1.0f, u.z);
      row(2, look.x, 0.0f, look.z);
      break;
    default:
      row(0, r.x, r.y, 0.0f);
      row(1, u.x, u.y, 0.0f);
      row(2, look.x, look.y, 1.0f);
      break;
  }
  D3DXMATRIX base = w;
  // The position is taken out before the turn and put back after it, so the object turns in place
  // instead of swinging around the origin.
  base._41 = base._42 = base._43 = 0.0f;
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, &base, &rot);
  out._41 = p.x;
  out._42 = p.y;
  out._43 = p.z;
  return out;
}

bool QUORVEX::GetMenuPos(D3DXVECTOR3 pos, D3DXVECTOR3& a, D3DXVECTOR3& b) {
  // A tenth of the signed width. Both ends move by the same step, so the width is kept, and ten
  // steps shift by one width at most.
  const float step = (a.x - b.x) * 0.1f;
  // The matrix is made at the origin and only then moved to pos, so the turn does not depend on
  // pos.
  D3DXMATRIX m = GetInCameraMatrix(1, Matrix());
  m._41 = pos.x;
  m._42 = pos.y;
  m._43 = pos.z;
  auto end = [&](float x) {
    D3DXVECTOR3 e(x, 0.0f, 0.0f);
    return MulMatrixByVector(m, e);
  };
  D3DXVECTOR3 e1 = end(b.x);
  const D3DXVECTOR3 e2Start = end(a.x);
  if (!PosInPlanes(e1)) {
    for (int i = 0; i < 10; ++i) {
      b.x -= step;
      a.x -= step;
      e1 = end(b.x);
      if (PosInPlanes(e1)) break;
    }
  }
  if (!PosInPlanes(e2Start)) {
    for (int i = 0; i < 10; ++i) {
      b.x += step;
      a.x += step;
      if (PosInPlanes(end(a.x))) break;
    }
  }
  return true;
}

// ---- projected-triangle tests ----------------------------------------------------------------

float QUORVEX::InSideXY(float x1, float y1, float x2, float y2, float px, float py) {
  // Returns -1 for a point left of the edge from point 1 to point 2 and 1 for the right.
  // Axis-parallel edges also give 0 strictly between the ends and 2 elsewhere on their line: for
  // (0,0) to (4,0), point (2,0) gives 0, (4,0) gives 2 and (2,1) gives -1.
  if (x1 == x2) {
    if (px == x1) return (py - y1) * (py - y2) < 0.0f ? 0.0f : 2.0f;
    const bool up = y2 >= y1;  // a single point counts as an upward edge
    const bool left = up ? px < x1 : px > x1;
    return left ? -1.0f : 1.0f;
  }
  if (y1 == y2) {
    if (py == y1) return (px - x1) * (px - x2) < 0.0f ? 0.0f : 2.0f;
    const bool right = x2 > x1;
    const bool left = right ? py > y1 : py < y1;
    return left ? -1.0f : 1.0f;
  }
  // Compares the point with the line's height at px: for (0,0) to (4,2) and px 2 it is 1, so py 3
  // is left. A point exactly on a sloped line gives 1 in both directions.
  const float m = (y2 - y1) / (x2 - x1);
  const float yl = y1 - m * x1 + m * px;
  const bool left = x2 > x1 ? py > yl : py < yl;
  return left ? -1.0f : 1.0f;
}

bool QUORVEX::InFaceXY(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, float px, float py) {
  const D3DXVECTOR3* corners[3] = {&a, &b, &c};
  float s[3];
  for (int i = 0; i < 3; ++i) {
    const D3DXVECTOR3& p = *corners[i];
    const D3DXVECTOR3& q = *corners[(i + 1) % 3];
    s[i] = InSideXY(p.x, p.y, q.x, q.y, px, py);
    // On the line of an axis-parallel edge but not between its ends, so the point is outside or on
    // a corner, and corners are refused here.
    if (s[i] == 2.0f) return false;
    if (s[i] == 0.0f) return true;
  }
  // Either winding is accepted; the point only has to be on the same side of all three edges.
  return (s[0] == 1.0f && s[1] == 1.0f && s[2] == 1.0f) ||
         (s[0] == -1.0f && s[1] == -1.0f && s[2] == -1.0f);
}

namespace {
// A single 0 means the point is on an edge and settles the test. InSideXY's 2 counts as an
// ordinary positive value, which differs from InFaceXY.
bool SignForm(float s1, float s2, float s3) {
  if (s1 == 0.0f || s2 == 0.0f || s3 == 0.0f) return true;
  return (s1 > 0.0f && s2 > 0.0f && s3 > 0.0f) || (s1 < 0.0f && s2 < 0.0f && s3 < 0.0f);
}
}  // namespace

bool QUORVEX::InFaceYZ(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, float py, float pz) {
  return SignForm(InSideXY(a.y, a.z, b.y, b.z, py, pz), InSideXY(b.y, b.z, c.y, c.z, py, pz),
                  InSideXY(c.y, c.z, a.y, a.z, py, pz));
}

namespace {
// The side test of the ground queries. A point on a sloped edge, from one end to the other, is on
// the edge (0), as a point on an axis-parallel edge between its ends is: two faces that share the
// edge then both hold it, where the line test's +1 is refused by one winding on each face and the
// point would be ground in neither. The line is taken from the edge's end with the smaller x, so
// both faces, which run the edge in opposite directions, see it at the same place.
float GroundSide(QUORVEX& q, float x1, float y1, float x2, float y2, float px, float py) {
  // The line test already gives 0 on such edges, and the division below needs x1 and x2 to differ.
  if (x1 == x2 || y1 == y2) return q.InSideXY(x1, y1, x2, y2, px, py);
  const bool rightward = x2 > x1;
  const float ox = rightward ? x1 : x2, oy = rightward ? y1 : y2;
  // Reversing the edge flips the sign of both differences, so the slope is the same for both
  // faces, and with the shared starting end so is yl. That makes the exact comparison below
  // dependable.
  const float m = (y2 - y1) / (x2 - x1);
  const float yl = oy - m * ox + m * px;
  // The ends are included. For (0,0) to (4,2), point (2,1) gives 0 from either direction, while
  // (6,3), on the line but past the end, gives 1 as in InSideXY.
  if (py == yl) return px >= std::min(x1, x2) && px <= std::max(x1, x2) ? 0.0f : 1.0f;
  const bool left = rightward ? py > yl : py < yl;
  return left ? -1.0f : 1.0f;
}
}  // namespace

// Drops the height and tests in the ground plane, with z in the place of y. Whether the point is
// above or below the face is left to the caller.
bool QUORVEX::InFaceXZ(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, float px, float pz) {
  return SignForm(GroundSide(*this, a.x, a.z, b.x, b.z, px, pz), GroundSide(*this, b.x, b.z, c.x, c.z, px, pz),
                  GroundSide(*this, c.x, c.z, a.x, a.z, px, pz));
}
