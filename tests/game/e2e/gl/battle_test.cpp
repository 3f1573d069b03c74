// Battles played by a player's clicks after a new game, in the northern wilds: a walk into the
// battle ground's BOX meets the wolves, won with strikes and one spell through the command bar,
// the results and the hero's first level; and the guardian's event battle, lost on purpose by
// waiting every turn, which ends the game at the title. The battle's dice are fixed (every draw
// 0), so the wolves' team is met and every blow does its least.
#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "play_fixture.h"

namespace {

class PlayBattle : public playtest::PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    SetBattleRandom([] { return 0; });
  }
  void TearDown() override {
    SetBattleRandom(nullptr);
    PlayTest::TearDown();
  }
  BATTLE_BLOCK& b() { return gd().battle; }
  // A new game in the wilds: the opening played, then the party set at the wilds' entry (the
  // way there through the forest is not walked here).
  void ToTheWilds() {
    NewGameAfterOpening();
    if (HasFatalFailure()) return;
    gd().triggerLock = 0;
    view().SwitchScene(29, 1, 0, 1);
    ASSERT_EQ(gd().curScene(), 29);
    Frames(4);
  }
  bool HeroToChoose() {
    return b().battleState == BATTLE_FIGHT && b().battlePhase == PHASE_FIGHT && b().activeCombatant == 1 &&
           b().actionState[0] <= ACT_CHOOSE && BattleCommand(gd()) == 0;
  }
  // Frames until the hero has a command to choose (or the battle leaves its fight).
  bool WaitForTheHero(int limit = 3000) {
    for (int f = 0; f < limit; ++f) {
      if (HeroToChoose()) return true;
      if (b().battleState != BATTLE_FIGHT && b().battleState != BATTLE_INTRO) return false;
      if (b().battlePhase != PHASE_FIGHT) return false;
      Frames(1);
      if (HasFatalFailure()) return false;
    }
    return false;
  }
  // A command of the bar, clicked.
  bool Command(int command) {
    // Waiting ends the turn at once: the bar's words are cleared in the same frame.
    if (command == BC_PASS) return Click(On(11, command), [&] { return !HeroToChoose(); });
    return Click(On(11, command), [&] { return BattleCommand(gd()) == command; });
  }
  // The enemy in place `i` (0..2), clicked as the target.
  bool ClickEnemy(int i) {
    const QUORVEXANI_V20* enemy = view().m_NpcSlot[i];
    if (!enemy) return false;
    const POINT p = ScreenOf(D3DXVECTOR3(enemy->pos.x, enemy->pos.y + 7.0f, enemy->pos.z), 12.0f);
    EXPECT_TRUE(OnScreen(p)) << "enemy " << i << " is out of view";
    if (!OnScreen(p)) return false;
    return Click(p, [&] { return BattleTarget(gd()) != 0; });
  }
  // The first enemy place still standing.
  int StandingEnemy() {
    for (int i = 0; i < 3; ++i)
      if (b().enemyIds[i] != 0 && b().hp[4 + i] > 0) return i;
    return -1;
  }
  // A click anywhere on the middle of the view (the panels that end a battle take it).
  bool PanelClick(int fromPhase) {
    const POINT middle{view().m_ViewRect.right / 2, view().m_ViewRect.bottom / 2};
    return Click(middle, [&] { return b().battlePhase != fromPhase || b().battleState == BATTLE_NONE; }, 6);
  }
};

