// The BIG5 bitmap fonts "font\stdfont.N" and "font\spcfont.N", rasterised from an outline font
// with FreeType; BIG5 codes are mapped to Unicode through iconv.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sample_data.h"
#include "sample_text.h"

namespace sample {

// ---- pictures ----

void Picture::Blend(int x, int y, uint32_t colour, int coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
  // "Over" compositing: the colour over what lies there, weighted by what each covers, so that
  // a colour laid on a clear texel keeps its own colour (only its alpha is partial).
  const uint32_t a = ((colour >> 24) * uint32_t(std::min(coverage, 255)) + 127) / 255;
  uint32_t& d = At(x, y);
  const uint32_t da = d >> 24;
  const uint32_t under = (da * (255 - a) + 127) / 255;
  const uint32_t outA = a + under;
  if (outA == 0) return;
  uint32_t out = outA << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (colour >> shift) & 0xFF, t = (d >> shift) & 0xFF;
    out |= ((s * a + t * under + outA / 2) / outA) << shift;
  }
  d = out;
}

void Picture::Fill(int x0, int y0, int x1, int y1, uint32_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) At(x, y) = colour;
}

std::vector<uint32_t> CodePoints(const char* utf8) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    uint32_t c = *s++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= (0x3F >> more);
    while (more-- > 0 && (*s & 0xC0) == 0x80) c = (c << 6) | (*s++ & 0x3F);
    out.push_back(c);
  }
  return out;
}

// ---- the outline font ----

struct Typeface::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  int size = 0;  // the pixel size last set
  int baselineSize = 0, baseline = 0;  // the one-bit glyphs' baseline and the size it is for
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

Typeface::~Typeface() = default;

namespace {

std::string FindFontFile() {
  if (const char* env = std::getenv("QV_SAMPLE_FONT"); env && *env) return env;
  std::string file;
  if (!FcInit()) return file;
  static const char* const kFamilies[] = {"AR PL UMing TW", "AR PL UMing HK", "AR PL UKai TW",
                                          "Noto Sans CJK TC", "Noto Serif CJK TC", "WenQuanYi Zen Hei"};
  for (const char* family : kFamilies) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    if (set) {
      // The first file in name order, so that the choice does not depend on the cache's order.
      std::vector<std::string> files;
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* f = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) == FcResultMatch) files.emplace_back(reinterpret_cast<char*>(f));
      }
      std::sort(files.begin(), files.end());
      if (!files.empty()) file = files.front();
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (!file.empty()) break;
  }
  FcFini();
  return file;
}

}  // namespace

std::unique_ptr<Typeface> Typeface::Open(std::string* error) {
  const std::string file = FindFontFile();
  if (file.empty()) {
    *error = "no traditional Chinese font found (install fonts-arphic-uming)";
    return nullptr;
  }
  return OpenFile(file, error);
}

std::unique_ptr<Typeface> Typeface::OpenFile(const std::string& file, std::string* error) {
  std::unique_ptr<Typeface> t(new Typeface);
  t->impl_ = std::make_unique<Impl>();
  t->file_ = file;
  if (FT_Init_FreeType(&t->impl_->lib) != 0 ||
      FT_New_Face(t->impl_->lib, t->file_.c_str(), 0, &t->impl_->face) != 0) {
    *error = "cannot open the font " + t->file_;
    return nullptr;
  }
  return t;
}

bool Typeface::MonoGlyph(uint32_t codePoint, int pixels, std::vector<uint8_t>* cell, float thicken) {
  FT_Face face = impl_->face;
  cell->assign(size_t(pixels) * pixels, 0);
  const FT_UInt index = FT_Get_Char_Index(face, codePoint);
  if (index == 0) return false;
  if (impl_->size != pixels) {
    if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return false;
    impl_->size = pixels;
  }
  // A glyph in the slot as one-bit pixels, its outline's strokes widened first when asked.
  const auto load = [&](FT_UInt glyph) {
    if (thicken <= 0.0f) return FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return false;
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(thicken * 64.0f));
    return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0;
  };
  if (!load(index)) return false;
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  // The baseline puts a full-height character (國) in the middle of the cell.
  if (impl_->baselineSize != pixels) {
    impl_->baselineSize = pixels;
    impl_->baseline = (pixels * 7 + 4) / 8;
    const FT_UInt square = FT_Get_Char_Index(face, 0x570B);
    if (square != 0 && index != square) {
      if (load(square)) impl_->baseline = g->bitmap_top + (pixels - int(g->bitmap.rows)) / 2;
      if (!load(index)) return false;
    } else if (square != 0) {
      impl_->baseline = g->bitmap_top + (pixels - int(bm.rows)) / 2;
    }
  }
  const int baseline = impl_->baseline;
  const int top = baseline - g->bitmap_top;
  const int left = static_cast<int>(bm.width) >= pixels ? 0 : std::max(0, int(g->bitmap_left));
  for (unsigned row = 0; row < bm.rows; ++row) {
    const int y = top + int(row);
    if (y < 0 || y >= pixels) continue;
    const unsigned char* src = bm.buffer + int(row) * bm.pitch;
    for (unsigned col = 0; col < bm.width; ++col) {
      const int x = left + int(col);
      if (x < 0 || x >= pixels) continue;
      const bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col >> 3] >> (7 - (col & 7))) & 1
                                                          : src[col] >= 128;
      if (ink) (*cell)[size_t(y) * pixels + x] = 1;
    }
  }
  return true;
}

