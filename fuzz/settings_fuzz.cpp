// Fuzzes the settings file reader: any bytes must load without a crash or an over-read.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_sandbox.h"
#include "win32/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = qvfuzz::PrivateDir() + "/settings.ini";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  qv::SettingsStore store(path);
  store.Load();
  (void)store.GetDword("Software\\Ardentia\\Veltrane", "mode");
  return 0;
}
