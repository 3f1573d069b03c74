// The OpenGL backend drawing into small targets on the offscreen driver, read back through
// locks: every case compares pixels with a per-channel tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "fixtures/device_params.h"

namespace {

// Draws small scenes through the OpenGL backend and compares single pixels read back from the
// target. The GlDevice fixture creates a 64 x 64 device with lighting and culling off, Quad draws
// a pretransformed rectangle with whatever state is set, and Read copies a surface that At then
// indexes. Most tests follow one path: clear, set state, draw, unbind, read, compare. The
// GlPresent tests create their own devices instead, since they choose the window size first and
// look at the presented image. Where no video driver is found the tests are skipped, not failed.
struct TLVertex {  // 0x144: XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
// These positions go through the world, view and projection matrices, unlike those of TLVertex.
// The members must stay in FVF order, because sizeof is passed as the stride and the backend finds
// each part by its offset.
struct LVertex {  // 0x142: XYZ | DIFFUSE | TEX1
  float x, y, z;
  DWORD color;
  float u, v;
};
// Has to describe TLVertex exactly: 16 bytes of position, 4 of colour and 8 of coordinates make
// the stride of 28.
constexpr DWORD kFvfTL = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kFvfL = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Compares all four bytes, alpha included, each within tol. Pixels taken through At have alpha
// forced to 255, so there the comparison comes down to the colour.
bool Near(DWORD a, DWORD b, int tol) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
  return true;
}

std::string Hex(DWORD v) {
  char b[16];
  snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

// Holds the device and the drawing helpers. Tests change state freely and need not restore it, as
// each one gets a new device; what they must do is release everything they create, or the count in
// TearDown is not 0.
class GlDevice : public ::testing::Test {
 protected:
  void SetUp() override { Create(64, 64, D3DFMT_D24S8); }
  // Tells a machine without a driver or context, which skips the test, from any other creation
  // error, which fails it. A skip or a failed ASSERT returns from this function early, and dev may
  // then still be null.
  void Create(UINT w, UINT h, D3DFORMAT depth) {
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) GTEST_SKIP() << "no video driver";
    D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(w, h, depth, true);
    HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev);
    if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(hr, D3D_OK);
    width = w;
    height = h;
    // A new Direct3D 8 device has lighting on and culls counter-clockwise triangles. Without these
    // two calls, untransformed vertices would lose their own colour to the lighting, and some
    // windings would vanish.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  // Runs after a skipped set-up too, hence the null checks. The device is released before the
  // object that created it.
  void TearDown() override {
    if (dev) {
      EXPECT_EQ(dev->Release(), 0u);
    }
    if (d3d) d3d->Release();
  }

  // The current render target read back through a lock, as 0xAARRGGBB.
  std::vector<DWORD> Read(IDirect3DSurface8* surface = nullptr) {
    IDirect3DSurface8* s = surface;
    // GetRenderTarget adds a reference, given back below. A surface passed in stays the caller's
    // and is not released here.
    if (!s) dev->GetRenderTarget(&s);
    D3DSURFACE_DESC desc;
    s->GetDesc(&desc);
    // One DWORD per pixel: the surface must have a 32-bit format, since the rows below are copied
    // as Width * 4 bytes.
    std::vector<DWORD> out(size_t(desc.Width) * desc.Height);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Copied row by row because the pitch may be larger than the visible width.
    for (UINT y = 0; y < desc.Height; ++y)
      memcpy(&out[size_t(y) * desc.Width], static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, desc.Width * 4);
    s->UnlockRect();
    if (!surface) s->Release();
    // At needs this width. It is that of the most recent Read, so pixels of an earlier read of
    // another size can no longer be indexed through At.
    readW = desc.Width;
    return out;
  }
  // Sets the top byte to 0xFF, since formats without alpha leave it open. Tests that care about
  // alpha have to look at the vector itself.
  DWORD At(const std::vector<DWORD>& px, int x, int y) { return px[size_t(y) * readW + x] | 0xFF000000; }

  // The corners go top left, top right, bottom left, bottom right, which makes the first triangle
  // of the strip clockwise on screen. It selects kFvfTL and leaves it selected, so a test that
  // goes on with other vertices must set its format again. Colour, blending and textures come from
  // the state current at the call.
  void Quad(float x1, float y1, float x2, float y2, DWORD color, float z = 0.5f, float rhw = 1.0f) {
    TLVertex v[4] = {{x1, y1, z, rhw, color, 0, 0}, {x2, y1, z, rhw, color, 1, 0},
                     {x1, y2, z, rhw, color, 0, 1}, {x2, y2, z, rhw, color, 1, 1}};
    dev->SetVertexShader(kFvfTL);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  UINT width = 0, height = 0, readW = 0;
};

TEST_F(GlDevice, ClearWholeAndPartial) {
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF336699, 1.0f, 0),
            D3D_OK);
  // The right and bottom edges are exclusive: {4, 4, 12, 8} covers x 4 to 11 and y 4 to 7. That is
  // why (11, 7) is expected orange while (12, 7) and (11, 8) keep the first colour.
  D3DRECT r[2] = {{4, 4, 12, 8}, {40, 50, 64, 64}};
  dev->Clear(2, r, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0);
  auto px = Read();
  struct Case {
    int x, y;
    DWORD expect;
  } cases[] = {{0, 0, 0xFF336699}, {4, 4, 0xFFFF8000}, {11, 7, 0xFFFF8000}, {12, 7, 0xFF336699},
               {11, 8, 0xFF336699}, {63, 63, 0xFFFF8000}, {39, 63, 0xFF336699}};
  for (const Case& c : cases) EXPECT_TRUE(Near(At(px, c.x, c.y), c.expect, 1)) << c.x << "," << c.y << " " << Hex(At(px, c.x, c.y));
  // A viewport limits the clear.
  D3DVIEWPORT8 vp = {32, 0, 32, 16, 0, 1};
  dev->SetViewport(&vp);
  // With no rectangles the clear fills the viewport, here x 32 to 63 and y 0 to 15. The pixels
  // checked to the left of it and below it keep the blue of the first clear.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  px = Read();
  EXPECT_TRUE(Near(At(px, 40, 8), 0xFF00FF00, 1));
  EXPECT_TRUE(Near(At(px, 20, 8), 0xFF336699, 1));
  EXPECT_TRUE(Near(At(px, 40, 20), 0xFF336699, 1));
}

// In Direct3D 8 pixel centres lie on whole coordinates, and left and top edges belong to the
// shape. A quad from 10 to 20 therefore lights pixels 10 to 19 both ways, 100 in all, whereas
// OpenGL puts its centres at one half.
TEST_F(GlDevice, PretransformedQuadCoversExactlyItsPixels) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  Quad(10, 10, 20, 20, 0xFFFFFFFF);
  dev->EndScene();
  auto px = Read();
  int covered = 0, outside = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool lit = (At(px, x, y) & 0xFFFFFF) == 0xFFFFFF;
      bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
      // Counting both sides catches a hole within the square as well as a stray pixel outside it.
      covered += lit && inside;
      outside += lit && !inside;
    }
  EXPECT_EQ(covered, 100);
  EXPECT_EQ(outside, 0);
  // The bounds tell in which direction a shifted quad has moved, which the two counts cannot. The
  // start values lie outside the image, so an empty picture fails here too.
  int minx = 99, miny = 99, maxx = -1, maxy = -1;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((At(px, x, y) & 0xFFFFFF) == 0xFFFFFF) {
        minx = std::min(minx, x); maxx = std::max(maxx, x); miny = std::min(miny, y); maxy = std::max(maxy, y);
      }
  EXPECT_EQ(minx, 10); EXPECT_EQ(maxx, 19); EXPECT_EQ(miny, 10); EXPECT_EQ(maxy, 19);
}

TEST_F(GlDevice, TransformedGeometryIsTopLeftOriented) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // Identity transforms: clip space. The top-left quarter has x < 0 and y > 0.
  LVertex v[4] = {{-1, 1, 0.5f, 0xFFFF0000, 0, 0}, {0, 1, 0.5f, 0xFFFF0000, 0, 0},
                  {-1, 0, 0.5f, 0xFFFF0000, 0, 0}, {0, 0, 0.5f, 0xFFFF0000, 0, 0}};
  dev->SetVertexShader(kFvfL);
  dev->BeginScene();
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LVertex)), D3D_OK);
  dev->EndScene();
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 5, 5), 0xFFFF0000, 1));
  // Clip coordinate 0 lands on screen coordinate 32, and right and bottom edges are exclusive.
  // Pixel 31 is thus the last one lit and pixel 32 the first one dark.
  EXPECT_TRUE(Near(At(px, 31, 31), 0xFFFF0000, 1));
  EXPECT_TRUE(Near(At(px, 32, 5), 0xFF000000, 1));
  EXPECT_TRUE(Near(At(px, 5, 32), 0xFF000000, 1));
  EXPECT_TRUE(Near(At(px, 50, 50), 0xFF000000, 1));
}

