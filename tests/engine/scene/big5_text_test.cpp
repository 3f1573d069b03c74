// BIG5 text drawing on the recording device: the walk's colour escapes, full-width ASCII, pen
// advances, wrapping, the scene forms' corners and the outlined label, and strings that end in
// the middle of an escape or a double-byte character.
#include <cstring>
#include <memory>
#include <string>

#include "engine/scene/scene_fixture.h"
#include "fixtures/big5_font_bytes.h"

namespace enginetest {
namespace {

class Big5TextTest : public SceneTest {
 protected:
  void SetUp() override {
    // Every code used below has a glyph: spcfont covers 0xA140..0xA43F, stdfont 0xA440.. .
    for (int n : {12, 16, 32}) {
      dir_.Write("font/spcfont." + std::to_string(n), qvtest::Big5FontBytes(n, 768).Bytes());
      dir_.Write("font/stdfont." + std::to_string(n), qvtest::Big5FontBytes(n, 64).Bytes());
    }
    const std::string game = dir_.Path() + "\\";
    std::strcpy(engine_->m_GamePath, game.c_str());
    StartEngine();
  }

  // A heap copy of exactly the string's bytes and its terminator, so that a read past the end
  // is caught.
  char* Text(const std::string& s) {
    texts_.push_back(std::make_unique<char[]>(s.size() + 1));
    std::memcpy(texts_.back().get(), s.c_str(), s.size() + 1);
    return texts_.back().get();
  }

  struct Glyph {
    float x, y;  // the first corner drawn
    DWORD color;
  };
  std::vector<Glyph> ScreenGlyphs() {
    std::vector<Glyph> out;
    for (const qv::rec::Call& d : Draws()) {
      const std::vector<SCREEN_TEX_VERTEX> v = VerticesOf<SCREEN_TEX_VERTEX>(d);
      out.push_back({v.at(0).x, v.at(0).y, v.at(0).color});
    }
    return out;
  }
  // Scene glyphs: the quad's corners are (-a.x, -a.y) and (-b.x, -b.y).
  struct SceneGlyph {
    float ax, ay, bx, by;
    DWORD color;
  };
  std::vector<SceneGlyph> SceneGlyphs() {
    std::vector<SceneGlyph> out;
    for (const qv::rec::Call& d : Draws()) {
      const std::vector<D3DLVERTEX> v = VerticesOf<D3DLVERTEX>(d);
      out.push_back({-v.at(0).x, -v.at(0).y, -v.at(2).x, -v.at(2).y, v.at(0).color});
    }
    return out;
  }
  bool Cached(WORD code, DWORD color, WORD size) { return engine_->GetBig5ID(code, color, size) >= 0; }

  std::vector<std::unique_ptr<char[]>> texts_;
};

TEST_F(Big5TextTest, ColourEscapesFullWidthLettersAndSpaceAdvanceThePen) {
  engine_->RenderBig5(100, 50, Text("@1HP@0 100"), 16, 0xFFFFFFFF, 0xFF000000, 0);
  const std::vector<Glyph> g = ScreenGlyphs();
  ASSERT_EQ(g.size(), 5u);
  const float pens[5] = {0, 12, 35, 47, 59};
  const DWORD colors[5] = {0xFFFF0000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g[i].x, 100 + pens[i]) << i;
    EXPECT_EQ(g[i].y, 50.0f) << i;
    EXPECT_EQ(g[i].color, colors[i]) << i;
  }
  EXPECT_TRUE(Cached(0xA2D6, 0xFFFF0000, 16));  // 'H'
  EXPECT_TRUE(Cached(0xA2DE, 0xFFFF0000, 16));  // 'P'
  EXPECT_TRUE(Cached(0xA2B0, 0xFFFFFFFF, 16));  // '1'
  EXPECT_TRUE(Cached(0xA2AF, 0xFFFFFFFF, 16));  // '0'
}

TEST_F(Big5TextTest, EveryEscapeColourAndUnknownEscapesChangeNothing) {
  engine_->RenderBig5(0, 0, Text("@2A@3A@4A@xA@1A@0A\"/<=>[\\]^_`{|}~A"), 12, 0xFF808080, 0, 0);
  const std::vector<Glyph> g = ScreenGlyphs();
  ASSERT_EQ(g.size(), 7u);
  const DWORD colors[7] = {0xFFFFFF00, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFF808080, 0xFF808080};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(g[i].color, colors[i]) << i;
    EXPECT_EQ(g[i].x, i * 10.0f) << i;  // 12 / 2 + 4; the ignored bytes do not advance
  }
}

