// Texture and surface helpers on the recording device: textures from image files, filtering,
// scaled copies, saving, normal maps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "d3d8/recording.h"
#include "d3dx8/d3dx8tex.h"
#include "d3dx8/image.h"
#include "fixtures/image_files.h"
#include "fixtures/scratch_dir.h"
#include "win32/paths.h"
#include "fixtures/device_params.h"

using Bytes = qvtest::ImgBytes;

namespace {

// Runs the D3DX texture and surface functions on a recording device and checks the pixels, level
// counts and files that come out. SetUp gives each test a new Direct3D object and device; Fill and
// Level move pixels in and out through LockRect and the qv::img converters, so tests can think in
// D3DCOLOR whatever format a level has. A test must release all it creates, because TearDown
// expects the device's last reference to go.
class D3DXTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is chosen before Direct3DCreate8 so that the objects made below come from the
    // recording one.
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    qv::rec::ResetAll();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = qvtest::WindowedPresent(64, 32);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT in SetUp has failed, so either pointer may still be null
    // here.
    if (dev) {
      // Release returns the count that remains, so a texture a test forgot, which holds its
      // device, shows up here as a number above 0.
      EXPECT_EQ(dev->Release(), 0u) << "references left on the device";
    }
    if (d3d) d3d->Release();
    qv::rec::ResetAll();
    // The backend setting outlives the fixture, so it is put back for tests that run later in the
    // same process.
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  }

  // Level pixels as D3DCOLOR values.
  static std::vector<uint32_t> Level(IDirect3DTexture8* t, UINT level) {
    D3DSURFACE_DESC d;
    // Checks in this function are EXPECT, because ASSERT can only be used where the function
    // returns void.
    EXPECT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    qv::img::Surface s;
    EXPECT_TRUE(s.Allocate(d.Format, d.Width, d.Height));
    // Rows are copied one at a time because the locked pitch may be larger than the surface's own.
    // RowCount is used instead of the height since a block format stores one row of blocks for
    // four lines of pixels.
    for (uint32_t y = 0; y < qv::img::RowCount(d.Format, d.Height); ++y) {
      std::memcpy(s.bytes.data() + y * s.pitch, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch, s.pitch);
    }
    t->UnlockRect(level);
    std::vector<uint32_t> argb;
    EXPECT_TRUE(qv::img::ToArgb(s, &argb));
    return argb;
  }
  // Writes one level and leaves the others as they were; a test that needs them to match calls
  // D3DXFilterTexture afterwards. A failed ASSERT in here leaves only Fill, and the calling test
  // goes on.
  static void Fill(IDirect3DTexture8* t, UINT level, const std::vector<uint32_t>& argb) {
    D3DSURFACE_DESC d;
    ASSERT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
    qv::img::Surface s;
    ASSERT_TRUE(qv::img::FromArgb(argb.data(), d.Width, d.Height, d.Format, &s));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < qv::img::RowCount(d.Format, d.Height); ++y) {
      std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, s.bytes.data() + y * s.pitch, s.pitch);
    }
    t->UnlockRect(level);
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

// Opaque black appears three times, twice in the top row and once at the end of the bottom row,
// which gives the colour key test several pixels to hit.
const std::vector<uint32_t> k4x2 = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
                                    0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};

}  // namespace

TEST_F(D3DXTexture, BmpBecomesAFullChainInTheGivenFormatWithColourKey) {
  const Bytes bmp = qvtest::BmpFile24(4, 2, k4x2);
  IDirect3DTexture8* t = nullptr;
  D3DXIMAGE_INFO info;
  // The default sizes take the picture's 4 x 2, and the default level count asks for the whole
  // chain: 4 x 2, 2 x 1 and 1 x 1. The key is compared with alpha included, so it is opaque black,
  // not 0x00000000.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, bmp.data(), static_cast<UINT>(bmp.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR,
                                                D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, 0xFF000000, &info,
                                                nullptr, &t),
            D3D_OK);
  EXPECT_EQ(info.Width, 4u);
  EXPECT_EQ(info.Height, 2u);
  // info describes the file, which has 24-bit pixels, and not the A8R8G8B8 texture made from it.
  EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  EXPECT_EQ(t->GetLevelCount(), 3u);
  // Keyed pixels must come back as 0, with their alpha cleared; the rest stay as they were.
  std::vector<uint32_t> keyed = k4x2;
  for (uint32_t& c : keyed) {
    if (c == 0xFF000000) c = 0;
  }
  EXPECT_EQ(Level(t, 0), keyed);
  D3DSURFACE_DESC d;
  ASSERT_EQ(t->GetLevelDesc(2, &d), D3D_OK);
  EXPECT_EQ(d.Width, 1u);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  t->Release();
}