// Runs each cull mode against both windings. The mode names the winding that is removed, so
// D3DCULL_CCW keeps clockwise triangles.
TEST_F(GlDevice, CullModesFollowScreenWinding) {
  struct Case {
    DWORD cull;
    bool clockwise;
    bool visible;
  } cases[] = {{D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}, {D3DCULL_CCW, true, true},
               {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},   {D3DCULL_CW, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise"));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, c.cull);
    // On screen (y down): (8,8) -> (56,8) -> (8,56) turns clockwise.
    TLVertex cw[3] = {{8, 8, 0.5f, 1, 0xFF00FF00, 0, 0}, {56, 8, 0.5f, 1, 0xFF00FF00, 0, 0},
                      {8, 56, 0.5f, 1, 0xFF00FF00, 0, 0}};
    // Swapping two corners reverses the winding and keeps the covered area, so the same pixel
    // answers for both cases.
    if (!c.clockwise) std::swap(cw[1], cw[2]);
    dev->SetVertexShader(kFvfTL);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(TLVertex));
    auto px = Read();
    EXPECT_EQ(Near(At(px, 16, 16), 0xFF00FF00, 1), c.visible);
  }
  // Transformed triangles: clockwise in clip space with y up is clockwise on screen as well.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // Vertices that go through the matrices must agree with the pretransformed ones about what
  // clockwise means. With counter-clockwise triangles culled, this one has to stay.
  LVertex t[3] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}};
  dev->SetVertexShader(kFvfL);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(LVertex));
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 8, 8), 0xFFFFFFFF, 1));
}

// Each row is worked out as source x its factor + destination x its factor. For SRCALPHA and
// INVSRCALPHA, alpha 0x80 is about 0.502, so 0xFF becomes 0x80 and 0x80 becomes 0x40 over black.
TEST_F(GlDevice, BlendPairs) {
  struct Case {
    DWORD src, dst;
    DWORD dest, color;  // what is there, what is drawn (ARGB)
    DWORD expect;
  } cases[] = {
      {D3DBLEND_ONE, D3DBLEND_ZERO, 0xFF204060, 0x80C08040, 0xFFC08040},
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF000000, 0x80FF8000, 0xFF804000},
      {D3DBLEND_ONE, D3DBLEND_ONE, 0xFF204060, 0xFF302010, 0xFF506070},
      {D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFF202020, 0x80FF0000, 0xFFA02020},
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0xFF80FF40, 0xFF808080, 0xFF408020},
      {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0xFF000000, 0xFF808080, 0xFF404040},
      {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080, 0xFFFF4000, 0xFF802000},
      {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFF00FF80, 0xFFFFFFFF, 0xFFFF007F},
      {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, 0xFFFFFFFF, 0x40000000, 0xFFBFBFBF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "src " << c.src << " dst " << c.dst);
    // Switched off so that each row starts plain, then on again with the pair under test once the
    // destination colour is in place.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, c.dest, 1.0f, 0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, c.src);
    dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
    // Both the colour and the alpha of the quad are taken from its vertices. Alpha matters as much
    // as colour here, because it feeds the source alpha factors.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Quad(8, 8, 40, 40, c.color);
    auto px = Read();
    // The tolerance of 2 leaves room for rounding, as half of 0xFF can come out as 0x7F or 0x80.
    EXPECT_TRUE(Near(At(px, 20, 20), c.expect, 2)) << Hex(At(px, 20, 20)) << " expected " << Hex(c.expect);
  }
}

// A target with stored alpha must use it: the clear leaves 0x40, about 0.25, so the black source
// adds nothing and white keeps the remaining 0.75, which is 0xBF.
TEST_F(GlDevice, DestAlphaOfAnAlphaTargetBlends) {
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface8* s = nullptr;
  rt->GetSurfaceLevel(0, &s);
  ASSERT_EQ(dev->SetRenderTarget(s, nullptr), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40FFFFFF, 1.0f, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  Quad(0, 0, 32, 32, 0xFF000000);
  auto px = Read();
  // Indexes the vector directly with the target's width of 32 and masks the top byte, so just the
  // blended colour is compared.
  EXPECT_TRUE(Near(px[16 * 32 + 16] & 0xFFFFFF, 0xBFBFBF, 2)) << Hex(px[16 * 32 + 16]);
  // The back buffer has to be the target again before the texture is given up, since a bound
  // target is still in use by the device.
  IDirect3DSurface8* bb = nullptr;
  dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  dev->SetRenderTarget(bb, nullptr);
  bb->Release();
  s->Release();
  rt->Release();
}

// The back buffer has no alpha (X8R8G8B8): its destination alpha is 1 however its pixels were
// last written (a clear, a draw, a blended draw or a locked write with a zero top byte).
TEST_F(GlDevice, TheBackBufferWithoutAlphaBlendsWithAnOpaqueDestination) {
  enum Write { kClear, kDraw, kBlendedDraw, kLock };
  // Each round writes the same colour with a zero top byte by a different route, then runs the
  // same blend over it.
  for (Write w : {kClear, kDraw, kBlendedDraw, kLock}) {
    SCOPED_TRACE(testing::Message() << "written by " << int(w));
    // The previous round left blending on with its own factors, so every round sets the whole
    // state again before it writes.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // In the clear round this call is the write under test. In the other rounds it only lays down
    // black, which the write must cover.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, w == kClear ? 0x00C08040 : 0xFF000000, 1.0f, 0);
    if (w == kDraw) Quad(0, 0, 64, 64, 0x00C08040);
    if (w == kBlendedDraw) {
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
      dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
      // A blend operation other than ADD, with factors ONE and ZERO, forces a real blended draw
      // whose result is still the source colour.
      dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT);
      Quad(0, 0, 64, 64, 0x00C08040);  // subtracting nothing: the colour itself
      // Back to addition, because the check at the end of the round relies on it.
      dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    }
    if (w == kLock) {
      IDirect3DSurface8* bb = nullptr;
      dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
      D3DLOCKED_RECT lr;
      // Locked without the read-only flag, so unlocking carries the new pixels into the back
      // buffer.
      ASSERT_EQ(bb->LockRect(&lr, nullptr, 0), D3D_OK);
      for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
          reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0x00C08040;
      bb->UnlockRect();
      bb->Release();
    }
    // Kept as it is where the destination's alpha is 1; black where it were 0.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
    // The result is white x 0 + destination x its alpha. An alpha read as 1 leaves 0xC08040 in
    // place, and one read as 0 would give black.
    Quad(8, 8, 40, 40, 0xFFFFFFFF);
    auto px = Read();
    EXPECT_TRUE(Near(At(px, 20, 20), 0xFFC08040, 2)) << Hex(At(px, 20, 20));
    // Presenting here makes the next round start on a back buffer that has already been shown
    // once.
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
}

// The reference is on the scale of 0 to 255, and equality passes. The two quads on either side of
// 128 would not be told apart if the comparison were off by one step.
TEST_F(GlDevice, AlphaTestGreaterEqual) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev->SetRenderState(D3DRS_ALPHAREF, 128);
  // Colour and alpha both come from the vertices. On stage 0 the second argument starts as
  // D3DTA_CURRENT, which there means the diffuse colour.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  Quad(0, 0, 20, 20, 0x7FFF0000);   // 127: rejected
  Quad(20, 0, 40, 20, 0x80FF0000);  // 128: kept
  Quad(40, 0, 60, 20, 0xFFFF0000);
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 10, 10), 0xFF000000, 1));
  EXPECT_TRUE(Near(At(px, 30, 10), 0xFFFF0000, 1));
  EXPECT_TRUE(Near(At(px, 50, 10), 0xFFFF0000, 1));
}

// Builds a left-handed projection for row vectors: _34 = 1 copies the view depth into w, and _33
// with _43 map zn to 0 and zf to 1 after the division. The field of view is in radians, aspect is
// width over height, and zn and zf must differ.
D3DMATRIX Perspective(float fovy, float aspect, float zn, float zf) {
  D3DMATRIX m{};
  float ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect;
  m._11 = xs;
  m._22 = ys;
  m._33 = zf / (zf - zn);
  m._34 = 1.0f;
  m._43 = -zn * zf / (zf - zn);
  return m;
}

