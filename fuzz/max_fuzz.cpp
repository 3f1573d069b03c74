// Fuzzes the older export reader.
#include <cstdint>
#include <string>

#include "model_fuzz_util.h"
#include "quorvex.h"

// Reads the input file into an empty model and closes it whatever the read returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QUORVEX engine;
  const std::string path = qvfuzz::WriteInput("m.max", data, size);
  QUORVEXOBJ_V20 model{};
  engine.ReadMax(&model, path.c_str(), 2, 0.0f);
  engine.Close(&model);
  return 0;
}
