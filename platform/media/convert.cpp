/*
 * Converts pixels in two directions: captured surfaces into tightly packed, bottom-up 24-bit BGR,
 * and 24-bit DIBs into textures of several formats. Both conversions check their arguments before
 * writing, so a false result leaves the output untouched. They share only the format size lookup
 * and the little-endian loaders, and keep no state between calls.
 */
#include "media/convert.h"

#include <algorithm>
#include <cstring>

namespace qv::media {

namespace {

inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// The top byte is widened to unsigned first, since shifting it into the sign bit of an int would
// overflow.
inline int32_t Load32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

// Zero marks an unsupported format, which both converters refuse.
int FormatBytes(uint32_t format) {
  switch (format) {
    case kFmtR8G8B8: return 3;
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8: return 4;
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5: return 2;
    default: return 0;
  }
}

// Width and height are those of the output. Without fullFrame each second pixel of each second row
// is taken, unfiltered, so the source must be about twice as large both ways.
bool ConvertCaptureFrame(const uint8_t* src, long pitch, uint32_t format, int width, int height,
                         bool fullFrame, uint8_t* out) {
  int bpp = FormatBytes(format);
  if (!src || !out || bpp == 0 || width <= 0 || height <= 0) return false;
  const int step = fullFrame ? 1 : 2;
  const size_t outStride = static_cast<size_t>(width) * 3;
  for (int i = 0; i < height; ++i) {
    const uint8_t* row = src + static_cast<long>(i) * step * pitch;
    // Flips the picture: source row 0 lands in the last output row.
    uint8_t* dst = out + static_cast<size_t>(height - 1 - i) * outStride;
    for (int j = 0; j < width; ++j) {
      const uint8_t* p = row + static_cast<size_t>(j) * step * bpp;
      uint8_t* d = dst + static_cast<size_t>(j) * 3;
      if (bpp >= 3) {
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
      } else {
        uint16_t v = Load16(p);
        // Shifting leaves the low bits zero, so full intensity 31 becomes 248, not 255.
        d[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        if (format == kFmtR5G6B5) {
          d[1] = static_cast<uint8_t>(((v >> 5) & 0x3F) << 2);
          d[2] = static_cast<uint8_t>(((v >> 11) & 0x1F) << 3);
        } else {
          d[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
          d[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        }
      }
    }
  }
  return true;
}

bool CopyDibToTexture(const uint8_t* dib, size_t dibSize, uint8_t* bits, long pitch, int texWidth,
                      int texHeight, uint32_t format) {
  int bpp = FormatBytes(format);
  if (!dib || !bits || bpp == 0 || dibSize < kDibHeaderSize) return false;
  int32_t w = Load32(dib + 4);
  int32_t h = Load32(dib + 8);
  uint16_t bitCount = Load16(dib + 14);
  // INT32_MIN is refused because it has no positive counterpart for the negation below.
  if (w <= 0 || h == 0 || h == INT32_MIN || bitCount != 24) return false;
  const bool bottomUp = h > 0;
  const int32_t ah = h > 0 ? h : -h;
  const size_t stride = DibStride(w);
  // Dividing the available bytes avoids the overflow that stride times height could cause.
  if ((dibSize - kDibHeaderSize) / stride < static_cast<size_t>(ah)) return false;
  const uint8_t* pixels = dib + kDibHeaderSize;
  // Copies the overlap from the top left without scaling; texture pixels outside it keep their
  // contents.
  const int cw = std::min<int>(w, texWidth);
  const int ch = std::min<int>(ah, texHeight);
  for (int y = 0; y < ch; ++y) {
    // A positive height means the bottom row is stored first: with height 3, texture row 0 reads
    // stored row 2.
    const uint8_t* s = pixels + (bottomUp ? static_cast<size_t>(ah - 1 - y) : static_cast<size_t>(y)) * stride;
    uint8_t* d = bits + static_cast<long>(y) * pitch;
    for (int x = 0; x < cw; ++x, s += 3) {
      const unsigned b = s[0], g = s[1], r = s[2];
      switch (format) {
        case kFmtR8G8B8:
          d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
          d += 3;
          break;
        case kFmtA8R8G8B8:
        case kFmtX8R8G8B8:
          // The DIB has no alpha, so the pixel is made opaque.
          d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 0xFF;
          d += 4;
          break;
        case kFmtR5G6B5:
          // Scales with truncation: red 255, green 128, blue 0 become 31, 31 and 0, packed as
          // 0xFBE0.
          Store16(d, static_cast<uint16_t>(((r * 31 / 255) << 11) | ((g * 63 / 255) << 5) | (b * 31 / 255)));
          d += 2;
          break;
        default:  // A1R5G5B5, X1R5G5B5: the top bit stays 0
          Store16(d, static_cast<uint16_t>(((r * 31 / 255) << 10) | ((g * 31 / 255) << 5) | (b * 31 / 255)));
          d += 2;
          break;
      }
    }
  }
  return true;
}

}  // namespace qv::media
