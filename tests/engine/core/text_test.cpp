/*
 * Tests the engine's text drawing from glyph texture to draw call, along with a few small device
 * helpers: clearing, cube map views, materials and the device cursor. A TEXTURE_FONT builds its
 * texture in InitDeviceObjects and is made ready to draw by RestoreDeviceObjects; DrawString then
 * turns each printable character into six vertices and sends them in batches. The recording device
 * keeps the calls and the vertex bytes, so the tests can check positions and batch sizes without
 * looking at pixels. Its log is cleared before each measured step.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace enginetest {
namespace {

class TextTest : public EngineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Init());
    device_ = engine_->m_Device;
  }
  void TearDown() override { engine_->Close(); }
  IDirect3DDevice8* device_ = nullptr;
};

// Runs on EngineTest because each case needs its own adapter in place before Init, and so its own
// engine.
TEST_F(EngineTest, FontTextureSizeFollowsThePointSize) {
  struct Case {
    // Sizes up to 20 get a 256 texture, up to 40 a 512 one, and above that 1024. When the adapter
    // allows less, the texture is cut to the limit and the text is scaled to match: 512 / 1024 =
    // 0.5.
    DWORD size;
    DWORD maxWidth;
    DWORD texture;
    float scale;
  } cases[] = {{20, 2048, 256, 1.0f}, {21, 2048, 512, 1.0f}, {40, 2048, 512, 1.0f},
               {41, 2048, 1024, 1.0f}, {41, 512, 512, 0.5f}};
  for (const Case& c : cases) {
    qv::rec::Adapter adapter = qv::rec::DefaultAdapter();
    adapter.halCaps.MaxTextureWidth = c.maxWidth;
    adapter.halCaps.MaxTextureHeight = c.maxWidth;
    qv::rec::SetAdapter(adapter);
    // The new engine replaces the one from the previous case, which was closed at the end of that
    // pass.
    engine_ = std::make_unique<QUORVEX>();
    ASSERT_TRUE(Init());
    TEXTURE_FONT font("Arial", c.size, TEXTURE_FONT_BOLD);
    ASSERT_EQ(font.InitDeviceObjects(engine_->m_Device), S_OK);
    EXPECT_EQ(font.m_TexWidth, c.texture) << c.size;
    EXPECT_EQ(font.m_TexHeight, c.texture) << c.size;
    EXPECT_EQ(font.m_TextScale, c.scale) << c.size;
    // Glyphs stay inside the texture; a font that does not fit loses its last glyphs rather
    // than writing past the texture.
    for (int ch = 33; ch < 127; ++ch) {
      // The table starts at the space character, code 32. Entries 2 and 3 are the right and bottom
      // edges of the glyph, where 1.0 is the edge of the texture.
      const float* tc = font.m_TexCoords[ch - 32];
      EXPECT_LE(tc[2], 1.0f) << ch;
      EXPECT_LE(tc[3], 1.0f) << ch;
    }
    // The font lets go of its device objects while the device still exists; Close comes after.
    font.InvalidateDeviceObjects();
    font.DeleteDeviceObjects();
    engine_->Close();
  }
}

TEST_F(TextTest, EngineFontsHoldEveryPrintableGlyph) {
  for (TEXTURE_FONT* font : engine_->m_TextFont) {
    ASSERT_NE(font, nullptr);
    for (int ch = 33; ch < 127; ++ch) {
      const float* tc = font->m_TexCoords[ch - 32];
      // A right edge beyond the left one means the glyph really has a place in the texture. Unlike
      // the oversized font above, the engine's own fonts may not lose any glyph.
      EXPECT_GT(tc[2], tc[0]) << font->m_FaceName << " " << font->m_Size << " " << ch;
      EXPECT_GT(tc[3], tc[1]);
    }
  }
  EXPECT_STREQ(engine_->m_TextFont[0]->m_FaceName, "Broadway BT");
  EXPECT_EQ(engine_->m_TextFont[0]->m_Size, 18u);
  EXPECT_EQ(engine_->m_TextFont[2]->m_Size, 8u);
}

TEST_F(TextTest, DrawStringBatchesAndSkipsUnprintableBytes) {
  TEXTURE_FONT font("Arial", 12, TEXTURE_FONT_BOLD);
  ASSERT_EQ(font.InitDeviceObjects(device_), S_OK);
  // Both steps are needed before DrawString: the first builds the texture, the second prepares the
  // font for drawing.
  ASSERT_EQ(font.RestoreDeviceObjects(), S_OK);

  // 120 characters split into 50, 50 and 20. With two triangles per character that makes 100, 100
  // and 40 primitives, the third argument of DrawPrimitive.
  const std::string text(120, 'W');
  qv::rec::ClearCalls(device_);
  ASSERT_EQ(font.DrawString(10.0f, 10.0f, 0xFFFFFFFF, text.c_str()), S_OK);
  const std::vector<qv::rec::Call> draws = qv::rec::CallsNamed(device_, "DrawPrimitive");
  ASSERT_EQ(draws.size(), 3u);
  // A draw is flushed once more than 294 vertices are in the buffer: 50 characters each.
  EXPECT_EQ(draws[0].args[2], 100u);
  EXPECT_EQ(draws[1].args[2], 100u);
  EXPECT_EQ(draws[2].args[2], 40u);

  // Control bytes, 127 and bytes of 128 and above draw nothing and do not move the pen.
  auto vertices = [&](const char* s) {
    // Returns the vertex bytes of the first draw, or nothing if there was none. The start point
    // and colour are the same every time, so equal bytes mean equal glyphs in equal places.
    qv::rec::ClearCalls(device_);
    font.DrawString(10.0f, 10.0f, 0xFFFFFFFF, s);
    const std::vector<qv::rec::Call> d = qv::rec::CallsNamed(device_, "DrawPrimitive");
    return d.empty() ? std::vector<BYTE>() : d[0].vertices;
  };
  EXPECT_TRUE(vertices("\x01\x1f\x7f\x80\xff").empty());
  // The literal is split before B because B is a hex digit and would otherwise be read as part of
  // the \xa4 escape.
  EXPECT_EQ(vertices("A\x01\x7f\xa4\xa4" "B"), vertices("AB"));
  EXPECT_EQ(vertices("AB").size(), 12 * sizeof(SCREEN_TEX_VERTEX));

  // A newline starts the next line at the start x.
  const std::vector<BYTE> twoLines = vertices("A\nB");
  // Two glyphs of six vertices; the newline adds none. The size is asserted first because fixed
  // offsets into the bytes follow.
  ASSERT_EQ(twoLines.size(), 12 * sizeof(SCREEN_TEX_VERTEX));
  SCREEN_TEX_VERTEX a, b;
  // The top-left corner is the second vertex of each glyph, so index 1 for A and 6 + 1 = 7 for B.
  std::memcpy(&a, &twoLines[sizeof(SCREEN_TEX_VERTEX)], sizeof(a));       // A top-left
  std::memcpy(&b, &twoLines[7 * sizeof(SCREEN_TEX_VERTEX)], sizeof(b));   // B top-left
  // The start x of 10 is moved by half a pixel, which lines texels up with pixels in Direct3D 8.
  EXPECT_FLOAT_EQ(a.x, 9.5f);
  EXPECT_FLOAT_EQ(b.x, 9.5f);
  EXPECT_GT(b.y, a.y);
  EXPECT_FLOAT_EQ(a.z, 0.9f);
  // An rhw of 1 goes with vertices that are already in screen space, so there is no perspective
  // division to undo.
  EXPECT_FLOAT_EQ(a.rhw, 1.0f);
}

TEST_F(TextTest, FrameworkTextWithAFailingSceneRestoresBlendStates) {
  // Known values for the three blend states, so that the checks after each RenderFPS call have
  // something to compare with.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  qv::rec::ClearCalls(device_);
  // Only the next BeginScene fails. The first RenderFPS uses this up, and the second one gets its
  // scene.
  qv::rec::FailNext("BeginScene", D3DERR_INVALIDCALL);
  engine_->RenderFPS();
  EXPECT_TRUE(qv::rec::CallsNamed(device_, "DrawPrimitive").empty());
  // Giving up on the scene must not skip the restore, or later drawing would inherit the blend
  // states of the text.
  EXPECT_EQ(State(device_, D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(State(device_, D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(State(device_, D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO));

  // With a scene the two lines are drawn inside one bracket and the states come back as well.
  qv::rec::ClearCalls(device_);
  engine_->RenderFPS();
  const std::vector<std::string> names = qv::rec::CallNames(device_, false);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "BeginScene");
  EXPECT_EQ(names.back(), "EndScene");
  EXPECT_EQ(qv::rec::CallsNamed(device_, "DrawPrimitive").size(), 2u);
  EXPECT_EQ(State(device_, D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
}

TEST_F(TextTest, ClearAndD3DXText) {
  qv::rec::ClearCalls(device_);
  engine_->Clear(6, 0x11223344);
  engine_->Clear(0xFF000000);
  const std::vector<qv::rec::Call> clears = qv::rec::CallsNamed(device_, "Clear");
  ASSERT_EQ(clears.size(), 2u);
  // In the recorded call args[1] holds the flags and args[2] the colour. The value 6 is depth plus
  // stencil; the overload that takes just a colour uses 7, which adds the render target.
  EXPECT_EQ(clears[0].args[1], 6u);
  EXPECT_EQ(clears[0].args[2], 0x11223344u);
  EXPECT_EQ(clears[1].args[1], 7u);

  qv::rec::ClearCalls(device_);
  char text[] = "hello";
  // The font numbers in use are 0 to 3. Any other, such as 7, still returns S_OK but must not
  // reach the device.
  EXPECT_EQ(engine_->RenderD3DXText(7, 10, 10, text, 0xFFFFFFFF), S_OK);
  EXPECT_TRUE(qv::rec::Calls(device_).empty());
  for (int font = 0; font < 4; ++font) {
    qv::rec::ClearCalls(device_);
    EXPECT_EQ(engine_->RenderD3DXText(font, 10, 10, text, 0xFFFFFFFF), S_OK);
    EXPECT_EQ(qv::rec::CallsNamed(device_, "DrawPrimitiveUP").size(), 1u) << font;
  }
  qv::rec::ClearCalls(device_);
  engine_->RenderD3DXText_H(1, 10, 10, text, 0xFFFFFFFF, 0xFF000000);
  // With the second colour the same text takes five draws, against one for the plain call.
  EXPECT_EQ(qv::rec::CallsNamed(device_, "DrawPrimitiveUP").size(), 5u);
}

TEST(CubeMapView, FacesLookAlongTheirAxes) {
  // With the eye at the origin, the look-at point is also the view direction.
  const D3DXVECTOR3 eye(0, 0, 0);
  const struct {
    DWORD face;
    // Faces 2 and 3 look along Y, so their up vector lies on Z: an up vector parallel to the view
    // direction would give a zero cross product and no usable matrix.
    D3DXVECTOR3 look, up;
  } cases[] = {{0, {1, 0, 0}, {0, 1, 0}},  {1, {-1, 0, 0}, {0, 1, 0}}, {2, {0, 1, 0}, {0, 0, -1}},
               {3, {0, -1, 0}, {0, 0, 1}}, {4, {0, 0, 1}, {0, 1, 0}},  {5, {0, 0, -1}, {0, 1, 0}}};
  for (const auto& c : cases) {
    D3DXMATRIX expected;
    D3DXMatrixLookAtLH(&expected, &eye, &c.look, &c.up);
    const D3DXMATRIX m = GetCubeMapViewMatrix(c.face);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i / 4][i % 4], expected.m[i / 4][i % 4]) << c.face;
  }
}

TEST(InitMaterial, DiffuseAndAmbientOnly) {
  D3DMATERIAL8 m;
  // Filled with a non-zero pattern so that the zeros read below must have been written by
  // InitMaterial.
  std::memset(&m, 0xAB, sizeof(m));
  InitMaterial(m, 0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(m.Diffuse.g, 0.2f);
  EXPECT_EQ(m.Ambient.a, 0.4f);
  EXPECT_EQ(m.Specular.r, 0.0f);
  EXPECT_EQ(m.Power, 0.0f);
}

TEST_F(TextTest, DeviceCursorCarriesTheMark) {
  qv::CursorImage image;
  image.width = image.height = 16;
  image.hotX = 3;
  image.hotY = 4;
  // One entry per pixel, 16 * 16 = 256, for the mask and the colour alike.
  image.mask.assign(256, 0);
  image.color.assign(256, 0x00000000);
  HCURSOR cursor = qv::CreateCursorFromImage(image);
  qv::rec::ClearCalls(device_);
  EXPECT_EQ(SetDeviceCursor(device_, cursor, true), S_OK);
  const std::vector<qv::rec::Call> set = qv::rec::CallsNamed(device_, "SetCursorProperties");
  ASSERT_EQ(set.size(), 1u);
  // The first two arguments are the hot spot, x before y. The values 3 and 4 differ so that
  // swapped axes would show.
  EXPECT_EQ(set[0].args[0], 3u);
  EXPECT_EQ(set[0].args[1], 4u);
  qv::DestroyCursorImage(cursor);
  // Without a cursor the call reports failure.
  EXPECT_EQ(SetDeviceCursor(device_, nullptr, true), E_FAIL);
}

}  // namespace
}  // namespace enginetest
