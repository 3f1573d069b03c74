// Stored state on the recording backend: lights and the material; state blocks: what a block
// records, captures and applies, what it
// leaves alone, its errors and the references it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "d3d8/recording.h"
#include "fixtures/device_params.h"

namespace {

// Drives a Direct3D 8 device on the recording backend and reads its state back through the
// device's own getters, so nothing has to be drawn. The fixture gives each test a new 64 x 32
// device and reports device references or live resources left at the end. The tests set some
// state, record, create or capture a block, change the same state to something else, then apply
// the block and compare what came back with what stayed. The recorder and the backend choice
// outlive a device, so set-up selects and clears them and tear-down puts OpenGL back.
class DeviceStates : public ::testing::Test {
 protected:
  // The backend is chosen and the recorder emptied before Direct3DCreate8, so the whole life of
  // the device falls to the recorder. A failed ASSERT here skips the test body but not TearDown,
  // which is why both pointers start as null and are checked there.
  void SetUp() override {
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    qv::rec::ResetAll();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = qvtest::WindowedPresent(64, 32, D3DFMT_D24S8);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
  }
  // The order matters: the device goes first and must report a count of 0, then the Direct3D
  // object, and then no resource may be left alive. The recorder is reset after that count has
  // been read, as a reset before it could hide a leak.
  void TearDown() override {
    if (dev) {
      EXPECT_EQ(dev->Release(), 0u) << "device references left";
    }
    if (d3d) d3d->Release();
    EXPECT_EQ(qv::rec::LiveResourceCount(), 0u);
    qv::rec::ResetAll();
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  }
  // The odd start value shows up in a comparison if the getter reports success without writing
  // anything. EXPECT is used because ASSERT cannot return from a function that yields a value.
  DWORD Rs(D3DRENDERSTATETYPE s) {
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(dev->GetRenderState(s, &v), D3D_OK);
    return v;
  }
  DWORD Tss(DWORD stage, D3DTEXTURESTAGESTATETYPE t) {
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(dev->GetTextureStageState(stage, t, &v), D3D_OK);
    return v;
  }
  // GetTexture adds a reference, dropped here at once, so the pointer returned is borrowed. It
  // serves for comparison with a texture the test or the device still holds.
  IDirect3DBaseTexture8* Tex(DWORD stage) {
    IDirect3DBaseTexture8* t = nullptr;
    EXPECT_EQ(dev->GetTexture(stage, &t), D3D_OK);
    if (t) t->Release();
    return t;
  }
  // A uniform scale keeps matrix checks down to one element: _11 holds the factor, and the product
  // of two scales holds the product of their factors.
  static D3DMATRIX Scale(float s) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = s;
    m._44 = 1;
    return m;
  }
  float World11() {
    D3DMATRIX m;
    EXPECT_EQ(dev->GetTransform(D3DTS_WORLD, &m), D3D_OK);
    return m._11;
  }
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

TEST_F(DeviceStates, RecordingLeavesTheDeviceAloneAndApplyingSetsOnlyWhatWasRecorded) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  // Set before the recording starts and changed after it ends. A block that took in the whole
  // device state, not just the recorded calls, would bring this value back.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);

  ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);  // the last value counts
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  D3DMATRIX m = Scale(3);
  dev->SetTransform(D3DTS_WORLD, &m);
  dev->MultiplyTransform(D3DTS_WORLD, &m);  // multiplies the recorded matrix: 9
  // Light 2 has never been set, so the block has to remember an enable for a light that the device
  // does not know yet.
  dev->LightEnable(2, TRUE);
  // Nothing reached the device.
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  // These are the device's starting values, as nothing changed them before the recording began.
  EXPECT_EQ(Rs(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
  EXPECT_EQ(Tex(0), nullptr);
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(World11(), 1.0f);
  BOOL enabled;
  // The call fails because light 2 still does not exist on the device: its enable went into the
  // block.
  EXPECT_EQ(dev->GetLightEnable(2, &enabled), D3DERR_INVALIDCALL);
  DWORD token = 0;
  ASSERT_EQ(dev->EndStateBlock(&token), D3D_OK);
  EXPECT_NE(token, 0u);

  // The device now differs from what it held when the recording began, so the later check can tell
  // "left alone" from "restored".
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  ASSERT_EQ(dev->ApplyStateBlock(token), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(Rs(D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
  EXPECT_EQ(Tex(0), tex);
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG2));
  // The recorded SetTransform gave 3 and the recorded multiply made it 3 x 3 = 9. Had the multiply
  // used the device's identity matrix, the block would hold 3.
  EXPECT_EQ(World11(), 9.0f);
  ASSERT_EQ(dev->GetLightEnable(2, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
  D3DLIGHT8 light;
  ASSERT_EQ(dev->GetLight(2, &light), D3D_OK);  // enabling a light never set makes the default one
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Direction.z, 1.0f);
  // What the block did not record is untouched.
  EXPECT_EQ(Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
  // Stage 0 keeps its starting alpha operation although its colour operation came from the block:
  // states of one stage are recorded one by one.
  EXPECT_EQ(Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));

  // Applying the block bound the texture, so the device drops its reference here, the block drops
  // its own on deletion, and the last Release is the test's.
  dev->SetTexture(0, nullptr);
  EXPECT_EQ(dev->DeleteStateBlock(token), D3D_OK);
  EXPECT_EQ(dev->ApplyStateBlock(token), D3DERR_INVALIDCALL);
  tex->Release();
}

// The text drawing pattern: a "saved" block and a "draw" block recorded with the same states;
// capture the saved one, apply the draw one, draw, apply the saved one.
TEST_F(DeviceStates, CaptureThenApplyRestoresExactlyTheRecordedStates) {
  IDirect3DTexture8* fontTex = nullptr;
  IDirect3DTexture8* sceneTex = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &fontTex), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &sceneTex), D3D_OK);
  DWORD blocks[2] = {};
  // Both blocks record the same calls and therefore cover the same set of states. The values in
  // blocks[0] are of no importance, since the capture below replaces them.
  for (DWORD& b : blocks) {
    ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
    dev->SetTexture(0, fontTex);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(dev->EndStateBlock(&b), D3D_OK);
  }
  EXPECT_NE(blocks[0], blocks[1]);
  // The scene's own state.
  dev->SetTexture(0, sceneTex);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF123456);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);

  // Capture has to come before the other block is applied. It reads the device's current values,
  // so in the reverse order it would save the drawing state in place of the scene's.
  ASSERT_EQ(dev->CaptureStateBlock(blocks[0]), D3D_OK);
  ASSERT_EQ(dev->ApplyStateBlock(blocks[1]), D3D_OK);
  EXPECT_EQ(Tex(0), fontTex);
  EXPECT_EQ(Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(Rs(D3DRS_FOGENABLE), DWORD(FALSE));
  EXPECT_EQ(Tss(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
  DWORD vs = 0;
  dev->GetVertexShader(&vs);
  // With a fixed-function format the vertex shader handle is the FVF code itself, so a block
  // carries it like any other value.
  EXPECT_EQ(vs, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
  // Changed between the two applies: the final check expects this value and not the scene's
  // 0xFF123456, because fog colour is outside the set the blocks cover.
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);  // not in the blocks

  ASSERT_EQ(dev->ApplyStateBlock(blocks[0]), D3D_OK);
  EXPECT_EQ(Tex(0), sceneTex);
  EXPECT_EQ(Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
  EXPECT_EQ(Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_ZERO));
  EXPECT_EQ(Rs(D3DRS_FOGENABLE), DWORD(TRUE));
  EXPECT_EQ(Rs(D3DRS_FOGCOLOR), 0xFF000000u);
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
  EXPECT_EQ(Tss(0, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(Tss(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE2X));
  dev->GetVertexShader(&vs);
  EXPECT_EQ(vs, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));

  // The recorder lists the device calls by name. The two entries are the apply of blocks[1] and
  // the one of blocks[0].
  auto names = qv::rec::CallNames(dev, false);
  EXPECT_EQ(std::count(names.begin(), names.end(), "ApplyStateBlock"), 2);
  // Blocks still alive when the device goes are released with it (TearDown checks for leaks).
  dev->SetTexture(0, nullptr);
  // blocks[1] still holds fontTex and blocks[0] the captured sceneTex, so no count of 0 is asked
  // of these releases.
  fontTex->Release();
  sceneTex->Release();
}

// A block holds a few states of every kind, at the ends of their ranges. Applying it twice, and
// capturing it again after the device changed, moves exactly those states; their neighbours stay.
TEST_F(DeviceStates, BlocksMoveOnlyTheirOwnStatesEveryTime) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), D3D_OK);
  // The end of the Direct3D 8 render states, with D3DRS_POSITIONORDER just before it as the
  // neighbour that must not move.
  const D3DRENDERSTATETYPE lastRs = D3DRS_NORMALORDER;
  const D3DTRANSFORMSTATETYPE lastWorld = D3DTS_WORLDMATRIX(255);
  const float planeA[4] = {1, 2, 3, 4}, planeB[4] = {5, 6, 7, 8};
  const float constA[4] = {0.5f, 0, 0, 1}, constB[4] = {2, 2, 2, 2};
  // Writes one state of each kind, mostly at the last index: stage 7, clip plane 31, constant 95,
  // stream 15. Between Begin and End the calls go into the block, elsewhere to the device. One
  // number serves several states, so v must be valid as a colour operation, and the depth switch
  // takes its lowest bit: 3 turns it on, 4 and 6 turn it off.
  auto setAll = [&](DWORD v, float scale, const float* plane, const float* constant, IDirect3DVertexBuffer8* buffer) {
    dev->SetRenderState(D3DRS_ZENABLE, v & 1);
    dev->SetRenderState(lastRs, v);
    dev->SetTextureStageState(7, D3DTSS_RESULTARG, v);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, v);
    D3DMATRIX m = Scale(scale);
    dev->SetTransform(lastWorld, &m);
    dev->SetTransform(D3DTS_TEXTURE7, &m);
    dev->SetClipPlane(31, plane);
    dev->SetVertexShaderConstant(95, constant, 1);
    dev->SetStreamSource(15, buffer, 12);
  };
  // Takes the same arguments as setAll, so a set and its check can be paired. An ASSERT that fails
  // leaves this lambda and not the test, and the trace text tells which round it was.
  auto expectAll = [&](DWORD v, float scale, const float* plane, const float* constant, IDirect3DVertexBuffer8* buffer,
                       const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Rs(D3DRS_ZENABLE), v & 1);
    EXPECT_EQ(Rs(lastRs), v);
    EXPECT_EQ(Tss(7, D3DTSS_RESULTARG), v);
    EXPECT_EQ(Tss(0, D3DTSS_COLOROP), v);
    D3DMATRIX m;
    ASSERT_EQ(dev->GetTransform(lastWorld, &m), D3D_OK);
    EXPECT_EQ(m._11, scale);
    ASSERT_EQ(dev->GetTransform(D3DTS_TEXTURE7, &m), D3D_OK);
    EXPECT_EQ(m._11, scale);
    float p[4];
    ASSERT_EQ(dev->GetClipPlane(31, p), D3D_OK);
    EXPECT_EQ(std::memcmp(p, plane, sizeof p), 0);
    float c[4];
    ASSERT_EQ(dev->GetVertexShaderConstant(95, c, 1), D3D_OK);
    EXPECT_EQ(std::memcmp(c, constant, sizeof c), 0);
    // GetStreamSource adds a reference when a buffer is bound, so it is released after the
    // comparison. With nothing bound the pointer stays null.
    IDirect3DVertexBuffer8* bound = nullptr;
    UINT stride = 0;
    ASSERT_EQ(dev->GetStreamSource(15, &bound, &stride), D3D_OK);
    EXPECT_EQ(bound, buffer);
    if (bound) bound->Release();
  };
  // Neighbours of the recorded states, never recorded.
  dev->SetRenderState(D3DRS_POSITIONORDER, 77);
  // Each neighbour is one step from a recorded state: the same type on stage 6, another type on
  // stage 7, plane 30, constant 94 and world matrix 254. A range that is one too wide would
  // overwrite them.
  dev->SetTextureStageState(6, D3DTSS_RESULTARG, 78);
  dev->SetTextureStageState(7, D3DTSS_ALPHAARG0, 79);
  const float other[4] = {9, 9, 9, 9};
  dev->SetClipPlane(30, other);
  dev->SetVertexShaderConstant(94, other, 1);
  D3DMATRIX two = Scale(2);
  dev->SetTransform(D3DTS_WORLDMATRIX(254), &two);
  auto expectNeighbours = [&] {
    EXPECT_EQ(Rs(D3DRS_POSITIONORDER), 77u);
    EXPECT_EQ(Tss(6, D3DTSS_RESULTARG), 78u);
    EXPECT_EQ(Tss(7, D3DTSS_ALPHAARG0), 79u);
    float p[4];
    dev->GetClipPlane(30, p);
    EXPECT_EQ(p[0], 9.0f);
    dev->GetVertexShaderConstant(94, p, 1);
    EXPECT_EQ(p[0], 9.0f);
    D3DMATRIX m;
    dev->GetTransform(D3DTS_WORLDMATRIX(254), &m);
    EXPECT_EQ(m._11, 2.0f);
  };

  ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
  setAll(3, 4.0f, planeA, constA, vb);
  DWORD block = 0;
  ASSERT_EQ(dev->EndStateBlock(&block), D3D_OK);

  // Moves every covered state off the recorded value, so that an apply which does nothing cannot
  // pass.
  setAll(4, 5.0f, planeB, constB, nullptr);
  for (int pass = 0; pass < 2; ++pass) {  // applied twice: the same result
    ASSERT_EQ(dev->ApplyStateBlock(block), D3D_OK);
    expectAll(3, 4.0f, planeA, constA, vb, pass == 0 ? "first apply" : "second apply");
    expectNeighbours();
    // Undoes the apply before the next round, and after the second round leaves the device with
    // the values that the capture below picks up.
    setAll(4, 5.0f, planeB, constB, nullptr);
  }
  // Captured from a changed device, the block holds the new values from then on.
  ASSERT_EQ(dev->CaptureStateBlock(block), D3D_OK);
  setAll(6, 7.0f, planeA, constA, vb);
  ASSERT_EQ(dev->ApplyStateBlock(block), D3D_OK);
  // The device had no buffer bound at the capture, so applying must unbind vb from stream 15. An
  // empty binding is a captured value like any other.
  expectAll(4, 5.0f, planeB, constB, nullptr, "after the second capture");
  expectNeighbours();
  // Captured with the buffer bound, the block binds it again.
  setAll(6, 7.0f, planeA, constA, vb);
  ASSERT_EQ(dev->CaptureStateBlock(block), D3D_OK);
  // The other states already match the block, which leaves the stream binding as the one thing
  // this apply has to change.
  dev->SetStreamSource(15, nullptr, 0);
  ASSERT_EQ(dev->ApplyStateBlock(block), D3D_OK);
  expectAll(6, 7.0f, planeA, constA, vb, "after the third capture");

  dev->SetStreamSource(15, nullptr, 0);
  EXPECT_EQ(dev->DeleteStateBlock(block), D3D_OK);
  vb->Release();
}

