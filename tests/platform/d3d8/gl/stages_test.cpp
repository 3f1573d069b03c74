// Texture stage rules, generated texture coordinates, texture transforms and cube map
// orientation on the OpenGL backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "fixtures/device_params.h"

namespace {

// Draws quads through the texture stages and checks a pixel against a colour worked out by hand or
// from the stage formula. The fixture makes a device per test with lighting off, and its helpers
// supply a full-target quad, cube textures and pixel readback. Each test sets stage states, binds
// textures, clears, draws and reads the result. Stage states persist between cases, so a
// table-driven test sets again what its cases vary. Textures are taken off the stages before they
// are released, since TearDown expects the device's last reference to go.
int Channel(DWORD c, int shift) { return int((c >> shift) & 255); }

class GlStages : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) GTEST_SKIP() << "no video driver";
    D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(64, 64, D3DFMT_UNKNOWN, true);
    HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev);
    if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(hr, D3D_OK);
    // Unlit, a vertex shows its own diffuse colour, or white when it has none, so no light or
    // material enters the results.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATRIX ortho{};
    // One unit is one pixel here too, but this applies to XYZ vertices alone; XYZRHW positions are
    // pixels already.
    ortho._11 = ortho._22 = 2.0f / 64.0f;
    ortho._33 = 1.0f / 100.0f;
    ortho._44 = 1.0f;
    dev->SetTransform(D3DTS_PROJECTION, &ortho);
  }
  void TearDown() override {
    if (dev) {
      EXPECT_EQ(dev->Release(), 0u);
    }
    if (d3d) d3d->Release();
  }
  DWORD Pixel(int x, int y) {
    IDirect3DSurface8* s = nullptr;
    dev->GetRenderTarget(&s);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    DWORD v;
    memcpy(&v, static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    s->UnlockRect();
    s->Release();
    // Drops the alpha byte, so expected values can be written as plain RRGGBB.
    return v & 0xFFFFFF;
  }
  void ExpectRgb(DWORD got, DWORD expect, int tol, const std::string& what) {
    // The three colour channels are compared and bits 24 to 31 ignored, so constants with an 0xFF
    // alpha can be passed as they are.
    for (int sh : {16, 8, 0}) EXPECT_NEAR(Channel(got, sh), Channel(expect, sh), tol) << what;
  }
  // A pre-transformed quad over the whole target with one diffuse colour (or none).
  void ScreenQuad(DWORD color, bool withDiffuse = true) {
    struct V {
      float x, y, z, rhw;
      DWORD c;
    };
    struct P {
      float x, y, z, rhw;
    };
    // Leaving the colour out takes another vertex code and stride, not a special colour value: the
    // device has to see that the field is absent.
    if (withDiffuse) {
      V v[4] = {{0, 0, 0.5f, 1, color}, {64, 0, 0.5f, 1, color}, {0, 64, 0.5f, 1, color}, {64, 64, 0.5f, 1, color}};
      dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
      ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    } else {
      P v[4] = {{0, 0, 0.5f, 1}, {64, 0, 0.5f, 1}, {0, 64, 0.5f, 1}, {64, 64, 0.5f, 1}};
      dev->SetVertexShader(D3DFVF_XYZRHW);
      ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(P)), D3D_OK);
    }
  }
  // A cube texture with one colour per face, or with the same four quadrants on every face.
  IDirect3DCubeTexture8* Cube(bool quadrants) {
    // One level of 4 x 4 texels per face. The caller owns the returned reference and releases it.
    IDirect3DCubeTexture8* cube = nullptr;
    EXPECT_EQ(dev->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    for (int f = 0; f < 6; ++f) {
      D3DLOCKED_RECT lr;
      // The loop index doubles as the face number, in Direct3D's order +X, -X, +Y, -Y, +Z, -Z.
      EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, 0), D3D_OK);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          DWORD c = kFaceColors[f];
          // Integer halves select the quadrant: x = 3, y = 0 gives 0 * 2 + 1 = 1, top right; x =
          // 1, y = 3 gives 1 * 2 + 0 = 2, bottom left.
          if (quadrants) c = kQuadrants[(y / 2) * 2 + x / 2];
          memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        }
      cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
    }
    return cube;
  }
  // Indexed by face number, so red means +X and magenta -Z. The six colours differ, so a wrong
  // face cannot pass for the right one.
  static constexpr DWORD kFaceColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  static constexpr DWORD kQuadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // TL TR BL BR
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