TEST_F(GlDevice, DepthOrderingAndAFarDecal) {
  D3DMATRIX proj = Perspective(1.0471976f, 1.0f, 0.1f, 25000.0f);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  // Near 0.1 and far 25000 leave ordinary depth almost no resolution far away. Between 1999.5 and
  // 2000 it changes by about 0.1 x (1/1999.5 - 1/2000) = 1.25e-8, less than a 24-bit step of 6e-8.
  // Depth by w spreads its values evenly enough to separate the two.
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_USEW);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetVertexShader(kFvfL);
  // Draws a square facing the camera at depth z. It relies on kFvfL being selected above, as it
  // does not set the format itself.
  auto wall = [&](float z, float half, DWORD color) {
    LVertex v[4] = {{-half, half, z, color, 0, 0}, {half, half, z, color, 0, 0},
                    {-half, -half, z, color, 0, 0}, {half, -half, z, color, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LVertex));
  };
  struct Case {
    float z1;
    DWORD c1;
    float z2;
    DWORD c2;
    DWORD expect;
  } cases[] = {
      {10.0f, 0xFFFF0000, 20.0f, 0xFF00FF00, 0xFFFF0000},          // near first, far hidden
      {20.0f, 0xFF00FF00, 10.0f, 0xFFFF0000, 0xFFFF0000},          // far first, near drawn over
      {1999.5f, 0xFFFF0000, 2000.0f, 0xFF00FF00, 0xFFFF0000},      // half a unit apart at 2000
      {2000.0f, 0xFF00FF00, 1999.5f, 0xFFFF0000, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z1 << " then " << c.z2);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The half size equals the distance, so a wall reaches 1.73 in clip space at any depth and
    // fills the picture. The middle pixel is thus covered by both walls and depth alone decides.
    wall(c.z1, c.z1, c.c1);
    wall(c.z2, c.z2, c.c2);
    auto px = Read();
    EXPECT_TRUE(Near(At(px, 32, 32), c.expect, 1)) << Hex(At(px, 32, 32));
  }
  // A ground plane about 2000 units ahead with a decal 0.5 units above it.
  D3DMATRIX view{};
  view._11 = view._22 = view._33 = view._44 = 1;
  view._42 = -500.0f;  // camera 500 units up: the ground far ahead is seen at a grazing angle
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // A horizontal strip at height y, from 1500 to 2500 units ahead and wide enough to cross the
  // whole picture.
  auto ground = [&](float y, DWORD color) {
    LVertex v[4] = {{-3000, y, 1500, color, 0, 0}, {3000, y, 1500, color, 0, 0},
                    {-3000, y, 2500, color, 0, 0}, {3000, y, 2500, color, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LVertex));
  };
  ground(0.0f, 0xFF00FF00);
  // Along one line of sight the decal is met slightly earlier than the ground, for instance at
  // 1998 where the ground is at 2000. It must win in every pixel.
  ground(0.5f, 0xFFFF0000);
  auto px = Read();
  int green = 0, red = 0;
  // With the camera 500 units up, the strip spans screen rows of about 43 at its far end to 50 at
  // its near end. Rows 44 to 48 are well inside both layers, so any green pixel there is ground
  // showing through.
  for (int y = 44; y < 49; ++y)
    for (int x = 0; x < 64; ++x) {
      DWORD p = At(px, x, y);
      red += Near(p, 0xFFFF0000, 1);
      green += Near(p, 0xFF00FF00, 1);
    }
  EXPECT_GT(red, 0);
  EXPECT_EQ(green, 0);
}

TEST_F(GlDevice, StencilCountsWithIncrAndDecr) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  // With depth testing off every fragment reaches the stencil pass operation, so the counts depend
  // on coverage alone.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  // The quads that count must not be seen: they change the stencil and leave the colour black.
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  // The overlaps build the counts. Pixel (12, 4) lies in the first quad only and holds 1, (20, 4)
  // lies in two and holds 2, (20, 20) lies in all three and holds 3, and (4, 56) stays at 0.
  Quad(0, 0, 48, 48, 0xFFFFFFFF);
  Quad(16, 0, 64, 48, 0xFFFFFFFF);
  Quad(16, 16, 64, 64, 0xFFFFFFFF);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
  Quad(0, 0, 8, 8, 0xFFFFFFFF);  // 1 -> 0
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  // KEEP is needed for the painting passes. If they still changed the counts, a pixel painted for
  // one reference could match the next one as well.
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  const DWORD colors[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  // Four full-size quads, each let through where the count equals its reference, turn the stencil
  // values into colours that can be read back.
  for (DWORD ref = 0; ref < 4; ++ref) {
    dev->SetRenderState(D3DRS_STENCILREF, ref);
    Quad(0, 0, 64, 64, colors[ref]);
  }
  auto px = Read();
  struct Case {
    int x, y;
    DWORD expect;
  } cases[] = {{4, 4, colors[0]}, {12, 4, colors[1]}, {20, 4, colors[2]}, {20, 20, colors[3]},
               {56, 56, colors[1]}, {4, 56, colors[0]}, {56, 4, colors[1]}};
  for (const Case& c : cases)
    EXPECT_TRUE(Near(At(px, c.x, c.y), c.expect, 1)) << c.x << "," << c.y << " " << Hex(At(px, c.x, c.y));
  // DECRSAT stops at zero, DECR wraps to 255.
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  // Clears the stencil alone. The colours painted above remain, which is why the final check on
  // the left half is just "not yellow".
  dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
  Quad(0, 0, 32, 64, 0xFFFFFFFF);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
  Quad(32, 0, 64, 64, 0xFFFFFFFF);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILREF, 255);
  // With a reference of 255, yellow appears where the count wrapped from 0 to 255. The saturating
  // half stayed at 0 and rejects the quad.
  Quad(0, 0, 64, 64, 0xFFFFFF00);
  px = Read();
  EXPECT_TRUE(Near(At(px, 48, 32), 0xFFFFFF00, 1));
  EXPECT_FALSE(Near(At(px, 16, 32), 0xFFFFFF00, 1));
}

// Fills a one-level managed texture with copies of one pixel. The pixel is given as raw bytes in
// the format's own memory order, and bytes is its size. The caller owns the texture returned and
// gets null when it cannot be created.
IDirect3DTexture8* SolidTexture(IDirect3DDevice8* dev, D3DFORMAT format, const BYTE* pixel, UINT bytes, UINT size) {
  IDirect3DTexture8* t = nullptr;
  if (dev->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &t) != D3D_OK) return nullptr;
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  for (UINT y = 0; y < size; ++y)
    for (UINT x = 0; x < size; ++x) memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * bytes, pixel, bytes);
  t->UnlockRect(0);
  return t;
}

// Each row gives the bytes in memory and the colour they must show. For A4R4G4B4 the bytes 0x84
// 0xF2 form 0xF284, so red is 2, green 8 and blue 4, and each digit is doubled to give 0x228844.
TEST_F(GlDevice, TextureFormatsAreDecodedForDrawing) {
  struct Case {
    const char* name;
    D3DFORMAT format;
    std::vector<BYTE> pixel;  // one pixel (or one 4x4 block) as Direct3D lays it out
    DWORD expect;             // ARGB drawn with SELECTARG1 texture into a black target, no blending
    int tol;
  } cases[] = {
      {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x10, 0x80, 0xF0, 0xFF}, 0xFFF08010, 1},
      {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x10, 0x80, 0xF0, 0x00}, 0xFFF08010, 1},
      {"R8G8B8", D3DFMT_R8G8B8, {0x10, 0x80, 0xF0}, 0xFFF08010, 1},
      {"R5G6B5", D3DFMT_R5G6B5, {0xE0, 0x07}, 0xFF00FF00, 1},
      {"X1R5G5B5", D3DFMT_X1R5G5B5, {0x1F, 0x00}, 0xFF0000FF, 1},
      {"A1R5G5B5", D3DFMT_A1R5G5B5, {0x00, 0xFC}, 0xFFFF0000, 1},
      {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x84, 0xF2}, 0xFF228844, 1},
      {"X4R4G4B4", D3DFMT_X4R4G4B4, {0x0F, 0x0F}, 0xFFFF00FF, 1},
      {"R3G3B2", D3DFMT_R3G3B2, {0xE3}, 0xFFFF00FF, 1},
      {"A8R3G3B2", D3DFMT_A8R3G3B2, {0x1C, 0xFF}, 0xFF00FF00, 1},
      {"L8", D3DFMT_L8, {0x80}, 0xFF808080, 1},
      {"A8L8", D3DFMT_A8L8, {0x40, 0xFF}, 0xFF404040, 1},
      // DXT1 block: colour 0 = red (0xF800), colour 1 = blue, every index 0.
      {"DXT1", D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFFFF0000, 1},
      // DXT5 block: alpha endpoints 255/0 index 0, colour green, index 1 (= blue).
      {"DXT5", D3DFMT_DXT5, {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55},
       0xFF0000FF, 1},
  };
  // Takes the texture colour alone, so the vertex colour has no part in the result and a decoding
  // mistake shows unmixed.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture8* t = nullptr;
    // Compressed formats cannot go through SolidTexture, which writes pixel by pixel: their
    // smallest unit is a block of 4 x 4 pixels.
    bool dxt = c.format == D3DFMT_DXT1 || c.format == D3DFMT_DXT5;
    if (dxt) {
      ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, c.format, D3DPOOL_MANAGED, &t), D3D_OK);
      D3DLOCKED_RECT lr;
      t->LockRect(0, &lr, nullptr, 0);
      // An 8 x 8 texture is 2 x 2 blocks, so the loops step over blocks and one pitch leads to the
      // next row of blocks.
      for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
          memcpy(static_cast<BYTE*>(lr.pBits) + by * lr.Pitch + bx * c.pixel.size(), c.pixel.data(), c.pixel.size());
      // Two blocks per row: 16 bytes for DXT1 and 32 for DXT5.
      EXPECT_EQ(lr.Pitch, int(2 * c.pixel.size()));
      t->UnlockRect(0);
    } else {
      t = SolidTexture(dev, c.format, c.pixel.data(), UINT(c.pixel.size()), 8);
    }
    ASSERT_NE(t, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, t);
    Quad(0, 0, 32, 32, 0xFFFFFFFF);
    // Unbound and released before the read, so the result has to come from the draw that was
    // already issued.
    dev->SetTexture(0, nullptr);
    t->Release();
    auto px = Read();
    EXPECT_TRUE(Near(At(px, 16, 16), c.expect, c.tol)) << Hex(At(px, 16, 16)) << " expected " << Hex(c.expect);
  }
}

