// Shared by the framework's device table and the engine's own: the distinct display modes of one
// adapter and the formats they use.
#pragma once
#include "quorvex.h"

namespace qvcore {

struct ModeEntry {
  UINT width;
  UINT height;
  D3DFORMAT format;
};

constexpr int kMaxListedModes = 100;
constexpr int kMaxListedFormats = 20;

struct ModeList {
  ModeEntry modes[kMaxListedModes];
  int modeCount = 0;
  D3DFORMAT formats[kMaxListedFormats];
  int formatCount = 0;
};

// Gathers the adapter's modes of at least minWidth x minHeight, one entry per size and format
// (refresh rates dropped), the desktop format first in the format list, and sorts the modes.
void GatherModes(IDirect3D8* d3d, UINT adapter, D3DFORMAT desktopFormat, UINT minWidth,
                 UINT minHeight, ModeList* list);

// The vertex-processing text of the device statistics.
const char* VertexProcessingText(DWORD behavior, D3DDEVTYPE type);

}  // namespace qvcore
