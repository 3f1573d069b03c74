// Scene bracket, clears and the framework's debug text.
#include <cstdio>

#include "quorvex.h"

HRESULT QUORVEX::BeginScene() { return m_Device ? m_Device->BeginScene() : E_FAIL; }

HRESULT QUORVEX::EndScene() { return m_Device ? m_Device->EndScene() : E_FAIL; }

// Clears colour, depth and stencil together. Direct3D rejects the stencil flag when the depth
// buffer has no stencil bits; use the overload with flags in that case.
HRESULT QUORVEX::Clear(DWORD color) {
  return Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color);
}

// No rectangles means the whole viewport. Depth is reset to 1.0, the far end, and stencil to 0.
HRESULT QUORVEX::Clear(int flags, DWORD color) {
  if (!m_Device) return E_FAIL;
  return m_Device->Clear(0, nullptr, static_cast<DWORD>(flags), color, 1.0f, 0);
}

// Opens its own scene, so call it outside BeginScene and EndScene: scenes do not nest, and a
// failed begin skips the text while S_OK is still returned. It also uses save slot 0, overwriting
// a PushState(0) the caller has pending.
HRESULT QUORVEX::DrawFrameworkText(TEXTURE_FONT* font, float x, float y, const char* text,
                                   DWORD color) {
  PushState(0);
  if (m_Device) {
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (BeginScene() == S_OK) {
      if (font && text) font->DrawString(x, y, color, text, TEXTURE_FONT_FILTERED);
      EndScene();
    }
  }
  PopState(0);
  return S_OK;
}

HRESULT QUORVEX::RenderText2D(float x, float y, char* text, DWORD color) {
  return DrawFrameworkText(m_TextFont[0], x, y, text, color);
}

// Draws four outline copies two pixels away, then the fill last so that it lies on top. With x at
// 100 the side copies start at 98 and 102. Each copy is a full DrawFrameworkText call with its own
// scene.
HRESULT QUORVEX::RenderText2D_Hollow(float x, float y, char* text, DWORD color, DWORD outline) {
  DrawFrameworkText(m_TextFont[0], x - 2.0f, y, text, outline);
  DrawFrameworkText(m_TextFont[0], x + 2.0f, y, text, outline);
  DrawFrameworkText(m_TextFont[0], x, y - 2.0f, text, outline);
  DrawFrameworkText(m_TextFont[0], x, y + 2.0f, text, outline);
  return DrawFrameworkText(m_TextFont[0], x, y, text, color);
}

HRESULT QUORVEX::RenderText_Big(int x, int y, char* text, DWORD color) {
  return DrawFrameworkText(m_TextFont[0], static_cast<float>(x), static_cast<float>(y), text, color);
}

HRESULT QUORVEX::RenderText_Normal(int x, int y, char* text, DWORD color) {
  return DrawFrameworkText(m_TextFont[1], static_cast<float>(x), static_cast<float>(y), text, color);
}

HRESULT QUORVEX::RenderText_Small(int x, int y, char* text, DWORD color) {
  return DrawFrameworkText(m_TextFont[2], static_cast<float>(x), static_cast<float>(y), text, color);
}

namespace {
// The D3DX font a font number picks; -1 draws nothing.
int DxFontIndex(int font) {
  switch (font) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 3;
    case 3: return 0;
    default: return -1;
  }
}
}  // namespace

// Format 0 clips to the rectangle, so text is cut 18 pixels below y and 18 pixels short of the
// right edge. An unknown font number, an unloaded font or null text draws nothing and still
// returns S_OK. No scene is opened here.
HRESULT QUORVEX::RenderD3DXText(int font, int x, int y, char* text, DWORD color) {
  const int index = DxFontIndex(font);
  if (index < 0 || !m_DxFont[index] || !text) return S_OK;
  ID3DXFont* dx = m_DxFont[index];
  RECT rect{x, y, static_cast<LONG>(m_BackBufferDesc.Width) - 18, y + 18};
  dx->Begin();
  dx->DrawTextA(text, -1, &rect, 0, color);
  dx->End();
  return S_OK;
}

HRESULT QUORVEX::RenderD3DXText_H(int font, int x, int y, char* text, DWORD color,
                                  DWORD outline) {
  const int index = DxFontIndex(font);
  if (index < 0 || !m_DxFont[index] || !text) return S_OK;
  ID3DXFont* dx = m_DxFont[index];
  const LONG right = static_cast<LONG>(m_BackBufferDesc.Width) - 18;
  const int offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  dx->Begin();
  // The outline copies are shifted by one pixel and must precede the fill. Only their left and top
  // edges move; the clip edges at right and bottom stay put. One Begin and End pair covers all
  // five draws.
  for (const auto& o : offsets) {
    RECT rect{x + o[0], y + o[1], right, y + 18};
    dx->DrawTextA(text, -1, &rect, 0, outline);
  }
  RECT rect{x, y, right, y + 18};
  dx->DrawTextA(text, -1, &rect, 0, color);
  dx->End();
  return S_OK;
}

void QUORVEX::RenderFPS() {
  PushState(0);
  if (m_Device) {
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (BeginScene() == S_OK) {
      // The font is tested inside the scene, so a missing font still reaches EndScene and the
      // states are still restored.
      if (TEXTURE_FONT* font = m_TextFont[2]) {
        char text[1024];
        std::snprintf(text, sizeof(text), "FPS: %.1f", static_cast<double>(m_FPS));
        font->DrawString(10.0f, 5.0f, 0xFFFF0000, text, TEXTURE_FONT_FILTERED);
        std::snprintf(text, sizeof(text), "Face: %d", m_FaceCount);
        font->DrawString(10.0f, 20.0f, 0xFFFF0000, text, TEXTURE_FONT_FILTERED);
      }
      EndScene();
    }
  }
  PopState(0);
}
