// Pictures: the model textures ("texture.abs"), the interface textures and loading pictures
// ("menu.abs") and the item icons ("icon.abs"), written with the image writers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "d3dx8/image.h"
#include "data/game_data.h"
#include "data/ui_layout.h"
#include "sample_data.h"
#include "sample_text.h"

namespace sample {
namespace {

constexpr float kPi = 3.14159265f;

// A small deterministic noise source.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

uint32_t Rgb(int r, int g, int b, int a = 255) {
  auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

uint32_t Shade(uint32_t base, int delta) {
  return Rgb(int((base >> 16) & 0xFF) + delta, int((base >> 8) & 0xFF) + delta, int(base & 0xFF) + delta,
             int(base >> 24));
}

bool Encode(Output& out, const Picture& p, bool dds, bool alpha, ByteVec* bytes) {
  qv::img::Surface s;
  if (!qv::img::FromArgb(p.argb.data(), uint32_t(p.width), uint32_t(p.height),
                         alpha ? qv::img::kFmtA8R8G8B8 : qv::img::kFmtX8R8G8B8, &s))
    return out.Fail("cannot convert a picture");
  bool ok;
  if (dds) {
    qv::img::Image image;
    image.info.width = s.width;
    image.info.height = s.height;
    image.info.format = s.format;
    image.info.fileFormat = qv::img::kFileDds;
    image.surfaces.push_back(std::move(s));
    ok = qv::img::WriteDds(image, bytes);
  } else {
    ok = qv::img::WriteBmp(s, bytes);
  }
  return ok ? true : out.Fail("cannot encode a picture");
}

// ---- model textures ----

Picture Noise(int size, uint32_t base, int amount, uint32_t seed) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int n = int(Hash(x, y, seed) % (2 * amount + 1)) - amount;
      const int m = int(Hash(x / 4, y / 4, seed + 1) % (amount + 1)) - amount / 2;
      p.At(x, y) = Shade(base, n + m);
    }
  return p;
}

Picture Bricks(int size, uint32_t base, uint32_t mortar, int rows) {
  Picture p = Noise(size, base, 12, 7);
  const int h = size / rows;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int row = y / h;
      const int off = (row % 2) * (h);
      if (y % h < 2 || (x + off) % (2 * h) < 2) p.At(x, y) = mortar;
    }
  return p;
}

Picture Planks(int size, uint32_t base) {
  Picture p = Noise(size, base, 10, 11);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int grain = int(8 * std::sin((x + 3 * std::sin(y * 0.2f)) * 0.6f));
      p.At(x, y) = Shade(p.At(x, y), grain);
      if (x % (size / 4) == 0) p.At(x, y) = Shade(base, -60);
    }
  return p;
}

Picture Crate(int size) {
  Picture p = Planks(size, Rgb(150, 105, 60));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const bool frame = x < 6 || y < 6 || x >= size - 6 || y >= size - 6 || std::abs(x - y) < 4;
      if (frame) p.At(x, y) = Rgb(100, 65, 35);
    }
  return p;
}

Picture Sky(int size, int face) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float t = face == 4 ? 0.0f : face == 5 ? 1.0f : float(y) / size;
      const int cloud = (Hash(x / 8, y / 8, face) % 100) < 12 ? 40 : 0;
      p.At(x, y) = Rgb(int(90 + 110 * t) + cloud, int(140 + 80 * t) + cloud, int(230 + 20 * t) + cloud);
    }
  return p;
}

Picture Glow(int size, uint32_t colour, float sharp) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float v = std::pow(std::max(0.0f, 1.0f - d), sharp);
      p.At(x, y) = Rgb(int(((colour >> 16) & 0xFF) * v), int(((colour >> 8) & 0xFF) * v),
                       int((colour & 0xFF) * v), int(255 * v));
    }
  return p;
}

