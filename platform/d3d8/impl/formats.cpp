/*
 * Describes each supported pixel format by a small record, and the size, pitch, decode and encode
 * code here works from that record. Decoding goes through 8-bit BGRA: block formats are unpacked
 * 4x4 pixels at a time, other formats pixel by pixel, with direct paths for the two 32-bit colour
 * layouts. Encoding runs the other way for uncompressed colour formats only. The rest turns
 * flexible vertex format bits into byte offsets and a stride, and primitive counts into vertex
 * counts. The functions keep no state between calls; callers supply every buffer and its pitch.
 */
#include "d3d8/impl/formats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv::d3d {

// The values are positional and must follow the field order of FormatInfo: bytes per pixel, block
// bytes, alpha, depth, stencil, known. A format not listed gets zero sizes and known = false, so
// sizes computed from it come out as 0.
FormatInfo GetFormatInfo(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return {4, 0, true, false, false, true};
    case D3DFMT_X8R8G8B8: return {4, 0, false, false, false, true};
    case D3DFMT_R8G8B8: return {3, 0, false, false, false, true};
    case D3DFMT_R5G6B5: return {2, 0, false, false, false, true};
    case D3DFMT_X1R5G5B5: return {2, 0, false, false, false, true};
    case D3DFMT_A1R5G5B5: return {2, 0, true, false, false, true};
    case D3DFMT_A4R4G4B4: return {2, 0, true, false, false, true};
    case D3DFMT_X4R4G4B4: return {2, 0, false, false, false, true};
    case D3DFMT_A8R3G3B2: return {2, 0, true, false, false, true};
    case D3DFMT_R3G3B2: return {1, 0, false, false, false, true};
    case D3DFMT_A8: return {1, 0, true, false, false, true};
    case D3DFMT_L8: return {1, 0, false, false, false, true};
    case D3DFMT_A8L8: return {2, 0, true, false, false, true};
    // DXT1 counts as having alpha because its three-colour blocks can hold transparent pixels.
    case D3DFMT_DXT1: return {0, 8, true, false, false, true};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return {0, 16, true, false, false, true};
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return {2, 0, false, true, false, true};
    case D3DFMT_D15S1: return {2, 0, false, true, true, true};
    case D3DFMT_D24X8: return {4, 0, false, true, false, true};
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4: return {4, 0, false, true, true, true};
    case D3DFMT_D32: return {4, 0, false, true, false, true};
    default: return {0, 0, false, false, false, false};
  }
}

// Tests `known` as well, since an unlisted format also reports depth = false. Compressed formats
// count as colour.
bool IsColorFormat(D3DFORMAT f) {
  FormatInfo i = GetFormatInfo(f);
  return i.known && !i.depth;
}
bool IsDepthFormat(D3DFORMAT f) { return GetFormatInfo(f).depth; }
bool IsCompressed(D3DFORMAT f) { return GetFormatInfo(f).blockBytes != 0; }

// Pixel rows round up to a multiple of 4 bytes: 5 pixels of R8G8B8 take 15 bytes, giving a pitch
// of 16. Block rows round up to whole blocks: 5 pixels of DXT1 take 2 blocks, also 16 bytes. A
// zero width still counts as one block for DXT but gives 0 for pixel formats.
UINT RowPitch(D3DFORMAT format, UINT width) {
  FormatInfo i = GetFormatInfo(format);
  if (i.blockBytes) return std::max(1u, (width + 3) / 4) * i.blockBytes;
  return (width * i.bytesPerPixel + 3) & ~3u;
}

UINT RowCount(D3DFORMAT format, UINT height) {
  if (IsCompressed(format)) return std::max(1u, (height + 3) / 4);
  return height;
}

size_t SurfaceBytes(D3DFORMAT format, UINT width, UINT height) {
  // Widened before multiplying, so the product is not computed in 32 bits where size_t is wider.
  return size_t(RowPitch(format, width)) * RowCount(format, height);
}

