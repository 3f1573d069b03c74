// Fog (vertex, table, and with a programmable vertex shader), screen-space depth outside 0..1 and
// pixel ownership on shared edges, drawn on the OpenGL backend into small targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "d3dx8/d3dx8shader.h"
#include "fixtures/device_params.h"

namespace {

struct LVertex {  // XYZ | DIFFUSE
  float x, y, z;
  DWORD color;
};
constexpr DWORD kFvfL = D3DFVF_XYZ | D3DFVF_DIFFUSE;
struct TLVertex {  // XYZRHW | DIFFUSE
  float x, y, z, rhw;
  DWORD color;
};
constexpr DWORD kFvfTL = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

D3DMATRIX Matrix(std::initializer_list<float> rows) {
  D3DMATRIX m;
  std::copy(rows.begin(), rows.end(), &m.m[0][0]);
  return m;
}

DWORD FloatBits(float f) {
  DWORD d;
  memcpy(&d, &f, 4);
  return d;
}

class GlRaster : public ::testing::Test {
 protected:
  void Create(UINT w, UINT h) {
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) GTEST_SKIP() << "no video driver";
    D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(w, h, D3DFMT_D24S8, true);
    HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev);
    if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(hr, D3D_OK);
    width = w;
    height = h;
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  }
  void TearDown() override {
    if (dev) { EXPECT_EQ(dev->Release(), 0u); }
    if (d3d) d3d->Release();
  }

  // The back buffer as 0x00RRGGBB, top row first.
  std::vector<DWORD> Read() {
    IDirect3DSurface8* s = nullptr;
    dev->GetRenderTarget(&s);
    std::vector<DWORD> out(size_t(width) * height);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < height; ++y)
      for (UINT x = 0; x < width; ++x) {
        DWORD v;
        memcpy(&v, static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        out[y * width + x] = v & 0xFFFFFF;
      }
    s->UnlockRect();
    s->Release();
    return out;
  }

  // An orthographic set-up with w = 1: x and y in -16..16 fill the target, camera-space z from
  // -40 to 40 lands inside 0..1 (z' = 0.5 + z / 100).
  void Orthographic() {
    D3DMATRIX id = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    D3DMATRIX proj = Matrix({1.0f / 16, 0, 0, 0, 0, 1.0f / 16, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0.5f, 1});
    dev->SetTransform(D3DTS_WORLD, &id);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
  }

  // A quad covering the whole target at camera-space depth z, with x shifted by `dx`.
  void FullQuad(float z, DWORD color, float dx = 0) {
    LVertex v[4] = {{-16 + dx, 16, z, color}, {16 + dx, 16, z, color}, {-16 + dx, -16, z, color},
                    {16 + dx, -16, z, color}};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LVertex)), D3D_OK);
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  UINT width = 0, height = 0;
};

// Black geometry in white fog: each pixel's red channel is 255 * (1 - fog factor).
TEST_F(GlRaster, VertexFogByDistanceFromTheEye) {
  Create(8, 8);
  Orthographic();
  struct Case {
    const char* what;
    DWORD mode;
    float start, end, density;
    bool range;
    float z, dx;
    int red;  // expected, +- tolerance
    int tolerance;
  } cases[] = {
      {"linear, halfway", D3DFOG_LINEAR, 0, 20, 0, false, 10, 0, 128, 3},
      {"linear, negative camera z counts by its size", D3DFOG_LINEAR, 0, 20, 0, false, -10, 0, 128, 3},
      {"linear, start at end: past the end is full fog", D3DFOG_LINEAR, 5, 5, 0, false, 10, 0, 255, 1},
      {"linear, start at end: before the end is clear", D3DFOG_LINEAR, 5, 5, 0, false, 3, 0, 0, 1},
      {"exp", D3DFOG_EXP, 0, 0, 0.1f, false, 10, 0, 161, 3},
      {"exp2", D3DFOG_EXP2, 0, 0, 0.1f, false, 10, 0, 161, 3},
      // 30 to the side and 40 deep: 50 away, 40 along z.
      {"range fog takes the distance", D3DFOG_LINEAR, 0, 100, 0, true, 40, 30, 134, 8},
      {"without range fog, the depth", D3DFOG_LINEAR, 0, 100, 0, false, 40, 30, 102, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, c.mode);
    dev->SetRenderState(D3DRS_FOGSTART, FloatBits(c.start));
    dev->SetRenderState(D3DRS_FOGEND, FloatBits(c.end));
    dev->SetRenderState(D3DRS_FOGDENSITY, FloatBits(c.density));
    dev->SetRenderState(D3DRS_RANGEFOGENABLE, c.range);
    // The view puts the quad at (dx, 0, z) in camera space while the projection keeps it on screen.
    D3DMATRIX view = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.dx, 0, 0, 1});
    D3DMATRIX proj = Matrix({1.0f / 16, 0, 0, 0, 0, 1.0f / 16, 0, 0, 0, 0, 0.01f, 0, -c.dx / 16, 0, 0.5f, 1});
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF00, 1.0f, 0);
    dev->SetVertexShader(kFvfL);
    FullQuad(c.z, 0xFF000000);
    auto px = Read();
    DWORD p = px[4 * 8 + 4];
    EXPECT_EQ(p & 0xFF00, (p >> 8) & 0xFF00) << std::hex << p;  // grey: fog over black, not the clear
    EXPECT_NEAR(int(p >> 16), c.red, c.tolerance) << std::hex << p;
  }
}

