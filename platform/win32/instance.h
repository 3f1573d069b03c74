// Single-instance lock standing in for a named mutex: a lock file under $XDG_RUNTIME_DIR (else the
// temp folder) held with flock, so a lock left by a crashed process never blocks.
#pragma once
#include <cerrno>
#include <string>
#include "win32/types.h"

namespace qv {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // True when this process now holds the lock named `name`. False when another live process holds
  // it (Busy()), or when the lock file cannot be opened or locked (Error() says why: a folder or a
  // link where the file goes, a file the user may not open, a read-only folder...).
  bool Acquire(const std::string& name);
  void Release();
  bool Held() const { return fd_ >= 0; }
  bool Busy() const { return error_ == EWOULDBLOCK; }
  // errno of the last Acquire that failed (0 after one that took the lock).
  int Error() const { return error_; }
  static std::string LockPath(const std::string& name);

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace qv

// Named-mutex shape: CreateMutexA returns a handle; GetLastError() is ERROR_ALREADY_EXISTS when
// another process holds the name. CloseHandle releases it.
HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD error);
