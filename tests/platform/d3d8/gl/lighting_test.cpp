// Vertex lighting and fog of the OpenGL backend against values worked out from Direct3D 8's
// formulas. An orthographic projection maps one unit to one pixel: world (x, y) lands on pixel
// (32 + x, 32 - y) of the 64 x 64 target, whatever the depth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "fixtures/device_params.h"

namespace {

// Draws quads with known positions and normals through the device, reads one pixel back and
// compares it with the lighting or fog formula recomputed in doubles. The fixture gives each test
// a fresh device whose first texture stage passes the diffuse colour through, so the lit vertex
// colour reaches the target unchanged. A test sets material, lights and render states, clears,
// draws, then calls Pixel and ExpectRgb, in that order. States stay on the device from one case to
// the next within a test. No view matrix is set, so camera space is world space.
struct NVertex {  // XYZ | NORMAL | DIFFUSE
  float x, y, z, nx, ny, nz;
  DWORD color;
};
// Same layout as NVertex without the colour, 24 bytes instead of 28, for drawing a lit vertex that
// has no diffuse colour to offer.
struct NPlain {  // XYZ | NORMAL
  float x, y, z, nx, ny, nz;
};
struct CVertex {  // XYZ | DIFFUSE
  float x, y, z;
  DWORD color;
};
// Each code has to name the fields of its struct in the struct's order: the draw calls pass the
// struct's size as the stride, while the offsets within a vertex follow from the code.
constexpr DWORD kFvfN = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
constexpr DWORD kFvfNPlain = D3DFVF_XYZ | D3DFVF_NORMAL;
constexpr DWORD kFvfC = D3DFVF_XYZ | D3DFVF_DIFFUSE;

int Channel(DWORD c, int shift) { return int((c >> shift) & 255); }
// Clamps before scaling because the target saturates too: 1.176 gives 255, not 300. Rounds to
// nearest, so 0.25 (63.75) gives 64.
int ToByte(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

class GlLighting : public ::testing::Test {
 protected:
  // A missing driver or GL context skips the test, while another creation error fails it. The
  // backend is chosen before Direct3DCreate8. GoogleTest still calls TearDown after a skip, which
  // is why that method tests both pointers.
  void SetUp() override {
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) GTEST_SKIP() << "no video driver";
    D3DPRESENT_PARAMETERS pp = qvtest::WindowedPresent(64, 64, D3DFMT_D24S8, true);
    HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev);
    if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "no GL context";
    ASSERT_EQ(hr, D3D_OK);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // With the depth test off a later quad replaces an earlier one at the same depth, so most
    // tests clear the colour target alone.
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    D3DMATRIX ortho{};
    // World x = 20 becomes 0.625 in clip space and lands on pixel 52. Depth 10 becomes 0.1, and
    // _44 = 1 keeps w at 1, so nothing shrinks with distance.
    ortho._11 = ortho._22 = 2.0f / 64.0f;
    ortho._33 = 1.0f / 100.0f;
    ortho._44 = 1.0f;
    dev->SetTransform(D3DTS_PROJECTION, &ortho);
  }
  void TearDown() override {
    if (dev) {
      // Expects the last reference to go here, so a test has to give back whatever it took from
      // the device.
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
    // Rows are Pitch bytes apart, which may be more than 64 * 4, so the row offset is not computed
    // from the width.
    memcpy(&v, static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    s->UnlockRect();
    // GetRenderTarget added a reference, which would otherwise be left over when TearDown counts.
    s->Release();
    return v;
  }
  // A small quad facing the camera (normal -z) centred on world (cx, cy) at depth z.
  void FacingQuad(float cx, float cy, float z, float half, DWORD color = 0xFFFFFFFF) {
    // Strip order: top left, top right, bottom left, bottom right, which makes two triangles
    // sharing a diagonal.
    NVertex v[4] = {{cx - half, cy + half, z, 0, 0, -1, color}, {cx + half, cy + half, z, 0, 0, -1, color},
                    {cx - half, cy - half, z, 0, 0, -1, color}, {cx + half, cy - half, z, 0, 0, -1, color}};
    dev->SetVertexShader(kFvfN);
    // A failed ASSERT returns from this helper only; the calling test goes on to read its pixel.
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(NVertex)), D3D_OK);
  }
  void ExpectRgb(DWORD got, int r, int g, int b, int tol, const char* what) {
    EXPECT_NEAR(Channel(got, 16), r, tol) << what;
    EXPECT_NEAR(Channel(got, 8), g, tol) << what;
    EXPECT_NEAR(Channel(got, 0), b, tol) << what;
  }
  // Specular and emissive stay zero, so a lit pixel is the global ambient plus the light's diffuse
  // part.
  static D3DMATERIAL8 White() {
    D3DMATERIAL8 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    return m;
  }
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

TEST_F(GlLighting, DirectionalLightFollowsTheCosineAndAddsTheGlobalAmbient) {
  D3DMATERIAL8 m = White();
  dev->SetMaterial(&m);
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  // Times the white material ambient this adds 32, 64 and 96 to red, green and blue, even where
  // the light contributes nothing.
  dev->SetRenderState(D3DRS_AMBIENT, 0x00204060);
  // N.L uses the reversed direction. (0, 0, -1) shines on the back and gives -1, clamped to 0. (3,
  // 0, 4) has length 5 and must be normalised first: 4 / 5 = 0.8, where the raw vector would give
  // 4.
  struct Case {
    D3DVECTOR dir;
    double nl;  // N.L for the normal (0, 0, -1)
  } cases[] = {{{0, 0, 1}, 1.0}, {{0, 0.6f, 0.8f}, 0.8}, {{0, 0, -1}, 0.0}, {{3, 0, 4}, 0.8}};
  for (const Case& c : cases) {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.5f, 0.25f, 1.0f, 1};
    light.Direction = c.dir;
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    FacingQuad(0, 0, 10, 20);
    DWORD got = Pixel(32, 32);
    // For N.L = 0.8: red 32 + 102 = 134, green 64 + 51 = 115, and blue 96 + 204 = 300 saturates at
    // 255.
    ExpectRgb(got, ToByte(0x20 / 255.0 + 0.5 * c.nl), ToByte(0x40 / 255.0 + 0.25 * c.nl),
              ToByte(0x60 / 255.0 + 1.0 * c.nl), 2, "directional");
  }
}

