// DOT3 bump drawing and the tangent-frame builder on the recording device.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/models/model_fixture.h"

namespace {

using modeltest::Draw;
using modeltest::ModelTest;

// The 80-byte vertex the tangent-frame builder fills.
struct FrameVertex {
  float pos[3];
  float normal[3];
  float other[3];
  float u, v;
  float s[3];
  float t[3];
  float sxt[3];
};
static_assert(sizeof(FrameVertex) == 80, "frame vertex");

void ExpectVec(const float* got, float x, float y, float z, const char* what) {
  EXPECT_NEAR(got[0], x, 1e-5f) << what;
  EXPECT_NEAR(got[1], y, 1e-5f) << what;
  EXPECT_NEAR(got[2], z, 1e-5f) << what;
}

class Dot3VectorsTest : public ModelTest {
 protected:
  IDirect3DVertexBuffer8* MakeVB(const std::vector<FrameVertex>& v) {
    IDirect3DVertexBuffer8* vb = nullptr;
    EXPECT_EQ(dev()->CreateVertexBuffer(UINT(v.size() * sizeof(FrameVertex)), 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, v.data(), v.size() * sizeof(FrameVertex));
    vb->Unlock();
    return vb;
  }
  template <typename I>
  IDirect3DIndexBuffer8* MakeIB(const std::vector<I>& idx, D3DFORMAT format) {
    IDirect3DIndexBuffer8* ib = nullptr;
    EXPECT_EQ(dev()->CreateIndexBuffer(UINT(idx.size() * sizeof(I)), 0, format, D3DPOOL_MANAGED, &ib), D3D_OK);
    BYTE* bytes = nullptr;
    ib->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, idx.data(), idx.size() * sizeof(I));
    ib->Unlock();
    return ib;
  }
  std::vector<FrameVertex> Read(IDirect3DVertexBuffer8* vb, size_t n) {
    std::vector<FrameVertex> out(n);
    BYTE* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    std::memcpy(out.data(), bytes, n * sizeof(FrameVertex));
    vb->Unlock();
    return out;
  }
  // An axis-aligned unit quad in the xy plane, u along x and v along y, an unnormalised normal
  // along +z, bytes 24-35 holding a marker, S and T holding rubbish; and a fifth vertex that no
  // triangle uses.
  static std::vector<FrameVertex> Quad() {
    std::vector<FrameVertex> v(5);
    const float p[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 5}};
    for (size_t k = 0; k < v.size(); ++k) {
      FrameVertex& x = v[k];
      x.pos[0] = p[k][0], x.pos[1] = p[k][1], x.pos[2] = 0;
      x.normal[0] = 0, x.normal[1] = 0, x.normal[2] = 2;
      x.other[0] = x.other[1] = x.other[2] = 7.5f;
      x.u = p[k][0], x.v = p[k][1];
      for (int c = 0; c < 3; ++c) x.s[c] = x.t[c] = x.sxt[c] = 99.0f;
    }
    return v;
  }
};

TEST_F(Dot3VectorsTest, AxisAlignedQuadGivesSAlongXAndTNegatedFor16And32BitIndices) {
  for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
    IDirect3DVertexBuffer8* vb = MakeVB(Quad());
    // Two triangles of the quad, one that names a vertex beyond the buffer, and a stray index.
    const std::vector<DWORD> list = {0, 1, 2, 0, 2, 3, 0, 1, 40000, 2};
    IDirect3DIndexBuffer8* ib = nullptr;
    if (format == D3DFMT_INDEX16) {
      ib = MakeIB(std::vector<WORD>(list.begin(), list.end()), format);
    } else {
      ib = MakeIB(list, format);
    }
    EXPECT_EQ(q().SetDot3Vectors(vb, 0, ib, 0), S_OK) << format;
    const std::vector<FrameVertex> v = Read(vb, 5);
    for (int k = 0; k < 4; ++k) {
      ExpectVec(v[k].s, 1, 0, 0, "S");
      ExpectVec(v[k].t, 0, -1, 0, "T");
      ExpectVec(v[k].sxt, 0, 0, 1, "S x T");
      ExpectVec(v[k].normal, 0, 0, 1, "normal");
      ExpectVec(v[k].other, 7.5f, 7.5f, 7.5f, "untouched bytes");
      EXPECT_FLOAT_EQ(v[k].u, k == 1 || k == 2 ? 1.0f : 0.0f);
    }
    // The vertex no triangle names ends with zero frames, not NaN.
    ExpectVec(v[4].s, 0, 0, 0, "unused S");
    ExpectVec(v[4].t, 0, 0, 0, "unused T");
    ExpectVec(v[4].sxt, 0, 0, 0, "unused S x T");
    vb->Release();
    ib->Release();
  }
}

TEST_F(Dot3VectorsTest, TriangleWithoutTextureAreaAddsNothing) {
  std::vector<FrameVertex> v = Quad();
  for (FrameVertex& x : v) x.u = x.v = 0.25f;  // every vertex at one texture point
  IDirect3DVertexBuffer8* vb = MakeVB(v);
  IDirect3DIndexBuffer8* ib = MakeIB(std::vector<WORD>{0, 1, 2, 0, 2, 3}, D3DFMT_INDEX16);
  EXPECT_EQ(q().SetDot3Vectors(vb, 0, ib, 0), S_OK);
  for (const FrameVertex& x : Read(vb, 5)) {
    ExpectVec(x.s, 0, 0, 0, "S");
    ExpectVec(x.t, 0, 0, 0, "T");
    EXPECT_FALSE(std::isnan(x.sxt[0]) || std::isnan(x.sxt[1]) || std::isnan(x.sxt[2]));
  }
  vb->Release();
  ib->Release();
}

