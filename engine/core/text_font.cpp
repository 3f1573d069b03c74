// Framework helpers: the texture text font, the camera record, materials, cube-map views and
// the device cursor.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "quorvex.h"
#include "win32/gdi.h"

namespace {
// Rasterises the printable ASCII characters into one texture and draws strings from it as textured
// quads; the rest builds camera matrices, materials, cube-map views and a device cursor.
// InitDeviceObjects stores the device, fills the texture and records each glyph's corners in
// m_TexCoords. RestoreDeviceObjects must follow it, because its state blocks are recorded with
// that device and texture. DrawString needs the results of both. Teardown runs the other way:
// InvalidateDeviceObjects drops the vertex buffer and blocks while m_Device is still set, then
// DeleteDeviceObjects releases the texture and forgets the device.
constexpr UINT kMaxVertices = 50 * 6;
constexpr int kLogicalPixelsPerInch = 96;

// Computes a * b / c rounded to the nearest integer, for a positive c; the 64-bit product keeps
// the multiplication from overflowing. 10 * 96 / 72 is 13.3: (960 + 36) / 72 gives 13.
int MulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}
}  // namespace

TEXTURE_FONT::TEXTURE_FONT(const char* faceName, DWORD size, DWORD flags) {
  std::memset(m_FaceName, 0, sizeof(m_FaceName));
  // Copies at most size - 1 characters, so the zero written by the memset above stays as the
  // terminator of a long name.
  if (faceName) std::strncpy(m_FaceName, faceName, sizeof(m_FaceName) - 1);
  m_Size = size;
  m_Flags = flags;
  m_Device = nullptr;
  m_Texture = nullptr;
  m_VertexBuffer = nullptr;
  m_TexWidth = 0;
  m_TexHeight = 0;
  m_TextScale = 1.0f;
  std::memset(m_TexCoords, 0, sizeof(m_TexCoords));
  m_SavedStateBlock = 0;
  m_DrawStateBlock = 0;
}

// The order matters: deleting the state blocks needs m_Device, which DeleteDeviceObjects clears.
TEXTURE_FONT::~TEXTURE_FONT() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
}