// Gives every texel its own colour, red growing with x and green with y, so a sample that is off
// by one texel or has its axes swapped cannot match.
TEST_F(GlDevice, PointSamplingIsTexelExactAndModulateUsesDiffuse) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF000000 | (x * 0x40) << 16 | (y * 0x40) << 8 | 0x20;
  t->UnlockRect(0);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->SetTexture(0, t);
  // Point filtering returns a texel's colour unmixed, which is what lets the first comparison
  // below use a tolerance of 0.
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  // The half-pixel offset lines up pixel centres with texels: pixel 8 samples at 0.5 / 16 of the
  // width, well inside the first texel.
  Quad(7.5f, 7.5f, 23.5f, 23.5f, 0xFFFFFFFF);  // each texel covers 4 x 4 pixels from (8, 8)
  // Modulate (stage 0's default) with a half-grey diffuse.
  Quad(39.5f, 7.5f, 55.5f, 23.5f, 0xFF808080);
  dev->SetTexture(0, nullptr);
  t->Release();
  auto px = Read();
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx) {
      DWORD expect = 0xFF000000 | (tx * 0x40) << 16 | (ty * 0x40) << 8 | 0x20;
      // k runs through the 16 pixels that one texel covers, k % 4 across and k / 4 down.
      for (int k = 0; k < 16; ++k) {
        int x = 8 + tx * 4 + k % 4, y = 8 + ty * 4 + k / 4;
        ASSERT_TRUE(Near(At(px, x, y), expect, 0)) << x << "," << y << " " << Hex(At(px, x, y));
      }
      // Multiplying by 0x80 of 0xFF halves each channel: 0xC0 becomes 0x60 and the constant blue
      // 0x20 becomes 0x10. The tolerance takes up the rounding.
      DWORD half = 0xFF000000 | ((tx * 0x40) / 2) << 16 | ((ty * 0x40) / 2) << 8 | 0x10;
      EXPECT_TRUE(Near(At(px, 40 + tx * 4 + 1, 8 + ty * 4 + 1), half, 2)) << Hex(At(px, 40 + tx * 4 + 1, 8 + ty * 4 + 1));
    }
}

TEST_F(GlDevice, PerspectiveCorrectThroughReciprocalW) {
  // A textured strip whose right edge is four times as far: the texture's middle (u = 0.5)
  // lands at the screen point where 1/w interpolation puts it, not at the middle.
  IDirect3DTexture8* t = nullptr;
  // One red and one blue texel put the colour change at u = 0.5, so the colour of a pixel tells on
  // which side of the middle it was sampled.
  ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  reinterpret_cast<DWORD*>(lr.pBits)[0] = 0xFFFF0000;
  reinterpret_cast<DWORD*>(lr.pBits)[1] = 0xFF0000FF;
  t->UnlockRect(0);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // The fourth vertex member is 1/w: 1 on the left is distance 1, and 0.25 on the right is
  // distance 4.
  float rl = 1.0f, rr = 0.25f;
  TLVertex v[4] = {{0, 0, 0.5f, rl, 0xFFFFFFFF, 0, 0}, {64, 0, 0.5f, rr, 0xFFFFFFFF, 1, 0},
                   {0, 16, 0.5f, rl, 0xFFFFFFFF, 0, 1}, {64, 16, 0.5f, rr, 0xFFFFFFFF, 1, 1}};
  dev->SetVertexShader(kFvfTL);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
  dev->SetTexture(0, nullptr);
  t->Release();
  auto px = Read();
  // u(s) = (s * rr) / ((1 - s) * rl + s * rr) = 0.5 at s = 0.8: x = 51.2.
  EXPECT_TRUE(Near(At(px, 48, 8), 0xFFFF0000, 1)) << Hex(At(px, 48, 8));
  // The pair brackets the change at 51.2. Plain linear interpolation would put it at 32 and turn
  // pixel 48 blue.
  EXPECT_TRUE(Near(At(px, 54, 8), 0xFF0000FF, 1)) << Hex(At(px, 54, 8));
}

// Draws into a texture, then shows the texture on the back buffer, and finally locks the texture's
// level to read the same drawing directly.
TEST_F(GlDevice, RenderToTextureAndSampleIt) {
  IDirect3DTexture8* rt = nullptr;
  ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  rt->GetSurfaceLevel(0, &level);
  IDirect3DSurface8* bb = nullptr;
  IDirect3DSurface8* zs = nullptr;
  // Both calls add a reference. The surfaces are kept to bring the first target back and are
  // released at the end.
  dev->GetRenderTarget(&bb);
  dev->GetDepthStencilSurface(&zs);
  ASSERT_EQ(dev->SetRenderTarget(level, zs), D3D_OK);
  D3DVIEWPORT8 vp;
  dev->GetViewport(&vp);
  // Setting a target resets the viewport to the target's size, so the clear and the draw that
  // follow cover 16 x 16 pixels without further calls.
  EXPECT_EQ(vp.Width, 16u);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  Quad(8, 0, 16, 16, 0xFF00FF00);
  // The target is switched back before the texture is bound: a texture must not be sampled while
  // it is being drawn into.
  ASSERT_EQ(dev->SetRenderTarget(bb, zs), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->SetTexture(0, rt);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Sixteen texels spread over 32 pixels. The red left half must land on pixels 0 to 15 and the
  // green right half on 16 to 31.
  Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFF);
  dev->SetTexture(0, nullptr);
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 4, 16), 0xFFFF0000, 1)) << Hex(At(px, 4, 16));
  EXPECT_TRUE(Near(At(px, 28, 16), 0xFF00FF00, 1)) << Hex(At(px, 28, 16));
  // The render target's level locks and reads back what was drawn.
  auto rtpx = Read(level);
  // Read has set readW to 16 by now, so the pixels of the back buffer above had to be checked
  // first. Row 4, column 12 lies in the green half.
  EXPECT_TRUE(Near(rtpx[4 * 16 + 12] | 0xFF000000, 0xFF00FF00, 1));
  level->Release();
  rt->Release();
  bb->Release();
  zs->Release();
}

TEST_F(GlDevice, SixCubeFacesSampledBack) {
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &cube), D3D_OK);
  const DWORD colors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  IDirect3DSurface8* bb = nullptr;
  dev->GetRenderTarget(&bb);
  // Clears each face to its own colour through its own surface. The surface is released while
  // still the target, as the device keeps what it has bound.
  for (int f = 0; f < 6; ++f) {
    IDirect3DSurface8* face = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(f), 0, &face), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(face, nullptr), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, colors[f], 1.0f, 0);
    face->Release();
  }
  // The back buffer becomes the target before the cube is sampled, so no face is read and written
  // at once.
  dev->SetRenderTarget(bb, nullptr);
  bb->Release();
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // Three texture coordinates form a direction. The format set below has no colour, so the layout
  // is 16 bytes of position and 12 of direction.
  struct CV {
    float x, y, z, rhw;
    float s, t, r;
  };
  // In the order of the face numbers: +x, -x, +y, -y, +z, -z. Entry f therefore points at the
  // middle of the face that received colors[f].
  const float dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  dev->SetTexture(0, cube);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  // All four corners carry the same direction, so the quad shows one point of the face and the
  // filter or the orientation within the face plays no part. The quads are 8 wide and start 10
  // apart, leaving a gap between them.
  for (int f = 0; f < 6; ++f) {
    float x = float(f * 10), s = dirs[f][0], t = dirs[f][1], r = dirs[f][2];
    CV v[4] = {{x, 0, 0.5f, 1, s, t, r}, {x + 8, 0, 0.5f, 1, s, t, r}, {x, 8, 0.5f, 1, s, t, r},
               {x + 8, 8, 0.5f, 1, s, t, r}};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CV)), D3D_OK);
  }
  dev->SetTexture(0, nullptr);
  cube->Release();
  auto px = Read();
  for (int f = 0; f < 6; ++f)
    EXPECT_TRUE(Near(At(px, f * 10 + 4, 4), colors[f], 1)) << "face " << f << " " << Hex(At(px, f * 10 + 4, 4));
}

TEST_F(GlDevice, BackBufferLockChangeUnlockRoundTrip) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  IDirect3DSurface8* bb = nullptr;
  dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DLOCKED_RECT lr;
  // The rectangle covers pixels 2 to 5 both ways, and the locked pointer starts at its corner and
  // not at the surface's.
  RECT r = {2, 2, 6, 6};
  ASSERT_EQ(bb->LockRect(&lr, &r, 0), D3D_OK);
  EXPECT_EQ(reinterpret_cast<DWORD*>(lr.pBits)[0] | 0xFF000000, 0xFF0000FFu);  // read back first
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFFFF00;
  bb->UnlockRect();
  // Draw after the change: both survive, and survive a Present (copy swap).
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  // Drawn after the unlock, so the changed pixels must already be in the back buffer's drawing and
  // not be written over it later.
  Quad(32, 32, 48, 48, 0xFF00FF00);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 3, 3), 0xFFFFFF00, 0));
  // Pixel (6, 6) is the first one outside the locked rectangle and still has the colour of the
  // clear.
  EXPECT_TRUE(Near(At(px, 6, 6), 0xFF0000FF, 0));
  EXPECT_TRUE(Near(At(px, 40, 40), 0xFF00FF00, 0));
  bb->Release();
}

