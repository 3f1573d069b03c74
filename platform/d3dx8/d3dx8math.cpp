// Vector, matrix, plane and quaternion routines. See d3dx8math.h for the conventions.
#include "d3dx8/d3dx8math.h"

#include <cfloat>
#include <cstring>
#include <utility>

namespace {

// With row vectors the product applies a first, then b. The result is built in a local, so a
// caller may store it over either operand.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// Row vector (x, y, z, w) times M.
D3DXVECTOR4 Transform4(float x, float y, float z, float w, const D3DXMATRIX& m) {
  // The fourth row holds the translation, so w = 1 moves a point by it and w = 0 leaves a
  // direction unmoved.
  return D3DXVECTOR4(x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
                     x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44);
}

// The cofactor expansion of a 4 x 4 matrix through its 2 x 2 minors, in double precision.
// Fills the adjugate (transposed cofactors) when asked and returns the determinant.
double Adjugate(const D3DXMATRIX& a, double adj[4][4]) {
  // Widening before any product keeps digits that the subtractions below would lose in float.
  double m[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = a.m[i][j];

  // Minors of rows 0-1 and of rows 2-3.
  double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  // Each c minor is numbered to pair with the s minor over the other two columns: s0 uses columns
  // 0 and 1, c5 uses columns 2 and 3, and so on down to s5 with c0.
  double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];

  // Laplace expansion along the top two rows. For the diagonal (2, 4, 5, 1), s0 = 8 and c5 = 5
  // while the other products vanish, giving 40.
  double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (adj) {
    // The first two columns of the adjugate use the c minors and the last two the s minors. For
    // the diagonal (2, 4, 5, 1) this entry is 4 * 5 = 20, and 20 / 40 gives the expected inverse
    // 1/2.
    adj[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    adj[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    adj[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    adj[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;

    adj[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    adj[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    adj[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    adj[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;

    adj[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    adj[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    adj[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    adj[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;

    adj[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    adj[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    adj[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    adj[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
  }
  return det;
}

// world * view * projection, a missing matrix counting as identity.
D3DXMATRIX Combined(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m;
  // Starting from identity gives a valid result even when all three pointers are null.
  D3DXMatrixIdentity(&m);
  if (world) m = *world;
  if (view) m = Product(m, *view);
  if (projection) m = Product(m, *projection);
  return m;
}

// Builds a view matrix whose +z axis is `forward`; the left- and right-handed variants differ only
// in the sign of the vector they pass. `up` needn't be unit or perpendicular, but it mustn't be
// parallel to `forward`: the cross product would be zero and the x and y axes would collapse.
D3DXMATRIX LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& forward, const D3DXVECTOR3& up) {
  D3DXVECTOR3 z, x, y, t;
  D3DXVec3Normalize(&z, &forward);
  D3DXVec3Cross(&t, &up, &z);
  D3DXVec3Normalize(&x, &t);
  // No normalising is needed here, since z and x are perpendicular unit vectors.
  D3DXVec3Cross(&y, &z, &x);
  // The axes stand in the columns, and the last row brings the eye to the origin. For an eye at
  // (0, 0, -5) looking along +z, the last z entry is 5, so the world origin lands 5 units ahead.
  return D3DXMATRIX(x.x, y.x, z.x, 0.0f,
                    x.y, y.y, z.y, 0.0f,
                    x.z, y.z, z.z, 0.0f,
                    -D3DXVec3Dot(&x, &eye), -D3DXVec3Dot(&y, &eye), -D3DXVec3Dot(&z, &eye), 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Operators

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
  *this = Product(*this, mat);
  return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const { return Product(*this, mat); }

// Appends q: the combined rotation does the old value first, then q. Passing `this` as both input
// and output works because D3DXQuaternionMultiply copies its inputs before writing.
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
  D3DXQuaternionMultiply(this, this, &q);
  return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
  D3DXQUATERNION r;
  D3DXQuaternionMultiply(&r, this, &q);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Vectors

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  float lsq = D3DXVec2LengthSq(v);
  // FLT_MIN is about 1.2e-38, so a vector shorter than about 1.1e-19 counts as zero and yields
  // zero, not a division by zero.
  if (lsq <= FLT_MIN) {
    out->x = out->y = 0.0f;
    return out;
  }
  float inv = 1.0f / std::sqrt(lsq);
  out->x = v->x * inv;
  out->y = v->y * inv;
  return out;
}

D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  *out = Transform4(v->x, v->y, 0.0f, 1.0f, *m);
  return out;
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  // The division by w makes this fit for projective matrices. The matrix must not send the point
  // to w = 0.
  D3DXVECTOR4 r = Transform4(v->x, v->y, 0.0f, 1.0f, *m);
  out->x = r.x / r.w;
  out->y = r.y / r.w;
  return out;
}

D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  // With w = 0 the translation row drops out. The result isn't normalised.
  D3DXVECTOR4 r = Transform4(v->x, v->y, 0.0f, 0.0f, *m);
  out->x = r.x;
  out->y = r.y;
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  float lsq = D3DXVec3LengthSq(v);
  if (lsq <= FLT_MIN) {
    out->x = out->y = out->z = 0.0f;
    return out;
  }
  // A vector already unit to within rounding is copied unchanged, so normalising it repeatedly
  // doesn't make it drift.
  if (std::fabs(lsq - 1.0f) <= 4.0f * FLT_EPSILON) {
    *out = *v;
    return out;
  }
  float inv = 1.0f / std::sqrt(lsq);
  out->x = v->x * inv;
  out->y = v->y * inv;
  out->z = v->z * inv;
  return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  *out = Transform4(v->x, v->y, v->z, 1.0f, *m);
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // The result goes through a temporary because out may be the same vector as v; writing x early
  // would otherwise spoil y and z.
  D3DXVECTOR4 r = Transform4(v->x, v->y, v->z, 1.0f, *m);
  out->x = r.x / r.w;
  out->y = r.y / r.w;
  out->z = r.z / r.w;
  return out;
}

// Uses the matrix as given. To keep surface normals perpendicular under uneven scaling, the caller
// has to pass the inverse transpose.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r = Transform4(v->x, v->y, v->z, 0.0f, *m);
  out->x = r.x;
  out->y = r.y;
  out->z = r.z;
  return out;
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const struct _D3DVIEWPORT8* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m = Combined(projection, view, world);
  D3DXVECTOR3 c;
  D3DXVec3TransformCoord(&c, v, &m);
  // Maps -1..1 to the viewport: with X = 0 and Width = 640, c.x = 0 gives 320. Y is flipped
  // because screen rows grow downwards, so c.y = 1 lands on the top edge.
  out->x = (float)viewport->X + (1.0f + c.x) * (float)viewport->Width * 0.5f;
  out->y = (float)viewport->Y + (1.0f - c.y) * (float)viewport->Height * 0.5f;
  out->z = viewport->MinZ + c.z * (viewport->MaxZ - viewport->MinZ);
  return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const struct _D3DVIEWPORT8* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m = Combined(projection, view, world);
  // Inverting in place works because the adjugate is complete before the output is written. A
  // singular combination returns null and leaves out untouched.
  if (!D3DXMatrixInverse(&m, nullptr, &m)) return nullptr;
  D3DXVECTOR3 c;
  // Undoes the mapping in D3DXVec3Project: x = 480 in a viewport 640 wide at 0 gives 960 / 640 - 1
  // = 0.5. Width and Height must be nonzero, and MaxZ must differ from MinZ.
  c.x = ((v->x - (float)viewport->X) * 2.0f / (float)viewport->Width) - 1.0f;
  c.y = 1.0f - ((v->y - (float)viewport->Y) * 2.0f / (float)viewport->Height);
  c.z = (v->z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
  // The original clip-space w is unknown, so w = 1 is used; the division by the resulting w
  // cancels the missing scale.
  return D3DXVec3TransformCoord(out, &c, &m);
}

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
  float lsq = D3DXVec4LengthSq(v);
  if (lsq <= FLT_MIN) {
    *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
  }
  *out = *v * (1.0f / std::sqrt(lsq));
  return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  *out = Transform4(v->x, v->y, v->z, v->w, *m);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Matrices

float D3DXMatrixDeterminant(const D3DXMATRIX* m) { return (float)Adjugate(*m, nullptr); }

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  *out = Product(*a, *b);
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  // A local result allows out and m to be the same matrix.
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  double adj[4][4];
  double det = Adjugate(*m, adj);
  float fdet = (float)det;
  // The determinant is reported before the singularity test, so the caller gets it even when null
  // is returned.
  if (determinant) *determinant = fdet;
  // The test uses the float value, so a determinant too small for float counts as singular and
  // agrees with the 0 reported. In that case out isn't written.
  if (fdet == 0.0f) return nullptr;
  double inv = 1.0 / det;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = (float)(adj[i][j] * inv);
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return out;
}

// The offsets sit in the bottom row, where a row vector with w = 1 picks them up.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return out;
}

// A positive angle turns +y towards +z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  *out = D3DXMATRIX(1, 0, 0, 0,
                    0, c, s, 0,
                    0, -s, c, 0,
                    0, 0, 0, 1);
  return out;
}

// A positive angle turns +z towards +x, which is why the signs of s are opposite to those in the X
// and Z rotations.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  *out = D3DXMATRIX(c, 0, -s, 0,
                    0, 1, 0, 0,
                    s, 0, c, 0,
                    0, 0, 0, 1);
  return out;
}

// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  *out = D3DXMATRIX(c, s, 0, 0,
                    -s, c, 0, 0,
                    0, 0, 1, 0,
                    0, 0, 0, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  // The axis may have any length except zero: the formula needs a unit vector, and a zero axis
  // would leave cos(angle) on the diagonal instead of a rotation. With the axis (0, 0, 1) it
  // reduces to D3DXMatrixRotationZ.
  D3DXVec3Normalize(&n, axis);
  float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0,
                    t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0,
                    t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0,
                    0, 0, 0, 1);
  return out;
}

// Expects a unit quaternion and doesn't normalise it; another length would distort the result. For
// z = w = 0.7071, a quarter turn about z, the first row becomes (0, 1, 0), as in
// D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                    2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                    2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                    0, 0, 0, 1);
  return out;
}

// Roll is applied first, then pitch, then yaw, each about the fixed axes.
// D3DXQuaternionRotationYawPitchRoll keeps the same order, and the two must stay in step.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  *out = Product(Product(rz, rx), ry);
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  *out = LookAt(*eye, *at - *eye, *up);
  return out;
}

// Here +z points from the target back to the eye, so whatever lies ahead of the viewer has
// negative z.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  *out = LookAt(*eye, *eye - *at, *up);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  // A vertical field of view of 90 degrees gives ys = 1, and an aspect of 4/3 then gives xs =
  // 0.75.
  float ys = 1.0f / std::tan(fovy * 0.5f);
  float xs = ys / aspect;
  // Depth runs from 0 at zn to 1 at zf after the division by w, which is the view z. With zn = 1
  // and zf = 101, q = 1.01 and the far plane gives (101 * 1.01 - 1.01) / 101 = 1. The planes must
  // not coincide.
  float q = zf / (zf - zn);
  *out = D3DXMATRIX(xs, 0, 0, 0,
                    0, ys, 0, 0,
                    0, 0, q, 1,
                    0, 0, -zn * q, 0);
  return out;
}

// w and h are the size of the view volume at the near plane: x = w / 2 at z = zn gives zn, and
// dividing by w' = zn gives 1.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  float q = zf / (zf - zn);
  *out = D3DXMATRIX(2 * zn / w, 0, 0, 0,
                    0, 2 * zn / h, 0, 0,
                    0, 0, q, 1,
                    0, 0, -zn * q, 0);
  return out;
}

// Depth is linear here and w stays 1: z = zn maps to 0 and z = zf to 1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  *out = D3DXMATRIX(2 / w, 0, 0, 0,
                    0, 2 / h, 0, 0,
                    0, 0, 1 / (zf - zn), 0,
                    0, 0, zn / (zn - zf), 1);
  return out;
}

// The last row shifts the centre of the range to 0. With l = 0, r = 800, b = 600 and t = 0, x = 0
// maps to -1 and x = 800 to 1, while y = 0 maps to the top and y = 600 to the bottom, as in pixel
// coordinates.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
  *out = D3DXMATRIX(2 / (r - l), 0, 0, 0,
                    0, 2 / (t - b), 0, 0,
                    0, 0, 1 / (zf - zn), 0,
                    (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
  return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
  D3DXPLANE p;
  // Mirroring as v - 2 (n.v + d) n holds only for a unit normal. For the plane y = 2, that is (0,
  // 1, 0, -2), the y offset is 4, so y = 3 goes to -3 + 4 = 1.
  D3DXPlaneNormalize(&p, plane);
  float a = p.a, b = p.b, c = p.c, d = p.d;
  *out = D3DXMATRIX(1 - 2 * a * a, -2 * a * b, -2 * a * c, 0,
                    -2 * a * b, 1 - 2 * b * b, -2 * b * c, 0,
                    -2 * a * c, -2 * b * c, 1 - 2 * c * c, 0,
                    -2 * a * d, -2 * b * d, -2 * c * d, 1);
  return out;
}

D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane) {
  D3DXPLANE p;
  D3DXPlaneNormalize(&p, plane);
  // Each point v becomes (v.p) * light - (p.light) * v, whose dot product with the plane is zero,
  // so it lies on the plane. For y = 0 and a light at (0, 10, 0, 1), d = -10; the point (1, 5, 0)
  // becomes (-10, 0, 0, -5), which is (2, 0, 0) after the division by w. A light with w = 0 is a
  // direction.
  float d = -D3DXPlaneDot(&p, light);
  const float pv[4] = {p.a, p.b, p.c, p.d};
  const float lv[4] = {light->x, light->y, light->z, light->w};
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = pv[i] * lv[j] + (i == j ? d : 0.0f);
  *out = r;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Planes

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
  float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  if (len == 0.0f) {
    *out = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
  }
  // d is scaled along with the normal so that the plane stays where it is: (0, 2, 0, -4) becomes
  // (0, 1, 0, -2), and d is then measured in units of distance.
  float inv = 1.0f / len;
  *out = D3DXPLANE(p->a * inv, p->b * inv, p->c * inv, p->d * inv);
  return out;
}

// The normal is stored as given. d makes the plane equation zero at the point, but is a distance
// only if the normal is unit.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
  return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                               const D3DXVECTOR3* v3) {
  // The order of the points sets the side the normal faces: swapping v2 and v3 reverses it. Points
  // on one line give a zero normal and so a zero plane.
  D3DXVECTOR3 e1 = *v2 - *v1, e2 = *v3 - *v1, n;
  D3DXVec3Cross(&n, &e1, &e2);
  D3DXVec3Normalize(&n, &n);
  return D3DXPlaneFromPointNormal(out, v1, &n);
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
  D3DXVECTOR3 dir = *v2 - *v1;
  float denom = D3DXPlaneDotNormal(p, &dir);
  // The line runs parallel to the plane or lies in it; out is left untouched.
  if (denom == 0.0f) return nullptr;
  // The line is endless, so t may fall outside 0..1 and the hit beyond v1 or v2. For the plane y =
  // 0 with heights 4 and -4, t = -4 / -8 = 0.5.
  float t = -D3DXPlaneDotCoord(p, v1) / denom;
  *out = *v1 + dir * t;
  return out;
}

