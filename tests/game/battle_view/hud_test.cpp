// The battle HUD's status panels: fade-in, packing, bar lengths and the enemy lines.
#include "battle_view_fixture.h"

namespace bvtest {
namespace {

using battle_view::BarLength;
using battle_view::EnemyPlateButton;
using battle_view::GaugeLength;
using battle_view::PartyPanelFade;

// Tests find a bar among the recorded draws by its source rectangle and texture 18. This works for
// a bar drawn with no width too, so the source must stay whole whatever length is drawn.
const RECT kHpSource{0, 401, 85, 408};
const RECT kGaugeSource{0, 439, 68, 443};
const RECT kEnemyHpSource{0, 445, 65, 448};
const RECT kEnemyGaugeSource{0, 450, 112, 453};

// The expected levels fit (counter - 90) * 255 / 50, truncated: 91 gives 5, 115 gives 127 and 140
// gives 255. The band then stops at 100, the bars at 250 and the frame at 254.
TEST(BattleHudLayout, FadeLevelsByClock) {
  struct Case {
    int counter;
    bool shown;
    int f, band, bars, frame;
  } cases[] = {
      {0, false, 0, 0, 0, 0},     {90, false, 0, 0, 0, 0},    {91, true, 5, 5, 5, 5},
      {115, true, 127, 100, 127, 127}, {140, true, 255, 100, 250, 254}, {299, true, 255, 100, 250, 254},
  };
  for (const Case& c : cases) {
    const auto f = PartyPanelFade(c.counter);
    EXPECT_EQ(f.shown, c.shown) << c.counter;
    // While the panels are hidden their levels are not compared, so the zeros in those rows
    // promise nothing.
    if (!c.shown) continue;
    EXPECT_EQ(f.f, c.f) << c.counter;
    EXPECT_EQ(f.band, c.band) << c.counter;
    EXPECT_EQ(f.bars, c.bars) << c.counter;
    EXPECT_EQ(f.frame, c.frame) << c.counter;
  }
}

TEST(BattleHudLayout, BarsDivideSafely) {
  EXPECT_EQ(BarLength(100, 85, 100), 85);
  EXPECT_EQ(BarLength(0, 85, 100), 0);
  // 50 * 85 / 100 is 42.5, and the fraction is dropped.
  EXPECT_EQ(BarLength(50, 85, 100), 42);
  EXPECT_EQ(BarLength(-20, 85, 100), 0) << "negative values draw nothing";
  EXPECT_EQ(BarLength(10, 85, 0), 0) << "a zero maximum draws an empty bar";
  // The product 2000000000 * 85 does not fit in 32 bits, so a plain int multiplication would fail
  // here.
  EXPECT_EQ(BarLength(2000000000, 85, 2000000000), 85) << "no overflow";
  EXPECT_EQ(GaugeLength(40, 40, 70), 70);
  EXPECT_EQ(GaugeLength(40, 40, 112), 112);
  // 13 of 40 is 32.5 percent, cut to 32 before the length is taken; 22.4 is then cut to 22.
  EXPECT_EQ(GaugeLength(13, 40, 70), 22);  // 32 * 70 / 100
  EXPECT_EQ(GaugeLength(5, 0, 70), 0);
}

TEST(BattleHudLayout, NamePlateByEnemyId) {
  // Each pair is an enemy id and its button. Ids 0, 30 and 99 share button 34 with 17 and 49.
  const int cases[][2] = {{17, 34}, {20, 73}, {22, 70}, {25, 77}, {29, 77}, {31, 52}, {48, 69},
                          {49, 34}, {66, 51}, {210, 75}, {99, 34}, {0, 34}, {30, 34}};
  for (const auto& c : cases) EXPECT_EQ(EnemyPlateButton(c[0]), c[1]) << c[0];
}

TEST_F(BattleViewTest, NothingOfThePartyPanelsUntilTheClockPasses90) {
  gd().battle.battleCounter = 90;
  Hud();
  // Images carry their place in dst and the other kinds in y. The limit of 380 lies above the band
  // at 392 and the frames at 395, so a panel element drawn too early would fail here.
  for (const Draw& d : view().m_BattleDraws) {
    EXPECT_LT(d.kind == Kind::kImage ? d.dst.top : d.y, 380) << "a party panel element was drawn";
  }
  EXPECT_TRUE(Drawn(Kind::kFill).empty());
  // The frames' rectangles are set all the same.
  EXPECT_EQ(ButtonRect(11).left, 3);
  // Button 11 + slot holds the frame of a party slot, and a left edge of -1 marks a slot without a
  // panel.
  EXPECT_EQ(ButtonRect(14).left, -1);

  gd().battle.battleCounter = 91;
  Hud();
  const auto fills = Drawn(Kind::kFill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].y, 480 - 88);
  // The top byte is the alpha: the band's level 5 at counter 91, over black.
  EXPECT_EQ(fills[0].color, 0x05000000u);
  const auto hp = ImagesFrom(kHpSource, 18);
  ASSERT_EQ(hp.size(), 3u);
  EXPECT_EQ(hp[0].level, 5);
}

TEST_F(BattleViewTest, PresentMembersArePackedFromTheLeftAndKeepTheirPortraits) {
  gd().partyIds[1] = 0;  // slots 0 and 2
  Hud();
  // The button number follows the slot, not the place on the screen: slot 2 keeps button 13 though
  // its panel moves into the second place, 160 pixels right of the first at 3.
  const RECT second = ButtonRect(13);
  EXPECT_EQ(second.left, 163);
  EXPECT_EQ(second.top, 395);
  EXPECT_EQ(second.right, 318);
  EXPECT_EQ(second.bottom, 475);
  EXPECT_EQ(ButtonRect(12).left, -1);
  EXPECT_EQ(ButtonRect(12).right, 0);
  const auto hp = ImagesFrom(kHpSource, 18);
  ASSERT_EQ(hp.size(), 2u);
  EXPECT_EQ(hp[1].dst.left, 229);
  EXPECT_EQ(hp[1].dst.right, 229 + 85);
  // Slot 2's portrait, in the second place.
  const auto portrait = ImagesFrom(RECT{131, 325, 192, 398}, 18);
  ASSERT_EQ(portrait.size(), 1u);
  EXPECT_EQ(portrait[0].dst.left, 229 - 67);
  // The frame lies over the bars: drawn after them, at depth 0.8.
  const Draw* frame = ImageAt(second);
  // The pointer is dereferenced below, so a missing frame has to end the test here.
  ASSERT_NE(frame, nullptr);
  EXPECT_FLOAT_EQ(frame->depth, 0.8f);
  EXPECT_EQ(frame->level, 254);
  // The numbers of the second panel.
  int numbers = 0;
  for (const Draw& d : Drawn(Kind::kText)) {
    // The three numbers share one x and stand 18 pixels apart. Counting matches leaves their order
    // among the other texts free.
    if (d.x == 229 + 25 && (d.y == 396 || d.y == 414 || d.y == 432)) ++numbers;
  }
  EXPECT_EQ(numbers, 3);
}

TEST_F(BattleViewTest, PanelsScaleWithTheDisplay) {
  main_.reset();
  StartBattle(1);  // 800 x 600
  gd().partyIds[1] = 0;
  Hud();
  EXPECT_EQ(ButtonRect(13).left, 203);  // 163 * 1.25, truncated
  EXPECT_EQ(ButtonRect(13).top, 493);   // 395 * 1.25, truncated
  const auto hp = ImagesFrom(kHpSource, 18);
  ASSERT_EQ(hp.size(), 2u);
  // 286.25 loses its fraction, as does 392.5 for the right edge below.
  EXPECT_EQ(hp[1].dst.left, 286);       // 229 * 1.25
  EXPECT_EQ(hp[1].dst.right, 392);      // 314 * 1.25
}

TEST_F(BattleViewTest, BarLengthsFollowValuesAndGauges) {
  BATTLE_BLOCK& b = gd().battle;
  b.hp[1] = 0;
  // In the gauge arrays 0 to 3 are the party slots and 4 is the first enemy.
  b.turnGauge[0] = 40;  // full
  b.turnThreshold[2] = 0;
  b.turnGauge[2] = 7;
  b.turnGauge[4] = 40;
  Hud();
  const auto hp = ImagesFrom(kHpSource, 18);
  ASSERT_EQ(hp.size(), 3u);
  EXPECT_EQ(hp[0].dst.right - hp[0].dst.left, 85);
  // An empty bar is still recorded, with zero width. That keeps three entries in the list and lets
  // the index stand for the slot.
  EXPECT_EQ(hp[1].dst.right - hp[1].dst.left, 0);
  const auto gauge = ImagesFrom(kGaugeSource, 18);
  ASSERT_EQ(gauge.size(), 3u);
  EXPECT_EQ(gauge[0].dst.right - gauge[0].dst.left, 70);
  EXPECT_EQ(gauge[2].dst.right - gauge[2].dst.left, 0) << "a zero threshold draws an empty gauge";
  const auto enemyGauge = ImagesFrom(kEnemyGaugeSource, 18);
  ASSERT_EQ(enemyGauge.size(), 1u);
  EXPECT_EQ(enemyGauge[0].dst.right, 112);
  EXPECT_FALSE(enemyGauge[0].blend);
}

TEST_F(BattleViewTest, EnemyLinesArePackedWhileFramesKeepTheirPlaces) {
  BATTLE_BLOCK& b = gd().battle;
  b.enemyIds[0] = 17;
  // The gap between two living enemies separates the two rules: lines close up, while frames stay
  // with the enemy's index.
  b.enemyIds[1] = 0;
  b.enemyIds[2] = 31;
  SetRecordText(gd().characters[31].name, Big5("石像").c_str());
  UI_LAYOUT& l = gd().layouts[kBattleLayout];
  // Button 31 + enemy index is the enemy's frame. Distinct rectangles let the test tell the frames
  // apart.
  l.buttons[31].screenRect = RECT{0, 10, 130, 30};
  l.buttons[33].screenRect = RECT{0, 70, 130, 90};
  l.buttons[52].normalCell = RECT{7, 7, 8, 8};
  Hud();
  const auto hp = ImagesFrom(kEnemyHpSource, 18);
  ASSERT_EQ(hp.size(), 2u);
  EXPECT_EQ(hp[0].dst.top, 28 - 10);
  // Lines are 27 pixels apart, at 28 and 55. Enemy 2 takes the second line because the empty index
  // 1 uses none.
  EXPECT_EQ(hp[1].dst.top, 55 - 10);
  EXPECT_NE(ImageAt(RECT{0, 70, 130, 90}), nullptr) << "enemy 2 keeps its own frame";
  const Draw* plate = ImageAt(RECT{7, 55 - 21, 55, 55 - 7});
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->src.left, 7) << "the plate of id 31 is button 52";
  bool name = false;
  for (const Draw& d : Drawn(Kind::kText)) name |= d.text == Big5("石像") && d.x == 59 && d.y == 30;
  EXPECT_TRUE(name);

