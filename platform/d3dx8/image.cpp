// Pixel formats, conversion to and from 32-bit ARGB, and the DXT block codec.
#include "d3dx8/image.h"

#include <algorithm>
#include <cstring>

namespace qv::img {

namespace {

// Nothing is masked here, so each channel must already lie in 0..255; a larger value would spill
// into the channel above it.
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t A(uint32_t c) { return c >> 24; }
inline uint32_t R(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t G(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t B(uint32_t c) { return c & 0xFF; }

// n-bit channel value to 8 bits (bit replication) and back (rounded).
inline uint32_t Expand(uint32_t v, int bits) {
  // The value must already be masked to its width. Repeating the top bits in the low ones maps 0
  // to 0 and the largest value to 255: for 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 =
  // 132. A plain shift would stop at 248 and darken white.
  switch (bits) {
    case 1: return v ? 255 : 0;
    case 2: return v * 85;
    case 3: return (v << 5) | (v << 2) | (v >> 1);
    case 4: return v * 17;
    case 5: return (v << 3) | (v >> 2);
    case 6: return (v << 2) | (v >> 4);
    default: return v;
  }
}
inline uint32_t Reduce(uint32_t v, int bits) {
  const uint32_t max = (1u << bits) - 1;
  // Adding 127, about half the divisor, rounds to the nearest step instead of down. With 5 bits,
  // 132 gives (132 * 31 + 127) / 255 = 16, the value Expand turns into 132.
  return (v * max + 127) / 255;
}

// Words are put together byte by byte, so the result depends neither on the alignment of p nor on
// the byte order of the host.
inline uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void Wr16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t Rd32(const uint8_t* p) {
  // The bytes are widened to unsigned before shifting; as a plain int, a top byte of 128 or more
  // would be shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Wr32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t Luminance(uint32_t c) {
  // The weights add up to 256, so a grey pixel keeps its exact value: (g * 256 + 128) >> 8 is g.
  // L8 and A8L8 pixels therefore survive a trip through ARGB unchanged.
  return (R(c) * 77 + G(c) * 150 + B(c) * 29 + 128) >> 8;
}

uint32_t From565(uint32_t v) {
  return Argb(255, Expand((v >> 11) & 31, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5));
}
uint32_t To565(uint32_t c) { return (Reduce(R(c), 5) << 11) | (Reduce(G(c), 6) << 5) | Reduce(B(c), 5); }

}  // namespace

// Works as the gate for the rest of the code: a format rejected here gets a row pitch of 0 and
// cannot be allocated. For an accepted format exactly one of bitsPerPixel and blockBytes is
// non-zero, and callers pick the pixel or the block path by testing blockBytes. A null info just
// asks whether the format is known, and *info is untouched on failure.
bool DescribeFormat(uint32_t format, FormatInfo* info) {
  FormatInfo f;
  switch (format) {
    case kFmtR8G8B8: f.bitsPerPixel = 24; break;
    case kFmtA8R8G8B8: f.bitsPerPixel = 32; f.hasAlpha = true; break;
    case kFmtX8R8G8B8: f.bitsPerPixel = 32; break;
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtX4R4G4B4: f.bitsPerPixel = 16; break;
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
    case kFmtA8R3G3B2:
    case kFmtA8L8: f.bitsPerPixel = 16; f.hasAlpha = true; break;
    case kFmtR3G3B2:
    case kFmtL8: f.bitsPerPixel = 8; break;
    case kFmtA8:
    case kFmtA4L4: f.bitsPerPixel = 8; f.hasAlpha = true; break;
    // DXT1 counts as having alpha because its three-colour blocks hold a transparent entry, even
    // though it stores no alpha values.
    case kFmtDXT1: f.blockBytes = 8; f.hasAlpha = true; break;
    case kFmtDXT2:
    case kFmtDXT3:
    case kFmtDXT4:
    case kFmtDXT5: f.blockBytes = 16; f.hasAlpha = true; break;
    default: return false;
  }
  if (info) *info = f;
  return true;
}

bool IsCompressed(uint32_t format) {
  FormatInfo f;
  return DescribeFormat(format, &f) && f.blockBytes != 0;
}

uint32_t RowPitch(uint32_t format, uint32_t width) {
  FormatInfo f;
  if (!DescribeFormat(format, &f) || width == 0 || width > kMaxSide) return 0;
  // A partly covered block is still stored whole: a DXT1 row 5 pixels wide takes (5 + 3) / 4 = 2
  // blocks, 16 bytes.
  if (f.blockBytes) return ((width + 3) / 4) * f.blockBytes;
  return width * (f.bitsPerPixel / 8);
}

uint32_t RowCount(uint32_t format, uint32_t height) {
  // An unknown format falls into the uncompressed case and returns height; SurfaceBytes still
  // yields 0 for it, because RowPitch does.
  return IsCompressed(format) ? (height + 3) / 4 : height;
}

uint64_t SurfaceBytes(uint32_t format, uint32_t width, uint32_t height) {
  if (height == 0 || height > kMaxSide) return 0;
  return static_cast<uint64_t>(RowPitch(format, width)) * RowCount(format, height);
}

uint32_t FullMipCount(uint32_t width, uint32_t height) {
  uint32_t n = 1;
  // The longer side decides, since the shorter one stays at 1 once it gets there: 256 x 64 gives 9
  // levels (256, 128, ... 2, 1).
  uint32_t s = std::max(width, height);
  while (s > 1) {
    s >>= 1;
    ++n;
  }
  return n;
}

bool Surface::Allocate(uint32_t fmt, uint32_t w, uint32_t h) {
  // Every check comes before the first member is written, so a failed call leaves the surface as
  // it was.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
  // Two sides within kMaxSide can still make too many pixels: 8192 x 8192 is exactly kMaxPixels
  // and passes, 16384 x 8192 fails. The product is taken in 64 bits before comparing.
  if (static_cast<uint64_t>(w) * h > kMaxPixels) return false;
  const uint64_t bytesNeeded = SurfaceBytes(fmt, w, h);
  if (bytesNeeded == 0) return false;
  format = fmt;
  width = w;
  height = h;
  pitch = RowPitch(fmt, w);
  bytes.assign(bytesNeeded, 0);
  return true;
}

// Channels the format lacks are filled in: alpha becomes 255, and A8 gets black as its colour.
// Block formats have no single pixel to read and fall to the default, 0. The caller must supply as
// many bytes at p as one pixel takes.
uint32_t PixelToArgb(uint32_t format, const uint8_t* p) {
  switch (format) {
    case kFmtR8G8B8: return Argb(255, p[2], p[1], p[0]);
    case kFmtA8R8G8B8: return Rd32(p);
    case kFmtX8R8G8B8: return Rd32(p) | 0xFF000000u;
    case kFmtR5G6B5: return From565(Rd16(p));
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5: {
      const uint32_t v = Rd16(p);
      const uint32_t a = format == kFmtA1R5G5B5 ? Expand(v >> 15, 1) : 255;
      return Argb(a, Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
    }
    case kFmtA4R4G4B4:
    case kFmtX4R4G4B4: {
      const uint32_t v = Rd16(p);
      const uint32_t a = format == kFmtA4R4G4B4 ? Expand(v >> 12, 4) : 255;
      return Argb(a, Expand((v >> 8) & 15, 4), Expand((v >> 4) & 15, 4), Expand(v & 15, 4));
    }
    case kFmtR3G3B2:
    case kFmtA8R3G3B2: {
      // R3G3B2 must read one byte only, as the last pixel of a surface has nothing after it. In
      // A8R3G3B2 the colour is the low byte, so the same shifts serve both formats.
      const uint32_t v = format == kFmtR3G3B2 ? p[0] : Rd16(p);
      const uint32_t a = format == kFmtA8R3G3B2 ? (v >> 8) : 255;
      return Argb(a, Expand((v >> 5) & 7, 3), Expand((v >> 2) & 7, 3), Expand(v & 3, 2));
    }
    case kFmtA8: return Argb(p[0], 0, 0, 0);
    case kFmtL8: return Argb(255, p[0], p[0], p[0]);
    case kFmtA8L8: return Argb(p[1], p[0], p[0], p[0]);
    case kFmtA4L4: {
      const uint32_t l = Expand(p[0] & 15, 4);
      return Argb(Expand(p[0] >> 4, 4), l, l, l);
    }
    default: return 0;
  }
}

void ArgbToPixel(uint32_t format, uint32_t c, uint8_t* p) {
  switch (format) {
    case kFmtR8G8B8:
      p[0] = static_cast<uint8_t>(B(c));
      p[1] = static_cast<uint8_t>(G(c));
      p[2] = static_cast<uint8_t>(R(c));
      break;
    case kFmtA8R8G8B8: Wr32(p, c); break;
    // The unused byte is written as 255, so the pixel is also opaque when its bytes are read as
    // A8R8G8B8.
    case kFmtX8R8G8B8: Wr32(p, c | 0xFF000000u); break;
    case kFmtR5G6B5: Wr16(p, To565(c)); break;
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5: {
      uint32_t v = (Reduce(R(c), 5) << 10) | (Reduce(G(c), 5) << 5) | Reduce(B(c), 5);
      // One bit of alpha is a threshold: 127 becomes transparent, 128 opaque. The X format sets
      // the bit whatever the alpha.
      if (format == kFmtX1R5G5B5 || A(c) >= 128) v |= 0x8000;
      Wr16(p, v);
      break;
    }
    case kFmtA4R4G4B4:
    case kFmtX4R4G4B4: {
      const uint32_t a = format == kFmtA4R4G4B4 ? Reduce(A(c), 4) : 15;
      Wr16(p, (a << 12) | (Reduce(R(c), 4) << 8) | (Reduce(G(c), 4) << 4) | Reduce(B(c), 4));
      break;
    }
    case kFmtR3G3B2:
    case kFmtA8R3G3B2: {
      const uint32_t v = (Reduce(R(c), 3) << 5) | (Reduce(G(c), 3) << 2) | Reduce(B(c), 2);
      if (format == kFmtR3G3B2) {
        p[0] = static_cast<uint8_t>(v);
      } else {
        Wr16(p, v | (A(c) << 8));
      }
      break;
    }
    case kFmtA8: p[0] = static_cast<uint8_t>(A(c)); break;
    // Colour is lost here: red, green and blue collapse into one weighted brightness, and
    // PixelToArgb gives back grey.
    case kFmtL8: p[0] = static_cast<uint8_t>(Luminance(c)); break;
    case kFmtA8L8:
      p[0] = static_cast<uint8_t>(Luminance(c));
      p[1] = static_cast<uint8_t>(A(c));
      break;
    case kFmtA4L4: p[0] = static_cast<uint8_t>((Reduce(A(c), 4) << 4) | Reduce(Luminance(c), 4)); break;
    default: break;
  }
}

// ---- DXT ----

namespace {

void DecodeColorBlock(const uint8_t* b, bool allowThreeColour, uint32_t out[16]) {
  const uint32_t c0 = Rd16(b);
  const uint32_t c1 = Rd16(b + 2);
  const uint32_t p0 = From565(c0);
  const uint32_t p1 = From565(c1);
  uint32_t pal[4];
  pal[0] = p0;
  pal[1] = p1;
  // The order of the two stored 565 words is itself the mode switch, so they are compared raw,
  // before expansion. Red 0xF800 before blue 0x001F gives four colours, entry 2 being (170, 0,
  // 85). Swapped in a DXT1 block, they give three colours, entry 2 being (127, 0, 127), and entry
  // 3 is transparent. DXT2 to DXT5 pass false and use four colours in either order.
  if (c0 > c1 || !allowThreeColour) {
    pal[2] = Argb(255, (2 * R(p0) + R(p1) + 1) / 3, (2 * G(p0) + G(p1) + 1) / 3, (2 * B(p0) + B(p1) + 1) / 3);
    pal[3] = Argb(255, (R(p0) + 2 * R(p1) + 1) / 3, (G(p0) + 2 * G(p1) + 1) / 3, (B(p0) + 2 * B(p1) + 1) / 3);
  } else {
    pal[2] = Argb(255, (R(p0) + R(p1)) / 2, (G(p0) + G(p1)) / 2, (B(p0) + B(p1)) / 2);
    pal[3] = 0;  // transparent black
  }
  const uint32_t idx = Rd32(b + 4);
  // Each texel has two bits, with texel 0 in the lowest pair and the rest following row by row.
  for (int i = 0; i < 16; ++i) out[i] = pal[(idx >> (2 * i)) & 3];
}

void AlphaPalette(uint32_t a0, uint32_t a1, uint32_t pal[8]) {
  pal[0] = a0;
  pal[1] = a1;
  // Here too the order of the endpoints selects the mode. With a0 > a1 six values lie between
  // them: 255 and 0 give 219 for entry 2 and 36 for entry 7. Otherwise only four are interpolated,
  // and entries 6 and 7 are fixed at 0 and 255.
  if (a0 > a1) {
    for (int i = 1; i <= 6; ++i) pal[1 + i] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (int i = 1; i <= 4; ++i) pal[1 + i] = ((5 - i) * a0 + i * a1 + 2) / 5;
    pal[6] = 0;
    pal[7] = 255;
  }
}

}  // namespace

void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t out[16]) {
  if (format == kFmtDXT1) {
    DecodeColorBlock(block, true, out);
    return;
  }
  // In the 16-byte formats the alpha half comes first and the colour half starts at byte 8. The
  // colour is decoded first because it writes alpha 255, which the code below then replaces. DXT2
  // is handled as DXT3 and DXT4 as DXT5, with no scaling of colour by alpha.
  DecodeColorBlock(block + 8, false, out);
  if (format == kFmtDXT2 || format == kFmtDXT3) {
    for (int i = 0; i < 16; ++i) {
      // Two texels share a byte, the even one in the low four bits.
      const uint32_t nib = (block[i / 2] >> ((i & 1) * 4)) & 15;
      out[i] = (out[i] & 0x00FFFFFFu) | (Expand(nib, 4) << 24);
    }
  } else {
    uint32_t pal[8];
    AlphaPalette(block[0], block[1], pal);
    // The sixteen 3-bit indices are gathered into one 48-bit number because they cross byte
    // borders: texel 5 uses bits 15 to 17.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | (pal[(bits >> (3 * i)) & 7] << 24);
  }
}

namespace {

uint32_t ColorDistance(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>(R(a)) - static_cast<int>(R(b));
  const int dg = static_cast<int>(G(a)) - static_cast<int>(G(b));
  const int db = static_cast<int>(B(a)) - static_cast<int>(B(b));
  // Alpha takes no part. The largest possible sum, 3 * 255 * 255 = 195075, fits an int easily.
  return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// Endpoints: the two texels farthest apart among the opaque ones (all when none is opaque).
void EncodeColorBlock(const uint32_t in[16], bool dxt1Alpha, uint8_t* out) {
  uint32_t pts[16];
  int n = 0;
  bool transparent = false;
  for (int i = 0; i < 16; ++i) {
    // Texels that will be transparent are kept out of the endpoint search, so their invisible
    // colour cannot pull the palette away from the visible ones.
    if (dxt1Alpha && A(in[i]) < 128) {
      transparent = true;
      continue;
    }
    pts[n++] = in[i];
  }
  // If every texel was skipped, both endpoints stay 0. The equal words then select three-colour
  // mode, and each texel gets index 3.
  uint32_t e0 = 0, e1 = 0;
  if (n > 0) {
    e0 = e1 = pts[0];
    uint32_t best = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const uint32_t d = ColorDistance(pts[i], pts[j]);
        if (d > best) {
          best = d;
          e0 = pts[i];
          e1 = pts[j];
        }
      }
    }
  }
  // Reduction to 565 comes before the ordering, since the decoder compares the reduced words; two
  // different colours may end up as the same word.
  uint32_t c0 = To565(e0);
  uint32_t c1 = To565(e1);
  if (transparent) {
    if (c0 > c1) std::swap(c0, c1);  // three-colour mode: c0 <= c1
  } else if (c0 < c1) {
    std::swap(c0, c1);
  }
  Wr16(out, c0);
  Wr16(out + 2, c1);
  // The decoder writes sixteen texels, so the array needs that size although only the first four
  // are used. Taking the palette from the decoder keeps the index search in step with its rounding
  // and its choice of mode.
  uint32_t pal[16];
  uint8_t tmp[8];
  Wr16(tmp, c0);
  Wr16(tmp + 2, c1);
  // Palette through the decoder: index i at texel i.
  Wr32(tmp + 4, 0xE4E4E4E4u);  // texels 0..3 -> indices 0,1,2,3
  DecodeColorBlock(tmp, dxt1Alpha, pal);
  // In three-colour mode entry 3 is transparent, so an opaque texel may choose among the first
  // three only. This also covers an opaque DXT1 block whose endpoints became equal: without the
  // limit, a black texel could match entry 3 by colour and turn transparent.
  const bool fourColour = c0 > c1 || !dxt1Alpha;
  uint32_t idx = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0;
    if (transparent && A(in[i]) < 128) {
      best = 3;
    } else {
      uint32_t bestD = 0xFFFFFFFFu;
      const uint32_t n = fourColour ? 4 : 3;
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t d = ColorDistance(in[i], pal[k]);
        if (d < bestD) {
          bestD = d;
          best = k;
        }
      }
    }
    idx |= best << (2 * i);
  }
  Wr32(out + 4, idx);
}

}  // namespace

