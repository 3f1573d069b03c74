/*
 * Draws strings on a Direct3D 8 device: the text is rasterised on the CPU into a coverage buffer,
 * copied into a white texture whose alpha carries the coverage, and drawn as one screen-space
 * quad. D3DXCreateFont turns the GDI font handle into a raster and gives it to a Font, which keeps
 * a reference on the device for its whole life. A drawing call creates and drops its own texture
 * and puts back the render and stage states it saved, so no device resource outlives it. Begin and
 * End are optional and only spare the scene bracket that a lone draw opens for itself.
 */
#include "d3dx8/d3dx8font.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The member order is fixed by kFontFvf: position with rhw, then diffuse, then one pair of texture
// coordinates.
struct FontVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
// XYZRHW marks the vertices as already in screen pixels, so the device's transforms don't affect
// the text.
constexpr DWORD kFontFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Render states the font changes, saved and put back around each draw.
const D3DRENDERSTATETYPE kSavedStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,  D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE,
    D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE, D3DRS_CULLMODE, D3DRS_LIGHTING,
    D3DRS_FOGENABLE,        D3DRS_FILLMODE,  D3DRS_STENCILENABLE};
// Stage 1 isn't listed because only its COLOROP is changed, and that is saved on its own.
const D3DTEXTURESTAGESTATETYPE kSavedStage0[] = {
    D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2, D3DTSS_MINFILTER, D3DTSS_MAGFILTER, D3DTSS_MIPFILTER, D3DTSS_TEXCOORDINDEX,
    D3DTSS_ADDRESSU, D3DTSS_ADDRESSV, D3DTSS_TEXTURETRANSFORMFLAGS};

