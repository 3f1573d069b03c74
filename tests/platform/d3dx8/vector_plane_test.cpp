// Vectors, planes and viewport projection.
#include <cfloat>
#include <cmath>

#include "d3dx8math_helpers.h"

namespace {

// Checks vector arithmetic, point and direction transforms, viewport projection and plane
// functions against small hand-worked values. Comparisons are exact where the arithmetic allows it
// and use a tolerance where roots or divisions round. Several tests also pass the same object as
// input and output, which callers may rely on. The projection and plane tests build their cameras
// with the matrix functions, so a failure there can also come from those.
TEST(D3DXVector, NormalizeTable) {
  // The limits follow from the squared length. 1e-19 squares to 1e-38, below FLT_MIN (about
  // 1.18e-38), and counts as zero; 2e-19 squares to 4e-38 and still normalises. The huge case sums
  // to 2.5e37, which stays under FLT_MAX.
  struct {
    const char* name;
    D3DXVECTOR3 in, want;
  } cases[] = {
      {"3-4-5", {3, 0, 4}, {0.6f, 0, 0.8f}},
      {"negative", {0, -2, 0}, {0, -1, 0}},
      {"zero gives zero", {0, 0, 0}, {0, 0, 0}},
      {"squared length below the smallest normal gives zero", {1e-19f, 0, 0}, {0, 0, 0}},
      {"tiny but representable", {2e-19f, 0, 0}, {1, 0, 0}},
      {"huge", {0, 3e18f, 4e18f}, {0, 0.6f, 0.8f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from values that no case expects, so an output left unwritten is noticed, above all
    // for the zero vectors.
    D3DXVECTOR3 out(9, 9, 9);
    EXPECT_EQ(D3DXVec3Normalize(&out, &c.in), &out);
    EXPECT_TRUE(VecNear(out, c.want, 1e-6f));
    // Dividing a zero vector by its own length would give NaN, so the zero cases need a branch of
    // their own.
    EXPECT_FALSE(std::isnan(out.x) || std::isnan(out.y) || std::isnan(out.z));
    D3DXVECTOR3 same = c.in;
    D3DXVec3Normalize(&same, &same);
    EXPECT_EQ(same, out);
  }
  // A vector already of unit length comes back bit for bit.
  D3DXVECTOR3 unit(0.6f, 0.0f, 0.8f), out;
  D3DXVec3Normalize(&out, &unit);
  EXPECT_EQ(out, unit);

  D3DXVECTOR2 v2(0, 0), o2;
  EXPECT_EQ(*D3DXVec2Normalize(&o2, &v2), D3DXVECTOR2(0, 0));
  D3DXVECTOR4 v4(0, 0, 0, 0), o4;
  EXPECT_EQ(*D3DXVec4Normalize(&o4, &v4), D3DXVECTOR4(0, 0, 0, 0));
  v4 = D3DXVECTOR4(1, 1, 1, 1);
  EXPECT_TRUE(Vec4Near(*D3DXVec4Normalize(&o4, &v4), {0.5f, 0.5f, 0.5f, 0.5f}, 1e-7f));
}

// Following the cycle x, y, z gives the positive axis, and swapping the operands flips the sign.
TEST(D3DXVector, CrossIsRightHandedFormulaInAnyOrder) {
  D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), out;
  EXPECT_EQ(*D3DXVec3Cross(&out, &x, &y), z);
  EXPECT_EQ(*D3DXVec3Cross(&out, &y, &z), x);
  EXPECT_EQ(*D3DXVec3Cross(&out, &z, &x), y);
  EXPECT_EQ(*D3DXVec3Cross(&out, &y, &x), -z);
  D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
  D3DXVECTOR3 c = a;
  D3DXVec3Cross(&c, &c, &b);  // output aliases the first input
  // If x were stored before y was worked out, y would become 3 * 4 - (-3) * 6 = 30 instead of 6.
  EXPECT_EQ(c, D3DXVECTOR3(-3, 6, -3));
  EXPECT_EQ(D3DXVec3Dot(&c, &a), 0.0f);
}

// For (2, 4, 1) the plain transform gives (3, 6, 4) with w = 2. The coordinate version divides by
// that w to give (1.5, 3, 2), and the normal version takes w as 0, dropping the translation and
// the divide.
TEST(D3DXVector, TransformsTreatWAsDocumented) {
  // Translation (1, 2, 3), and a column 4 that makes w = 1 + z.
  D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 2, 3, 1);
  D3DXVECTOR3 p(2, 4, 1), out;
  D3DXVECTOR4 o4;
  EXPECT_TRUE(Vec4Near(*D3DXVec3Transform(&o4, &p, &m), {3, 6, 4, 2}, 0));
  EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &p, &m), {1.5f, 3, 2}, 0));
  EXPECT_TRUE(VecNear(*D3DXVec3TransformNormal(&out, &p, &m), {2, 4, 1}, 0));
  D3DXVECTOR4 v4(2, 4, 1, 0);
  EXPECT_TRUE(Vec4Near(*D3DXVec4Transform(&o4, &v4, &m), {2, 4, 1, 1}, 0));
  v4.w = 2;
  // The translation is scaled by the input w: x is 2 + 2 * 1 = 4, and the resulting w is 1 + 2 =
  // 3, left undivided.
  EXPECT_TRUE(Vec4Near(*D3DXVec4Transform(&o4, &v4, &m), {4, 8, 7, 3}, 0));
  // In place.
  D3DXVec3TransformCoord(&p, &p, &m);
  EXPECT_EQ(p, D3DXVECTOR3(1.5f, 3, 2));

  D3DXVECTOR2 q(2, 4), o2;
  // A 2D point counts as z = 0, w = 1, so this matrix leaves w at 1 and only the translation
  // shows.
  EXPECT_EQ(*D3DXVec2TransformCoord(&o2, &q, &m), D3DXVECTOR2(3, 6));
  EXPECT_EQ(*D3DXVec2TransformNormal(&o2, &q, &m), D3DXVECTOR2(2, 4));
}

