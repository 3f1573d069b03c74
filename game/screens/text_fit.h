// An author's texts fitted into the places the screens show them in: whole where they fit, cut
// with a mark where a place holds less, in the lines a place has. Measured and broken by the
// engine, by the widths its characters are drawn with.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "quorvex.h"

namespace textfit {

// The mark a cut text ends with: the ellipsis "…" (BIG5).
extern const char kCutMark[];

// How far right of a text its outline (style 1) or outline and shadow (style 2) reaches, in pixels.
int StyleReach(BYTE style);

// The width a text takes as drawn at glyph size `size` in `style`, in pixels.
int Width(QUORVEX& e, std::string_view text, int size, BYTE style = 0);

// `text` as it fits `width` pixels at glyph size `size` in `style`: whole when it fits, else its
// first characters that fit with the mark after them (only the mark when nothing more fits).
std::string FitLine(QUORVEX& e, std::string_view text, int size, int width, BYTE style = 0);

// `text` in lines `width` pixels wide, broken where the engine's wrapping form breaks them, at most
// `maxLines` of them (0: as many as it takes); when text is left over, the last line holds what
// fits of it with the mark. A line after the first begins with the colour escape in force where
// it starts, so each line can be drawn on its own.
std::vector<std::string> WrapLines(QUORVEX& e, std::string_view text, int size, int width, int maxLines,
                                   BYTE style = 0);

// Scene text (the camera-facing forms): glyph step and the width of a glyph's quad, model units.
struct SceneFont {
  float step;
  float quad;
  // The width of a line of n BIG5 characters (the wrapping form's line of perLine n).
  float Line(int n) const { return QUORVEX::Big5LineWidth(n, step, quad); }
};
std::string FitLine(QUORVEX& e, std::string_view text, SceneFont font, float width);
std::vector<std::string> WrapLines(QUORVEX& e, std::string_view text, SceneFont font, float width, int maxLines);
// Where each line of a text starts (byte offsets, the first 0), lines `width` wide: screen text at
// glyph size `size`, or scene text.
std::vector<size_t> LineStarts(QUORVEX& e, std::string_view text, int size, int width);
std::vector<size_t> LineStarts(QUORVEX& e, std::string_view text, SceneFont font, float width);

// A name and the text after it (as a place name and its coordinates) in `width` pixels: the name
// cut with the mark so that the text after it stays whole.
std::string NameAndRest(QUORVEX& e, std::string_view name, std::string_view rest, int size, int width,
                        BYTE style = 0);

// The colour escape ("@" and its digit) in force after the first `end` bytes of a text; empty when
// none is.
std::string EscapeBefore(std::string_view text, size_t end);

// The first `n` bytes of a text, less a double-byte character the cut would halve.
std::string_view WholeCharacters(std::string_view text, size_t n);

}  // namespace textfit