// A vertex shader of its own (oPos from c0..c3, oD0 from c4), with or without an oFog output.
DWORD MakeShader(IDirect3DDevice8* dev, bool writesFog) {
  std::string text = "vs.1.1\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\ndp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\n"
                     "mov oD0, c4\n";
  if (writesFog) text += "mov oFog.x, c5.x\n";
  ID3DXBuffer* code = nullptr;
  EXPECT_EQ(D3DXAssembleShader(text.c_str(), UINT(text.size()), 0, nullptr, &code, nullptr), D3D_OK);
  if (!code) return 0;
  const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                        D3DVSD_END()};
  DWORD handle = 0;
  EXPECT_EQ(dev->CreateVertexShader(decl, static_cast<const DWORD*>(code->GetBufferPointer()), &handle, 0), D3D_OK);
  code->Release();
  return handle;
}

TEST_F(GlRaster, FogWithAVertexShader) {
  Create(8, 8);
  Orthographic();
  DWORD plain = MakeShader(dev, false), fogOut = MakeShader(dev, true);
  ASSERT_NE(plain, 0u);
  ASSERT_NE(fogOut, 0u);
  // The shader's constants: the projection's columns, black, and a fog value of 0.25.
  const float c[6][4] = {{1.0f / 16, 0, 0, 0}, {0, 1.0f / 16, 0, 0}, {0, 0, 0.01f, 0.5f}, {0, 0, 0, 1},
                         {0, 0, 0, 1},         {0.25f, 0, 0, 0}};
  ASSERT_EQ(dev->SetVertexShaderConstant(0, c, 6), D3D_OK);
  struct Case {
    const char* what;
    DWORD table, vertex, zenable;
    float start, end, density;
    bool shaderFog;
    int red;  // expected: 255 * (1 - factor); -1: as the fixed pipeline draws it
  } cases[] = {
      // Depth 0.6 at camera z 10.
      {"table linear by depth", D3DFOG_LINEAR, D3DFOG_NONE, D3DZB_TRUE, 0, 1, 0, false, 153},
      {"table exp by depth", D3DFOG_EXP, D3DFOG_NONE, D3DZB_TRUE, 0, 0, 1, false, 115},
      {"table exp2 by depth", D3DFOG_EXP2, D3DFOG_NONE, D3DZB_TRUE, 0, 0, 1, false, 77},
      {"table linear by w", D3DFOG_LINEAR, D3DFOG_NONE, D3DZB_USEW, 0, 2, 0, false, 128},
      {"vertex fog from oFog", D3DFOG_NONE, D3DFOG_LINEAR, D3DZB_TRUE, 0, 20, 0, true, 191},
      {"vertex fog, no oFog written: clear", D3DFOG_NONE, D3DFOG_LINEAR, D3DZB_TRUE, 0, 20, 0, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    dev->SetRenderState(D3DRS_ZENABLE, k.zenable);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, k.table);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, k.vertex);
    dev->SetRenderState(D3DRS_FOGSTART, FloatBits(k.start));
    dev->SetRenderState(D3DRS_FOGEND, FloatBits(k.end));
    dev->SetRenderState(D3DRS_FOGDENSITY, FloatBits(k.density));
    int reds[2];
    for (int pass = 0; pass < 2; ++pass) {  // the shader, then fixed function with the same set-up
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF00, 1.0f, 0);
      dev->SetVertexShader(pass == 0 ? (k.shaderFog ? fogOut : plain) : kFvfL);
      FullQuad(10, 0xFF000000);
      DWORD p = Read()[4 * 8 + 4];
      EXPECT_EQ(p & 0xFF00, (p >> 8) & 0xFF00) << pass << " " << std::hex << p;
      reds[pass] = int(p >> 16);
    }
    EXPECT_NEAR(reds[0], k.red, 3) << "through the shader";
    if (k.table != D3DFOG_NONE) { EXPECT_NEAR(reds[0], reds[1], 2) << "as fixed function fogs"; }
  }
  dev->SetVertexShader(kFvfL);
  dev->DeleteVertexShader(plain);
  dev->DeleteVertexShader(fogOut);
}

