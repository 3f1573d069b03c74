// BIG5 bitmap font on the recording device: glyphs read from small hand-made font files, the
// coloured glyph cache with its rotation, the quads drawn, and missing or short files.
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "fixtures/big5_font_bytes.h"
#include "fixtures/model_bytes.h"

namespace enginetest {
namespace {

using Pixel = std::pair<int, int>;  // (x, y)

// Runs the font code against files made by the test. WriteFont has to come before Start, because
// Init opens the font files; a file changed later is picked up in full by CloseFont and InitFont.
// Start also creates the two vertex buffers the glyph quads are written to, and TearDown gives
// them back before it checks that no device resource is left. The helpers read results from three
// places: the call log, the cache textures and the engine's log lines.
class Big5FontTest : public EngineTest {
 protected:
  // Writes a font file under the game folder; the folder and name are written in another case
  // than the engine asks for.
  void WriteFont(const std::string& kind, const qvtest::Big5FontBytes& file) {
    // The extension is the pixel size, as in "StdFont.16", so one test can write several sizes
    // side by side.
    std::string name = kind == "std" ? "StdFont." : "SPCFONT.";
    dir_.Write("Font/" + name + std::to_string(file.Size()), file.Bytes());
  }

  // The game path must be in place before Init and end in a backslash, as the font names are
  // appended to it. The two buffers are made by hand because InitMesh is not run here. The call
  // log is cleared last, so Draws counts from the first glyph.
  void Start() {
    const std::string game = dir_.Path() + "\\";
    std::strcpy(engine_->m_GamePath, game.c_str());
    ASSERT_TRUE(Init());
    device_ = engine_->m_Device;
    ASSERT_EQ(device_->CreateVertexBuffer(6 * sizeof(SCREEN_TEX_VERTEX), 0, D3DFVF_SCREEN_TEX_VERTEX,
                                          D3DPOOL_MANAGED, &engine_->m_ScreenTexVB),
              D3D_OK);
    ASSERT_EQ(device_->CreateVertexBuffer(3000 * sizeof(D3DLVERTEX), D3DUSAGE_DONOTCLIP, D3DFVF_D3DLVERTEX,
                                          D3DPOOL_MANAGED, &engine_->m_FaceVB),
              D3D_OK);
    qv::rec::ClearCalls(device_);
  }

  void TearDown() override {
    // Without a device there is nothing to release, as when Init failed or Start was never called.
    if (!engine_->m_Device) return;
    for (IDirect3DVertexBuffer8** vb : {&engine_->m_ScreenTexVB, &engine_->m_FaceVB}) {
      // The fixture created these buffers, so it must release them itself; otherwise they would
      // show up in the count of live resources below.
      if (*vb) (*vb)->Release();
      *vb = nullptr;
    }
    engine_->Close();
    EXPECT_EQ(qv::rec::LiveResourceCount(), 0u);
  }

  std::vector<qv::rec::Call> Draws() { return qv::rec::CallsNamed(device_, "DrawPrimitive"); }

  // The 32 x 32 texels of a cache slot, row by row.
  std::vector<DWORD> Texels(int slot) {
    std::vector<DWORD> texels;
    IDirect3DTexture8* texture = engine_->m_Big5Cache[slot].texture;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 32; ++y) {
      // Rows are stepped by the locked pitch in bytes, which a device may make larger than 32 x 4,
      // and not by the texture width.
      const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
      texels.insert(texels.end(), row, row + 32);
    }
    texture->UnlockRect(0);
    return texels;
  }

