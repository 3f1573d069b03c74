// The recording backend: call log, injected failures and devices, reference counting and leaks,
// and the memory behaviour of resources shared by both backends.
#include <gtest/gtest.h>

#include <cstring>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "d3d8/recording.h"
#include "fixtures/device_params.h"

namespace {

// Runs the Direct3D 8 interface on the recording backend and checks what a caller can observe:
// result codes, bytes in memory, reference counts and the call log. The fixture switches the
// backend, resets its state and then makes an interface and a windowed device, and the teardown
// demands that the device's last reference goes. Tests act through the device and read the outcome
// back through the free functions of qv::rec. The adapter test stands outside the fixture because
// it needs interfaces on two different adapters.
class RecordingDevice : public ::testing::Test {
 protected:
  // The backend is chosen before Direct3DCreate8 so that the interface comes from it. A failed
  // ASSERT here skips the test body but not TearDown, which is why TearDown checks both pointers.
  void SetUp() override {
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    qv::rec::ResetAll();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    pp = Params();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  }
  void TearDown() override {
    if (dev) {
      // Release returns the count that remains. A resource the test forgot to release still holds
      // the device, so the leak shows up here as a count above zero.
      EXPECT_EQ(dev->Release(), 0u) << "device references left";
    }
    if (d3d) d3d->Release();
    qv::rec::ResetAll();
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  }
  static D3DPRESENT_PARAMETERS Params() {
    // The 64 by 32 size matters to other tests: the CopyRects test relies on the width to place a
    // rectangle off the edge, and the reset test changes it to 32.
    D3DPRESENT_PARAMETERS p = qvtest::WindowedPresent(64, 32, D3DFMT_D24S8, true);
    return p;
  }
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  D3DPRESENT_PARAMETERS pp{};
};

// Four floats and a DWORD make 20 bytes, the layout of D3DFVF_XYZRHW | D3DFVF_DIFFUSE (0x44).
// Field order and size must stay in step with that code, since sizeof(V) is passed as the stride.
struct V {
  float x, y, z, rhw;
  DWORD color;
};

TEST_F(RecordingDevice, CallLogKeepsOrderArgumentsAndDrawnVertices) {
  V quad[4] = {{0, 0, 0, 1, 0xFFFF0000}, {8, 0, 0, 1, 0xFF00FF00}, {0, 8, 0, 1, 0xFF0000FF}, {8, 8, 0, 1, 0}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
  dev->BeginScene();
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  dev->EndScene();
  dev->Present(nullptr, nullptr, nullptr, nullptr);

  EXPECT_EQ(qv::rec::CallNames(dev), (std::vector<std::string>{"Clear", "BeginScene", "SetRenderState",
                                                               "SetVertexShader", "DrawPrimitiveUP", "EndScene",
                                                               "Present"}));
  // With false the log leaves out the state setters, here SetRenderState and SetVertexShader, and
  // keeps the other five calls in order.
  EXPECT_EQ(qv::rec::CallNames(dev, false),
            (std::vector<std::string>{"Clear", "BeginScene", "DrawPrimitiveUP", "EndScene", "Present"}));
  const auto& calls = qv::rec::Calls(dev);
  // Floats are logged by their bits, so the depth 1.0f appears as 0x3F800000. The flags are
  // D3DCLEAR_TARGET (1) plus D3DCLEAR_ZBUFFER (2), which gives 3, and the rectangle pointer is not
  // among the arguments.
  EXPECT_EQ(calls[0].args, (std::vector<DWORD>{0, 3, 0xFF102030, 0x3F800000, 0}));
  const qv::rec::Call& draw = calls[4];
  // DrawPrimitiveUP has no start vertex, yet the log holds a 0 between the type and the primitive
  // count.
  EXPECT_EQ(draw.args, (std::vector<DWORD>{D3DPT_TRIANGLESTRIP, 0, 2}));
  EXPECT_EQ(draw.fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
  // A strip of 2 triangles uses 2 + 2 = 4 vertices, 80 bytes. The size is asserted first because
  // memcmp would read past a shorter copy.
  ASSERT_EQ(draw.vertices.size(), sizeof quad);
  EXPECT_EQ(memcmp(draw.vertices.data(), quad, sizeof quad), 0);
  EXPECT_EQ(qv::rec::Describe(calls[0]), "Clear(0, 3, 0xff102030, 0x3f800000, 0)");
}

TEST_F(RecordingDevice, ClearWritesTheBackBufferInMemory) {
  // The right and bottom edges are exclusive: columns 4 to 7 and rows 2 to 5 are filled. So (7, 5)
  // has the new colour, while (8, 5) and (3, 2) keep the first one.
  D3DRECT r = {4, 2, 8, 6};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFFAABBCC, 1.0f, 0);
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Pitch counts bytes, so the row is found on a BYTE pointer before the column is indexed in
  // 32-bit pixels.
  auto px = [&](int x, int y) { return reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x]; };
  EXPECT_EQ(px(4, 2), 0xFFAABBCCu);
  EXPECT_EQ(px(7, 5), 0xFFAABBCCu);
  EXPECT_EQ(px(8, 5), 0xFF000000u);
  EXPECT_EQ(px(3, 2), 0xFF000000u);
  bb->UnlockRect();
  // GetBackBuffer handed out a reference, which has to be returned before TearDown counts the
  // device's.
  bb->Release();
}

TEST_F(RecordingDevice, InjectedFailuresReachTheCaller) {
  // Each row names an entry point and the code it is told to fail with. The loop arms the failure,
  // runs the one matching branch below and expects that same code back.
  struct Case {
    const char* entry;
    HRESULT result;
  };
  const Case cases[] = {{"CreateTexture", D3DERR_OUTOFVIDEOMEMORY}, {"CreateVertexBuffer", E_OUTOFMEMORY},
                        {"CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY}, {"LockRect", D3DERR_INVALIDCALL},
                        {"Lock", D3DERR_INVALIDCALL}, {"BeginScene", D3DERR_INVALIDCALL},
                        {"Present", D3DERR_DEVICELOST}, {"CreateCubeTexture", E_OUTOFMEMORY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    qv::rec::FailNext(c.entry, c.result);
    // Starting from S_OK makes a row without a matching branch fail at the comparison below, since
    // no row expects success.
    HRESULT hr = S_OK;
    IDirect3DTexture8* tex = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    std::string e = c.entry;
    if (e == "CreateTexture") hr = dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
    if (e == "CreateCubeTexture") {
      IDirect3DCubeTexture8* cube = nullptr;
      hr = dev->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube);
      EXPECT_EQ(cube, nullptr);
    }
    if (e == "CreateVertexBuffer") hr = dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb);
    if (e == "CreateIndexBuffer") {
      IDirect3DIndexBuffer8* ib = nullptr;
      hr = dev->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    }
    if (e == "LockRect") {
      // The injection is bound to the name LockRect, so this creation succeeds and leaves it armed
      // for the lock.
      ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
      // The junk values show that a failed lock clears both fields; with zeros here the two checks
      // below would prove nothing.
      D3DLOCKED_RECT lr = {7, reinterpret_cast<void*>(1)};
      hr = tex->LockRect(0, &lr, nullptr, 0);
      EXPECT_EQ(lr.pBits, nullptr);
      EXPECT_EQ(lr.Pitch, 0);
      EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);  // the failed lock left it unlocked
      EXPECT_EQ(tex->UnlockRect(0), D3D_OK);
      tex->Release();
      tex = nullptr;
    }
    if (e == "Lock") {
      ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
      // A non-null start value again, so that the null seen after the failure must have been
      // written by Lock.
      BYTE* p = reinterpret_cast<BYTE*>(1);
      hr = vb->Lock(0, 0, &p, 0);
      EXPECT_EQ(p, nullptr);
      vb->Release();
      // Cleared because the check after the branches expects null pointers for every row,
      // including those that had to create a buffer first.
      vb = nullptr;
    }
    if (e == "BeginScene") {
      hr = dev->BeginScene();
      EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);  // no scene was opened
    }
    if (e == "Present") hr = dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(hr, c.result);
    EXPECT_EQ(tex, nullptr);
    EXPECT_EQ(vb, nullptr);
  }
  // Each injection was used up: the next call succeeds.
  IDirect3DTexture8* tex = nullptr;
  EXPECT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  tex->Release();
}

