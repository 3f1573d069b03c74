// The battle layout as the game builds it: every button the command bar, the lists and the panels
// read has a place on the screen and art, the art cells of "UI-9.dds" do not run into each other
// or into the fixed cells the HUD draws from, and clicks on the built rectangles reach the commands.
#include <algorithm>

#include "battle_view_fixture.h"
#include "data/ui_layout.h"

namespace bvtest {
namespace {

bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool Same(const RECT& a, const RECT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class BuiltLayouts : public ::testing::Test {
 protected:
  void SetUp() override { BuildLayouts(layouts_); }
  void TearDown() override { FreeLayouts(layouts_); }
  const UI_BUTTON& Button(int b) const { return layouts_[kBattleLayout].buttons[b]; }
  UI_LAYOUT layouts_[kLayoutCount] = {};
};

TEST_F(BuiltLayouts, EveryButtonTheBattleDrawsHasAPlaceAndArt) {
  ASSERT_EQ(layouts_[kBattleLayout].buttonCount, 79);
  struct Range {
    int first, last;
    bool pressed;  // also a pressed cell
  };
  // Bar, commands, party frames, list background, arrows, thumb, tabs, rows, enemy frames.
  const Range placed[] = {{0, 0, false},   {1, 8, true},    {11, 14, false}, {15, 15, false}, {16, 18, false},
                          {19, 24, true},  {25, 30, false}, {31, 33, false}};
  for (const Range& range : placed) {
    for (int b = range.first; b <= range.last; ++b) {
      SCOPED_TRACE(b);
      const UI_BUTTON& btn = Button(b);
      const RECT& r = btn.screenRect;
      EXPECT_FALSE(EmptyRect(r));
      EXPECT_GE(r.left, 0);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.right, 640);
      EXPECT_LE(r.bottom, 480);
      EXPECT_EQ(btn.texture, 18);
      const bool rowOnly = b >= 25 && b <= 30;  // rows are hit areas under the names
      if (!rowOnly) {
        EXPECT_FALSE(EmptyRect(btn.normalCell));
      }
      if (range.pressed) {
        EXPECT_FALSE(EmptyRect(btn.hoverCell));
        EXPECT_FALSE(EmptyRect(btn.pressedCell));
      }
    }
  }
  // The command bar holds its commands and none of them covers another.
  for (int b = 1; b <= 8; ++b) {
    const RECT& r = Button(b).screenRect;
    const RECT& bar = Button(0).screenRect;
    EXPECT_TRUE(r.left >= bar.left && r.right <= bar.right && r.top >= bar.top && r.bottom <= bar.bottom) << b;
    for (int o = b + 1; o <= 8; ++o) EXPECT_FALSE(Overlap(r, Button(o).screenRect)) << b << " and " << o;
    for (int o = b + 1; o <= 8; ++o) EXPECT_FALSE(Same(Button(b).normalCell, Button(o).normalCell)) << b << " " << o;
  }
  // The rows, arrows, thumb (over its whole travel of 31) and tabs lie on the list background.
  const RECT& list = Button(15).screenRect;
  for (int b = 16; b <= 30; ++b) {
    RECT r = Button(b).screenRect;
    if (b == 18) r.bottom += 31;
    EXPECT_TRUE(r.left >= list.left && r.right <= list.right && r.top >= list.top && r.bottom <= list.bottom) << b;
  }
  // Each enemy frame holds the line its bars and plate are packed on.
  for (int n = 0; n < 3; ++n) {
    const RECT& r = Button(31 + n).screenRect;
    const int y = battle_view::EnemyLineY(n);
    EXPECT_LE(r.top, y - 25) << n;
    EXPECT_GE(r.bottom, y) << n;
  }
}

TEST_F(BuiltLayouts, EveryEnemyIdFindsANamePlate) {
  for (int id = 0; id < 300; ++id) {
    const int b = battle_view::EnemyPlateButton(id);
    ASSERT_GE(b, 34) << id;
    ASSERT_LE(b, 78) << id;
    const UI_BUTTON& plate = Button(b);
    EXPECT_EQ(plate.texture, 21) << id;
    EXPECT_EQ(plate.normalCell.right - plate.normalCell.left, 48) << id;
    EXPECT_EQ(plate.normalCell.bottom - plate.normalCell.top, 14) << id;
    EXPECT_TRUE(EmptyRect(plate.screenRect)) << "plates are cells only: " << id;
  }
  // Each plate button has its own cell inside a 512 x 512 texture.
  for (int b = 34; b <= 78; ++b) {
    EXPECT_LE(Button(b).normalCell.right, 512) << b;
    for (int o = b + 1; o <= 78; ++o) EXPECT_FALSE(Overlap(Button(b).normalCell, Button(o).normalCell)) << b << " " << o;
  }
}

TEST_F(BuiltLayouts, BattleArtCellsKeepClearOfEachOtherAndOfTheHudsOwnCells) {
  // The cells the HUD and the command bar draw from "UI-9.dds" without a button.
  std::vector<RECT> fixed = {{0, 401, 85, 408},   {0, 410, 85, 417},   {0, 419, 85, 426},   {0, 428, 55, 438},
                             {0, 439, 68, 443},   {0, 445, 65, 448},   {0, 450, 112, 453},  {259, 326, 326, 348},
                             {259, 347, 326, 369}, {259, 368, 326, 390}};
  for (int s = 0; s < 4; ++s) fixed.push_back(RECT{5 + 63 * s, 325, 66 + 63 * s, 398});
  std::vector<std::pair<RECT, int>> cells;
  for (int b = 0; b <= 33; ++b) {
    for (const RECT& c : {Button(b).normalCell, Button(b).hoverCell, Button(b).pressedCell}) {
      if (EmptyRect(c)) continue;
      EXPECT_LE(c.right, 512) << b;
      EXPECT_LE(c.bottom, 512) << b;
      for (const RECT& f : fixed) EXPECT_FALSE(Overlap(c, f)) << "button " << b;
      for (const auto& [other, ob] : cells) {
        // Buttons of one kind may share a cell; different cells never overlap.
        if (!Same(c, other)) {
          EXPECT_FALSE(Overlap(c, other)) << "buttons " << b << " and " << ob;
        }
      }
      cells.push_back({c, b});
    }
  }
}

// The battle on the program, with layout 11 as the game builds and scales it.
class BattleLayoutClicks : public BattleViewTest {
 protected:
  void SetUp() override { StartBuilt(0); }
  void StartBuilt(int mode) {
    StartBattle(mode);
    UI_LAYOUT built[kLayoutCount] = {};
    BuildLayouts(built);
    ScaleLayouts(built, view().m_SetGame.width, view().m_SetGame.height);
    UI_LAYOUT& l = gd().layouts[kBattleLayout];
    std::copy(built[kBattleLayout].buttons, built[kBattleLayout].buttons + l.buttonCount, l.buttons);
    FreeLayouts(built);
  }
};

TEST_F(BattleLayoutClicks, ClickingACommandOnTheBarStartsThatCommand) {
  struct Case {
    int button;
    int slot;
  };
  // Choices first (a cancel brings the bar back), then the commands that end the turn or battle.
  const Case cases[] = {{BC_ATTACK, 0}, {BC_MAGIC, 1}, {BC_ITEM, 2}, {BC_SPECIAL, 1}, {BC_PASS, 0}, {BC_ESCAPE, 2}};
  GAME_DATA& g = gd();
  const BATTLE_BLOCK& b = g.battle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Choosing(c.slot);
    input_.cursor = POINT{0, 0};
    Hud();
    ASSERT_NE(ImageAt(ButtonRect(c.button)), nullptr) << "the button is drawn where it is clicked";
    ClickAt(c.button);
    switch (c.button) {
      case BC_PASS:
        EXPECT_EQ(b.activeCombatant, 0);
        EXPECT_EQ(BattleCommand(g), 0);
        break;
      case BC_ESCAPE:
        EXPECT_EQ(b.battlePhase, PHASE_ESCAPED);
        break;
      default:
        EXPECT_EQ(BattleCommand(g), c.button);
        EXPECT_EQ(b.actionState[c.slot], ACT_CHOOSE);
        g.inputFlags = 0x200;  // right click: back to the bare bar
        Hud();
        g.inputFlags = 0;
        EXPECT_EQ(BattleCommand(g), 0);
        break;
    }
  }
}

TEST_F(BattleLayoutClicks, TheAttackButtonLeadsToAConfirmedTarget) {
  Choosing(0);
  ClickAt(BC_ATTACK);
  ASSERT_EQ(BattleCommand(gd()), BC_ATTACK);
  // The pad points at enemy 0 and confirms.
  PadFrame();
  engine().m_JoyButton[0] = 1;
  Hud();
  engine().m_JoyButton[0] = 0;
  EXPECT_EQ(BattleTarget(gd()), 1);
  EXPECT_EQ(gd().battle.actionState[0], ACT_ORDERED);
}

TEST_F(BattleLayoutClicks, At800x600TheScaledAttackButtonStartsTheAttack) {
  StartBuilt(1);
  Choosing(0);
  const RECT r = ButtonRect(BC_ATTACK);
  EXPECT_EQ(r.left, 27);  // 22 x 1.25
  EXPECT_EQ(r.top, 372);  // 298 x 1.25
  ClickAt(BC_ATTACK);
  EXPECT_EQ(BattleCommand(gd()), BC_ATTACK);
}

TEST_F(BattleLayoutClicks, TheOpenListTakesItsRowsArrowsAndTabsFromTheLayout) {
  GAME_DATA& g = gd();
  Choosing(0);
  for (int i = 0; i < 9; ++i) {
    MAGIC_DATA& m = g.magics[10 + i];
    m.kind = 0;
    m.cost = 1;
    m.magicChoiceA = 2;
    SetRecordText(m.name, "m");
    g.party[0].magicList[i] = static_cast<uint16_t>(10 + i);
  }
  ClickAt(BC_MAGIC);
  Hud();
  EXPECT_NE(ImageAt(ButtonRect(15)), nullptr) << "the list background";
  EXPECT_NE(ImageAt(ButtonRect(16)), nullptr);
  EXPECT_NE(ImageAt(ButtonRect(17)), nullptr);
  ClickAt(17);
  EXPECT_EQ(BattleListTop(g), 1) << "the down arrow moves the list";
  ClickAt(23);
  EXPECT_EQ(BattleListTab(g), 2) << "the third magic tab";
  ClickAt(21);
  ClickAt(26);
  EXPECT_EQ(BattleListRow(g), 2) << "the second visible row";
}

}  // namespace
}  // namespace bvtest
