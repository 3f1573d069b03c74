// Image writers read back equal; format conversion, scaling, mips, colour keys and normal maps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "d3dx8/image.h"

using namespace qv::img;

namespace {

// Checks the image writers by reading their output back, and the conversion, scaling, mip, colour
// key, block compression and normal map routines by their pixels. Make turns ARGB values into a
// surface of a given format and Argb turns one back, so expected values are mostly written in
// ARGB. ReadBack passes encoded bytes through ReadImage, which means a writer test also relies on
// the reader being right.
Surface Make(uint32_t format, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
  Surface s;
  EXPECT_TRUE(FromArgb(argb.data(), w, h, format, &s));
  return s;
}

std::vector<uint32_t> Argb(const Surface& s) {
  std::vector<uint32_t> out;
  EXPECT_TRUE(ToArgb(s, &out));
  return out;
}

Image ReadBack(const std::vector<uint8_t>& file) {
  Image img;
  std::string error;
  EXPECT_TRUE(ReadImage(file.data(), file.size(), &img, &error)) << error;
  return img;
}

// A deterministic noisy picture.
std::vector<uint32_t> Noise(uint32_t n, uint32_t seed) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same picture on every platform.
    // All four bytes vary, alpha included.
    seed = seed * 1664525u + 1013904223u;
    v[i] = seed;
  }
  return v;
}

}  // namespace

TEST(ImageConvert, FormatsRoundTripThroughArgb) {
  // Values each format holds exactly come back unchanged.
  struct Case {
    uint32_t format;
    std::vector<uint32_t> argb;
  };
  // Each value must be one the format can widen to. In 0xFFFF8684 the green 0x86 is 33 of 63 and
  // the blue 0x84 is 16 of 31. Formats without alpha read back as opaque, and A8 reads back with
  // zero colour.
  const std::vector<Case> cases = {
      {kFmtA8R8G8B8, {0x12345678, 0x00FFFFFF}},
      {kFmtX8R8G8B8, {0xFF345678, 0xFF000000}},
      {kFmtR8G8B8, {0xFF345678, 0xFFABCDEF}},
      {kFmtR5G6B5, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF8684}},
      {kFmtA1R5G5B5, {0x00FF0000, 0xFF0000FF}},
      {kFmtX1R5G5B5, {0xFF08FF00}},
      {kFmtA4R4G4B4, {0x88112233, 0xFFFFEEDD}},
      {kFmtL8, {0xFF808080}},
      {kFmtA8L8, {0x40A0A0A0}},
      {kFmtA8, {0x7F000000}},
  };
  for (const Case& c : cases) {
    const Surface s = Make(c.format, static_cast<uint32_t>(c.argb.size()), 1, c.argb);
    EXPECT_EQ(Argb(s), c.argb) << c.format;
  }
}

TEST(ImageWrite, BmpTgaAndDdsReadBackEqual) {
  const std::vector<uint32_t> opaque = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
  // Includes a pixel with zero alpha and a colour, 0x00708090, whose colour must survive the trip.
  const std::vector<uint32_t> alpha = {0x10102030, 0x80405060, 0x00708090, 0xFFA0B0C0, 0x7FD0E0F0, 0x01010203};
  for (uint32_t format : {kFmtX8R8G8B8, kFmtA8R8G8B8}) {
    const auto& px = format == kFmtA8R8G8B8 ? alpha : opaque;
    Image src;
    src.surfaces.push_back(Make(format, 3, 2, px));  // 3 wide: BMP rows need padding
    for (uint32_t file : {kFileBmp, kFileTga, kFileDds}) {
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(WriteImage(file, src, &bytes)) << file;
      const Image back = ReadBack(bytes);
      EXPECT_EQ(back.info.fileFormat, file);
      EXPECT_EQ(back.info.width, 3u);
      EXPECT_EQ(back.info.height, 2u);
      EXPECT_EQ(Argb(back.At(0, 0)), px) << "file " << file << " format " << format;
    }
  }
}

