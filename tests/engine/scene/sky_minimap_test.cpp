// Environment cube and minimap drawing on the recording device: what the cube pass draws per face
// and what it gives back, the minimap's view from above, the layer it draws, the arrow and the
// frame, and a frame without a minimap pass.
#include <cmath>

#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_fixture.h"

namespace enginetest {
namespace {

// Runs the engine's environment cube and minimap passes on a device that logs its calls, then
// compares the logged matrices, targets, states and vertices with expected values. SetUp starts
// the engine, fixes a known camera and fills the texture slots. A test then builds scene_, creates
// the cube or minimap surface, clears the log so that it holds just the pass, runs the pass and
// reads the log back. The minimap pass has an order: GetMinMap opens it, RenderMinMapMan draws
// into it, and FlipMinMap closes it and gives the old target back; RenderMinMap does all of it in
// one call.
class SkyMinMapTest : public SceneTest {
 protected:
  void SetUp() override {
    StartEngine();
    engine_->m_ViewRange = 100000.0f;
    engine_->m_CameraEye = D3DXVECTOR3(0, 50, -100);
    engine_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
    // Unit length and at right angles to the line of sight from (0, 50, -100) to the origin. Its z
    // part keeps it usable as an up vector when the minimap looks straight down.
    engine_->m_CameraUp = D3DXVECTOR3(0, 0.894427f, 0.447214f);
    texture_ = MakeTexture(4, 4, [](UINT, UINT) { return 0xFFFFFFFFu; });
    PutSlot(1, texture_);
    engine_->m_TextureRecords[1].kind = 1;
    engine_->m_TextureRecords[1].slot = 1;
    ui_ = MakeTexture(256, 256, [](UINT, UINT) { return 0xFF808080u; });
    // Slot 5 is the number the tests hand to FlipMinMap and RenderMinMap. The texture's 256-texel
    // size is the divisor in the frame's expected texture coordinates.
    PutSlot(5, ui_);
  }
  void TearDown() override {
    engine_->Close(&scene_);
    // SetUp filled this record by hand, so it is emptied by hand. The base class goes last because
    // the lines above still use engine_.
    engine_->m_TextureRecords[1] = QUORVEXMESH_TEXTURE{};
    SceneTest::TearDown();
  }

  // Child order matters to the tests: 0 is the ground and 1 the '%collision' wall, which is why
  // they set m_CollisionChild to 1. The sky children come after these, so both indices hold with
  // or without them.
  void BuildScene(bool skyLists) {
    SceneBuilder b(*engine_);
    b.Material({});
    MaterialPlan blended;
    blended.alphaType = ALPHA_BLEND;
    b.Material(blended);
    ChildPlan ground;
    ground.textures = {1};
    b.Child(ground);
    ChildPlan wall = ground;
    wall.name = "%collision";
    b.Child(wall);
    if (skyLists) {
      ChildPlan sky = ground;
      sky.name = "#sky";
      // One opaque and one blended material, so that this single child gives one entry to each of
      // the two sky lists.
      sky.materials = {0, 1};
      b.Child(sky);
      ChildPlan sun = ground;
      sun.name = "###sun";
      // No faces of its own: the child only marks a place, 900 up, for the sun that the pass draws
      // itself.
      sun.faceCount = 0;
      sun.materials = {};
      sun.matrix = Translation(0, 900, 0);
      b.Child(sun);
    }
    b.Build(&scene_);
  }

  // Matrices of one transform type in the order they were set since the log was last cleared, so
  // index 0 is the first one the pass under test set.
  std::vector<D3DMATRIX> Transforms(D3DTRANSFORMSTATETYPE type) {
    std::vector<D3DMATRIX> out;
    for (const qv::rec::Call& c : qv::rec::CallsNamed(device_, "SetTransform"))
      if (c.args[0] == static_cast<DWORD>(type)) out.push_back(c.matrix);
    return out;
  }
  std::vector<qv::rec::Call> Targets() { return qv::rec::CallsNamed(device_, "SetRenderTarget"); }
  IDirect3DSurface8* CurrentTarget() {
    IDirect3DSurface8* s = nullptr;
    device_->GetRenderTarget(&s);
    // GetRenderTarget adds a reference, which is dropped at once. The returned pointer is for
    // comparing only; the caller does not own it.
    if (s) s->Release();
    return s;
  }
  IDirect3DSurface8* CurrentDepth() {
    IDirect3DSurface8* s = nullptr;
    device_->GetDepthStencilSurface(&s);
    if (s) s->Release();
    return s;
  }
  static void ExpectMatrix(const D3DMATRIX& a, const D3DMATRIX& b, float eps = 1e-4f) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
  }