int Typeface::Draw(Picture& p, int x, int y, const char* utf8, int pixels, uint32_t colour) {
  FT_Face face = impl_->face;
  if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return 0;
  impl_->size = pixels;
  const int baseline = y + (pixels * 7 + 4) / 8;
  int pen = x;
  for (uint32_t cp : CodePoints(utf8)) {
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        const int cover = bm.pixel_mode == FT_PIXEL_MODE_GRAY
                              ? bm.buffer[int(row) * bm.pitch + int(col)]
                              : ((bm.buffer[int(row) * bm.pitch + int(col >> 3)] >> (7 - (col & 7))) & 1) * 255;
        p.Blend(pen + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), colour, cover);
      }
    pen += int(g->advance.x >> 6);
  }
  return pen - x;
}

int Typeface::Measure(const char* utf8, int pixels) {
  Picture scratch(1, 1);
  return Draw(scratch, -100000, -100000, utf8, pixels, 0);
}

// ---- the bitmap font files ----

namespace {

constexpr int kSizes[6] = {12, 13, 16, 19, 24, 32};
int RowBytes(int n) { return n <= 16 ? 2 : n <= 24 ? 3 : 4; }

// Unicode of every BIG5 code from 0xA140 to 0xF9FF (0 where BIG5 assigns nothing).
std::vector<uint32_t> Big5Table() {
  std::vector<uint32_t> table(0xFA00 - 0xA140, 0);
  iconv_t cd = iconv_open("UTF-32LE", "BIG5");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32LE", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) return table;
  for (uint32_t code = 0xA140; code < 0xFA00; ++code) {
    const unsigned trail = code & 0xFF;
    if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) continue;
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    char outBuf[8];
    char* ip = in;
    char* op = outBuf;
    size_t il = 2, ol = sizeof outBuf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 4) {
      uint32_t u;
      std::memcpy(&u, outBuf, 4);
      table[code - 0xA140] = u;
    }
  }
  iconv_close(cd);
  return table;
}

// The 32-pixel files are the ones the scene's speech bubbles and labels use, drawn over the world
// at about half their size one texel a pixel: their strokes are thickened so that none falls
// between the pixels and drops out of a character.
constexpr int kSceneSize = 32;
constexpr float kSceneThicken = 1.0f;

// Both files of one pixel size.
bool RasteriseSize(Typeface& face, const std::vector<uint32_t>& table, int n, ByteVec* spcOut,
                   ByteVec* stdOut) {
  std::vector<uint8_t> cell;
  {
    const int r = RowBytes(n);
    const size_t glyphBytes = size_t(r) * n;
    ByteVec spc(768 * glyphBytes, 0);
    ByteVec std((0xFA00 - 0xA440) * glyphBytes, 0);
    for (uint32_t code = 0xA140; code < 0xFA00; ++code) {
      const uint32_t u = table[code - 0xA140];
      if (u == 0 || !face.MonoGlyph(u, n, &cell, n >= kSceneSize ? kSceneThicken : 0.0f)) continue;
      uint8_t* dst = code < 0xA440 ? &spc[(code - 0xA140) * glyphBytes] : &std[(code - 0xA440) * glyphBytes];
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
          if (cell[size_t(y) * n + x]) dst[y * r + (x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
    *spcOut = std::move(spc);
    *stdOut = std::move(std);
  }
  return true;
}

}  // namespace

bool WriteSampleFonts(Output& out) {
  std::string error;
  std::unique_ptr<Typeface> face = Typeface::Open(&error);
  if (!face) return out.Fail(error);
  const std::vector<uint32_t> table = Big5Table();
  // One thread per size, each with its own FreeType instance; the files do not depend on the order.
  ByteVec spc[6], std[6];
  bool ok[6] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      std::string e;
      std::unique_ptr<Typeface> own = Typeface::OpenFile(face->File(), &e);
      ok[i] = own && RasteriseSize(*own, table, kSizes[i], &spc[i], &std[i]);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 6; ++i) {
    if (!ok[i]) return out.Fail("cannot rasterise the " + std::to_string(kSizes[i]) + "-pixel font");
    const std::string suffix = "." + std::to_string(kSizes[i]);
    if (!out.Write("font/spcfont" + suffix, spc[i]) || !out.Write("font/stdfont" + suffix, std[i])) return false;
  }
  return true;
}

}  // namespace sample
