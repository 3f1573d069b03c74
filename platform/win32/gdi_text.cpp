/*
 * Turns font requests and byte strings into glyph coverage, and keeps cursor images behind
 * handles. A font handle only stores its request; TextRaster::Create later resolves that to a font
 * file through fontconfig, opens it with FreeType and fixes the cell metrics. Text passes through
 * Decode to Unicode code points, which Measure and Draw turn into advances and pixels with the
 * same rounding. Fontconfig calls are serialised by one process-wide lock, while each raster has
 * its own lock for its FreeType face.
 */
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32/gdi.h"

struct HFONT__ {
  qv::FontRequest request;
};

// Only face, height, width, weight and italic are kept; the other arguments have no effect. A null
// face name becomes an empty one, which leaves the choice to MatchFace's default family.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* faceName) {
  HFONT font = new HFONT__;
  font->request.face = faceName ? faceName : "";
  font->request.height = height;
  font->request.width = width;
  font->request.weight = weight <= 0 ? FW_NORMAL : weight;
  font->request.italic = italic != 0;
  return font;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!object) return FALSE;
  delete static_cast<HFONT>(object);
  return TRUE;
}

struct HICON__ {
  uint32_t magic;
  qv::CursorImage image;
};

namespace qv {

namespace {
constexpr uint32_t kCursorMagic = 0x52535543;  // "CURS"
}

HCURSOR CreateCursorFromImage(const CursorImage& image) {
  return new HICON__{kCursorMagic, image};
}

void DestroyCursorImage(HCURSOR cursor) { delete cursor; }

bool GetCursorImage(HCURSOR cursor, CursorImage* image) {
  // The magic is read from the object itself, so the handle must not have been destroyed yet. On
  // any failure *image is left untouched.
  if (!cursor || !image || cursor->magic != kCursorMagic) return false;
  const CursorImage& c = cursor->image;
  const size_t n = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
  // Both arrays must cover width * height entries, so callers can index every pixel of the image
  // they receive.
  if (c.width <= 0 || c.height <= 0 || c.mask.size() < n || c.color.size() < n) return false;
  *image = c;
  return true;
}

// The pointer refers into the handle and is valid only until DeleteObject frees it.
const FontRequest* FontRequestOf(HFONT font) { return font ? &font->request : nullptr; }

namespace {

// Checks the byte structure: the lead byte gives the number of continuation bytes, and each must
// have the form 10xxxxxx. A sequence cut off by the end of the string fails.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra;
    if (c < 0x80) extra = 0;
    else if ((c >> 5) == 6) extra = 1;
    else if ((c >> 4) == 14) extra = 2;
    else if ((c >> 3) == 30) extra = 3;
    else return false;
    if (i + extra >= s.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Expects input that passed ValidUtf8, since any other lead byte would be taken for a four-byte
// one. Example: E4 B8 AD gives 0x4, then 0x138, then U+4E2D.
std::u32string FromUtf8(const std::string& s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; extra = 1; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; extra = 2; }
    else { cp = c & 0x07; extra = 3; }
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::u32string FromBig5(const std::string& s) {
  std::u32string out;
  iconv_t cd = iconv_open("UTF-32LE", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // With no converter, ASCII survives and each other byte becomes '?', so a two-byte character
    // yields two.
    for (unsigned char c : s) out.push_back(c < 0x80 ? c : U'?');
    return out;
  }
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Characters are converted one at a time so that a bad one costs a single '?' and the rest of
    // the text survives. A lead byte at the very end has no partner and is tried alone.
    size_t n = (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) ? 2 : 1;
    char in[2] = {s[i], n == 2 ? s[i + 1] : '\0'};
    char* inp = in;
    size_t inLeft = n;
    uint32_t cp = 0;
    char* outp = reinterpret_cast<char*>(&cp);
    size_t outLeft = sizeof(cp);
    // Resets the converter so that a failed character leaves no state behind for the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // outLeft is 0 only when a whole four-byte code point was written; anything less counts as a
    // failure.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || outLeft != 0) {
      out.push_back(c < 0x80 ? c : U'?');
    } else {
      out.push_back(static_cast<char32_t>(cp));
    }
    i += n;
  }
  iconv_close(cd);
  return out;
}

// Fontconfig takes names as UTF-8, so a BIG5 name has to be converted before matching.
std::string FaceUtf8(const std::string& face) {
  if (ValidUtf8(face)) return face;
  return EncodeUtf8(FromBig5(face));
}

std::mutex g_fcLock;

// Fontconfig started once for the process (callers hold g_fcLock).
bool FontconfigReady() {
  // The static runs the start-up once and also remembers a failure, so it is not retried.
  static const bool initialised = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);  // gives fontconfig's caches back before the leak check
    return true;
  }();
  return initialised;
}