// Multiplies the plane by the matrix as given. To move a plane along with points transformed by M,
// the caller passes the inverse transpose of M. The result isn't normalised.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
  D3DXVECTOR4 r = Transform4(p->a, p->b, p->c, p->d, *m);
  *out = D3DXPLANE(r.x, r.y, r.z, r.w);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Quaternions

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2) {
  // The Hamilton product q2 q1: rotating by q1 first, then by q2.
  const D3DXQUATERNION a = *q2, b = *q1;
  *out = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  float lsq = D3DXQuaternionLengthSq(q);
  if (lsq <= FLT_MIN) {
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
  }
  *out = *q * (1.0f / std::sqrt(lsq));
  return out;
}

// The conjugate divided by the squared length, so quaternions that aren't unit are inverted
// correctly too. One too short to divide by gives zero.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  float lsq = D3DXQuaternionLengthSq(q);
  if (lsq <= FLT_MIN) {
    *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
  }
  float inv = 1.0f / lsq;
  *out = D3DXQUATERNION(-q->x * inv, -q->y * inv, -q->z * inv, q->w * inv);
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  // A quaternion holds half the rotation angle, because rotating a vector multiplies by it twice.
  float s = std::sin(angle * 0.5f), c = std::cos(angle * 0.5f);
  *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, c);
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
  // Taken from the largest of w, x, y, z so the square root never runs near zero.
  float trace = m->_11 + m->_22 + m->_33;
  D3DXQUATERNION q;
  // For a rotation matrix the trace is 4w^2 - 1, so a positive trace means |w| > 0.5. Otherwise
  // the largest of x, y and z is at least 0.5, so the divisor s is at least 2 in exact arithmetic
  // in whichever branch runs.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
    q.w = 0.25f * s;
    // In D3DXMatrixRotationQuaternion _23 - _32 is 4xw, so dividing by 4w leaves x. The other
    // branches use the same differences for w and sums such as _12 + _21 = 4xy for the rest. The
    // upper 3 x 3 part must be a pure rotation, without scaling.
    q.x = (m->_23 - m->_32) / s;
    q.y = (m->_31 - m->_13) / s;
    q.z = (m->_12 - m->_21) / s;
  } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
    // A half turn about x has the diagonal (1, -1, -1): s = sqrt(4) * 2 = 4, giving x = 1 and w =
    // 0.
    float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;  // 4x
    q.w = (m->_23 - m->_32) / s;
    q.x = 0.25f * s;
    q.y = (m->_12 + m->_21) / s;
    q.z = (m->_13 + m->_31) / s;
  } else if (m->_22 >= m->_33) {
    float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;  // 4y
    q.w = (m->_31 - m->_13) / s;
    q.x = (m->_12 + m->_21) / s;
    q.y = 0.25f * s;
    q.z = (m->_23 + m->_32) / s;
  } else {
    float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;  // 4z
    q.w = (m->_12 - m->_21) / s;
    q.x = (m->_13 + m->_31) / s;
    q.y = (m->_23 + m->_32) / s;
    q.z = 0.25f * s;
  }
  *out = q;
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
  D3DXQUATERNION qr(0.0f, 0.0f, std::sin(roll * 0.5f), std::cos(roll * 0.5f));
  D3DXQUATERNION qp(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
  D3DXQUATERNION qy(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
  D3DXQUATERNION t;
  // D3DXQuaternionMultiply applies its first argument first, so the order is roll, pitch, yaw.
  D3DXQuaternionMultiply(&t, &qr, &qp);
  return D3DXQuaternionMultiply(out, &t, &qy);
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* q2,
                                    float t) {
  // Expects unit quaternions, for which the dot product is the cosine of the angle between them.
  float cosom = D3DXQuaternionDot(q1, q2);
  float sign = 1.0f;
  // q and -q are the same rotation, so a negative cosine is turned round to interpolate along the
  // shorter arc.
  if (cosom < 0.0f) {
    cosom = -cosom;
    sign = -1.0f;
  }
  float k1, k2;
  // This also catches a cosine rounded to just above 1, for which acos would give NaN, and avoids
  // dividing by a sine near zero.
  if (cosom > 1.0f - 1e-6f) {
    // Nearly the same rotation: interpolate linearly.
    k1 = 1.0f - t;
    k2 = t;
  } else {
    float omega = std::acos(cosom);
    float inv = 1.0f / std::sin(omega);
    // At right angles and t = 0.5 both weights are sin 45 / sin 90 = 0.7071, which keeps the
    // result at unit length.
    k1 = std::sin((1.0f - t) * omega) * inv;
    k2 = std::sin(t * omega) * inv;
  }
  // Only the second weight takes the sign, so t = 0 returns q1 itself, while t = 1 may return -q2.
  k2 *= sign;
  *out = D3DXQUATERNION(k1 * q1->x + k2 * q2->x, k1 * q1->y + k2 * q2->y, k1 * q1->z + k2 * q2->z,
                        k1 * q1->w + k2 * q2->w);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Picking and bounds

BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, float* u, float* v, float* dist) {
  // Solve origin + t dir = p0 + u e1 + v e2 by Cramer's rule on the scalar triple products.
  D3DXVECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0, pv, qv;
  D3DXVec3Cross(&pv, rayDir, &e2);
  // The sign of det tells which side the ray comes from. It isn't tested, so triangles are hit
  // from both sides.
  float det = D3DXVec3Dot(&e1, &pv);
  if (det == 0.0f) return FALSE;  // the ray runs parallel to the triangle
  float inv = 1.0f / det;
  D3DXVECTOR3 tv = *rayPos - *p0;
  float uu = D3DXVec3Dot(&tv, &pv) * inv;
  // Written as a negated range so that a NaN is rejected as well.
  if (!(uu >= 0.0f && uu <= 1.0f)) return FALSE;
  D3DXVec3Cross(&qv, &tv, &e1);
  float vv = D3DXVec3Dot(rayDir, &qv) * inv;
  // u and v weigh p1 and p2, and p0 gets 1 - u - v; requiring u + v <= 1 keeps that weight from
  // going negative.
  if (!(vv >= 0.0f && uu + vv <= 1.0f)) return FALSE;
  float tt = D3DXVec3Dot(&e2, &qv) * inv;
  // Triangles behind the ray's origin are refused. The distance is in multiples of rayDir's
  // length, so it is a true distance only for a unit direction.
  if (!(tt >= 0.0f)) return FALSE;
  // The outputs are optional and are written only on a hit.
  if (u) *u = uu;
  if (v) *v = vv;
  if (dist) *dist = tt;
  return TRUE;
}

BOOL D3DXSphereBoundProbe(const D3DXVECTOR3* center, float radius, const D3DXVECTOR3* rayPos,
                          const D3DXVECTOR3* rayDir) {
  // |o + t d - c|^2 = r^2: a t^2 + 2 b t + c = 0; the ray meets the sphere when a real root is >= 0,
  // that is when the larger root is.
  D3DXVECTOR3 oc = *rayPos - *center;
  float a = D3DXVec3LengthSq(rayDir);
  float b = D3DXVec3Dot(&oc, rayDir);
  float c = D3DXVec3LengthSq(&oc) - radius * radius;
  if (c <= 0.0f) return TRUE;  // origin inside or on the sphere
  // A ray without direction is just its origin, which was found to be outside above.
  if (a == 0.0f) return FALSE;
  // b stands for half the linear coefficient, so the usual factor of 4 cancels out.
  float disc = b * b - a * c;
  if (disc < 0.0f) return FALSE;
  // Only the sign matters, so the division by a, which is positive here, is left out. With r = 1
  // at the origin and a ray from (0, 0, -5) along +z, b = -5, c = 24 and disc = 1, giving 5 + 1 =
  // 6, a hit; along -z it is -5 + 1 = -4, a miss.
  return (-b + std::sqrt(disc)) >= 0.0f ? TRUE : FALSE;
}

BOOL D3DXBoxBoundProbe(const D3DXVECTOR3* min, const D3DXVECTOR3* max, const D3DXVECTOR3* rayPos,
                       const D3DXVECTOR3* rayDir) {
  // Clip the ray's parameter range [0, inf) against the three slabs.
  const float* lo = *min;
  const float* hi = *max;
  const float* o = *rayPos;
  const float* d = *rayDir;
  float tnear = 0.0f, tfar = FLT_MAX;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to a slab never crosses its faces, so it only has to start between them.
    // Dividing by zero here could give NaN for an origin lying on a face.
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return FALSE;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i];
    float t2 = (hi[i] - o[i]) / d[i];
    // With a negative direction the ray meets the high face first.
    if (t1 > t2) std::swap(t1, t2);
    // For a unit box at 0..1 and a ray from x = -1 along +x, the range shrinks to 1..2. A box
    // behind the origin makes tfar negative, below the starting tnear of 0, and is refused.
    if (t1 > tnear) tnear = t1;
    if (t2 < tfar) tfar = t2;
    if (tnear > tfar) return FALSE;
  }
  return TRUE;
}