// Inputs are mostly small whole numbers or binary fractions, so results are exact and can be
// compared without a tolerance.
TEST(D3DXVector, ComponentRoutinesAndOperators) {
  D3DXVECTOR3 a(1, -2, 3), b(-4, 5, 6), out;
  EXPECT_EQ(D3DXVec3Length(&a), std::sqrt(14.0f));
  EXPECT_EQ(D3DXVec3LengthSq(&a), 14.0f);
  EXPECT_EQ(D3DXVec3Dot(&a, &b), -4 - 10 + 18.0f);
  EXPECT_EQ(*D3DXVec3Add(&out, &a, &b), D3DXVECTOR3(-3, 3, 9));
  EXPECT_EQ(*D3DXVec3Subtract(&out, &a, &b), D3DXVECTOR3(5, -7, -3));
  EXPECT_EQ(*D3DXVec3Scale(&out, &a, 2), D3DXVECTOR3(2, -4, 6));
  // The last argument is the weight of the second vector: 0 would give a, 1 gives b, and 0.5 the
  // midpoint.
  EXPECT_EQ(*D3DXVec3Lerp(&out, &a, &b, 0.5f), D3DXVECTOR3(-1.5f, 1.5f, 4.5f));
  EXPECT_EQ(*D3DXVec3Minimize(&out, &a, &b), D3DXVECTOR3(-4, -2, 3));
  EXPECT_EQ(*D3DXVec3Maximize(&out, &a, &b), D3DXVECTOR3(1, 5, 6));
  EXPECT_EQ(a + b, D3DXVECTOR3(-3, 3, 9));
  EXPECT_EQ(a - b, D3DXVECTOR3(5, -7, -3));
  EXPECT_EQ(2.0f * a, a * 2.0f);
  EXPECT_EQ(a * 2.0f / 2.0f, a);
  D3DXVECTOR3 c = a;
  c += b;
  c -= b;
  c *= 3;
  c /= 3;
  EXPECT_EQ(c, a);
  const float* f = a;
  EXPECT_EQ(f[2], 3.0f);
  D3DVECTOR base = {7, 8, 9};
  EXPECT_EQ(D3DXVECTOR3(base), D3DXVECTOR3(7, 8, 9));

  D3DXVECTOR2 a2(3, 4), b2(-1, 2), o2;
  EXPECT_EQ(D3DXVec2Length(&a2), 5.0f);
  EXPECT_EQ(D3DXVec2LengthSq(&a2), 25.0f);
  EXPECT_EQ(D3DXVec2Dot(&a2, &b2), 5.0f);
  // This is the z of the 2D cross product, 3 * 2 - 4 * (-1) = 10; it is positive when the second
  // vector lies counter-clockwise from the first.
  EXPECT_EQ(D3DXVec2CCW(&a2, &b2), 10.0f);
  EXPECT_EQ(*D3DXVec2Add(&o2, &a2, &b2), D3DXVECTOR2(2, 6));
  EXPECT_EQ(*D3DXVec2Subtract(&o2, &a2, &b2), D3DXVECTOR2(4, 2));
  EXPECT_EQ(*D3DXVec2Scale(&o2, &a2, -1), -a2);
  EXPECT_EQ(*D3DXVec2Lerp(&o2, &a2, &b2, 0.25f), D3DXVECTOR2(2, 3.5f));
  EXPECT_EQ(*D3DXVec2Minimize(&o2, &a2, &b2), D3DXVECTOR2(-1, 2));
  EXPECT_EQ(*D3DXVec2Maximize(&o2, &a2, &b2), D3DXVECTOR2(3, 4));

  D3DXVECTOR4 a4(1, 2, 2, 4), b4(0, -1, 5, 1), o4;
  EXPECT_EQ(D3DXVec4Length(&a4), 5.0f);
  EXPECT_EQ(D3DXVec4LengthSq(&a4), 25.0f);
  EXPECT_EQ(D3DXVec4Dot(&a4, &b4), 12.0f);
  EXPECT_EQ(*D3DXVec4Add(&o4, &a4, &b4), D3DXVECTOR4(1, 1, 7, 5));
  EXPECT_EQ(*D3DXVec4Subtract(&o4, &a4, &b4), D3DXVECTOR4(1, 3, -3, 3));
  EXPECT_EQ(*D3DXVec4Scale(&o4, &a4, 0.5f), D3DXVECTOR4(0.5f, 1, 1, 2));
  EXPECT_EQ(*D3DXVec4Lerp(&o4, &a4, &b4, 1), b4);
  EXPECT_EQ(*D3DXVec4Minimize(&o4, &a4, &b4), D3DXVECTOR4(0, -1, 2, 1));
  EXPECT_EQ(*D3DXVec4Maximize(&o4, &a4, &b4), D3DXVECTOR4(1, 2, 5, 4));
}

