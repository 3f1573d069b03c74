// The menu screens on the recording backend: a "menu.abs" of small UI textures in the data
// folder, and the 2-D quads a frame drew, with the UI texture, the destination, the texels and
// the level of each.
#pragma once
#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/image_files.h"
#include "fixtures/model_bytes.h"
#include "screens_fixture.h"

namespace scrtest {

// Every UI texture is this many texels square, so texel = coordinate x size.
constexpr int kUiTexSize = 8;

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> SmallDds(uint32_t argb) {
  qvtest::DdsDesc d;
  d.width = d.height = kUiTexSize;
  d.pfFlags = 0x41;
  d.a = 0xFF000000;
  qvtest::ImgBytes payload;
  for (int i = 0; i < kUiTexSize * kUiTexSize; ++i) qvtest::Put32(payload, argb);
  return qvtest::DdsFile(d, payload);
}

// The 48 header bytes of a save file, built field by field.
inline std::vector<uint8_t> SaveHeaderBytes(int money, std::array<uint16_t, 4> party, int32_t scene) {
  qvtest::ImgBytes b;
  qvtest::Put32(b, 3);  // save count
  for (int v : {1, 2, 3, 4, 5, 6}) qvtest::Put32(b, static_cast<uint32_t>(v));
  qvtest::Put32(b, static_cast<uint32_t>(money));
  for (uint16_t id : party) qvtest::Put16(b, id);
  for (int k = 0; k < 4; ++k) qvtest::Put8(b, static_cast<uint32_t>(10 + k));
  qvtest::Put32(b, static_cast<uint32_t>(scene));
  return b;
}

// A save file that reads whole: the header, and the rest of a save of that party (zero-filled,
// which every check of the load accepts).
inline std::vector<uint8_t> SaveFileBytes(int money, std::array<uint16_t, 4> party, int32_t scene) {
  std::vector<uint8_t> b = SaveHeaderBytes(money, party, scene);
  size_t filled = 0;
  for (uint16_t id : party) filled += id != 0;
  b.resize(124948 + 48 * filled, 0);
  return b;
}

class MenuTest : public ScreenTest {
 protected:
  // A quad of Render2D: the UI texture index (-1 for another texture), its destination in
  // pixels, its texel rectangle and its level (the colour's alpha byte).
  struct Quad2D {
    int ui = -1;
    const void* texture = nullptr;
    RECT dst{};
    RECT texels{};
    int level = 0;
  };

  // `missing`: UI textures the archive leaves out.
  void StartMenu(int mode, int music = 1, int sound = 1, std::initializer_list<int> missing = {}) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (int i = 0; i < kUiTextureFiles; ++i)
      if (std::find(missing.begin(), missing.end(), i) == missing.end())
        entries.push_back({kUiTextureFile[i], SmallDds(0xFF204060 + i)});
    const std::vector<uint8_t> abs = qvtest::BuildAbs(entries);
    WriteBytes(dir_.File("menu.abs"), abs);
    std::filesystem::create_directories(dir_.File("sound"));
    fixture::WriteText(dir_.File("sound/ok.mp3"), "ID3");
    fixture::WriteText(dir_.File("sound/cancel.mp3"), "ID3");
    StartAt(mode, music, sound);
  }

  // The sound file the last PlaySound started ("" when none since ClearSound).
  void ClearSound() { std::memset(gd().soundChannel.file, 0, sizeof gd().soundChannel.file); }
  std::string LastSound() {
    const std::string f = gd().soundChannel.file;
    const size_t at = f.rfind('\\');
    return at == std::string::npos ? f : f.substr(at + 1);
  }

  int UiIndexOf(const void* texture) {
    for (int i = 0; i < kUiTextures; ++i) {
      const int slot = view().m_UiTexture[i];
      if (slot >= 0 && engine().m_Textures[slot] == texture) return i;
    }
    return -1;
  }

  // The screen quads drawn since the last ClearCalls.
  std::vector<Quad2D> Quads() {
    std::vector<Quad2D> out;
    const void* bound = nullptr;
    for (const auto& c : qv::rec::Calls(device())) {
      if (c.name == "SetTexture" && !c.args.empty() && c.args[0] == 0) bound = c.object;
      if (c.name.rfind("DrawPrimitive", 0) != 0 || c.stride != sizeof(SCREEN_TEX_VERTEX)) continue;
      const size_t n = c.vertices.size() / sizeof(SCREEN_TEX_VERTEX);
      if (n < 3) continue;
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, u0 = 1e9f, v0 = 1e9f, u1 = -1e9f, v1 = -1e9f;
      DWORD colour = 0;
      for (size_t i = 0; i < n; ++i) {
        SCREEN_TEX_VERTEX v;
        std::memcpy(&v, c.vertices.data() + i * sizeof v, sizeof v);
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        u0 = std::min(u0, v.u), v0 = std::min(v0, v.v), u1 = std::max(u1, v.u), v1 = std::max(v1, v.v);
        colour = v.color;
      }
      Quad2D q;
      q.texture = bound;
      q.ui = UiIndexOf(bound);
      auto r = [](float f) { return static_cast<LONG>(std::lround(f)); };
      q.dst = RECT{r(x0), r(y0), r(x1), r(y1)};
      q.texels = RECT{r(u0 * kUiTexSize), r(v0 * kUiTexSize), r(u1 * kUiTexSize), r(v1 * kUiTexSize)};
      q.level = static_cast<int>(colour >> 24);
      out.push_back(q);
    }
    return out;
  }

  // The quads drawn from UI texture `ui`.
  std::vector<Quad2D> QuadsOf(int ui) {
    std::vector<Quad2D> out;
    for (const Quad2D& q : Quads())
      if (q.ui == ui) out.push_back(q);
    return out;
  }

  // One frame of the menu: the screen drawn, then the click handler, as the world frame runs them.
  void Frame() {
    qv::rec::ClearCalls(device());
    view().DrawMenuScreen();
    view().HandleScreenClick();
  }

  // A left click on button `b` of the screen `s`, hovered there.
  void Hover(int s, int b) {
    gd().hoverScreen = s;
    gd().hoverButton = b;
  }
  // A new press of the left button (each acts once).
  void LeftClick(bool tick = true) {
    gd().inputFlags = 0x100;
    view().NoteLeftPress();
    gd().tickFlags[1] = tick ? 1 : 0;
  }
};

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace scrtest

inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