TEST_F(RecordingDevice, InjectionCanSkipSuccessfulCalls) {
  // One failure after two successes: calls 1 and 2 open a scene, call 3 fails and call 4 works
  // again. The failed call has no EndScene after it because it opened nothing.
  qv::rec::FailNext("BeginScene", D3DERR_INVALIDCALL, 1, 2);
  EXPECT_EQ(dev->BeginScene(), D3D_OK);
  dev->EndScene();
  EXPECT_EQ(dev->BeginScene(), D3D_OK);
  dev->EndScene();
  EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->BeginScene(), D3D_OK);
  dev->EndScene();
}

TEST_F(RecordingDevice, LostDeviceThenResetRestoresDefaults) {
  // Differs from the default D3DCULL_CCW, so reading CCW after the reset proves that the state was
  // restored.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // While the device is lost even Reset is refused. It can succeed only from the
  // D3DERR_DEVICENOTRESET state set further down.
  qv::rec::SetCooperativeLevel(dev, D3DERR_DEVICELOST);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = Params();
  EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);

  qv::rec::SetCooperativeLevel(dev, D3DERR_DEVICENOTRESET);
  // A default-pool resource still held blocks the reset.
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);
  // The refused reset leaves the state unchanged, so the caller can release the buffer and try
  // again.
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  vb->Release();
  // A width other than the first 64 shows that the new back buffer takes its size from these
  // parameters.
  p.BackBufferWidth = 32;
  EXPECT_EQ(dev->Reset(&p), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  DWORD cull = 0;
  dev->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
  IDirect3DSurface8* bb = nullptr;
  dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DSURFACE_DESC desc;
  bb->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 32u);
  bb->Release();
}