// CreateStateBlock fills a block from the device at once, with no recording. Each round changes
// everything, applies one kind of block, and reads which states came back and which kept the
// changed value.
TEST_F(DeviceStates, CreatedBlocksHoldTheirKindOfState) {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_POINT;
  light.Range = 10;
  light.Diffuse = {1, 0.5f, 0.25f, 1};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // Float render states travel as their bit pattern: 0x40000000 is 2.0f.
  dev->SetRenderState(D3DRS_FOGSTART, 0x40000000);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
  D3DMATERIAL8 mat{};
  mat.Power = 7;
  dev->SetMaterial(&mat);
  D3DMATRIX m = Scale(2);
  dev->SetTransform(D3DTS_WORLD, &m);
  float c[4] = {1, 2, 3, 4};
  dev->SetVertexShaderConstant(5, c, 1);

  DWORD all = 0, pixel = 0, vertex = 0;
  // All three blocks are created from the same device state, before the first change, so they
  // differ in coverage and not in values.
  ASSERT_EQ(dev->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  ASSERT_EQ(dev->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
  ASSERT_EQ(dev->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);

  // Gives every state set above a different value. Each round starts from this common ground, and
  // a state that still has the changed value after an apply is not in that block.
  auto change = [&] {
    D3DLIGHT8 other{};
    other.Type = D3DLIGHT_DIRECTIONAL;
    other.Direction = {0, -1, 0};
    dev->SetLight(0, &other);
    dev->LightEnable(0, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_FOGSTART, 0);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    D3DMATERIAL8 mat2{};
    dev->SetMaterial(&mat2);
    D3DMATRIX id = Scale(1);
    dev->SetTransform(D3DTS_WORLD, &id);
    float z[4] = {};
    dev->SetVertexShaderConstant(5, z, 1);
  };
  // Returns through pointers because ASSERT_EQ needs a function without a return value.
  auto lightState = [&](D3DLIGHTTYPE* type, BOOL* on) {
    D3DLIGHT8 l;
    ASSERT_EQ(dev->GetLight(0, &l), D3D_OK);
    *type = l.Type;
    dev->GetLightEnable(0, on);
  };
  float got[4];
  D3DMATERIAL8 gotMat;
  D3DLIGHTTYPE type;
  BOOL on;

  change();
  ASSERT_EQ(dev->ApplyStateBlock(all), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_LIGHTING), DWORD(FALSE));
  EXPECT_EQ(Rs(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
  EXPECT_EQ(Rs(D3DRS_FOGSTART), 0x40000000u);
  EXPECT_EQ(Tss(0, D3DTSS_TEXCOORDINDEX), DWORD(D3DTSS_TCI_CAMERASPACENORMAL));
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
  dev->GetMaterial(&gotMat);
  EXPECT_EQ(gotMat.Power, 7.0f);
  EXPECT_EQ(World11(), 2.0f);
  dev->GetVertexShaderConstant(5, got, 1);
  EXPECT_EQ(got[2], 3.0f);
  lightState(&type, &on);
  EXPECT_EQ(type, D3DLIGHT_POINT);
  EXPECT_TRUE(on);

  change();
  ASSERT_EQ(dev->ApplyStateBlock(pixel), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
  EXPECT_EQ(Rs(D3DRS_FOGSTART), 0x40000000u);  // fog start is in both
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
  // From here the values are those of change(): lighting, the coordinate index and the light are
  // vertex state, which a pixel block leaves out.
  EXPECT_EQ(Rs(D3DRS_LIGHTING), DWORD(TRUE));
  EXPECT_EQ(Tss(0, D3DTSS_TEXCOORDINDEX), 0u);
  lightState(&type, &on);
  EXPECT_EQ(type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(World11(), 1.0f);  // transforms and the material belong to neither kind
  dev->GetMaterial(&gotMat);
  EXPECT_EQ(gotMat.Power, 0.0f);

  change();
  ASSERT_EQ(dev->ApplyStateBlock(vertex), D3D_OK);
  EXPECT_EQ(Rs(D3DRS_LIGHTING), DWORD(FALSE));
  EXPECT_EQ(Rs(D3DRS_FOGSTART), 0x40000000u);
  EXPECT_EQ(Tss(0, D3DTSS_TEXCOORDINDEX), DWORD(D3DTSS_TCI_CAMERASPACENORMAL));
  // The mirror of the pixel round: alpha test and the colour operation keep what change() gave
  // them.
  EXPECT_EQ(Rs(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
  EXPECT_EQ(Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  dev->GetVertexShaderConstant(5, got, 1);
  EXPECT_EQ(got[3], 4.0f);
  lightState(&type, &on);
  EXPECT_EQ(type, D3DLIGHT_POINT);
  EXPECT_TRUE(on);

  // Capturing takes the device's current values for the block's states.
  ASSERT_EQ(dev->CaptureStateBlock(all), D3D_OK);
  change();
  ASSERT_EQ(dev->ApplyStateBlock(all), D3D_OK);
  // The capture saw the device after the vertex round, when alpha test was off, so the block no
  // longer brings back the TRUE it was created with. Lighting off proves that the apply took
  // place, since change() had just turned it on.
  EXPECT_EQ(Rs(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
  EXPECT_EQ(Rs(D3DRS_LIGHTING), DWORD(FALSE));
}

// Refused calls must return an error and leave the device usable, so each part goes on with the
// same device.
TEST_F(DeviceStates, MisuseIsRefused) {
  DWORD token = 0;
  EXPECT_EQ(dev->EndStateBlock(&token), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->ApplyStateBlock(1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CaptureStateBlock(1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->DeleteStateBlock(1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateStateBlock(D3DSTATEBLOCKTYPE(7), &token), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateStateBlock(D3DSBT_ALL, nullptr), D3DERR_INVALIDCALL);
  DWORD all = 0;
  ASSERT_EQ(dev->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  // While a recording is open, a second Begin and any apply, capture or create are refused, even
  // with a valid token.
  ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
  EXPECT_EQ(dev->BeginStateBlock(), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->ApplyStateBlock(all), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CaptureStateBlock(all), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateStateBlock(D3DSBT_ALL, &token), D3DERR_INVALIDCALL);
  // A null token pointer is refused without closing the recording: the next call still ends it
  // with success.
  EXPECT_EQ(dev->EndStateBlock(nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->EndStateBlock(&token), D3D_OK);  // an empty block is a block
  EXPECT_EQ(dev->ApplyStateBlock(token), D3D_OK);
  EXPECT_EQ(dev->DeleteStateBlock(token), D3D_OK);
  EXPECT_EQ(dev->DeleteStateBlock(token), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStates, BlocksKeepTheirResourcesAliveUntilDeleted) {
  IDirect3DTexture8* tex = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
  dev->SetTexture(1, tex);
  dev->SetStreamSource(0, vb, 16);
  DWORD token = 0;
  ASSERT_EQ(dev->EndStateBlock(&token), D3D_OK);
  // Taken while both resources are alive, so the later counts are compared with it and need no
  // knowledge of what else the device keeps.
  size_t live = qv::rec::LiveResourceCount();
  // Release reports 0 because the caller's last reference is gone, yet the object lives on through
  // the block. That is why tex and vb may still be compared or bound below.
  EXPECT_EQ(tex->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(qv::rec::LiveResourceCount(), live) << "the block still holds them";
  // The apply binds both resources, so from here the device holds them as well and the block can
  // be deleted.
  ASSERT_EQ(dev->ApplyStateBlock(token), D3D_OK);
  UINT stride = 0;
  IDirect3DVertexBuffer8* got = nullptr;
  ASSERT_EQ(dev->GetStreamSource(0, &got, &stride), D3D_OK);
  EXPECT_EQ(got, vb);
  EXPECT_EQ(stride, 16u);
  got->Release();
  ASSERT_EQ(dev->DeleteStateBlock(token), D3D_OK);
  EXPECT_EQ(qv::rec::LiveResourceCount(), live) << "the device still binds them";
  dev->SetTexture(1, nullptr);
  dev->SetStreamSource(0, nullptr, 0);
  // The block is gone and nothing is bound any more, so exactly the texture and the buffer
  // disappear.
  EXPECT_EQ(qv::rec::LiveResourceCount(), live - 2);
}

}  // namespace