namespace {

// Widens a value of `bits` bits to 0..255 by repeating its bits, so that zero stays 0 and the
// largest value becomes exactly 255. For 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 =
// 132. `v` must already be masked to its width.
inline BYTE Expand(UINT v, UINT bits) {
  switch (bits) {
    case 1: return v ? 255 : 0;
    case 2: return BYTE(v * 85);
    case 3: return BYTE((v << 5) | (v << 2) | (v >> 1));
    case 4: return BYTE(v * 17);
    case 5: return BYTE((v << 3) | (v >> 2));
    case 6: return BYTE((v << 2) | (v >> 4));
    default: return BYTE(v);
  }
}

// Scales 0..255 to the nearest value of `bits` bits; the 127 does the rounding. For 5 bits, 128
// gives (128 * 31 + 127) / 255 = 16. Expand turns that into 132, which reduces to 16 again.
inline UINT Reduce(BYTE v, UINT bits) { return (UINT(v) * ((1u << bits) - 1) + 127) / 255; }

void Rgb565(WORD c, BYTE out[4]) {
  out[0] = Expand(c & 31, 5);
  out[1] = Expand((c >> 5) & 63, 6);
  out[2] = Expand(c >> 11, 5);
  out[3] = 255;
}

// Decodes one DXT colour block into 16 BGRA pixels.
void DecodeColorBlock(const BYTE* b, BYTE out[16][4], bool dxt1) {
  WORD c0 = WORD(b[0] | (b[1] << 8)), c1 = WORD(b[2] | (b[3] << 8));
  BYTE pal[4][4];
  Rgb565(c0, pal[0]);
  Rgb565(c1, pal[1]);
  // The order of the two stored colours selects the mode in DXT1: c0 > c1 means two blended
  // colours, otherwise one midpoint and transparent black. The other DXT formats carry alpha
  // separately and use the four-colour mode whatever the order.
  if (c0 > c1 || !dxt1) {
    for (int k = 0; k < 3; ++k) {
      // Blends at one third and two thirds, rounded: end values 255 and 0 give 170 and 85.
      pal[2][k] = BYTE((2 * pal[0][k] + pal[1][k] + 1) / 3);
      pal[3][k] = BYTE((pal[0][k] + 2 * pal[1][k] + 1) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) pal[2][k] = BYTE((pal[0][k] + pal[1][k]) / 2);
    pal[2][3] = 255;
    pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;
  }
  // Two bits per pixel pick the palette entry, pixel 0 in the lowest bits, running left to right
  // and then down.
  DWORD bits = DWORD(b[4]) | (DWORD(b[5]) << 8) | (DWORD(b[6]) << 16) | (DWORD(b[7]) << 24);
  for (int i = 0; i < 16; ++i) memcpy(out[i], pal[(bits >> (2 * i)) & 3], 4);
}

// DXT2 to DXT5 blocks hold 8 bytes of alpha followed by 8 bytes of colour. Colour is decoded first
// because DecodeColorBlock also writes an alpha of 255, which the alpha step then replaces.
void DecodeBlock(D3DFORMAT format, const BYTE* b, BYTE out[16][4]) {
  if (format == D3DFMT_DXT1) {
    DecodeColorBlock(b, out, true);
    return;
  }
  DecodeColorBlock(b + 8, out, false);
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    for (int i = 0; i < 16; ++i) {
      // Two pixels share a byte, the even one in the low nibble: pixel 5 is the high nibble of
      // b[2].
      BYTE nib = (b[i / 2] >> ((i & 1) * 4)) & 15;
      out[i][3] = Expand(nib, 4);
    }
  } else {
    BYTE a[8];
    a[0] = b[0];
    a[1] = b[1];
    // As with colour, the order of the end values selects the mode: a[0] > a[1] gives six blends
    // between them, otherwise four blends plus fixed 0 and 255. With 255 and 0, the first blend is
    // (6 * 255 + 3) / 7 = 219.
    if (a[0] > a[1]) {
      for (int k = 1; k < 7; ++k) a[k + 1] = BYTE(((7 - k) * a[0] + k * a[1] + 3) / 7);
    } else {
      for (int k = 1; k < 5; ++k) a[k + 1] = BYTE(((5 - k) * a[0] + k * a[1] + 2) / 5);
      a[6] = 0;
      a[7] = 255;
    }
    // Sixteen 3-bit indices fill the 48 bits after the two end values, so they need a 64-bit
    // integer.
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= uint64_t(b[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i) out[i][3] = a[(bits >> (3 * i)) & 7];
  }
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT4) {  // premultiplied: undo for sampling
    for (int i = 0; i < 16; ++i) {
      BYTE al = out[i][3];
      // Colour 64 at alpha 128 becomes 64 * 255 / 128 = 127. The clamp covers colours larger than
      // their alpha, and zero alpha gives black instead of a division by zero.
      for (int k = 0; k < 3; ++k) out[i][k] = al ? BYTE(std::min(255, out[i][k] * 255 / al)) : 0;
    }
  }
}

// Reads one little-endian pixel at `p` and writes B, G, R, A to `o`. Formats without a case, depth
// formats among them, come out as opaque black.
void DecodePixel(D3DFORMAT f, const BYTE* p, BYTE* o) {
  switch (f) {
    case D3DFMT_A8R8G8B8: memcpy(o, p, 4); break;
    case D3DFMT_X8R8G8B8: o[0] = p[0]; o[1] = p[1]; o[2] = p[2]; o[3] = 255; break;
    case D3DFMT_R8G8B8: o[0] = p[0]; o[1] = p[1]; o[2] = p[2]; o[3] = 255; break;
    case D3DFMT_R5G6B5: Rgb565(WORD(p[0] | (p[1] << 8)), o); break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      WORD c = WORD(p[0] | (p[1] << 8));
      o[0] = Expand(c & 31, 5);
      o[1] = Expand((c >> 5) & 31, 5);
      o[2] = Expand((c >> 10) & 31, 5);
      o[3] = f == D3DFMT_A1R5G5B5 ? Expand(c >> 15, 1) : 255;
      break;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
      WORD c = WORD(p[0] | (p[1] << 8));
      o[0] = Expand(c & 15, 4);
      o[1] = Expand((c >> 4) & 15, 4);
      o[2] = Expand((c >> 8) & 15, 4);
      o[3] = f == D3DFMT_A4R4G4B4 ? Expand(c >> 12, 4) : 255;
      break;
    }
    case D3DFMT_A8R3G3B2:
    case D3DFMT_R3G3B2: {
      BYTE c = p[0];
      o[0] = Expand(c & 3, 2);
      o[1] = Expand((c >> 2) & 7, 3);
      o[2] = Expand(c >> 5, 3);
      o[3] = f == D3DFMT_A8R3G3B2 ? p[1] : 255;
      break;
    }
    case D3DFMT_A8: o[0] = o[1] = o[2] = 0; o[3] = p[0]; break;
    case D3DFMT_L8: o[0] = o[1] = o[2] = p[0]; o[3] = 255; break;
    case D3DFMT_A8L8: o[0] = o[1] = o[2] = p[0]; o[3] = p[1]; break;
    default: o[0] = o[1] = o[2] = 0; o[3] = 255; break;
  }
}

