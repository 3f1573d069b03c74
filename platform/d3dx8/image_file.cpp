// Recognising an image file by its content, and the file-format switch of reading and writing.
#include <cstring>

#include "d3dx8/image.h"
#include "d3dx8/image_internal.h"

namespace qv::img {

using detail::Err;

namespace {

enum class Kind { kUnknown, kDds, kBmp, kJpeg, kPng, kTga };

// Goes by the leading bytes alone, each test guarded by the size it needs. A file with a known
// signature stays with that format even if its reader rejects it later.
Kind Recognise(const uint8_t* data, size_t size) {
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return Kind::kDds;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return Kind::kBmp;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Kind::kJpeg;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return Kind::kPng;
  // TGA comes last because it has no signature: the test is whether its whole header parses. The
  // error text is not wanted here, as a failure just means an unknown file.
  Info info;
  if (ReadTgaInfo(data, size, &info, nullptr)) return Kind::kTga;
  return Kind::kUnknown;
}

}  // namespace

// Reports size and format without decoding the pixels. The chosen reader parses the header again
// and supplies the error text.
bool ReadInfo(const uint8_t* data, size_t size, Info* info, std::string* error) {
  if (!data) return Err(error, "no data");
  switch (Recognise(data, size)) {
    case Kind::kDds: return ReadDdsInfo(data, size, info, error);
    case Kind::kBmp: return ReadBmpInfo(data, size, info, error);
    case Kind::kJpeg: return ReadJpegInfo(data, size, info, error);
    case Kind::kTga: return ReadTgaInfo(data, size, info, error);
    // PNG is recognised only so that the caller gets this message instead of "unknown image file
    // format".
    case Kind::kPng: return Err(error, "PNG files are not supported");
    default: return Err(error, "unknown image file format");
  }
}

bool ReadImage(const uint8_t* data, size_t size, Image* out, std::string* error) {
  if (!data) return Err(error, "no data");
  switch (Recognise(data, size)) {
    case Kind::kDds: return ReadDds(data, size, out, error);
    case Kind::kBmp: return ReadBmp(data, size, out, error);
    case Kind::kJpeg: return ReadJpeg(data, size, out, error);
    case Kind::kTga: return ReadTga(data, size, out, error);
    case Kind::kPng: return Err(error, "PNG files are not supported");
    default: return Err(error, "unknown image file format");
  }
}

// BMP, TGA and JPEG store just the first surface, the top level of the first face. DDS alone
// receives the whole image with its levels and faces.
bool WriteImage(uint32_t fileFormat, const Image& src, std::vector<uint8_t>* out) {
  if (src.surfaces.empty()) return false;
  switch (fileFormat) {
    case kFileBmp:
    case kFileDib: return WriteBmp(src.surfaces[0], out);
    case kFileTga: return WriteTga(src.surfaces[0], out);
    case kFileJpg: return WriteJpeg(src.surfaces[0], 90, out);
    case kFileDds: return WriteDds(src, out);
    default: return false;
  }
}

}  // namespace qv::img
