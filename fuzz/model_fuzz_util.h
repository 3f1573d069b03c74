// Shared by the model-file fuzz targets: the working folder is the target's private folder (so the
// engine log stays out of the source tree), and the input is written to a file in it.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_sandbox.h"

namespace qvfuzz {

inline const std::string& WorkDir() {
  static const std::string dir = [] {
    const std::string d = PrivateDir() + "/work";
    if (mkdir(d.c_str(), 0700) != 0 || chdir(d.c_str()) != 0) std::abort();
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