// Builds the glyph texture. The device pointer is kept without adding a reference, so the device
// has to outlive its use here.
HRESULT TEXTURE_FONT::InitDeviceObjects(IDirect3DDevice8* device) {
  m_Device = device;
  m_TextScale = 1.0f;
  if (!m_Device) return E_FAIL;
  if (m_Size > 40) {
    m_TexWidth = m_TexHeight = 1024;
  } else if (m_Size > 20) {
    m_TexWidth = m_TexHeight = 512;
  } else {
    m_TexWidth = m_TexHeight = 256;
  }
  D3DCAPS8 caps;
  std::memset(&caps, 0, sizeof(caps));
  m_Device->GetDeviceCaps(&caps);
  // When the device's limit is smaller, the glyphs are rasterised smaller and DrawString enlarges
  // them again. A wanted 1024 with a limit of 512 gives a scale of 0.5.
  if (caps.MaxTextureWidth > 0 && m_TexWidth > caps.MaxTextureWidth) {
    m_TextScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(m_TexWidth);
    m_TexWidth = m_TexHeight = caps.MaxTextureWidth;
  }
  // The managed pool keeps the texture across a device reset, which is why it is made here and not
  // in RestoreDeviceObjects.
  HRESULT hr = m_Device->CreateTexture(m_TexWidth, m_TexHeight, 1, 0, D3DFMT_A4R4G4B4,
                                       D3DPOOL_MANAGED, &m_Texture);
  if (FAILED(hr)) {
    m_Texture = nullptr;
    return hr;
  }
  qv::FontRequest request;
  request.face = m_FaceName;
  // Converts points to pixels; by the GDI convention a negative height means character height
  // rather than cell height. 12 points give -16 at scale 1 and -8 at scale 0.5.
  request.height = -MulDiv(static_cast<int>(m_Size),
                           static_cast<int>(kLogicalPixelsPerInch * m_TextScale), 72);
  request.weight = (m_Flags & TEXTURE_FONT_BOLD) ? FW_BOLD : FW_NORMAL;
  request.italic = (m_Flags & TEXTURE_FONT_ITALIC) != 0;
  std::unique_ptr<qv::TextRaster> raster = qv::TextRaster::Create(request);
  if (!raster) {
    m_Texture->Release();
    m_Texture = nullptr;
    return E_FAIL;
  }
  const int texW = static_cast<int>(m_TexWidth);
  const int texH = static_cast<int>(m_TexHeight);
  std::vector<uint8_t> coverage(static_cast<size_t>(texW) * texH, 0);
  const int height = raster->Height();
  int x = 0;
  int y = 0;
  for (int c = 32; c < 127; ++c) {
    const char text[2] = {static_cast<char>(c), '\0'};
    const int width = raster->Measure(text, 1);
    // Starts a new row when the glyph and its one-pixel gap no longer fit. The gap keeps linear
    // filtering from picking up the neighbouring glyph.
    if (x + width + 1 > texW) {
      y += height + 1;
      x = 0;
    }
    float* tc = m_TexCoords[c - 32];
    if (y + height > texH) {
      // A font too big for its texture: the glyphs that do not fit are left out.
      tc[0] = tc[1] = tc[2] = tc[3] = 0.0f;
      // Zero coordinates give the glyph no width or height, so DrawString neither shows it nor
      // moves on for it. As y never decreases, the glyphs after it are left out too.
      continue;
    }
    raster->Draw(text, 1, x, y, coverage.data(), texW, texH, texW);
    tc[0] = static_cast<float>(x) / texW;
    tc[1] = static_cast<float>(y) / texH;
    tc[2] = static_cast<float>(x + width) / texW;
    tc[3] = static_cast<float>(y + height) / texH;
    x += width + 1;
  }
  D3DLOCKED_RECT locked;
  hr = m_Texture->LockRect(0, &locked, nullptr, 0);
  if (SUCCEEDED(hr)) {
    for (int row = 0; row < texH; ++row) {
      WORD* dst = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) +
                                          static_cast<ptrdiff_t>(row) * locked.Pitch);
      const uint8_t* src = coverage.data() + static_cast<size_t>(row) * texW;
      for (int col = 0; col < texW; ++col) {
        // Reduces 8-bit coverage to the 4-bit alpha of A4R4G4B4 over white, so that the vertex
        // colour alone tints the text. Coverage 200 becomes 12 and is stored as 0xCFFF; anything
        // below 16 becomes 0.
        const WORD a = static_cast<WORD>(src[col] >> 4);
        dst[col] = a == 0 ? 0 : static_cast<WORD>((a << 12) | 0x0FFF);
      }
    }
    m_Texture->UnlockRect(0);
  }
  return S_OK;
}

namespace {

struct RenderStateValue {
  D3DRENDERSTATETYPE state;
  DWORD value;
};
struct StageStateValue {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE state;
  DWORD value;
};

// The drawing state of the text font (the texture and the depth switch are per font).
const RenderStateValue kFontRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},     {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAREF, 0x08},             {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    {D3DRS_FILLMODE, D3DFILL_SOLID},    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_STENCILENABLE, FALSE},       {D3DRS_CLIPPING, TRUE},
    {D3DRS_EDGEANTIALIAS, FALSE},       {D3DRS_CLIPPLANEENABLE, FALSE},
    {D3DRS_VERTEXBLEND, FALSE},         {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
};
const StageStateValue kFontStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},  {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},  {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},  {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_MINFILTER, D3DTEXF_POINT},  {0, D3DTSS_MAGFILTER, D3DTEXF_POINT},
    {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},   {0, D3DTSS_TEXCOORDINDEX, 0},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},   {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};
constexpr size_t kRenderStateCount = sizeof(kFontRenderStates) / sizeof(kFontRenderStates[0]);
constexpr size_t kStageStateCount = sizeof(kFontStageStates) / sizeof(kFontStageStates[0]);

// Serves two purposes: called between BeginStateBlock and EndStateBlock it is recorded, and called
// by DrawString without blocks it takes effect at once.
void ApplyFontState(IDirect3DDevice8* d, IDirect3DTexture8* texture, DWORD flags) {
  d->SetTexture(0, texture);
  d->SetRenderState(D3DRS_ZENABLE, (flags & TEXTURE_FONT_ZENABLE) ? TRUE : FALSE);
  for (const RenderStateValue& r : kFontRenderStates) d->SetRenderState(r.state, r.value);
  for (const StageStateValue& t : kFontStageStates) d->SetTextureStageState(t.stage, t.state, t.value);
}

