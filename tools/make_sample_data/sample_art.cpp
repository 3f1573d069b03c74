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

// A small deterministic noise source.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

uint32_t Shade(uint32_t base, int delta) {
  return Rgb(int((base >> 16) & 0xFF) + delta, int((base >> 8) & 0xFF) + delta, int(base & 0xFF) + delta,
             int(base >> 24));
}

}  // namespace

bool EncodePicture(Output& out, const Picture& p, bool dds, bool alpha, ByteVec* bytes) {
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

namespace {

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

// A bolt's ribbon: the lightning draws it textured across its width from the middle (u = 0) to the
// edge (u = 1), adding its light: bright yellow in the middle, fading to nothing at the edge.
Picture Levin(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float v = std::pow(1.0f - float(x) / (size - 1), 1.5f);
      p.At(x, y) = Rgb(int(255 * v), int(220 * v), int(120 * v), int(255 * v));
    }
  return p;
}

// The colours of fire by heat (0 the cool red edge, 1 the white-yellow core).
uint32_t FireColour(float heat, float alpha) {
  heat = std::clamp(heat, 0.0f, 1.0f);
  return Rgb(int(210 + 45 * std::min(1.0f, heat * 2)), int(50 + 200 * heat), int(20 + 170 * heat * heat * heat),
             int(255 * std::clamp(alpha, 0.0f, 1.0f)));
}

// A ball of fire for blending over the scene: its colours (not darkened toward the edge, the
// picture's alpha makes the edge soft) run from a white-yellow core to a red rim.
Picture FireBall(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
      p.At(x, y) = FireColour(1.0f - d * 1.2f, std::pow(1.0f - d, 0.8f));
    }
  return p;
}

// A tongue of flame standing on the bottom edge: wide and yellow at its root, narrowing to a red tip
// at the top, its edges soft (its alpha; the colours are not darkened toward them).
Picture Flame(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float up = 1.0f - (y + 0.5f) / size;  // 0 at the root, 1 at the tip
      const float half = 0.46f * std::sqrt(std::max(0.0f, 1.0f - up)) * (0.55f + 0.45f * std::min(1.0f, up * 4));
      const float dx = std::fabs((x + 0.5f) / size - 0.5f);
      const float edge = half > 0 ? 1.0f - dx / half : 0.0f;
      const float v = std::clamp(edge * 1.6f, 0.0f, 1.0f) * std::clamp((1.0f - up) * 1.4f, 0.0f, 1.0f);
      p.At(x, y) = FireColour(edge * (1.1f - up), v);
    }
  return p;
}

bool ModelTextures(Output& out) {
  ArchiveEntries entries;
  auto add = [&](const std::string& name, const Picture& p, bool dds, bool alpha) {
    ByteVec bytes;
    if (!EncodePicture(out, p, dds, alpha, &bytes)) return false;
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
            both("crate", Crate(64)) &&
            both("bump_stone", stone) && both("bump_stone-dot3", stoneDot3) &&
            add("shadow.dds", Glow(64, Rgb(0, 0, 0), 1.0f), true, true) &&
            add("sun.dds", Glow(64, Rgb(255, 250, 220), 0.6f), true, true) &&
            add("aura.dds", Glow(32, Rgb(120, 200, 255), 0.8f), true, true) &&
            add("fire.dds", FireBall(32), true, true) && add("levin.dds", Levin(32), true, true) &&
            add("flame.dds", Flame(32), true, true);
  // The figures' clothes and skins.
  for (uint32_t colour : kFigureColours) {
    if (!ok) break;
    const std::string name = FigureTexture(colour);
    ok = both(name.substr(0, name.size() - 4), Noise(32, 0xFF000000u | colour, 10, colour));
  }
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

// ---- loading pictures ----

// The three pictures stand in turn before whatever scene is loading, so they name no place: a
// landscape at three times of day, and the word "Loading" in the lower right.
bool LoadingPictures(Output& out, Typeface& face, ArchiveEntries& entries) {
  for (int i = 0; i < 3; ++i) {
    Picture p(512, 512);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        const float t = float(y) / 385;
        const bool hill = y > 260 + 30 * std::sin(x * 0.02f + i) ;
        p.At(x, y) = hill ? Rgb(40 + 20 * i, 90 - 10 * i, 50) : Rgb(int(60 + 120 * t), int(80 + 100 * t), 160 + 40 * i);
      }
    face.Draw(p, kLoadingWordX, kLoadingWordY, "Loading", 24, Rgb(230, 230, 230));
    ByteVec bytes;
    if (!EncodePicture(out, p, true, false, &bytes)) return false;
    entries.push_back({"Load" + std::to_string(i + 1) + ".dds", std::move(bytes)});
  }
  return true;
}

// ---- item icons ----

// An icon drawn on 64 x 64 texels.
Picture SmallIcon(int item) {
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

// The screens show an icon's texels (0, 0)-(128, 128): the icon doubled.
Picture Icon(int item) {
  const Picture small = SmallIcon(item);
  Picture p(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) p.At(x, y) = small.argb[size_t(y / 2) * 64 + x / 2];
  return p;
}

bool Icons(Output& out) {
  ArchiveEntries entries;
  for (int item = 1; item <= kSampleItems; ++item) {
    char name[32];
    std::snprintf(name, sizeof name, "tool%03d.dds", item);
    ByteVec bytes;
    if (!EncodePicture(out, Icon(item), true, true, &bytes)) return false;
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
  return ModelTextures(out) && InterfacePictures(out, *face, menu) && LoadingPictures(out, *face, menu) &&
         out.Write("menu.abs", BuildArchive(menu)) && Icons(out);
}

}  // namespace sample