// Normals follow the inverse transpose of the world matrix: under a shear or a non-uniform scale
// they turn differently from the surface's points.
TEST_F(GlLighting, NormalsFollowTheInverseTransposeOfTheWorldMatrix) {
  D3DMATERIAL8 m = White();
  dev->SetMaterial(&m);
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  dev->SetRenderState(D3DRS_AMBIENT, 0);
  // The inverse transpose changes a normal's length: the shear turns (0, 0, -1) into (1, 0, -1),
  // of length 1.41, which would make the light too strong.
  dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {-0.6f, 0, 0.8f};  // towards the light: (0.6, 0, -0.8)
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  struct Case {
    const char* what;
    float xz, xx;  // world._13 (z grows with x), world._11 (x scale)
    double nl;     // N.L of the transformed normal (0, 0, -1)
  } cases[] = {
      {"identity", 0, 1, 0.8},
      // Surface z = 10 + x: its normal (1, 0, -1) / sqrt 2.
      {"shear", 1, 1, (0.6 + 0.8) / std::sqrt(2.0)},
      // x stretched 4 times, then z = 10 + x / 4 in the stretched space: normal (0.25, 0, -1).
      {"stretch and shear", 1, 4, (0.25 * 0.6 + 0.8) / std::sqrt(1.0 + 0.0625)},
  };
  for (const Case& c : cases) {
    // Row vectors: x' = x * _11 and z' = z + x * _13. The inverse transpose takes the normal to
    // (_13 / _11, 0, -1), so 1 and 4 give (0.25, 0, -1). The matrix itself would leave (0, 0, -1)
    // as it is and give 0.8, or 204, in all three cases; the expected values are 204, 252 and 235.
    D3DMATRIX world{};
    world._11 = c.xx;
    world._13 = c.xz;
    world._22 = world._33 = world._44 = 1;
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    FacingQuad(0, 0, 10, 4);
    int v = ToByte(c.nl);
    ExpectRgb(Pixel(32, 32), v, v, v, 2, c.what);
  }
}

