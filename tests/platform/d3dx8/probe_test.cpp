// Picking: ray against triangle, sphere and box; bounds over vertex arrays.
#include <cmath>

#include "d3dx8math_helpers.h"

namespace {

// Checks the ray queries used for picking and the bounds computed from vertex arrays. The ray
// tests run tables of named rays against one fixed shape and compare hit or miss; the triangle
// tests also compare the barycentrics and distance that come back. Rays start at pos and run one
// way along dir, which need not have unit length. The bounds test feeds vertices with extra fields
// between the positions, so the stride matters.
TEST(D3DXIntersectTri, HitsMissesBarycentricsAndDistance) {
  // The legs lie on the axes and are 4 long, so u is x / 4 and v is y / 4 at the hit point: (1, 2)
  // gives 0.25 and 0.5.
  const D3DXVECTOR3 p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0);  // in z = 0
  struct {
    const char* name;
    D3DXVECTOR3 pos, dir;
    bool hit;
    // dist counts lengths of dir, not world units. From z = -5 with direction (0, 0, 2) the plane
    // is reached after 2.5.
    float u, v, dist;
  } cases[] = {
      {"straight in", {1, 2, -5}, {0, 0, 1}, true, 0.25f, 0.5f, 5},
      {"distance in direction lengths", {1, 2, -5}, {0, 0, 2}, true, 0.25f, 0.5f, 2.5f},
      {"from the back side", {1, 2, 5}, {0, 0, -1}, true, 0.25f, 0.5f, 5},
      {"oblique", {0, 0, -2}, {1, 1, 2}, true, 0.25f, 0.25f, 1},
      {"on the long edge", {2, 2, -1}, {0, 0, 1}, true, 0.5f, 0.5f, 1},
      {"on a corner", {4, 0, -1}, {0, 0, 1}, true, 1, 0, 1},
      {"origin in the plane", {1, 1, 0}, {0, 0, 1}, true, 0.25f, 0.25f, 0},
      {"outside the long edge", {3, 3, -5}, {0, 0, 1}, false, 0, 0, 0},
      {"left of p0", {-0.5f, 1, -5}, {0, 0, 1}, false, 0, 0, 0},
      {"below p0", {1, -0.5f, -5}, {0, 0, 1}, false, 0, 0, 0},
      {"triangle behind the ray", {1, 2, 5}, {0, 0, 1}, false, 0, 0, 0},
      {"parallel", {1, 1, -1}, {1, 0, 0}, false, 0, 0, 0},
      {"parallel in the plane", {-1, 1, 0}, {1, 0, 0}, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float u = -9, v = -9, dist = -9;
    BOOL hit = D3DXIntersectTri(&p0, &p1, &p2, &c.pos, &c.dir, &u, &v, &dist);
    EXPECT_EQ(hit != FALSE, c.hit);
    if (c.hit) {
      EXPECT_NEAR(u, c.u, 1e-6f);
      EXPECT_NEAR(v, c.v, 1e-6f);
      EXPECT_NEAR(dist, c.dist, 1e-6f);
      // The reported point agrees both ways.
      D3DXVECTOR3 byRay = c.pos + c.dir * dist;
      // u weights the edge to the second vertex and v the edge to the third, so walking the edges
      // must reach the same point as walking the ray.
      D3DXVECTOR3 byTri = p0 + (p1 - p0) * u + (p2 - p0) * v;
      EXPECT_TRUE(VecNear(byRay, byTri, 1e-5f));
    }
  }
}

TEST(D3DXIntersectTri, GeneralTriangleAndNullOutputs) {
  const D3DXVECTOR3 p0(1, 1, 1), p1(3, 2, 0), p2(0, 4, 3);
  // Aim at the point with u = 0.2, v = 0.3 from an arbitrary origin.
  D3DXVECTOR3 target = p0 + (p1 - p0) * 0.2f + (p2 - p0) * 0.3f;
  D3DXVECTOR3 pos(-3, 7, -2);
  // Half the way to the target, so the expected distance is 2 although the ray is not
  // axis-aligned.
  D3DXVECTOR3 dir = (target - pos) * 0.5f;
  float u, v, dist;
  ASSERT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &pos, &dir, &u, &v, &dist));
  EXPECT_NEAR(u, 0.2f, 1e-5f);
  EXPECT_NEAR(v, 0.3f, 1e-5f);
  EXPECT_NEAR(dist, 2.0f, 1e-5f);
  // Reversed winding swaps u and v.
  ASSERT_TRUE(D3DXIntersectTri(&p0, &p2, &p1, &pos, &dir, &u, &v, &dist));
  EXPECT_NEAR(u, 0.3f, 1e-5f);
  EXPECT_NEAR(v, 0.2f, 1e-5f);
  // The three outputs are optional; a caller that only wants hit or miss can pass null for them.
  EXPECT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &pos, &dir, nullptr, nullptr, nullptr));
}

