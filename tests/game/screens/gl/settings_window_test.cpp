// The start-up settings dialog in its real window under SDL's offscreen driver: a scripted mouse
// picks 800 x 600, ticks music and presses OK; what OK stored is checked and the last frame is
// saved as settings_window.png (into QV_FRAME_DIR when set) for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/png_file.h"
#include "game/runtime/runtime_fixture.h"
#include "screens/settings_dialog.h"
#include "win32/settings.h"
#include "win32/window.h"

namespace {

std::vector<uint8_t> g_frame;
int g_width = 0, g_height = 0;

// Frame by frame: hover, press and release on each target in turn.
bool Script(int frame, const qv::SettingsWindowLayout& layout, qv::SettingsWindowInput* in, void*) {
  if (frame > 60) return false;  // gave up: ends as Cancel
  g_width = layout.width;
  g_height = layout.height;
  if (frame < 2 || layout.choices.size() < 2 || layout.switches.empty()) return true;
  const qv::SettingsWindowLayout::Point targets[3] = {layout.choices[1], layout.switches[0], layout.ok};
  const int step = (frame - 2) / 3, phase = (frame - 2) % 3;
  if (step >= 3) return true;
  in->x = targets[step].x;
  in->y = targets[step].y;
  in->down = phase == 1;
  return true;
}

bool ShowScripted(qv::SettingsForm& form) {
  qv::SettingsWindowOptions options;
  options.script = Script;
  options.lastFrame = &g_frame;
  return qv::RunSettingsWindow(form, options);
}

class SettingsWindowGl : public rttest::RuntimeEnv {};

TEST_F(SettingsWindowGl, ScriptedClicksPickAModeTickMusicAndConfirm) {
  rttest::WriteOptions(0, 0, 0);
  ASSERT_TRUE(RunGameSettingsDialog(ShowScripted));
  const char key[] = "Software\\Ardentia\\Veltrane";
  EXPECT_EQ(qv::UserSettings().GetDword(key, "mode"), std::optional<DWORD>(1));
  EXPECT_EQ(qv::UserSettings().GetDword(key, "music"), std::optional<DWORD>(1));
  EXPECT_EQ(qv::UserSettings().GetDword(key, "sound"), std::optional<DWORD>(0));

  ASSERT_GT(g_width, 0);
  ASSERT_EQ(g_frame.size(), static_cast<size_t>(g_width) * g_height * 3);
  const char* dir = std::getenv("QV_FRAME_DIR");
  EXPECT_TRUE(qvtest::WritePng(std::string(dir ? dir : dir_.Path().c_str()) + "/settings_window.png", g_width,
                               g_height, g_frame));
  // Text and controls darken part of the light background.
  int dark = 0;
  for (size_t i = 0; i < g_frame.size(); i += 3) dark += g_frame[i] + g_frame[i + 1] + g_frame[i + 2] < 3 * 100;
  EXPECT_GT(dark, 200);
}

// The note that stored settings could not be read: drawn under the controls, in red, wholly inside
// the window, which grows to hold it.
qv::SettingsWindowLayout g_noteLayout;
bool LookAtNote(int frame, const qv::SettingsWindowLayout& layout, qv::SettingsWindowInput*, void*) {
  g_noteLayout = layout;
  return frame < 4;
}

TEST_F(SettingsWindowGl, TheNoteStandsUnderTheControlsInsideTheWindow) {
  qv::SettingsForm form = SettingsFormOf(SETTINGS_CHOICE{0, false, false});
  form.note = "存放的設定無法讀取(內容已損壞),以下是預設的設定。\n按「確定」以你的選擇取代設定檔:\n"
              "/home/a-player-with-a-long-name/.config/vtrpg/settings.ini";
  qv::SettingsWindowOptions options;
  options.script = LookAtNote;
  options.lastFrame = &g_frame;
  EXPECT_FALSE(qv::RunSettingsWindow(form, options));
  const qv::SettingsWindowLayout& l = g_noteLayout;
  const int w = l.width, h = l.height;
  ASSERT_EQ(g_frame.size(), static_cast<size_t>(w) * h * 3);
  const char* dir = std::getenv("QV_FRAME_DIR");
  qvtest::WritePng(std::string(dir ? dir : dir_.Path().c_str()) + "/settings_window_note.png", w, h, g_frame);
  EXPECT_GT(l.noteTopLeft.y, l.cancel.y);
  EXPECT_GE(l.noteTopLeft.x, 0);
  EXPECT_LE(l.noteBottomRight.x, w);
  EXPECT_LE(l.noteBottomRight.y, h - 4) << "the note runs off the window";
  EXPECT_GT(l.noteBottomRight.y - l.noteTopLeft.y, 30) << "a note of several lines";
  int red = 0;
  for (int y = static_cast<int>(l.noteTopLeft.y); y < static_cast<int>(l.noteBottomRight.y); ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &g_frame[(static_cast<size_t>(y) * w + x) * 3];
      red += p[0] > 120 && p[1] < 90 && p[2] < 90;
    }
  EXPECT_GT(red, 200);
  // Without a note the window keeps the dialog's size and shows none.
  form.note.clear();
  EXPECT_FALSE(qv::RunSettingsWindow(form, options));
  EXPECT_LT(g_noteLayout.height, h);
  EXPECT_LT(g_noteLayout.noteTopLeft.y, 0);
}

// A display that cannot be reached for a moment (an X server drops a client that connects while
// it resets): the dialog says so and tries again, and the player still gets to choose; one that
// stays unreachable is given up after a few seconds. Before, the first failure closed the dialog
// as if cancelled, and the game started without asking.
class SettingsWindowRetry : public rttest::RuntimeEnv {
 protected:
  void SetUp() override {
    rttest::RuntimeEnv::SetUp();
    const char* d = std::getenv("SDL_VIDEODRIVER");
    driver_ = d ? d : "";
    // The dialog comes before anything of the program has reached the display: the video that
    // earlier cases of the program left up is ended.
    qv::EndVideoForTest();
  }
  void TearDown() override {
    setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
    rttest::RuntimeEnv::TearDown();
  }
  std::string driver_;
};

struct Retries {
  int tries = 0;
  int reachableAfter = 0;  // the display comes back after this many failed tries (0: never)
};

void Retrying(int tries, void* user) {
  Retries& r = *static_cast<Retries*>(user);
  r.tries = tries;
  if (r.reachableAfter != 0 && tries >= r.reachableAfter) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

TEST_F(SettingsWindowRetry, AnUnreachableDisplayIsToldAndTriedAgain) {
  struct Case {
    int reachableAfter;
    bool shown;
  } cases[] = {{1, true}, {3, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reachableAfter);
    setenv("SDL_VIDEODRIVER", "nothing-here", 1);  // SDL: "nothing-here not available"
    Retries retries;
    retries.reachableAfter = c.reachableAfter;
    qv::SettingsForm form = SettingsFormOf(SETTINGS_CHOICE{});
    qv::SettingsWindowOptions options;
    options.script = Script;
    options.retrying = Retrying;
    options.user = &retries;
    testing::internal::CaptureStderr();
    const bool ok = qv::RunSettingsWindow(form, options);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.shown) << said;
    EXPECT_NE(said.find("settings: no video: nothing-here not available; trying again"), std::string::npos) << said;
    if (c.shown) {
      EXPECT_EQ(retries.tries, c.reachableAfter);
      EXPECT_EQ(form.choice, 1) << "the scripted clicks did not reach the dialog";
    } else {
      EXPECT_GE(retries.tries, 5);
      EXPECT_NE(said.find("gave up"), std::string::npos) << said;
    }
  }
}

// Where nothing frames the window (an X server without a window manager) the dialog draws its
// caption itself: a bar across its top with the title, the controls below it, answered as before.
qv::SettingsWindowLayout g_layout;
bool ClickOk(int frame, const qv::SettingsWindowLayout& layout, qv::SettingsWindowInput* in, void*) {
  if (frame > 30) return false;
  g_layout = layout;
  if (frame < 3) return true;
  in->x = layout.ok.x;
  in->y = layout.ok.y;
  in->down = frame == 4;
  return true;
}

TEST_F(SettingsWindowGl, WithoutAWindowManagerItDrawsItsOwnCaption) {
  const struct {
    qv::SettingsWindowOptions::Caption caption;
    int height;
  } cases[] = {{qv::SettingsWindowOptions::kCaptionSystem, 0}, {qv::SettingsWindowOptions::kCaptionOwn, 30}};
  float okY[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    qv::SettingsForm form = SettingsFormOf(SETTINGS_CHOICE{});
    std::vector<uint8_t> frame;
    qv::SettingsWindowOptions options;
    options.script = ClickOk;
    options.lastFrame = &frame;
    options.caption = cases[i].caption;
    EXPECT_TRUE(qv::RunSettingsWindow(form, options)) << i;
    EXPECT_EQ(g_layout.captionHeight, cases[i].height);
    okY[i] = g_layout.ok.y;
    ASSERT_EQ(frame.size(), static_cast<size_t>(g_layout.width) * g_layout.height * 3);
    // The caption's dark blue across the top rows, with the title's light ink in it.
    int bar = 0, ink = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < g_layout.width; ++x) {
        const uint8_t* p = &frame[(static_cast<size_t>(y) * g_layout.width + x) * 3];
        bar += p[0] + p[1] + p[2] < 400 && p[2] > p[0] + 40;
        ink += y < cases[i].height && p[0] + p[1] + p[2] > 600;
      }
    if (cases[i].height == 0) {
      EXPECT_LT(bar, g_layout.width) << "a caption drawn under the window manager's";
    } else {
      EXPECT_GT(bar, g_layout.width * 20) << "no caption bar";
      EXPECT_GT(ink, 30) << "no title in the caption";
      const char* dir = std::getenv("QV_FRAME_DIR");
      EXPECT_TRUE(qvtest::WritePng(std::string(dir ? dir : dir_.Path().c_str()) + "/settings_window_caption.png",
                                   g_layout.width, g_layout.height, frame));
    }
  }
  EXPECT_FLOAT_EQ(okY[1], okY[0] + 30) << "the controls stand below the caption";
}

