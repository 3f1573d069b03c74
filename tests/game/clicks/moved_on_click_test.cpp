// A click acts where it was made. On a busy machine the loop takes a click late, and a person
// has already moved the pointer on toward the next thing to click: the press still acts on the
// button it was made on, after a load as at any time. Each control is clicked (quickly, and held
// 150 ms) and the pointer leaves it before the loop takes the press, at 60, 10 and 4 frames a
// second. Played on the sample game at a fake clock, on the recording device.
#include <functional>
#include <string>

#include "data/save_game.h"
#include "game/clicks/framed_play.h"
#include "win32/paths.h"

namespace {

constexpr int kFrameTimes[] = {16, 100, 250};

struct Control {
  const char* name;
  std::function<void()> before;  // the game where the control is
  std::function<POINT()> at;     // the control
  std::function<bool()> acted;   // what its click does
};

class MovedOnClick : public playtest::FramedPlayTest {
 protected:
  POINT Spot(int spot) {
    static const RECT kSpots[5] = {{4, 103, 26, 128}, {105, 85, 127, 110}, {69, 151, 91, 176}, {74, 202, 98, 226},
                                   {100, 192, 124, 216}};
    const float sx = view().m_Scale[0], sy = view().m_Scale[1];
    const int x0 = view().m_SetGame.width - static_cast<int>(154 * sx);
    const RECT& r = kSpots[spot];
    return POINT{x0 + static_cast<int>((r.left + r.right) / 2 * sx), static_cast<int>((r.top + r.bottom) / 2 * sy)};
  }
  void Walking() {
    GAME_DATA& g = gd();
    g.screen = SCREEN_WALK;
    g.choiceKind = g.choiceAnswer = g.choiceSelection = 0;
    view().ResetInteraction();
  }
  void OnMenu(int screen) {
    Walking();
    gd().screen = screen;
    gd().sessionFlag = 1;
  }
  // The first slot loaded from the system screen's load screen by a person's click.
  void Load(int frameMs) {
    GAME_DATA& g = gd();
    OnMenu(SCREEN_SAVELOAD);
    g.settingsReturn = SCREEN_SYSTEM;
    g.layouts[12].selected = 1;
    g.layouts[12].layoutState[0] = 0;
    input_.cursor = On(12, 10);
    input_.Post(WM_MOUSEMOVE);
    RunFor(300, frameMs);
    input_.Post(WM_LBUTTONDOWN);
    RunFor(150, frameMs);
    input_.Post(WM_LBUTTONUP);
    RunFor(300, frameMs);
    ASSERT_EQ(g.screen, SCREEN_WALK) << "the save did not load";
  }
};

TEST_F(MovedOnClick, AClickActsWhereItWasMadeThoughThePointerMovedOnBeforeTheLoopTookIt) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  GAME_DATA& g = gd();
  view().SaveIntoSlot(0);
  ASSERT_TRUE(std::filesystem::exists(qv::ResolvePath(SavePath(g, 0))));

  const Control controls[] = {
      {"the system screen's 讀檔", [&] { OnMenu(SCREEN_SYSTEM); }, [&] { return On(8, 9); },
       [&] { return g.screen == SCREEN_SAVELOAD && g.layouts[12].selected == 1; }},
      {"the walking panel's leave spot", [&] { Walking(); }, [&] { return Spot(1); },
       [&] { return g.choiceKind == kChoiceLeave; }},
      {"the status screen's system tab", [&] { OnMenu(SCREEN_STATUS); }, [&] { return On(4, 4); },
       [&] { return g.screen == SCREEN_SYSTEM; }},
  };
  // Where the pointer goes on to: over no button and no spot (the middle of the view, the ground
  // on the map), so a click judged there does nothing of the control's.
  const POINT away{view().m_SetGame.width / 2 - 40, view().m_SetGame.height / 2 + 60};
  for (int frameMs : kFrameTimes) {
    for (int heldMs : {0, 150}) {
      for (const Control& c : controls) {
        const std::string what = std::string(c.name) + ", " + (heldMs ? "held 150 ms" : "a quick click") +
                                 ", a frame every " + std::to_string(frameMs) + " ms, after a load";
        Load(frameMs);
        if (HasFatalFailure()) return;
        c.before();
        input_.cursor = c.at();
        input_.Post(WM_MOUSEMOVE);
        RunFor(300, frameMs);
        ASSERT_FALSE(c.acted()) << what;
        // The press, and the pointer gone on before the loop takes it (for a held click the
        // release comes later, with the pointer still away).
        input_.Post(WM_LBUTTONDOWN);
        if (heldMs == 0) input_.Post(WM_LBUTTONUP);
        input_.cursor = away;
        input_.Post(WM_MOUSEMOVE);
        bool acted = false;
        auto look = [&] { acted = acted || c.acted(); };
        if (heldMs > 0) {
          RunFor(heldMs, frameMs, look);
          input_.Post(WM_LBUTTONUP);
        }
        RunFor(600, frameMs, look);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(acted) << what << ": the press was taken at " << view().m_LeftDownPos.x << ","
                           << view().m_LeftDownPos.y;
      }
    }
  }
}

}  // namespace
