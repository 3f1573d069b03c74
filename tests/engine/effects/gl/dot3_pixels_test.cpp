// DOT3 bump drawing on the OpenGL device: a quad facing the camera with a flat normal map and a
// red colour texture, lit along the view axis and at an angle.
#include <cmath>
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

class GlDot3Test : public EngineTest {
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

// A bump-textured quad over the centre of the target with its 44-byte buffer filled: normal
// towards the camera, tangent along +x.
void BuildBumpQuad(QUORVEX& q, qvtest::HandModel& m, D3DCOLOR normalTexel) {
  const int colour = m.AddTexture(0xFFFF0000);
  const int normal = m.AddTexture(normalTexel);
  q.m_TextureRecords[colour].kind = 3;
  q.m_TextureRecords[colour].dot3Slot = q.m_TextureRecords[normal].slot;
  const int child = m.AddChild("bump", {m.AddMaterial(ALPHA_NONE)}, {colour}, -10, -10, 20, 0);
  const CHILD_V20& c = m.Child(child);
  VB_RECORD& vb = q.m_VertexBuffers[q.m_Meshes[c.meshIndex].vbIndex];
  ASSERT_EQ(q.m_Device->CreateVertexBuffer(UINT(c.renderVertexCount * sizeof(DOT3_VERTEX)), 0, D3DFVF_DOT3_VERTEX,
                                           D3DPOOL_MANAGED, &vb.dot3VB),
            S_OK);
  BYTE* bytes = nullptr;
  vb.dot3VB->Lock(0, 0, &bytes, 0);
  DOT3_VERTEX* v = reinterpret_cast<DOT3_VERTEX*>(bytes);
  for (int i = 0; i < c.renderVertexCount; ++i) {
    v[i].pos = c.vertices[i].pos;
    v[i].normal = D3DXVECTOR3(0, 0, -1);
    v[i].u = c.vertices[i].u;
    v[i].v = c.vertices[i].v;
    v[i].tangent = D3DXVECTOR3(1, 0, 0);
  }
  vb.dot3VB->Unlock();
}

TEST_F(GlDot3Test, FlatNormalMapLitAlongTheViewAxisShowsTheColourTexture) {
  Start();
  ASSERT_NE(q().m_Dot3Shader, 0u);
  BuildBumpQuad(q(), *model_, 0xFF8080FF);
  // The light's sign is dropped by the shader: both directions along the view axis light fully.
  for (float z : {-1.0f, 1.0f}) {
    q().m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    q().RenderDot3Bump(&model_->model, 0, 0, D3DXVECTOR3(0, 0, z));
    const std::vector<Rgb> px = Frame(z < 0 ? "dot3_front" : "dot3_back");
    Near(At(px, 32, 32), {255, 0, 0}, 6, "lit red");
    Near(At(px, 2, 2), {0, 0, 0}, 0, "outside the quad");
  }
}

TEST_F(GlDot3Test, LightAtSixtyDegreesIsReducedByTheDot3Expansion) {
  Start();
  BuildBumpQuad(q(), *model_, 0xFF8080FF);
  const float a = 3.14159265f / 3.0f;
  q().RenderDot3Bump(&model_->model, 0, 0, D3DXVECTOR3(std::sin(a), 0, std::cos(a)));
  const std::vector<Rgb> px = Frame("dot3_sixty");
  // Diffuse = (|L_t| + 1) / 2 = (0.933, 0.5, 0.75); against the normal (0.502, 0.502, 1.0) the
  // expanded dot product is 4 x (0.433 x 0.002 + 0 + 0.25 x 0.5), about 0.50.
  const float diffuse[3] = {(std::sin(a) + 1) / 2, 0.5f, (std::cos(a) + 1) / 2};
  const float n[3] = {128 / 255.0f, 128 / 255.0f, 1.0f};
  float dot = 0;
  for (int i = 0; i < 3; ++i) dot += (diffuse[i] - 0.5f) * (n[i] - 0.5f);
  const int want = int(255 * 4 * dot + 0.5f);
  Near(At(px, 32, 32), {want, 0, 0}, 8, "reduced red");
  EXPECT_LT(At(px, 32, 32).r, 200);
}

TEST_F(GlDot3Test, WholeModelFormDrawsTheBumpQuadThroughTheDispatcher) {
  Start();
  BuildBumpQuad(q(), *model_, 0xFF8080FF);
  q().m_HasDot3 = 1;
  q().m_Dot3 = 1;
  q().m_NoClear = 0;
  q().Render(&model_->model);
  const std::vector<Rgb> px = Frame("dot3_model");
  // The light follows the camera (eye - at lies along the view axis).
  Near(At(px, 32, 32), {255, 0, 0}, 6, "lit red");
  q().m_Dot3 = 0;
}

}  // namespace
}  // namespace enginetest
