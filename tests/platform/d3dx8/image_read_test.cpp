// Image file readers on small files made by the byte builders; bad files fail cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3dx8/image.h"
#include "fixtures/image_files.h"

using namespace qv::img;
using Bytes = qvtest::ImgBytes;

namespace {

// Feeds small BMP, TGA, JPEG and DDS files from memory to the image readers and checks the header
// information, the formats and the decoded pixels. Most files are put together by the qvtest
// builders, while the JPEGs are fixed arrays. A good file goes through MustRead and then Pixels,
// which turns a chosen face and level into ARGB values with the top row first. The last tests hand
// over files that are unsupported, cut short or untrue in their headers, which must be refused
// with no surfaces produced.
std::vector<uint32_t> Pixels(const Image& img, uint32_t face = 0, uint32_t level = 0) {
  std::vector<uint32_t> argb;
  EXPECT_TRUE(ToArgb(img.At(face, level), &argb));
  return argb;
}

// A failure is recorded along with the reader's own message, but the test goes on with whatever
// img holds.
Image MustRead(const Bytes& file) {
  Image img;
  std::string error;
  EXPECT_TRUE(ReadImage(file.data(), file.size(), &img, &error)) << error;
  return img;
}

const std::vector<uint32_t> k3x2 = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,   // top row
                                    0xFF123456, 0xFFFFFFFF, 0xFF000000};  // bottom row

}  // namespace

TEST(ImageBmp, TwentyFourBitRowsArePaddedAndEitherOrder) {
  for (bool topDown : {false, true}) {
    // Three pixels take 9 bytes, padded to 12 in the file. A reader that forgot the padding would
    // get the second row wrong.
    const Bytes file = qvtest::BmpFile24(3, 2, k3x2, topDown);
    Info info;
    ASSERT_TRUE(ReadInfo(file.data(), file.size(), &info, nullptr));
    EXPECT_EQ(info.width, 3u);
    EXPECT_EQ(info.height, 2u);
    EXPECT_EQ(info.format, kFmtR8G8B8);
    EXPECT_EQ(info.fileFormat, kFileBmp);
    EXPECT_EQ(info.resourceType, kResTexture);
    const Image img = MustRead(file);
    // The file's 24-bit format is reported in info, while the decoded surface has 32-bit pixels.
    EXPECT_EQ(img.At(0, 0).format, kFmtX8R8G8B8);
    EXPECT_EQ(Pixels(img), k3x2) << "topDown " << topDown;
  }
}

TEST(ImageBmp, PaletteAndBitfieldPixels) {
  // The last list holds palette indices, so 1, 0, 1 gives the second, first and second colour.
  // info still reports the paletted format.
  const Bytes pal = qvtest::BmpFile8(3, 1, {0xFF102030, 0xFFA0B0C0}, {1, 0, 1});
  Info info;
  ASSERT_TRUE(ReadInfo(pal.data(), pal.size(), &info, nullptr));
  EXPECT_EQ(info.format, kFmtP8);
  EXPECT_EQ(Pixels(MustRead(pal)), (std::vector<uint32_t>{0xFFA0B0C0, 0xFF102030, 0xFFA0B0C0}));

  const Bytes b565 = qvtest::BmpFile565(2, 1, {0xF800, 0x001F});
  ASSERT_TRUE(ReadInfo(b565.data(), b565.size(), &info, nullptr));
  EXPECT_EQ(info.format, kFmtR5G6B5);
  // Five set bits must widen to a full 0xFF, not to 0xF8.
  EXPECT_EQ(Pixels(MustRead(b565)), (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}));
}

