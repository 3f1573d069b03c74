/*
 * Answers the Direct3D 8 entry calls: it describes one adapter, numbered 0, and creates devices on
 * it. Direct3DCreate8 reads the process-wide backend setting, builds an AdapterInfo and hands it
 * to a new Direct3DImpl, which answers the capability, mode and format queries from its own copy.
 * CreateDevice then checks its arguments, asks the recording or OpenGL factory for a device and
 * runs its Init. The qv::rec functions let tests replace the recording adapter or queue failures
 * by entry name; those two sets of globals have separate mutexes. Adapter or backend changes must
 * come before Direct3DCreate8 to have an effect on the object it returns.
 */
#include <cstring>
#include <map>

#include "d3d8/backend.h"
#include "d3d8/impl/objects.h"

// Interface identifiers of this platform layer (their values only need to be distinct).
#ifndef QV_IID_IUNKNOWN_DEFINED
#define QV_IID_IUNKNOWN_DEFINED
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
#endif
const IID IID_IDirect3D8 = {0x51760001, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IDirect3DDevice8 = {0x51760002, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x02}};
const IID IID_IDirect3DResource8 = {0x51760003, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x03}};
const IID IID_IDirect3DBaseTexture8 = {0x51760004, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x04}};
const IID IID_IDirect3DTexture8 = {0x51760005, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x05}};
const IID IID_IDirect3DCubeTexture8 = {0x51760006, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x06}};
const IID IID_IDirect3DSurface8 = {0x51760007, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x07}};
const IID IID_IDirect3DVertexBuffer8 = {0x51760008, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x08}};
const IID IID_IDirect3DIndexBuffer8 = {0x51760009, 0x0d38, 0x4a50, {0x8a, 0x71, 0x51, 0x76, 0x00, 0x00, 0x00, 0x09}};

namespace qv {
namespace {
// Read once per Direct3DCreate8 call; an existing object keeps the choice in m_Recording, so a
// later switch affects new objects only.
std::atomic<DeviceBackend> g_Backend{DeviceBackend::OpenGL};
}
void SetDeviceBackend(DeviceBackend backend) { g_Backend = backend; }
DeviceBackend GetDeviceBackend() { return g_Backend; }
}  // namespace qv