TEST(D3DXVector, ProjectToViewportAndBack) {
  // Left 10, top 20, width 200, height 100, depth 0 to 1. Clip x maps to 10 + (x + 1) * 100 and y
  // to 20 + (1 - y) * 50, because screen y grows downwards; the centre is therefore (110, 70).
  D3DVIEWPORT8 vp = {10, 20, 200, 100, 0.0f, 1.0f};
  struct {
    D3DXVECTOR3 in, want;
  } cases[] = {
      {{0, 0, 0.5f}, {110, 70, 0.5f}},
      {{1, 1, 0}, {210, 20, 0}},      // clip-space top right is the viewport's top right
      {{-1, -1, 1}, {10, 120, 1}},    // bottom left
  };
  for (const auto& c : cases) {
    D3DXVECTOR3 out;
    // Null matrices act as identity, so the input is taken as clip-space coordinates and only the
    // viewport mapping is tested.
    EXPECT_TRUE(VecNear(*D3DXVec3Project(&out, &c.in, &vp, nullptr, nullptr, nullptr), c.want, 1e-5f));
  }
  D3DVIEWPORT8 depthRange = {0, 0, 100, 100, 0.25f, 0.75f};
  D3DXVECTOR3 mid(0, 0, 0.5f), out;
  // Depth is squeezed into the viewport's own range: 0.25 + 0.5 * (0.75 - 0.25) = 0.5.
  EXPECT_NEAR(D3DXVec3Project(&out, &mid, &depthRange, nullptr, nullptr, nullptr)->z, 0.5f, 1e-6f);

  D3DXMATRIX world, view, proj;
  D3DXMatrixRotationY(&world, 0.3f);
  D3DXVECTOR3 eye(1, 2, -6), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 0.9f, 2.0f, 0.5f, 50.0f);
  D3DXVECTOR3 p(0.5f, -0.25f, 1.0f), screen, back;
  // The matrices are passed as projection, view, world, the reverse of the order in which they act
  // on the point. Unproject has to get the same viewport and matrices to undo this.
  D3DXVec3Project(&screen, &p, &vp, &proj, &view, &world);
  EXPECT_GT(screen.x, 10.0f);
  EXPECT_LT(screen.x, 210.0f);
  EXPECT_GT(screen.z, 0.0f);
  EXPECT_LT(screen.z, 1.0f);
  ASSERT_NE(D3DXVec3Unproject(&back, &screen, &vp, &proj, &view, &world), nullptr);
  EXPECT_TRUE(VecNear(back, p, 1e-4f));
}

