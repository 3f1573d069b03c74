// The program's own message window under SDL's offscreen driver with a scripted user: each way
// of answering it, and what it draws (Chinese text in a face that has it, the buttons' labels),
// saved as message_window.png (into QV_FRAME_DIR when set) for a person to look at.
#include "win32/message_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/png_file.h"
#include "fixtures/scratch_dir.h"
#include "win32/msgbox.h"
#include "win32/quit.h"
#include "win32/window.h"

namespace {

struct Step {
  int frame;
  enum Kind { kClick, kEnter, kTab, kEscape, kGiveUp } kind;
  int button;  // for kClick
};
struct Play {
  std::vector<Step> steps;
  qv::MessageWindowLayout layout;
};

// Each step at its frame; a click is a move onto the button, a press and a release on the frames
// after it.
bool Scripted(int frame, const qv::MessageWindowLayout& layout, qv::MessageWindowInput* in, void* user) {
  Play& p = *static_cast<Play*>(user);
  p.layout = layout;
  if (frame > 40) return false;
  for (const Step& s : p.steps) {
    const int d = frame - s.frame;
    if (d < 0 || d > 2) continue;
    switch (s.kind) {
      case Step::kClick:
        in->x = layout.buttons[static_cast<size_t>(s.button)].cx();
        in->y = layout.buttons[static_cast<size_t>(s.button)].cy();
        in->down = d == 1;
        break;
      case Step::kEnter: in->enter = d == 0; break;
      case Step::kTab: in->tab = d == 0; break;
      case Step::kEscape: in->escape = d == 0; break;
      case Step::kGiveUp:
        if (d == 0) return false;
        break;
    }
  }
  return true;
}

qv::MessageForm YesNoForm(const std::string& text) {
  qv::MessageForm f;
  f.title = "VTRPG 存檔失敗";
  f.text = text;
  f.buttons = {{IDYES, "是"}, {IDNO, "否"}};
  f.defaultButton = 0;
  f.escapeId = IDNO;
  return f;
}

TEST(MessageWindow, EachWayOfAnsweringGivesItsButton) {
  qvtest::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  const struct {
    const char* name;
    std::vector<Step> steps;
    int expected;
  } cases[] = {
      {"a click on 否", {{2, Step::kClick, 1}}, IDNO},
      {"a click on 是", {{2, Step::kClick, 0}}, IDYES},
      {"Enter: the default button", {{2, Step::kEnter, 0}}, IDYES},
      {"Tab then Enter: the next button", {{2, Step::kTab, 0}, {5, Step::kEnter, 0}}, IDNO},
      {"Esc", {{2, Step::kEscape, 0}}, IDNO},
      {"closed without an answer", {{2, Step::kGiveUp, 0}}, IDNO},
  };
  for (const auto& c : cases) {
    Play play{c.steps, {}};
    qv::MessageWindowOptions options;
    options.script = Scripted;
    options.user = &play;
    EXPECT_EQ(qv::RunMessageWindow(YesNoForm("要取代它嗎?"), options), c.expected) << c.name;
    EXPECT_EQ(play.layout.buttons.size(), 2u) << c.name;
  }
}

TEST(MessageWindow, DrawsChineseTextAndItsButtons) {
  qvtest::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  qvtest::ScratchDir dir;
  auto draw = [](const std::string& text, qv::MessageForm::Icon icon, qv::MessageWindowLayout* layout) {
    std::vector<uint8_t> frame;
    Play play{{{3, Step::kEnter, 0}}, {}};
    qv::MessageWindowOptions options;
    options.script = Scripted;
    options.user = &play;
    options.lastFrame = &frame;
    qv::MessageForm form = YesNoForm(text);
    form.icon = icon;
    EXPECT_EQ(qv::RunMessageWindow(form, options), IDYES);
    *layout = play.layout;
    return frame;
  };
  // Dark pixels above the buttons' bar: the text's ink.
  auto ink = [](const std::vector<uint8_t>& rgb, const qv::MessageWindowLayout& l) {
    int n = 0;
    const int bottom = l.buttons.empty() ? l.height : l.buttons[0].y - 12;
    for (int y = 0; y < bottom; ++y)
      for (int x = 0; x < l.width; ++x) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * l.width + x) * 3];
        n += p[0] + p[1] + p[2] < 300;
      }
    return n;
  };
  qv::MessageWindowLayout chinese, none;
  // Only Chinese characters: a face without them would leave the area blank.
  const std::vector<uint8_t> withText = draw("存檔失敗:進度沒有存入第一格。\n原有的存檔沒有改變。", qv::MessageForm::kError, &chinese);
  const std::vector<uint8_t> blank = draw("", qv::MessageForm::kNone, &none);
  ASSERT_EQ(withText.size(), static_cast<size_t>(chinese.width) * chinese.height * 3);
  const char* frames = std::getenv("QV_FRAME_DIR");
  EXPECT_TRUE(qvtest::WritePng(std::string(frames ? frames : dir.Path().c_str()) + "/message_window.png", chinese.width,
                               chinese.height, withText));
  EXPECT_GT(ink(withText, chinese), 400) << "the Chinese text was not drawn";
  EXPECT_EQ(ink(blank, none), 0);
  // Two lines are taller than none; the buttons' labels are drawn on their faces.
  EXPECT_GT(chinese.height, none.height);
  const qv::MessageWindowLayout::Rect& yes = chinese.buttons[0];
  int label = 0;
  for (int y = yes.y + 4; y < yes.y + yes.h - 4; ++y)
    for (int x = yes.x + 4; x < yes.x + yes.w - 4; ++x) {
      const uint8_t* p = &withText[(static_cast<size_t>(y) * chinese.width + x) * 3];
      label += p[0] + p[1] + p[2] < 300;
    }
  EXPECT_GT(label, 10) << "no 是 on the first button";
}

