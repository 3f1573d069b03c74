// BIG5 glyphs on the OpenGL device: the inked texels land one per pixel at the glyph's position,
// with the outline around them in the second colour and nothing else drawn.
#include <cstring>
#include <set>
#include <utility>

#include "engine/core/engine_fixture.h"
#include "fixtures/big5_font_bytes.h"

namespace enginetest {
namespace {

// Draws one outlined glyph from a hand-made font through the OpenGL device and compares the whole
// back buffer with the pixels worked out from the glyph's ink. The backend is chosen before Init
// creates the device, and the recording one is put back afterwards for the tests that follow.
class GlBig5Test : public EngineTest {
 protected:
  void SetUp() override { qv::SetDeviceBackend(qv::DeviceBackend::OpenGL); }
  void TearDown() override { qv::SetDeviceBackend(qv::DeviceBackend::Recording); }
};

TEST_F(GlBig5Test, OutlinedGlyphDrawsItsInkAndOutlinePixelsOnly) {
  // A bar on row 8, columns 2..9, and one dot at (14, 1), in glyph 0 of stdfont.16.
  qvtest::Big5FontBytes stdfont(16, 1);
  for (int x = 2; x <= 9; ++x) stdfont.Ink(0, x, 8);
  stdfont.Ink(0, 14, 1);
  dir_.Write("font/stdfont.16", stdfont.Bytes());
  const std::string game = dir_.Path() + "\\";
  std::strcpy(engine_->m_GamePath, game.c_str());
  ASSERT_TRUE(Init(Settings(160, 120, 32, 0))) << ::testing::PrintToString(LogLines());
  IDirect3DDevice8* device = engine_->m_Device;
  // Room for two triangles. The test makes this buffer itself, so it also releases it before
  // Close.
  ASSERT_EQ(device->CreateVertexBuffer(6 * sizeof(SCREEN_TEX_VERTEX), 0, D3DFVF_SCREEN_TEX_VERTEX, D3DPOOL_MANAGED,
                                       &engine_->m_ScreenTexVB),
            D3D_OK);
  ASSERT_EQ(engine_->Clear(0xFF000000), S_OK);
  const int x0 = 40, y0 = 30;
  // Code 0xA440 selects glyph 0, and a texel lands at the origin plus its place in the cell: the
  // dot at (14, 1) shows at (54, 31).
  engine_->ShowBIG5(x0, y0, 0xA440, 16, 0xFFFFFFFF, 0xFF0000FF, 1);

  std::set<std::pair<int, int>> ink = {{x0 + 14, y0 + 1}};
  for (int x = 2; x <= 9; ++x) ink.insert({x0 + x, y0 + 8});
  std::set<std::pair<int, int>> outline;
  for (const auto& p : ink) {
    for (const auto& d : {std::pair<int, int>{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      const std::pair<int, int> q{p.first + d.first, p.second + d.second};
      // Diagonal neighbours stay black, and ink wins over outline. The bar has 18 outline pixels
      // and the dot 4.
      if (!ink.count(q)) outline.insert(q);
    }
  }

  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
  int wrong = 0;
  for (int y = 0; y < static_cast<int>(desc.Height); ++y) {
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    for (int x = 0; x < static_cast<int>(desc.Width); ++x) {
      // The bytes lie in memory as blue, green, red; the fourth is left out of the comparison.
      const DWORD rgb = (DWORD(row[x * 4 + 2]) << 16) | (DWORD(row[x * 4 + 1]) << 8) | row[x * 4];
      const DWORD expected = ink.count({x, y}) ? 0xFFFFFFu : outline.count({x, y}) ? 0x0000FFu : 0u;
      // The counter moves only on a mismatch, so the first ten are printed while the total is
      // still complete.
      if (rgb != expected && wrong++ < 10) ADD_FAILURE() << "pixel (" << x << ", " << y << ") = " << std::hex << rgb;
    }
  }
  back->UnlockRect();
  back->Release();
  EXPECT_EQ(wrong, 0);
  engine_->m_ScreenTexVB->Release();
  engine_->m_ScreenTexVB = nullptr;
  engine_->Close();
}

}  // namespace
}  // namespace enginetest