namespace qv::d3d {

namespace {

// One queued failure for an entry name: the first skip calls pass, then the next count calls
// return result.
struct Injection {
  HRESULT result;
  int count;
  int skip;
};
std::mutex g_InjectMutex;
// Keyed by the entry name that the failing method passes to TakeInjectedFailure; guarded by
// g_InjectMutex.
std::map<std::string, Injection> g_Injections;
// Mirrors whether g_Injections has entries, so that the usual case with no failures queued takes
// no lock. Each change to the map must update it while the mutex is held.
std::atomic<bool> g_AnyInjection{false};

std::mutex g_AdapterMutex;
// False means g_Adapter holds nothing to use and the standard adapter applies. Both are guarded by
// g_AdapterMutex.
bool g_AdapterSet = false;
AdapterInfo g_Adapter;

// Builds the same capabilities for either device type; only DeviceType differs. Value
// initialisation zeroes the structure first, so a field not assigned below, such as the volume
// texture filter caps, reports no support.
D3DCAPS8 StandardCaps(D3DDEVTYPE type) {
  D3DCAPS8 c{};
  c.DeviceType = type;
  c.AdapterOrdinal = 0;
  c.Caps = D3DCAPS_READ_SCANLINE;
  c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_DYNAMICTEXTURES |
            D3DCAPS2_CANMANAGERESOURCE;
  c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  c.CursorCaps = D3DCURSORCAPS_COLOR;
  c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
              D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
              D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
              D3DDEVCAPS_PUREDEVICE;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP |
                        D3DPMISCCAPS_TSSARGTEMP;
  c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                 D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGRANGE |
                 D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_WBUFFER | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG |
                 D3DPRASTERCAPS_COLORPERSPECTIVE;
  // All eight comparison functions are reported for both the depth and the alpha test.
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
  c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                D3DPSHADECAPS_FOGGOURAUD;
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                  D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  c.TextureFilterCaps = c.CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                                  D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                                                  D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                                                  D3DPTFILTERCAPS_MAGFLINEAR;
  c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                         D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
  c.MaxTextureWidth = c.MaxTextureHeight = 4096;
  c.MaxVolumeExtent = 256;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 4096;
  c.MaxAnisotropy = 16;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = c.GuardBandTop = -8192.f;
  c.GuardBandRight = c.GuardBandBottom = 8192.f;
  c.StencilCaps = 0xFF;
  c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  // Takes the two environment bump mapping operations out of the full mask, so an application that
  // checks the caps does not choose them.
  c.TextureOpCaps = 0x03FFFFFF & ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                           D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c.MaxActiveLights = 8;
  c.MaxUserClipPlanes = 6;
  c.MaxVertexBlendMatrices = 4;
  // Zero reports no indexed vertex blending, although up to four matrices can be blended by
  // weight.
  c.MaxVertexBlendMatrixIndex = 0;
  c.MaxPointSize = 64.f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = 16;
  c.MaxStreamStride = 255;
  c.VertexShaderVersion = D3DVS_VERSION(1, 1);
  c.MaxVertexShaderConst = 96;
  // Version 0 reports no pixel shader support, which leaves applications to use the texture
  // stages.
  c.PixelShaderVersion = 0;
  c.MaxPixelShaderValue = 1.f;
  return c;
}

}  // namespace

// Describes an adapter from a desktop size and refresh rate. With 1024x768 at 60 Hz each format
// gets 640x480 and 800x600 at 60 and 75 Hz plus 1024x768 at 60 Hz: five modes, ten in all. hasHal
// and availableTextureMem are not assigned here and keep what AdapterInfo gives them.
AdapterInfo StandardAdapter(UINT dw, UINT dh, UINT refresh) {
  AdapterInfo a;
  strcpy(a.identifier.Driver, "qvd3d8");
  strcpy(a.identifier.Description, "Quorvex OpenGL Device");
  // The version is packed as four 16-bit parts, highest first, so this reads as 8.0.0.220.
  a.identifier.DriverVersion.QuadPart = (LONGLONG(8) << 48) | 220;
  a.identifier.VendorId = 0x5176;
  a.identifier.DeviceId = 0x0008;
  a.identifier.WHQLLevel = 1;
  a.desktop = {dw, dh, refresh, D3DFMT_X8R8G8B8};
  const D3DFORMAT formats[2] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  struct Size {
    UINT w, h;
  };
  std::vector<Size> sizes = {{640, 480}, {800, 600}, {1024, 768}};
  bool desktopListed = false;
  // The desktop size is added only if it is not one of the standard three, otherwise its modes
  // would be listed twice.
  for (auto& s : sizes) desktopListed |= s.w == dw && s.h == dh;
  if (!desktopListed) sizes.push_back({dw, dh});
  for (D3DFORMAT f : formats) {
    for (auto& s : sizes) {
      if (s.w == dw && s.h == dh) {
        a.modes.push_back({s.w, s.h, refresh, f});
        // The desktop size is offered at its own rate and at 60 Hz; the test avoids a duplicate
        // when the desktop already runs at 60.
        if (refresh != 60) a.modes.push_back({s.w, s.h, 60, f});
      } else {
        a.modes.push_back({s.w, s.h, 60, f});
        a.modes.push_back({s.w, s.h, 75, f});
      }
    }
  }
  a.halCaps = StandardCaps(D3DDEVTYPE_HAL);
  a.refCaps = StandardCaps(D3DDEVTYPE_REF);
  return a;
}

// Returns true and fills result when the named entry must fail now; otherwise result is left
// untouched. With skip 1 and count 2, the first call passes, the second and third fail, and the
// entry is then gone.
bool TakeInjectedFailure(const char* entry, HRESULT* result) {
  if (!g_AnyInjection) return false;
  std::lock_guard<std::mutex> lock(g_InjectMutex);
  auto it = g_Injections.find(entry);
  if (it == g_Injections.end()) return false;
  if (it->second.skip > 0) {
    // A skipped call uses up skip only; count starts to fall once skip reaches zero.
    --it->second.skip;
    return false;
  }
  *result = it->second.result;
  // The decrement comes before the test, so a count of 1 or less fires once. The result was copied
  // out above because the erase destroys the entry.
  if (--it->second.count <= 0) g_Injections.erase(it);
  // Recomputed under the lock, as other entry names may still have failures queued.
  g_AnyInjection = !g_Injections.empty();
  return true;
}

// ---------------------------------------------------------------------------------------------

Direct3DImpl::Direct3DImpl(bool recording, AdapterInfo adapter)
    : m_Recording(recording), m_Adapter(std::move(adapter)) {}

// Both accepted identifiers yield the same pointer, with a reference added that the caller must
// release. On an unknown identifier the output is set to null.
HRESULT Direct3DImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3D8)) {
    *object = static_cast<IDirect3D8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3DImpl::Release() {
  // The new count is kept in a local because m_Refs no longer exists after the delete.
  ULONG n = --m_Refs;
  if (n == 0) delete this;
  return n;
}

// Null means that the device type is unknown, or is HAL on an adapter without it; the callers turn
// that into D3DERR_INVALIDCALL. The pointer refers into m_Adapter and lives as long as this
// object. The software type shares the reference capabilities.
const D3DCAPS8* Direct3DImpl::CapsFor(D3DDEVTYPE type) const {
  switch (type) {
    case D3DDEVTYPE_HAL: return m_Adapter.hasHal ? &m_Adapter.halCaps : nullptr;
    case D3DDEVTYPE_REF:
    case D3DDEVTYPE_SW: return &m_Adapter.refCaps;
    default: return nullptr;
  }
}

HRESULT Direct3DImpl::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) {
  if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
  *id = m_Adapter.identifier;
  // Clears the level in the caller's copy only; m_Adapter keeps it for later calls.
  if (flags & D3DENUM_NO_WHQL_LEVEL) id->WHQLLevel = 0;
  return D3D_OK;
}