TEST_F(GlStages, AStageReadingAnUnboundTexturePassesItsInputThrough) {
  // Alpha blending over black shows the alpha as well: colour * alpha.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The factor's own alpha 0x40 scales its colour in the blend: 0x20, 0x40 and 0x80 end as 0x08,
  // 0x10 and 0x20.
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x40204080);
  struct Case {
    const char* what;
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    DWORD stage1Op, stage1Alpha;  // stage 1 (TEXTURE, CURRENT), or DISABLE
    bool diffuse;
    DWORD expect;
  } cases[] = {
      {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTOP_DISABLE, true, 0x804000},
      {"modulate texture and diffuse", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
       D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTOP_DISABLE, true, 0x804000},
      {"no vertex colour: white", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
       D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTOP_DISABLE, false, 0xFFFFFF},
      {"second stage keeps the factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
       D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTOP_MODULATE, true, 0x081020},
      {"alpha disabled keeps the previous alpha", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE,
       D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTOP_DISABLE, true, 0x081020},
  };
  for (const Case& c : cases) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
    // Stage 1 keeps the default arguments TEXTURE and CURRENT. DISABLE as its colour operation
    // ends the chain there, while DISABLE as its alpha operation just leaves the alpha of stage 0
    // in place.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, c.stage1Op);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, c.stage1Alpha);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Diffuse alpha 0x80 halves the colour: FF8000 shows as 804000. In the modulate case the same
    // value proves that the diffuse is passed on once and not multiplied by itself or by black.
    ScreenQuad(0x80FF8000, c.diffuse);
    ExpectRgb(Pixel(32, 32), c.expect, 2, c.what);
  }
}

TEST_F(GlStages, GeneratedCoordinatesPickTheExpectedCubeFace) {
  IDirect3DCubeTexture8* cube = Cube(false);
  dev->SetTexture(0, cube);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  struct NV {
    float x, y, z, nx, ny, nz;
  };
  // Makes unit normals at 45 degrees, for which 2 * s * s = 1. With N = (s, 0, -s), N.I = -s and R
  // = (0, 0, 1) + 2s * N = (1, 0, 0), which is face 0.
  const float s = float(std::sqrt(0.5));
  struct Case {
    DWORD gen;
    float nx, ny, nz;
    int face;
  } cases[] = {
      // The eye looks along +z at the quad's centre (0, 0, 10): I = (0, 0, 1); R = I - 2 (N.I) N.
      {D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, 0, 0, -1, 5},
      {D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, s, 0, -s, 0},
      {D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, 0, s, -s, 2},
      {D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, -s, 0, -s, 1},
      {D3DTSS_TCI_CAMERASPACENORMAL, 0, 0, -1, 5},
      {D3DTSS_TCI_CAMERASPACENORMAL, 0, -1, 0, 3},
      {D3DTSS_TCI_CAMERASPACEPOSITION, 0, 0, -1, 4},  // the position (0, 0, 10)
  };
  for (const Case& c : cases) {
    // One state holds two things: the generation mode in the high bits and the coordinate set in
    // the low ones, here set 0.
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.gen | 0);
    // The vertices carry no texture coordinates, so the direction can come from the generator
    // alone. A half size of 0.5 at depth 10 keeps the generated vectors close to the one at the
    // centre, well inside a face.
    NV v[4] = {{-0.5f, 0.5f, 10, c.nx, c.ny, c.nz}, {0.5f, 0.5f, 10, c.nx, c.ny, c.nz},
               {-0.5f, -0.5f, 10, c.nx, c.ny, c.nz}, {0.5f, -0.5f, 10, c.nx, c.ny, c.nz}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(NV)), D3D_OK);
    ExpectRgb(Pixel(32, 32), kFaceColors[c.face], 1, "face " + std::to_string(c.face));
  }
  dev->SetTexture(0, nullptr);
  cube->Release();
}