// The inverse of DecodePixel; returns the number of bytes written, or 0 with `o` untouched for a
// format it cannot encode.
UINT EncodeBgra(D3DFORMAT f, const BYTE* i, BYTE* o) {
  switch (f) {
    case D3DFMT_A8R8G8B8: memcpy(o, i, 4); return 4;
    case D3DFMT_X8R8G8B8: o[0] = i[0]; o[1] = i[1]; o[2] = i[2]; o[3] = 255; return 4;
    case D3DFMT_R8G8B8: o[0] = i[0]; o[1] = i[1]; o[2] = i[2]; return 3;
    case D3DFMT_R5G6B5: {
      WORD c = WORD(Reduce(i[0], 5) | (Reduce(i[1], 6) << 5) | (Reduce(i[2], 5) << 11));
      o[0] = BYTE(c); o[1] = BYTE(c >> 8);
      return 2;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      // One bit of alpha is set from 128 upwards. The unused bit of X1R5G5B5 is written as 1, as
      // X4R4G4B4 gets 15 below.
      UINT a = f == D3DFMT_A1R5G5B5 ? (i[3] >= 128) : 1;
      WORD c = WORD(Reduce(i[0], 5) | (Reduce(i[1], 5) << 5) | (Reduce(i[2], 5) << 10) | (a << 15));
      o[0] = BYTE(c); o[1] = BYTE(c >> 8);
      return 2;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
      UINT a = f == D3DFMT_A4R4G4B4 ? Reduce(i[3], 4) : 15;
      WORD c = WORD(Reduce(i[0], 4) | (Reduce(i[1], 4) << 4) | (Reduce(i[2], 4) << 8) | (a << 12));
      o[0] = BYTE(c); o[1] = BYTE(c >> 8);
      return 2;
    }
    case D3DFMT_R3G3B2:
      o[0] = BYTE(Reduce(i[0], 2) | (Reduce(i[1], 3) << 2) | (Reduce(i[2], 3) << 5));
      return 1;
    case D3DFMT_A8R3G3B2:
      o[0] = BYTE(Reduce(i[0], 2) | (Reduce(i[1], 3) << 2) | (Reduce(i[2], 3) << 5));
      o[1] = i[3];
      return 2;
    case D3DFMT_A8: o[0] = i[3]; return 1;
    // The blue, green and red weights add up to 256, so white stays 255 after the shift: (255 *
    // 256 + 128) >> 8.
    case D3DFMT_L8: o[0] = BYTE((i[0] * 29 + i[1] * 150 + i[2] * 77 + 128) >> 8); return 1;
    case D3DFMT_A8L8:
      o[0] = BYTE((i[0] * 29 + i[1] * 150 + i[2] * 77 + 128) >> 8);
      o[1] = i[3];
      return 2;
    default: return 0;
  }
}

}  // namespace

