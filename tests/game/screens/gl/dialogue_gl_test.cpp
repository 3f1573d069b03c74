// Talk drawn by the program on the OpenGL device with the sample game's talk picture and fonts,
// read back: a speech bubble near an edge of the view, and the highlighted answer of a question.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/runtime/runtime_fixture.h"
#include "game/screens/gl/read_back.h"
#include "screens/screens.h"
#include "win32/text.h"

namespace {

using glshots::Rgb;

class DialogueGlTest : public rttest::RuntimeTest {
 protected:
  static constexpr int kBox = 4;
  void SetUp() override {
    const std::filesystem::path sample = QV_SAMPLE_DIR;
    for (const char* name : {"menu.abs", "font"}) std::filesystem::create_symlink(sample / name, dir_.File(name));
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    Start(0);
    EnterWorld();
    gd().sessionFlag = 1;
    gd().curScene() = 0;
    scene_ = SceneAt(gd(), 0);
    ASSERT_NE(scene_, nullptr);
  }
  void TearDown() override {
    main_.reset();
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
  }

  // A line said by BOX kBox standing at `at`, its bubble fully open.
  void Say(const char* utf8, D3DXVECTOR3 at) {
    TALK_DATA& t = scene_->talks[7];
    std::memset(&t, 0, sizeof t);
    SetRecordText(t.title, qv::Utf8ToBig5("村長").c_str());
    SetRecordText(t.text, qv::Utf8ToBig5(utf8).c_str());
    EVENT_BOX& b = scene_->boxes[kBox];
    b.centre = VEC3{at.x, at.y, at.z};
    b.curCommand = 0;
    b.commandCount = 2;
    b.talking = 1;
    b.textLength = static_cast<uint16_t>(std::strlen(t.text));
    b.textPos = b.textLength;
    gd().talkKind = 18;
    gd().talkRequest = TALK_REQUEST{};
    gd().talkRequest.talk = 7;
    gd().talkRequest.box = kBox;
    gd().talkRequest.word5 = 100;
    gd().talkRequest.word90 = 2;
  }

  // The camera looking north over the origin, its pick ray through the view's middle.
  void LookNorth() {
    QUORVEX& e = engine();
    e.m_CameraEye = D3DXVECTOR3(0, 40, -120);
    e.m_CameraAt = D3DXVECTOR3(0, 0, 0);
    e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
    e.UpdateCamera();
    e.GetCameraPlane(20000.0f);
    e.InitPick(view().m_SetGame.width / 2, view().m_SetGame.height / 2);
  }

  // The talk drawn over a cleared frame, read back.
  std::vector<Rgb> Draw(const char* name, int* width, int* height) {
    for (uint8_t& f : gd().tickFlags) f = 0;
    engine().Clear(7, 0);
    view().DrawDialogue();
    return glshots::ReadBack(device(), name, width, height);
  }

  // The columns that hold anything drawn (not black), left and right.
  static std::pair<int, int> DrawnColumns(const std::vector<Rgb>& px, int w, int h) {
    const RECT r = Drawn(px, w, h);
    return {r.left, r.right};
  }
  // The rectangle that holds everything drawn (not black); right and bottom are the last columns
  // and rows drawn (left > right when nothing is).
  static RECT Drawn(const std::vector<Rgb>& px, int w, int h) {
    RECT r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb p = px[y * w + x];
        if (p.r + p.g + p.b > 60) {
          r.left = std::min<LONG>(r.left, x);
          r.right = std::max<LONG>(r.right, x);
          r.top = std::min<LONG>(r.top, y);
          r.bottom = std::max<LONG>(r.bottom, y);
        }
      }
    return r;
  }
  // A message said by BOX kBox standing at `at` (the inn's refusal), its bubble fully open.
  void SayMessage(const char* utf8, D3DXVECTOR3 at) {
    Say("", at);
    scene_->boxes[kBox].textLength = 0;
    scene_->boxes[kBox].textPos = 0;
    SetRecordText(gd().messageText, qv::Utf8ToBig5(utf8).c_str());
  }
  // Pixels of the bubble's text: light grey on the dark bubble, apart from its bluish rim.
  static int TextPixels(const std::vector<Rgb>& px) {
    return static_cast<int>(std::count_if(px.begin(), px.end(), [](Rgb p) {
      return p.r > 150 && std::abs(p.r - p.g) < 10 && std::abs(p.g - p.b) < 14;
    }));
  }

  SCENE_DATA* scene_ = nullptr;
};

