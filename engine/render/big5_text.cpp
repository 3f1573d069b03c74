// BIG5 text drawing: the string walk with its colour escapes, printable ASCII turned into the
// matching full-width BIG5 characters, the layout shared by the screen and scene forms, line
// breaking, and the centred outlined scene label.
//
// Layout. A BIG5 character takes a whole cell. A printable ASCII character takes a half-width
// box. The full-width form it is drawn as is the font's own drawing: a font made for this text
// draws it within the left half of the cell, where it stays; many fonts draw it in the whole cell
// (a digit in its middle, a 'W' filling most of it), and then its ink is set in the middle of a
// box half a cell wide, or as wide as the ink when that is wider. After a BIG5 character the pen moves on by
// its advance (size + 3 pixels on the screen, step + 0.02 in the scene); after an ASCII character
// by its box, the gap a BIG5 character leaves after its cell, and one glyph pixel: on the screen
// box + 4, which is size / 2 + 4 for ink no wider than half the cell; after a space by half a
// cell and that gap (size / 2 + 3 on the screen). Every form, the width measure and the centred
// label lay a text out through the same steps; the scene forms' glyphs come from the 32-pixel
// files, 32 glyph pixels across a quad.
//
// Lines. A line holds what fits its width by that same layout: the wrapping forms' lines are as
// wide as perLine BIG5 characters, and the line breaker answers for any width. A line breaks
// between two characters of which one is BIG5, or after a space; never inside a run of ASCII
// letters, digits and signs (a word, "100%", "ATK+5") unless the run alone is wider than the
// line; never before a closing mark (full-width comma, stops, closing brackets and quotes, and
// the ASCII ones drawn as these), which goes to the next line with the character before it, nor
// after an opening bracket. A colour escape goes with the character after it.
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

// One step of the walk.
struct Item {
  TextItem kind = TextItem::kNothing;
  WORD code = 0;   // the BIG5 code drawn (a BIG5 character or an ASCII character's full-width form)
  BYTE ascii = 0;  // the ASCII byte of a full-width item or of a byte without a glyph (0 for an escape)
};

// Walks a BIG5 string byte by byte, from `from` up to its terminating zero, never past it.
class TextWalk {
 public:
  TextWalk(const char* text, DWORD color, size_t from = 0)
      : text_(reinterpret_cast<const BYTE*>(text)), length_(text ? std::strlen(text) : 0), i_(from), base_(color),
        color_(color) {}

  // The next item; false at the end of the string.
  bool Next(Item& item) {
    if (i_ >= length_) return false;
    const BYTE c = text_[i_++];
    item = Item();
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
      item.kind = TextItem::kBig5;
      item.code = static_cast<WORD>(c * 256 + trail);
      return true;
    }
    if (c == ' ') {
      item.kind = TextItem::kSpace;
      return true;
    }
    item.ascii = c;
    item.code = FullWidthCode(c);
    if (item.code != 0) item.kind = TextItem::kFullWidth;
    return true;
  }

  DWORD Color() const { return color_; }
  size_t Pos() const { return i_; }
  size_t Length() const { return length_; }

 private:
  const BYTE* text_;
  size_t length_;
  size_t i_ = 0;
  DWORD base_;
  DWORD color_;
};

// Marks that close the text before them (full-width comma, stops, colon, question and exclamation
// marks, ellipsis, closing brackets and quotes; the ASCII ones are drawn as these): a line never
// starts with one.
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

// Opening brackets and quotes (the marks just before the closing ones above): a line never ends
// with one.
bool OpensText(WORD code) {
  switch (code) {
    case 0xA15D: case 0xA161: case 0xA165: case 0xA169:  // （｛〔【
    case 0xA16D: case 0xA171: case 0xA175: case 0xA179:  // 《〈「『
    case 0xA17D: case 0xA1A1: case 0xA1A3:               // ﹙﹛﹝
    case 0xA1A5: case 0xA1A7:                            // ‘“
      return true;
    default: return false;
  }
}

bool Drawn(const Item& item) { return item.kind == TextItem::kBig5 || item.kind == TextItem::kFullWidth; }

