// The interface pictures of "menu.abs": every cell the screens' layouts name, painted as the screen
// that draws it expects (button faces with their labels, panels with the labels of the values the
// screen writes beside them, portraits, cursor shapes, the shop's and the scroll bars' sprites), and
// the full-screen backgrounds, painted as one 640 x 480 picture and cut into the pieces the screens
// take from two textures. Positions are the 640 x 480 design units the screens draw in, unless a
// picture is drawn in 800 x 600 units (the walking panel, the talk bubble).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "data/ui_layout.h"
#include "sample_data.h"
#include "sample_text.h"

namespace sample {
namespace {

// ---- colours ----

const uint32_t kClear = 0;
const uint32_t kOutline = Rgb(8, 10, 24, 230);
const uint32_t kWhite = Rgb(240, 240, 250);
const uint32_t kGold = Rgb(255, 220, 140);
const uint32_t kLabel = Rgb(255, 232, 160);  // the names of values, in small print
const uint32_t kPale = Rgb(200, 215, 245);
const uint32_t kPanelFill = Rgb(18, 28, 60, 215);
const uint32_t kPanelEdge = Rgb(140, 160, 215);
const uint32_t kPanelInner = Rgb(45, 60, 105);

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

uint32_t Mix(uint32_t a, uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8)
    out |= uint32_t(float(Channel(a, s)) + (float(Channel(b, s)) - float(Channel(a, s))) * t + 0.5f) << s;
  return out;
}

uint32_t WithAlpha(uint32_t c, int alpha) { return (c & 0xFFFFFF) | (uint32_t(std::clamp(alpha, 0, 255)) << 24); }

RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
RECT Offset(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// ---- drawing into a picture ----

class Art {
 public:
  Art(Picture& p, Typeface& face) : p_(p), face_(face) {}
  Picture& P() { return p_; }

  void Clear(const RECT& r) { p_.Fill(r.left, r.top, r.right, r.bottom, kClear); }
  void Fill(const RECT& r, uint32_t c) { p_.Fill(r.left, r.top, r.right, r.bottom, c); }
  void Gradient(const RECT& r, uint32_t top, uint32_t bottom) {
    const int h = std::max(1, Height(r) - 1);
    for (int y = r.top; y < r.bottom; ++y) p_.Fill(r.left, y, r.right, y + 1, Mix(top, bottom, float(y - r.top) / h));
  }
  // A one-pixel outline `inset` pixels inside the rectangle.
  void Frame(const RECT& r, uint32_t c, int inset = 0) {
    const RECT a{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    p_.Fill(a.left, a.top, a.right, a.top + 1, c);
    p_.Fill(a.left, a.bottom - 1, a.right, a.bottom, c);
    p_.Fill(a.left, a.top, a.left + 1, a.bottom, c);
    p_.Fill(a.right - 1, a.top, a.right, a.bottom, c);
  }
  // Blends a colour over the pixels of `box` by the share of 4 x 4 samples that `inside` holds.
  void Shape(const RECT& box, const std::function<bool(float, float)>& inside, uint32_t c) {
    for (int y = std::max<int>(box.top, 0); y < std::min<int>(box.bottom, p_.height); ++y)
      for (int x = std::max<int>(box.left, 0); x < std::min<int>(box.right, p_.width); ++x) {
        int n = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) n += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
        if (n) p_.Blend(x, y, c, n * 255 / 16);
      }
  }
  void Ellipse(float cx, float cy, float rx, float ry, uint32_t c) {
    Shape(Rect(int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2),
          [=](float x, float y) {
            const float dx = (x - cx) / rx, dy = (y - cy) / ry;
            return dx * dx + dy * dy <= 1.0f;
          },
          c);
  }
  void Disc(float cx, float cy, float r, uint32_t c) { Ellipse(cx, cy, r, r, c); }
  void Ring(float cx, float cy, float r0, float r1, uint32_t c) {
    Shape(Rect(int(cx - r1) - 1, int(cy - r1) - 1, int(cx + r1) + 2, int(cy + r1) + 2),
          [=](float x, float y) {
            const float d = std::hypot(x - cx, y - cy);
            return d >= r0 && d <= r1;
          },
          c);
  }
  void Triangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t c) {
    auto side = [](float px, float py, float x0, float y0, float x1, float y1) {
      return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
    };
    const RECT box = Rect(int(std::min({ax, bx, cx})) - 1, int(std::min({ay, by, cy})) - 1,
                          int(std::max({ax, bx, cx})) + 2, int(std::max({ay, by, cy})) + 2);
    Shape(box,
          [=](float x, float y) {
            const float d0 = side(x, y, ax, ay, bx, by), d1 = side(x, y, bx, by, cx, cy),
                        d2 = side(x, y, cx, cy, ax, ay);
            return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
          },
          c);
  }
  void RoundRect(const RECT& r, float radius, uint32_t c) {
    const float l = float(r.left), t = float(r.top), rr = float(r.right), b = float(r.bottom);
    Shape(r,
          [=](float x, float y) {
            const float cx = std::clamp(x, l + radius, rr - radius), cy = std::clamp(y, t + radius, b - radius);
            return std::hypot(x - cx, y - cy) <= radius;
          },
          c);
  }
  // A line of thickness `w` from (x0, y0) to (x1, y1).
  void Line(float x0, float y0, float x1, float y1, float w, uint32_t c) {
    const float len = std::max(std::hypot(x1 - x0, y1 - y0), 0.001f);
    const RECT box = Rect(int(std::min(x0, x1) - w) - 1, int(std::min(y0, y1) - w) - 1, int(std::max(x0, x1) + w) + 2,
                          int(std::max(y0, y1) + w) + 2);
    Shape(box,
          [=](float x, float y) {
            const float t = std::clamp(((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (len * len), 0.0f, 1.0f);
            return std::hypot(x - (x0 + t * (x1 - x0)), y - (y0 + t * (y1 - y0))) <= w / 2;
          },
          c);
  }

  // Text with its top left corner at (x, y), ringed by a dark outline so that it reads on any
  // ground (small text, whose strokes a ring would swallow, gets a shadow below and right);
  // returns its width.
  int Text(int x, int y, const char* utf8, int px, uint32_t c, uint32_t outline = kOutline) {
    if (px < 16) {
      // Thin strokes of small text are drawn twice, a texel apart, to read as solid.
      if (outline >> 24) {
        face_.Draw(p_, x + 1, y + 1, utf8, px, outline);
        face_.Draw(p_, x + 2, y + 1, utf8, px, outline);
      }
      face_.Draw(p_, x + 1, y, utf8, px, c);
      return face_.Draw(p_, x, y, utf8, px, c) + 1;
    }
    if (outline >> 24) {
      {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) face_.Draw(p_, x + dx, y + dy, utf8, px, outline);
      }
    }
    return face_.Draw(p_, x, y, utf8, px, c);
  }
  // Text drawn once, without outline or shadow.
  int TextPlain(int x, int y, const char* utf8, int px, uint32_t c) { return face_.Draw(p_, x, y, utf8, px, c); }
  int Measure(const char* utf8, int px) { return face_.Measure(utf8, px); }
  // The largest size up to `px` (not below `least`) at which the text fits `width`.
  int FitSize(const char* utf8, int px, int width, int least = 9) {
    while (px > least && Measure(utf8, px) > width) --px;
    return px;
  }
  void TextCentred(const RECT& r, const char* utf8, int px, uint32_t c, uint32_t outline = kOutline) {
    px = FitSize(utf8, px, Width(r) - 2);
    const int w = Measure(utf8, px);
    Text(r.left + (Width(r) - w) / 2, r.top + (Height(r) - px) / 2, utf8, px, c, outline);
  }

  // Copies the texels `from` of `src` with their top left corner at (x, y), and repeats the
  // piece's edge texels into the clear texels around it, so that filtering at the piece's edges
  // blends with its own colours.
  void Copy(const Picture& src, const RECT& from, int x, int y) {
    CopyExact(src, from, x, y);
    const RECT to{x, y, x + Width(from), y + Height(from)};
    for (int pass = 0; pass < 2; ++pass)
      for (int dy = to.top - 2; dy < to.bottom + 2; ++dy)
        for (int dx = to.left - 2; dx < to.right + 2; ++dx) {
          if (dx < 0 || dy < 0 || dx >= p_.width || dy >= p_.height) continue;
          const bool inside = dx >= to.left && dx < to.right && dy >= to.top && dy < to.bottom;
          if (inside || (p_.At(dx, dy) >> 24) != 0) continue;
          const int cx = std::clamp(dx, int(to.left), int(to.right) - 1), cy = std::clamp(dy, int(to.top), int(to.bottom) - 1);
          if (pass == 0 && (cx != dx) != (cy != dy)) p_.At(dx, dy) = p_.At(cx, cy);
          if (pass == 1 && cx != dx && cy != dy) p_.At(dx, dy) = p_.At(cx, cy);
        }
  }
  // Repeats the edge texels of a piece into the clear texels just outside it: the screens draw
  // pieces with filtering, which reaches half a texel past the piece's edge.
  void Pad(const RECT& r) {
    auto take = [&](int x, int y, int fx, int fy) {
      if (x < 0 || y < 0 || x >= p_.width || y >= p_.height || (p_.At(x, y) >> 24) != 0) return;
      p_.At(x, y) = p_.At(fx, fy);
    };
    if (Width(r) <= 0 || Height(r) <= 0) return;
    for (int x = r.left; x < r.right; ++x) {
      take(x, r.top - 1, x, r.top);
      take(x, r.bottom, x, r.bottom - 1);
    }
    for (int y = r.top - 1; y <= r.bottom; ++y) {
      const int fy = std::clamp(y, int(r.top), int(r.bottom) - 1);
      take(r.left - 1, y, r.left, fy);
      take(r.right, y, r.right - 1, fy);
    }
  }
  void CopyExact(const Picture& src, const RECT& from, int x, int y) {
    for (int sy = from.top; sy < from.bottom; ++sy)
      for (int sx = from.left; sx < from.right; ++sx) {
        const int dx = x + sx - from.left, dy = y + sy - from.top;
        if (dx < 0 || dy < 0 || dx >= p_.width || dy >= p_.height || sx < 0 || sy < 0 || sx >= src.width ||
            sy >= src.height)
          continue;
        p_.At(dx, dy) = src.argb[size_t(sy) * src.width + sx];
      }
  }

 private:
  Picture& p_;
  Typeface& face_;
};

// ---- pieces ----

// A rounded rectangle of `fill` with an edge of `edge`, written over what lies there (the
// coverage of the round corners blends).
void Bevel(Art& a, const RECT& r, float radius, uint32_t fill, uint32_t edge) {
  const float l = float(r.left), t = float(r.top), rr = float(r.right), b = float(r.bottom);
  auto inside = [](float x, float y, float l, float t, float r, float b, float radius) {
    const float cx = std::clamp(x, l + radius, r - radius), cy = std::clamp(y, t + radius, b - radius);
    return x >= l && x <= r && y >= t && y <= b && std::hypot(x - cx, y - cy) <= radius;
  };
  a.Shape(r, [=](float x, float y) { return inside(x, y, l, t, rr, b, radius) && !inside(x, y, l + 1, t + 1, rr - 1, b - 1, radius - 1); }, edge);
  a.Shape(r, [=](float x, float y) { return inside(x, y, l + 1, t + 1, rr - 1, b - 1, radius - 1); }, fill);
}

// A dark panel with a light edge; its inside shows the scene or screen behind it a little. A
// panel of a background picture is painted over the picture (clear = false).
void Panel(Art& a, const RECT& r, uint32_t fill = kPanelFill, bool clear = true) {
  if (clear) a.Clear(r);
  Bevel(a, r, 4.0f, fill, kPanelEdge);
  a.Frame(Rect(r.left + 3, r.top + 1, r.right - 3, r.top + 2), kPanelInner);
}

// A frame over other art: only its edges, the inside left clear.
void HollowFrame(Art& a, const RECT& r, uint32_t edge) {
  a.Clear(r);
  a.Frame(r, edge);
  a.Frame(r, Rgb(20, 28, 60, 220), 1);
}

// A button face in its look (0 normal, 1 hovered, 2 pressed), with its label when it has one.
void ButtonFace(Art& a, const RECT& r, int look, const char* label) {
  static const uint32_t top[3] = {Rgb(72, 98, 156, 240), Rgb(214, 176, 84, 250), Rgb(34, 44, 78, 250)};
  static const uint32_t bottom[3] = {Rgb(26, 38, 78, 240), Rgb(140, 96, 30, 250), Rgb(56, 70, 110, 250)};
  static const uint32_t edge[3] = {Rgb(176, 192, 232), Rgb(255, 232, 150), Rgb(120, 136, 172)};
  a.Clear(r);
  a.Gradient(r, top[look], bottom[look]);
  a.Frame(r, edge[look]);
  if (!label || !*label || Height(r) < 11) return;
  const int px = std::clamp(Height(r) - 7, 10, 18);
  const RECT inner = look == 2 ? Offset(r, 1, 1) : r;
  a.TextCentred(inner, label, px, look == 1 ? Rgb(60, 30, 0) : kWhite,
                look == 1 ? Rgb(255, 240, 190, 160) : kOutline);
}

// The party: colours of the figures the models are made with, and the names the screens give.
struct Member {
  uint32_t clothes, skin, hair, backdrop;
  const char* name;
};
const Member kMembers[4] = {{Rgb(48, 80, 192), Rgb(240, 200, 160), Rgb(70, 45, 30), Rgb(80, 110, 170), "塔維爾"},
                            {Rgb(192, 48, 96), Rgb(244, 208, 176), Rgb(160, 80, 40), Rgb(150, 90, 120), "莉瑞莎"},
                            {Rgb(100, 100, 100), Rgb(208, 160, 128), Rgb(40, 40, 40), Rgb(100, 100, 90), "歐布倫"},
                            {Rgb(64, 160, 64), Rgb(240, 208, 176), Rgb(230, 200, 90), Rgb(80, 140, 90), "米波"}};

// A head-and-shoulders picture of party member `who` filling the rectangle.
void Portrait(Art& a, const RECT& r, int who, bool lit = false) {
  const Member& m = kMembers[who & 3];
  a.Clear(r);
  a.Gradient(r, Mix(m.backdrop, Rgb(255, 255, 255), lit ? 0.45f : 0.25f), Mix(m.backdrop, Rgb(0, 0, 0), 0.55f));
  const float w = float(Width(r)), h = float(Height(r));
  const float cx = r.left + w / 2;
  const float rh = std::min(w * 0.22f, h * 0.24f);
  const float cy = r.top + std::max(h * 0.42f, rh * 1.3f);
  // Shoulders, neck, hair behind the head, the head, the fringe, eyes and mouth.
  a.Shape(r, [=](float x, float y) {
    const float dx = (x - cx) / (rh * 2.3f), dy = (y - (cy + rh * 2.6f)) / (rh * 1.6f);
    return dx * dx + dy * dy <= 1.0f;
  }, m.clothes);
  a.Fill(Rect(int(cx - rh * 0.32f), int(cy + rh * 0.6f), int(cx + rh * 0.32f), int(cy + rh * 1.2f)), m.skin);
  a.Ellipse(cx, cy - rh * 0.15f, rh * 1.02f, rh * 1.08f, m.hair);
  a.Ellipse(cx, cy + rh * 0.08f, rh * 0.84f, rh * 0.98f, m.skin);
  a.Shape(r, [=](float x, float y) {
    const float dx = (x - cx) / (rh * 0.95f), dy = (y - (cy - rh * 0.55f)) / (rh * 0.55f);
    return dx * dx + dy * dy <= 1.0f && y < cy - rh * 0.3f;
  }, m.hair);
  a.Disc(cx - rh * 0.33f, cy + rh * 0.08f, std::max(rh * 0.09f, 0.8f), Rgb(30, 25, 30));
  a.Disc(cx + rh * 0.33f, cy + rh * 0.08f, std::max(rh * 0.09f, 0.8f), Rgb(30, 25, 30));
  a.Line(cx - rh * 0.2f, cy + rh * 0.55f, cx + rh * 0.2f, cy + rh * 0.55f, std::max(rh * 0.06f, 0.7f), Rgb(150, 70, 60));
  a.Frame(r, lit ? kGold : Rgb(20, 20, 30));
}

// Pointing triangles of the scroll bars and the list arrows: up or down, lit when hovered.
void Arrow(Art& a, const RECT& r, bool up, bool lit) {
  a.Clear(r);
  a.RoundRect(r, 2.0f, lit ? Rgb(214, 176, 84, 250) : Rgb(40, 56, 100, 240));
  const float l = r.left + 1.5f, rr = r.right - 1.5f, t = r.top + 2.0f, b = r.bottom - 2.0f;
  const float mid = (l + rr) / 2;
  if (up) a.Triangle(mid, t, rr, b, l, b, lit ? Rgb(60, 30, 0) : kWhite);
  else a.Triangle(l, t, rr, t, mid, b, lit ? Rgb(60, 30, 0) : kWhite);
}

void Thumb(Art& a, const RECT& r) {
  a.Clear(r);
  a.RoundRect(r, 3.0f, Rgb(200, 210, 240));
  a.RoundRect(Rect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2), 2.0f, Rgb(90, 110, 170));
}

// A bar of the battle panels: a bright middle line over the colour.
void Bar(Art& a, const RECT& r, uint32_t c) {
  a.Clear(r);
  a.Gradient(r, Mix(c, Rgb(255, 255, 255), 0.45f), Mix(c, Rgb(0, 0, 0), 0.35f));
}

// ---- full-screen backgrounds (640 x 480) ----

Picture Backdrop(uint32_t top, uint32_t bottom, uint32_t line) {
  Picture s(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) s.At(x, y) = (x + y) % 24 == 0 ? Mix(Mix(top, bottom, y / 479.0f), line, 0.35f)
                                                              : Mix(top, bottom, y / 479.0f);
  return s;
}

// The header band of the tabs and the footer of the money and place lines.
void HeaderFooter(Art& a, uint32_t band, uint32_t rule) {
  a.Gradient(Rect(0, 0, 640, 52), Mix(band, Rgb(255, 255, 255), 0.12f), band);
  a.Fill(Rect(0, 52, 640, 54), rule);
  a.Fill(Rect(0, 454, 640, 480), Mix(band, Rgb(0, 0, 0), 0.5f));
  a.Fill(Rect(0, 454, 640, 455), rule);
}

// A screen's backdrop with its header and footer bands (or its header alone, for a screen whose
// panel reaches down over the footer's place).
struct Palette {
  uint32_t top, bottom, line, band, rule;
};
Picture Screen(Typeface& face, const Palette& c, bool footer = true) {
  Picture s = Backdrop(c.top, c.bottom, c.line);
  Art a(s, face);
  if (footer) {
    HeaderFooter(a, c.band, c.rule);
  } else {
    a.Gradient(Rect(0, 0, 640, 52), Mix(c.band, Rgb(255, 255, 255), 0.12f), c.band);
    a.Fill(Rect(0, 52, 640, 54), c.rule);
  }
  return s;
}

Picture MenuScreen(Typeface& face) {
  return Screen(face, {Rgb(36, 48, 92), Rgb(12, 18, 40), Rgb(70, 90, 150), Rgb(28, 38, 76), Rgb(170, 140, 70)});
}

// The shop: the member plates on the left, the icon and the description below them, the stock
// list with its column heads, the basket's total and its two buttons.
Picture ShopScreen(Typeface& face) {
  Picture s = Screen(face, {Rgb(66, 46, 28), Rgb(24, 16, 10), Rgb(110, 80, 50), Rgb(60, 40, 24), Rgb(200, 160, 80)});
  Art a(s, face);
  a.Text(530, 12, "商店", 26, kGold);
  Panel(a, Rect(2, 56, 212, 188), Rgb(30, 20, 12, 200), false);
  Panel(a, Rect(26, 204, 170, 334), Rgb(30, 20, 12, 200), false);
  a.Text(34, 190, "物品", 12, kPale);
  Panel(a, Rect(222, 104, 604, 304), Rgb(30, 20, 12, 200), false);
  const int head = 118;
  a.Text(266, head, "品名", 14, kGold);
  a.Text(425, head, "價格", 14, kGold);
  a.Text(496, head, "持有", 14, kGold);
  a.Text(550, head, "數量", 14, kGold);
  a.Fill(Rect(230, 137, 596, 138), Rgb(200, 160, 80));
  Panel(a, Rect(178, 320, 310, 350), Rgb(30, 20, 12, 220), false);
  a.Text(184, 327, "合計", 14, kGold);
  Panel(a, Rect(2, 394, 638, 428), Rgb(30, 20, 12, 220), false);
  a.Text(8, 380, "說明", 12, kPale);
  return s;
}

// The save and load screen: three slot rows with the frame of the picture and the labels of the
// count and the two times.
Picture SaveScreen(Typeface& face) {
  Picture s = Screen(face, {Rgb(28, 60, 80), Rgb(8, 20, 30), Rgb(60, 110, 130), Rgb(22, 50, 66), Rgb(120, 190, 200)});
  Art a(s, face);
  a.Text(130, 13, "進度記錄", 24, kGold);
  for (int r = 0; r < 3; ++r) {
    const int y0 = 94 + 99 * r;
    Panel(a, Rect(12, y0 - 5, 604, y0 + 90), Rgb(10, 30, 44, 210), false);
    a.Fill(Rect(17, y0 - 2, 129, y0 + 83), Rgb(4, 10, 16));
    a.Frame(Rect(17, y0 - 2, 129, y0 + 83), Rgb(120, 190, 200));
    a.Text(452, y0 + 34, "存檔次數", 12, kPale);
    a.Text(452, y0 + 50, "遊戲時間", 12, kPale);
    a.Text(452, y0 + 66, "存檔時間", 12, kPale);
  }
  a.Fill(Rect(616, 102, 620, 366), Rgb(60, 110, 130));
  return s;
}

// The settings screen: every option's name, and a ring at every value it can take with the
// value's name beside it (the screen puts its dot into the ring of the value in force).
struct Choice {
  int x, y;
  const char* name;
};
struct Option {
  const char* name;
  int nameX, nameY;
  std::vector<Choice> choices;
};
std::vector<Option> SettingsOptions() {
  return {
      {"畫面特效", 120, 84, {{207, 82, "開"}, {275, 82, "關"}}},
      {"視野距離", 120, 108, {{207, 106, "遠"}, {275, 106, "中"}, {343, 106, "近"}}},
      {"人物陰影", 120, 139, {{207, 137, "開"}, {275, 137, "關"}}},
      {"環境反射", 120, 163, {{207, 161, "開"}, {275, 161, "關"}}},
      {"天空背景", 430, 139, {{508, 137, "開"}, {568, 137, "關"}}},
      {"模型細緻度", 16, 238, {{107, 218, "高"}, {107, 236, "中"}, {107, 254, "低"}}},
      {"戰鬥開場", 140, 303, {{230, 301, "開"}, {308, 301, "關"}}},
      {"背景音樂", 140, 369, {{230, 367, "開"}, {308, 367, "關"}}},
      {"音效", 172, 393, {{230, 391, "開"}, {308, 391, "關"}}},
      {"文字速度", 140, 418, {{230, 416, "慢"}, {308, 416, "快"}}},
      {"出口名稱", 140, 444, {{230, 442, "顯示"}, {308, 442, "隱藏"}}},
      {"固定鏡頭", 460, 398, {{406, 389, "開"}, {406, 407, "關"}}},
  };
}

// The ring of a radio place (a 21 x 20 cell with its top left corner at x, y): 14 pixels across,
// so that the rings of values 18 rows apart (the model detail's three) stand clear of each other.
constexpr float kRadioOuter = 7.0f, kRadioInner = 5.6f;
void RadioRing(Art& a, int x, int y) {
  a.Disc(x + 10.5f, y + 10.0f, kRadioOuter - 0.5f, Rgb(10, 14, 30, 230));
  a.Ring(x + 10.5f, y + 10.0f, kRadioInner, kRadioOuter, kPale);
}

// The settings' last panel reaches down to the screen's bottom (its last row, the exit names,
// stands where other screens have their footer): the screen has no footer band.
Picture SettingsScreen(Typeface& face) {
  Picture s = Screen(face, {Rgb(40, 52, 96), Rgb(14, 20, 44), Rgb(70, 90, 150), Rgb(30, 40, 80), Rgb(170, 140, 70)},
                     false);
  Art a(s, face);
  a.Text(100, 12, "遊戲設定", 26, kGold);
  Panel(a, Rect(8, 70, 632, 190), kPanelFill, false);
  Panel(a, Rect(8, 206, 632, 280), kPanelFill, false);
  Panel(a, Rect(8, 290, 632, 470), kPanelFill, false);
  for (const Option& o : SettingsOptions()) {
    a.Text(o.nameX, o.nameY, o.name, 16, kWhite);
    for (const Choice& c : o.choices) {
      RadioRing(a, c.x, c.y);
      a.Text(c.x + 24, c.y + 3, c.name, 14, kPale);
    }
  }
  return s;
}

// The level-up panel: the labels of the level, of the six values (old, then new) and of the
// magic learnt.
const int kLevelRows[6] = {135, 157, 178, 229, 253, 277};
Picture LevelUpScreen(Typeface& face) {
  Picture s = Backdrop(Rgb(52, 36, 86), Rgb(16, 10, 34), Rgb(100, 70, 150));
  Art a(s, face);
  for (int k = 0; k < 12; ++k) {
    const float ang = -0.3f + 0.06f * k;
    a.Line(640, 0, 640 - 700 * std::cos(ang), 700 * std::sin(ang + 0.9f), 6, Rgb(255, 230, 160, 18));
  }
  Panel(a, Rect(268, 60, 636, 104), Rgb(30, 20, 60, 200), false);
  a.Text(392, 74, "等級", 20, kGold);
  Panel(a, Rect(268, 122, 636, 304), Rgb(30, 20, 60, 200), false);
  static const char* const names[6] = {"ＨＰ", "ＭＰ", "ＳＰ", "力量", "體質", "速度"};
  for (int k = 0; k < 6; ++k) {
    a.Text(282, kLevelRows[k] + 3, names[k], 18, kGold);
    a.Text(424, kLevelRows[k] + 1, "→", 22, kPale);
  }
  Panel(a, Rect(60, 368, 600, 414), Rgb(30, 20, 60, 200), false);
  a.Text(80, 380, "習得", 22, kGold);
  return s;
}

// The picture screen: a painting of the village under the morning sun, and beside it a panel with
// the painting's title. The panel's left and right edges have one colour: the screen joins the
// panel's two pieces, which lie side by side in one texture, at its left edge.
Picture PictureScreen(Typeface& face) {
  Picture s(640, 480);
  Art a(s, face);
  a.Gradient(Rect(0, 0, 512, 300), Rgb(250, 190, 140), Rgb(150, 190, 235));
  a.Disc(380, 110, 40, Rgb(255, 245, 210));
  a.Disc(380, 110, 58, Rgb(255, 240, 200, 60));
  auto hills = [&](float base, float amp, float freq, float phase, uint32_t c) {
    a.Shape(Rect(0, int(base - amp * 1.4f) - 2, 512, 480), [=](float x, float y) {
      return y >= base + amp * std::sin(x * freq + phase) + 0.4f * amp * std::sin(x * freq * 2.7f + phase);
    }, c);
  };
  hills(230, 34, 0.015f, 0.5f, Rgb(110, 130, 170));
  hills(272, 26, 0.022f, 2.0f, Rgb(80, 130, 90));
  hills(320, 14, 0.03f, 4.0f, Rgb(90, 160, 80));
  // The path from the front to the village.
  a.Shape(Rect(0, 300, 512, 480), [](float x, float y) {
    const float t = (y - 300) / 180.0f, mid = 262 - 50 * t;
    return std::fabs(x - mid) < 7 + 60 * t;
  }, Rgb(200, 175, 120));
  // Houses: walls, roofs and doors.
  const int houses[5][3] = {{110, 318, 42}, {176, 306, 34}, {300, 312, 38}, {362, 324, 46}, {236, 296, 28}};
  for (const auto& hs : houses) {
    const int x = hs[0], y = hs[1], w = hs[2];
    a.Fill(Rect(x, y - w * 2 / 3, x + w, y), Rgb(225, 205, 170));
    a.Triangle(float(x - 6), float(y - w * 2 / 3), float(x + w + 6), float(y - w * 2 / 3), float(x + w / 2),
               float(y - w * 2 / 3 - w / 2), Rgb(160, 60, 40));
    a.Fill(Rect(x + w / 2 - 4, y - 14, x + w / 2 + 4, y), Rgb(100, 70, 40));
  }
  // Trees along the front.
  for (int i = 0; i < 7; ++i) {
    const float x = 26 + i * 76 + (i % 2) * 14, y = 410 + (i % 3) * 14;
    a.Fill(Rect(int(x) - 3, int(y), int(x) + 3, int(y) + 30), Rgb(90, 60, 30));
    a.Disc(x, y - 4, 22, Rgb(40, 110 + (i % 3) * 15, 50));
  }
  for (int k = 0; k < 4; ++k) a.Frame(Rect(0, 0, 512, 480), Rgb(90 - 15 * k, 60 - 10 * k, 30 - 5 * k), k);
  // The panel beside it.
  const uint32_t edge = Rgb(90, 60, 30);
  a.Gradient(Rect(512, 0, 640, 480), Rgb(60, 40, 24), Rgb(24, 16, 10));
  a.Fill(Rect(512, 0, 516, 480), edge);
  a.Fill(Rect(636, 0, 640, 480), edge);
  a.Text(530, 24, "圖片欣賞", 22, kGold);
  a.Fill(Rect(526, 56, 626, 57), kGold);
  static const char* const lines[4] = {"晨風村", "的早晨", "", "塔維爾"};
  for (int k = 0; k < 4; ++k) a.Text(542, 90 + 34 * k, lines[k], 20, kWhite);
  a.Text(530, 440, "右鍵返回", 16, kPale);
  return s;
}

// ---- the layouts' cells ----

// Labels of the buttons whose meaning is fixed, by layout, button and look.
const char* Label(int layout, int button, int look) {
  static const char* const title[5] = {"新的旅程", "讀取進度", "遊戲設定", "圖片欣賞", "離開遊戲"};
  static const char* const tabs[5] = {"狀態", "道具", "裝備", "魔法", "系統"};
  static const char* const items[5] = {"恢復", "裝備", "劇情", "其它", "整理"};
  static const char* const magic[4] = {"攻擊", "恢復", "輔助", "特技"};
  static const char* const system[6] = {"劇情提示", "歷史背景", "設定", "存檔", "讀檔", "離開"};
  // The pass command (6) ends the member's turn and hands it to the next ready member: the battle's
  // plate "按 防禦 換位" names it.
  static const char* const battle[8] = {"攻擊", "魔法", "召喚", "道具", "特技", "防禦", "變身", "逃跑"};
  static const char* const battleTabs[6] = {"恢復", "其它", "攻擊", "輔助", "恢復", "特技"};
  static const char* const shopTabs[3] = {"購買", "販賣", "離開"};
  if (layout == 0 && button < 5) return title[button];
  if (layout >= 4 && layout <= 8 && button < 5) return tabs[button];
  if ((layout == 4 || layout == 6 || layout == 7) && button >= 5 && button <= 8) return kMembers[button - 5].name;
  if (layout == 5 && button >= 5 && button <= 9) return items[button - 5];
  if (layout == 6 && button >= 9 && button <= 12) return magic[button - 9];
  if (layout == 8 && button >= 5 && button <= 10) return system[button - 5];
  if (layout == 9 && button == 0) return "離開";
  if (layout == 10 && button < 3) return shopTabs[button];
  if (layout == 10 && button >= 3 && button <= 6) return kMembers[button - 3].name;
  if (layout == 10 && button == 10) return "確定";
  if (layout == 10 && button == 11) return "清除";
  if (layout == 11 && button >= 1 && button <= 8) return battle[button - 1];
  if (layout == 11 && button >= 19 && button <= 24) return battleTabs[button - 19];
  if (layout == 12 && button == 0) return "存檔";
  if (layout == 12 && button == 1) return "讀檔";
  if (layout == 12 && button == 2) return "離開";
  if (layout == 13 && (button == 1 || button == 2)) return button == 1 ? "是" : "否";
  (void)look;
  return nullptr;
}

struct CellKey {
  int texture;
  LONG l, t, r, b;
  int look;
  bool operator<(const CellKey& o) const {
    return std::tie(texture, l, t, r, b, look) < std::tie(o.texture, o.l, o.t, o.r, o.b, o.look);
  }
};

// The buttons of every layout, painted as button faces (those with a hovered or pressed look) or
// as panels (the rest). A cell two buttons share is painted once, with a label when one has it.
void LayoutCells(std::vector<Art>& art, const UI_LAYOUT* layouts) {
  std::map<CellKey, const char*> cells;
  std::map<CellKey, bool> faces;
  for (int l = 0; l < kLayoutCount; ++l)
    for (int b = 0; b < layouts[l].buttonCount; ++b) {
      const UI_BUTTON& btn = layouts[l].buttons[b];
      if (btn.texture >= art.size()) continue;
      // The battle results' bar is not drawn by any screen; its cell lies in other art.
      if (l == 14 && b == 4) continue;
      const RECT rs[3] = {btn.normalCell, btn.hoverCell, btn.pressedCell};
      const bool face = Width(btn.hoverCell) > 0 || Width(btn.pressedCell) > 0;
      for (int k = 0; k < 3; ++k) {
        if (Width(rs[k]) <= 0 || Height(rs[k]) <= 0) continue;
        const CellKey key{btn.texture, rs[k].left, rs[k].top, rs[k].right, rs[k].bottom, k};
        const char* label = Label(l, b, k);
        auto it = cells.find(key);
        if (it == cells.end()) cells[key] = label;
        else if (!it->second) it->second = label;
        faces[key] = faces[key] || face;
      }
    }
  for (int look = 0; look < 3; ++look)
    for (const auto& [key, label] : cells) {
      if (key.look != look) continue;
      const RECT r{key.l, key.t, key.r, key.b};
      if (faces[key]) ButtonFace(art[key.texture], r, look, label);
      else Panel(art[key.texture], r);
    }
}

// ---- the textures one by one ----

// "main.dds": the walking panel in 800 x 600 units from the display's right edge: the frame of the
// minimap, the five hot spots (menu, leave, big map, zoom out, zoom in) and their pressed pictures.
void WalkPanel(Art& a) {
  a.RoundRect(Rect(20, 62, 124, 168), 8.0f, Rgb(14, 22, 46, 220));
  a.Frame(Rect(25, 68, 118, 162), Rgb(255, 220, 140));
  a.Frame(Rect(26, 69, 117, 161), Rgb(90, 70, 30));
  a.Text(42, 46, "地圖", 14, kGold);
  auto knob = [&](float cx, float cy, float r, bool lit) {
    a.Disc(cx, cy, r + 1.5f, Rgb(20, 20, 30, 230));
    a.Disc(cx, cy, r, lit ? Rgb(255, 215, 110) : Rgb(60, 84, 150));
    a.Ring(cx, cy, r - 1.5f, r, lit ? Rgb(255, 250, 220) : Rgb(190, 205, 240));
  };
  const uint32_t ink = Rgb(250, 250, 255);
  // Menu: three lines.
  knob(15, 115.5f, 10, false);
  for (int i = -1; i <= 1; ++i) a.Line(10, 115.5f + 4 * i, 20, 115.5f + 4 * i, 1.6f, ink);
  // Leave: a cross.
  knob(121, 97.5f, 8, false);
  a.Line(118, 94.5f, 124, 100.5f, 1.8f, ink);
  a.Line(124, 94.5f, 118, 100.5f, 1.8f, ink);
  // Big map: a folded map.
  knob(80, 168, 8, false);
  a.Fill(Rect(76, 164, 85, 172), ink);
  a.Line(79, 164, 79, 172, 1, Rgb(60, 84, 150));
  a.Line(82, 164, 82, 172, 1, Rgb(60, 84, 150));
  // Zoom out and in: minus and plus.
  knob(86, 214, 10, false);
  a.Line(80, 214, 92, 214, 2.2f, ink);
  knob(112, 204, 10, false);
  a.Line(106, 204, 118, 204, 2.2f, ink);
  a.Line(112, 198, 112, 210, 2.2f, ink);
  // The pressed pictures, drawn over the hot spots when clicked.
  const RECT pressed[5] = {{170, 243, 182, 255}, {186, 238, 204, 254}, {204, 246, 212, 254},
                           {218, 240, 234, 255}, {235, 240, 250, 255}};
  for (const RECT& r : pressed) {
    const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
    knob(cx, cy, std::min(Width(r), Height(r)) / 2.0f - 1.0f, true);
  }
}

// "talk.dds": the speech bubble, the speaker's name tab, the next-line arrow (lit and dim) and the
// five cursor shapes (arrow, pressed arrow, talk, and the chest's two blinking looks), each with
// its point at the top left corner of its 32 x 32 cell.
void TalkArt(Art& a) {
  a.RoundRect(Rect(1, 1, 255, 98), 14.0f, Rgb(200, 210, 240, 240));
  a.RoundRect(Rect(3, 3, 253, 96), 12.0f, Rgb(16, 26, 58, 230));
  // The name tab: the talk writes the name 5 texels in from the piece's left edge (and 6 below its
  // top), so the tab starts at that edge with a thin rim, leaving the name a margin on the left as
  // above and below; it ends a little after the longest name of four characters.
  a.RoundRect(Rect(0, 104, 90, 132), 6.0f, Rgb(255, 220, 140, 245));
  a.RoundRect(Rect(1, 105, 89, 131), 5.0f, Rgb(70, 44, 18, 240));
  a.Triangle(9, 201, 25, 201, 17, 216, Rgb(255, 220, 120));
  a.Triangle(41, 201, 57, 201, 49, 216, Rgb(150, 130, 90, 200));
  auto arrow = [&](int x, int y, uint32_t fill, int shift) {
    const float ox = float(x + 1 + shift), oy = float(y + 1 + shift);
    const float pts[7][2] = {{0, 0}, {0, 21}, {5, 16}, {9, 25}, {12, 24}, {8, 15}, {15, 15}};
    auto poly = [&](uint32_t c, float grow) {
      a.Shape(Rect(x, y, x + 32, y + 32), [&](float px, float py) {
        // Inside the arrow outline (a simple polygon), grown by `grow` for the dark rim.
        bool in = false;
        for (int i = 0, j = 6; i < 7; j = i++) {
          const float xi = ox + pts[i][0], yi = oy + pts[i][1], xj = ox + pts[j][0], yj = oy + pts[j][1];
          if (((yi > py) != (yj > py)) && (px < (xj - xi) * (py - yi) / (yj - yi) + xi)) in = !in;
        }
        if (in || grow == 0) return in;
        for (int i = 0; i < 7; ++i) {
          const int j = (i + 1) % 7;
          const float x0 = ox + pts[i][0], y0 = oy + pts[i][1], x1 = ox + pts[j][0], y1 = oy + pts[j][1];
          const float len2 = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
          const float t = std::clamp(((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / len2, 0.0f, 1.0f);
          if (std::hypot(px - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0))) <= grow) return true;
        }
        return false;
      }, c);
    };
    poly(Rgb(10, 10, 20), 1.3f);
    poly(fill, 0.0f);
  };
  const int y = 160;
  arrow(1, y, Rgb(250, 245, 220), 0);
  arrow(33, y, Rgb(255, 210, 90), 1);
  // Talk: a small arrow and a speech bubble with three dots.
  arrow(65, y, Rgb(250, 245, 220), 0);
  a.RoundRect(Rect(65 + 12, y + 9, 65 + 31, y + 24), 5.0f, Rgb(10, 10, 20));
  a.RoundRect(Rect(65 + 13, y + 10, 65 + 30, y + 23), 4.0f, Rgb(255, 255, 255));
  a.Triangle(65 + 16, y + 22, 65 + 22, y + 22, 65 + 15, y + 28, Rgb(255, 255, 255));
  for (int i = 0; i < 3; ++i) a.Disc(65 + 17.5f + 4.5f * i, y + 16.5f, 1.4f, Rgb(40, 40, 60));
  // Chest: an arrow with a sparkle that changes size between the two looks.
  for (int k = 0; k < 2; ++k) {
    const int x = 97 + 32 * k;
    arrow(x, y, Rgb(250, 245, 220), 0);
    const float cx = x + 22.0f, cy = y + 20.0f, r = k == 0 ? 8.0f : 5.0f;
    a.Triangle(cx - r, cy, cx + r, cy, cx, cy - r * 0.3f, Rgb(255, 220, 90));
    a.Triangle(cx - r, cy, cx + r, cy, cx, cy + r * 0.3f, Rgb(255, 220, 90));
    a.Triangle(cx, cy - r, cx, cy + r, cx - r * 0.3f, cy, Rgb(255, 220, 90));
    a.Triangle(cx, cy - r, cx, cy + r, cx + r * 0.3f, cy, Rgb(255, 220, 90));
    a.Disc(cx, cy, 2.0f, Rgb(255, 255, 230));
  }
}

// "goto.dds": the glowing ring that marks an exit on the ground (added to the scene).
void GotoArt(Art& a) {
  Picture& p = a.P();
  const float c = p.width / 2.0f;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float d = (std::hypot(x + 0.5f - c, y + 0.5f - c) - c * 0.78f) / (c * 0.08f);
      const int v = int(255 * std::exp(-d * d));
      p.At(x, y) = Rgb(v, v, v);
    }
}