// For compressed formats `pitch` is the distance between rows of blocks, not of pixels. `dst` must
// hold width * height * 4 bytes.
void DecodeToBgra(D3DFORMAT format, const BYTE* src, UINT pitch, UINT width, UINT height, BYTE* dst) {
  if (IsCompressed(format)) {
    FormatInfo info = GetFormatInfo(format);
    BYTE block[16][4];
    for (UINT by = 0; by < (height + 3) / 4; ++by) {
      for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
        DecodeBlock(format, src + by * pitch + bx * info.blockBytes, block);
        for (UINT y = 0; y < 4; ++y) {
          for (UINT x = 0; x < 4; ++x) {
            UINT px = bx * 4 + x, py = by * 4 + y;
            // Blocks at the right and bottom edges may reach past the image: a 5x5 surface has 2x2
            // blocks, and only their pixels inside it are copied.
            if (px < width && py < height) memcpy(dst + (size_t(py) * width + px) * 4, block[y * 4 + x], 4);
          }
        }
      }
    }
    return;
  }
  UINT bpp = GetFormatInfo(format).bytesPerPixel;
  for (UINT y = 0; y < height; ++y) {
    const BYTE* row = src + size_t(y) * pitch;
    BYTE* out = dst + size_t(y) * width * 4;
    if (format == D3DFMT_A8R8G8B8) {
      memcpy(out, row, size_t(width) * 4);
      continue;
    }
    if (format == D3DFMT_X8R8G8B8) {
      for (UINT x = 0; x < width; ++x) {
        uint32_t v;
        memcpy(&v, row + size_t(x) * 4, 4);
        v |= 0xFF000000u;  // little-endian BGRA: the top byte is alpha
        memcpy(out + size_t(x) * 4, &v, 4);
      }
      continue;
    }
    for (UINT x = 0; x < width; ++x) DecodePixel(format, row + x * bpp, out + x * 4);
  }
}

// `pitch` belongs to `dst`, while the source rows are packed. Compressed and unknown formats leave
// `dst` untouched, because EncodeBgra writes nothing for them.
void EncodeFromBgra(D3DFORMAT format, const BYTE* src, UINT width, UINT height, BYTE* dst, UINT pitch) {
  UINT bpp = GetFormatInfo(format).bytesPerPixel;
  for (UINT y = 0; y < height; ++y) {
    const BYTE* in = src + size_t(y) * width * 4;
    BYTE* row = dst + size_t(y) * pitch;
    if (format == D3DFMT_A8R8G8B8) {
      // Encoding in place is allowed here, but memcpy must not be given overlapping ranges, so an
      // identical row is skipped.
      if (row != in) memcpy(row, in, size_t(width) * 4);
      continue;
    }
    if (format == D3DFMT_X8R8G8B8) {  // the colour as it is, the unused byte 255 (`row` may be `in`)
      for (UINT x = 0; x < width; ++x) {
        uint32_t px;
        memcpy(&px, in + size_t(x) * 4, 4);
        px |= 0xFF000000u;
        memcpy(row + size_t(x) * 4, &px, 4);
      }
      continue;
    }
    for (UINT x = 0; x < width; ++x) EncodeBgra(format, in + x * 4, row + x * bpp);
  }
}

