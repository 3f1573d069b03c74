// The system screen drawn by the program on the OpenGL device with the sample game's menu
// pictures and fonts, read back (saved as a picture when QV_FRAME_DIR names a folder).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/party.h"
#include "game/screens/gl/read_back.h"
#include "game/screens/menu_fixture.h"
#include "screens/screens.h"
#include "win32/text.h"

namespace {

using glshots::Rgb;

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
    return glshots::ReadBack(device(), name, width, height);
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
  scrtest::WriteBytes(dir_.File("Save/VT1.sav"), scrtest::SaveFileBytes(4321, {1, 0, 9, 0}, 0));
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

// The member question of the items screen for a party of three: the portraits, the question strip
// and the lit "yes" come from the choice layout's cells, each a picture, not one flat colour.
TEST_F(MenuGlTest, TheMemberQuestionShowsPortraitsQuestionAndLitYes) {
  Start(0);
  GAME_DATA& g = gd();
  g.sessionFlag = 1;
  g.screen = SCREEN_ITEMS;
  g.inputFlags = 0;
  for (int i = 0; i < 4; ++i) g.partyIds[i] = i == 1 ? 0 : static_cast<uint16_t>(1 + 4 * i);
  g.choiceKind = 2;
  g.choiceAnswer = 0;
  g.choiceSelection = 0;
  g.choicePos[0] = 100;
  g.choicePos[1] = 100;
  engine().Clear(7, 0);
  view().RunChoicePanel();  // places the buttons
  const UI_BUTTON* b = g.layouts[13].buttons;
  const RECT yes = b[1].screenRect;
  input_.cursor = POINT{yes.left + 4, yes.top + 4};
  engine().Clear(7, 0);
  view().RunChoicePanel();
  int w = 0, h = 0;
  const std::vector<Rgb> px = ReadBack("choice_members", &w, &h);
  auto colours = [&](const RECT& r) {
    std::vector<int> seen;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const Rgb p = px[y * w + x];
        const int c = (p.r << 16) | (p.g << 8) | p.b;
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    return seen.size();
  };
  for (int k : {3, 5, 6}) EXPECT_GT(colours(b[k].screenRect), 3u) << "portrait of slot " << k - 3;
  EXPECT_EQ(b[4].screenRect.right, 0) << "slot 1 is empty";
  EXPECT_GT(colours(b[0].screenRect), 3u) << "the question strip";
  EXPECT_GT(colours(yes), 3u) << "the lit yes";
}

// A member tab's label of a name in Latin letters, with the sample game's font: its box is as
// wide as the name is drawn, as a Chinese name's is: the box ends a few columns after the name's
// ink, and the label is as wide as the box drawn (a narrower label would be widened to hold it).
TEST_F(MenuGlTest, ALatinNamesLabelIsAsWideAsItsInk) {
  Start(0);
  GAME_DATA& g = gd();
  g.sessionFlag = 1;
  g.screen = SCREEN_STATUS;
  for (int slot = 0; slot < 4; ++slot) g.partyIds[slot] = static_cast<uint16_t>(PartySlotTemplate(slot));
  UI_LAYOUT& l = g.layouts[4];
  for (int b = 0; b < l.buttonCount; ++b) l.buttons[b].screenRect = RECT{0, 0, 0, 0};
  const struct {
    const char* name;  // "": the record has none, and the tab keeps its own label
    const char* label;
  } cases[] = {{"illi", "illi"}, {"Wim", "Wim"}, {"", "Obren"}, {"塔維爾", "塔維爾"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CHAR_DATA& r = g.party[PartyFormIndex(g, 2)];
    std::memset(r.name, 0, sizeof r.name);
    std::strcpy(r.name, qv::Utf8ToBig5(c.name).c_str());
    l.buttons[7].screenRect = RECT{100, 100, 200, 126};
    ASSERT_TRUE(view().UpdateHoverLabel(POINT{150, 110}));
    ASSERT_EQ(std::string(g.hoverLabelText), qv::Utf8ToBig5(c.label));
    const int x = g.hoverLabel[0], y = g.hoverLabel[1], width = g.hoverLabel[2];
    engine().Clear(7, 0);
    view().DrawFrameBox();
    int w = 0, h = 0;
    const std::vector<Rgb> px = ReadBack("hover_label", &w, &h);
    auto light = [&](int px_, int py) {
      const Rgb p = px[py * w + px_];
      return p.r + p.g + p.b > 400;
    };
    // The box's colour fills x .. x + width - 1 along its top inner row, and no further.
    EXPECT_TRUE(light(x, y + 1));
    EXPECT_TRUE(light(x + width - 1, y + 1));
    EXPECT_FALSE(light(x + width, y + 1)) << "the box is wider than its label's width";
    // The ink: the dark pixels inside the box.
    int inkLeft = 1 << 30, inkRight = -1;
    for (int py = y + 1; py < y + 14; ++py)
      for (int px_ = x; px_ < x + width; ++px_)
        if (!light(px_, py)) inkLeft = std::min(inkLeft, px_), inkRight = std::max(inkRight, px_);
    ASSERT_GE(inkRight, 0) << "no ink in the box";
    // (A glyph's ink need not fill its box: an 'i' stands in the middle of its own.)
    EXPECT_GE(inkLeft, x + 1);
    EXPECT_LE(inkLeft, x + 5) << "the name begins far into the box";
    EXPECT_GE(x + width - 1 - inkRight, 1) << "the name's ink reaches the box's edge";
    EXPECT_LE(x + width - 1 - inkRight, 4) << "the box runs on past the name's ink";
  }
}

// The pixels that differ between two frames of the same size.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
  int count = 0;
  void Add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
    ++count;
  }
};
Box Changed(const std::vector<Rgb>& a, const std::vector<Rgb>& b, int width, int x0, int y0, int x1, int y1) {
  Box box;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb p = a[y * width + x], q = b[y * width + x];
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) box.Add(x, y);
    }
  return box;
}

