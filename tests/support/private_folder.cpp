// Every test and benchmark program runs in a private folder of its own, made at start-up in the
// temp folder and removed with everything in it at exit. The settings, state, runtime and data
// folders, the drive root, the temp folder and $HOME (for code that falls back to it) all point
// into it, so no test or benchmark reads or writes the settings, logs or data of whoever runs it,
// and whatever it leaves behind goes with the folder. The caches stay where they were
// ($XDG_CACHE_HOME). A process the program starts (a death test, a child holding a lock) shares
// its parent's folder.
#include "support/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using qvtest::RemoveFolder;

namespace {

constexpr const char* kFolderVar = "QV_TEST_PRIVATE_DIR";
constexpr const char* kOwnerVar = "QV_TEST_PRIVATE_DIR_OWNER";

// The variables pointed into the private folder, and the sub-folder each gets.
constexpr struct {
  const char* var;
  const char* sub;
} kPlaces[] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"},   {"XDG_DATA_HOME", "data"},
               {"XDG_RUNTIME_DIR", "runtime"}, {"QV_DRIVE_ROOT", "drives"}, {"TMPDIR", "tmp"},
               {"HOME", "home"}};

// Points the variables at the sub-folders of base, making them first when asked.
void PointPlacesAt(const std::string& base, bool make) {
  for (const auto& p : kPlaces) {
    const std::string dir = base + "/" + p.sub;
    if (make) mkdir(dir.c_str(), 0700);
    setenv(p.var, dir.c_str(), 1);
  }
}

class PrivateFolder {
 public:
  PrivateFolder() { Make(); }

  ~PrivateFolder() {
    if (Owned()) RemoveFolder(folder_);
  }

  void BeginCase() {
    if (!Owned()) return;
    caseFolder_ = folder_ + "/case-" + std::to_string(++cases_);
    if (mkdir(caseFolder_.c_str(), 0700) != 0) {
      caseFolder_.clear();
      return;
    }
    PointPlacesAt(caseFolder_, true);
  }

  void EndCase() {
    if (!Owned()) return;
    if (!startFolder_.empty()) (void)chdir(startFolder_.c_str());
    if (caseFolder_.empty()) return;
    PointPlacesAt(folder_, false);
    RemoveFolder(caseFolder_);
    caseFolder_.clear();
  }

 private:
  bool Owned() const { return !folder_.empty() && getpid() == owner_; }

  void Make() {
    const char* inherited = std::getenv(kFolderVar);
    const char* owner = std::getenv(kOwnerVar);
    if (inherited && owner && std::atol(owner) == static_cast<long>(getppid())) return;

    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string((tmp && *tmp) ? tmp : "/tmp") + "/qv-test-XXXXXX";
    if (!mkdtemp(templ.data())) return;  // the program then runs in the caller's environment
    folder_ = templ;
    owner_ = getpid();
    if (!std::getenv("XDG_CACHE_HOME")) {
      if (const char* home = std::getenv("HOME"); home && *home)
        setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
    }
    PointPlacesAt(folder_, true);
    setenv(kFolderVar, folder_.c_str(), 1);
    setenv(kOwnerVar, std::to_string(static_cast<long>(owner_)).c_str(), 1);
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) startFolder_ = cwd.string();
  }

  std::string folder_;
  pid_t owner_ = 0;
  std::string startFolder_;  // where each case starts
  std::string caseFolder_;   // the running case's folders
  int cases_ = 0;
};

PrivateFolder g_privateFolder;

}  // namespace

namespace qvtest {

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(folder, ec);
}

void BeginCaseFolders() { g_privateFolder.BeginCase(); }
void EndCaseFolders() { g_privateFolder.EndCase(); }

}  // namespace qvtest
