// The engine's one public header: QUORVEX, RENDER_FRAMEWORK and the engine's records.
#pragma once
#include "win32/types.h"

#define QUORVEX_API __attribute__((visibility("default")))

class QUORVEX_API QUORVEX {
 public:
  QUORVEX();
  ~QUORVEX();
  const char* GetVer() const;
};