// A plus the money does not cover: the basket stays, and the shop says why on its own panel, after
// the basket's total, until the next action.
TEST_F(MenuGlTest, TheShopSaysWhyItRefusesAPlus) {
  Start(0);
  GAME_DATA& g = gd();
  g.sessionFlag = 1;
  g.screen = SCREEN_SHOP;
  g.inputFlags = 0;
  g.partyIds[0] = 1;
  g.money = 10;
  SHOP_DATA& shop = g.shops[0];
  std::memset(shop.stock, 0, sizeof shop.stock);
  shop.stock[0] = 4;
  shop.stock[1] = 5;
  g.items[4].price = 50;
  g.items[5].price = 8;
  for (uint8_t& f : g.tickFlags) f = 0;
  g.tickFlags[1] = 1;
  input_.cursor = POINT{5, 5};
  auto frame = [&](const char* name, int plus) {
    engine().Clear(7, 0);
    if (plus >= 0) {
      const RECT r = g.layouts[10].buttons[25 + plus].screenRect;
      input_.cursor = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      g.inputFlags = 0x100;
      view().NoteLeftPress();
    }
    EXPECT_EQ(view().RunShopScreen(0), -1);
    g.inputFlags = 0;
    input_.cursor = POINT{5, 5};
    int w = 0, h = 0;
    return ReadBack(name, &w, &h);
  };
  frame("shop_opened", -1);  // the row lit before the shop opened goes out
  const std::vector<Rgb> before = frame("shop_before", -1);
  const std::vector<Rgb> refused = frame("shop_refused", 0);
  EXPECT_EQ(g.layouts[10].listB[0], 0) << "the plus is refused";
  const std::vector<Rgb> after = frame("shop_refused_after", -1);
  // The word stands after the total, before the confirm button, in the basket's line; nothing
  // else changed but the pressed plus.
  const RECT plus = g.layouts[10].buttons[25].screenRect;
  auto word = [](Rgb p) { return p.r > 200 && p.g > 180 && p.b < 170; };
  EXPECT_EQ(Count(before, 640, 300, 320, 448, 346, word), 0);
  EXPECT_GT(Count(refused, 640, 300, 320, 448, 346, word), 40);
  EXPECT_GT(Count(after, 640, 300, 320, 448, 346, word), 40) << "it stands on the next frame";
  const Box changed = Changed(before, after, 640, 0, 0, 640, 480);
  EXPECT_GE(changed.left, 300);
  EXPECT_GE(changed.top, 320);
  EXPECT_LT(changed.right, 448);
  EXPECT_LT(changed.bottom, 346);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inPlus = x >= plus.left && x < plus.right && y >= plus.top && y < plus.bottom;
      const bool inWord = x >= 300 && x < 448 && y >= 320 && y < 346;
      if (inPlus || inWord) continue;
      const Rgb p = before[y * 640 + x], q = refused[y * 640 + x];
      ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b) << x << "," << y;
    }
  // It stands while nothing else is done, however long; a plus the money covers is no refusal, and
  // the word goes; so it does when the shop closes.
  clock_.Advance(10000);
  EXPECT_GT(Count(frame("shop_refused_later", -1), 640, 300, 320, 448, 346, word), 40);
  frame("shop_covered", 1);
  EXPECT_EQ(g.layouts[10].listB[1], 1);
  EXPECT_EQ(Count(frame("shop_covered_after", -1), 640, 300, 320, 448, 346, word), 0);
  frame("shop_refused_again", 0);
  g.inputFlags = 0x200;
  EXPECT_EQ(view().RunShopScreen(0), 1);
  g.inputFlags = 0;
  EXPECT_EQ(Count(frame("shop_reopened", -1), 640, 300, 320, 448, 346, word), 0);
}