TEST_F(GlStages, CubeFacesKeepDirect3DOrientation) {
  IDirect3DCubeTexture8* cube = Cube(true);
  dev->SetTexture(0, cube);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  struct CV {
    float x, y, z, rhw;
    float s, t, r;
  };
  // Face +X: s runs along -z, t along -y; face -X: s along +z; face +Z: s along +x.
  struct Case {
    // Each direction lands in the middle of a quadrant. For (1, 0.5, -0.5) on +X: s = (0.5 + 1) /
    // 2 = 0.75 and t = (-0.5 + 1) / 2 = 0.25, top right, quadrant 1. A mirrored or turned face
    // would show another colour. The last case is on +Y, where s runs along +x and t along +z.
    float s, t, r;
    int quadrant;
  } cases[] = {{1, 0.5f, 0.5f, 0},  {1, 0.5f, -0.5f, 1}, {1, -0.5f, 0.5f, 2}, {1, -0.5f, -0.5f, 3},
               {-1, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1},  {-0.5f, -0.5f, 1, 2}, {0.5f, 1, 0.5f, 3}};
  // TEXCOORDSIZE3 declares three floats for set 0; the default of two would drop r and shorten the
  // expected vertex.
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  for (const Case& c : cases) {
    // The corners share one direction, so interpolation changes nothing and any pixel of the 8 x 8
    // quad would do.
    CV v[4] = {{0, 0, 0.5f, 1, c.s, c.t, c.r}, {8, 0, 0.5f, 1, c.s, c.t, c.r}, {0, 8, 0.5f, 1, c.s, c.t, c.r},
               {8, 8, 0.5f, 1, c.s, c.t, c.r}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CV)), D3D_OK);
    ExpectRgb(Pixel(4, 4), kQuadrants[c.quadrant],  1,
              "direction " + std::to_string(c.s) + "," + std::to_string(c.t) + "," + std::to_string(c.r));
  }
  dev->SetTexture(0, nullptr);
  cube->Release();
}

TEST_F(GlStages, TextureTransformMovesTwoDimensionalCoordinatesByItsThirdRow) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  const DWORD texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  // There is a single row, so its 16 bytes can be copied without regard to the pitch.
  memcpy(lr.pBits, texels, sizeof texels);
  tex->UnlockRect(0);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  struct TV {
    float x, y, z, u, v;
  };
  // The same u at each corner makes the quad one texel's colour: 0.125 * 4 = 0.5 is the centre of
  // texel 0. Positions are XYZ because pre-transformed vertices skip the stage where texture
  // matrices act.
  auto draw = [&](float u) {
    TV v[4] = {{-4, 4, 10, u, 0.5f}, {4, 4, 10, u, 0.5f}, {-4, -4, 10, u, 0.5f}, {4, -4, 10, u, 0.5f}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TV)), D3D_OK);
    return Pixel(32, 32);
  };
  ExpectRgb(draw(0.125f), texels[0], 1, "untransformed");
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  m._31 = 0.5f;  // 2D coordinates are (u, v, 1): the third row translates them
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  ExpectRgb(draw(0.125f), texels[0], 1, "a matrix without the flags is not used");
  // The flag switches the matrix on for two coordinates: 0.125 + 0.5 = 0.625, the centre of texel
  // 2.
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  ExpectRgb(draw(0.125f), texels[2], 1, "translated by half");
  // Now 0.375 * 2 = 0.75, where texel 3 begins; unscaled, 0.375 would hit texel 1. The translation
  // is reset so that the scale acts alone.
  m._11 = 2;
  m._31 = 0;
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  ExpectRgb(draw(0.375f), texels[3], 1, "scaled by two");
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(GlStages, DotProduct3OfANormalMapTexelAndTheDiffuseLightVector) {
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Stage 1 multiplies by a light colour in the texture factor.
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // A different value per channel shows that the dot product is copied into all three before stage
  // 1 multiplies.
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFC080);
  struct Case {
    // Bytes stand for -0.5 to 0.5 around 0x80. The pairs are parallel (1.0), about 45 degrees
    // apart (0.71), nearly perpendicular (0.01), and a partial match along green (0.51).
    DWORD texel, diffuse;
  } cases[] = {{0xFF8080FF, 0xFF8080FF}, {0xFFDA80DA, 0xFF8080FF}, {0xFFFF8080, 0xFF8080FF}, {0xFF80FF80, 0xFF80C0C0}};
  for (const Case& c : cases) {
    // The texel is rewritten while the texture stays bound, so each draw also has to pick up the
    // new contents.
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    memcpy(lr.pBits, &c.texel, 4);
    tex->UnlockRect(0);
    struct V {
      float x, y, z, rhw;
      DWORD color;
      float u, v;
    } v[4] = {{0, 0, 0.5f, 1, c.diffuse, 0, 0}, {64, 0, 0.5f, 1, c.diffuse, 1, 0},
              {0, 64, 0.5f, 1, c.diffuse, 0, 1}, {64, 64, 0.5f, 1, c.diffuse, 1, 1}};
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    // 4 * ((t - 0.5) . (d - 0.5)), clamped, in every channel; then times the light colour.
    double dot = 0;
    for (int sh : {16, 8, 0}) dot += (Channel(c.texel, sh) / 255.0 - 0.5) * (Channel(c.diffuse, sh) / 255.0 - 0.5);
    double d = std::clamp(4 * dot, 0.0, 1.0);
    DWORD expect = 0;
    // For the second pair d is 0.713, and the factor FF, C0, 80 scales to 182, 137 and 91.
    for (int sh : {16, 8, 0}) expect |= DWORD(std::lround(d * Channel(0xFFFFC080, sh))) << sh;
    ExpectRgb(Pixel(32, 32), expect, 3, "texel " + std::to_string(c.texel));
  }
  dev->SetTexture(0, nullptr);
  tex->Release();
}