TEST_F(Big5TextTest, FullWidthTableCoversLettersDigitsAndPunctuation) {
  const struct {
    char c;
    WORD code;
  } table[] = {{'0', 0xA2AF}, {'9', 0xA2B8}, {'A', 0xA2CF}, {'Z', 0xA2E8}, {'a', 0xA2E9}, {'v', 0xA2FE},
               {'w', 0xA340}, {'z', 0xA343}, {'!', 0xA149}, {'#', 0xA1AD}, {'$', 0xA243}, {'%', 0xA248},
               {'&', 0xA1AE}, {'\'', 0xA1A6}, {'(', 0xA15D}, {')', 0xA15E}, {'*', 0xA1AF}, {'+', 0xA1CF},
               {',', 0xA141}, {'-', 0xA1D0}, {'.', 0xA144}, {':', 0xA147}, {';', 0xA146}, {'?', 0xA148}};
  for (const auto& row : table) {
    const DWORD color = 0xFF000000u | static_cast<BYTE>(row.c);
    engine_->RenderBig5(0, 0, Text(std::string(1, row.c)), 12, color, 0, 0);
    EXPECT_TRUE(Cached(row.code, color, 12)) << row.c;
  }
  EXPECT_EQ(Draws().size(), sizeof table / sizeof table[0]);
}

TEST_F(Big5TextTest, StringsEndingInAnEscapeOrALeadByteStopAtTheirEnd) {
  engine_->RenderBig5(0, 0, Text("A@"), 12, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(Draws().size(), 1u);
  qv::rec::ClearCalls(device_);
  engine_->RenderBig5(0, 0, Text("\xA4\x40\xA4"), 12, 0xFFFFFFFF, 0, 0);
  const std::vector<Glyph> g = ScreenGlyphs();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[1].x, 15.0f);
  EXPECT_TRUE(Cached(0xA440, 0xFFFFFFFF, 12));
  EXPECT_TRUE(Cached(0xA400, 0xFFFFFFFF, 12));  // the lead byte alone: lead x 256
  // The scene forms walk the same way.
  qv::rec::ClearCalls(device_);
  const D3DXVECTOR3 p(0, 0, 0), a(0, 0, 0), b(1, 1, 0);
  engine_->RenderBig5(p, a, b, Text("@"), 1.0f, 0xFFFFFFFF);
  engine_->RenderBig5(p, a, b, 3, Text("\xA4"), 1.0f, 0xFFFFFFFF);
  engine_->RenderBig5(p, Text("x@"), 1.0f, 0xFFFFFFFF);
  EXPECT_EQ(Draws().size(), 1u + 5u);
  engine_->RenderBig5(0, 0, nullptr, 12, 0xFFFFFFFF, 0, 0);
  engine_->RenderBig5(p, nullptr, 1.0f, 0xFFFFFFFF);
  EXPECT_EQ(Draws().size(), 6u);
}

