// Screen-space 2-D primitives: textured rectangles cut from a texture, a rectangle with the bound
// texture, filled rectangles and rectangle outlines. Each call is one complete draw: it saves the
// states it changes, fills a small shared buffer, brackets its draw call in its own scene and
// puts the states back.
#include <cstring>

#include "quorvex.h"

namespace {

// The six corners of a rectangle as a list of two triangles, in the order every 2-D primitive
// writes them: (L,T) (R,T) (R,B) (L,T) (L,B) (R,B); 1 picks the right column or the bottom row.
constexpr int kCornerCol[6] = {0, 1, 1, 0, 0, 1};
constexpr int kCornerRow[6] = {0, 0, 1, 0, 1, 1};

void FillScreenQuad(SCREEN_TEX_VERTEX* v, float l, float t, float r, float b, float uL, float vT, float uR,
                    float vB, float z, float rhw, D3DCOLOR color) {
  for (int i = 0; i < 6; ++i) {
    v[i].x = kCornerCol[i] ? r : l;
    v[i].y = kCornerRow[i] ? b : t;
    v[i].z = z;
    v[i].rhw = rhw;
    v[i].color = color;
    v[i].u = kCornerCol[i] ? uR : uL;
    v[i].v = kCornerRow[i] ? vB : vT;
  }
}

// Copies `bytes` into the start of a buffer; false when there is no buffer or the lock fails.
bool WriteBuffer(IDirect3DVertexBuffer8* vb, const void* data, UINT bytes, UINT lockSize) {
  if (!vb) return false;
  BYTE* dst = nullptr;
  if (FAILED(vb->Lock(0, lockSize, &dst, 0)) || !dst) return false;
  std::memcpy(dst, data, bytes);
  vb->Unlock();
  return true;
}

}  // namespace

IDirect3DTexture8* QUORVEX::SlotTexture(int slot) {
  // A number outside the table names no texture: drawing slot 0 in its place would paint
  // whatever was loaded first (a model's skin) where a picture failed to load.
  if (slot < 0 || slot >= TEXTURE_POOL_SIZE) return nullptr;
  return m_Textures[slot];
}

bool QUORVEX::PrepareScreenTexQuad(IDirect3DTexture8* texture, RECT dst, RECT src, float rhw, BYTE level) {
  D3DSURFACE_DESC desc;
  if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return false;
  const float w = static_cast<float>(desc.Width);
  const float h = static_cast<float>(desc.Height);
  const D3DCOLOR color = static_cast<D3DCOLOR>(level) * 0x01010101u;
  FillScreenQuad(m_ScreenQuad, static_cast<float>(dst.left), static_cast<float>(dst.top),
                 static_cast<float>(dst.right), static_cast<float>(dst.bottom), static_cast<float>(src.left) / w,
                 static_cast<float>(src.top) / h, static_cast<float>(src.right) / w,
                 static_cast<float>(src.bottom) / h, 0.0f, rhw, color);
  BindStage0(texture);
  m_Device->SetTexture(1, nullptr);
  return true;
}

void QUORVEX::DrawScreenQuadBuffer() {
  IDirect3DDevice8* d = m_Device;
  if (!WriteBuffer(m_ScreenTexVB, m_ScreenQuad, sizeof m_ScreenQuad, 0)) return;
  d->SetStreamSource(0, m_ScreenTexVB, sizeof(SCREEN_TEX_VERTEX));
  d->SetVertexShader(D3DFVF_SCREEN_TEX_VERTEX);
  if (SUCCEEDED(BeginScene())) {
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    EndScene();
  }
}

void QUORVEX::Render2D(int slot, RECT dst, RECT src, float rhw, unsigned char level, bool blend) {
  if (!m_Device || !m_ScreenTexVB) return;
  IDirect3DTexture8* texture = SlotTexture(slot);
  if (!texture || !PrepareScreenTexQuad(texture, dst, src, rhw, level)) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  SetTextureState(2);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  SetTextureUVType(D3DTADDRESS_CLAMP);
  if (blend) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  DrawScreenQuadBuffer();
  SetTextureState(1);
  PopState(1);
  SetTextureUVType(D3DTADDRESS_WRAP);
}