HRESULT D3DXComputeBoundingSphere(const void* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* center, float* radius) {
  if (!firstPosition || !center || !radius || numVertices == 0) return D3DERR_INVALIDCALL;
  const BYTE* base = static_cast<const BYTE*>(firstPosition);
  auto at = [&](DWORD i) {
    D3DXVECTOR3 p;
    // Positions are copied out bytewise because the stride needn't keep them aligned for float
    // access. Widening the index first keeps the offset from wrapping at 32 bits where size_t is
    // wider.
    std::memcpy(&p, base + (size_t)i * stride, sizeof(p));
    return p;
  };
  D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
  for (DWORD i = 0; i < numVertices; ++i) sum += at(i);
  // The centre is the mean of the vertices, so the sphere encloses them but isn't always the
  // smallest: x positions 0, 0 and 3 give centre 1 and radius 2, where 1.5 would do.
  D3DXVECTOR3 c = sum / (float)numVertices;
  float maxsq = 0.0f;
  for (DWORD i = 0; i < numVertices; ++i) {
    D3DXVECTOR3 dv = at(i) - c;
    float lsq = D3DXVec3LengthSq(&dv);
    // Squared distances are compared, so one square root at the end is enough.
    if (lsq > maxsq) maxsq = lsq;
  }
  *center = c;
  *radius = std::sqrt(maxsq);
  return S_OK;
}

HRESULT D3DXComputeBoundingBox(const void* firstPosition, DWORD numVertices, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max) {
  if (!firstPosition || !min || !max || numVertices == 0) return D3DERR_INVALIDCALL;
  const BYTE* base = static_cast<const BYTE*>(firstPosition);
  D3DXVECTOR3 lo, hi;
  // Seeded from the first vertex, not from zero, so that the box doesn't stretch to the origin
  // when all vertices lie away from it. The loop therefore starts at 1, and the check above
  // guarantees that vertex 0 exists.
  std::memcpy(&lo, base, sizeof(lo));
  hi = lo;
  for (DWORD i = 1; i < numVertices; ++i) {
    D3DXVECTOR3 p;
    std::memcpy(&p, base + (size_t)i * stride, sizeof(p));
    D3DXVec3Minimize(&lo, &lo, &p);
    D3DXVec3Maximize(&hi, &hi, &p);
  }
  *min = lo;
  *max = hi;
  return S_OK;
}