TEST(ImageTga, UncompressedOriginsAndDepths) {
  // 24-bit, bottom-left origin: the file's first row is the picture's bottom row.
  Bytes p24;
  // Pixels are stored blue, green, red: 0xFF123456 becomes the bytes 56 34 12. The list starts
  // with the bottom row of k3x2, as this origin requires.
  for (uint32_t c : {0xFF123456u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
    qvtest::Put8(p24, c);
    qvtest::Put8(p24, c >> 8);
    qvtest::Put8(p24, c >> 16);
  }
  const Image a = MustRead(qvtest::TgaFile(2, 24, 3, 2, 0, p24));
  EXPECT_EQ(a.info.format, kFmtR8G8B8);
  EXPECT_EQ(a.info.fileFormat, kFileTga);
  EXPECT_EQ(Pixels(a), k3x2);

  // 32-bit, top-left origin, alpha kept.
  Bytes p32;
  for (uint32_t c : {0x80FF0000u, 0x00000000u}) qvtest::Put32(p32, c);
  const Image b = MustRead(qvtest::TgaFile(2, 32, 2, 1, 0x28, p32));
  EXPECT_EQ(b.info.format, kFmtA8R8G8B8);
  EXPECT_EQ(b.At(0, 0).format, kFmtA8R8G8B8);
  // The second pixel is fully zero, and it must stay transparent instead of being made opaque.
  EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x80FF0000u, 0x00000000u}));

  // 16-bit with its alpha bit, right-to-left.
  Bytes p16;
  qvtest::Put16(p16, 0x7C00);           // red, alpha bit clear
  qvtest::Put16(p16, 0x8000 | 0x001F);  // blue, opaque
  const Image c = MustRead(qvtest::TgaFile(2, 16, 2, 1, 0x20 | 0x10 | 1, p16));
  EXPECT_EQ(c.info.format, kFmtA1R5G5B5);
  // Stored right to left, so the second pixel in the file, blue, comes out first. Red keeps its
  // colour although its alpha is 0.
  EXPECT_EQ(Pixels(c), (std::vector<uint32_t>{0xFF0000FFu, 0x00FF0000u}));

  // Grey.
  const Image d = MustRead(qvtest::TgaFile(3, 8, 2, 1, 0x20, {0x00, 0x80}));
  // The single grey value is copied to red, green and blue, and alpha reads as opaque.
  EXPECT_EQ(d.info.format, kFmtL8);
  EXPECT_EQ(Pixels(d), (std::vector<uint32_t>{0xFF000000u, 0xFF808080u}));
}

TEST(ImageTga, RunLengthPacketsMayCrossRows) {
  // 3 x 2, top-left origin: a run of 4 red pixels, then 2 raw pixels.
  Bytes p;
  // The high bit marks a run and the low seven bits hold the count less one, so 3 means 4 pixels.
  // The picture is 3 wide, which makes the run fill the top row and spill into the second.
  qvtest::Put8(p, 0x80 | 3);
  for (uint8_t v : {0x00, 0x00, 0xFF}) qvtest::Put8(p, v);
  // Without the high bit this is a raw packet, and 1 means that 2 pixels follow.
  qvtest::Put8(p, 1);
  for (uint8_t v : {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}) qvtest::Put8(p, v);
  const Image img = MustRead(qvtest::TgaFile(10, 24, 3, 2, 0x20, p));
  EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF,
                                                0xFF00FF00}));
  // The same with a packet cut short fails.
  Bytes cut = qvtest::TgaFile(10, 24, 3, 2, 0x20, p);
  // Only the last byte of the last raw pixel is lost.
  cut.pop_back();
  Image out;
  // A marker value that no reader would produce from this file, used to see that out is not
  // touched.
  out.info.width = 77;
  EXPECT_FALSE(ReadImage(cut.data(), cut.size(), &out, nullptr));
  EXPECT_EQ(out.info.width, 77u) << "a failed read leaves the output as it was";
}

TEST(ImageJpeg, ColourAndGreyFiles) {
  const uint8_t* rb = qvtest::kJpegRedBlue16x8;
  Info info;
  ASSERT_TRUE(ReadInfo(rb, qvtest::kJpegRedBlue16x8Size, &info, nullptr));
  EXPECT_EQ(info.width, 16u);
  EXPECT_EQ(info.height, 8u);
  EXPECT_EQ(info.fileFormat, kFileJpg);
  Image img;
  ASSERT_TRUE(ReadImage(rb, qvtest::kJpegRedBlue16x8Size, &img, nullptr));
  const std::vector<uint32_t> px = Pixels(img);
  // JPEG does not keep exact values, so each colour channel may be off by 8, but alpha must be
  // exactly 0xFF.
  auto near = [](uint32_t c, int r, int g, int b) {
    return std::abs(static_cast<int>((c >> 16) & 0xFF) - r) <= 8 && std::abs(static_cast<int>((c >> 8) & 0xFF) - g) <= 8 &&
           std::abs(static_cast<int>(c & 0xFF) - b) <= 8 && (c >> 24) == 0xFF;
  };
  // Indices are row * 16 + column. Columns 2 and 13 lie well inside the red left half and the blue
  // right half, away from the edge where the colours may bleed.
  EXPECT_TRUE(near(px[2 * 16 + 2], 255, 0, 0)) << std::hex << px[2 * 16 + 2];
  EXPECT_TRUE(near(px[5 * 16 + 13], 0, 0, 255)) << std::hex << px[5 * 16 + 13];

  Image grey;
  ASSERT_TRUE(ReadImage(qvtest::kJpegGrey8x8, qvtest::kJpegGrey8x8Size, &grey, nullptr));
  EXPECT_EQ(grey.info.format, kFmtL8);
  EXPECT_TRUE(near(Pixels(grey)[27], 0x80, 0x80, 0x80));
}

