// Comparison helpers for the maths tests.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "d3dx8/d3dx8math.h"

// Gives the maths tests comparisons with an absolute tolerance, whose results print the numbers
// when used in EXPECT_TRUE, and an identity matrix to compare with. A difference equal to tol
// passes, and a NaN fails because every comparison with it is false. MatrixNear stops at the first
// element that is off, while the others print both values whole.
inline ::testing::AssertionResult MatrixNear(const D3DXMATRIX& got, const D3DXMATRIX& want, float tol) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(got.m[i][j] - want.m[i][j]) <= tol)) {
        // Names count from 1, as the matrix members do: m[0][2] is reported as _13.
        std::string s = "element _" + std::to_string(i + 1) + std::to_string(j + 1) + " is " +
                        std::to_string(got.m[i][j]) + ", want " + std::to_string(want.m[i][j]);
        return ::testing::AssertionFailure() << s;
      }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VecNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol) {
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol && std::fabs(got.z - want.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << "), want (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

inline ::testing::AssertionResult Vec4Near(const D3DXVECTOR4& got, const D3DXVECTOR4& want, float tol) {
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol && std::fabs(got.z - want.z) <= tol &&
      std::fabs(got.w - want.w) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ", " << got.w
                                       << "), want (" << want.x << ", " << want.y << ", " << want.z << ", "
                                       << want.w << ")";
}

// Compares the coefficients as they stand, so a plane scaled or negated as a whole does not match,
// even though it holds the same points.
inline ::testing::AssertionResult PlaneNear(const D3DXPLANE& got, const D3DXPLANE& want, float tol) {
  if (std::fabs(got.a - want.a) <= tol && std::fabs(got.b - want.b) <= tol && std::fabs(got.c - want.c) <= tol &&
      std::fabs(got.d - want.d) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.a << ", " << got.b << ", " << got.c << ", " << got.d
                                       << "), want (" << want.a << ", " << want.b << ", " << want.c << ", "
                                       << want.d << ")";
}

// Returned by value, so it can be used directly as an argument.
inline D3DXMATRIX Identity() {
  D3DXMATRIX m;
  return *D3DXMatrixIdentity(&m);
}