// Counts the modes of all formats together; the valid indexes for EnumAdapterModes run from 0 to
// one below this.
UINT Direct3DImpl::GetAdapterModeCount(UINT adapter) { return adapter == 0 ? UINT(m_Adapter.modes.size()) : 0; }

HRESULT Direct3DImpl::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter != 0 || !out || mode >= m_Adapter.modes.size()) return D3DERR_INVALIDCALL;
  *out = m_Adapter.modes[mode];
  return D3D_OK;
}

HRESULT Direct3DImpl::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  *out = m_Adapter.desktop;
  return D3D_OK;
}

namespace {
// The three format tests nest: back buffers add A8R8G8B8 to the display formats, and render
// targets add A4R4G4B4 to those. Widening one widens the ones built on it.
bool IsDisplayFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5;
}
bool IsBackBufferFormat(D3DFORMAT f) { return IsDisplayFormat(f) || f == D3DFMT_A8R8G8B8; }
bool IsRenderTargetFormat(D3DFORMAT f) { return IsBackBufferFormat(f) || f == D3DFMT_A4R4G4B4; }
// A back buffer matches a display format that differs from it in the alpha bits only.
bool SameFormatFamily(D3DFORMAT display, D3DFORMAT backBuffer) {
  // The display format decides the family, so the test is not symmetric: A1R5G5B5 is accepted as a
  // back buffer for X1R5G5B5, but as a display format it falls to the default and matches nothing.
  switch (display) {
    case D3DFMT_X8R8G8B8: return backBuffer == D3DFMT_X8R8G8B8 || backBuffer == D3DFMT_A8R8G8B8;
    case D3DFMT_R5G6B5: return backBuffer == D3DFMT_R5G6B5;
    case D3DFMT_X1R5G5B5: return backBuffer == D3DFMT_X1R5G5B5 || backBuffer == D3DFMT_A1R5G5B5;
    default: return false;
  }
}
}  // namespace

