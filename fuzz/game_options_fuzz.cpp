// Fuzzes the option file and the two set file readers.
#include <cstdint>

#include "data/db_files.h"
#include "game_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GAME_DATA& gd = FuzzGameData();
  std::string error;
  (void)ApplyOptionImage(gd, data, size, &error);
  (void)ApplyAttribSetImage(gd, data, size, &error);
  (void)ApplyStorySetImage(gd, data, size, &error);
  return 0;
}
