/*
 * Implements a Direct3D 8 device's surfaces, textures, vertex buffers and index buffers, with
 * their contents in system memory. A resource normally carries two counts, one for the program's
 * references and one for the device's own uses, and is destroyed when both are zero; while the
 * program holds it, it holds the device. The surfaces of a texture pass their references on to the
 * texture, which owns them. Locks hand out pointers into the memory and note what may have been
 * written; a surface lock first fetches the GPU's pixels where those are newer.
 */
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "d3d8/impl/objects.h"

namespace qv::d3d {

std::atomic<size_t> g_LiveResources{0};

// ---------------------------------------------------------------------------------------------
// Reference counts

ULONG DeviceChild::PublicAddRef() {
  // The first public reference also takes one on the device, so the device lives as long as the
  // program holds the object. The count may rise from zero again, since an internal use can keep
  // the object alive after its last public release.
  if (m_Public++ == 0) m_Device->AddRef();
  return m_Public;
}

ULONG DeviceChild::PublicRelease() {
  ULONG before = m_Public.load();
  if (before == 0) return 0;  // over-release: ignored
  ULONG n = --m_Public;
  if (n == 0) {
    // Kept in a local because Destroy deletes this object and the device must still be released
    // afterwards. If an internal use remains, the object stays and InternalRelease destroys it
    // later.
    DeviceImpl* device = m_Device;
    if (m_Internal == 0) Destroy();  // nothing binds it: gone before the device may go
    device->Release();
  }
  return n;
}

// No device reference is given back here: PublicRelease did that when the public count reached
// zero. A call with the count already at zero does nothing.
void DeviceChild::InternalRelease() {
  if (m_Internal == 0) return;
  if (--m_Internal == 0 && m_Public == 0) Destroy();
}

// The device is told while the object is still whole, so both calls come before the delete.
// Callers must not touch the object after this returns.
void DeviceChild::Destroy() {
  m_Device->ResourceGone(this);
  m_Device->Unregister(this);
  delete this;
}

// ---------------------------------------------------------------------------------------------
// Surfaces

SurfaceImpl::SurfaceImpl(DeviceImpl* device, UINT w, UINT h, D3DFORMAT f, DWORD u, D3DPOOL p,
                         TextureBaseImpl* container, UINT lv, UINT fc, bool lk)
    : DeviceChild(device), width(w), height(h), format(f), usage(u), pool(p), level(lv), face(fc),
      lockable(lk), m_Container(container) {
  // Depth surfaces get no memory, which is why LockRect refuses them through its bits.empty()
  // test. Other surfaces start out zeroed.
  if (!IsDepthFormat(f)) {
    pitch = RowPitch(f, w);
    bits.assign(SurfaceBytes(f, w, h), 0);
  }
  // A texture's surface keeps its own count at zero, because AddRef and Release go to the texture.
  if (container) m_Public = 0;
}

HRESULT SurfaceImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DSurface8)) {
    *object = static_cast<IDirect3DSurface8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// A texture's surface has no lifetime of its own: a reference to it keeps the whole texture alive,
// and the number returned is the texture's count.
ULONG SurfaceImpl::AddRef() {
  if (m_Container) return m_Container->PublicAddRef();
  return PublicAddRef();
}

ULONG SurfaceImpl::Release() {
  if (m_Container) return m_Container->PublicRelease();
  if (m_Implicit) {  // owned by the device: the count only tracks the caller's references
    ULONG before = m_Public.load();
    if (before == 0) return 0;
    ULONG n = --m_Public;
    // Gives back the device reference that PublicAddRef took at zero, but does not destroy the
    // surface, even when nothing binds it. The result is already in n, because this call may end
    // the device and the surface with it.
    if (n == 0) m_Device->Release();
    return n;
  }
  return PublicRelease();
}

// Internal uses follow the same route as public ones, so a texture stays alive while one of its
// surfaces is in use. Each Hold needs one Unhold.
void SurfaceImpl::Hold() {
  if (m_Container)
    m_Container->InternalAddRef();
  else
    InternalAddRef();
}

// An implicit surface only counts down and is not destroyed at zero, since the device owns it. The
// last test keeps an extra call from taking the count below zero.
void SurfaceImpl::Unhold() {
  if (m_Container)
    m_Container->InternalRelease();
  else if (!m_Implicit)
    InternalRelease();
  else if (m_Internal > 0)
    --m_Internal;
}

void SurfaceImpl::Destroy() {
  if (m_Container) return;  // owned by its texture
  DeviceChild::Destroy();
}

// The caller receives a device reference of its own and has to release it.
HRESULT DeviceChild::HandOutDevice(IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  m_Device->AddRef();
  *device = m_Device;
  return D3D_OK;
}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice8** device) { return HandOutDevice(device); }

