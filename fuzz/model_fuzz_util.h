// Shared by the model-file fuzz targets: a private working folder (so the engine log stays out of
// the source tree) and the input written to a file in it.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qvfuzz {

inline const std::string& WorkDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/qv-model-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    std::string d = made ? made : "/tmp";
    if (chdir(d.c_str()) != 0) std::abort();
    return d;
  }();
  return dir;
}

inline std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
  const std::string path = WorkDir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  // Keep the engine log from growing without bound.
  std::remove((WorkDir() + "/Quorvex Engine.txt").c_str());
  return path;
}

}  // namespace qvfuzz
