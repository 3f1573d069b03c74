// Screen-space 2-D primitives on the recording device: the quad each form writes, the states in
// force at its draw, and the states it leaves behind.
#include <functional>

#include "engine/scene/scene_fixture.h"

namespace enginetest {
namespace {

// Drives the engine's screen-space quads, fills and outlines against a device that logs its calls,
// then reads both the vertices drawn and the device states. SetUp puts the device into known
// states, clears the log and only then builds the replay, since the replay starts from the values
// read at that moment. A test makes its engine call, takes the draws from the log, and asks the
// replay which states were in force at a draw. States left afterwards are read from the device
// itself. A test that changes a tracked state before clearing the log must rebuild the replay, or
// it reports the old value.
const std::vector<D3DRENDERSTATETYPE> kStates = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND,
                                                 D3DRS_FOGENABLE,        D3DRS_ZENABLE,  D3DRS_ZWRITEENABLE,
                                                 D3DRS_LIGHTING};
// Snapshot looks states up with map::at, which throws for a key that was neither listed here nor
// set in the log. A test that asks for a further state must therefore add it to these lists first.
const std::vector<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>> kStageStates = {
    {0, D3DTSS_ADDRESSU}, {0, D3DTSS_ADDRESSV}, {0, D3DTSS_COLOROP}, {0, D3DTSS_ALPHAOP}};

class Screen2DTest : public SceneTest {
 protected:
  void SetUp() override {
    // StartEngine comes first because it sets device_, which MakeTexture and the state setters
    // below use.
    StartEngine();
    // Width and height differ so that a mix-up of the two shows in the coordinates: texel 2 is 0.5
    // across but 0.25 down.
    texture_ = MakeTexture(4, 8, [](UINT x, UINT y) { return 0xFF000000u | (y << 8) | x; });
    // The slots borrow the pointer without a reference of their own; ownTextures_ holds the one
    // that TearDown releases.
    PutSlot(7, texture_);
    PutSlot(0, texture_);
    // Known states the primitives must give back.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // ONE and ZERO differ from the source-alpha factors most forms set, so a form that forgets to
    // restore them is caught.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    engine_->SetTextureState(1);
    // Clearing the log and reading the base values belong together: the setters above are then
    // part of the base and are not replayed a second time.
    qv::rec::ClearCalls(device_);
    replay_ = std::make_unique<StateReplay>(device_, kStates, kStageStates);
  }

