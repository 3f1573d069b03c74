// Screen-space 2-D primitives on the OpenGL device: texels land on exact pixel blocks, the level
// scales colour and alpha, the slot forms clamp and the pointer forms wrap, fills ignore depth and
// outlines run on the rectangle's edges.
#include "engine/scene/gl/gl_scene_fixture.h"

namespace enginetest {
namespace {

DWORD Texel(UINT x, UINT y) {
  // Sixteen distinct opaque colours.
  return 0xFF000000u | ((x * 60 + 20) << 16) | ((y * 60 + 20) << 8) | ((x * 4 + y) * 12);
}

class GlScreen2DTest : public GlSceneTest {};

TEST_F(GlScreen2DTest, FourByFourTextureFillsTheTargetInExactBlocks) {
  StartGl(640, 480);
  IDirect3DTexture8* t = MakeTexture(4, 4, Texel);
  PutSlot(3, t);
  engine_->Clear(0xFF000000);
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  engine_->Render2D(3, RECT{0, 0, 640, 480}, RECT{0, 0, 4, 4}, 1.0f, 255, true);
  const Frame f = ReadBack();
  ASSERT_EQ(f.width, 640);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Pixel centres sit on integers: the first pixel of a block samples exactly on the texel
      // edge, where either neighbour is right.
      const DWORD expected = Texel(x / 160, y / 120) & 0xFFFFFF;
      const DWORD left = Texel((x % 160 == 0 && x > 0 ? x - 1 : x) / 160, y / 120) & 0xFFFFFF;
      const DWORD up = Texel(x / 160, (y % 120 == 0 && y > 0 ? y - 1 : y) / 120) & 0xFFFFFF;
      const DWORD corner = Texel((x % 160 == 0 && x > 0 ? x - 1 : x) / 160,
                                 (y % 120 == 0 && y > 0 ? y - 1 : y) / 120) & 0xFFFFFF;
      const DWORD got = f.At(x, y);
      if (got != expected && got != left && got != up && got != corner && wrong++ < 8)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") = " << std::hex << f.At(x, y) << " expected " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(GlScreen2DTest, LevelScalesColourAndAlpha) {
  StartGl(160, 120);
  IDirect3DTexture8* t = MakeTexture(2, 2, [](UINT, UINT) { return 0xFFFFFFFFu; });
  PutSlot(1, t);
  engine_->Clear(0xFF000000);
  // Factors ONE / ZERO show the colour; SRCALPHA / ZERO show colour times alpha.
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  engine_->Render2D(1, RECT{0, 0, 80, 120}, RECT{0, 0, 2, 2}, 1.0f, 128, false);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  engine_->Render2D(1, RECT{80, 0, 160, 120}, RECT{0, 0, 2, 2}, 1.0f, 128, false);
  const Frame f = ReadBack();
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR(Channel(f.At(40, 60), shift), 128, 1);
    EXPECT_NEAR(Channel(f.At(120, 60), shift), 64, 2);
  }
}

TEST_F(GlScreen2DTest, SourceBeyondTheTextureClampsInSlotFormsAndWrapsInPointerForms) {
  StartGl(160, 120);
  IDirect3DTexture8* t = MakeTexture(4, 4, Texel);
  PutSlot(2, t);
  engine_->Clear(0xFF000000);
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  // Eight texels across onto 80 pixels: 10 pixels a texel. Top half slot, bottom half pointer.
  engine_->Render2D(2, RECT{0, 0, 80, 40}, RECT{0, 0, 8, 4}, 1.0f, 255, true);
  engine_->Render2D(t, RECT{0, 60, 80, 100}, RECT{0, 0, 8, 4}, 1.0f, 255, true);
  const Frame f = ReadBack();
  for (int column = 0; column < 8; ++column) {
    const int x = column * 10 + 5;
    EXPECT_EQ(f.At(x, 5), Texel(column < 4 ? column : 3, 0) & 0xFFFFFF) << "clamped column " << column;
    EXPECT_EQ(f.At(x, 65), Texel(column % 4, 0) & 0xFFFFFF) << "wrapped column " << column;
  }
}

TEST_F(GlScreen2DTest, FullScreenFillCoversEveryPixelWhateverTheDepth) {
  StartGl(200, 150);
  engine_->m_GameSettings.width = 200;
  engine_->m_GameSettings.height = 150;
  // The nearest depth everywhere, depth test on: the fill must ignore it.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.0f, 0);
  device_->SetRenderState(D3DRS_ZENABLE, TRUE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  engine_->RenderFullColor(0.9f, 0xFF20C040);
  const Frame f = ReadBack();
  int wrong = 0;
  for (DWORD p : f.rgb)
    if (p != 0x20C040) ++wrong;
  EXPECT_EQ(wrong, 0);
}

TEST_F(GlScreen2DTest, PanelOutlineRunsOnePixelOutsideTheFill) {
  StartGl(160, 120);
  engine_->Clear(0xFF000000);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  engine_->RenderLine(40 - 1, 30 - 1, 60 + 1, 50 + 1, 0.09f, 0xFFFFFFFF);
  const Frame f = ReadBack();
  auto litNear = [&](int x, int y, bool vertical) {
    for (int d = -1; d <= 1; ++d)
      if (f.At(vertical ? x + d : x, vertical ? y : y + d) == 0xFFFFFF) return true;
    return false;
  };
  EXPECT_TRUE(litNear(70, 29, false));   // top
  EXPECT_TRUE(litNear(70, 80, false));   // bottom
  EXPECT_TRUE(litNear(39, 55, true));    // left
  EXPECT_TRUE(litNear(100, 55, true));   // right
  EXPECT_EQ(f.At(70, 55), 0u);          // inside stays clear
  EXPECT_EQ(f.At(70, 20), 0u);          // outside stays clear
}

}  // namespace
}  // namespace enginetest