// What the font changes, for devices that keep no state blocks.
struct SavedFontState {
  IDirect3DBaseTexture8* texture = nullptr;
  DWORD zenable = 0;
  DWORD render[kRenderStateCount] = {};
  DWORD stage[kStageStateCount] = {};
  DWORD shader = 0;

  // Reads the same states that ApplyFontState sets, by walking the same tables, so a state added
  // to a table is saved and restored without further change. GetTexture adds a reference that
  // Restore has to release.
  void Capture(IDirect3DDevice8* d) {
    d->GetTexture(0, &texture);
    d->GetRenderState(D3DRS_ZENABLE, &zenable);
    for (size_t i = 0; i < kRenderStateCount; ++i) {
      d->GetRenderState(kFontRenderStates[i].state, &render[i]);
    }
    for (size_t i = 0; i < kStageStateCount; ++i) {
      d->GetTextureStageState(kFontStageStates[i].stage, kFontStageStates[i].state, &stage[i]);
    }
    d->GetVertexShader(&shader);
  }
  void Restore(IDirect3DDevice8* d) {
    // The texture is bound again before the reference from Capture is released, so it cannot be
    // destroyed in between.
    d->SetTexture(0, texture);
    if (texture) texture->Release();
    texture = nullptr;
    d->SetRenderState(D3DRS_ZENABLE, zenable);
    for (size_t i = 0; i < kRenderStateCount; ++i) {
      d->SetRenderState(kFontRenderStates[i].state, render[i]);
    }
    for (size_t i = 0; i < kStageStateCount; ++i) {
      d->SetTextureStageState(kFontStageStates[i].stage, kFontStageStates[i].state, stage[i]);
    }
    d->SetVertexShader(shader);
  }
};

}  // namespace

// Creates what does not survive a device reset. The buffer is in the default pool, so
// InvalidateDeviceObjects has to run before a reset and this again after it.
HRESULT TEXTURE_FONT::RestoreDeviceObjects() {
  if (!m_Device) return E_FAIL;
  HRESULT hr = m_Device->CreateVertexBuffer(kMaxVertices * sizeof(SCREEN_TEX_VERTEX),
                                            D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                            D3DPOOL_DEFAULT, &m_VertexBuffer);
  if (FAILED(hr)) {
    m_VertexBuffer = nullptr;
    return hr;
  }
  // Two blocks of the same states: one to save the caller's state into, one to draw with.
  for (int which = 0; which < 2; ++which) {
    // Leaving the loop keeps the handles at 0, and DrawString then falls back to SavedFontState.
    if (FAILED(m_Device->BeginStateBlock())) break;  // a device without state blocks
    ApplyFontState(m_Device, m_Texture, m_Flags);
    DWORD handle = 0;
    if (FAILED(m_Device->EndStateBlock(&handle))) handle = 0;
    // The values recorded in the first block do not matter: CaptureStateBlock overwrites them with
    // the current ones. Recording only fixes which states the block covers.
    if (which == 0) {
      m_SavedStateBlock = handle;
    } else {
      m_DrawStateBlock = handle;
    }
  }
  return S_OK;
}

// Clears what it releases, so a repeated call, such as the destructor's, finds nothing left to do.
HRESULT TEXTURE_FONT::InvalidateDeviceObjects() {
  if (m_VertexBuffer) {
    m_VertexBuffer->Release();
    m_VertexBuffer = nullptr;
  }
  if (m_Device) {
    if (m_SavedStateBlock) m_Device->DeleteStateBlock(m_SavedStateBlock);
    if (m_DrawStateBlock) m_Device->DeleteStateBlock(m_DrawStateBlock);
  }
  m_SavedStateBlock = 0;
  m_DrawStateBlock = 0;
  return S_OK;
}

HRESULT TEXTURE_FONT::DeleteDeviceObjects() {
  if (m_Texture) {
    m_Texture->Release();
    m_Texture = nullptr;
  }
  m_Device = nullptr;
  return S_OK;
}

