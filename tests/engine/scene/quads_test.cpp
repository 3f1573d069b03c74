// Camera-facing quads and ground markers on the recording device: the camera-facing frame, the
// quads' sizes and corners, their states, and the markers' animation values.
#include <cmath>

#include "engine/scene/scene_fixture.h"

namespace enginetest {
namespace {

// Fixture for quads and markers drawn on the recording device. SetUp fixes the camera, the
// textures and the render states, then empties the call log. A test makes its draw and checks
// three things from the log: the vertices, the last world matrix, and the states replayed up to
// that draw. ExpectRestored then compares the device with the values SetUp left.
class QuadsTest : public SceneTest {
 protected:
  void SetUp() override {
    StartEngine();
    // Camera on -z looking along +z: the facing frame's x axis is the world's -x (the camera's left).
    engine_->m_CameraEye = D3DXVECTOR3(0, 0, -10);
    engine_->m_CameraAt = D3DXVECTOR3(0, 0, 0);
    engine_->m_CameraUp = D3DXVECTOR3(0, 1, 0);
    // The size is uneven, 8 by 4 texels, so that a mix-up of width and height shows in the texture
    // coordinates.
    texture_ = MakeTexture(8, 4, [](UINT, UINT) { return 0xFFFFFFFFu; });
    PutSlot(9, texture_);
    // Slot 0 is filled as well, so a slot number outside the table that fell back to slot 0 would
    // draw and be noticed.
    PutSlot(0, texture_);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The log is emptied after the states are set, so that draw 0 is the first draw of the test.
    // The replay is built after them too, because it has to start from these states.
    qv::rec::ClearCalls(device_);
    replay_ = std::make_unique<StateReplay>(
        device_,
        std::vector<D3DRENDERSTATETYPE>{D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                        D3DRS_DESTBLEND, D3DRS_FOGENABLE, D3DRS_LIGHTING, D3DRS_CULLMODE},
        std::vector<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>>{{0, D3DTSS_ADDRESSU}});
  }

