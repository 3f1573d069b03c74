// BIG5 text and lit triangles on the OpenGL device: coloured full-width glyphs land at their pens,
// and a triangle drawn with lighting on but no normals shows the ambient light alone.
#include <cstring>

#include "engine/scene/gl/gl_scene_fixture.h"
#include "fixtures/big5_font_bytes.h"

namespace enginetest {
namespace {

class GlTextTriTest : public GlSceneTest {};

TEST_F(GlTextTriTest, EscapedFullWidthTextInksAtItsPensInItsColours) {
  // One inked pixel at (1, 1) of the glyphs of 'H', 'P', '1' and '0' in spcfont.16.
  qvtest::Big5FontBytes spcfont(16, 768);
  for (int code : {0xA2D6, 0xA2DE, 0xA2B0, 0xA2AF}) spcfont.Ink(code - 0xA140, 1, 1);
  dir_.Write("font/spcfont.16", spcfont.Bytes());
  const std::string game = dir_.Path() + "\\";
  std::strcpy(engine_->m_GamePath, game.c_str());
  StartGl(160, 120);
  engine_->Clear(0xFF000000);
  const int x = 20, y = 30;
  char text[] = "@1HP@0 100";
  engine_->RenderBig5(x, y, text, 16, 0xFFFFFFFF, 0xFF000000, 0);
  const Frame f = ReadBack();
  // Glyph texels are sampled at pixel centres on texel edges: an inked texel may land one pixel
  // to the right or below, never further.
  struct Ink {
    int x, y;
    DWORD color;
  };
  const Ink expected[5] = {{x + 0 + 1, y + 1, 0xFF0000}, {x + 12 + 1, y + 1, 0xFF0000}, {x + 35 + 1, y + 1, 0xFFFFFF},
                           {x + 47 + 1, y + 1, 0xFFFFFF}, {x + 59 + 1, y + 1, 0xFFFFFF}};
  int lit = 0;
  bool found[5] = {};
  for (int py = 0; py < f.height; ++py) {
    for (int px = 0; px < f.width; ++px) {
      if (f.At(px, py) == 0) continue;
      ++lit;
      bool matched = false;
      for (int i = 0; i < 5; ++i) {
        const Ink& e = expected[i];
        if (px - e.x >= 0 && px - e.x <= 1 && py - e.y >= 0 && py - e.y <= 1 && f.At(px, py) == e.color) {
          matched = found[i] = true;
        }
      }
      EXPECT_TRUE(matched) << "pixel (" << px << ", " << py << ") = " << std::hex << f.At(px, py);
    }
  }
  EXPECT_EQ(lit, 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(found[i]) << "ink " << i;
}

TEST_F(GlTextTriTest, TriangleWithoutNormalsShowsTheAmbientTermNotItsVertexColour) {
  StartGl(160, 120);
  D3DXMATRIX view, projection;
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, 1.0471976f, 160.0f / 120.0f, 1.0f, 100.0f);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  device_->SetRenderState(D3DRS_AMBIENT, 0x80808080);
  engine_->Clear(0xFF000000);
  engine_->RenderTri(D3DXVECTOR3(-4, -3, 0), D3DXVECTOR3(0, 4, 0), D3DXVECTOR3(4, -3, 0), 1.0f, 0.5f, 0.0f, 1.0f);
  const Frame f = ReadBack();
  // Material ambient (1, 0.5, 0) times the ambient light 128/255; the vertex colour would be
  // (255, 127, 0).
  const DWORD centre = f.At(80, 62);
  EXPECT_NEAR(Channel(centre, 16), 128, 2);
  EXPECT_NEAR(Channel(centre, 8), 64, 2);
  EXPECT_EQ(Channel(centre, 0), 0);
}

}  // namespace
}  // namespace enginetest
