// Lines of mixed BIG5 and ASCII text on the OpenGL device, read back: each character's ink is
// exactly that of the character drawn alone (no neighbour's ink, outline or shadow covers any of
// it), the gaps between the characters' ink are even, and the width measure ends where the ink
// does. The fonts: the sample game's, whose full-width letters and digits stand in the middle of
// the whole cell, and hand-made ones whose forms stand in the middle of the cell (some filling
// it, some narrow) or fill the left half of it. QV_TEXT_DUMP=folder saves each line as a PNG.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_fixture.h"
#include "fixtures/big5_font_bytes.h"
#include "fixtures/png_file.h"
#include "win32/text.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 560, kHeight = 56;
constexpr int kX = 12, kY = 10;
constexpr DWORD kInk = 0xFFFFFFFF;      // white text
constexpr DWORD kOutline = 0xFF0000FF;  // blue outline and shadow (white x blue)
constexpr int kSizes[] = {12, 13, 16, 19, 24, 32};

// Where the full-width forms of the ASCII characters stand in a hand-made font's cell.
enum class Forms {
  kCentred,   // in the middle of the whole cell, most of them wider than half of it
  kLeftHalf,  // filling the left half of the cell
};

// The ASCII characters the hand-made fonts hold, with their full-width codes (spcfont glyph = code
// - 0xA140) and widths as parts of the cell; the BIG5 ones are 一乙丁七乃九 (stdfont glyphs 0..5),
// each filling its cell.
struct AsciiForm {
  char c;
  WORD code;
  float width;
};
const AsciiForm kAscii[] = {{'0', 0xA2AF, 0.6f}, {'1', 0xA2B0, 0.3f}, {'3', 0xA2B2, 0.6f}, {'H', 0xA2D6, 0.75f},
                            {'P', 0xA2DE, 0.65f}, {'W', 0xA2E5, 1.0f}, {'!', 0xA149, 0.15f}};

// A glyph's shape inside columns [left, left + width) of the cell: its frame and a diagonal, so
// that any part of it covered or missing shows.
void InkShape(qvtest::Big5FontBytes& font, int glyph, int left, int width) {
  const int n = font.Size();
  const int top = 1, bottom = n - 2;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x < left + width; ++x) {
      const bool frame = y == top || y == bottom || x == left || x == left + width - 1;
      const bool diagonal = width > 2 && (x - left) == (y - top) * (width - 1) / (bottom - top);
      if (frame || diagonal) font.Ink(glyph, x, y);
    }
  }
}

void WriteHandMadeFonts(const qvtest::ScratchDir& dir, Forms forms) {
  for (int n : kSizes) {
    qvtest::Big5FontBytes std(n, 64), spc(n, 768);
    for (int g = 0; g < 6; ++g) InkShape(std, g, 0, n);
    for (const AsciiForm& a : kAscii) {
      int width = std::max(1, static_cast<int>(a.width * static_cast<float>(n) + 0.5f));
      int left = (n - width) / 2;
      if (forms == Forms::kLeftHalf) {
        width = std::min(width, n / 2);
        left = 0;
      }
      InkShape(spc, a.code - 0xA140, left, width);
    }
    dir.Write("font/stdfont." + std::to_string(n), std.Bytes());
    dir.Write("font/spcfont." + std::to_string(n), spc.Bytes());
  }
}

// The UTF-8 characters of a text, each as its BIG5 bytes.
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(qv::Utf8ToBig5(utf8.substr(i, n)));
    i += n;
  }
  return out;
}

using Pixels = std::set<std::pair<int, int>>;  // (x, y) of the white pixels

// What one line showed: per character, the first and last column of its ink, and how many of its
// pixels differ from the character drawn alone; the ink past the last character.
struct LineCheck {
  std::vector<int> left, right, wrong;
  int stray = 0;
};

