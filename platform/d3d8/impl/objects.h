// The objects behind the Direct3D 8 interfaces, shared by both backends.
//
// Reference counting follows Direct3D 8: every object created by a device holds a reference to
// the device while the caller holds references to the object, so a device released while
// resources live reports a count above zero. Bindings (SetTexture, SetStreamSource, SetIndices,
// SetRenderTarget) keep objects alive through an internal count without keeping the device alive.
// The surfaces of a texture share the texture's count.
#pragma once
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "d3d8/d3d8.h"
#include "d3d8/impl/formats.h"
#include "d3d8/impl/state.h"
#include "d3d8/recording.h"
#include "d3d8/vshader.h"

namespace qv::d3d {

class DeviceImpl;
class Direct3DImpl;
class TextureBaseImpl;

// What a backend attaches to a resource (GL names). Destroyed with the resource.
struct BackendData {
  virtual ~BackendData() = default;
};

// Reference counts of a device child.
class DeviceChild {
 public:
  explicit DeviceChild(DeviceImpl* device) : m_Device(device) {}
  virtual ~DeviceChild() = default;
  DeviceImpl* Device() const { return m_Device; }

  ULONG PublicAddRef();
  ULONG PublicRelease();
  void InternalAddRef() { ++m_Internal; }
  void InternalRelease();
  ULONG PublicCount() const { return m_Public; }
  void ZeroPublic() { m_Public = 0; }
  // GetDevice of every object: the device with a reference added.
  HRESULT HandOutDevice(IDirect3DDevice8** device);

  // Called when the last reference of either kind is gone.
  virtual void Destroy();
  virtual qv::rec::LiveObject Describe() const = 0;
  // Objects owned by another (texture levels, the device's own surfaces) are not listed as live.
  virtual bool Listed() const { return true; }

  std::unique_ptr<BackendData> backend;