TEST_F(GlLighting, SpotLightInsidePenumbraAndOutside) {
  D3DMATERIAL8 m = White();
  dev->SetMaterial(&m);
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  // Theta and Phi are full cone angles. Halved, they cut the plane z = 10 at radius 4 and radius
  // 12, so offsets 2, 8, 9 and 14 fall inside, in the penumbra twice, and outside.
  const double theta = 2 * std::atan(4.0 / 10.0), phi = 2 * std::atan(12.0 / 10.0);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_SPOT;
  light.Diffuse = {1, 1, 1, 1};
  light.Position = {0, 0, 0};
  light.Direction = {0, 0, 1};
  // The farthest sample is about 17.2 away, well within 100, and the constant attenuation is 1, so
  // distance dims nothing and only the cone and N.L are measured.
  light.Range = 100;
  light.Attenuation0 = 1;
  light.Falloff = 1;
  light.Theta = float(theta);
  light.Phi = float(phi);
  // Slot 3 is used with 0 to 2 left disabled: an enabled light need not have the lowest index.
  dev->SetLight(3, &light);
  dev->LightEnable(3, TRUE);
  // The quad lies at z = 10 facing the light: rho and N.L both equal 10 / distance.
  struct Case {
    float r;
    const char* what;
  } cases[] = {{2, "inside"}, {8, "penumbra"}, {9, "penumbra, outer"}, {14, "outside"}};
  for (const Case& c : cases) {
    double dist = std::sqrt(double(c.r) * c.r + 100.0), rho = 10.0 / dist;
    // At r = 8 rho is 0.781, between cos(phi / 2) = 0.640 and cos(theta / 2) = 0.928, so spot is
    // 0.488. Times N.L = 0.781 that is 0.381, or 97. A falloff of 1 keeps the penumbra linear in
    // rho.
    double spot = rho > std::cos(theta / 2) ? 1.0
                  : rho <= std::cos(phi / 2) ? 0.0
                                              : (rho - std::cos(phi / 2)) / (std::cos(theta / 2) - std::cos(phi / 2));
    int expect = ToByte(rho * spot);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Lighting is per vertex: a quad one pixel across around the sample keeps the
    // interpolation error small.
    FacingQuad(c.r, 0, 10, 0.5f);
    DWORD got = Pixel(32 + int(c.r), 32);
    ExpectRgb(got, expect, expect, expect, 3, c.what);
  }
}

TEST_F(GlLighting, PointLightAttenuatesAndStopsAtItsRange) {
  D3DMATERIAL8 m = White();
  dev->SetMaterial(&m);
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = {1, 1, 1, 1};
  light.Position = {0, 0, 0};
  light.Range = 11;
  // The other two attenuation terms stay zero, so the light is divided by 0.1 * distance.
  light.Attenuation1 = 0.1f;
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  // Distances are 10, 10.77 and 11.66. The first gives exactly 1, the second 0.862 or 220. The
  // third is beyond the range and must be black, although the attenuation alone would still leave
  // about 0.735.
  for (float r : {0.0f, 4.0f, 6.0f}) {
    double dist = std::sqrt(double(r) * r + 100.0);
    double lit = dist > 11 ? 0.0 : (10.0 / dist) / (0.1 * dist);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Light is computed at the corners, so all four must be on the same side of the range. At r =
    // 4 the farthest corner is 10.98 away, just under 11; a clearly larger quad would cross it.
    FacingQuad(r, 0, 10, 0.5f);
    int e = ToByte(lit);
    ExpectRgb(Pixel(32 + int(r), 32), e, e, e, 3, "point");
  }
}