TEST_F(RecordingDevice, ReleasingTheDeviceWithLiveResourcesIsReported) {
  IDirect3DTexture8* tex = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(dev->CreateTexture(16, 16, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &tex), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib), D3D_OK);
  // The binding is not counted in the reported references: the texture is bound and held by the
  // caller, yet shows 1 below.
  dev->SetTexture(0, tex);
  ib->Release();  // released by the caller: gone
  auto live = qv::rec::LiveResources(dev);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].kind, "Texture");
  EXPECT_EQ(live[0].references, 1u);
  EXPECT_EQ(live[0].format, D3DFMT_A4R4G4B4);

  EXPECT_GT(dev->Release(), 0u);  // the texture still holds the device
  tex->Release();                 // now the device goes too
  // The device went with the texture's last reference, so the pointer is dangling, and clearing it
  // keeps TearDown from releasing it again.
  dev = nullptr;
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
  EXPECT_EQ(qv::rec::LiveResourceCount(), 0u);
}

TEST_F(RecordingDevice, BoundResourcesOutliveTheCallersReference) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(3 * sizeof(V), 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb), D3D_OK);
  dev->SetStreamSource(0, vb, sizeof(V));
  // Release reports the caller's references alone, so it returns 0 although the stream binding
  // still keeps the buffer alive.
  EXPECT_EQ(vb->Release(), 0u);
  auto live = qv::rec::LiveResources(dev);
  ASSERT_EQ(live.size(), 1u);  // alive through the binding, without references of the caller
  EXPECT_EQ(live[0].references, 0u);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);  // still drawable
  IDirect3DVertexBuffer8* got = nullptr;
  UINT stride = 0;
  // Returns the buffer with a new caller reference, which the Release below gives back.
  dev->GetStreamSource(0, &got, &stride);
  EXPECT_EQ(got, vb);
  EXPECT_EQ(stride, sizeof(V));
  got->Release();
}

TEST_F(RecordingDevice, TextureLevelsShareTheTexturesCount) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(64, 16, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &tex), D3D_OK);
  // Zero levels asks for the full chain: widths 64, 32, 16, 8, 4, 2, 1 make 7. The height reaches
  // 1 at level 4 and stays there.
  EXPECT_EQ(tex->GetLevelCount(), 7u);
  D3DSURFACE_DESC desc;
  tex->GetLevelDesc(6, &desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(desc.Height, 1u);
  tex->GetLevelDesc(2, &desc);
  EXPECT_EQ(desc.Width, 16u);
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(desc.Size, 16u * 4 * 2);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(tex->GetSurfaceLevel(1, &level), D3D_OK);
  // A level has no count of its own: the caller's texture reference and this surface add up to 2
  // on the texture.
  EXPECT_EQ(qv::rec::RefCount(tex), 2u);
  IDirect3DTexture8* container = nullptr;
  ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture8, reinterpret_cast<void**>(&container)), D3D_OK);
  EXPECT_EQ(container, tex);
  container->Release();
  tex->Release();
  // The level keeps the texture alive.
  D3DLOCKED_RECT lr;
  EXPECT_EQ(level->LockRect(&lr, nullptr, 0), D3D_OK);
  // Level 1 is 32 pixels wide at 2 bytes each, so a row takes 64 bytes.
  EXPECT_EQ(lr.Pitch, 64);
  level->UnlockRect();
  // This was the last reference in the shared count, so the texture goes along with its level.
  EXPECT_EQ(level->Release(), 0u);
  EXPECT_EQ(qv::rec::LiveResources(dev).size(), 0u);
}

