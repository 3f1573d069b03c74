// Shared shapes and debug overlays on the recording device: the generators' counts and winding,
// the meshes' life, the box's sheared world, the triangle-built solids, and the overlays' lines,
// pick ray, box edges, caller triangles and light marker.
#include <cmath>

#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_fixture.h"

namespace enginetest {
namespace {

// Every triangle's (v1 - v0) x (v2 - v0) points away from the shape's centre and along its
// vertices' normals: clockwise seen from outside.
void ExpectOutwardClockwise(const std::vector<D3DXVECTOR3>& p, const std::vector<D3DXVECTOR3>& n,
                            const std::vector<WORD>& idx) {
  // The loop below reads three indices at a time, so an incomplete last triangle would run past
  // the end of the list.
  ASSERT_EQ(idx.size() % 3, 0u);
  // Bad triangles are counted and reported once, rather than with one failure for each of several
  // hundred.
  int wrong = 0;
  for (size_t t = 0; t < idx.size(); t += 3) {
    const D3DXVECTOR3 a = p[idx[t]], b = p[idx[t + 1]], c = p[idx[t + 2]];
    D3DXVECTOR3 e1 = b - a, e2 = c - a, face;
    D3DXVec3Cross(&face, &e1, &e2);
    // The shapes are centred on the origin, so the centroid taken as a vector is itself the
    // outward direction.
    const D3DXVECTOR3 centroid = (a + b + c) / 3.0f;
    // On a sphere the three normals differ, so their sum serves as the direction of the whole
    // triangle.
    const D3DXVECTOR3 normal = n[idx[t]] + n[idx[t + 1]] + n[idx[t + 2]];
    // Zero counts as wrong too, which also catches a collapsed triangle, whose cross product has
    // no length.
    if (D3DXVec3Dot(&face, &centroid) <= 0.0f || D3DXVec3Dot(&face, &normal) <= 0.0f) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// A corner is shared by three faces with different normals, so it needs three vertices: 6 faces *
// 4 = 24, and 6 * 2 triangles * 3 = 36 indices. The unequal sizes 2, 4, 6 give half sizes 1, 2, 3
// and expose swapped axes.
TEST(ShapeGenerators, BoxHasFourVerticesAFaceAndOutwardClockwiseTriangles) {
  std::vector<D3DXVECTOR3> p, n;
  std::vector<WORD> idx;
  QUORVEX::MakeBoxShape(2.0f, 4.0f, 6.0f, p, n, idx);
  EXPECT_EQ(p.size(), 24u);
  EXPECT_EQ(idx.size(), 36u);
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(std::fabs(p[i].x), 1.0f);
    EXPECT_EQ(std::fabs(p[i].y), 2.0f);
    EXPECT_EQ(std::fabs(p[i].z), 3.0f);
    EXPECT_NEAR(D3DXVec3Length(&n[i]), 1.0f, 1e-6);
    EXPECT_GT(D3DXVec3Dot(&n[i], &p[i]), 0.0f);  // outward
  }
  ExpectOutwardClockwise(p, n, idx);
}

// There are stacks - 1 rings between the poles. Each pole cap takes one triangle per slice and
// each band between rings two, which adds up to 2 * slices * (stacks - 1). For 5 x 3 that is 12
// vertices and 20 triangles; 3 x 2 has a single ring and no band at all.
TEST(ShapeGenerators, SphereRingsBetweenTwoPolesWithOutwardClockwiseTriangles) {
  for (const auto& [slices, stacks] : std::vector<std::pair<int, int>>{{24, 12}, {3, 2}, {5, 3}}) {
    SCOPED_TRACE(::testing::Message() << slices << " x " << stacks);
    std::vector<D3DXVECTOR3> p, n;
    std::vector<WORD> idx;
    QUORVEX::MakeSphereShape(2.0f, slices, stacks, p, n, idx);
    EXPECT_EQ(p.size(), static_cast<size_t>(2 + slices * (stacks - 1)));
    EXPECT_EQ(idx.size(), static_cast<size_t>(3 * 2 * slices * (stacks - 1)));
    for (const D3DXVECTOR3& v : p) EXPECT_NEAR(D3DXVec3Length(&v), 2.0f, 1e-5);
    ExpectOutwardClockwise(p, n, idx);
  }
}

class ShapesTest : public SceneTest {
 protected:
  void SetUp() override {
    StartEngine();
    engine_->m_CameraEye = D3DXVECTOR3(0, 0, -10);
  }
  // The shapes go first, because the base TearDown closes the engine and then expects no live
  // resources. Some tests create no shape or have already closed one, so both Close calls must
  // accept an empty mesh.
  void TearDown() override {
    engine_->CloseSphere();
    engine_->CloseBox();
    SceneTest::TearDown();
  }
  std::vector<qv::rec::Call> IndexedDraws() { return qv::rec::CallsNamed(device_, "DrawIndexedPrimitive"); }
  // Later transforms overwrite earlier ones, so this is the world matrix set last in the log, and
  // all zeros if none was set. View and projection matrices are skipped.
  D3DMATRIX LastWorld() {
    D3DMATRIX m{};
    for (const qv::rec::Call& c : qv::rec::CallsNamed(device_, "SetTransform"))
      if (c.args[0] == D3DTS_WORLD) m = c.matrix;
    return m;
  }
};

TEST_F(ShapesTest, GeneratorsRefuseBadSizesAndASecondCreateReplacesTheMesh) {
  EXPECT_FALSE(engine_->CreateSphere(1.0f, 1, 12));
  EXPECT_FALSE(engine_->CreateSphere(1.0f, 12, 1));
  EXPECT_FALSE(engine_->CreateSphere(-1.0f, 12, 12));
  EXPECT_FALSE(engine_->CreateBox(1.0f, -1.0f, 1.0f));
  EXPECT_EQ(engine_->m_SphereMesh.vb, nullptr);
  // Nothing to draw yet.
  engine_->RenderSphere(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 1, 1, 1, 1);
  engine_->RenderBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 0, 1, 1, 1, 1);
  EXPECT_TRUE(IndexedDraws().empty());

  // Taken after the refused calls, so the difference below counts only the buffers of the meshes
  // that were really made.
  const size_t before = qv::rec::LiveResources(device_).size();
  ASSERT_TRUE(engine_->CreateSphere(1.0f, 24, 12));
  ASSERT_TRUE(engine_->CreateSphere(1.0f, 24, 12));  // the first mesh is given back
  ASSERT_TRUE(engine_->CreateBox(1.0f, 1.0f, 1.0f));
  // The sphere and the box hold a vertex and an index buffer each, so 4 in total; a first sphere
  // that was not released would make it 6.
  EXPECT_EQ(qv::rec::LiveResources(device_).size(), before + 4);
  EXPECT_EQ(engine_->m_BoxMesh.vertexCount, 24u);
  EXPECT_EQ(engine_->m_BoxMesh.faceCount, 12u);
  engine_->RenderSphere(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 10, 2), 1, 0, 0, 1);
  ASSERT_EQ(IndexedDraws().size(), 1u);
  // The 24 x 12 sphere has 2 + 24 * 11 = 266 vertices and 2 * 24 * 11 = 528 triangles.
  EXPECT_EQ(IndexedDraws()[0].args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 0, 2 + 24 * 11, 0, 2 * 24 * 11}));
  EXPECT_EQ(IndexedDraws()[0].fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
  const D3DMATRIX w = LastWorld();
  EXPECT_EQ(w._11, 2.0f);
  EXPECT_EQ(w._22, 10.0f);
  engine_->CloseSphere();
  engine_->RenderSphere(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 1, 1, 1, 1);
  // The log was not cleared, so the count of 1 is still the draw made before CloseSphere.
  EXPECT_EQ(IndexedDraws().size(), 1u);
  EXPECT_EQ(engine_->m_SphereMesh.vb, nullptr);
}