TEST(ImageWrite, DdsKeepsFormatMipsAndFaces) {
  for (uint32_t format : {kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtR8G8B8, kFmtR5G6B5, kFmtX1R5G5B5, kFmtA1R5G5B5,
                          kFmtA4R4G4B4, kFmtL8, kFmtA8L8, kFmtA8, kFmtDXT1, kFmtDXT3, kFmtDXT5}) {
    Image src;
    // One format is enough to cover six faces; the others are written as plain textures.
    src.faces = format == kFmtDXT5 ? 6 : 1;
    src.levels = 3;
    for (uint32_t f = 0; f < src.faces; ++f) {
      for (uint32_t l = 0; l < 3; ++l) {
        // Sides of 8, 4 and 2. The last is smaller than a 4 x 4 block, yet in the DXT formats it
        // still takes a whole one.
        const uint32_t side = 8 >> l;
        // Surfaces are stored face by face, largest level first. The seed differs for each one, so
        // two swapped surfaces would not compare equal.
        src.surfaces.push_back(Make(format, side, side, Noise(side * side, f * 10 + l)));
      }
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteDds(src, &bytes)) << format;
    const Image back = ReadBack(bytes);
    EXPECT_EQ(back.info.format, format);
    EXPECT_EQ(back.info.mipLevels, 3u);
    ASSERT_EQ(back.faces, src.faces);
    ASSERT_EQ(back.levels, 3u);
    for (size_t i = 0; i < src.surfaces.size(); ++i) {
      // DXT loses detail when Make encodes the noise, but the writer gets finished blocks, so the
      // bytes themselves must match.
      EXPECT_EQ(back.surfaces[i].bytes, src.surfaces[i].bytes) << format << " surface " << i;
    }
  }
}

TEST(ImageWrite, JpegReadsBackCloseAndNoisyQuality100IsSafe) {
  std::vector<uint32_t> flat(16 * 16, 0xFF3366CC);
  Surface s = Make(kFmtX8R8G8B8, 16, 16, flat);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(WriteJpeg(s, 90, &bytes));
  const Image back = ReadBack(bytes);
  EXPECT_EQ(back.info.fileFormat, kFileJpg);
  const std::vector<uint32_t> px = Argb(back.At(0, 0));
  ASSERT_EQ(px.size(), flat.size());
  for (uint32_t c : px) {
    // JPEG does not keep exact values, so even a flat colour is allowed to be off by 4 in each
    // channel.
    EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0x33, 4);
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 0x66, 4);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 0xCC, 4);
  }
  // Noise at quality 100 encodes to more bytes than the pixels themselves: the buffer must grow.
  const std::vector<uint32_t> noise = Noise(16, 99);
  std::vector<uint8_t> rgb;
  for (uint32_t c : noise) {
    rgb.push_back(static_cast<uint8_t>(c >> 16));
    rgb.push_back(static_cast<uint8_t>(c >> 8));
    rgb.push_back(static_cast<uint8_t>(c));
  }
  std::vector<uint8_t> jpg;
  ASSERT_TRUE(EncodeJpeg(rgb.data(), 4, 4, 3, 100, &jpg));
  // The raw pixels take 4 * 4 * 3 = 48 bytes, and the file must be larger for the growth to have
  // been exercised.
  EXPECT_GT(jpg.size(), rgb.size());
  const Image small = ReadBack(jpg);
  EXPECT_EQ(small.info.width, 4u);
  EXPECT_EQ(small.info.height, 4u);
  std::vector<uint8_t> grey;
  // One channel needs only 16 bytes, so this reads the start of the same array as grey values. The
  // file must then be reported as L8.
  ASSERT_TRUE(EncodeJpeg(rgb.data(), 4, 4, 1, 50, &grey));
  EXPECT_EQ(ReadBack(grey).info.format, kFmtL8);
}

TEST(ImageWrite, PngAndUnknownFileFormatsAreRefused) {
  Image src;
  src.surfaces.push_back(Make(kFmtX8R8G8B8, 1, 1, {0xFFFFFFFF}));
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(WriteImage(kFilePng, src, &bytes));
  EXPECT_FALSE(WriteImage(kFilePpm, src, &bytes));
  EXPECT_FALSE(WriteImage(99, src, &bytes));
  // A refused format must not leave a partial file in the output.
  EXPECT_TRUE(bytes.empty());
}

