// Scene drawing on the OpenGL device: depth behaviour of the glow and the sun disc, the blob
// shadow's darkening, the sphere's front faces, a hidden fast-scene group drawn see-through, and
// the reflective layer sampling the environment cube face that faces the camera.
#include "engine/scene/gl/gl_scene_fixture.h"
#include "engine/scene/scene_builder.h"

namespace enginetest {
namespace {

class GlSceneDrawTest : public GlSceneTest {
 protected:
  // A camera on -z looking at the origin (or from above when `fromAbove`), 60-degree view.
  void Camera(D3DXVECTOR3 eye, D3DXVECTOR3 at = D3DXVECTOR3(0, 0, 0)) {
    engine_->m_CameraEye = eye;
    engine_->m_CameraAt = at;
    engine_->m_CameraUp = D3DXVECTOR3(0, 1, 0);
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 1.0471976f, 160.0f / 120.0f, 1.0f, 1000.0f);
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->SetRenderState(D3DRS_ZENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  void ClearAll(DWORD color) { device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0); }
  // An opaque untextured square facing the camera at depth z.
  void Blocker(float z, float h, DWORD color) {
    engine_->RenderAlphaFace(D3DXVECTOR3(-h, -h, z), D3DXVECTOR3(-h, h, z), D3DXVECTOR3(h, h, z),
                             D3DXVECTOR3(h, -h, z), color, color);
  }
  IDirect3DTexture8* Solid(DWORD texel) { return MakeTexture(4, 4, [texel](UINT, UINT) { return texel; }); }
};

TEST_F(GlSceneDrawTest, GlowDrawsOverNearerSceneryWhileTheSunIsHiddenByIt) {
  StartGl(160, 120);
  PutSlot(1, Solid(0xFFFF0000));
  Camera(D3DXVECTOR3(0, 0, -10));
  ClearAll(0xFF000000);
  Blocker(-5.0f, 0.3f, 0xFF0000FF);
  engine_->RenderFace(1, D3DXVECTOR3(0, 0, 0), 4.0f, 0.0f, 0xFFFFFFFF);
  Frame f = ReadBack();
  EXPECT_EQ(f.At(80, 60), 0xFF00FFu);  // red added over the nearer blue
  EXPECT_EQ(f.At(80 + 15, 60), 0xFF0000u);

  ClearAll(0xFF000000);
  Blocker(-5.0f, 0.3f, 0xFF0000FF);
  engine_->RenderSum(1, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 4, 4), 0xFFFFFFFF);
  f = ReadBack();
  EXPECT_EQ(f.At(80, 60), 0x0000FFu);  // hidden behind the blue
  EXPECT_EQ(f.At(80 + 15, 60), 0xFF0000u);
}

TEST_F(GlSceneDrawTest, BlobShadowDarkensTheFloorByItsTexture) {
  StartGl(160, 120);
  PutSlot(1, Solid(0xFFFFFFFF));
  PutSlot(2, Solid(0xFF000000));
  Camera(D3DXVECTOR3(0, 40, -40));
  engine_->SetTextureState(2);
  ClearAll(0xFF808080);
  engine_->RenderFaceShadow(1, D3DXVECTOR3(0, 0, 0), 7.0f);
  Frame f = ReadBack();
  EXPECT_EQ(f.At(80, 60), 0u);
  EXPECT_EQ(f.At(2, 2), 0x808080u);
  ClearAll(0xFF808080);
  engine_->RenderFaceShadow(2, D3DXVECTOR3(0, 0, 0), 7.0f);
  f = ReadBack();
  EXPECT_EQ(f.At(80, 60), 0x808080u);
}

TEST_F(GlSceneDrawTest, SphereFrontFacesSurviveCounterClockwiseCulling) {
  StartGl(160, 120);
  Camera(D3DXVECTOR3(0, 0, -10));
  ASSERT_TRUE(engine_->CreateSphere(1.0f, 24, 12));
  ClearAll(0xFF000000);
  // A red wall through the sphere's centre: only the near half of the sphere can cover it.
  Blocker(0.0f, 5.0f, 0xFFFF0000);
  device_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  engine_->RenderSphere(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 2, 2), 0.0f, 1.0f, 0.0f, 1.0f);
  const Frame f = ReadBack();
  EXPECT_EQ(Channel(f.At(80, 60), 16), 0);
  EXPECT_GT(Channel(f.At(80, 60), 8), 200);
  EXPECT_EQ(f.At(80 + 40, 60), 0xFF0000u);
  engine_->CloseSphere();
}