TEST_F(Big5TextTest, WrappingFormStartsANewLineAfterPerLineCharacters) {
  engine_->RenderBig5(10, 20, 2, Text("\xA4\x40\xA4\x41\xA4\x42"), 12, 0xFFFFFFFF, 0, 0);
  std::vector<Glyph> g = ScreenGlyphs();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].x, 10.0f);
  EXPECT_EQ(g[0].y, 20.0f);
  EXPECT_EQ(g[1].x, 25.0f);
  EXPECT_EQ(g[1].y, 20.0f);
  EXPECT_EQ(g[2].x, 10.0f);
  EXPECT_EQ(g[2].y, 35.0f);
  // Spaces count; with perLine 0 no two characters share a line.
  qv::rec::ClearCalls(device_);
  engine_->RenderBig5(0, 0, 2, Text("A BC"), 12, 0xFFFFFFFF, 0, 0);
  g = ScreenGlyphs();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[1].y, 15.0f);
  EXPECT_EQ(g[1].x, 0.0f);
  EXPECT_EQ(g[2].x, 10.0f);
  qv::rec::ClearCalls(device_);
  engine_->RenderBig5(0, 0, 0, Text("ABC"), 12, 0xFFFFFFFF, 0, 0);
  g = ScreenGlyphs();
  ASSERT_EQ(g.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g[i].x, 0.0f);
  EXPECT_LT(g[0].y, g[1].y);
  EXPECT_LT(g[1].y, g[2].y);
}

TEST_F(Big5TextTest, SceneFormsMoveTheCornersByTheirAdvances) {
  const D3DXVECTOR3 p(0, 0, 0), a(1, 2, 0), b(3, 4, 0);
  engine_->RenderBig5(p, a, b, Text("\xA4\x40" "aA 1"), 1.0f, 0xFF00FF00);
  std::vector<SceneGlyph> g = SceneGlyphs();
  ASSERT_EQ(g.size(), 4u);
  const float ax[4] = {1.0f, 2.02f, 2.97f, 4.475f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(g[i].ax, ax[i], 1e-5) << i;
    EXPECT_NEAR(g[i].bx, ax[i] + 2.0f, 1e-5) << i;
    EXPECT_EQ(g[i].ay, 2.0f);
    EXPECT_EQ(g[i].by, 4.0f);
    EXPECT_EQ(g[i].color, 0xFF00FF00u);
  }
  EXPECT_TRUE(Cached(0xA440, 0xFF00FF00, 32));  // always the 32-pixel files
  // Wrapping: the corners go back along x and move by step + 0.3 along y.
  qv::rec::ClearCalls(device_);
  engine_->RenderBig5(p, a, b, 2, Text("ABC"), 1.0f, 0xFFFFFFFF);
  g = SceneGlyphs();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_NEAR(g[1].ax, 2.005f, 1e-5);
  EXPECT_NEAR(g[2].ax, 1.0f, 1e-5);
  EXPECT_NEAR(g[2].ay, 3.3f, 1e-5);
  EXPECT_NEAR(g[2].by, 5.3f, 1e-5);
}

TEST_F(Big5TextTest, CentredLabelDrawsFourBlackCopiesAroundEachCharacter) {
  engine_->RenderBig5(D3DXVECTOR3(0, 0, 0), Text("\xA4\x40\xA4\x41"), 2.0f, 0xFFFFFF00);
  const std::vector<SceneGlyph> g = SceneGlyphs();
  ASSERT_EQ(g.size(), 10u);
  // a = (-5, -1), b = (-3, 1); the copies move corner a only.
  const float ax[5] = {-5.5f, -4.5f, -5.0f, -5.0f, -5.0f};
  const float ay[5] = {-1.0f, -1.0f, -1.5f, -0.5f, -1.0f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(g[i].ax, ax[i]) << i;
    EXPECT_FLOAT_EQ(g[i].ay, ay[i]) << i;
    EXPECT_FLOAT_EQ(g[i].bx, -3.0f) << i;
    EXPECT_FLOAT_EQ(g[i].by, 1.0f) << i;
    EXPECT_EQ(g[i].color, i < 4 ? 0xFF000000u : 0xFFFFFF00u) << i;
  }
  // The second character: advanced by scale + 0.02.
  EXPECT_FLOAT_EQ(g[9].ax, -5.0f + 2.02f);
  EXPECT_FLOAT_EQ(g[9].bx, -3.0f + 2.02f);
}

}  // namespace
}  // namespace enginetest
