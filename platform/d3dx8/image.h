// Images in memory and the image files of the texture helpers: BMP, TGA, JPEG and DDS reading and
// writing, pixel format conversion, scaled copies with filtering, mip generation, colour keying and
// normal maps. Nothing here needs a device; the texture functions put these to work on surfaces.
//
// Pixels are kept in the Direct3D byte order of their format: a 32-bit A8R8G8B8 pixel is the
// little-endian D3DCOLOR, bytes B, G, R, A; 16-bit formats are little-endian words; R8G8B8 is
// bytes B, G, R. Compressed formats (DXT1 to DXT5) hold their 4 x 4 blocks, rows of blocks.
//
// Every reader checks each size, count and offset against the data: a truncated or lying file
// gives false with a reason in *error, and leaves the output as it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::img {

// Pixel formats, numbered as Direct3D numbers them.
enum Format : uint32_t {
  kFmtUnknown = 0,
  kFmtR8G8B8 = 20,
  kFmtA8R8G8B8 = 21,
  kFmtX8R8G8B8 = 22,
  kFmtR5G6B5 = 23,
  kFmtX1R5G5B5 = 24,
  kFmtA1R5G5B5 = 25,
  kFmtA4R4G4B4 = 26,
  kFmtR3G3B2 = 27,
  kFmtA8 = 28,
  kFmtA8R3G3B2 = 29,
  kFmtX4R4G4B4 = 30,
  kFmtP8 = 41,  // reported by the file description only; decoded to 32 bits
  kFmtL8 = 50,
  kFmtA8L8 = 51,
  kFmtA4L4 = 52,
  kFmtDXT1 = 0x31545844,  // 'DXT1'
  kFmtDXT2 = 0x32545844,
  kFmtDXT3 = 0x33545844,
  kFmtDXT4 = 0x34545844,
  kFmtDXT5 = 0x35545844,
};

// Image file formats, numbered as the texture helpers number them.
enum FileFormat : uint32_t {
  kFileBmp = 0,
  kFileJpg = 1,
  kFileTga = 2,
  kFilePng = 3,
  kFileDds = 4,
  kFilePpm = 5,
  kFileDib = 6,
};

// Resource kinds a file holds, numbered as Direct3D numbers them.
enum ResourceType : uint32_t {
  kResTexture = 3,
  kResVolumeTexture = 4,
  kResCubeTexture = 5,
};

// Filter flags of the texture helpers.
enum FilterFlags : uint32_t {
  kFilterNone = 1,
  kFilterPoint = 2,
  kFilterLinear = 3,
  kFilterTriangle = 4,
  kFilterBox = 5,
  kFilterMirrorU = 0x10000,
  kFilterMirrorV = 0x20000,
  kFilterMirrorW = 0x40000,
  kFilterMirror = 0x70000,
  kFilterDither = 0x80000,
  kFilterDefault = 0xFFFFFFFFu,
};

// Height channels and flags of the normal-map computation.
enum NormalMapFlags : uint32_t {
  kChannelRed = 1,
  kChannelBlue = 2,
  kChannelGreen = 4,
  kChannelAlpha = 8,
  kChannelLuminance = 16,
  kNormalMapMirrorU = 0x10000,
  kNormalMapMirrorV = 0x20000,
  kNormalMapMirror = 0x30000,
  kNormalMapInvertSign = 0x80000,
};

// Largest side any reader accepts, and the largest pixel count of one surface.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

struct FormatInfo {
  uint32_t bitsPerPixel = 0;  // 0 for block formats
  uint32_t blockBytes = 0;    // bytes per 4 x 4 block of a DXT format, else 0
  bool hasAlpha = false;
};
// False for a format this layer cannot hold (palettes, exotic formats).
bool DescribeFormat(uint32_t format, FormatInfo* info);
bool IsCompressed(uint32_t format);
// Bytes of one row (of pixels, or of 4 x 4 blocks), and of a whole surface; 0 when unknown.
uint32_t RowPitch(uint32_t format, uint32_t width);
uint32_t RowCount(uint32_t format, uint32_t height);
uint64_t SurfaceBytes(uint32_t format, uint32_t width, uint32_t height);
// Levels of a full mip chain down to 1 x 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

// What a file holds, as the texture helpers report it.
struct Info {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t mipLevels = 1;
  uint32_t format = kFmtUnknown;
  uint32_t resourceType = kResTexture;
  uint32_t fileFormat = kFileBmp;
};

// One surface: a mip level of one face.
struct Surface {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = kFmtUnknown;
  uint32_t pitch = 0;  // bytes per row (of pixels, or of blocks)
  std::vector<uint8_t> bytes;

  // A zero-filled surface of the size; false for an unknown format or a size beyond the limits.
  bool Allocate(uint32_t format, uint32_t width, uint32_t height);
};