void EncodeDxtBlock(uint32_t format, const uint32_t in[16], uint8_t* block) {
  if (format == kFmtDXT1) {
    EncodeColorBlock(in, true, block);
    return;
  }
  EncodeColorBlock(in, false, block + 8);
  if (format == kFmtDXT2 || format == kFmtDXT3) {
    // The nibbles are merged with OR below, so old contents of the block must be cleared first.
    std::memset(block, 0, 8);
    for (int i = 0; i < 16; ++i) block[i / 2] |= static_cast<uint8_t>(Reduce(A(in[i]), 4) << ((i & 1) * 4));
    return;
  }
  // The starting values are the wrong way round on purpose: the first texel replaces them, leaving
  // the maximum in a0 and the minimum in a1. Whenever they differ a0 > a1 holds, so this encoder
  // uses the eight-value mode and not the one with fixed 0 and 255.
  uint32_t a0 = 0, a1 = 255;
  for (int i = 0; i < 16; ++i) {
    a0 = std::max(a0, A(in[i]));
    a1 = std::min(a1, A(in[i]));
  }
  uint32_t pal[8];
  if (a0 == a1) {
    // Eight-value mode needs a0 > a1; a flat block uses index 0 only.
    block[0] = static_cast<uint8_t>(a0);
    block[1] = static_cast<uint8_t>(a1);
    std::memset(block + 2, 0, 6);
    return;
  }
  AlphaPalette(a0, a1, pal);
  block[0] = static_cast<uint8_t>(a0);
  block[1] = static_cast<uint8_t>(a1);
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0, bestD = 0xFFFFFFFFu;
    for (uint32_t k = 0; k < 8; ++k) {
      // The difference is taken as signed, because a palette value can lie below the texel's
      // alpha; unsigned values would wrap round.
      const int d = static_cast<int>(pal[k]) - static_cast<int>(A(in[i]));
      const uint32_t dd = static_cast<uint32_t>(d * d);
      if (dd < bestD) {
        bestD = dd;
        best = k;
      }
    }
    bits |= static_cast<uint64_t>(best) << (3 * i);
  }
  for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

