// Lights, materials, fog, texture binding and its statistics, fade envelopes, single states.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"

using enginetest::State;

namespace {

// Every test here starts with a running device. ReleaseMesh comes before Close so that textures
// placed in the engine's slots are released while the device still exists. TearDown also runs when
// an assertion has ended the test early.
class Settings : public enginetest::EngineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Init()); }
  void TearDown() override {
    engine_->ReleaseMesh();
    engine_->Close();
  }
  // Hands out the engine's own pointer without adding a reference, so callers must not release it.
  IDirect3DDevice8* Dev() { return engine_->m_Device; }
};

// Direct3D 8 stores float render states as the raw bits of a DWORD. Copying the bytes reads them
// back without a value conversion or an aliasing problem.
float AsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// A model of F keys with one child whose subset 0 uses a fading material (s, e).
struct FadeModel {
  // The model points into this same object, so it must be used in place; a copy would still point
  // at the members of the original. Subset 0 holds material index 0, the fading one.
  FadeModel(int F, int s, int e) {
    std::memset(&model, 0, sizeof model);
    std::memset(&child, 0, sizeof child);
    std::memset(&material, 0, sizeof material);
    material.fade = 1;
    material.fadeFirst = s;
    material.fadeLast = e;
    child.subsetCount = 1;
    child.subsets = &subset;
    model.keyCount = F;
    model.childCount = 1;
    model.children = &child;
    model.materialCount = 1;
    model.materials = &material;
  }
  QUORVEXOBJ_V20 model;
  CHILD_V20 child;
  TEXTURE_V20 material;
  int32_t subset = 0;
};

}  // namespace

TEST_F(Settings, FadeEnvelopes) {
  // For s = 20 and e = 80 the ramps are ten keys long: key 15 is halfway up and gives 0.5, key 85
  // is halfway down, and keys 5 and 95 are already at 0.
  FadeModel m(100, 20, 80);
  const struct {
    int f;
    float alpha;
  } table[] = {{5, 0.0f}, {15, 0.5f}, {20, 1.0f}, {50, 1.0f}, {85, 0.5f}, {95, 0.0f}, {105, 0.0f}};
  for (const auto& row : table) {
    engine_->m_FrameKey = row.f;
    EXPECT_NEAR(engine_->SetTextureInOutAlpha(&m.model, 0, 0), row.alpha, 1e-5) << "f " << row.f;
  }
  // Here only five keys lie on either side, so the ramps shrink to fit: key 2 gives 2 / 5 = 0.4
  // and key 27 gives (30 - 27) / 5 = 0.6.
  FadeModel shortFade(30, 5, 25);
  engine_->m_FrameKey = 2;
  EXPECT_NEAR(engine_->SetTextureInOutAlpha(&shortFade.model, 0, 0), 0.4f, 1e-5);
  engine_->m_FrameKey = 27;
  EXPECT_NEAR(engine_->SetTextureInOutAlpha(&shortFade.model, 0, 0), 0.6f, 1e-5);
  // The colour envelope is full at f = s and f = e as well; the half envelope never passes 0.5.
  for (int f : {5, 25}) {
    engine_->m_FrameKey = f;
    EXPECT_EQ(engine_->SetTextureInOutColor(&shortFade.model, 0, 0), 1.0f);
  }
  // Runs to twice the model's 30 keys, so the limit is also checked past the end.
  for (int f = 0; f < 60; ++f) {
    engine_->m_FrameKey = f;
    EXPECT_LE(engine_->SetTextureInOutAlpha2(&shortFade.model, 0, 0), 0.5f);
  }
  // Indices outside the model's tables and models without keys answer without reading past them.
  EXPECT_EQ(engine_->SetTextureInOutAlpha(&m.model, 3, 0), 1.0f);
  EXPECT_EQ(engine_->SetTextureInOutAlpha(&m.model, 0, 7), 1.0f);
  // The subset now names material 9 while the model has one. The answer is 1, that is, no fading.
  m.subset = 9;
  EXPECT_EQ(engine_->SetTextureInOutAlpha(&m.model, 0, 0), 1.0f);
  FadeModel none(0, 5, 25);
  EXPECT_EQ(engine_->SetTextureInOutAlpha(&none.model, 0, 0), 1.0f);
  EXPECT_EQ(engine_->SetTextureInOutAlpha(nullptr, 0, 0), 1.0f);
}