 protected:
  DeviceImpl* m_Device;
  std::atomic<ULONG> m_Public{1};
  std::atomic<ULONG> m_Internal{0};
};

// The IDirect3DResource8 members every resource answers alike: references go through the device
// child's public count, private data is not kept and the priority is only remembered.
template <class Interface, class Child, D3DRESOURCETYPE kType>
class ResourceImpl : public Interface, public Child {
 public:
  using Child::Child;
  ULONG AddRef() override { return this->PublicAddRef(); }
  ULONG Release() override { return this->PublicRelease(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override { return this->HandOutDevice(device); }
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
  HRESULT FreePrivateData(REFGUID) override { return D3DERR_NOTFOUND; }
  DWORD SetPriority(DWORD p) override {
    const DWORD old = m_Priority;
    m_Priority = p;
    return old;
  }
  DWORD GetPriority() override { return m_Priority; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return kType; }

 private:
  DWORD m_Priority = 0;
};

class SurfaceImpl final : public IDirect3DSurface8, public DeviceChild {
 public:
  SurfaceImpl(DeviceImpl* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
              TextureBaseImpl* container, UINT level, UINT face, bool lockable);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override;
  HRESULT GetPrivateData(REFGUID, void*, DWORD*) override;
  HRESULT FreePrivateData(REFGUID) override;
  HRESULT GetContainer(REFIID riid, void** container) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  qv::rec::LiveObject Describe() const override;
  bool Listed() const override { return m_Container == nullptr && !m_Implicit; }
  void Destroy() override;

  // Internal references go to the container for texture levels.
  void Hold();
  void Unhold();

  UINT width, height;
  D3DFORMAT format;
  DWORD usage;
  D3DPOOL pool;
  UINT level, face;
  bool lockable;
  UINT pitch = 0;
  std::vector<BYTE> bits;  // empty for depth surfaces
  bool locked = false;
  bool gpuNewer = false;   // the GPU copy holds drawing not yet read back into `bits`
  bool dirty = true;       // `bits` changed since the GPU copy was made
  TextureBaseImpl* m_Container;
  bool m_Implicit = false;  // the device's back buffer or automatic depth buffer
  DWORD m_LockFlags = 0;

  // Makes `bits` current (reads back drawing). Returns false when there is nothing to read.
  void SyncToMemory();
  void MarkWritten() { dirty = true; gpuNewer = false; }
};

class TextureBaseImpl : public DeviceChild {
 public:
  TextureBaseImpl(DeviceImpl* device, D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, DWORD usage,
                  D3DFORMAT format, D3DPOOL pool);
  ~TextureBaseImpl() override;
  D3DRESOURCETYPE type;
  UINT width, height, levels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  DWORD lod = 0;
  UINT faces;
  // Surfaces, face-major: surfaces[face * levels + level].
  std::vector<SurfaceImpl*> surfaces;
  SurfaceImpl* Level(UINT face, UINT level) const {
    return face < faces && level < levels ? surfaces[face * levels + level] : nullptr;
  }
  virtual IDirect3DBaseTexture8* Interface() = 0;
  qv::rec::LiveObject Describe() const override;
};

class TextureImpl final : public ResourceImpl<IDirect3DTexture8, TextureBaseImpl, D3DRTYPE_TEXTURE> {
 public:
  TextureImpl(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
              D3DPOOL pool)
      : ResourceImpl(device, D3DRTYPE_TEXTURE, width, height, levels, usage, format, pool) {}
  IDirect3DBaseTexture8* Interface() override { return this; }

  HRESULT QueryInterface(REFIID riid, void** object) override;
  DWORD SetLOD(DWORD lodNew) override;
  DWORD GetLOD() override { return lod; }
  DWORD GetLevelCount() override { return levels; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class CubeTextureImpl final
    : public ResourceImpl<IDirect3DCubeTexture8, TextureBaseImpl, D3DRTYPE_CUBETEXTURE> {
 public:
  CubeTextureImpl(DeviceImpl* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : ResourceImpl(device, D3DRTYPE_CUBETEXTURE, edge, edge, levels, usage, format, pool) {}
  IDirect3DBaseTexture8* Interface() override { return this; }

  HRESULT QueryInterface(REFIID riid, void** object) override;
  DWORD SetLOD(DWORD lodNew) override;
  DWORD GetLOD() override { return lod; }
  DWORD GetLevelCount() override { return levels; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
};

// Shared body of vertex and index buffers.
class BufferData {
 public:
  std::vector<BYTE> bytes;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_DEFAULT;
  UINT lockCount = 0;
  // Byte range written since the GPU copy was made (empty when dirtyEnd <= dirtyBegin).
  size_t dirtyBegin = 0, dirtyEnd = 0;
  void MarkDirty(size_t begin, size_t end) {
    if (dirtyEnd <= dirtyBegin) {
      dirtyBegin = begin;
      dirtyEnd = end;
    } else {
      dirtyBegin = std::min(dirtyBegin, begin);
      dirtyEnd = std::max(dirtyEnd, end);
    }
  }
  HRESULT Lock(DeviceImpl* device, UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT Unlock();
};

class VertexBufferImpl final
    : public ResourceImpl<IDirect3DVertexBuffer8, DeviceChild, D3DRTYPE_VERTEXBUFFER> {
 public:
  VertexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  qv::rec::LiveObject Describe() const override;

  BufferData data;
  DWORD fvf;
};

class IndexBufferImpl final
    : public ResourceImpl<IDirect3DIndexBuffer8, DeviceChild, D3DRTYPE_INDEXBUFFER> {
 public:
  IndexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  qv::rec::LiveObject Describe() const override;

  BufferData data;
  D3DFORMAT format;
};

// Everything a backend needs to draw one call.
struct DrawCall {
  D3DPRIMITIVETYPE type;
  UINT primitiveCount;
  UINT vertexCount;  // vertices (non-indexed) or indices (indexed) consumed
  bool indexed;
  // Vertices: a buffer (stream 0) or caller memory.
  VertexBufferImpl* vertexBuffer = nullptr;
  const BYTE* vertexData = nullptr;  // caller memory (UP draws)
  size_t vertexDataBytes = 0;
  UINT stride;
  INT firstVertex = 0;  // non-indexed: first vertex; indexed: base vertex index
  UINT minIndex = 0, numVertices = 0;
  // Indices: a buffer or caller memory.
  IndexBufferImpl* indexBuffer = nullptr;
  const BYTE* indexData = nullptr;
  UINT indexSize = 2;
  UINT startIndex = 0;
  DWORD fvf;
};

// Adapter description shared by both backends.
struct AdapterInfo {
  D3DADAPTER_IDENTIFIER8 identifier{};
  D3DDISPLAYMODE desktop{};
  std::vector<D3DDISPLAYMODE> modes;
  D3DCAPS8 halCaps{};
  D3DCAPS8 refCaps{};
  bool hasHal = true;
  UINT availableTextureMem = 64u << 20;
};
AdapterInfo StandardAdapter(UINT desktopWidth, UINT desktopHeight, UINT desktopRefresh);

// Failure injection (process-wide).
bool TakeInjectedFailure(const char* entry, HRESULT* result);

struct VertexShaderRecord {
  std::vector<DWORD> declaration;
  std::vector<DWORD> function;
  DWORD usage = 0;
  qv::vs::Declaration layout;  // the parsed declaration
  qv::vs::Program program;     // the parsed function (empty without one)
  bool hasFunction = false;
  uint64_t serial = 0;         // unique per device, for program caches
};

class DeviceImpl : public IDirect3DDevice8 {
 public:
  DeviceImpl(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags);
  // Second stage of creation: validates the parameters, makes the implicit surfaces, starts the
  // backend. Fills `pp` with the values used.
  HRESULT Init(D3DPRESENT_PARAMETERS* pp);

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDirect3DDevice8
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
  HRESULT GetDirect3D(IDirect3D8** d3d8) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface8* cursorBitmap) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pp) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const RGNDATA* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT GetRasterStatus(D3DRASTER_STATUS* rasterStatus) override;
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture8** cubeTexture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** vertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** indexBuffer) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             BOOL lockable, IDirect3DSurface8** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                    IDirect3DSurface8* destination, const POINT* destPoints) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* destSurface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(DWORD* token) override;
  HRESULT ApplyStateBlock(DWORD token) override;
  HRESULT CaptureStateBlock(DWORD token) override;
  HRESULT DeleteStateBlock(DWORD token) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override;
  HRESULT SetClipStatus(const D3DCLIPSTATUS8* clipStatus) override;
  HRESULT GetClipStatus(D3DCLIPSTATUS8* clipStatus) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD* numPasses) override;
  HRESULT GetInfo(DWORD devInfoId, void* devInfoStruct, DWORD devInfoStructSize) override;
  HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override;
  HRESULT GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override;
  HRESULT SetCurrentTexturePalette(UINT paletteNumber) override;
  HRESULT GetCurrentTexturePalette(UINT* paletteNumber) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices,
                                 UINT primitiveCount, const void* indexData, D3DFORMAT indexDataFormat,
                                 const void* vertexData, UINT stride) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) override;
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT SetPixelShader(DWORD handle) override;
  HRESULT GetPixelShader(DWORD* handle) override;
  HRESULT DeletePixelShader(DWORD handle) override;
  HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override;

