// The status page drawn by the program on the OpenGL device from the sample game's interface art,
// fonts and database, read back from the back buffer.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../runtime/runtime_fixture.h"
#include "data/debug_log.h"
#include "data/party.h"
#include "fixtures/model_bytes.h"
#include "screens/screens.h"

namespace {

class StatusPageGl : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    // The sample's art, icons, fonts and database in the test's data folder.
    const std::filesystem::path sample(QV_SAMPLE_DIR);
    for (const char* name : {"icon.abs", "font", "Veltrane.dat", "Veltrane.sys"})
      std::filesystem::create_symlink(sample / name, std::filesystem::path(dir_.Path()) / name);
    MenuArchive();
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
  // The interface pictures the test's data holds: the sample's.
  virtual void MenuArchive() {
    std::filesystem::create_symlink(std::filesystem::path(QV_SAMPLE_DIR) / "menu.abs",
                                    std::filesystem::path(dir_.Path()) / "menu.abs");
  }
  // Every member in the party, her tab laid out as the frame lays it out, and slot `shown` shown.
  void Show(int shown) {
    GAME_DATA& g = gd();
    for (int s = 0; s < 4; ++s) {
      g.partyIds[s] = static_cast<uint16_t>(PartySlotTemplate(s));
      g.layouts[4].buttons[5 + s].screenRect = RECT{105 * s, 58, 105 * s + 103, 84};
    }
    g.layouts[4].selected = shown;
  }
  // Pixels of a face's skin: each of the sample's portraits shows its member's face.
  static int Skin(const std::vector<DWORD>& px, RECT r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const DWORD c = px[y * 640 + x];
        const int red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
        n += red > 190 && green > 140 && green < 225 && blue > 110 && blue < 195 && red > green && green > blue;
      }
    return n;
  }
  // The portrait's place left clear by the page's bar and decorations.
  static constexpr RECT kPortraitClear{0, 112, 200, 320};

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

namespace {

// Each member's status page shows her own portrait in its place, the second member's too (her
// picture is the one the level-up panel shows her with, not the shop's and the save screen's
// pieces kept in the interface picture beside it).
TEST_F(StatusPageGl, EachMemberIsShownWithHerOwnPortrait) {
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    Show(slot);
    const std::vector<DWORD> px = Draw();
    EXPECT_GT(Skin(px, kPortraitClear), 400) << "no face where the portrait should be";
  }
}

// The data folder's interface pictures without the second member's portrait: her page draws a
// plain frame where the portrait stands (nothing of another picture), the debug log names the
// missing file once, and the other members' pages are as before.
class StatusPageWithoutAPortrait : public StatusPageGl {
 protected:
  void MenuArchive() override {
    std::ifstream in(std::string(QV_SAMPLE_DIR) + "/menu.abs", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
      return at + 4 <= bytes.size() ? uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                                          uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24
                                    : 0u;
    };
    const uint32_t count = u32(0);
    ASSERT_GT(count, 20u);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> kept;
    size_t data = 4 + 44 * size_t(count);
    for (uint32_t i = 0; i < count; ++i) {
      const char* field = reinterpret_cast<const char*>(bytes.data() + 4 + 40 * i);
      const std::string name(field, strnlen(field, 40));
      const uint32_t size = u32(4 + 40 * size_t(count) + 4 * i);
      ASSERT_LE(data + size, bytes.size());
      if (name != "UI-E02.dds") kept.push_back({name, std::vector<uint8_t>(bytes.begin() + long(data), bytes.begin() + long(data + size))});
      data += size;
    }
    ASSERT_EQ(kept.size(), count - 1) << "the sample keeps the second member's portrait elsewhere";
    const std::vector<uint8_t> abs = qvtest::BuildAbs(kept);
    std::ofstream(dir_.Path() + "/menu.abs", std::ios::binary).write(reinterpret_cast<const char*>(abs.data()), long(abs.size()));
  }
};

TEST_F(StatusPageWithoutAPortrait, APlainFrameStandsInItsPlaceAndTheLogNamesTheFileOnce) {
  Show(1);
  std::vector<DWORD> px;
  for (int frame = 0; frame < 3; ++frame) px = Draw();
  Snapshot(px);
  // The portrait's place is one plain colour, framed by a lighter line.
  const DWORD fill = px[200 * 640 + 100];
  int other = 0;
  for (LONG y = kPortraitClear.top + 2; y < kPortraitClear.bottom; ++y)
    for (LONG x = kPortraitClear.left + 2; x < kPortraitClear.right; ++x) other += px[y * 640 + x] != fill;
  EXPECT_EQ(other, 0) << "pieces of another picture where the portrait should be";
  EXPECT_NE(fill, 0u) << "nothing drawn in the portrait's place";
  const DWORD edge = px[200 * 640 + 1];
  EXPECT_GT((edge >> 16 & 0xFF) + (edge >> 8 & 0xFF) + (edge & 0xFF), (fill >> 16 & 0xFF) + (fill >> 8 & 0xFF) + (fill & 0xFF) + 150)
      << "no frame around the place";
  // Told once in the debug log, however many frames asked for the picture.
  std::ifstream log(DebugLogPath());
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  size_t told = 0;
  for (size_t at = text.find("UI-E02.dds"); at != std::string::npos; at = text.find("UI-E02.dds", at + 1)) ++told;
  EXPECT_EQ(told, 1u) << text;
  // The other members' portraits are there.
  Show(0);
  EXPECT_GT(Skin(Draw(), kPortraitClear), 400);
}

}  // namespace