TEST_F(Settings, FogTableOrVertexByCapability) {
  for (DWORD table : {1u, 0u}) {
    // Overwrites the capability that Init found, so both paths run whatever the adapter offers.
    engine_->m_TableFog = table;
    engine_->m_FogFormula = D3DFOG_LINEAR;
    engine_->SetFog(0, 2000.0f, 3000.0f, 1.0f, 0);
    EXPECT_EQ(State(Dev(), D3DRS_FOGENABLE), 1u);
    EXPECT_EQ(AsFloat(State(Dev(), D3DRS_FOGSTART)), 2000.0f);
    EXPECT_EQ(AsFloat(State(Dev(), D3DRS_FOGEND)), 3000.0f);
    // Only one of the two modes may be active; the other has to be reset to NONE, or a value from
    // the previous pass would remain.
    EXPECT_EQ(State(Dev(), D3DRS_FOGTABLEMODE), table ? DWORD(D3DFOG_LINEAR) : DWORD(D3DFOG_NONE));
    EXPECT_EQ(State(Dev(), D3DRS_FOGVERTEXMODE), table ? DWORD(D3DFOG_NONE) : DWORD(D3DFOG_LINEAR));
  }
  // Empties the recorded calls, so an empty list afterwards proves that mode 2 leaves the device
  // alone.
  qv::rec::ClearCalls(Dev());
  engine_->SetFog(2, 1, 2, 3, 4);
  EXPECT_TRUE(qv::rec::Calls(Dev()).empty());
  engine_->SetFog(1, 1, 2, 3, 4);
  EXPECT_EQ(State(Dev(), D3DRS_FOGENABLE), 0u);
  EXPECT_EQ(engine_->compute_fog(0.51f), 0xFF000000u);
  EXPECT_EQ(engine_->compute_fog(0.0f), 0xFF000000u);
  // Only the top byte is compared: 0x7F is 127 of 255, about half, against 0xFF close to distance
  // 0.
  EXPECT_EQ(engine_->compute_fog(500.51f) >> 24, 0x7Fu);
}

TEST_F(Settings, LightPrimitiveAndDefaults) {
  qv::rec::ClearCalls(Dev());
  engine_->SetLight(4, 0, 0, 0, 0, 0, 0, 0, 0.2f, 0.2f, 0.2f, 0.2f, 0, 0, true);
  // Each channel is 0.2 * 255 = 51 = 0x33, alpha included.
  EXPECT_EQ(State(Dev(), D3DRS_AMBIENT), 0x33333333u);
  EXPECT_TRUE(qv::rec::CallsNamed(Dev(), "SetLight").empty());
  // The second argument is the light's index, so the result is read back from light 2.
  engine_->SetLight(3, 2, 1, 2, 3, 0, -1, 0, 1, 1, 1, 1, 0.5f, 0.7f, true);
  D3DLIGHT8 l;
  ASSERT_EQ(Dev()->GetLight(2, &l), D3D_OK);
  EXPECT_EQ(l.Type, D3DLIGHT_SPOT);
  EXPECT_EQ(l.Theta, 0.5f);
  // The square root of FLT_MAX is the largest range Direct3D 8 accepts.
  EXPECT_EQ(l.Range, std::sqrt(FLT_MAX));
  EXPECT_EQ(l.Attenuation0, 1.0f);
  engine_->SetLight(false);
  // Starts as TRUE so that a query which writes nothing cannot pass for a disabled light.
  BOOL enabled = TRUE;
  Dev()->GetLightEnable(0, &enabled);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(State(Dev(), D3DRS_LIGHTING), 0u);
  // With lighting off the ambient colour becomes full white; switching it on again brings back the
  // 0.2 grey.
  EXPECT_EQ(State(Dev(), D3DRS_AMBIENT), 0xFFFFFFFFu);
  engine_->SetLight(true);
  EXPECT_EQ(State(Dev(), D3DRS_AMBIENT), 0x33333333u);
  EXPECT_EQ(State(Dev(), D3DRS_LIGHTING), 1u);
}

