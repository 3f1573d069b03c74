// The system screen drawn by the program on the OpenGL device with the sample game's menu
// pictures and fonts, read back (saved as a picture when QV_FRAME_DIR names a folder).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/screens/menu_fixture.h"
#include "screens/screens.h"
#include "win32/text.h"

namespace {

struct Rgb {
  int r, g, b;
};

class MenuGlTest : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    // The sample game's pictures, fonts and database, linked into this test's data folder.
    const std::filesystem::path sample = QV_SAMPLE_DIR;
    for (const char* name : {"menu.abs", "font", "Veltrane.dat"})
      std::filesystem::create_symlink(sample / name, dir_.File(name));
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  std::vector<Rgb> ReadBack(const char* name, int* width, int* height) {
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    *width = static_cast<int>(desc.Width);
    *height = static_cast<int>(desc.Height);
    std::vector<Rgb> px(static_cast<size_t>(*width) * *height);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (int y = 0; y < *height; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (int x = 0; x < *width; ++x) px[y * *width + x] = {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]};
    }
    back->UnlockRect();
    back->Release();
    if (const char* dir = std::getenv("QV_FRAME_DIR")) {
      const std::string path = std::string(dir) + "/" + name + ".ppm";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6 %d %d 255\n", *width, *height);
        for (const Rgb& p : px) {
          const unsigned char c[3] = {BYTE(p.r), BYTE(p.g), BYTE(p.b)};
          std::fwrite(c, 1, 3, f);
        }
        std::fclose(f);
      }
    }
    return px;
  }
};

// Pixels of a band that match a test.
template <typename Test>
int Count(const std::vector<Rgb>& px, int width, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += test(px[y * width + x]);
  return n;
}

TEST_F(MenuGlTest, SystemScreenWithOpenAndDoneHints) {
  Start(0);
  GAME_DATA& g = gd();
  g.sessionFlag = 1;
  g.screen = SCREEN_SYSTEM;
  g.inputFlags = 0;
  g.money = 1234;
  g.partyIds[0] = 1;
  g.partyIds[1] = 5;
  for (int i = 0; i < kMainEventCount; ++i) g.mainEvents[i].hintFlag = 0;
  const std::string open = qv::Utf8ToBig5("到村子北邊的森林找長老");
  const std::string done = qv::Utf8ToBig5("把信交給港口的船長");
  SetRecordText(g.mainEvents[10].hintText, open.c_str());
  g.mainEvents[10].hintFlag = 1;
  SetRecordText(g.mainEvents[11].hintText, done.c_str());
  g.mainEvents[11].hintFlag = 2;
  SetRecordText(g.mainEvents[12].hintText, open.c_str());
  g.mainEvents[12].hintFlag = 1;

  QUORVEX& e = engine();
  e.Clear(7, 0);
  view().DrawMenuScreen();
  int w = 0, h = 0;
  const std::vector<Rgb> px = ReadBack("menu_system", &w, &h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);

  // The backgrounds cover the frame: no black left at the corners of the two pictures.
  for (auto [x, y] : {std::pair{5, 470}, {505, 5}, {520, 470}, {635, 200}}) {
    const Rgb p = px[y * w + x];
    EXPECT_GT(p.r + p.g + p.b, 30) << x << "," << y;
  }
  // Rows of the list: row r's text starts at x 171, y 104 + 26 r. The open hints are white, the
  // done one teal; each row holds glyphs of its own colour only.
  auto white = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; };
  auto teal = [](Rgb p) { return p.r < 150 && p.g > 170 && p.b > 170; };
  for (int r = 0; r < 3; ++r) {
    const int y0 = 104 + 26 * r;
    const int whites = Count(px, w, 171, y0, 560, y0 + 14, white);
    const int teals = Count(px, w, 171, y0, 560, y0 + 14, teal);
    SCOPED_TRACE(r);
    if (r == 1) {
      EXPECT_GT(teals, 40);
      EXPECT_EQ(whites, 0);
    } else {
      EXPECT_GT(whites, 40);
      EXPECT_EQ(teals, 0);
    }
  }
  // The fourth row is empty: nothing bright there.
  EXPECT_EQ(Count(px, w, 171, 104 + 78, 560, 104 + 78 + 14, white), 0);
}

TEST_F(MenuGlTest, SaveScreenWithOneSlotAndTwoEmptyOnes) {
  Start(0);
  GAME_DATA& g = gd();
  g.sessionFlag = 1;
  g.screen = SCREEN_SAVELOAD;
  g.inputFlags = 0;
  g.layouts[12].selected = 0;
  g.layouts[12].layoutState[0] = 0;
  // Slot 1 (the second row) holds a save of the hero and the third member, with a red picture.
  scrtest::WriteBytes(dir_.File("Save/VT1.sav"), scrtest::SaveHeaderBytes(4321, {1, 0, 9, 0}, 0));
  qvtest::DdsDesc d;
  d.width = d.height = 128;
  d.pfFlags = 0x41;
  d.a = 0xFF000000;
  qvtest::ImgBytes picture;
  for (int i = 0; i < 128 * 128; ++i) qvtest::Put32(picture, 0xFFC02010);
  scrtest::WriteBytes(dir_.File("Save/VT1.dds"), qvtest::DdsFile(d, picture));

  engine().Clear(7, 0);
  view().DrawMenuScreen();
  int w = 0, h = 0;
  const std::vector<Rgb> px = ReadBack("menu_save", &w, &h);
  ASSERT_EQ(w, 640);
  // The picture fills (19, 193)-(127, 274), and only there.
  const Rgb in = px[230 * w + 70];
  EXPECT_NEAR(in.r, 0xC0, 3);
  EXPECT_NEAR(in.g, 0x20, 3);
  EXPECT_NEAR(in.b, 0x10, 3);
  auto red = [](Rgb p) { return p.r > 170 && p.g < 60 && p.b < 60; };
  EXPECT_EQ(Count(px, w, 19, 193, 127, 274, red), 108 * 81);
  EXPECT_EQ(Count(px, w, 0, 0, 640, 480, red), 108 * 81);
  // The empty rows carry their text in the title colour.
  auto yellowish = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 100 && p.b < 180; };
  EXPECT_GT(Count(px, w, 269, 96, 420, 114, yellowish), 30);
  EXPECT_GT(Count(px, w, 269, 294, 420, 312, yellowish), 30);
}

}  // namespace