  // Compares all 1024 texels and not just the inked ones. Everything outside the ink must be 0,
  // fully transparent, so ink left by a slot's former glyph or read from a neighbouring cell is
  // caught too.
  void ExpectGlyph(int slot, const std::set<Pixel>& ink, DWORD color) {
    const std::vector<DWORD> texels = Texels(slot);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const DWORD expected = ink.count({x, y}) ? color : 0u;
        EXPECT_EQ(texels[y * 32 + x], expected) << "texel (" << x << ", " << y << ")";
      }
    }
  }

  int KeyedSlots() const {
    int n = 0;
    for (int i = 0; i < engine_->m_Big5Count; ++i) {
      const BIG5_SLOT& s = engine_->m_Big5Cache[i];
      // A slot counts as taken as soon as any part of its key is set, so a half-written key is
      // noticed as well.
      if (s.code || s.color || s.size) ++n;
    }
    return n;
  }

  size_t LogCount(const std::string& part) const {
    size_t n = 0;
    // Counts lines, not occurrences: a line holding the text twice adds one.
    for (const std::string& line : LogLines())
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }

  IDirect3DDevice8* device_ = nullptr;
};

// The log keeps vertices as raw bytes, so they are copied into typed records. Callers check fvf or
// stride where the format itself is in question.
std::vector<SCREEN_TEX_VERTEX> ScreenVertices(const qv::rec::Call& draw) {
  std::vector<SCREEN_TEX_VERTEX> v(draw.vertices.size() / sizeof(SCREEN_TEX_VERTEX));
  std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(SCREEN_TEX_VERTEX));
  return v;
}

TEST_F(Big5FontTest, GlyphsOfBothFilesLandInTheCacheAndDrawAsOneQuad) {
  // stdfont.16: glyph 1 (code 0xA441). spcfont.12: glyph 0 (0xA140) and its last glyph 767 (0xA43F).
  const std::set<Pixel> charInk = {{0, 0}, {15, 0}, {3, 5}, {9, 7}, {8, 15}};
  qvtest::Big5FontBytes stdfont(16, 2);
  for (const Pixel& p : charInk) stdfont.Ink(1, p.first, p.second);
  stdfont.Ink(0, 4, 4);  // a neighbour that must not leak in
  WriteFont("std", stdfont);
  qvtest::Big5FontBytes spcfont(12, 768);
  spcfont.Ink(0, 1, 1).Ink(0, 11, 11).Ink(767, 7, 0).Ink(767, 0, 11);
  WriteFont("spc", spcfont);
  Start();
  EXPECT_EQ(engine_->m_Big5Count, 100);

  engine_->ShowBIG5(10, 20, 0xA441, 16, 0xFF00FF00, 0xFF000000, 0);
  // The lookup key is code, colour and pixel size together. The first glyph drawn after Start
  // takes slot 0.
  ASSERT_EQ(engine_->GetBig5ID(0xA441, 0xFF00FF00, 16), 0);
  ExpectGlyph(0, charInk, 0xFF00FF00);
  std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].fvf, static_cast<DWORD>(D3DFVF_SCREEN_TEX_VERTEX));
  EXPECT_EQ(draws[0].stride, sizeof(SCREEN_TEX_VERTEX));
  const std::vector<SCREEN_TEX_VERTEX> v = ScreenVertices(draws[0]);
  ASSERT_EQ(v.size(), 6u);
  // Two triangles that share the diagonal from top left to bottom right. The quad is 32 x 32
  // although the glyph has 16 pixels, since it shows the whole cache texture: x runs from 10 to 42
  // and y from 20 to 52, with u and v from 0 to 1.
  const float expected[6][4] = {{10, 20, 0, 0}, {42, 20, 1, 0}, {42, 52, 1, 1},
                                {10, 20, 0, 0}, {42, 52, 1, 1}, {10, 52, 0, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].u, expected[i][2]);
    EXPECT_EQ(v[i].v, expected[i][3]);
    EXPECT_FLOAT_EQ(v[i].z, 0.1f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].color, 0xFF00FF00u);
  }

  // Symbols: the first and the last cell of the 12-pixel file, in a 16 x 12 cell.
  engine_->ShowBIG5(0, 0, 0xA140, 12, 0x80FFFFFF, 0, 0);
  // A request for 11 pixels is served by the 12-pixel file, and the slot is keyed by the file's
  // size. That is why the lookup below asks for 12.
  engine_->ShowBIG5(0, 0, 0xA43F, 11, 0x80FFFFFF, 0, 0);
  ASSERT_EQ(engine_->GetBig5ID(0xA140, 0x80FFFFFF, 12), 1);
  ASSERT_EQ(engine_->GetBig5ID(0xA43F, 0x80FFFFFF, 12), 2);
  ExpectGlyph(1, {{1, 1}, {11, 11}}, 0x80FFFFFF);
  ExpectGlyph(2, {{7, 0}, {0, 11}}, 0x80FFFFFF);
  // The log was not cleared in between, so this is the first glyph plus the two symbols.
  EXPECT_EQ(Draws().size(), 3u);
  EXPECT_EQ(LogCount("Font file"), 0u);
}