bool ToArgb(const Surface& src, std::vector<uint32_t>* argb) {
  FormatInfo f;
  if (!DescribeFormat(src.format, &f) || src.width == 0 || src.height == 0) return false;
  const uint64_t need = SurfaceBytes(src.format, src.width, src.height);
  if (need == 0 || src.pitch < RowPitch(src.format, src.width)) return false;
  const uint64_t rows = RowCount(src.format, src.height);
  // The last row needs only its packed length, not a full pitch: 4 rows of 12 bytes at pitch 16
  // need 16 * 3 + 12 = 60 bytes. All checks precede the assign, so *argb is unchanged on failure.
  if (static_cast<uint64_t>(src.pitch) * (rows - 1) + RowPitch(src.format, src.width) > src.bytes.size()) {
    return false;
  }
  argb->assign(static_cast<size_t>(src.width) * src.height, 0);
  uint32_t* out = argb->data();
  if (f.blockBytes) {
    const uint32_t bw = (src.width + 3) / 4;
    for (uint32_t by = 0; by < rows; ++by) {
      for (uint32_t bx = 0; bx < bw; ++bx) {
        uint32_t texels[16];
        DecodeDxtBlock(src.format, src.bytes.data() + by * src.pitch + bx * f.blockBytes, texels);
        for (uint32_t y = 0; y < 4; ++y) {
          const uint32_t py = by * 4 + y;
          // Blocks at the right and bottom edges may reach past the image, and those texels are
          // dropped: at width 6 the second block supplies columns 4 and 5 only.
          if (py >= src.height) break;
          for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t px = bx * 4 + x;
            if (px >= src.width) break;
            out[static_cast<size_t>(py) * src.width + px] = texels[y * 4 + x];
          }
        }
      }
    }
    return true;
  }
  const uint32_t bpp = f.bitsPerPixel / 8;
  for (uint32_t y = 0; y < src.height; ++y) {
    // Rows are stepped by pitch, not by packed width, so any padding at the end of a row is
    // skipped.
    const uint8_t* row = src.bytes.data() + static_cast<size_t>(y) * src.pitch;
    for (uint32_t x = 0; x < src.width; ++x) out[static_cast<size_t>(y) * src.width + x] = PixelToArgb(src.format, row + x * bpp);
  }
  return true;
}