  // The expected values repeat those of SetUp and must change with them. Wrap addressing is not
  // set there; it is the Direct3D default. The blend factors are not compared, so a draw may leave
  // them changed.
  void ExpectRestored() {
    EXPECT_EQ(State(device_, D3DRS_ZENABLE), TRUE);
    EXPECT_EQ(State(device_, D3DRS_ZWRITEENABLE), TRUE);
    EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), FALSE);
    EXPECT_EQ(State(device_, D3DRS_FOGENABLE), TRUE);
    EXPECT_EQ(State(device_, D3DRS_LIGHTING), TRUE);
    EXPECT_EQ(State(device_, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(StageState(device_, 0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
  }

  // Later matches overwrite earlier ones, so the last world transform wins. With none in the log
  // the matrix stays all zero.
  D3DMATRIX LastWorld() {
    D3DMATRIX m{};
    for (const qv::rec::Call& c : qv::rec::CallsNamed(device_, "SetTransform"))
      if (c.args[0] == D3DTS_WORLD) m = c.matrix;
    return m;
  }
  // The index counts draws since the log was last emptied; at() throws if there are fewer, instead
  // of reading past the end.
  std::vector<D3DLVERTEX> DrawVertices(size_t n) { return VerticesOf<D3DLVERTEX>(Draws().at(n)); }

  IDirect3DTexture8* texture_ = nullptr;
  std::unique_ptr<StateReplay> replay_;
};

TEST_F(QuadsTest, GlowingFaceIsASquareFacingTheCameraOverEverything) {
  // Size 12 is the full edge, so the corners lie at 6 either side of the centre. The position goes
  // into the world matrix, not the vertices.
  engine_->RenderFace(9, D3DXVECTOR3(1, 2, 3), 12.0f, 777.0f, 0x28282828);
  ASSERT_EQ(Draws().size(), 1u);
  const std::vector<D3DLVERTEX> v = DrawVertices(0);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].x, -6.0f);
  EXPECT_EQ(v[0].y, -6.0f);
  EXPECT_EQ(v[2].x, 6.0f);
  EXPECT_EQ(v[2].y, 6.0f);
  EXPECT_EQ(v[2].u, 1.0f);
  EXPECT_EQ(v[2].v, 1.0f);
  EXPECT_EQ(v[0].color, 0x28282828u);
  const D3DMATRIX w = LastWorld();
  // With the eye at z -10 looking at the origin, the frame's z is (0, 0, -1), and up cross z gives
  // x = (-1, 0, 0).
  EXPECT_NEAR(w._11, -1.0f, 1e-6);  // x: the camera's left
  EXPECT_NEAR(w._22, 1.0f, 1e-6);
  EXPECT_NEAR(w._33, -1.0f, 1e-6);  // z: towards the camera
  EXPECT_EQ(w._41, 1.0f);
  EXPECT_EQ(w._42, 2.0f);
  EXPECT_EQ(w._43, 3.0f);
  const StateReplay::Snapshot at = replay_->AtDraws(Calls())[0];
  EXPECT_EQ(at.Render(D3DRS_ZENABLE), FALSE);
  // The write state stays on, but Direct3D writes no depth while the depth test is off.
  EXPECT_EQ(at.Render(D3DRS_ZWRITEENABLE), TRUE);
  EXPECT_EQ(at.Render(D3DRS_ALPHABLENDENABLE), TRUE);
  EXPECT_EQ(at.Render(D3DRS_SRCBLEND), D3DBLEND_ONE);
  EXPECT_EQ(at.Render(D3DRS_DESTBLEND), D3DBLEND_ONE);
  EXPECT_EQ(at.Render(D3DRS_FOGENABLE), FALSE);
  EXPECT_EQ(at.Stage(0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(at.Texture(0), texture_);
  ExpectRestored();
}

TEST_F(QuadsTest, SunDiscKeepsTheDepthTestAndUsesTwoHalfSizes) {
  // USEW differs from TRUE, so the test can tell a depth mode left alone from one forced to TRUE.
  // The replay is then rebuilt to start from it.
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_USEW);
  replay_ = std::make_unique<StateReplay>(device_, std::vector<D3DRENDERSTATETYPE>{D3DRS_ZENABLE, D3DRS_ZWRITEENABLE},
                                          std::vector<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>>{});
  qv::rec::ClearCalls(device_);
  // The full sizes 8 and 4 give half sizes 4 and 2.
  engine_->RenderSum(9, D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(8, 4, 99), 0xFFFFFFFF);
  const std::vector<D3DLVERTEX> v = DrawVertices(0);
  EXPECT_EQ(v[2].x, 4.0f);
  EXPECT_EQ(v[2].y, 2.0f);
  EXPECT_EQ(LastWorld()._42, 100.0f);
  const StateReplay::Snapshot at = replay_->AtDraws(Calls())[0];
  EXPECT_EQ(at.Render(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_USEW));
  EXPECT_EQ(at.Render(D3DRS_ZWRITEENABLE), FALSE);
  EXPECT_EQ(State(device_, D3DRS_ZWRITEENABLE), TRUE);
}

TEST_F(QuadsTest, CutOutShowsTheTexelsUprightBetweenItsCorners) {
  // On the 8 by 4 texture the texels 2 to 6 across give u 0.25 to 0.75, and 1 to 3 down give v
  // 0.25 to 0.75.
  engine_->RenderMenu(9, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-10, -5, 0), D3DXVECTOR3(10, 5, 0), RECT{2, 1, 6, 3},
                      0xFFFFFFFF);
  const std::vector<D3DLVERTEX> v = DrawVertices(0);
  ASSERT_EQ(v.size(), 6u);
  // Vertex 0 (frame x 10 = world x -10 on the camera's left, frame y 5 = up): the top-left corner.
  EXPECT_EQ(v[0].x, 10.0f);
  EXPECT_EQ(v[0].y, 5.0f);
  EXPECT_EQ(v[0].u, 0.25f);
  EXPECT_EQ(v[0].v, 0.25f);
  EXPECT_EQ(v[2].x, -10.0f);
  EXPECT_EQ(v[2].y, -5.0f);
  EXPECT_EQ(v[2].u, 0.75f);
  EXPECT_EQ(v[2].v, 0.75f);
  const StateReplay::Snapshot at = replay_->AtDraws(Calls())[0];
  EXPECT_EQ(at.Render(D3DRS_ZENABLE), FALSE);
  EXPECT_EQ(at.Render(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
  EXPECT_EQ(at.Render(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
  ExpectRestored();
}

TEST_F(QuadsTest, SlotsWithoutATextureDrawNothing) {
  const D3DXVECTOR3 p(0, 0, 0);
  engine_->RenderFace(5, p, 1.0f, 0.0f, 0xFFFFFFFF);
  engine_->RenderSum(5, p, p, 0xFFFFFFFF);
  engine_->RenderMenu(5, p, p, p, RECT{0, 0, 1, 1}, 0xFFFFFFFF);
  engine_->RenderFaceShadow(5, p, 7.0f);
  engine_->ShowPickFace(5, p, RECT{0, 0, 1, 1}, 256.0f);
  engine_->ShowGoToFace(5, p);
  EXPECT_TRUE(Draws().empty());
  ExpectRestored();
  // A number outside the table holds no texture either, whatever slot 0 holds.
  for (int slot : {-1, 2000}) {
    engine_->RenderFace(slot, p, 1.0f, 0.0f, 0xFFFFFFFF);
    engine_->RenderSum(slot, p, p, 0xFFFFFFFF);
    engine_->RenderMenu(slot, p, p, p, RECT{0, 0, 1, 1}, 0xFFFFFFFF);
    engine_->RenderFaceShadow(slot, p, 7.0f);
    engine_->ShowPickFace(slot, p, RECT{0, 0, 1, 1}, 256.0f);
    engine_->ShowGoToFace(slot, p);
  }
  EXPECT_TRUE(Draws().empty());
  ExpectRestored();
}

TEST_F(QuadsTest, BlobShadowDarkensByTheTextureOneUnitAboveTheGround) {
  // Here 7 is the half size, unlike the full edge RenderFace takes.
  engine_->RenderFaceShadow(9, D3DXVECTOR3(5, 0, 5), 7.0f);
  const std::vector<D3DLVERTEX> v = DrawVertices(0);
  ASSERT_EQ(v.size(), 6u);
  for (const D3DLVERTEX& p : v) {
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(std::fabs(p.x), 7.0f);
    EXPECT_EQ(std::fabs(p.z), 7.0f);
    EXPECT_EQ(p.color, 0xFFFFFFFFu);
  }
  EXPECT_EQ(LastWorld()._41, 5.0f);
  const StateReplay::Snapshot at = replay_->AtDraws(Calls())[0];
  // These factors leave floor times (1 - texel): a white texel gives black and a black one changes
  // nothing.
  EXPECT_EQ(at.Render(D3DRS_SRCBLEND), D3DBLEND_ZERO);
  EXPECT_EQ(at.Render(D3DRS_DESTBLEND), D3DBLEND_INVSRCCOLOR);
  EXPECT_EQ(at.Render(D3DRS_ZWRITEENABLE), FALSE);
  EXPECT_EQ(at.Render(D3DRS_LIGHTING), FALSE);
  ExpectRestored();
}

TEST_F(QuadsTest, PickMarkerSpinsATenthPerCallWithinOneTurn) {
  // 63 steps of 0.1 make 6.3, just past a full turn, so about 0.017 remains.
  for (int i = 0; i < 63; ++i) engine_->ShowPickFace(9, D3DXVECTOR3(0, 0, 0), RECT{0, 0, 128, 64}, 256.0f);
  EXPECT_NEAR(engine_->m_MarkerState.pickSpin, 6.3f - 6.2831855f, 1e-3);
  // The vertices come from the first call and the matrix below from the last: the spin is carried
  // by the matrix alone.
  const std::vector<D3DLVERTEX> v = DrawVertices(0);
  EXPECT_EQ(v[0].y, 0.5f);
  EXPECT_EQ(v[2].x, 5.0f);
  EXPECT_EQ(v[2].u, 0.5f);   // 128 / 256
  EXPECT_EQ(v[1].v, 0.25f);  // 64 / 256
  const D3DMATRIX w = LastWorld();
  EXPECT_NEAR(std::atan2(-w._13, w._11), engine_->m_MarkerState.pickSpin, 1e-5);  // rotation about y
}

TEST_F(QuadsTest, WalkTargetRingsFadeWithTheirPhaseAndTheBobTurnsBack) {
  engine_->m_FogColor = 0xFF818181;
  SCENE_MARKER_STATE& s = engine_->m_MarkerState;
  s.ringPhase[0] = 0.499f;   // becomes 0.5: colour times 0.5
  s.ringPhase[2] = 0.9995f;  // reaches 1.0: restarts at 0.1
  s.bob = 6.27f;             // 6.27 + 0.02 passes 2 pi: the step turns
  engine_->ShowGoToFace(9, D3DXVECTOR3(0, 0, 0));
  EXPECT_NEAR(s.ringPhase[0], 0.5f, 1e-6);
  EXPECT_NEAR(s.ringPhase[1], 0.601f, 1e-6);
  // The restart comes before the drawing: ring 2 is drawn at radius 20 x 0.1 = 2 in the same call.
  EXPECT_EQ(s.ringPhase[2], 0.1f);
  EXPECT_NEAR(s.ringSpin, 0.006f, 1e-6);
  // The step that would reach 6.29 is not kept: the sign flips first, then 6.27 - 0.02 gives 6.25.
  EXPECT_NEAR(s.bob, 6.25f, 1e-5);
  EXPECT_EQ(s.bobStep, -0.02f);
  const std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 5u);  // three rings, two fans
  const std::vector<D3DLVERTEX> ring0 = VerticesOf<D3DLVERTEX>(draws[0]);
  // Half of the fog's 0x81 is 64.5, cut to 0x40; half of alpha 255 is 127.5, cut to 0x7F.
  EXPECT_EQ(ring0[0].color, 0x7F404040u);
  EXPECT_NEAR(ring0[2].x, 10.0f, 1e-4);  // radius 20 x phase
  const std::vector<D3DLVERTEX> ring2 = VerticesOf<D3DLVERTEX>(draws[2]);
  EXPECT_NEAR(ring2[2].x, 2.0f, 1e-5);
  // Start vertex 0 and four triangles, which a fan builds from six vertices.
  EXPECT_EQ(draws[3].args, (std::vector<DWORD>{D3DPT_TRIANGLEFAN, 0, 4}));
  EXPECT_EQ(draws[4].args, (std::vector<DWORD>{D3DPT_TRIANGLEFAN, 0, 4}));
  const std::vector<D3DLVERTEX> lower = VerticesOf<D3DLVERTEX>(draws[4]);
  EXPECT_EQ(lower[0].y, -3.0f);
  const StateReplay::Snapshot fan = replay_->AtDraws(Calls())[3];
  EXPECT_EQ(fan.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  EXPECT_EQ(fan.Render(D3DRS_ZWRITEENABLE), TRUE);
  EXPECT_EQ(fan.Texture(0), nullptr);
  const StateReplay::Snapshot ring = replay_->AtDraws(Calls())[0];
  EXPECT_EQ(ring.Render(D3DRS_ZWRITEENABLE), FALSE);
  EXPECT_EQ(ring.Render(D3DRS_SRCBLEND), D3DBLEND_ONE);
  EXPECT_NEAR(LastWorld()._42, 6.25f + 4.0f, 1e-5);
  ExpectRestored();
  // The bob climbs back from the bottom the same way.
  s.bob = 0.01f;
  // The step is still -0.02 from the call above, so 0.01 would fall below zero; it flips and the
  // bob rises to 0.03.
  engine_->ShowGoToFace(9, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(s.bobStep, 0.02f);
  EXPECT_NEAR(s.bob, 0.03f, 1e-6);
}

TEST_F(QuadsTest, RibbonSegmentTakesItsCornersFromBothMatrices) {
  D3DXMATRIX m1, m2;
  D3DXMatrixTranslation(&m1, 0, 0, 0);
  D3DXMatrixTranslation(&m2, 0, 10, 0);
  engine_->RenderAlphaFace(m1, m2, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(2, 0, 0), 0x11111111, 0x22222222);
  std::vector<D3DLVERTEX> v = DrawVertices(0);
  ASSERT_EQ(v.size(), 6u);
  // (A, B, C) and (C, D, A): A = p1 m1, B = p2 m1, C = p2 m2, D = p1 m2.
  EXPECT_EQ(v[0].x, 1.0f);
  EXPECT_EQ(v[1].x, 2.0f);
  EXPECT_EQ(v[2].x, 2.0f);
  EXPECT_EQ(v[2].y, 10.0f);
  EXPECT_EQ(v[4].x, 1.0f);
  EXPECT_EQ(v[4].y, 10.0f);
  // The second colour belongs to the edge of the first matrix, and the first colour to the edge of
  // the second.
  EXPECT_EQ(v[0].color, 0x22222222u);
  EXPECT_EQ(v[2].color, 0x11111111u);
  // The same matrix twice: a quad of no area.
  engine_->RenderAlphaFace(m1, m1, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(2, 0, 0), 0x11111111, 0x22222222);
  // The log was not emptied, so this quad is draw 1. D falls on A and C on B.
  v = DrawVertices(1);
  EXPECT_EQ(v[0].x, v[4].x);
  EXPECT_EQ(v[1].x, v[2].x);
  EXPECT_EQ(v[1].y, v[2].y);
  ExpectRestored();
}

TEST_F(QuadsTest, FlatFaceTakesEachCornerPairFromItsSizeComponent) {
  // Halves of 2, 4 and 6 give 1, 2 and 3: corner 0 takes its x from the first, corner 1 from the
  // second, and corner 2 its z from the third.
  engine_->RenderFace(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 4, 6), 0xFF00FF00);
  const std::vector<D3DLVERTEX> v = DrawVertices(0);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].x, -1.0f);
  EXPECT_EQ(v[1].x, 2.0f);
  EXPECT_EQ(v[2].z, -3.0f);
  for (const D3DLVERTEX& p : v) EXPECT_EQ(p.y, 1.0f);
  EXPECT_EQ(replay_->AtDraws(Calls())[0].Texture(0), nullptr);
  ExpectRestored();
}

}  // namespace
}  // namespace enginetest
