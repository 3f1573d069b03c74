// The viewport record shared by the device and the projection helpers.
#pragma once
#include "win32/types.h"

typedef struct _D3DVIEWPORT8 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  float MinZ;
  float MaxZ;
} D3DVIEWPORT8;

static_assert(sizeof(D3DVIEWPORT8) == 24, "D3DVIEWPORT8 image");