  // Used by resources and the test interface.
  std::recursive_mutex& Mutex() { return m_Mutex; }
  void Register(DeviceChild* child);
  void Unregister(DeviceChild* child);
  std::vector<qv::rec::LiveObject> LiveObjects();
  std::vector<qv::rec::Call>* Log() { return m_Log.get(); }
  void SetCooperative(HRESULT level) { m_Cooperative = level; }
  const DeviceState& State() const { return m_State; }
  // The shader record of a handle from CreateVertexShader, or null.
  const VertexShaderRecord* VertexShader(DWORD handle) const;
  const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_Present; }
  SurfaceImpl* CurrentRenderTarget() const { return m_RenderTarget; }
  SurfaceImpl* CurrentDepthStencil() const { return m_DepthStencil; }

  // Backend hooks.
  virtual void ReadBack(SurfaceImpl* surface) {}  // GPU drawing into surface->bits
  // GPU drawing inside `rect` only into surface->bits (the rest of them stays as it was).
  virtual void ReadBackRect(SurfaceImpl* surface, const RECT& rect) { ReadBack(surface); }
  virtual void ResourceGone(DeviceChild* child) {}

 protected:
  ~DeviceImpl() override;
  virtual HRESULT BackendInit() { return D3D_OK; }
  virtual void BackendShutdown() {}
  virtual HRESULT BackendReset() { return D3D_OK; }
  // Clear of the current target; the common code has already cleared memory-only surfaces.
  virtual void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                            DWORD stencil) {}
  virtual void BackendDraw(const DrawCall& call) {}
  virtual HRESULT BackendPresent(const RECT* src, const RECT* dst, HWND override) { return D3D_OK; }
  // After a Present that succeeded, out of the device's lock, on the thread that presented.
  virtual void BackendPresented() {}
  virtual void BackendGamma(const D3DGAMMARAMP& ramp) {}
  // Memory-only backends clear targets in memory; the GL backend clears on the GPU.
  virtual bool ClearsInMemory() const { return true; }
  // Client size of the window a windowed device without a back-buffer size takes.
  virtual void WindowClientSize(HWND window, UINT* width, UINT* height) {}

  void Record(qv::rec::Call call);
  HRESULT Fail(const char* entry);
  HRESULT ValidateDraw(DrawCall& call);
  HRESULT DoDraw(DrawCall& call, const char* name);
  void ReleaseBindings();
  HRESULT CreateImplicitSurfaces();
  void ReleaseImplicitSurfaces();
  HRESULT CheckPresentParameters(D3DPRESENT_PARAMETERS* pp);
  void ClearMemory(SurfaceImpl* target, DWORD count, const D3DRECT* rects, D3DCOLOR color);
  // State blocks (state_blocks.cpp). While a block is being recorded the setters write into it
  // and leave the device's own state alone.
  DeviceState& Target() { return m_RecordingBlock ? m_RecordingBlock->values : m_State; }
  void CopyBlockState(const StateBlock& which, const DeviceState& from, DeviceState& to, bool capture);
  void CaptureInto(StateBlock& block);
  void ReleaseBlock(StateBlock& block);
  void ReleaseStateBlocks();
  bool ValidVertexShader(DWORD handle) const;

  std::recursive_mutex m_Mutex;
  std::atomic<ULONG> m_Refs{1};
  Direct3DImpl* m_D3D;
  UINT m_Adapter;
  D3DDEVTYPE m_Type;
  HWND m_Focus;
  DWORD m_Flags;
  D3DPRESENT_PARAMETERS m_Present{};
  D3DCAPS8 m_Caps{};
  DeviceState m_State;
  HRESULT m_Cooperative = D3D_OK;
  bool m_InScene = false;
  SurfaceImpl* m_BackBuffer = nullptr;
  SurfaceImpl* m_AutoDepth = nullptr;
  SurfaceImpl* m_RenderTarget = nullptr;  // internal reference
  SurfaceImpl* m_DepthStencil = nullptr;  // internal reference
  D3DGAMMARAMP m_Gamma{};
  BOOL m_CursorShown = FALSE;
  POINT m_CursorPos{};
  std::set<DeviceChild*> m_Children;
  std::unique_ptr<std::vector<qv::rec::Call>> m_Log;
  std::vector<VertexShaderRecord*> m_VertexShaders;
  uint64_t m_ShaderSerial = 0;
  std::map<DWORD, std::unique_ptr<StateBlock>> m_StateBlocks;
  std::unique_ptr<StateBlock> m_RecordingBlock;
  DWORD m_NextStateBlock = 1;
  bool m_Destroying = false;
};

