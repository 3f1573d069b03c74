// The engine's own vector and matrix maths, angle helpers, containment tests and the sine table.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <climits>

#include "quorvex.h"

namespace {

// Supplies vector, plane and matrix arithmetic, containment tests and table-driven sine and
// cosine. Matrices follow the Direct3D row-vector convention with the translation in _41 to _43,
// so a factor multiplied on the right acts later. Builders such as RotateX return a new matrix,
// while RotateMatrixByX and its siblings change the matrix passed in and also return a copy.
// FastSin and FastCos share the table behind m_SinTable: whichever runs first builds it if needed,
// CloseSinTable frees it, and a later call builds it again.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr double kSinStep = 0.0015339808305725455;  // one table step, 2 pi / 4096
constexpr float kSinScale = 651.8986206054688f;     // table steps per radian

// (pi - raw) - pi/2, wrapped once into [-pi, pi].
float MapHeading(float raw) {
  // Equals pi/2 - raw. For raw from atan2 this lies in -pi/2 to 3pi/2, so one wrap is enough: raw
  // = -3pi/4 gives 5pi/4, which wraps to -3pi/4.
  float u = (kPi - raw) - kHalfPi;
  if (u > kPi) u -= kTwoPi;
  if (u < -kPi) u += kTwoPi;
  return u;
}

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

// ---- vectors ---------------------------------------------------------------------------------

D3DXVECTOR3 QUORVEX::CROSS_PRODUCT(D3DXVECTOR3 a, D3DXVECTOR3 b) {
  return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float QUORVEX::DOT_PRODUCT(D3DXVECTOR3 a, D3DXVECTOR3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float QUORVEX::SquareMagnitude(D3DXVECTOR3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

float QUORVEX::Magnitude(D3DXVECTOR3 v) { return std::sqrt(SquareMagnitude(v)); }

float QUORVEX::GetDistance(D3DXVECTOR3 v) { return Magnitude(v); }

D3DXVECTOR3 QUORVEX::Quorvex_Normalize(D3DXVECTOR3 v) {
  const float len = Magnitude(v);
  // A zero vector comes back unchanged, which avoids 0 / 0; callers that need unit length must
  // rule it out themselves.
  if (len == 0.0f) return v;
  return D3DXVECTOR3(v.x / len, v.y / len, v.z / len);
}

D3DXVECTOR3 QUORVEX::GetDotNormal(D3DXVECTOR3 v) { return Quorvex_Normalize(v); }

// Angle in radians, 0 to pi, from the cosine a.b / (|a||b|). Both vectors must have a length,
// otherwise the quotient is 0 / 0.
float QUORVEX::GetAngle(D3DXVECTOR3 a, D3DXVECTOR3 b) {
  return std::acos(DOT_PRODUCT(a, b) / (Magnitude(a) * Magnitude(b)));
}

void QUORVEX::GetLineNormal(D3DXVECTOR3& a, D3DXVECTOR3& b, D3DXVECTOR3& out) { out = b - a; }

// Unit normal whose side depends on the winding: (0,0,0), (1,0,0), (0,1,0) give (0,0,-1), the
// opposite of GetFaceNormal2 and GetEquation. The three points must not lie on one line, since the
// length divides the result.
D3DXVECTOR3 QUORVEX::GetFaceNormal(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  const D3DXVECTOR3 n = CROSS_PRODUCT(b - a, b - c);
  const float len = Magnitude(n);
  return D3DXVECTOR3(n.x / len, n.y / len, n.z / len);
}

// Not normalised: the length is twice the triangle's area.
D3DXVECTOR3 QUORVEX::GetFaceNormal2(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  return CROSS_PRODUCT(a - b, a - c);
}

D3DXVECTOR3 QUORVEX::GetEquation(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, float& d) {
  const D3DXVECTOR3 n = CROSS_PRODUCT(b - a, c - a);
  // Chosen so that n.p + d = 0 for points p on the plane: with n = (0,0,1) and c at height 5, d is
  // -5. As n is not unit length, n.p + d elsewhere is a distance scaled by |n|.
  d = -DOT_PRODUCT(n, c);
  return n;
}

// ---- angles ----------------------------------------------------------------------------------

float QUORVEX::DegreeToRAD(float x) { return x * 0.004363323f; }

float QUORVEX::RADToDegree(int n) { return static_cast<float>(n) * 0.004363323f; }

// Angle of the point (b, a) in the range -pi/2 to below 3pi/2, not the -pi to pi of atan2. The
// zero cases come first to avoid dividing by b; both arguments zero give -pi/2.
float QUORVEX::GetRadius(float a, float b) {
  if (b == 0.0f) return a > 0.0f ? kHalfPi : -kHalfPi;
  if (a == 0.0f) return b < 0.0f ? kPi : 0.0f;
  float t = std::atan(a / b);
  // atan sees just the quotient and cannot tell opposite quadrants apart, so the left half is
  // moved by half a turn: a = -1, b = -1 gives pi/4 + pi = 5pi/4.
  if (b < 0.0f) t += kPi;
  return t;
}

float QUORVEX::GetDegree(D3DXVECTOR3 v) {
  // Elevation over the XY plane in degrees. The second argument is a length and never negative, so
  // the result stays between -90 and 90.
  return GetRadius(v.z, std::sqrt(v.x * v.x + v.y * v.y)) * 57.2957763671875f;
}

float QUORVEX::AtanY(D3DXVECTOR3 a, D3DXVECTOR3 b) {
  // Heading in the XZ plane from b to a, shifted to lie between -2pi and 0. GetRotY uses the same
  // heading without the shift, so the two differ by half a turn.
  return MapHeading(std::atan2(a.z - b.z, a.x - b.x)) - kPi;
}

D3DXMATRIX QUORVEX::GetRot(D3DXVECTOR3 a, D3DXVECTOR3 b) {
  const D3DXVECTOR3 d = a - b;
  const float ax = MapHeading(std::atan2(d.z, d.y)) - kPi;
  const float ay = MapHeading(std::atan2(d.z, d.x)) - kPi;
  const float az = MapHeading(std::atan2(d.y, d.x)) - kPi;
  D3DXMATRIX m = Identity(), r;
  // The order matters: X acts first, then Y, then Z. r can be reused because each product is
  // finished before the next rotation is written.
  D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationX(&r, ax));
  D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationY(&r, ay));
  D3DXMatrixMultiply(&m, &m, D3DXMatrixRotationZ(&r, az));
  return m;
}

D3DXMATRIX QUORVEX::GetRotY(D3DXVECTOR3 a, D3DXVECTOR3 b) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, MapHeading(std::atan2(a.z - b.z, a.x - b.x)));
  return m;
}