// The normal is (b - a) x (c - a) scaled to unit length, and d is minus its dot product with a
// point of the plane. For z = 3 the normal (0, 0, -1) gives d = 3. Swapping two points flips the
// signs, and collinear points have no normal and give a plane of zeros.
TEST(D3DXPlane, FromPointsTableWithOrientation) {
  const float r3 = 1.0f / std::sqrt(3.0f);
  struct {
    const char* name;
    D3DXVECTOR3 a, b, c;
    D3DXPLANE want;
  } cases[] = {
      // Up then right, seen from -Z, runs clockwise: the normal faces -Z.
      {"z = 0 clockwise from -z", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1, 0}},
      {"z = 0 reversed", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
      {"z = 3 (mirror)", {-1.5f, 1.5f, 3}, {1.5f, 1.5f, 3}, {-1.5f, -1.5f, 3}, {0, 0, -1, 3}},
      {"clip-space near corners", {-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {0, 0, 1, 0}},
      {"x + y + z = 1", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {r3, r3, r3, -r3}},
      {"y = 2 from above", {0, 2, 0}, {0, 2, 5}, {5, 2, 0}, {0, 1, 0, -2}},
      {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXPLANE p;
    EXPECT_EQ(D3DXPlaneFromPoints(&p, &c.a, &c.b, &c.c), &p);
    EXPECT_TRUE(PlaneNear(p, c.want, 1e-6f));
    EXPECT_NEAR(D3DXPlaneDotCoord(&p, &c.a), 0, 1e-6f);
    EXPECT_NEAR(D3DXPlaneDotCoord(&p, &c.b), 0, 1e-6f);
    EXPECT_NEAR(D3DXPlaneDotCoord(&p, &c.c), 0, 1e-6f);
  }
}

TEST(D3DXPlane, NormalFacesTheViewerWhoSeesTheTriangleClockwise) {
  // Seen through a left-handed camera on screen (y down), the triangle whose plane faces
  // the camera runs clockwise, which is Direct3D's front face.
  D3DXVECTOR3 eye(0.3f, 0.2f, -5), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view, proj;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, 1.0f, 1.0f, 0.1f, 100);
  D3DVIEWPORT8 vp = {0, 0, 100, 100, 0, 1};
  // The list holds two triangles, each in both windings, so the check meets front and back faces
  // alike.
  const D3DXVECTOR3 tris[][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {{-1, 0, 1}, {1, 0.5f, 0}, {0, -1, -1}},
      {{-1, 0, 1}, {0, -1, -1}, {1, 0.5f, 0}},
  };
  for (const auto& t : tris) {
    D3DXPLANE p;
    D3DXPlaneFromPoints(&p, &t[0], &t[1], &t[2]);
    D3DXVECTOR3 s[3];
    for (int i = 0; i < 3; ++i) D3DXVec3Project(&s[i], &t[i], &vp, &proj, &view, nullptr);
    // Twice the signed area of the projected triangle. For the first one, the edge up has negative
    // y and the edge right positive x, so the result is positive.
    float cross = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[1].y - s[0].y) * (s[2].x - s[0].x);
    bool clockwiseOnScreen = cross > 0;  // y grows downwards
    // A positive value puts the eye on the side the normal points to. For the first triangle the
    // normal is (0, 0, -1) and the eye is at z = -5, which gives 5.
    bool facesEye = D3DXPlaneDotCoord(&p, &eye) > 0;
    EXPECT_EQ(clockwiseOnScreen, facesEye);
  }
}

