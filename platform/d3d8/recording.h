// Test interface of the recording backend: the call log, injected adapters, capabilities and
// failures, a lost device, and the objects still alive.
//
//   qv::SetDeviceBackend(qv::DeviceBackend::Recording);
//   IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
//   ... create the device, run the code under test ...
//   EXPECT_EQ(qv::rec::CallNames(device), (std::vector<std::string>{"BeginScene", "DrawPrimitive", ...}));
#pragma once
#include <string>
#include <vector>

#include "d3d8/d3d8.h"
#include "d3d8/vshader.h"

namespace qv::rec {

// One recorded device call. Numeric arguments appear in `args` in the order of the call's
// parameters (floats by their bit pattern); resources in `object`.
struct Call {
  std::string name;               // the entry point, e.g. "DrawIndexedPrimitive"
  std::vector<DWORD> args;        // numeric arguments
  const void* object = nullptr;   // resource argument (texture, buffer, surface), or null
  const void* object2 = nullptr;  // second resource argument (depth surface, CopyRects target)
  D3DMATRIX matrix{};             // SetTransform, MultiplyTransform: the matrix given
  std::vector<RECT> rects;        // Clear (as RECT), Present (source, destination), CopyRects
  // Draws: the vertex format and stride in use and a copy of the vertices and indices drawn
  // (for buffer draws, the referenced range of stream 0 and of the index buffer).
  DWORD fvf = 0;
  UINT stride = 0;
  std::vector<BYTE> vertices;
  std::vector<BYTE> indices;
  HRESULT result = S_OK;          // what the call returned
};

// The calls recorded on a device of the recording backend, oldest first.
const std::vector<Call>& Calls(IDirect3DDevice8* device);
// State block calls are logged as "BeginStateBlock", "EndStateBlock" (args: token),
// "CreateStateBlock" (type, token), "CaptureStateBlock", "ApplyStateBlock", "DeleteStateBlock"
// (token); setters called while a block is recorded are logged as usual.
// "CreateVertexShader" is logged with args (handle, usage).
// Names only; with `withStates` false the state setters (SetRenderState, SetTextureStageState,
// SetTransform, SetTexture, SetStreamSource, SetIndices, SetVertexShader, SetPixelShader,
// SetViewport, SetMaterial, SetLight, LightEnable) are left out.
std::vector<std::string> CallNames(IDirect3DDevice8* device, bool withStates = true);
// Calls of one name.
std::vector<Call> CallsNamed(IDirect3DDevice8* device, const std::string& name);
void ClearCalls(IDirect3DDevice8* device);
// A one-line text of a call, e.g. "Clear(0, 7, 0xff000000, 1, 0)".
std::string Describe(const Call& call);

// Failure injection, process-wide and for both backends: the next `count` calls of `entry`
// (after `skip` successful ones) return `result` without effect. Entries: "CreateDevice",
// "CreateTexture", "CreateCubeTexture", "CreateVertexBuffer", "CreateIndexBuffer",
// "CreateImageSurface", "CreateRenderTarget", "CreateDepthStencilSurface", "LockRect" (textures,
// cube textures and surfaces), "Lock" (vertex and index buffers), "BeginScene", "EndScene",
// "Present", "Reset", "Clear", "DrawPrimitive", "DrawIndexedPrimitive", "DrawPrimitiveUP",
// "DrawIndexedPrimitiveUP", "SetRenderTarget", "CopyRects", "GetBackBuffer".
void FailNext(const std::string& entry, HRESULT result, int count = 1, int skip = 0);
void ClearFailures();

// Puts the device into a cooperative state: D3DERR_DEVICELOST (lost: Present and
// TestCooperativeLevel report it, Reset fails), D3DERR_DEVICENOTRESET (Reset may be called),
// or D3D_OK.
void SetCooperativeLevel(IDirect3DDevice8* device, HRESULT level);

// The adapter the recording backend reports. Changes apply to Direct3D objects created later.
struct Adapter {
  D3DADAPTER_IDENTIFIER8 identifier;
  D3DDISPLAYMODE desktop;
  std::vector<D3DDISPLAYMODE> modes;  // what GetAdapterModeCount/EnumAdapterModes list
  D3DCAPS8 halCaps;                   // GetDeviceCaps for D3DDEVTYPE_HAL
  D3DCAPS8 refCaps;                   // for D3DDEVTYPE_REF and D3DDEVTYPE_SW
  bool hasHal = true;                 // false: CheckDeviceType and CreateDevice refuse HAL
  UINT availableTextureMem = 64u << 20;
};
Adapter DefaultAdapter();
void SetAdapter(const Adapter& adapter);
void ResetAdapter();

// Objects created on a device and still alive (referenced by the caller or bound to the device).
struct LiveObject {
  std::string kind;  // "Texture", "CubeTexture", "Surface", "VertexBuffer", "IndexBuffer"
  ULONG references;  // the caller's references
  D3DPOOL pool;
  DWORD usage;
  D3DFORMAT format;
  UINT width, height, size;
};
std::vector<LiveObject> LiveResources(IDirect3DDevice8* device);
// Devices and resources alive in the process, on either backend.
size_t LiveDeviceCount();
size_t LiveResourceCount();
// The reference count of any object (AddRef then Release).
ULONG RefCount(IUnknown* object);

// Runs the device's current vertex shader (a handle from CreateVertexShader with a function) on
// one vertex laid out as its declaration says, with the device's constants, on the CPU
// interpreter. False when no such shader is set. Either backend.
bool ShadeVertex(IDirect3DDevice8* device, const void* vertex, qv::vs::Outputs* out);

// Clears failures and restores the default adapter.
void ResetAll();

}  // namespace qv::rec