TEST(ImageFilter, BoxTriangleLinearAndPoint) {
  const std::vector<uint32_t> src = {0xFF000000, 0xFF040404, 0xFF080808, 0xFF0C0C0C,
                                     0xFF101010, 0xFF141414, 0xFF181818, 0xFF1C1C1C,
                                     0xFF202020, 0xFF242424, 0xFF282828, 0xFF2C2C2C,
                                     0xFF303030, 0xFF343434, 0xFF383838, 0xFF3C3C3C};
  std::vector<uint32_t> dst(4);
  // The first block holds 0x00, 0x04, 0x10 and 0x14; the sum is 40 and the mean is 10, or 0x0A.
  ASSERT_TRUE(Resample(src.data(), 4, 4, dst.data(), 2, 2, kFilterBox));
  // Box: each target pixel is the mean of its 2 x 2 block.
  EXPECT_EQ(dst, (std::vector<uint32_t>{0xFF0A0A0A, 0xFF121212, 0xFF2A2A2A, 0xFF323232}));
  // The centre of the first target pixel falls at source position (1, 1), so point sampling takes
  // the texel in row 1, column 1, which is 0x14.
  ASSERT_TRUE(Resample(src.data(), 4, 4, dst.data(), 2, 2, kFilterPoint));
  EXPECT_EQ(dst, (std::vector<uint32_t>{0xFF141414, 0xFF1C1C1C, 0xFF343434, 0xFF3C3C3C}));

  // A flat picture stays flat under every filter, at every size.
  const std::vector<uint32_t> flat(12, 0x80402010);
  for (uint32_t f : std::vector<uint32_t>{kFilterPoint, kFilterLinear, kFilterTriangle, kFilterBox, kFilterTriangle | kFilterMirror,
                     kFilterDefault}) {
    // Covers shrinking, uneven stretching and a single pixel. If a filter's weights did not add up
    // to one, the flat colour would drift.
    for (auto [w, h] : {std::pair{2u, 2u}, std::pair{7u, 5u}, std::pair{1u, 1u}}) {
      std::vector<uint32_t> out(w * h, 0);
      ASSERT_TRUE(Resample(flat.data(), 4, 3, out.data(), w, h, f));
      for (uint32_t c : out) EXPECT_EQ(c, 0x80402010u) << f << " " << w << "x" << h;
    }
  }

  // Edges: wrapped, the first target pixel of a 2 -> 4 linear stretch mixes in the far edge; mirrored it does not.
  const std::vector<uint32_t> ramp = {0xFF000000, 0xFFFFFFFF};
  std::vector<uint32_t> wrap(4), mirror(4);
  ASSERT_TRUE(Resample(ramp.data(), 2, 1, wrap.data(), 4, 1, kFilterLinear));
  ASSERT_TRUE(Resample(ramp.data(), 2, 1, mirror.data(), 4, 1, kFilterLinear | kFilterMirror));
  EXPECT_EQ(mirror[0], 0xFF000000u);
  // The pixel's centre lies a quarter of a texel before the first source centre, so it takes 3/4
  // black and 1/4 of the white far edge: 63.75, rounded to 0x40.
  EXPECT_EQ(wrap[0] & 0xFF, 0x40u);

  // No filter: copies what fits and leaves the rest.
  std::vector<uint32_t> big(9, 0x11111111);
  ASSERT_TRUE(Resample(ramp.data(), 2, 1, big.data(), 3, 3, kFilterNone));
  EXPECT_EQ(big[0], 0xFF000000u);
  EXPECT_EQ(big[1], 0xFFFFFFFFu);
  // Entry 2 lies to the right of the copied row and entry 3 starts the row below; both keep the
  // filler value.
  EXPECT_EQ(big[2], 0x11111111u);
  EXPECT_EQ(big[3], 0x11111111u);
}