TEST(D3DXPlane, NormalizeDotsAndPointNormal) {
  D3DXPLANE p(0, 0, 2, -4), out;
  // d is divided along with the normal, which keeps the plane where it is: 2z - 4 = 0 becomes z -
  // 2 = 0.
  EXPECT_TRUE(PlaneNear(*D3DXPlaneNormalize(&out, &p), {0, 0, 1, -2}, 0));
  D3DXPLANE zero(0, 0, 0, 5);
  // With no normal there is nothing to divide by, so d is cleared too and the 5 does not survive.
  EXPECT_TRUE(PlaneNear(*D3DXPlaneNormalize(&out, &zero), {0, 0, 0, 0}, 0));
  D3DXPLANE q(3, 0, 4, 10);
  D3DXPlaneNormalize(&q, &q);
  EXPECT_TRUE(PlaneNear(q, {0.6f, 0, 0.8f, 2}, 1e-6f));

  D3DXVECTOR3 v(1, 2, 3);
  D3DXVECTOR4 v4(1, 2, 3, 0.5f);
  D3DXPLANE r(1, -1, 2, 4);
  // The three dot products differ in how d counts: in full for a point (w = 1), not at all for a
  // direction (w = 0), and times the given w for a 4D vector, here 4 * 0.5 = 2.
  EXPECT_EQ(D3DXPlaneDotCoord(&r, &v), 1 - 2 + 6 + 4.0f);
  EXPECT_EQ(D3DXPlaneDotNormal(&r, &v), 1 - 2 + 6.0f);
  EXPECT_EQ(D3DXPlaneDot(&r, &v4), 1 - 2 + 6 + 2.0f);

  D3DXVECTOR3 pt(0, 5, 0), n(0, 2, 0);
  // The normal is used as given and not normalised, so d is -(2 * 5) = -10.
  EXPECT_TRUE(PlaneNear(*D3DXPlaneFromPointNormal(&out, &pt, &n), {0, 2, 0, -10}, 0));
}

// Planes do not transform like points: the function expects the inverse transpose of the matrix
// that moves the points. Raising the ground by 5 must turn y = 0 into y - 5 = 0, and passing the
// plain translation would not give that.
TEST(D3DXPlane, TransformByInverseTranspose) {
  D3DXPLANE ground(0, 1, 0, 0), out;
  D3DXMATRIX t, it;
  D3DXMatrixTranslation(&t, 3, 5, -1);
  D3DXMatrixInverse(&it, nullptr, &t);
  D3DXMatrixTranspose(&it, &it);
  EXPECT_TRUE(PlaneNear(*D3DXPlaneTransform(&out, &ground, &it), {0, 1, 0, -5}, 1e-6f));
}

// The two points define an endless line, not a segment, so a crossing beyond either point still
// counts: from z = 1 to z = 2 the line meets z = 0 behind its start. A line lying in the plane has
// no single crossing and is reported like a parallel one.
TEST(D3DXPlane, IntersectLineTable) {
  struct {
    const char* name;
    D3DXPLANE plane;
    D3DXVECTOR3 a, b;
    bool hit;
    D3DXVECTOR3 want;
  } cases[] = {
      {"through z = 0", {0, 0, 1, 0}, {1, 2, -1}, {1, 2, 1}, true, {1, 2, 0}},
      {"beyond the segment", {0, 0, 1, 0}, {0, 0, 1}, {0, 0, 2}, true, {0, 0, 0}},
      {"unnormalised z = 2", {0, 0, 2, -4}, {0, 0, 0}, {1, 1, 1}, true, {2, 2, 2}},
      {"slanted plane", {1, 1, 0, -2}, {0, 0, 5}, {4, 0, 5}, true, {2, 0, 5}},
      {"parallel off the plane", {0, 0, 1, 0}, {0, 0, 1}, {1, 0, 1}, false, {}},
      {"in the plane", {0, 0, 1, 0}, {0, 0, 0}, {1, 5, 0}, false, {}},
      {"degenerate line", {0, 0, 1, 0}, {1, 1, 1}, {1, 1, 1}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sevens show that a failed call returns null and leaves the output untouched.
    D3DXVECTOR3 out(7, 7, 7);
    D3DXVECTOR3* r = D3DXPlaneIntersectLine(&out, &c.plane, &c.a, &c.b);
    if (c.hit) {
      EXPECT_EQ(r, &out);
      EXPECT_TRUE(VecNear(out, c.want, 1e-6f));
    } else {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(out, D3DXVECTOR3(7, 7, 7));
    }
  }
}

}  // namespace