// Bad arguments give D3DERR_INVALIDCALL, while a valid question with a negative answer gives
// D3DERR_NOTAVAILABLE. On an X8R8G8B8 desktop, R5G6B5 for both formats fails in a window but
// passes in full screen if the mode list has an R5G6B5 mode.
HRESULT Direct3DImpl::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                      D3DFORMAT backBufferFormat, BOOL windowed) {
  if (adapter != 0 || !CapsFor(type)) return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(displayFormat) || !IsBackBufferFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    // A window shows in the desktop's mode: the back buffer must belong to its format family.
    if (displayFormat != m_Adapter.desktop.Format) return D3DERR_NOTAVAILABLE;
  } else {
    // Full screen needs a mode of the display format.
    bool hasMode = false;
    // The standard adapter lists X8R8G8B8 and R5G6B5 modes only, so X1R5G5B5 passes the display
    // format test above but fails here.
    for (const D3DDISPLAYMODE& m : m_Adapter.modes) hasMode |= m.Format == displayFormat;
    if (!hasMode) return D3DERR_NOTAVAILABLE;
  }
  return SameFormatFamily(displayFormat, backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The order of the tests matters: depth-stencil usage is decided first, then render target usage,
// both without regard to the resource type. Only a request with neither usage is judged by its
// type, and what remains after buffers and volumes needs a colour format.
HRESULT Direct3DImpl::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE rtype, D3DFORMAT checkFormat) {
  if (adapter != 0 || !CapsFor(type) || adapterFormat == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    // D16_LOCKABLE is refused here even though it may count as a depth format.
    return IsDepthFormat(checkFormat) && checkFormat != D3DFMT_D16_LOCKABLE ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if (usage & D3DUSAGE_RENDERTARGET) return IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (rtype == D3DRTYPE_VERTEXBUFFER) return checkFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (rtype == D3DRTYPE_INDEXBUFFER)
    return checkFormat == D3DFMT_INDEX16 || checkFormat == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (rtype == D3DRTYPE_VOLUMETEXTURE || rtype == D3DRTYPE_VOLUME) return D3DERR_NOTAVAILABLE;
  return IsColorFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3DImpl::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                                 D3DMULTISAMPLE_TYPE multiSampleType) {
  if (adapter != 0 || !CapsFor(type)) return D3DERR_INVALIDCALL;
  return multiSampleType == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Any depth format is accepted with any render target format; no pairing by bit depth is required.
HRESULT Direct3DImpl::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                             D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (adapter != 0 || !CapsFor(type)) return D3DERR_INVALIDCALL;
  if (!IsDepthFormat(depthStencilFormat) || !IsRenderTargetFormat(renderTargetFormat)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3DImpl::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  const D3DCAPS8* c = CapsFor(type);
  if (adapter != 0 || !caps || !c) return D3DERR_INVALIDCALL;
  *caps = *c;
  return D3D_OK;
}

// Creates and initialises a device; on success the caller owns the reference in out. The output is
// cleared before the other checks, so each later failure leaves it null.
HRESULT Direct3DImpl::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                                   D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!pp || adapter != 0 || !CapsFor(type)) return D3DERR_INVALIDCALL;
  HRESULT injected;
  // Comes after the pointer, adapter and type checks, so a call they reject does not use up a
  // queued failure. The flags are checked later, so a call with bad flags can consume one.
  if (TakeInjectedFailure("CreateDevice", &injected)) return injected;
  DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                      D3DCREATE_MIXED_VERTEXPROCESSING);
  // Comparing the masked bits with each single flag demands exactly one of them: none set, or
  // software and hardware together, matches no case and is rejected.
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  // A pure device is allowed with hardware vertex processing only; mixed is refused as well.
  if ((flags & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING) return D3DERR_INVALIDCALL;
  DeviceImpl* device = m_Recording ? CreateRecordingDevice(this, adapter, type, focusWindow, flags)
                                   : CreateGlDevice(this, adapter, type, focusWindow, flags);
  if (!device) return D3DERR_NOTAVAILABLE;
  HRESULT hr = device->Init(pp);
  if (FAILED(hr)) {
    // The device exists but could not be initialised, so the reference held here is given up and
    // out stays null.
    device->Release();
    return hr;
  }
  *out = device;
  return D3D_OK;
}