TEST(ImageFilter, MipChainAveragesDown) {
  Image img;
  img.levels = 3;
  std::vector<uint32_t> top(16);
  for (int i = 0; i < 16; ++i) top[i] = (i % 2) ? 0xFFFFFFFF : 0xFF000000;  // stripes
  img.surfaces.push_back(Make(kFmtA8R8G8B8, 4, 4, top));
  img.surfaces.push_back(Make(kFmtA8R8G8B8, 2, 2, {0, 0, 0, 0}));
  img.surfaces.push_back(Make(kFmtA8R8G8B8, 1, 1, {0}));
  // Level 0 is the source. The smaller surfaces must already be allocated, since their sizes
  // decide what is generated.
  ASSERT_TRUE(GenerateMips(&img, 0, kFilterBox));
  EXPECT_EQ(Argb(img.At(0, 1)), (std::vector<uint32_t>(4, 0xFF808080)));
  EXPECT_EQ(Argb(img.At(0, 2)), (std::vector<uint32_t>{0xFF808080}));
}

TEST(ImageFilter, ColourKeyMakesTheKeyTransparent) {
  // The last pixel differs from the key by one step of blue, so it shows that only an exact match
  // is keyed. The format has no alpha and reads as opaque, which is why the key needs 0xFF on top.
  const Surface src = Make(kFmtR8G8B8, 3, 1, {0xFF000000, 0xFFFFFFFF, 0xFF000001});
  Surface dst;
  ASSERT_TRUE(dst.Allocate(kFmtA8R8G8B8, 3, 1));
  ASSERT_TRUE(LoadSurface(&dst, nullptr, src, nullptr, kFilterNone, 0xFF000000));
  EXPECT_EQ(Argb(dst), (std::vector<uint32_t>{0x00000000, 0xFFFFFFFF, 0xFF000001}));
  // Without alpha in the target the keyed pixel is black; in A1R5G5B5 it is transparent.
  Surface a1;
  ASSERT_TRUE(a1.Allocate(kFmtA1R5G5B5, 3, 1));
  ASSERT_TRUE(LoadSurface(&a1, nullptr, src, nullptr, kFilterNone, 0xFF000000));
  // One bit of alpha widens to either 0 or 0xFF.
  EXPECT_EQ(Argb(a1)[0] >> 24, 0u);
  EXPECT_EQ(Argb(a1)[1] >> 24, 0xFFu);
}

