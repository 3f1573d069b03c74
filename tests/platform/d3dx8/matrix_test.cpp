// Matrices: view and projection builders, inverse, rotations, products.
#include <cmath>
#include <cstring>

#include "d3dx8math_helpers.h"

namespace {

// Checks the D3DX matrix functions in two ways: against numbers worked out by hand, and against
// one another where hand values would be unwieldy. Most tests walk a table of named cases, build
// or take a matrix, then compare its elements or push points through it. Row vectors are used
// throughout, so a point multiplies from the left, translation sits in the bottom row and the left
// operand of a product acts first. The tests share no state beyond this constant and the small
// rotation helpers, so they can run in any order.
const float kPi = 3.14159265358979f;

// One camera and the whole view matrix expected for it. The camera axes are the columns of want,
// and the bottom row holds minus the dot product of the eye with each axis. For eye (0, 3, -4) and
// forward (0, -0.6, 0.8) that dot is -1.8 - 3.2 = -5, hence the 5.
struct LookAtCase {
  const char* name;
  D3DXVECTOR3 eye, at, up;
  D3DXMATRIX want;
};

// The long up vector must give the same matrix as the unit one, because up only picks a direction
// and the axes are normalised. When facing +X, right is up x forward = (0, 0, -1), which is the
// first column of the expected matrix.
TEST(D3DXMatrix, LookAtLHElementByElement) {
  // Eye above and behind the origin: forward (0, -0.6, 0.8), right (1, 0, 0), up (0, 0.8, 0.6).
  const LookAtCase cases[] = {
      {"behind and above", {0, 3, -4}, {0, 0, 0}, {0, 1, 0},
       D3DXMATRIX(1, 0, 0, 0, 0, 0.8f, -0.6f, 0, 0, 0.6f, 0.8f, 0, 0, 0, 5, 1)},
      {"moved along x", {2, 3, -4}, {2, 0, 0}, {0, 1, 0},
       D3DXMATRIX(1, 0, 0, 0, 0, 0.8f, -0.6f, 0, 0, 0.6f, 0.8f, 0, -2, 0, 5, 1)},
      {"long up vector", {2, 3, -4}, {2, 0, 0}, {0, 5, 0},
       D3DXMATRIX(1, 0, 0, 0, 0, 0.8f, -0.6f, 0, 0, 0.6f, 0.8f, 0, -2, 0, 5, 1)},
      // Facing +X: world +X is ahead, world +Z is to the left.
      {"facing +x", {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
       D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1)},
      {"facing +x from (1,2,3)", {1, 2, 3}, {5, 2, 3}, {0, 1, 0},
       D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, -2, -1, 1)},
  };
  for (const auto& c : cases) {
    // Puts the case name into a failure message; without it the rows could not be told apart, as
    // they share the same assertion lines.
    SCOPED_TRACE(c.name);
    D3DXMATRIX m;
    EXPECT_EQ(D3DXMatrixLookAtLH(&m, &c.eye, &c.at, &c.up), &m);
    EXPECT_TRUE(MatrixNear(m, c.want, 1e-6f));
    // The eye goes to the origin, the target straight ahead on +Z.
    D3DXVECTOR3 e, a;
    D3DXVec3TransformCoord(&e, &c.eye, &m);
    D3DXVec3TransformCoord(&a, &c.at, &m);
    // The view matrix is rigid, so it keeps lengths: the target must land at a depth equal to its
    // distance from the eye, 5 for the first case and 4 for the last.
    D3DXVECTOR3 d = c.at - c.eye;
    EXPECT_TRUE(VecNear(e, {0, 0, 0}, 1e-5f));
    EXPECT_TRUE(VecNear(a, {0, 0, D3DXVec3Length(&d)}, 1e-5f));
  }
}

// The right-handed view axis points from the target back to the eye, (0, 0.6, -0.8), which also
// turns the x axis to (-1, 0, 0). The target 5 units away therefore lands at z = -5.
TEST(D3DXMatrix, LookAtRHLooksDownNegativeZ) {
  D3DXVECTOR3 eye(0, 3, -4), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX m;
  D3DXMatrixLookAtRH(&m, &eye, &at, &up);
  EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(-1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, 0.6f, -0.8f, 0, 0, 0, -5, 1), 1e-6f));
}