TEST_F(GlLighting, ColorVertexChoosesBetweenVertexAndMaterialColours) {
  // Diffuse blue and emissive green stand apart from the red vertex colour, so each channel tells
  // which source was used. Emissive 0.25 reads as 64.
  D3DMATERIAL8 m{};
  m.Diffuse = {0, 0, 1, 1};
  m.Emissive = {0, 0.25f, 0, 0};
  dev->SetMaterial(&m);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0, 1};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);

  dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  FacingQuad(0, 0, 10, 20, 0xFFFF0000);
  ExpectRgb(Pixel(32, 32), 255, 64, 0, 2, "vertex diffuse");

  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  // No clear is needed: this quad covers the previous one exactly, and the depth test is off.
  FacingQuad(0, 0, 10, 20, 0xFFFF0000);
  ExpectRgb(Pixel(32, 32), 0, 64, 255, 2, "material diffuse");

  // A vertex without a diffuse colour takes the material's even with COLORVERTEX.
  dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  NPlain v[4] = {{-20, 20, 10, 0, 0, -1}, {20, 20, 10, 0, 0, -1}, {-20, -20, 10, 0, 0, -1}, {20, -20, 10, 0, 0, -1}};
  dev->SetVertexShader(kFvfNPlain);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(NPlain)), D3D_OK);
  ExpectRgb(Pixel(32, 32), 0, 64, 255, 2, "no vertex colour");

  // Emissive taken from the vertex colour.
  dev->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1);
  // With the light off and the global ambient at its default of zero, the emissive part is all
  // that remains. COLORVERTEX is still on from the draw above, as the vertex source requires.
  dev->LightEnable(0, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  FacingQuad(0, 0, 10, 20, 0xFF804020);
  ExpectRgb(Pixel(32, 32), 0x80, 0x40, 0x20, 2, "emissive from the vertex");
}

TEST_F(GlLighting, SpecularUsesTheHalfVectorAndThePower) {
  // The material's diffuse, the light's diffuse and the quad's colour are all black, so the pixel
  // shows the specular term alone.
  D3DMATERIAL8 m{};
  m.Specular = {1, 1, 1, 1};
  m.Power = 4;
  dev->SetMaterial(&m);
  dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Specular = {1, 0.5f, 0.25f, 1};
  light.Direction = {0, -0.6f, 0.8f};  // L = (0, 0.6, -0.8)
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // With the local viewer the eye vector at the centre of a quad on the axis is (0, 0, -1).
  FacingQuad(0, 0, 10, 0.5f, 0xFF000000);
  // H = L + V = (0, 0.6, -1.8), of squared length 3.6. N.H squared is 3.24 / 3.6 = 0.9, so the
  // fourth power is 0.81 and the channels are 207, 103 and 52.
  double hy = 0.6, hz = -1.8, len = std::sqrt(hy * hy + hz * hz);
  double nh = -hz / len;
  double p = std::pow(nh, 4.0);
  ExpectRgb(Pixel(32, 32), ToByte(p), ToByte(0.5 * p), ToByte(0.25 * p), 3, "specular");
}