TEST_F(Big5FontTest, StatesAroundAGlyphAreThoseOfTheCaller) {
  qvtest::Big5FontBytes stdfont(12, 1);
  stdfont.Ink(0, 0, 0);
  WriteFont("std", stdfont);
  Start();
  // The values set here are ones a glyph draw could plausibly overwrite, in both texture stages.
  // Both ShowBIG5 forms then run, and each value must read back as it was, which means a caller
  // may draw text in the middle of its own work without setting its states again.
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_USEW);
  device_->SetRenderState(D3DRS_ALPHAREF, 77);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  engine_->ShowBIG5(5, 5, 0xA440, 12, 0xFFFFFFFF, 0, 0);
  engine_->ShowBIG5(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(-1, -1, 0), 0xA440, 1.0f, 0xFFFFFFFF);
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(State(device_, D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_USEW));
  EXPECT_EQ(State(device_, D3DRS_ALPHAREF), 77u);
  EXPECT_EQ(State(device_, D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(State(device_, D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(StageState(device_, 0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(StageState(device_, 1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
}

TEST_F(Big5FontTest, RequestedSizesPickTheFileSizes) {
  const struct {
    int request;
    int file;
  } sizes[] = {{1, 12}, {12, 12}, {13, 13}, {14, 13}, {15, 16}, {16, 16}, {17, 19},
               {20, 19}, {21, 24}, {28, 24}, {29, 32}, {40, 32}};
  // The type of the argument picks the overload: integers are pixel sizes, floats are scales.
  // Requests under the smallest file get 12 and those above the largest get 32. Between two files
  // the switch points are fixed, for example 14 still gives 13 while 15 gives 16.
  for (const auto& s : sizes) EXPECT_EQ(QUORVEX::Big5PixelSize(s.request), s.file) << s.request;
  const struct {
    float scale;
    int file;
  } scales[] = {{1.0f, 12}, {1.2f, 12}, {1.3f, 13}, {1.5f, 16}, {2.0f, 19}, {2.8f, 24}, {3.2f, 32}};
  for (const auto& s : scales) EXPECT_EQ(QUORVEX::Big5PixelSize(s.scale), s.file) << s.scale;

  // A 14-pixel request reads stdfont.13 (rows of 2 bytes); 3.2 reads stdfont.32 (rows of 4).
  qvtest::Big5FontBytes f13(13, 1), f32(32, 1);
  // Ink sits where a wrong row length would show: (12, 12) is the last pixel of the 13-pixel
  // glyph, in the second byte of its row, and (24, 0) is the first pixel of the fourth byte of a
  // 32-pixel row.
  f13.Ink(0, 12, 12);
  f32.Ink(0, 31, 31).Ink(0, 24, 0);
  WriteFont("std", f13);
  WriteFont("std", f32);
  Start();
  engine_->ShowBIG5(0, 0, 0xA440, 14, 0xFFFF0000, 0, 0);
  // The key holds 13, the size of the file read, not the 14 that was asked for.
  ASSERT_EQ(engine_->GetBig5ID(0xA440, 0xFFFF0000, 13), 0);
  ExpectGlyph(0, {{12, 12}}, 0xFFFF0000);
  engine_->ShowBIG5(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(-1, -1, 0), 0xA440, 3.2f, 0xFFFF0000);
  ASSERT_EQ(engine_->GetBig5ID(0xA440, 0xFFFF0000, 32), 1);
  ExpectGlyph(1, {{31, 31}, {24, 0}}, 0xFFFF0000);
}

TEST_F(Big5FontTest, CodesBelowTheSymbolsHaveNoGlyph) {
  qvtest::Big5FontBytes spcfont(12, 768);
  WriteFont("spc", spcfont);
  Start();
  // Starts at a value other than 0 to prove that the glyph number is also written when the code
  // has no glyph.
  int glyph = 7;
  // The return value names the file: 0 for none, 1 for stdfont, 2 for spcfont. The glyph number is
  // the distance from the first code of that file, so 0xA43F - 0xA140 = 767 is the last symbol and
  // 0xA440 starts again at 0 in the other file.
  EXPECT_EQ(engine_->GetBig5Off(0xA13F, glyph), 0);
  EXPECT_EQ(glyph, 0);
  EXPECT_EQ(engine_->GetBig5Off(0xA140, glyph), 2);
  EXPECT_EQ(glyph, 0);
  EXPECT_EQ(engine_->GetBig5Off(0xA43F, glyph), 2);
  EXPECT_EQ(glyph, 767);
  EXPECT_EQ(engine_->GetBig5Off(0xA440, glyph), 1);
  EXPECT_EQ(glyph, 0);
  EXPECT_EQ(engine_->GetBig5Off(0xF9D5, glyph), 1);
  EXPECT_EQ(glyph, 0xF9D5 - 0xA440);
  for (WORD code : {WORD(0x0041), WORD(0x8140), WORD(0xA13F)}) {
    // Style 2 would add outline and shadow quads, so the empty log shows that these are dropped
    // together with the glyph.
    engine_->ShowBIG5(0, 0, code, 12, 0xFFFFFFFF, 0xFF000000, 2);
    engine_->ShowBIG5(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(0, 0, 0), code, 1.0f, 0xFFFFFFFF);
  }
  EXPECT_TRUE(Draws().empty());
  // A code without a glyph must not use up a cache slot either.
  EXPECT_EQ(KeyedSlots(), 0);
}

TEST_F(Big5FontTest, MissingAndShortFilesGiveALogLineAndNoGlyph) {
  // stdfont.12 holds glyph 0 whole and glyph 1 one byte short; no spcfont file at all.
  qvtest::Big5FontBytes stdfont(12, 2);
  stdfont.Ink(0, 2, 2).Ink(1, 3, 3);
  // A 12-pixel glyph takes 12 rows of 2 bytes, 24 in all. The file is cut to 47 bytes, so glyph 0
  // fills bytes 0 to 23 and glyph 1 lacks its last byte.
  stdfont.Truncate(2 * 24 - 1);
  WriteFont("std", stdfont);
  Start();

  engine_->ShowBIG5(0, 0, 0xA140, 12, 0xFFFFFFFF, 0, 0);
  engine_->ShowBIG5(0, 0, 0xA141, 12, 0xFFFFFFFF, 0, 0);
  engine_->ShowBIG5(0, 0, 0xA441, 12, 0xFFFFFFFF, 0, 0);
  engine_->ShowBIG5(0, 0, 0xA441, 12, 0xFFFFFFFF, 0, 0);
  // Glyph 0xA4FF - 0xA440 = 191 would start at byte 191 x 24 = 4584 of a 47-byte file.
  engine_->ShowBIG5(0, 0, 0xA4FF, 12, 0xFFFFFFFF, 0, 0);  // far past the end
  EXPECT_TRUE(Draws().empty());
  // A failed read must leave no key behind. Otherwise the second request for 0xA441 would find the
  // slot and draw a texture that never received the glyph.
  EXPECT_EQ(KeyedSlots(), 0);
  // One line per file, however often it is asked.
  EXPECT_EQ(LogCount("[ Font file missing: font\\spcfont.12 ]"), 1u);
  EXPECT_EQ(LogCount("Font file too short: font\\stdfont.12"), 1u);

  // The whole glyph before the cut still draws.
  engine_->ShowBIG5(0, 0, 0xA440, 12, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(Draws().size(), 1u);
  // The glyph lands in slot 0, so the failed requests before it did not move the rotation on.
  ExpectGlyph(0, {{2, 2}}, 0xFFFFFFFF);
}

TEST_F(Big5FontTest, CacheReusesKeysAndReplacesSlotsInRotation) {
  qvtest::Big5FontBytes stdfont(12, 110);
  // The ink position varies with the glyph number, so a replaced slot can be told from its former
  // content: glyph 0 has its pixel at (0, 0), glyph 100 at (4, 4).
  for (int g = 0; g < 110; ++g) stdfont.Ink(g, g % 16, g % 12);
  WriteFont("std", stdfont);
  Start();

  // One character in two colours takes two slots; drawn again it comes from the cache, even
  // once its file has been emptied under the engine.
  engine_->ShowBIG5(0, 0, 0xA440, 12, 0xFFFFFFFF, 0, 0);
  engine_->ShowBIG5(0, 0, 0xA440, 12, 0xFFFF0000, 0, 0);
  EXPECT_EQ(engine_->GetBig5ID(0xA440, 0xFFFFFFFF, 12), 0);
  EXPECT_EQ(engine_->GetBig5ID(0xA440, 0xFFFF0000, 12), 1);
  dir_.Write("Font/StdFont.12", "");
  qv::rec::ClearCalls(device_);
  engine_->ShowBIG5(4, 4, 0xA440, 12, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(Draws().size(), 1u);
  // With the file emptied, any read would log a line. None appears, so the draw above came from
  // the cache alone.
  EXPECT_EQ(LogCount("Font file too short"), 0u);
  engine_->ShowBIG5(4, 4, 0xA441, 12, 0xFFFFFFFF, 0, 0);  // not cached: read, and refused
  EXPECT_EQ(Draws().size(), 1u);
  EXPECT_EQ(LogCount("Font file too short"), 1u);
  EXPECT_EQ(KeyedSlots(), 2);

  // 100 distinct glyphs fill the cache; the 101st replaces slot 0, the next slot 1.
  WriteFont("std", stdfont);
  // Closing and opening the font again brings in the restored file and empties the cache, so the
  // hundred glyphs below fill slots 0 to 99 in order.
  engine_->CloseFont();
  engine_->InitFont();
  for (int g = 0; g < 100; ++g) engine_->ShowBIG5(0, 0, static_cast<WORD>(0xA440 + g), 12, 0xFFFFFFFF, 0, 0);
  for (int g = 0; g < 100; ++g) ASSERT_EQ(engine_->m_Big5Cache[g].code, 0xA440 + g);
  engine_->ShowBIG5(0, 0, 0xA440 + 100, 12, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(engine_->GetBig5ID(0xA440 + 100, 0xFFFFFFFF, 12), 0);
  // The replaced glyph must no longer be found under its old key, or it would be drawn with the
  // texels of glyph 100.
  EXPECT_EQ(engine_->GetBig5ID(0xA440, 0xFFFFFFFF, 12), -1);
  ExpectGlyph(0, {{100 % 16, 100 % 12}}, 0xFFFFFFFF);
  engine_->ShowBIG5(0, 0, 0xA440 + 101, 12, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(engine_->GetBig5ID(0xA440 + 101, 0xFFFFFFFF, 12), 1);
  // Only the slots whose turn came are replaced; glyph 2 keeps slot 2.
  EXPECT_EQ(engine_->GetBig5ID(0xA440 + 2, 0xFFFFFFFF, 12), 2);
  // A replaced slot's state blocks are made anew.
  EXPECT_NE(engine_->m_Big5Cache[0].drawBlock, 0u);
  EXPECT_NE(engine_->m_Big5Cache[0].savedBlock, 0u);
}

TEST_F(Big5FontTest, OutlineAndShadowStylesDrawTheGlyphAroundItInTheSecondColour) {
  qvtest::Big5FontBytes stdfont(12, 1);
  WriteFont("std", stdfont);
  Start();
  const DWORD c = 0xFFFFFFFF, c2 = 0xFF000000;
  const struct {
    BYTE style;
    std::vector<std::pair<float, float>> corners;  // top-left of each quad, in draw order
  } cases[] = {
      {0, {{50, 60}}},
      {1, {{49, 60}, {51, 60}, {50, 59}, {50, 61}, {50, 60}}},
      {2, {{49, 60}, {51, 60}, {50, 59}, {50, 61}, {52, 62}, {53, 62}, {52, 63}, {50, 60}}},
      {9, {{49, 60}, {51, 60}, {50, 59}, {50, 61}, {52, 62}, {53, 62}, {52, 63}, {50, 60}}},
  };
  for (const auto& k : cases) {
    qv::rec::ClearCalls(device_);
    engine_->ShowBIG5(50, 60, 0xA440, 12, c, c2, k.style);
    const std::vector<qv::rec::Call> draws = Draws();
    ASSERT_EQ(draws.size(), k.corners.size()) << int(k.style);
    for (size_t i = 0; i < draws.size(); ++i) {
      const std::vector<SCREEN_TEX_VERTEX> v = ScreenVertices(draws[i]);
      EXPECT_EQ(v[0].x, k.corners[i].first);
      EXPECT_EQ(v[0].y, k.corners[i].second);
      // Only the last quad carries the text colour; those before it take the second colour.
      EXPECT_EQ(v[0].color, i + 1 == draws.size() ? c : c2);
    }
  }
  EXPECT_EQ(KeyedSlots(), 1);  // the glyph is keyed by its text colour only
}

TEST_F(Big5FontTest, CameraFacingGlyphIsAQuadBetweenTheCornersAtThePosition) {
  qvtest::Big5FontBytes stdfont(32, 1);
  WriteFont("std", stdfont);
  Start();
  // The three coordinates of each vector all differ, so a swapped or wrongly used component would
  // show. The depths 7 and 9 are there to prove that they are ignored.
  engine_->ShowBIG5(D3DXVECTOR3(100, 50, -20), D3DXVECTOR3(1, 2, 7), D3DXVECTOR3(-3, -4, 9), 0xA440, 3.2f,
                    0xFF112233);
  const std::vector<qv::rec::Call> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].fvf, static_cast<DWORD>(D3DFVF_D3DLVERTEX));
  EXPECT_EQ(draws[0].stride, 24u);
  ASSERT_EQ(draws[0].vertices.size(), 6 * sizeof(D3DLVERTEX));
  D3DLVERTEX v[6];
  std::memcpy(v, draws[0].vertices.data(), sizeof v);
  // The corners are used with their signs turned: (1, 2) becomes (-1, -2) with u, v = 0, 0, and
  // (-3, -4) becomes (3, 4) with 1, 1. The vertices stay around the origin at z = 0; the position
  // comes in through the world transform alone.
  const float expected[6][4] = {{-1, -2, 0, 0}, {3, -2, 1, 0}, {3, 4, 1, 1},
                                {-1, -2, 0, 0}, {3, 4, 1, 1}, {-1, 4, 0, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].u, expected[i][2]);
    EXPECT_EQ(v[i].v, expected[i][3]);
    EXPECT_EQ(v[i].color, 0xFF112233u);
  }
  // The world transform stays set: camera-facing, at the position.
  D3DMATRIX world;
  device_->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._41, 100.0f);
  EXPECT_EQ(world._42, 50.0f);
  EXPECT_EQ(world._43, -20.0f);
  // Only the upper 3 x 3 part is compared with the camera-facing matrix, as the fourth row holds
  // the position checked above.
  const D3DXMATRIX facing = engine_->GetInCameraMatrix(1, engine_->Matrix());
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(world.m[r][k], facing.m[r][k]);
  EXPECT_EQ(engine_->GetBig5ID(0xA440, 0xFF112233, 32), 0);
}

TEST_F(Big5FontTest, FewerCacheTexturesMeanFewerSlotsAndNoneMeansNoDrawing) {
  qvtest::Big5FontBytes stdfont(12, 8);
  WriteFont("std", stdfont);
  Start();
  engine_->CloseFont();
  // Three cache textures are created and the next one is refused. The cache then ends there with
  // three slots instead of giving up altogether.
  qv::rec::FailNext("CreateTexture", E_OUTOFMEMORY, 1, 3);
  engine_->InitFont();
  EXPECT_EQ(engine_->m_Big5Count, 3);
  for (int g = 0; g < 5; ++g) engine_->ShowBIG5(0, 0, static_cast<WORD>(0xA440 + g), 12, 0xFFFFFFFF, 0, 0);
  // Five glyphs still draw with three slots, because each one is drawn before its slot is needed
  // again.
  EXPECT_EQ(Draws().size(), 5u);
  // Slots 0..2 rotate: glyph 3 replaced slot 0, glyph 4 slot 1.
  EXPECT_EQ(engine_->GetBig5ID(0xA443, 0xFFFFFFFF, 12), 0);
  EXPECT_EQ(engine_->GetBig5ID(0xA444, 0xFFFFFFFF, 12), 1);
  EXPECT_EQ(engine_->GetBig5ID(0xA442, 0xFFFFFFFF, 12), 2);

  engine_->CloseFont();
  // Now the very first texture is refused. The count is 0 and no free slot can be given, so
  // ShowBIG5 has to leave without a draw.
  qv::rec::FailNext("CreateTexture", E_OUTOFMEMORY);
  engine_->InitFont();
  EXPECT_EQ(engine_->m_Big5Count, 0);
  EXPECT_EQ(engine_->GetFreeBig5ID(), -1);
  qv::rec::ClearCalls(device_);
  engine_->ShowBIG5(0, 0, 0xA440, 12, 0xFFFFFFFF, 0, 0);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(Big5FontTest, ANewDeviceGetsTheCacheAgainEmpty) {
  qvtest::Big5FontBytes stdfont(12, 1);
  stdfont.Ink(0, 5, 5);
  WriteFont("std", stdfont);
  Start();
  engine_->ShowBIG5(0, 0, 0xA440, 12, 0xFFFFFFFF, 0, 0);
  // The shared buffers are the mesh pools'; they go with the old device here.
  for (IDirect3DVertexBuffer8** vb : {&engine_->m_ScreenTexVB, &engine_->m_FaceVB}) {
    (*vb)->Release();
    *vb = nullptr;
  }
  ASSERT_EQ(engine_->SetScreenSize(Settings(800, 600, 32, 1, 0)), 0);
  // The fixture's own pointer still names the old device and must be taken anew before any helper
  // uses it.
  device_ = engine_->m_Device;
  ASSERT_NE(device_, nullptr);
  EXPECT_EQ(engine_->m_Big5Count, 100);
  EXPECT_EQ(engine_->GetBig5ID(0xA440, 0xFFFFFFFF, 12), -1);
  size_t glyphTextures = 0;
  for (const qv::rec::LiveObject& o : qv::rec::LiveResources(device_))
    if (o.kind == "Texture" && o.width == 32 && o.height == 32) ++glyphTextures;
  EXPECT_EQ(glyphTextures, 100u);
  // Just the screen buffer is made again, since the flat form of ShowBIG5 is the one used below.
  // The other pointer stays null, which TearDown allows for.
  ASSERT_EQ(device_->CreateVertexBuffer(6 * sizeof(SCREEN_TEX_VERTEX), 0, D3DFVF_SCREEN_TEX_VERTEX, D3DPOOL_MANAGED,
                                        &engine_->m_ScreenTexVB),
            D3D_OK);
  qv::rec::ClearCalls(device_);
  engine_->ShowBIG5(0, 0, 0xA440, 12, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(Draws().size(), 1u);
  // The cache came back empty, so this glyph was read from the font file again and not carried
  // over from the old device.
  ExpectGlyph(0, {{5, 5}}, 0xFFFFFFFF);
}

TEST_F(Big5FontTest, CloseFontClosesEveryFileAndReleasesTheCache) {
  // One file of each kind for every size, so that each entry of both file arrays is open before
  // the close and a forgotten one would be seen.
  for (int n : {12, 13, 16, 19, 24, 32}) {
    WriteFont("std", qvtest::Big5FontBytes(n, 1));
    WriteFont("spc", qvtest::Big5FontBytes(n, 1));
  }
  Start();
  for (int i = 0; i < BIG5_FONT_SIZES; ++i) {
    EXPECT_TRUE(engine_->m_StdFontFile[i].IsOpen()) << i;
    EXPECT_TRUE(engine_->m_SpcFontFile[i].IsOpen()) << i;
  }
  // Puts a glyph into slot 0, so that the release is checked on a slot in use and not only on
  // untouched ones.
  engine_->ShowBIG5(0, 0, 0xA440, 12, 0xFFFFFFFF, 0, 0);
  size_t glyphTextures = 0;
  for (const qv::rec::LiveObject& o : qv::rec::LiveResources(device_))
    if (o.kind == "Texture" && o.width == 32 && o.height == 32) ++glyphTextures;
  EXPECT_EQ(glyphTextures, 100u);

  engine_->CloseFont();
  for (int i = 0; i < BIG5_FONT_SIZES; ++i) {
    EXPECT_FALSE(engine_->m_StdFontFile[i].IsOpen()) << i;
    EXPECT_FALSE(engine_->m_SpcFontFile[i].IsOpen()) << i;
  }
  // Glyph textures are recognised by their size of 32 x 32, the same test that counted 100 of them
  // before the close.
  for (const qv::rec::LiveObject& o : qv::rec::LiveResources(device_))
    EXPECT_FALSE(o.kind == "Texture" && o.width == 32 && o.height == 32);
  EXPECT_EQ(engine_->m_Big5Cache[0].texture, nullptr);
  EXPECT_EQ(engine_->m_Big5Cache[0].drawBlock, 0u);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// The check of a font file before the game starts: a file holds every glyph of its range (the
// symbols' 768 cells; the characters' cells up to code 0xF9FF) or it is damaged.
TEST(Big5FileCheck, AFileMustHoldEveryGlyphOfItsRange) {
  qvtest::EngineScratch dir;
  // The characters' range gives 0xF9FF - 0xA440 + 1 = 21952 cells. This check is stricter than
  // drawing, which accepts a short file as long as the wanted glyph is whole.
  const int spcCells = 768, stdCells = 0xF9FF - 0xA440 + 1;
  const struct {
    const char* name;
    int kind, size, cells;
    size_t cut;
    FILE_CHECK expected;
  } cases[] = {
      {"spcfont.12 whole", 2, 12, spcCells, 0, FILE_WHOLE},
      {"spcfont.12 one byte short", 2, 12, spcCells, 1, FILE_DAMAGED},
      {"spcfont.24 whole", 2, 24, spcCells, 0, FILE_WHOLE},
      {"stdfont.16 whole", 1, 16, stdCells, 0, FILE_WHOLE},
      {"stdfont.16 a glyph short", 1, 16, stdCells, 32, FILE_DAMAGED},
      {"stdfont.32 whole", 1, 32, stdCells, 0, FILE_WHOLE},
      {"stdfont.32 empty", 1, 32, 0, 0, FILE_DAMAGED},
  };
  for (const auto& c : cases) {
    qvtest::Big5FontBytes file(c.size, c.cells);
    std::string bytes = file.Bytes();
    bytes.resize(bytes.size() - c.cut);
    dir.Write("f", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(QUORVEX::CheckBig5File((dir.Path() + "/f").c_str(), c.kind, c.size), c.expected) << c.name;
  }
  // A file that does not exist is told apart from a damaged one, even an empty one.
  EXPECT_EQ(QUORVEX::CheckBig5File((dir.Path() + "/none").c_str(), 1, 12), FILE_MISSING);
}

}  // namespace
}  // namespace enginetest
