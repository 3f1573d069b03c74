// DDS files: uncompressed 8, 16, 24 and 32-bit formats and DXT1 to DXT5, with mip chains and cube
// maps. Surfaces follow the header tightly packed, face by face, each face's levels in order.
#include <algorithm>
#include <cstring>

#include "d3dx8/image.h"
#include "d3dx8/image_internal.h"

namespace qv::img {

using detail::Cursor;
using detail::Err;
using detail::Sink;

namespace {

constexpr uint32_t kMagic = 0x20534444;  // 'DDS '
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8,
                   kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000,
                   kFlagDepth = 0x800000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;
// Exactly one of kPfRgb, kPfLuminance and kPfAlpha names the kind of an uncompressed format;
// kPfAlphaPixels only adds that the alpha mask is valid.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;

// One row of the table below, which serves both directions: FormatFromPixelFormat searches it by
// masks, WriteDds by format. A format added there can be read and written at once.
struct Masks {
  uint32_t format, bits, r, g, b, a, flags;
};
// Bit masks of the uncompressed formats, as the files describe them.
constexpr Masks kMasks[] = {
    {kFmtA8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kPfRgb | kPfAlphaPixels},
    {kFmtX8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0, kPfRgb},
    {kFmtR8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0, kPfRgb},
    {kFmtR5G6B5, 16, 0xF800, 0x07E0, 0x001F, 0, kPfRgb},
    {kFmtA1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, kPfRgb | kPfAlphaPixels},
    {kFmtX1R5G5B5, 16, 0x7C00, 0x03E0, 0x001F, 0, kPfRgb},
    {kFmtA4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPfRgb | kPfAlphaPixels},
    {kFmtX4R4G4B4, 16, 0x0F00, 0x00F0, 0x000F, 0, kPfRgb},
    {kFmtA8R3G3B2, 16, 0xE0, 0x1C, 0x03, 0xFF00, kPfRgb | kPfAlphaPixels},
    {kFmtR3G3B2, 8, 0xE0, 0x1C, 0x03, 0, kPfRgb},
    {kFmtL8, 8, 0xFF, 0, 0, 0, kPfLuminance},
    {kFmtA8L8, 16, 0xFF, 0, 0, 0xFF00, kPfLuminance | kPfAlphaPixels},
    {kFmtA4L4, 8, 0x0F, 0, 0, 0xF0, kPfLuminance | kPfAlphaPixels},
    {kFmtA8, 8, 0, 0, 0, 0xFF, kPfAlpha},
};

uint32_t FormatFromPixelFormat(uint32_t flags, uint32_t fourCC, uint32_t bits, uint32_t r, uint32_t g,
                               uint32_t b, uint32_t a) {
  // A four-character code decides alone; the bit count and masks are then not looked at.
  if (flags & kPfFourCC) {
    switch (fourCC) {
      case kFmtDXT1:
      case kFmtDXT2:
      case kFmtDXT3:
      case kFmtDXT4:
      case kFmtDXT5: return fourCC;
      default:
        // Some writers store the format number itself.
        if (DescribeFormat(fourCC, nullptr) && fourCC != kFmtP8) return fourCC;
        return kFmtUnknown;
    }
  }
  // An alpha mask without an alpha flag is ignored, so a 32-bit file with a stray mask of
  // 0xFF000000 is matched as X8R8G8B8.
  if (!(flags & kPfAlphaPixels) && !(flags & kPfAlpha)) a = 0;
  // Compared for equality below, so a file that sets two kinds at once, or none, matches no entry.
  const uint32_t kind = flags & (kPfRgb | kPfLuminance | kPfAlpha);
  for (const Masks& m : kMasks) {
    const uint32_t mkind = m.flags & (kPfRgb | kPfLuminance | kPfAlpha);
    if (mkind != kind || m.bits != bits) continue;
    if (kind == kPfAlpha) {
      if (m.a == a) return m.format;
      continue;
    }
    // For luminance only the red mask is compared, so files may put anything into the green and
    // blue ones.
    if (m.r == r && (kind == kPfLuminance || (m.g == g && m.b == b)) && m.a == a) return m.format;
  }
  return kFmtUnknown;
}

// What ParseDds passes on: the public description plus the number of faces, 6 for a cube map and 1
// for anything else.
struct DdsHeader {
  Info info;
  uint32_t faces = 1;
};

// Checks the whole header and the size of all surfaces, and sets the two outputs only on success.
// After that ReadDds can copy surface by surface without looking at the file size again.
bool ParseDds(const uint8_t* data, size_t size, DdsHeader* out, size_t* pixelOffset, std::string* error) {
  Cursor c(data, size);
  uint32_t magic;
  if (!c.U32(&magic) || magic != kMagic) return Err(error, "not a DDS file");
  uint32_t hdrSize = 0, flags = 0, height = 0, width = 0, pitch = 0, depth = 0, mipCount = 0;
  // Covers all reads and skips of the header at once: 28 + 44 + 32 + 8 + 12 = 124 bytes.
  if (!c.Has(124)) return Err(error, "DDS header truncated");
  c.U32(&hdrSize);
  c.U32(&flags);
  c.U32(&height);
  c.U32(&width);
  c.U32(&pitch);
  c.U32(&depth);
  c.U32(&mipCount);
  c.Skip(44);
  uint32_t pfSize = 0, pfFlags = 0, fourCC = 0, bits = 0, r = 0, g = 0, b = 0, a = 0, caps = 0, caps2 = 0;
  c.U32(&pfSize);
  c.U32(&pfFlags);
  c.U32(&fourCC);
  c.U32(&bits);
  c.U32(&r);
  c.U32(&g);
  c.U32(&b);
  c.U32(&a);
  c.U32(&caps);
  c.U32(&caps2);
  c.Skip(12);
  if (hdrSize != 124 || pfSize != 32) return Err(error, "DDS header size invalid");
  if (!detail::SideOk(width) || !detail::SideOk(height)) return Err(error, "DDS size out of range");
  const uint32_t format = FormatFromPixelFormat(pfFlags, fourCC, bits, r, g, b, a);
  if (format == kFmtUnknown) return Err(error, "DDS pixel format not supported");
  // The count is used only when its flag is set and it is not zero; otherwise the file has one
  // level.
  uint32_t levels = (flags & kFlagMipCount) && mipCount > 0 ? mipCount : 1;
  if (levels > FullMipCount(width, height)) return Err(error, "DDS mip count invalid");
  DdsHeader h;
  h.info.width = width;
  h.info.height = height;
  h.info.mipLevels = levels;
  h.info.format = format;
  h.info.fileFormat = kFileDds;
  h.info.resourceType = kResTexture;
  h.info.depth = 1;
  // Volumes are described fully, so ReadDdsInfo can report them, although ReadDds refuses to load
  // them.
  if (caps2 & kCaps2Volume) {
    if (!(flags & kFlagDepth) || !detail::SideOk(depth)) return Err(error, "DDS depth invalid");
    h.info.resourceType = kResVolumeTexture;
    h.info.depth = depth;
  } else if (caps2 & kCaps2Cube) {
    // The data is read as six consecutive faces, so a file with some of them left out would be cut
    // up wrongly.
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) return Err(error, "DDS cube map without all six faces");
    if (width != height) return Err(error, "DDS cube map not square");
    h.info.resourceType = kResCubeTexture;
    h.faces = 6;
  }
  // Every surface must lie inside the file.
  uint64_t total = 0;
  const uint64_t slices = h.info.resourceType == kResVolumeTexture ? depth : 1;
  for (uint32_t l = 0; l < levels; ++l) {
    const uint32_t w = std::max(1u, width >> l), hh = std::max(1u, height >> l);
    // The slices of a volume halve with each level as width and height do: 8 slices over three
    // levels make 8, 4 and 2. The other kinds keep one slice.
    const uint64_t d = std::max<uint64_t>(1, slices >> l);
    total += SurfaceBytes(format, w, hh) * d;
  }
  total *= h.faces;
  if (total > c.Remaining()) return Err(error, "DDS pixel data truncated");
  *pixelOffset = c.Tell();
  *out = h;
  return true;
}

}  // namespace

