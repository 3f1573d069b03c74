// Battles played by a player's clicks after a new game, in the northern wilds: a walk into the
// battle ground's BOX meets the wolves, won with strikes and one spell through the command bar,
// the results and the hero's first level; the companion Mibo, once she has joined, called into the
// wolves' battle, where she fights, heals and falls; and the guardian's event battle, lost on
// purpose by waiting every turn, after which the hero falls back to the wilds' entry. The battle's
// dice are fixed (every draw 0), so the wolves' team is met and every blow does its least.
#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "play_fixture.h"
#include "win32/text.h"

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
    IntoTheWilds();
  }
  void IntoTheWilds() {
    gd().triggerLock = 0;
    view().SwitchScene(29, 1, 0, 1);
    ASSERT_EQ(gd().curScene(), 29);
    Frames(4);
  }
  // Party slot `slot` has a command to choose.
  bool ToChoose(int slot) {
    return b().battleState == BATTLE_FIGHT && b().battlePhase == PHASE_FIGHT && b().activeCombatant == slot + 1 &&
           b().actionState[slot] <= ACT_CHOOSE && BattleCommand(gd()) == 0;
  }
  bool HeroToChoose() { return ToChoose(0); }
  // Frames until the hero (or party slot `slot`) has a command to choose (or the battle leaves its
  // fight).
  bool WaitForTheHero(int limit = 3000, int slot = 0) {
    for (int f = 0; f < limit; ++f) {
      if (ToChoose(slot)) return true;
      if (b().battleState != BATTLE_FIGHT && b().battleState != BATTLE_INTRO) return false;
      if (b().battlePhase != PHASE_FIGHT) return false;
      Frames(1);
      if (HasFatalFailure()) return false;
    }
    return false;
  }
  // A command of the bar, clicked.
  bool Command(int command) {
    // Waiting and calling the companion end the turn at once: the bar's words are cleared in the
    // same frame.
    if (command == BC_PASS || command == BC_COMPANION) {
      const int slot = b().activeCombatant - 1;
      return Click(On(11, command), [&] { return !ToChoose(slot); });
    }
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
  // Into the wilds' battle ground and on across it until the wolves come.
  void MeetTheWolves() {
    const EVENT_BOX& ground = gd().scenes[29].boxes[3];
    ASSERT_EQ(ground.boxType, BOX_BATTLE);
    const D3DXVECTOR3 across(ground.centre.x, 0.0f, ground.centre.z + ground.size.z * 0.3f);
    ASSERT_TRUE(WalkToward(across, [&] { return b().battleState != BATTLE_NONE; }))
        << "no battle on the way across the battle ground";
    for (int f = 0; f < 10 && b().battleState < BATTLE_INTRO; ++f) Frames(1);
    ASSERT_GE(b().battleState, BATTLE_INTRO);
    EXPECT_EQ(b().enemyIds[0], 20);
    EXPECT_EQ(b().enemyIds[1], 20);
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
  Shot("31-wilds");
  const int money = gd().money;
  const int level = gd().party[0].level;
  const int mp = gd().party[0].mp;
  ASSERT_GE(2 * gd().characters[20].exp, gd().party[0].nextExp) << "two wolves give the hero a level";

  MeetTheWolves();
  if (HasFatalFailure()) return;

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

// Mibo joins as the elder's request is accepted (his 我願意 event, village BOX 9, played whole),
// and in the wolves' battle the hero's bar offers to call her in. Called, she fights in the party's
// place: her gauge runs and gives her turns, the wolves bite her, her 治癒 heals her by the sixty
// points its description says; and once her HP is gone she falls out of the fight, and the hero's
// turns come again.
TEST_F(PlayBattle, MiboCalledInFightsHealsHerselfAndFallsOutOfTheFight) {
  NewGameAfterOpening();
  if (HasFatalFailure()) return;
  gd().inputMode = MODE_IDLE;
  view().StartEvent(9);
  ASSERT_TRUE(PlayEvent(0));
  ASSERT_EQ(gd().partyIds[3], 11) << "Mibo did not join";
  EXPECT_EQ(gd().mainEvents[14].state, 2) << "her joining does not make the hero's companion command";
  IntoTheWilds();
  if (HasFatalFailure()) return;
  MeetTheWolves();
  if (HasFatalFailure()) return;

  // The hero calls her in: she stands in the fight, the party out of it.
  ASSERT_TRUE(WaitForTheHero()) << "the command bar did not come";
  Frames(2);
  Shot("41-bar-with-mibo");
  ASSERT_TRUE(Command(BC_COMPANION)) << "the bar offers no companion command";
  EXPECT_EQ(CompanionOut(gd()), 1);
  ASSERT_NE(view().m_Party[3], nullptr);
  ASSERT_NE(view().m_Party[3]->model, nullptr);
  EXPECT_GT(view().m_Party[3]->model->childCount, 0) << "her battle model did not load";

  // Her turn comes; only she is bitten now.
  ASSERT_TRUE(WaitForTheHero(3000, 3)) << "Mibo's turn did not come";
  EXPECT_EQ(b().hp[0], gd().party[PartyFormIndex(gd(), 0)].hp) << "the hero was hurt while she fights";
  Frames(2);
  Shot("42-mibo-to-choose");
  // Hurt more, as a long fight leaves her: her healing is seen whole.
  b().hp[3] = 5;
  const int32_t mp = b().mp[3];
  ASSERT_TRUE(Command(BC_MAGIC));
  ASSERT_TRUE(Click(On(11, 23), [&] { return BattleListTab(gd()) == 2; })) << "no tab of recovery magic";
  Frames(1);
  const MAGIC_DATA& heal = gd().magics[BattleListIds(gd())[0]];
  ASSERT_EQ(qv::Big5ToUtf8(std::string(heal.name, strnlen(heal.name, sizeof heal.name))), "治癒");
  Shot("43-mibo-magic");
  ASSERT_TRUE(Click(On(11, 25), [&] { return BattleListRow(gd()) == 1; }));
  ASSERT_TRUE(Click(POINT{view().m_ViewRect.right / 2, view().m_ViewRect.bottom / 2},
                    [&] { return BattleTarget(gd()) != 0; }));
  EXPECT_EQ(BattleTarget(gd()), 4) << "her healing is not for herself";
  EXPECT_EQ(b().mp[3], mp - heal.cost);
  bool healed = false;
  for (int f = 0; f < 600 && !healed; ++f) {
    Frames(1);
    healed = b().hp[3] > 5;
  }
  ASSERT_TRUE(healed) << "her healing did not come";
  EXPECT_EQ(b().hp[3], 5 + 60) << "healed by other than the sixty points its description says";
  Shot("44-mibo-healed");

  // At her last point, the next bite fells her: she is out of the fight, the party in it again.
  b().hp[3] = 1;
  for (int f = 0; f < 3000 && CompanionOut(gd()) != 0; ++f) {
    Frames(1);
    if (ToChoose(3)) ASSERT_TRUE(Command(BC_PASS));
  }
  ASSERT_EQ(CompanionOut(gd()), 0) << "Mibo did not fall";
  EXPECT_LE(b().hp[3], 0);
  Shot("45-mibo-fell");
  EXPECT_TRUE(WaitForTheHero()) << "the hero's turns did not come again";
  EXPECT_EQ(b().battlePhase, PHASE_FIGHT);
}

// The guardian's event battle lost: the hero only waits and the guardian's rocks fell him. The
// loss goes on with the guardian's event (no defeat panel, no title): its other branch says the
// retreat's line, and the hero falls back to where he came into the wilds, the guardian still
// standing and his money and the story as they were.
TEST_F(PlayBattle, TheGuardianWinsWhenTheHeroOnlyWaitsAndTheHeroFallsBack) {
  ToTheWilds();
  if (HasFatalFailure()) return;
  const EVENT_BOX& guard = gd().scenes[29].boxes[4];
  ASSERT_EQ(guard.boxType, BOX_STORY);
  const int money = gd().money;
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

  // A click, and the guardian's event goes on: the retreat's line.
  for (int i = 0; i < 3 && b().battleState != BATTLE_NONE; ++i) {
    PanelClick(PHASE_DEFEAT);
    Frames(4);
  }
  ASSERT_EQ(b().battleState, BATTLE_NONE);
  ASSERT_NE(gd().screen, SCREEN_TITLE) << "the lost guardian battle ended the game";
  bool retreat = false;
  for (int f = 0; f < 300 && !retreat; ++f) {
    Frames(1);
    const char* said = gd().scenes[29].talks[gd().talkRequest.talk].text;
    retreat = gd().talkKind == 18 && qv::Big5ToUtf8(std::string(said, strnlen(said, sizeof gd().scenes[29].talks[0].text))) == "好強……先撤退吧。";
  }
  ASSERT_TRUE(retreat) << "the retreat's line was not said";
  Frames(10);
  Shot("40-retreat");
  ASSERT_TRUE(PlayEvent(0));
  for (int f = 0; f < 60 && gd().inputMode == MODE_EVENT; ++f) Frames(1);

  // Back where he came into the wilds, out of the guardian's ground; nothing won, nothing undone.
  EXPECT_EQ(gd().curScene(), 29);
  EXPECT_EQ(gd().screen, SCREEN_WALK);
  const VEC3 entry = gd().scenes[29].boxes[1].centre;
  EXPECT_LT(Distance2D(Hero().pos, D3DXVECTOR3(entry.x, entry.y, entry.z)), 5.0f);
  EXPECT_GT(Distance2D(Hero().pos, at), guard.size.x);
  EXPECT_EQ(gd().mainEvents[4].state, 0) << "the guardian counts as beaten";
  EXPECT_EQ(gd().mainEvents[1].state, 1) << "the story was undone";
  EXPECT_EQ(gd().money, money);
  EXPECT_GE(gd().party[0].hp, 1);
  Frames(20);
  Shot("40b-fallen-back");
}

}  // namespace