// A decoded file: faces (1, or 6 for a cube) each with a mip chain; surface face * levels + level.
struct Image {
  Info info;
  uint32_t faces = 1;
  uint32_t levels = 1;
  std::vector<Surface> surfaces;

  Surface& At(uint32_t face, uint32_t level) { return surfaces[face * levels + level]; }
  const Surface& At(uint32_t face, uint32_t level) const { return surfaces[face * levels + level]; }
};

// ---- pixel conversion (through 32-bit ARGB, D3DCOLOR values) ----
// Unpacks a whole surface into width x height D3DCOLOR values, top row first.
bool ToArgb(const Surface& src, std::vector<uint32_t>* argb);
// Packs width x height D3DCOLOR values into a new surface of the format.
bool FromArgb(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t format, Surface* out);
// One pixel, for the uncompressed formats.
uint32_t PixelToArgb(uint32_t format, const uint8_t* p);
void ArgbToPixel(uint32_t format, uint32_t argb, uint8_t* p);
// The 4 x 4 texels of one DXT block, row by row.
void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t out[16]);
void EncodeDxtBlock(uint32_t format, const uint32_t in[16], uint8_t* block);

// ---- files ----
// Recognises the file by its content (DDS, BMP, JPEG and PNG by signature; TGA by a plausible
// header last) and reads its description.
bool ReadInfo(const uint8_t* data, size_t size, Info* info, std::string* error);
// Decodes the whole file. BMP, TGA and JPEG give one surface, A8R8G8B8 when the file holds alpha,
// else X8R8G8B8 (the description keeps the file's own format); DDS keeps its own format, mip
// levels and faces. PNG and other files fail.
bool ReadImage(const uint8_t* data, size_t size, Image* out, std::string* error);

bool ReadBmp(const uint8_t* data, size_t size, Image* out, std::string* error);
bool ReadTga(const uint8_t* data, size_t size, Image* out, std::string* error);
bool ReadJpeg(const uint8_t* data, size_t size, Image* out, std::string* error);
bool ReadDds(const uint8_t* data, size_t size, Image* out, std::string* error);
bool ReadBmpInfo(const uint8_t* data, size_t size, Info* info, std::string* error);
bool ReadTgaInfo(const uint8_t* data, size_t size, Info* info, std::string* error);
bool ReadJpegInfo(const uint8_t* data, size_t size, Info* info, std::string* error);
bool ReadDdsInfo(const uint8_t* data, size_t size, Info* info, std::string* error);

// Writers. BMP, TGA and JPEG take one surface of any format this layer holds: BMP and TGA write
// 32 bits per pixel when the format has alpha, else 24; JPEG writes colour (quality 0 to 100).
// DDS writes the faces and levels as they are, in their own format.
bool WriteBmp(const Surface& src, std::vector<uint8_t>* out);
bool WriteTga(const Surface& src, std::vector<uint8_t>* out);
bool WriteJpeg(const Surface& src, int quality, std::vector<uint8_t>* out);
bool WriteDds(const Image& src, std::vector<uint8_t>* out);
// Writes the first surface (DDS: every surface) in the file format; PNG and others fail.
bool WriteImage(uint32_t fileFormat, const Image& src, std::vector<uint8_t>* out);

// Encodes packed rows (no padding, top row first) of 3 channels R, G, B or 1 channel grey into a
// JPEG file held in a buffer that grows as the encoder needs.
bool EncodeJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, int channels, int quality,
                std::vector<uint8_t>* out);

// ---- filtering ----
// Scales width x height D3DCOLOR values into another size with the filter flags (low byte: none,
// point, linear, triangle or box; the default is triangle; the mirror flags mirror the edges,
// else they wrap). kFilterNone copies without scaling: what does not fit is cut, the rest of the
// target stays as it was.
bool Resample(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst,
              uint32_t dstWidth, uint32_t dstHeight, uint32_t filter);
// Every pixel equal to the key (all four channels) becomes transparent black. Key 0 does nothing.
void ApplyColorKey(uint32_t* argb, size_t count, uint32_t key);
// Fills levels 1.. of a chain from level 0 with the filter (default box).
bool GenerateMips(Image* image, uint32_t face, uint32_t filter);
// Copies a rectangle of src into a rectangle of dst (null: whole surface), scaling with the filter,
// converting the format and applying the colour key (0: none) on the way. Rectangles of block
// formats must lie on block edges unless they reach the surface edge.
struct Rect {
  int32_t left, top, right, bottom;
};
bool LoadSurface(Surface* dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
                 uint32_t filter, uint32_t colorKey);
// Normal map from the heights in one channel of src (D3DCOLOR values), same size: x and y from the
// height differences to the neighbours scaled by the amplitude, z up, packed as 0.5 + 0.5 * n into
// red, green and blue, alpha 255. Edges wrap unless mirrored.
bool ComputeNormalMap(const uint32_t* src, uint32_t width, uint32_t height, uint32_t flags,
                      uint32_t channel, float amplitude, uint32_t* dst);

}  // namespace qv::img