// Inputs and expected matrix for one perspective. fovy is the full vertical angle in radians,
// which is why half of it goes into the tangent below, and aspect is width over height.
struct PerspectiveCase {
  const char* name;
  float fovy, aspect, zn, zf;
  D3DXMATRIX want;
};

TEST(D3DXMatrix, PerspectiveFovLHElementByElementAndDepthRange) {
  // Depth scale zf / (zf - zn) for planes 0.1 and 25000. It is so close to 1 that it is kept as a
  // quotient instead of a rounded decimal.
  const float q2 = 25000.0f / 24999.9f;
  const PerspectiveCase cases[] = {
      // cot(45 deg) = 1; x scale 1 / aspect; q = 11 / 10.
      {"90 deg, 2:1, 1..11", kPi / 2, 2.0f, 1.0f, 11.0f,
       D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0)},
      // cot(30 deg) = sqrt(3); the engine's near and far planes.
      {"60 deg, 4:3, 0.1..25000", kPi / 3, 4.0f / 3.0f, 0.1f, 25000.0f,
       D3DXMATRIX(1.2990381f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, q2, 1, 0, 0, -0.1f * q2, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX m;
    EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&m, c.fovy, c.aspect, c.zn, c.zf), &m);
    EXPECT_TRUE(MatrixNear(m, c.want, 2e-6f));

    // Points on the near and far planes at the corners of the view go to depth 0 and 1.
    float th = std::tan(c.fovy / 2);
    // At depth z the view is z * th high and z * th * aspect wide on either side of the axis. With
    // 90 degrees and 2:1, th is 1, so the near corner is (2, 1, 1) and must map to (1, 1, 0). The
    // last point shows that depth is not linear: halfway between 1 and 11, at z = 6, it is already
    // 1.1 * (1 - 1/6) = 0.917.
    struct {
      D3DXVECTOR3 p, want;
    } pts[] = {
        {{0, 0, c.zn}, {0, 0, 0}},
        {{0, 0, c.zf}, {0, 0, 1}},
        {{c.zn * th * c.aspect, c.zn * th, c.zn}, {1, 1, 0}},
        {{-c.zf * th * c.aspect, -c.zf * th, c.zf}, {-1, -1, 1}},
        {{0, 0, (c.zn + c.zf) / 2}, {0, 0, c.zf / (c.zf - c.zn) * (1 - c.zn / ((c.zn + c.zf) / 2))}},
    };
    for (const auto& pt : pts) {
      D3DXVECTOR3 out;
      D3DXVec3TransformCoord(&out, &pt.p, &m);
      EXPECT_TRUE(VecNear(out, pt.want, 1e-5f)) << pt.p.x << " " << pt.p.y << " " << pt.p.z;
    }
  }
}

// Joins both builders through a product, view first. A swapped operand order would pass the
// separate tests of the two matrices but fail here.
TEST(D3DXMatrix, ViewThenProjectionPutsNearAndFarAtDepthZeroAndOne) {
  D3DXVECTOR3 eye(0, 3, -4), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view, proj, vp;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, kPi / 4, 4.0f / 3.0f, 0.1f, 25000.0f);
  D3DXMatrixMultiply(&vp, &view, &proj);
  // Has unit length (0.36 + 0.64 = 1), so the distance walked along it from the eye equals the
  // view-space depth.
  D3DXVECTOR3 fwd(0, -0.6f, 0.8f), out;
  D3DXVECTOR3 nearPt = eye + fwd * 0.1f, farPt = eye + fwd * 25000.0f;
  D3DXVec3TransformCoord(&out, &nearPt, &vp);
  // The tolerance is wider than elsewhere because depth changes steeply at the near plane: its
  // slope there is about 1 / 0.1 = 10, which magnifies rounding in the transformed point.
  EXPECT_TRUE(VecNear(out, {0, 0, 0}, 1e-4f));
  D3DXVec3TransformCoord(&out, &farPt, &vp);
  EXPECT_TRUE(VecNear(out, {0, 0, 1}, 1e-4f));
}

// Carries a finished matrix instead of builder arguments, so that one loop can serve projections
// with different parameter lists.
struct ProjCase {
  const char* name;
  D3DXMATRIX m;
  D3DXVECTOR3 p, want;
};