bool ReadDdsInfo(const uint8_t* data, size_t size, Info* info, std::string* error) {
  DdsHeader h;
  size_t offset;
  if (!ParseDds(data, size, &h, &offset, error)) return false;
  *info = h.info;
  return true;
}

// Unlike the BMP and TGA readers this keeps the file's own pixel format, compressed blocks
// included, and copies the bytes unchanged.
bool ReadDds(const uint8_t* data, size_t size, Image* out, std::string* error) {
  DdsHeader h;
  size_t offset;
  if (!ParseDds(data, size, &h, &offset, error)) return false;
  if (h.info.resourceType == kResVolumeTexture) return Err(error, "volume DDS not supported");
  Image img;
  img.info = h.info;
  img.faces = h.faces;
  img.levels = h.info.mipLevels;
  // Surfaces are appended face by face, with the levels of each from large to small. That is the
  // order in the file, and offset simply moves on by the size of each.
  for (uint32_t f = 0; f < h.faces; ++f) {
    for (uint32_t l = 0; l < img.levels; ++l) {
      Surface s;
      if (!s.Allocate(h.info.format, std::max(1u, h.info.width >> l), std::max(1u, h.info.height >> l))) {
        return Err(error, "DDS size out of range");
      }
      std::memcpy(s.bytes.data(), data + offset, s.bytes.size());  // inside the file: checked above
      offset += s.bytes.size();
      img.surfaces.push_back(std::move(s));
    }
  }
  *out = std::move(img);
  return true;
}