TEST(ImageDds, UncompressedFormats) {
  struct Case {
    uint32_t format, pfFlags, bits, r, g, b, a;
    Bytes payload;  // two pixels
    std::vector<uint32_t> argb;
  };
  // Multi-byte pixels are stored low byte first. In the last case 0F 80 is 0x800F: alpha 8 and
  // blue 15 widen to 0x88 and 0xFF, giving 0x880000FF. The X8 case puts 0x12 in the unused byte,
  // which must not show up as alpha.
  const std::vector<Case> cases = {
      {kFmtA8R8G8B8, 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
       {0x33, 0x22, 0x11, 0x80, 0x00, 0x00, 0xFF, 0x00}, {0x80112233, 0x00FF0000}},
      {kFmtX8R8G8B8, 0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0,
       {0x33, 0x22, 0x11, 0x00, 0x00, 0x00, 0xFF, 0x12}, {0xFF112233, 0xFFFF0000}},
      {kFmtR5G6B5, 0x40, 16, 0xF800, 0x07E0, 0x001F, 0, {0x00, 0xF8, 0xE0, 0x07}, {0xFFFF0000, 0xFF00FF00}},
      {kFmtA4R4G4B4, 0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, {0x0F, 0x80, 0x21, 0xF3}, {0x880000FF, 0xFF332211}},
  };
  for (const Case& c : cases) {
    qvtest::DdsDesc d;
    d.width = 2;
    d.pfFlags = c.pfFlags;
    d.bits = c.bits;
    d.r = c.r;
    d.g = c.g;
    d.b = c.b;
    d.a = c.a;
    const Bytes file = qvtest::DdsFile(d, c.payload);
    Info info;
    ASSERT_TRUE(ReadInfo(file.data(), file.size(), &info, nullptr)) << c.format;
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.fileFormat, kFileDds);
    EXPECT_EQ(info.mipLevels, 1u);
    const Image img = MustRead(file);
    EXPECT_EQ(img.At(0, 0).format, c.format);
    // The surface keeps the file's bytes unchanged, including the unused X8 byte; conversion
    // happens only in ToArgb.
    EXPECT_EQ(img.At(0, 0).bytes, c.payload);
    EXPECT_EQ(Pixels(img), c.argb) << c.format;
  }
}

TEST(ImageDds, Dxt1BlockKnownTexels) {
  // Four-colour mode (c0 > c1): red, blue and the two thirds between; texel i uses index i % 4.
  qvtest::DdsDesc d;
  d.width = d.height = 4;
  d.fourCC = kFmtDXT1;
  Bytes block;
  qvtest::Put16(block, 0xF800);
  qvtest::Put16(block, 0x001F);
  // 0xE4 is 11 10 01 00 in binary and is read from the low bits up, so each row uses the indices
  // 0, 1, 2, 3.
  qvtest::Put32(block, 0xE4E4E4E4);
  const Image img = MustRead(qvtest::DdsFile(d, block));
  EXPECT_EQ(img.info.format, kFmtDXT1);
  const std::vector<uint32_t> px = Pixels(img);
  // The mixed colours lie at thirds: 255 * 2 / 3 is 170 (0xAA) and 255 / 3 is 85 (0x55).
  const uint32_t expect[4] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], expect[i % 4]) << i;

  // Three-colour mode (c0 <= c1): index 3 is transparent black.
  uint32_t texels[16];
  // The same two colours in the other order, low byte first: 0x001F is below 0xF800, which selects
  // three-colour mode. Index 2 is then the plain average, 127 (0x7F).
  uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
  DecodeDxtBlock(kFmtDXT1, three, texels);
  EXPECT_EQ(texels[2], 0xFF7F007Fu);
  EXPECT_EQ(texels[3], 0x00000000u);
}