// Copies a system-memory image onto the back buffer between two draws, then a piece of the back
// buffer into the same image. Both directions must keep their place in the order of drawing.
TEST_F(GlDevice, CopyRectsBothWays) {
  IDirect3DSurface8* img = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &img), D3D_OK);
  D3DLOCKED_RECT lr;
  img->LockRect(&lr, nullptr, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFF8040;
  img->UnlockRect();
  IDirect3DSurface8* bb = nullptr;
  dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  Quad(40, 40, 56, 56, 0xFF00FF00);
  POINT at = {4, 4};
  // No rectangles and a count of 0 mean the whole source. The 8 x 8 image at (4, 4) fills pixels 4
  // to 11, so (11, 11) is covered and (12, 12) is not.
  ASSERT_EQ(dev->CopyRects(img, nullptr, 0, bb, &at), D3D_OK);
  Quad(8, 8, 10, 10, 0xFF0000FF);  // drawing after the copy lands on top of it
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 5, 5), 0xFFFF8040, 0));
  EXPECT_TRUE(Near(At(px, 9, 9), 0xFF0000FF, 0));
  EXPECT_TRUE(Near(At(px, 11, 11), 0xFFFF8040, 0));
  EXPECT_TRUE(Near(At(px, 12, 12), 0xFF000000, 0));
  // Back buffer to image: the drawn quad.
  RECT from = {40, 40, 48, 48};
  POINT origin = {0, 0};
  // The rectangle lies inside the green quad and has the image's full size, so the image's earlier
  // orange is replaced everywhere.
  ASSERT_EQ(dev->CopyRects(bb, &from, 1, img, &origin), D3D_OK);
  auto ipx = Read(img);
  EXPECT_TRUE(Near(ipx[3 * 8 + 3] | 0xFF000000, 0xFF00FF00, 0));
  bb->Release();
  img->Release();
}

// Locks the target itself instead of calling Read, which copies four bytes per pixel and does not
// suit a 16-bit surface.
TEST_F(GlDevice, SixteenBitTargetsReadBackAsSixteenBit) {
  IDirect3DSurface8* rt = nullptr;
  ASSERT_EQ(dev->CreateRenderTarget(16, 16, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, TRUE, &rt), D3D_OK);
  ASSERT_EQ(dev->SetRenderTarget(rt, nullptr), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  Quad(8, 0, 16, 16, 0xFFFF0000);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Sixteen pixels of two bytes, with no padding.
  EXPECT_EQ(lr.Pitch, 32);
  const WORD* row = static_cast<const WORD*>(lr.pBits);
  // Green fills the six middle bits, 0x07E0, and red the five top bits, 0xF800. Columns 2 and 12
  // lie on either side of the quad's left edge at 8.
  EXPECT_EQ(row[2], 0x07E0);
  EXPECT_EQ(row[12], 0xF800);
  rt->UnlockRect();
  IDirect3DSurface8* bb = nullptr;
  dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  dev->SetRenderTarget(bb, nullptr);
  bb->Release();
  rt->Release();
}

// Draws two quads from one vertex buffer, with 16-bit and then 32-bit indices, then rewrites the
// first quad and draws it again.
TEST_F(GlDevice, IndexedDrawsFromBuffers) {
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib16 = nullptr;
  IDirect3DIndexBuffer8* ib32 = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kFvfTL, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib16), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib32), D3D_OK);
  TLVertex* v = nullptr;
  vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0);
  // Fills four vertices in strip order. The index list below turns them into two triangles with
  // the same winding, 0-1-2 and 2-1-3.
  auto quad = [&](TLVertex* q, float x, DWORD c) {
    q[0] = {x, 0, 0.5f, 1, c, 0, 0};
    q[1] = {x + 16, 0, 0.5f, 1, c, 0, 0};
    q[2] = {x, 16, 0.5f, 1, c, 0, 0};
    q[3] = {x + 16, 16, 0.5f, 1, c, 0, 0};
  };
  quad(v, 0, 0xFFFF0000);
  quad(v + 4, 32, 0xFF00FF00);
  vb->Unlock();
  WORD* i16 = nullptr;
  ib16->Lock(0, 0, reinterpret_cast<BYTE**>(&i16), 0);
  const WORD idx[6] = {0, 1, 2, 2, 1, 3};
  memcpy(i16, idx, sizeof idx);
  ib16->Unlock();
  DWORD* i32 = nullptr;
  ib32->Lock(0, 0, reinterpret_cast<BYTE**>(&i32), 0);
  // The same six indices widened one by one, since a plain copy of the 16-bit array would not have
  // the right element size.
  for (int i = 0; i < 6; ++i) i32[i] = idx[i];
  ib32->Unlock();
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetVertexShader(kFvfTL);
  dev->SetStreamSource(0, vb, sizeof(TLVertex));
  dev->SetIndices(ib16, 0);
  // The arguments after the type are the lowest index, the number of vertices, the first index and
  // the number of triangles.
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  // The base is added to each index, so 0 to 3 address vertices 4 to 7. DrawIndexedPrimitive has
  // no argument for it in Direct3D 8.
  dev->SetIndices(ib32, 4);  // base vertex index picks the second quad
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  // Re-lock and change the colour of the first quad: the GL copy follows.
  vb->Lock(0, 4 * sizeof(TLVertex), reinterpret_cast<BYTE**>(&v), 0);
  // Only the colour members are written. The positions must still be there from the first lock, so
  // the lock may not discard the contents.
  for (int i = 0; i < 4; ++i) v[i].color = 0xFF0000FF;
  vb->Unlock();
  // The base returns to 0 so that the draw picks the rewritten quad again. Its blue covers the red
  // of the first draw.
  dev->SetIndices(ib16, 0);
  dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 8, 8), 0xFF0000FF, 0));
  EXPECT_TRUE(Near(At(px, 40, 8), 0xFF00FF00, 0));
  // The device gives up the buffers before the test does, so that the releases below are the last
  // ones.
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetIndices(nullptr, 0);
  vb->Release();
  ib16->Release();
  ib32->Release();
}

TEST_F(GlDevice, FillAndShadeModes) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  TLVertex tri[3] = {{4, 4, 0.5f, 1, 0xFFFF0000, 0, 0}, {60, 4, 0.5f, 1, 0xFF00FF00, 0, 0},
                     {4, 60, 0.5f, 1, 0xFF0000FF, 0, 0}};
  dev->SetVertexShader(kFvfTL);
  // Flat shading takes the first vertex's colour.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex));
  auto px = Read();
  // Pixel (20, 20) is well inside the triangle, where interpolated colours would show clear parts
  // of green and blue.
  EXPECT_TRUE(Near(At(px, 20, 20), 0xFFFF0000, 0));
  // Gouraud mixes them.
  dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  // Covers the same triangle again, so no clear is needed in between.
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex));
  px = Read();
  DWORD g = At(px, 20, 20);
  // The pixel is 16 / 56 of the way towards both the green and the blue corner, which gives about
  // 73 each. The limit of 40 separates that from the 0 of flat shading.
  EXPECT_TRUE(((g >> 8) & 255) > 40 && (g & 255) > 40) << Hex(g);
  // Wireframe leaves the inside empty.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex));
  px = Read();
  EXPECT_TRUE(Near(At(px, 20, 20), 0xFF000000, 0));
  int lit = 0;
  // Counts lit pixels along the top edge, 56 at most. Asking for more than 40 proves that the line
  // is there and leaves room for differences at its ends.
  for (int x = 4; x < 60; ++x) lit += (At(px, x, 4) & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 40);
}

TEST_F(GlDevice, TextureAddressingPerStage) {
  IDirect3DTexture8* t = nullptr;
  // Two texels, red then blue, are enough to tell the three address modes apart beyond u = 1.
  ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  reinterpret_cast<DWORD*>(lr.pBits)[0] = 0xFFFF0000;
  reinterpret_cast<DWORD*>(lr.pBits)[1] = 0xFF0000FF;
  t->UnlockRect(0);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  struct Case {
    DWORD mode;
    DWORD at1_25;  // colour at u = 1.25 (first texel of the second repeat when wrapping)
  } cases[] = {{D3DTADDRESS_WRAP, 0xFFFF0000}, {D3DTADDRESS_CLAMP, 0xFF0000FF}, {D3DTADDRESS_MIRROR, 0xFF0000FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // u from 0 to 2 across 64 pixels: pixel x samples u = (x + 0.5) / 32.
    TLVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 2, 0},
                     {-0.5f, 15.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {63.5f, 15.5f, 0.5f, 1, 0xFFFFFFFF, 2, 1}};
    dev->SetVertexShader(kFvfTL);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
    auto px = Read();
    // Pixel 40 samples u = 40.5 / 32, about 1.27. Wrapping gives 0.27, the red texel; clamping
    // stays on the last texel, blue; mirroring gives 2 - 1.27 = 0.73, blue again.
    EXPECT_TRUE(Near(At(px, 40, 8), c.at1_25, 1)) << Hex(At(px, 40, 8));
  }
  dev->SetTexture(0, nullptr);
  t->Release();
}

