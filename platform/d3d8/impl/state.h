// The device's state vector: everything the Set* calls store. Kept apart from the device so that
// state blocks can capture and apply copies of it.
#pragma once
#include <array>
#include <bitset>
#include <map>
#include <set>
#include <vector>

#include "d3d8/d3d8.h"

namespace qv::d3d {

constexpr UINT kMaxStages = 8;
constexpr UINT kMaxStreams = 16;
constexpr UINT kMaxTransforms = 512;  // D3DTS_WORLDMATRIX(255) is the last
constexpr UINT kMaxClipPlanes = 32;
constexpr UINT kMaxVsConstants = 96;

struct LightSlot {
  D3DLIGHT8 light{};
  BOOL enabled = FALSE;
};

struct StreamSlot {
  IDirect3DVertexBuffer8* buffer = nullptr;  // bound with an internal reference
  UINT stride = 0;
};

struct DeviceState {
  std::array<DWORD, D3DRS_MAX_STATE> renderStates{};
  std::array<std::array<DWORD, D3DTSS_MAX_STATE>, kMaxStages> stageStates{};
  std::array<D3DMATRIX, kMaxTransforms> transforms{};
  D3DVIEWPORT8 viewport{};
  D3DMATERIAL8 material{};
  std::map<DWORD, LightSlot> lights;
  std::array<std::array<float, 4>, kMaxClipPlanes> clipPlanes{};
  std::array<IDirect3DBaseTexture8*, kMaxStages> textures{};  // internal references
  std::array<StreamSlot, kMaxStreams> streams{};
  IDirect3DIndexBuffer8* indices = nullptr;  // internal reference
  UINT baseVertexIndex = 0;
  DWORD vertexShader = 0;  // an FVF, or a handle from CreateVertexShader
  DWORD pixelShader = 0;
  std::array<std::array<float, 4>, kMaxVsConstants> vsConstants{};
};

// A state block: the values it holds and which of them it holds. Bindings in `values`
// (textures, streams, indices) carry internal references owned by the block.
struct StateBlock {
  DeviceState values;
  std::bitset<D3DRS_MAX_STATE> renderStates;
  std::array<std::bitset<D3DTSS_MAX_STATE>, kMaxStages> stageStates;
  std::bitset<kMaxTransforms> transforms;
  std::bitset<kMaxClipPlanes> clipPlanes;
  std::bitset<kMaxStages> textures;
  std::bitset<kMaxStreams> streams;
  std::bitset<kMaxVsConstants> vsConstants;
  std::set<DWORD> lights;        // light parameters held
  std::set<DWORD> lightEnables;  // light enable flags held
  bool allLights = false;        // capturing takes every light the device has
  bool viewport = false, material = false, indices = false, vertexShader = false, pixelShader = false;
  // The members above as lists, made when the block's membership is settled (the end of its
  // recording, or its creation): capturing and applying walk only what the block holds.
  struct Members {
    std::vector<uint16_t> renderStates;
    std::vector<uint16_t> stageStates;  // stage * D3DTSS_MAX_STATE + type
    std::vector<uint16_t> transforms;
    std::vector<uint8_t> clipPlanes, vsConstants, textures, streams;
  } members;
  void ListMembers();
};

// Sets the render, stage and transform states and the material to Direct3D 8's defaults
// (bindings are left alone). `autoDepth`: the device has an automatic depth buffer.
void SetDefaultStates(DeviceState& state, bool autoDepth, bool softwareVertexProcessing);

inline DWORD FloatBits(float f) {
  DWORD d;
  static_assert(sizeof d == sizeof f);
  __builtin_memcpy(&d, &f, 4);
  return d;
}
inline float BitsFloat(DWORD d) {
  float f;
  __builtin_memcpy(&f, &d, 4);
  return f;
}

}  // namespace qv::d3d