TEST(D3DXMatrix, OtherProjectionsMapTheirVolumeToClipSpace) {
  D3DXMATRIX persp, ortho, off;
  // Width and height are measured on the near plane. The 2 x 1 window at z = 1 has its corner at
  // (1, 0.5) and grows with depth to (11, 5.5) at z = 11.
  D3DXMatrixPerspectiveLH(&persp, 2, 1, 1, 11);
  // Orthographic size does not change with depth, and depth is linear: z = 3 between 1 and 5 gives
  // (3 - 1) / 4 = 0.5.
  D3DXMatrixOrthoLH(&ortho, 4, 2, 1, 5);
  // Takes left, right, bottom, top, so the volume spans x 0..4 and y 0..2 and its centre (2, 1)
  // must map to the origin.
  D3DXMatrixOrthoOffCenterLH(&off, 0, 4, 0, 2, 1, 5);
  const ProjCase cases[] = {
      {"perspective near corner", persp, {1, 0.5f, 1}, {1, 1, 0}},
      {"perspective far corner", persp, {-11, -5.5f, 11}, {-1, -1, 1}},
      {"ortho near corner", ortho, {2, 1, 1}, {1, 1, 0}},
      {"ortho far corner", ortho, {-2, -1, 5}, {-1, -1, 1}},
      {"ortho middle", ortho, {0, 0, 3}, {0, 0, 0.5f}},
      {"off-centre low corner", off, {0, 0, 1}, {-1, -1, 0}},
      {"off-centre high corner", off, {4, 2, 5}, {1, 1, 1}},
      {"off-centre middle", off, {2, 1, 3}, {0, 0, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &c.p, &c.m);
    EXPECT_TRUE(VecNear(out, c.want, 1e-6f));
  }
}

// A triangular matrix keeps the arithmetic short enough to do by hand: the determinant is the
// diagonal product 2 * 3 * 4 * 1 = 24. The non-zero bottom row makes the inverse undo a
// translation as well, for example -(5/2 - 6/6 + 7/24) = -43/24.
TEST(D3DXMatrix, InverseOfLowerTriangularMatchesHandValues) {
  const D3DXMATRIX m(2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, 6, 7, 1);
  const D3DXMATRIX want(1.0f / 2, 0, 0, 0,
                        -1.0f / 6, 1.0f / 3, 0, 0,
                        1.0f / 24, -1.0f / 12, 1.0f / 4, 0,
                        -43.0f / 24, -17.0f / 12, -7.0f / 4, 1);
  D3DXMATRIX inv;
  float det = 0;
  EXPECT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
  EXPECT_FLOAT_EQ(det, 24.0f);
  EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&m), 24.0f);
  EXPECT_TRUE(MatrixNear(inv, want, 1e-6f));
}

// Needs no expected inverse, since a matrix times its inverse must give identity. That allows
// dense matrices and a real view-projection product, whose last column is not (0, 0, 0, 1) and
// would expose an inverse that handles affine matrices only.
TEST(D3DXMatrix, InverseOfDenseAndProjectiveMatricesGivesIdentity) {
  D3DXMATRIX proj, view, viewProj;
  D3DXMatrixPerspectiveFovLH(&proj, kPi / 3, 1.5f, 0.5f, 100.0f);
  D3DXVECTOR3 eye(3, 4, -7), at(-1, 0.5f, 2), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixMultiply(&viewProj, &view, &proj);
  struct {
    const char* name;
    D3DXMATRIX m;
    float det;  // worked out by cofactor expansion; 0 = not checked
  } cases[] = {
      {"dense", D3DXMATRIX(1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 1, 2), 17.0f},
      {"dense with negatives", D3DXMATRIX(0, -1, 2, 0, 3, 0, 0, 1, 1, 1, 1, 1, -2, 0, 1, 0), 0},
      {"perspective", proj, 0},
      {"view * projection", viewProj, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX inv, prod;
    float det = 0;
    // A null return ends the test here, because the products below would otherwise read an inverse
    // that was not produced.
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &c.m), nullptr);
    if (c.det != 0) {
      EXPECT_FLOAT_EQ(det, c.det);
    }
    // The tolerance scales with the determinant, as its size differs widely between the cases and
    // a fixed one would be too strict or too loose.
    EXPECT_NEAR(det, D3DXMatrixDeterminant(&c.m), 1e-6f * std::fabs(det));
    EXPECT_TRUE(MatrixNear(*D3DXMatrixMultiply(&prod, &c.m, &inv), Identity(), 1e-5f));
    EXPECT_TRUE(MatrixNear(*D3DXMatrixMultiply(&prod, &inv, &c.m), Identity(), 1e-5f));
    // In place.
    D3DXMATRIX same = c.m;
    // Input and output are the same object, and the determinant pointer is null because it is
    // optional. Zero tolerance demands the same values as the separate-output call.
    D3DXMatrixInverse(&same, nullptr, &same);
    EXPECT_TRUE(MatrixNear(same, inv, 0));
  }
}

