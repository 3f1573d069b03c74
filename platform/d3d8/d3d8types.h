// Direct3D 8 base types, declared for the Linux build. Row vectors, left-handed, depth 0 to 1.
#pragma once
#include "win32/types.h"

typedef DWORD D3DCOLOR;
// Each channel is masked to 8 bits before it is shifted, so D3DCOLOR_ARGB(0xff, 0x10, 0x20, 0x30)
// gives 0xFF102030.
#define D3DCOLOR_ARGB(a, r, g, b) \
  ((D3DCOLOR)((((a) & 0xff) << 24) | (((r) & 0xff) << 16) | (((g) & 0xff) << 8) | ((b) & 0xff)))
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)
// Channels are fractions from 0 to 1. The cast truncates, so 0.5 becomes 127 and 1.0 becomes 255.
#define D3DCOLOR_COLORVALUE(r, g, b, a) \
  D3DCOLOR_RGBA((DWORD)((r) * 255.f), (DWORD)((g) * 255.f), (DWORD)((b) * 255.f), (DWORD)((a) * 255.f))

typedef struct _D3DVECTOR {
  float x, y, z;
} D3DVECTOR;

typedef struct _D3DCOLORVALUE {
  float r, g, b, a;
} D3DCOLORVALUE;

typedef struct _D3DRECT {
  LONG x1, y1, x2, y2;
} D3DRECT;

typedef struct _D3DMATRIX {
  // Both views cover the same sixteen floats, row by row, so _43 is m[3][2].
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
} D3DMATRIX;

static_assert(sizeof(D3DVECTOR) == 12, "D3DVECTOR image");
static_assert(sizeof(D3DMATRIX) == 64, "D3DMATRIX image");