TEST(ImageDds, Dxt5BlockKnownTexels) {
  qvtest::DdsDesc d;
  d.width = d.height = 4;
  d.fourCC = kFmtDXT5;
  // The first alpha is larger than the second, which selects the mode with six steps in between.
  Bytes block = {255, 0};
  // Alpha index of texel i = i % 8, three bits each.
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(i % 8) << (3 * i);
  // 16 indices of 3 bits are 48 bits, stored as 6 bytes with the lowest first.
  for (int i = 0; i < 6; ++i) block.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  qvtest::Put16(block, 0x07E0);  // green
  qvtest::Put16(block, 0x0000);
  // All colour indices are 0, so every texel is the first colour, green, and only alpha varies.
  qvtest::Put32(block, 0);
  const Image img = MustRead(qvtest::DdsFile(d, block));
  const std::vector<uint32_t> px = Pixels(img);
  // Index 2 is 6/7 of 255, or 218.6, rounded to 219; index 7 is 1/7, or 36.4, rounded to 36.
  const uint32_t alpha[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], (alpha[i % 8] << 24) | 0x00FF00u) << i;
}

TEST(ImageDds, MipChainAndCubeFaces) {
  qvtest::DdsDesc d;
  d.width = d.height = 4;
  d.mipCount = 3;
  d.pfFlags = 0x41;
  d.a = 0xFF000000;
  Bytes payload;
  // Each texel carries its level plus one in the top byte and its own index below, so a misplaced
  // level offset shows at once: texel 3 of level 1 is 0x02000003.
  for (uint32_t level = 0, n = 16; level < 3; ++level, n /= 4) {
    for (uint32_t i = 0; i < std::max(1u, n); ++i) qvtest::Put32(payload, 0x01000000u * (level + 1) + i);
  }
  const Image img = MustRead(qvtest::DdsFile(d, payload));
  ASSERT_EQ(img.levels, 3u);
  EXPECT_EQ(img.info.mipLevels, 3u);
  EXPECT_EQ(img.At(0, 1).width, 2u);
  EXPECT_EQ(img.At(0, 2).width, 1u);
  EXPECT_EQ(Pixels(img, 0, 1)[3], 0x02000003u);
  EXPECT_EQ(Pixels(img, 0, 2)[0], 0x03000000u);

  qvtest::DdsDesc cube;
  cube.caps2 = 0x200 | 0xFC00;
  Bytes faces;
  // Each face is one pixel holding its own number, which shows that the faces keep the file's
  // order.
  for (uint32_t f = 0; f < 6; ++f) qvtest::Put32(faces, 0xFF000000u | f);
  const Image c = MustRead(qvtest::DdsFile(cube, faces));
  EXPECT_EQ(c.info.resourceType, kResCubeTexture);
  ASSERT_EQ(c.faces, 6u);
  EXPECT_EQ(Pixels(c, 5, 0)[0], 0xFF000005u);
}

TEST(ImageFiles, PngAndUnknownFilesFailWithAReason) {
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  Info info;
  std::string error;
  EXPECT_FALSE(ReadInfo(png.data(), png.size(), &info, &error));
  // The message must name the format, so that a user can tell an unsupported file from a damaged
  // one.
  EXPECT_NE(error.find("PNG"), std::string::npos) << error;
  Image img;
  EXPECT_FALSE(ReadImage(png.data(), png.size(), &img, &error));
  const Bytes junk = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(ReadImage(junk.data(), junk.size(), &img, &error));
  EXPECT_FALSE(error.empty());
}

TEST(ImageFiles, EveryTruncationFailsCleanly) {
  std::vector<Bytes> files;
  files.push_back(qvtest::BmpFile24(3, 2, k3x2));
  files.push_back(qvtest::BmpFile8(3, 1, {0xFF102030, 0xFFA0B0C0}, {1, 0, 1}));
  Bytes p24(18, 0x40);
  files.push_back(qvtest::TgaFile(2, 24, 3, 2, 0, p24));
  // 0x85 is a run of 6 pixels, so this one packet fills the whole 3 x 2 picture.
  files.push_back(qvtest::TgaFile(10, 24, 3, 2, 0x20, {0x85, 1, 2, 3}));
  qvtest::DdsDesc d;
  d.width = d.height = 4;
  d.mipCount = 3;
  // 21 pixels of 4 bytes for the 4 x 4, 2 x 2 and 1 x 1 levels.
  files.push_back(qvtest::DdsFile(d, Bytes(4 * (16 + 4 + 1), 7)));
  files.push_back(Bytes(qvtest::kJpegRedBlue16x8, qvtest::kJpegRedBlue16x8 + qvtest::kJpegRedBlue16x8Size));
  for (size_t f = 0; f < files.size(); ++f) {
    const Bytes& whole = files[f];
    Image full;
    // The whole file must read first, or the failures below would prove nothing about the cuts.
    ASSERT_TRUE(ReadImage(whole.data(), whole.size(), &full, nullptr)) << f;
    // Starts with an empty file and ends one byte short. Each file must therefore end with a byte
    // the reader needs; trailing padding in a builder would make this loop fail.
    for (size_t n = 0; n < whole.size(); ++n) {
      // Bytes after the end of a copy are out of bounds for ASan.
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      Image img;
      std::string error;
      EXPECT_FALSE(ReadImage(cut.data(), cut.size(), &img, &error)) << "file " << f << " cut to " << n;
      EXPECT_TRUE(img.surfaces.empty());
    }
  }
}