// The scroll bars of the menu screens in "UI-A.dds".
void ScrollSprites(Art& a) {
  Arrow(a, Rect(449, 18, 459, 27), true, false);
  Arrow(a, Rect(464, 18, 474, 27), true, true);
  Arrow(a, Rect(449, 35, 459, 44), false, false);
  Arrow(a, Rect(464, 35, 474, 44), false, true);
  Thumb(a, Rect(450, 54, 461, 65));
}

// "UI-B.dds": the party's cards and card frames, the icon and description frames, and the frames
// of the equipment names and of the equipment comparison.
void UiB(Art& a) {
  for (int k = 0; k < 4; ++k) {
    const RECT card{346, 8 + 80 * k + (k >= 2 ? 2 : 0), 502, 86 + 80 * k + (k >= 2 ? 2 : 0)};
    Panel(a, card, Rgb(30, 44, 90, 235));
    Portrait(a, Rect(card.left + 4, card.top + 4, card.left + 50, card.top + 74), k);
    a.Text(card.left + 56, card.top + 8, kMembers[k].name, 16, kWhite);
  }
  // Card frames: the member's HP, MP, SP and EXP lines (written at 95, 110, 126 and 143 units
  // below the frame's top).
  Panel(a, Rect(0, 78, 160, 248));
  a.Text(10, 78 + 95, "ＨＰ", 13, kLabel);
  a.Text(10, 78 + 110, "ＭＰ", 13, kLabel);
  a.Text(10, 78 + 126, "ＳＰ", 13, kLabel);
  a.Text(10, 78 + 143, "ＥＸＰ", 13, kLabel);
  // The icon frame: only its edge, the icon shows inside.
  HollowFrame(a, Rect(174, 79, 308, 199), kPanelEdge);
  Panel(a, Rect(0, 7, 278, 74));
  // The equipment names (status and equipment screens): the six slots' names left of the items'.
  Panel(a, Rect(7, 263, 210, 420));
  static const char* const slots[6] = {"武器", "頭部", "身體", "手部", "腳部", "飾品"};
  for (int k = 0; k < 6; ++k) a.Text(12, 276 + 25 * k + 2, slots[k], 13, kGold);
  // The comparison on the equipment screen: attack, defence and speed, now and the change.
  Panel(a, Rect(219, 343, 374, 419));
  static const char* const rows[3] = {"攻擊", "防禦", "速度"};
  const int rowY[3] = {198, 217, 235};
  for (int k = 0; k < 3; ++k) a.Text(225, rowY[k] - 185 + 343, rows[k], 13, kLabel);
}