bool ModelTextures(Output& out) {
  ArchiveEntries entries;
  auto add = [&](const std::string& name, const Picture& p, bool dds, bool alpha) {
    ByteVec bytes;
    if (!Encode(out, p, dds, alpha, &bytes)) return false;
    entries.push_back({name, std::move(bytes)});
    return true;
  };
  // Textures named .bmp in the models come in both forms: the DDS mode of the engine looks for the
  // base name with ".dds".
  auto both = [&](const std::string& base, const Picture& p) {
    return add(base + ".bmp", p, false, false) && add(base + ".dds", p, true, false);
  };
  const Picture stone = Bricks(64, Rgb(140, 135, 125), Rgb(80, 75, 70), 4);
  std::vector<uint32_t> normals(stone.argb.size());
  qv::img::ComputeNormalMap(stone.argb.data(), 64, 64, 0, qv::img::kChannelLuminance, 4.0f, normals.data());
  Picture stoneDot3(64, 64);
  stoneDot3.argb = normals;
  Picture water = Noise(64, Rgb(50, 110, 170, 160), 10, 3);
  bool ok = add("grass.dds", Noise(64, Rgb(70, 140, 60), 18, 1), true, false) &&
            add("forest.dds", Noise(64, Rgb(60, 100, 45), 22, 2), true, false) &&
            add("sand.dds", Noise(64, Rgb(200, 175, 120), 14, 4), true, false) &&
            add("plank.dds", Planks(64, Rgb(170, 120, 70)), true, false) &&
            add("water.dds", water, true, true) && both("floor", Planks(64, Rgb(190, 150, 100))) &&
            both("wall", Bricks(64, Rgb(170, 150, 130), Rgb(110, 100, 90), 4)) &&
            both("crate", Crate(64)) && both("cloth", Noise(32, Rgb(230, 230, 230), 8, 9)) &&
            both("bump_stone", stone) && both("bump_stone-dot3", stoneDot3) &&
            add("shadow.dds", Glow(64, Rgb(0, 0, 0), 1.0f), true, true) &&
            add("sun.dds", Glow(64, Rgb(255, 250, 220), 0.6f), true, true) &&
            add("aura.dds", Glow(32, Rgb(120, 200, 255), 0.8f), true, true);
  for (int i = 1; ok && i <= 5; ++i)
    ok = add("sun_" + std::to_string(i) + ".dds",
             Glow(64, Rgb(255 - 20 * i, 200 + 10 * i, 150 + 20 * i), 1.0f + 0.5f * i), true, true);
  static const char* faces[6] = {"RT", "LF", "UP", "DN", "FR", "BK"};
  const int faceKind[6] = {0, 0, 4, 5, 0, 0};
  for (int i = 0; ok && i < 6; ++i)
    ok = add(std::string("sky-all_") + faces[i] + ".dds", Sky(64, faceKind[i]), true, false);
  for (int i = 1; ok && i <= 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "GetDie01-%02d.dds", i);
    ok = add(name, Glow(64, Rgb(255, 200 - 20 * i, 80 + 20 * i), 0.5f + 0.3f * i), true, true);
  }
  return ok && out.Write("texture.abs", BuildArchive(entries));
}

// ---- interface textures ----

const char* const kUiNames[23] = {"main.dds", "talk.dds", "goto.dds", "UI-A.dds", "UI-B.dds",
                                  "UI-C.dds", "UI-D.dds", "UI-E.dds", "UI-F.dds", "UI-G.dds",
                                  "UI-H.dds", "UI-I.dds", "UI-J.dds", "UI-K.dds", "UI-L.dds",
                                  "UI-M.dds", "UI-N.dds", "UI-10.dds", "UI-9.dds", "UI-9-1.dds",
                                  "UI-E02.dds", "UI-ATT.dds", "AttLock1.dds"};

