/*
 * Runs the engine's render-state and texture-stage presets against a recording Direct3D 8 device
 * and reads the results back. Tests on the PresetTest fixture start with Init already done, so a
 * test sets some states, calls one engine method, then checks either the value the device now
 * holds or the log of calls it received. The log also fills up from the test's own device calls,
 * so it is cleared just before a step whose calls are counted. The last test changes the adapter
 * before Init and therefore runs on the plain EngineTest fixture.
 */
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace enginetest {
namespace {

class PresetTest : public EngineTest {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs with a null device_.
  void SetUp() override {
    ASSERT_TRUE(Init());
    device_ = engine_->m_Device;
  }
  void TearDown() override { engine_->Close(); }
  // Borrowed from engine_, which is closed in TearDown; do not use it after that.
  IDirect3DDevice8* device_ = nullptr;
};

TEST_F(PresetTest, PopRestoresWhatPushSaved) {
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  engine_->PushState(1);
  // Each state gets a value that differs from the saved one, so a pop that restored nothing would
  // fail all three checks.
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  engine_->PopState(1);
  EXPECT_EQ(State(device_, D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
  EXPECT_EQ(State(device_, D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
  EXPECT_EQ(State(device_, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(PresetTest, EachPresetHasOneSaveArea) {
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  engine_->PushState(0);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  engine_->PushState(0);  // overwrites the first save
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA);
  engine_->PopState(0);
  // ONE was saved first, ZERO replaced it, and INVSRCALPHA was current at the pop, so ZERO is the
  // value from the latest push.
  EXPECT_EQ(State(device_, D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
}

TEST_F(PresetTest, PresetListsAndUnknownNumbers) {
  struct Case {
    // The second column is the number of SetRenderState calls one pop makes: 12 for preset 1, and
    // none for a number without a preset, negative ones included.
    int preset;
    size_t states;
  } cases[] = {{0, 4}, {1, 12}, {2, 16}, {3, 0}, {7, 0}, {-1, 0}};
  for (const Case& c : cases) {
    // Without this the count would include the pops of the earlier cases.
    qv::rec::ClearCalls(device_);
    engine_->PushState(c.preset);
    EXPECT_EQ(qv::rec::CallNames(device_).size(), 0u) << c.preset;  // reading sets nothing
    engine_->PopState(c.preset);
    EXPECT_EQ(qv::rec::CallsNamed(device_, "SetRenderState").size(), c.states) << c.preset;
  }
}

TEST_F(PresetTest, TextureStatePresets) {
  qv::rec::ClearCalls(device_);
  engine_->SetTextureState(9);
  const std::vector<qv::rec::Call> calls = qv::rec::Calls(device_);
  // Preset 9 touches nothing but the two address modes of stage 0. The recorded arguments are
  // stage, state and value, in that order.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "SetTextureStageState");
  EXPECT_EQ(calls[0].args, (std::vector<DWORD>{0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}));
  EXPECT_EQ(calls[1].args, (std::vector<DWORD>{0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP}));

  // Blending is switched on first so that the FALSE read after preset 0 must come from the preset.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  engine_->SetTextureState(0);
  for (DWORD stage = 0; stage < 2; ++stage) {
    EXPECT_EQ(StageState(device_, stage, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(StageState(device_, stage, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(StageState(device_, stage, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(StageState(device_, stage, D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(StageState(device_, stage, D3DTSS_MIPFILTER), static_cast<DWORD>(D3DTEXF_NONE));
    // Each stage reads the coordinate set with its own number: stage 0 uses set 0 and stage 1 uses
    // set 1.
    EXPECT_EQ(StageState(device_, stage, D3DTSS_TEXCOORDINDEX), stage);
    EXPECT_EQ(StageState(device_, stage, D3DTSS_MAXANISOTROPY), 1u);
  }
  EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));

  engine_->SetTextureState(3);
  EXPECT_EQ(StageState(device_, 0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DOTPRODUCT3));
  EXPECT_EQ(StageState(device_, 1, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_CURRENT));
  EXPECT_EQ(StageState(device_, 1, D3DTSS_TEXCOORDINDEX), 1u);
  EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));

  // Preset 3 has just left blending on, so this order shows that preset 1 turns it off itself.
  engine_->SetTextureState(1);
  EXPECT_EQ(StageState(device_, 0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
}

TEST_F(PresetTest, SingleStateSetters) {
  // The argument is the engine's own number, not a D3DCULL value: 2 means no culling here, while
  // D3DCULL_CW has the value 2. Init leaves culling at NONE, so going through CW first gives the
  // second call something to change.
  engine_->UserCull(0);
  EXPECT_EQ(State(device_, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  engine_->UserCull(2);
  EXPECT_EQ(State(device_, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  engine_->UserAlpha(0);
  EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), 0u);
  engine_->SetTextureUVType(D3DTADDRESS_CLAMP);
  EXPECT_EQ(StageState(device_, 0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(StageState(device_, 0, D3DTSS_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_CLAMP));
  engine_->SetCameraProj(1);
  D3DMATRIX proj;
  device_->GetTransform(D3DTS_PROJECTION, &proj);
  D3DXMATRIX expected;
  // A 90 degree field of view makes _22 equal to 1, and the 4:3 aspect makes _11 equal to 0.75.
  // The near and far planes do not enter these two elements.
  D3DXMatrixPerspectiveFovLH(&expected, 3.14159265f / 2.0f, 640.0f / 480.0f, 0.1f, 25000.0f);
  EXPECT_FLOAT_EQ(proj._11, expected._11);
  EXPECT_FLOAT_EQ(proj._22, expected._22);
}

// Nothing is set between SetUp and these reads, so they show what Init itself leaves behind.
TEST_F(PresetTest, InitRenderStateDefaults) {
  EXPECT_EQ(State(device_, D3DRS_AMBIENT), 0x7F7F7F7Fu);
  EXPECT_EQ(State(device_, D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_USEW));
  EXPECT_EQ(State(device_, D3DRS_LIGHTING), 0u);
  EXPECT_EQ(State(device_, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(State(device_, D3DRS_NORMALIZENORMALS), 1u);
  // D3DZB_USEW has the value 2, so the engine's own field agrees with the device state read above.
  EXPECT_EQ(engine_->m_ZBufferMode, 2u);
  EXPECT_EQ(engine_->m_FogFormula, static_cast<DWORD>(D3DFOG_LINEAR));
  EXPECT_EQ(engine_->m_FogEnd, 1.0f);
  D3DVIEWPORT8 viewport;
  device_->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 640u);
  EXPECT_EQ(viewport.Height, 480u);
  // The default adapter offers DOT3, cube maps and table fog.
  EXPECT_TRUE(engine_->IsDot3());
  EXPECT_TRUE(engine_->IsCubeMap());
  EXPECT_EQ(engine_->m_TableFog, 1u);
}

TEST_F(EngineTest, DeviceWithoutTableFogUsesVertexFog) {
  qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
  // One capability bit is cleared in each mask and the rest of the default adapter stays, so a
  // changed result can be traced to that bit.
  adapter.halCaps.RasterCaps &= ~static_cast<DWORD>(D3DPRASTERCAPS_FOGTABLE);
  adapter.halCaps.TextureOpCaps &= ~static_cast<DWORD>(D3DTEXOPCAPS_DOTPRODUCT3);
  qv::rec::SetAdapter(adapter);
  // The adapter has to be in place by now, which is why PresetTest, with its Init in SetUp, cannot
  // be used.
  ASSERT_TRUE(Init());
  EXPECT_EQ(engine_->m_TableFog, 0u);
  EXPECT_FALSE(engine_->IsDot3());
  engine_->Close();
}

}  // namespace
}  // namespace enginetest
