// Memory layout of Direct3D formats and vertex formats, and conversion to and from 8-bit BGRA
// (the byte order of D3DFMT_A8R8G8B8 in memory).
#pragma once
#include <cstddef>
#include <cstdint>

#include "d3d8/d3d8types.h"

namespace qv::d3d {

struct FormatInfo {
  UINT bytesPerPixel;  // 0 for block-compressed formats
  UINT blockBytes;     // DXT: bytes per 4x4 block; 0 otherwise
  bool hasAlpha;
  bool depth;
  bool stencil;
  bool known;
};
FormatInfo GetFormatInfo(D3DFORMAT format);
bool IsColorFormat(D3DFORMAT format);  // a format textures and surfaces can hold in memory
bool IsDepthFormat(D3DFORMAT format);
bool IsCompressed(D3DFORMAT format);
// Row pitch in bytes (4-byte aligned for pixel formats; a row of blocks for DXT).
UINT RowPitch(D3DFORMAT format, UINT width);
// Rows of the pitch (height, or blocks down for DXT).
UINT RowCount(D3DFORMAT format, UINT height);
size_t SurfaceBytes(D3DFORMAT format, UINT width, UINT height);

// Decodes a width x height region to tightly packed BGRA8 (alpha 255 where the format has none).
void DecodeToBgra(D3DFORMAT format, const BYTE* src, UINT pitch, UINT width, UINT height, BYTE* dst);
// Encodes tightly packed BGRA8 into a pixel format (not DXT, not depth).
void EncodeFromBgra(D3DFORMAT format, const BYTE* src, UINT width, UINT height, BYTE* dst, UINT pitch);
// One pixel of a colour converted to the format's bytes (up to 4), for clears of memory surfaces.
UINT EncodePixel(D3DFORMAT format, D3DCOLOR color, BYTE out[4]);

// Vertex layout of a flexible vertex format.
struct FvfLayout {
  bool valid = false;
  bool rhw = false;         // XYZRHW
  UINT blendWeights = 0;    // XYZB1..XYZB5
  bool lastBetaUbyte4 = false;
  int normal = -1;          // byte offsets, -1 when absent
  int psize = -1;
  int diffuse = -1;
  int specular = -1;
  UINT texCount = 0;
  int tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  UINT texSize[8] = {};     // floats per set
  UINT stride = 0;
};
FvfLayout GetFvfLayout(DWORD fvf);
UINT FvfStride(DWORD fvf);

// Vertices a primitive count needs.
UINT VertexCountFor(D3DPRIMITIVETYPE type, UINT primitiveCount);

const char* FormatName(D3DFORMAT format);

}  // namespace qv::d3d
