#include <cstring>

#include "screens/text_fit.h"
#include "screens_fixture.h"

namespace scrtest {
namespace {

TEST(DialogueBandTest, BandsAndTheirBounds) {
  struct Case {
    float d, share, raise;
  } cases[] = {{0.0f, 2.2f, 40.0f},  {9.99f, 2.2f, 40.0f}, {10.0f, 1.7f, 20.0f}, {19.99f, 1.7f, 20.0f},
               {20.0f, 1.2f, 0.0f},  {30.0f, 0.9f, 0.0f},  {39.9f, 0.9f, 0.0f},  {95.0f, 0.38f, 0.0f},
               {140.0f, 0.29f, 0.0f}, {219.9f, 0.22f, 0.0f}, {220.0f, 0.21f, 0.0f}, {5000.0f, 0.21f, 0.0f}};
  for (const Case& c : cases) {
    const BUBBLE_BAND b = DialogueBand(c.d);
    EXPECT_FLOAT_EQ(b.share, c.share) << c.d;
    EXPECT_FLOAT_EQ(b.raise, c.raise) << c.d;
  }
}

class DialogueTest : public ScreenTest {
 protected:
  static constexpr int kBox = 4;
  // The display mode the program starts in (1: 800 x 600).
  virtual int Mode() const { return 1; }
  void SetUp() override {
    StartAt(Mode());
    gd().curScene() = 0;
    scene_ = SceneAt(gd(), 0);
    ASSERT_NE(scene_, nullptr);
    gd().slowText = 0;
  }
  // A said line: talk 7 with `text`, BOX kBox on command 0 of `commands`.
  void Say(const std::string& text, int commands = 2, uint8_t speaker = 0) {
    TALK_DATA& t = scene_->talks[7];
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.title, Big5("艾文").c_str());
    std::memcpy(t.text, text.data(), std::min(text.size(), sizeof t.text));
    t.speaker = speaker;
    EVENT_BOX& b = scene_->boxes[kBox];
    b.curCommand = 0;
    b.commandCount = static_cast<uint8_t>(commands);
    b.talking = 1;
    b.textPos = 0;
    b.textLength = static_cast<uint16_t>(strnlen(t.text, sizeof t.text));
    gd().talkKind = 18;
    gd().talkRequest = TALK_REQUEST{};
    gd().talkRequest.talk = 7;
    gd().talkRequest.box = kBox;
    gd().talkRequest.word90 = 90;
  }
  void Frame(bool typingTick = false) {
    for (uint8_t& f : gd().tickFlags) f = 0;
    gd().tickFlags[3] = typingTick;
    view().DrawDialogue();
  }
  EVENT_BOX& box() { return scene_->boxes[kBox]; }
  SCENE_DATA* scene_ = nullptr;
};

TEST_F(DialogueTest, TypingGrowsByOneCharacterPerTickAndStopsAtAnOddLength) {
  Say("abcde");  // five bytes
  Frame(true);
  EXPECT_EQ(box().textPos, 2);
  Frame(false);
  EXPECT_EQ(box().textPos, 2);
  Frame(true);
  Frame(true);
  EXPECT_EQ(box().textPos, 5) << "never past the text";
  Frame(true);
  EXPECT_EQ(box().textPos, 5);
  // Slow text types on the 50-ms tick only.
  Say("abcd");
  gd().slowText = 1;
  Frame(true);
  EXPECT_EQ(box().textPos, 0);
  gd().tickFlags[2] = 1;
  view().DrawDialogue();
  EXPECT_EQ(box().textPos, 2);
}

TEST_F(DialogueTest, ClickRevealsThenASecondClickEndsTheLine) {
  Say(Big5("你好，旅人。"), 2);
  gd().inputMode = MODE_IDLE;
  gd().inputFlags = 0x100;
  Frame();
  EXPECT_EQ(box().textPos, box().textLength);
  EXPECT_EQ(gd().talkKind, 18u);
  gd().inputFlags = 0x100;
  Frame();
  EXPECT_EQ(gd().talkKind, 0u);
  EXPECT_EQ(box().textPos, 0);
  EXPECT_EQ(box().textLength, 0);
  EXPECT_EQ(box().talking, 1) << "not the BOX's last command";
  EXPECT_EQ(gd().talkRequest.word90, 90);
}

TEST_F(DialogueTest, EndingInAnEventAdvancesTheBoxAndTheLastCommandEndsTheTalk) {
  Say("ab", 1);
  box().textPos = 2;
  gd().inputMode = MODE_EVENT;
  gd().inputCode = kBox;
  gd().inputFlags = 0x200;
  Frame();
  EXPECT_EQ(gd().talkKind, 0u);
  EXPECT_EQ(box().curCommand, 1) << "the event's next command";
  EXPECT_EQ(box().talking, 0);
}

TEST_F(DialogueTest, LetterboxLineEndsThreeAndAHalfSecondsAfterItIsTyped) {
  Say("abcd", 3);
  gd().cinematicCounter = 80;
  gd().inputMode = MODE_IDLE;
  box().textPos = 4;
  qv::rec::ClearCalls(device());
  Frame();
  ASSERT_NE(gd().talkRequest.lastWord, 0);
  const uint32_t armed = static_cast<uint32_t>(gd().talkRequest.lastWord);
  // Bars: two black rectangles at the top and the bottom, 80 high at 600.
  const auto draws = Draws();
  ASSERT_GE(draws.size(), 2u);
  EXPECT_FLOAT_EQ(draws[0].y, 0.0f);
  EXPECT_FLOAT_EQ(draws[1].y, 520.0f);
  EXPECT_EQ(draws[0].color, D3DCOLOR_ARGB(255, 0, 0, 0));
  clock_.Set(armed - 10);
  Frame();
  EXPECT_EQ(gd().talkKind, 18u);
  clock_.Set(armed + 1);
  Frame();
  EXPECT_EQ(gd().talkKind, 0u);
}

// The next arrows blink on the 333-ms tick; their phases are the play's: a new game and a load
// begin them again at the first.
TEST_F(DialogueTest, TheArrowsBlinkOnTheTickAndANewPlayBeginsThemAgain) {
  Say("abcd", 3);
  box().textPos = 4;
  gd().inputMode = MODE_IDLE;
  Frame();
  EXPECT_EQ(view().m_BubbleBlink, 1);
  // The bubble opens on the 16-ms tick; its arrow shows (and blinks) once it is open.
  for (int i = 0; i < 40 && view().m_BubbleBlink == 1; ++i) {
    gd().tickFlags[0] = gd().tickFlags[4] = 1;
    view().DrawDialogue();
  }
  EXPECT_EQ(view().m_BubbleBlink, 255);
  gd().cinematicCounter = 80;
  gd().tickFlags[0] = 1;
  view().DrawDialogue();
  EXPECT_EQ(view().m_LetterboxBlink, 255);
  view().ForgetPlay();
  EXPECT_EQ(view().m_BubbleBlink, 1);
  EXPECT_EQ(view().m_LetterboxBlink, 1);
}

TEST_F(DialogueTest, SpeakerBeyondTheBoxesAndOddRequestsDoNotCrash) {
  Say("abcd", 2, 250);
  Frame(true);
  gd().talkRequest.box = 5000;
  Frame(true);
  gd().talkRequest.talk = -3;
  Frame(true);
  gd().inputFlags = 0x100;
  Frame();
  EXPECT_EQ(gd().talkKind, 0u);
}

TEST_F(DialogueTest, BubbleOpensInTheStatedSteps) {
  Say("ab");
  std::vector<int> seen;
  for (int i = 0; i < 16; ++i) {
    for (uint8_t& f : gd().tickFlags) f = 0;
    gd().tickFlags[4] = 1;
    view().DrawDialogue();
    seen.push_back(gd().talkRequest.word5);
  }
  const std::vector<int> expected = {45, 67, 78, 83, 85, 87, 89, 91, 93, 95, 97, 99, 100, 100, 100, 100};
  EXPECT_EQ(seen, expected);
}

// The walk toward a person who talks is not cut by the clock (a slow machine's walk takes longer);
// a cinematic stops it at once.
TEST_F(DialogueTest, HeroWalkGoesOnWhateverTheClockAndStopsAtOnceInACinematic) {
  QUORVEXANI_V20* hero = view().m_Party[0];
  ASSERT_NE(hero, nullptr);
  hero->pos = D3DXVECTOR3(1, 2, 3);
  hero->target = D3DXVECTOR3(50, 2, 3);
  gd().heroWalking = 1;
  gd().walkTick = GetTickCount();
  Frame();
  EXPECT_EQ(gd().heroWalking, 1);
  for (int s = 0; s < 3; ++s) {
    clock_.Set(GetTickCount() + 3000);
    Frame();
    EXPECT_EQ(gd().heroWalking, 1);
    EXPECT_FLOAT_EQ(hero->target.x, 50.0f);
  }
  gd().heroWalking = 1;
  gd().walkTick = GetTickCount();
  gd().cinematicCounter = 5;
  Frame();
  EXPECT_EQ(gd().heroWalking, 0);
}

// The choice panel at 640 x 480 (the default mode) and at 800 x 600: its sizes and offsets are
// 640 x 480 design units, scaled by `Scaled`.
class ChoiceTalkTest : public DialogueTest, public ::testing::WithParamInterface<int> {
 protected:
  int Mode() const override { return GetParam(); }
  int Scaled(int v) const { return static_cast<int>(static_cast<float>(v) * (GetParam() == 1 ? 1.25f : 1.0f)); }
  void Ask() {
    Say(Big5("要去嗎？"), 3);
    gd().talkKind = 19;
    gd().talkRequest.choiceCount = 2;
    gd().talkRequest.choiceBoxes[0] = 11;
    gd().talkRequest.choiceBoxes[1] = 12;
    std::strcpy(gd().choiceTexts[0], Big5("好").c_str());
    std::strcpy(gd().choiceTexts[1], Big5("不要").c_str());
    gd().talkRequest.cursorX = 100;
    gd().talkRequest.cursorY = 100;
    scene_->boxes[12].curCommand = 5;
  }
};

TEST_P(ChoiceTalkTest, HoveredAnswerJumpsToItsTargetBox) {
  Ask();
  // Answer 1's rectangle: (x + 30, y + 70)-(x + 10 n + 50, y + 90), n = 4 bytes.
  for (const POINT outside : {POINT{100 + Scaled(30) - 1, 100 + Scaled(75)}, POINT{100 + Scaled(90), 100 + Scaled(75)}}) {
    input_.cursor = outside;
    gd().inputFlags = 0x100;
    Frame();
    EXPECT_EQ(gd().inputCode, 0u) << outside.x;
    Ask();
  }
  input_.cursor = POINT{100 + Scaled(30), 100 + Scaled(70)};
  gd().inputFlags = 0x100;
  Frame();
  EXPECT_EQ(gd().talkKind, 0u);
  EXPECT_EQ(gd().inputCode, 12u);
  EXPECT_EQ(scene_->boxes[12].curCommand, 0);
  EXPECT_EQ(gd().talkRequest.choiceCount, 0);
}

// An answer's bar reaches as far past the answer as it is drawn as it starts before it (10 design
// units each way), whatever the answer's bytes.
TEST_P(ChoiceTalkTest, AnAnswersBarEndsByTheAnswersDrawnWidth) {
  const std::string answer = Big5("我們一起出發吧");
  const int x = 100, y = 100;
  const int right = x + Scaled(40) + textfit::Width(engine(), answer, 16, 1) + Scaled(10);
  for (const auto& [at, taken] : {std::pair{right - 1, true}, std::pair{right, false}, std::pair{right + 4, false}}) {
    SCOPED_TRACE(at - x);
    Ask();
    std::strcpy(gd().choiceTexts[0], answer.c_str());
    gd().inputCode = kBox;
    input_.cursor = POINT{at, y + Scaled(55)};
    gd().inputFlags = 0x100;
    Frame();
    EXPECT_EQ(gd().talkKind, 0u);
    EXPECT_EQ(gd().inputCode, taken ? 11u : static_cast<uint32_t>(kBox));
  }
}

TEST_P(ChoiceTalkTest, ClickBesideTheAnswersKeepsTheCommandAndCancelMovesOn) {
  Ask();
  input_.cursor = POINT{630, 470};
  gd().inputCode = kBox;
  gd().inputFlags = 0x100;
  Frame();
  EXPECT_EQ(gd().talkKind, 0u);
  EXPECT_EQ(gd().inputCode, static_cast<uint32_t>(kBox));
  EXPECT_EQ(box().curCommand, 0);
  Ask();
  gd().inputFlags = 0x200;
  Frame();
  EXPECT_EQ(gd().talkKind, 0u);
  EXPECT_EQ(box().curCommand, 1);
}

TEST_P(ChoiceTalkTest, PanelIsMovedInsideTheView) {
  Ask();
  const int w = view().m_SetGame.width;
  gd().talkRequest.cursorX = w - 10;
  gd().talkRequest.cursorY = -20;
  // The hovered answer's fill shows where the panel went: (x + 30, y + 50).
  const int x = w - Scaled(256);
  input_.cursor = POINT{x + Scaled(35), Scaled(55)};
  qv::rec::ClearCalls(device());
  Frame();
  const auto draws = Draws();
  ASSERT_FALSE(draws.empty());
  EXPECT_FLOAT_EQ(draws[0].x, static_cast<float>(x + Scaled(30)));
  EXPECT_FLOAT_EQ(draws[0].y, static_cast<float>(Scaled(50)));
  EXPECT_EQ(draws[0].color, D3DCOLOR_ARGB(200, 0, 150, 150));
}

INSTANTIATE_TEST_SUITE_P(Modes, ChoiceTalkTest, ::testing::Values(0, 1));

}  // namespace
}  // namespace scrtest