TEST_F(Settings, LightSwitchTypeFollowsOn) {
  // Type 5 sets colour vertex and lighting to `on`, whatever they were, and touches no light.
  for (bool before : {false, true}) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::to_string(before) + " -> " + std::to_string(on));
      Dev()->SetRenderState(D3DRS_COLORVERTEX, before);
      Dev()->SetRenderState(D3DRS_LIGHTING, before);
      // Drops the two state changes made just above, so the call checks below see only what
      // SetLight did.
      qv::rec::ClearCalls(Dev());
      engine_->SetLight(5, 0, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 0, 0, on);
      EXPECT_EQ(State(Dev(), D3DRS_COLORVERTEX), DWORD(on));
      EXPECT_EQ(State(Dev(), D3DRS_LIGHTING), DWORD(on));
      EXPECT_TRUE(qv::rec::CallsNamed(Dev(), "SetLight").empty());
      EXPECT_TRUE(qv::rec::CallsNamed(Dev(), "LightEnable").empty());
    }
  }
}

TEST_F(Settings, ModelLightsStayInsideTheirKeys) {
  float params[2][QVE_LIGHT_PARAMS] = {};
  for (auto& p : params) {
    for (int i = 7; i <= 10; ++i) p[i] = 0.5f;
  }
  // Only key 1 gets cone angles. Reading key 0 by mistake would give 0 for both.
  params[1][21] = 0.25f;
  params[1][22] = 0.75f;
  D3DMATRIX matrices[2] = {};
  for (auto& m : matrices) {
    m._11 = m._22 = m._33 = m._44 = 1.0f;
  }
  // The x translation of key 1 is 10, and the axis swap checked below turns it into z = 10.
  matrices[1]._41 = 10.0f;
  LIGHT_V20 lights[2] = {};
  lights[0].type = 3;  // spot
  lights[0].keyCount = 2;
  lights[0].params = params;
  // The cast takes its target type from the member itself, so the matrices can be written here as
  // D3DMATRIX.
  lights[0].matrices = reinterpret_cast<decltype(lights[0].matrices)>(matrices);
  lights[1].type = 1;
  lights[1].keyCount = 0;  // no keys: skipped, never divided by
  QUORVEXOBJ_V20 model;
  std::memset(&model, 0, sizeof model);
  model.lights = lights;
  model.lightCount = 2;
  model.keyCount = 2;
  // The key number wraps around the key count: 2000000001 modulo 2 is 1. Used directly as an index
  // it would lie far outside both arrays.
  engine_->m_FrameKey = 2000000001;  // key 1 of 2
  engine_->SetLight(&model, 1);
  D3DLIGHT8 l;
  ASSERT_EQ(Dev()->GetLight(0, &l), D3D_OK);
  EXPECT_EQ(l.Type, D3DLIGHT_SPOT);
  EXPECT_EQ(l.Position.z, 10.0f) << "P(x, y, z) = (-z, y, x)";
  EXPECT_EQ(l.Theta, 0.25f) << "cone angles from the key's record";
  EXPECT_EQ(l.Phi, 0.75f);
  engine_->SetLight(&model, 0);
  // No result is checked here or in the call above; returning normally is the test. This light has
  // no keys and null pointers.
  engine_->SetLight(&lights[1], 1, 0, 0, 0, 1, 1, 1, true);
}