// The inked columns of the glyph ASCII byte c is drawn as, in the file of pixel size n: read from
// the file the first time, then kept.
BIG5_INK AsciiInk(QUORVEX& e, const Item& item, int n) {
  int index = BIG5_FONT_SIZES - 1;
  for (int i = 0; i < BIG5_FONT_SIZES; ++i)
    if (BIG5_PIXEL_SIZES[i] == n) index = i;
  const BYTE c = item.ascii & 0x7F;
  if (!e.m_Big5AsciiInkRead[index][c]) {
    e.m_Big5AsciiInk[index][c] = e.GetBig5Ink(item.code, n);
    e.m_Big5AsciiInkRead[index][c] = 1;
  }
  return e.m_Big5AsciiInk[index][c];
}

// An ASCII character's box, in glyph pixels, and how far right of the box's start the glyph's
// cell is drawn; `cell` is the font's pixel size, `half` the least width of the box. A form drawn within the left half of its cell (a half-width form) keeps its place
// in a box of half the cell; one that reaches past that half (a form drawn in the whole cell) is
// moved so that its ink stands in the middle of a box half the cell wide, or as wide as the ink
// when that is wider.
struct HalfBox {
  int width;
  int shift;
};
HalfBox LayAscii(BIG5_INK ink, int cell, int half) {
  if (ink.width == 0 || ink.left + ink.width <= (cell + 1) / 2) return {half, 0};
  const int width = ink.width > half ? ink.width : half;
  return {width, (width - ink.width) / 2 - ink.left};
}

// One item of the screen forms, in pixels: where its glyph's cell is drawn from the pen, how far
// the pen moves on, and how far from the pen its box reaches.
struct ScreenStep {
  int shift;
  int advance;
  int reach;
};
ScreenStep LayScreen(QUORVEX& e, const Item& item, int size) {
  switch (item.kind) {
    case TextItem::kBig5:
      return {0, size + 3, size};
    case TextItem::kFullWidth: {
      const int n = QUORVEX::Big5PixelSize(size);
      const HalfBox box = LayAscii(AsciiInk(e, item, n), n, size / 2);
      return {box.shift, box.width + 4, box.width};
    }
    case TextItem::kSpace:
      return {0, size / 2 + 3, 0};
    default:
      return {0, 0, 0};
  }
}

constexpr float kSceneGlyphScale = 3.2f;  // the scene forms always use the 32-pixel font files
constexpr int kSceneCell = 32;            // glyph pixels across a scene glyph's quad

// One item of the scene forms, in model units along the text: where its glyph's quad is moved
// from the pen, how far the pen moves on, and how far from the pen its box reaches. `quad` is
// the width of a glyph's quad (its 32 glyph pixels).
struct SceneStep {
  float shift;
  float advance;
  float reach;
};
SceneStep LayScene(QUORVEX& e, const Item& item, float step, float quad) {
  const float pixel = quad / kSceneCell;
  switch (item.kind) {
    case TextItem::kBig5:
      return {0.0f, step + 0.02f, quad};
    case TextItem::kFullWidth: {
      const HalfBox box = LayAscii(AsciiInk(e, item, kSceneCell), kSceneCell, kSceneCell / 2);
      const float advance = step + 0.02f - static_cast<float>(kSceneCell - box.width - 1) * pixel;
      return {static_cast<float>(box.shift) * pixel, advance, static_cast<float>(box.width) * pixel};
    }
    case TextItem::kSpace:
      return {0.0f, step + 0.02f - static_cast<float>(kSceneCell / 2) * pixel, 0.0f};
    default:
      return {0.0f, 0.0f, 0.0f};
  }
}

// The glyph of a scene item, its quad moved along the text by `shift`.
void ShowSceneGlyph(QUORVEX& e, D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, float shift, WORD code,
                    DWORD color) {
  a.x += shift;
  b.x += shift;
  e.ShowBIG5(pos, a, b, code, kSceneGlyphScale, color);
}