// The sphere spans z 8 to 12. A start inside it counts as a hit whatever the direction, but a
// sphere wholly behind the start does not. The oblique miss passes the centre at 5 / sqrt(1.25) =
// 4.47, well over the radius of 2.
TEST(D3DXProbe, SphereTable) {
  const D3DXVECTOR3 centre(0, 0, 10);
  const float radius = 2;
  struct {
    const char* name;
    D3DXVECTOR3 pos, dir;
    bool hit;
  } cases[] = {
      {"straight at it", {0, 0, 0}, {0, 0, 1}, true},
      {"long direction", {0, 0, 0}, {0, 0, 5}, true},
      {"just inside the rim", {0, 1.9f, 0}, {0, 0, 1}, true},
      {"oblique", {-10, 0, 0}, {1, 0, 1}, true},
      {"origin inside", {0, 0, 10}, {1, 0, 0}, true},
      {"origin inside, away from centre", {0, 1, 11}, {0, 1, 1}, true},
      {"pointing away", {0, 0, 0}, {0, 0, -1}, false},
      {"passes beside", {0, 3, 0}, {0, 0, 1}, false},
      {"sphere behind", {0, 0, 20}, {0, 0, 1}, false},
      {"oblique miss", {-10, 0, 0}, {1, 0, 0.5f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(D3DXSphereBoundProbe(&centre, radius, &c.pos, &c.dir) != FALSE, c.hit);
  }
}

TEST(D3DXProbe, BoxTable) {
  const D3DXVECTOR3 lo(-1, -1, 5), hi(1, 1, 7);
  struct {
    const char* name;
    D3DXVECTOR3 pos, dir;
    bool hit;
  } cases[] = {
      {"straight at it", {0, 0, 0}, {0, 0, 1}, true},
      {"slightly slanted", {0, 0, 0}, {0.1f, 0, 1}, true},
      {"leaves by a side", {0, 0, 0}, {0.19f, 0.19f, 1}, true},
      {"sideways through", {-5, 0, 6}, {1, 0, 0}, true},
      {"origin inside", {0.5f, 0.5f, 6}, {0, -1, 0}, true},
      {"origin on a face", {1, 0, 6}, {1, 0, 0}, true},
      {"pointing away", {0, 0, 0}, {0, 0, -1}, false},
      {"beside the x slab", {2, 0, 0}, {0, 0, 1}, false},
      {"too slanted", {0, 0, 0}, {0.3f, 0, 1}, false},
      {"box behind", {0, 0, 9}, {0, 0, 1}, false},
      {"passes a corner", {-5, 0, 0}, {1, 0, 2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(D3DXBoxBoundProbe(&lo, &hi, &c.pos, &c.dir) != FALSE, c.hit);
  }
}

TEST(D3DXBounds, SphereAndBoxOverStridedVertices) {
  // The fields after the position hold values that would upset the bounds if a wrong stride read
  // them as coordinates.
  struct Vertex {
    D3DXVECTOR3 pos;
    DWORD colour;
    float u, v;
  };
  const Vertex verts[] = {
      {{0, 0, 0}, 0xdeadbeef, 9, 9},
      {{2, 0, 0}, 0, -9, -9},
      {{0, 4, 0}, 0, 99, 99},
      {{2, 4, 6}, 0, -99, -99},
  };
  D3DXVECTOR3 lo, hi, centre;
  float radius = 0;
  EXPECT_EQ(D3DXComputeBoundingBox(&verts[0].pos, 4, sizeof(Vertex), &lo, &hi), S_OK);
  EXPECT_EQ(lo, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(hi, D3DXVECTOR3(2, 4, 6));
  EXPECT_EQ(D3DXComputeBoundingSphere(&verts[0].pos, 4, sizeof(Vertex), &centre, &radius), S_OK);
  // The centre is the average of the vertices, not the middle of the box: z is 6 / 4 = 1.5, where
  // the box would give 3. The farthest vertex (2, 4, 6) then sets the radius, from 1 + 4 + 20.25 =
  // 25.25.
  EXPECT_TRUE(VecNear(centre, {1, 2, 1.5f}, 1e-6f));
  EXPECT_NEAR(radius, std::sqrt(25.25f), 1e-5f);

  // An empty array and a null pointer are refused with an error code instead of producing empty
  // bounds.
  EXPECT_EQ(D3DXComputeBoundingBox(&verts[0].pos, 0, sizeof(Vertex), &lo, &hi), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXComputeBoundingSphere(nullptr, 4, sizeof(Vertex), &centre, &radius), D3DERR_INVALIDCALL);
}

}  // namespace