TEST_F(GlSceneDrawTest, CutOutShowsItsTextureUprightAndUnmirrored) {
  StartGl(160, 120);
  // Top-left red, top-right green, bottom-left blue, bottom-right white.
  const DWORD texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
  PutSlot(3, MakeTexture(2, 2, [&](UINT x, UINT y) { return texels[y][x]; }));
  Camera(D3DXVECTOR3(0, 0, -30));
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  ClearAll(0xFF000000);
  engine_->RenderMenu(3, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-10, -5, 0), D3DXVECTOR3(10, 5, 0), RECT{0, 0, 2, 2},
                      0xFFFFFFFF);
  const Frame f = ReadBack();
  EXPECT_EQ(f.At(80 - 17, 60 - 8), 0xFF0000u);
  EXPECT_EQ(f.At(80 + 17, 60 - 8), 0x00FF00u);
  EXPECT_EQ(f.At(80 - 17, 60 + 8), 0x0000FFu);
  EXPECT_EQ(f.At(80 + 17, 60 + 8), 0xFFFFFFu);
  EXPECT_EQ(f.At(80 - 40, 60), 0u);  // 20 units wide: about 69 pixels

  // The glowing face lays the texture in the facing frame whose x axis points to the camera's
  // left: it shows turned by half a turn.
  ClearAll(0xFF000000);
  engine_->RenderFace(3, D3DXVECTOR3(0, 0, 0), 10.0f, 0.0f, 0xFFFFFFFF);
  const Frame g = ReadBack();
  EXPECT_EQ(g.At(80 - 8, 60 - 8), 0xFFFFFFu);
  EXPECT_EQ(g.At(80 + 8, 60 - 8), 0x0000FFu);
  EXPECT_EQ(g.At(80 - 8, 60 + 8), 0x00FF00u);
  EXPECT_EQ(g.At(80 + 8, 60 + 8), 0xFF0000u);
}

class GlFastSceneTest : public GlSceneDrawTest {
 protected:
  void TearDown() override {
    engine_->Close(&scene_);
    for (int i = 1; i <= 2; ++i) engine_->m_TextureRecords[i] = QUORVEXMESH_TEXTURE{};
    GlSceneDrawTest::TearDown();
  }
  void Record(int record, IDirect3DTexture8* texture) {
    PutSlot(record, texture);
    engine_->m_TextureRecords[record].kind = 1;
    engine_->m_TextureRecords[record].slot = record;
  }
  QUORVEXOBJ_V20 scene_{};
};

TEST_F(GlFastSceneTest, HiddenGroupDrawsSeeThroughWithItsVertexAlpha) {
  StartGl(160, 120);
  Record(1, Solid(0xFFFFFFFF));
  Camera(D3DXVECTOR3(0, 0, -10));
  engine_->m_ViewRange = 1000.0f;
  SceneBuilder b(*engine_);
  b.Material({});
  ChildPlan c;
  c.textures = {1};
  c.color = 0x80FFFFFF;
  c.half = 3.0f;
  b.Child(c);
  b.Build(&scene_);
  engine_->MarkFastScene(&scene_);
  ASSERT_EQ(engine_->m_RenderLists[FAST_OPAQUE].count, 1);
  engine_->m_RenderLists[FAST_OPAQUE].items[0].hidden = 1;
  ClearAll(0xFFFF0000);
  engine_->SetTextureState(2);
  engine_->RenderFastScene(&scene_, FAST_OPAQUE);  // the hidden group is left out here
  Frame f = ReadBack();
  EXPECT_EQ(f.At(80, 60), 0xFF0000u);
  engine_->RenderFastScene(&scene_, FAST_HIDDEN);
  f = ReadBack();
  EXPECT_EQ(Channel(f.At(80, 60), 16), 255);
  EXPECT_NEAR(Channel(f.At(80, 60), 8), 127, 3);
  EXPECT_NEAR(Channel(f.At(80, 60), 0), 127, 3);
  engine_->SetTextureState(1);
}

TEST_F(GlFastSceneTest, ReflectiveLayerShowsTheCubeFaceBehindTheCamera) {
  StartGl(160, 120);
  Record(1, Solid(0xFF000000));
  Camera(D3DXVECTOR3(0, 0, -10));
  engine_->m_ViewRange = 1000.0f;
  ASSERT_TRUE(engine_->CreateSkyCube(16, 16));
  // Six flat faces: +X red, -X green, +Y blue, -Y yellow, +Z cyan, -Z magenta.
  const DWORD faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  IDirect3DSurface8* back = nullptr;
  IDirect3DSurface8* depth = nullptr;
  device_->GetRenderTarget(&back);
  device_->GetDepthStencilSurface(&depth);
  for (int i = 0; i < 6; ++i) {
    IDirect3DSurface8* face = nullptr;
    ASSERT_EQ(engine_->m_SkyCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(i), 0, &face), D3D_OK);
    device_->SetRenderTarget(face, nullptr);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, faces[i], 1.0f, 0);
    face->Release();
  }
  device_->SetRenderTarget(back, depth);
  back->Release();
  if (depth) depth->Release();
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = D3DVECTOR{0, 0, 1};
  device_->SetLight(0, &light);

  SceneBuilder b(*engine_);
  MaterialPlan m;
  m.alphaType = ALPHA_BLEND;
  m.uvMode = 1;
  b.Material(m);
  ChildPlan c;
  c.textures = {1};
  c.half = 3.0f;
  b.Child(c);
  b.Build(&scene_);
  engine_->m_Env = 1;
  engine_->MarkFastScene(&scene_);
  ASSERT_EQ(engine_->m_RenderLists[FAST_ALPHA].count, 1);
  ClearAll(0xFF000000);
  engine_->SetTextureState(2);
  engine_->RenderFastScene(&scene_, FAST_ALPHA);
  engine_->SetTextureState(1);
  const Frame f = ReadBack();
  const DWORD centre = f.At(80, 60);
  EXPECT_GT(Channel(centre, 16), 30) << std::hex << centre;
  EXPECT_LT(Channel(centre, 8), 8) << std::hex << centre;
  EXPECT_GT(Channel(centre, 0), 30) << std::hex << centre;
  engine_->CloseSkyCube();
}

}  // namespace
}  // namespace enginetest
