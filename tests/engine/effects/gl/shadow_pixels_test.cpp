// Stencil shadow volumes on the OpenGL device: a floor drawn with depth, a box volume standing
// through it counted into the stencil buffer, and the darkening pass read back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/gl_model_fixture.h"

namespace enginetest {
namespace {

using glmodel::kSize;
using glmodel::Rgb;

class GlShadowTest : public glmodel::GlModelFixture {
 protected:
  void Start() {
    OpenView(8);
    if (HasFatalFailure()) return;
    QUORVEX& q = *engine_;
    IDirect3DDevice8* d = q.m_Device;
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0),
              S_OK);
    model_ = std::make_unique<qvtest::HandModel>(q, 40);
    // A floor across the whole target at z = 0.
    qvtest::HandModel& m = *model_;
    m.AddChild("floor", {m.AddMaterial(ALPHA_NONE)}, {m.AddTexture(0xFFC08040)}, -40, -40, 80, 0);
    q.RenderQuorvex(&m.model);
  }
};

// The twelve triangles of the box [lo, hi], each face wound one way as seen from outside.
std::vector<D3DXVECTOR3> Box(D3DXVECTOR3 lo, D3DXVECTOR3 hi) {
  const D3DXVECTOR3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                            {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
  // Quads (a, b, c, d) counter-clockwise as seen from outside along each face's outward normal.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<D3DXVECTOR3> out;
  for (const auto& q : quads) {
    for (int k : {q[0], q[1], q[2], q[0], q[2], q[3]}) out.push_back(c[k]);
  }
  return out;
}

TEST_F(GlShadowTest, VolumeThroughTheFloorDarkensOnlyItsFootprint) {
  Start();
  const std::vector<Rgb> before = Frame("shadow_floor");
  const Rgb floor = At(before, 32, 32);
  Near(floor, {0xC0, 0x80, 0x40}, 1, "floor");
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  q().m_Device->SetTransform(D3DTS_WORLD, &identity);
  // A box from in front of the floor to behind it, over the centre of the target.
  std::vector<D3DXVECTOR3> box = Box(D3DXVECTOR3(-5, -5, -10), D3DXVECTOR3(5, 5, 10));
  EXPECT_EQ(q().RenderShadow(box.data(), static_cast<int>(box.size() / 3)), 0);
  // The stencil pass leaves the colours alone.
  const std::vector<Rgb> counted = Frame("shadow_counted");
  Near(At(counted, 32, 32), floor, 0, "centre after the stencil pass");
  // A mostly transparent texture left on stage 0 by an earlier draw does not weaken the shadow.
  const int faint = model_->AddTexture(0x40FFFFFF);
  q().m_Device->SetTexture(0, q().m_Textures[q().m_TextureRecords[faint].slot]);
  q().FlipShadow();
  const std::vector<Rgb> px = Frame("shadow_flipped");
  auto dark = [](int v) { return v * (255 - 127) / 255; };
  Near(At(px, 32, 32), {dark(floor.r), dark(floor.g), dark(floor.b)}, 2, "inside the volume");
  Near(At(px, 4, 4), floor, 0, "outside the volume");
  Near(At(px, 60, 32), floor, 0, "beside the volume");
}

TEST_F(GlShadowTest, FlipWithoutVolumesChangesNothing) {
  Start();
  const std::vector<Rgb> before = Frame("flip_none_before");
  q().FlipShadow();
  const std::vector<Rgb> after = Frame("flip_none_after");
  for (int i = 0; i < kSize * kSize; i += 97) Near(after[i], before[i], 0, "pixel");
}

TEST_F(GlShadowTest, VolumeBehindTheFloorLeavesItLit) {
  Start();
  const std::vector<Rgb> before = Frame("shadow_behind_before");
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  q().m_Device->SetTransform(D3DTS_WORLD, &identity);
  std::vector<D3DXVECTOR3> box = Box(D3DXVECTOR3(-5, -5, 5), D3DXVECTOR3(5, 5, 15));
  q().RenderShadow(box.data(), static_cast<int>(box.size() / 3));
  q().FlipShadow();
  const std::vector<Rgb> px = Frame("shadow_behind");
  Near(At(px, 32, 32), At(before, 32, 32), 0, "centre");
}

}  // namespace
}  // namespace enginetest