// "UI-C.dds": the right part of the menu background and its bar, the list panel of the items and
// magic screens with their labels, the shop's mode label, the status values' panel with the
// values' names, and the equipment screen's list panel.
void UiC(Art& a, const Picture& menu) {
  a.Copy(menu, Rect(512, 0, 640, 480), 0, 0);
  Panel(a, Rect(164, 0, 513, 191));
  for (int r = 0; r < 6; ++r) a.Fill(Rect(192, 54 + 26 * r, 480, 55 + 26 * r), Rgb(70, 90, 150, 160));
  auto tag = [&](const RECT& r, const char* text, uint32_t fill) {
    a.Clear(r);
    a.RoundRect(r, 3.0f, fill);
    a.TextCentred(r, text, 12, kWhite);
  };
  tag(Rect(132, 210, 175, 223), "道具", Rgb(120, 80, 30, 240));
  tag(Rect(132, 196, 175, 209), "魔法", Rgb(60, 50, 130, 240));
  tag(Rect(132, 224, 175, 237), "購買", Rgb(40, 110, 60, 240));
  tag(Rect(132, 238, 175, 251), "販賣", Rgb(140, 50, 40, 240));
  // The status values: design (x, y) lies at texel (x + 143, y - 12).
  const RECT deco{143, 310, 427, 445};
  Panel(a, deco);
  auto at = [&](int x, int y, const char* text) { a.Text(x + 143, y - 12 + 1, text, 13, kLabel); };
  at(6, 333, "ＬＶ");
  at(6, 351, "ＨＰ");
  at(6, 369, "ＭＰ");
  at(6, 387, "ＳＰ");
  at(112, 333, "力量");
  at(112, 351, "體質");
  at(112, 369, "精神");
  at(130, 387, "速度");
  at(200, 333, "攻擊");
  at(200, 351, "防禦");
  at(20, 412, "經驗值");
  at(20, 430, "下一級");
  Panel(a, Rect(233, 195, 513, 301));
  a.Text(242, 200, "可裝備", 13, kLabel);
}