  QUORVEXOBJ_V20 scene_{};
  IDirect3DTexture8* texture_ = nullptr;
  IDirect3DTexture8* ui_ = nullptr;
};

TEST_F(SkyMinMapTest, CubePassWithoutSkyListsOrModelOnlySwitchesTargetsAndGivesEverythingBack) {
  BuildScene(false);
  ASSERT_TRUE(engine_->CreateSkyCube(16, 16));
  engine_->MarkFastScene(&scene_);
  D3DXMATRIX view, projection;
  // View and projection get different translations, so a pass that gave them back swapped would be
  // noticed.
  D3DXMatrixTranslation(&view, 1, 2, 3);
  D3DXMatrixTranslation(&projection, 4, 5, 6);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  IDirect3DSurface8* target = CurrentTarget();
  IDirect3DSurface8* depth = CurrentDepth();
  // Cleared after the setup calls; otherwise the translation set above would be the first view
  // matrix found below, in place of the first face's.
  qv::rec::ClearCalls(device_);
  engine_->RenderSkyCube(&scene_, nullptr, 1, D3DXVECTOR3(0, 0, 0));
  EXPECT_TRUE(qv::rec::CallsNamed(device_, "DrawIndexedPrimitive").empty());
  EXPECT_TRUE(Draws().empty());
  ASSERT_EQ(Targets().size(), 7u);  // six faces, then the old target
  for (int f = 0; f < 6; ++f) EXPECT_EQ(Targets()[f].object2, nullptr);  // no depth buffer
  EXPECT_EQ(CurrentTarget(), target);
  EXPECT_EQ(CurrentDepth(), depth);
  // These checks ask the device for its present state, not the log: what counts is how things
  // stand after the pass.
  D3DXMATRIX now;
  device_->GetTransform(D3DTS_VIEW, &now);
  ExpectMatrix(now, view, 0.0f);
  device_->GetTransform(D3DTS_PROJECTION, &now);
  ExpectMatrix(now, projection, 0.0f);
  EXPECT_EQ(State(device_, D3DRS_ZWRITEENABLE), TRUE);
  EXPECT_EQ(State(device_, D3DRS_FOGENABLE), TRUE);
  EXPECT_EQ(State(device_, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  // The faces are taken in the camera's frame, with a square 90-degree projection.
  D3DXMATRIX camera, expectedProjection;
  D3DXMatrixLookAtLH(&camera, &engine_->m_CameraEye, &engine_->m_CameraAt, &engine_->m_CameraUp);
  const std::vector<D3DMATRIX> views = Transforms(D3DTS_VIEW);
  // At least six, since giving the old view back can be logged as a further SetTransform. Only the
  // first six are compared with the faces.
  ASSERT_GE(views.size(), 6u);
  // With row vectors the left matrix applies first: a point goes into the camera's space and is
  // then turned towards face f.
  for (DWORD f = 0; f < 6; ++f) ExpectMatrix(views[f], camera * GetCubeMapViewMatrix(f));
  D3DXMatrixPerspectiveFovLH(&expectedProjection, 3.14159265f / 2.0f, 1.0f, engine_->m_NearPlane,
                             2.0f * engine_->m_FarPlane);
  ExpectMatrix(Transforms(D3DTS_PROJECTION).at(0), expectedProjection);
  engine_->CloseSkyCube();
}

TEST_F(SkyMinMapTest, CubePassDrawsTheSkyListsAndTheSunOnEveryFace) {
  BuildScene(true);
  ASSERT_TRUE(engine_->CreateSkyCube(16, 16));
  engine_->MarkFastScene(&scene_);
  ASSERT_EQ(engine_->m_RenderLists[FAST_SKY_OPAQUE].count, 1);
  ASSERT_EQ(engine_->m_RenderLists[FAST_SKY_ALPHA].count, 1);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  qv::rec::ClearCalls(device_);
  engine_->RenderSkyCube(&scene_, nullptr, 1, D3DXVECTOR3(0, 0, 0));
  // Two list entries, one opaque and one blended, on each of six faces: 2 * 6 = 12. The sun is
  // counted apart, through Draws().
  EXPECT_EQ(qv::rec::CallsNamed(device_, "DrawIndexedPrimitive").size(), 12u);
  const std::vector<qv::rec::Call> sun = Draws();
  ASSERT_EQ(sun.size(), 6u);
  const std::vector<D3DLVERTEX> disc = VerticesOf<D3DLVERTEX>(sun[0]);
  EXPECT_EQ(disc[2].x, 1100.0f);
  // The sun sits at the '###' child.
  bool found = false;
  // _42 is the y translation, so it picks out the child's Translation(0, 900, 0) among the world
  // matrices set for other draws.
  for (const D3DMATRIX& w : Transforms(D3DTS_WORLD)) found = found || w._42 == 900.0f;
  EXPECT_TRUE(found);
  // Nested fast-scene draws do not leak their states out of the pass.
  EXPECT_EQ(State(device_, D3DRS_ZWRITEENABLE), TRUE);
  EXPECT_EQ(State(device_, D3DRS_FOGENABLE), TRUE);
  engine_->CloseSkyCube();
}

TEST_F(SkyMinMapTest, CubePassFallsBackToTheSkyModelAndDoesNothingWithoutCube) {
  BuildScene(false);
  engine_->MarkFastScene(&scene_);
  QUORVEXOBJ_V20 sky{};
  SceneBuilder b(*engine_);
  b.Material({});
  ChildPlan dome;
  dome.textures = {1};
  b.Child(dome);
  b.Build(&sky);
  qv::rec::ClearCalls(device_);
  // The log must stay completely empty here, which also lets the count after the next call start
  // from zero without another clear.
  engine_->RenderSkyCube(&scene_, &sky, 1, D3DXVECTOR3(0, 0, 0));  // no cube made yet
  EXPECT_TRUE(Calls().empty());
  ASSERT_TRUE(engine_->CreateSkyCube(16, 16));
  engine_->RenderSkyCube(&scene_, &sky, 1, D3DXVECTOR3(0, 0, 0));
  // The dome is the model's one child, drawn once for each of the six faces.
  EXPECT_EQ(qv::rec::CallsNamed(device_, "DrawIndexedPrimitive").size(), 6u);
  bool scaled = false;
  // _11 is the x scale: the sky model is drawn 2000 times its size.
  for (const D3DMATRIX& w : Transforms(D3DTS_WORLD)) scaled = scaled || w._11 == 2000.0f;
  EXPECT_TRUE(scaled);
  EXPECT_EQ(engine_->RenderSky(nullptr, 1, 1, 1), 1);
  // A local model, so it is closed here; TearDown closes only scene_.
  engine_->Close(&sky);
  engine_->CloseSkyCube();
}

TEST_F(SkyMinMapTest, MinimapLooksDownFromAClampedHeightAndDrawsTheCollisionLayer) {
  BuildScene(false);
  ASSERT_TRUE(engine_->CreateMinMap(64, 64));
  IDirect3DSurface8* target = CurrentTarget();
  device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device_->SetRenderState(D3DRS_ZENABLE, TRUE);
  D3DXMATRIX view;
  D3DXMatrixTranslation(&view, 7, 7, 7);
  device_->SetTransform(D3DTS_VIEW, &view);
  // Pairs of requested height and expected eye height: 50 is raised to 100, 5000 is lowered to
  // 1000, and 300 lies between the limits and stays.
  for (const auto& [height, above] : std::vector<std::pair<float, float>>{{50, 100}, {5000, 1000}, {300, 300}}) {
    SCOPED_TRACE(height);
    qv::rec::ClearCalls(device_);
    engine_->m_CollisionChild = 1;
    engine_->GetMinMap(&scene_, D3DXVECTOR3(0, 0, 0), 0.0f, height);
    // The surface is held from GetMinMap until FlipMinMap, which sets it back to null; between the
    // two the pass counts as open.
    ASSERT_NE(engine_->m_MinMapSurface, nullptr);
    EXPECT_NE(CurrentTarget(), target);
    EXPECT_EQ(CurrentDepth(), nullptr);
    EXPECT_EQ(State(device_, D3DRS_ZENABLE), FALSE);
    D3DXMATRIX expected;
    const D3DXVECTOR3 eye(0, above, 0);
    D3DXMatrixLookAtLH(&expected, &eye, &engine_->m_CameraAt, &engine_->m_CameraUp);
    ExpectMatrix(Transforms(D3DTS_VIEW).at(0), expected);
    ASSERT_EQ(qv::rec::CallsNamed(device_, "Clear").size(), 1u);
    EXPECT_EQ(qv::rec::CallsNamed(device_, "DrawIndexedPrimitive").size(), 1u);  // the collision child alone
    engine_->FlipMinMap(5);
    EXPECT_EQ(CurrentTarget(), target);
    EXPECT_EQ(engine_->m_MinMapSurface, nullptr);
    EXPECT_EQ(State(device_, D3DRS_ZENABLE), TRUE);
    EXPECT_EQ(State(device_, D3DRS_ZWRITEENABLE), TRUE);
    D3DXMATRIX now;
    device_->GetTransform(D3DTS_VIEW, &now);
    ExpectMatrix(now, view, 0.0f);
  }
  // No collision layer: the whole scene.
  engine_->m_CollisionChild = -1;
  qv::rec::ClearCalls(device_);
  engine_->GetMinMap(&scene_, D3DXVECTOR3(0, 0, 0), 0.0f, 300.0f);
  // Ground and wall are both drawn, against the wall alone in the rounds above.
  EXPECT_EQ(qv::rec::CallsNamed(device_, "DrawIndexedPrimitive").size(), 2u);
  engine_->FlipMinMap(5);
}

TEST_F(SkyMinMapTest, UprightCameraStillGivesTheMinimapAView) {
  BuildScene(false);
  ASSERT_TRUE(engine_->CreateMinMap(64, 64));
  // Now the up vector is parallel to the downward line of sight. Their cross product is zero, so a
  // plain look-at built from the two would have no valid axes.
  engine_->m_CameraUp = D3DXVECTOR3(0, 1, 0);
  qv::rec::ClearCalls(device_);
  engine_->GetMinMap(&scene_, D3DXVECTOR3(0, 0, 0), 0.0f, 200.0f);
  const D3DMATRIX v = Transforms(D3DTS_VIEW).at(0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(v.m[r][c]));
  // The target lies straight ahead, 200 away; the camera's heading (+z) is up on the map.
  D3DXVECTOR3 at = engine_->m_CameraAt, ahead(0, 0, 10), out;
  D3DXVec3TransformCoord(&out, &at, reinterpret_cast<const D3DXMATRIX*>(&v));
  EXPECT_NEAR(out.x, 0.0f, 1e-3);
  EXPECT_NEAR(out.y, 0.0f, 1e-3);
  EXPECT_NEAR(out.z, 200.0f, 1e-3);
  D3DXVec3TransformCoord(&out, &ahead, reinterpret_cast<const D3DXMATRIX*>(&v));
  EXPECT_GT(out.y, 0.0f);
  engine_->FlipMinMap(5);
}

TEST_F(SkyMinMapTest, ArrowAndFrame) {
  BuildScene(false);
  // Width and height differ so that the frame's two extents cannot be mistaken for each other.
  ASSERT_TRUE(engine_->CreateMinMap(64, 32));
  engine_->GetMinMap(&scene_, D3DXVECTOR3(0, 0, 0), 0.0f, 300.0f);
  qv::rec::ClearCalls(device_);
  engine_->RenderMinMapMan(D3DXVECTOR3(10, 0, 20), 3.14159265f);
  std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  const std::vector<D3DLVERTEX> shadow = VerticesOf<D3DLVERTEX>(draws[0]);
  const std::vector<D3DLVERTEX> arrow = VerticesOf<D3DLVERTEX>(draws[1]);
  EXPECT_EQ(shadow[0].color, 0x99333333u);
  EXPECT_EQ(arrow[0].color, 0xCCFF0000u);
  // Heading pi: unturned, the tip 32 ahead along +z.
  EXPECT_NEAR(arrow[0].x, 10.0f, 1e-3);
  // The man stands at y = 0 and the arrow is lifted 5 above him.
  EXPECT_NEAR(arrow[0].y, 5.0f, 1e-3);
  EXPECT_NEAR(arrow[0].z, 52.0f, 1e-3);
  // The shadow's tip lies 5 short of the arrow's in z: 47 against 52.
  EXPECT_NEAR(shadow[0].z, 47.0f, 1e-3);
  qv::rec::ClearCalls(device_);
  engine_->FlipMinMap(5);
  draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const std::vector<SCREEN_TEX_VERTEX> frame = VerticesOf<SCREEN_TEX_VERTEX>(draws[0]);
  EXPECT_EQ(frame[5].x, 64.0f);  // over the whole minimap
  EXPECT_EQ(frame[5].y, 32.0f);
  EXPECT_EQ(frame[0].u, 153.0f / 256.0f);
  EXPECT_EQ(frame[5].v, 205.0f / 256.0f);
  EXPECT_EQ(frame[0].rhw, 0.5f);
  EXPECT_EQ(frame[0].color, 0xFFFFFFFFu);
  // A second flip, with no minimap pass this frame, draws nothing and touches no target.
  qv::rec::ClearCalls(device_);
  engine_->FlipMinMap(5);
  EXPECT_TRUE(Calls().empty());
}

// The arrow turns with the hero: for each heading, its corners are the unturned arrow (heading pi)
// carried by the turn the character renderer gives a model at that heading. Headings pi/2 and
// 3 pi/2 tell the character's rotation from its transpose; a hero heading pi/2 (facing -x) has
// its arrow's tip on -x.
TEST_F(SkyMinMapTest, ArrowTurnsAsTheCharacterDoes) {
  BuildScene(false);
  ASSERT_TRUE(engine_->CreateMinMap(64, 64));
  const float pi = 3.14159265f;
  // Takes the first world matrix RenderMan sets and zeroes its translation, leaving the part that
  // turns the model about its own origin.
  auto characterTurn = [&](float heading) {
    qv::rec::ClearCalls(device_);
    engine_->RenderMan(&scene_, D3DXVECTOR3(0, 0, 0), heading, 0, 0);
    const std::vector<D3DMATRIX> worlds = Transforms(D3DTS_WORLD);
    EXPECT_FALSE(worlds.empty());
    D3DXMATRIX m = worlds.empty() ? D3DXMATRIX() : D3DXMATRIX(worlds[0]);
    m._41 = m._42 = m._43 = 0.0f;
    return m;
  };
  // Runs one whole minimap pass per heading and returns the arrow's corners. The result is empty
  // unless exactly two draws were made, shadow then arrow, so callers check for three corners
  // before indexing.
  auto arrow = [&](float heading) {
    engine_->GetMinMap(&scene_, D3DXVECTOR3(0, 0, 0), 0.0f, 300.0f);
    qv::rec::ClearCalls(device_);
    engine_->RenderMinMapMan(D3DXVECTOR3(10, 0, 20), heading);
    const std::vector<qv::rec::Call> draws = Draws();
    std::vector<D3DLVERTEX> out;
    if (draws.size() == 2u) out = VerticesOf<D3DLVERTEX>(draws[1]);
    engine_->FlipMinMap(5);
    return out;
  };
  const std::vector<D3DLVERTEX> unturned = arrow(pi);
  ASSERT_EQ(unturned.size(), 3u);
  D3DXMATRIX atPi = characterTurn(pi), undoPi;
  // The character's matrix at heading pi stands for the unturned arrow. Its inverse takes out
  // whatever that matrix already holds, so only the change of heading is left.
  ASSERT_NE(D3DXMatrixInverse(&undoPi, nullptr, &atPi), nullptr);
  struct Case {
    float heading;
    D3DXVECTOR3 tip;  // where the arrow's tip must land
  } cases[] = {
      {pi, D3DXVECTOR3(10, 5, 52)},
      {pi / 2, D3DXVECTOR3(-22, 5, 20)},
      {3 * pi / 2, D3DXVECTOR3(42, 5, 20)},
      {0.0f, D3DXVECTOR3(10, 5, -12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    const std::vector<D3DLVERTEX> turned = arrow(c.heading);
    ASSERT_EQ(turned.size(), 3u);
    // Undo first, then turn. For heading pi the product is the identity and the corners must stay
    // where they were.
    const D3DXMATRIX turn = undoPi * characterTurn(c.heading);
    for (int k = 0; k < 3; ++k) {
      // The turn is about the man's place (10, 20) in x and z, so that is subtracted first and
      // added back after. For heading pi/2 the tip's offset (0, 5, 32) becomes (-32, 5, 0), which
      // lands at (-22, 5, 20).
      D3DXVECTOR3 p(unturned[k].x - 10, unturned[k].y, unturned[k].z - 20), q;
      D3DXVec3TransformCoord(&q, &p, &turn);
      EXPECT_NEAR(turned[k].x, q.x + 10, 0.05f) << k;
      EXPECT_NEAR(turned[k].y, q.y, 0.05f) << k;
      EXPECT_NEAR(turned[k].z, q.z + 20, 0.05f) << k;
    }
    // Fixed positions, independent of RenderMan: if arrow and character both turned the wrong way,
    // the comparison above would still agree.
    EXPECT_NEAR(turned[0].x, c.tip.x, 0.05f);
    EXPECT_NEAR(turned[0].z, c.tip.z, 0.05f);
  }
}

TEST_F(SkyMinMapTest, OneCallMinimapRestoresFogAndMovesTheShadow) {
  BuildScene(false);
  ASSERT_TRUE(engine_->CreateMinMap(64, 64));
  IDirect3DSurface8* target = CurrentTarget();
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  StateReplay replay(device_, {D3DRS_FOGENABLE}, {});
  qv::rec::ClearCalls(device_);
  engine_->m_CollisionChild = -1;
  engine_->RenderMinMap(&scene_, 5, D3DXVECTOR3(0, 0, 0), 3.14159265f, 300.0f);
  const std::vector<qv::rec::Call> draws = Draws();
  // The one-call form draws the frame first, under the arrow; with separate calls the frame comes
  // last, from FlipMinMap.
  ASSERT_EQ(draws.size(), 3u);  // frame, shadow, arrow
  const std::vector<D3DLVERTEX> shadow = VerticesOf<D3DLVERTEX>(draws[1]);
  // The man is at z = 0, so the arrow's tip is at 32 and the shadow's 5 beyond it, at 37. In the
  // separate calls the shadow is moved 5 the other way.
  EXPECT_NEAR(shadow[0].z, 37.0f, 1e-3);
  EXPECT_NEAR(shadow[1].z, -5.0f, 1e-3);
  // Fog must be off at each draw, though it is on before and after; the final state alone would
  // not show that.
  for (const StateReplay::Snapshot& s : replay.AtDraws(Calls())) EXPECT_EQ(s.Render(D3DRS_FOGENABLE), FALSE);
  EXPECT_EQ(State(device_, D3DRS_FOGENABLE), TRUE);
  EXPECT_EQ(CurrentTarget(), target);
  EXPECT_EQ(engine_->m_MinMapSurface, nullptr);
  // A zero-filled scene and a null one both end the call before anything reaches the device, so no
  // pass is left open to flip.
  QUORVEXOBJ_V20 empty{};
  qv::rec::ClearCalls(device_);
  engine_->RenderMinMap(&empty, 5, D3DXVECTOR3(0, 0, 0), 0.0f, 300.0f);
  engine_->GetMinMap(nullptr, D3DXVECTOR3(0, 0, 0), 0.0f, 300.0f);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace enginetest