// Draws text with its top left corner at (x, y) in pixels; a newline returns to x. Quads are
// gathered in the vertex buffer and drawn whenever it is full and once at the end.
HRESULT TEXTURE_FONT::DrawString(float x, float y, DWORD color, const char* text, DWORD flags) {
  if (!m_Device) return E_FAIL;
  if (!m_VertexBuffer || !text) return E_FAIL;
  IDirect3DDevice8* d = m_Device;
  // Both handles are needed; if either could not be made, the states are saved and set one by one.
  const bool blocks = m_SavedStateBlock != 0 && m_DrawStateBlock != 0;
  SavedFontState saved;
  if (blocks) {
    d->CaptureStateBlock(m_SavedStateBlock);
    d->ApplyStateBlock(m_DrawStateBlock);
  } else {
    saved.Capture(d);
    ApplyFontState(d, m_Texture, m_Flags);
  }
  // Has to run on each way out once the states have changed, including the failed locks below.
  auto restore = [&]() {
    if (blocks) {
      d->ApplyStateBlock(m_SavedStateBlock);
    } else {
      saved.Restore(d);
    }
  };
  d->SetVertexShader(D3DFVF_SCREEN_TEX_VERTEX);
  d->SetPixelShader(0);
  d->SetStreamSource(0, m_VertexBuffer, sizeof(SCREEN_TEX_VERTEX));
  // Comes after the font state, which sets point filtering. Both filters are among the saved
  // states, so restore undoes this.
  if (flags & TEXTURE_FONT_FILTERED) {
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }
  BYTE* data = nullptr;
  if (FAILED(m_VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
    restore();
    return E_FAIL;
  }
  SCREEN_TEX_VERTEX* v = reinterpret_cast<SCREEN_TEX_VERTEX*>(data);
  DWORD triangles = 0;
  float sx = x;
  float sy = y;
  const float texW = static_cast<float>(m_TexWidth);
  const float texH = static_cast<float>(m_TexHeight);
  // Holds v by reference, so it goes on writing at the start of the buffer after a new lock resets
  // v.
  auto put = [&](float px, float py, float u, float vv) {
    *v++ = SCREEN_TEX_VERTEX{px, py, 0.9f, 1.0f, color, u, vv};
  };
  for (const char* p = text; *p; ++p) {
    // Signed on purpose: bytes from 0x80 up become negative and are skipped by the c < 32 test,
    // instead of indexing past the table.
    const signed char c = static_cast<signed char>(*p);
    if (c == '\n') {
      sx = x;
      sy += (m_TexCoords[0][3] - m_TexCoords[0][1]) * texH;
      continue;
    }
    if (c < 32 || c == 127) continue;
    const float* tc = m_TexCoords[c - 32];
    // Turns texture coordinates back into texels and undoes the reduction: 8 texels at scale 0.5
    // cover 16 pixels.
    const float w = (tc[2] - tc[0]) * texW / m_TextScale;
    const float h = (tc[3] - tc[1]) * texH / m_TextScale;
    if (c != ' ') {
      // Direct3D 8 puts pixel centres on whole coordinates, so moving the quad by half a pixel
      // lines texels up with pixels and keeps the text sharp.
      put(sx - 0.5f, sy + h - 0.5f, tc[0], tc[3]);
      put(sx - 0.5f, sy - 0.5f, tc[0], tc[1]);
      put(sx + w - 0.5f, sy + h - 0.5f, tc[2], tc[3]);
      put(sx + w - 0.5f, sy - 0.5f, tc[2], tc[1]);
      put(sx + w - 0.5f, sy + h - 0.5f, tc[2], tc[3]);
      put(sx - 0.5f, sy - 0.5f, tc[0], tc[1]);
      triangles += 2;
      // Draws as soon as another quad would not fit. After 49 glyphs, 294 vertices are not above
      // 294; after 50, 300 are, and the buffer is exactly full.
      if (triangles * 3 > kMaxVertices - 6) {
        m_VertexBuffer->Unlock();
        d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
        data = nullptr;
        if (FAILED(m_VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
          restore();
          return E_FAIL;
        }
        v = reinterpret_cast<SCREEN_TEX_VERTEX*>(data);
        triangles = 0;
      }
    }
    sx += w;
  }
  m_VertexBuffer->Unlock();
  // The count is 0 here for blank text or when the last glyph has just filled the buffer.
  if (triangles > 0) d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
  restore();
  return S_OK;
}

VIEW_CAMERA::VIEW_CAMERA() {
  SetViewVectors(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f),
                 D3DXVECTOR3(0.0f, 1.0f, 0.0f));
  SetProjection(3.14159265358979f / 4.0f, 1.0f, 1.0f, 1000.0f);
}

// Derives all view data from the three vectors. The look-at point must differ from the eye, and up
// must not be parallel to the view direction, or the matrices have no defined orientation.
void VIEW_CAMERA::SetViewVectors(D3DXVECTOR3 eye, D3DXVECTOR3 lookAt, D3DXVECTOR3 up) {
  m_Eye = eye;
  m_LookAt = lookAt;
  m_Up = up;
  D3DXVECTOR3 dir = m_LookAt - m_Eye;
  D3DXVec3Normalize(&m_View, &dir);
  D3DXVec3Cross(&m_Cross, &m_View, &m_Up);
  D3DXMatrixLookAtLH(&m_ViewMatrix, &m_Eye, &m_LookAt, &m_Up);
  // The inverse view matrix without its translation is the camera's rotation alone, which turns a
  // quad to face the camera while leaving its position to the caller.
  D3DXMatrixInverse(&m_BillboardMatrix, nullptr, &m_ViewMatrix);
  m_BillboardMatrix._41 = 0.0f;
  m_BillboardMatrix._42 = 0.0f;
  m_BillboardMatrix._43 = 0.0f;
}

// The field of view is vertical and in radians; the near plane must be above 0.
void VIEW_CAMERA::SetProjection(float fov, float aspect, float nearPlane, float farPlane) {
  m_Fov = fov;
  m_Aspect = aspect;
  m_NearPlane = nearPlane;
  m_FarPlane = farPlane;
  D3DXMatrixPerspectiveFovLH(&m_ProjMatrix, fov, aspect, nearPlane, farPlane);
}

// Specular, emissive and power stay zero from the memset.
void InitMaterial(D3DMATERIAL8& material, float r, float g, float b, float a) {
  std::memset(&material, 0, sizeof(material));
  material.Diffuse = {r, g, b, a};
  material.Ambient = {r, g, b, a};
}

// Faces follow the Direct3D order +X, -X, +Y, -Y, +Z, -Z. Any other number leaves the look-at
// point on the eye, which gives no usable direction.
D3DXMATRIX GetCubeMapViewMatrix(DWORD face) {
  D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 look(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  switch (face) {
    case 0: look = D3DXVECTOR3(1.0f, 0.0f, 0.0f); break;
    case 1: look = D3DXVECTOR3(-1.0f, 0.0f, 0.0f); break;
    // Looking along Y, the default up vector would be parallel to the view, so the two Y faces
    // take theirs from Z.
    case 2: look = D3DXVECTOR3(0.0f, 1.0f, 0.0f); up = D3DXVECTOR3(0.0f, 0.0f, -1.0f); break;
    case 3: look = D3DXVECTOR3(0.0f, -1.0f, 0.0f); up = D3DXVECTOR3(0.0f, 0.0f, 1.0f); break;
    case 4: look = D3DXVECTOR3(0.0f, 0.0f, 1.0f); break;
    case 5: look = D3DXVECTOR3(0.0f, 0.0f, -1.0f); break;
    default: break;
  }
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &look, &up);
  return view;
}

HRESULT SetDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor, bool addMark) {
  qv::CursorImage image;
  if (!device || !qv::GetCursorImage(cursor, &image) || image.width <= 0 || image.height <= 0) {
    return E_FAIL;
  }
  IDirect3DSurface8* surface = nullptr;
  HRESULT hr = device->CreateImageSurface(static_cast<UINT>(image.width),
                                          static_cast<UINT>(image.height), D3DFMT_A8R8G8B8,
                                          &surface);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT locked;
  hr = surface->LockRect(&locked, nullptr, 0);
  if (FAILED(hr)) {
    surface->Release();
    return hr;
  }
  static const WORD kMark[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};
  for (int y = 0; y < image.height; ++y) {
    DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) +
                                          static_cast<ptrdiff_t>(y) * locked.Pitch);
    for (int x = 0; x < image.width; ++x) {
      const size_t i = static_cast<size_t>(y) * image.width + x;
      // Mask 0 marks a visible pixel, made opaque here; other pixels become fully transparent.
      DWORD value = image.mask[i] == 0 ? (image.color[i] | 0xFF000000) : 0;
      // Bit 15 of a mark row is the leftmost column. The OR makes the pixel opaque and at least
      // mid-grey, also where the cursor is transparent.
      if (addMark && x < 12 && y < 5 && (kMark[y] & (1 << (15 - x)))) value |= 0xFF808080;
      row[x] = value;
    }
  }
  surface->UnlockRect();
  hr = device->SetCursorProperties(static_cast<UINT>(image.hotX), static_cast<UINT>(image.hotY),
                                   surface);
  surface->Release();
  return FAILED(hr) ? hr : S_OK;
}