// Presents a 640 x 480 back buffer into a 1024 x 768 window and reads the window image. Created
// without the fixture, because the window size and the keeping of images must be set before the
// device exists.
TEST(GlPresent, StretchesTheBackBufferIntoTheWindow) {
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  qv::SetHeadlessWindowSize(1024, 768);
  qv::KeepPresentedImages(true);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) GTEST_SKIP() << "no video driver";
  D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(640, 480);
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  D3DRECT left = {0, 0, 320, 480}, right = {320, 0, 640, 480}, corner = {0, 0, 64, 48};
  dev->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  dev->Clear(1, &right, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  // Drawn over the red half, so the order of the three clears matters. The small corner shows that
  // the image is not upside down or mirrored.
  dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(qv::ReadPresentedImage(dev, &px, &w, &h));
  ASSERT_EQ(w, 1024);
  ASSERT_EQ(h, 768);
  // Captures px and w by reference, so it can be used again after the second present has refilled
  // them.
  auto at = [&](int x, int y) { return px[size_t(y) * w + x] | 0xFF000000; };
  EXPECT_TRUE(Near(at(50, 40), 0xFF0000FF, 2));    // the corner, scaled by 1.6: 0..102 x 0..76
  EXPECT_TRUE(Near(at(110, 40), 0xFFFF0000, 2));
  EXPECT_TRUE(Near(at(505, 400), 0xFFFF0000, 2));  // the halves meet at 512
  // The back buffer's border at 320 lands on 320 x 1.6 = 512. The two checked columns are a few
  // pixels off, out of reach of any mixing at the seam.
  EXPECT_TRUE(Near(at(520, 400), 0xFF00FF00, 2));
  EXPECT_TRUE(Near(at(1020, 760), 0xFF00FF00, 2));
  // Source and destination rectangles: the corner into the window's top-left 100 x 100.
  RECT src = {0, 0, 64, 48}, dst = {0, 0, 100, 100};
  ASSERT_EQ(dev->Present(&src, &dst, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(qv::ReadPresentedImage(dev, &px, &w, &h));
  // In the first image the blue corner ended at row 76, so (90, 90) was red. Blue here can come
  // from nothing but the second present.
  EXPECT_TRUE(Near(at(90, 90), 0xFF0000FF, 2));
  EXPECT_EQ(dev->Release(), 0u);
  d3d->Release();
  // These settings were made without a device and would outlast it, so they are put back for the
  // tests that follow.
  qv::KeepPresentedImages(false);
  qv::SetHeadlessWindowSize(0, 0);
}

}  // namespace

namespace {

// A full-screen device keeps the desktop's display mode and scales its picture into it with the
// proportions intact.
TEST(GlPresent, FullScreenLetterboxesWithoutChangingTheMode) {
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  qv::SetHeadlessWindowSize(1280, 768);  // a wider "desktop" than the 4:3 back buffer
  qv::KeepPresentedImages(true);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) GTEST_SKIP() << "no video driver";
  D3DDISPLAYMODE desktop;
  // Noted before the device exists, to compare with the mode afterwards.
  d3d->GetAdapterDisplayMode(0, &desktop);
  // Filled by hand from zero instead of through WindowedPresent, since this device is not
  // windowed.
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.Windowed = FALSE;
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(qv::ReadPresentedImage(dev, &px, &w, &h));
  ASSERT_EQ(w, 1280);
  auto at = [&](int x, int y) { return px[size_t(y) * w + x] | 0xFF000000; };
  // 640 x 480 scaled by 1.6 is 1024 x 768, centred: black bars of 128 on each side.
  EXPECT_TRUE(Near(at(60, 384), 0xFF000000, 0));
  // The picture ends at 128 + 1024 = 1152, so column 1220 is in the right bar and column 1140
  // still in the picture.
  EXPECT_TRUE(Near(at(1220, 384), 0xFF000000, 0));
  EXPECT_TRUE(Near(at(140, 384), 0xFFFFFFFF, 0));
  // Row 10 is white as well: the picture fills the full height and the bars are at the sides
  // alone.
  EXPECT_TRUE(Near(at(1140, 10), 0xFFFFFFFF, 0));
  D3DDISPLAYMODE after;
  d3d->GetAdapterDisplayMode(0, &after);
  // Read while the device is still alive, because a mode that was changed might be restored when
  // it goes.
  EXPECT_EQ(after.Width, desktop.Width);
  EXPECT_EQ(after.Height, desktop.Height);
  EXPECT_EQ(dev->Release(), 0u);
  d3d->Release();
  qv::KeepPresentedImages(false);
  qv::SetHeadlessWindowSize(0, 0);
}

}  // namespace

namespace {

// The first half draws every list, strip and fan type not covered by the quads elsewhere; the
// second half draws the same square from vertex layouts of different strides.
TEST_F(GlDevice, PrimitiveTypesAndVertexFormats) {
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  struct Case {
    const char* name;
    D3DPRIMITIVETYPE type;
    UINT count;
    std::vector<float> xy;  // screen positions
    int px, py;             // a pixel that must be lit
  } cases[] = {
      {"POINTLIST", D3DPT_POINTLIST, 2, {10, 10, 30, 30}, 30, 30},
      {"LINELIST", D3DPT_LINELIST, 1, {4, 20.5f, 60, 20.5f}, 32, 20},
      {"LINESTRIP", D3DPT_LINESTRIP, 2, {4, 4.5f, 60, 4.5f, 60, 60}, 32, 4},
      {"TRIANGLEFAN", D3DPT_TRIANGLEFAN, 2, {32, 32, 8, 8, 56, 8, 56, 56}, 40, 16},
      {"TRIANGLELIST", D3DPT_TRIANGLELIST, 1, {8, 40, 56, 40, 8, 60}, 12, 44},
  };
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  struct V {
    float x, y, z, rhw;
    DWORD c;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    std::vector<V> v;
    // Turns pairs of numbers into vertices, so the list must have an even length and fit the
    // primitive count: two segments of a line strip need three points, and two triangles of a fan
    // need four.
    for (size_t i = 0; i < c.xy.size(); i += 2) v.push_back({c.xy[i], c.xy[i + 1], 0.5f, 1, 0xFFFFFFFF});
    ASSERT_EQ(dev->DrawPrimitiveUP(c.type, c.count, v.data(), sizeof(V)), D3D_OK);
    auto px = Read();
    EXPECT_TRUE(Near(At(px, c.px, c.py), 0xFFFFFFFF, 0)) << Hex(At(px, c.px, c.py));
  }
  // The engine's untransformed formats, each with its own stride, drawn through identity
  // transforms: position and diffuse must be found at their offsets.
  struct F {
    DWORD fvf;
    UINT stride;
    int diffuse;  // byte offset of the colour, -1 without
  } formats[] = {{0x002, 12, -1}, {0x142, 24, 12}, {0x152, 36, 24}, {0x156, 40, 28}, {0x252, 44, 24}, {0x112, 32, -1}};
  for (const F& f : formats) {
    SCOPED_TRACE(testing::Message() << std::hex << f.fvf);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // One zeroed buffer stands for any layout. Normals, weights and coordinates stay 0, so just
    // the position and the colour have to be put in their places.
    std::vector<BYTE> buf(4 * f.stride, 0);
    const float pos[4][2] = {{-1, 1}, {0, 1}, {-1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      float p[3] = {pos[i][0], pos[i][1], 0.5f};
      memcpy(&buf[i * f.stride], p, 12);
      DWORD col = 0xFF00FF00;
      if (f.diffuse >= 0) memcpy(&buf[i * f.stride + f.diffuse], &col, 4);
    }
    dev->SetVertexShader(f.fvf);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, buf.data(), f.stride), D3D_OK);
    auto px = Read();
    // Vertices without a colour count as opaque white, so formats with an offset of -1 expect
    // white and the rest the green written at that offset.
    EXPECT_TRUE(Near(At(px, 16, 16), f.diffuse >= 0 ? 0xFF00FF00 : 0xFFFFFFFF, 0)) << Hex(At(px, 16, 16));
    EXPECT_TRUE(Near(At(px, 48, 48), 0xFF000000, 0));
  }
}

// Stage 0 passes the red texture on, and stage 1 multiplies it by the grey one: 0xFF x 0x80 gives
// 0x80. The second quad adds the factor's green 0x20 on a third stage.
TEST_F(GlDevice, TwoStagesAndTheTextureFactor) {
  // The bytes are in memory order, blue first, so the third one makes the texture red.
  BYTE red[4] = {0, 0, 255, 255}, grey[4] = {128, 128, 128, 255};
  IDirect3DTexture8* base = SolidTexture(dev, D3DFMT_A8R8G8B8, red, 4, 4);
  IDirect3DTexture8* light = SolidTexture(dev, D3DFMT_X8R8G8B8, grey, 4, 4);
  ASSERT_TRUE(base && light);
  // Two sets of coordinates, one for each texture. The stride is 36 bytes: 16 of position, 4 of
  // colour and 2 x 8 of coordinates.
  struct V2 {
    float x, y, z, rhw;
    DWORD c;
    float u0, v0, u1, v1;
  };
  V2 v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0}, {32, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0, 1, 0},
             {0, 32, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0, 1}, {32, 32, 0.5f, 1, 0xFFFFFFFF, 1, 1, 1, 1}};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
  dev->SetTexture(0, base);
  dev->SetTexture(1, light);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // D3DTA_CURRENT is the result of the stage before. Reading the diffuse colour here instead would
  // lose the red.
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V2));
  // Stage 2 adds the texture factor.
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF002000);
  // Stage 2 is disabled until now, which ended the chain after stage 1 for the first quad.
  // Enabling it extends the chain for the second quad alone.
  dev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  dev->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Moves the same vertices 32 pixels to the right, so both results stand side by side in one
  // image.
  for (auto& p : v) p.x += 32;
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V2));
  dev->SetTexture(0, nullptr);
  dev->SetTexture(1, nullptr);
  base->Release();
  light->Release();
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 16, 16), 0xFF800000, 2)) << Hex(At(px, 16, 16));
  EXPECT_TRUE(Near(At(px, 48, 16), 0xFF802000, 2)) << Hex(At(px, 48, 16));
}

}  // namespace