void QUORVEX::Rot2Vector(D3DXVECTOR3& angles, D3DXVECTOR3& out1, D3DXVECTOR3& out2,
                         D3DXVECTOR3& out3) {
  const float cx = std::cos(angles.x), sx = std::sin(angles.x);
  const float cy = std::cos(angles.y), sy = std::sin(angles.y);
  const float cz = std::cos(angles.z), sz = std::sin(angles.z);
  // The three outputs are the rows of Rx * Rz * Ry built from D3DX rotations, that is, where the
  // x, y and z axes end up. Zero angles give (1,0,0), (0,1,0), (0,0,1).
  out1 = D3DXVECTOR3(cy * cz, sz, -sy * cz);
  out2 = D3DXVECTOR3(sy * sx - cy * cx * sz, cx * cz, cx * sy * sz + cy * sx);
  out3 = D3DXVECTOR3(cy * sx * sz + cx * sy, -sx * cz, cy * cx - sy * sx * sz);
}

// ---- planes ----------------------------------------------------------------------------------

float QUORVEX::GetX(ABCD p, float y, float z) { return (-p.b * y - p.c * z - p.d) / p.a; }
float QUORVEX::GetY(ABCD p, float x, float z) { return (-p.a * x - p.c * z - p.d) / p.b; }
float QUORVEX::GetZ(ABCD p, float x, float y) { return (-p.a * x - p.b * y - p.d) / p.c; }

// Squared gap to the plane measured along the x axis, not the perpendicular distance; squaring
// drops the sign and saves a root.
float QUORVEX::GetLengthXLength(ABCD p, float x, float y, float z) {
  const float d = GetX(p, y, z) - x;
  return d * d;
}
float QUORVEX::GetLengthYLength(ABCD p, float x, float y, float z) {
  const float d = GetY(p, x, z) - y;
  return d * d;
}
float QUORVEX::GetLengthZLength(ABCD p, float x, float y, float z) {
  const float d = GetZ(p, x, y) - z;
  return d * d;
}
float QUORVEX::GetLengthXYZLength(ABCD p, float x, float y, float z) {
  return Magnitude(D3DXVECTOR3(GetX(p, y, z), GetY(p, x, z), GetZ(p, x, y)));
}