// "UI-D.dds": the magic screen's picture frame, the equipment screen's portraits and its values'
// panel with the values' names.
void UiD(Art& a) {
  // The magic screen's kind buttons stand on this frame: a faint circle behind them.
  Panel(a, Rect(337, 112, 426, 209));
  a.Ring(381.5f, 160.5f, 38, 40, Rgb(150, 200, 255, 90));
  a.Ring(381.5f, 160.5f, 30, 31, Rgb(150, 200, 255, 70));
  const RECT portraits[4] = {{0, 253, 207, 380}, {217, 253, 424, 380}, {0, 385, 207, 512}, {217, 385, 424, 512}};
  for (int k = 0; k < 4; ++k) Portrait(a, portraits[k], k);
  // The values: design (x, y) lies at texel (x, y - 239).
  Panel(a, Rect(0, 0, 207, 221));
  auto at = [&](int x, int y, const char* text) { a.Text(x, y - 239 + 1, text, 13, kLabel); };
  at(8, 250, "ＬＶ");
  at(8, 268, "ＨＰ");
  at(8, 286, "ＭＰ");
  at(8, 304, "ＳＰ");
  at(104, 268, "／");
  at(104, 286, "／");
  at(104, 304, "／");
  at(8, 327, "力量");
  at(8, 346, "體質");
  at(8, 365, "精神");
  at(8, 384, "速度");
  at(112, 327, "攻擊");
  at(112, 346, "防禦");
  at(8, 413, "經驗值");
  at(8, 434, "下一級");
}