namespace {

// Resets a 64 x 64 device to 32 x 16 while a managed texture is bound and in use, then draws with
// that texture again.
TEST_F(GlDevice, ResetResizesTheBackBufferAndDrawsAgain) {
  IDirect3DTexture8* managed = nullptr;
  BYTE blue[4] = {255, 0, 0, 255};
  managed = SolidTexture(dev, D3DFMT_X8R8G8B8, blue, 4, 4);
  ASSERT_NE(managed, nullptr);
  dev->SetTexture(0, managed);
  Quad(0, 0, 8, 8, 0xFFFFFFFF);  // the managed texture now has its GL copy
  D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(32, 16, D3DFMT_D24S8, true);
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  IDirect3DBaseTexture8* bound = nullptr;
  dev->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);  // a reset unbinds everything
  // A reset also returns render states to their defaults, so the fixture's settings are lost.
  // Culling is left at its default, which keeps Quad's clockwise triangles.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->SetTexture(0, managed);  // managed resources survive the reset
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Covers the right half of the new back buffer. Its left edge at 16 and the height of 16 would
  // look different if sizes from before the reset were still in use.
  Quad(16, 0, 32, 16, 0xFFFFFFFF);
  dev->SetTexture(0, nullptr);
  managed->Release();
  auto px = Read();
  // Read took this width from the surface itself, so it shows that the target really has the new
  // size.
  EXPECT_EQ(readW, 32u);
  EXPECT_TRUE(Near(At(px, 24, 8), 0xFF0000FF, 0)) << Hex(At(px, 24, 8));
  EXPECT_TRUE(Near(At(px, 8, 8), 0xFF000000, 0));
}

// A recorded block changes what is drawn only once applied, and its captured twin restores the
// drawing state afterwards.
TEST_F(GlDevice, StateBlocksSwitchAndRestoreTheStageSetup) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  DWORD blocks[2] = {};
  // Both blocks cover the same three states. One becomes the store for the device's own setup, the
  // other keeps the recorded values.
  for (DWORD& b : blocks) {
    ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    ASSERT_EQ(dev->EndStateBlock(&b), D3D_OK);
  }
  dev->BeginScene();
  // Blue here also proves that the recording did not reach the device, as the factor would have
  // made the quad green.
  Quad(0, 0, 16, 64, 0xFF0000FF);  // drawn with the device's own state: blue
  // Has to run before the apply below, while the device still takes its colour from the vertices.
  ASSERT_EQ(dev->CaptureStateBlock(blocks[0]), D3D_OK);
  ASSERT_EQ(dev->ApplyStateBlock(blocks[1]), D3D_OK);
  // Drawn with red vertices but expected green: the colour now comes from the recorded factor.
  Quad(16, 0, 32, 64, 0xFFFF0000);  // the texture factor
  ASSERT_EQ(dev->ApplyStateBlock(blocks[0]), D3D_OK);
  // Red this time, since the captured block has put the vertex colour back in charge.
  Quad(32, 0, 64, 64, 0xFFFF0000);  // the diffuse colour again
  dev->EndScene();
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 8, 30), 0xFF0000FF, 2)) << Hex(At(px, 8, 30));
  EXPECT_TRUE(Near(At(px, 24, 30), 0xFF00FF00, 2)) << Hex(At(px, 24, 30));
  EXPECT_TRUE(Near(At(px, 48, 30), 0xFFFF0000, 2)) << Hex(At(px, 48, 30));
  EXPECT_EQ(dev->DeleteStateBlock(blocks[0]), D3D_OK);
  EXPECT_EQ(dev->DeleteStateBlock(blocks[1]), D3D_OK);
}

// The backend leaves out what the context already holds. Whatever else set the context meanwhile
// (a clear, a present) must not leave a draw with the state of the draw before.
TEST_F(GlDevice, DrawsAfterAClearOrAPresentKeepTheirWriteMaskAndViewport) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
  // White through a mask that lets red pass leaves red, so any draw that loses the mask turns
  // white and is noticed.
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  D3DRECT corner = {60, 60, 64, 64};
  dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);  // clears write every channel
  // The clear before it had to open all channels. This quad must be red again although the test
  // has not set the mask a second time.
  Quad(16, 0, 32, 16, 0xFFFFFFFF);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The same after a present, which uses the context for its own drawing. The quad goes to x 32 to
  // 47.
  Quad(32, 0, 48, 16, 0xFFFFFFFF);
  // A viewport keeps a pretransformed quad inside it, after a present as before.
  D3DVIEWPORT8 vp = {0, 48, 64, 16, 0, 1};
  // The viewport keeps rows 48 to 63. The quad drawn below starts at row 16, so most of it has to
  // be cut off.
  dev->SetViewport(&vp);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  Quad(0, 16, 64, 64, 0xFF00FF00);
  auto px = Read();
  for (int x : {8, 24, 40}) EXPECT_TRUE(Near(At(px, x, 8), 0xFFFF0000, 0)) << x << " " << Hex(At(px, x, 8));
  // Column 56 was never drawn in that row, so black there confirms that the three quads kept to
  // their places.
  EXPECT_TRUE(Near(At(px, 56, 8), 0xFF000000, 0)) << Hex(At(px, 56, 8));
  EXPECT_TRUE(Near(At(px, 62, 62), 0xFF00FF00, 0)) << Hex(At(px, 62, 62));
  // Row 40 is inside the quad and outside the viewport. Green here would mean that the present had
  // left its own viewport behind.
  EXPECT_TRUE(Near(At(px, 8, 40), 0xFF000000, 0)) << "outside the viewport: " << Hex(At(px, 8, 40));
  EXPECT_TRUE(Near(At(px, 8, 56), 0xFF00FF00, 0)) << Hex(At(px, 8, 56));
}

// One program draws every quad below; only the values it is given change between them, including
// back to the values of two draws before.
TEST_F(GlDevice, EveryDrawGetsItsOwnFactorAlphaReferenceAndMatrices) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // Colour comes from the texture factor and alpha from the vertices, so the factor and the alpha
  // test can be varied on their own.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  // The third value equals the first. A backend that compares with anything other than the value
  // last sent would leave the green in place for the third quad.
  const DWORD factors[3] = {0xFFFF0000, 0xFF00FF00, 0xFFFF0000};
  for (int i = 0; i < 3; ++i) {
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, factors[i]);
    Quad(16.0f * i, 0, 16.0f * i + 16, 16, 0xFFFFFFFF);
  }
  // Alpha test: a quad of alpha 0x80 passes a reference of 0x40, then fails 0xC0, then passes 0x40.
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
  const DWORD refs[3] = {0x40, 0xC0, 0x40};
  for (int i = 0; i < 3; ++i) {
    // Changes the reference while the function and the quad's alpha stay the same. The middle quad
    // must vanish, since 0x80 is below 0xC0, and leaves the black of the clear.
    dev->SetRenderState(D3DRS_ALPHAREF, refs[i]);
    Quad(16.0f * i, 16, 16.0f * i + 16, 32, 0x80FFFFFF);
  }
  // Turned off again so that the transformed quads below are drawn whatever their alpha.
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  // Transformed quads: the same vertices moved by the world matrix, then by the view matrix.
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  D3DMATRIX proj = identity;  // x, y in -1..1 straight to the target
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  dev->SetTransform(D3DTS_VIEW, &identity);
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  LVertex v[4] = {{-1.0f, -0.5f, 0.5f, 0xFFFFFFFF, 0, 0}, {-0.5f, -0.5f, 0.5f, 0xFFFFFFFF, 1, 0},
                  {-1.0f, -1.0f, 0.5f, 0xFFFFFFFF, 0, 1}, {-0.5f, -1.0f, 0.5f, 0xFFFFFFFF, 1, 1}};
  dev->SetVertexShader(kFvfL);
  const float moves[3][2] = {{0, 0}, {0.5f, 0}, {0, 0}};
  for (int i = 0; i < 3; ++i) {
    D3DMATRIX world = identity;
    // With row vectors the x translation sits in the fourth row, _41.
    world._41 = moves[i][0];
    // The world matrix goes back to identity and the view alone moves the quad. Both changes have
    // to reach the draw, or the quad lands on one of the earlier places.
    if (i == 2) {  // the same world as the first draw, the view moved instead
      D3DMATRIX view = identity;
      view._41 = 1.0f;
      dev->SetTransform(D3DTS_VIEW, &view);
    }
    dev->SetTransform(D3DTS_WORLD, &world);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LVertex)), D3D_OK);
  }
  auto px = Read();
  const DWORD row0[3] = {0xFFFF0000, 0xFF00FF00, 0xFFFF0000};
  const DWORD row1[3] = {0xFF0000FF, 0xFF000000, 0xFF0000FF};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Near(At(px, 16 * i + 8, 8), row0[i], 0)) << i << " " << Hex(At(px, 16 * i + 8, 8));
    EXPECT_TRUE(Near(At(px, 16 * i + 8, 24), row1[i], 0)) << i << " " << Hex(At(px, 16 * i + 8, 24));
  }
  // Clip x -1..-0.5 is pixels 0..15, moved by 0.5 to 16..31 and by the view's 1.0 to 32..47.
  for (int x : {8, 24, 40}) EXPECT_TRUE(Near(At(px, x, 56), 0xFFFFFFFF, 0)) << x << " " << Hex(At(px, x, 56));
  // Nothing was moved to the last quarter. White there would mean that both translations had been
  // added up.
  EXPECT_TRUE(Near(At(px, 56, 56), 0xFF000000, 0)) << Hex(At(px, 56, 56));
}