class GlBig5TextPixels : public EngineTest {
 protected:
  void SetUp() override { qv::SetDeviceBackend(qv::DeviceBackend::OpenGL); }
  void TearDown() override {
    if (engine_->m_ScreenTexVB) engine_->m_ScreenTexVB->Release();
    engine_->m_ScreenTexVB = nullptr;
    engine_->Close();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  bool Start() {
    const std::string game = dir_.Path() + "\\";
    std::strcpy(engine_->m_GamePath, game.c_str());
    if (!Init(Settings(kWidth, kHeight, 32, 0))) return false;
    return engine_->m_Device->CreateVertexBuffer(6 * sizeof(SCREEN_TEX_VERTEX), 0, D3DFVF_SCREEN_TEX_VERTEX,
                                                 D3DPOOL_MANAGED, &engine_->m_ScreenTexVB) == D3D_OK;
  }

  // The white pixels of a text drawn at (kX, kY) on black; saved as a PNG when asked.
  Pixels Draw(const std::string& big5, int size, BYTE style, const std::string& dumpName = "") {
    std::vector<char> text(big5.begin(), big5.end());
    text.push_back('\0');
    EXPECT_EQ(engine_->Clear(0xFF000000), S_OK);
    engine_->RenderBig5(kX, kY, text.data(), size, kInk, kOutline, style);
    Pixels white;
    IDirect3DSurface8* back = nullptr;
    if (engine_->m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != S_OK) return white;
    const char* folder = dumpName.empty() ? nullptr : std::getenv("QV_TEXT_DUMP");
    D3DLOCKED_RECT locked;
    std::vector<uint8_t> rgb;
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == S_OK) {
      for (int y = 0; y < kHeight; ++y) {
        const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) +
                                                          static_cast<size_t>(y) * locked.Pitch);
        for (int x = 0; x < kWidth; ++x) {
          if ((row[x] & 0xFFFFFF) == 0xFFFFFF) white.insert({x, y});
          if (folder) rgb.insert(rgb.end(), {BYTE(row[x] >> 16), BYTE(row[x] >> 8), BYTE(row[x])});
        }
      }
      back->UnlockRect();
    }
    back->Release();
    if (folder) qvtest::WritePng(std::string(folder) + "/" + dumpName + ".png", kWidth, kHeight, rgb);
    return white;
  }

  // Draws the line and each of its characters alone and finds each character's ink in the line,
  // left to right: the first inked column past the previous character starts the next one, and
  // the line's ink over as many columns as the character alone takes must be the character's.
  LineCheck Check(const std::string& utf8, int size, BYTE style, const std::string& dumpName) {
    LineCheck out;
    const Pixels line = Draw(qv::Utf8ToBig5(utf8), size, style, dumpName);
    auto column = [](const Pixels& p, int x) {
      std::vector<int> ys;
      for (auto it = p.lower_bound({x, -1}); it != p.end() && it->first == x; ++it) ys.push_back(it->second);
      return ys;
    };
    int cursor = 0;
    for (const std::string& ch : Characters(utf8)) {
      if (ch == " ") continue;
      const Pixels alone = Draw(ch, size, style);
      if (alone.empty()) {
        out.left.push_back(-1), out.right.push_back(-1), out.wrong.push_back(1);
        continue;
      }
      const int l = alone.begin()->first, r = alone.rbegin()->first;
      auto first = line.lower_bound({cursor, -1});
      const int at = first == line.end() ? kWidth : first->first;
      int wrong = 0;
      for (int x = 0; x <= r - l; ++x) {
        const std::vector<int> a = column(alone, l + x), b = column(line, at + x);
        std::vector<int> diff;
        std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(diff));
        wrong += static_cast<int>(diff.size());
      }
      out.left.push_back(at);
      out.right.push_back(at + r - l);
      out.wrong.push_back(wrong);
      cursor = at + r - l + 1;
    }
    out.stray = static_cast<int>(std::distance(line.lower_bound({cursor, -1}), line.end()));
    return out;
  }

  // Every character whole and no ink left over; the gaps between the characters' ink (returned,
  // each with whether an ASCII character stands beside it) at least two pixels, so that no
  // outline touches a neighbour's ink.
  std::vector<std::pair<int, bool>> ExpectWhole(const std::string& utf8, int size, BYTE style,
                                                const std::string& dumpName) {
    SCOPED_TRACE(utf8 + " at size " + std::to_string(size) + ", style " + std::to_string(style));
    const LineCheck c = Check(utf8, size, style, dumpName);
    std::vector<std::string> chars = Characters(utf8);
    chars.erase(std::remove(chars.begin(), chars.end(), " "), chars.end());
    std::vector<std::pair<int, bool>> gaps;
    for (size_t i = 0; i < c.wrong.size(); ++i) {
      EXPECT_EQ(c.wrong[i], 0) << "character " << i << " is not drawn as it is alone";
      if (i > 0) gaps.push_back({c.left[i] - c.right[i - 1] - 1, chars[i].size() == 1 || chars[i - 1].size() == 1});
    }
    EXPECT_EQ(c.stray, 0) << "ink past the last character";
    for (size_t i = 0; i < gaps.size(); ++i)
      EXPECT_GE(gaps[i].first, 2) << "between characters " << i << " and " << i + 1;
    // The width measure reaches the end of the ink and not much further.
    if (!c.right.empty() && c.right.back() >= 0) {
      std::string big5 = qv::Utf8ToBig5(utf8);
      const int end = kX + engine_->MeasureBig5(big5.data(), size);
      EXPECT_GE(end, c.right.back() + 1);
      EXPECT_LE(end, c.right.back() + 1 + size / 4);
    }
    return gaps;
  }
};