TEST(ImageFiles, LyingHeadersFail) {
  struct Case {
    const char* what;
    Bytes file;
  };
  std::vector<Case> cases;
  {
    Bytes b = qvtest::BmpFile24(3, 2, k3x2);
    // Only the low byte of the width changes. A row would now take 765 bytes, padded to 768, far
    // more than the file holds.
    b[18] = 0xFF;  // width 255: rows beyond the data
    cases.push_back({"bmp width", b});
    Bytes huge = qvtest::BmpFile24(3, 2, k3x2);
    // Sets all four bytes of both width and height, so the size in bytes no longer fits in 32 bits
    // and a wrapped product could look small.
    for (int i = 18; i < 26; ++i) huge[i] = 0x7F;  // 2^31-ish sides
    cases.push_back({"bmp huge", huge});
    Bytes off = qvtest::BmpFile24(3, 2, k3x2);
    off[10] = 0xF0;  // pixel offset past the end
    cases.push_back({"bmp offset", off});
    Bytes pal = qvtest::BmpFile8(3, 1, {0xFF102030}, {0, 0, 0});
    pal[46] = 0xFF;  // 255 palette entries claimed
    cases.push_back({"bmp palette", pal});
  }
  // The packet supplies 128 pixels of the 256 million claimed.
  cases.push_back({"tga rle huge", qvtest::TgaFile(10, 24, 16000, 16000, 0, {0xFF, 1, 2, 3})});
  // 4 x 4 pixels of 4 bytes need 64 bytes, and 60 are given.
  cases.push_back({"tga raw short", qvtest::TgaFile(2, 32, 4, 4, 0, Bytes(60, 1))});
  cases.push_back({"tga zero width", qvtest::TgaFile(2, 24, 0, 4, 0, Bytes(12, 1))});
  cases.push_back({"tga bad depth", qvtest::TgaFile(2, 12, 1, 1, 0, Bytes(4, 1))});
  {
    qvtest::DdsDesc d;
    // At four bytes a pixel this claims 1 GiB, with 64 bytes of data behind it.
    d.width = d.height = 16384;
    cases.push_back({"dds huge", qvtest::DdsFile(d, Bytes(64, 0))});
    qvtest::DdsDesc m;
    m.width = m.height = 2;
    m.mipCount = 5;  // more levels than a 2 x 2 chain has
    cases.push_back({"dds mips", qvtest::DdsFile(m, Bytes(64, 0))});
    qvtest::DdsDesc cube;
    cube.caps2 = 0x200 | 0x400;  // one face only
    cases.push_back({"dds cube", qvtest::DdsFile(cube, Bytes(64, 0))});
    qvtest::DdsDesc fmt;
    fmt.bits = 32;
    fmt.r = 0xFF;  // A8B8G8R8 is not held
    fmt.b = 0xFF0000;
    cases.push_back({"dds format", qvtest::DdsFile(fmt, Bytes(64, 0))});
  }
  {
    Bytes j(qvtest::kJpegRedBlue16x8, qvtest::kJpegRedBlue16x8 + qvtest::kJpegRedBlue16x8Size);
    // Corrupt the frame header's height and width (SOF0 follows the tables).
    for (size_t i = 0; i + 8 < j.size(); ++i) {
      // After the two marker bytes come a two-byte length and one byte of precision, so the height
      // is at offset 5 and the width at offset 7, high byte first. Both become 65520.
      if (j[i] == 0xFF && j[i + 1] == 0xC0) {
        j[i + 5] = 0xFF;
        j[i + 6] = 0xF0;
        j[i + 7] = 0xFF;
        j[i + 8] = 0xF0;
        break;
      }
    }
    cases.push_back({"jpeg size", j});
  }
  for (const Case& c : cases) {
    Image img;
    std::string error;
    // Besides failing, each case must give a reason and leave no surfaces, so a caller cannot
    // mistake a half-read picture for a result.
    EXPECT_FALSE(ReadImage(c.file.data(), c.file.size(), &img, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(img.surfaces.empty()) << c.what;
  }
}