class Direct3DImpl final : public IDirect3D8 {
 public:
  Direct3DImpl(bool recording, AdapterInfo adapter);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++m_Refs; }
  ULONG Release() override;
  HRESULT RegisterSoftwareDevice(void*) override { return D3D_OK; }
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE rtype, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HMONITOR GetAdapterMonitor(UINT adapter) override { return nullptr; }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** device) override;

  const AdapterInfo& Adapter() const { return m_Adapter; }
  bool Recording() const { return m_Recording; }
  const D3DCAPS8* CapsFor(D3DDEVTYPE type) const;

 private:
  ~Direct3DImpl() = default;
  std::atomic<ULONG> m_Refs{1};
  bool m_Recording;
  AdapterInfo m_Adapter;
};

// Made by the backends.
DeviceImpl* CreateRecordingDevice(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags);
DeviceImpl* CreateGlDevice(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags);
// The GL backend's adapter (desktop mode from the display); false when no video is available.
bool QueryGlDesktop(UINT* width, UINT* height, UINT* refresh);

DeviceImpl* AsDevice(IDirect3DDevice8* device);
SurfaceImpl* AsSurface(IDirect3DSurface8* s);
TextureBaseImpl* AsTexture(IDirect3DBaseTexture8* t);
VertexBufferImpl* AsVertexBuffer(IDirect3DVertexBuffer8* b);
IndexBufferImpl* AsIndexBuffer(IDirect3DIndexBuffer8* b);

extern std::atomic<size_t> g_LiveDevices;
extern std::atomic<size_t> g_LiveResources;

}  // namespace qv::d3d