TEST_F(PlayBattle, TheWolvesAreMetOnTheBattleGroundAndBeatenWithStrikesAndASpell) {
  ToTheWilds();
  if (HasFatalFailure()) return;
  const EVENT_BOX& ground = gd().scenes[29].boxes[3];
  ASSERT_EQ(ground.boxType, BOX_BATTLE);
  Shot("31-wilds");
  const int money = gd().money;
  const int level = gd().party[0].level;
  const int mp = gd().party[0].mp;
  ASSERT_GE(2 * gd().characters[20].exp, gd().party[0].nextExp) << "two wolves give the hero a level";

  // Into the battle ground and on across it until the wolves come.
  const D3DXVECTOR3 across(ground.centre.x, 0.0f, ground.centre.z + ground.size.z * 0.3f);
  ASSERT_TRUE(WalkToward(across, [&] { return b().battleState != BATTLE_NONE; }))
      << "no battle on the way across the battle ground";
  for (int f = 0; f < 10 && b().battleState < BATTLE_INTRO; ++f) Frames(1);
  ASSERT_GE(b().battleState, BATTLE_INTRO);
  EXPECT_EQ(b().enemyIds[0], 20);
  EXPECT_EQ(b().enemyIds[1], 20);

  // A strike on the first wolf: it stands with less HP.
  ASSERT_TRUE(WaitForTheHero()) << "the command bar did not come";
  Frames(2);
  Shot("32-battle-command-bar");
  const int32_t wolfHp = b().hp[4];
  ASSERT_TRUE(Command(BC_ATTACK));
  ASSERT_TRUE(ClickEnemy(0));
  EXPECT_EQ(BattleTarget(gd()), 1);
  bool struck = false;
  for (int f = 0; f < 400 && !HeroToChoose() && b().battlePhase == PHASE_FIGHT; ++f) {
    Frames(1);
    struck = struck || b().popupKind == 1;
    if (b().actionState[0] == ACT_STRIKE && !struck) Shot("33-battle-strike");
  }
  EXPECT_LT(b().hp[4], wolfHp) << "the strike did no harm";
  EXPECT_GT(b().hp[4], 0);

  // The spell on the second wolf: it falls, and the cost is paid.
  ASSERT_TRUE(WaitForTheHero());
  ASSERT_TRUE(Command(BC_MAGIC));
  Frames(2);
  Shot("34-battle-magic-list");
  ASSERT_EQ(BattleListIds(gd())[0], 6) << "the hero's spell heads the list";
  ASSERT_TRUE(Click(On(11, 25), [&] { return BattleListRow(gd()) == 1; }));
  ASSERT_TRUE(ClickEnemy(1));
  EXPECT_EQ(b().actionMagic, 6);
  EXPECT_EQ(b().mp[0], mp - gd().magics[6].cost);
  // The cast may begin in the frames that take the target click's release.
  auto casting = [&] { return b().actionState[0] >= ACT_CAST && b().actionState[0] <= ACT_EFFECT_END; };
  int effectFrames = casting() ? 1 : 0;
  if (effectFrames == 1) Shot("35-battle-spell");
  for (int f = 0; f < 600 && !HeroToChoose() && b().battlePhase == PHASE_FIGHT; ++f) {
    Frames(1);
    if (casting() && ++effectFrames == 1) Shot("35-battle-spell");
  }
  EXPECT_GT(effectFrames, 0) << "the hero did not cast";
  EXPECT_LE(b().hp[5], 0) << "the spell did not fell the second wolf";

  // Strikes until the first wolf falls too.
  for (int turn = 0; turn < 4 && b().battlePhase == PHASE_FIGHT; ++turn) {
    if (!WaitForTheHero()) break;
    const int target = StandingEnemy();
    ASSERT_GE(target, 0);
    ASSERT_TRUE(Command(BC_ATTACK));
    ASSERT_TRUE(ClickEnemy(target));
    for (int f = 0; f < 400 && !HeroToChoose() && b().battlePhase == PHASE_FIGHT; ++f) Frames(1);
  }
  for (int f = 0; f < 600 && b().battlePhase != PHASE_VICTORY; ++f) Frames(1);
  ASSERT_EQ(b().battlePhase, PHASE_VICTORY);

  // A click made during the victory pose, to hurry it on, that the busy loop takes only once the
  // results show: it was not made on them, and they wait.
  const DWORD duringThePose = GetTickCount() - 50;
  input_.PostAt(duringThePose, WM_LBUTTONDOWN);
  input_.PostAt(duringThePose + 20, WM_LBUTTONUP);
  Frames(6);
  EXPECT_EQ(b().battlePhase, PHASE_VICTORY) << "a click made before the results showed closed them";
  EXPECT_EQ(gd().money, money) << "a click made before the results showed took the rewards";

  // The results panel: a click gives money and EXP; the EXP makes a level.
  Frames(10);
  Shot("36-battle-results");
  ASSERT_TRUE(PanelClick(PHASE_VICTORY));
  EXPECT_EQ(gd().money, money + 2 * gd().characters[20].dropMoney);
  ASSERT_EQ(b().battlePhase, PHASE_LEVEL_UP);
  Frames(6);
  Shot("37-level-up");
  EXPECT_EQ(gd().party[0].level, level + 1);
  for (int i = 0; i < 4 && b().battleState != BATTLE_NONE; ++i) {
    PanelClick(b().battlePhase);
    Frames(4);
  }
  for (int f = 0; f < 60 && b().battleState != BATTLE_NONE; ++f) Frames(1);

  // Back on the map where the battle began, walking on.
  ASSERT_EQ(b().battleState, BATTLE_NONE);
  EXPECT_EQ(gd().curScene(), 29);
  EXPECT_EQ(gd().screen, SCREEN_WALK);
  EXPECT_EQ(gd().party[0].level, level + 1);
  Frames(10);
  Shot("38-back-on-the-map");
  const D3DXVECTOR3 before = Hero().pos;
  EXPECT_TRUE(Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom * 7 / 8},
                    [&] { return Hero().speed > 0.0f; }));
  Frames(10);
  EXPECT_GT(Distance2D(Hero().pos, before), 2.0f);
}

