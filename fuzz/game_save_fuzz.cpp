// Fuzzes the save game reader: the header, the whole-file checks and the load itself.
#include <cstdint>
#include <vector>

#include "data/save_game.h"
#include "game_fuzz_common.h"

namespace {
// The load reads the database again only while playing; the fuzzer keeps to the file itself.
struct Host : GameFileHost {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GAME_DATA& gd = FuzzGameData();
  gd.playFlag = 0;
  Host host;
  std::string error;
  // Small inputs are taken as the start of a save: the rest is zero, so the size checks pass
  // often enough for the range checks to be reached.
  std::vector<uint8_t> file(data, data + size);
  if (size < kSaveBaseSize) file.resize(kSaveBaseSize, 0);
  (void)LoadSaveImage(gd, file.data(), file.size(), host, &error);
  (void)LoadSaveImage(gd, data, size, host, &error);
  return 0;
}