// The first-start dialog up when the program is asked to end (SIGTERM) closes as Cancel at once,
// storing nothing; a state request (SIGUSR1) meanwhile is answered while it waits.
TEST_F(SettingsWindowGl, ARequestToEndClosesItAndAStateRequestIsAnsweredMeanwhile) {
  rttest::WriteOptions(0, 0, -1);
  int answers = 0;
  qv::SetStateAnswer([&answers] { ++answers; });
  static int frames = 0;
  auto show = [](qv::SettingsForm& form) {
    qv::SettingsWindowOptions options;
    // Nobody answers the form: the requests come at frames 2 and 5.
    options.script = [](int frame, const qv::SettingsWindowLayout&, qv::SettingsWindowInput*, void*) {
      frames = frame;
      if (frame == 2) qv::RequestState();
      if (frame == 5) qv::RequestQuit();
      return frame < 200;
    };
    return qv::RunSettingsWindow(form, options);
  };
  EXPECT_FALSE(RunGameSettingsDialog(show));
  EXPECT_LE(frames, 6) << "the dialog stayed after the request to end";
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(qv::UserSettings().GetDword("Software\\Ardentia\\Veltrane", "sound").has_value());
  qv::ClearQuitRequest();
  qv::SetStateAnswer(nullptr);
}

}  // namespace
