// Blur, water table and DOT3 constants on the recording device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/recording.h"
#include "fixtures/scratch_dir.h"
#include "quorvex.h"

namespace {

// Checks the engine's screen effects on the recording device by comparing back buffer bytes, water
// table entries and shader constants with values worked out here. SetUp moves into a scratch
// directory and picks the backend before the engine is made. Start chooses the desktop format and
// initialises the engine; Capture paints a known pattern and calls CreateAmorphous, after which a
// render call alters the back buffer and BackBuffer reads it again. TearDown closes the engine and
// expects no live device, so a test may end with the engine open.
class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    // The working directory belongs to the whole process, so it is kept here for TearDown to
    // restore.
    old_ = getcwd(buffer, sizeof(buffer)) ? buffer : ".";
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    qv::rec::ResetAll();
    engine_ = std::make_unique<QUORVEX>();
  }
  void TearDown() override {
    // Close runs before the count so that a device left open by a test is not taken for a leak. It
    // must also cope with an engine that was already closed or was never initialised, as in the
    // water test.
    if (engine_) engine_->Close();
    EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
    engine_.reset();
    qv::rec::ResetAll();
    (void)chdir(old_.c_str());
  }
  bool Start(D3DFORMAT format, int width = 64, int height = 48) {
    // The adapter has to be set before Init, which reads the desktop format from it.
    qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
    adapter.desktop.Format = format;
    qv::rec::SetAdapter(adapter);
    // Windowed: the back buffer takes the desktop format.
    return engine_->Init(nullptr, nullptr, nullptr, SET_GAME{width, height, 16, 0, 0}, CRect(), 0);
  }
  // Fills the back buffer with a pattern of bytes and captures it.
  std::vector<BYTE> Capture(int bytesPerPixel) {
    IDirect3DSurface8* back = nullptr;
    engine_->m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), S_OK);
    const int w = static_cast<int>(engine_->m_BackBufferDesc.Width);
    const int h = static_cast<int>(engine_->m_BackBufferDesc.Height);
    for (int y = 0; y < h; ++y) {
      BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      // Here x counts bytes, not pixels, so neighbouring pixels differ in each channel. Byte 0 of
      // pixel (9, 20) with four bytes per pixel is 36 * 7 + 20 * 13 = 512, which wraps to 0.
      for (int x = 0; x < w * bytesPerPixel; ++x) row[x] = static_cast<BYTE>((x * 7 + y * 13) & 0xFF);
    }
    back->UnlockRect();
    back->Release();
    EXPECT_TRUE(engine_->CreateAmorphous());
    return BackBuffer(bytesPerPixel);
  }
  std::vector<BYTE> BackBuffer(int bytesPerPixel) {
    IDirect3DSurface8* back = nullptr;
    engine_->m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DLOCKED_RECT locked;
    back->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    const int w = static_cast<int>(engine_->m_BackBufferDesc.Width);
    const int h = static_cast<int>(engine_->m_BackBufferDesc.Height);
    std::vector<BYTE> bytes;
    for (int y = 0; y < h; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      // Only the pixel bytes of a row are kept. Dropping the pitch padding lets the tests index
      // the result as (y * width + x) * bytesPerPixel.
      bytes.insert(bytes.end(), row, row + w * bytesPerPixel);
    }
    back->UnlockRect();
    back->Release();
    return bytes;
  }

  qvtest::ScratchDir dir_;
  std::string old_;
  std::unique_ptr<QUORVEX> engine_;
};

TEST_F(EffectsTest, BlurAveragesTheInteriorAndKeepsTheBorder) {
  ASSERT_TRUE(Start(D3DFMT_X8R8G8B8));
  const std::vector<BYTE> before = Capture(4);
  engine_->RenderAmorphous();
  const std::vector<BYTE> after = BackBuffer(4);
  const int w = 64;
  auto at = [&](const std::vector<BYTE>& b, int x, int y, int c) { return b[(y * w + x) * 4 + c]; };
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(at(after, 8, 20, c), at(before, 8, 20, c));  // border column, copied
    EXPECT_EQ(at(after, 9, 20, 3), at(before, 9, 20, 3));  // the fourth byte is kept
  }
  for (int c = 0; c < 3; ++c) {
    // The samples are the pixel two to the left, the pixel itself, the one two to the right, and
    // the one two right and two down. For c = 0 they are 200, 0, 56 and 82; the sum 338 shifted
    // right by two gives 84.
    const int expected = (at(before, 7, 20, c) + at(before, 9, 20, c) + at(before, 11, 20, c) +
                          at(before, 11, 22, c)) >> 2;
    EXPECT_EQ(at(after, 9, 20, c), expected) << c;
  }
  // Each call blurs the previous result further.
  engine_->RenderAmorphous();
  EXPECT_NE(BackBuffer(4), after);
  engine_->CloseAmorphous();
  EXPECT_EQ(engine_->m_WorkBuffer, nullptr);
  EXPECT_EQ(engine_->m_WorkSurface, nullptr);
  EXPECT_EQ(engine_->m_BackSurface, nullptr);
  engine_->CloseAmorphous();  // safe twice
}

