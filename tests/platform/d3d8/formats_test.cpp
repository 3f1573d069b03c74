// Memory layouts of surface and vertex formats, and their conversion to 8-bit BGRA.
#include <gtest/gtest.h>

#include <cstring>

#include "d3d8/impl/formats.h"

using namespace qv::d3d;

// Checks the pure format helpers without a device: vertex strides and offsets from FVF codes,
// pitches and sizes, and pixels packed from and unpacked to BGRA. Uncompressed formats go through
// encode and decode and are compared within their precision, while fixed bit patterns and
// hand-made DXT blocks pin the exact layouts.
TEST(Formats, VertexStrides) {
  struct Case {
    DWORD fvf;
    UINT stride;
  } cases[] = {{0x002, 12}, {0x044, 20}, {0x112, 32}, {0x142, 24}, {0x144, 28},
               {0x152, 36}, {0x156, 40}, {0x252, 44}, {D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 28}};
  for (const Case& c : cases) EXPECT_EQ(FvfStride(c.fvf), c.stride) << std::hex << c.fvf;
  FvfLayout l = GetFvfLayout(0x156);  // XYZB1, NORMAL, DIFFUSE, TEX1
  EXPECT_EQ(l.blendWeights, 1u);
  // Position takes 12 bytes and one blend weight 4, so the normal starts at 16, the colour at 28
  // and the coordinates at 32.
  EXPECT_EQ(l.normal, 16);
  EXPECT_EQ(l.diffuse, 28);
  EXPECT_EQ(l.tex[0], 32);
  l = GetFvfLayout(0x252);
  EXPECT_EQ(l.texCount, 2u);
  EXPECT_EQ(l.tex[1], 36);
}

TEST(Formats, PitchesAndSizes) {
  EXPECT_EQ(RowPitch(D3DFMT_R8G8B8, 5), 16u);  // 15 bytes, 4-byte rows
  EXPECT_EQ(RowPitch(D3DFMT_R5G6B5, 3), 8u);
  // Two blocks of 8 bytes side by side. For compressed formats a pitch spans a row of blocks, not
  // of pixels.
  EXPECT_EQ(RowPitch(D3DFMT_DXT1, 8), 16u);
  EXPECT_EQ(RowPitch(D3DFMT_DXT5, 2), 16u);  // a partial block still takes a whole one
  EXPECT_EQ(SurfaceBytes(D3DFMT_DXT3, 8, 8), 64u);
  EXPECT_EQ(SurfaceBytes(D3DFMT_A8, 3, 3), 12u);
}

// Each tolerance is about half a step of the channel: 4 bits step by 17, giving 8, and 2 bits step
// by 85, giving 42.
TEST(Formats, PixelFormatsRoundTripWithinTheirPrecision) {
  struct Case {
    D3DFORMAT format;
    int tol[4];  // B, G, R, A
    bool alpha;
  } cases[] = {
      {D3DFMT_A8R8G8B8, {0, 0, 0, 0}, true},    {D3DFMT_X8R8G8B8, {0, 0, 0, 0}, false},
      {D3DFMT_R8G8B8, {0, 0, 0, 0}, false},     {D3DFMT_R5G6B5, {4, 2, 4, 0}, false},
      {D3DFMT_X1R5G5B5, {4, 4, 4, 0}, false},   {D3DFMT_A1R5G5B5, {4, 4, 4, 0}, true},
      {D3DFMT_A4R4G4B4, {8, 8, 8, 8}, true},    {D3DFMT_X4R4G4B4, {8, 8, 8, 0}, false},
      {D3DFMT_A8R3G3B2, {42, 18, 18, 0}, true}, {D3DFMT_R3G3B2, {42, 18, 18, 0}, false},
  };
  const BYTE colors[][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {10, 200, 90, 255}, {128, 64, 32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    for (const auto& col : colors) {
      BYTE in[4];
      memcpy(in, col, 4);
      BYTE packed[8] = {};
      EncodeFromBgra(c.format, in, 1, 1, packed, 8);
      BYTE out[4];
      DecodeToBgra(c.format, packed, 8, 1, 1, out);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], in[k], c.tol[k]) << "channel " << k;
      if (c.alpha)
        EXPECT_NEAR(out[3], in[3], c.format == D3DFMT_A1R5G5B5 ? 0 : c.tol[3]);
      else
        EXPECT_EQ(out[3], 255);
    }
  }
  // Exact bit layouts.
  BYTE px[4];
  EXPECT_EQ(EncodePixel(D3DFMT_R5G6B5, 0xFFFF0000, px), 2u);
  EXPECT_EQ(px[0] | px[1] << 8, 0xF800);
  EncodePixel(D3DFMT_A4R4G4B4, 0x80FF8000, px);
  // Nibbles are A, R, G, B from the top, with the low byte first in memory.
  EXPECT_EQ(px[0] | px[1] << 8, 0x8F80);
  EncodePixel(D3DFMT_A1R5G5B5, 0x7F0000FF, px);
  // Alpha 0x7F is below one half, so the single alpha bit stays 0.
  EXPECT_EQ(px[0] | px[1] << 8, 0x001F);
}

TEST(Formats, Dxt1TransparentBlockAndPartialBlocks) {
  // colour 0 <= colour 1 selects the three-colour mode where index 3 is transparent black.
  const BYTE block[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
  BYTE out[2 * 2 * 4];
  DecodeToBgra(D3DFMT_DXT1, block, 8, 2, 2, out);  // a 2 x 2 image uses the corner of the block
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i * 4 + 3], 0);
    EXPECT_EQ(out[i * 4 + 0] | out[i * 4 + 1] | out[i * 4 + 2], 0);
  }
  // DXT3 explicit alpha: 4 bits per pixel.
  BYTE dxt3[16] = {0x0F, 0xF0, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
  BYTE o3[16 * 4];
  DecodeToBgra(D3DFMT_DXT3, dxt3, 16, 4, 4, o3);
  // The low nibble comes first: 0x0F makes pixel 0 opaque and pixel 1 clear, and 0xF0 makes pixel
  // 3 opaque.
  EXPECT_EQ(o3[0 * 4 + 3], 255);
  EXPECT_EQ(o3[1 * 4 + 3], 0);
  EXPECT_EQ(o3[3 * 4 + 3], 255);
  EXPECT_EQ(o3[0 * 4 + 1], 255);  // green
}
