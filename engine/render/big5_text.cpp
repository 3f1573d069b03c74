// BIG5 text drawing: the string walk with its colour escapes, printable ASCII turned into the
// matching full-width BIG5 characters, the pen advances and line wrapping of the screen and scene
// forms (closing punctuation never starts a line), and the centred outlined scene label.
#include <cstring>

#include "quorvex.h"

namespace {

// What one step of the walk found.
enum class TextItem {
  kNothing,    // an escape or a byte without a glyph: nothing drawn, no advance
  kBig5,       // a BIG5 character
  kFullWidth,  // printable ASCII drawn as its full-width form
  kSpace,      // a space: the pen moves
};

// The full-width BIG5 code of a printable ASCII byte; 0 when it has none.
WORD FullWidthCode(BYTE c) {
  if (c >= '0' && c <= '9') return static_cast<WORD>(0xA2AF + (c - '0'));
  if (c >= 'A' && c <= 'Z') return static_cast<WORD>(0xA2CF + (c - 'A'));
  if (c >= 'a' && c <= 'v') return static_cast<WORD>(0xA2E9 + (c - 'a'));
  if (c >= 'w' && c <= 'z') return static_cast<WORD>(0xA340 + (c - 'w'));
  switch (c) {
    case '!': return 0xA149;
    case '#': return 0xA1AD;
    case '$': return 0xA243;
    case '%': return 0xA248;
    case '&': return 0xA1AE;
    case '\'': return 0xA1A6;
    case '(': return 0xA15D;
    case ')': return 0xA15E;
    case '*': return 0xA1AF;
    case '+': return 0xA1CF;
    case ',': return 0xA141;
    case '-': return 0xA1D0;
    case '.': return 0xA144;
    case ':': return 0xA147;
    case ';': return 0xA146;
    case '?': return 0xA148;
    default: return 0;
  }
}

// Walks a BIG5 string byte by byte up to its terminating zero, never past it.
class TextWalk {
 public:
  TextWalk(const char* text, DWORD color)
      : text_(reinterpret_cast<const BYTE*>(text)), length_(text ? std::strlen(text) : 0), base_(color),
        color_(color) {}

  // The next item; false at the end of the string.
  bool Next(TextItem& item, WORD& code, bool& lowerCase) {
    if (i_ >= length_) return false;
    const BYTE c = text_[i_++];
    item = TextItem::kNothing;
    code = 0;
    lowerCase = false;
    if (c == '@') {
      if (i_ >= length_) return true;  // a closing '@' reads nothing more
      switch (text_[i_++]) {
        case '0': color_ = base_; break;
        case '1': color_ = 0xFFFF0000; break;
        case '2': color_ = 0xFFFFFF00; break;
        case '3': color_ = 0xFF00FF00; break;
        case '4': color_ = 0xFF0000FF; break;
        default: break;
      }
      return true;
    }
    if (c >= 0x80) {
      const BYTE trail = i_ < length_ ? text_[i_++] : 0;
      item = TextItem::kBig5;
      code = static_cast<WORD>(c * 256 + trail);
      return true;
    }
    if (c == ' ') {
      item = TextItem::kSpace;
      return true;
    }
    code = FullWidthCode(c);
    if (code != 0) {
      item = TextItem::kFullWidth;
      lowerCase = c >= 'a' && c <= 'z';
    }
    return true;
  }

  DWORD Color() const { return color_; }

 private:
  const BYTE* text_;
  size_t length_;
  size_t i_ = 0;
  DWORD base_;
  DWORD color_;
};

// Marks that close the text before them (full-width comma, stops, colon, question and exclamation
// marks, ellipsis, closing brackets and quotes; the ASCII ones are drawn as these): a wrapped line
// never starts with one. They stay on the line of the text they close, past its end.
bool ClosesText(WORD code) {
  if (code >= 0xA141 && code <= 0xA14F) return true;  // ，、。．‧；：？！︰…‥﹐﹑﹒
  switch (code) {
    case 0xA151: case 0xA152: case 0xA153: case 0xA154:  // ﹔﹕﹖﹗
    case 0xA15E: case 0xA162: case 0xA166: case 0xA16A:  // ）｝〕】
    case 0xA16E: case 0xA172: case 0xA176: case 0xA17A:  // 》〉」』
    case 0xA17E: case 0xA1A2: case 0xA1A4:               // ﹚﹜﹞
    case 0xA1A6: case 0xA1A8:                            // ’”
      return true;
    default: return false;
  }
}

// How many closing marks may stand past a full line (as in "！」").
constexpr int kMaxHanging = 2;

// Whether the next character the walk draws closes the text before it (the walk is a copy: it
// only looks ahead).
bool NextClosesText(TextWalk walk) {
  TextItem item;
  WORD code;
  bool lower;
  while (walk.Next(item, code, lower)) {
    if (item == TextItem::kNothing) continue;
    return (item == TextItem::kBig5 || item == TextItem::kFullWidth) && ClosesText(code);
  }
  return false;
}

// A full line (`count` items of `perLine`) ends here unless closing marks follow, which stay on it.
bool LineEnds(int count, int perLine, const TextWalk& rest) {
  if (count < perLine) return false;
  return perLine <= 0 || count - perLine >= kMaxHanging || !NextClosesText(rest);
}

// Scene advance of one item, in model units.
float SceneAdvance(TextItem item, bool lowerCase, float step) {
  switch (item) {
    case TextItem::kBig5: return step + 0.02f;
    case TextItem::kFullWidth: return lowerCase ? step - 0.05f : step + 0.005f;
    case TextItem::kSpace: return step * 0.5f;
    default: return 0.0f;
  }
}

constexpr float kSceneGlyphScale = 3.2f;  // the scene forms always use the 32-pixel font files

}  // namespace

