/*
 * Fits menu text to its place before drawing it: a single line is cut to a pixel width, a
 * description is wrapped into two lines, and glyph size and width come from the column.
 */
#include "screens/menu_page_draw.h"

#include <string>
#include <vector>

#include "screens/text_fit.h"
#include "win32/text.h"

namespace pages {

// `px` and `right` are display pixels, but `y` is still in design units; TextAtPixel scales it.
void Painter::TextInPixels(int px, int right, int y, std::string_view text, int size, DWORD c, DWORD c2, BYTE style) {
  TextAtPixel(px, y, textfit::FitLine(e_, text, size, right - px, style), size, c, c2, style);
}

void Painter::TextIn(const textplaces::Column& column, int y, std::string_view text, DWORD c, DWORD c2) {
  const int size = textplaces::ColumnSize(column, v_.m_FontSize);
  TextInPixels(X(column.left), X(column.left) + textplaces::ColumnWidth(column, v_.m_SetGame.width), y, text, size, c,
               c2, column.style);
}

void Painter::Description(const textplaces::Column& column, std::string_view text, int y1, int y2, DWORD c, DWORD c2) {
  const int size = textplaces::ColumnSize(column, v_.m_FontSize);
  const int width = textplaces::LineWidth(column, size, textplaces::ColumnWidth(column, v_.m_SetGame.width));
  const std::vector<std::string> lines = textfit::WrapLines(e_, text, size, width, 2, column.style);
  // Empty text may give no lines, so each index is checked first.
  if (lines.size() > 0) Text(column.left, y1, lines[0], size, c, c2, column.style);
  if (lines.size() > 1) Text(column.left, y2, lines[1], size, c, c2, column.style);
}

const char* PairFormat() {
  // Converted on the first call; being static, it keeps the returned pointer valid afterwards.
  static const std::string format = qv::Utf8ToBig5("%d／%d");
  return format.c_str();
}

}  // namespace pages