TEST_F(GlRaster, ScreenSpaceDepthOutsideZeroToOneIsDrawnWithoutDepthTesting) {
  Create(8, 8);
  struct Case {
    DWORD zenable, clipping;
  } cases[] = {{D3DZB_FALSE, TRUE}, {D3DZB_FALSE, FALSE}, {D3DZB_TRUE, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ZENABLE " << c.zenable << " CLIPPING " << c.clipping);
    dev->SetRenderState(D3DRS_ZENABLE, c.zenable);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_CLIPPING, c.clipping);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000, 1.0f, 0);
    // z from -0.5 on the left to 1.5 on the right.
    TLVertex v[4] = {{-0.5f, -0.5f, -0.5f, 1, 0xFFFFFFFF}, {7.5f, -0.5f, 1.5f, 1, 0xFFFFFFFF},
                     {-0.5f, 7.5f, -0.5f, 1, 0xFFFFFFFF}, {7.5f, 7.5f, 1.5f, 1, 0xFFFFFFFF}};
    dev->SetVertexShader(kFvfTL);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
    int filled = 0;
    for (DWORD p : Read()) filled += p == 0xFFFFFF;
    EXPECT_EQ(filled, 64);
  }
}

// Direct3D's top-left rule for a triangle whose vertices sit on pixel centres: a centre inside
// is covered, one on an edge only when that edge is a top edge (horizontal, the triangle below
// it) or a left edge (the triangle to its right).
bool TopLeftCovers(const int v[3][2], int px, int py) {
  int a[3][2];
  memcpy(a, v, sizeof a);
  long area = long(a[1][0] - a[0][0]) * (a[2][1] - a[0][1]) - long(a[1][1] - a[0][1]) * (a[2][0] - a[0][0]);
  if (area == 0) return false;
  if (area < 0) std::swap(a[1], a[2]);  // clockwise on screen (y down)
  for (int i = 0; i < 3; ++i) {
    const int* p = a[i];
    const int* q = a[(i + 1) % 3];
    int dx = q[0] - p[0], dy = q[1] - p[1];
    long e = long(dx) * (py - p[1]) - long(dy) * (px - p[0]);
    if (e < 0) return false;
    bool top = dy == 0 && dx > 0, left = dy < 0;
    if (e == 0 && !top && !left) return false;
  }
  return true;
}

// Each case runs on the back buffer and on a render-target texture level: both must keep
// Direct3D's rows, rule and winding.
class GlRasterTargets : public GlRaster {
 protected:
  // Calls `draw` with the back buffer, then with an 8 x 8 texture level, as the render target;
  // `check(pixels, what)` sees each result.
  template <typename Draw, typename Check>
  void OnEachTarget(Draw draw, Check check) {
    IDirect3DSurface8* bb = nullptr;
    IDirect3DSurface8* zs = nullptr;
    dev->GetRenderTarget(&bb);
    dev->GetDepthStencilSurface(&zs);
    IDirect3DTexture8* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    rt->GetSurfaceLevel(0, &level);
    for (IDirect3DSurface8* target : {bb, level}) {
      const char* what = target == bb ? "back buffer" : "texture";
      SCOPED_TRACE(what);
      ASSERT_EQ(dev->SetRenderTarget(target, zs), D3D_OK);
      draw();
      check(Read(), what);
    }
    ASSERT_EQ(dev->SetRenderTarget(bb, zs), D3D_OK);
    level->Release();
    rt->Release();
    bb->Release();
    zs->Release();
  }
};