// Buffers and textures written again after a draw are drawn with what was written last.
TEST_F(GlDevice, BuffersAndTexturesRewrittenAfterADrawDrawTheirNewContents) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(TLVertex), 0, kFvfTL, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE white[4] = {255, 255, 255, 255};
  IDirect3DTexture8* tex = SolidTexture(dev, D3DFMT_A8R8G8B8, white, 4, 4);
  ASSERT_NE(tex, nullptr);
  dev->SetTexture(0, tex);
  dev->SetStreamSource(0, vb, sizeof(TLVertex));
  dev->SetVertexShader(kFvfTL);
  // Writes count vertices of a full quad, starting at first. The lock returns a pointer to the
  // first byte asked for, so the source is advanced by first and the destination is not.
  auto write = [&](float x, DWORD color, UINT first, UINT count) {
    TLVertex q[4] = {{x, 0, 0.5f, 1, color, 0, 0}, {x + 16, 0, 0.5f, 1, color, 1, 0},
                     {x, 16, 0.5f, 1, color, 0, 1}, {x + 16, 16, 0.5f, 1, color, 1, 1}};
    BYTE* bytes = nullptr;
    ASSERT_EQ(vb->Lock(first * sizeof(TLVertex), count * sizeof(TLVertex), &bytes, 0), D3D_OK);
    memcpy(bytes, q + first, count * sizeof(TLVertex));
    vb->Unlock();
  };
  // The texture is still white, so multiplying by it leaves the vertex colour as it is.
  write(0, 0xFFFF0000, 0, 4);
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  write(16, 0xFF00FF00, 0, 4);  // the whole buffer again
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  write(32, 0xFF0000FF, 0, 4);
  // A partial lock must keep the rest of the buffer: the bottom corners written one line earlier
  // are still needed for the slanted quad.
  write(48, 0xFF0000FF, 0, 2);  // then part of it: the top corners move to 48, the bottom ones stay
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // The texture turns grey after its first draw: the next quad is modulated by the grey.
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF808080;
  tex->UnlockRect(0);
  // The texture has been drawn from before, so its new contents must replace the copy that the
  // earlier draws used. White vertices times grey give 0x80.
  Quad(0, 32, 16, 48, 0xFFFFFFFF);
  dev->SetTexture(0, nullptr);
  dev->SetStreamSource(0, nullptr, 0);
  tex->Release();
  vb->Release();
  auto px = Read();
  EXPECT_TRUE(Near(At(px, 8, 8), 0xFFFF0000, 0)) << Hex(At(px, 8, 8));
  EXPECT_TRUE(Near(At(px, 24, 8), 0xFF00FF00, 0)) << Hex(At(px, 24, 8));
  EXPECT_TRUE(Near(At(px, 60, 1), 0xFF0000FF, 0)) << Hex(At(px, 60, 1));    // the top edge at 48..63
  EXPECT_TRUE(Near(At(px, 34, 14), 0xFF0000FF, 0)) << Hex(At(px, 34, 14));  // the bottom edge at 32..47
  // The slanted quad starts at about x = 47 in row 1. Blue at 36 would mean that the top corners
  // were still at 32.
  EXPECT_TRUE(Near(At(px, 36, 1), 0xFF000000, 0)) << Hex(At(px, 36, 1));    // no longer covered
  EXPECT_TRUE(Near(At(px, 8, 40), 0xFF808080, 1)) << Hex(At(px, 8, 40));
}

// A read-only lock of a rectangle reads the drawing inside it; a later lock of the whole surface
// still reads the drawing everywhere else.
TEST_F(GlDevice, ReadOnlyRectangleLocksThenWholeLocksSeeTheDrawing) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  Quad(0, 0, 64, 64, 0xFF20A040);
  IDirect3DSurface8* rt = nullptr;
  ASSERT_EQ(dev->GetRenderTarget(&rt), D3D_OK);
  // A 3 x 3 piece near the right edge, small enough that reading it says nothing about the rest of
  // the surface.
  RECT corner = {60, 2, 63, 5};
  D3DLOCKED_RECT lr;
  ASSERT_EQ(rt->LockRect(&lr, &corner, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      // The locked pointer stands at the rectangle's first pixel, so x and y count from (60, 2),
      // while the pitch is still that of the lock.
      const DWORD px = reinterpret_cast<const DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x];
      EXPECT_TRUE(Near(px, 0xFF20A040, 0)) << x << "," << y << " " << Hex(px);
    }
  rt->UnlockRect();
  // Passing the surface keeps the test's own reference. This read must not reuse memory in which
  // just the rectangle was filled in.
  auto px = Read(rt);  // the whole surface, read after the rectangle
  for (int y : {0, 10, 63})
    for (int x : {0, 30, 63}) EXPECT_TRUE(Near(At(px, x, y), 0xFF20A040, 0)) << x << "," << y << " " << Hex(At(px, x, y));
  // More drawing, a rectangle that misses it, then the whole surface again.
  Quad(0, 0, 16, 16, 0xFFFF0000);
  // The rectangle does not touch the new red quad. Reading it may not mark the whole surface as up
  // to date, or the next full lock would miss the red.
  ASSERT_EQ(rt->LockRect(&lr, &corner, D3DLOCK_READONLY), D3D_OK);
  EXPECT_TRUE(Near(*static_cast<DWORD*>(lr.pBits), 0xFF20A040, 0));
  rt->UnlockRect();
  px = Read(rt);
  // Red shows that the drawing made before the rectangle lock reached the later full lock.
  EXPECT_TRUE(Near(At(px, 8, 8), 0xFFFF0000, 0)) << Hex(At(px, 8, 8));
  EXPECT_TRUE(Near(At(px, 40, 40), 0xFF20A040, 0)) << Hex(At(px, 40, 40));
  rt->Release();
}

// Presenting into a window of the back buffer's size copies it texel for texel, top row at the top;
// a source rectangle goes into a destination rectangle of its own size the same way. The back
// buffer carries a different colour in every pixel.
TEST(GlPresent, SameSizeCopiesEveryPixelInPlace) {
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  // Window and back buffer have the same size, so no scaling takes place and every pixel can be
  // compared exactly.
  qv::SetHeadlessWindowSize(160, 120);
  qv::KeepPresentedImages(true);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) GTEST_SKIP() << "no video driver";
  D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(160, 120, D3DFMT_UNKNOWN, true);
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  // Red grows with x and green with y, and neither passes 238, so no channel overflows into the
  // next. A shift, a flip or any smoothing changes the value at nearly every place.
  auto colour = [](int x, int y) { return 0xFF000000u | uint32_t(x * 1.5) << 16 | uint32_t(y * 2) << 8 | uint32_t((x ^ y) & 0xFF); };
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bb->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = colour(x, y);
  bb->UnlockRect();
  bb->Release();
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(qv::ReadPresentedImage(dev, &px, &w, &h));
  ASSERT_EQ(w, 160);
  ASSERT_EQ(h, 120);
  int wrong = 0;
  // Counts the differences, so a wrong image gives one failure and not one for each of its 19200
  // pixels.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) wrong += (px[size_t(y) * w + x] | 0xFF000000) != colour(x, y);
  EXPECT_EQ(wrong, 0);
  // Both rectangles are 64 x 48 but start at different places, so a copy that ignores either
  // origin is noticed.
  RECT src = {10, 20, 74, 68}, dst = {90, 60, 154, 108};
  ASSERT_EQ(dev->Present(&src, &dst, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(qv::ReadPresentedImage(dev, &px, &w, &h));
  wrong = 0;
  // Window pixel (90 + x, 60 + y) must hold back buffer pixel (10 + x, 20 + y), row for row from
  // the top.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) wrong += (px[size_t(60 + y) * w + 90 + x] | 0xFF000000) != colour(10 + x, 20 + y);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(dev->Release(), 0u);
  d3d->Release();
  qv::KeepPresentedImages(false);
  qv::SetHeadlessWindowSize(0, 0);
}

}  // namespace
