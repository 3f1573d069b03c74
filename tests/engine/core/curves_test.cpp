/*
 * Checks the engine's curve and terrain formulas against values worked out by hand or from closed
 * forms. Bezier hands back a new array of vertex records, MarkSplineLine fills two integer arrays
 * of the caller with 25 points, and HeightField gives a ground height for x and z. No device is
 * needed, so a bare engine object serves all the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "quorvex.h"

namespace {

class CurvesTest : public ::testing::Test {
 protected:
  CurvesTest() {
    const float pos[4][3] = {{0, 0, 0}, {1, 3, 0}, {4, 3, -2}, {6, 0, 1}};
    for (int i = 0; i < 4; ++i) {
      control_[i] = VERTEX_T1{};
      control_[i].x = pos[i][0];
      control_[i].y = pos[i][1];
      control_[i].z = pos[i][2];
      // The fields beside the position get values other than 0, so that comparing whole records
      // shows whether they were copied too.
      control_[i].nx = 0.5f + i;
      control_[i].tu = 0.25f * i;
      control_[i].extra[1] = 9.0f + i;
    }
  }
  // The closed form at t, one coordinate.
  float Closed(float t, float p0, float p1, float p2, float p3) {
    // The cubic Bernstein weights; at t = 0 they leave p0 alone and at t = 1 p3 alone.
    const float s = 1 - t;
    return s * s * s * p0 + 3 * t * s * s * p1 + 3 * t * t * s * p2 + t * t * t * p3;
  }
  std::unique_ptr<QUORVEX> q_ = std::make_unique<QUORVEX>();
  VERTEX_T1 control_[4];
};

// A count below 1 or a null control array gives null. Otherwise the caller owns the array and must
// free it with delete[].
TEST_F(CurvesTest, BezierSampleCounts) {
  EXPECT_EQ(q_->Bezier(control_, 0), nullptr);
  EXPECT_EQ(q_->Bezier(control_, -3), nullptr);
  EXPECT_EQ(q_->Bezier(nullptr, 4), nullptr);
  VERTEX_T1* one = q_->Bezier(control_, 1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(std::memcmp(&one[0], &control_[0], sizeof(VERTEX_T1)), 0);
  delete[] one;
  VERTEX_T1* two = q_->Bezier(control_, 2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(std::memcmp(&two[0], &control_[0], sizeof(VERTEX_T1)), 0);  // the whole record
  EXPECT_NEAR(two[1].x, 6.0f, 1e-5f);
  EXPECT_NEAR(two[1].y, 0.0f, 1e-5f);
  EXPECT_NEAR(two[1].z, 1.0f, 1e-5f);
  delete[] two;
}

// Forward differences add up rounding from sample to sample, so each one is compared with a direct
// evaluation at t = i / (count - 1), which includes both ends.
TEST_F(CurvesTest, ForwardDifferencesFollowTheClosedForm) {
  for (int count : {3, 5, 17}) {
    VERTEX_T1* out = q_->Bezier(control_, count);
    ASSERT_NE(out, nullptr);
    for (int i = 0; i < count; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(count - 1);
      EXPECT_NEAR(out[i].x, Closed(t, 0, 1, 4, 6), 1e-4f) << count << " " << i;
      EXPECT_NEAR(out[i].y, Closed(t, 0, 3, 3, 0), 1e-4f) << count << " " << i;
      EXPECT_NEAR(out[i].z, Closed(t, 0, 0, -2, 1), 1e-4f) << count << " " << i;
    }
    delete[] out;
  }
  const VERTEX_T1 sum = q_->AddVertexT1(q_->ScaleVertexT1(control_[1], 2.0f), control_[2]);
  EXPECT_EQ(sum.x, 6.0f);
  EXPECT_EQ(sum.y, 9.0f);
  EXPECT_EQ(sum.z, -2.0f);
}

// Modes differ in where the curve starts and ends: at an outer point, or halfway to the middle
// one. In mode 1 the end is ((48 + 96) / 2, (24 + 48) / 2) = (72, 36). Mode 9 gives the same ends
// as mode 3.
TEST_F(CurvesTest, SplineSegments) {
  struct Case {
    int mode;
    int x0, y0, x1, y1, x2, y2;
    int firstX, firstY, lastX, lastY;
  } cases[] = {
      {0, 0, 0, 48, 24, 96, 48, 0, 0, 96, 48},
      {1, 0, 0, 48, 24, 96, 48, 0, 0, 72, 36},
      {2, 0, 0, 48, 24, 96, 48, 24, 12, 72, 36},
      {3, 0, 0, 48, 24, 96, 48, 24, 12, 96, 48},
      {9, 0, 0, 48, 24, 96, 48, 24, 12, 96, 48},
      {2, -7, 7, 0, 0, 10, 10, -3, 3, 5, 5},  // -7 / 2 truncates to -3
  };
  for (const Case& c : cases) {
    int xs[25], ys[25];
    EXPECT_EQ(q_->MarkSplineLine(c.mode, c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, xs, ys), 25);
    EXPECT_EQ(xs[0], c.firstX) << c.mode;
    EXPECT_EQ(ys[0], c.firstY) << c.mode;
    EXPECT_EQ(xs[24], c.lastX) << c.mode;
    EXPECT_EQ(ys[24], c.lastY) << c.mode;
  }
  // Collinear control points of a Bezier segment give points on the line y = x / 2.
  int xs[25], ys[25];
  q_->MarkSplineLine(0, 0, 0, 48, 24, 96, 48, xs, ys);
  // Evenly spaced control points make point n equal (4n, 2n); the tolerance of 1 leaves room for
  // truncating division.
  for (int n = 0; n < 25; ++n) EXPECT_LE(std::abs(2 * ys[n] - xs[n]), 1) << n;
  // The incremental steps of mode 0 at n = 1: w = (1058, 92, 2).
  EXPECT_EQ(xs[1], (92 * 48 + 2 * 96) / 1152);
  // Large coordinates do not overflow the weighted sums.
  q_->MarkSplineLine(0, 2000000000, -2000000000, 2000000000, -2000000000, 2000000000,
                     -2000000000, xs, ys);
  // The weights sum to 1152, so the sums reach about 2.3e12, far beyond 32 bits, before the
  // division brings them back.
  EXPECT_EQ(xs[12], 2000000000);
  EXPECT_EQ(ys[12], -2000000000);
  EXPECT_EQ(q_->MarkSplineLine(0, 0, 0, 0, 0, 0, 0, nullptr, ys), 0);
}

TEST_F(CurvesTest, HeightField) {
  EXPECT_NEAR(q_->HeightField(0, 0), 9.0f * (std::cos(0.2f) * std::cos(-0.2f) + 1.0f), 1e-5f);
  EXPECT_NEAR(q_->HeightField(0, 0), 17.645f, 1e-3f);
  for (float x : {-300.0f, -7.5f, 0.0f, 41.0f, 900.0f})
    for (float z : {-100.0f, 3.0f, 77.0f}) {
      // The product of two cosines lies between -1 and 1, so 9 * (product + 1) stays between 0 and
      // 18 everywhere.
      EXPECT_GE(q_->HeightField(x, z), 0.0f);
      EXPECT_LE(q_->HeightField(x, z), 18.0f);
    }
}

}  // namespace