// A model with a bump subset, a plain opaque subset and a blended child.
class Dot3ModelTest : public ModelTest {
 protected:
  void Build() {
    qvtest::HandModel& m = M(4);
    colour_ = m.AddTexture(0xFFFF0000);
    normal_ = m.AddTexture(0xFF8080FF);
    plain_ = m.AddTexture(0xFF00FF00);
    // The colour record becomes a bump texture whose normal map is the second texture's slot.
    QUORVEXMESH_TEXTURE& rec = q().m_TextureRecords[colour_];
    rec.kind = 3;
    rec.dot3Slot = q().m_TextureRecords[normal_].slot;
    const int opaque = m.AddMaterial(ALPHA_NONE);
    m.AddChild("bumped", {opaque, opaque}, {colour_, plain_});
    m.AddChild("glass", {m.AddMaterial(1)}, {plain_}, 3, 0);
    // The bump buffer of the first child.
    VB_RECORD& vb = q().m_VertexBuffers[q().m_Meshes[m.Child(0).meshIndex].vbIndex];
    ASSERT_EQ(dev()->CreateVertexBuffer(8 * sizeof(DOT3_VERTEX), 0, D3DFVF_DOT3_VERTEX, D3DPOOL_MANAGED, &vb.dot3VB),
              D3D_OK);
    dot3VB_ = vb.dot3VB;
    mainVB_ = vb.mainVB;
  }
  int colour_ = -1, normal_ = -1, plain_ = -1;
  const void* dot3VB_ = nullptr;
  const void* mainVB_ = nullptr;
};

TEST_F(Dot3ModelTest, BumpSubsetGoesThroughTheShaderOthersLitThenBlendedPass) {
  Build();
  ASSERT_NE(q().m_Dot3Shader, 0u);
  q().m_HasDot3 = 1;
  Mark();
  q().RenderDot3Bump(&M().model);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 3u);
  // Pass 1, subset 0: normal map on stage 0, colour texture on stage 1, the 44-byte buffer.
  EXPECT_EQ(d[0].stream, dot3VB_);
  EXPECT_EQ(d[0].texture0, q().m_Textures[q().m_TextureRecords[normal_].slot]);
  EXPECT_EQ(d[0].texture1, q().m_Textures[q().m_TextureRecords[colour_].slot]);
  // Pass 1, subset 1: the render buffer, lit, blending off.
  EXPECT_EQ(d[1].stream, mainVB_);
  EXPECT_EQ(d[1].texture0, q().m_Textures[q().m_TextureRecords[plain_].slot]);
  EXPECT_EQ(d[1].State(D3DRS_LIGHTING), DWORD(TRUE));
  EXPECT_EQ(d[1].State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  // Pass 2: the blended child with its blend factors.
  EXPECT_EQ(d[2].State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(d[2].State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(d[2].State(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(d[2].State(D3DRS_LIGHTING), DWORD(TRUE));
  // The light follows the camera: from eye towards at.
  D3DLIGHT8 light;
  ASSERT_EQ(dev()->GetLight(0, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(light.Direction.z, -50.0f);
  EXPECT_FLOAT_EQ(light.Range, 9999.0f);
}

TEST_F(Dot3ModelTest, WithoutDot3CapsTheBumpTextureDrawsAsAPlainTexturedSubset) {
  Build();
  q().m_HasDot3 = 0;
  Mark();
  q().RenderDot3Bump(&M().model);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].stream, mainVB_);
  EXPECT_EQ(d[0].texture0, q().m_Textures[q().m_TextureRecords[colour_].slot]);
  for (const Draw& x : d) EXPECT_NE(x.stream, dot3VB_);
}

TEST_F(Dot3ModelTest, DispatcherTakesTheBumpRendererWhileDot3IsOn) {
  Build();
  q().m_HasDot3 = 1;
  q().m_Dot3 = 1;
  q().m_DepthOfField = 0;
  Mark();
  q().Render(&M().model);
  const std::vector<Draw> d = Draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].stream, dot3VB_);
  q().m_Dot3 = 0;
}

TEST_F(Dot3ModelTest, OneSubsetFormDrawsTheBumpSubsetAndRefusesNumbersBeyondTheTables) {
  Build();
  q().m_HasDot3 = 0;  // the one-subset form does not ask
  D3DXVECTOR3 light(0, 0, 1);
  struct Case {
    int child, subset;
    size_t draws;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{0, 2, 0}, Case{2, 0, 0}, Case{-1, 0, 0}, Case{0, -1, 0}}) {
    Mark();
    q().RenderDot3Bump(&M().model, c.child, c.subset, light);
    const std::vector<Draw> d = Draws();
    ASSERT_EQ(d.size(), c.draws) << c.child << " " << c.subset;
    if (c.draws) { EXPECT_EQ(d[0].stream, dot3VB_); }
  }
}

}  // namespace