std::string Name(const char* font, int size, BYTE style) {
  return std::string(font) + "-" + std::to_string(size) + "-" + std::to_string(style);
}

// The sample game's fonts, with the description from the shop: "恢復30點HP的草藥" reads whole at
// every size the game uses and in every style, and the gaps beside its digits and letters are
// those between its Chinese characters (which vary with the characters' shapes), give or take a
// pixel or two.
TEST_F(GlBig5TextPixels, SampleFontDrawsMixedTextWholeAndEvenlySpaced) {
  fs::copy(fs::path(QV_SAMPLE_DIR) / "font", fs::path(dir_.Path()) / "font", fs::copy_options::recursive);
  ASSERT_TRUE(Start());
  for (int size : kSizes) {
    for (BYTE style : {0, 1, 2}) {
      const auto gaps = ExpectWhole("恢復30點HP的草藥", size, style, Name("sample", size, style));
      int low = 1000, high = -1000;
      for (const auto& [gap, ascii] : gaps) {
        if (ascii) continue;
        low = std::min(low, gap);
        high = std::max(high, gap);
      }
      ASSERT_LE(low, high);
      for (const auto& [gap, ascii] : gaps) {
        if (!ascii) continue;
        EXPECT_GE(gap, low - 1) << "size " << size << ": gaps " << ::testing::PrintToString(gaps);
        EXPECT_LE(gap, high + 2) << "size " << size << ": gaps " << ::testing::PrintToString(gaps);
      }
    }
  }
  // Letters, digits and punctuation of every kind keep whole too.
  for (int size : {12, 16}) {
    ExpectWhole("HP+30, MP-5! 100% (Lv.9) #1 & a'z*w?", size, 1, Name("sample-ascii", size, 1));
    ExpectWhole("WWMMmm 9:59:59; $12", size, 2, Name("sample-wide", size, 2));
  }
}

// Hand-made fonts: forms in the middle of the cell, wider than half of it or filling it (as in
// many fonts), and forms that fill the left half of it (text set at the half-width advance of
// size / 2 + 4); between characters of at least half a cell the gaps differ by a pixel at most.
TEST_F(GlBig5TextPixels, HandMadeFontsDrawMixedTextWholeAndEvenlySpaced) {
  for (Forms forms : {Forms::kCentred, Forms::kLeftHalf}) {
    const char* name = forms == Forms::kCentred ? "centred" : "left-half";
    SCOPED_TRACE(name);
    WriteHandMadeFonts(dir_, forms);
    ASSERT_TRUE(Start());
    for (int size : kSizes) {
      for (BYTE style : {0, 1, 2}) {
        std::vector<int> gaps;
        for (const auto& g : ExpectWhole("一乙30丁HP七乃", size, style, Name(name, size, style)))
          gaps.push_back(g.first);
        const auto [low, high] = std::minmax_element(gaps.begin(), gaps.end());
        EXPECT_LE(*high - *low, 1) << "size " << size << ": gaps " << ::testing::PrintToString(gaps);
        ExpectWhole("W1!一WW九1P", size, style, Name((std::string(name) + "-narrow").c_str(), size, style));
      }
    }
    engine_->m_ScreenTexVB->Release();
    engine_->m_ScreenTexVB = nullptr;
    engine_->Close();
    engine_ = std::make_unique<QUORVEX>();
  }
}

}  // namespace
}  // namespace enginetest