TEST_F(PlayBattle, TheGuardianWinsWhenTheHeroOnlyWaitsAndTheGameEndsAtTheTitle) {
  ToTheWilds();
  if (HasFatalFailure()) return;
  const EVENT_BOX& guard = gd().scenes[29].boxes[4];
  ASSERT_EQ(guard.boxType, BOX_STORY);
  // Into the guardian's BOX: his words, answered with a click, then his battle.
  const D3DXVECTOR3 at(guard.centre.x, 0.0f, guard.centre.z);
  ASSERT_TRUE(WalkToward(at, [&] { return gd().inputMode == MODE_EVENT || b().battleState != BATTLE_NONE; }));
  for (int f = 0; f < 600 && b().battleState == BATTLE_NONE; ++f) {
    Frames(1);
    if (gd().talkKind == 18 && f % 12 == 0) {
      input_.Post(WM_LBUTTONDOWN);
      Frames(1);
      input_.Post(WM_LBUTTONUP);
    }
  }
  ASSERT_NE(b().battleState, BATTLE_NONE) << "the guardian's battle did not start";
  for (int f = 0; f < 10 && b().battleState < BATTLE_INTRO; ++f) Frames(1);
  EXPECT_EQ(b().enemyIds[0], 21);

  // The hero waits every turn; the guardian's rocks fell him.
  int waits = 0;
  while (waits < 12 && WaitForTheHero()) {
    ASSERT_TRUE(Command(BC_PASS));
    ++waits;
  }
  EXPECT_GE(waits, 1);
  for (int f = 0; f < 1500 && b().battlePhase != PHASE_DEFEAT; ++f) Frames(1);
  ASSERT_EQ(b().battlePhase, PHASE_DEFEAT);
  EXPECT_LE(b().hp[0], 0);
  Frames(10);
  Shot("39-battle-defeat");

  // The defeat panel's click: the title, the story undone.
  for (int i = 0; i < 3 && gd().screen != SCREEN_TITLE; ++i) {
    PanelClick(PHASE_DEFEAT);
    Frames(4);
  }
  ASSERT_EQ(gd().screen, SCREEN_TITLE);
  EXPECT_EQ(b().battleState, BATTLE_NONE);
  EXPECT_EQ(gd().mainEvents[1].state, 0);
  Frames(20);
  Shot("40-title-after-defeat");
}

}  // namespace