TEST_F(EffectsTest, BlurLeavesX1R5G5B5Alone) {
  ASSERT_TRUE(Start(D3DFMT_X1R5G5B5));
  // Without this check the test could pass on a back buffer of another format.
  ASSERT_EQ(engine_->m_BackBufferDesc.Format, D3DFMT_X1R5G5B5);
  const std::vector<BYTE> before = Capture(2);
  engine_->RenderAmorphous();
  EXPECT_EQ(BackBuffer(2), before);
  engine_->CloseAmorphous();
}

TEST_F(EffectsTest, RadialSmearLeavesTheCentreCell) {
  // A side of 110 gives eleven cells of 10 pixels, so there is a true centre cell, covering 50 to
  // 59 on both axes.
  ASSERT_TRUE(Start(D3DFMT_X8R8G8B8, 110, 110));
  const std::vector<BYTE> before = Capture(4);
  engine_->RenderAmorphous2();
  const std::vector<BYTE> after = BackBuffer(4);
  auto at = [&](const std::vector<BYTE>& b, int x, int y, int c) { return b[(y * 110 + x) * 4 + c]; };
  // Cells are 10 x 10: (55, 55) lies in the centre cell, whose sample is the pixel itself.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(at(after, 55, 55, c), at(before, 55, 55, c));
  // Top-left cell: averaged with the pixel 4 rows and 4 columns before.
  for (int c = 0; c < 3; ++c) {
    // The second sample is (10, 10). For c = 0 the pattern holds 246 at (6, 6) and 154 at (10,
    // 10), which average to 200.
    EXPECT_EQ(at(after, 6, 6, c), (at(before, 6, 6, c) + at(before, 10, 10, c)) / 2) << c;
  }
  EXPECT_EQ(at(after, 6, 6, 3), at(before, 6, 6, 3));
  engine_->CloseAmorphous();
}

TEST_F(EffectsTest, FailedCaptureReleasesTheBackBuffer) {
  ASSERT_TRUE(Start(D3DFMT_X8R8G8B8));
  // The failure is armed after Start, so it hits the surface made by CreateAmorphous and nothing
  // made during Init.
  qv::rec::FailNext("CreateImageSurface", E_OUTOFMEMORY);
  EXPECT_FALSE(engine_->CreateAmorphous());
  EXPECT_EQ(engine_->m_BackSurface, nullptr);
  // Render without a capture does nothing.
  engine_->RenderAmorphous();
  engine_->RenderAmorphous2();
  engine_->Close();
  EXPECT_EQ(qv::rec::LiveDeviceCount(), 0u);
}

TEST_F(EffectsTest, WaterTable) {
  // Start is not called here: the table is built without a device.
  engine_->InitWater();
  ASSERT_EQ(engine_->m_WaterTable, engine_->m_WaterStorage);
  const WATER_ENTRY* t = engine_->m_WaterTable;
  EXPECT_EQ(t[0].color, 253u << 24);
  EXPECT_EQ(t[214].color >> 24, 1u);
  EXPECT_EQ(t[215].color, 0u);
  EXPECT_EQ(t[255].color, 0u);
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(t[i].b, -0.750188f, 1e-5f) << i;
  // With 0.750188 as the sine, the cosine is about 0.6612, so the expected value is about 0.8814.
  EXPECT_NEAR(t[0].a, (1.0f / 0.750188f) * std::cos(std::asin(0.750188f)), 2e-3f);
  // The entries are copied because t points into the engine's own storage, which the second
  // InitWater may write again.
  std::vector<WATER_ENTRY> first(t, t + 256);
  engine_->InitWater();
  EXPECT_EQ(std::memcmp(first.data(), engine_->m_WaterTable, sizeof(WATER_ENTRY) * 256), 0);
  engine_->CloseWater();
  EXPECT_EQ(engine_->m_WaterTable, nullptr);
  engine_->CloseWater();
}

TEST_F(EffectsTest, Dot3Constants) {
  ASSERT_TRUE(Start(D3DFMT_X8R8G8B8));
  D3DXVECTOR3 light(0.0f, 3.0f, 4.0f);
  D3DXMATRIX world, view, proj;
  D3DXMatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
  D3DXMatrixIdentity(&view);
  D3DXMatrixScaling(&proj, 2.0f, 2.0f, 1.0f);
  engine_->SetDOT3Data(light, 1.0f, 1.0f, 1.0f, &world, &view, &proj);
  // One row for each constant register from 0 to 34, so the first index is the register number.
  float c[35][4];
  ASSERT_EQ(engine_->m_Device->GetVertexShaderConstant(0, c, 35), S_OK);
  EXPECT_EQ(c[0][3], 1.0f);  // transposed world: the translation in the fourth column
  EXPECT_EQ(c[2][3], 3.0f);
  // The world moves x by 1 and the projection doubles it, which gives 2.
  EXPECT_EQ(c[8][3], 2.0f);  // transposed world x view x projection
  // The light (0, 3, 4) has length 5 and reaches the shader normalised, as (0, 0.6, 0.8).
  EXPECT_FLOAT_EQ(c[12][1], 0.6f);
  EXPECT_FLOAT_EQ(c[12][2], 0.8f);
  EXPECT_EQ(c[12][3], 0.0f);
  EXPECT_EQ(c[19][0], 1.0f);  // the world itself
  EXPECT_EQ(c[32][3], 0.2f);
  EXPECT_EQ(c[33][2], 0.5f);
  EXPECT_EQ(c[34][3], 0.3f);
  EXPECT_EQ(light.y, 3.0f);  // the caller's vector is not changed
}

}  // namespace
