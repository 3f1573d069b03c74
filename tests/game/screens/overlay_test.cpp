#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fixtures/big5_font_bytes.h"
#include "fixtures/image_files.h"

#include "screens_fixture.h"

namespace scrtest {
namespace {

class OverlayTest : public ScreenTest {
 protected:
  void SetUp() override { StartAt(1); }
  void Frame(bool tick50) {
    for (uint8_t& f : gd().tickFlags) f = 0;
    gd().tickFlags[2] = tick50;
    view().DrawOverlay();
  }
  void OpenHint(int m, const char* text) {
    gd().mainEvents[m].hintFlag = 1;
    std::strcpy(gd().mainEvents[m].hintText, text);
  }
};

TEST_F(OverlayTest, FadeToBlackStepsByFrameRateAndStaysBlack) {
  struct Case {
    float fps;
    int step;
  } cases[] = {{31.0f, 25}, {30.0f, 30}, {25.0f, 30}, {20.0f, 40}, {15.0f, 40}};
  for (const Case& c : cases) {
    gd().screenEffect.kind = 4;
    gd().screenEffect.level = 0;
    view().m_Fps = c.fps;
    Frame(false);
    EXPECT_EQ(gd().screenEffect.level, 0) << "only on the 50-ms tick";
    Frame(true);
    EXPECT_EQ(gd().screenEffect.level, c.step) << c.fps;
    for (int i = 0; i < 20; ++i) Frame(true);
    EXPECT_EQ(gd().screenEffect.level, 255);
    EXPECT_EQ(gd().screenEffect.kind, 4);
  }
}

TEST_F(OverlayTest, FadeBackEndsByClearingTheEffect) {
  gd().screenEffect.kind = 5;
  gd().screenEffect.level = 255;
  view().m_Fps = 60.0f;
  int frames = 0;
  while (gd().screenEffect.kind == 5 && frames < 50) {
    Frame(true);
    ++frames;
  }
  EXPECT_EQ(frames, 11);  // 255 / 25 rounded up
  EXPECT_EQ(gd().screenEffect.level, 0);
  EXPECT_EQ(gd().screenEffect.kind, 0);
}

TEST_F(OverlayTest, LetterboxCounterSlidesInAndResetsItsSpeed) {
  gd().cinematicCounter = 1;
  gd().cinematicStep = 1;
  std::vector<int> seen = {1};
  while (gd().cinematicCounter < 80 && seen.size() < 40) {
    Frame(false);
    seen.push_back(gd().cinematicCounter);
  }
  const std::vector<int> expected = {1, 3, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62, 66, 70, 74, 78, 80};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(gd().cinematicStep, 1);
  // Held bars: drawn at 80 high unless a talk shows them.
  qv::rec::ClearCalls(device());
  Frame(false);
  auto draws = Draws();
  ASSERT_GE(draws.size(), 2u);
  EXPECT_FLOAT_EQ(draws[1].y, 520.0f);
  gd().talkKind = 18;
  qv::rec::ClearCalls(device());
  Frame(false);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(OverlayTest, HintCountersAndTheLatestFiveFirst) {
  for (int m : {3, 10, 40, 41, 100, 200, 299}) OpenHint(m, "x");
  gd().mainEvents[50].hintFlag = 2;
  std::strcpy(gd().mainEvents[50].hintText, "done");
  gd().mainEvents[60].hintFlag = 1;  // open but without text
  EXPECT_EQ(CountHintEvents(gd()), 8);
  EXPECT_EQ(CountOpenHintEvents(gd()), 7);
  const int expected[] = {299, 200, 100, 41, 40, 10, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(FindHintEventFromEnd(gd(), i + 1), expected[i]);
  EXPECT_EQ(FindHintEventFromEnd(gd(), 8), -1);
  EXPECT_EQ(FindHintEventFromEnd(gd(), 0), -1);
}

TEST_F(OverlayTest, HintPanelSurvivesAStaleCountAndClosesOnAClick) {
  OpenHint(7, "abc");
  gd().hintListShown = 1;
  gd().hintList[0] = 790;
  gd().hintList[1] = 590;
  gd().hintList[2] = 4;  // taken when more hints were open
  qv::rec::ClearCalls(device());
  Frame(false);
  auto draws = Draws();
  ASSERT_FALSE(draws.empty());
  // Title "劇情提示：" is 10 bytes: width 92, moved to 800 - 96; height 80 moved to 600 - 90.
  EXPECT_FLOAT_EQ(draws[0].x, 800.0f - 96.0f);
  EXPECT_FLOAT_EQ(draws[0].y, 600.0f - 80.0f - 10.0f);
  EXPECT_EQ(gd().hintListShown, 1);
  gd().hintList[2] = 0;
  gd().inputFlags = 0x200;
  Frame(false);
  EXPECT_EQ(gd().hintListShown, 0);
  EXPECT_EQ(gd().hintList[0], 0);
}

TEST_F(OverlayTest, RedFogTruthTable) {
  SCENE_DATA* scene = SceneAt(gd(), gd().curScene());
  ASSERT_NE(scene, nullptr);
  scene->fogColour = 0xFF112233;
  for (int a : {0, 1, 2}) {
    for (int b : {0, 2}) {
      gd().mainEvents[158].state = static_cast<uint8_t>(a);
      gd().mainEvents[184].state = static_cast<uint8_t>(b);
      Frame(false);
      const bool red = a == 2 && b != 2;
      EXPECT_EQ(RedFog(gd()), red);
      EXPECT_EQ(engine().m_FogColor, red ? D3DCOLOR_ARGB(0, 160, 0, 0) : 0xFF112233) << a << "," << b;
    }
  }
}

TEST_F(OverlayTest, SceneBannerFadesInLingersAndOutOnlyOnTheMap) {
  // The whole cycle from the scene switch's start: ticks to the end and the brightest level.
  int t = 120, ticks = 0, brightest = 0;
  while (t != 0 && ticks < 200) {
    brightest = std::max(brightest, PanelLevel(t));
    t = SceneBannerStep(t);
    ++ticks;
  }
  EXPECT_EQ(ticks, 105);
  EXPECT_EQ(brightest, 255);
  EXPECT_EQ(PanelLevel(511), 0);
  EXPECT_EQ(PanelLevel(300), 210);

  struct Case {
    int screen;
    uint16_t cinematic;
    bool advances;
  } cases[] = {{0, 0, true}, {2, 0, true}, {5, 0, false}, {13, 0, false}, {0, 80, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    gd().screen = c.screen;
    gd().cinematicCounter = c.cinematic;
    gd().messagePanel[kSceneTitleTimer] = 120;
    Frame(true);
    EXPECT_EQ(gd().messagePanel[kSceneTitleTimer], c.advances ? 132 : 120);
  }
}

TEST_F(OverlayTest, MessagePanelRunsOnAnyScreenInItsPlaceAndClearsItsStyle) {
  // "UI-G.dds" stands in as a small picture of our own.
  {
    std::ofstream f("strip.bmp", std::ios::binary);
    const qvtest::ImgBytes bmp = qvtest::BmpFile24(8, 8, std::vector<uint32_t>(64, 0xFF808080));
    f.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  char path[] = "strip.bmp";
  view().m_UiTexture[9] = engine().CreateTextureMenu(path);
  ASSERT_GE(view().m_UiTexture[9], 0);
  SetRecordText(gd().messageText, Big5("距離太遠").c_str());
  struct Case {
    int style;
    float top;  // 800 x 600: design units are pixels
  } cases[] = {{0, 220.0f}, {1, 90.0f}};
  for (const Case& c : cases) {
    gd().screen = 6;
    gd().messagePanel[kMessageTimer] = 230;
    gd().messagePanel[kMessageStyle] = c.style;
    qv::rec::ClearCalls(device());
    Frame(false);
    bool strip = false;
    for (const Quad& q : Draws()) strip = strip || (q.x == 200.0f && q.y == c.top);
    EXPECT_TRUE(strip) << c.style;
  }
  int frames = 0;
  while (gd().messagePanel[kMessageTimer] != 0 && frames < 100) {
    Frame(true);
    ++frames;
  }
  EXPECT_EQ(gd().messagePanel[kMessageStyle], 0);
  EXPECT_GT(frames, 10);
  // Without a timer nothing is drawn for it.
  qv::rec::ClearCalls(device());
  Frame(false);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(OverlayTest, ARuntimeMessageShowsInTheMessagePanelNotTheBanner) {
  PostMapMessage(gd(), Big5("全員HP/MP恢復").c_str(), 230, 0);
  EXPECT_EQ(gd().messagePanel[kSceneTitleTimer], 0);
  EXPECT_EQ(gd().messagePanel[kMessageTimer], 230);
  EXPECT_EQ(std::string(gd().messageText), Big5("全員HP/MP恢復"));
}

TEST_F(OverlayTest, WorldMoversRunEveryFrameAndTheCameraRailOnlyOutsideBattle) {
  // A camera rail that is running moves the camera each frame; during a battle it is left alone.
  SCENE_DATA* scene = SceneAt(gd(), gd().curScene());
  ASSERT_NE(scene, nullptr);
  EVENT_BOX& b = scene->boxes[3];
  b.boxType = BOX_CAMERA;
  b.pointCount = 2;
  const float pts[4][3] = {{0, 50, 0}, {0, 0, 100}, {100, 50, 0}, {0, 0, 100}};
  ASSERT_TRUE(SetBoxPointStorage(b, 4));
  for (int i = 0; i < 4; ++i) *BoxPoint(b, i) = VEC3{pts[i][0], pts[i][1], pts[i][2]};
  b.pathSpeed = 8;
  view().RecountEventBoxes(gd().curScene());
  gd().cameraRail[0] = 1;
  gd().cameraRail[1] = 0;
  engine().m_CameraEye = D3DXVECTOR3(-999, -999, -999);
  gd().battle.battleState = 2;
  Frame(false);
  EXPECT_FLOAT_EQ(engine().m_CameraEye.x, -999.0f);
  gd().battle.battleState = 0;
  Frame(false);
  EXPECT_NE(engine().m_CameraEye.x, -999.0f);
}

// The big text stands centred on the view as the engine lays it out: with a font whose digits and
// letters are drawn in the middle of the whole cell, wider than half of it, the ink of "一乙30HP"
// reaches as far left of the view's middle as right of it.
class BigTextTest : public OverlayTest {
 protected:
  void SetUp() override {
    qvtest::Big5FontBytes std(32, 64), spc(32, 768);
    auto fill = [](qvtest::Big5FontBytes& f, int glyph, int left, int width) {
      for (int y = 0; y < 32; ++y)
        for (int x = left; x < left + width; ++x) f.Ink(glyph, x, y);
    };
    for (int g = 0; g < 64; ++g) fill(std, g, 0, 32);
    for (WORD code : {0xA2B2, 0xA2AF, 0xA2D6, 0xA2DE}) fill(spc, code - 0xA140, 6, 20);  // '3' '0' 'H' 'P'
    std::filesystem::create_directories(dir_.File("font"));
    fixture::WriteText(dir_.File("font/stdfont.32"), std.Bytes());
    fixture::WriteText(dir_.File("font/spcfont.32"), spc.Bytes());
    OverlayTest::SetUp();
  }
};

TEST_F(BigTextTest, StandsCentredOnTheView) {
  const std::string text = Big5("一乙30HP");
  SetRecordText(gd().messageText, text.c_str());
  gd().messageShown = 1;
  qv::rec::ClearCalls(device());
  Frame(false);
  // One glyph quad each, from the left edge of its 32-pixel cell; the ink: columns 0..31 of the
  // BIG5 characters, 6..25 of the others.
  const std::vector<Quad> quads = Draws();
  ASSERT_EQ(quads.size(), 6u);
  const float left = quads.front().x;
  const float right = quads.back().x + 26.0f;
  EXPECT_NEAR((left + right) / 2.0f, 400.0f, 1.0f) << "ink from " << left << " to " << right;
  EXPECT_EQ(quads.front().y, 300.0f);
}

}  // namespace
}  // namespace scrtest