// Where a line that starts at byte `from` of `text` ends (the byte the next line starts at), as
// wide as `width` by the layout `lay` gives each item (its advance and the reach of its box from
// the pen). A line holds at least one character, however narrow the width.
template <typename T, typename Lay>
size_t LineEnd(const char* text, size_t from, T width, Lay lay) {
  enum class Last { kNone, kWord, kOther, kOpening };
  TextWalk walk(text, 0, from);
  Item item;
  T pen = 0;
  int drawn = 0;             // characters drawn on the line so far
  size_t lastBreak = from;   // the last place the line may break (from: none yet)
  size_t lastOpen = from;    // where the last character drawn that is no closing mark starts (not
                             // the line's first)
  size_t start = from;       // where the item being read starts, the escapes before it included
  bool afterEscape = false;
  Last last = Last::kNone;
  for (;;) {
    const size_t at = walk.Pos();
    if (!walk.Next(item)) break;
    if (!afterEscape) start = at;
    if (item.kind == TextItem::kNothing && item.ascii == 0) {  // a colour escape goes with what follows
      afterEscape = true;
      continue;
    }
    afterEscape = false;
    const bool word = item.ascii > ' ' && item.ascii < 0x7F;
    const bool closes = Drawn(item) && ClosesText(item.code);
    const bool may = drawn > 0 && !closes && last != Last::kOpening && !(word && last == Last::kWord);
    const auto step = lay(item);
    if (Drawn(item) && drawn > 0 && pen + step.reach > width) {
      if (may) return start;
      if (lastBreak > from) return lastBreak;
      // A run wider than the whole line breaks where it must; closing marks take the character
      // before them along.
      return closes && lastOpen > from ? lastOpen : start;
    }
    if (may) lastBreak = start;
    pen += step.advance;
    if (Drawn(item)) {
      if (drawn > 0 && !closes) lastOpen = start;
      ++drawn;
    }
    last = word ? Last::kWord : Drawn(item) && OpensText(item.code) ? Last::kOpening : Last::kOther;
  }
  return walk.Pos();
}

size_t ScreenLineEnd(QUORVEX& e, const char* text, size_t from, int size, int width) {
  return LineEnd(text, from, width, [&](const Item& item) { return LayScreen(e, item, size); });
}

size_t SceneLineEnd(QUORVEX& e, const char* text, size_t from, float step, float quad, float width) {
  return LineEnd(text, from, width, [&](const Item& item) { return LayScene(e, item, step, quad); });
}

}  // namespace

// A BIG5 character's cell and the advance after it (LayScreen, LayScene) make a line of n of them
// (n - 1) advances and one cell wide. The wrapping forms' lines are that wide (none at all for
// perLine 0 or less: then every character stands on a line of its own).
int QUORVEX::Big5LineWidth(int perLine, int size) { return perLine > 0 ? (perLine - 1) * (size + 3) + size : 0; }

int QUORVEX::Big5LineCharacters(int width, int size) {
  return width >= size && size + 3 > 0 ? (width - size) / (size + 3) + 1 : 0;
}

int QUORVEX::Big5LineStep(int size) { return size + 3; }

// In the scene the pen is a sum of advances: a line's width is that same sum, so that a line as
// wide as n characters holds n, whatever the rounding.
float QUORVEX::Big5LineWidth(int perLine, float step, float quad) {
  if (perLine <= 0) return 0.0f;
  float pen = 0.0f;
  for (int i = 1; i < perLine; ++i) pen += step + 0.02f;
  return pen + quad;
}

int QUORVEX::Big5LineCharacters(float width, float step, float quad) {
  const float advance = step + 0.02f;
  if (advance <= 0.0f) return width >= quad ? 1 : 0;
  int n = 0;
  for (float pen = 0.0f; pen + quad <= width && n < 65536; pen += advance) ++n;
  return n;
}

void QUORVEX::RenderBig5(int x, int y, char* text, int size, DWORD color, DWORD color2, BYTE style) {
  TextWalk walk(text, color);
  Item item;
  int pen = 0;
  while (walk.Next(item)) {
    const ScreenStep at = LayScreen(*this, item, size);
    if (Drawn(item)) ShowBIG5(x + pen + at.shift, y, item.code, size, walk.Color(), color2, style);
    pen += at.advance;
  }
}

void QUORVEX::RenderBig5(int x, int y, int perLine, char* text, int size, DWORD color, DWORD color2, BYTE style) {
  TextWalk walk(text, color);
  Item item;
  const int width = Big5LineWidth(perLine, size);
  size_t end = ScreenLineEnd(*this, text, 0, size, width);
  int pen = 0;
  for (;;) {
    if (walk.Pos() >= end && walk.Pos() < walk.Length()) {
      end = ScreenLineEnd(*this, text, walk.Pos(), size, width);
      y += Big5LineStep(size);
      pen = 0;
    }
    if (!walk.Next(item)) break;
    const ScreenStep at = LayScreen(*this, item, size);
    if (Drawn(item)) ShowBIG5(x + pen + at.shift, y, item.code, size, walk.Color(), color2, style);
    pen += at.advance;
  }
}

