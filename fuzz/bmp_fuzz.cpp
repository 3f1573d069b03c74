// Fuzzes the BMP height-map reader.
#include <cstdint>
#include <string>
#include <vector>

#include "model_fuzz_util.h"
#include "quorvex.h"

// Passes the input as a file to the land reader, the size query and the pixel loader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QUORVEX engine;
  const std::string path = qvfuzz::WriteInput("h.bmp", data, size);
  engine.ReadLand(path.c_str());
  const POINT dims = engine.GetBMP(path.c_str());
  // The 64-bit product cannot overflow; 2048 x 2048 is the largest square accepted.
  if (dims.x > 0 && dims.y > 0 && int64_t(dims.x) * dims.y <= (int64_t(1) << 22)) {
    std::vector<float> map(size_t(dims.x) * size_t(dims.y));
    engine.LoadBmp24(path.c_str(), map.data());
  }
  return 0;
}