TEST_F(ShapesTest, BoxWorldIsTheTurnFollowedByTheScale) {
  ASSERT_TRUE(engine_->CreateBox(1.0f, 1.0f, 1.0f));
  StateReplay replay(device_, {D3DRS_LIGHTING, D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_DESTBLEND}, {});
  engine_->RenderBox(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(10, 2, 2), 0.7853982f, 0.5f, 0.5f, 0.5f, 1.0f);
  D3DXMATRIX ry, s;
  D3DXMatrixRotationY(&ry, 0.7853982f);
  D3DXMatrixScaling(&s, 10, 2, 2);
  // With row vectors the left factor acts first: the box is turned, then stretched along the world
  // axes. The opposite order would keep its edges at right angles.
  const D3DXMATRIX expected = ry * s;
  const D3DMATRIX w = LastWorld();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(w.m[r][c], expected.m[r][c], 1e-5) << r << c;
  // The position is written in after the scale; had it been scaled as well, x would be 10.
  EXPECT_EQ(w._41, 1.0f);
  EXPECT_EQ(w._43, 3.0f);
  // Sheared: the turned x and z axes are no longer at right angles.
  EXPECT_GT(std::fabs(w._11 * w._31 + w._12 * w._32 + w._13 * w._33), 1.0f);
  const StateReplay::Snapshot at = replay.AtDraws(Calls())[0];
  EXPECT_EQ(at.Render(D3DRS_LIGHTING), TRUE);
  EXPECT_EQ(at.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(at.Render(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
  D3DMATERIAL8 m{};
  // The material is read from the device after the draw, so this relies on RenderBox leaving it
  // set.
  device_->GetMaterial(&m);
  EXPECT_EQ(m.Diffuse.r, 0.5f);
  EXPECT_EQ(m.Ambient.a, 1.0f);
}

TEST_F(ShapesTest, TrianglesAndThePyramidCarryTheirColours) {
  engine_->RenderPyramid(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(9, 9, 9), 9.0f, 1.0f, 0.0f, 0.0f, 1.0f);
  const std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const std::vector<D3DLVERTEX> v = VerticesOf<D3DLVERTEX>(draws[i]);
    ASSERT_EQ(v.size(), 3u);
    // The first four triangles carry red at half strength, 0x7F, and the last two at full
    // strength; alpha stays 0xFF in all six.
    EXPECT_EQ(v[0].color, i < 4 ? 0xFF7F0000u : 0xFFFF0000u) << i;
  }
  const std::vector<D3DLVERTEX> side = VerticesOf<D3DLVERTEX>(draws[0]);
  EXPECT_EQ(side[0].y, 0.0f);  // the point at the position
  EXPECT_EQ(side[1].x, 1.0f);  // A = (x + 1, y + 1, z)
  EXPECT_EQ(side[1].y, 1.0f);
}

TEST_F(ShapesTest, ReflectiveShapesNeedCubeTexturesAndPutTheStageBack) {
  ASSERT_TRUE(engine_->CreateSphere(1.0f, 8, 4));
  ASSERT_TRUE(engine_->CreateBox(1.0f, 1.0f, 1.0f));
  ASSERT_TRUE(engine_->CreateSkyCube(8, 8));
  StateReplay replay(device_, {}, {{0, D3DTSS_TEXCOORDINDEX}, {0, D3DTSS_TEXTURETRANSFORMFLAGS}});
  engine_->RenderEmvSphere(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 1, 1, 1, 1);
  engine_->RenderEmvBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 0, 1, 1, 1, 1);
  engine_->RenderCrystal(D3DXVECTOR3(5, 0, 0), 0.0f, 2.0f, 1, 1, 1, 1);
  // The default prefix "Draw" matches indexed and plain draws alike, so the sphere, the box and
  // the fans appear in one list in call order.
  const std::vector<StateReplay::Snapshot> at = replay.AtDraws(Calls());
  ASSERT_EQ(at.size(), 4u);  // sphere, box, two fans
  for (const StateReplay::Snapshot& s : at) {
    EXPECT_EQ(s.Stage(0, D3DTSS_TEXCOORDINDEX), static_cast<DWORD>(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
    EXPECT_EQ(s.Stage(0, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_COUNT3));
    EXPECT_EQ(s.Texture(0), engine_->m_SkyCube);
  }
  EXPECT_EQ(StageState(device_, 0, D3DTSS_TEXCOORDINDEX), 0u);
  EXPECT_EQ(StageState(device_, 0, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_DISABLE));
  // Draws() holds only the plain DrawPrimitive calls, so index 1 is the second fan, not the box.
  const std::vector<D3DLVERTEX> fan = VerticesOf<D3DLVERTEX>(Draws().at(1));
  EXPECT_EQ(fan[0].y, -2.0f);  // the lower apex, in world coordinates
  EXPECT_EQ(fan[0].color, 0xFDFDFDFDu);

  // Without cube textures none of them draws.
  engine_->m_HasCubeMap = 0;
  qv::rec::ClearCalls(device_);
  engine_->RenderEmvSphere(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 1, 1, 1, 1);
  engine_->RenderEmvBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 0, 1, 1, 1, 1);
  engine_->RenderCrystal(D3DXVECTOR3(5, 0, 0), 0.0f, 2.0f, 1, 1, 1, 1);
  // The whole log must be empty, not just the draws: the check comes before any state, texture or
  // transform is set. The sky cube still exists at this point, and TearDown still expects it to be
  // released although the flag is now 0.
  EXPECT_TRUE(Calls().empty());
}

class OverlaysTest : public ShapesTest {};

// The vertices come in pairs, one line for each of x, y and z. The yellow cross reaches 2 units
// either way from the look-at point; the red one is centred 16 above it and reaches 4, hence y
// from 12 to 20.
TEST_F(OverlaysTest, LookAtCrossesAreYellowAndRedAboveIt) {
  engine_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
  engine_->ShowLine();
  const std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args, (std::vector<DWORD>{D3DPT_LINELIST, 0, 3}));
  const std::vector<D3DLVERTEX> a = VerticesOf<D3DLVERTEX>(draws[0]);
  const std::vector<D3DLVERTEX> b = VerticesOf<D3DLVERTEX>(draws[1]);
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0].x, -2.0f);
  EXPECT_EQ(a[1].x, 2.0f);
  EXPECT_EQ(a[5].z, 2.0f);
  EXPECT_EQ(a[0].color, 0xB2FFFF00u);
  EXPECT_EQ(b[2].y, 12.0f);
  EXPECT_EQ(b[3].y, 20.0f);
  EXPECT_EQ(b[0].x, -4.0f);
  EXPECT_EQ(b[0].y, 16.0f);
  EXPECT_EQ(b[0].color, 0xB2FF0000u);
}

