// Colours (packed conversion and arithmetic) and quaternions against the matrix routines.
#include <cmath>

#include "d3dx8math_helpers.h"

namespace {

// Checks packed colour conversion and colour arithmetic against hand-worked numbers, then
// quaternions against the matrix routines. The quaternion tests build their rotations with
// AxisQuat, turn them into matrices with FromQuat and compare through MatrixNear, so q and -q,
// which describe one rotation, count as equal. The tests share no state, so their order does not
// matter.
TEST(D3DXColor, FromPackedArgb) {
  D3DXCOLOR c(D3DCOLOR_ARGB(0x80, 0xff, 0x40, 0x00));
  EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
}

// The initialisers run r, g, b, a while the packed value runs a, r, g, b, so {0.998f, 0, 0, 0}
// lands in the red byte as 0x00fe0000. A NaN channel has to pack as 0.
TEST(D3DXColor, ToPackedClampsAndRoundsHalfUp) {
  struct {
    D3DXCOLOR c;
    DWORD want;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f, 0.5f}, 0x80808080},        // 127.5 rounds up
      {{1.5f, -0.2f, 0.498f, 1.0f}, 0xffff007f},     // clamped; 126.99 -> 127
      {{0.002f, 0.0019f, 0.999f, 0.996f}, 0xfe0100ff},  // 0.51 -> 1, 0.48 -> 0, 254.75 -> 255, 253.98 -> 254
      {{0.998f, 0, 0, 0}, 0x00fe0000},                 // 254.49 -> 254
      {{0, 0, 0, 0}, 0x00000000},
      {{1, 1, 1, 1}, 0xffffffff},
      {{100, -100, 2, -1}, 0x00ff00ff},
      {{NAN, 0, 0, 1}, 0xff000000},
  };
  for (const auto& c : cases) EXPECT_EQ((DWORD)c.c, c.want) << std::hex << c.want;
}

// 7 and 13 are odd, so v * 7 and v * 13 modulo 256 also run through all 256 byte values and each
// channel sees every byte. For v = 2 the colour is 0x02FD0E1A.
TEST(D3DXColor, EveryByteSurvivesARoundTrip) {
  for (DWORD v = 0; v < 256; ++v) {
    DWORD argb = (v << 24) | ((255 - v) << 16) | (((v * 7) & 0xff) << 8) | ((v * 13) & 0xff);
    EXPECT_EQ((DWORD)D3DXCOLOR(argb), argb);
  }
}

TEST(D3DXColor, ArithmeticAndColourValue) {
  D3DXCOLOR a(0.2f, 0.4f, 0.6f, 0.8f), b(0.5f, 0.5f, 0.5f, 1.0f), out;
  D3DXCOLOR sum = a + b;
  EXPECT_FLOAT_EQ(sum.r, 0.7f);
  EXPECT_FLOAT_EQ(sum.b, 1.1f);
  EXPECT_FLOAT_EQ((sum - b).g, a.g);
  // Doubling a float only changes its exponent, so 0.2f * 2 is exactly 0.4f and == needs no
  // tolerance.
  EXPECT_EQ(a * 2.0f, D3DXCOLOR(0.4f, 0.8f, 1.2f, 1.6f));
  EXPECT_EQ(2.0f * a, a * 2.0f);
  EXPECT_EQ(*D3DXColorModulate(&out, &a, &b), D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.8f));
  D3DXColorNegative(&out, &a);
  EXPECT_FLOAT_EQ(out.r, 0.8f);
  EXPECT_FLOAT_EQ(out.b, 0.4f);
  EXPECT_EQ(out.a, a.a);  // alpha is kept
  // Halfway from a to b: red is 0.2 + 0.5 * 0.3 = 0.35, and alpha is blended too, from 0.8 and 1.0
  // to 0.9.
  D3DXColorLerp(&out, &a, &b, 0.5f);
  EXPECT_FLOAT_EQ(out.r, 0.35f);
  EXPECT_FLOAT_EQ(out.a, 0.9f);

  D3DCOLORVALUE cv = a;  // a material or light colour
  EXPECT_EQ(cv.r, 0.2f);
  EXPECT_EQ(cv.a, 0.8f);
  EXPECT_EQ(D3DXCOLOR(cv), a);
  const D3DCOLORVALUE* p = a;
  EXPECT_EQ(p->b, 0.6f);
}