class Font final : public ID3DXFont {
 public:
  // This reference is given back in the destructor, so the device outlives the font.
  Font(IDirect3DDevice8* device, std::unique_ptr<qv::TextRaster> raster)
      : device_(device), raster_(std::move(raster)) {
    device_->AddRef();
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The new count is kept in a local because refs_ no longer exists after the delete.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // The caller receives a reference of its own and must release it.
  HRESULT GetDevice(IDirect3DDevice8** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return S_OK;
  }
  HRESULT Begin() override {
    if (begun_) return S_OK;
    begun_ = true;
    // BeginScene fails when the caller already has a scene open. ownScene_ then stays false and
    // End leaves that scene alone. Calls don't nest: a second Begin does nothing and the first End
    // closes the run.
    ownScene_ = SUCCEEDED(device_->BeginScene());
    return S_OK;
  }
  HRESULT End() override {
    if (!begun_) return S_OK;
    begun_ = false;
    if (ownScene_) device_->EndScene();
    ownScene_ = false;
    return S_OK;
  }
  // Nothing to release or rebuild here, as textures live only within one DrawTextA call.
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override {
    if (!text || !rect) return 0;
    const int lineHeight = raster_->Height();
    const int textWidth = raster_->Measure(text, count);
    // Measuring writes only right and bottom and returns before the device is touched; the
    // alignment flags play no part.
    if (format & DT_CALCRECT) {
      rect->right = rect->left + textWidth;
      rect->bottom = rect->top + lineHeight;
      return lineHeight;
    }
    // Where the text's cell lands.
    int x = rect->left;
    int y = rect->top;
    // With a rectangle from 10 to 110 and text 40 wide, DT_CENTER gives (10 + 110 - 40) / 2 = 40.
    // DT_RIGHT wins if both flags are set, as DT_BOTTOM does over DT_VCENTER.
    if (format & DT_RIGHT) x = rect->right - textWidth;
    else if (format & DT_CENTER) x = (rect->left + rect->right - textWidth) / 2;
    if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    else if (format & DT_VCENTER) y = (rect->top + rect->bottom - lineHeight) / 2;
    // The drawn area: the text's cell, clipped to the rectangle.
    int left = x, top = y, right = x + textWidth, bottom = y + lineHeight;
    if (!(format & DT_NOCLIP)) {
      left = std::max<int>(left, rect->left);
      top = std::max<int>(top, rect->top);
      right = std::min<int>(right, rect->right);
      bottom = std::min<int>(bottom, rect->bottom);
    }
    const int w = right - left;
    const int h = bottom - top;
    // Text clipped away entirely still counts as drawn, and no empty texture is requested.
    if (w <= 0 || h <= 0) return lineHeight;
    std::vector<uint8_t> coverage(static_cast<size_t>(w) * h, 0);
    // The offsets turn negative when the left or top is clipped: text 80 wide centred in 0 to 50
    // has x = -15, so the raster starts 15 pixels before the buffer.
    raster_->Draw(text, count, x - left, y - top, coverage.data(), w, h, w);

    IDirect3DTexture8* texture = nullptr;
    if (FAILED(device_->CreateTexture(static_cast<UINT>(w), static_cast<UINT>(h), 1, 0,
                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) {
      return 0;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
      texture->Release();
      return 0;
    }
    const DWORD alpha = color >> 24;
    for (int row = 0; row < h; ++row) {
      // Rows are stepped by Pitch in bytes, which may be larger than w * 4.
      DWORD* dst = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) +
                                            static_cast<ptrdiff_t>(row) * locked.Pitch);
      for (int col = 0; col < w; ++col) {
        // The colour's alpha is folded into the texel: coverage 128 with alpha 128 gives 128 * 128
        // / 255 = 64. RGB stays white so that the vertex colour tints it.
        const DWORD a = coverage[static_cast<size_t>(row) * w + col] * alpha / 255;
        dst[col] = (a << 24) | 0x00FFFFFF;
      }
    }
    texture->UnlockRect(0);

    DWORD savedStates[sizeof(kSavedStates) / sizeof(kSavedStates[0])];
    DWORD savedStage0[sizeof(kSavedStage0) / sizeof(kSavedStage0[0])];
    DWORD savedStage1Color = 0;
    DWORD savedShader = 0;
    IDirect3DBaseTexture8* savedTexture = nullptr;
    for (size_t i = 0; i < std::size(kSavedStates); ++i) {
      device_->GetRenderState(kSavedStates[i], &savedStates[i]);
    }
    for (size_t i = 0; i < std::size(kSavedStage0); ++i) {
      device_->GetTextureStageState(0, kSavedStage0[i], &savedStage0[i]);
    }
    device_->GetTextureStageState(1, D3DTSS_COLOROP, &savedStage1Color);
    device_->GetVertexShader(&savedShader);
    // GetTexture adds a reference, which is dropped after the texture is bound again.
    device_->GetTexture(0, &savedTexture);

    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Alpha comes from the texture alone, since it already includes the colour's alpha; modulating
    // would apply it twice.
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device_->SetTexture(0, texture);
    device_->SetVertexShader(kFontFvf);

    const D3DCOLOR diffuse = color | 0xFF000000;
    const float l = static_cast<float>(left), t = static_cast<float>(top);
    const float r = static_cast<float>(right), b = static_cast<float>(bottom);
    const FontVertex quad[4] = {{l, t, 0.0f, 1.0f, diffuse, 0.0f, 0.0f},
                                {r, t, 0.0f, 1.0f, diffuse, 1.0f, 0.0f},
                                {l, b, 0.0f, 1.0f, diffuse, 0.0f, 1.0f},
                                {r, b, 0.0f, 1.0f, diffuse, 1.0f, 1.0f}};
    // Outside Begin/End the draw tries to open its own scene. If that fails because the caller's
    // scene is open, the quad goes into that one and EndScene isn't called.
    const bool bracket = !begun_;
    bool sceneOpen = false;
    if (bracket) sceneOpen = SUCCEEDED(device_->BeginScene());
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(FontVertex));
    if (bracket && sceneOpen) device_->EndScene();

    for (size_t i = 0; i < std::size(kSavedStates); ++i) {
      device_->SetRenderState(kSavedStates[i], savedStates[i]);
    }
    for (size_t i = 0; i < std::size(kSavedStage0); ++i) {
      device_->SetTextureStageState(0, kSavedStage0[i], savedStage0[i]);
    }
    device_->SetTextureStageState(1, D3DTSS_COLOROP, savedStage1Color);
    device_->SetVertexShader(savedShader);
    device_->SetTexture(0, savedTexture);
    if (savedTexture) savedTexture->Release();
    texture->Release();
    return lineHeight;
  }

 private:
  ~Font() override { device_->Release(); }

  IDirect3DDevice8* device_;
  std::unique_ptr<qv::TextRaster> raster_;
  std::atomic<ULONG> refs_{1};
  bool begun_ = false;
  // True only while a scene opened by Begin is waiting for End.
  bool ownScene_ = false;
};

}  // namespace

// The new font starts with one reference, owned by the caller. On failure *out is left unwritten.
HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out) {
  if (!device || !out) return D3DERR_INVALIDCALL;
  const qv::FontRequest* request = qv::FontRequestOf(font);
  if (!request) return D3DERR_INVALIDCALL;
  std::unique_ptr<qv::TextRaster> raster = qv::TextRaster::Create(*request);
  if (!raster) return E_FAIL;
  *out = new Font(device, std::move(raster));
  return S_OK;
}
