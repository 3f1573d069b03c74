// Kernel-object handles. Every object a HANDLE stands for (a named mutex, later threads and events)
// derives from KernelObject; CloseHandle destroys it. Handles are checked against the live set, so
// a stale or made-up handle is refused instead of being dereferenced.
#pragma once
#include "win32/types.h"

namespace qv {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Takes ownership of `object` and returns its handle (nullptr for a null object).
HANDLE RegisterHandle(KernelObject* object);
// The object behind a live handle, or nullptr.
KernelObject* HandleObject(HANDLE handle);

}  // namespace qv