// The label of a tab hovered where the pad puts the pointer (and anywhere else on the tab) stands
// clear of the list's heading just below the tabs, on the magic and the items screens; it is drawn,
// below the pointer's picture.
TEST_F(MenuGlTest, AHoverLabelNeverCoversTheListsHeading) {
  Start(0);
  GAME_DATA& g = gd();
  g.sessionFlag = 1;
  g.inputFlags = 0;
  g.partyIds[0] = 1;
  const struct {
    int screen, layout, heading;
  } screens[] = {{SCREEN_MAGIC, 6, 27}, {SCREEN_ITEMS, 5, 22}};
  for (const auto& sc : screens) {
    for (int tab = 0; tab < 5; ++tab) {
      const RECT t = g.layouts[sc.layout].buttons[tab].screenRect;
      for (const POINT at : {POINT{(t.left + t.right) / 2, t.bottom - (t.bottom - t.top) / 3},
                             POINT{t.left + 2, t.bottom - 2}, POINT{t.right - 2, t.bottom - 2}}) {
        SCOPED_TRACE(std::to_string(sc.screen) + ", tab " + std::to_string(tab) + " at " + std::to_string(at.x) +
                     "," + std::to_string(at.y));
        g.screen = sc.screen;
        g.hoverScreen = 0;
        auto draw = [&](bool hover, const char* name) {
          engine().Clear(7, 0);
          view().DrawMenuScreen();
          if (hover) view().DrawFrameBox();
          int w = 0, h = 0;
          return ReadBack(name, &w, &h);
        };
        view().UpdateHoverLabel(at);
        ASSERT_EQ(g.hoverScreen, sc.screen);
        const std::vector<Rgb> plain = draw(false, "hover_none");
        const std::vector<Rgb> tipped = draw(true, "hover_tab");
        const Box tip = Changed(plain, tipped, 640, 0, 0, 640, 480);
        ASSERT_GT(tip.count, 100) << "no label drawn";
        EXPECT_GE(tip.top, at.y + 30) << "the label stands under the pointer's picture";
        const RECT head = g.layouts[sc.layout].buttons[sc.heading].screenRect;
        EXPECT_EQ(Changed(plain, tipped, 640, head.left, head.top, head.right, head.bottom).count, 0)
            << "the label covers the list's heading";
      }
    }
  }
}

// The talks of the dialogue presentation on the village's BOX 4 and dialogue string 7.
class DialogueGlTest : public MenuGlTest, public ::testing::WithParamInterface<int> {
 protected:
  static constexpr int kBox = 4, kTalk = 7;
  void Open() {
    Start(GetParam());
    GAME_DATA& g = gd();
    g.curScene() = 26;
    g.sessionFlag = 1;
    g.screen = 0;
    g.inputFlags = 0;
    g.heroWalking = 0;
    input_.cursor = POINT{0, 0};
  }
  TALK_DATA& Line() { return gd().scenes[26].talks[kTalk]; }
  EVENT_BOX& Speaker() { return gd().scenes[26].boxes[kBox]; }
  void Say(const char* utf8, int kind) {
    const std::string text = qv::Utf8ToBig5(utf8);
    std::memset(&Line(), 0, sizeof Line());
    SetRecordText(Line().title, qv::Utf8ToBig5("長老").c_str());
    std::memcpy(Line().text, text.data(), std::min(text.size(), sizeof Line().text));
    Speaker().textLength = static_cast<uint16_t>(text.size());
    Speaker().textPos = static_cast<uint16_t>(text.size());  // typed out
    Speaker().curCommand = 0;
    Speaker().commandCount = 3;
    gd().talkKind = static_cast<uint32_t>(kind);
    gd().talkRequest = TALK_REQUEST{};
    gd().talkRequest.talk = kTalk;
    gd().talkRequest.box = kBox;
    gd().talkRequest.word90 = 90;
  }
  std::vector<Rgb> Draw(const char* name) {
    engine().Clear(7, 0);
    view().DrawDialogue();
    int w = 0, h = 0;
    std::vector<Rgb> px = ReadBack(name, &w, &h);
    EXPECT_EQ(w, view().m_SetGame.width);
    EXPECT_EQ(h, view().m_SetGame.height);
    return px;
  }
  float Scale() const { return static_cast<float>(main_->View().m_SetGame.width) / 640.0f; }
};