struct Cell {
  RECT r;
  int look;  // 0 normal, 1 hover, 2 pressed
  const char* label;
  bool hollow = false;  // a frame drawn over other art: only its edge, the inside stays clear
};

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void DrawCell(Picture& p, Typeface& face, const Cell& c) {
  static const uint32_t top[3] = {Rgb(70, 96, 150, 235), Rgb(200, 160, 70, 245), Rgb(30, 40, 70, 245)};
  static const uint32_t bottom[3] = {Rgb(28, 40, 80, 235), Rgb(130, 90, 30, 245), Rgb(50, 64, 100, 245)};
  static const uint32_t edge[3] = {Rgb(176, 192, 230), Rgb(255, 230, 140), Rgb(120, 136, 170)};
  const int h = std::max<int>(1, c.r.bottom - c.r.top);
  if (c.hollow) {
    p.Fill(c.r.left, c.r.top, c.r.right, c.r.bottom, Rgb(0, 0, 0, 0));
    for (int k = 0; k < 2; ++k) {
      const uint32_t colour = k == 0 ? edge[c.look] : Rgb(28, 40, 80, 235);
      p.Fill(c.r.left + k, c.r.top + k, c.r.right - k, c.r.top + k + 1, colour);
      p.Fill(c.r.left + k, c.r.bottom - k - 1, c.r.right - k, c.r.bottom - k, colour);
      p.Fill(c.r.left + k, c.r.top + k, c.r.left + k + 1, c.r.bottom - k, colour);
      p.Fill(c.r.right - k - 1, c.r.top + k, c.r.right - k, c.r.bottom - k, colour);
    }
    return;
  }
  for (int y = c.r.top; y < c.r.bottom; ++y) {
    const float t = float(y - c.r.top) / h;
    uint32_t colour = 0;
    for (int s = 0; s < 32; s += 8) {
      const float a = float((top[c.look] >> s) & 0xFF), b = float((bottom[c.look] >> s) & 0xFF);
      colour |= uint32_t(a + (b - a) * t + 0.5f) << s;
    }
    p.Fill(c.r.left, y, c.r.right, y + 1, colour);
  }
  p.Fill(c.r.left, c.r.top, c.r.right, c.r.top + 1, edge[c.look]);
  p.Fill(c.r.left, c.r.bottom - 1, c.r.right, c.r.bottom, edge[c.look]);
  p.Fill(c.r.left, c.r.top, c.r.left + 1, c.r.bottom, edge[c.look]);
  p.Fill(c.r.right - 1, c.r.top, c.r.right, c.r.bottom, edge[c.look]);
  if (c.label && *c.label && h >= 14) {
    const int px = std::clamp(h - 8, 10, 20);
    const int w = face.Measure(c.label, px);
    if (w > c.r.right - c.r.left - 2) return;  // no room: the cell stays a plain button
    const int x = c.r.left + std::max(2, int(c.r.right - c.r.left - w) / 2) + (c.look == 2 ? 1 : 0);
    const int y = c.r.top + (h - px) / 2 + (c.look == 2 ? 1 : 0);
    face.Draw(p, x, y, c.label, px, c.look == 1 ? Rgb(60, 30, 0) : Rgb(240, 240, 255));
  }
}

int Pow2(int v) {
  int n = 64;
  while (n < v) n *= 2;
  return n;
}

// Labels of the buttons whose meaning is fixed: the title menu, the five menu tabs, the party,
// the list filters and the system screen's commands (drawn where the cell has room for them).
const char* Label(int layout, int button) {
  static const char* const title[5] = {"新的旅程", "讀取進度", "遊戲設定", "圖片欣賞", "離開遊戲"};
  static const char* const tabs[5] = {"狀態", "道具", "裝備", "魔法", "系統"};
  static const char* const party[4] = {"塔維爾", "莉瑞莎", "歐布倫", "米波"};
  static const char* const items[8] = {"恢復", "裝備", "劇情", "其它", "整理", "上一個", "下一個", nullptr};
  static const char* const magic[6] = {"攻擊", "恢復", "輔助", "特技", "上一個", "下一個"};
  static const char* const system[8] = {"劇情提示", "歷史背景", "設定", "存檔", "讀檔", "離開", "上一個", "下一個"};
  static const char* const battle[8] = {"攻擊", "魔法", "召喚", "道具", "特技", "待機", "變身", "逃跑"};
  static const char* const battleTabs[6] = {"恢復", "其它", "攻擊", "輔助", "恢復", "特技"};
  if (layout == 0 && button < 5) return title[button];
  if (layout >= 4 && layout <= 8 && button < 5) return tabs[button];
  if ((layout == 4 || layout == 6 || layout == 7) && button >= 5 && button <= 8) return party[button - 5];
  if (layout == 5 && button >= 5 && button <= 12) return items[button - 5];
  if (layout == 6 && button >= 9 && button <= 14) return magic[button - 9];
  if (layout == 7 && (button == 9 || button == 10)) return button == 9 ? "上一個" : "下一個";
  if (layout == 8 && button >= 5 && button <= 12) return system[button - 5];
  if (layout == 9 && button == 0) return "離開";
  if (layout == 11 && button >= 1 && button <= 8) return battle[button - 1];
  if (layout == 11 && button >= 19 && button <= 24) return battleTabs[button - 19];
  if (layout == 12 && button >= 2 && button <= 4) return button == 2 ? "離開" : button == 3 ? "上一個" : "下一個";
  return nullptr;
}