TEST(ImageFilter, LoadSurfaceScalesConvertsAndKeepsOutsideTheRectangle) {
  const Surface src = Make(kFmtA8R8G8B8, 2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
  Surface dst = Make(kFmtR5G6B5, 4, 4, std::vector<uint32_t>(16, 0xFF0000FF));
  // Edges are left, top, right and bottom, the last two exclusive. This is the right half of the
  // target, so columns 0 and 1 must stay blue while the 2 x 2 source is stretched to 2 x 4.
  const Rect r{2, 0, 4, 4};
  ASSERT_TRUE(LoadSurface(&dst, &r, src, nullptr, kFilterTriangle, 0));
  const std::vector<uint32_t> px = Argb(dst);
  EXPECT_EQ(px[0], 0xFF0000FFu);
  EXPECT_EQ(px[1], 0xFF0000FFu);
  EXPECT_EQ(px[2], 0xFFFF0000u);
  EXPECT_EQ(px[15], 0xFFFF0000u);
  // Bad rectangles are refused.
  const Rect outside{0, 0, 5, 4};
  EXPECT_FALSE(LoadSurface(&dst, &outside, src, nullptr, kFilterTriangle, 0));
  // Left equals right, so the rectangle has no width.
  const Rect empty{1, 1, 1, 2};
  EXPECT_FALSE(LoadSurface(&dst, nullptr, src, &empty, kFilterTriangle, 0));
  // Into a block format: a whole surface encodes, unaligned rectangles are refused.
  Surface dxt;
  ASSERT_TRUE(dxt.Allocate(kFmtDXT1, 8, 8));
  ASSERT_TRUE(LoadSurface(&dxt, nullptr, src, nullptr, kFilterTriangle, 0));
  for (uint32_t c : Argb(dxt)) EXPECT_EQ(c, 0xFFFF0000u);
  // Column 1 is not on a 4-pixel block edge, so writing there would mean changing part of a block.
  const Rect unaligned{1, 0, 8, 8};
  EXPECT_FALSE(LoadSurface(&dxt, &unaligned, src, nullptr, kFilterTriangle, 0));
}

TEST(ImageFilter, DxtEncoderKeepsTwoColourBlocksAndPunchThroughAlpha) {
  uint32_t in[16], out[16];
  // Pure red and pure blue fit 5:6:5 endpoints exactly, so a block with just these two colours can
  // come back without loss.
  for (int i = 0; i < 16; ++i) in[i] = (i % 3) ? 0xFFFF0000 : 0xFF0000FF;
  // Large enough for the 16-byte DXT3 and DXT5 blocks; DXT1 uses the first 8 bytes.
  uint8_t block[16];
  for (uint32_t f : {kFmtDXT1, kFmtDXT3, kFmtDXT5}) {
    EncodeDxtBlock(f, in, block);
    DecodeDxtBlock(f, block, out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], in[i]) << f << " " << i;
  }
  // Half of the block is transparent, which DXT1 can only express in three-colour mode, where
  // index 3 is transparent black.
  for (int i = 0; i < 16; ++i) in[i] = (i < 8) ? 0x00000000 : 0xFF00FF00;
  EncodeDxtBlock(kFmtDXT1, in, block);
  DecodeDxtBlock(kFmtDXT1, block, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], in[i]) << i;
  // Sixteen alphas from 0 to 255 share eight steps about 36 apart, so the nearest step can be 18
  // away; the tolerance of 20 leaves room for rounding.
  for (int i = 0; i < 16; ++i) in[i] = (static_cast<uint32_t>(i * 17) << 24) | 0x00FFFFFF;
  EncodeDxtBlock(kFmtDXT5, in, block);
  DecodeDxtBlock(kFmtDXT5, block, out);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(static_cast<int>(out[i] >> 24), i * 17, 20) << i;
}

TEST(ImageFilter, NormalMapFromHeights) {
  // Flat heights point straight up.
  std::vector<uint32_t> flat(9, 0xFF808080), n(9);
  ASSERT_TRUE(ComputeNormalMap(flat.data(), 3, 3, 0, kChannelRed, 20.0f, n.data()));
  for (uint32_t c : n) EXPECT_EQ(c, 0xFF8080FFu);
  // Red rising to the right, mirrored edges: x leans against the slope; green and blue carry no height.
  std::vector<uint32_t> ramp(16);
  for (int y = 0; y < 4; ++y) {
    // Red steps by 60 from 0 to 180 along each row, while green and blue stay at 0xFF.
    for (int x = 0; x < 4; ++x) ramp[y * 4 + x] = 0xFF000000u | (static_cast<uint32_t>(x * 60) << 16) | 0xFFFF;
  }
  n.assign(16, 0);
  ASSERT_TRUE(ComputeNormalMap(ramp.data(), 4, 4, kNormalMapMirror, kChannelRed, 1.0f, n.data()));
  // An inner pixel, so that neither neighbour in the row comes from the edge handling.
  const uint32_t mid = n[1 * 4 + 1];
  EXPECT_LT((mid >> 16) & 0xFF, 0x80u);
  EXPECT_EQ((mid >> 8) & 0xFF, 0x80u);
  EXPECT_GT(mid & 0xFF, 0x80u);
  ASSERT_TRUE(ComputeNormalMap(ramp.data(), 4, 4, kNormalMapMirror | kNormalMapInvertSign, kChannelRed, 1.0f, n.data()));
  // With the sign inverted, the same slope must lean to the other side of 0x80.
  EXPECT_GT((n[1 * 4 + 1] >> 16) & 0xFF, 0x80u);
  // The blue channel of the same picture is flat.
  ASSERT_TRUE(ComputeNormalMap(ramp.data(), 4, 4, kNormalMapMirror, kChannelBlue, 20.0f, n.data()));
  // Entry 5 is the same inner pixel. Blue is constant, so even an amplitude of 20 gives the
  // straight-up normal.
  EXPECT_EQ(n[5], 0xFF8080FFu);
}
