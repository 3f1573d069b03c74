// The CJK outline font the generator draws its text and its bitmap fonts with (found through
// fontconfig), and text drawing into ARGB pictures.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <utility>

namespace sample {

// A picture of D3DCOLOR pixels, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  Picture(int w, int h, uint32_t fill = 0) : width(w), height(h), argb(size_t(w) * h, fill) {}
  uint32_t& At(int x, int y) { return argb[size_t(y) * width + x]; }
  // Blends a colour over the pixel with the given coverage (0..255) times the colour's alpha.
  void Blend(int x, int y, uint32_t colour, int coverage);
  void Fill(int x0, int y0, int x1, int y1, uint32_t colour);  // [x0, x1) x [y0, y1), clipped
};

class Typeface {
 public:
  // The font: $QV_SAMPLE_FONT when set, else the first match of fontconfig for the traditional
  // Chinese fonts named in the list. Null with *error when none is installed.
  static std::unique_ptr<Typeface> Open(std::string* error);
  // The same font once more (one typeface per thread).
  static std::unique_ptr<Typeface> OpenFile(const std::string& file, std::string* error);
  ~Typeface();
  const std::string& File() const { return file_; }
  // A one-bit glyph of `pixels` size for a Unicode code point: `pixels` rows of `pixels` bits
  // (row-major, 1 = ink), placed on the baseline of the cell; `thicken` widens every stroke by that
  // many pixels. False when the font lacks it.
  bool MonoGlyph(uint32_t codePoint, int pixels, std::vector<uint8_t>* cell, float thicken = 0.0f);
  // Draws UTF-8 text with its top-left corner at (x, y); returns the advance in pixels.
  int Draw(Picture& p, int x, int y, const char* utf8, int pixels, uint32_t colour);
  int Measure(const char* utf8, int pixels);

 private:
  Typeface() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string file_;
};

// Unicode code points of a UTF-8 text.
std::vector<uint32_t> CodePoints(const char* utf8);

// A D3DCOLOR of its channels, each clamped to 0..255.
inline uint32_t Rgb(int r, int g, int b, int a = 255) {
  auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

class Output;
// A picture as DDS (dds) or BMP bytes, with its alpha channel (alpha) or without.
bool EncodePicture(Output& out, const Picture& p, bool dds, bool alpha, std::vector<uint8_t>* bytes);

// The interface pictures of "menu.abs" that the screens draw from, in the order of the screens'
// texture table (main, talk, goto, UI-A .. UI-N, UI-10, UI-9, UI-9-1, UI-E02, UI-ATT, AttLock1).
bool InterfacePictures(Output& out, Typeface& face, std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);

}  // namespace sample
