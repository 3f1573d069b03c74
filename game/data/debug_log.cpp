#include "data/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "win32/textlog.h"

namespace {

std::mutex g_mutex;
std::string g_override;

std::string DefaultPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state && *state == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.local/state";
  }
  return base + "/vtrpg/debug.txt";
}

std::string CurrentPath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_override.empty() ? DefaultPath() : g_override;
}

}  // namespace

std::string DebugLogPath() { return CurrentPath(); }

void SetDebugLogPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = path;
}

void DebugLog(const std::string& text) { qv::TextLog(CurrentPath()).Write(text); }

void DebugLogf(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  DebugLog(buf);
}

void ResetDebugLog() {
  std::string path = CurrentPath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  qv::TextLog(path).Empty();
}