// "UI-F.dds" and "UI-E.dds": the choice panel's background, its yes and no, its prompt strips and
// the portraits of its member row, from the cells of layout 13 and the two fixed prompts.
void ChoiceArt(std::vector<Art>& art, const UI_LAYOUT& choice) {
  Art& f = art[8];
  const RECT back{341, 438, 451, 501};
  Panel(f, back, Rgb(20, 30, 64, 235));
  f.TextCentred(Rect(back.left + 28, back.top + 40, back.left + 44, back.top + 57), "是", 14, kWhite);
  f.TextCentred(Rect(back.left + 60, back.top + 40, back.left + 76, back.top + 57), "否", 14, kWhite);
  // A question's strip is 80 x 17: its five characters fill it, 16 pixels tall, drawn plainly
  // (an outline or a shadow would smudge them and leave room for smaller print only).
  auto strip = [&](Art& a, const RECT& r, const char* text) {
    a.Clear(r);
    a.RoundRect(r, 3.0f, Rgb(70, 50, 20, 240));
    const int px = a.FitSize(text, Height(r) - 1, Width(r));
    a.TextPlain(r.left + (Width(r) - a.Measure(text, px)) / 2, r.top + (Height(r) - px) / 2, text, px, kGold);
  };
  strip(f, Rect(427, 413, 507, 430), "要覆蓋嗎？");
  strip(f, Rect(432, 357, 512, 374), "離開遊戲？");
  if (!choice.buttons || choice.buttonCount < 7) return;
  static const char* const prompts[3] = {"確定裝備？", "給誰使用？", "對誰施法？"};
  const UI_BUTTON& prompt = choice.buttons[0];
  const RECT cells[3] = {prompt.normalCell, prompt.hoverCell, prompt.pressedCell};
  for (int k = 0; k < 3; ++k)
    if (Width(cells[k]) > 0 && prompt.texture < art.size()) strip(art[prompt.texture], cells[k], prompts[k]);
  for (int b = 1; b <= 2; ++b) {
    const UI_BUTTON& yes = choice.buttons[b];
    if (Width(yes.normalCell) <= 0 || yes.texture >= art.size()) continue;
    Art& a = art[yes.texture];
    a.Clear(yes.normalCell);
    a.RoundRect(yes.normalCell, 3.0f, Rgb(255, 215, 110, 240));
    a.TextCentred(yes.normalCell, b == 1 ? "是" : "否", 14, Rgb(60, 30, 0), Rgb(255, 240, 190, 160));
  }
  for (int slot = 0; slot < 4; ++slot) {
    const UI_BUTTON& face = choice.buttons[3 + slot];
    if (face.texture >= art.size()) continue;
    if (Width(face.normalCell) > 0) Portrait(art[face.texture], face.normalCell, slot);
    if (Width(face.hoverCell) > 0) Portrait(art[face.texture], face.hoverCell, slot, true);
  }
}