int QUORVEX::MeasureBig5(char* text, int size) {
  TextWalk walk(text, 0);
  Item item;
  int pen = 0;
  int width = 0;
  while (walk.Next(item)) {
    const ScreenStep at = LayScreen(*this, item, size);
    if (Drawn(item) && pen + at.reach > width) width = pen + at.reach;
    pen += at.advance;
  }
  return width;
}

void QUORVEX::RenderBig5(D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, char* text, float step, DWORD color) {
  TextWalk walk(text, color);
  Item item;
  const float quad = b.x - a.x;
  while (walk.Next(item)) {
    const SceneStep at = LayScene(*this, item, step, quad);
    if (Drawn(item)) ShowSceneGlyph(*this, pos, a, b, at.shift, item.code, walk.Color());
    a.x += at.advance;
    b.x += at.advance;
  }
}

void QUORVEX::RenderBig5(D3DXVECTOR3 pos, D3DXVECTOR3 a, D3DXVECTOR3 b, int perLine, char* text, float step,
                         DWORD color) {
  TextWalk walk(text, color);
  Item item;
  const float quad = b.x - a.x;
  const float startA = a.x, startB = b.x;
  const float width = Big5LineWidth(perLine, step, quad);
  size_t end = SceneLineEnd(*this, text, 0, step, quad, width);
  for (;;) {
    if (walk.Pos() >= end && walk.Pos() < walk.Length()) {
      end = SceneLineEnd(*this, text, walk.Pos(), step, quad, width);
      a.x = startA;
      b.x = startB;
      a.y += step + 0.3f;
      b.y += step + 0.3f;
    }
    if (!walk.Next(item)) break;
    const SceneStep at = LayScene(*this, item, step, quad);
    if (Drawn(item)) ShowSceneGlyph(*this, pos, a, b, at.shift, item.code, walk.Color());
    a.x += at.advance;
    b.x += at.advance;
  }
}

int QUORVEX::BreakBig5(char* text, int size, int width) {
  if (!text) return 0;
  return static_cast<int>(ScreenLineEnd(*this, text, 0, size, width));
}

float QUORVEX::MeasureBig5(char* text, float step, float quad) {
  TextWalk walk(text, 0);
  Item item;
  float pen = 0.0f, width = 0.0f;
  while (walk.Next(item)) {
    const SceneStep at = LayScene(*this, item, step, quad);
    if (Drawn(item) && pen + at.reach > width) width = pen + at.reach;
    pen += at.advance;
  }
  return width;
}

int QUORVEX::BreakBig5(char* text, float step, float quad, float width) {
  if (!text) return 0;
  return static_cast<int>(SceneLineEnd(*this, text, 0, step, quad, width));
}

void QUORVEX::RenderBig5(D3DXVECTOR3 pos, char* text, float scale, DWORD color) {
  // The text's width as the walk below lays it out; its first cell starts half that width from
  // pos, so that the label stands centred on pos.
  const float h = scale * 0.5f;
  const float width = MeasureBig5(text, scale, scale);
  const float w = width * 0.5f - h;
  D3DXVECTOR3 a(-h - w, -h, 0.0f);
  D3DXVECTOR3 b(h - w, h, 0.0f);
  TextWalk walk(text, color);
  Item item;
  while (walk.Next(item)) {
    const SceneStep at = LayScene(*this, item, scale, scale);
    if (Drawn(item)) {
      const DWORD black = 0xFF000000;
      ShowSceneGlyph(*this, pos, D3DXVECTOR3(a.x - 0.5f, a.y, a.z), b, at.shift, item.code, black);
      ShowSceneGlyph(*this, pos, D3DXVECTOR3(a.x + 0.5f, a.y, a.z), b, at.shift, item.code, black);
      ShowSceneGlyph(*this, pos, D3DXVECTOR3(a.x, a.y - 0.5f, a.z), b, at.shift, item.code, black);
      ShowSceneGlyph(*this, pos, D3DXVECTOR3(a.x, a.y + 0.5f, a.z), b, at.shift, item.code, black);
      ShowSceneGlyph(*this, pos, a, b, at.shift, item.code, walk.Color());
    }
    a.x += at.advance;
    b.x += at.advance;
  }
}
