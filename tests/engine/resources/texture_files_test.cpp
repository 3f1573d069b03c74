// Screenshots and texture files: the back-buffer conversion table, JPEG encoding into a growing
// buffer, thumbnails that load back as textures, saved textures and resized copies.
#include <cstring>
#include <string>
#include <vector>

#include "d3dx8/image.h"
#include "engine/core/engine_fixture.h"
#include "fixtures/image_files.h"
#include "win32/paths.h"

namespace {

class TextureFiles : public enginetest::EngineTest {
 protected:
  void SetUp() override { ASSERT_TRUE(Init()); }
  void TearDown() override {
    engine_->ReleaseMesh();
    engine_->Close();
  }

  // Fills the frame with one colour in the back buffer's own format. A pixel is stepped by 2 bytes
  // in R5G6B5 and by 4 otherwise, so the test device must use a layout that fits this. Rows
  // advance by Pitch, which may exceed width times pixel size.
  void FillBackBuffer(uint32_t colour) {
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(engine_->m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC d;
    back->GetDesc(&d);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(back->LockRect(&lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < d.Height; ++y) {
      for (UINT x = 0; x < d.Width; ++x) {
        qv::img::ArgbToPixel(d.Format, colour, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch +
                                                   x * (d.Format == D3DFMT_R5G6B5 ? 2 : 4));
      }
    }
    back->UnlockRect();
    back->Release();
  }

  qv::img::Image ReadFile(const std::string& rel) {
    const std::string bytes = dir_.Read(rel);
    qv::img::Image img;
    EXPECT_TRUE(qv::img::ReadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &img, nullptr))
        << rel;
    return img;
  }
};

}  // namespace

TEST(FrameToRGB, BackBufferFormats) {
  struct Case {
    D3DFORMAT format;
    std::vector<BYTE> pixel;
    BYTE r, g, b;
  };
  // Pixels are given as bytes in memory, lowest first, so blue leads in the 8-bit formats. 0xF800
  // in R5G6B5 is red 31, and 31 << 3 = 0xF8: the low bits stay zero and are not stretched to 0xFF.
  // Green has six bits, 63 << 2 = 0xFC. A4R4G4B4 is expected to come out black.
  const std::vector<Case> cases = {
      {D3DFMT_X8R8G8B8, {0x30, 0x20, 0x10, 0x00}, 0x10, 0x20, 0x30},
      {D3DFMT_A8R8G8B8, {0x30, 0x20, 0x10, 0x7F}, 0x10, 0x20, 0x30},
      {D3DFMT_R8G8B8, {0x30, 0x20, 0x10}, 0x10, 0x20, 0x30},
      {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xF8, 0x00, 0x00},
      {D3DFMT_R5G6B5, {0xE0, 0x07}, 0x00, 0xFC, 0x00},
      {D3DFMT_A1R5G5B5, {0x00, 0x7C}, 0xF8, 0x00, 0x00},
      {D3DFMT_A1R5G5B5, {0x1F, 0x00}, 0x00, 0x00, 0xF8},
      {D3DFMT_A4R4G4B4, {0xFF, 0xFF}, 0x00, 0x00, 0x00},
  };
  for (const Case& c : cases) {
    // Two pixels on a row, the row padded past them.
    std::vector<BYTE> row(c.pixel);
    row.insert(row.end(), c.pixel.begin(), c.pixel.end());
    // For a 4-byte format the row is 8 + 5 = 13 bytes. With a wrong pixel step the second pixel
    // would pick up the wrong bytes, possibly the 0xEE filler.
    row.resize(row.size() + 5, 0xEE);
    BYTE rgb[6];
    QUORVEX::FrameToRGB(c.format, row.data(), static_cast<int>(row.size()), 2, 1, rgb);
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(rgb[3 * p], c.r) << c.format;
      EXPECT_EQ(rgb[3 * p + 1], c.g) << c.format;
      EXPECT_EQ(rgb[3 * p + 2], c.b) << c.format;
    }
  }
}

// Noise hardly compresses, so at quality 100 the output outgrows the 4 * 4 * 3 = 48 raw bytes and
// the buffer has to grow. The fixed seed repeats the same picture on each run.
TEST(WriteJPEGFile, NoisySmallPictureAtQuality100) {
  std::vector<BYTE> rgb(4 * 4 * 3);
  uint32_t seed = 7;
  for (BYTE& v : rgb) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are taken because the low bits of such a generator repeat after short cycles.
    v = static_cast<BYTE>(seed >> 16);
  }
  DWORD size = 0;
  BYTE* block = QUORVEX::WriteJPEGFile(rgb.data(), 4, 4, 3, &size, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_GT(size, rgb.size()) << "more than the old fixed block of w x h x channels";
  qv::img::Info info;
  EXPECT_TRUE(qv::img::ReadInfo(block, size, &info, nullptr));
  EXPECT_EQ(info.width, 4u);
  // The caller owns the returned block and frees it with delete[].
  delete[] block;
  EXPECT_EQ(QUORVEX::WriteJPEGFile(nullptr, 4, 4, 3, &size, 100), nullptr);
}

