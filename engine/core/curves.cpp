// Curve generators (cubic Bezier over VERTEX_T1, quadratic spline segments) and the procedural
// height field of the demonstration camera.
#include <cmath>
#include <cstdint>
#include <new>

#include "quorvex.h"

VERTEX_T1* QUORVEX::Bezier(VERTEX_T1* control, int count) {
  if (!control || count < 1) return nullptr;
  VERTEX_T1* out = new (std::nothrow) VERTEX_T1[count];
  if (!out) return nullptr;
  evaluateBezier(control, count, out);
  return out;
}

void QUORVEX::evaluateBezier(VERTEX_T1* control, int count, VERTEX_T1* out) {
  if (!control || !out || count < 1) return;
  out[0] = control[0];
  if (count == 1) return;
  const VERTEX_T1 &p0 = control[0], &p1 = control[1], &p2 = control[2], &p3 = control[3];
  const float h = 1.0f / static_cast<float>(count - 1);
  const float h2 = h * h, h3 = h2 * h;
  // Forward differences of B(t) = a t^3 + b t^2 + c t + P0, per coordinate.
  float p[3] = {p0.x, p0.y, p0.z};
  float d1[3], d2[3], d3[3];
  const float c0[3] = {p0.x, p0.y, p0.z}, c1[3] = {p1.x, p1.y, p1.z};
  const float c2[3] = {p2.x, p2.y, p2.z}, c3[3] = {p3.x, p3.y, p3.z};
  for (int k = 0; k < 3; ++k) {
    const float c = 3.0f * (c1[k] - c0[k]);
    const float b = 3.0f * (c2[k] - 2.0f * c1[k] + c0[k]);
    const float a = c3[k] - 3.0f * c2[k] + 3.0f * c1[k] - c0[k];
    d1[k] = a * h3 + b * h2 + c * h;
    d2[k] = 6.0f * a * h3 + 2.0f * b * h2;
    d3[k] = 6.0f * a * h3;
  }
  for (int i = 1; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      p[k] += d1[k];
      d1[k] += d2[k];
      d2[k] += d3[k];
    }
    // Normal, texture coordinates and the extra floats follow the first control record.
    out[i] = control[0];
    out[i].x = p[0];
    out[i].y = p[1];
    out[i].z = p[2];
  }
}

VERTEX_T1 QUORVEX::ScaleVertexT1(VERTEX_T1 v, float s) {
  VERTEX_T1 r{};
  r.x = v.x * s;
  r.y = v.y * s;
  r.z = v.z * s;
  return r;
}

VERTEX_T1 QUORVEX::AddVertexT1(VERTEX_T1 a, VERTEX_T1 b) {
  VERTEX_T1 r{};
  r.x = a.x + b.x;
  r.y = a.y + b.y;
  r.z = a.z + b.z;
  return r;
}

int QUORVEX::MarkSplineLine(int mode, int x0, int y0, int x1, int y1, int x2, int y2, int* xs,
                            int* ys) {
  if (!xs || !ys) return 0;
  // Weights of P0, P1 and P2 at step n (each row sums to 1152); a negative mode is a Bezier.
  auto weights = [mode](int64_t n, int64_t& w0, int64_t& w1, int64_t& w2) {
    const int64_t m = 24 - n;
    if (mode <= 0) {
      w0 = 2 * m * m;
      w1 = 4 * n * m;
      w2 = 2 * n * n;
    } else if (mode == 1) {
      w0 = 2 * m * m;
      w1 = 96 * n - 3 * n * n;
      w2 = n * n;
    } else if (mode == 2) {
      w0 = m * m;
      w1 = 576 + 48 * n - 2 * n * n;
      w2 = n * n;
    } else {
      w0 = m * m;
      w1 = 576 + 48 * n - 3 * n * n;
      w2 = 2 * n * n;
    }
  };
  if (mode <= 1) {
    xs[0] = x0;
    ys[0] = y0;
  } else {
    xs[0] = static_cast<int>((int64_t{x0} + x1) / 2);
    ys[0] = static_cast<int>((int64_t{y0} + y1) / 2);
  }
  for (int n = 1; n < 25; ++n) {
    int64_t w0, w1, w2;
    weights(n, w0, w1, w2);
    xs[n] = static_cast<int>((w0 * x0 + w1 * x1 + w2 * x2) / 1152);
    ys[n] = static_cast<int>((w0 * y0 + w1 * y1 + w2 * y2) / 1152);
  }
  return 25;
}

float QUORVEX::HeightField(float x, float z) {
  return 9.0f * (std::cos(0.05f * x + 0.2f) * std::cos(0.06666667f * z - 0.2f) + 1.0f);
}
