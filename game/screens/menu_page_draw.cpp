#include "screens/menu_page_draw.h"

#include <string>

#include "win32/text.h"

namespace pages {

void Painter::Description(std::string_view text, int x, int y1, int y2, int size, DWORD c, DWORD c2, BYTE style) {
  const size_t first = qv::Big5CutLength(text, 28);
  Text(x, y1, text.substr(0, first), size, c, c2, style);
  const std::string_view rest = text.substr(first);
  Text(x, y2, rest.substr(0, qv::Big5CutLength(rest, 28)), size, c, c2, style);
}

const char* PairFormat() {
  static const std::string format = qv::Utf8ToBig5("%d／%d");
  return format.c_str();
}

}  // namespace pages