  // The enemy ids are still set, so it is the phase that removes the lines.
  gd().battle.battlePhase = PHASE_ENEMIES_FALL;
  Hud();
  EXPECT_TRUE(ImagesFrom(kEnemyHpSource, 18).empty());
}

}  // namespace
}  // namespace bvtest

namespace bvtest {
namespace {

TEST_F(BattleViewTest, OneFrameDrawsPanelsThenTheBarThenEnemiesThenTheEndPanel) {
  GAME_DATA& g = gd();
  g.battle.activeCombatant = 1;
  g.battle.actionState[0] = ACT_CHOOSE;
  g.layouts[kBattleLayout].buttons[0].screenRect = RECT{0, 289, 240, 392};
  // The list is fetched again on each call, so the same lambda serves both frames. -1 means that
  // no draw matched.
  auto indexOf = [&](auto match) {
    const auto& draws = view().m_BattleDraws;
    for (size_t i = 0; i < draws.size(); ++i) {
      if (match(draws[i])) return static_cast<int>(i);
    }
    return -1;
  };
  auto band = [](const Draw& d) { return d.kind == Kind::kFill; };
  auto bar = [&](const Draw& d) { return d.kind == Kind::kImage && d.dst.top == 289 && d.dst.right == 240; };
  auto enemy = [](const Draw& d) { return d.kind == Kind::kImage && d.src.top == 445; };
  auto defeat = [](const Draw& d) { return d.kind == Kind::kImage && d.src.top == 240 && d.texture == 19; };
  Hud();
  EXPECT_EQ(indexOf(band), 0);
  // A missing bar gives -1 and fails as well, so this comparison proves presence and order
  // together.
  EXPECT_GT(indexOf(bar), indexOf(band));
  EXPECT_GT(indexOf(enemy), indexOf(bar));
  EXPECT_EQ(indexOf(defeat), -1);

  g.battle.battlePhase = PHASE_PARTY_FALL;
  Hud();
  EXPECT_EQ(indexOf(enemy), -1);
  EXPECT_EQ(indexOf(defeat), static_cast<int>(view().m_BattleDraws.size()) - 1) << "the end panel comes last";
  EXPECT_GT(indexOf(defeat), indexOf(bar));
}

}  // namespace
}  // namespace bvtest