TEST_F(TextureFiles, ThumbnailLoadsBackAsATexture) {
  FillBackBuffer(0xFF336699);
  ASSERT_TRUE(engine_->SaveDDS("thumb.dds", 128, 128));
  const qv::img::Image img = ReadFile("thumb.dds");
  EXPECT_EQ(img.info.fileFormat, qv::img::kFileDds);
  EXPECT_EQ(img.info.width, 128u);
  EXPECT_EQ(img.info.format, static_cast<uint32_t>(engine_->m_BackBufferDesc.Format));
  const int r = engine_->CreateTexture("thumb.dds");
  ASSERT_GE(r, 0);
  // CreateTexture answers a record index; the texture itself is reached through that record's
  // slot.
  IDirect3DTexture8* t = engine_->m_Textures[engine_->m_TextureRecords[r].slot];
  D3DSURFACE_DESC d;
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 128u);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The mask drops alpha, which the back buffer's format need not carry.
  EXPECT_EQ(qv::img::PixelToArgb(d.Format, static_cast<const uint8_t*>(lr.pBits)) & 0xFFFFFF, 0x336699u);
  t->UnlockRect(0);
}

// The picture a save keeps is taken into memory: the same bytes as the file would hold.
TEST_F(TextureFiles, ThumbnailInMemoryIsTheFilesBytes) {
  FillBackBuffer(0xFF336699);
  ASSERT_TRUE(engine_->SaveDDS("thumb.dds", 128, 128));
  // The three old bytes must vanish: SaveDDS replaces the contents and does not append.
  std::vector<BYTE> bytes = {1, 2, 3};
  ASSERT_TRUE(engine_->SaveDDS(&bytes, 128, 128));
  std::vector<uint8_t> file;
  ASSERT_TRUE(qv::ReadWholeFile("thumb.dds", &file));
  EXPECT_EQ(bytes, file);
  // A size the device cannot give leaves the bytes as they were.
  std::vector<BYTE> kept = {1, 2, 3};
  EXPECT_FALSE(engine_->SaveDDS(&kept, 0, 128));
  EXPECT_EQ(kept, (std::vector<BYTE>{1, 2, 3}));
}

TEST_F(TextureFiles, ScreenshotIsAJpegOfTheFrame) {
  // Red 0x20 and blue 0xC0 lie far apart, so swapped channels cannot pass the tolerance of 3 that
  // lossy JPEG needs.
  FillBackBuffer(0xFF2050C0);
  engine_->SaveJPEG("shot.jpg", 100);
  const qv::img::Image img = ReadFile("shot.jpg");
  EXPECT_EQ(img.info.fileFormat, qv::img::kFileJpg);
  EXPECT_EQ(img.info.width, engine_->m_BackBufferDesc.Width);
  EXPECT_EQ(img.info.height, engine_->m_BackBufferDesc.Height);
  std::vector<uint32_t> px;
  ASSERT_TRUE(qv::img::ToArgb(img.At(0, 0), &px));
  EXPECT_NEAR(static_cast<int>((px[100] >> 16) & 0xFF), 0x20, 3);
  EXPECT_NEAR(static_cast<int>(px[100] & 0xFF), 0xC0, 3);
  EXPECT_EQ(engine_->m_SavingJPEG, 0);
  // While one runs a second does nothing.
  engine_->m_SavingJPEG = 1;
  engine_->SaveJPEG("second.jpg", 100);
  EXPECT_TRUE(dir_.Read("second.jpg").empty());
  engine_->m_SavingJPEG = 0;
}

// The first argument picks the file format: 0 gives BMP, 3 gives DDS, and 4 is refused even though
// a.bmp was writable a moment before. The texels are left unfilled, as just the format is checked.
TEST_F(TextureFiles, SaveTextureKindsAndFallThrough) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(engine_->m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_TRUE(engine_->SaveTexture(0, "a.bmp", t));
  EXPECT_EQ(ReadFile("a.bmp").info.fileFormat, qv::img::kFileBmp);
  EXPECT_TRUE(engine_->SaveTexture(3, "a.dds", t));
  EXPECT_EQ(ReadFile("a.dds").info.fileFormat, qv::img::kFileDds);
  EXPECT_FALSE(engine_->SaveTexture(4, "a.bmp", t));
  EXPECT_FALSE(engine_->SaveTexture(1, "no/such/folder/a.tga", t)) << "every writer tried, none could write";
  t->Release();
}

// The arguments after the names choose the operation: one int is a mode, a float a scale, two ints
// an exact size. Mode 1 brings 512x256 to 256x128 with its shape kept, and writes no file for
// 256x256. Mode 2 turns 200x100 into a 128x128 square, and 0.5f halves the width to 100.
TEST_F(TextureFiles, ChangTextureSizes) {
  const auto write = [&](const char* name, int w, int h) {
    const qvtest::ImgBytes b = qvtest::BmpFile24(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), 0xFF808080));
    dir_.Write(name, std::string(b.begin(), b.end()));
  };
  write("wide.bmp", 512, 256);
  write("square.bmp", 256, 256);
  write("small.bmp", 200, 100);
  engine_->ChangTexture("wide.bmp", "wide1.bmp", 1);
  EXPECT_EQ(ReadFile("wide1.bmp").info.width, 256u);
  EXPECT_EQ(ReadFile("wide1.bmp").info.height, 128u);
  engine_->ChangTexture("square.bmp", "square1.bmp", 1);
  EXPECT_TRUE(dir_.Read("square1.bmp").empty());
  engine_->ChangTexture("small.bmp", "small2.bmp", 2);
  EXPECT_EQ(ReadFile("small2.bmp").info.width, 128u);
  EXPECT_EQ(ReadFile("small2.bmp").info.height, 128u);
  engine_->ChangTexture("small.bmp", "half.bmp", 0.5f);
  EXPECT_EQ(ReadFile("half.bmp").info.width, 100u);
  engine_->ChangTexture("small.bmp", "exact.bmp", 30, 20);
  EXPECT_EQ(ReadFile("exact.bmp").info.height, 20u);
  engine_->ChangTexture("missing.bmp", "none.bmp", 0);
  EXPECT_TRUE(dir_.Read("none.bmp").empty());
}