bool UiTextures(Output& out, Typeface& face, ArchiveEntries& entries) {
  UI_LAYOUT layouts[kLayoutCount] = {};
  BuildLayouts(layouts);
  std::vector<std::vector<Cell>> cells(23);
  for (int l = 0; l < kLayoutCount; ++l)
    for (int b = 0; b < layouts[l].buttonCount; ++b) {
      const UI_BUTTON& btn = layouts[l].buttons[b];
      if (btn.texture >= 23) continue;
      const char* label = Label(l, b);
      const RECT rs[3] = {btn.normalCell, btn.hoverCell, btn.pressedCell};
      // The battle's party and enemy panel frames lie over their bars and portraits.
      const bool hollow = l == 11 && ((b >= 11 && b <= 14) || (b >= 31 && b <= 33));
      for (int k = 0; k < 3; ++k)
        if (!Empty(rs[k])) cells[btn.texture].push_back({rs[k], k, label, hollow});
    }
  FreeLayouts(layouts);
  // The battle commands' alternate face (send the companion back, leave the hero's form).
  static const RECT kAltFace[3] = {{259, 326, 326, 348}, {259, 347, 326, 369}, {259, 368, 326, 390}};
  for (int k = 0; k < 3; ++k) cells[18].push_back({kAltFace[k], k, "返回"});
  // The battle panels' bars and portraits, drawn below as flat colours.
  struct Strip {
    RECT r;
    uint32_t colour;
  };
  static const Strip kBattleStrips[] = {
      {{0, 401, 85, 408}, Rgb(220, 50, 40)},   {{0, 410, 85, 417}, Rgb(50, 120, 230)},
      {{0, 419, 85, 426}, Rgb(60, 190, 80)},   {{0, 428, 55, 438}, Rgb(230, 190, 60)},
      {{0, 439, 68, 443}, Rgb(240, 240, 240)}, {{0, 445, 65, 448}, Rgb(230, 110, 30)},
      {{0, 450, 112, 453}, Rgb(240, 240, 240)}};
  static const uint32_t kPortrait[4] = {Rgb(150, 90, 60), Rgb(170, 80, 130), Rgb(80, 120, 90), Rgb(90, 100, 160)};
  // The software cursor's five shapes in "talk.dds".
  for (int i = 0; i < 5; ++i) cells[1].push_back({RECT{1 + 32 * i, 160, 33 + 32 * i, 192}, 3, nullptr});
  for (int t = 0; t < 23; ++t) {
    int w = 128, h = 128;
    for (const Cell& c : cells[t]) {
      w = std::max<int>(w, c.r.right);
      h = std::max<int>(h, c.r.bottom);
    }
    if (t == 14) {  // the title picture of the title menu
      w = std::max(w, 512);
      h = std::max(h, 512);
    }
    Picture p(Pow2(w), Pow2(h), Rgb(16, 24, 48, 200));
    // A faint diagonal pattern shows the panel areas.
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if ((x + y) % 16 == 0) p.At(x, y) = Rgb(40, 56, 96, 210);
    for (int look = 0; look < 3; ++look)
      for (const Cell& c : cells[t])
        if (c.look == look) DrawCell(p, face, c);
    for (const Cell& c : cells[t]) {
      if (c.look != 3) continue;  // cursor arrows, on a clear cell: only the arrow is drawn
      // (with a texel around it, which the filtering reaches at the cell's edges)
      p.Fill(c.r.left - 1, c.r.top - 1, c.r.right + 1, c.r.bottom + 1, Rgb(0, 0, 0, 0));
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x <= y / 2 + 1 && x < 16; ++x) {
          const bool edge = x == 0 || x == y / 2 + 1 || y == 23;
          p.Blend(c.r.left + 2 + x, c.r.top + 2 + y, edge ? Rgb(20, 20, 20) : Rgb(250, 240, 200), 255);
        }
    }
    if (t == 18) {
      for (const Strip& strip : kBattleStrips)
        p.Fill(strip.r.left, strip.r.top, strip.r.right, strip.r.bottom, strip.colour);
      for (int k = 0; k < 4; ++k) {
        const RECT r{5 + 63 * k, 325, 66 + 63 * k, 398};
        DrawCell(p, face, Cell{r, 0, nullptr});
        p.Fill(r.left + 14, r.top + 10, r.right - 14, r.top + 40, kPortrait[k]);  // a head
        p.Fill(r.left + 6, r.top + 44, r.right - 6, r.bottom - 2, kPortrait[k]);  // shoulders
      }
    }
    if (t == 14) {
      const RECT pic{308, 231, 511, 457};
      for (int y = pic.top; y < pic.bottom; ++y)
        for (int x = pic.left; x < pic.right; ++x)
          p.At(x, y) = Rgb(0, 0, 0, 0);
      face.Draw(p, pic.left + 20, pic.top + 20, "Veltrane", 34, Rgb(255, 230, 150));
      face.Draw(p, pic.left + 30, pic.top + 70, "晨風之旅", 36, Rgb(255, 255, 255));
    }
    ByteVec bytes;
    if (!Encode(out, p, true, true, &bytes)) return false;
    entries.push_back({kUiNames[t], std::move(bytes)});
  }
  return true;
}