TEST_F(OverlaysTest, PickRayAtTheCentreRunsAlongTheViewFromDepthOneTo999) {
  D3DXMATRIX view, projection;
  const D3DXVECTOR3 eye(1, 2, 3), at(1, 2, 13), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  // (320, 240) is the middle of the 640 x 480 screen, so the ray stays at x = 1, y = 2 and only z
  // grows: 3 + 1 = 4 at the near end and 3 + 999 = 1002 at the far end.
  engine_->ShowPick(320, 240);
  EXPECT_NEAR(engine_->m_PickNear.x, 1.0f, 1e-4);
  EXPECT_NEAR(engine_->m_PickNear.y, 2.0f, 1e-4);
  EXPECT_NEAR(engine_->m_PickNear.z, 4.0f, 1e-4);
  EXPECT_NEAR(engine_->m_PickFar.z, 1002.0f, 1e-2);
  EXPECT_NEAR(engine_->m_PickFar.x, 1.0f, 1e-3);
  const std::vector<D3DLVERTEX> v = VerticesOf<D3DLVERTEX>(Draws().at(0));
  EXPECT_EQ(v[0].color, 0xE5FFFF00u);
  EXPECT_EQ(v[1].color, 0xE5FF0000u);
  // The left edge: px = -1 / P11.
  engine_->ShowPick(0, 240);
  const D3DXVECTOR3 d = engine_->m_PickNear - eye;
  // At depth 1 the sideways offset is the projection's own: _11 is about 1.373 here, giving
  // roughly -0.728.
  EXPECT_NEAR(d.x, -1.0f / projection._11, 1e-4);
}

