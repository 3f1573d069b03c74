// Fuzzes the BMP image reader: any bytes must decode or fail without a crash or an over-read;
// what decodes must convert and write back.
#include <cstdint>
#include <string>
#include <vector>

#include "d3dx8/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::img;
  // A copy of exactly the input size, so reading one byte past it is caught.
  const std::vector<uint8_t> copy(data, data + size);
  Info info;
  std::string error;
  (void)ReadBmpInfo(copy.data(), copy.size(), &info, &error);
  Image img;
  if (ReadBmp(copy.data(), copy.size(), &img, &error)) {
    std::vector<uint32_t> argb;
    for (const Surface& s : img.surfaces) (void)ToArgb(s, &argb);
    std::vector<uint8_t> out;
    (void)WriteImage(kFileDds, img, &out);
  }
  (void)ReadImage(copy.data(), copy.size(), &img, &error);
  return 0;
}