// ---- containment -----------------------------------------------------------------------------

namespace {
float Min3(float a, float b, float c) { return std::fmin(a, std::fmin(b, c)); }
float Max3(float a, float b, float c) { return std::fmax(a, std::fmax(b, c)); }
// Range test with both ends included.
bool Within(float p, float a, float b, float c) { return p >= Min3(a, b, c) && p <= Max3(a, b, c); }
}  // namespace

// Tests the triangle's bounding rectangle, not its edges: for corners (0,0), (1,0), (0,1) the
// point (0.9, 0.9) passes. The XZ, YZ and XYZ variants work the same way on their axes.
bool QUORVEX::Pos_In_TriangleXY(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  return Within(p.x, a.x, b.x, c.x) && Within(p.y, a.y, b.y, c.y);
}
bool QUORVEX::Pos_In_TriangleXZ(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  return Within(p.x, a.x, b.x, c.x) && Within(p.z, a.z, b.z, c.z);
}
bool QUORVEX::Pos_In_TriangleYZ(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  return Within(p.y, a.y, b.y, c.y) && Within(p.z, a.z, b.z, c.z);
}
bool QUORVEX::Pos_In_TriangleXYZ(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  return Within(p.x, a.x, b.x, c.x) && Within(p.y, a.y, b.y, c.y) && Within(p.z, a.z, b.z, c.z);
}

bool QUORVEX::VertexInTriangle(D3DXVECTOR3 p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  D3DXVECTOR3 va = p - a, vb = p - b, vc = p - c;
  D3DXVec3Normalize(&va, &va);
  D3DXVec3Normalize(&vb, &vb);
  D3DXVec3Normalize(&vc, &vc);
  // Adds up the angles under which p sees the three sides. Inside the triangle or on an edge they
  // make a full turn, as with 3 x 120 degrees at the centre of an equilateral one; outside or off
  // the plane the sum is smaller.
  const double sum = std::acos(DOT_PRODUCT(va, vb)) + std::acos(DOT_PRODUCT(vb, vc)) +
                     std::acos(DOT_PRODUCT(vc, va));
  return std::fabs(sum - 6.2831854820251465) < static_cast<double>(0.001f);
}

bool QUORVEX::PosInFaceY(D3DXVECTOR3& p, D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c) {
  // Cheap bounding-box rejection first. The lower y limit has one unit of slack, so a point that
  // has sunk slightly below the face is still accepted.
  if (!(p.x <= Max3(a.x, b.x, c.x) && p.y <= Max3(a.y, b.y, c.y) && p.z <= Max3(a.z, b.z, c.z) &&
        p.x >= Min3(a.x, b.x, c.x) && p.y - Min3(a.y, b.y, c.y) >= -1.0f &&
        p.z >= Min3(a.z, b.z, c.z)))
    return false;
  const D3DXVECTOR3 s(p.x, p.y + 10000.0f, p.z);
  const D3DXVECTOR3 e(p.x, p.y - 10000.0f, p.z);
  // Either direction of the normal works, because its sign cancels in t below.
  const D3DXVECTOR3 n = Quorvex_Normalize(CROSS_PRODUCT(a - b, c - b));
  const float den = DOT_PRODUCT(n, e - s);
  // A near-zero value means the vertical segment runs parallel to the plane, as with an upright or
  // degenerate face; this must precede the division.
  if (std::fabs(den) < 1e-23f) return false;
  const float t = -(DOT_PRODUCT(n, s) - DOT_PRODUCT(n, a)) / den;
  if (t < 0.0f || t > 1.0f) return false;
  // Moves p vertically onto the face's plane; on every false return p is left as it was. For a
  // flat face at y = 2 and p.y = 1.5, s.y is 10001.5, t is 0.499975 and the result is 2.
  p.y = s.y + t * (e.y - s.y);
  return true;
}

bool QUORVEX::BoxInBox(D3DXVECTOR3 maxA, D3DXVECTOR3 minA, D3DXVECTOR3 maxB, D3DXVECTOR3 minB) {
  // Two boxes overlap when their ranges overlap on all three axes. The comparisons are strict, so
  // boxes that merely touch do not count. Note the argument order: maximum before minimum.
  return maxB.x > minA.x && minB.x < maxA.x && maxB.y > minA.y && minB.y < maxA.y &&
         maxB.z > minA.z && minB.z < maxA.z;
}