HRESULT SurfaceImpl::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return D3D_OK; }
HRESULT SurfaceImpl::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT SurfaceImpl::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }

// A texture's surface answers with its texture and a standalone one with the device. Any failure
// of the texture's query is reported as E_NOINTERFACE.
HRESULT SurfaceImpl::GetContainer(REFIID riid, void** container) {
  if (!container) return D3DERR_INVALIDCALL;
  if (m_Container) {
    HRESULT hr = m_Container->Interface()->QueryInterface(riid, container);
    return SUCCEEDED(hr) ? D3D_OK : E_NOINTERFACE;
  }
  return m_Device->QueryInterface(riid, container);
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage;
  desc->Pool = pool;
  // Depth surfaces hold no bits, but their size is still reported from the format: 640x480 at 4
  // bytes per pixel gives 1228800.
  desc->Size = UINT(IsDepthFormat(format) ? size_t(width) * height * GetFormatInfo(format).bytesPerPixel
                                          : SurfaceBytes(format, width, height));
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = width;
  desc->Height = height;
  return D3D_OK;
}

// Clearing the flag makes further calls free until it is set again. Code that reads bits directly
// has to call this first, or it may see pixels from before the last drawing.
void SurfaceImpl::SyncToMemory() {
  if (gpuNewer) {
    m_Device->ReadBack(this);
    gpuNewer = false;
  }
}

namespace {

// A refused lock hands back no memory.
HRESULT RefuseLock(D3DLOCKED_RECT* out, HRESULT hr) {
  if (out) {
    out->pBits = nullptr;
    out->Pitch = 0;
  }
  return hr;
}

// Texture levels accept rectangles reaching outside them: the rectangle is brought inside the
// level (its corner on a block boundary for compressed formats) so that the memory handed out
// stays the level's own.
HRESULT LockTextureLevel(SurfaceImpl* s, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  if (!s) return RefuseLock(out, D3DERR_INVALIDCALL);
  if (!rect) return s->LockRect(out, nullptr, flags);
  const LONG w = LONG(s->width), h = LONG(s->height);
  const LONG align = GetFormatInfo(s->format).blockBytes ? 4 : 1;
  RECT r = *rect;
  // The left edge is capped at the last block's start, or the last pixel when uncompressed, so
  // left + 1 cannot exceed w, as std::clamp requires. In a compressed level 10 wide the cap is 9 /
  // 4 * 4 = 8: a rectangle from 20 to 30 becomes 8 to 10.
  r.left = std::clamp<LONG>(r.left, 0, std::max<LONG>(0, (w - 1) / align * align));
  r.top = std::clamp<LONG>(r.top, 0, std::max<LONG>(0, (h - 1) / align * align));
  r.right = std::clamp<LONG>(r.right, r.left + 1, w);
  r.bottom = std::clamp<LONG>(r.bottom, r.top + 1, h);
  return s->LockRect(out, &r, flags);
}

}  // namespace

HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  std::lock_guard<std::recursive_mutex> lock(m_Device->Mutex());
  if (!out) return D3DERR_INVALIDCALL;
  HRESULT injected;
  if (TakeInjectedFailure("LockRect", &injected)) return RefuseLock(out, injected);
  // Only one lock at a time is accepted, since m_LockFlags remembers the flags of a single lock.
  if (bits.empty() || locked || !lockable) return RefuseLock(out, D3DERR_INVALIDCALL);
  RECT r = {0, 0, LONG(width), LONG(height)};
  if (rect) {
    r = *rect;
    // Rectangles are checked strictly here and not adjusted. Those for texture levels have already
    // been brought inside by LockTextureLevel, unless the program locks the level's surface
    // directly.
    if (r.left < 0 || r.top < 0 || r.right > LONG(width) || r.bottom > LONG(height) || r.left >= r.right ||
        r.top >= r.bottom)
      return RefuseLock(out, D3DERR_INVALIDCALL);
  }
  FormatInfo info = GetFormatInfo(format);
  // A lock for writing cannot take this path: it clears gpuNewer, which declares the whole memory
  // current, so the whole surface has to be read back first.
  if (gpuNewer && rect && (flags & D3DLOCK_READONLY) && !info.blockBytes) {
    // Only the rectangle is read: the rest of the memory stays behind the drawing, as recorded
    // by gpuNewer, until a lock asks for more.
    m_Device->ReadBackRect(this, r);
  } else {
    // A discarding lock skips the read-back because the old contents are given up. The flag is
    // cleared all the same, or a later SyncToMemory would overwrite what the caller writes.
    if (!(flags & D3DLOCK_DISCARD)) SyncToMemory();
    gpuNewer = false;
  }
  size_t offset;
  // In compressed formats the pitch spans one row of 4x4 blocks, so the corner must lie on a
  // block. With 8-byte blocks, left = 8 and top = 4 give an offset of pitch + 16.
  if (info.blockBytes) {
    if ((r.left & 3) || (r.top & 3)) return RefuseLock(out, D3DERR_INVALIDCALL);
    offset = size_t(r.top / 4) * pitch + size_t(r.left / 4) * info.blockBytes;
  } else {
    offset = size_t(r.top) * pitch + size_t(r.left) * info.bytesPerPixel;
  }
  out->pBits = bits.data() + offset;
  out->Pitch = INT(pitch);
  locked = true;
  m_LockFlags = flags;
  return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
  std::lock_guard<std::recursive_mutex> lock(m_Device->Mutex());
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  // Writing is noted at unlock, because the caller fills the memory between the two calls. A
  // read-only lock leaves the surface unmarked.
  if (!(m_LockFlags & D3DLOCK_READONLY)) MarkWritten();
  return D3D_OK;
}

qv::rec::LiveObject SurfaceImpl::Describe() const {
  qv::rec::LiveObject o;
  o.kind = "Surface";
  o.references = m_Public;
  o.pool = pool;
  o.usage = usage;
  o.format = format;
  o.width = width;
  o.height = height;
  // Counts the memory really held, so a depth surface reports 0 here although GetDesc gives it a
  // size.
  o.size = UINT(bits.size());
  return o;
}

// ---------------------------------------------------------------------------------------------
// Textures

TextureBaseImpl::TextureBaseImpl(DeviceImpl* device, D3DRESOURCETYPE t, UINT w, UINT h, UINT lv, DWORD u,
                                 D3DFORMAT f, D3DPOOL p)
    : DeviceChild(device), type(t), width(w), height(h), levels(lv), usage(u), format(f), pool(p) {
  // Surfaces are stored face by face, so level l of a face sits at face * levels + l. A plain
  // texture is treated as having one face.
  faces = t == D3DRTYPE_CUBETEXTURE ? 6 : 1;
  for (UINT face = 0; face < faces; ++face) {
    for (UINT l = 0; l < levels; ++l) {
      // Each side halves on its own and stops at 1: an 8x2 texture with four levels has 8x2, 4x1,
      // 2x1 and 1x1.
      UINT lw = std::max(1u, w >> l), lh = std::max(1u, h >> l);
      surfaces.push_back(new SurfaceImpl(device, lw, lh, f, u, p, this, l, face, true));
    }
  }
}

// The surfaces are deleted directly, because SurfaceImpl::Destroy does nothing for one that has a
// container. The device hears of each while it still exists.
TextureBaseImpl::~TextureBaseImpl() {
  for (SurfaceImpl* s : surfaces) {
    m_Device->ResourceGone(s);
    delete s;
  }
}

qv::rec::LiveObject TextureBaseImpl::Describe() const {
  qv::rec::LiveObject o;
  o.kind = type == D3DRTYPE_CUBETEXTURE ? "CubeTexture" : "Texture";
  o.references = m_Public;
  o.pool = pool;
  o.usage = usage;
  o.format = format;
  o.width = width;
  o.height = height;
  size_t total = 0;
  // Adds up every level of every face, not just the top level.
  for (SurfaceImpl* s : surfaces) total += s->bits.size();
  o.size = UINT(total);
  return o;
}

HRESULT TextureImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DResource8) ||
      IsEqualIID(riid, IID_IDirect3DBaseTexture8) || IsEqualIID(riid, IID_IDirect3DTexture8)) {
    *object = static_cast<IDirect3DTexture8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The level takes effect only for managed textures and is capped at the last one: with four
// levels, SetLOD(9) stores 3. In either case the previous value is returned.
DWORD TextureImpl::SetLOD(DWORD lodNew) {
  DWORD old = lod;
  if (pool == D3DPOOL_MANAGED) lod = std::min<DWORD>(lodNew, levels - 1);
  return old;
}

HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  SurfaceImpl* s = Level(0, level);
  if (!s) return D3DERR_INVALIDCALL;
  return s->GetDesc(desc);
}

HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  SurfaceImpl* s = Level(0, level);
  if (!s) {
    *surface = nullptr;
    return D3DERR_INVALIDCALL;
  }
  // The reference lands on the texture, so the texture outlives its own last Release while the
  // caller keeps this surface.
  s->AddRef();
  *surface = s;
  return D3D_OK;
}

HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  return LockTextureLevel(Level(0, level), lockedRect, rect, flags);
}

HRESULT TextureImpl::UnlockRect(UINT level) {
  SurfaceImpl* s = Level(0, level);
  if (!s) return D3DERR_INVALIDCALL;
  // Unlocking a level that is not locked does nothing.
  return s->locked ? s->UnlockRect() : D3D_OK;
}

HRESULT CubeTextureImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DResource8) ||
      IsEqualIID(riid, IID_IDirect3DBaseTexture8) || IsEqualIID(riid, IID_IDirect3DCubeTexture8)) {
    *object = static_cast<IDirect3DCubeTexture8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

DWORD CubeTextureImpl::SetLOD(DWORD lodNew) {
  DWORD old = lod;
  if (pool == D3DPOOL_MANAGED) lod = std::min<DWORD>(lodNew, levels - 1);
  return old;
}

HRESULT CubeTextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  SurfaceImpl* s = Level(0, level);
  if (!s) return D3DERR_INVALIDCALL;
  return s->GetDesc(desc);
}

// The face value is used as an index, so the D3DCUBEMAP_FACES values 0 to 5 pick the groups of
// levels in the order the constructor built them.
HRESULT CubeTextureImpl::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  SurfaceImpl* s = Level(UINT(face), level);
  if (!s) {
    *surface = nullptr;
    return D3DERR_INVALIDCALL;
  }
  s->AddRef();
  *surface = s;
  return D3D_OK;
}

HRESULT CubeTextureImpl::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                                  DWORD flags) {
  return LockTextureLevel(Level(UINT(face), level), lockedRect, rect, flags);
}

HRESULT CubeTextureImpl::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  SurfaceImpl* s = Level(UINT(face), level);
  if (!s) return D3DERR_INVALIDCALL;
  // A level that is not locked answers D3D_OK here, while UnlockRect called on its surface answers
  // D3DERR_INVALIDCALL.
  return s->locked ? s->UnlockRect() : D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Buffers

HRESULT BufferData::Lock(DeviceImpl* device, UINT offset, UINT size, BYTE** out, DWORD flags) {
  if (!out) return D3DERR_INVALIDCALL;
  HRESULT injected;
  if (TakeInjectedFailure("Lock", &injected)) {
    *out = nullptr;
    return injected;
  }
  size_t total = bytes.size();
  // A size of 0 means up to the end. In a buffer of 100 bytes, offset 60 with size 0 gives bytes
  // 60 to 99, while size 50 is refused because 110 exceeds 100. Offset 100 with size 0 passes as
  // an empty range.
  if (offset > total || (size && size_t(offset) + size > total)) {
    *out = nullptr;
    return D3DERR_INVALIDCALL;
  }
  size_t end = size ? size_t(offset) + size : total;
  *out = bytes.data() + offset;
  // Buffers may be locked again while locked, unlike surfaces; each successful Lock then needs its
  // own Unlock.
  ++lockCount;
  // The range is marked now, not at unlock as for surfaces, because Unlock does not know which
  // bytes were handed out.
  if (!(flags & D3DLOCK_READONLY)) MarkDirty(offset, end);
  return D3D_OK;
}

HRESULT BufferData::Unlock() {
  if (lockCount == 0) return D3DERR_INVALIDCALL;
  --lockCount;
  return D3D_OK;
}

VertexBufferImpl::VertexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, DWORD f, D3DPOOL pool)
    : ResourceImpl(device), fvf(f) {
  data.bytes.assign(length, 0);
  data.usage = usage;
  data.pool = pool;
  // The whole buffer starts dirty, so its zeros count as written even if the program never locks
  // it.
  data.MarkDirty(0, length);
}