// The determinant is the signed volume scale: 2 * 3 * 4 for a scaling, 1 for a rotation, and -1
// for a mirror, which flips handedness.
TEST(D3DXMatrix, DeterminantOfBuilders) {
  D3DXMATRIX m;
  EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(D3DXMatrixScaling(&m, 2, 3, 4)), 24.0f);
  EXPECT_NEAR(D3DXMatrixDeterminant(D3DXMatrixRotationY(&m, 0.7f)), 1.0f, 1e-6f);
  D3DXPLANE p(0, 0, 1, -3);
  EXPECT_NEAR(D3DXMatrixDeterminant(D3DXMatrixReflect(&m, &p)), -1.0f, 1e-6f);
}

// The entries are small whole numbers whose products are exact in float, so the determinant can be
// compared with exactly 0.
TEST(D3DXMatrix, SingularInverseReturnsNullAndLeavesOutput) {
  const D3DXMATRIX cases[] = {
      D3DXMATRIX(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0),    // row 2 = 2 x row 1
      D3DXMATRIX(1, 0, 5, 0, 2, 0, 6, 0, 3, 0, 7, 0, 4, 0, 8, 1),    // a zero column
      D3DXMATRIX(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1),    // singular upper 3 x 3
      D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  };
  for (const auto& m : cases) {
    // Both outputs start with recognisable values: identity must survive the failed call, while 99
    // must be overwritten with 0.
    D3DXMATRIX out = Identity();
    float det = 99;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &m), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&out));
  }
  D3DXMATRIX s, out;
  EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, D3DXMatrixScaling(&s, 1, 0, 1)), nullptr);
}

struct RotCase {
  const char* name;
  D3DXMATRIX m;
  D3DXVECTOR3 in, want;
};

// These helpers return by value so that rotations can be written inside tables and products. The
// builder hands back the address of the local matrix, which is copied out before the local goes
// away.
D3DXMATRIX RotX(float a) { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, a); }
D3DXMATRIX RotY(float a) { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, a); }
D3DXMATRIX RotZ(float a) { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, a); }
D3DXMATRIX RotAxis(D3DXVECTOR3 v, float a) { D3DXMATRIX m; return *D3DXMatrixRotationAxis(&m, &v, a); }
D3DXMATRIX Ypr(float y, float p, float r) { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, y, p, r); }

