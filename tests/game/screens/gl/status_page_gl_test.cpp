// The status page drawn by the program on the OpenGL device from the sample game's interface art,
// fonts and database, read back from the back buffer.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../runtime/runtime_fixture.h"
#include "screens/screens.h"

namespace {

class StatusPageGl : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    // The sample's art, icons, fonts and database in the test's data folder.
    const std::filesystem::path sample(QV_SAMPLE_DIR);
    for (const char* name : {"menu.abs", "icon.abs", "font", "Veltrane.dat", "Veltrane.sys"})
      std::filesystem::create_symlink(sample / name, std::filesystem::path(dir_.Path()) / name);
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    Start(0);
    ASSERT_NE(main_, nullptr);
    EnterWorld();
    GAME_DATA& g = gd();
    g.sessionFlag = 1;
    g.screen = SCREEN_STATUS;
    for (int i = 0; i < 4; ++i) g.partyIds[i] = 0;
    g.partyIds[0] = 1;
    CHAR_DATA& r = g.party[0];
    r.form = 0;
    r.level = 7;
    r.hp = 120;
    r.maxHp = 150;
    r.mp = 30;
    r.maxMp = 40;
    r.exp = 1234;
    r.nextExp = 2000;
    r.weapon = 1;
    // The frame lays out the member tab of slot 0 before the page draws.
    g.layouts[4].buttons[5].screenRect = RECT{0, 58, 103, 84};
    g.layouts[4].selected = 0;
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  // One frame of the page over black; the back buffer as 0xRRGGBB values, top row first.
  std::vector<DWORD> Draw() {
    QUORVEX& e = engine();
    EXPECT_EQ(e.Clear(0xFF000000), S_OK);
    view().DrawStatusPage();
    std::vector<DWORD> out(640 * 480, 0);
    IDirect3DSurface8* back = nullptr;
    if (device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != S_OK) return out;
    D3DLOCKED_RECT locked;
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == S_OK) {
      for (int y = 0; y < 480; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        for (int x = 0; x < 640; ++x)
          out[y * 640 + x] = (DWORD(row[x * 4 + 2]) << 16) | (DWORD(row[x * 4 + 1]) << 8) | row[x * 4];
      }
      back->UnlockRect();
    }
    back->Release();
    return out;
  }
  static int Lit(const std::vector<DWORD>& px, RECT r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += px[y * 640 + x] != 0;
    return n;
  }
  static int Changed(const std::vector<DWORD>& a, const std::vector<DWORD>& b, RECT r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += a[y * 640 + x] != b[y * 640 + x];
    return n;
  }
  // Writes the frame as a binary PPM when QV_PAGE_SNAPSHOT names a file (for looking at it).
  static void Snapshot(const std::vector<DWORD>& px) {
    const char* path = std::getenv("QV_PAGE_SNAPSHOT");
    if (!path) return;
    std::ofstream f(path, std::ios::binary);
    f << "P6\n640 480\n255\n";
    for (DWORD c : px) {
      const char rgb[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
      f.write(rgb, 3);
    }
  }
};

TEST_F(StatusPageGl, PortraitButtonsValuesAndEquipmentAreDrawn) {
  const std::vector<DWORD> first = Draw();
  Snapshot(first);
  // The portrait covers its area, the decoration and bar their rectangles.
  EXPECT_GT(Lit(first, RECT{0, 100, 256, 300}), 256 * 200 / 2);
  EXPECT_GT(Lit(first, RECT{411, 283, 614, 440}), 203 * 157 / 2) << "decoration 13";
  EXPECT_GT(Lit(first, RECT{0, 78, 640, 100}), 640 * 22 / 2) << "the bar";
  EXPECT_GT(Lit(first, RECT{0, 58, 103, 78}), 103 * 20 / 2) << "the shown member's tab";
  // The values carry their names in the panel's gold, left of each: the level, the HP, the
  // attack (not hidden by the decoration above it) and the experience.
  auto gold = [&](RECT r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const DWORD c = first[y * 640 + x];
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        n += r > 140 && g > 110 && r - b > 40;
      }
    return n;
  };
  EXPECT_GT(gold(RECT{4, 333, 34, 347}), 10) << "the level's name";
  EXPECT_GT(gold(RECT{4, 351, 34, 365}), 10) << "the HP's name";
  EXPECT_GT(gold(RECT{196, 333, 234, 347}), 10) << "the attack's name";
  EXPECT_GT(gold(RECT{16, 412, 90, 426}), 10) << "the experience's name";
  // What the page does not draw stays black: the tabs' row belongs to the frame.
  EXPECT_EQ(Lit(first, RECT{450, 0, 640, 50}), 0);
  EXPECT_EQ(Lit(first, RECT{110, 58, 640, 76}), 0) << "no other member tab for an absent member";

  // Another level and another weapon change exactly the pixels of those texts.
  gd().party[0].level = 98;
  gd().party[0].weapon = 2;
  const std::vector<DWORD> second = Draw();
  EXPECT_GT(Changed(first, second, RECT{30, 328, 80, 348}), 10) << "the level";
  EXPECT_GT(Changed(first, second, RECT{478, 290, 640, 315}), 10) << "the weapon's name";
  EXPECT_EQ(Changed(first, second, RECT{478, 318, 640, 440}), 0) << "the other equipment names";
  EXPECT_EQ(Changed(first, second, RECT{0, 0, 640, 290}), 0);
}

}  // namespace
