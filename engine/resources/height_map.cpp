// 24-bit BMP height maps: one height per pixel, the product of its three channels times 0.001.
#include <cstring>
#include <string>
#include <vector>

#include "quorvex.h"
#include "win32/le_io.h"
#include "win32/paths.h"

namespace {

struct BmpInfo {
  uint32_t pixelOffset = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 0;
  bool isBM = false;
};

// Reads the 14-byte file header and the 40-byte information header.
bool ReadBmpHeaders(const std::vector<uint8_t>& bytes, BmpInfo* info) {
  qv::LeReader r(bytes);
  char type[2];
  uint16_t planes = 0;
  r.Chars(type, 2);
  r.Skip(8);
  r.U32(info->pixelOffset);
  r.Skip(4);  // information header size
  r.I32(info->width);
  r.I32(info->height);
  r.U16(planes);
  r.U16(info->bits);
  if (!r.Ok() || !r.Has(BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE - r.Tell())) return false;
  info->isBM = type[0] == 'B' && type[1] == 'M';
  return true;
}

// Fills width x height heights (top row first) from a 24-bit picture whose rows all lie in the file.
bool DecodeHeights(const std::vector<uint8_t>& bytes, const BmpInfo& info, float* map) {
  if (!info.isBM || info.bits != 24 || info.width <= 0 || info.height <= 0) return false;
  const uint64_t w = uint64_t(info.width), h = uint64_t(info.height);
  const uint64_t stride = (w * 3 + 3) & ~uint64_t(3);
  if (info.pixelOffset > bytes.size() || stride * h > bytes.size() - info.pixelOffset) return false;
  if (!map) return false;
  for (uint64_t row = 0; row < h; ++row) {
    const uint8_t* p = bytes.data() + info.pixelOffset + row * stride;
    float* out = map + (h - 1 - row) * w;
    for (uint64_t c = 0; c < w; ++c, p += 3) {
      const int product = int(p[0]) * int(p[1]) * int(p[2]);
      out[c] = static_cast<float>(product * 0.001);
    }
  }
  return true;
}

}  // namespace

POINT QUORVEX::GetBMP(const char* file) {
  POINT size{0, 0};
  std::vector<uint8_t> bytes;
  BmpInfo info;
  if (!file || !qv::ReadWholeFile(file, &bytes) || !ReadBmpHeaders(bytes, &info)) return size;
  size.x = info.width;
  size.y = info.height;
  return size;
}

// `map` holds the width x height floats that GetBMP reports for the same file.
bool QUORVEX::LoadBmp24(const char* file, float* map) {
  std::vector<uint8_t> bytes;
  BmpInfo info;
  if (!file || !qv::ReadWholeFile(file, &bytes) || !ReadBmpHeaders(bytes, &info)) return false;
  return DecodeHeights(bytes, info, map);
}

void QUORVEX::ReadLand(const char* file) {
  std::vector<uint8_t> bytes;
  BmpInfo info;
  float* map = nullptr;
  bool ok = file && qv::ReadWholeFile(file, &bytes) && ReadBmpHeaders(bytes, &info) &&
            info.isBM && info.bits == 24 && info.width > 0 && info.height > 0;
  if (ok) {
    const uint64_t w = uint64_t(info.width), h = uint64_t(info.height);
    const uint64_t stride = (w * 3 + 3) & ~uint64_t(3);
    ok = info.pixelOffset <= bytes.size() && stride * h <= bytes.size() - info.pixelOffset;
    if (ok) {
      map = new float[w * h]();
      ok = DecodeHeights(bytes, info, map);
    }
  }
  if (!ok) {
    delete[] map;
    WriteEngineLog((std::string("Land: ") + (file ? file : "") + " - 失敗!").c_str());
    return;
  }
  delete[] m_HeightMap;
  m_HeightMap = map;
  m_HeightMapWidth = info.width;
  m_HeightMapHeight = info.height;
}