bool LoadingPictures(Output& out, Typeface& face, ArchiveEntries& entries) {
  static const char* const captions[3] = {"晨風村", "林間小徑", "北方荒野"};
  for (int i = 0; i < 3; ++i) {
    Picture p(512, 512);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        const float t = float(y) / 385;
        const bool hill = y > 260 + 30 * std::sin(x * 0.02f + i) ;
        p.At(x, y) = hill ? Rgb(40 + 20 * i, 90 - 10 * i, 50) : Rgb(int(60 + 120 * t), int(80 + 100 * t), 160 + 40 * i);
      }
    face.Draw(p, 40, 320, captions[i], 40, Rgb(255, 255, 240));
    face.Draw(p, 360, 350, "Loading", 24, Rgb(230, 230, 230));
    ByteVec bytes;
    if (!Encode(out, p, true, false, &bytes)) return false;
    entries.push_back({"Load" + std::to_string(i + 1) + ".dds", std::move(bytes)});
  }
  return true;
}

// ---- item icons ----

Picture Icon(int item) {
  Picture p(64, 64, Rgb(0, 0, 0, 0));
  const uint32_t colour[4] = {Rgb(220, 60, 60), Rgb(80, 140, 230), Rgb(200, 180, 90), Rgb(120, 200, 120)};
  const uint32_t c = colour[item % 4];
  if (item <= 5) {  // a bottle
    for (int y = 8; y < 58; ++y)
      for (int x = 8; x < 56; ++x) {
        const float dx = x - 32.0f, dy = y - 38.0f;
        const bool neck = y < 26 && std::abs(dx) < 6;
        if (neck || dx * dx + dy * dy < 380) p.At(x, y) = y < 24 ? Rgb(160, 120, 80) : Shade(c, int(-dy));
      }
  } else if (item == 6) {  // a letter
    p.Fill(10, 16, 54, 48, Rgb(240, 232, 210));
    for (int line = 0; line < 4; ++line) p.Fill(16, 22 + 6 * line, 48 - 4 * (line % 2), 24 + 6 * line, Rgb(90, 80, 70));
    p.Fill(28, 40, 36, 46, Rgb(190, 40, 40));
  } else if (item <= 8) {  // a blade
    for (int i = 0; i < 44; ++i)
      for (int w = -3; w <= 3; ++w) p.At(std::clamp(10 + i + w, 0, 63), std::clamp(54 - i, 0, 63)) = Rgb(210, 215, 230);
    p.Fill(8, 46, 22, 50, Rgb(140, 90, 40));
  } else {  // a piece of gear
    p.Fill(14, 14, 50, 50, c);
    p.Fill(20, 20, 44, 44, Shade(c, 40));
  }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (x == 0 || y == 0 || x == 63 || y == 63) p.At(x, y) = Rgb(230, 210, 150);
  return p;
}

bool Icons(Output& out) {
  ArchiveEntries entries;
  for (int item = 1; item <= kSampleItems; ++item) {
    char name[32];
    std::snprintf(name, sizeof name, "tool%03d.dds", item);
    ByteVec bytes;
    if (!Encode(out, Icon(item), true, true, &bytes)) return false;
    entries.push_back({name, std::move(bytes)});
  }
  return out.Write("icon.abs", BuildArchive(entries));
}

}  // namespace

bool WriteSampleArt(Output& out) {
  std::string error;
  std::unique_ptr<Typeface> face = Typeface::Open(&error);
  if (!face) return out.Fail(error);
  ArchiveEntries menu;
  return ModelTextures(out) && UiTextures(out, *face, menu) && LoadingPictures(out, *face, menu) &&
         out.Write("menu.abs", BuildArchive(menu)) && Icons(out);
}

}  // namespace sample