// A speaker at the edge of the view: the bubble is slid inside, whole, at least as wide as the same
// bubble in the middle of the view.
TEST_F(DialogueGlTest, ABubbleAtAnEdgeOfTheViewStaysWhole) {
  LookNorth();
  int w = 0, h = 0;
  Say("你好", D3DXVECTOR3(0, 10, 0));
  // The size is known only once drawn: read it after the call, not beside it as an argument.
  const std::vector<Rgb> middle = Draw("bubble_middle", &w, &h);
  auto [midLeft, midRight] = DrawnColumns(middle, w, h);
  ASSERT_LT(midLeft, midRight);
  const int width = midRight - midLeft;
  // The farthest point of the ground row through the origin that is still in view, each way.
  for (float side : {1.0f, -1.0f}) {
    float x = 0;
    while (x < 500 && engine().PosInPlanes(D3DXVECTOR3(side * (x + 1), 10, 0))) x += 1;
    ASSERT_LT(x, 500);
    Say("你好", D3DXVECTOR3(side * x, 10, 0));
    const std::vector<Rgb> edge = Draw(side > 0 ? "bubble_right" : "bubble_left", &w, &h);
    auto [left, right] = DrawnColumns(edge, w, h);
    SCOPED_TRACE(side);
    EXPECT_LT(right, w - 1);
    EXPECT_GT(left, 0);
    // Off the middle the camera-facing bubble looks a little wider; cut, it would be half as wide.
    EXPECT_GT(right - left, width * 9 / 10);
  }
}

// A message is said over the BOX that says it, wherever that stands: one far below the ground (a
// hidden BOX of an event, as the inn's refusal), far above, far to a side or behind the camera
// still shows its bubble whole inside the view, about as large as one said in its middle, with its
// text.
TEST_F(DialogueGlTest, AMessageSaidFromOutOfSightStandsWholeInTheView) {
  LookNorth();
  int w = 0, h = 0;
  const char* refusal = " 抱歉! 金錢不足!";
  SayMessage(refusal, D3DXVECTOR3(0, 10, 0));
  const std::vector<Rgb> middle = Draw("message_middle", &w, &h);
  const RECT mid = Drawn(middle, w, h);
  ASSERT_LT(mid.left, mid.right);
  const int text = TextPixels(middle);
  ASSERT_GT(text, 100);
  const struct {
    const char* name;
    D3DXVECTOR3 at;
  } places[] = {{"far below the ground", {45, -1000, 10}},
                {"far above", {0, 900, 0}},
                {"far to the right", {2000, 10, 0}},
                {"behind the camera", {-30, 10, -400}},
                {"just behind the camera, below it", {0, -50, -130}}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    SayMessage(refusal, place.at);
    const std::vector<Rgb> px = Draw((std::string("message_") + place.name).c_str(), &w, &h);
    const RECT r = Drawn(px, w, h);
    ASSERT_LT(r.left, r.right) << "nothing drawn";
    EXPECT_GT(r.left, 0);
    EXPECT_GT(r.top, 0);
    EXPECT_LT(r.right, w - 1);
    EXPECT_LT(r.bottom, h - 1);
    EXPECT_GT(r.right - r.left, (mid.right - mid.left) * 3 / 4);
    EXPECT_GT(TextPixels(px), text / 2) << "the message reads";
  }
}

// The answer under the pointer stands on a teal bar in white; the others stay teal.
TEST_F(DialogueGlTest, TheHighlightedAnswerReadsOnItsBar) {
  Say("你願意去看看嗎？", D3DXVECTOR3(0, 10, 0));
  gd().talkKind = 19;
  gd().talkRequest.choiceCount = 2;
  gd().talkRequest.choiceBoxes[0] = 9;
  gd().talkRequest.choiceBoxes[1] = 10;
  SetRecordText(gd().choiceTexts[0], qv::Utf8ToBig5("我願意").c_str());
  SetRecordText(gd().choiceTexts[1], qv::Utf8ToBig5("再想想").c_str());
  gd().talkRequest.cursorX = 100;
  gd().talkRequest.cursorY = 100;
  // Answer 0's row: (x + 30, y + 50)-(x + 10 n + 50, y + 70).
  input_.cursor = POINT{100 + 60, 100 + 60};
  int w = 0, h = 0;
  const std::vector<Rgb> px = Draw("question", &w, &h);
  auto count = [&](int y0, auto test) {
    int n = 0;
    for (int y = y0; y < y0 + 20; ++y)
      for (int x = 140; x < 220; ++x) n += test(px[y * w + x]);
    return n;
  };
  auto white = [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; };
  auto teal = [](Rgb p) { return p.r < 100 && p.g > 140 && p.b > 140; };
  EXPECT_GT(count(150, white), 20) << "the highlighted answer";
  EXPECT_GT(count(170, teal), 20) << "the other answer";
  EXPECT_EQ(count(170, white), 0) << "the other answer";
}

}  // namespace