// Returns a copy made under the lock, so a later SetAdapter cannot change an adapter already
// handed to a Direct3DImpl.
AdapterInfo CurrentRecordingAdapter() {
  std::lock_guard<std::mutex> lock(g_AdapterMutex);
  if (g_AdapterSet) return g_Adapter;
  return StandardAdapter(1024, 768, 60);
}

}  // namespace qv::d3d

// Returns null on a different SDK version, or when the desktop cannot be queried for OpenGL. The
// recording path makes no desktop query and uses the test adapter instead.
IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  using namespace qv::d3d;
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  if (qv::GetDeviceBackend() == qv::DeviceBackend::Recording) return new Direct3DImpl(true, CurrentRecordingAdapter());
  UINT w = 0, h = 0, refresh = 60;
  if (!QueryGlDesktop(&w, &h, &refresh)) return nullptr;
  return new Direct3DImpl(false, StandardAdapter(w, h, refresh));
}

// ---------------------------------------------------------------------------------------------
// Test interface (the parts that do not need a device)

namespace qv::rec {

// Queues failures for one entry name. A second call for the same name replaces the result and both
// counters rather than adding to them.
void FailNext(const std::string& entry, HRESULT result, int count, int skip) {
  std::lock_guard<std::mutex> lock(qv::d3d::g_InjectMutex);
  qv::d3d::g_Injections[entry] = {result, count, skip};
  qv::d3d::g_AnyInjection = true;
}

void ClearFailures() {
  std::lock_guard<std::mutex> lock(qv::d3d::g_InjectMutex);
  qv::d3d::g_Injections.clear();
  qv::d3d::g_AnyInjection = false;
}

// Gives tests the adapter that applies when none is set, ready to be changed and passed to
// SetAdapter. The two structures are separate types copied field by field, so a new field must be
// added both here and in SetAdapter.
Adapter DefaultAdapter() {
  qv::d3d::AdapterInfo a = qv::d3d::StandardAdapter(1024, 768, 60);
  Adapter r;
  r.identifier = a.identifier;
  r.desktop = a.desktop;
  r.modes = a.modes;
  r.halCaps = a.halCaps;
  r.refCaps = a.refCaps;
  r.hasHal = a.hasHal;
  r.availableTextureMem = a.availableTextureMem;
  return r;
}

// Takes effect for recording objects created afterwards. The flag is set last, under the same lock
// that CurrentRecordingAdapter takes, so a reader sees either no adapter or a complete one.
void SetAdapter(const Adapter& adapter) {
  std::lock_guard<std::mutex> lock(qv::d3d::g_AdapterMutex);
  qv::d3d::AdapterInfo& a = qv::d3d::g_Adapter;
  a.identifier = adapter.identifier;
  a.desktop = adapter.desktop;
  a.modes = adapter.modes;
  a.halCaps = adapter.halCaps;
  a.refCaps = adapter.refCaps;
  a.hasHal = adapter.hasHal;
  a.availableTextureMem = adapter.availableTextureMem;
  qv::d3d::g_AdapterSet = true;
}

// Dropping the flag is enough: the old contents of g_Adapter stay but are not read until
// SetAdapter has overwritten them.
void ResetAdapter() {
  std::lock_guard<std::mutex> lock(qv::d3d::g_AdapterMutex);
  qv::d3d::g_AdapterSet = false;
}

// Takes the two locks one after the other, not nested. The selected backend is left as it is.
void ResetAll() {
  ClearFailures();
  ResetAdapter();
}

size_t LiveDeviceCount() { return qv::d3d::g_LiveDevices; }
size_t LiveResourceCount() { return qv::d3d::g_LiveResources; }

// Reads the count through the interface alone: at 3, AddRef makes it 4 and Release returns 3. The
// extra reference keeps the Release from destroying a live object. Null gives 0.
ULONG RefCount(IUnknown* object) {
  if (!object) return 0;
  object->AddRef();
  return object->Release();
}

}  // namespace qv::rec