// One caption bar: where the window manager's frame carries the title the box draws none; where
// nothing frames it (an X server without a window manager) it draws its own across its top, the
// title in it, and is still answered by a click on its buttons or by Enter.
TEST(MessageWindow, ItsOwnCaptionBarOnlyWhereNothingFramesIt) {
  qvtest::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  auto run = [](qv::MessageWindowOptions::Caption caption, Step step, std::vector<uint8_t>* frame,
                qv::MessageWindowLayout* layout) {
    Play play{{step}, {}};
    qv::MessageWindowOptions options;
    options.script = Scripted;
    options.user = &play;
    options.lastFrame = frame;
    options.caption = caption;
    const int answer = qv::RunMessageWindow(YesNoForm("要取代它嗎?"), options);
    *layout = play.layout;
    return answer;
  };
  std::vector<uint8_t> framed, own;
  qv::MessageWindowLayout framedLayout, ownLayout;
  EXPECT_EQ(run(qv::MessageWindowOptions::kCaptionSystem, {3, Step::kClick, 1}, &framed, &framedLayout), IDNO);
  EXPECT_EQ(run(qv::MessageWindowOptions::kCaptionOwn, {3, Step::kClick, 1}, &own, &ownLayout), IDNO);
  EXPECT_EQ(framedLayout.captionHeight, 0);
  ASSERT_GT(ownLayout.captionHeight, 16);
  EXPECT_EQ(ownLayout.height, framedLayout.height + ownLayout.captionHeight);
  EXPECT_EQ(ownLayout.buttons[1].y, framedLayout.buttons[1].y + ownLayout.captionHeight);
  // The rows of a caption: a dark bar with the title's light ink in it, in the box's own picture
  // only.
  auto captionRows = [](const std::vector<uint8_t>& rgb, const qv::MessageWindowLayout& l, int* ink) {
    int rows = 0;
    *ink = 0;
    for (int y = 0; y < l.height; ++y) {
      int dark = 0;
      for (int x = 0; x < l.width; ++x) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * l.width + x) * 3];
        const int sum = p[0] + p[1] + p[2];
        dark += sum < 400 && p[2] > p[0] + 40;  // the bar's blue
        if (y < l.captionHeight && sum > 600) ++*ink;
      }
      rows += dark > l.width * 3 / 4;
    }
    return rows;
  };
  int framedInk = 0, ownInk = 0;
  EXPECT_EQ(captionRows(framed, framedLayout, &framedInk), 0) << "a second caption under the window manager's";
  EXPECT_GE(captionRows(own, ownLayout, &ownInk), ownLayout.captionHeight - 2);
  EXPECT_GT(ownInk, 30) << "no title in the caption";
  qvtest::ScratchDir dir;
  const char* frames = std::getenv("QV_FRAME_DIR");
  EXPECT_TRUE(qvtest::WritePng(std::string(frames ? frames : dir.Path().c_str()) + "/message_window_caption.png",
                               ownLayout.width, ownLayout.height, own));
  // Enter answers it as well.
  EXPECT_EQ(run(qv::MessageWindowOptions::kCaptionOwn, {3, Step::kEnter, 0}, &own, &ownLayout), IDYES);
  // Under the offscreen driver nothing says there is no window manager: the frame is left to it.
  EXPECT_EQ(run(qv::MessageWindowOptions::kCaptionAuto, {3, Step::kEnter, 0}, &own, &ownLayout), IDYES);
  EXPECT_EQ(ownLayout.captionHeight, 0);
}