// Quarter turns take axes onto axes, so a wrong sign shows as a flipped unit vector. The 120
// degree turn about (1, 1, 1) cycles X to Y to Z, and the axis of length 3 must act like a unit
// one.
TEST(D3DXMatrix, RotationDirectionsAreLeftHanded) {
  // Left-handed, row vectors: a positive angle turns clockwise seen from the positive axis.
  const RotCase cases[] = {
      {"Y +X", RotY(kPi / 2), {1, 0, 0}, {0, 0, -1}},
      {"Y +Z", RotY(kPi / 2), {0, 0, 1}, {1, 0, 0}},
      {"Y -pi/2 +X", RotY(-kPi / 2), {1, 0, 0}, {0, 0, 1}},
      {"X +Y", RotX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
      {"X +Z", RotX(kPi / 2), {0, 0, 1}, {0, -1, 0}},
      {"Z +X", RotZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
      {"Z +Y", RotZ(kPi / 2), {0, 1, 0}, {-1, 0, 0}},
      {"Y pi +X", RotY(kPi), {1, 0, 0}, {-1, 0, 0}},
      {"axis Y, long axis", RotAxis({0, 3, 0}, kPi / 2), {1, 0, 0}, {0, 0, -1}},
      {"axis X", RotAxis({1, 0, 0}, kPi / 2), {0, 1, 0}, {0, 0, 1}},
      {"axis -Z", RotAxis({0, 0, -1}, kPi / 2), {1, 0, 0}, {0, -1, 0}},
      {"axis (1,1,1) 120 deg", RotAxis({1, 1, 1}, 2 * kPi / 3), {1, 0, 0}, {0, 1, 0}},
      {"axis (1,1,1) 120 deg y", RotAxis({1, 1, 1}, 2 * kPi / 3), {0, 1, 0}, {0, 0, 1}},
      {"yaw", Ypr(kPi / 2, 0, 0), {1, 0, 0}, {0, 0, -1}},
      {"pitch", Ypr(0, kPi / 2, 0), {0, 1, 0}, {0, 0, 1}},
      {"roll", Ypr(0, 0, kPi / 2), {1, 0, 0}, {0, 1, 0}},
      // Pitch is applied before yaw: +Y pitches to +Z, which yaws to +X.
      {"pitch then yaw", Ypr(kPi / 2, kPi / 2, 0), {0, 1, 0}, {1, 0, 0}},
      // Roll before pitch: +X rolls to +Y, which pitches to +Z.
      {"roll then pitch", Ypr(0, kPi / 2, kPi / 2), {1, 0, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &c.in, &c.m);
    EXPECT_TRUE(VecNear(out, c.want, 1e-6f));
    // A rotation has no translation and leaves w at 1, so transforming the input as a direction
    // must give the same answer as transforming it as a point.
    D3DXVec3TransformNormal(&out, &c.in, &c.m);
    EXPECT_TRUE(VecNear(out, c.want, 1e-6f));
  }
}

TEST(D3DXMatrix, AxisAndYawPitchRollAgreeWithTheBasicRotations) {
  // Three unrelated angles, one of them negative, so that swapped arguments or a wrong order
  // cannot cancel out as they might with quarter turns.
  const float a = 0.83f, b = -1.21f, c = 2.4f;
  EXPECT_TRUE(MatrixNear(RotAxis({1, 0, 0}, a), RotX(a), 1e-6f));
  EXPECT_TRUE(MatrixNear(RotAxis({0, 1, 0}, a), RotY(a), 1e-6f));
  EXPECT_TRUE(MatrixNear(RotAxis({0, 0, 1}, a), RotZ(a), 1e-6f));
  // The arguments come as yaw, pitch, roll but act in the reverse order: roll about Z, then pitch
  // about X, then yaw about Y.
  EXPECT_TRUE(MatrixNear(Ypr(a, b, c), RotZ(c) * RotX(b) * RotY(a), 1e-6f));
  // A rotation's inverse is its transpose.
  D3DXMATRIX r = Ypr(a, b, c), t, prod;
  D3DXMatrixTranspose(&t, &r);
  EXPECT_TRUE(MatrixNear(*D3DXMatrixMultiply(&prod, &r, &t), Identity(), 1e-6f));
}

// Moving (1, 1, 1) first gives (2, 3, 4) and then (4, 6, 8) after doubling. Doubling first gives
// (2, 2, 2) and then (3, 4, 5), so the two orders cannot be confused.
TEST(D3DXMatrix, ProductAppliesLeftOperandFirst) {
  D3DXMATRIX t, s, ts, st;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  D3DXMatrixScaling(&s, 2, 2, 2);
  D3DXMatrixMultiply(&ts, &t, &s);
  st = s * t;
  D3DXVECTOR3 p(1, 1, 1), out;
  EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &p, &ts), {4, 6, 8}, 0));
  EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &p, &st), {3, 4, 5}, 0));
  // Output aliasing either input.
  D3DXMATRIX a = t;
  // The output overwrites an operand that is still being read, so the product must not store
  // elements before it has finished with the inputs. The next call does the same with the right
  // operand.
  D3DXMatrixMultiply(&a, &a, &s);
  EXPECT_EQ(a, ts);
  a = s;
  D3DXMatrixMultiply(&a, &t, &a);
  EXPECT_EQ(a, ts);
  a = t;
  a *= s;
  EXPECT_EQ(a, ts);
}

