// Framework text on the OpenGL device: the frame-rate display puts red glyph pixels where it
// says, and nowhere else.
#include <cstring>

#include "engine/core/engine_fixture.h"

namespace enginetest {
namespace {

class GlTextTest : public EngineTest {
 protected:
  void SetUp() override { qv::SetDeviceBackend(qv::DeviceBackend::OpenGL); }
  void TearDown() override { qv::SetDeviceBackend(qv::DeviceBackend::Recording); }
};

struct Counts {
  int red = 0;
  int other = 0;
};

// Counts reddish pixels inside the rectangle and non-black pixels outside it.
Counts CountPixels(IDirect3DDevice8* device, RECT inside) {
  Counts counts;
  IDirect3DSurface8* back = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
  if (!back) return counts;
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
  for (UINT y = 0; y < desc.Height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    for (UINT x = 0; x < desc.Width; ++x) {
      const BYTE b = row[x * 4 + 0], g = row[x * 4 + 1], r = row[x * 4 + 2];
      const bool in = static_cast<LONG>(x) >= inside.left && static_cast<LONG>(x) < inside.right &&
                      static_cast<LONG>(y) >= inside.top && static_cast<LONG>(y) < inside.bottom;
      if (in && r > 100 && g < 60 && b < 60) ++counts.red;
      if (!in && (r | g | b) > 16) ++counts.other;
    }
  }
  back->UnlockRect();
  back->Release();
  return counts;
}

TEST_F(GlTextTest, RenderFPSDrawsRedGlyphsInTheTopLeftCorner) {
  ASSERT_TRUE(Init(Settings(320, 240, 32, 0))) << ::testing::PrintToString(LogLines());
  IDirect3DDevice8* device = engine_->m_Device;
  engine_->m_FPS = 59.9f;
  engine_->m_FaceCount = 1234;
  ASSERT_EQ(engine_->Clear(0xFF000000), S_OK);
  engine_->RenderFPS();
  const Counts counts = CountPixels(device, RECT{8, 3, 140, 40});
  EXPECT_GT(counts.red, 40);
  EXPECT_EQ(counts.other, 0);

  // The D3DX font draws too, in its colour, inside its rectangle.
  ASSERT_EQ(engine_->Clear(0xFF000000), S_OK);
  char text[] = "Hello";
  engine_->RenderD3DXText(1, 20, 100, text, 0xFFFF0000);
  const Counts dx = CountPixels(device, RECT{18, 98, 302, 118});
  EXPECT_GT(dx.red, 20);
  EXPECT_EQ(dx.other, 0);
  engine_->Close();
}

}  // namespace
}  // namespace enginetest