// The D3DX call returns the pointer it was given, so the dereference copies m out before the local
// goes away.
D3DXMATRIX FromQuat(const D3DXQUATERNION& q) {
  D3DXMATRIX m;
  return *D3DXMatrixRotationQuaternion(&m, &q);
}

// The axis is taken by value so that callers can pass a braced list, and it need not have unit
// length.
D3DXQUATERNION AxisQuat(D3DXVECTOR3 axis, float angle) {
  D3DXQUATERNION q;
  return *D3DXQuaternionRotationAxis(&q, &axis, angle);
}

TEST(D3DXQuaternion, AgreesWithMatrixRotations) {
  const struct {
    D3DXVECTOR3 axis;
    float angle;
  } cases[] = {{{1, 0, 0}, 0.7f}, {{0, 2, 0}, -1.3f}, {{0, 0, 1}, 3.0f}, {{1, -2, 0.5f}, 2.2f}};
  for (const auto& c : cases) {
    D3DXMATRIX want;
    D3DXMatrixRotationAxis(&want, &c.axis, c.angle);
    D3DXQUATERNION q = AxisQuat(c.axis, c.angle);
    EXPECT_TRUE(MatrixNear(FromQuat(q), want, 1e-6f));
    // Back from the matrix: the same rotation (q or -q).
    D3DXQUATERNION back;
    D3DXQuaternionRotationMatrix(&back, &want);
    // Unit quaternions for the same rotation have a dot product of 1 or -1; the absolute value
    // accepts either sign.
    float dot = D3DXQuaternionDot(&back, &q);
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
  }
  D3DXQUATERNION ypr;
  D3DXMATRIX mypr;
  D3DXQuaternionRotationYawPitchRoll(&ypr, 0.4f, -0.9f, 1.7f);
  D3DXMatrixRotationYawPitchRoll(&mypr, 0.4f, -0.9f, 1.7f);
  EXPECT_TRUE(MatrixNear(FromQuat(ypr), mypr, 1e-6f));
}

TEST(D3DXQuaternion, MultiplyRotatesByTheFirstThenTheSecond) {
  D3DXQUATERNION q1 = AxisQuat({1, 2, 3}, 0.8f), q2 = AxisQuat({-1, 0, 2}, 1.9f), prod;
  D3DXQuaternionMultiply(&prod, &q1, &q2);
  // The matrices act on row vectors, so q1's matrix stands on the left to be applied first.
  EXPECT_TRUE(MatrixNear(FromQuat(prod), FromQuat(q1) * FromQuat(q2), 1e-6f));
  EXPECT_EQ(q1 * q2, prod);
  D3DXQUATERNION q = q1;
  q *= q2;
  EXPECT_EQ(q, prod);

  D3DXQUATERNION inv, id;
  D3DXQuaternionInverse(&inv, &q1);
  D3DXQuaternionMultiply(&id, &q1, &inv);
  EXPECT_NEAR(id.w, 1.0f, 1e-6f);
  EXPECT_NEAR(id.x, 0.0f, 1e-6f);
  // Normalizing a zero quaternion must give zero back, not the NaN of a division by its length.
  D3DXQUATERNION zero(0, 0, 0, 0);
  EXPECT_EQ(*D3DXQuaternionNormalize(&q, &zero), zero);
}

TEST(D3DXQuaternion, SlerpTakesTheShorterArc) {
  D3DXQUATERNION id, end = AxisQuat({0, 1, 0}, 1.0f), out;
  D3DXQuaternionIdentity(&id);
  D3DXMATRIX half;
  D3DXMatrixRotationY(&half, 0.5f);
  EXPECT_TRUE(MatrixNear(FromQuat(*D3DXQuaternionSlerp(&out, &id, &end, 0.5f)), half, 1e-6f));
  D3DXQUATERNION negEnd = -end;  // the same rotation the long way round
  // The dot product with id is now -cos(0.5), about -0.88. Slerp has to flip one sign, or the
  // midpoint would not be the half-radian turn.
  EXPECT_TRUE(MatrixNear(FromQuat(*D3DXQuaternionSlerp(&out, &id, &negEnd, 0.5f)), half, 1e-6f));
  EXPECT_TRUE(MatrixNear(FromQuat(*D3DXQuaternionSlerp(&out, &id, &end, 0.0f)), Identity(), 1e-6f));
}

}  // namespace
