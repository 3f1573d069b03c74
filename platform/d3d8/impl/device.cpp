/*
 * Implements a Direct3D 8 device as a locked state machine in front of a set of Backend calls.
 * Setters validate, write through Target() and, while a state block records, mark the entry in
 * m_RecordingBlock; getters answer from m_State. The draw methods fill a DrawCall and meet in
 * DoDraw, which validates it, hands it to BackendDraw and logs it when m_Log is set. Created
 * resources are registered in m_Children, which Reset inspects and the last Release empties. Init
 * must succeed before the device is used, because it fills m_Present, m_Caps and the implicit
 * surfaces.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "d3d8/impl/objects.h"

namespace qv::d3d {

// Atomic because the constructor and destructor change it without holding a device lock.
std::atomic<size_t> g_LiveDevices{0};

// Declares a local guard, so the lock lasts to the end of the enclosing braces; Present and
// Release add inner braces to end it early. The mutex is recursive, so a thread that holds it can
// enter another locking method.
#define QV_DEVICE_LOCK() std::lock_guard<std::recursive_mutex> qv_device_lock_(m_Mutex)
// The arguments are evaluated only when a log is attached, so an unlogged call builds no Call
// object. Nothing with a side effect belongs in them.
#define QV_RECORD(...)                  \
  do {                                  \
    if (m_Log) Record(__VA_ARGS__);     \
  } while (0)

namespace {

// Arguments are stored as raw DWORDs, so floats go in as FloatBits. Callers that also log a
// result, rectangles or a matrix fill those fields in afterwards.
qv::rec::Call MakeCall(const char* name, std::initializer_list<DWORD> args, const void* object = nullptr,
                       const void* object2 = nullptr) {
  qv::rec::Call c;
  c.name = name;
  c.args = args;
  c.object = object;
  c.object2 = object2;
  return c;
}

// The vertex shader state holds either an FVF code or a shader handle. Bit 0 is reserved in FVF
// codes, and CreateVertexShader sets it in its handles, so it tells the two apart.
bool IsShaderHandle(DWORD handle) { return (handle & 1) != 0; }

// Counts the levels down to 1x1 by halving the larger side: 256x64 takes eight halvings, which
// with the top level makes 9.
UINT FullMipCount(UINT w, UINT h) {
  UINT n = 1, m = std::max(w, h);
  while (m > 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

// The product is built in a local matrix, so the result may be stored over either operand, as
// MultiplyTransform does.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

}  // namespace

DeviceImpl::DeviceImpl(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags)
    : m_D3D(d3d), m_Adapter(adapter), m_Type(type), m_Focus(focus), m_Flags(flags) {
  // Given back in the destructor, so m_D3D stays usable for the whole life of the device.
  m_D3D->AddRef();
  ++g_LiveDevices;
}

DeviceImpl::~DeviceImpl() {
  // Slots emptied by DeleteVertexShader are null, which delete accepts.
  for (VertexShaderRecord* r : m_VertexShaders) delete r;
  m_D3D->Release();
  --g_LiveDevices;
}

// Validates the parameters and fills in defaults in the structure it is given. Init passes the
// caller's own structure, so the caller sees the filled values; Reset passes a copy and writes
// back only the count.
HRESULT DeviceImpl::CheckPresentParameters(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  const AdapterInfo& a = m_D3D->Adapter();
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
  if (pp->BackBufferCount > 3) return D3DERR_INVALIDCALL;
  if (pp->Windowed) {
    if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = a.desktop.Format;
    // Only the dimension that is zero is replaced: width 800 and height 0 over a 1024x768 client
    // area gives 800x768. If the window reports no size, 640 and 480 are used.
    if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
      UINT w = 0, h = 0;
      WindowClientSize(pp->hDeviceWindow ? pp->hDeviceWindow : m_Focus, &w, &h);
      if (pp->BackBufferWidth == 0) pp->BackBufferWidth = w ? w : 640;
      if (pp->BackBufferHeight == 0) pp->BackBufferHeight = h ? h : 480;
    }
    // Checked after the substitution above, so the format tested is the one that will be used.
    if (FAILED(m_D3D->CheckDeviceType(m_Adapter, m_Type, a.desktop.Format, pp->BackBufferFormat, TRUE)))
      return D3DERR_INVALIDCALL;
  } else {
    // Full screen has no defaults: width, height and format must all match one listed mode. The
    // refresh rate is not compared.
    bool listed = false;
    for (const D3DDISPLAYMODE& m : a.modes)
      listed |= m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight &&
                m.Format == pp->BackBufferFormat;
    if (!listed) return D3DERR_INVALIDCALL;
  }
  // Placed after the defaults so that a size taken from the window is limited too.
  if (pp->BackBufferWidth > 8192 || pp->BackBufferHeight > 8192) return D3DERR_INVALIDCALL;
  if (pp->EnableAutoDepthStencil && !IsDepthFormat(pp->AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// The order matters: the default states and the implicit surfaces are built from m_Present, so it
// is copied first, and BackendInit runs once both exist.
HRESULT DeviceImpl::Init(D3DPRESENT_PARAMETERS* pp) {
  QV_DEVICE_LOCK();
  HRESULT hr = CheckPresentParameters(pp);
  if (FAILED(hr)) return hr;
  m_Present = *pp;
  m_Caps = *m_D3D->CapsFor(m_Type);
  SetDefaultStates(m_State, m_Present.EnableAutoDepthStencil, (m_Flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0);
  // Identity ramp. Multiplying by 257 repeats the byte in both halves of the word, so 0 stays 0,
  // 128 becomes 0x8080 and 255 becomes 0xFFFF.
  for (int i = 0; i < 256; ++i) m_Gamma.red[i] = m_Gamma.green[i] = m_Gamma.blue[i] = WORD(i * 257);
  hr = CreateImplicitSurfaces();
  if (FAILED(hr)) return hr;
  hr = BackendInit();
  if (FAILED(hr)) return hr;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateImplicitSurfaces() {
  // One surface is made whatever BackBufferCount says; GetBackBuffer returns it for each index
  // below the count.
  m_BackBuffer = new SurfaceImpl(this, m_Present.BackBufferWidth, m_Present.BackBufferHeight,
                                 m_Present.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, nullptr, 0, 0,
                                 (m_Present.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
  // Unlike the Create methods, nothing here calls the device's AddRef. The device owns these
  // surfaces, and a reference back from them would keep its own count from reaching zero.
  m_BackBuffer->m_Implicit = true;
  m_BackBuffer->ZeroPublic();
  Register(m_BackBuffer);
  if (m_Present.EnableAutoDepthStencil) {
    m_AutoDepth = new SurfaceImpl(this, m_Present.BackBufferWidth, m_Present.BackBufferHeight,
                                  m_Present.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, nullptr, 0,
                                  0, false);
    m_AutoDepth->m_Implicit = true;
    m_AutoDepth->ZeroPublic();
    Register(m_AutoDepth);
  }
  m_RenderTarget = m_BackBuffer;
  // Being bound is counted with Hold, separately from ownership. ReleaseBindings and
  // SetRenderTarget give it back with Unhold.
  m_RenderTarget->Hold();
  m_DepthStencil = m_AutoDepth;
  if (m_DepthStencil) m_DepthStencil->Hold();
  m_State.viewport = {0, 0, m_Present.BackBufferWidth, m_Present.BackBufferHeight, 0.0f, 1.0f};
  return D3D_OK;
}

// Call it after ReleaseBindings, as Reset and Release do. Otherwise m_RenderTarget and
// m_DepthStencil would still point at the deleted surfaces.
void DeviceImpl::ReleaseImplicitSurfaces() {
  // Loops over the addresses of the members so that the members themselves are set to null.
  for (SurfaceImpl** s : {&m_BackBuffer, &m_AutoDepth}) {
    if (!*s) continue;
    // ResourceGone and Unregister both come before the delete, since Unregister still asks the
    // object whether it is listed.
    ResourceGone(*s);
    Unregister(*s);
    delete *s;
    *s = nullptr;
  }
}

// Drops the internal references that the live state holds on textures, streams and indices, and
// the holds on the render target and depth buffer. References kept by state blocks are not touched
// here.
void DeviceImpl::ReleaseBindings() {
  for (auto& t : m_State.textures) {
    if (t) AsTexture(t)->InternalRelease();
    t = nullptr;
  }
  for (auto& s : m_State.streams) {
    if (s.buffer) AsVertexBuffer(s.buffer)->InternalRelease();
    s = StreamSlot{};
  }
  if (m_State.indices) AsIndexBuffer(m_State.indices)->InternalRelease();
  m_State.indices = nullptr;
  m_State.baseVertexIndex = 0;
  SurfaceImpl* rt = m_RenderTarget;
  SurfaceImpl* ds = m_DepthStencil;
  // The members are cleared before Unhold, so the device no longer points at a surface while its
  // hold is being dropped.
  m_RenderTarget = m_DepthStencil = nullptr;
  if (rt) rt->Unhold();
  if (ds) ds->Unhold();
}

// The child joins m_Children in any case, but only listed ones enter the global count. Listed()
// has to give the same answer at Unregister, or the count drifts.
void DeviceImpl::Register(DeviceChild* child) {
  m_Children.insert(child);
  if (child->Listed()) ++g_LiveResources;
}

void DeviceImpl::Unregister(DeviceChild* child) {
  // The result of erase guards the counter: unregistering the same child twice lowers it once.
  if (m_Children.erase(child) && child->Listed()) --g_LiveResources;
}

std::vector<qv::rec::LiveObject> DeviceImpl::LiveObjects() {
  QV_DEVICE_LOCK();
  std::vector<qv::rec::LiveObject> out;
  for (DeviceChild* c : m_Children)
    if (c->Listed()) out.push_back(c->Describe());
  return out;
}

// m_Log must not be null here; callers test it first, directly or through QV_RECORD.
void DeviceImpl::Record(qv::rec::Call call) { m_Log->push_back(std::move(call)); }

HRESULT DeviceImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DDevice8)) {
    *object = static_cast<IDirect3DDevice8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DeviceImpl::AddRef() { return ++m_Refs; }

ULONG DeviceImpl::Release() {
  ULONG before = m_Refs.load();
  // The count is already 0 during the teardown below, so a Release that arrives then must neither
  // wrap it nor start a second teardown.
  if (before == 0) return 0;
  ULONG n = --m_Refs;
  if (n == 0) {
    {
      // The guard sits in its own block because the mutex is a member: it has to be unlocked
      // before delete this destroys it.
      QV_DEVICE_LOCK();
      m_Destroying = true;
      // State blocks and bindings go first because they hold references to resources. The implicit
      // surfaces and then the remaining children are deleted only after that.
      ReleaseStateBlocks();
      ReleaseBindings();
      ReleaseImplicitSurfaces();
      // Whatever is left is only held by containers that are gone; free it with the device.
      while (!m_Children.empty()) {
        // Takes the first element afresh on each pass, because unregistering and deleting a child
        // changes the set and would invalidate a stored iterator.
        DeviceChild* c = *m_Children.begin();
        ResourceGone(c);
        Unregister(c);
        delete c;
      }
      // Runs last, after ResourceGone has been called for each remaining child.
      BackendShutdown();
    }
    delete this;
  }
  return n;
}

HRESULT DeviceImpl::TestCooperativeLevel() {
  QV_DEVICE_LOCK();
  // D3D_OK after a successful Reset, D3DERR_DEVICENOTRESET after a failed one, and
  // D3DERR_DEVICELOST while the device is lost.
  return m_Cooperative;
}

UINT DeviceImpl::GetAvailableTextureMem() { return m_D3D->Adapter().availableTextureMem; }
HRESULT DeviceImpl::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

HRESULT DeviceImpl::GetDirect3D(IDirect3D8** d3d8) {
  if (!d3d8) return D3DERR_INVALIDCALL;
  // The caller receives its own reference and must release it.
  m_D3D->AddRef();
  *d3d8 = m_D3D;
  return D3D_OK;
}

HRESULT DeviceImpl::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = m_Caps;
  return D3D_OK;
}

HRESULT DeviceImpl::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  // A windowed device reports the desktop mode. A full-screen one reports its back buffer, with 60
  // Hz in place of a refresh rate of 0.
  if (m_Present.Windowed) {
    *mode = m_D3D->Adapter().desktop;
  } else {
    *mode = {m_Present.BackBufferWidth, m_Present.BackBufferHeight,
             m_Present.FullScreen_RefreshRateInHz ? m_Present.FullScreen_RefreshRateInHz : 60,
             m_Present.BackBufferFormat};
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return D3DERR_INVALIDCALL;
  *p = {m_Adapter, m_Type, m_Focus, m_Flags};
  return D3D_OK;
}

HRESULT DeviceImpl::SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* bitmap) {
  QV_DEVICE_LOCK();
  SurfaceImpl* s = AsSurface(bitmap);
  // The cursor image must be A8R8G8B8; a null or foreign-format surface is refused before anything
  // is logged.
  if (!s || s->format != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  QV_RECORD(MakeCall("SetCursorProperties", {x, y}, bitmap));
  return D3D_OK;
}

void DeviceImpl::SetCursorPosition(int x, int y, DWORD flags) {
  QV_DEVICE_LOCK();
  m_CursorPos = {x, y};
  // Negative coordinates are logged as their two's complement, so -1 appears as 0xFFFFFFFF.
  QV_RECORD(MakeCall("SetCursorPosition", {DWORD(x), DWORD(y), flags}));
}

BOOL DeviceImpl::ShowCursor(BOOL show) {
  QV_DEVICE_LOCK();
  BOOL old = m_CursorShown;
  // The flag is normalized to TRUE or FALSE, so the previous value returned by a later call is one
  // of those two.
  m_CursorShown = show ? TRUE : FALSE;
  QV_RECORD(MakeCall("ShowCursor", {DWORD(show)}));
  return old;
}

// Runs in three stages: decide whether a reset is allowed, rebuild the state and implicit
// surfaces, then set m_Cooperative from the outcome. A refusal in the first stage leaves the
// bindings and surfaces as they were.
HRESULT DeviceImpl::Reset(D3DPRESENT_PARAMETERS* pp) {
  QV_DEVICE_LOCK();
  HRESULT hr = D3D_OK;
  // When a failure is injected, hr already holds it and the real work is skipped, but
  // m_Cooperative and the log are still updated below.
  if (!TakeInjectedFailure("Reset", &hr)) {
    if (m_Cooperative == D3DERR_DEVICELOST) {
      // A lost device cannot be reset. The failure leaves m_Cooperative at D3DERR_DEVICELOST, so
      // it has to change elsewhere before a Reset can go through.
      hr = D3DERR_DEVICELOST;
    } else {
      // Resources of the default pool must be released before a reset, as must the caller's
      // references to the back buffer and depth buffer; while one lives the device stays lost.
      for (DeviceChild* c : m_Children) {
        qv::rec::LiveObject o = c->Describe();
        // Children in other pools, and those with no references, do not stand in the way.
        if (o.references > 0 && (o.pool == D3DPOOL_DEFAULT)) hr = D3DERR_DEVICELOST;
      }
      // The window's size stands in for a zero back-buffer size without being written back:
      // only a back-buffer count of 0 comes back as 1.
      D3DPRESENT_PARAMETERS copy = pp ? *pp : D3DPRESENT_PARAMETERS{};
      // A null pp is passed on as null and fails the check, so the block below may dereference pp.
      if (SUCCEEDED(hr)) hr = CheckPresentParameters(pp ? &copy : nullptr);
      if (SUCCEEDED(hr)) {
        pp->BackBufferCount = copy.BackBufferCount;
        // Bindings are dropped before the surfaces they point to, and m_Present is replaced before
        // the default states and the new surfaces, which are built from it.
        ReleaseBindings();
        ReleaseImplicitSurfaces();
        m_Present = copy;
        SetDefaultStates(m_State, m_Present.EnableAutoDepthStencil,
                         (m_Flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0);
        m_State.streams = {};
        CreateImplicitSurfaces();
        // A reset ends an open scene, so the next BeginScene is accepted.
        m_InScene = false;
        hr = BackendReset();
      }
    }
  }
  // A reset that fails leaves the device waiting for one that succeeds.
  if (SUCCEEDED(hr))
    m_Cooperative = D3D_OK;
  else if (m_Cooperative != D3DERR_DEVICELOST)
    m_Cooperative = D3DERR_DEVICENOTRESET;
  // Failed resets are logged too, with the size the caller asked for rather than the substituted
  // one.
  if (m_Log) {
    qv::rec::Call c = MakeCall("Reset", {pp ? pp->BackBufferWidth : 0, pp ? pp->BackBufferHeight : 0,
                                         pp ? DWORD(pp->BackBufferFormat) : 0, pp ? DWORD(pp->Windowed) : 0});
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

HRESULT DeviceImpl::Present(const RECT* src, const RECT* dst, HWND override, const RGNDATA*) {
  HRESULT hr = D3D_OK;
  {
    // The lock covers the present itself and the logging, and ends with this block so that
    // BackendPresented runs without it.
    QV_DEVICE_LOCK();
    if (!TakeInjectedFailure("Present", &hr)) {
      // A device that needs a reset also answers D3DERR_DEVICELOST here; TestCooperativeLevel
      // tells the two states apart.
      if (m_Cooperative != D3D_OK)
        hr = D3DERR_DEVICELOST;
      else
        hr = BackendPresent(src, dst, override);
    }
    if (m_Log) {
      // The two arguments say which rectangles were given, so a log entry with a single rectangle
      // can still be read as source or destination.
      qv::rec::Call c = MakeCall("Present", {DWORD(src != nullptr), DWORD(dst != nullptr)});
      if (src) c.rects.push_back(*src);
      if (dst) c.rects.push_back(*dst);
      c.result = hr;
      Record(std::move(c));
    }
  }
  // The picture is up and the device free for every thread again.
  if (SUCCEEDED(hr)) BackendPresented();
  return hr;
}

HRESULT DeviceImpl::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
  QV_DEVICE_LOCK();
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  HRESULT hr;
  if (TakeInjectedFailure("GetBackBuffer", &hr)) return hr;
  if (index >= m_Present.BackBufferCount || !m_BackBuffer) return D3DERR_INVALIDCALL;
  // The caller's reference has to be released before Reset, which refuses to run while a
  // default-pool surface is still referenced.
  m_BackBuffer->AddRef();
  *surface = m_BackBuffer;
  return D3D_OK;
}

HRESULT DeviceImpl::GetRasterStatus(D3DRASTER_STATUS* status) {
  if (!status) return D3DERR_INVALIDCALL;
  status->InVBlank = FALSE;
  status->ScanLine = 0;
  return D3D_OK;
}

void DeviceImpl::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
  QV_DEVICE_LOCK();
  // The call has no result to report an error with, so a null ramp is simply ignored.
  if (!ramp) return;
  m_Gamma = *ramp;
  QV_RECORD(MakeCall("SetGammaRamp", {flags}));
  BackendGamma(m_Gamma);
}

void DeviceImpl::GetGammaRamp(D3DGAMMARAMP* ramp) {
  QV_DEVICE_LOCK();
  if (ramp) *ramp = m_Gamma;
}

// The Create methods share one shape: null the output, give way to an injected failure, validate,
// construct, take a device reference, register. The output is therefore null after a failure,
// unless the output pointer itself was null.
HRESULT DeviceImpl::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8** texture) {
  QV_DEVICE_LOCK();
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  HRESULT hr;
  if (TakeInjectedFailure("CreateTexture", &hr)) return hr;
  if (width == 0 || height == 0 || width > m_Caps.MaxTextureWidth || height > m_Caps.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  if (!IsColorFormat(format) || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // Render targets have to live in the default pool, which ties them to Reset: they must be
  // released before it succeeds.
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (usage & (D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_WRITEONLY)) return D3DERR_INVALIDCALL;
  UINT full = FullMipCount(width, height);
  // Zero levels asks for the full chain, so a 256x64 texture gets 9. Asking for more than the full
  // chain fails.
  if (levels == 0) levels = full;
  if (levels > full) return D3DERR_INVALIDCALL;
  auto* t = new TextureImpl(this, width, height, levels, usage, format, pool);
  // Taken on behalf of the new texture, so the device count cannot reach zero while that reference
  // stands.
  AddRef();
  Register(t);
  *texture = t;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture8** cube) {
  QV_DEVICE_LOCK();
  if (!cube) return D3DERR_INVALIDCALL;
  *cube = nullptr;
  HRESULT hr;
  if (TakeInjectedFailure("CreateCubeTexture", &hr)) return hr;
  // A cube has a single edge length, so the width limit covers both dimensions.
  if (edge == 0 || edge > m_Caps.MaxTextureWidth || !IsColorFormat(format) || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  UINT full = FullMipCount(edge, edge);
  if (levels == 0) levels = full;
  if (levels > full) return D3DERR_INVALIDCALL;
  auto* t = new CubeTextureImpl(this, edge, levels, usage, format, pool);
  AddRef();
  Register(t);
  *cube = t;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
  QV_DEVICE_LOCK();
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  HRESULT hr;
  if (TakeInjectedFailure("CreateVertexBuffer", &hr)) return hr;
  // The pool comparison leaves out D3DPOOL_SCRATCH, which textures accept but buffers do not.
  if (length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // With an FVF given, the buffer must hold at least one vertex: position plus diffuse color is 16
  // bytes, so a length of 12 fails. An FVF of 0 skips the test.
  if (fvf && length < FvfStride(fvf)) return D3DERR_INVALIDCALL;
  auto* b = new VertexBufferImpl(this, length, usage, fvf, pool);
  AddRef();
  Register(b);
  *buffer = b;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
  QV_DEVICE_LOCK();
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  HRESULT hr;
  if (TakeInjectedFailure("CreateIndexBuffer", &hr)) return hr;
  if (length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // The format fixes the index size that DrawIndexedPrimitive later uses, 2 or 4 bytes, so no
  // other format is accepted.
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  auto* b = new IndexBufferImpl(this, length, usage, format, pool);
  AddRef();
  Register(b);
  *buffer = b;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                       BOOL lockable, IDirect3DSurface8** surface) {
  QV_DEVICE_LOCK();
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  HRESULT hr;
  if (TakeInjectedFailure("CreateRenderTarget", &hr)) return hr;
  if (width == 0 || height == 0 || width > 8192 || height > 8192 || ms != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  // Asks the adapter whether the format can be a render target under the desktop format, instead
  // of keeping a second list here.
  if (FAILED(m_D3D->CheckDeviceFormat(m_Adapter, m_Type, m_D3D->Adapter().desktop.Format, D3DUSAGE_RENDERTARGET,
                                      D3DRTYPE_SURFACE, format)))
    return D3DERR_INVALIDCALL;
  auto* s = new SurfaceImpl(this, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, nullptr, 0, 0,
                            lockable != FALSE);
  AddRef();
  Register(s);
  *surface = s;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                              IDirect3DSurface8** surface) {
  QV_DEVICE_LOCK();
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  HRESULT hr;
  if (TakeInjectedFailure("CreateDepthStencilSurface", &hr)) return hr;
  if (width == 0 || height == 0 || width > 8192 || height > 8192 || ms != D3DMULTISAMPLE_NONE ||
      !IsDepthFormat(format))
    return D3DERR_INVALIDCALL;
  // The last argument is the lockable flag; depth surfaces are made unlockable.
  auto* s = new SurfaceImpl(this, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, nullptr, 0, 0, false);
  AddRef();
  Register(s);
  *surface = s;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  QV_DEVICE_LOCK();
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  HRESULT hr;
  if (TakeInjectedFailure("CreateImageSurface", &hr)) return hr;
  if (width == 0 || height == 0 || width > 8192 || height > 8192 || !IsColorFormat(format)) return D3DERR_INVALIDCALL;
  // A lockable system-memory surface with usage 0. SetRenderTarget refuses it, as the
  // render-target usage bit is missing.
  auto* s = new SurfaceImpl(this, width, height, format, 0, D3DPOOL_SYSTEMMEM, nullptr, 0, 0, true);
  AddRef();
  Register(s);
  *surface = s;
  return D3D_OK;
}

// Copies rectangles between two different surfaces of the same format, without scaling or
// conversion. Nothing is written unless all rectangles pass, so a bad one leaves the destination
// unchanged.
HRESULT DeviceImpl::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                              IDirect3DSurface8* destination, const POINT* points) {
  QV_DEVICE_LOCK();
  HRESULT hr = D3D_OK;
  SurfaceImpl* src = AsSurface(source);
  SurfaceImpl* dst = AsSurface(destination);
  if (TakeInjectedFailure("CopyRects", &hr)) {
  } else if (!src || !dst || src == dst || src->format != dst->format || src->bits.empty() || dst->bits.empty() ||
             src->locked || dst->locked) {
    hr = D3DERR_INVALIDCALL;
  } else {
    RECT whole = {0, 0, LONG(src->width), LONG(src->height)};
    // Without a rectangle list the whole source is copied once, whatever count was passed.
    if (!rects) count = 1;
    FormatInfo info = GetFormatInfo(src->format);
    // Block-compressed formats store 4x4 pixel blocks, so copies have to start on a block
    // boundary.
    UINT align = info.blockBytes ? 4 : 1;
    // Validate every rectangle before touching anything.
    for (UINT i = 0; i < count && SUCCEEDED(hr); ++i) {
      RECT r = rects ? rects[i] : whole;
      // Without points, each rectangle lands at the position it had in the source.
      POINT p = points ? points[i] : POINT{r.left, r.top};
      if (r.left < 0 || r.top < 0 || r.right > LONG(src->width) || r.bottom > LONG(src->height) ||
          r.left >= r.right || r.top >= r.bottom || p.x < 0 || p.y < 0 ||
          p.x + (r.right - r.left) > LONG(dst->width) || p.y + (r.bottom - r.top) > LONG(dst->height))
        hr = D3DERR_INVALIDCALL;
      // ORing the four values leaves a low bit set if any of them is not a multiple of 4: 8|4|0|6
      // ends in binary 10 and is refused. Right and bottom are not tested, since the copy rounds
      // them up to whole blocks.
      if (align > 1 && ((r.left | r.top | p.x | p.y) & 3)) hr = D3DERR_INVALIDCALL;
    }
    if (SUCCEEDED(hr)) {
      // The copy works on the memory image. The destination is synced too, because pixels outside
      // the rectangles must keep their current contents once it is marked written.
      src->SyncToMemory();
      dst->SyncToMemory();
      for (UINT i = 0; i < count; ++i) {
        RECT r = rects ? rects[i] : whole;
        POINT p = points ? points[i] : POINT{r.left, r.top};
        if (info.blockBytes) {
          // Rounds up to whole blocks: a width of 10 takes 3 blocks, which is 24 bytes with 8-byte
          // blocks.
          UINT rowBytes = ((r.right - r.left + 3) / 4) * info.blockBytes;
          // Here y and dy count rows of blocks, not of pixels; the pitch is the distance between
          // block rows.
          for (LONG y = r.top / 4, dy = p.y / 4; y < (r.bottom + 3) / 4; ++y, ++dy)
            memcpy(dst->bits.data() + size_t(dy) * dst->pitch + size_t(p.x / 4) * info.blockBytes,
                   src->bits.data() + size_t(y) * src->pitch + size_t(r.left / 4) * info.blockBytes, rowBytes);
        } else {
          UINT rowBytes = UINT(r.right - r.left) * info.bytesPerPixel;
          for (LONG y = r.top, dy = p.y; y < r.bottom; ++y, ++dy)
            memcpy(dst->bits.data() + size_t(dy) * dst->pitch + size_t(p.x) * info.bytesPerPixel,
                   src->bits.data() + size_t(y) * src->pitch + size_t(r.left) * info.bytesPerPixel, rowBytes);
        }
      }
      dst->MarkWritten();
    }
  }
  if (m_Log) {
    qv::rec::Call c = MakeCall("CopyRects", {count}, source, destination);
    for (UINT i = 0; rects && i < count; ++i) c.rects.push_back(rects[i]);
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

HRESULT DeviceImpl::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) {
  QV_DEVICE_LOCK();
  TextureBaseImpl* src = AsTexture(source);
  TextureBaseImpl* dst = AsTexture(destination);
  // Equal type, format and top size mean that a given level has the same dimensions in both
  // textures, which the whole-level copy below relies on.
  if (!src || !dst || src->type != dst->type || src->format != dst->format || src->pool != D3DPOOL_SYSTEMMEM ||
      dst->pool != D3DPOOL_DEFAULT || src->width != dst->width || src->height != dst->height)
    return D3DERR_INVALIDCALL;
  // If one chain is shorter, only the levels both textures have are copied, starting from the top.
  UINT levels = std::min(src->levels, dst->levels);
  for (UINT f = 0; f < src->faces; ++f)
    for (UINT l = 0; l < levels; ++l) {
      SurfaceImpl* s = src->Level(f, l);
      SurfaceImpl* d = dst->Level(f, l);
      d->bits = s->bits;
      d->MarkWritten();
    }
  QV_RECORD(MakeCall("UpdateTexture", {}, source, destination));
  return D3D_OK;
}

// Reads the back buffer's memory, converts it to 32-bit BGRA and copies the area both surfaces
// share. There is no scaling, and destination pixels outside that area keep their contents.
HRESULT DeviceImpl::GetFrontBuffer(IDirect3DSurface8* destSurface) {
  QV_DEVICE_LOCK();
  SurfaceImpl* d = AsSurface(destSurface);
  if (!d || d->format != D3DFMT_A8R8G8B8 || !m_BackBuffer) return D3DERR_INVALIDCALL;
  m_BackBuffer->SyncToMemory();
  UINT w = std::min(d->width, m_BackBuffer->width), h = std::min(d->height, m_BackBuffer->height);
  std::vector<BYTE> bgra(size_t(m_BackBuffer->width) * m_BackBuffer->height * 4);
  DecodeToBgra(m_BackBuffer->format, m_BackBuffer->bits.data(), m_BackBuffer->pitch, m_BackBuffer->width,
               m_BackBuffer->height, bgra.data());
  for (UINT y = 0; y < h; ++y) {
    BYTE* row = d->bits.data() + size_t(y) * d->pitch;
    memcpy(row, bgra.data() + size_t(y) * m_BackBuffer->width * 4, size_t(w) * 4);
    // A8R8G8B8 is stored as B, G, R, A, so byte 3 is the alpha, which is made opaque.
    for (UINT x = 0; x < w; ++x) row[x * 4 + 3] = 255;
  }
  d->MarkWritten();
  return D3D_OK;
}

HRESULT DeviceImpl::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) {
  QV_DEVICE_LOCK();
  HRESULT hr = D3D_OK;
  // A null render target keeps the current one, while a null depth surface unbinds the depth
  // buffer.
  SurfaceImpl* rt = renderTarget ? AsSurface(renderTarget) : m_RenderTarget;
  SurfaceImpl* ds = newZStencil ? AsSurface(newZStencil) : nullptr;
  if (TakeInjectedFailure("SetRenderTarget", &hr)) {
  } else if (!rt || !(rt->usage & D3DUSAGE_RENDERTARGET) || (newZStencil && !ds)) {
    hr = D3DERR_INVALIDCALL;
  } else if (ds && (!(ds->usage & D3DUSAGE_DEPTHSTENCIL) || ds->width < rt->width || ds->height < rt->height)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    // The new surfaces are held before the old ones are let go, so setting the same surface again
    // never drops its hold to nothing in between.
    rt->Hold();
    if (ds) ds->Hold();
    SurfaceImpl* oldRt = m_RenderTarget;
    SurfaceImpl* oldDs = m_DepthStencil;
    m_RenderTarget = rt;
    m_DepthStencil = ds;
    if (oldRt) oldRt->Unhold();
    if (oldDs) oldDs->Unhold();
    // A successful change resets the viewport to the whole target. It is written to m_State
    // directly, even while a block records.
    m_State.viewport = {0, 0, rt->width, rt->height, 0.0f, 1.0f};
  }
  if (m_Log) {
    qv::rec::Call c = MakeCall("SetRenderTarget", {}, renderTarget, newZStencil);
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

HRESULT DeviceImpl::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  QV_DEVICE_LOCK();
  if (!renderTarget) return D3DERR_INVALIDCALL;
  *renderTarget = m_RenderTarget;
  if (m_RenderTarget) m_RenderTarget->AddRef();
  // With nothing bound the output is null and the result is D3DERR_NOTFOUND; otherwise the caller
  // has a reference to release.
  return m_RenderTarget ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT DeviceImpl::GetDepthStencilSurface(IDirect3DSurface8** surface) {
  QV_DEVICE_LOCK();
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = m_DepthStencil;
  if (m_DepthStencil) m_DepthStencil->AddRef();
  return m_DepthStencil ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT DeviceImpl::BeginScene() {
  QV_DEVICE_LOCK();
  HRESULT hr = D3D_OK;
  if (TakeInjectedFailure("BeginScene", &hr)) {
  } else if (m_InScene) {
    hr = D3DERR_INVALIDCALL;
  } else {
    m_InScene = true;
  }
  if (m_Log) {
    qv::rec::Call c = MakeCall("BeginScene", {});
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

HRESULT DeviceImpl::EndScene() {
  QV_DEVICE_LOCK();
  HRESULT hr = D3D_OK;
  if (TakeInjectedFailure("EndScene", &hr)) {
  } else if (!m_InScene) {
    hr = D3DERR_INVALIDCALL;
  } else {
    m_InScene = false;
  }
  if (m_Log) {
    qv::rec::Call c = MakeCall("EndScene", {});
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

// Fills the color into the target's memory image. It expects the device lock to be held and
// rectangles checked only for presence, since clipping happens here.
void DeviceImpl::ClearMemory(SurfaceImpl* target, DWORD count, const D3DRECT* rects, D3DCOLOR color) {
  if (target->bits.empty()) return;
  BYTE px[4];
  UINT bpp = EncodePixel(target->format, color, px);
  // A pixel size of 0 means the format could not be encoded, so there is nothing to write.
  if (!bpp) return;
  // The clear may cover only part of the surface, so the rest has to be current before it is
  // marked written.
  target->SyncToMemory();
  const D3DVIEWPORT8& vp = m_State.viewport;
  D3DRECT whole = {LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)};
  UINT n = rects ? count : 1;
  // Each rectangle's first row is filled pixel by pixel and copied to the rows below it: a whole
  // target cleared a pixel at a time costs a call per pixel, many times a frame.
  for (UINT i = 0; i < n; ++i) {
    D3DRECT r = rects ? rects[i] : whole;
    // Clips to the viewport, then to the surface. With a 640x480 viewport at the origin, the
    // rectangle (600, -10)-(700, 20) shrinks to (600, 0)-(640, 20).
    LONG x1 = std::max(r.x1, whole.x1), y1 = std::max(r.y1, whole.y1);
    LONG x2 = std::min(r.x2, whole.x2), y2 = std::min(r.y2, whole.y2);
    x1 = std::max<LONG>(0, x1);
    y1 = std::max<LONG>(0, y1);
    x2 = std::min(x2, LONG(target->width));
    y2 = std::min(y2, LONG(target->height));
    // Rectangles that fall outside, or are given the wrong way round, are skipped instead of
    // failing the call.
    if (x1 >= x2 || y1 >= y2) continue;
    BYTE* first = target->bits.data() + size_t(y1) * target->pitch + size_t(x1) * bpp;
    const size_t bytes = size_t(x2 - x1) * bpp;
    for (size_t at = 0; at < bytes; at += bpp) memcpy(first + at, px, bpp);
    for (LONG y = y1 + 1; y < y2; ++y)
      memcpy(target->bits.data() + size_t(y) * target->pitch + size_t(x1) * bpp, first, bytes);
  }
  target->MarkWritten();
}

HRESULT DeviceImpl::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  QV_DEVICE_LOCK();
  HRESULT hr = D3D_OK;
  if (TakeInjectedFailure("Clear", &hr)) {
  } else if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_DepthStencil) {
    hr = D3DERR_INVALIDCALL;
  } else if ((flags & D3DCLEAR_STENCIL) && !GetFormatInfo(m_DepthStencil->format).stencil) {
    hr = D3DERR_INVALIDCALL;
  } else if (rects && count == 0) {
    // An empty list of rectangles clears nothing.
  } else {
    // Without rectangles the whole viewport is cleared, whatever the count says.
    if (!rects) count = 0;
    // The memory fill comes in addition to BackendClear, which still receives the complete
    // request.
    if ((flags & D3DCLEAR_TARGET) && ClearsInMemory()) ClearMemory(m_RenderTarget, count, rects, color);
    BackendClear(count, rects, flags, color, z, stencil);
  }
  if (m_Log) {
    // By now count is 0 if a valid call came without rectangles, so the log shows the adjusted
    // value.
    qv::rec::Call c = MakeCall("Clear", {count, flags, color, FloatBits(z), stencil});
    for (DWORD i = 0; rects && i < count; ++i) c.rects.push_back({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
    c.result = hr;
    Record(std::move(c));
  }
  return hr;
}

HRESULT DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  QV_DEVICE_LOCK();
  // The state is used directly as an index, so it is bounded first. Like the other setters, a
  // refused call changes neither the live state nor the block.
  if (!matrix || DWORD(state) >= kMaxTransforms) return D3DERR_INVALIDCALL;
  Target().transforms[state] = *matrix;
  // The bit tells that the block holds a value for this transform; MultiplyTransform depends on
  // it.
  if (m_RecordingBlock) m_RecordingBlock->transforms.set(state);
  if (m_Log) {
    qv::rec::Call c = MakeCall("SetTransform", {DWORD(state)});
    c.matrix = *matrix;
    Record(std::move(c));
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  QV_DEVICE_LOCK();
  if (!matrix || DWORD(state) >= kMaxTransforms) return D3DERR_INVALIDCALL;
  *matrix = m_State.transforms[state];
  return D3D_OK;
}

HRESULT DeviceImpl::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  QV_DEVICE_LOCK();
  if (!matrix || DWORD(state) >= kMaxTransforms) return D3DERR_INVALIDCALL;
  // While recording, the starting point is the value the block already holds; if this transform
  // has not been recorded yet, it is the live one.
  const D3DMATRIX& current = m_RecordingBlock && m_RecordingBlock->transforms.test(state)
                                 ? m_RecordingBlock->values.transforms[state]
                                 : m_State.transforms[state];
  // The new matrix goes on the left and, with row vectors, applies first. If current moves x by 5
  // and the new matrix doubles it, x = 1 becomes 1*2 + 5 = 7, not 12.
  Target().transforms[state] = Multiply(*matrix, current);
  if (m_RecordingBlock) m_RecordingBlock->transforms.set(state);
  if (m_Log) {
    qv::rec::Call c = MakeCall("MultiplyTransform", {DWORD(state)});
    c.matrix = *matrix;
    Record(std::move(c));
  }
  return D3D_OK;
}

HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT8* vp) {
  QV_DEVICE_LOCK();
  if (!vp || !m_RenderTarget) return D3DERR_INVALIDCALL;
  // The rectangle must lie inside the current render target; adding as size_t avoids 32-bit
  // wraparound on a 64-bit build. The negated depth test also refuses NaN, for which comparisons
  // are false, and isfinite refuses an infinite MaxZ.
  if (vp->Width == 0 || vp->Height == 0 || size_t(vp->X) + vp->Width > m_RenderTarget->width ||
      size_t(vp->Y) + vp->Height > m_RenderTarget->height || !(vp->MinZ >= 0.f && vp->MaxZ >= vp->MinZ) ||
      !std::isfinite(vp->MaxZ))
    return D3DERR_INVALIDCALL;
  Target().viewport = *vp;
  if (m_RecordingBlock) m_RecordingBlock->viewport = true;
  QV_RECORD(MakeCall("SetViewport", {vp->X, vp->Y, vp->Width, vp->Height, FloatBits(vp->MinZ), FloatBits(vp->MaxZ)}));
  return D3D_OK;
}

HRESULT DeviceImpl::GetViewport(D3DVIEWPORT8* vp) {
  QV_DEVICE_LOCK();
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = m_State.viewport;
  return D3D_OK;
}

HRESULT DeviceImpl::SetMaterial(const D3DMATERIAL8* material) {
  QV_DEVICE_LOCK();
  if (!material) return D3DERR_INVALIDCALL;
  Target().material = *material;
  if (m_RecordingBlock) m_RecordingBlock->material = true;
  QV_RECORD(MakeCall("SetMaterial", {}));
  return D3D_OK;
}

HRESULT DeviceImpl::GetMaterial(D3DMATERIAL8* material) {
  QV_DEVICE_LOCK();
  if (!material) return D3DERR_INVALIDCALL;
  *material = m_State.material;
  return D3D_OK;
}

HRESULT DeviceImpl::SetLight(DWORD index, const D3DLIGHT8* light) {
  QV_DEVICE_LOCK();
  if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // Only the light description is replaced, so an existing slot keeps its enabled flag. An index
  // not seen before gets a new slot.
  Target().lights[index].light = *light;
  if (m_RecordingBlock) m_RecordingBlock->lights.insert(index);
  QV_RECORD(MakeCall("SetLight", {index, DWORD(light->Type)}));
  return D3D_OK;
}

HRESULT DeviceImpl::GetLight(DWORD index, D3DLIGHT8* light) {
  QV_DEVICE_LOCK();
  auto it = m_State.lights.find(index);
  // An index that was never set or enabled has no slot and is an error, not a default light.
  if (!light || it == m_State.lights.end()) return D3DERR_INVALIDCALL;
  *light = it->second.light;
  return D3D_OK;
}

HRESULT DeviceImpl::LightEnable(DWORD index, BOOL enable) {
  QV_DEVICE_LOCK();
  if (m_RecordingBlock) {  // the block keeps the flag; applying it makes the light as below
    // Only lightEnables is marked, not lights, so the block records the switch without claiming a
    // light description.
    m_RecordingBlock->values.lights[index].enabled = enable ? TRUE : FALSE;
    m_RecordingBlock->lightEnables.insert(index);
    QV_RECORD(MakeCall("LightEnable", {index, DWORD(enable)}));
    return D3D_OK;
  }
  // Disabling an unknown light also creates its slot, so GetLight and GetLightEnable succeed for
  // that index afterwards.
  auto it = m_State.lights.find(index);
  if (it == m_State.lights.end()) {  // an unset light becomes the default white directional light
    LightSlot slot;
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.f, 1.f, 1.f, 0.f};
    slot.light.Direction = {0.f, 0.f, 1.f};
    it = m_State.lights.emplace(index, slot).first;
  }
  it->second.enabled = enable ? TRUE : FALSE;
  QV_RECORD(MakeCall("LightEnable", {index, DWORD(enable)}));
  return D3D_OK;
}

HRESULT DeviceImpl::GetLightEnable(DWORD index, BOOL* enable) {
  QV_DEVICE_LOCK();
  auto it = m_State.lights.find(index);
  if (!enable || it == m_State.lights.end()) return D3DERR_INVALIDCALL;
  *enable = it->second.enabled ? 128 : FALSE;  // any non-zero value is TRUE; this is the one reported
  return D3D_OK;
}

HRESULT DeviceImpl::SetClipPlane(DWORD index, const float* plane) {
  QV_DEVICE_LOCK();
  if (!plane || index >= kMaxClipPlanes) return D3DERR_INVALIDCALL;
  // Copies the four plane coefficients, so the caller's array is not needed after the call.
  for (int i = 0; i < 4; ++i) Target().clipPlanes[index][i] = plane[i];
  if (m_RecordingBlock) m_RecordingBlock->clipPlanes.set(index);
  return D3D_OK;
}

HRESULT DeviceImpl::GetClipPlane(DWORD index, float* plane) {
  QV_DEVICE_LOCK();
  if (!plane || index >= kMaxClipPlanes) return D3DERR_INVALIDCALL;
  for (int i = 0; i < 4; ++i) plane[i] = m_State.clipPlanes[index][i];
  return D3D_OK;
}

HRESULT DeviceImpl::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  QV_DEVICE_LOCK();
  // Only the state number is checked. The value is stored as given, whatever the state means.
  if (DWORD(state) >= D3DRS_MAX_STATE) return D3DERR_INVALIDCALL;
  Target().renderStates[state] = value;
  if (m_RecordingBlock) m_RecordingBlock->renderStates.set(state);
  QV_RECORD(MakeCall("SetRenderState", {DWORD(state), value}));
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  QV_DEVICE_LOCK();
  if (!value || DWORD(state) >= D3DRS_MAX_STATE) return D3DERR_INVALIDCALL;
  *value = m_State.renderStates[state];
  return D3D_OK;
}

// State blocks: state_blocks.cpp.

HRESULT DeviceImpl::SetClipStatus(const D3DCLIPSTATUS8* s) { return s ? D3D_OK : D3DERR_INVALIDCALL; }
HRESULT DeviceImpl::GetClipStatus(D3DCLIPSTATUS8* s) {
  if (!s) return D3DERR_INVALIDCALL;
  *s = {0, 0};
  return D3D_OK;
}

HRESULT DeviceImpl::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  QV_DEVICE_LOCK();
  if (!texture || stage >= kMaxStages) return D3DERR_INVALIDCALL;
  *texture = m_State.textures[stage];
  // An empty stage gives null and still D3D_OK. Otherwise the caller gets a reference of its own
  // to release.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT DeviceImpl::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  QV_DEVICE_LOCK();
  if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
  TextureBaseImpl* t = texture ? AsTexture(texture) : nullptr;
  // A texture created by another device is refused.
  if (texture && (!t || t->Device() != this)) return D3DERR_INVALIDCALL;
  // The new texture is referenced before the old one is released, so setting the same texture
  // again cannot release its last reference.
  if (t) t->InternalAddRef();
  DeviceState& target = Target();
  // The old texture comes from the same state the new one is written to, live or recorded, so each
  // keeps its own references balanced.
  if (target.textures[stage]) AsTexture(target.textures[stage])->InternalRelease();
  target.textures[stage] = texture;
  if (m_RecordingBlock) m_RecordingBlock->textures.set(stage);
  QV_RECORD(MakeCall("SetTexture", {stage}, texture));
  return D3D_OK;
}

HRESULT DeviceImpl::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  QV_DEVICE_LOCK();
  if (!value || stage >= kMaxStages || DWORD(type) >= D3DTSS_MAX_STATE) return D3DERR_INVALIDCALL;
  *value = m_State.stageStates[stage][type];
  return D3D_OK;
}

HRESULT DeviceImpl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  QV_DEVICE_LOCK();
  if (stage >= kMaxStages || DWORD(type) >= D3DTSS_MAX_STATE) return D3DERR_INVALIDCALL;
  Target().stageStates[stage][type] = value;
  if (m_RecordingBlock) m_RecordingBlock->stageStates[stage].set(type);
  QV_RECORD(MakeCall("SetTextureStageState", {stage, DWORD(type), value}));
  return D3D_OK;
}

HRESULT DeviceImpl::ValidateDevice(DWORD* passes) {
  // Always reports a single pass; the current state is not examined.
  if (passes) *passes = 1;
  return D3D_OK;
}

HRESULT DeviceImpl::GetInfo(DWORD, void*, DWORD) { return S_FALSE; }
HRESULT DeviceImpl::SetPaletteEntries(UINT, const PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
HRESULT DeviceImpl::GetPaletteEntries(UINT, PALETTEENTRY*) { return D3DERR_INVALIDCALL; }
HRESULT DeviceImpl::SetCurrentTexturePalette(UINT) { return D3DERR_INVALIDCALL; }
HRESULT DeviceImpl::GetCurrentTexturePalette(UINT* n) {
  // The number is written although the call fails, so callers have to go by the result.
  if (n) *n = 0xFFFF;
  return D3DERR_INVALIDCALL;
}

// Checks that the draw stays inside its vertex and index data, and fills in vertexCount and fvf,
// which have to be set before the draw is used further.
HRESULT DeviceImpl::ValidateDraw(DrawCall& d) {
  if (d.type < D3DPT_POINTLIST || d.type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
  // For an indexed draw this is the number of indices. Two triangles need 6 as a list but 4 as a
  // strip.
  d.vertexCount = VertexCountFor(d.type, d.primitiveCount);
  // 0 marks a shader handle, whose value must not be read as an FVF code.
  d.fvf = IsShaderHandle(m_State.vertexShader) ? 0 : m_State.vertexShader;
  // The draw methods use stride 0 to report a missing buffer, a null pointer or a bad index
  // format. The test also protects the division below.
  if (d.stride == 0) return D3DERR_INVALIDCALL;
  size_t vertexBytes = d.vertexBuffer ? d.vertexBuffer->data.bytes.size() : d.vertexDataBytes;
  // A partial vertex at the end does not count: 100 bytes at stride 24 hold 4.
  size_t available = vertexBytes / d.stride;  // whole vertices the source holds
  if (!d.indexed) {
    if (size_t(d.firstVertex) + d.vertexCount > available) return D3DERR_INVALIDCALL;
    return D3D_OK;
  }
  // The size of caller memory is unknown, so it is taken to be exactly what the draw needs.
  size_t indexBytes = d.indexBuffer ? d.indexBuffer->data.bytes.size() : size_t(d.vertexCount) * d.indexSize;
  if ((size_t(d.startIndex) + d.vertexCount) * d.indexSize > indexBytes) return D3DERR_INVALIDCALL;
  const BYTE* idx = (d.indexBuffer ? d.indexBuffer->data.bytes.data() : d.indexData) + size_t(d.startIndex) * d.indexSize;
  // Every index must name a vertex inside the source: GL would read past it otherwise.
  UINT maxIndex = 0;
  if (d.indexSize == 2) {
    for (UINT i = 0; i < d.vertexCount; ++i) {
      // Copied with memcpy because caller index data need not be aligned.
      WORD v;
      memcpy(&v, idx + 2 * size_t(i), 2);
      maxIndex = std::max<UINT>(maxIndex, v);
    }
  } else {
    for (UINT i = 0; i < d.vertexCount; ++i) {
      DWORD v;
      memcpy(&v, idx + 4 * size_t(i), 4);
      maxIndex = std::max<UINT>(maxIndex, v);
    }
  }
  // firstVertex is the base added to each index: with base 100 and highest index 3, vertex 103
  // must exist. The caller's minIndex and numVertices are not used for this.
  if (size_t(d.firstVertex) + maxIndex >= available) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// The common path of the four draw methods, called with the lock held. The log entry is made
// whatever the outcome and carries the result.
HRESULT DeviceImpl::DoDraw(DrawCall& d, const char* name) {
  HRESULT hr = D3D_OK;
  if (TakeInjectedFailure(name, &hr)) {
  } else if (d.primitiveCount == 0) {
    // Drawing nothing succeeds without validation, so missing buffers are not an error here.
    hr = D3D_OK;
  } else {
    hr = ValidateDraw(d);
    if (SUCCEEDED(hr) && !m_RenderTarget) hr = D3DERR_INVALIDCALL;
    if (SUCCEEDED(hr)) {
      BackendDraw(d);
    }
  }
  if (m_Log) {
    qv::rec::Call c;
    c.name = name;
    if (!d.indexed)
      c.args = {DWORD(d.type), DWORD(d.firstVertex), d.primitiveCount};
    else
      c.args = {DWORD(d.type), d.minIndex, d.numVertices, d.startIndex, d.primitiveCount};
    c.object = d.vertexBuffer ? static_cast<IDirect3DVertexBuffer8*>(d.vertexBuffer) : nullptr;
    c.object2 = d.indexBuffer ? static_cast<IDirect3DIndexBuffer8*>(d.indexBuffer) : nullptr;
    // The raw state value, so it can be a shader handle as well as an FVF code.
    c.fvf = m_State.vertexShader;
    c.stride = d.stride;
    c.result = hr;
    // Data is copied into the log only for draws that passed, because vertexCount is filled in by
    // ValidateDraw and the pointers may otherwise be null.
    if (SUCCEEDED(hr) && d.primitiveCount) {
      const BYTE* vsrc = d.vertexBuffer ? d.vertexBuffer->data.bytes.data() : d.vertexData;
      // An indexed draw logs the vertex range the caller declared, shifted by the base vertex, not
      // the range its indices use.
      size_t first = !d.indexed ? size_t(d.firstVertex) : size_t(d.firstVertex) + d.minIndex;
      size_t count = !d.indexed ? d.vertexCount : d.numVertices;
      size_t total = d.vertexBuffer ? d.vertexBuffer->data.bytes.size() : d.vertexDataBytes;
      // Validation did not check the declared range, so it is cut to the data: with 1000 bytes,
      // stride 32, first 30 and count 4, bytes 960 to 1000 are kept.
      size_t begin = std::min(total, first * d.stride), end = std::min(total, (first + count) * d.stride);
      c.vertices.assign(vsrc + begin, vsrc + end);
      if (d.indexed) {
        const BYTE* isrc = (d.indexBuffer ? d.indexBuffer->data.bytes.data() : d.indexData) +
                           size_t(d.startIndex) * d.indexSize;
        c.indices.assign(isrc, isrc + size_t(d.vertexCount) * d.indexSize);
      }
    }
    Record(std::move(c));
  }
  return hr;
}

HRESULT DeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  QV_DEVICE_LOCK();
  DrawCall d{};
  d.type = type;
  d.primitiveCount = primitiveCount;
  d.indexed = false;
  // Vertices are bounded by stream 0 alone; other streams do not enter the DrawCall.
  d.vertexBuffer = m_State.streams[0].buffer ? AsVertexBuffer(m_State.streams[0].buffer) : nullptr;
  d.stride = m_State.streams[0].stride;
  d.firstVertex = INT(startVertex);
  if (!d.vertexBuffer) {
    d.stride = 0;  // refused by validation
  }
  return DoDraw(d, "DrawPrimitive");
}

HRESULT DeviceImpl::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                         UINT primitiveCount) {
  QV_DEVICE_LOCK();
  DrawCall d{};
  d.type = type;
  d.primitiveCount = primitiveCount;
  d.indexed = true;
  d.vertexBuffer = m_State.streams[0].buffer ? AsVertexBuffer(m_State.streams[0].buffer) : nullptr;
  d.stride = d.vertexBuffer ? m_State.streams[0].stride : 0;
  // The base given to SetIndices plays the part of firstVertex, so validation and logging add it
  // to the indices.
  d.firstVertex = INT(m_State.baseVertexIndex);
  d.minIndex = minIndex;
  d.numVertices = numVertices;
  d.indexBuffer = m_State.indices ? AsIndexBuffer(m_State.indices) : nullptr;
  // Makes ValidateDraw refuse the draw, as a missing vertex buffer does.
  if (!d.indexBuffer) d.stride = 0;
  d.indexSize = d.indexBuffer && d.indexBuffer->format == D3DFMT_INDEX32 ? 4 : 2;
  d.startIndex = startIndex;
  return DoDraw(d, "DrawIndexedPrimitive");
}

HRESULT DeviceImpl::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
  QV_DEVICE_LOCK();
  DrawCall d{};
  d.type = type;
  d.primitiveCount = primitiveCount;
  d.indexed = false;
  d.vertexData = static_cast<const BYTE*>(data);
  // The size follows from the request: 2 listed triangles at stride 20 make 120 bytes. The caller
  // must really supply that much.
  d.vertexDataBytes = size_t(VertexCountFor(type, primitiveCount)) * stride;
  d.stride = data ? stride : 0;
  HRESULT hr = DoDraw(d, "DrawPrimitiveUP");
  // As in Direct3D 8, a draw from caller memory leaves stream 0 unset.
  if (m_State.streams[0].buffer) AsVertexBuffer(m_State.streams[0].buffer)->InternalRelease();
  // Stream 0 is cleared after a failed draw as well, stride included.
  m_State.streams[0] = StreamSlot{};
  return hr;
}

HRESULT DeviceImpl::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertexIndices,
                                           UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT stride) {
  QV_DEVICE_LOCK();
  DrawCall d{};
  d.type = type;
  d.primitiveCount = primitiveCount;
  d.indexed = true;
  d.vertexData = static_cast<const BYTE*>(vertexData);
  // Indices count from the start of the data, so the vertices before minVertexIndex are included:
  // a minimum of 10 with 4 vertices gives 14, and index 14 is refused.
  d.vertexDataBytes = (size_t(minVertexIndex) + numVertexIndices) * stride;
  d.stride = vertexData && indexData ? stride : 0;
  d.minIndex = minVertexIndex;
  d.numVertices = numVertexIndices;
  d.indexData = static_cast<const BYTE*>(indexData);
  d.indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  // An unknown index format is turned into a refusal, since the size above would have taken it for
  // 16-bit.
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) d.stride = 0;
  HRESULT hr = DoDraw(d, "DrawIndexedPrimitiveUP");
  if (m_State.streams[0].buffer) AsVertexBuffer(m_State.streams[0].buffer)->InternalRelease();
  m_State.streams[0] = StreamSlot{};
  // This draw also leaves the index buffer unset; the base vertex index stays as it was.
  if (m_State.indices) AsIndexBuffer(m_State.indices)->InternalRelease();
  m_State.indices = nullptr;
  return hr;
}

HRESULT DeviceImpl::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) {
  QV_DEVICE_LOCK();
  if (!declaration || !handle) return D3DERR_INVALIDCALL;
  // The unique_ptr frees the record on each refusal below; ownership passes to m_VertexShaders
  // only once everything has parsed.
  auto r = std::make_unique<VertexShaderRecord>();
  // The declaration ends with D3DVSD_END (0xFFFFFFFF); the function with the end token 0x0000FFFF.
  for (const DWORD* p = declaration; r->declaration.size() < 4096; ++p) {
    r->declaration.push_back(*p);
    if (*p == 0xFFFFFFFF) break;
  }
  std::string error;
  if (!qv::vs::ParseDeclaration(r->declaration.data(), r->declaration.size(), &r->layout, &error)) {
    fprintf(stderr, "d3d8: vertex shader declaration refused: %s\n", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  // A null function is allowed and leaves hasFunction unset: the record then carries only a vertex
  // layout.
  if (function) {
    for (const DWORD* p = function; r->function.size() < 65536; ++p) {
      r->function.push_back(*p);
      if (*p == 0x0000FFFF) break;
    }
    if (!qv::vs::Parse(r->function.data(), r->function.size(), &r->program, &error)) {
      fprintf(stderr, "d3d8: vertex shader refused: %s\n", error.c_str());
      return D3DERR_INVALIDCALL;
    }
    r->hasFunction = true;
  }
  r->usage = usage;
  r->serial = ++m_ShaderSerial;
  // The handle is the slot count after the push, shifted left, with bit 0 set: the first shader
  // gets 3, the second 5. Slots are never reused, so a deleted shader's handle does not come back.
  m_VertexShaders.push_back(r.release());
  *handle = DWORD(m_VertexShaders.size() << 1) | 1;
  QV_RECORD(MakeCall("CreateVertexShader", {*handle, usage}));
  return D3D_OK;
}

// Turns a handle into its record: 5 >> 1 is 2, which is slot 1. The result is null for an FVF
// code, an unknown handle or a deleted shader.
const VertexShaderRecord* DeviceImpl::VertexShader(DWORD handle) const {
  size_t i = handle >> 1;
  if (!IsShaderHandle(handle) || i == 0 || i > m_VertexShaders.size()) return nullptr;
  return m_VertexShaders[i - 1];
}

HRESULT DeviceImpl::SetVertexShader(DWORD handle) {
  QV_DEVICE_LOCK();
  // An even value is taken as an FVF code and stored unchecked; a handle must name a shader that
  // still exists.
  if (IsShaderHandle(handle)) {
    size_t i = (handle >> 1);
    if (i == 0 || i > m_VertexShaders.size() || !m_VertexShaders[i - 1]) return D3DERR_INVALIDCALL;
  }
  Target().vertexShader = handle;
  if (m_RecordingBlock) m_RecordingBlock->vertexShader = true;
  QV_RECORD(MakeCall("SetVertexShader", {handle}));
  return D3D_OK;
}

HRESULT DeviceImpl::GetVertexShader(DWORD* handle) {
  QV_DEVICE_LOCK();
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = m_State.vertexShader;
  return D3D_OK;
}

HRESULT DeviceImpl::DeleteVertexShader(DWORD handle) {
  QV_DEVICE_LOCK();
  size_t i = handle >> 1;
  if (!IsShaderHandle(handle) || i == 0 || i > m_VertexShaders.size() || !m_VertexShaders[i - 1])
    return D3DERR_INVALIDCALL;
  delete m_VertexShaders[i - 1];
  // The slot is emptied, not erased, because erasing would shift the later shaders and make their
  // handles name the wrong records.
  m_VertexShaders[i - 1] = nullptr;
  // Keeps the live state from naming the deleted record.
  if (m_State.vertexShader == handle) m_State.vertexShader = 0;
  return D3D_OK;
}

HRESULT DeviceImpl::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  QV_DEVICE_LOCK();
  // The sum is formed as size_t so that a huge count cannot wrap past the limit on a 64-bit build.
  if (!data || size_t(reg) + count > kMaxVsConstants) return D3DERR_INVALIDCALL;
  // A register is four floats, 16 bytes, so 3 registers copy 48. The count test matters because
  // reg may equal kMaxVsConstants when count is 0, and there is no element there.
  if (count) memcpy(&Target().vsConstants[reg], data, size_t(count) * 16);
  if (m_RecordingBlock)
    for (DWORD i = 0; i < count; ++i) m_RecordingBlock->vsConstants.set(reg + i);
  return D3D_OK;
}

HRESULT DeviceImpl::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  QV_DEVICE_LOCK();
  if (!data || size_t(reg) + count > kMaxVsConstants) return D3DERR_INVALIDCALL;
  memcpy(data, &m_State.vsConstants[reg], size_t(count) * 16);
  return D3D_OK;
}

HRESULT DeviceImpl::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  QV_DEVICE_LOCK();
  if (stream >= kMaxStreams) return D3DERR_INVALIDCALL;
  VertexBufferImpl* b = buffer ? AsVertexBuffer(buffer) : nullptr;
  if (buffer && (!b || b->Device() != this)) return D3DERR_INVALIDCALL;
  // Taken before the old buffer is released, as in SetTexture, so setting the same buffer again is
  // harmless.
  if (b) b->InternalAddRef();
  DeviceState& target = Target();
  if (target.streams[stream].buffer) AsVertexBuffer(target.streams[stream].buffer)->InternalRelease();
  // Unbinding keeps the stride the stream had.
  target.streams[stream] = {buffer, buffer ? stride : target.streams[stream].stride};
  if (m_RecordingBlock) m_RecordingBlock->streams.set(stream);
  QV_RECORD(MakeCall("SetStreamSource", {stream, stride}, buffer));
  return D3D_OK;
}

HRESULT DeviceImpl::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  QV_DEVICE_LOCK();
  if (stream >= kMaxStreams || !buffer || !stride) return D3DERR_INVALIDCALL;
  *buffer = m_State.streams[stream].buffer;
  // An unbound stream gives null together with the stride it last kept, and still succeeds.
  if (*buffer) (*buffer)->AddRef();
  *stride = m_State.streams[stream].stride;
  return D3D_OK;
}

HRESULT DeviceImpl::SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) {
  QV_DEVICE_LOCK();
  IndexBufferImpl* b = indexData ? AsIndexBuffer(indexData) : nullptr;
  if (indexData && (!b || b->Device() != this)) return D3DERR_INVALIDCALL;
  if (b) b->InternalAddRef();
  DeviceState& target = Target();
  if (target.indices) AsIndexBuffer(target.indices)->InternalRelease();
  target.indices = indexData;
  target.baseVertexIndex = baseVertexIndex;
  // One flag covers both the buffer and the base vertex index, as they are set together.
  if (m_RecordingBlock) m_RecordingBlock->indices = true;
  QV_RECORD(MakeCall("SetIndices", {baseVertexIndex}, indexData));
  return D3D_OK;
}

HRESULT DeviceImpl::GetIndices(IDirect3DIndexBuffer8** indexData, UINT* baseVertexIndex) {
  QV_DEVICE_LOCK();
  if (!indexData || !baseVertexIndex) return D3DERR_INVALIDCALL;
  *indexData = m_State.indices;
  // The caller gets a reference to release, or null when no index buffer is set; both cases return
  // D3D_OK.
  if (*indexData) (*indexData)->AddRef();
  *baseVertexIndex = m_State.baseVertexIndex;
  return D3D_OK;
}

// The device runs the fixed-function pixel pipeline only: pixel shader 0.
HRESULT DeviceImpl::CreatePixelShader(const DWORD*, DWORD* handle) {
  if (handle) *handle = 0;
  return D3DERR_INVALIDCALL;
}

HRESULT DeviceImpl::SetPixelShader(DWORD handle) {
  QV_DEVICE_LOCK();
  // Since CreatePixelShader makes no shaders, 0 is the only handle that can be set. Setting it is
  // still marked in a recording block.
  if (handle != 0) return D3DERR_INVALIDCALL;
  Target().pixelShader = 0;
  if (m_RecordingBlock) m_RecordingBlock->pixelShader = true;
  QV_RECORD(MakeCall("SetPixelShader", {handle}));
  return D3D_OK;
}

HRESULT DeviceImpl::GetPixelShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = m_State.pixelShader;
  return D3D_OK;
}

HRESULT DeviceImpl::DeletePixelShader(DWORD) { return D3DERR_INVALIDCALL; }
HRESULT DeviceImpl::SetPixelShaderConstant(DWORD, const void*, DWORD) { return D3DERR_INVALIDCALL; }
HRESULT DeviceImpl::GetPixelShaderConstant(DWORD, void*, DWORD) { return D3DERR_INVALIDCALL; }

}  // namespace qv::d3d
