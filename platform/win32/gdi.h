// GDI fonts and a text rasteriser. A font handle records what CreateFontA was asked for; the
// rasteriser finds the face through fontconfig (falling back to the default sans face when the
// named one is absent) and draws antialiased coverage with FreeType.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "win32/types.h"

struct HFONT__;
typedef HFONT__* HFONT;
typedef void* HGDIOBJ;

#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define ANTIALIASED_QUALITY 4

// Text and face names are BIG5 or ASCII bytes, as the engine's strings are; UTF-8 is accepted too.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* faceName);
// Frees a font made by CreateFontA.
BOOL DeleteObject(HGDIOBJ object);

namespace qv {

// A cursor's pixels, top row first: `mask` 0 marks an opaque pixel whose colour (0x00RRGGBB) is
// in `color`; any other mask value is transparent.
struct CursorImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<DWORD> mask;
  std::vector<DWORD> color;
};
// A cursor handle holding the image (freed with DestroyCursorImage).
HCURSOR CreateCursorFromImage(const CursorImage& image);
void DestroyCursorImage(HCURSOR cursor);
// False for a null handle or one that holds no readable image.
bool GetCursorImage(HCURSOR cursor, CursorImage* image);

struct FontRequest {
  std::string face;  // as given (BIG5, ASCII or UTF-8)
  int height = 0;    // GDI convention: < 0 character height, > 0 cell height, 0 default
  int width = 0;     // average character width, 0 for the face's own
  int weight = FW_NORMAL;
  bool italic = false;
};

// The request behind a font handle (nullptr for a null handle).
const FontRequest* FontRequestOf(HFONT font);

// Unicode code points as UTF-8.
std::string EncodeUtf8(const std::u32string& text);

// The scalable font fontconfig gives for a language (as fontconfig names it, "zh-tw"), when it
// covers that language: its family, its file and the face's index in the file.
bool MatchLanguageFont(const char* language, std::string* family, std::string* file, int* index);

class TextRaster {
 public:
  // nullptr when no face at all can be loaded.
  static std::unique_ptr<TextRaster> Create(const FontRequest& request);
  ~TextRaster();
  TextRaster(const TextRaster&) = delete;
  TextRaster& operator=(const TextRaster&) = delete;

  int Height() const { return ascent_ + descent_; }  // cell height in pixels
  int Ascent() const { return ascent_; }
  const std::string& FontFile() const { return file_; }
  // Width in pixels of `length` bytes of text (length < 0: up to the terminator).
  int Measure(const char* text, int length) const;
  // Draws the text with the top-left of its first cell at (x, y) into an 8-bit coverage image;
  // coverage is combined with what is there by taking the larger value. Clipped to the image.
  // Returns the pen's x after the text.
  int Draw(const char* text, int length, int x, int y, uint8_t* image, int width, int height,
           int pitch) const;
  // One character code (Unicode); the advance in pixels, 0 when the face lacks it.
  int Advance(char32_t code) const;

  // Characters of a BIG5/ASCII (or valid UTF-8) byte string as Unicode code points.
  static std::u32string Decode(const char* text, int length);

 private:
  TextRaster() = default;
  struct Impl;
  Impl* impl_ = nullptr;
  int ascent_ = 0;
  int descent_ = 0;
  std::string file_;
};

}  // namespace qv