TEST_F(OverlaysTest, CallerTrianglesBelowOneThousandOnly) {
  // There is room for 1000 triangles, so the refused call with 1000 still names valid memory.
  std::vector<D3DLVERTEX> tris(3 * 1000, D3DLVERTEX{0, 0, 0, 0xFFFFFFFF, 0, 0});
  // Marks the last vertex of triangle 999, which shows that the whole array reaches the draw.
  tris[3 * 998 + 2].x = 7.0f;
  engine_->ShowFace(tris.data(), 999);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 0, 999}));
  EXPECT_EQ(VerticesOf<D3DLVERTEX>(Draws()[0])[3 * 998 + 2].x, 7.0f);
  for (int n : {1000, 0, -1}) engine_->ShowFace(tris.data(), n);
  engine_->ShowFace(nullptr, 5);
  EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(OverlaysTest, BoxEdgesAtTheClampedKeyMatrixAndNothingForABadChild) {
  QUORVEXOBJ_V20 model{};
  SceneBuilder b(*engine_, 30);
  b.Material({});
  ChildPlan c;
  c.boxMin = D3DXVECTOR3(-1, 0, -2);
  c.boxMax = D3DXVECTOR3(1, 3, 2);
  b.Child(c);
  b.Build(&model);
  CHILD_V20& child = model.children[0];
  // The builder makes one matrix per child whatever the key count, so the test supplies 30. It
  // must use delete[] and new[], because Close frees the array later.
  delete[] child.matrices;
  child.matrices = new D3DXMATRIX[30];
  // Key k moves the box by k along x, so the world matrix tells which key was picked.
  for (int k = 0; k < 30; ++k) D3DXMatrixTranslation(&child.matrices[k], static_cast<float>(k), 0, 0);
  child.matrixMode = 1;
  engine_->m_FrameKey = 95;
  engine_->ShowBox(&model, 0, 1, 0, 0, 1);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].args, (std::vector<DWORD>{D3DPT_LINELIST, 0, 12}));
  const std::vector<D3DLVERTEX> v = VerticesOf<D3DLVERTEX>(Draws()[0]);
  ASSERT_EQ(v.size(), 24u);
  for (const D3DLVERTEX& p : v) {
    // The vertices stay in the child's own space; the key's movement appears only in the world
    // matrix checked below.
    EXPECT_TRUE(p.x == -1.0f || p.x == 1.0f);
    EXPECT_TRUE(p.y == 0.0f || p.y == 3.0f);
    EXPECT_EQ(p.color, 0xFFFF0000u);
  }
  EXPECT_EQ(LastWorld()._41, 5.0f);  // key 95 mod 30
  // The model has one child, so 1 is the first index past the end.
  engine_->ShowBox(&model, 1, 1, 0, 0, 1);
  engine_->ShowBox(&model, -1, 1, 0, 0, 1);
  engine_->ShowBox(nullptr, 0, 1, 0, 0, 1);
  EXPECT_EQ(Draws().size(), 1u);
  // Frees the model's arrays, the replaced matrices included; its mesh records go with ReleaseMesh
  // in TearDown.
  engine_->Close(&model);
}

TEST_F(OverlaysTest, LightMarkerDrawsTwoCoincidentCrossesAtTheNegatedTranslation) {
  D3DXMATRIX m1, m2;
  D3DXMatrixTranslation(&m1, 3, 4, 5);
  // The second matrix is the identity, so the world translation can come only from the first: (3,
  // 4, 5) becomes (-3, -4, -5).
  D3DXMatrixIdentity(&m2);
  engine_->ShowLight(D3DXVECTOR3(1, 1, 1), m1, m2);
  const std::vector<D3DLVERTEX> v = VerticesOf<D3DLVERTEX>(Draws().at(0));
  ASSERT_EQ(v.size(), 12u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, v[i + 6].x);
    EXPECT_EQ(v[i].y, v[i + 6].y);
    EXPECT_EQ(v[i].z, v[i + 6].z);
    EXPECT_EQ(v[i].color, 0x00FF0000u);
    EXPECT_EQ(v[i + 6].color, 0x00FFFF00u);
  }
  const D3DMATRIX w = LastWorld();
  EXPECT_EQ(w._41, -3.0f);
  EXPECT_EQ(w._42, -4.0f);
  EXPECT_EQ(w._43, -5.0f);
}

}  // namespace
}  // namespace enginetest
