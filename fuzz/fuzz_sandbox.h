// Shared by the fuzz targets: one private folder for each process, made on first use in the temp
// folder ($TMPDIR, else /tmp) and removed with everything in it when the process exits. The
// settings, state, runtime and data folders and the drive root point into it, so a target never
// reads or writes the settings, logs or data of whoever runs it, and nothing it writes outlives it.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qvfuzz {

inline const std::string& PrivateDir() {
  // Allocated once and never freed: the exit handler below still needs it after static
  // destructors have run.
  static const std::string* dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string((tmp && *tmp) ? tmp : "/tmp") + "/qv-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) std::abort();
    const struct {
      const char* var;
      const char* sub;
    } places[] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"}, {"XDG_DATA_HOME", "data"},
                  {"XDG_RUNTIME_DIR", "runtime"}, {"QV_DRIVE_ROOT", "drives"}};
    for (const auto& p : places) {
      const std::string sub = templ + "/" + p.sub;
      mkdir(sub.c_str(), 0700);
      setenv(p.var, sub.c_str(), 1);
    }
    auto* d = new std::string(templ);
    static const pid_t owner = getpid();
    std::atexit([] {
      if (getpid() != owner) return;
      std::error_code ec;
      std::filesystem::current_path("/", ec);  // a target may work inside the folder
      std::filesystem::remove_all(PrivateDir(), ec);
    });
    return d;
  }();
  return *dir;
}

}  // namespace qvfuzz
