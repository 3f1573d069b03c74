// BMP and TGA files. Our own decoders: the data uses 16-bit TGA with its alpha bit, and the file
// description must name the file's own format, which needs the headers read here anyway.
#include <algorithm>
#include <cstring>

#include "d3dx8/image.h"
#include "d3dx8/image_internal.h"

namespace qv::img {

using detail::Cursor;
using detail::Err;
using detail::SideOk;
using detail::Sink;

namespace {

// ---------------------------------------------------------------------------------------------
// BMP

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// ParseBmp fills this once and the reader works from it alone. All values are already checked:
// width and height are positive, a negative file height survives only as topDown, and the offsets
// count from the start of the file.
struct BmpHeader {
  uint32_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bpp = 0;
  uint32_t compression = kBiRgb;
  uint32_t masks[4] = {0, 0, 0, 0};  // R, G, B, A
  uint32_t paletteOffset = 0, paletteCount = 0, paletteEntry = 4;
  uint32_t pixelOffset = 0;
  uint32_t stride = 0;
};

// Shared by ReadBmpInfo and ReadBmp, so both accept exactly the same files. It reads the headers
// in file order, because the position of the palette follows from where the cursor ends up, and it
// proves that palette and pixel rows lie inside the data before returning true.
bool ParseBmp(const uint8_t* data, size_t size, BmpHeader* h, std::string* error) {
  Cursor c(data, size);
  uint32_t b, m, fileSize, reserved, offBits, hdrSize;
  if (!c.U8(&b) || !c.U8(&m) || b != 'B' || m != 'M') return Err(error, "not a BMP file");
  if (!c.U32(&fileSize) || !c.U32(&reserved) || !c.U32(&offBits) || !c.U32(&hdrSize)) {
    return Err(error, "BMP header truncated");
  }
  if (hdrSize != 12 && (hdrSize < 40 || hdrSize > 256)) return Err(error, "BMP info header size invalid");
  // The size field itself is already read, hence the 4. This one test covers the fields read below
  // without a check of their own: 8 bytes for the 12-byte header, 36 for the 40-byte one.
  if (!c.Has(hdrSize - 4)) return Err(error, "BMP info header truncated");
  int64_t w, hgt;
  uint32_t planes = 0, bpp = 0;
  if (hdrSize == 12) {
    uint32_t w16 = 0, h16 = 0;
    c.U16(&w16);
    c.U16(&h16);
    c.U16(&planes);
    c.U16(&bpp);
    // The 16-bit sizes are sign-extended, so 0xFFFE becomes -2 and goes through the same sign
    // checks as the 32-bit ones.
    w = static_cast<int16_t>(w16);
    hgt = static_cast<int16_t>(h16);
    // The short header goes with three-byte palette entries; the longer ones keep the default of
    // four.
    h->paletteEntry = 3;
  } else {
    int32_t w32 = 0, h32 = 0;
    c.I32(&w32);
    c.I32(&h32);
    c.U16(&planes);
    c.U16(&bpp);
    w = w32;
    hgt = h32;
    uint32_t sizeImage, xppm, yppm, clrUsed, clrImportant;
    c.U32(&h->compression);
    c.U32(&sizeImage);
    c.U32(&xppm);
    c.U32(&yppm);
    c.U32(&clrUsed);
    c.U32(&clrImportant);
    h->paletteCount = clrUsed;
    const bool bitfields = h->compression == kBiBitfields || h->compression == kBiAlphaBitfields;
    // From 52 bytes on the colour masks are part of the header, and from 56 bytes the alpha mask
    // too. The seek passes over whatever else a longer header holds, so that the cursor stands at
    // the palette.
    if (hdrSize >= 52) {
      c.U32(&h->masks[0]);
      c.U32(&h->masks[1]);
      c.U32(&h->masks[2]);
      if (hdrSize >= 56) c.U32(&h->masks[3]);
      c.Seek(14 + hdrSize);
    } else if (bitfields) {
      // The masks follow a 40-byte header.
      if (!c.U32(&h->masks[0]) || !c.U32(&h->masks[1]) || !c.U32(&h->masks[2])) {
        return Err(error, "BMP bit masks truncated");
      }
      if (h->compression == kBiAlphaBitfields && !c.U32(&h->masks[3])) return Err(error, "BMP bit masks truncated");
    }
    // Masks stored in a long header count only with a bitfield compression; otherwise they are
    // cleared so that later code cannot take them for real ones.
    if (!bitfields) h->masks[0] = h->masks[1] = h->masks[2] = h->masks[3] = 0;
  }
  if (!c.Ok()) return Err(error, "BMP info header truncated");
  if (hdrSize == 12) c.Seek(14 + 12);
  if (w <= 0 || hgt == 0) return Err(error, "BMP size invalid");
  h->topDown = hgt < 0;
  // The height was widened to 64 bits, so negating even the lowest 32-bit value cannot overflow.
  const int64_t ah = hgt < 0 ? -hgt : hgt;
  if (!SideOk(static_cast<uint64_t>(w)) || !SideOk(static_cast<uint64_t>(ah))) return Err(error, "BMP size out of range");
  h->width = static_cast<uint32_t>(w);
  h->height = static_cast<uint32_t>(ah);
  h->bpp = bpp;
  switch (bpp) {
    case 1:
    case 4:
    case 8:
      if (h->compression != kBiRgb) return Err(error, "compressed BMP not supported");
      // A count of 0 stands for the full table, 16 entries at 4 bits. A count above what the depth
      // can index is still accepted up to 256, which is the size of the table in ReadBmp; a larger
      // one would overrun it.
      if (h->paletteCount == 0 || h->paletteCount > (1u << bpp)) {
        if (h->paletteCount > 256) return Err(error, "BMP palette count invalid");
        if (h->paletteCount == 0) h->paletteCount = 1u << bpp;
      }
      break;
    case 16:
    case 24:
    case 32:
      if (h->compression == kBiRle8 || h->compression == kBiRle4) return Err(error, "BMP compression invalid");
      if (h->compression != kBiRgb && h->compression != kBiBitfields && h->compression != kBiAlphaBitfields) {
        return Err(error, "BMP compression not supported");
      }
      // Masks are applied only to 16 and 32-bit pixels; the 24-bit path reads fixed blue, green
      // and red bytes.
      if (bpp == 24 && h->compression != kBiRgb) return Err(error, "BMP compression invalid");
      h->paletteCount = 0;  // a colour table beside true colour is only a hint
      break;
    default: return Err(error, "BMP bit depth not supported");
  }
  // The cursor now stands behind the header and any masks that follow it, which is where the
  // palette begins.
  h->paletteOffset = static_cast<uint32_t>(c.Tell());
  if (h->paletteCount && !c.Has(static_cast<uint64_t>(h->paletteCount) * h->paletteEntry)) {
    return Err(error, "BMP palette truncated");
  }
  h->pixelOffset = offBits;
  // Rows are padded to a multiple of four bytes. Five pixels at 24 bits are 120 bits: (120 + 31) /
  // 32 is 4 words, so 16 bytes for 15 bytes of pixels.
  h->stride = static_cast<uint32_t>(((static_cast<uint64_t>(h->width) * bpp + 31) / 32) * 4);
  // The offset is compared first, so that size - offBits cannot wrap around. ReadBmp reads its
  // rows without further checks and depends on this test.
  if (offBits > size || static_cast<uint64_t>(h->stride) * h->height > size - offBits) {
    return Err(error, "BMP pixel data truncated");
  }
  return true;
}

// One colour channel of a pixel, cut out by its mask and scaled to 0..255. max is the largest
// value the shifted channel can have, and 0 when there is no mask.
struct Mask {
  uint32_t mask = 0, shift = 0;
  uint64_t max = 0;
  void Set(uint32_t m) {
    mask = m;
    shift = 0;
    max = 0;
    // An empty mask has no lowest bit, and the search below would not end.
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = static_cast<uint64_t>(m) >> shift;
  }
  // Scales with rounding to nearest. With mask 0x7C00 shift is 10 and max is 31, so pixel 0x4000
  // gives v = 16 and (16 * 255 + 15) / 31 = 132. The product needs 64 bits because a mask may
  // cover all 32 bits of the pixel. An empty mask returns absent, which also avoids dividing by
  // zero.
  uint32_t Get(uint32_t px, uint32_t absent) const {
    if (!mask) return absent;
    const uint64_t v = static_cast<uint64_t>(px & mask) >> shift;
    return static_cast<uint32_t>((v * 255 + max / 2) / max);
  }
};

// Alpha needs an explicit mask. In a plain 32-bit file the fourth byte is ignored and the image is
// opaque.
bool BmpHasAlpha(const BmpHeader& h) {
  return (h.bpp == 16 || h.bpp == 32) &&
         (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) && h.masks[3] != 0;
}

// Names the format of the file, not that of the decoded surface, which ReadBmp makes 32-bit in
// every case.
uint32_t BmpFormat(const BmpHeader& h) {
  switch (h.bpp) {
    case 1:
    case 4:
    case 8: return kFmtP8;
    case 16:
      if (h.compression == kBiRgb) return kFmtX1R5G5B5;
      if (h.masks[0] == 0xF800 && h.masks[1] == 0x07E0 && h.masks[2] == 0x001F) return kFmtR5G6B5;
      if (h.masks[3] == 0x8000) return kFmtA1R5G5B5;
      if (h.masks[3] == 0xF000) return kFmtA4R4G4B4;
      // Masks that match no 16-bit format above are reported by whether they carry alpha; with
      // alpha the name is that of the surface ReadBmp decodes into.
      return BmpHasAlpha(h) ? kFmtA8R8G8B8 : kFmtX1R5G5B5;
    case 24: return kFmtR8G8B8;
    default: return BmpHasAlpha(h) ? kFmtA8R8G8B8 : kFmtX8R8G8B8;
  }
}

// ---------------------------------------------------------------------------------------------
// TGA

struct TgaHeader {
  // In descriptor the low four bits give the number of alpha bits, 0x10 means that rows run right
  // to left and 0x20 that the top row comes first.
  uint32_t idLength = 0, mapType = 0, imageType = 0;
  uint32_t mapFirst = 0, mapLength = 0, mapEntryBits = 0;
  uint32_t width = 0, height = 0, bpp = 0, descriptor = 0;
  // Both count from the start of the file and are set by ParseTga after it has stepped over the
  // image id and the colour map.
  uint32_t mapOffset = 0, pixelOffset = 0;
};

// Drops the run-length bit: types 1 and 9 are both colour-mapped, 2 and 10 true colour, 3 and 11
// grey.
uint32_t TgaBaseType(uint32_t t) { return t & 7; }
bool TgaRle(uint32_t t) { return (t & 8) != 0; }

// The header has no signature, so a file counts as TGA when all its fields make sense together.
// Recognise relies on that strictness when it tries this format last; loosening a check here lets
// other data through as TGA.
bool ParseTga(const uint8_t* data, size_t size, TgaHeader* h, std::string* error) {
  Cursor c(data, size);
  uint32_t xo, yo;
  if (!c.U8(&h->idLength) || !c.U8(&h->mapType) || !c.U8(&h->imageType) || !c.U16(&h->mapFirst) ||
      !c.U16(&h->mapLength) || !c.U8(&h->mapEntryBits) || !c.U16(&xo) || !c.U16(&yo) || !c.U16(&h->width) ||
      !c.U16(&h->height) || !c.U8(&h->bpp) || !c.U8(&h->descriptor)) {
    return Err(error, "TGA header truncated");
  }
  if (h->mapType > 1) return Err(error, "TGA colour map type invalid");
  const uint32_t base = TgaBaseType(h->imageType);
  // 0xB leaves bits 0, 1 and 3, so together with the range of base only types 1, 2, 3, 9, 10 and
  // 11 pass.
  if ((h->imageType & ~0xBu) != 0 || base < 1 || base > 3) return Err(error, "TGA image type not supported");
  if (!SideOk(h->width) || !SideOk(h->height)) return Err(error, "TGA size invalid");
  switch (base) {
    case 1:
      if (h->mapType != 1 || (h->bpp != 8 && h->bpp != 16)) return Err(error, "TGA colour-mapped depth invalid");
      if (h->mapEntryBits != 15 && h->mapEntryBits != 16 && h->mapEntryBits != 24 && h->mapEntryBits != 32) {
        return Err(error, "TGA colour map entry size invalid");
      }
      if (h->mapLength == 0) return Err(error, "TGA colour map empty");
      break;
    case 2:
      if (h->bpp != 15 && h->bpp != 16 && h->bpp != 24 && h->bpp != 32) return Err(error, "TGA depth invalid");
      break;
    default:
      if (h->bpp != 8 && h->bpp != 16) return Err(error, "TGA grey depth invalid");
      break;
  }
  if (!c.Skip(h->idLength)) return Err(error, "TGA image id truncated");
  h->mapOffset = static_cast<uint32_t>(c.Tell());
  // A true-colour or grey file may carry a colour map as well. It is stepped over all the same,
  // since the pixels start behind it. Entries take whole bytes, so 15 bits occupy two.
  if (h->mapType == 1) {
    if (!c.Skip(static_cast<uint64_t>(h->mapLength) * ((h->mapEntryBits + 7) / 8))) {
      return Err(error, "TGA colour map truncated");
    }
  }
  h->pixelOffset = static_cast<uint32_t>(c.Tell());
  const uint64_t pixels = static_cast<uint64_t>(h->width) * h->height;
  const uint32_t bytesPer = (h->bpp + 7) / 8;
  // For packed data this is only a lower bound: 1000 pixels need at least (1000 + 127) / 128 = 8
  // packets. It stops a tiny file with a huge claimed size before ReadTga allocates its pixels,
  // but ReadTga must still check each packet. For unpacked data the test is exact.
  if (TgaRle(h->imageType)) {
    // Each packet of 1 + bytesPer bytes or more covers at most 128 pixels.
    if ((pixels + 127) / 128 > c.Remaining() / (1 + bytesPer)) return Err(error, "TGA pixel data truncated");
  } else if (pixels * bytesPer > c.Remaining()) {
    return Err(error, "TGA pixel data truncated");
  }
  return true;
}

// Converts both colour map entries and true-colour pixels, stored low byte first, to 0xAARRGGBB.
uint32_t TgaEntryToArgb(const uint8_t* p, uint32_t bits, bool alphaBit) {
  switch (bits) {
    case 8: return 0xFF000000u | (p[0] * 0x010101u);
    case 15:
    case 16: {
      const uint32_t v = static_cast<uint32_t>(p[0] | (p[1] << 8));
      const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      // The top bit is alpha only in 16-bit values, and only if the descriptor declares alpha
      // bits. Otherwise the pixel is opaque whatever that bit holds.
      const uint32_t a = (bits == 16 && alphaBit) ? ((v & 0x8000) ? 255 : 0) : 255;
      // Five bits become eight by repeating the top bits at the bottom, so 31 gives 248 | 7 = 255
      // and 16 gives 128 | 4 = 132.
      return (a << 24) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
    }
    case 24: return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    // At 32 bits the fourth byte is taken as alpha without asking alphaBit, in step with
    // TgaFormat, which names an alpha format for this depth.
    default: return (static_cast<uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
  }
}

uint32_t TgaFormat(const TgaHeader& h) {
  const uint32_t alphaBits = h.descriptor & 15;
  // In a colour-mapped file the colours have the depth of the map entries; bpp is then only the
  // width of an index.
  const uint32_t bits = TgaBaseType(h.imageType) == 1 ? h.mapEntryBits : h.bpp;
  if (TgaBaseType(h.imageType) == 3) return h.bpp == 16 ? kFmtA8L8 : kFmtL8;
  switch (bits) {
    case 15: return kFmtX1R5G5B5;
    case 16: return alphaBits ? kFmtA1R5G5B5 : kFmtX1R5G5B5;
    case 24: return kFmtR8G8B8;
    default: return kFmtA8R8G8B8;
  }
}

}  // namespace

bool ReadBmpInfo(const uint8_t* data, size_t size, Info* info, std::string* error) {
  BmpHeader h;
  if (!ParseBmp(data, size, &h, error)) return false;
  // Filled apart and assigned at the end, so the caller's Info stays as it was when parsing fails.
  Info i;
  i.width = h.width;
  i.height = h.height;
  i.format = BmpFormat(h);
  i.fileFormat = kFileBmp;
  *info = i;
  return true;
}

// Decodes every accepted depth to 32-bit pixels, top row first. The caller's image is replaced
// only once everything has succeeded.
bool ReadBmp(const uint8_t* data, size_t size, Image* out, std::string* error) {
  BmpHeader h;
  if (!ParseBmp(data, size, &h, error)) return false;
  const bool alpha = BmpHasAlpha(h);
  Surface s;
  if (!s.Allocate(alpha ? kFmtA8R8G8B8 : kFmtX8R8G8B8, h.width, h.height)) return Err(error, "BMP size out of range");
  uint32_t palette[256] = {};
  for (uint32_t i = 0; i < h.paletteCount; ++i) {
    const uint8_t* p = data + h.paletteOffset + i * h.paletteEntry;
    // Entries are stored blue, green, red. The fourth byte of the long form is not used, so
    // palette colours are opaque.
    palette[i] = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
  }
  Mask masks[4];
  // Without masks in the file the fixed layouts apply: 5-5-5 for 16 bits, one byte per channel
  // otherwise. masks[3] stays empty here, which makes Get return its absent value of 255 for
  // alpha.
  if (h.compression == kBiRgb) {
    if (h.bpp == 16) {
      masks[0].Set(0x7C00);
      masks[1].Set(0x03E0);
      masks[2].Set(0x001F);
    } else {
      masks[0].Set(0xFF0000);
      masks[1].Set(0xFF00);
      masks[2].Set(0xFF);
    }
  } else {
    for (int k = 0; k < 4; ++k) masks[k].Set(h.masks[k]);
  }
  for (uint32_t y = 0; y < h.height; ++y) {
    // Rows are normally stored bottom-up: with a height of 4, target row 0 comes from stored row
    // 3.
    const uint32_t srcRow = h.topDown ? y : h.height - 1 - y;
    const uint8_t* row = data + h.pixelOffset + static_cast<size_t>(srcRow) * h.stride;
    uint32_t* dst = reinterpret_cast<uint32_t*>(s.bytes.data() + static_cast<size_t>(y) * s.pitch);
    for (uint32_t x = 0; x < h.width; ++x) {
      uint32_t c;
      switch (h.bpp) {
        // The leftmost pixel sits in the highest bit. For x = 10 that is byte 1, shifted right by
        // 5.
        case 1: c = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        // Even pixels are in the high half of the byte, odd ones in the low half.
        case 4: c = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: c = palette[row[x]]; break;
        case 24: c = 0xFF000000u | (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x]; break;
        default: {
          uint32_t px;
          if (h.bpp == 16) {
            px = static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
          } else {
            const uint8_t* p = row + 4 * x;
            px = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
          }
          c = (masks[3].Get(px, 255) << 24) | (masks[0].Get(px, 0) << 16) | (masks[1].Get(px, 0) << 8) |
              masks[2].Get(px, 0);
          break;
        }
      }
      // Palette indices beyond the table read entry 0 of a zeroed table: black.
      std::memcpy(dst + x, &c, 4);
    }
  }
  Image img;
  img.info.width = h.width;
  img.info.height = h.height;
  // The info keeps the file's format, for example P8, although the surface beside it holds 32-bit
  // pixels.
  img.info.format = BmpFormat(h);
  img.info.fileFormat = kFileBmp;
  img.surfaces.push_back(std::move(s));
  *out = std::move(img);
  return true;
}

bool ReadTgaInfo(const uint8_t* data, size_t size, Info* info, std::string* error) {
  TgaHeader h;
  if (!ParseTga(data, size, &h, error)) return false;
  Info i;
  i.width = h.width;
  i.height = h.height;
  i.format = TgaFormat(h);
  i.fileFormat = kFileTga;
  *info = i;
  return true;
}

// Works in two stages: the pixels are first decoded in file order into one array, then copied to
// the surface with rows and columns turned the right way. Keeping these apart lets a run-length
// packet continue across the end of a row.
bool ReadTga(const uint8_t* data, size_t size, Image* out, std::string* error) {
  TgaHeader h;
  if (!ParseTga(data, size, &h, error)) return false;
  const uint32_t base = TgaBaseType(h.imageType);
  const uint32_t bytesPer = (h.bpp + 7) / 8;
  const bool alphaBit = (h.descriptor & 15) != 0;
  const uint32_t format = TgaFormat(h);
  FormatInfo fi;
  // Only hasAlpha matters here: it decides whether the 32-bit surface keeps alpha or is marked as
  // having none.
  DescribeFormat(format, &fi);
  Surface s;
  if (!s.Allocate(fi.hasAlpha ? kFmtA8R8G8B8 : kFmtX8R8G8B8, h.width, h.height)) {
    return Err(error, "TGA size out of range");
  }
  std::vector<uint32_t> map;
  if (base == 1) {
    const uint32_t entryBytes = (h.mapEntryBits + 7) / 8;
    map.resize(h.mapLength);
    for (uint32_t i = 0; i < h.mapLength; ++i) {
      map[i] = TgaEntryToArgb(data + h.mapOffset + i * entryBytes, h.mapEntryBits, alphaBit);
    }
  }
  // Turns one stored pixel into ARGB and fails only on an index outside the colour map. It does
  // not check the file's bounds; the caller must know that bytesPer bytes are there.
  auto convert = [&](const uint8_t* p, uint32_t* c) -> bool {
    if (base == 1) {
      uint32_t index = bytesPer == 1 ? p[0] : static_cast<uint32_t>(p[0] | (p[1] << 8));
      // The map may start at an index above zero: with mapFirst 16 and mapLength 32, indices 16 to
      // 47 are valid. The lower bound is tested first because the unsigned subtraction would wrap.
      if (index < h.mapFirst || index - h.mapFirst >= h.mapLength) return false;
      *c = map[index - h.mapFirst];
    } else if (base == 3) {
      *c = (bytesPer == 2 ? (static_cast<uint32_t>(p[1]) << 24) : 0xFF000000u) | (p[0] * 0x010101u);
    } else {
      *c = TgaEntryToArgb(p, h.bpp, alphaBit);
    }
    return true;
  };
  const uint64_t count = static_cast<uint64_t>(h.width) * h.height;
  std::vector<uint32_t> pixels(count);
  Cursor c(data, size);
  c.Seek(h.pixelOffset);
  if (!TgaRle(h.imageType)) {
    // No bounds test is needed per pixel, since ParseTga has compared the full size with the bytes
    // that remain.
    for (uint64_t i = 0; i < count; ++i) {
      if (!convert(c.Here(), &pixels[i])) return Err(error, "TGA colour index out of range");
      c.Skip(bytesPer);
    }
  } else {
    uint64_t i = 0;
    while (i < count) {
      uint32_t packet;
      if (!c.U8(&packet)) return Err(error, "TGA pixel data truncated");
      // The low seven bits hold the count less one. 0x83 repeats the next pixel 4 times, while
      // 0x03 is followed by 4 separate pixels.
      const uint32_t n = (packet & 127) + 1;
      if (packet & 128) {
        if (!c.Has(bytesPer)) return Err(error, "TGA pixel data truncated");
        uint32_t v;
        if (!convert(c.Here(), &v)) return Err(error, "TGA colour index out of range");
        c.Skip(bytesPer);
        // A run that reaches past the last pixel is cut off there and not treated as an error.
        for (uint32_t k = 0; k < n && i < count; ++k) pixels[i++] = v;
      } else {
        for (uint32_t k = 0; k < n; ++k) {
          if (!c.Has(bytesPer)) return Err(error, "TGA pixel data truncated");
          // Once the image is full, the test on i stops both the conversion and the increment. The
          // surplus pixels of the packet are still required to be in the file and are skipped.
          if (i < count && !convert(c.Here(), &pixels[i++])) return Err(error, "TGA colour index out of range");
          c.Skip(bytesPer);
        }
      }
    }
  }
  const bool topDown = (h.descriptor & 0x20) != 0;
  const bool rightToLeft = (h.descriptor & 0x10) != 0;
  for (uint32_t y = 0; y < h.height; ++y) {
    const uint32_t srcRow = topDown ? y : h.height - 1 - y;
    uint8_t* dst = s.bytes.data() + static_cast<size_t>(y) * s.pitch;
    for (uint32_t x = 0; x < h.width; ++x) {
      // Mirrors the column when the descriptor says so: with a width of 4, target column 0 takes
      // stored column 3.
      const uint32_t sx = rightToLeft ? h.width - 1 - x : x;
      const uint32_t v = pixels[static_cast<size_t>(srcRow) * h.width + sx];
      std::memcpy(dst + 4 * x, &v, 4);
    }
  }
  Image img;
  img.info.width = h.width;
  img.info.height = h.height;
  img.info.format = format;
  img.info.fileFormat = kFileTga;
  img.surfaces.push_back(std::move(s));
  *out = std::move(img);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Writers

bool WriteBmp(const Surface& src, std::vector<uint8_t>* out) {
  std::vector<uint32_t> argb;
  if (!ToArgb(src, &argb)) return false;
  FormatInfo fi;
  DescribeFormat(src.format, &fi);
  // The format of the source, not its pixel values, decides between 32 bits with masks and plain
  // 24 bits.
  const bool alpha = fi.hasAlpha;
  const uint32_t bpp = alpha ? 32 : 24;
  const uint32_t hdr = alpha ? 108 : 40;  // an alpha mask needs the longer header
  const uint32_t stride = ((src.width * bpp + 31) / 32) * 4;
  const uint64_t pixelBytes = static_cast<uint64_t>(stride) * src.height;
  const uint32_t offBits = 14 + hdr;
  std::vector<uint8_t> buf;
  buf.reserve(offBits + pixelBytes);
  Sink w(&buf);
  w.U8('B');
  w.U8('M');
  w.U32(static_cast<uint32_t>(offBits + pixelBytes));
  w.U32(0);
  w.U32(offBits);
  w.U32(hdr);
  w.U32(src.width);
  w.U32(src.height);  // bottom-up
  w.U16(1);
  w.U16(bpp);
  w.U32(alpha ? kBiBitfields : kBiRgb);
  w.U32(static_cast<uint32_t>(pixelBytes));
  w.U32(2835);
  w.U32(2835);
  w.U32(0);
  w.U32(0);
  if (alpha) {
    w.U32(0x00FF0000);
    w.U32(0x0000FF00);
    w.U32(0x000000FF);
    // The masks follow in the order red, green, blue, alpha, the order in which ParseBmp reads
    // them back.
    w.U32(0xFF000000);
    w.U32(0x73524742);  // 'sRGB'
    // These 48 bytes complete the declared header size: 40 + 16 of masks + 4 + 48 = 108.
    w.Zeros(36 + 12);   // end points and gamma
  }
  // The decrement inside the test lets the unsigned counter reach row 0 and stop; a plain y >= 0
  // would hold forever.
  for (uint32_t y = src.height; y-- > 0;) {
    const uint32_t* row = argb.data() + static_cast<size_t>(y) * src.width;
    for (uint32_t x = 0; x < src.width; ++x) {
      const uint32_t c = row[x];
      w.U8(c);
      w.U8(c >> 8);
      w.U8(c >> 16);
      if (alpha) w.U8(c >> 24);
    }
    // Fills the row up to the stride. Three pixels at 24 bits take 9 bytes of a 12-byte row, so 3
    // zeros follow; at 32 bits there is nothing to add.
    w.Zeros(stride - src.width * (bpp / 8));
  }
  *out = std::move(buf);
  return true;
}

bool WriteTga(const Surface& src, std::vector<uint8_t>* out) {
  std::vector<uint32_t> argb;
  // The header has 16-bit fields for width and height, so larger sides cannot be expressed.
  if (!ToArgb(src, &argb) || src.width > 65535 || src.height > 65535) return false;
  FormatInfo fi;
  DescribeFormat(src.format, &fi);
  const bool alpha = fi.hasAlpha;
  std::vector<uint8_t> buf;
  buf.reserve(18 + argb.size() * (alpha ? 4 : 3));
  Sink w(&buf);
  w.U8(0);   // id length
  w.U8(0);   // no colour map
  w.U8(2);   // true colour, uncompressed
  w.Zeros(5);
  w.U16(0);
  w.U16(0);
  w.U16(src.width);
  w.U16(src.height);
  w.U8(alpha ? 32 : 24);
  // The 8 declares eight alpha bits beside the row order. With the top row first, the pixels can
  // be written in the order ToArgb gives them, without padding between rows.
  w.U8(alpha ? (0x20 | 8) : 0x20);  // top row first
  for (const uint32_t c : argb) {
    w.U8(c);
    w.U8(c >> 8);
    w.U8(c >> 16);
    if (alpha) w.U8(c >> 24);
  }
  *out = std::move(buf);
  return true;
}

}  // namespace qv::img