void QUORVEX::RenderBig5(int x, int y, char* text, int size, DWORD color, DWORD color2, BYTE style) {
  TextWalk walk(text, color);
  TextItem item;
  WORD code;
  bool lower;
  int pen = 0;
  while (walk.Next(item, code, lower)) {
    switch (item) {
      case TextItem::kBig5:
        ShowBIG5(x + pen, y, code, size, walk.Color(), color2, style);
        pen += size + 3;
        break;
      case TextItem::kFullWidth:
        ShowBIG5(x + pen, y, code, size, walk.Color(), color2, style);
        pen += size / 2 + 4;
        break;
      case TextItem::kSpace:
        pen += size / 2 + 3;
        break;
      default:
        break;
    }
  }
}

void QUORVEX::RenderBig5(int x, int y, int perLine, char* text, int size, DWORD color, DWORD color2, BYTE style) {
  TextWalk walk(text, color);
  TextItem item;
  WORD code;
  bool lower;
  int pen = 0;
  int count = 0;
  while (walk.Next(item, code, lower)) {
    switch (item) {
      case TextItem::kBig5:
        ShowBIG5(x + pen, y, code, size, walk.Color(), color2, style);
        pen += size + 3;
        ++count;
        break;
      case TextItem::kFullWidth:
        ShowBIG5(x + pen, y, code, size, walk.Color(), color2, style);
        pen += size / 2 + 4;
        ++count;
        break;
      case TextItem::kSpace:
        pen += size / 2 + 3;
        ++count;
        break;
      default:
        break;
    }
    if (LineEnds(count, perLine, walk)) {
      count = 0;
      y += size + 3;
      pen = 0;
    }
  }
}

void QUORVEX::RenderBig5(D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, char* text, float step, DWORD color) {
  TextWalk walk(text, color);
  TextItem item;
  WORD code;
  bool lower;
  while (walk.Next(item, code, lower)) {
    if (item == TextItem::kBig5 || item == TextItem::kFullWidth)
      ShowBIG5(pos, a, b, code, kSceneGlyphScale, walk.Color());
    const float advance = SceneAdvance(item, lower, step);
    a.x += advance;
    b.x += advance;
  }
}

void QUORVEX::RenderBig5(D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, int perLine, char* text, float step,
                         DWORD color) {
  TextWalk walk(text, color);
  TextItem item;
  WORD code;
  bool lower;
  const float startA = a.x, startB = b.x;
  int count = 0;
  while (walk.Next(item, code, lower)) {
    if (item == TextItem::kBig5 || item == TextItem::kFullWidth)
      ShowBIG5(pos, a, b, code, kSceneGlyphScale, walk.Color());
    const float advance = SceneAdvance(item, lower, step);
    a.x += advance;
    b.x += advance;
    if (item != TextItem::kNothing) ++count;
    if (LineEnds(count, perLine, walk)) {
      count = 0;
      a.x = startA;
      b.x = startB;
      a.y += step + 0.3f;
      b.y += step + 0.3f;
    }
  }
}

void QUORVEX::RenderBig5(D3DXVECTOR3 pos, char* text, float scale, DWORD color) {
  const float h = scale * 0.5f;
  const float w = static_cast<float>(text ? std::strlen(text) : 0) * h;
  D3DXVECTOR3 a(-h - w, -h, 0.0f);
  D3DXVECTOR3 b(h - w, h, 0.0f);
  TextWalk walk(text, color);
  TextItem item;
  WORD code;
  bool lower;
  while (walk.Next(item, code, lower)) {
    if (item == TextItem::kBig5 || item == TextItem::kFullWidth) {
      const DWORD black = 0xFF000000;
      ShowBIG5(pos, D3DXVECTOR3(a.x - 0.5f, a.y, a.z), b, code, kSceneGlyphScale, black);
      ShowBIG5(pos, D3DXVECTOR3(a.x + 0.5f, a.y, a.z), b, code, kSceneGlyphScale, black);
      ShowBIG5(pos, D3DXVECTOR3(a.x, a.y - 0.5f, a.z), b, code, kSceneGlyphScale, black);
      ShowBIG5(pos, D3DXVECTOR3(a.x, a.y + 0.5f, a.z), b, code, kSceneGlyphScale, black);
      ShowBIG5(pos, a, b, code, kSceneGlyphScale, walk.Color());
    }
    const float advance = SceneAdvance(item, lower, scale);
    a.x += advance;
    b.x += advance;
  }
}
