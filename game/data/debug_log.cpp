#include "data/debug_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "win32/textlog.h"

namespace {

std::mutex g_mutex;
std::string g_override;
// What the last attempt to empty or write the log found: unknown before the first one.
enum LogState { kUntried, kWritable, kUnwritable };
std::atomic<int> g_state{kUntried};
std::atomic<bool> g_told{false};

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

// Notes how an attempt to empty or write the log went; the first failure of the run is told on
// stderr, where the player who runs the game from a terminal sees it.
bool Noted(bool ok, int error, const std::string& path) {
  g_state = ok ? kWritable : kUnwritable;
  if (!ok && !g_told.exchange(true)) {
    std::fprintf(stderr, "VTRPG: cannot write the debug log %s (%s); going on without it\n", path.c_str(),
                 error ? std::strerror(error) : "no reason given");
    std::fflush(stderr);
  }
  return ok;
}

// Why the log could not be opened: the file's own error, or, when its folder is missing, why the
// folder could not be made (a read-only disk); a file where a folder goes says "not a directory".
int Reason(int openError, const std::error_code& folderError) {
  return openError == ENOENT && folderError ? folderError.value() : openError ? openError : folderError.value();
}

// Before the first attempt: whether the file could be written, or made with its folders, as far
// as the file system tells without writing anything.
bool Writable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
  for (std::filesystem::path p = std::filesystem::path(path).parent_path(); !p.empty(); p = p.parent_path()) {
    if (::stat(p.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && ::access(p.c_str(), W_OK | X_OK) == 0;
    if (p == p.root_path()) break;
  }
  return false;
}

}  // namespace

std::string DebugLogPath() { return CurrentPath(); }

bool DebugLogWritable() {
  const int state = g_state;
  return state == kUntried ? Writable(CurrentPath()) : state == kWritable;
}

void SetDebugLogPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_override = path;
  // Another file: nothing is known of it yet, and its failure is told anew.
  g_state = kUntried;
  g_told = false;
}

void DebugLog(const std::string& text) {
  const std::string path = CurrentPath();
  errno = 0;
  bool ok = qv::TextLog(path).Write(text);
  if (!ok && errno == ENOENT && g_state == kUntried) {
    // Written before the start-up emptied it (the data folder's check), on a first run: its folder
    // is made here. (A folder removed later is not made anew by a line.)
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    errno = 0;
    ok = qv::TextLog(path).Write(text);
    Noted(ok, Reason(errno, ec), path);
    return;
  }
  Noted(ok, errno, path);
}

void DebugLogf(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  DebugLog(buf);
}

bool ResetDebugLog() {
  std::string path = CurrentPath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  errno = 0;
  const bool ok = qv::TextLog(path).Empty();
  return Noted(ok, Reason(errno, ec), path);
}