bool QUORVEX::LineInBox(D3DXVECTOR3 boxMax, D3DXVECTOR3 boxMin, D3DXVECTOR3 p0, D3DXVECTOR3 p1) {
  D3DXVECTOR3 hi, lo;
  D3DXVec3Maximize(&hi, &p0, &p1);
  D3DXVec3Minimize(&lo, &p0, &p1);
  // The segment is replaced by its bounding box, widened by one unit in x and y but not in z. A
  // diagonal segment that passes beside the box can therefore still report true.
  hi.x += 1.0f;
  hi.y += 1.0f;
  lo.x -= 1.0f;
  lo.y -= 1.0f;
  return BoxInBox(boxMax, boxMin, hi, lo);
}

bool QUORVEX::SphereInSphere(D3DXVECTOR3 c1, float r1, D3DXVECTOR3 c2, float r2) {
  return Magnitude(c1 - c2) <= (r1 + r2) * 0.5f;
}

// ---- matrices --------------------------------------------------------------------------------

D3DXMATRIX QUORVEX::Matrix() { return Identity(); }

D3DXMATRIX QUORVEX::Matrix(float x, float y, float z) {
  D3DXMATRIX m = Identity();
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

D3DXMATRIX QUORVEX::ZeroMatrix() {
  return D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

D3DXMATRIX QUORVEX::Zoom(float sx, float sy, float sz) {
  D3DXMATRIX m = ZeroMatrix();
  m._11 = sx;
  m._22 = sy;
  m._33 = sz;
  m._44 = 1.0f;
  return m;
}

// Signs are the transpose of D3DXMatrixRotationX, so the same angle turns the opposite way to
// RotateMatrixByX. RotateY and RotateZ relate to their RotateMatrixBy siblings likewise.
D3DXMATRIX QUORVEX::RotateX(float angle) {
  const float c = FastCos(angle), s = FastSin(angle);
  D3DXMATRIX m = Identity();
  m._22 = c;
  m._23 = -s;
  m._32 = s;
  m._33 = c;
  return m;
}

D3DXMATRIX QUORVEX::RotateY(float angle) {
  const float c = FastCos(angle), s = FastSin(angle);
  D3DXMATRIX m = Identity();
  m._11 = c;
  m._13 = s;
  m._31 = -s;
  m._33 = c;
  return m;
}

D3DXMATRIX QUORVEX::RotateZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMATRIX m = Identity();
  m._11 = c;
  m._12 = -s;
  m._21 = s;
  m._22 = c;
  return m;
}

// Overwrites m with the rotation instead of multiplying into it. For the z axis, x = y = 0 and z =
// 1 leave _12 = -s and _21 = s, the same sense as RotateZ. A zero axis stays zero and leaves c on
// the diagonal, which is a scale, so the axis needs a length.
D3DXMATRIX QUORVEX::RotateMatrix(D3DXMATRIX& m, D3DXVECTOR3& axis, float angle) {
  const D3DXVECTOR3 n = Quorvex_Normalize(axis);
  const float x = n.x, y = n.y, z = n.z;
  const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
  m = ZeroMatrix();
  m._11 = x * x * k + c;
  m._12 = x * y * k - z * s;
  m._13 = x * z * k + y * s;
  m._21 = x * y * k + z * s;
  m._22 = y * y * k + c;
  m._23 = y * z * k - x * s;
  m._31 = x * z * k - y * s;
  m._32 = y * z * k + x * s;
  m._33 = z * z * k + c;
  m._44 = 1.0f;
  return m;
}

D3DXMATRIX QUORVEX::RotateMatrix(D3DXVECTOR3 axis, float angle) {
  D3DXMATRIX m;
  return RotateMatrix(m, axis, angle);
}

D3DXVECTOR3 QUORVEX::Rotate(D3DXVECTOR3 p, D3DXVECTOR3 axis, float angle) {
  D3DXMATRIX m = RotateMatrix(axis, angle);
  return MulVector(p, m);
}

D3DXMATRIX QUORVEX::RotateMatrixByX(D3DXMATRIX& m, float angle) {
  const float c = FastCos(angle), s = FastSin(angle);
  for (int i = 0; i < 4; ++i) {
    // Both old values are copied first because each new column mixes the two. All four rows take
    // part, so the translation turns as well: at 90 degrees a translation of (0,1,0) becomes about
    // (0,0,1).
    const float m2 = m.m[i][1], m3 = m.m[i][2];
    m.m[i][1] = c * m2 - s * m3;
    m.m[i][2] = s * m2 + c * m3;
  }
  return m;
}

// M x Ry with Ry the D3DX rotation about Y (M11 = c, M13 = -s, M31 = s, M33 = c), like its
// X and Z siblings.
D3DXMATRIX QUORVEX::RotateMatrixByY(D3DXMATRIX& m, float angle) {
  const float c = FastCos(angle), s = FastSin(angle);
  for (int i = 0; i < 4; ++i) {
    const float m1 = m.m[i][0], m3 = m.m[i][2];
    m.m[i][0] = c * m1 + s * m3;
    m.m[i][2] = c * m3 - s * m1;
  }
  return m;
}

D3DXMATRIX QUORVEX::RotateMatrixByZ(D3DXMATRIX& m, float angle) {
  const float c = FastCos(angle), s = FastSin(angle);
  for (int i = 0; i < 4; ++i) {
    const float m1 = m.m[i][0], m2 = m.m[i][1];
    m.m[i][0] = c * m1 - s * m2;
    m.m[i][1] = s * m1 + c * m2;
  }
  return m;
}

D3DXMATRIX QUORVEX::TranslateMatrix(D3DXMATRIX& m, D3DXVECTOR3& v) {
  for (int i = 0; i < 4; ++i) {
    // Right-multiplies by a translation. With a last column of 0, 0, 0, 1 just the fourth row
    // changes, which is the same as MovMatrix.
    const float w = m.m[i][3];
    m.m[i][0] += w * v.x;
    m.m[i][1] += w * v.y;
    m.m[i][2] += w * v.z;
  }
  return m;
}

D3DXMATRIX QUORVEX::ScaleMatrix(D3DXMATRIX& m, float sx, float sy, float sz) {
  for (int i = 0; i < 4; ++i) {
    // Scales columns, so the translation is scaled too: _41 = 5 with sx = 2 becomes 10.
    m.m[i][0] *= sx;
    m.m[i][1] *= sy;
    m.m[i][2] *= sz;
  }
  return m;
}

void QUORVEX::MovMatrix(D3DXMATRIX* m, float x, float y, float z) {
  m->_41 += x;
  m->_42 += y;
  m->_43 += z;
}

// Inverts in place by cofactors divided by the determinant. Valid for a matrix whose last column
// is 0, 0, 0, 1, as that column is not read and the result gets the identity's. The determinant
// must not be 0.
D3DXMATRIX QUORVEX::MatrixInvert(D3DXMATRIX& m) {
  const float a = m._11, b = m._12, c = m._13;
  const float d = m._21, e = m._22, f = m._23;
  const float g = m._31, h = m._32, k = m._33;
  const float c11 = e * k - f * h, c12 = -(d * k - f * g), c13 = d * h - e * g;
  const float det = a * c11 + b * c12 + c * c13;
  D3DXMATRIX r = Identity();
  r._11 = c11 / det;
  r._12 = -(b * k - c * h) / det;
  r._13 = (b * f - c * e) / det;
  r._21 = c12 / det;
  r._22 = (a * k - c * g) / det;
  r._23 = -(a * f - c * d) / det;
  r._31 = c13 / det;
  r._32 = -(a * h - b * g) / det;
  r._33 = (a * e - b * d) / det;
  const float tx = m._41, ty = m._42, tz = m._43;
  // Undoes the translation in the inverted frame, so r's 3x3 part must be complete by now. A scale
  // of 2 with _41 = 6 inverts to 0.5 and -3.
  r._41 = -(tx * r._11 + ty * r._21 + tz * r._31);
  r._42 = -(tx * r._12 + ty * r._22 + tz * r._32);
  r._43 = -(tx * r._13 + ty * r._23 + tz * r._33);
  m = r;
  return m;
}

int QUORVEX::CheckAngleNeg(D3DXMATRIX& m) {
  const D3DXVECTOR3 r1(m._11, m._12, m._13), r2(m._21, m._22, m._23), r3(m._31, m._32, m._33);
  // The triple product is the determinant of the 3x3 part; a negative value means the matrix
  // mirrors, as a scale of (-1, 1, 1) does.
  return DOT_PRODUCT(CROSS_PRODUCT(r1, r2), r3) < 0.0f ? 1 : 0;
}

// ---- point transforms ------------------------------------------------------------------------

void QUORVEX::MulMatrixByVector(D3DXMATRIX& m, D3DXVECTOR3& v, D3DXVECTOR3& out) {
  // Copied first so that v and out may be the same vector. The point counts as having w = 1 and
  // the last column is ignored; MulVector handles that column.
  const float x = v.x, y = v.y, z = v.z;
  out.x = x * m._11 + y * m._21 + z * m._31 + m._41;
  out.y = x * m._12 + y * m._22 + z * m._32 + m._42;
  out.z = x * m._13 + y * m._23 + z * m._33 + m._43;
}

D3DXVECTOR3 QUORVEX::MulMatrixByVector(D3DXMATRIX& m, D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  MulMatrixByVector(m, v, out);
  return out;
}

D3DXVECTOR3 QUORVEX::MulMatrixByVector(D3DXMATRIX& m) {
  D3DXVECTOR3 one(1.0f, 1.0f, 1.0f);
  return MulMatrixByVector(m, one);
}

D3DXVECTOR3 QUORVEX::MulMatrixByPos(D3DXMATRIX m, float x, float y, float z) {
  // Leaves out the translation row, which suits directions and offsets rather than points.
  return D3DXVECTOR3(x * m._11 + y * m._21 + z * m._31, x * m._12 + y * m._22 + z * m._32,
                     x * m._13 + y * m._23 + z * m._33);
}

D3DXVECTOR3 QUORVEX::MulVector(D3DXVECTOR3 v, D3DXMATRIX& m) {
  const float w = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
  // A w this close to 0 has no finite image, so the origin is returned in place of a division that
  // would blow up.
  if (std::fabs(w) < FLT_EPSILON) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 out;
  MulMatrixByVector(m, v, out);
  return D3DXVECTOR3(out.x / w, out.y / w, out.z / w);
}

// ---- sine table ------------------------------------------------------------------------------

void QUORVEX::InitSinTable() {
  // A repeated call refills the existing buffer instead of leaking it. m_SinTableStore owns the
  // memory and m_SinTable merely points to it.
  if (!m_SinTableStore.data) m_SinTableStore.data = new float[SIN_TABLE_SIZE];
  for (int i = 0; i < SIN_TABLE_SIZE; ++i)
    m_SinTableStore.data[i] = static_cast<float>(std::sin(i * kSinStep));
  m_SinTable = m_SinTableStore.data;
}

void QUORVEX::CloseSinTable() {
  delete[] m_SinTableStore.data;
  m_SinTableStore.data = nullptr;
  m_SinTable = nullptr;
}

void QUORVEX::RoundToInt(int* out, float f) {
  // Nearest integer, ties to even; values outside the int range (and NaN) give INT_MIN, the
  // processor's "integer indefinite".
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) {
    *out = INT_MIN;
    return;
  }
  *out = static_cast<int>(std::lrint(f));
}

float QUORVEX::FastSin(float angle) {
  if (!m_SinTable) InitSinTable();
  int i;
  RoundToInt(&i, angle * kSinScale);
  int k = i % SIN_TABLE_SIZE;
  // % keeps the sign, so negative angles need this shift: -pi/2 gives step -1024, then 3072, where
  // the sine is -1.
  if (k < 0) k += SIN_TABLE_SIZE;
  return m_SinTable[k];
}

float QUORVEX::FastCos(float angle) {
  if (!m_SinTable) InitSinTable();
  int i;
  RoundToInt(&i, angle * kSinScale);
  // cos(-x) = cos(x): negative indices are mirrored. Unsigned arithmetic keeps INT_MIN defined.
  const uint32_t k = i >= 0 ? static_cast<uint32_t>(i) + 1024u : 1024u - static_cast<uint32_t>(i);
  // Adding 1024 steps, a quarter turn, reads cosine from the sine table: pi/2 and -pi/2 both reach
  // entry 2048, about 0. The mask replaces % and needs SIN_TABLE_SIZE to be a power of two.
  return m_SinTable[k & (SIN_TABLE_SIZE - 1)];
}
