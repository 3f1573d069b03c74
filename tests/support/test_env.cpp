// Linked into every test program: the environment the tests expect.
// SDL's offscreen video and dummy audio drivers need no display or sound card; Mesa's software
// renderer runs without its thread pool and without the shader-cache thread (which would also write
// to $HOME). These hold unless the caller set them.
//
// Every test program also runs in a private folder of its own, made at start-up in the temp folder
// and removed with everything in it at exit. The settings, state, runtime and data folders, the
// drive root, the temp folder and $HOME (for code that falls back to it) all point into it, so no
// test reads or writes the settings, logs or data of whoever runs the tests, and whatever a test
// leaves behind goes with the folder. The caches stay where they were ($XDG_CACHE_HOME). A process
// the program starts (a death test, a child holding a lock) shares its parent's folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kFolderVar = "QV_TEST_PRIVATE_DIR";
constexpr const char* kOwnerVar = "QV_TEST_PRIVATE_DIR_OWNER";

class TestEnvironment {
 public:
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    MakePrivateFolder();
  }

  ~TestEnvironment() {
    if (folder_.empty() || getpid() != owner_) return;
    std::error_code ec;
    // Make everything writable again first, in case a test took permissions away.
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(folder_, ec);
  }

 private:
  void MakePrivateFolder() {
    const char* inherited = std::getenv(kFolderVar);
    const char* owner = std::getenv(kOwnerVar);
    if (inherited && owner && std::atol(owner) == static_cast<long>(getppid())) return;

    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string((tmp && *tmp) ? tmp : "/tmp") + "/qv-test-XXXXXX";
    if (!mkdtemp(templ.data())) return;  // the tests then run in the caller's environment
    folder_ = templ;
    owner_ = getpid();
    if (!std::getenv("XDG_CACHE_HOME")) {
      if (const char* home = std::getenv("HOME"); home && *home)
        setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
    }
    const struct {
      const char* var;
      const char* sub;
    } places[] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"},   {"XDG_DATA_HOME", "data"},
                  {"XDG_RUNTIME_DIR", "runtime"}, {"QV_DRIVE_ROOT", "drives"}, {"TMPDIR", "tmp"},
                  {"HOME", "home"}};
    for (const auto& p : places) {
      const std::string dir = folder_ + "/" + p.sub;
      mkdir(dir.c_str(), 0700);
      setenv(p.var, dir.c_str(), 1);
    }
    setenv(kFolderVar, folder_.c_str(), 1);
    setenv(kOwnerVar, std::to_string(static_cast<long>(owner_)).c_str(), 1);
  }

  std::string folder_;
  pid_t owner_ = 0;
};

const TestEnvironment g_testEnvironment;

}  // namespace