// The elder's question (22 bytes shown) and two answers, at the panel's place (100, 100).
TEST_P(DialogueGlTest, TheChoicePanelHoldsItsQuestionAndAnswersAtEveryMode) {
  Open();
  const int w = view().m_SetGame.width;
  const float s = Scale();
  auto ask = [&](bool texts) {
    Say(texts ? "你願意幫忙找回那把鑰匙嗎" : "", 19);
    gd().talkRequest.cursorX = 100;
    gd().talkRequest.cursorY = 100;
    gd().talkRequest.choiceCount = 2;
    std::strcpy(gd().choiceTexts[0], texts ? qv::Utf8ToBig5("好，我去找").c_str() : "");
    std::strcpy(gd().choiceTexts[1], texts ? qv::Utf8ToBig5("我現在很忙，下次吧").c_str() : "");
  };
  const std::string mode = std::to_string(GetParam());
  engine().Clear(7, 0);
  int fw = 0, fh = 0;
  const std::vector<Rgb> empty = ReadBack(("choice_none_" + mode).c_str(), &fw, &fh);
  ask(false);
  const std::vector<Rgb> panel = Draw(("choice_panel_" + mode).c_str());
  ask(true);
  const std::vector<Rgb> full = Draw(("choice_full_" + mode).c_str());
  // The panel: 256 x 125 design units from (100, 100).
  const int right = 100 + static_cast<int>(256 * s), bottom = 100 + static_cast<int>(125 * s);
  const Box drawn = Changed(empty, panel, w, 0, 0, fw, fh);
  ASSERT_GT(drawn.count, 0);
  EXPECT_GE(drawn.left, 100);
  EXPECT_GE(drawn.top, 100);
  EXPECT_LT(drawn.right, right);
  EXPECT_LT(drawn.bottom, bottom);
  EXPECT_GT(drawn.right - drawn.left, static_cast<int>(230 * s)) << "the panel is 256 design units wide";
  // The texts lie inside the panel, each answer inside its click area.
  const Box texts = Changed(panel, full, w, 0, 0, fw, fh);
  ASSERT_GT(texts.count, 100);
  EXPECT_GE(texts.left, 100);
  EXPECT_LE(texts.right, right - 4) << "the question runs past the panel";
  EXPECT_LT(texts.bottom, bottom);
  const int n[2] = {10, 18};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const int top = 100 + static_cast<int>((50 + 20 * i) * s), below = 100 + static_cast<int>((70 + 20 * i) * s);
    // (A band inside the row: the next row's outline reaches a pixel above it.)
    const Box answer = Changed(panel, full, w, 0, top + 2, fw, below - 3);
    ASSERT_GT(answer.count, 20);
    EXPECT_GE(answer.left, 100 + static_cast<int>(30 * s));
    EXPECT_LT(answer.right, 100 + static_cast<int>((10 * n[i] + 50) * s)) << "the answer runs past its click area";
  }
}

// A subtitle line of the letterbox: the speaker's name and two lines of text in the bottom bar.
TEST_P(DialogueGlTest, TheLetterboxLineStaysInTheBottomBarAtEveryMode) {
  Open();
  const int w = view().m_SetGame.width, h = view().m_SetGame.height;
  gd().cinematicCounter = 80;
  gd().runningBoxType = 4;
  Say("", 18);
  Speaker().textLength = Speaker().textPos = 2;
  std::strcpy(Line().text, " ");
  SetRecordText(Line().title, "");
  const std::string mode = std::to_string(GetParam());
  const std::vector<Rgb> bars = Draw(("letterbox_bars_" + mode).c_str());
  Say("村子北邊的森林裡住著一位老獵人，他知道通往北方荒野的路，去找他問問看吧。", 18);
  const std::vector<Rgb> line = Draw(("letterbox_line_" + mode).c_str());
  const int bar = static_cast<int>(80.0f * view().m_Scale[1]);
  const Box text = Changed(bars, line, w, 0, 0, w, h);
  ASSERT_GT(text.count, 100);
  EXPECT_GE(text.top, h - bar) << "above the bottom bar";
  EXPECT_LT(text.bottom, h);
  EXPECT_LT(text.right, w);
  // The name starts 15 design units from the left.
  EXPECT_GE(text.left, static_cast<int>(15 * Scale()));
  EXPECT_LT(text.left, static_cast<int>(15 * Scale()) + 6);
}

std::string ModeName(const ::testing::TestParamInfo<int>& i) {
  static const char* const kNames[3] = {"w640", "w800", "w1024"};
  return kNames[i.param];
}
INSTANTIATE_TEST_SUITE_P(Modes, DialogueGlTest, ::testing::Values(0, 1, 2), ModeName);

}  // namespace