// A message up when the program is asked to end (SIGTERM) closes as Esc at once; a state request
// (SIGUSR1) meanwhile is answered while the box waits.
TEST(MessageWindow, ARequestToEndClosesItAndAStateRequestIsAnsweredMeanwhile) {
  qvtest::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  int answers = 0;
  qv::SetStateAnswer([&answers] { ++answers; });
  int frames = 0;
  qv::MessageWindowOptions options;
  options.user = &frames;
  // Nobody answers the box: the requests come at frames 2 and 5.
  options.script = [](int frame, const qv::MessageWindowLayout&, qv::MessageWindowInput*, void* user) {
    *static_cast<int*>(user) = frame;
    if (frame == 2) qv::RequestState();
    if (frame == 5) qv::RequestQuit();
    return frame < 200;
  };
  EXPECT_EQ(qv::RunMessageWindow(YesNoForm("要取代它嗎?"), options), IDNO);
  EXPECT_LE(frames, 6) << "the box stayed after the request to end";
  EXPECT_EQ(answers, 1);
  qv::ClearQuitRequest();
  qv::SetStateAnswer(nullptr);
}

TEST(MessageWindow, WithoutADisplayAndWithoutAScriptNothingIsShown) {
  qvtest::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  EXPECT_EQ(qv::RunMessageWindow(YesNoForm("x")), -1);
}

// A box that belongs to a window stands over that window only: another program's window raised
// over the owner covers the box with it (two editors: one's box never covers the other's question).
// A box of nobody's stays over every window.
TEST(MessageWindow, ABoxOfAWindowStandsOverThatWindowOnly) {
  qvtest::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "MessageOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "MessageOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(qv::SdlWindowOf(owner), nullptr);
  auto run = [](void* ownerWindow) {
    Play play{{{2, Step::kEscape, 0}}, {}};
    qv::MessageWindowOptions options;
    options.script = Scripted;
    options.user = &play;
    options.owner = ownerWindow;
    EXPECT_EQ(qv::RunMessageWindow(YesNoForm("要取代它嗎?"), options), IDNO);
    return play.layout;
  };
  EXPECT_FALSE(run(qv::SdlWindowOf(owner)).overAll) << "the box of a window stands over every other window";
  EXPECT_TRUE(run(nullptr).overAll);
  DestroyWindow(owner);
  UnregisterClassA("MessageOwner", GetModuleHandleA(nullptr));
}

}  // namespace
