// Plain-text logs: one line per message, the file opened for appending and closed again.
#include "win32/textlog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace qv {
namespace {
std::mutex g_logMutex;  // one writer at a time, across every log
}

bool TextLog::Empty() const {
  if (path_.empty()) return false;
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::FILE* f = std::fopen(path_.c_str(), "w");
  if (!f) return false;
  return std::fclose(f) == 0;
}

bool TextLog::Write(const std::string& line) const {
  if (path_.empty()) return false;
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::FILE* f = std::fopen(path_.c_str(), "a");
  if (!f) return false;
  bool ok = std::fprintf(f, "%s\n", line.c_str()) >= 0;
  return (std::fclose(f) == 0) && ok;
}

bool TextLog::Writef(const char* fmt, ...) const {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string line;
  if (n > 0) {
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), fmt, args);
    line.resize(static_cast<size_t>(n));
  }
  va_end(args);
  if (n < 0) return false;
  return Write(line);
}

}  // namespace qv