TEST_F(Settings, TextureBindingAndCounts) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(Dev()->CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // The slot takes over the reference from CreateTexture, so the test does not release t itself.
  engine_->m_Textures[7] = t;
  engine_->m_TextureRecords[3].kind = 1;
  engine_->m_TextureRecords[3].slot = 7;
  engine_->m_TextureCount = 0;
  engine_->m_TextureBytes = 0;
  qv::rec::ClearCalls(Dev());
  // Record numbers outside the table must be ignored before any device call is made.
  engine_->SetTexture(5000, 0);
  engine_->SetTexture(-1);
  EXPECT_TRUE(qv::rec::Calls(Dev()).empty());
  engine_->SetTexture(3, 0);
  EXPECT_EQ(engine_->m_TextureCount, 1);
  // 8 by 4 texels at 4 bytes each make 128 bytes.
  EXPECT_EQ(engine_->m_TextureBytes, 8 * 4 * 4);
  IDirect3DBaseTexture8* bound = nullptr;
  Dev()->GetTexture(0, &bound);
  EXPECT_EQ(bound, t);
  // GetTexture adds a reference, which has to be given back or the texture would stay alive after
  // Close.
  if (bound) bound->Release();
  // An image record whose slot is empty binds and counts nothing.
  engine_->m_TextureRecords[4].kind = 1;
  engine_->m_TextureRecords[4].slot = 8;
  engine_->SetTexture(4, 0);
  EXPECT_EQ(engine_->m_TextureCount, 1);
  // Two images: stage 0 and stage 1.
  engine_->m_Textures[8] = t;
  // Two slots now hold the same texture, so the second one needs a reference of its own.
  t->AddRef();
  engine_->SetTexture(3, 4, 0);
  Dev()->GetTexture(1, &bound);
  EXPECT_EQ(bound, t);
  if (bound) bound->Release();
  engine_->SetTextureLinear(true);
  EXPECT_EQ(enginetest::StageState(Dev(), 0, D3DTSS_MIPFILTER), DWORD(D3DTEXF_LINEAR));
  engine_->SetTextureLinear(false);
  EXPECT_EQ(enginetest::StageState(Dev(), 0, D3DTSS_MIPFILTER), DWORD(D3DTEXF_NONE));
  // A bound texture is kept alive by the device, so both stages are emptied before teardown.
  Dev()->SetTexture(0, nullptr);
  Dev()->SetTexture(1, nullptr);
  engine_->m_TextureRecords[3] = QUORVEXMESH_TEXTURE();
  engine_->m_TextureRecords[4] = QUORVEXMESH_TEXTURE();
}

TEST_F(Settings, ColourKeysFormatsAndSwitches) {
  // In ARGB order these are black, green, red, blue and black again, so 0 and 4 share a key.
  const DWORD keys[] = {0xFF000000, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
  for (int i = 0; i < 5; ++i) {
    engine_->SetColorKey(i);
    EXPECT_EQ(engine_->m_ColorKey, keys[i]);
  }
  engine_->SetZBuffer(2);
  EXPECT_EQ(State(Dev(), D3DRS_ZENABLE), DWORD(D3DZB_USEW));
  EXPECT_EQ(engine_->m_ZBufferMode, 2u);
  // An unknown mode changes nothing, so the value from the previous call stays.
  engine_->SetZBuffer(7);
  EXPECT_EQ(engine_->m_ZBufferMode, 2u);
  engine_->SetFill(2);
  EXPECT_EQ(State(Dev(), D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
  engine_->SetMaterial(0.1f, 0.2f, 0.3f, 0.4f);
  D3DMATERIAL8 m;
  Dev()->GetMaterial(&m);
  // Blue is the third argument.
  EXPECT_EQ(m.Ambient.b, 0.3f);
  EXPECT_EQ(m.Power, 0.0f);
}
