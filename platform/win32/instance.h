// Single-instance lock standing in for a named mutex: a lock file under $XDG_RUNTIME_DIR (else the
// temp folder) held with flock, so a lock left by a crashed process never blocks.
#pragma once
#include <string>
#include "win32/types.h"

namespace qv {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // True when this process now holds the lock named `name`; false when another live process does.
  bool Acquire(const std::string& name);
  void Release();
  bool Held() const { return fd_ >= 0; }
  static std::string LockPath(const std::string& name);

 private:
  int fd_ = -1;
};

}  // namespace qv

// Named-mutex shape: CreateMutexA returns a handle; GetLastError() is ERROR_ALREADY_EXISTS when
// another process holds the name. CloseHandle releases it.
HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD error);
