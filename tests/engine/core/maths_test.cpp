/*
 * Checks the engine's maths helpers against hand-worked numbers, the standard library and the D3DX
 * functions. The engine is constructed but never initialised, since none of these calls needs a
 * device, and the sine table is built when first needed. Tables of cases carry the input, the
 * expected result and, where rounding differs, a tolerance. Some helpers return a new matrix while
 * others change their argument in place, so the tests copy the input wherever it is needed again.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

#include "quorvex.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

class MathsTest : public ::testing::Test {
 protected:
  std::unique_ptr<QUORVEX> q_ = std::make_unique<QUORVEX>();
};

// Transposing a pure rotation reverses it. The engine's RotateX, RotateY and RotateZ turn the
// opposite way from the D3DX functions, and this bridges the two.
D3DXMATRIX Transposed(const D3DXMATRIX& m) {
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &m);
  return t;
}

void ExpectNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << what << " " << i << j;
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(MathsTest, FastSinAndCosByTable) {
  // The table has 4096 steps per turn, each about 0.00153, and the cosine is read 1024 entries
  // after the sine. Pi / 2 therefore falls on entry 1024. At -1000 the tolerance is a little more
  // than one step. At -123456.7 neighbouring floats are already 0.0078 apart, so it is wider
  // still.
  struct Case {
    float angle;
    float sin, cos, tol;
  } cases[] = {
      {0.0f, 0.0f, 1.0f, 0.0f},  // exact: entries 0 and 1024
      {kPi / 2, 1.0f, 0.0f, 1e-6f},
      {-kPi / 2, -1.0f, 0.0f, 1e-6f},
      {-kTwoPi, 0.0f, 1.0f, 0.0f},  // entry 0, never past the end
      {kTwoPi, 0.0f, 1.0f, 0.0f},
      {-1000.0f, std::sin(-1000.0f), std::cos(-1000.0f), 2e-3f},
      {-123456.7f, std::sin(-123456.7f), std::cos(-123456.7f), 0.05f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(q_->FastSin(c.angle), c.sin, c.tol) << c.angle;
    EXPECT_NEAR(q_->FastCos(c.angle), c.cos, c.tol) << c.angle;
  }
  EXPECT_EQ(q_->FastCos(0.0f), 1.0f);
  // A full negative turn is index -4096, which must wrap to entry 0 and not reach outside the
  // table.
  EXPECT_EQ(q_->FastSin(-kTwoPi), q_->m_SinTable[0]);
}

TEST_F(MathsTest, FastSinOfAnglesBeyondTheIntegerRangeStaysInTheTable) {
  // The index becomes the integer indefinite: entry 0 for the sine, 1024 for the cosine.
  for (float angle : {-1e12f, 1e12f, -INFINITY, NAN}) {
    // The indefinite value is INT_MIN, a multiple of 4096, so wrapping it leaves 0.
    EXPECT_EQ(q_->FastSin(angle), 0.0f) << angle;
    EXPECT_EQ(q_->FastCos(angle), 1.0f) << angle;
  }
}

TEST_F(MathsTest, SinTableLifeCycle) {
  // Nothing is allocated until the first use or an explicit InitSinTable.
  EXPECT_EQ(q_->m_SinTable, nullptr);
  q_->InitSinTable();
  ASSERT_NE(q_->m_SinTable, nullptr);
  EXPECT_EQ(q_->m_SinTable[0], 0.0f);
  EXPECT_EQ(q_->m_SinTable[1024], 1.0f);
  // Entry 512 is an eighth of a turn, with a sine of about 0.7071.
  EXPECT_FLOAT_EQ(q_->m_SinTable[512], std::sin(512 * 0.0015339808305725455));
  q_->CloseSinTable();
  EXPECT_EQ(q_->m_SinTable, nullptr);
  q_->CloseSinTable();  // twice is harmless
  EXPECT_EQ(q_->FastSin(kPi / 2), 1.0f);  // rebuilt on demand
}

TEST_F(MathsTest, RoundToIntTiesToEven) {
  struct Case {
    float in;
    // A tie goes to the even neighbour, so 1.5 and 2.5 both give 2. Values beyond the range of int
    // give INT_MIN whatever their sign.
    int out;
  } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2},
               {-2.6f, -3}, {3e9f, INT_MIN}, {-3e9f, INT_MIN}};
  for (const Case& c : cases) {
    // 7 is not an expected result, so a call that never writes its output is caught.
    int out = 7;
    q_->RoundToInt(&out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST_F(MathsTest, RotationsAreTransposesOfTheD3DXRotations) {
  // Angles on table steps, so the fast table and the processor agree.
  for (int step : {0, 1, 300, 1024, 2048, 3000, -700}) {
    const float angle = static_cast<float>(step) * static_cast<float>(kTwoPi / 4096.0);
    D3DXMATRIX d;
    ExpectNear(q_->RotateX(angle), Transposed(*D3DXMatrixRotationX(&d, angle)), 2e-6f, "X");
    ExpectNear(q_->RotateY(angle), Transposed(*D3DXMatrixRotationY(&d, angle)), 2e-6f, "Y");
    ExpectNear(q_->RotateZ(angle), Transposed(*D3DXMatrixRotationZ(&d, angle)), 2e-6f, "Z");
    // The axis has length 2. Without normalising, the result would no longer be a pure rotation.
    D3DXVECTOR3 axisY(0.0f, 2.0f, 0.0f);  // normalised first
    ExpectNear(q_->RotateMatrix(axisY, angle), Transposed(*D3DXMatrixRotationY(&d, angle)), 2e-6f,
               "axis");
  }
}

TEST_F(MathsTest, RotateMatrixByMultipliesByTheD3DXOrientation) {
  // The rows are neither unit length nor perpendicular, so a shortcut that only suits rotations
  // would show up.
  const D3DXMATRIX m(1, 2, 3, 0, -4, 5, 0.5f, 0, 7, -8, 9, 0, 10, 11, -12, 1);
  for (int step : {1, 512, 1500, -900}) {
    const float angle = static_cast<float>(step) * static_cast<float>(kTwoPi / 4096.0);
    D3DXMATRIX r, expected, got;
    // Here the D3DX rotation is used untransposed and multiplied on the right, unlike the builders
    // tested above. Mixing the two families turns the wrong way.
    D3DXMatrixMultiply(&expected, &m, D3DXMatrixRotationX(&r, angle));
    // The call changes its argument in place, so each axis starts again from a fresh copy.
    got = m;
    q_->RotateMatrixByX(got, angle);
    ExpectNear(got, expected, 2e-5f, "X");
    D3DXMatrixMultiply(&expected, &m, D3DXMatrixRotationY(&r, angle));
    got = m;
    EXPECT_EQ(q_->RotateMatrixByY(got, angle), got);
    ExpectNear(got, expected, 2e-5f, "Y");
    D3DXMatrixMultiply(&expected, &m, D3DXMatrixRotationZ(&r, angle));
    got = m;
    q_->RotateMatrixByZ(got, angle);
    ExpectNear(got, expected, 2e-5f, "Z");
  }
}

TEST_F(MathsTest, GetRadiusByQuadrant) {
  // The angle is measured from the positive b axis towards positive a and runs from -pi / 2 up to
  // 3 pi / 2: (-1, 1) gives -pi / 4, while (-1, -1) gives 5 pi / 4. The origin has no direction
  // and answers -pi / 2.
  struct Case {
    float a, b, expected;
  } cases[] = {
      {0, 0, -kPi / 2},    {1, 0, kPi / 2},       {-1, 0, -kPi / 2},   {0, 1, 0},
      {0, -1, kPi},        {1, 1, kPi / 4},       {1, -1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4},
      {-1, 1, -kPi / 4},
  };
  for (const Case& c : cases) EXPECT_NEAR(q_->GetRadius(c.a, c.b), c.expected, 1e-6f) << c.a << "," << c.b;
}

TEST_F(MathsTest, AtanYHeadingByQuadrant) {
  // The base point is away from the origin because only the difference between the two points may
  // matter.
  const D3DXVECTOR3 b(5.0f, 1.0f, -2.0f);
  struct Case {
    D3DXVECTOR3 d;
    float expected;
  } cases[] = {
      {{1, 0, 0}, -kPi / 2}, {{0, 0, 1}, -kPi}, {{-1, 0, 0}, -3 * kPi / 2}, {{0, 0, -1}, 0.0f},
      {{1, 0, 1}, -3 * kPi / 4}, {{-1, 0, -1}, -7 * kPi / 4},
  };
  for (const Case& c : cases) {
    const float got = q_->AtanY(b + c.d, b);
    EXPECT_NEAR(got, c.expected, 1e-5f) << c.d.x << "," << c.d.z;
    EXPECT_GE(got, -kTwoPi);
    EXPECT_LE(got, 0.0f);
  }
}

TEST_F(MathsTest, AngleConstants) {
  EXPECT_FLOAT_EQ(q_->RADToDegree(180) * 4.0f, kPi);
  EXPECT_FLOAT_EQ(q_->DegreeToRAD(720.0f), kPi);
  EXPECT_NEAR(q_->GetDegree(D3DXVECTOR3(1, 0, 1)), 45.0f, 1e-4f);
}

TEST_F(MathsTest, PosInFaceYDropsOntoThePlaneWithOneUnitOfSlack) {
  const D3DXVECTOR3 flatA(0, 0, 0), flatB(10, 0, 0), flatC(0, 0, 10);
  const D3DXVECTOR3 slopeA(0, 0, 0), slopeB(10, 10, 0), slopeC(0, 0, 10);  // the plane y = x
  // On a miss the expected y is simply the input, because the point must stay untouched. The
  // height check uses the lowest and highest corner, not the plane at that spot: on the slope y =
  // 2 lies between 0 and 10 and is lifted to 5, the plane's height at x = 5.
  struct Case {
    bool slope;
    D3DXVECTOR3 p;
    bool hit;
    float y;
  } cases[] = {
      {false, {1, -0.9f, 1}, true, 0.0f},    // within the slack below
      {false, {1, -1.1f, 1}, false, -1.1f},  // too far below
      {false, {1, 0.5f, 1}, false, 0.5f},    // above the highest corner
      {false, {20, 0, 0}, false, 0.0f},      // outside in x
      {true, {5, 2, 1}, true, 5.0f},
      {true, {5, 2, 11}, false, 2.0f},
  };
  for (const Case& c : cases) {
    // The point is passed by reference and moved, so the case keeps its original for the checks
    // below.
    D3DXVECTOR3 p = c.p;
    const bool hit = c.slope ? q_->PosInFaceY(p, slopeA, slopeB, slopeC)
                             : q_->PosInFaceY(p, flatA, flatB, flatC);
    EXPECT_EQ(hit, c.hit) << c.p.x << "," << c.p.y << "," << c.p.z;
    EXPECT_NEAR(p.y, c.y, 2e-3f);  // the drop runs along a 20000-unit segment
    EXPECT_EQ(p.x, c.p.x);
    EXPECT_EQ(p.z, c.p.z);
  }
}

TEST_F(MathsTest, ContainmentTests) {
  const D3DXVECTOR3 a(0, 0, 0), b(10, 0, 0), c(0, 0, 10);
  // At (9, 9) the sum 18 exceeds 10, so the point lies outside the triangle but inside the
  // rectangle around it. The height of 50 is ignored here and causes the refusal in the next line.
  EXPECT_TRUE(q_->Pos_In_TriangleXZ(D3DXVECTOR3(9, 50, 9), a, b, c));  // a rectangle test
  EXPECT_FALSE(q_->Pos_In_TriangleXYZ(D3DXVECTOR3(9, 50, 9), a, b, c));
  EXPECT_TRUE(q_->Pos_In_TriangleXYZ(D3DXVECTOR3(10, 0, 10), a, b, c));  // bounds included
  EXPECT_TRUE(q_->VertexInTriangle(D3DXVECTOR3(2, 0, 2), a, b, c));
  // This one tests the real triangle: 2 + 2 stays below 10, 9 + 9 does not.
  EXPECT_FALSE(q_->VertexInTriangle(D3DXVECTOR3(9, 0, 9), a, b, c));
  // The radii add up to 2, yet a distance of 1.5 answers false, so this is stricter than a plain
  // overlap test.
  EXPECT_FALSE(q_->SphereInSphere(D3DXVECTOR3(0, 0, 0), 1, D3DXVECTOR3(1.5f, 0, 0), 1));
  EXPECT_TRUE(q_->SphereInSphere(D3DXVECTOR3(0, 0, 0), 1, D3DXVECTOR3(1.0f, 0, 0), 1));
  const D3DXVECTOR3 one(1, 1, 1), zero(0, 0, 0), two(2, 2, 2);
  // Each box is passed with its largest corner first. These two share only the point (1, 1, 1).
  EXPECT_FALSE(q_->BoxInBox(one, zero, two, one));  // touching only
  EXPECT_TRUE(q_->BoxInBox(one, zero, two, D3DXVECTOR3(0.9f, 0.9f, 0.9f)));
  // The segment's box is widened by 1 in x and y, not in z.
  EXPECT_TRUE(q_->LineInBox(one, zero, D3DXVECTOR3(1.5f, 0.5f, 0.5f), D3DXVECTOR3(1.8f, 0.5f, 0.5f)));
  EXPECT_FALSE(q_->LineInBox(one, zero, D3DXVECTOR3(0.5f, 0.5f, 1.5f), D3DXVECTOR3(0.5f, 0.5f, 1.8f)));
}

TEST_F(MathsTest, VectorAndTransformEdges) {
  // A vector of length 0 comes back as zero instead of being divided by its length.
  EXPECT_EQ(q_->Quorvex_Normalize(D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(0, 0, 0));
  ExpectNear(q_->Quorvex_Normalize(D3DXVECTOR3(0, 3, 4)), D3DXVECTOR3(0, 0.6f, 0.8f), 1e-6f);
  D3DXMATRIX flat = q_->Matrix();
  flat._44 = 0.0f;  // w of every point is 0
  // With w = 0 the division by w is left out and the result is the zero vector.
  EXPECT_EQ(q_->MulVector(D3DXVECTOR3(1, 2, 3), flat), D3DXVECTOR3(0, 0, 0));
  D3DXMATRIX m = q_->Matrix(5, 6, 7);
  m._11 = 2.0f;
  D3DXVECTOR3 v(1, 1, 1);
  // x is 1 * 2 + 5 = 7; y and z are 1 + 6 and 1 + 7.
  EXPECT_EQ(q_->MulMatrixByVector(m, v), D3DXVECTOR3(7, 7, 8));
  EXPECT_EQ(q_->MulMatrixByVector(m), D3DXVECTOR3(7, 7, 8));
  // Only the 3 by 3 part is applied; the translation (5, 6, 7) is left out.
  EXPECT_EQ(q_->MulMatrixByPos(m, 1, 1, 1), D3DXVECTOR3(2, 1, 1));
  float d = 0.0f;
  const D3DXVECTOR3 n = q_->GetEquation(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 1), D3DXVECTOR3(1, 1, 0), d);
  EXPECT_EQ(n, D3DXVECTOR3(0, 1, 0));
  // The three points lie on y = 1, and normal times point plus d must be 0, so d is -1. Their
  // order decides which way the normal points.
  EXPECT_EQ(d, -1.0f);
}

TEST_F(MathsTest, MatrixInvertOfAnAffineMatrix) {
  D3DXMATRIX r, s, t, m;
  D3DXMatrixRotationYawPitchRoll(&r, 0.3f, -1.1f, 2.0f);
  D3DXMatrixScaling(&s, 2.0f, 0.5f, 3.0f);
  D3DXMatrixTranslation(&t, 4.0f, -5.0f, 6.0f);
  // Uneven scaling comes first, so transposing the rotation part alone would not give the inverse.
  D3DXMatrixMultiply(&m, &s, &r);
  D3DXMatrixMultiply(&m, &m, &t);
  D3DXMATRIX expected;
  D3DXMatrixInverse(&expected, nullptr, &m);
  // MatrixInvert overwrites its argument; m itself is still needed for the sign check below.
  D3DXMATRIX got = m;
  q_->MatrixInvert(got);
  ExpectNear(got, expected, 1e-5f, "inverse");
  EXPECT_EQ(q_->CheckAngleNeg(m), 0);
  D3DXMATRIX mirror = q_->Zoom(-1, 1, 1);
  // Mirroring one axis makes the determinant negative, while m has 2 * 0.5 * 3 = 3.
  EXPECT_EQ(q_->CheckAngleNeg(mirror), 1);
}

TEST_F(MathsTest, MatrixBuildersInPlace) {
  D3DXMATRIX m = q_->Matrix();
  m._14 = 2.0f;  // column 4 scales the translation added to row 1
  D3DXVECTOR3 v(1, 2, 3);
  q_->TranslateMatrix(m, v);
  // Row 1 gains _14 times the vector: 1 + 2 * 1 = 3, then 0 + 2 * 2 = 4 and 0 + 2 * 3 = 6. Row 4
  // has a last element of 1 and gains the vector itself.
  EXPECT_EQ(m._11, 3.0f);
  EXPECT_EQ(m._12, 4.0f);
  EXPECT_EQ(m._13, 6.0f);
  EXPECT_EQ(m._41, 1.0f);
  q_->ScaleMatrix(m, 2, 3, 4);
  // Scaling multiplies the first three columns, so the translation (1, 2, 3) becomes (2, 6, 12)
  // and column 4 keeps its 2.
  EXPECT_EQ(m._41, 2.0f);
  EXPECT_EQ(m._42, 6.0f);
  EXPECT_EQ(m._14, 2.0f);
  q_->MovMatrix(&m, 1, 1, 1);
  // 3 * 4 from the scaling plus the 1 just added gives 13.
  EXPECT_EQ(m._43, 13.0f);
}

TEST_F(MathsTest, PlaneHelpers) {
  // The plane is x + 2y + 4z - 8 = 0. For y = z = 1 that leaves x = 8 - 2 - 4 = 2.
  const ABCD p{1, 2, 4, -8};
  EXPECT_EQ(q_->GetX(p, 1, 1), 2.0f);
  EXPECT_EQ(q_->GetY(p, 2, 1), 1.0f);
  EXPECT_EQ(q_->GetZ(p, 0, 0), 2.0f);
  // Putting the point in gives 5 + 2 + 4 - 8 = 3, and its square is 9. The normal's length is not
  // divided out.
  EXPECT_EQ(q_->GetLengthXLength(p, 5, 1, 1), 9.0f);
}

}  // namespace
