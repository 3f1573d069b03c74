// Environment cube and minimap textures: creation and release.
#include "d3dx8/d3dx8tex.h"
#include "quorvex.h"

namespace {

// Taking the pointer by reference lets the caller's own member be nulled, so releasing the same
// member twice does nothing the second time.
template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Texture-pool files of the six cube faces, in face order +X, -X, +Y, -Y, +Z, -Z.
const char* const kSkyFaceFiles[6] = {"sky-all_RT.dds", "sky-all_LF.dds", "sky-all_FR.dds",
                                      "sky-all_BK.dds", "sky-all_DN.dds", "sky-all_UP.dds"};

}  // namespace

// The old cube goes before any check, so a false result leaves m_SkyCube null. On success it has a
// single mip level.
bool QUORVEX::CreateSkyCube(int size, int size2) {
  (void)size2;
  ReleaseAndClear(m_SkyCube);
  if (!m_Device || !(m_DeviceCaps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) || size <= 0) return false;
  const UINT edge = static_cast<UINT>(size);
  // A render target is tried first because RenderSkyCube draws into the faces. The plain texture
  // is the fallback, and that method skips a face that the device refuses as a target.
  if (FAILED(D3DXCreateCubeTexture(m_Device, edge, 1, D3DUSAGE_RENDERTARGET, m_BackBufferDesc.Format,
                                   D3DPOOL_DEFAULT, &m_SkyCube))) {
    m_SkyCube = nullptr;
    if (FAILED(D3DXCreateCubeTexture(m_Device, edge, 1, 0, m_BackBufferDesc.Format, D3DPOOL_DEFAULT,
                                     &m_SkyCube))) {
      m_SkyCube = nullptr;
      return false;
    }
  }
  D3DXFilterTexture(m_SkyCube, nullptr, 0, D3DX_DEFAULT);
  return true;
}

bool QUORVEX::CreateSkyCubeFile(char* name, int a, int b) {
  (void)name;
  (void)a;
  (void)b;
  if (!m_HasCubeMap || !m_Device) return false;
  int records[6];
  // A negative record means the face has no texture. The others stay open until closeRecords runs,
  // on the failure path as well as at the end.
  for (int i = 0; i < 6; ++i) records[i] = IsTexture(kSkyFaceFiles[i]);
  auto closeRecords = [&]() {
    for (int record : records)
      if (record >= 0) CloseTexture(record);
  };
  ReleaseAndClear(m_SkyCube);
  // Zero levels asks for the full mip chain, 512 down to 1, which is ten levels. Only level 0 is
  // filled in the loop below.
  if (FAILED(D3DXCreateCubeTexture(m_Device, 512, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &m_SkyCube))) {
    m_SkyCube = nullptr;
    closeRecords();
    return false;
  }
  for (int i = 0; i < 6; ++i) {
    // A face without a usable texture is skipped and not filled; the method still returns true.
    if (records[i] < 0 || records[i] >= TEXTURE_POOL_SIZE) continue;
    const int slot = m_TextureRecords[records[i]].slot;
    if (slot < 0 || slot >= TEXTURE_POOL_SIZE || !m_Textures[slot]) continue;
    IDirect3DSurface8* source = nullptr;
    IDirect3DSurface8* face = nullptr;
    // If the second call fails, source already holds a reference, so both pointers are released
    // below whatever the outcome. The cast works because D3DCUBEMAP_FACES counts from 0 in the
    // order of kSkyFaceFiles.
    if (SUCCEEDED(m_Textures[slot]->GetSurfaceLevel(0, &source)) &&
        SUCCEEDED(m_SkyCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(i), 0, &face))) {
      D3DXLoadSurfaceFromSurface(face, nullptr, nullptr, source, nullptr, nullptr, D3DX_DEFAULT, 0);
    }
    ReleaseAndClear(face);
    ReleaseAndClear(source);
  }
  // Builds the smaller levels from level 0, so it must follow the copies.
  D3DXFilterTexture(m_SkyCube, nullptr, 0, D3DX_DEFAULT);
  // The cube holds its own pixels by now, so the source textures can be closed.
  closeRecords();
  return true;
}

void QUORVEX::CloseSkyCube() { ReleaseAndClear(m_SkyCube); }

bool QUORVEX::CreateMinMap(int width, int height) {
  // The old texture goes; on failure the size members keep their values.
  CloseMinMap();
  if (!m_Device || width <= 0 || height <= 0) return false;
  IDirect3DTexture8* texture = nullptr;
  // Textures in D3DPOOL_DEFAULT must be released before a device reset; CloseMinMap does that for
  // this one.
  if (FAILED(m_Device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1,
                                     D3DUSAGE_RENDERTARGET, m_BackBufferDesc.Format, D3DPOOL_DEFAULT,
                                     &texture))) {
    ReleaseAndClear(texture);
    return false;
  }
  m_MinMapTexture = texture;
  m_MinMapWidth = width;
  m_MinMapHeight = height;
  return true;
}

void QUORVEX::CloseMinMap() {
  // References a minimap pass kept (its surface and the target it replaced) go with it.
  ReleaseAndClear(m_MinMapSurface);
  // GetRenderTarget and GetDepthStencilSurface added a reference to these in BeginMinMap.
  ReleaseAndClear(m_MinMapOldTarget);
  ReleaseAndClear(m_MinMapOldDepth);
  ReleaseAndClear(m_MinMapTexture);
}