bool FromArgb(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t format, Surface* out) {
  // The result is built in a local surface and moved out at the end, so *out keeps its contents
  // when the format or size is refused.
  Surface s;
  if (!s.Allocate(format, width, height)) return false;
  FormatInfo f;
  // The result can be ignored, as Allocate has already turned down unknown formats.
  DescribeFormat(format, &f);
  if (f.blockBytes) {
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    for (uint32_t by = 0; by < bh; ++by) {
      for (uint32_t bx = 0; bx < bw; ++bx) {
        uint32_t texels[16];
        for (uint32_t y = 0; y < 4; ++y) {
          for (uint32_t x = 0; x < 4; ++x) {
            // Blocks past the edge repeat the last row and column.
            const uint32_t px = std::min(bx * 4 + x, width - 1);
            // Repeating edge texels brings no new colour into the block, so the padding cannot
            // shift the endpoints. At width 5 the second block reads column 4 four times.
            const uint32_t py = std::min(by * 4 + y, height - 1);
            texels[y * 4 + x] = argb[static_cast<size_t>(py) * width + px];
          }
        }
        EncodeDxtBlock(format, texels, s.bytes.data() + by * s.pitch + bx * f.blockBytes);
      }
    }
  } else {
    const uint32_t bpp = f.bitsPerPixel / 8;
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* row = s.bytes.data() + static_cast<size_t>(y) * s.pitch;
      for (uint32_t x = 0; x < width; ++x) ArgbToPixel(format, argb[static_cast<size_t>(y) * width + x], row + x * bpp);
    }
  }
  *out = std::move(s);
  return true;
}

}  // namespace qv::img
