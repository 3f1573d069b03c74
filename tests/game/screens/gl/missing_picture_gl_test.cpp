// Screens drawn by the program on the OpenGL device from the sample game with one picture of
// menu.abs cut short or made of random bytes: the picture's places show what lies under them, as
// they would under a picture that draws nothing at all (the same picture made fully transparent),
// and nothing else in its stead; the rest of the screen, its texts included, is drawn as ever.
// QV_FRAME_DIR=folder saves each frame as a picture to look at.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/image_files.h"
#include "fixtures/model_bytes.h"
#include "game/runtime/runtime_fixture.h"
#include "game/screens/gl/read_back.h"
#include "screens/screens.h"

namespace {

using glshots::Rgb;
using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The entries of an archive: a count, 40-byte names, sizes, then the entries back to back.
Entries ReadArchive(const std::vector<uint8_t>& b) {
  Entries out;
  const uint32_t n = U32At(b, 0);
  size_t at = 4 + 44 * size_t(n);
  for (uint32_t i = 0; i < n; ++i) {
    const char* name = reinterpret_cast<const char*>(b.data() + 4 + 40 * i);
    const uint32_t size = U32At(b, 4 + 40 * size_t(n) + 4 * i);
    out.emplace_back(std::string(name, strnlen(name, 40)), std::vector<uint8_t>(b.begin() + at, b.begin() + at + size));
    at += size;
  }
  return out;
}

struct Damage {
  const char* name;
  std::vector<uint8_t> (*change)(const std::vector<uint8_t>&);
};
const Damage kDamages[] = {
    {"cut short", [](const std::vector<uint8_t>& b) { return std::vector<uint8_t>(b.begin(), b.begin() + b.size() / 2); }},
    {"of random bytes",
     [](const std::vector<uint8_t>& b) {
       std::vector<uint8_t> r(b.size());
       uint32_t x = 12345;
       for (uint8_t& c : r) {
         x = x * 1103515245u + 12345u;
         c = static_cast<uint8_t>(x >> 16);
       }
       return r;
     }},
};

struct Place {
  const char* name;
  int screen;
  const char* entry;
  int uiTexture;
};
// The title's picture and buttons, and a menu screen's tabs and background.
const Place kPlaces[] = {
    {"the title", SCREEN_TITLE, "UI-L.dds", 14},
    {"the status screen's tabs", SCREEN_STATUS, "UI-A.dds", 3},
    {"the status screen's background", SCREEN_STATUS, "UI-H.dds", 10},
};

class MissingPictureGl : public rttest::RuntimeTest {
 protected:
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  // The sample's data with `entry` of menu.abs changed by `damage`; the program started on it.
  // `size` becomes the picture's width and height as the sample has it.
  void StartWith(const char* entry, const Damage& damage, uint32_t size[2]) {
    main_.reset();
    const std::filesystem::path sample = QV_SAMPLE_DIR, data = dir_.Path();
    for (const auto& e : std::filesystem::directory_iterator(sample)) {
      const std::filesystem::path to = data / e.path().filename();
      if (e.path().filename() == "menu.abs" || std::filesystem::exists(std::filesystem::symlink_status(to))) continue;
      std::filesystem::create_symlink(e.path(), to);
    }
    Entries entries = ReadArchive(FileBytes(sample / "menu.abs"));
    bool found = false;
    for (auto& [name, bytes] : entries) {
      if (name != entry) continue;
      size[0] = U32At(bytes, 16);
      size[1] = U32At(bytes, 12);
      bytes = damage.change(bytes);
      found = true;
    }
    ASSERT_TRUE(found) << entry;
    std::filesystem::remove(data / "menu.abs");
    const std::vector<uint8_t> archive = qvtest::BuildAbs(entries);
    std::ofstream(data / "menu.abs", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    Start(0);
    ASSERT_NE(main_, nullptr);
  }

  // A picture as large as the sample's, fully transparent, loaded into a slot of its own.
  int ClearPicture(const uint32_t size[2]) {
    qvtest::DdsDesc d;
    d.width = size[0];
    d.height = size[1];
    d.pfFlags = 0x41;
    d.a = 0xFF000000;
    const qvtest::ImgBytes bytes = qvtest::DdsFile(d, qvtest::ImgBytes(size_t(size[0]) * size[1] * 4, 0));
    const std::string path = dir_.File("clear.dds");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return engine().CreateTextureMenu(path.c_str());
  }

  // One frame of the screen: the title over its scene (the camera at the key of its path that
  // shows the menu over the ground), a menu screen over a cleared frame.
  std::vector<Rgb> Frame(int screen, const std::string& name) {
    QUORVEX& e = engine();
    gd().sessionFlag = 1;
    gd().screen = screen;
    gd().inputFlags = 0;
    gd().money = 4321;
    gd().partyIds[0] = 1;
    if (screen == SCREEN_TITLE) {
      e.m_FrameKey = 40;
      view().RenderTitleFrame();
    } else {
      e.Clear(7, 0);
      view().DrawMenuScreen();
    }
    int w = 0, h = 0;
    std::vector<Rgb> px = glshots::ReadBack(device(), name.c_str(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    return px;
  }
};

// Colours in a band of the frame: how many pixels are not black, and how many distinct colours.
int Lit(const std::vector<Rgb>& px, RECT r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += px[y * 640 + x].r + px[y * 640 + x].g + px[y * 640 + x].b > 30;
  return n;
}

TEST_F(MissingPictureGl, APictureThatDoesNotLoadLeavesItsPlacesShowingWhatLiesUnder) {
  for (const Place& place : kPlaces) {
    for (const Damage& damage : kDamages) {
      SCOPED_TRACE(std::string(place.name) + ", " + place.entry + " " + damage.name);
      uint32_t size[2] = {0, 0};
      StartWith(place.entry, damage, size);
      // The clock stands still between the two frames: the title's hero stands alike in both.
      struct StillClock {
        qv::FakeClock& clock;
        explicit StillClock(qv::FakeClock& c) : clock(c) { clock.SetAutoStep(0); }
        ~StillClock() { clock.SetAutoStep(1); }
      } still(clock_);
      const std::string name = std::string("missing_") + place.entry + "_" + damage.name;
      const std::vector<Rgb> damaged = Frame(place.screen, name);
      ASSERT_LT(view().GetUiTexture(place.uiTexture), 0) << "the damaged picture loaded";
      const int clear = ClearPicture(size);
      ASSERT_GE(clear, 0);
      view().m_UiTexture[place.uiTexture] = clear;
      const std::vector<Rgb> under = Frame(place.screen, name + "_transparent");
      ASSERT_EQ(damaged.size(), under.size());
      int differ = 0;
      POINT first{-1, -1};
      for (size_t i = 0; i < damaged.size(); ++i) {
        const Rgb a = damaged[i], b = under[i];
        if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
        if (differ++ == 0) first = POINT{static_cast<LONG>(i % 640), static_cast<LONG>(i / 640)};
      }
      EXPECT_EQ(differ, 0) << "something is drawn in the picture's stead, first at " << first.x << "," << first.y;
      // What lies under is there: the title's scene around and behind its menu, a menu screen's
      // background or, without it, its texts (the money line's white digits).
      if (place.screen == SCREEN_TITLE) {
        EXPECT_GT(Lit(damaged, RECT{206, 250, 423, 476}), 200 * 200 / 2);
      } else if (place.uiTexture != 10) {
        EXPECT_GT(Lit(damaged, RECT{0, 0, 640, 480}), 640 * 480 / 2);
      }
      int white = 0;
      for (int y = 458; y < 476; ++y)
        for (int x = 10; x < 120; ++x) white += damaged[y * 640 + x].r > 200 && damaged[y * 640 + x].g > 200;
      if (place.screen != SCREEN_TITLE) EXPECT_GT(white, 20) << "the money line";
    }
  }
}

}  // namespace
