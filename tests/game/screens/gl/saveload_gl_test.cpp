// The save screen's slot drawn by the program on the OpenGL device from the sample game's art,
// fonts and database, read back: each figure of a slot stays inside its box at every mode; a save
// whose picture is missing or damaged is listed as it is with its picture, a plain box in the
// picture's place.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../runtime/runtime_fixture.h"
#include "data/save_game.h"
#include "screens/screens.h"
#include "win32/paths.h"

namespace {

class SaveLoadGl : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    const std::filesystem::path sample(QV_SAMPLE_DIR);
    for (const char* name : {"menu.abs", "icon.abs", "font", "Veltrane.dat", "Veltrane.sys"})
      std::filesystem::create_symlink(sample / name, std::filesystem::path(dir_.Path()) / name);
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  // The save screen over black in load mode; the back buffer as 0xRRGGBB values, top row first.
  std::vector<DWORD> Draw() {
    QUORVEX& e = engine();
    const int w = view().m_SetGame.width, h = view().m_SetGame.height;
    EXPECT_EQ(e.Clear(0xFF000000), S_OK);
    view().DrawMenuScreen();
    std::vector<DWORD> out(static_cast<size_t>(w) * h, 0);
    IDirect3DSurface8* back = nullptr;
    if (device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != S_OK) return out;
    D3DLOCKED_RECT locked;
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == S_OK) {
      for (int y = 0; y < h; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (int x = 0; x < w; ++x)
          out[static_cast<size_t>(y) * w + x] = (DWORD(row[x * 4 + 2]) << 16) | (DWORD(row[x * 4 + 1]) << 8) | row[x * 4];
      }
      back->UnlockRect();
    }
    back->Release();
    Snapshot(out, w, h);
    return out;
  }
  // Pixels that differ between two frames inside a rectangle in design units.
  int Changed(const std::vector<DWORD>& a, const std::vector<DWORD>& b, RECT design) {
    const int w = view().m_SetGame.width;
    auto dx = [this](int x) { return static_cast<int>(static_cast<float>(x) * view().m_Scale[2]); };
    auto dy = [this](int y) { return static_cast<int>(static_cast<float>(y) * view().m_Scale[3]); };
    int n = 0;
    for (int y = dy(design.top); y < dy(design.bottom); ++y)
      for (int x = dx(design.left); x < dx(design.right); ++x)
        n += a[static_cast<size_t>(y) * w + x] != b[static_cast<size_t>(y) * w + x];
    return n;
  }
  // Writes the frame as a binary PPM into QV_PAGE_SNAPSHOT's folder (for looking at it).
  void Snapshot(const std::vector<DWORD>& px, int w, int h) {
    const char* folder = std::getenv("QV_PAGE_SNAPSHOT");
    if (!folder) return;
    std::ofstream f(std::string(folder) + "/saveload-" + std::to_string(w) + "-" + std::to_string(shot_++) + ".ppm",
                    std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (DWORD c : px) {
      const char rgb[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
      f.write(rgb, 3);
    }
  }
  // The colours inside a rectangle in design units, `inset` pixels in from each side.
  std::vector<DWORD> Colours(const std::vector<DWORD>& px, RECT design, int inset) {
    const int w = view().m_SetGame.width;
    auto dx = [this](int x) { return static_cast<int>(static_cast<float>(x) * view().m_Scale[2]); };
    auto dy = [this](int y) { return static_cast<int>(static_cast<float>(y) * view().m_Scale[3]); };
    std::vector<DWORD> out;
    for (int y = dy(design.top) + inset; y < dy(design.bottom) - inset; ++y)
      for (int x = dx(design.left) + inset; x < dx(design.right) - inset; ++x) {
        const DWORD c = px[static_cast<size_t>(y) * w + x];
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
      }
    return out;
  }
  void Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_.File(rel), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  int shot_ = 0;
};

// A save whose figures are as large as a file can make them (money 2147483647 and its negative
// end, a save count and times far beyond play) draws nothing outside the figures' boxes: the
// frame differs from one with small figures only inside them, at every mode.
TEST_F(SaveLoadGl, EachFigureOfASlotStaysInsideItsBox) {
  for (int mode = 0; mode < 3; ++mode) {
    Start(mode);
    ASSERT_NE(main_, nullptr);
    GAME_DATA& g = gd();
    g.screen = SCREEN_SAVELOAD;
    g.layouts[12].selected = 1;
    g.layouts[12].layoutState[0] = 0;
    for (int i = 0; i < 4; ++i) g.partyIds[i] = 0;
    g.partyIds[0] = 1;
    g.party[0].form = 0;
    g.curScene() = 26;
    g.money = 5;
    g.saveCount = 0;
    g.playTime[0] = 1, g.playTime[1] = 2, g.playTime[2] = 3;
    g.playTick = GetTickCount();
    ASSERT_TRUE(qv::MakeDirectories(dir_.File("Save")));
    view().TakeSavePicture();
    ASSERT_EQ(SaveGame(g, 0, &view()), SAVE_WRITTEN);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(qv::ReadWholeFile(SavePath(g, 0), &bytes));
    // The save time as a fixed small figure, so only the figures made large differ.
    PutU32(bytes, 16, 1), PutU32(bytes, 20, 2), PutU32(bytes, 24, 3);
    std::ofstream(dir_.File("Save/VT0.sav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::vector<DWORD> small = Draw();

    for (uint32_t money : {2147483647u, 0x80000000u}) {
      std::vector<uint8_t> large = bytes;
      PutU32(large, 664, money);             // the money a load gives
      PutU32(large, 28, money);              // and the header's
      PutU32(large, 0, 2147483647u);         // save count
      for (int i = 0; i < 3; ++i) PutU32(large, 4 + 4 * i, 2147483647u);   // play time
      for (int i = 0; i < 3; ++i) PutU32(large, 16 + 4 * i, 0x80000000u);  // save time
      std::ofstream(dir_.File("Save/VT0.sav"), std::ios::binary)
          .write(reinterpret_cast<const char*>(large.data()), static_cast<std::streamsize>(large.size()));
      const std::vector<DWORD> big = Draw();
      const int y0 = 94;
      const std::string at = "mode " + std::to_string(mode) + ", money " + std::to_string(static_cast<int32_t>(money));
      EXPECT_GT(Changed(small, big, RECT{420, y0, 603, y0 + 30}), 20) << at << ": the money is drawn";
      EXPECT_GT(Changed(small, big, RECT{510, y0 + 30, 603, y0 + 90}), 20) << at << ": the count and times";
      // On and right of the row's frame (over the scroll bar and off the window) nothing changes.
      EXPECT_EQ(Changed(small, big, RECT{603, y0 - 6, 640, y0 + 92}), 0) << at;
      // Left of the money's box (the place's name) and of the other figures' (their labels).
      EXPECT_EQ(Changed(small, big, RECT{0, y0 - 6, 420, y0 + 30}), 0) << at;
      EXPECT_EQ(Changed(small, big, RECT{0, y0 + 30, 510, y0 + 92}), 0) << at;
      // The rows below are untouched.
      EXPECT_EQ(Changed(small, big, RECT{0, y0 + 92, 640, 480}), 0) << at;
    }
    main_.reset();
    std::filesystem::remove_all(dir_.File("Save"));
  }
}

// Three slots of one save, each drawn with its picture, without it, with it cut short and with a
// header that is no picture's; beside them a damaged save and a picture without its save. A save
// whose picture cannot be read is listed exactly as with its picture (place, money, times, label,
// party), with one plain colour in the picture's place; the damaged save and the lone picture list
// nothing of a save (no party, no figures).
TEST_F(SaveLoadGl, ASaveIsListedAsItIsWhateverItsPicture) {
  for (int mode = 0; mode < 3; ++mode) {
    Start(mode);
    ASSERT_NE(main_, nullptr);
    GAME_DATA& g = gd();
    g.screen = SCREEN_SAVELOAD;
    g.layouts[12].selected = 1;
    g.layouts[12].layoutState[0] = 0;
    for (int i = 0; i < 4; ++i) g.partyIds[i] = 0;
    g.partyIds[0] = 1;
    g.partyIds[1] = 2;
    g.curScene() = 26;
    g.money = 1234;
    g.playTick = GetTickCount();
    ASSERT_TRUE(qv::MakeDirectories(dir_.File("Save")));
    view().TakeSavePicture();
    ASSERT_EQ(SaveGame(g, 0, &view()), SAVE_WRITTEN);
    std::vector<uint8_t> save, picture;
    ASSERT_TRUE(qv::ReadWholeFile(SavePath(g, 0), &save));
    ASSERT_TRUE(qv::ReadWholeFile(SaveThumbnailPath(g, 0), &picture));
    std::filesystem::remove_all(dir_.File("Save"));
    ASSERT_TRUE(qv::MakeDirectories(dir_.File("Save")));
    const std::vector<DWORD> empty = Draw();

    enum Picture { kNone, kWhole, kCutShort, kWrongHeader };
    auto slot = [&](int n, bool withSave, bool saveWhole, Picture p) {
      const std::string base = "Save/VT" + std::to_string(n);
      std::filesystem::remove(dir_.File(base + ".sav"));
      std::filesystem::remove(dir_.File(base + ".dds"));
      if (withSave) {
        std::vector<uint8_t> s = save;
        if (!saveWhole) s.resize(s.size() - 1);
        Put(base + ".sav", s);
      }
      std::vector<uint8_t> d = picture;
      if (p == kCutShort) d.resize(d.size() / 2);
      if (p == kWrongHeader) d[4] = 99;  // the header's own size, 124 in a DDS file
      if (p != kNone) Put(base + ".dds", d);
    };
    for (int n = 0; n < 3; ++n) slot(n, true, true, kWhole);
    const std::vector<DWORD> pictured = Draw();
    slot(0, true, true, kNone);
    slot(1, true, true, kCutShort);
    slot(2, true, true, kWrongHeader);
    const std::vector<DWORD> unpictured = Draw();
    slot(0, true, false, kWhole);
    slot(1, false, false, kWhole);
    slot(2, true, false, kNone);
    const std::vector<DWORD> unlisted = Draw();

    const char* const kRows[3][2] = {{"picture missing", "damaged save"},
                                     {"picture cut short", "picture without its save"},
                                     {"picture with a wrong header", "damaged save without its picture"}};
    for (int r = 0; r < 3; ++r) {
      const int y0 = 94 + 99 * r;
      const RECT beside{128, y0 - 4, 640, y0 + 92};  // the row right of its picture
      const RECT picturePlace{19, y0, 127, y0 + 81};
      const RECT partyAndFigures{130, y0 + 28, 603, y0 + 92};
      std::string at = "mode " + std::to_string(mode) + ", row " + std::to_string(r) + ", " + kRows[r][0];
      EXPECT_GT(Changed(empty, pictured, partyAndFigures), 100) << at << ": a whole save lists its party and figures";
      EXPECT_EQ(Changed(pictured, unpictured, beside), 0) << at << ": listed as with its picture";
      EXPECT_GT(Changed(pictured, unpictured, picturePlace), 0) << at << ": the picture is not drawn";
      const std::vector<DWORD> plain = Colours(unpictured, picturePlace, 2);
      EXPECT_EQ(plain.size(), 1u) << at << ": a plain box, not a picture";
      EXPECT_NE(Colours(empty, picturePlace, 2), plain) << at << ": the box is drawn";
      at = "mode " + std::to_string(mode) + ", row " + std::to_string(r) + ", " + kRows[r][1];
      EXPECT_EQ(Changed(empty, unlisted, partyAndFigures), 0) << at << ": nothing of a save is listed";
      EXPECT_EQ(Changed(empty, unlisted, picturePlace), 0) << at << ": no picture";
    }
    main_.reset();
    std::filesystem::remove_all(dir_.File("Save"));
  }
}

}  // namespace