// The device binds a texture unit only when what it holds changes: every draw must still sample
// the textures its own stages name, across texel updates, stage changes and released textures.
TEST_F(GlStages, EachDrawSamplesTheTexturesItsStagesName) {
  // Returns a 2 x 2 texture of one colour, so coordinates and filtering cannot affect what is
  // sampled. The caller owns the reference.
  auto solid = [&](DWORD color) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &color, 4);
    t->UnlockRect(0);
    return t;
  };
  auto draw = [&](IDirect3DTexture8* stage0, IDirect3DTexture8* stage1) {
    // Both stages are set on each call, so nothing stays bound from the previous draw. Without a
    // second texture stage 1 is disabled, and the pixel is stage 0 alone; with one, it is the sum.
    dev->SetTexture(0, stage0);
    dev->SetTexture(1, stage1);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, stage1 ? D3DTOP_ADD : D3DTOP_DISABLE);
    struct V {
      float x, y, z, rhw, u, v;
    } v[4] = {{0, 0, 0.5f, 1, 0, 0}, {64, 0, 0.5f, 1, 1, 0}, {0, 64, 0.5f, 1, 0, 1}, {64, 64, 0.5f, 1, 1, 1}};
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
    return Pixel(32, 32);
  };
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Stage 1 reads coordinate set 1 by default, but the vertices have set 0 alone.
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);

  // The two colours use different channels, so the sum 0x404000 shows that each stage sampled its
  // own texture.
  IDirect3DTexture8* a = solid(0xFF400000);
  IDirect3DTexture8* b = solid(0xFF004000);
  ExpectRgb(draw(a, b), 0x404000, 2, "two stages");
  // New texels for the first stage's texture while the second unit was bound last.
  D3DLOCKED_RECT lr;
  ASSERT_EQ(a->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      // Blue replaces red in a: stale texels would give 0x404000 again instead of 0x004040.
      DWORD c = 0xFF000040;
      memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
    }
  a->UnlockRect(0);
  ExpectRgb(draw(a, b), 0x004040, 2, "updated texels");
  ExpectRgb(draw(b, nullptr), 0x004000, 2, "the other texture on stage 0");
  // Both stages name the same texture, so the blue 0x40 is counted twice.
  ExpectRgb(draw(a, a), 0x000080, 2, "one texture on both stages");
  dev->SetTexture(0, nullptr);
  dev->SetTexture(1, nullptr);
  a->Release();
  b->Release();
  // Textures made after others were released (their GL names may come back).
  IDirect3DTexture8* c = solid(0xFF202020);
  // The greys add up to a value unlike either: 0x20 + 0x10 = 0x30. A unit still holding a released
  // texture would give another sum.
  IDirect3DTexture8* d = solid(0xFF101010);
  ExpectRgb(draw(c, d), 0x303030, 2, "textures made after a release");
  ExpectRgb(draw(d, nullptr), 0x101010, 2, "and swapped");
  dev->SetTexture(0, nullptr);
  dev->SetTexture(1, nullptr);
  c->Release();
  d->Release();
}

}  // namespace