  // Reads the device, not the log, so it sees the final result however the states were put back.
  // The colour operation is left out because the forms leave different values there; the form test
  // compares it with colorOpAfter instead.
  void ExpectStatesRestored() {
    EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), FALSE);
    EXPECT_EQ(State(device_, D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(State(device_, D3DRS_DESTBLEND), D3DBLEND_ZERO);
    EXPECT_EQ(State(device_, D3DRS_FOGENABLE), TRUE);
    EXPECT_EQ(State(device_, D3DRS_ZENABLE), TRUE);
    EXPECT_EQ(State(device_, D3DRS_ZWRITEENABLE), TRUE);
    EXPECT_EQ(State(device_, D3DRS_LIGHTING), TRUE);
    EXPECT_EQ(StageState(device_, 0, D3DTSS_ADDRESSU), D3DTADDRESS_WRAP);
    EXPECT_EQ(StageState(device_, 0, D3DTSS_ADDRESSV), D3DTADDRESS_WRAP);
  }

  IDirect3DTexture8* texture_ = nullptr;
  std::unique_ptr<StateReplay> replay_;
};

struct FormCase {
  const char* name;
  // The slot forms ignore the pointer and draw from slot 7, which holds the same texture, so one
  // texture check serves both kinds.
  std::function<void(QUORVEX&, IDirect3DTexture8*, RECT, RECT)> call;
  DWORD blendDuring;  // ALPHABLENDENABLE at the draw
  DWORD srcDuring, destDuring;
  // TRUE is the value from SetUp, so it stands for a form that leaves fog alone; the forms given a
  // blend switch turn it off.
  DWORD fogDuring;
  DWORD addressDuring;
  DWORD colorOpAfter;  // stage 0 after the call
};

// Blend off still draws with alpha blending enabled, but with ONE and ZERO: source * 1 +
// destination * 0 simply replaces the pixel. Without the switch the factors are SRCALPHA and
// INVSRCCOLOR and fog stays on. The slot forms clamp addressing, while the pointer forms keep
// WRAP.
TEST_F(Screen2DTest, EveryRender2DFormDrawsOneQuadWithItsStatesAndGivesThemBack) {
  const FormCase cases[] = {
      {"slot, blend on", [](QUORVEX& e, IDirect3DTexture8*, RECT d, RECT s) { e.Render2D(7, d, s, 0.5f, 128, true); },
       TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, D3DTADDRESS_CLAMP, D3DTOP_SELECTARG1},
      {"slot, blend off", [](QUORVEX& e, IDirect3DTexture8*, RECT d, RECT s) { e.Render2D(7, d, s, 0.5f, 128, false); },
       TRUE, D3DBLEND_ONE, D3DBLEND_ZERO, FALSE, D3DTADDRESS_CLAMP, D3DTOP_SELECTARG1},
      {"slot, no switch", [](QUORVEX& e, IDirect3DTexture8*, RECT d, RECT s) { e.Render2D(7, d, s, 0.5f, 128); },
       TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, TRUE, D3DTADDRESS_CLAMP, D3DTOP_SELECTARG1},
      {"pointer, no switch", [](QUORVEX& e, IDirect3DTexture8* t, RECT d, RECT s) { e.Render2D(t, d, s, 0.5f, 128); },
       TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, TRUE, D3DTADDRESS_WRAP, D3DTOP_MODULATE},
      {"pointer, blend on",
       [](QUORVEX& e, IDirect3DTexture8* t, RECT d, RECT s) { e.Render2D(t, d, s, 0.5f, 128, true); }, TRUE,
       D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, D3DTADDRESS_WRAP, D3DTOP_SELECTARG1},
      {"pointer, blend off",
       [](QUORVEX& e, IDirect3DTexture8* t, RECT d, RECT s) { e.Render2D(t, d, s, 0.5f, 128, false); }, TRUE,
       D3DBLEND_ONE, D3DBLEND_ZERO, FALSE, D3DTADDRESS_WRAP, D3DTOP_SELECTARG1},
  };
  const RECT dst = {10, 20, 110, 220};
  // The right and bottom edges are exclusive texel bounds: u runs from 1/4 to 3/4, and v from 2/8
  // to 8/8 = 1.
  const RECT src = {1, 2, 3, 8};
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each form gets its own log, so index 0 below is its draw. The replay's base still fits,
    // because the previous pass ended with the states restored.
    qv::rec::ClearCalls(device_);
    c.call(*engine_, texture_, dst, src);
    const std::vector<qv::rec::Call> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 0, 2}));
    // 0x144 is XYZRHW (0x004) with DIFFUSE (0x040) and TEX1 (0x100): four floats, a colour and two
    // floats make the 28 bytes of the stride.
    EXPECT_EQ(draws[0].fvf, 0x144u);
    EXPECT_EQ(draws[0].stride, 28u);
    const std::vector<SCREEN_TEX_VERTEX> v = VerticesOf<SCREEN_TEX_VERTEX>(draws[0]);
    ASSERT_EQ(v.size(), 6u);
    // (L,T) (R,T) (R,B) (L,T) (L,B) (R,B); u = texel / 4, v = texel / 8, no offset.
    const float xs[6] = {10, 110, 110, 10, 10, 110}, ys[6] = {20, 20, 220, 20, 220, 220};
    const float us[6] = {0.25f, 0.75f, 0.75f, 0.25f, 0.25f, 0.75f}, vs[6] = {0.25f, 0.25f, 1, 0.25f, 1, 1};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(v[i].x, xs[i]);
      EXPECT_EQ(v[i].y, ys[i]);
      EXPECT_EQ(v[i].z, 0.0f);
      // The fourth argument goes into rhw, while z stays 0.
      EXPECT_EQ(v[i].rhw, 0.5f);
      // The single level 128 (0x80) fills alpha, red, green and blue alike.
      EXPECT_EQ(v[i].color, 0x80808080u);
      EXPECT_EQ(v[i].u, us[i]);
      EXPECT_EQ(v[i].v, vs[i]);
    }
    const StateReplay::Snapshot at = replay_->AtDraws(Calls())[0];
    EXPECT_EQ(at.Render(D3DRS_ALPHABLENDENABLE), c.blendDuring);
    EXPECT_EQ(at.Render(D3DRS_SRCBLEND), c.srcDuring);
    EXPECT_EQ(at.Render(D3DRS_DESTBLEND), c.destDuring);
    EXPECT_EQ(at.Render(D3DRS_FOGENABLE), c.fogDuring);
    EXPECT_EQ(at.Render(D3DRS_ZENABLE), TRUE);  // depth keeps its settings
    EXPECT_EQ(at.Stage(0, D3DTSS_ADDRESSU), c.addressDuring);
    EXPECT_EQ(at.Stage(0, D3DTSS_ADDRESSV), c.addressDuring);
    EXPECT_EQ(at.Stage(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(at.Stage(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(at.Texture(0), texture_);
    EXPECT_EQ(StageState(device_, 0, D3DTSS_COLOROP), c.colorOpAfter);
    ExpectStatesRestored();
    // Most forms leave the colour operation at SELECTARG1, whereas the replay's base was read
    // after this same call in SetUp. Without the reset the next form would start from a state the
    // base does not describe.
    engine_->SetTextureState(1);
  }
}

// A slot that holds no texture draws nothing: an empty one, and a number outside the table (the
// -1 of a picture that did not load), also while slot 0 holds a texture.
TEST_F(Screen2DTest, ASlotWithoutATextureDrawsNothing) {
  const RECT dst = {0, 0, 4, 8}, src = {0, 0, 4, 8};
  // The second pass, with slot 0 filled, is the one that would expose a bad number being mapped to
  // slot 0; with the slot empty such a mistake draws nothing either.
  for (IDirect3DTexture8* first : {static_cast<IDirect3DTexture8*>(nullptr), texture_}) {
    SCOPED_TRACE(first ? "slot 0 filled" : "slot 0 empty");
    PutSlot(0, first);
    engine_->Render2D(-1, dst, src, 1.0f, 255, true);
    engine_->Render2D(-3, dst, src, 1.0f, 255);
    engine_->Render2D(2000, dst, src, 1.0f, 255, false);
    engine_->Render2D(2000, dst, src, 1.0f, 255);
    engine_->Render2D(8, dst, src, 1.0f, 255);  // never filled
    engine_->Render2D(static_cast<IDirect3DTexture8*>(nullptr), dst, src, 1.0f, 255);
    EXPECT_TRUE(Draws().empty());
    ExpectStatesRestored();
  }
  // Slot 0 itself draws its texture.
  engine_->Render2D(0, dst, src, 1.0f, 255, true);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(replay_->AtDraws(Calls())[0].Texture(0), texture_);
}

TEST_F(Screen2DTest, AFailedLockOrBeginSceneSkipsTheDrawAndStillRestores) {
  const RECT dst = {0, 0, 4, 8}, src = {0, 0, 4, 8};
  // Each failure is armed just before the call meant to meet it, and one empty draw list then
  // covers both calls.
  qv::rec::FailNext("Lock", D3DERR_INVALIDCALL);
  engine_->Render2D(7, dst, src, 1.0f, 255, true);
  qv::rec::FailNext("BeginScene", D3DERR_INVALIDCALL);
  engine_->RenderFullColor(0, 0, 10, 10, 0.5f, 0xFF00FF00);
  EXPECT_TRUE(Draws().empty());
  ExpectStatesRestored();
}

TEST_F(Screen2DTest, BoundTextureQuadCoversTheRectangleWithTheWholeTexture) {
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
  qv::rec::ClearCalls(device_);
  // The source factor was changed before the log was cleared, so the replay from SetUp would still
  // report ONE at the draw.
  replay_ = std::make_unique<StateReplay>(device_, kStates, kStageStates);
  engine_->RenderQuorvex2D(5, 6, 30, 40);
  const std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const std::vector<SCREEN_TEX_VERTEX> v = VerticesOf<SCREEN_TEX_VERTEX>(draws[0]);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].x, 5.0f);
  EXPECT_EQ(v[0].y, 6.0f);
  // The last two arguments are a size, not a corner: 5 + 30 = 35 and 6 + 40 = 46.
  EXPECT_EQ(v[5].x, 35.0f);
  EXPECT_EQ(v[5].y, 46.0f);
  EXPECT_EQ(v[5].u, 1.0f);
  EXPECT_EQ(v[5].v, 1.0f);
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[0].rhw, 1.0f);
  EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
  EXPECT_TRUE(qv::rec::CallsNamed(device_, "SetTexture").empty());  // draws what is bound
  const StateReplay::Snapshot at = replay_->AtDraws(Calls())[0];
  EXPECT_EQ(at.Render(D3DRS_ALPHABLENDENABLE), TRUE);
  EXPECT_EQ(at.Render(D3DRS_SRCBLEND), D3DBLEND_DESTCOLOR);  // the caller's factors
  EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), FALSE);
  // ExpectStatesRestored cannot be used here, since it expects the source factor ONE from SetUp.
  EXPECT_EQ(State(device_, D3DRS_SRCBLEND), D3DBLEND_DESTCOLOR);
  EXPECT_EQ(StageState(device_, 0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
}

TEST_F(Screen2DTest, FilledRectangleTurnsDepthOffAndBlendsItsColourAlone) {
  engine_->RenderFullColor(3, 4, 20, 10, 0.25f, 0x80FF0000);
  const std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 0, 2}));
  EXPECT_EQ(draws[0].fvf, 0x44u);
  EXPECT_EQ(draws[0].stride, 20u);
  const std::vector<SCREEN_VERTEX> v = VerticesOf<SCREEN_VERTEX>(draws[0]);
  ASSERT_EQ(v.size(), 6u);
  const float xs[6] = {3, 23, 23, 3, 3, 23}, ys[6] = {4, 4, 14, 4, 14, 14};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, xs[i]);
    EXPECT_EQ(v[i].y, ys[i]);
    // Here the depth argument goes into z and rhw stays 1, the reverse of the textured quads.
    EXPECT_EQ(v[i].z, 0.25f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].color, 0x80FF0000u);
  }
  const StateReplay::Snapshot at = replay_->AtDraws(Calls())[0];
  EXPECT_EQ(at.Render(D3DRS_ZENABLE), FALSE);
  EXPECT_EQ(at.Render(D3DRS_FOGENABLE), FALSE);
  EXPECT_EQ(at.Render(D3DRS_ALPHABLENDENABLE), TRUE);
  EXPECT_EQ(at.Render(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
  EXPECT_EQ(at.Render(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
  EXPECT_EQ(at.Texture(0), nullptr);
  ExpectStatesRestored();
}

TEST_F(Screen2DTest, FullScreenFillCoversTheDisplayModeNotTheClientArea) {
  // The engine was started at 640 x 480, so a corner at 800 x 600 can only come from these
  // settings.
  engine_->m_GameSettings.width = 800;
  engine_->m_GameSettings.height = 600;
  engine_->RenderFullColor(0.5f, 0xFF000000);
  const std::vector<SCREEN_VERTEX> v = VerticesOf<SCREEN_VERTEX>(Draws().at(0));
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].x, 0.0f);
  EXPECT_EQ(v[0].y, 0.0f);
  EXPECT_EQ(v[5].x, 800.0f);
  EXPECT_EQ(v[5].y, 600.0f);
}

TEST_F(Screen2DTest, OutlineIsFourLinesWithTheFactorsInForce) {
  engine_->RenderLine(10, 20, 30, 40, 0.09f, 0xC80A0A0A);
  const std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args, (std::vector<DWORD>{D3DPT_LINELIST, 0, 4}));
  const std::vector<SCREEN_VERTEX> v = VerticesOf<SCREEN_VERTEX>(draws[0]);
  ASSERT_EQ(v.size(), 8u);
  // Top, right, left, bottom.
  const float xs[8] = {10, 40, 40, 40, 10, 10, 10, 40}, ys[8] = {20, 20, 20, 60, 20, 60, 60, 60};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v[i].x, xs[i]) << i;
    EXPECT_EQ(v[i].y, ys[i]) << i;
    EXPECT_EQ(v[i].color, 0xC80A0A0Au);
  }
  const StateReplay::Snapshot at = replay_->AtDraws(Calls())[0];
  EXPECT_EQ(at.Render(D3DRS_ALPHABLENDENABLE), TRUE);
  // ONE and ZERO are the factors from SetUp: the outline turns blending on but chooses no factors
  // itself.
  EXPECT_EQ(at.Render(D3DRS_SRCBLEND), D3DBLEND_ONE);
  EXPECT_EQ(at.Render(D3DRS_DESTBLEND), D3DBLEND_ZERO);
  EXPECT_EQ(at.Render(D3DRS_ZENABLE), FALSE);
  ExpectStatesRestored();
}

TEST_F(Screen2DTest, NothingIsDrawnWithoutTheSharedBuffers) {
  // TearDown calls ReleaseMesh again, so it has to tolerate a second call.
  engine_->ReleaseMesh();
  qv::rec::ClearCalls(device_);
  const RECT r = {0, 0, 4, 4};
  engine_->Render2D(7, r, r, 1.0f, 255, true);
  engine_->RenderQuorvex2D(0, 0, 4, 4);
  engine_->RenderFullColor(0.5f, 0xFFFFFFFF);
  engine_->RenderLine(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
  EXPECT_TRUE(Draws().empty());
}

}  // namespace
}  // namespace enginetest