TEST_F(D3DXTexture, DdsIsKeptAsStored) {
  qvtest::DdsDesc desc;
  desc.width = desc.height = 4;
  desc.mipCount = 3;
  desc.pfFlags = 0x41;
  desc.bits = 16;
  desc.r = 0x0F00;
  desc.g = 0x00F0;
  desc.b = 0x000F;
  desc.a = 0xF000;
  Bytes payload;
  // One 16-bit texel for each of the 4 x 4, 2 x 2 and 1 x 1 levels, 21 in all. The top four bits
  // count up, so texel 15 is 0xF123 and texel 16 starts again at 0x0123.
  for (int i = 0; i < 16 + 4 + 1; ++i) qvtest::Put16(payload, 0x1000u * (i % 16) + 0x0123);
  const Bytes dds = qvtest::DdsFile(desc, payload);
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(dds.data(), static_cast<UINT>(dds.size()), &info), D3D_OK);
  EXPECT_EQ(info.Format, D3DFMT_A4R4G4B4);
  EXPECT_EQ(info.MipLevels, 3u);
  IDirect3DTexture8* t = nullptr;
  // Size, level count and format are those of the file, so nothing needs scaling or converting and
  // the bytes can be compared exactly.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, dds.data(), static_cast<UINT>(dds.size()), info.Width,
                                                info.Height, info.MipLevels, 0, info.Format, D3DPOOL_MANAGED,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
            D3D_OK);
  ASSERT_EQ(t->GetLevelCount(), 3u);
  // Runs on through the payload across all levels: level 1 starts at byte 32 (16 texels of 2
  // bytes) and level 2 at byte 40.
  size_t offset = 0;
  for (UINT l = 0; l < 3; ++l) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(l, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const UINT side = 4u >> l;
    for (UINT y = 0; y < side; ++y) {
      EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch, payload.data() + offset, side * 2), 0)
          << "level " << l << " row " << y;
      offset += side * 2;
    }
    t->UnlockRect(l);
  }
  t->Release();
}

TEST_F(D3DXTexture, BadFilesFailWithoutLeavingATexture) {
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(dev, png.data(), static_cast<UINT>(png.size()), &t),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(t, nullptr);
  Bytes cut = qvtest::BmpFile24(4, 2, k4x2);
  // A single missing byte at the end of the pixel data must be enough to fail the load.
  cut.resize(cut.size() - 1);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, cut.data(), static_cast<UINT>(cut.size()), &t)));
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFile(dev, "no\\such\\file.bmp", &t)));
  // A texture whose levels cannot be written is given back.
  const Bytes bmp = qvtest::BmpFile24(4, 2, k4x2);
  // The file itself is good here, so the failure comes only once the texture exists and its levels
  // are being filled. No live resource may be left behind.
  qv::rec::FailNext("LockRect", D3DERR_INVALIDCALL);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, bmp.data(), static_cast<UINT>(bmp.size()), &t)));
  EXPECT_TRUE(qv::rec::LiveResources(dev).empty());
}

TEST_F(D3DXTexture, InfoFromAFileFoundWithoutRegardToCase) {
  qvtest::ScratchDir dir;
  const Bytes bmp = qvtest::BmpFile24(4, 2, k4x2);
  // Written in mixed case and looked up below in lower case with backslashes, as a Windows path
  // would be.
  dir.Write("Tex/Stone.BMP", std::string(bmp.begin(), bmp.end()));
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFile((dir.Path() + "\\tex\\stone.bmp").c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 4u);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
  EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFile((dir.Path() + "\\tex\\none.bmp").c_str(), &info)));
}

