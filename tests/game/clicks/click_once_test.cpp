// One click, one action. Every clickable control of the game is clicked as a person clicks it:
// a quick click (press and release together), one of 150 ms and one held 600 ms, at one frame every
// 16 ms and one every 100 ms (60 and 10 frames a second). A control acts once for a click, and only
// the controls that go on while held (list arrows, a basket's plus, the minimap's zoom) act again
// while the button is held; every click ends with the mailbox free for the next one. It plays the
// sample game (QV_SAMPLE_DIR) on the recording device.
#include <functional>

#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "data/save_game.h"
#include "game/e2e/gl/play_fixture.h"
#include "win32/paths.h"

namespace {

struct Length {
  const char* name;
  int ms;  // 0: press and release together
};
constexpr Length kLengths[] = {{"quick", 0}, {"150 ms", 150}, {"held 600 ms", 600}};
constexpr int kFrameTimes[] = {16, 100};

// A control and what a click on it should do.
struct Control {
  std::string name;
  std::function<void()> before;  // puts the game where the control is, as it was before the click
  std::function<POINT()> at;     // where to click
  std::function<int()> state;    // a value that changes each time the control acts
  int heldMin = 1, heldMax = 1;  // acts for the 600-ms click (1 for a control that acts once)
  bool right = false;            // the right button
  // The mailbox after the click: free (the hover back) unless the control hands it on on purpose.
  std::function<bool()> after;
};

class ClickOnce : public playtest::PlayTest {
 protected:
  qv::DeviceBackend Backend() const override { return qv::DeviceBackend::Recording; }

  // The loop for `ms` of game time at one frame every `frameMs`; `each` after every frame.
  void RunFor(int ms, int frameMs, const std::function<void()>& each) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    for (int guard = 0; static_cast<int32_t>(end - GetTickCount()) > 0 && guard < 4000; ++guard) {
      const uint64_t before = main_->m_FrameCount;
      ASSERT_TRUE(main_->LoopPass());
      if (main_->m_FrameCount == before) continue;
      clock_.Advance(static_cast<uint64_t>(frameMs));
      if (each) each();
      qv::rec::ClearCalls(device());
    }
  }
  // The mailbox holds no click: idle, or the hover's request.
  bool Free() {
    const GAME_DATA& g = gd();
    return g.inputFlags == 0 && (g.inputMode == MODE_IDLE || (g.inputMode == MODE_REQUEST && g.inputCode == 1000));
  }