TEST_F(GlRasterTargets, SharedEdgesFollowTheTopLeftRule) {
  Create(8, 8);
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  const int triangles[][3][2] = {
      {{2, 1}, {4, 1}, {3, 3}}, {{2, 1}, {3, 3}, {2, 5}},  // a shared edge of slope 2
      {{1, 1}, {5, 1}, {1, 5}}, {{5, 1}, {5, 5}, {1, 5}},  // a square split along its falling diagonal
      {{1, 1}, {5, 5}, {1, 5}}, {{1, 1}, {5, 1}, {5, 5}},  // ... and along its rising one
      {{0, 2}, {6, 1}, {6, 5}}, {{0, 2}, {6, 5}, {1, 7}},  // shallow and steep edges
      {{7, 0}, {3, 2}, {7, 4}}, {{3, 2}, {0, 6}, {7, 4}},
      {{2, 2}, {6, 2}, {2, 6}}, {{6, 2}, {2, 6}, {6, 6}},  // the square case, counter-clockwise too
  };
  for (const auto& t : triangles) {
    SCOPED_TRACE(testing::Message() << "(" << t[0][0] << "," << t[0][1] << ") (" << t[1][0] << "," << t[1][1]
                                    << ") (" << t[2][0] << "," << t[2][1] << ")");
    std::string want;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) want += TopLeftCovers(t, x, y) ? '#' : '.';
      want += '\n';
    }
    OnEachTarget(
        [&] {
          dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000, 1.0f, 0);
          TLVertex v[3];
          for (int i = 0; i < 3; ++i) v[i] = {float(t[i][0]), float(t[i][1]), 0.5f, 1, 0xFFFFFFFF};
          dev->SetVertexShader(kFvfTL);
          ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TLVertex)), D3D_OK);
        },
        [&](const std::vector<DWORD>& px, const char*) {
          std::string got;
          for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) got += px[y * 8 + x] == 0xFFFFFF ? '#' : '.';
            got += '\n';
          }
          EXPECT_EQ(got, want);
        });
  }
}

// A viewport below the top row: clears, transformed and screen-space geometry and culling all
// land in the viewport's rows, top row first, on either kind of target.
TEST_F(GlRasterTargets, ViewportRowsAndWinding) {
  Create(8, 8);
  Orthographic();
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);  // Direct3D's default: clockwise is front
  OnEachTarget(
      [&] {
        D3DVIEWPORT8 whole = {0, 0, 8, 8, 0, 1}, lower = {2, 5, 4, 2, 0, 1};
        dev->SetViewport(&whole);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000, 1.0f, 0);
        dev->SetViewport(&lower);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF, 1.0f, 0);  // rows 5..6, columns 2..5
        dev->SetViewport(&whole);
        // Transformed, clockwise: the top half of the target, in red; counter-clockwise: culled.
        LVertex top[4] = {{-16, 16, 0, 0xFFFF0000}, {16, 16, 0, 0xFFFF0000}, {-16, 0, 0, 0xFFFF0000},
                          {16, 0, 0, 0xFFFF0000}};
        LVertex culled[3] = {{-16, 16, 0, 0xFFFFFFFF}, {-16, 0, 0, 0xFFFFFFFF}, {16, 16, 0, 0xFFFFFFFF}};
        dev->SetVertexShader(kFvfL);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, top, sizeof(LVertex)), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, culled, sizeof(LVertex)), D3D_OK);
        // Screen space, in the lower viewport: its first row, in green.
        dev->SetViewport(&lower);
        TLVertex row[4] = {{1.5f, 4.5f, 0.5f, 1, 0xFF00FF00}, {7.5f, 4.5f, 0.5f, 1, 0xFF00FF00},
                           {1.5f, 5.5f, 0.5f, 1, 0xFF00FF00}, {7.5f, 5.5f, 0.5f, 1, 0xFF00FF00}};
        dev->SetVertexShader(kFvfTL);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, row, sizeof(TLVertex)), D3D_OK);
        dev->SetViewport(&whole);
      },
      [&](const std::vector<DWORD>& px, const char*) {
        std::string got, want;
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) {
            DWORD p = px[y * 8 + x];
            got += p == 0xFF0000 ? 'R' : p == 0x00FF00 ? 'G' : p == 0x0000FF ? 'B' : p == 0 ? '.' : '?';
            want += y < 4 ? 'R' : (x >= 2 && x < 6) ? (y == 5 ? 'G' : y == 6 ? 'B' : '.') : '.';
          }
          got += '\n';
          want += '\n';
        }
        EXPECT_EQ(got, want);
      });
}

// A quad from pixel centre (0, 0) to (8, 8) with an 8 x 8 texture: every pixel centre falls on a
// texel corner, and point sampling takes the texel below and to the right of it.
TEST_F(GlRaster, PixelCentresOnTexelCornersTakeTheTexelAfterThem) {
  Create(8, 8);
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      DWORD texel = DWORD(x * 32) << 16 | DWORD(y * 32) << 8;
      memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &texel, 4);
    }
  t->UnlockRect(0);
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  struct TexVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
  } v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {8, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
            {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {8, 8, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF, 1.0f, 0);
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex)), D3D_OK);
  dev->SetTexture(0, nullptr);
  t->Release();
  auto px = Read();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The quad covers every pixel, each with its own texel.
      EXPECT_EQ(px[y * 8 + x], DWORD(x * 32) << 16 | DWORD(y * 32) << 8) << x << "," << y;
    }
}

}  // namespace