HRESULT VertexBufferImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DResource8) ||
      IsEqualIID(riid, IID_IDirect3DVertexBuffer8)) {
    *object = static_cast<IDirect3DVertexBuffer8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT VertexBufferImpl::Lock(UINT offset, UINT size, BYTE** out, DWORD flags) {
  // BufferData takes no mutex itself, so its callers do. It is held only while the pointer is
  // worked out, not until Unlock.
  std::lock_guard<std::recursive_mutex> lock(m_Device->Mutex());
  return data.Lock(m_Device, offset, size, out, flags);
}

HRESULT VertexBufferImpl::Unlock() {
  std::lock_guard<std::recursive_mutex> lock(m_Device->Mutex());
  return data.Unlock();
}

HRESULT VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = D3DFMT_VERTEXDATA;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = data.usage;
  desc->Pool = data.pool;
  desc->Size = UINT(data.bytes.size());
  desc->FVF = fvf;
  return D3D_OK;
}

qv::rec::LiveObject VertexBufferImpl::Describe() const {
  qv::rec::LiveObject o;
  o.kind = "VertexBuffer";
  o.references = m_Public;
  o.pool = data.pool;
  o.usage = data.usage;
  o.format = D3DFMT_VERTEXDATA;
  // A buffer has no picture dimensions; only size, in bytes, describes its extent.
  o.width = o.height = 0;
  o.size = UINT(data.bytes.size());
  return o;
}

IndexBufferImpl::IndexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, D3DFORMAT f, D3DPOOL pool)
    : ResourceImpl(device), format(f) {
  data.bytes.assign(length, 0);
  data.usage = usage;
  data.pool = pool;
  data.MarkDirty(0, length);
}

HRESULT IndexBufferImpl::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DResource8) ||
      IsEqualIID(riid, IID_IDirect3DIndexBuffer8)) {
    *object = static_cast<IDirect3DIndexBuffer8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT IndexBufferImpl::Lock(UINT offset, UINT size, BYTE** out, DWORD flags) {
  std::lock_guard<std::recursive_mutex> lock(m_Device->Mutex());
  return data.Lock(m_Device, offset, size, out, flags);
}

HRESULT IndexBufferImpl::Unlock() {
  std::lock_guard<std::recursive_mutex> lock(m_Device->Mutex());
  return data.Unlock();
}

HRESULT IndexBufferImpl::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = format;
  desc->Type = D3DRTYPE_INDEXBUFFER;
  desc->Usage = data.usage;
  desc->Pool = data.pool;
  // The size is in bytes, not indices: 300 indices of D3DFMT_INDEX16 report 600.
  desc->Size = UINT(data.bytes.size());
  return D3D_OK;
}

qv::rec::LiveObject IndexBufferImpl::Describe() const {
  qv::rec::LiveObject o;
  o.kind = "IndexBuffer";
  o.references = m_Public;
  o.pool = data.pool;
  o.usage = data.usage;
  o.format = format;
  o.width = o.height = 0;
  o.size = UINT(data.bytes.size());
  return o;
}

// The device's own objects are told by their exact type (one comparison; the draws ask for every
// bound texture); anything else goes through the general cast, which refuses foreign objects.
SurfaceImpl* AsSurface(IDirect3DSurface8* s) {
  // The null test must come first, since typeid on a dereferenced null pointer throws
  // std::bad_typeid. dynamic_cast simply turns null into null.
  if (s && typeid(*s) == typeid(SurfaceImpl)) return static_cast<SurfaceImpl*>(s);
  return dynamic_cast<SurfaceImpl*>(s);
}
TextureBaseImpl* AsTexture(IDirect3DBaseTexture8* t) {
  if (!t) return nullptr;
  // The type is looked up once for both comparisons. typeid names the concrete class, never
  // TextureBaseImpl, so a further texture class would still work but take the slower cast below
  // until it gets a test of its own.
  const std::type_info& type = typeid(*t);
  if (type == typeid(TextureImpl)) return static_cast<TextureImpl*>(t);
  if (type == typeid(CubeTextureImpl)) return static_cast<CubeTextureImpl*>(t);
  return dynamic_cast<TextureBaseImpl*>(t);
}
VertexBufferImpl* AsVertexBuffer(IDirect3DVertexBuffer8* b) {
  if (b && typeid(*b) == typeid(VertexBufferImpl)) return static_cast<VertexBufferImpl*>(b);
  return dynamic_cast<VertexBufferImpl*>(b);
}
IndexBufferImpl* AsIndexBuffer(IDirect3DIndexBuffer8* b) {
  if (b && typeid(*b) == typeid(IndexBufferImpl)) return static_cast<IndexBufferImpl*>(b);
  return dynamic_cast<IndexBufferImpl*>(b);
}

}  // namespace qv::d3d