  // Clicks the control once with each length at each frame time; reports how often it acted.
  void Check(const Control& c) {
    for (int frameMs : kFrameTimes) {
      for (const Length& length : kLengths) {
        const std::string what = c.name + ", " + length.name + ", a frame every " + std::to_string(frameMs) + " ms";
        c.before();
        if (HasFatalFailure()) return;
        RunFor(100, frameMs, nullptr);
        // The pointer comes to the control and rests there (the hover follows it).
        input_.cursor = c.at();
        input_.Post(WM_MOUSEMOVE);
        RunFor(300, frameMs, nullptr);
        int last = c.state(), acts = 0;
        auto count = [&] {
          const int now = c.state();
          if (now != last) ++acts;
          last = now;
        };
        input_.Post(c.right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
        if (length.ms > 0) RunFor(length.ms, frameMs, count);
        input_.Post(c.right ? WM_RBUTTONUP : WM_LBUTTONUP);
        RunFor(500, frameMs, count);
        if (HasFatalFailure()) return;
        const int want = length.ms >= 600 ? c.heldMin : 1;
        const int most = length.ms >= 600 ? c.heldMax : 1;
        EXPECT_GE(acts, want) << what;
        EXPECT_LE(acts, most) << what;
        EXPECT_TRUE(c.after ? c.after() : Free())
            << what << ": the mailbox after the click: mode " << gd().inputMode << " code " << gd().inputCode
            << " flags " << gd().inputFlags;
        ::testing::Test::RecordProperty(what, acts);
      }
    }
  }

  // Where a hot spot of the walking panel lies (its rectangle in 800 x 600 units from the right).
  POINT Spot(int spot) {
    static const RECT kSpots[5] = {{4, 103, 26, 128}, {105, 85, 127, 110}, {69, 151, 91, 176}, {74, 202, 98, 226},
                                   {100, 192, 124, 216}};
    const float sx = view().m_Scale[0], sy = view().m_Scale[1];
    const int x0 = view().m_SetGame.width - static_cast<int>(154 * sx);
    const RECT& r = kSpots[spot];
    return POINT{x0 + static_cast<int>((r.left + r.right) / 2 * sx), static_cast<int>((r.top + r.bottom) / 2 * sy)};
  }
  // Walking in the village after the opening, nothing open.
  void Walking() {
    GAME_DATA& g = gd();
    if (g.screen != SCREEN_WALK || g.inputMode == MODE_EVENT || g.choiceKind != 0) {
      g.screen = SCREEN_WALK;
      g.choiceKind = g.choiceAnswer = g.choiceSelection = 0;
      view().ResetInteraction();
    }
    g.bigMapShown = 0;
  }
  // The menu open on `screen`.
  void OnMenu(int screen) {
    Walking();
    gd().screen = screen;
    gd().sessionFlag = 1;
  }
  // The leave question open.
  void LeaveQuestion() {
    Walking();
    gd().choiceKind = 5;
    gd().choiceAnswer = 0;
    gd().choiceSelection = 0;
    gd().choicePos[0] = view().m_SetGame.width - 160;
    gd().choicePos[1] = 90;
  }
  POINT ChoiceButton(int b) {
    const RECT& r = gd().layouts[13].buttons[b].screenRect;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(ClickOnce, EveryControlActsOncePerClickAtEveryLengthAndFrameRate) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  GAME_DATA& g = gd();

  // --- The walking panel.
  Check({"the big map spot", [&] { Walking(); }, [&] { return Spot(2); }, [&] { return int{g.bigMapShown}; }});
  Check({"the minimap's zoom-out spot", [&] { Walking(); g.minimapRange = 300.0f; }, [&] { return Spot(3); },
         [&] { return static_cast<int>(g.minimapRange); }});
  Check({"the menu spot", [&] { Walking(); }, [&] { return Spot(0); }, [&] { return g.screen; }});
  Check({"the leave spot", [&] { Walking(); }, [&] { return Spot(1); }, [&] { return g.choiceKind; }});

  // --- The choice panel: the leave question's no, and a right click that closes it unanswered.
  Check({"the leave question's no", [&] { LeaveQuestion(); }, [&] { return ChoiceButton(2); },
         [&] { return g.choiceKind; }});
  Check({"a right click on the leave question", [&] { LeaveQuestion(); }, [&] { return POINT{200, 300}; },
         [&] { return g.choiceKind; }, 1, 1, true});

  // --- The map: a chest (opened once, its item once in the bag) and the ground.
  SCENE_DATA& village = g.scenes[26];
  EVENT_BOX& chest = village.boxes[5];
  ASSERT_EQ(chest.boxType, 3);
  const D3DXVECTOR3 chestAt(chest.centre.x, chest.centre.y, chest.centre.z);
  const D3DXVECTOR3 besideChest(chestAt.x, 0.0f, chestAt.z + 20.0f);
  ASSERT_TRUE(WalkToward(besideChest, [&] { return Distance2D(Hero().pos, besideChest) < 10.0f; }));
  const int item = chest.target;
  ASSERT_GT(item, 0);
  Frames(4);
  const POINT onChest = ScreenOf(D3DXVECTOR3(chestAt.x, chestAt.y + chest.size.y * 0.5f, chestAt.z), 5.0f);
  ASSERT_TRUE(OnScreen(onChest));
  Check({"a chest",
         [&] {
           Walking();
           chest.targetArg = 0;
           for (int s = 0; s < kInventorySlots; ++s)
             if (g.inventoryIds[s] == item) g.inventoryIds[s] = 0, g.inventoryQty[s] = 0;
         },
         [&] { return onChest; }, [&] { return ItemCount(item); }});
  const D3DXVECTOR3 heroAt = Hero().pos;
  const POINT ground = ScreenOf(D3DXVECTOR3(heroAt.x + 25.0f, 0.0f, heroAt.z + 25.0f));
  ASSERT_TRUE(OnScreen(ground));
  int walks = 0;
  bool walking = false;
  Check({"the ground",
         [&] {
           Walking();
           Hero().pos = Hero().prevPos = Hero().target = heroAt;
         },
         [&] { return ground; },
         [&] {
           // Each walk begun by a click (a held button keeps walking toward the pointer).
           const bool now = g.inputMode == MODE_REQUEST && (g.inputCode == 100 || g.inputCode == 102);
           if (now && !walking) ++walks;
           walking = now;
           return walks;
         }});

  // --- The menu screens.
  Check({"the status screen's system tab", [&] { OnMenu(SCREEN_STATUS); }, [&] { return On(4, 4); },
         [&] { return g.screen; }});
  Check({"the system screen's 設定", [&] { OnMenu(SCREEN_SYSTEM); }, [&] { return On(8, 7); },
         [&] { return g.screen; }, 1, 1, false,
         [&] { return Free() && g.screen == SCREEN_SETTINGS && g.hoverScreen != SCREEN_SYSTEM; }});
  // The items screen with a list longer than its six rows: the down arrow scrolls.
  const int potion = g.shops[0].stock[0];
  ASSERT_GT(potion, 0);
  Check({"the items screen's down arrow",
         [&] {
           OnMenu(SCREEN_ITEMS);
           for (int s = 0; s < 12; ++s) g.inventoryIds[s] = static_cast<uint16_t>(potion), g.inventoryQty[s] = 1;
           g.layouts[5].selected = 0;
           g.layouts[5].layoutState[0] = 0;
         },
         [&] { return On(5, 11); }, [&] { return g.layouts[5].layoutState[0]; }, 2, 4});
  // The save screen: a click on an empty slot saves once.
  Check({"an empty save slot",
         [&] {
           OnMenu(SCREEN_SAVELOAD);
           g.settingsReturn = SCREEN_SYSTEM;
           g.layouts[12].selected = 0;
           g.layouts[12].layoutState[0] = 0;
           std::filesystem::remove(qv::ResolvePath(SavePath(g, 0)));
         },
         [&] { return On(12, 10); }, [&] { return g.saveCount; }});

  // --- The shop, opened by its keeper in the store.
  Walking();
  SetOff(28, 1);
  if (HasFatalFailure()) return;
  const EVENT_BOX& keeper = g.scenes[28].boxes[3];
  const D3DXVECTOR3 keeperAt(keeper.centre.x, keeper.centre.y, keeper.centre.z);
  ASSERT_TRUE(WalkToward(D3DXVECTOR3(keeperAt.x, 0.0f, keeperAt.z - 40.0f),
                         [&] { return Distance2D(Hero().pos, keeperAt) < 60.0f; }));
  Frames(2);
  const POINT onKeeper = ScreenOf(D3DXVECTOR3(keeperAt.x, keeperAt.y + keeper.size.y * 0.5f, keeperAt.z), 6.0f);
  ASSERT_TRUE(OnScreen(onKeeper));
  ASSERT_TRUE(Click(onKeeper, [&] { return g.inputMode == MODE_EVENT; }));
  for (int f = 0; f < 400 && g.screen != SCREEN_SHOP; ++f) {
    Frames(1);
    if (g.talkKind == 18 && f % 12 == 0) {
      input_.Post(WM_LBUTTONDOWN);
      Frames(1);
      input_.Post(WM_LBUTTONUP);
    }
  }
  ASSERT_EQ(g.screen, SCREEN_SHOP);
  UI_LAYOUT& shop = g.layouts[10];
  auto inShop = [&] { return g.inputMode == MODE_EVENT && g.screen == SCREEN_SHOP && g.inputFlags == 0; };
  Check({"the shop's plus",
         [&] {
           g.money = 100000;
           shop.selected = 0;
           for (int i = 0; i < 100; ++i) shop.listB[i] = 0;
         },
         [&] { return On(10, 25); }, [&] { return shop.listB[0]; }, 2, 4, false, inShop});
  Check({"the shop's confirm",
         [&] {
           g.money = 100000;
           shop.selected = 0;
           for (int i = 0; i < 100; ++i) shop.listB[i] = 0;
           shop.listB[0] = 1;
         },
         [&] { return On(10, 10); }, [&] { return g.money; }, 1, 1, false, inShop});
  Check({"the shop's sell tab", [&] { shop.selected = 0; }, [&] { return On(10, 1); },
         [&] { return shop.selected; }, 1, 1, false, inShop});
  ASSERT_TRUE(Click(On(10, 2), [&] { return g.screen != SCREEN_SHOP; }));
  for (int f = 0; f < 200 && g.inputMode == MODE_EVENT; ++f) Frames(1);
  ASSERT_NE(g.inputMode, static_cast<uint32_t>(MODE_EVENT));

  // --- A battle: the wolves of the wilds, met on their ground. The hero knows a dozen spells, so
  // his list is longer than its six rows.
  SetBattleRandom([] { return 0; });
  for (int i = 1; i < 12; ++i) g.party[0].magicList[i] = g.party[0].magicList[0];
  Walking();
  SetOff(29, 1);
  if (HasFatalFailure()) return;
  BATTLE_BLOCK& b = g.battle;
  const EVENT_BOX& wolves = g.scenes[29].boxes[3];
  const D3DXVECTOR3 across(wolves.centre.x, 0.0f, wolves.centre.z + wolves.size.z * 0.3f);
  ASSERT_TRUE(WalkToward(across, [&] { return b.battleState != BATTLE_NONE; })) << "no battle";
  auto heroChooses = [&] {
    return b.battleState == BATTLE_FIGHT && b.battlePhase == PHASE_FIGHT && b.activeCombatant == 1 &&
           b.actionState[0] <= ACT_CHOOSE;
  };
  for (int f = 0; f < 3000 && !heroChooses(); ++f) Frames(1);
  ASSERT_TRUE(heroChooses()) << "the command bar did not come";
  auto inBattle = [&] { return g.inputFlags == 0 && heroChooses(); };
  Check({"the command bar's magic", [&] { ClearBattleCommandWords(g); }, [&] { return On(11, BC_MAGIC); },
         [&] { return BattleCommand(g); }, 1, 1, false, inBattle});
  Check({"the spell list's down arrow",
         [&] {
           BattleCommand(g) = BC_MAGIC;
           BattleListTop(g) = 0;
         },
         [&] { return On(11, 17); }, [&] { return BattleListTop(g); }, 2, 4, false, inBattle});
  SetBattleRandom(nullptr);
}

}  // namespace