void QUORVEX::Render2D(int slot, RECT dst, RECT src, float rhw, unsigned char level) {
  if (!m_Device || !m_ScreenTexVB) return;
  IDirect3DTexture8* texture = SlotTexture(slot);
  if (!texture || !PrepareScreenTexQuad(texture, dst, src, rhw, level)) return;
  IDirect3DDevice8* d = m_Device;
  PushState(0);
  SetTextureState(2);
  SetTextureUVType(D3DTADDRESS_CLAMP);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  DrawScreenQuadBuffer();
  SetTextureState(1);
  PopState(0);
  SetTextureUVType(D3DTADDRESS_WRAP);
}

void QUORVEX::Render2D(IDirect3DTexture8* texture, RECT dst, RECT src, float rhw, unsigned char level) {
  if (!m_Device || !m_ScreenTexVB || !texture) return;
  if (!PrepareScreenTexQuad(texture, dst, src, rhw, level)) return;
  IDirect3DDevice8* d = m_Device;
  PushState(0);
  SetTextureState(2);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  DrawScreenQuadBuffer();
  // Stage 0 keeps multiplying texture and vertex colour.
  PopState(0);
}

void QUORVEX::Render2D(IDirect3DTexture8* texture, RECT dst, RECT src, float rhw, unsigned char level,
                       bool blend) {
  if (!m_Device || !m_ScreenTexVB || !texture) return;
  if (!PrepareScreenTexQuad(texture, dst, src, rhw, level)) return;
  IDirect3DDevice8* d = m_Device;
  PushState(1);
  SetTextureState(2);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  if (blend) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  DrawScreenQuadBuffer();
  SetTextureState(1);
  PopState(1);
}

void QUORVEX::RenderQuorvex2D(int x, int y, int w, int h) {
  if (!m_Device || !m_ScreenTexVB) return;
  FillScreenQuad(m_ScreenQuad, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                 static_cast<float>(y + h), 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0xFFFFFFFF);
  PushState(0);
  SetTextureState(2);
  DrawScreenQuadBuffer();
  SetTextureState(1);
  PopState(0);
}

void QUORVEX::DrawScreenColor(int x, int y, int w, int h, float z, DWORD color, bool outline) {
  if (!m_Device || !m_ScreenColorVB) return;
  IDirect3DDevice8* d = m_Device;
  const float l = static_cast<float>(x), t = static_cast<float>(y);
  const float r = static_cast<float>(x + w), b = static_cast<float>(y + h);
  SCREEN_VERTEX v[8];
  int count;
  if (outline) {
    // Top, right, left, bottom.
    const float px[8] = {l, r, r, r, l, l, l, r};
    const float py[8] = {t, t, t, b, t, b, b, b};
    for (int i = 0; i < 8; ++i) v[i] = SCREEN_VERTEX{px[i], py[i], z, 1.0f, color};
    count = 8;
  } else {
    for (int i = 0; i < 6; ++i) v[i] = SCREEN_VERTEX{kCornerCol[i] ? r : l, kCornerRow[i] ? b : t, z, 1.0f, color};
    count = 6;
  }
  PushState(1);
  SetTextureState(2);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  if (!outline) {
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  d->SetTexture(0, nullptr);
  d->SetVertexShader(D3DFVF_SCREEN_VERTEX);
  d->SetStreamSource(0, m_ScreenColorVB, sizeof(SCREEN_VERTEX));
  const UINT bytes = static_cast<UINT>(count * sizeof(SCREEN_VERTEX));
  if (WriteBuffer(m_ScreenColorVB, v, bytes, bytes) && SUCCEEDED(BeginScene())) {
    if (outline) {
      d->DrawPrimitive(D3DPT_LINELIST, 0, 4);
    } else {
      d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    }
    EndScene();
  }
  SetTextureState(1);
  PopState(1);
}

void QUORVEX::RenderFullColor(int x, int y, int w, int h, float z, DWORD color) {
  DrawScreenColor(x, y, w, h, z, color, false);
}

void QUORVEX::RenderFullColor(float z, DWORD color) {
  DrawScreenColor(0, 0, m_GameSettings.width, m_GameSettings.height, z, color, false);
}

void QUORVEX::RenderLine(int x, int y, int w, int h, float z, DWORD color) {
  DrawScreenColor(x, y, w, h, z, color, true);
}