// Checks the image completely before writing anything. The bytes are built in a local buffer, so
// the caller's vector is untouched on failure.
bool WriteDds(const Image& src, std::vector<uint8_t>* out) {
  if (src.surfaces.empty() || src.levels == 0 || (src.faces != 1 && src.faces != 6) ||
      src.surfaces.size() != static_cast<size_t>(src.faces) * src.levels) {
    return false;
  }
  const Surface& top = src.surfaces[0];
  FormatInfo fi;
  // Palette surfaces are refused, as in FormatFromPixelFormat.
  if (!DescribeFormat(top.format, &fi) || top.format == kFmtP8) return false;
  if (src.faces == 6 && top.width != top.height) return false;
  // Every surface: the format and the size of its level, rows within its bytes.
  for (uint32_t f = 0; f < src.faces; ++f) {
    for (uint32_t l = 0; l < src.levels; ++l) {
      const Surface& s = src.At(f, l);
      if (s.format != top.format || s.width != std::max(1u, top.width >> l) ||
          s.height != std::max(1u, top.height >> l)) {
        return false;
      }
      const uint32_t rowBytes = RowPitch(s.format, s.width);
      const uint32_t rows = RowCount(s.format, s.height);
      // The last row needs only its pixels, not the full pitch. With a pitch of 16, rows of 12
      // bytes and 4 rows, 16 * 3 + 12 = 60 bytes are enough.
      if (rowBytes == 0 || s.pitch < rowBytes ||
          static_cast<uint64_t>(s.pitch) * (rows - 1) + rowBytes > s.bytes.size()) {
        return false;
      }
    }
  }
  std::vector<uint8_t> buf;
  Sink w(&buf);
  w.U32(kMagic);
  w.U32(124);
  uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
  // One header field serves two purposes: the byte size of the top level for block formats, the
  // bytes per row for the others. The flag tells which, and must agree with the value written
  // below.
  flags |= fi.blockBytes ? kFlagLinearSize : kFlagPitch;
  if (src.levels > 1) flags |= kFlagMipCount;
  w.U32(flags);
  w.U32(top.height);
  w.U32(top.width);
  w.U32(fi.blockBytes ? static_cast<uint32_t>(SurfaceBytes(top.format, top.width, top.height))
                      : RowPitch(top.format, top.width));
  w.U32(0);
  // A single level is written as 0 without the flag, which ParseDds reads back as one level.
  w.U32(src.levels > 1 ? src.levels : 0);
  w.Zeros(44);
  w.U32(32);
  if (fi.blockBytes) {
    w.U32(kPfFourCC);
    // The format constants of the compressed formats are the codes themselves. The zeros after it
    // fill the bit count and the four masks.
    w.U32(top.format);
    w.Zeros(20);
  } else {
    const Masks* m = nullptr;
    for (const Masks& k : kMasks) {
      if (k.format == top.format) m = &k;
    }
    // A format that DescribeFormat knows but the table does not cannot be expressed in masks here.
    if (!m) return false;
    w.U32(m->flags);
    w.U32(0);
    w.U32(m->bits);
    w.U32(m->r);
    w.U32(m->g);
    w.U32(m->b);
    w.U32(m->a);
  }
  uint32_t caps = kCapsTexture;
  if (src.levels > 1) caps |= kCapsComplex | kCapsMipmap;
  if (src.faces == 6) caps |= kCapsComplex;
  w.U32(caps);
  // Cube maps are written with all six face bits, as ParseDds demands.
  w.U32(src.faces == 6 ? (kCaps2Cube | kCaps2AllFaces) : 0);
  w.Zeros(12);
  for (uint32_t f = 0; f < src.faces; ++f) {
    for (uint32_t l = 0; l < src.levels; ++l) {
      const Surface& s = src.At(f, l);
      const uint32_t rowBytes = RowPitch(s.format, s.width);
      const uint32_t rows = RowCount(s.format, s.height);
      // Written row by row to leave out any padding of the surface, since readers expect the
      // levels tightly packed. For block formats a row here is a row of blocks.
      for (uint32_t y = 0; y < rows; ++y) w.Bytes(s.bytes.data() + static_cast<size_t>(y) * s.pitch, rowBytes);
    }
  }
  *out = std::move(buf);
  return true;
}

}  // namespace qv::img