// "UI-E.dds": the hero's status portrait and the faces of the save slots.
void UiE(Art& a) {
  Portrait(a, Rect(0, 0, 256, 356), 0);
  const RECT faces[4] = {{6, 372, 82, 410}, {86, 372, 162, 410}, {166, 372, 242, 410}, {245, 372, 321, 410}};
  for (int k = 0; k < 4; ++k) Portrait(a, faces[k], k);
}

// "UI-G.dds": the status screen's decoration, the system screen's list panel and the strip of the
// scene-name banner and the message panel.
void UiG(Art& a) {
  // Drawn at (203, 104)-(440, 339), after the values' panel, which it would overlap below 321:
  // the panel ends there and leaves the attack's label in view.
  a.Clear(Rect(0, 195, 237, 430));
  Panel(a, Rect(0, 195, 237, 412));
  a.Text(16, 205, "能力", 16, kGold);
  a.Fill(Rect(16, 226, 220, 227), Rgb(255, 220, 140, 200));
  Panel(a, Rect(20, 0, 513, 191));
  for (int r = 0; r < 6; ++r) a.Fill(Rect(40, 54 + 26 * r, 490, 55 + 26 * r), Rgb(70, 90, 150, 160));
  const RECT strip{0, 438, 346, 466};
  a.Clear(strip);
  for (int x = strip.left; x < strip.right; ++x) {
    const float edge = std::min(x - strip.left, strip.right - 1 - x) / 40.0f;
    const int alpha = int(220 * std::min(1.0f, edge));
    for (int y = strip.top; y < strip.bottom; ++y) {
      const bool rule = y == strip.top + 1 || y == strip.bottom - 2;
      a.P().At(x, y) = rule ? WithAlpha(kGold, alpha) : WithAlpha(Rgb(16, 24, 50), alpha);
    }
  }
}

// "UI-J.dds": the right parts of the shop and of the save screen, the shop's sprites (minus and
// plus, pressed and not, the comparison arrows), the comparison plate and the save screen's title
// and row labels (save and load looks).
void UiJ(Art& a, Typeface&, const Picture& shop, const Picture& save) {
  a.Copy(shop, Rect(512, 0, 640, 480), 0, 0);
  a.Copy(save, Rect(512, 0, 640, 480), 134, 0);
  auto sign = [&](const RECT& r, bool plus, bool pressed) {
    a.Clear(r);
    a.RoundRect(r, 2.0f, pressed ? Rgb(255, 215, 110) : Rgb(60, 84, 150));
    a.Frame(r, pressed ? Rgb(120, 80, 20) : Rgb(190, 205, 240));
    const float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
    const uint32_t ink = pressed ? Rgb(60, 30, 0) : kWhite;
    a.Line(cx - 3, cy, cx + 3, cy, 1.6f, ink);
    if (plus) a.Line(cx, cy - 3, cx, cy + 3, 1.6f, ink);
  };
  sign(Rect(280, 85, 290, 96), false, false);
  sign(Rect(353, 85, 363, 96), false, true);
  sign(Rect(317, 85, 327, 96), true, false);
  sign(Rect(390, 85, 400, 96), true, true);
  a.Clear(Rect(467, 110, 475, 126));
  a.Triangle(467, 124, 475, 124, 471, 112, Rgb(120, 180, 255));
  a.Clear(Rect(482, 110, 490, 126));
  a.Triangle(482, 112, 490, 112, 486, 124, Rgb(255, 90, 80));
  // The comparison plate beside a member's plate: the heads of its four values.
  const RECT plate{268, 135, 371, 164};
  Panel(a, plate, Rgb(40, 28, 16, 230));
  static const char* const heads[4] = {"攻", "防", "魔", "速"};
  const int xs[4] = {107, 132, 156, 184};
  for (int k = 0; k < 4; ++k) a.Text(plate.left + xs[k] - 103, plate.top + 1, heads[k], 10, kGold);
  // The save screen's mode title and its rows' labels: save in the normal cells, load in the hover.
  auto tag = [&](const RECT& r, const char* text, uint32_t fill, int px) {
    a.Clear(r);
    a.RoundRect(r, 4.0f, fill);
    a.Frame(r, kGold);
    a.TextCentred(r, text, px, kWhite);
  };
  tag(Rect(268, 34, 361, 73), "存檔", Rgb(40, 110, 70, 240), 24);
  tag(Rect(362, 34, 455, 73), "讀檔", Rgb(40, 70, 130, 240), 24);
  tag(Rect(265, 5, 331, 32), "存檔", Rgb(40, 110, 70, 240), 16);
  tag(Rect(359, 5, 425, 32), "讀檔", Rgb(40, 70, 130, 240), 16);
  a.Clear(Rect(331, 5, 351, 32));
  a.Clear(Rect(425, 5, 445, 32));
}