UINT EncodePixel(D3DFORMAT format, D3DCOLOR color, BYTE out[4]) {
  // D3DCOLOR has alpha in its top byte and blue in its lowest: 0x80FF4000 becomes 00, 40, FF, 80.
  BYTE bgra[4] = {BYTE(color), BYTE(color >> 8), BYTE(color >> 16), BYTE(color >> 24)};
  return EncodeBgra(format, bgra, out);
}

// Adds up offsets in the fixed order in which vertex components are stored, so the steps below
// must not be reordered. XYZRHW with diffuse and one two-float texture set puts diffuse at 16 and
// the texture at 20, with a stride of 28.
FvfLayout GetFvfLayout(DWORD fvf) {
  FvfLayout l;
  UINT off = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: off = 12; break;
    case D3DFVF_XYZRHW: off = 16; l.rhw = true; break;
    default: {
      // The position codes go up in steps of 2, so XYZB3 gives n = 3 and an offset of 12 + 12 = 24
      // for what follows.
      UINT n = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1;  // XYZB1..XYZB5
      l.blendWeights = n;
      l.lastBetaUbyte4 = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
      off = 12 + 4 * n;
      break;
    }
  }
  if (fvf & D3DFVF_NORMAL) { l.normal = int(off); off += 12; }
  if (fvf & D3DFVF_PSIZE) { l.psize = int(off); off += 4; }
  if (fvf & D3DFVF_DIFFUSE) { l.diffuse = int(off); off += 4; }
  if (fvf & D3DFVF_SPECULAR) { l.specular = int(off); off += 4; }
  l.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // Returning here protects the 8-entry arrays and leaves valid false and stride 0.
  if (l.texCount > 8) return l;
  for (UINT i = 0; i < l.texCount; ++i) {
    // Each set has a two-bit size code, starting at bit 16. Code 0 means two floats and code 3
    // means one, hence the table's order.
    static const UINT kSizes[4] = {2, 3, 4, 1};
    l.texSize[i] = kSizes[(fvf >> (16 + 2 * i)) & 3];
    l.tex[i] = int(off);
    off += 4 * l.texSize[i];
  }
  l.stride = off;
  l.valid = (fvf & D3DFVF_POSITION_MASK) != 0;
  return l;
}

UINT FvfStride(DWORD fvf) { return GetFvfLayout(fvf).stride; }

// Strips and fans share vertices: 2 triangles need 4 vertices as a strip but 6 as a list. Zero
// primitives must give 0, not the 1 or 2 extra vertices.
UINT VertexCountFor(D3DPRIMITIVETYPE type, UINT n) {
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    case D3DPT_LINESTRIP: return n ? n + 1 : 0;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n ? n + 2 : 0;
    default: return 0;
  }
}

const char* FormatName(D3DFORMAT f) {
  switch (f) {
// Builds the case label and its string from one token, so the two cannot differ. The list also
// names formats that GetFormatInfo does not know, such as P8.
#define N(x) \
  case D3DFMT_##x: return "D3DFMT_" #x;
    N(UNKNOWN) N(R8G8B8) N(A8R8G8B8) N(X8R8G8B8) N(R5G6B5) N(X1R5G5B5) N(A1R5G5B5) N(A4R4G4B4) N(R3G3B2)
    N(A8) N(A8R3G3B2) N(X4R4G4B4) N(A2B10G10R10) N(G16R16) N(A8P8) N(P8) N(L8) N(A8L8) N(A4L4) N(V8U8)
    N(L6V5U5) N(X8L8V8U8) N(Q8W8V8U8) N(V16U16) N(W11V11U10) N(A2W10V10U10) N(UYVY) N(YUY2) N(DXT1)
    N(DXT2) N(DXT3) N(DXT4) N(DXT5) N(D16_LOCKABLE) N(D32) N(D15S1) N(D24S8) N(D16) N(D24X8) N(D24X4S4)
    N(VERTEXDATA) N(INDEX16) N(INDEX32)
#undef N
    default: return "D3DFMT_UNKNOWN";
  }
}

}  // namespace qv::d3d