TEST_F(RecordingDevice, BufferLocksCheckTheirRange) {
  IDirect3DVertexBuffer8* vb = nullptr;
  // The format 0x152 is position, normal, diffuse and one texture pair: 12 + 12 + 4 + 8 = 36
  // bytes. Four such vertices make the 144 bytes checked below.
  ASSERT_EQ(dev->CreateVertexBuffer(36 * 4, D3DUSAGE_WRITEONLY, 0x152, D3DPOOL_MANAGED, &vb), D3D_OK);
  D3DVERTEXBUFFER_DESC desc;
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.FVF, 0x152u);
  EXPECT_EQ(desc.Size, 144u);
  BYTE* p = nullptr;
  EXPECT_EQ(vb->Lock(36, 72, &p, D3DLOCK_NOOVERWRITE), D3D_OK);
  BYTE* whole = nullptr;
  // Offset 0 with size 0 locks the whole buffer. Even with D3DLOCK_DISCARD the memory stays where
  // it was, as the earlier pointer must still lie 36 bytes in.
  EXPECT_EQ(vb->Lock(0, 0, &whole, D3DLOCK_DISCARD), D3D_OK);
  EXPECT_EQ(p, whole + 36);
  vb->Unlock();
  vb->Unlock();
  // Locks nest: two were taken and two released, so a third unlock has nothing to close.
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  // 100 + 45 = 145, one byte past the end of the buffer.
  EXPECT_EQ(vb->Lock(100, 45, &p, 0), D3DERR_INVALIDCALL);
  vb->Release();
}

TEST_F(RecordingDevice, DrawsOutsideTheirBuffersAreRefused) {
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(V), 0, 0x44, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  WORD* idx = nullptr;
  ib->Lock(0, 0, reinterpret_cast<BYTE**>(&idx), 0);
  const WORD values[6] = {0, 1, 2, 2, 1, 4};  // 4 is past the last vertex
  memcpy(idx, values, sizeof values);
  ib->Unlock();
  dev->SetVertexShader(0x44);
  dev->SetStreamSource(0, vb, sizeof(V));
  dev->SetIndices(ib, 0);
  // Vertices 2, 3 and 4 are needed, but the buffer ends at 3.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3D_OK);
  // Two triangles read all six indices, and the last one is 4. The draw above stops after 0, 1, 2
  // and passes.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  // Starting at index 3, two triangles need indices 3 to 8 of a buffer that holds 6.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL);
  auto draws = qv::rec::CallsNamed(dev, "DrawIndexedPrimitive");
  // Refused draws are logged as well, so all three calls are found.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].indices.size(), 6u);
  vb->Release();
  ib->Release();
}

TEST_F(RecordingDevice, CopyRectsMovesBytesBetweenSurfacesAndTheBackBuffer) {
  IDirect3DSurface8* img = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(16, 16, D3DFMT_X8R8G8B8, &img), D3D_OK);
  D3DLOCKED_RECT lr;
  img->LockRect(&lr, nullptr, 0);
  // Each pixel stores its own position, row in the second byte and column in the lowest, so a
  // copied pixel tells where it came from.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = DWORD(0xFF000000 | (y << 8) | x);
  img->UnlockRect();
  IDirect3DSurface8* bb = nullptr;
  dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  RECT r = {2, 3, 6, 5};
  POINT at = {10, 20};
  EXPECT_EQ(dev->CopyRects(img, &r, 1, bb, &at), D3D_OK);
  RECT outside = {0, 0, 16, 16};
  POINT far = {60, 0};
  // 60 + 16 = 76 runs past the 64-pixel width, and the call is refused rather than clipped.
  EXPECT_EQ(dev->CopyRects(img, &outside, 1, bb, &far), D3DERR_INVALIDCALL);
  // And back again into a second image.
  IDirect3DSurface8* back = nullptr;
  dev->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &back);
  RECT from = {10, 20, 14, 22};
  POINT to = {0, 0};
  EXPECT_EQ(dev->CopyRects(bb, &from, 1, back, &to), D3D_OK);
  back->LockRect(&lr, nullptr, D3DLOCK_READONLY);
  // The block came from (2, 3) in the image, hence 0x0302. The pixel 3 to the right and 1 down is
  // (5, 4), hence 0x0405.
  EXPECT_EQ(reinterpret_cast<DWORD*>(lr.pBits)[0], 0xFF000302u);
  EXPECT_EQ(reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + lr.Pitch)[3], 0xFF000405u);
  back->UnlockRect();
  IDirect3DSurface8* r565 = nullptr;
  dev->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &r565);
  EXPECT_EQ(dev->CopyRects(img, nullptr, 0, r565, nullptr), D3DERR_INVALIDCALL);  // formats differ
  r565->Release();
  back->Release();
  bb->Release();
  img->Release();
}