// "UI-L.dds": the title picture (the game's name above and below the title menu) and the
// highlight behind the chosen entry, and the right parts of the picture screen.
void UiL(Art& a, const Picture& pictures) {
  const RECT pic{308, 231, 511, 457};
  a.Clear(pic);
  // The menu covers the middle of the picture; the name stands in the band above it.
  a.RoundRect(Rect(pic.left + 6, pic.top + 1, pic.right - 6, pic.top + 28), 8.0f, Rgb(10, 14, 34, 170));
  a.TextCentred(Rect(pic.left, pic.top + 1, pic.right, pic.top + 29), "晨風之旅", 24, kGold, Rgb(60, 30, 0, 230));
  a.RoundRect(Rect(pic.left + 40, pic.bottom - 27, pic.right - 40, pic.bottom - 3), 8.0f, Rgb(10, 14, 34, 150));
  a.TextCentred(Rect(pic.left, pic.bottom - 27, pic.right, pic.bottom - 3), "Veltrane", 18, kWhite);
  // The highlight: a soft glow across the row of the chosen entry (23 to 46 units down).
  const RECT bar{0, 439, 201, 511};
  a.Clear(bar);
  for (int y = bar.top; y < bar.bottom; ++y)
    for (int x = bar.left; x < bar.right; ++x) {
      const float dy = std::max(0.0f, std::fabs((y - bar.top) - 34.5f) - 8.0f) / 16.0f;
      const float dx = std::max(0.0f, std::fabs((x - bar.left) - 100.5f) - 60.0f) / 40.0f;
      const float v = std::max(0.0f, 1.0f - dy) * std::max(0.0f, 1.0f - dx);
      a.P().At(x, y) = WithAlpha(Rgb(255, 220, 120), int(150 * v * v));
    }
  a.Copy(pictures, Rect(512, 0, 640, 298), 0, 0);
  a.Copy(pictures, Rect(512, 298, 640, 480), 128, 0);
}

// An enemy's frame in the battle: its edges and a dark line inside them, the top edge broken from
// 56 to 114 units in (where the battle writes names of up to four characters). The break is not
// left clear, which the padding of the cell above would fill with its edge, but all but
// transparent.
void EnemyFrame(Art& a, const RECT& r, uint32_t edge) {
  a.Clear(r);
  a.Frame(r, edge);
  a.Frame(r, Rgb(20, 28, 60, 220), 1);
  a.Fill(Rect(r.left + 56, r.top, r.left + 114, r.top + 2), Rgb(20, 28, 60, 1));
}

// "UI-9.dds": the battle's command panel, the party and enemy frames (edges and the names of the
// values only: the bars show through), the list's arrows and thumb, the bars and the portraits.
void Ui9(Art& a, const UI_LAYOUT& battle) {
  Panel(a, Rect(0, 7, 240, 110), Rgb(16, 24, 54, 225));
  for (int look = 0; look < 2; ++look) {
    const RECT r = look == 0 ? Rect(0, 214, 155, 294) : Rect(155, 214, 310, 294);
    HollowFrame(a, r, look == 0 ? kPanelEdge : kGold);
    // Numbers stand 92 units in from the frame's left (hp, mp, sp at 1, 19 and 37 down).
    a.Text(r.left + 63, r.top + 3, "ＨＰ", 12, kLabel);
    a.Text(r.left + 63, r.top + 21, "ＭＰ", 12, kLabel);
    a.Text(r.left + 63, r.top + 39, "ＳＰ", 12, kLabel);
  }
  // The enemies' frames (169 x 26, the normal and the chosen look): the battle writes the enemy's
  // name 59 units in and 1 below the frame's top, beside its kind tag (7 to 55 in, 5 to 19 below)
  // and over its bar (57 in, 16 below). The top edge leaves a gap for the name, as a label breaks
  // a frame's line, so that no name runs over it.
  for (int look = 0; look < 2; ++look) EnemyFrame(a, Rect(240, 26 * look, 409, 26 + 26 * look), look ? kGold : kPanelEdge);
  Arrow(a, Rect(290, 112, 300, 121), true, false);
  Arrow(a, Rect(302, 112, 312, 121), true, true);
  Arrow(a, Rect(290, 123, 300, 132), false, false);
  Arrow(a, Rect(302, 123, 312, 132), false, true);
  Thumb(a, Rect(290, 134, 301, 145));
  Bar(a, Rect(0, 401, 85, 408), Rgb(220, 50, 40));
  Bar(a, Rect(0, 410, 85, 417), Rgb(50, 120, 230));
  Bar(a, Rect(0, 419, 85, 426), Rgb(60, 190, 80));
  Bar(a, Rect(0, 428, 55, 438), Rgb(230, 190, 60));
  Bar(a, Rect(0, 439, 68, 443), Rgb(240, 240, 240));
  Bar(a, Rect(0, 445, 65, 448), Rgb(230, 110, 30));
  Bar(a, Rect(0, 450, 112, 453), Rgb(240, 240, 240));
  for (int k = 0; k < 4; ++k) Portrait(a, Rect(5 + 63 * k, 325, 66 + 63 * k, 398), k);
  (void)battle;
}

// "UI-9-1.dds": the results panel with the names of its values, its banner, the right part of
// the level-up panel, the level-up name plate and the defeat panel.
void Ui91(Art& a, const Picture& levelUp) {
  const RECT head{0, 471, 376, 512};
  a.Clear(head);
  a.RoundRect(head, 8.0f, Rgb(60, 40, 10, 220));
  a.Frame(head, kGold);
  a.TextCentred(head, "戰鬥勝利！", 26, kGold);
  // The results: design (x, y) lies at texel (x - 200, y - 100).
  Panel(a, Rect(0, 0, 254, 204), Rgb(16, 24, 54, 225));
  a.Text(30, 10, "經驗值", 16, kGold);
  a.Text(30, 34, "金錢", 16, kGold);
  a.Fill(Rect(16, 100, 238, 101), Rgb(255, 220, 140, 200));
  a.Text(20, 110, "戰利品", 16, kGold);
  a.Copy(levelUp, Rect(512, 0, 640, 480), 384, 0);
  const RECT plate{0, 333, 193, 376};
  a.Clear(plate);
  a.RoundRect(plate, 10.0f, Rgb(90, 50, 10, 235));
  a.Frame(plate, kGold);
  a.TextCentred(plate, "升級！", 28, kGold);
  // The defeat panel lies against the level-up panel's right part (from texel column 384 on),
  // which the screen draws without blending: the screens' filtering takes half a texel from beside
  // a piece, so the panel's last column is left to the right part's colours, clear, and the panel
  // ends a column before (no red line down the level-up panel's left edge).
  const RECT defeat{0, 240, 384, 281};
  const RECT painted{defeat.left, defeat.top, defeat.right - 1, defeat.bottom};
  a.Clear(defeat);
  a.RoundRect(painted, 8.0f, Rgb(40, 4, 4, 230));
  a.Frame(painted, Rgb(220, 80, 60));
  a.TextCentred(painted, "全軍覆沒……", 24, Rgb(255, 170, 150));
  for (int y = defeat.top; y < defeat.bottom; ++y)
    a.P().At(defeat.right - 1, y) = WithAlpha(a.P().At(defeat.right, y), 0);
}

// "UI-N.dds": the settings background and the dot that marks a value in force.
void UiN(Art& a, const Picture& settings) {
  a.Copy(settings, Rect(0, 0, 512, 480), 0, 0);
  const RECT dot{0, 481, 21, 501};
  // The row above the dot's cell stays clear: the screen draws the cell with filtering, which
  // would bring the background's last row (repeated there) in as a dark line over the ring.
  a.Clear(Rect(0, 480, dot.right + 2, 481));
  a.Clear(dot);
  RadioRing(a, 0, 481);
  a.Disc(10.5f, 491.0f, 4.5f, kGold);
}

