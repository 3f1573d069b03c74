// Direct3D 8's rules for clears, viewports, getters, resets, locks and format checks, on the
// recording backend (the common code both backends share).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "d3d8/recording.h"
#include "fixtures/device_params.h"

namespace {

// Runs Direct3D calls against a small windowed device on the recording backend and checks the
// return codes and the state left behind. The fixture builds a fresh 16 x 8 device for each of its
// tests, and most of them walk a table of cases on that one device, so a case has to leave it
// usable for the next. Pixels are checked by locking the back buffer and reading it. Each test
// must release every resource it creates, because teardown expects the device's last reference to
// go. The format test needs no device, so it stands outside the fixture and selects and restores
// the backend itself.
class DeviceRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is chosen before Direct3DCreate8, so that the object and the device made from it
    // belong to the recorder.
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    qv::rec::ResetAll();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(16, 8, D3DFMT_D24S8, true);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  }
  void TearDown() override {
    // Release returns the references that remain, so a surface or buffer that a test forgot to
    // release can show up here as a count above 0. The device goes before the object that created
    // it.
    if (dev) { EXPECT_EQ(dev->Release(), 0u) << "device references left"; }
    if (d3d) d3d->Release();
    qv::rec::ResetAll();
    // The backend choice is global and outlives the test, so it is put back for tests that run
    // later in the same program.
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  }

  // The back buffer's pixels as 0x00RRGGBB (X8R8G8B8).
  std::vector<DWORD> BackBuffer() {
    IDirect3DSurface8* bb = nullptr;
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    std::vector<DWORD> px(size_t(desc.Width) * desc.Height);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x) {
        DWORD v;
        // Rows are stepped by Pitch, which is in bytes and may be larger than Width * 4. memcpy
        // reads the pixel without assuming anything about the alignment of the locked memory.
        memcpy(&v, static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        // The top byte of X8R8G8B8 has no defined meaning, so it is masked off before colours are
        // compared.
        px[y * desc.Width + x] = v & 0xFFFFFF;
      }
    bb->UnlockRect();
    bb->Release();
    return px;
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

TEST_F(DeviceRules, ClearCountsAndRectangles) {
  const D3DRECT corner = {0, 0, 4, 4};
  struct Case {
    const char* what;
    DWORD count;
    const D3DRECT* rects;
    int cleared;  // pixels of the 16 x 8 target that take the new colour
  } cases[] = {
      {"no count, no rectangles: the viewport", 0, nullptr, 128},
      {"a count without rectangles: the viewport", 1, nullptr, 128},
      {"rectangles with a count of 0: nothing", 0, &corner, 0},
      {"one rectangle", 1, &corner, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from black; otherwise the pixels coloured by the case before would be
    // counted again. The viewport covers the whole target, 16 * 8 = 128 pixels, and the corner
    // rectangle 4 * 4 = 16.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->Clear(c.count, c.rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF8040, 1.0f, 0), D3D_OK);
    int cleared = 0;
    for (DWORD p : BackBuffer()) cleared += p == 0xFF8040;
    EXPECT_EQ(cleared, c.cleared);
  }
}

// A maxZ above 1 is accepted and read back unclamped, as 7.5 is here, and an empty range such as
// 0.5..0.5 is valid. Only the negative minZ is refused.
TEST_F(DeviceRules, ViewportDepthRange) {
  struct Case {
    float minZ, maxZ;
    HRESULT expect;
  } cases[] = {{0.0f, 1.0f, D3D_OK}, {0.0f, 7.5f, D3D_OK}, {0.5f, 0.5f, D3D_OK}, {0.25f, 3.0f, D3D_OK},
               {-0.5f, 1.0f, D3DERR_INVALIDCALL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minZ << ".." << c.maxZ);
    D3DVIEWPORT8 vp = {0, 0, 16, 8, c.minZ, c.maxZ};
    EXPECT_EQ(dev->SetViewport(&vp), c.expect);
    D3DVIEWPORT8 got{};
    dev->GetViewport(&got);
    if (c.expect == D3D_OK) {
      EXPECT_EQ(got.MinZ, c.minZ);
      EXPECT_EQ(got.MaxZ, c.maxZ);
    } else {
      // A refused viewport must not be stored, so the getter may not return the -0.5 that was
      // passed in.
      EXPECT_NE(got.MinZ, c.minZ);
    }
  }
}

TEST_F(DeviceRules, GettersReportWhatDirect3DReports) {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0, 0, 1};
  ASSERT_EQ(dev->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(dev->SetLight(1, &light), D3D_OK);
  dev->LightEnable(0, TRUE);
  // Any nonzero value enables a light. Light 1 is switched on with 5 and then off, so it must read
  // back as plain FALSE.
  dev->LightEnable(1, 5);
  dev->LightEnable(1, FALSE);
  BOOL on = 0;
  ASSERT_EQ(dev->GetLightEnable(0, &on), D3D_OK);
  // An enabled light reads back as 128, not TRUE, so callers must test for nonzero and not compare
  // with TRUE.
  EXPECT_EQ(on, 128);
  ASSERT_EQ(dev->GetLightEnable(1, &on), D3D_OK);
  EXPECT_EQ(on, FALSE);

  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(96, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(dev->SetStreamSource(0, vb, 24), D3D_OK);
  // Unbinding with a stride of 0 clears the buffer, but the stride of 24 from the call before
  // stays and is what the getter reports.
  ASSERT_EQ(dev->SetStreamSource(0, nullptr, 0), D3D_OK);
  // Starts out non-null, so that the null found afterwards proves the getter wrote it. A null
  // result carries no reference, which leaves only vb to release.
  IDirect3DVertexBuffer8* got = vb;
  UINT stride = 0;
  ASSERT_EQ(dev->GetStreamSource(0, &got, &stride), D3D_OK);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(stride, 24u);
  vb->Release();
}

TEST_F(DeviceRules, ResetWhileDefaultPoolResourcesLiveLeavesTheDeviceNotReset) {
  struct Case {
    const char* what;
    bool renderTexture, heldBackBuffer, badFullScreen;
    HRESULT refused;
  } cases[] = {
      {"a render-target texture", true, false, false, D3DERR_DEVICELOST},
      {"a held back buffer", false, true, false, D3DERR_DEVICELOST},
      {"a full-screen size with no mode", false, false, true, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDirect3DTexture8* rt = nullptr;
    IDirect3DSurface8* bb = nullptr;
    if (c.renderTexture) {
      // Resources in the default pool must be gone before a reset, unlike managed ones, so this
      // live texture makes Reset fail.
      ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    }
    // GetBackBuffer adds a reference, and holding it blocks the reset just as a default-pool
    // texture does.
    if (c.heldBackBuffer) { ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK); }
    D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(16, 8, D3DFMT_D24S8, true);
    if (c.badFullScreen) {
      pp.Windowed = FALSE;
      pp.BackBufferWidth = 123;
      pp.BackBufferHeight = 45;
    }
    EXPECT_EQ(dev->Reset(&pp), c.refused);
    // Whichever code Reset returned, the device ends up in the same state: it reports that it
    // needs a reset, and Present fails as on a lost device.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    if (rt) rt->Release();
    if (bb) bb->Release();
    // Still not reset until a reset succeeds.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The parameters are built afresh because the full-screen case changed them and Reset can
    // write to them. The successful reset also gives the next case a working device.
    pp = qvtest::WindowedPresent(16, 8, D3DFMT_D24S8, true);
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  }
}

TEST_F(DeviceRules, ResetLeavesTheCallersParametersAlone) {
  D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(0, 0, D3DFMT_D24S8, true);
  pp.BackBufferCount = 0;
  pp.BackBufferFormat = D3DFMT_UNKNOWN;
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, 0u);
  EXPECT_EQ(pp.BackBufferHeight, 0u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_UNKNOWN);
  // The count is the exception among these fields: a 0 passed in comes back as 1, while the zero
  // size and unknown format stay as the caller wrote them.
  EXPECT_EQ(pp.BackBufferCount, 1u);
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DSURFACE_DESC desc;
  bb->GetDesc(&desc);
  EXPECT_GT(desc.Width, 0u);  // the window's size
  EXPECT_GT(desc.Height, 0u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  bb->Release();
}

TEST_F(DeviceRules, LockValidation) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);
  const RECT outside = {4, 4, 12, 12}, inverted = {6, 6, 2, 2};
  struct Case {
    const char* what;
    bool texture;
    const RECT* rect;
    HRESULT expect;
  } cases[] = {
      {"texture, whole level", true, nullptr, D3D_OK},
      {"texture, rectangle reaching outside the level", true, &outside, D3D_OK},
      {"surface, rectangle reaching outside", false, &outside, D3DERR_INVALIDCALL},
      {"surface, inverted rectangle", false, &inverted, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with junk values, so that the null pointer and zero pitch expected after a refusal
    // can only come from the call itself.
    D3DLOCKED_RECT lr = {99, reinterpret_cast<void*>(1)};
    HRESULT hr = c.texture ? tex->LockRect(0, &lr, c.rect, 0) : image->LockRect(&lr, c.rect, 0);
    EXPECT_EQ(hr, c.expect);
    if (SUCCEEDED(hr)) {
      ASSERT_NE(lr.pBits, nullptr);
      // Pitch is that of the full level, 8 pixels * 4 bytes = 32, even when only a rectangle is
      // locked.
      EXPECT_EQ(lr.Pitch, 32);
      memset(lr.pBits, 0xAB, 4);  // the memory handed out is the level's own
      // Each successful lock is undone at once, since the next case locks the same level or
      // surface again.
      EXPECT_EQ(c.texture ? tex->UnlockRect(0) : image->UnlockRect(), D3D_OK);
    } else {
      EXPECT_EQ(lr.pBits, nullptr);
      EXPECT_EQ(lr.Pitch, 0);
    }
  }
  // A second lock of a locked surface is refused the same way.
  D3DLOCKED_RECT lr;
  ASSERT_EQ(image->LockRect(&lr, nullptr, 0), D3D_OK);
  D3DLOCKED_RECT again = {99, reinterpret_cast<void*>(1)};
  EXPECT_EQ(image->LockRect(&again, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(again.pBits, nullptr);
  EXPECT_EQ(again.Pitch, 0);
  image->UnlockRect();
  // Texture levels that are not locked unlock without complaint; levels that do not exist do not.
  EXPECT_EQ(tex->UnlockRect(1), D3D_OK);
  EXPECT_EQ(tex->UnlockRect(5), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT none = {99, reinterpret_cast<void*>(1)};
  EXPECT_EQ(tex->LockRect(5, &none, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(none.pBits, nullptr);
  image->Release();
  tex->Release();

  // Starts as a non-null junk pointer to show that a failed creation writes null. Write-only is a
  // usage for buffers, not textures.
  IDirect3DTexture8* writeOnly = reinterpret_cast<IDirect3DTexture8*>(1);
  EXPECT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_WRITEONLY, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &writeOnly),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(writeOnly, nullptr);
}

TEST(DeviceFormatRules, DisplayAndBackBufferFormats) {
  qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  qv::rec::ResetAll();  // desktop X8R8G8B8; modes in X8R8G8B8 and R5G6B5
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  struct Case {
    D3DFORMAT display, backBuffer;
    BOOL windowed;
    HRESULT expect;
  } cases[] = {
      {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3D_OK},
      {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3D_OK},
      {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},
      {D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, D3D_OK},
      {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
      {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, FALSE, D3DERR_NOTAVAILABLE},
      {D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE, D3DERR_NOTAVAILABLE},  // no mode in that format
      {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, D3D_OK},
      {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE, D3D_OK},
      {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},
      {D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},  // not the desktop's format
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.display << " / " << c.backBuffer << (c.windowed ? " windowed" : " full"));
    // Full screen needs a display mode in the given format, windowed needs the desktop's own
    // format. In both, the back buffer may differ from the display format only by having alpha in
    // place of the unused bits.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, c.display, c.backBuffer, c.windowed), c.expect);
  }
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_UNKNOWN, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3D_OK);
  // A 16-bit desktop takes windowed back buffers of its own family only.
  qv::rec::Adapter a = qv::rec::DefaultAdapter();
  a.desktop.Format = D3DFMT_X1R5G5B5;
  // The mode list changes along with the desktop format, because the full-screen check below needs
  // a mode in X1R5G5B5, which the default adapter lacks.
  a.modes = {{640, 480, 60, D3DFMT_X1R5G5B5}};
  qv::rec::SetAdapter(a);
  IDirect3D8* d3d16 = Direct3DCreate8(D3D_SDK_VERSION);
  EXPECT_EQ(d3d16->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, TRUE), D3D_OK);
  EXPECT_EQ(d3d16->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d16->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE), D3D_OK);
  d3d16->Release();
  d3d->Release();
  // Drops the 16-bit adapter, so that later tests find the default desktop and modes again.
  qv::rec::ResetAll();
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
}

}  // namespace