TEST(D3DXMatrix, ElementAccessLayoutAndOperators) {
  const float f[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  D3DXMATRIX m(f);
  D3DXMATRIX n(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  EXPECT_EQ(m, n);
  // Member names count rows and columns from 1, while the call operator counts from 0. Both reach
  // row 2, column 3, which is float number 1 * 4 + 2 = 6 in row-major storage and holds 7.
  EXPECT_EQ(m._23, 7.0f);
  EXPECT_EQ(m(1, 2), 7.0f);
  EXPECT_EQ(m(3, 0), 13.0f);
  m(3, 0) = 99;
  EXPECT_EQ(m._41, 99.0f);
  EXPECT_NE(m, n);
  EXPECT_EQ(std::memcmp(static_cast<const float*>(n), f, sizeof(f)), 0);

  D3DXMATRIX tr;
  D3DXMatrixTranspose(&tr, &n);
  EXPECT_EQ(tr._12, 5.0f);
  EXPECT_EQ(tr._41, 4.0f);
  // Transposing in place has to swap pairs; a plain element copy would lose half of them. Doing it
  // twice restores n.
  D3DXMatrixTranspose(&tr, &tr);
  EXPECT_EQ(tr, n);

  D3DXMATRIX two = n + n;
  EXPECT_EQ(two, n * 2.0f);
  EXPECT_EQ(two, 2.0f * n);
  EXPECT_EQ(two - n, n);
  EXPECT_EQ(two / 2.0f, n);
  EXPECT_EQ(-n + n, D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(D3DXMatrixIsIdentity(&*D3DXMatrixIdentity(&m)));
  // The identity test is exact: even an offset of 1e-7 in one element makes it fail.
  m._34 = 1e-7f;
  EXPECT_FALSE(D3DXMatrixIsIdentity(&m));
}

TEST(D3DXMatrix, ReflectMirrorsAboutThePlane) {
  // The plane y2 is 2y - 4 = 0, meaning y = 2 with a normal of length 2. The mirror must normalise
  // it first, so that y = 0 goes to 4.
  D3DXPLANE z3, y2(0, 2, 0, -4), diag(1, 1, 0, 0);
  D3DXVECTOR3 a(-1.5f, 1.5f, 3.0f), b(1.5f, 1.5f, 3.0f), c(-1.5f, -1.5f, 3.0f);
  // Gives z = 3 with its normal towards -Z. Which way the normal faces does not matter to a
  // mirror, and (1, 2, 0) goes to z = 6.
  D3DXPlaneFromPoints(&z3, &a, &b, &c);
  struct {
    const char* name;
    D3DXPLANE plane;
    D3DXVECTOR3 in, want;
  } cases[] = {
      {"z = 3", z3, {1, 2, 0}, {1, 2, 6}},
      {"z = 3, point on plane", z3, {7, -8, 3}, {7, -8, 3}},
      {"y = 2, unnormalised", y2, {5, 0, 1}, {5, 4, 1}},
      {"x + y = 0", diag, {1, 0, 0}, {0, -1, 0}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    D3DXMATRIX m;
    D3DXMatrixReflect(&m, &cs.plane);
    D3DXVECTOR3 out;
    EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &cs.in, &m), cs.want, 1e-5f));
  }
}

// A light with w = 0 is a direction pointing towards the light, and with w = 1 it is a position.
// Slanted case: (3, 5, 2) - 5 * (1, 1, 0) = (-2, 0, 2). Point light: the line from (0, 10, 0)
// through (2, 5, 0) reaches y = 0 at x = 4.
TEST(D3DXMatrix, ShadowFlattensOntoThePlaneAwayFromTheLight) {
  struct {
    const char* name;
    D3DXVECTOR4 light;
    D3DXPLANE plane;
    D3DXVECTOR3 in, want;
  } cases[] = {
      {"directional from above", {0, 1, 0, 0}, {0, 1, 0, 0}, {3, 5, 2}, {3, 0, 2}},
      {"directional slanted", {1, 1, 0, 0}, {0, 1, 0, 0}, {3, 5, 2}, {-2, 0, 2}},
      {"point light", {0, 10, 0, 1}, {0, 1, 0, 0}, {2, 5, 0}, {4, 0, 0}},
      {"point light, plane y = 1 unnormalised", {0, 11, 0, 1}, {0, 3, 0, -3}, {2, 6, 0}, {4, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX m;
    D3DXMatrixShadow(&m, &c.light, &c.plane);
    D3DXVECTOR3 out;
    // The divide by w in this call is essential for the point lights, whose shadow is a
    // perspective projection.
    EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &c.in, &m), c.want, 1e-5f));
  }
}

}  // namespace
