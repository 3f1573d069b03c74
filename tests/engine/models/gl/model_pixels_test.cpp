// The model renderers on the OpenGL device: a small target is drawn and read back. The camera sits
// at (0, 0, -50) looking along +z; quads lie in planes of constant z.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures/gl_model_fixture.h"

namespace enginetest {
namespace {

using glmodel::kSize;
using glmodel::Rgb;

class GlModelTest : public glmodel::GlModelFixture {
 protected:
  // Must run first in each test: it opens the view, clears to the black that the pixel checks rely
  // on, and only then builds the model on the live engine.
  void Start() {
    OpenView(0);
    // A fatal assertion inside OpenView leaves only OpenView, so the failure has to be checked
    // here before the engine is used.
    if (HasFatalFailure()) return;
    QUORVEX& q = *engine_;
    ASSERT_EQ(q.Clear(0xFF000000), S_OK);
    model_ = std::make_unique<qvtest::HandModel>(q, 40);
  }
  // Valid only after Start has created the model.
  qvtest::HandModel& M() { return *model_; }
};

TEST_F(GlModelTest, OpaqueSubsetShowsItsTexel) {
  Start();
  qvtest::HandModel& m = M();
  m.AddChild("box", {m.AddMaterial(ALPHA_NONE)}, {m.AddTexture(0xFFC02010)}, -10, -10, 20, 0);
  q().RenderQuorvex(&m.model);
  const std::vector<Rgb> px = Frame("opaque");
  Near(At(px, 32, 32), {0xC0, 0x20, 0x10}, 1, "centre");
  // The quad covers the middle of the target only, so the corner must still hold the clear colour
  // exactly.
  Near(At(px, 2, 2), {0, 0, 0}, 0, "corner");
}

TEST_F(GlModelTest, FadingSubsetBlendsByItsTrackOverBlack) {
  Start();
  qvtest::HandModel& m = M();
  const int red = m.AddTexture(0xFFFF0000), blue = m.AddTexture(0xFF0000FF);
  // An opaque red subset and a blue one fading with track value 0.5 at the key.
  m.AddChild("pair", {m.AddMaterial(ALPHA_NONE), m.AddMaterial(ALPHA_NONE, 1, 0, 39, 0, 0.5f)}, {red, blue}, -10, -5,
             10, 0);
  q().RenderQuorvex(&m.model);
  const std::vector<Rgb> px = Frame("fade");
  // The subsets lie side by side, each 10 wide from x = -10, so column 26 falls on the first and
  // column 38 on the second.
  Near(At(px, 26, 32), {255, 0, 0}, 0, "opaque red");
  Near(At(px, 38, 32), {0, 0, 128}, 2, "half blue over black");
}

TEST_F(GlModelTest, ScreenAndInverseModesOverAKnownBackground) {
  Start();
  qvtest::HandModel& m = M();
  // The channels differ within and between the two colours, so swapped channels or swapped source
  // and destination would show.
  const Rgb bg = {0x80, 0x40, 0xC0};
  const Rgb src = {0x60, 0xA0, 0x20};
  const int back = m.AddTexture(0xFF000000u | (bg.r << 16) | (bg.g << 8) | bg.b);
  const int front = m.AddTexture(0xFF000000u | (src.r << 16) | (src.g << 8) | src.b);
  // Background across the target; mode 2 on the left half, mode 9 on the right, nearer.
  m.AddChild("wall", {m.AddMaterial(ALPHA_NONE)}, {back}, -40, -40, 80, 10);
  m.AddChild("glass", {m.AddMaterial(ALPHA_SCREEN), m.AddMaterial(ALPHA_INVERSE)}, {front, front}, -10, -5, 10, 0);
  q().RenderQuorvex(&m.model);
  const std::vector<Rgb> px = Frame("screen_inverse");
  // Source in full plus the background scaled by the inverse source. For red, 0x60 over 0x80: (96
  // x 255 + 128 x 159) / 255 = 175.
  auto screen = [](int s, int d) { return (s * 255 + d * (255 - s)) / 255; };
  // Source scaled by its own inverse plus the background scaled by the source. For red: (96 x 159
  // + 128 x 96) / 255 = 108.
  auto inverse = [](int s, int d) { return (s * (255 - s) + d * s) / 255; };
  Near(At(px, 4, 4), bg, 1, "background");
  Near(At(px, 26, 32), {screen(src.r, bg.r), screen(src.g, bg.g), screen(src.b, bg.b)}, 2, "screen");
  Near(At(px, 38, 32), {inverse(src.r, bg.r), inverse(src.g, bg.g), inverse(src.b, bg.b)}, 2, "inverse");
}

TEST_F(GlModelTest, UntexturedSilhouetteIsWhiteOnBlack) {
  Start();
  qvtest::HandModel& m = M();
  m.AddChild("%1floor", {m.AddMaterial(ALPHA_NONE)}, {m.AddTexture(0xFF103050)}, -10, -10, 20, 0);
  // The material is white while the texture is dark blue, so a texture still bound would tint the
  // silhouette.
  q().SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
  q().RenderNoTexture(&m.model);
  const std::vector<Rgb> px = Frame("silhouette");
  int white = 0, black = 0, other = 0;
  for (const Rgb& p : px) {
    if (p.r == 255 && p.g == 255 && p.b == 255) ++white;
    else if (p.r == 0 && p.g == 0 && p.b == 0) ++black;
    else ++other;
  }
  Near(At(px, 32, 32), {255, 255, 255}, 0, "inside");
  // Loose lower bounds, so the test does not hang on the exact outline; the strict part is that no
  // pixel has a third colour.
  EXPECT_GT(white, 300);
  EXPECT_GT(black, 2000);
  EXPECT_EQ(other, 0);
}

TEST_F(GlModelTest, LightMapModulatesTheColourTexture) {
  Start();
  qvtest::HandModel& m = M();
  const int colour = m.AddTexture(0xFF808080), light = m.AddTexture(0xFF808080);
  const int child = m.AddChild("wall", {m.AddMaterial(ALPHA_NONE)}, {colour}, -10, -10, 20, 0);
  // The light map hangs on the mesh subset, not on the material, so it is reached through the
  // child's mesh index.
  q().m_Meshes[m.Child(child).meshIndex].meshSubsets[0].lightMapRecord = light;
  q().SetMaterial(1.0f, 1.0f, 1.0f, 1.0f);
  q().RenderLightMapQuorvex(&m.model);
  const std::vector<Rgb> px = Frame("light_map");
  // 0x80 x 0x80 / 255 is about 0x40. A doubling modulate would give 0x80, and a missing stage
  // would leave the colour texture's own 0x80.
  Near(At(px, 32, 32), {0x40, 0x40, 0x40}, 2, "a quarter grey");
}

TEST_F(GlModelTest, Dot3SubsetLitAlongTheLightAndTurnedAway) {
  Start();
  QUORVEX& e = q();
  if (!e.m_HasDot3 || !e.m_Dot3Shader) GTEST_SKIP() << "no DOT3 on this device";
  qvtest::HandModel& m = M();
  const int colour = m.AddTexture(0xFFC04020), normals = m.AddTexture(0xFF8080FF);
  const int material = m.AddMaterial(ALPHA_NONE);
  const int facing = m.AddChild("facing", {material}, {colour}, -12, -4, 8, 0);
  const int away = m.AddChild("away", {material}, {colour}, 4, -4, 8, 0);
  e.m_TextureRecords[colour].kind = 3;
  // The link takes the normal map's slot, not its record index, so it is copied from that record.
  e.m_TextureRecords[colour].dot3Slot = e.m_TextureRecords[normals].slot;
  // The bump buffer: the same quads, normals towards the camera or across the light.
  for (int child : {facing, away}) {
    const CHILD_V20& c = m.Child(child);
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(e.m_Device->CreateVertexBuffer(4 * sizeof(DOT3_VERTEX), 0, D3DFVF_DOT3_VERTEX, D3DPOOL_MANAGED, &vb),
              D3D_OK);
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    DOT3_VERTEX* v = reinterpret_cast<DOT3_VERTEX*>(bytes);
    for (int i = 0; i < 4; ++i) {
      v[i].pos = c.vertices[i].pos;
      // The camera looks along +z, so (0, 0, -1) faces it, while (1, 0, 0) is at right angles to
      // that.
      v[i].normal = child == facing ? D3DXVECTOR3(0, 0, -1) : D3DXVECTOR3(1, 0, 0);
      v[i].u = c.vertices[i].u;
      v[i].v = c.vertices[i].v;
      // Kept perpendicular to the normal in both cases, so the two span a proper tangent frame.
      v[i].tangent = child == facing ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
    }
    vb->Unlock();
    // The bump buffer sits beside the main one in the same engine entry; the test created it and
    // releases it at the end.
    e.m_VertexBuffers[e.m_Meshes[c.meshIndex].vbIndex].dot3VB = vb;
  }
  QUORVEXANI_V20 ani;
  std::memset(&ani, 0, sizeof ani);
  ani.model = &m.model;
  e.m_Dot3 = 1;
  EXPECT_EQ(e.RenderMan(&ani, 0, 0), 0);
  const std::vector<Rgb> px = Frame("dot3");
  const Rgb lit = At(px, 20, 32), dim = At(px, 44, 32);
  Near(lit, {0xC0, 0x40, 0x20}, 6, "lit along the light: the colour texture");
  EXPECT_LT(dim.r, lit.r / 2) << "turned across the light";
  // The lower bound matters too: a quad that was never drawn would be black and would pass the
  // check above.
  EXPECT_GT(dim.r, 0);
  for (int child : {facing, away}) {
    // Taken by reference so that the null lands in the engine's own entry, which would otherwise
    // keep pointing at a released buffer.
    IDirect3DVertexBuffer8*& vb = e.m_VertexBuffers[e.m_Meshes[m.Child(child).meshIndex].vbIndex].dot3VB;
    vb->Release();
    vb = nullptr;
  }
}

}  // namespace
}  // namespace enginetest
