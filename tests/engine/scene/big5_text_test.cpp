// BIG5 text drawing on the recording device: the walk's colour escapes, full-width ASCII, pen
// advances, wrapping, the layout that every form shares, the scene forms' corners and the
// outlined label, and strings that end in the middle of an escape or a double-byte character.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/scene_fixture.h"
#include "fixtures/big5_font_bytes.h"
#include "win32/text.h"

namespace enginetest {
namespace {

// Inks columns [left, left + width) of every row of a glyph.
void InkColumns(qvtest::Big5FontBytes& font, int glyph, int left, int width) {
  for (int y = 0; y < font.Size(); ++y)
    for (int x = left; x < left + width; ++x) font.Ink(glyph, x, y);
}

class Big5TextTest : public SceneTest {
 protected:
  void SetUp() override {
    // Every code used below has a glyph: spcfont covers 0xA140..0xA43F, stdfont 0xA440.. .
    for (int n : {12, 16, 32}) {
      qvtest::Big5FontBytes spc(n, 768), std(n, 64);
      if (inked_) {
        // BIG5 characters fill their cells; the full-width forms stand in the middle of the cell,
        // '3' and 'P' half of it wide, '0' wider, 'H' filling it, '1' narrow; '9' in its left half.
        for (int g = 0; g < 64; ++g) InkColumns(std, g, 0, n);
        const struct {
          WORD code;
          int width;
        } forms[] = {{0xA2B2, n / 2}, {0xA2DE, n / 2}, {0xA2AF, n * 3 / 4}, {0xA2D6, n}, {0xA2B0, n / 4}};
        for (const auto& f : forms) InkColumns(spc, f.code - 0xA140, (n - f.width) / 2, f.width);
        InkColumns(spc, 0xA2B8 - 0xA140, 1, n / 4);  // '9' within the left half of the cell
      }
      dir_.Write("font/spcfont." + std::to_string(n), spc.Bytes());
      dir_.Write("font/stdfont." + std::to_string(n), std.Bytes());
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

  // The text (UTF-8) drawn by both wrapping forms at perLine stands on the lines `lines` gives,
  // split by '|' (escapes and ASCII as in the text), and the line breaker answers each line's
  // bytes: the screen form at size 12, the scene form with glyph quads 12 wide and the same
  // advance for a BIG5 character (15).
  void ExpectLines(const std::string& utf8, int perLine, const std::string& lines) {
    SCOPED_TRACE(utf8 + " in lines of " + std::to_string(perLine));
    const std::string big5 = qv::Utf8ToBig5(utf8);
    ASSERT_FALSE(big5.empty());
    std::vector<int> perLineGlyphs{0};
    std::vector<size_t> lineBytes{0};
    for (size_t i = 0; i < lines.size();) {
      const unsigned char b = static_cast<unsigned char>(lines[i]);
      if (lines[i] == '|') {
        perLineGlyphs.push_back(0);
        lineBytes.push_back(0);
        ++i;
        continue;
      }
      const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      lineBytes.back() += qv::Utf8ToBig5(lines.substr(i, n)).size();
      if (lines[i] == '@') {
        lineBytes.back() += 1;
        i += 2;
        continue;
      }
      // ASCII characters without a full-width form draw nothing.
      if (b >= 0x80 || std::isalnum(b) || std::strchr("!#$%&'()*+,-.:;?", lines[i])) ++perLineGlyphs.back();
      i += n;
    }
    auto check = [&](const std::vector<float>& ys, const char* form) {
      SCOPED_TRACE(form);
      size_t at = 0;
      for (size_t line = 0; line < perLineGlyphs.size(); ++line) {
        for (int k = 0; k < perLineGlyphs[line]; ++k, ++at) {
          ASSERT_LT(at, ys.size());
          EXPECT_EQ(ys[at], ys[at - k]) << "glyph " << at << " is not on line " << line;
          if (k == 0 && at > 0) { EXPECT_GT(ys[at], ys[at - 1]) << "glyph " << at << " does not start line " << line; }
        }
      }
      EXPECT_EQ(at, ys.size());
    };
    const float quad = 12.0f, step = 15.0f - 0.02f;
    qv::rec::ClearCalls(device_);
    engine_->RenderBig5(10, 20, perLine, Text(big5), 12, 0xFFFFFFFF, 0, 0);
    std::vector<float> ys;
    for (const Glyph& g : ScreenGlyphs()) ys.push_back(g.y);
    check(ys, "screen");
    qv::rec::ClearCalls(device_);
    engine_->RenderBig5(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(quad, quad, 0), perLine, Text(big5),
                        step, 0xFFFFFFFF);
    ys.clear();
    for (const SceneGlyph& g : SceneGlyphs()) ys.push_back(g.ay);
    check(ys, "scene");
    // The breaker's lines, each as wide as perLine BIG5 characters.
    const int width = perLine > 0 ? (perLine - 1) * 15 + 12 : 0;
    size_t at = 0;
    for (size_t line = 0; line < lineBytes.size(); ++line) {
      std::string rest = big5.substr(at);
      EXPECT_EQ(engine_->BreakBig5(Text(rest), 12, width), static_cast<int>(lineBytes[line])) << "screen, line " << line;
      EXPECT_EQ(engine_->BreakBig5(Text(rest), step, quad, static_cast<float>(width)), static_cast<int>(lineBytes[line]))
          << "scene, line " << line;
      at += lineBytes[line];
    }
    EXPECT_EQ(at, big5.size());
  }

  std::vector<std::unique_ptr<char[]>> texts_;
  bool inked_ = false;  // the fonts' glyphs carry ink (else they are empty)
};

// The fonts' glyphs carry ink where they stand in many fonts.
class Big5LayoutTest : public Big5TextTest {
 protected:
  void SetUp() override {
    inked_ = true;
    Big5TextTest::SetUp();
  }
  std::vector<float> ScreenXs() {
    std::vector<float> xs;
    for (const Glyph& g : ScreenGlyphs()) xs.push_back(g.x);
    qv::rec::ClearCalls(device_);
    return xs;
  }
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

// The width of a line of n BIG5 characters is what the measure gives n of them, on the screen and
// in the scene; a line that wide holds n and one a unit narrower n - 1, by the line breaker too;
// the wrapping form's lines stand Big5LineStep apart.
TEST_F(Big5TextTest, ALineOfNCharactersIsAsWideAsTheMeasureOfN) {
  const D3DXVECTOR3 p(0, 0, 0);
  for (int n : {1, 2, 10, 27}) {
    std::string chars;
    for (int i = 0; i < n + 1; ++i) chars += "\xA4\x40";
    const std::string line = chars.substr(0, 2 * size_t(n));
    for (int size : {12, 16, 32}) {
      SCOPED_TRACE(std::to_string(n) + " characters at " + std::to_string(size));
      const int width = QUORVEX::Big5LineWidth(n, size);
      EXPECT_EQ(width, engine_->MeasureBig5(Text(line), size));
      EXPECT_EQ(QUORVEX::Big5LineCharacters(width, size), n);
      EXPECT_EQ(QUORVEX::Big5LineCharacters(width - 1, size), n - 1);
      EXPECT_EQ(engine_->BreakBig5(Text(chars), size, width), 2 * n);
      engine_->RenderBig5(0, 0, n, Text(chars), size, 0xFFFFFFFF, 0, 0);
      const std::vector<Glyph> g = ScreenGlyphs();
      ASSERT_EQ(g.size(), size_t(n) + 1);
      EXPECT_EQ(g[n].y - g[0].y, static_cast<float>(QUORVEX::Big5LineStep(size)));
      qv::rec::ClearCalls(device_);
    }
    for (float step : {1.9f, 3.2f}) {
      SCOPED_TRACE(std::to_string(n) + " characters in the scene, step " + std::to_string(step));
      const float quad = step - 0.1f;
      const float width = QUORVEX::Big5LineWidth(n, step, quad);
      EXPECT_FLOAT_EQ(width, engine_->MeasureBig5(Text(line), step, quad));
      EXPECT_EQ(QUORVEX::Big5LineCharacters(width, step, quad), n);
      EXPECT_EQ(QUORVEX::Big5LineCharacters(width - 0.05f, step, quad), n - 1);
      EXPECT_EQ(engine_->BreakBig5(Text(chars), step, quad, width), 2 * n);
    }
  }
  EXPECT_EQ(QUORVEX::Big5LineWidth(0, 16), 0);
  EXPECT_EQ(QUORVEX::Big5LineCharacters(-5, 16), 0);
  EXPECT_EQ(QUORVEX::Big5LineCharacters(15, 16), 0);
}

// Closing punctuation never starts a wrapped line and an opening one never ends it, in both
// forms: the character before a closing mark goes to the next line with it, so that no line is
// wider than its perLine characters. Expected lines are split by '|' (UTF-8; escapes and ASCII as
// in the text).
TEST_F(Big5TextTest, ClosingPunctuationNeverStartsAWrappedLine) {
  const struct {
    const char* text;
    int perLine;
    const char* lines;
  } cases[] = {
      {"一乙丁七乃九一乙丁七！乃九一乙丁七乃九一？", 10, "一乙丁七乃九一乙丁|七！乃九一乙丁七乃九|一？"},
      {"一乙丁！七乃", 3, "一乙|丁！七|乃"},
      {"一乙丁？", 3, "一乙|丁？"},
      {"一乙丁！」七", 3, "一乙|丁！」|七"},
      {"一乙丁……七乃", 3, "一乙|丁……|七乃"},
      {"一乙丁！」』七", 3, "一乙|丁！」|』七"},  // marks wider than a line: the line breaks where it must
      {"一乙丁「七乃」", 3, "一乙丁|「七|乃」"},  // an opening mark stays with what it opens
      {"一乙丁七，", 3, "一乙丁|七，"},
      {"ABC!D", 3, "ABC!|D"},   // a run wider than the line breaks inside it
      {"ABC).", 3, "AB|C)."},   // ASCII closing marks are drawn full-width and close too
      {"ABC?,D", 3, "AB|C?,D"},
      {"一乙丁@1！七", 3, "一乙|丁@1！七"},  // a colour escape between the character and its mark
      {"一乙丁七乃九", 3, "一乙丁|七乃九"},
  };
  struct Case {
    std::string text;
    int perLine;
    std::string lines;
  };
  std::vector<Case> all;
  for (const auto& c : cases) all.push_back({c.text, c.perLine, c.lines});
  // Every closing mark on its own.
  for (const char* mark : {"，", "、", "。", "．", "‧", "；", "：", "？", "！", "…", "‥", "﹐", "﹑", "﹒", "﹔", "﹕",
                           "﹖", "﹗", "）", "｝", "〕", "】", "》", "〉", "」", "』", "’", "”"})
    all.push_back({std::string("一乙丁") + mark + "七", 3, std::string("一乙|丁") + mark + "七"});
  for (const Case& c : all) ExpectLines(c.text, c.perLine, c.lines);
}

// A line breaks before a run of ASCII letters, digits and signs, or at a space in it, where that
// fits; a run wider than the whole line breaks inside it.
TEST_F(Big5TextTest, WrappedLinesKeepRunsOfLettersAndDigitsWhole) {
  ExpectLines("一乙丁HP10", 5, "一乙丁|HP10");
  ExpectLines("一乙30%", 3, "一乙|30%");
  ExpectLines("一 ATK+5 DEF2", 5, "一 ATK+5 |DEF2");
  ExpectLines("HP/MP一", 3, "HP/MP|一");  // a byte without a glyph is part of its run
  ExpectLines("PPPPPPPPPPPP", 3, "PPPP|PPPP|PPPP");
  // The dialogue line "拿去吧，恢復30點HP的草藥。ATK+5 DEF2 MP 100%" in the fixture's characters.
  ExpectLines("一乙丁，七乃30九HP了二人。ATK+5 DEF2 MP 100%", 10, "一乙丁，七乃30九HP|了二人。ATK+5 |DEF2 MP 100%");
  ExpectLines("一乙丁七乃", 0, "一|乙|丁|七|乃");
  ExpectLines("A BC", 0, "A |B|C");
}

TEST_F(Big5TextTest, SceneFormsMoveTheCornersByTheirAdvances) {
  const D3DXVECTOR3 p(0, 0, 0), a(1, 2, 0), b(2, 3, 0);
  engine_->RenderBig5(p, a, b, Text("\xA4\x40 \xA4\x41\xA4\x42"), 1.0f, 0xFF00FF00);
  std::vector<SceneGlyph> g = SceneGlyphs();
  ASSERT_EQ(g.size(), 3u);
  // A BIG5 character step + 0.02; a space half the quad less, as on the screen (size / 2 + 3).
  const float ax[3] = {1.0f, 2.54f, 3.56f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(g[i].ax, ax[i], 1e-5) << i;
    EXPECT_NEAR(g[i].bx, ax[i] + 1.0f, 1e-5) << i;
    EXPECT_EQ(g[i].ay, 2.0f);
    EXPECT_EQ(g[i].by, 3.0f);
    EXPECT_EQ(g[i].color, 0xFF00FF00u);
  }
  EXPECT_TRUE(Cached(0xA440, 0xFF00FF00, 32));  // always the 32-pixel files
  // Wrapping: the corners go back along x and move by step + 0.3 along y.
  qv::rec::ClearCalls(device_);
  engine_->RenderBig5(p, a, b, 2, Text("\xA4\x40\xA4\x41\xA4\x42"), 1.0f, 0xFFFFFFFF);
  g = SceneGlyphs();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_NEAR(g[1].ax, 2.02f, 1e-5);
  EXPECT_NEAR(g[2].ax, 1.0f, 1e-5);
  EXPECT_NEAR(g[2].ay, 3.3f, 1e-5);
  EXPECT_NEAR(g[2].by, 4.3f, 1e-5);
}

TEST_F(Big5TextTest, CentredLabelDrawsFourBlackCopiesAroundEachCharacter) {
  engine_->RenderBig5(D3DXVECTOR3(0, 0, 0), Text("\xA4\x40\xA4\x41"), 2.0f, 0xFFFFFF00);
  const std::vector<SceneGlyph> g = SceneGlyphs();
  ASSERT_EQ(g.size(), 10u);
  // The copies move corner a of the character's own quad (a.x - 0.5, a.x + 0.5, a.y - 0.5, a.y +
  // 0.5), b unchanged; the character's quad is the scale wide and high.
  const SceneGlyph& own = g[4];
  EXPECT_FLOAT_EQ(own.bx - own.ax, 2.0f);
  EXPECT_FLOAT_EQ(own.ay, -1.0f);
  EXPECT_FLOAT_EQ(own.by, 1.0f);
  const float dx[4] = {-0.5f, 0.5f, 0.0f, 0.0f};
  const float dy[4] = {0.0f, 0.0f, -0.5f, 0.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(g[i].ax, own.ax + dx[i]) << i;
    EXPECT_FLOAT_EQ(g[i].ay, own.ay + dy[i]) << i;
    EXPECT_FLOAT_EQ(g[i].bx, own.bx) << i;
    EXPECT_FLOAT_EQ(g[i].by, own.by) << i;
    EXPECT_EQ(g[i].color, 0xFF000000u) << i;
  }
  EXPECT_EQ(own.color, 0xFFFFFF00u);
  // The second character: advanced by scale + 0.02.
  EXPECT_FLOAT_EQ(g[9].ax, own.ax + 2.02f);
  EXPECT_FLOAT_EQ(g[9].bx, own.bx + 2.02f);
}

// A text is laid out alike by every screen form: with colour escapes in it, by the wrapping form
// on one line, and on the lines the wrapping form breaks it into, each laid out as that part of
// the text alone.
TEST_F(Big5LayoutTest, EveryScreenFormLaysATextOutAlike) {
  for (int size : {12, 16, 32}) {
    SCOPED_TRACE(size);
    const std::string text = qv::Utf8ToBig5("一乙30丁HP七1乃");
    engine_->RenderBig5(7, 5, Text(text), size, 0xFFFFFFFF, 0, 0);
    const std::vector<float> line = ScreenXs();
    ASSERT_EQ(line.size(), 10u);
    engine_->RenderBig5(7, 5, Text(qv::Utf8ToBig5("一乙@13@20丁@3H@4P@0七@11@0乃")), size, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(ScreenXs(), line) << "with colour escapes";
    engine_->RenderBig5(7, 5, 40, Text(text), size, 0xFFFFFFFF, 0, 0);
    EXPECT_EQ(ScreenXs(), line) << "wrapping form, one line";
    engine_->RenderBig5(7, 5, 4, Text(text), size, 0xFFFFFFFF, 0, 0);
    const std::vector<float> wrapped = ScreenXs();
    ASSERT_EQ(wrapped.size(), 10u);
    std::vector<float> lines;
    for (const char* part : {"一乙30", "丁HP七", "1乃"}) {
      engine_->RenderBig5(7, 5, Text(qv::Utf8ToBig5(part)), size, 0xFFFFFFFF, 0, 0);
      for (float x : ScreenXs()) lines.push_back(x);
    }
    EXPECT_EQ(wrapped, lines);
  }
}

// ASCII characters stand in half-width boxes by their ink, so the layout follows the font: a form
// within the left half of the cell ('9') stays where the font draws it, at the pens of size / 2 +
// 4 (as do the glyphs without ink of the fixture above); forms in the middle of the cell move:
// '3' and 'P' (half the cell wide) left by a quarter of the cell and keep that advance, '0' (three
// quarters of the cell) and 'H' (the whole cell) take their ink's width and 4, and '1' (a quarter)
// stands in the middle of its half cell.
TEST_F(Big5LayoutTest, AsciiCharactersStandInHalfWidthBoxesByTheirInk) {
  engine_->RenderBig5(100, 0, Text("93P0H19"), 16, 0xFFFFFFFF, 0, 0);
  const std::vector<float> xs = ScreenXs();
  // Boxes: 9, 3 and P 8 (pens 0, 12, 24), 0 12 (pen 36), H 16 (pen 52), 1 8 (pen 72), 9 8 (pen
  // 84). Ink: 9 at columns 1..4, 3 and P at 4..11, 0 at 2..13, H at 0..15, 1 at 6..9 of the cell.
  const float expected[7] = {100, 100 + 12 - 4, 100 + 24 - 4, 100 + 36 - 2, 100 + 52 - 0, 100 + 72 + 2 - 6, 100 + 84};
  ASSERT_EQ(xs.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(xs[i], expected[i]) << i;
  EXPECT_EQ(engine_->MeasureBig5(Text("93P0H1"), 16), 72 + 8);
  EXPECT_EQ(engine_->MeasureBig5(Text("93P0H1 "), 16), 72 + 8) << "a space draws nothing";
  EXPECT_EQ(engine_->MeasureBig5(Text("\xA4\x40@1H"), 16), 19 + 16);
}

// The scene forms lay a text out as the screen form does at 32 pixels (the scene's glyphs come from
// the 32-pixel font files), scaled to the quad: with a quad 32 wide and a step that makes a BIG5
// character's advance 35, every glyph's quad starts where the screen form draws it.
TEST_F(Big5LayoutTest, SceneFormsLayATextOutAsTheScreenFormAt32Pixels) {
  const std::string text = qv::Utf8ToBig5("一乙30丁HP七 1乃");
  engine_->RenderBig5(0, 0, Text(text), 32, 0xFFFFFFFF, 0, 0);
  const std::vector<float> screen = ScreenXs();
  ASSERT_EQ(screen.size(), 10u);
  const float step = 35.0f - 0.02f;
  const D3DXVECTOR3 p(0, 0, 0), a(-32, -32, 0), b(0, 0, 0);
  auto sceneXs = [&] {
    std::vector<float> xs;
    for (const SceneGlyph& g : SceneGlyphs()) xs.push_back(g.ax + 32.0f);
    qv::rec::ClearCalls(device_);
    return xs;
  };
  engine_->RenderBig5(p, a, b, Text(text), step, 0xFFFFFFFF);
  std::vector<float> scene = sceneXs();
  ASSERT_EQ(scene.size(), screen.size());
  for (size_t i = 0; i < screen.size(); ++i) EXPECT_NEAR(scene[i], screen[i], 1e-3) << i;
  engine_->RenderBig5(p, a, b, 40, Text(text), step, 0xFFFFFFFF);
  scene = sceneXs();
  ASSERT_EQ(scene.size(), screen.size());
  for (size_t i = 0; i < screen.size(); ++i) EXPECT_NEAR(scene[i], screen[i], 1e-3) << "wrapping form, " << i;
}

// The centred label stands centred on its point: the ink of its characters (quads of the scale,
// the ink at its columns of the 32 across them) reaches as far to one side as to the other.
TEST_F(Big5LayoutTest, CentredLabelStandsCentredOnItsPoint) {
  // Ink columns at 32 pixels of the characters used, as the fixture's fonts draw them.
  const std::map<char, std::pair<int, int>> ascii = {{'3', {8, 16}}, {'P', {8, 16}}, {'0', {4, 24}}, {'H', {0, 32}}};
  const struct {
    const char* text;
    float scale;
    const char* drawn;  // the characters drawn, in order ('B' a BIG5 character, filling its cell)
  } cases[] = {{"30", 2.0f, "30"}, {"\xA4\x40\xA4\x41", 2.0f, "BB"}, {"H\xA4\x40" "3", 5.0f, "HB3"},
               {"@1HP@0 3", 12.5f, "HP3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    qv::rec::ClearCalls(device_);
    engine_->RenderBig5(D3DXVECTOR3(0, 0, 0), Text(c.text), c.scale, 0xFFFFFFFF);
    const std::vector<SceneGlyph> g = SceneGlyphs();
    ASSERT_EQ(g.size(), 5 * std::strlen(c.drawn));
    float low = 1e9f, high = -1e9f;
    for (size_t i = 0; c.drawn[i]; ++i) {
      const SceneGlyph& own = g[i * 5 + 4];  // the character's own quad: x from -ax to -bx
      const auto [left, width] = c.drawn[i] == 'B' ? std::pair<int, int>{0, 32} : ascii.at(c.drawn[i]);
      const float x0 = -own.ax, across = (-own.bx - x0) / 32.0f;
      const float from = x0 + across * static_cast<float>(left), to = x0 + across * static_cast<float>(left + width);
      low = std::min({low, from, to});
      high = std::max({high, from, to});
    }
    EXPECT_NEAR(low, -high, 1e-3f * c.scale);
    EXPECT_GT(high, 0.0f);
  }
}

}  // namespace
}  // namespace enginetest