TEST(RecordingAdapter, ModesCapsAndChecks) {
  qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  qv::rec::ResetAll();
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(Direct3DCreate8(120), nullptr);
  UINT n = d3d->GetAdapterModeCount(0);
  bool seen640x16 = false, seen1024x32 = false;
  for (UINT i = 0; i < n; ++i) {
    D3DDISPLAYMODE m;
    ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), D3D_OK);
    // The flags gather over the whole list, so the order of the modes does not matter.
    seen640x16 |= m.Width == 640 && m.Height == 480 && m.Format == D3DFMT_R5G6B5 && m.RefreshRate > 0;
    seen1024x32 |= m.Width == 1024 && m.Height == 768 && m.Format == D3DFMT_X8R8G8B8;
  }
  EXPECT_TRUE(seen640x16);
  EXPECT_TRUE(seen1024x32);
  D3DCAPS8 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.VertexProcessingCaps & D3DVTXPCAPS_POSITIONALLIGHTS);
  // 0xFFFE0101 is vertex shader version 1.1: 0xFFFE marks a vertex shader, followed by the major
  // and minor bytes.
  EXPECT_GE(caps.VertexShaderVersion, 0xFFFE0101u);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
  EXPECT_TRUE((caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE) && (caps.RasterCaps & D3DPRASTERCAPS_WFOG));
  EXPECT_TRUE(caps.AlphaCmpCaps & D3DPCMPCAPS_GREATEREQUAL);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D24S8),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24X4S4), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
  // The same 16-bit format passes full screen just above, so the windowed flag alone decides this
  // refusal.
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3DERR_NOTAVAILABLE);
  d3d->Release();

  // An injected adapter without hardware transform and lighting, desktop in 16 bits.
  qv::rec::Adapter a = qv::rec::DefaultAdapter();
  a.halCaps.VertexShaderVersion = D3DVS_VERSION(1, 0);
  a.desktop.Format = D3DFMT_R5G6B5;
  a.modes = {{800, 600, 60, D3DFMT_R5G6B5}};
  // Set before the next Direct3DCreate8, so that the new interface reports this adapter's single
  // mode and lower shader version.
  qv::rec::SetAdapter(a);
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  EXPECT_EQ(d3d->GetAdapterModeCount(0), 1u);
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 0));
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 1024;
  pp.BackBufferHeight = 768;
  pp.BackBufferFormat = D3DFMT_R5G6B5;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = FALSE;
  IDirect3DDevice8* dev = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
            D3DERR_INVALIDCALL);  // no such full-screen mode
  pp.BackBufferWidth = 800;
  pp.BackBufferHeight = 600;
  // 0x40 is D3DCREATE_HARDWARE_VERTEXPROCESSING. The size is valid by now, so the flags are what
  // is refused.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING | 0x40, &pp, &dev),
            D3DERR_INVALIDCALL);  // two vertex-processing flags
  // The injected code differs from the D3DERR_INVALIDCALL of the two refusals above, so the three
  // causes cannot be confused. The identical call after it succeeds.
  qv::rec::FailNext("CreateDevice", D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
            D3DERR_NOTAVAILABLE);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  D3DDISPLAYMODE mode;
  dev->GetDisplayMode(&mode);
  EXPECT_EQ(mode.Width, 800u);
  EXPECT_EQ(dev->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
  qv::rec::ResetAll();
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
}

}  // namespace