// Finds a font file for the family through fontconfig; its default face when the family is absent.
bool MatchFace(const std::string& family, bool bold, bool italic, std::string* file, int* index) {
  std::lock_guard<std::mutex> guard(g_fcLock);
  if (!FontconfigReady()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!family.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  }
  // Families are listed in order of preference: the requested one comes first, and this one serves
  // when it is absent or empty.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The match is the nearest font, not necessarily the requested family, so a true result only
  // means that some file was found.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  if (match) {
    FcChar8* path = nullptr;
    int faceIndex = 0;
    // The path belongs to the match pattern and must be copied out before that is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      *file = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
      *index = faceIndex;
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

// Picks the shortest form for each code point: U+4E2D is below 0x10000 and becomes the three bytes
// E4 B8 AD.
std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

bool MatchLanguageFont(const char* language, std::string* family, std::string* file, int* index) {
  std::lock_guard<std::mutex> guard(g_fcLock);
  if (!FontconfigReady()) return false;
  const FcChar8* lang = reinterpret_cast<const FcChar8*>(language);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_LANG, lang);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  bool found = false;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    FcChar8* path = nullptr;
    FcLangSet* langs = nullptr;
    // Fontconfig returns its nearest font even when that lacks the language, so the font's own
    // language set decides. A font listing the same language for another territory still passes.
    const bool covers = FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                        FcLangSetHasLang(langs, lang) != FcLangDifferentLang;
    if (covers && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      // Each output may be null when the caller does not need it; none is written unless a font is
      // found.
      if (family) *family = reinterpret_cast<const char*>(name);
      if (file) *file = reinterpret_cast<const char*>(path);
      if (index && FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

// FreeType loads every glyph into the face's single slot, so the lock must be held from loading a
// glyph until its last use.
struct TextRaster::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool embolden = false;
  bool oblique = false;
  mutable std::mutex lock;
};

// Tries ASCII, then UTF-8, then BIG5. Null text gives an empty result.
std::u32string TextRaster::Decode(const char* text, int length) {
  if (!text) return {};
  std::string s = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) return std::u32string(s.begin(), s.end());
  // The engine's strings are BIG5; text that is valid UTF-8 and not plausible BIG5 is read as UTF-8.
  if (ValidUtf8(s)) return FromUtf8(s);
  return FromBig5(s);
}

std::unique_ptr<TextRaster> TextRaster::Create(const FontRequest& request) {
  const bool bold = request.weight >= 600;
  std::string file;
  int index = 0;
  const char* fallbacks[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  // The constructor is private, so make_unique cannot be used. From here the destructor cleans up
  // on every early return, whatever has been created so far.
  std::unique_ptr<TextRaster> raster(new TextRaster());
  raster->impl_ = new Impl;
  Impl& impl = *raster->impl_;
  if (FT_Init_FreeType(&impl.library) != 0) return nullptr;
  bool opened = false;
  if (MatchFace(FaceUtf8(request.face), bold, request.italic, &file, &index)) {
    opened = FT_New_Face(impl.library, file.c_str(), index, &impl.face) == 0;
  }
  // Fixed paths are tried only when fontconfig found nothing or its file could not be opened.
  for (const char* path : fallbacks) {
    if (opened) break;
    file = path;
    opened = FT_New_Face(impl.library, path, 0, &impl.face) == 0;
  }
  if (!opened) return nullptr;
  raster->file_ = file;
  FT_Face face = impl.face;
  // A bitmap-only face cannot be scaled, so its first built-in size is used whatever height was
  // requested.
  if (!FT_IS_SCALABLE(face)) {
    if (face->num_fixed_sizes > 0) FT_Select_Size(face, 0);
  } else {
    const double unitsTall = static_cast<double>(face->ascender - face->descender);
    const double em = static_cast<double>(face->units_per_EM);
    int emPixels;
    if (request.height < 0) {
      emPixels = -request.height;
    } else if (request.height > 0 && unitsTall > 0) {
      // A positive height covers ascender plus descender, so it is scaled down to the em. With
      // 1000 units per em, ascender 900 and descender -300, a height of 24 gives 24 * 1000 / 1200
      // = 20 pixels.
      emPixels = std::max(1, static_cast<int>(std::lround(request.height * em / unitsTall)));
    } else {
      emPixels = 12;
    }
    // Treats the average character width as half an em, so width 8 gives 16; 0 makes FreeType use
    // the vertical size for both.
    int xPixels = request.width > 0 ? request.width * 2 : 0;
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xPixels), static_cast<FT_UInt>(emPixels));
  }
  // Styles are synthesised only when the face lacks them, otherwise a bold face would be thickened
  // twice.
  impl.embolden = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  impl.oblique = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  // Metrics are in 1/64 pixel and are rounded up: 848 (13.25 pixels) gives 14. The descender is
  // negative below the baseline, hence the sign change.
  raster->ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  raster->descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  // The descent absorbs the difference: height 24 with ascent 19 gives descent 5. If the ascent
  // alone exceeds the height, the descent becomes 0.
  if (request.height > 0 && raster->Height() != request.height) {
    // Keep the cell exactly the height asked for, as GDI does.
    raster->descent_ = std::max(0, request.height - raster->ascent_);
  }
  return raster;
}

