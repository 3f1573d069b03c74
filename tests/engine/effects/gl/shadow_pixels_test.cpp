// Stencil shadow volumes on the OpenGL device: a floor drawn with depth, a box volume standing
// through it counted into the stencil buffer, and the darkening pass read back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "fixtures/hand_model.h"

namespace enginetest {
namespace {

constexpr int kSize = 64;

struct Rgb {
  int r, g, b;
};

class GlShadowTest : public EngineTest {
 protected:
  void SetUp() override { qv::SetDeviceBackend(qv::DeviceBackend::OpenGL); }
  void TearDown() override {
    model_.reset();
    if (engine_->m_Device) {
      engine_->ReleaseMesh();
      engine_->Close();
    }
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }
  void Start() {
    ASSERT_TRUE(Init(Settings(kSize, kSize, 32, 0, 8))) << ::testing::PrintToString(LogLines());
    QUORVEX& q = *engine_;
    q.InitMesh();
    IDirect3DDevice8* d = q.m_Device;
    D3DXVECTOR3 eye(0, 0, -50), at(0, 0, 0), up(0, 1, 0);
    q.m_CameraEye = eye;
    q.m_CameraAt = at;
    q.m_CameraUp = up;
    D3DXMATRIX view, proj;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 3.0f, 1.0f, 0.1f, 25000.0f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    q.GetCameraPlane(20000.0f);
    q.m_FrameKey = 0;
    q.m_DrawAll = 1;
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0),
              S_OK);
    model_ = std::make_unique<qvtest::HandModel>(q, 40);
    // A floor across the whole target at z = 0.
    qvtest::HandModel& m = *model_;
    m.AddChild("floor", {m.AddMaterial(ALPHA_NONE)}, {m.AddTexture(0xFFC08040)}, -40, -40, 80, 0);
    q.RenderQuorvex(&m.model);
  }
  QUORVEX& q() { return *engine_; }

  std::vector<Rgb> Frame(const char* name) {
    std::vector<Rgb> px(kSize * kSize);
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(q().m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (int y = 0; y < kSize; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (int x = 0; x < kSize; ++x) px[y * kSize + x] = {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]};
    }
    back->UnlockRect();
    back->Release();
    if (const char* dir = std::getenv("QV_FRAME_DIR")) {
      const std::string path = std::string(dir) + "/" + name + ".ppm";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6 %d %d 255\n", kSize, kSize);
        for (const Rgb& p : px) {
          const unsigned char c[3] = {BYTE(p.r), BYTE(p.g), BYTE(p.b)};
          std::fwrite(c, 1, 3, f);
        }
        std::fclose(f);
      }
    }
    return px;
  }
  static Rgb At(const std::vector<Rgb>& px, int x, int y) { return px[y * kSize + x]; }
  static void Near(Rgb got, Rgb want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
  }

  std::unique_ptr<qvtest::HandModel> model_;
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
