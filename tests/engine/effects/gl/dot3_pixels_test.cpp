// DOT3 bump drawing on the OpenGL device: a quad facing the camera with a flat normal map and a
// red colour texture, lit along the view axis and at an angle.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/gl_model_fixture.h"

namespace enginetest {
namespace {

using glmodel::kSize;
using glmodel::Rgb;

class GlDot3Test : public glmodel::GlModelFixture {
 protected:
  void Start() {
    OpenView(8);
    if (HasFatalFailure()) return;
    QUORVEX& q = *engine_;
    IDirect3DDevice8* d = q.m_Device;
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0),
              S_OK);
    model_ = std::make_unique<qvtest::HandModel>(q, 40);
  }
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