// "UI-ATT.dds": the enemies' name plates, one per kind (wolves, the guardian, others).
void UiAtt(Art& a, const UI_LAYOUT& battle) {
  if (!battle.buttons) return;
  for (int b = 34; b < battle.buttonCount && b <= 78; ++b) {
    const RECT r = battle.buttons[b].normalCell;
    if (Width(r) <= 0) continue;
    // The plate is 14 units tall: the kind's name fills it, in one clean stroke (no outline or
    // shadow, which smudge such small print), on a plate without a rim.
    a.Clear(r);
    a.RoundRect(r, 3.0f, Rgb(120, 24, 20, 240));
    a.Fill(Rect(r.left + 2, r.top, r.right - 2, r.top + 1), Rgb(200, 90, 70, 240));
    const char* kind = b == 73 ? "狼" : b == 71 ? "守衛" : "敵";
    const int px = a.FitSize(kind, Height(r), Width(r) - 4);
    a.TextPlain(r.left + (Width(r) - a.Measure(kind, px)) / 2, r.top + (Height(r) - px) / 2, kind, px, kWhite);
  }
}

// "AttLock1.dds": the target marker, a red ring with four ticks.
void LockArt(Art& a) {
  const float c = a.P().width / 2.0f;
  a.Ring(c, c, c * 0.62f, c * 0.74f, Rgb(255, 60, 40, 230));
  for (int k = 0; k < 4; ++k) {
    const float ang = k * 1.5708f;
    a.Line(c + c * 0.5f * std::cos(ang), c + c * 0.5f * std::sin(ang), c + c * 0.95f * std::cos(ang),
           c + c * 0.95f * std::sin(ang), c * 0.08f, Rgb(255, 220, 120, 240));
  }
}

// The pieces the screens take from fixed places of their pictures (besides the layouts' cells).
std::vector<std::pair<int, RECT>> FixedPieces() {
  std::vector<std::pair<int, RECT>> out = {
      {0, {0, 0, 154, 256}},      {0, {170, 243, 182, 255}},  {0, {186, 238, 204, 254}},  {0, {204, 246, 212, 254}},
      {0, {218, 240, 234, 255}},  {0, {235, 240, 250, 255}},  {1, {0, 0, 256, 99}},       {1, {0, 103, 130, 145}},
      {1, {8, 198, 26, 218}},     {1, {40, 198, 58, 218}},    {7, {0, 0, 256, 356}},      {8, {0, 0, 256, 356}},
      {8, {256, 0, 512, 356}},    {8, {341, 438, 451, 501}},  {8, {427, 413, 507, 430}},  {8, {432, 357, 512, 374}},
      {9, {0, 438, 346, 466}},    {12, {280, 85, 290, 96}},   {12, {353, 85, 363, 96}},   {12, {317, 85, 327, 96}},
      {12, {390, 85, 400, 96}},   {12, {467, 110, 475, 126}}, {12, {482, 110, 490, 126}}, {14, {308, 231, 511, 457}},
      {18, {0, 401, 85, 408}},    {18, {0, 410, 85, 417}},    {18, {0, 419, 85, 426}},    {18, {0, 428, 55, 438}},
      {18, {0, 439, 68, 443}},    {18, {0, 445, 65, 448}},    {18, {0, 450, 112, 453}},   {19, {0, 333, 193, 376}},
      {19, {0, 240, 384, 281}},   {20, {0, 0, 313, 356}},     {7, {6, 372, 82, 410}},     {7, {86, 372, 162, 410}},
      {7, {166, 372, 242, 410}},  {7, {245, 372, 321, 410}},
  };
  for (int i = 0; i < 5; ++i) out.push_back({1, RECT{1 + 32 * i, 160, 33 + 32 * i, 192}});
  for (int k = 0; k < 4; ++k) out.push_back({18, RECT{5 + 63 * k, 325, 66 + 63 * k, 398}});
  return out;
}

int Pow2(int v) {
  int n = 64;
  while (n < v) n *= 2;
  return n;
}

}  // namespace

const char* ButtonLabel(int layout, int button) { return Label(layout, button, 0); }

bool InterfacePictures(Output& out, Typeface& face, std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
  static const char* const names[23] = {"main.dds", "talk.dds", "goto.dds", "UI-A.dds", "UI-B.dds", "UI-C.dds",
                                        "UI-D.dds", "UI-E.dds", "UI-F.dds", "UI-G.dds", "UI-H.dds", "UI-I.dds",
                                        "UI-J.dds", "UI-K.dds", "UI-L.dds", "UI-M.dds", "UI-N.dds", "UI-10.dds",
                                        "UI-9.dds", "UI-9-1.dds", "UI-E02.dds", "UI-ATT.dds", "AttLock1.dds"};
  UI_LAYOUT layouts[kLayoutCount] = {};
  BuildLayouts(layouts);
  // Each picture is as large as its cells and the fixed pieces the screens take from it.
  std::vector<int> w(23, 128), h(23, 128);
  for (int t : {0, 1}) w[t] = h[t] = 256;
  for (int t = 3; t <= 20; ++t) w[t] = h[t] = 512;
  for (int t : {5, 9, 20}) w[t] = 513;
  h[21] = 64;
  for (int l = 0; l < kLayoutCount; ++l)
    for (int b = 0; b < layouts[l].buttonCount; ++b) {
      const UI_BUTTON& btn = layouts[l].buttons[b];
      if (btn.texture >= 23) continue;
      for (const RECT& r : {btn.normalCell, btn.hoverCell, btn.pressedCell}) {
        w[btn.texture] = std::max<int>(w[btn.texture], r.right);
        h[btn.texture] = std::max<int>(h[btn.texture], r.bottom);
      }
    }
  std::vector<Picture> pictures;
  for (int t = 0; t < 23; ++t) pictures.emplace_back(Pow2(w[t]), Pow2(h[t]), kClear);
  std::vector<Art> art;
  art.reserve(pictures.size());
  for (Picture& p : pictures) art.emplace_back(p, face);

  const Picture menu = MenuScreen(face), shop = ShopScreen(face), save = SaveScreen(face),
                settings = SettingsScreen(face), levelUp = LevelUpScreen(face), gallery = PictureScreen(face);
  art[10].Copy(menu, Rect(0, 0, 512, 480), 0, 0);
  art[11].Copy(shop, Rect(0, 0, 512, 480), 0, 0);
  art[13].Copy(save, Rect(0, 0, 512, 480), 0, 0);
  art[15].Copy(gallery, Rect(0, 0, 512, 480), 0, 0);
  art[17].Copy(levelUp, Rect(0, 0, 512, 480), 0, 0);
  art[20].Copy(settings, Rect(512, 0, 640, 480), 385, 0);
  Portrait(art[20], Rect(0, 0, 313, 356), 1);

  LayoutCells(art, layouts);
  // The battle bar's other face of the companion and hero-form buttons (the companion fights, the
  // hero stands in another form; a click undoes it), which the battle takes from these cells of
  // its texture, named by no layout.
  const RECT alternate[3] = {{259, 326, 326, 348}, {259, 347, 326, 369}, {259, 368, 326, 390}};
  for (int look = 0; look < 3; ++look) ButtonFace(art[18], alternate[look], look, "換回");
  // The menu bars (the layouts' lower bar): a gold rule on a dark band.
  for (auto [t, width] : {std::pair{10, 512}, std::pair{5, 128}}) {
    const RECT r{0, 480, width, 512};
    art[t].Gradient(r, Rgb(20, 28, 60, 235), Rgb(40, 52, 96, 235));
    art[t].Fill(Rect(0, 495, width, 497), Rgb(200, 165, 80));
  }
  WalkPanel(art[0]);
  TalkArt(art[1]);
  GotoArt(art[2]);
  ScrollSprites(art[3]);
  UiB(art[4]);
  UiC(art[5], menu);
  UiD(art[6]);
  UiE(art[7]);
  Portrait(art[8], Rect(0, 0, 256, 356), 2);
  Portrait(art[8], Rect(256, 0, 512, 356), 3);
  ChoiceArt(art, layouts[13]);
  UiG(art[9]);
  UiJ(art[12], face, shop, save);
  UiL(art[14], gallery);
  UiN(art[16], settings);
  Ui9(art[18], layouts[11]);
  Ui91(art[19], levelUp);
  UiAtt(art[21], layouts[11]);
  LockArt(art[22]);
  // Every cell the layouts name, and the fixed pieces the screens take, padded at their edges.
  for (int l = 0; l < kLayoutCount; ++l)
    for (int b = 0; b < layouts[l].buttonCount; ++b) {
      const UI_BUTTON& btn = layouts[l].buttons[b];
      if (btn.texture >= art.size() || (l == 14 && b == 4)) continue;
      for (const RECT& r : {btn.normalCell, btn.hoverCell, btn.pressedCell}) art[btn.texture].Pad(r);
    }
  for (const auto& [t, r] : FixedPieces()) art[t].Pad(r);
  FreeLayouts(layouts);

  for (int t = 0; t < 23; ++t) {
    std::vector<uint8_t> bytes;
    if (!EncodePicture(out, pictures[t], true, true, &bytes)) return false;
    entries.push_back({names[t], std::move(bytes)});
  }
  return true;
}

}  // namespace sample
