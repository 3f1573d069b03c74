#include "screens/menu_page_draw.h"

#include <algorithm>
#include <string>
#include <vector>

#include "screens/text_fit.h"
#include "win32/text.h"

namespace pages {

void Painter::TextInPixels(int px, int right, int y, std::string_view text, int size, DWORD c, DWORD c2, BYTE style) {
  TextAtPixel(px, y, textfit::FitLine(e_, text, size, right - px, style), size, c, c2, style);
}

void Painter::Description(std::string_view text, int x, int right, int y1, int y2, int size, DWORD c, DWORD c2,
                          BYTE style) {
  constexpr int kCharacters = 14;
  const int width = std::min(kCharacters * (size + 3) - 3 + textfit::StyleReach(style), X(right) - X(x));
  const std::vector<std::string> lines = textfit::WrapLines(e_, text, size, width, 2, style);
  if (lines.size() > 0) Text(x, y1, lines[0], size, c, c2, style);
  if (lines.size() > 1) Text(x, y2, lines[1], size, c, c2, style);
}

const char* PairFormat() {
  static const std::string format = qv::Utf8ToBig5("%d／%d");
  return format.c_str();
}

}  // namespace pages