TextRaster::~TextRaster() {
  if (impl_) {
    // The face goes first, because closing the library also frees any face still open in it.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
    delete impl_;
  }
}

int TextRaster::Advance(char32_t code) const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  FT_Face face = impl_->face;
  FT_UInt glyph = FT_Get_Char_Index(face, code);
  // Glyph 0 means the face lacks the character. Draw skips the same characters, which keeps
  // measured and drawn widths equal.
  if (glyph == 0 && code != U' ') return 0;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) return 0;
  // Emboldening widens the advance, so it must come before the advance is read. Slanting leaves it
  // unchanged and is not needed here.
  if (impl_->embolden) FT_GlyphSlot_Embolden(face->glyph);
  return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

int TextRaster::Measure(const char* text, int length) const {
  int width = 0;
  // Advance takes the lock for each character, so it must not be held here: the mutex is not
  // recursive.
  for (char32_t cp : Decode(text, length)) width += Advance(cp);
  return width;
}

int TextRaster::Draw(const char* text, int length, int x, int y, uint8_t* image, int width,
                     int height, int pitch) const {
  // Held for the whole string, which is why the advance is worked out below instead of by calling
  // Advance.
  std::lock_guard<std::mutex> guard(impl_->lock);
  FT_Face face = impl_->face;
  int penX = x;
  for (char32_t cp : Decode(text, length)) {
    FT_UInt glyph = FT_Get_Char_Index(face, cp);
    if (glyph == 0 && cp != U' ') continue;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (impl_->oblique) FT_GlyphSlot_Oblique(slot);
    if (impl_->embolden) FT_GlyphSlot_Embolden(slot);
    // With a null image nothing is stored, but the pen still moves and the returned x stays right.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && image) {
      const FT_Bitmap& bm = slot->bitmap;
      const int left = penX + slot->bitmap_left;
      // The baseline lies ascent_ below y, and bitmap_top counts upward from it: y 10, ascent 19
      // and bitmap_top 15 put the first row at 14.
      const int top = y + ascent_ - slot->bitmap_top;
      for (unsigned row = 0; row < bm.rows; ++row) {
        const int py = top + static_cast<int>(row);
        if (py < 0 || py >= height) continue;
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        uint8_t* dst = image + static_cast<ptrdiff_t>(py) * pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
          const int px = left + static_cast<int>(col);
          if (px < 0 || px >= width) continue;
          uint8_t v;
          if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel, highest bit first: column 10 is byte 1, mask 0x20.
            v = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
          } else {
            v = src[col];
          }
          // Keeping the larger value stops the faint edge of one glyph from erasing a neighbour it
          // overlaps.
          if (v > dst[px]) dst[px] = v;
        }
      }
    }
    // Rounds to the nearest whole pixel for each character, as Advance does: 544 (8.5 pixels)
    // moves the pen by 9.
    penX += static_cast<int>((slot->advance.x + 32) >> 6);
  }
  return penX;
}

}  // namespace qv
