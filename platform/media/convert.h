// Pixel conversions shared by the movie player, the video textures and the AVI capture.
// Formats are named by their Direct3D numbers so a D3DFORMAT can be passed as it is.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv::media {

enum MediaFormat : uint32_t {
  kFmtUnknown = 0,
  kFmtR8G8B8 = 20,
  kFmtA8R8G8B8 = 21,
  kFmtX8R8G8B8 = 22,
  kFmtR5G6B5 = 23,
  kFmtX1R5G5B5 = 24,
  kFmtA1R5G5B5 = 25,
};

// Bytes per pixel of the formats above; 0 for any other.
int FormatBytes(uint32_t format);

// Capture: turns `width` x `height` pixels of a locked back buffer into one 24-bit frame of
// exactly 3 x width bytes per row, blue, green, red, the bottom row of the picture first.
// fullFrame false takes every second pixel of every second row (columns and rows 0, 2, 4 ...).
// Returns false, leaving `out` as it was, for formats without a conversion or a bad size.
// The caller guarantees the source holds the rows and columns read.
bool ConvertCaptureFrame(const uint8_t* src, long pitch, uint32_t format, int width, int height,
                         bool fullFrame, uint8_t* out);

// Size of a 24-bit device-independent bitmap (40-byte header, rows padded to 4 bytes).
constexpr size_t kDibHeaderSize = 40;
inline size_t DibStride(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

// Video textures: copies a 24-bit bottom-up bitmap (header then rows) into a locked texture,
// turned upright: texel (x, y) takes picture row height - 1 - y of the bitmap. Only the region
// both share is written. R8G8B8, A8R8G8B8 / X8R8G8B8 (alpha 0xFF), R5G6B5, A1R5G5B5 / X1R5G5B5
// (alpha bit 0) are converted; false for other formats or a bitmap that does not hold its rows.
bool CopyDibToTexture(const uint8_t* dib, size_t dibSize, uint8_t* bits, long pitch, int texWidth,
                      int texHeight, uint32_t format);

}  // namespace qv::media
