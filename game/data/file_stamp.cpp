/*
 * Builds and compares stamps that show whether a file on disk has changed. Both stamp functions
 * take size and time through StatFile; they differ in whether the hashed bytes are read here or
 * handed in by the caller.
 */
#include "data/file_stamp.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "win32/paths.h"

// Unsigned overflow wraps by design. Empty input returns the starting value, not 0.
uint64_t HashBytes(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h;
}

namespace {

bool StatFile(const std::string& resolved, FILE_STAMP* stamp) {
  struct stat st;
  // A directory counts as absent, as does a path that cannot be examined.
  if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp->exists = true;
  stamp->size = uint64_t(st.st_size);
  stamp->changedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

FILE_STAMP StampFile(const std::string& windowsPath) {
  FILE_STAMP stamp;
  stamp.taken = true;
  if (!StatFile(qv::ResolvePath(windowsPath), &stamp)) return stamp;
  std::vector<uint8_t> bytes;
  if (qv::ReadWholeFile(windowsPath, &bytes)) stamp.hash = HashBytes(bytes.data(), bytes.size());
  return stamp;
}

// The bytes are not checked against the disk, so call this straight after reading or writing them.
FILE_STAMP StampWithBytes(const std::string& windowsPath, const uint8_t* bytes, size_t size) {
  FILE_STAMP stamp;
  stamp.taken = true;
  if (!StatFile(qv::ResolvePath(windowsPath), &stamp)) return stamp;
  stamp.hash = HashBytes(bytes, size);
  return stamp;
}

bool SameFile(const FILE_STAMP& a, const FILE_STAMP& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return true;
  return a.size == b.size && a.changedNs == b.changedNs && a.hash == b.hash;
}

bool SamePath(const std::string& a, const std::string& b) {
  auto absolute = [](const std::string& windowsPath) {
    std::error_code ec;
    // Also resolves a path whose last parts do not exist yet.
    const std::filesystem::path p = std::filesystem::weakly_canonical(qv::ResolvePath(windowsPath), ec);
    return ec ? qv::ResolvePath(windowsPath) : p.string();
  };
  return absolute(a) == absolute(b);
}
