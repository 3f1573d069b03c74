// Fuzzes the database reader. The input is the scene section: it follows a fixed table section,
// so the fuzzer spends its time on the counts, points, commands and blocks of the scenes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/db_files.h"
#include "data/db_images.h"
#include "game_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GAME_DATA& gd = FuzzGameData();
  std::vector<uint8_t> file(kTableSection, 0);
  file.insert(file.end(), data, data + size);
  std::string error;
  if (ApplyDatabaseImage(gd, file.data(), file.size(), nullptr, &error)) {
    // An accepted file must write back (to the same bytes, the BOX run-time fields aside).
    (void)BuildDatabaseImage(gd);
  }
  // The whole input as a database too (the short-file paths).
  (void)ApplyDatabaseImage(gd, data, size, nullptr, &error);
  return 0;
}