TEST_F(GlLighting, LinearFogByVertexDepthTableDepthAndW) {
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  // Half a side of 40 covers the whole target. Red vertices with blue fog let one pixel show both
  // shares of the mix.
  auto quadAt = [&](float z) {
    CVertex v[4] = {{-40, 40, z, 0xFFFF0000}, {40, 40, z, 0xFFFF0000}, {-40, -40, z, 0xFFFF0000},
                    {40, -40, z, 0xFFFF0000}};
    dev->SetVertexShader(kFvfC);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CVertex)), D3D_OK);
    return Pixel(32, 32);
  };
  // Render states are DWORDs, and the fog distances travel as the bits of a float. A numeric cast
  // would turn 5 into the integer 5, which reads back as almost zero.
  auto f = [](float v) {
    DWORD d;
    memcpy(&d, &v, 4);
    return d;
  };
  // The factor is the share of the vertex colour left: 1 means no fog, 0 means pure fog colour.
  auto expectFog = [&](DWORD got, double factor, const char* what) {
    ExpectRgb(got, ToByte(factor), 0, ToByte(1.0 - factor), 2, what);
  };
  // Vertex fog in camera-space depth.
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  // Factor = (end - z) / (end - start): (25 - 10) / 20 = 0.75 and (25 - 20) / 20 = 0.25. Depth 30
  // gives -0.25, clamped to 0.
  dev->SetRenderState(D3DRS_FOGSTART, f(5));
  dev->SetRenderState(D3DRS_FOGEND, f(25));
  expectFog(quadAt(10), 0.75, "vertex fog at 10");
  expectFog(quadAt(20), 0.25, "vertex fog at 20");
  expectFog(quadAt(30), 0.0, "vertex fog beyond the end");
  // Table fog by device depth (z / 100 here).
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  // Start and end change units with the mode. Depth 10 is 0.1 on the device: (0.25 - 0.1) / 0.2 =
  // 0.75. Under this projection w is 1 everywhere, so it could not tell the depths apart.
  dev->SetRenderState(D3DRS_FOGSTART, f(0.05f));
  dev->SetRenderState(D3DRS_FOGEND, f(0.25f));
  expectFog(quadAt(10), 0.75, "table fog at 0.1");
  expectFog(quadAt(20), 0.25, "table fog at 0.2");
  // Table fog by w under a perspective projection and a w-buffer.
  D3DMATRIX persp{};
  // _34 = 1 copies camera z into w, and the near and far planes are 1 and 100. At z = 10 the
  // device depth is 0.909, below the start of 5, so fog by depth would leave the colour unfogged
  // instead of giving 0.75.
  persp._11 = persp._22 = 1.0f;
  persp._33 = 100.0f / 99.0f;
  persp._43 = -100.0f / 99.0f;
  persp._34 = 1.0f;
  dev->SetTransform(D3DTS_PROJECTION, &persp);
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_USEW);
  dev->SetRenderState(D3DRS_FOGSTART, f(5));
  dev->SetRenderState(D3DRS_FOGEND, f(25));
  // The corners grow with z and project to x / w = 4 and -4, so the quad fills the target at any
  // depth.
  auto bigQuadAt = [&](float z) {
    CVertex v[4] = {{-4 * z, 4 * z, z, 0xFFFF0000}, {4 * z, 4 * z, z, 0xFFFF0000}, {-4 * z, -4 * z, z, 0xFFFF0000},
                    {4 * z, -4 * z, z, 0xFFFF0000}};
    dev->SetVertexShader(kFvfC);
    // The depth buffer is in use now: without clearing it, the quad at 20 would fail against the
    // one at 10.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CVertex)), D3D_OK);
    return Pixel(32, 32);
  };
  expectFog(bigQuadAt(10), 0.75, "w fog at 10");
  expectFog(bigQuadAt(20), 0.25, "w fog at 20");
  // Exponential table fog: exp(-density * w).
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
  // Start and end no longer count. 0.05 * 10 = 0.5, and exp(-0.5) = 0.607 leaves red 155 and blue
  // 100.
  dev->SetRenderState(D3DRS_FOGDENSITY, f(0.05f));
  expectFog(bigQuadAt(10), std::exp(-0.5), "exp fog at 10");
}

TEST_F(GlLighting, PretransformedVerticesCarryTheirFogInTheSpecularAlpha) {
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  struct S {
    float x, y, z, rhw;
    DWORD diffuse, specular;
  };
  // Positions are already pixels, so the projection does not apply. The specular colour itself is
  // zero; its alpha 0x40 is the fog factor, giving red 64 and blue 191.
  S v[4] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0x40000000}, {64, 0, 0.5f, 1, 0xFFFF0000, 0x40000000},
            {0, 64, 0.5f, 1, 0xFFFF0000, 0x40000000}, {64, 64, 0.5f, 1, 0xFFFF0000, 0x40000000}};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(S)), D3D_OK);
  double f = 0x40 / 255.0;
  ExpectRgb(Pixel(32, 32), ToByte(f), 0, ToByte(1 - f), 2, "fog from the specular alpha");
  // Without a specular colour there is no fog factor: the colour stays.
  struct P {
    float x, y, z, rhw;
    DWORD diffuse;
  } p[4] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {64, 0, 0.5f, 1, 0xFFFF0000}, {0, 64, 0.5f, 1, 0xFFFF0000},
            {64, 64, 0.5f, 1, 0xFFFF0000}};
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // Fog is still enabled, and the quad covers the fogged one, so pure red proves that the missing
  // factor means no fog.
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, p, sizeof(P)), D3D_OK);
  ExpectRgb(Pixel(32, 32), 255, 0, 0, 2, "no specular, no fog");
}

}  // namespace
