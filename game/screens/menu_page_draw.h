// Drawing helpers the menu pages and the shop share: design units (640 x 480) to display pixels,
// layout buttons by cell, BIG5 text from record fields, and the record lookups they all need.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "data/party.h"
#include "runtime/game_view.h"
#include "screens/text_places.h"

namespace pages {

enum CELL { CELL_NORMAL = 0, CELL_HOVER = 1, CELL_PRESSED = 2 };

constexpr uint32_t kLeftBit = 0x100;
constexpr uint32_t kRightBit = 0x200;

// Text colours and styles.
constexpr BYTE kPlain = 0;
constexpr BYTE kOutline = 1;
constexpr BYTE kShadow = 2;

class Painter {
 public:
  explicit Painter(GameView& v) : v_(v), e_(v.m_Engine) {}

  int X(int x) const { return static_cast<int>(static_cast<float>(x) * v_.m_Scale[2]); }
  int Y(int y) const { return static_cast<int>(static_cast<float>(y) * v_.m_Scale[3]); }
  RECT Rect(int l, int t, int r, int b) const { return RECT{X(l), Y(t), X(r), Y(b)}; }
  int Font(int i) const { return v_.m_FontSize[i & 3]; }

  // Texels `src` of UI texture `tex` into the design rectangle `dst`, depth 0.9 (a texture that
  // does not load draws nothing).
  void Texels(int tex, RECT src, RECT dst, BYTE level, bool blend = true) {
    e_.Render2D(v_.GetUiTexture(tex), Rect(dst.left, dst.top, dst.right, dst.bottom), src, 0.9f, level, blend);
  }
  // A button of a layout with one of its cells (a button without that cell draws nothing).
  void Button(const UI_LAYOUT& l, int b, CELL cell, BYTE level = 250, int dy = 0) {
    if (!l.buttons || b < 0 || b >= l.buttonCount) return;
    const UI_BUTTON& btn = l.buttons[b];
    const RECT& src = cell == CELL_NORMAL ? btn.normalCell : cell == CELL_HOVER ? btn.hoverCell : btn.pressedCell;
    if (src.right <= src.left || src.bottom <= src.top) return;
    RECT dst = btn.screenRect;
    dst.top += dy;
    dst.bottom += dy;
    e_.Render2D(v_.GetUiTexture(btn.texture), dst, src, 0.9f, level, true);
  }
  // Text at a design point.
  void Text(int x, int y, std::string_view text, int size, DWORD c, DWORD c2, BYTE style) {
    char buffer[256];
    const size_t n = text.size() < sizeof buffer - 1 ? text.size() : sizeof buffer - 1;
    text.copy(buffer, n);
    buffer[n] = '\0';
    e_.RenderBig5(X(x), Y(y), buffer, size, c, c2, style);
  }
  // Text at a display pixel x and a design y.
  void TextAtPixel(int px, int y, std::string_view text, int size, DWORD c, DWORD c2, BYTE style) {
    char buffer[256];
    const size_t n = text.size() < sizeof buffer - 1 ? text.size() : sizeof buffer - 1;
    text.copy(buffer, n);
    buffer[n] = '\0';
    e_.RenderBig5(px, Y(y), buffer, size, c, c2, style);
  }
  // Text from a design x to a design right edge (display pixels for the second form), its outline
  // or shadow included: cut with the mark "…" where it is longer.
  void TextIn(int x, int right, int y, std::string_view text, int size, DWORD c, DWORD c2, BYTE style) {
    TextInPixels(X(x), X(right), y, text, size, c, c2, style);
  }
  void TextInPixels(int px, int right, int y, std::string_view text, int size, DWORD c, DWORD c2, BYTE style);
  // Text in one of the places of text_places.h, at its glyph size and in its style.
  void TextIn(const textplaces::Column& column, int y, std::string_view text, DWORD c, DWORD c2);
  // A filled box given in design units.
  void Box(int x, int y, int w, int h, float depth, DWORD c) { e_.RenderFullColor(X(x), Y(y), X(w), Y(h), depth, c); }
  // The loaded item icon (texels 0..128) into a design rectangle (none loaded: nothing).
  void Icon(RECT dst, BYTE level = 250) {
    e_.Render2D(v_.m_IconCache[1], Rect(dst.left, dst.top, dst.right, dst.bottom), RECT{0, 0, 128, 128}, 0.9f, level,
                true);
  }
  // A record text field (fixed size, maybe unterminated) as a view.
  template <size_t N>
  static std::string_view Field(const char (&f)[N]) {
    size_t n = 0;
    while (n < N && f[n]) ++n;
    return std::string_view(f, n);
  }
  // A description in the two lines of its place (text_places.h): each as wide as 14 BIG5
  // characters (28 bytes of them) where the frame holds that, else as the frame; what the two
  // lines do not hold is cut with the mark "…".
  void Description(const textplaces::Column& column, std::string_view text, int y1, int y2, DWORD c, DWORD c2);

 private:
  GameView& v_;
  QUORVEX& e_;
};

// The item record of an id, or null outside 1..199 (0 is the empty slot's record when allowed).
inline const ITEM_DATA* ItemAt(const GAME_DATA& gd, int id, bool allowZero = false) {
  if (!gd.items || id < (allowZero ? 0 : 1) || id >= kItemCount) return nullptr;
  return &gd.items[id];
}
inline const MAGIC_DATA* MagicAt(const GAME_DATA& gd, int id) {
  if (!gd.magics || id < 1 || id >= kMagicCount) return nullptr;
  return &gd.magics[id];
}

// "%d" into a small buffer.
struct Num {
  char s[32];
  Num(const char* format, int a) { std::snprintf(s, sizeof s, format, a); }
  Num(const char* format, int a, int b) { std::snprintf(s, sizeof s, format, a, b); }
  operator std::string_view() const { return s; }
};

// "%d／%d" with the full-width slash in BIG5.
const char* PairFormat();

// The character id whose stats a party slot shows: the slot's template.
inline int SlotCharacterId(int slot) { return PartySlotTemplate(slot & 3); }

// One equipment slot of a party record: 0 weapon, 1-4 worn items, 5 jewellery.
inline uint16_t& EquipSlot(CHAR_DATA& r, int k) {
  if (k <= 0) return r.weapon;
  if (k <= 4) return r.accessories[k - 1];
  return r.armour;
}

}  // namespace pages
