// Single-instance lock, named mutexes, handles and the thread's last error.
#include "win32/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "win32/handle.h"

namespace qv {
namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

std::mutex g_handleMutex;
std::unordered_set<KernelObject*>& LiveHandles() {
  static auto* set = new std::unordered_set<KernelObject*>();
  return *set;
}

bool IsDirectory(const char* p) {
  struct stat st;
  return p && *p && ::stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

// 0 when the lock is now this process's (its file in *fdOut); EWOULDBLOCK when another process
// holds it; else why the lock file could not be opened or locked (errno).
int LockFile(const std::string& path, int* fdOut) {
  // O_NOFOLLOW: in a shared temp folder a planted link must not redirect the file we create.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd);
    return err;
  }
  *fdOut = fd;
  return 0;
}

class NamedMutex : public KernelObject {
 public:
  ~NamedMutex() override {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;  // the held lock file, or -1 (unnamed, or owned by another process)
};

}  // namespace

HANDLE RegisterHandle(KernelObject* object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> guard(g_handleMutex);
  LiveHandles().insert(object);
  return object;
}

KernelObject* HandleObject(HANDLE handle) {
  std::lock_guard<std::mutex> guard(g_handleMutex);
  auto* object = static_cast<KernelObject*>(handle);
  return LiveHandles().count(object) ? object : nullptr;
}

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::LockPath(const std::string& name) {
  std::string safe;
  for (char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.';
    safe += keep ? c : '_';
  }
  if (safe.empty() || safe[0] == '.') safe.insert(0, "lock");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsDirectory(runtime)) return std::string(runtime) + "/" + safe + ".lock";
  // The temp folder is shared between users: the user id keeps one user's lock from blocking
  // another's program.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = IsDirectory(tmp) ? std::string(tmp) : std::string("/tmp");
  return dir + "/" + safe + "-" + std::to_string(static_cast<unsigned long>(::getuid())) + ".lock";
}

bool InstanceLock::Acquire(const std::string& name) {
  if (fd_ >= 0) return true;
  int fd = -1;
  error_ = LockFile(LockPath(name), &fd);
  if (error_ != 0) return false;
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  // The file stays: removing it would let a second process lock a new file while a third still
  // holds the old one.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace qv

HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name) {
  auto* mutex = new qv::NamedMutex();
  if (name && *name) {
    int fd = -1;
    switch (qv::LockFile(qv::InstanceLock::LockPath(name), &fd)) {
      case 0:
        mutex->fd = fd;  // released when the handle is closed
        break;
      case EWOULDBLOCK: {
        // Another process owns the name: as on Windows, a handle still comes back, with the error set.
        HANDLE h = qv::RegisterHandle(mutex);
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
      }
      default:
        delete mutex;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
  }
  HANDLE h = qv::RegisterHandle(mutex);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL CloseHandle(HANDLE handle) {
  qv::KernelObject* object = nullptr;
  {
    std::lock_guard<std::mutex> guard(qv::g_handleMutex);
    auto* candidate = static_cast<qv::KernelObject*>(handle);
    if (handle && qv::LiveHandles().erase(candidate)) object = candidate;
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete object;
  return TRUE;
}

DWORD GetLastError() { return qv::t_lastError; }

void SetLastError(DWORD error) { qv::t_lastError = error; }