TEST_F(D3DXTexture, EmptyTexturesFilterAndNormalMaps) {
  IDirect3DTexture8* t = nullptr;
  // A level count of 0 asks for the full chain, 4, 2 and 1 pixels wide. The format is left to the
  // library, which is no trouble for Fill and Level as they ask the level for it.
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 3u);
  std::vector<uint32_t> stripes(16);
  // The width is even, so i % 2 gives vertical stripes, and each 2 x 2 block holds two black and
  // two white pixels. Their mean, 127.5, rounds to 0x80.
  for (int i = 0; i < 16; ++i) stripes[i] = (i % 2) ? 0xFFFFFFFF : 0xFF000000;
  Fill(t, 0, stripes);
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
  EXPECT_EQ(Level(t, 1), std::vector<uint32_t>(4, 0xFF808080));
  EXPECT_EQ(Level(t, 2), std::vector<uint32_t>(1, 0xFF808080));

  IDirect3DTexture8* n = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &n), D3D_OK);
  // Level 0 becomes one flat grey. With no slope the amplitude of 20 has nothing to scale, and the
  // normal (0, 0, 1) packs as 0x8080FF with full alpha.
  Fill(t, 0, std::vector<uint32_t>(16, 0xFF404040));
  ASSERT_EQ(D3DXComputeNormalMap(n, t, nullptr, 0, D3DX_CHANNEL_RED, 20.0f), D3D_OK);
  for (UINT l = 0; l < 3; ++l) {
    for (uint32_t c : Level(n, l)) EXPECT_EQ(c, 0xFF8080FFu) << "level " << l;
  }
  n->Release();
  t->Release();

  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTexture(dev, 8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  // Edges of 8, 4, 2 and 1 pixels make four levels.
  EXPECT_EQ(cube->GetLevelCount(), 4u);
  EXPECT_EQ(D3DXFilterTexture(cube, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
  cube->Release();
}

TEST_F(D3DXTexture, LoadSurfaceFromSurfaceScalesAndConverts) {
  IDirect3DSurface8* src = nullptr;
  IDirect3DSurface8* dst = nullptr;
  ASSERT_EQ(dev->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, &src), D3D_OK);
  ASSERT_EQ(dev->CreateImageSurface(2, 2, D3DFMT_R5G6B5, &dst), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(src->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y) {
    // Rows are stepped in bytes by the pitch, and only then is the row indexed as 32-bit pixels.
    for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFF0000;
  }
  src->UnlockRect();
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, nullptr, D3DX_DEFAULT, 0), D3D_OK);
  ASSERT_EQ(dst->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Full red fills the top five bits of R5G6B5, which is 0xF800; scaling a flat picture must not
  // change it.
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(lr.pBits)[0], 0xF800);
  dst->UnlockRect();
  // Passed as the target rectangle, which at 5 x 5 reaches beyond the 2 x 2 target.
  const RECT outside{0, 0, 5, 5};
  EXPECT_TRUE(FAILED(D3DXLoadSurfaceFromSurface(dst, nullptr, &outside, src, nullptr, nullptr, D3DX_DEFAULT, 0)));
  dst->Release();
  src->Release();
}

TEST_F(D3DXTexture, SavedFilesReadBack) {
  qvtest::ScratchDir dir;
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 2, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  Fill(t, 0, k4x2);
  // Builds the 2 x 1 and 1 x 1 levels from level 0, so that the DDS file has three levels to
  // store.
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_DEFAULT), D3D_OK);
  const struct {
    D3DXIMAGE_FILEFORMAT format;
    const char* name;
  } files[] = {{D3DXIFF_BMP, "a.bmp"}, {D3DXIFF_TGA, "a.tga"}, {D3DXIFF_DDS, "a.dds"}, {D3DXIFF_JPG, "a.jpg"}};
  for (const auto& f : files) {
    const std::string path = dir.Path() + "\\" + f.name;
    ASSERT_EQ(D3DXSaveTextureToFile(path.c_str(), f.format, t, nullptr), D3D_OK) << f.name;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(qv::ReadWholeFile(path, &bytes));
    qv::img::Image img;
    ASSERT_TRUE(qv::img::ReadImage(bytes.data(), bytes.size(), &img, nullptr)) << f.name;
    EXPECT_EQ(img.info.fileFormat, static_cast<uint32_t>(f.format));
    EXPECT_EQ(img.info.width, 4u);
    if (f.format == D3DXIFF_DDS) {
      EXPECT_EQ(img.levels, 3u);
      EXPECT_EQ(img.info.format, static_cast<uint32_t>(D3DFMT_X8R8G8B8));
    }
    // JPEG is lossy, so only the other formats must give the exact pixels back.
    if (f.format != D3DXIFF_JPG) {
      std::vector<uint32_t> px;
      ASSERT_TRUE(qv::img::ToArgb(img.At(0, 0), &px));
      EXPECT_EQ(px, k4x2) << f.name;
    }
  }
  IDirect3DSurface8* s = nullptr;
  // GetSurfaceLevel adds a reference, which is why s is released separately below.
  ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
  // The right and bottom edges are exclusive, so this is columns 2 and 3 and the saved picture is
  // 2 pixels wide.
  const RECT right{2, 0, 4, 2};
  const std::string part = dir.Path() + "\\part.bmp";
  ASSERT_EQ(D3DXSaveSurfaceToFile(part.c_str(), D3DXIFF_BMP, s, nullptr, &right), D3D_OK);
  D3DXIMAGE_INFO info;
  ASSERT_EQ(D3DXGetImageInfoFromFile(part.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 2u);
  EXPECT_TRUE(FAILED(D3DXSaveSurfaceToFile((dir.Path() + "\\a.png").c_str(), D3DXIFF_PNG, s, nullptr, nullptr)));
  s->Release();
  t->Release();
}
