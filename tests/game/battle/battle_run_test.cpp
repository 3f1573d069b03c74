// Whole battles on the sample game's battle ground, frame by frame, on the real engine with the
// recording device, the fake clock and a scripted generator: the request, the intro, the turns,
// the end and the way back. The command bar and the panels that end a battle are not part of
// these files: the tests give a ready member its command as the command bar does, and, once told
// to, finish an ending phase as the results and defeat panels do on their click, at the place of
// the HUD in the frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battle/battle_rules.h"
#include "battle/battle_state.h"
#include "data/command_blocks.h"
#include "data/debug_log.h"
#include "data/party.h"
#include "game/runtime/runtime_fixture.h"
#include "win32/msgbox.h"
#include "win32/text.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_told;
int Tell(const char* text, const char*, UINT) {
  g_told.push_back(text);
  return IDOK;
}
// How many times `word` stands in `text`.
int Times(const std::string& text, const char* word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

std::vector<int> g_draws;
int Draw() {
  if (g_draws.empty()) return 0;
  const int r = g_draws.front();
  g_draws.erase(g_draws.begin());
  return r;
}

class BattleRun : public rttest::RuntimeTest {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::copy(QV_SAMPLE_DIR, dir_.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    Start();
    EnterWorld();
    GAME_DATA& g = gd();
    g.playFlag = 1;
    g.sessionFlag = 1;
    view().m_AfterBattleHud = [](void* self) { static_cast<BattleRun*>(self)->Panels(); };
    view().m_AfterBattleHudContext = this;
    ASSERT_EQ(std::string(g.battles[0].name).empty(), false) << "the sample database was not read";
    // The party of a new game: hero, mage, fighter and the companion.
    const int templates[9] = {1, 5, 9, 11, 2, 3, 11, 14, 6};
    for (int r = 0; r < 9; ++r) CopyCharacterToParty(g, r, templates[r]);
    const uint16_t ids[4] = {1, 5, 9, 11};
    for (int s = 0; s < 4; ++s) g.partyIds[s] = ids[s];
    g.triggerLock = 0;
    view().SwitchScene(29, 1, 0, 1);
    g.curScene() = 29;
    g.triggerLock = 0;
    g_draws.clear();
    SetBattleRandom(Draw);
    // The clock moves 1 ms per reading besides the 40 ms per frame, so that the busy waits of
    // the frame end.
    clock_.SetAutoStep(1);
    // Weak wolves: one strike fells one.
    g.characters[20].hp = g.characters[20].maxHp = 5;
  }
  void TearDown() override {
    SetBattleRandom(nullptr);
    view().m_AfterBattleHud = nullptr;
  }
  // The click that closes the results panel (phase 13 done) or the defeat panel (phase 16 done).
  void Panels() {
    if (!click_) return;
    if (b().battlePhase == PHASE_VICTORY) {
      b().phaseDone = 1;
    } else if (b().battlePhase == PHASE_PARTY_FALL || b().battlePhase == PHASE_DEFEAT) {
      b().battlePhase = PHASE_DEFEAT;
      b().phaseDone = 1;
    }
    click_ = false;
  }
  void Click() {
    click_ = true;
    Frame();
  }
  bool click_ = false;

  BATTLE_BLOCK& b() { return gd().battle; }
  // The sample has the grounds of battles 0 and 1 only: another battle is fought on a copy of the
  // wilds' ground, as an author copies one in for a new battle.
  void GroundFor(int scene) {
    char name[40];
    std::snprintf(name, sizeof name, "/att/attscene%02d.qve", scene);
    fs::copy_file(dir_.Path() + "/att/attscene00.qve", dir_.Path() + name, fs::copy_options::overwrite_existing);
  }
  void Request(int scene, int team, int intro) {
    gd().battleIntro = static_cast<uint8_t>(intro);
    b().battleState = BATTLE_REQUESTED;
    b().battleScene = scene;
    b().battleTeam = team;
  }
  // One frame, 40 ms after the last. No case here reads the device's calls: the log is emptied
  // after each frame rather than kept growing over the thousands of frames a battle takes.
  // One frame, put on the screen as the loop does.
  void Frame() {
    clock_.Advance(40);
    ASSERT_TRUE(main_->RenderFrame());
    view().NoteFrameShown();
    qv::rec::ClearCalls(device());
  }
  // What the command bar does for a ready member: an attack on the first enemy still standing.
  void GiveOrders() {
    const int a = b().activeCombatant;
    if (a < 1 || a > 4 || b().actionState[a - 1] != ACT_CHOOSE) return;
    int t = 0;
    for (int i = 0; i < 3 && t == 0; ++i)
      if (b().enemyIds[i] != 0 && b().hp[4 + i] > 0) t = i + 1;
    if (t == 0) return;
    BattleCommand(gd()) = BC_ATTACK;
    BattleTarget(gd()) = t;
    b().actionState[a - 1] = ACT_ORDERED;
  }
  bool SceneHasChild(const char* name) {
    QUORVEXOBJ_V20* m = view().m_Scene;
    for (int i = 0; m && i < m->childCount; ++i)
      if (std::string(m->children[i].name) == name) return true;
    return false;
  }
  // Runs frames (giving orders) until the phase is reached; false when it is not within `limit`.
  bool RunUntilPhase(int phase, int limit) {
    for (int f = 0; f < limit; ++f) {
      GiveOrders();
      Frame();
      if (b().battlePhase == phase) return true;
    }
    return false;
  }
  static int CountLog(const std::string& part) {
    std::ifstream in(DebugLogPath());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(BattleRun, ARequestedBattleRunsItsIntroTurnsAndVictoryAndReturnsToTheMap) {
  Request(0, 5, 1);
  Frame();
  // The set-up frame: the battle ground and the wolves of its only filled team (the draw 0 picks the
  // first filled team).
  EXPECT_EQ(b().battleState, BATTLE_INTRO);
  EXPECT_EQ(b().battleTeam, 0);
  EXPECT_EQ(b().battleCounter, 1);
  EXPECT_TRUE(SceneHasChild("ME1-SBOX"));
  EXPECT_EQ(b().enemyIds[0], 20);
  EXPECT_EQ(b().enemyIds[1], 20);
  EXPECT_EQ(b().enemyIds[2], 0);
  EXPECT_EQ(b().turnThreshold[4], 100 - gd().characters[20].speed);
  EXPECT_GT(view().m_NpcSlot[0]->model->childCount, 0);
  EXPECT_GT(view().m_Party[0]->model->childCount, 0);
  EXPECT_GT(view().m_Prop[0]->childCount, 0) << "the hero's sword";
  EXPECT_EQ(gd().triggerLock, 1);
  EXPECT_EQ(gd().eventControl, 3);
  // The party stands at its spots' first keys, far to the south; the companion, set on its spot
  // by the battle, hovers beside the hero again once the frame's movers have run.
  EXPECT_LT(view().m_Party[0]->pos.z, -150.0f);
  EXPECT_NEAR(view().m_Party[3]->pos.y, view().m_Party[0]->pos.y + 14.0f, 0.01f);

  // The intro runs with the clock to 299, the party running in; then the fight.
  int frames = 0;
  while (b().battleState == BATTLE_INTRO && frames < 2000) {
    Frame();
    ++frames;
  }
  ASSERT_EQ(b().battleState, BATTLE_FIGHT);
  EXPECT_EQ(b().battleCounter, 299);
  EXPECT_GE(frames, 290);  // one clock step per 33-ms tick
  EXPECT_NEAR(view().m_Party[0]->pos.z, -60.0f, 0.5f);

  // Turns until both wolves are down and the results are entered.
  bool struck = false;
  int32_t lowest[4] = {b().hp[0], b().hp[1], b().hp[2], b().hp[3]};
  for (int f = 0; f < 4000 && b().battlePhase != PHASE_VICTORY; ++f) {
    GiveOrders();
    Frame();
    struck = struck || b().popupKind == 1;
    for (int s = 0; s < 4; ++s) lowest[s] = std::min(lowest[s], b().hp[s]);
  }
  ASSERT_EQ(b().battlePhase, PHASE_VICTORY);
  EXPECT_TRUE(struck);
  EXPECT_LE(b().hp[4], 0);
  EXPECT_LE(b().hp[5], 0);
  EXPECT_GE(b().fallCounter[4], 150);
  EXPECT_EQ(b().phaseDone, 0);

  // The results panel finishes: the battle ends and the map comes back.
  const int32_t hpAfter = b().hp[0];
  Click();
  EXPECT_EQ(b().battleState, BATTLE_NONE);
  EXPECT_EQ(b().battleCounter, 0);
  EXPECT_EQ(gd().curScene(), 29);
  EXPECT_FALSE(SceneHasChild("ME1-SBOX"));
  EXPECT_TRUE(SceneHasChild("%collision"));
  EXPECT_EQ(gd().mouseLock, 0);
  EXPECT_EQ(gd().triggerLock, 1);
  for (int32_t t : view().m_BattleTexture) EXPECT_EQ(t, -1);
  EXPECT_EQ(gd().party[PartyFormIndex(gd(), 0)].hp, std::max(hpAfter, 1));
  // The world goes on: frames on the map run.
  Frame();
  EXPECT_EQ(b().battleState, BATTLE_NONE);
}

// The companion fighting alone and falling is told by the name her record gives her (her slot's
// fixed name only where the record has none).
TEST_F(BattleRun, TheFallenCompanionIsToldByHerName) {
  const struct {
    const char* name;  // of the record that acts for her (record 6 while her form is 0)
    const char* told;
  } cases[] = {{"米波", "米波 死亡"}, {"", "Nesk 死亡"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    Request(0, 0, 0);
    Frame();
    ASSERT_EQ(b().battleState, BATTLE_FIGHT);
    CHAR_DATA& r = gd().party[PartyFormIndex(gd(), 3)];
    std::memset(r.name, 0, sizeof r.name);
    std::strcpy(r.name, qv::Utf8ToBig5(c.name).c_str());
    CompanionOut(gd()) = 1;
    b().hp[3] = 0;
    Frame();
    EXPECT_EQ(qv::Big5ToUtf8(gd().messageText), c.told);
    EXPECT_EQ(CompanionOut(gd()), 0);
    EndBattleState(gd());
    view().SwitchScene(29, 1, 0, 1);
  }
}

TEST_F(BattleRun, AnAttackRunsInThirtyFramesStrikesOnceAndRunsBackInTwentyEight) {
  Request(0, 0, 0);
  Frame();
  ASSERT_EQ(b().battleState, BATTLE_FIGHT);  // no intro
  // A member becomes ready.
  int f = 0;
  while (b().activeCombatant == 0 && f++ < 300) Frame();
  const int a = b().activeCombatant;
  ASSERT_GE(a, 1);
  ASSERT_LE(a, 3);
  ASSERT_EQ(b().actionState[a - 1], ACT_CHOOSE);
  const int slot = a - 1;
  b().hp[4] = 1000;  // the wolf survives the strike
  BattleCommand(gd()) = BC_ATTACK;
  BattleTarget(gd()) = 1;
  b().actionState[slot] = ACT_ORDERED;
  Frame();
  ASSERT_EQ(b().actionState[slot], ACT_RUN_IN);
  // The clock stands still while the command is carried out.
  b().battleCounter = 200;
  int runIn = 0;
  while (b().actionState[slot] == ACT_RUN_IN && runIn < 100) {
    Frame();
    ++runIn;
  }
  EXPECT_EQ(runIn, 30);
  EXPECT_EQ(b().actionState[slot], ACT_STRIKE);
  EXPECT_EQ(gd().mouseLock, 1);
  int strikes = 0;
  int32_t hp = b().hp[4];
  int guard = 0;
  while (b().actionState[slot] != ACT_RUN_BACK && guard++ < 200) {
    Frame();
    if (b().hp[4] != hp) {
      ++strikes;
      hp = b().hp[4];
      EXPECT_EQ(b().popupKind, 1);
      EXPECT_EQ(b().popupValue, 1000 - hp);
    }
  }
  ASSERT_EQ(b().actionState[slot], ACT_RUN_BACK);
  EXPECT_EQ(strikes, 1);
  EXPECT_EQ(b().actionState[4], ACT_IDLE);  // the hit reaction ended with the flash
  int back = 0;
  while (b().actionState[slot] == ACT_RUN_BACK && back < 100) {
    Frame();
    ++back;
  }
  EXPECT_EQ(back, 28);
  EXPECT_EQ(b().actionState[slot], ACT_IDLE);
  EXPECT_EQ(b().turnGauge[slot], 0);
  EXPECT_EQ(b().activeCombatant, 0);
  EXPECT_EQ(BattleCommand(gd()), 0);
  EXPECT_EQ(BattleTarget(gd()), 0);
  EXPECT_EQ(gd().mouseLock, 0);
  EXPECT_EQ(b().battleCounter, 200);
  EXPECT_EQ(hp, b().hp[4]);
}

TEST_F(BattleRun, TheShortIntroStartsAtKey150WithThePartyOnItsSpots) {
  gd().battles[0].intro[0] = 1;
  Request(0, 0, 1);
  Frame();
  EXPECT_EQ(b().battleState, BATTLE_INTRO);
  EXPECT_EQ(b().battleCounter, 150);
  // Slots 0..2 and the enemies stand at key 150 of their spots.
  EXPECT_NEAR(view().m_Party[0]->pos.z, -60.0f, 0.01f);
  const float wolf = 200.0f + (60.0f - 200.0f) * 150.0f / 289.0f;
  EXPECT_NEAR(view().m_NpcSlot[0]->pos.z, wolf, 0.01f);
}

TEST_F(BattleRun, TwoMembersReadyInOneFrameBothChooseAndTheHigherSlotIsActive) {
  Request(0, 0, 0);
  Frame();
  for (int s = 0; s < 4; ++s) b().turnThreshold[s] = 200;
  b().turnThreshold[0] = b().turnThreshold[1] = 20;
  for (int i = 0; i < 3; ++i) b().turnThreshold[4 + i] = 250;
  for (int f = 0; f < 25 && b().activeCombatant == 0; ++f) Frame();
  EXPECT_EQ(b().activeCombatant, 2);
  EXPECT_EQ(b().actionState[0], ACT_CHOOSE);
  EXPECT_EQ(b().actionState[1], ACT_CHOOSE);
  EXPECT_EQ(b().turnGauge[0], 21);
}

TEST_F(BattleRun, ASpeedBuffLowersTheThresholdOncePerTurnButNotBelowTen) {
  Request(0, 0, 0);
  Frame();
  for (int s = 0; s < 4; ++s) b().turnThreshold[s] = 250;
  for (int i = 0; i < 3; ++i) b().turnThreshold[4 + i] = 250;
  b().turnThreshold[0] = 20;
  b().speedBuffTurns[0] = 2;
  b().speedBonus[0] = 0x1C8;  // low byte 200: more than the threshold
  for (int f = 0; f < 30 && b().activeCombatant == 0; ++f) Frame();
  EXPECT_EQ(b().activeCombatant, 1);
  EXPECT_EQ(b().turnThreshold[0], 10);
  EXPECT_EQ(b().speedBuffTurns[0], 1);
}

TEST_F(BattleRun, TheLowestReadyEnemyActsFirstAndTheOthersWait) {
  Request(0, 0, 0);
  Frame();
  for (int s = 0; s < 4; ++s) b().turnThreshold[s] = 250;
  b().turnThreshold[4] = b().turnThreshold[5] = 5;
  b().turnGauge[4] = b().turnGauge[5] = 0;
  for (int f = 0; f < 10 && b().activeCombatant == 0; ++f) Frame();
  EXPECT_EQ(b().activeCombatant, 5);
  EXPECT_EQ(b().turnGauge[4], 6);
  EXPECT_EQ(b().turnGauge[5], 5);
  // The wolf's one skill, a run-in bite, on a living member drawn by the generator (draw 0).
  EXPECT_EQ(BattleListRow(gd()), 5);
  EXPECT_EQ(b().actionState[4], ACT_RUN_IN);
  EXPECT_EQ(BattleTarget(gd()), 0);
  EXPECT_EQ(RunEnd(gd()), 80);
  // It runs in, bites the hero once and goes home, ending its turn.
  const int32_t hp = b().hp[0];
  for (int f = 0; f < 200 && b().activeCombatant != 0; ++f) Frame();
  EXPECT_EQ(b().activeCombatant, 0);
  EXPECT_LT(b().hp[0], hp);
  EXPECT_EQ(b().actionState[4], ACT_IDLE);
  EXPECT_EQ(b().turnGauge[4], 0);
}

TEST_F(BattleRun, AnEnemySkillWithoutPowerHealsTheEnemyOnItsSpot) {
  MAGIC_DATA& bite = gd().magics[4];
  bite.effects[0] = 0;   // no power
  bite.effects[10] = 20;  // heal
  Request(0, 0, 0);
  Frame();
  for (int s = 0; s < 4; ++s) b().turnThreshold[s] = 250;
  b().turnThreshold[4] = 2;
  b().turnThreshold[5] = 250;
  b().maxHp[4] = 25;
  b().hp[4] = 10;
  const int32_t hp[3] = {b().hp[0], b().hp[1], b().hp[2]};
  for (int f = 0; f < 10 && b().activeCombatant == 0; ++f) Frame();
  ASSERT_EQ(b().activeCombatant, 5);
  // The run-in of the same frame already reached its end: the wolf stays home.
  EXPECT_EQ(b().actionState[4], ACT_STRIKE);
  const D3DXVECTOR3 home = view().m_NpcSlot[0]->pos;
  int shown = -1;
  for (int f = 0; f < 200 && b().activeCombatant != 0; ++f) {
    Frame();
    if (b().actionState[4] == ACT_RUN_BACK) shown = b().popupValue;
    EXPECT_EQ(view().m_NpcSlot[0]->pos, home);
  }
  EXPECT_EQ(b().activeCombatant, 0);
  EXPECT_EQ(shown, 20);
  EXPECT_EQ(b().hp[4], 25);  // capped at the maximum
  for (int s = 0; s < 3; ++s) EXPECT_EQ(b().hp[s], hp[s]);
}

TEST_F(BattleRun, AnEnemyWithoutSkillsPassesItsTurn) {
  gd().characters[20].magicList[0] = 0;
  Request(0, 0, 0);
  Frame();
  for (int s = 0; s < 4; ++s) b().turnThreshold[s] = 250;
  b().turnThreshold[4] = 3;
  const int32_t hp[4] = {b().hp[0], b().hp[1], b().hp[2], b().hp[3]};
  for (int f = 0; f < 6; ++f) Frame();
  EXPECT_EQ(b().activeCombatant, 0);
  EXPECT_EQ(b().actionState[4], ACT_IDLE);
  EXPECT_LE(b().turnGauge[4], 3);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(b().hp[s], hp[s]);
}

TEST_F(BattleRun, WhenBothSidesFallInOneFrameThePartysDefeatWins) {
  Request(0, 0, 0);
  Frame();
  for (int i = 0; i < 7; ++i) b().hp[i] = 0;
  Frame();
  EXPECT_TRUE(b().battlePhase == PHASE_PARTY_FALL || b().battlePhase == PHASE_DEFEAT) << b().battlePhase;
  EXPECT_EQ(b().actionState[4], ACT_IDLE);  // the enemies' check did not run
}

TEST_F(BattleRun, ADefeatEndsTheGameAtTheTitle) {
  gd().mainEvents[4].state = 1;
  Request(0, 0, 0);
  Frame();
  for (int s = 0; s < 3; ++s) b().hp[s] = 0;
  ASSERT_TRUE(RunUntilPhase(PHASE_DEFEAT, 400));
  for (int s = 0; s < 3; ++s) EXPECT_EQ(b().actionState[s], ACT_DOWN);
  // The defeat panel finishes.
  Click();
  EXPECT_EQ(b().battleState, BATTLE_NONE);
  EXPECT_EQ(gd().screen, 1);
  EXPECT_EQ(gd().sessionFlag, 1);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_IDLE));
  EXPECT_EQ(gd().mainEvents[4].state, 0);
  // Written back with at least 1 HP.
  EXPECT_EQ(gd().party[0].hp, 1);
}

TEST_F(BattleRun, AnEventBattleWonResumesItsBoxAtTheNextCommand) {
  // The guardian's BOX (scene 29, BOX 4) starts the battle at its second command.
  gd().eventBattle = EVENT_BATTLE{1, 29, 4, 1};
  gd().characters[21].hp = gd().characters[21].maxHp = 1;
  // The guardian's battle (his team the second of battle 16), given a first team: the wolves.
  ASSERT_EQ(gd().battles[16].teams[1].members[0], 21);
  gd().battles[16].teams[0].members[0] = 20;
  Request(16, 1, 0);
  Frame();
  EXPECT_EQ(b().battleTeam, 1);  // an event battle keeps its team
  EXPECT_EQ(b().enemyIds[0], 21);
  b().hp[4] = 0;
  ASSERT_TRUE(RunUntilPhase(PHASE_VICTORY, 400));
  Click();
  EXPECT_EQ(b().battleState, BATTLE_NONE);
  EXPECT_EQ(gd().curScene(), 29);
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_EVENT));
  EXPECT_EQ(gd().inputCode, 4u);
  EXPECT_EQ(gd().eventControl, 2);
  EXPECT_EQ(gd().eventBattle.flag, 0);
  EXPECT_EQ(gd().scenes[29].boxes[4].curCommand, 2);
}

TEST_F(BattleRun, AnEventBattleLostOnTheSparedGroundGoesOnWithTheEvent) {
  gd().eventBattle = EVENT_BATTLE{1, 29, 4, 1};
  gd().battles[16].teams[1].members[0] = 20;  // a team with an enemy: one without is no battle
  GroundFor(16);
  Request(16, 1, 0);
  Frame();
  for (int s = 0; s < 3; ++s) b().hp[s] = 0;
  ASSERT_TRUE(RunUntilPhase(PHASE_DEFEAT, 400));
  Click();
  EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_EVENT));
  EXPECT_EQ(gd().screen, 0);
  EXPECT_EQ(gd().scenes[29].boxes[4].curCommand, 2);
}

// A story BOX that fights battle `scene`/`team` and branches on the outcome: the won BOX adds 11
// money, the other 22. Played by the interpreter, the battle, its panels and real clicks.
class EventBattleBranch : public BattleRun {
 protected:
  static constexpr int kStory = 40, kWon = 41, kLost = 42;
  EVENT_BOX& Box(int i, std::initializer_list<std::pair<uint8_t, std::vector<std::pair<int, uint32_t>>>> cmds) {
    EVENT_BOX& b = gd().scenes[29].boxes[i];
    b.boxType = BOX_STORY;
    b.mainEvent = 0;
    for (int c = 0; c < kCommandsPerBox; ++c) ClearCommand(b.commands[c]);
    int c = 0;
    for (const auto& cmd : cmds) {
      SetCommandCode(b.commands[c], cmd.first);
      for (const auto& f : cmd.second) {
        if (cmd.first == CMD_MONEY) SetCmdU32(b.commands[c], f.first, f.second);
        else if (cmd.first == CMD_BATTLE) SetCmdU8(b.commands[c], f.first, static_cast<uint8_t>(f.second));
        else SetCmdU16(b.commands[c], f.first, static_cast<uint16_t>(f.second));
      }
      ++c;
    }
    b.commandCount = static_cast<uint8_t>(c);
    b.curCommand = 0;
    if (gd().scenes[29].boxCount <= i) gd().scenes[29].boxCount = static_cast<uint16_t>(i + 1);
    return b;
  }
  void Story(int scene, int team) {
    Box(kStory, {{CMD_BATTLE, {{cmdblk::kBattleScene, scene}, {cmdblk::kBattleTeam, team}}},
                 {CMD_BATTLE_BRANCH, {{cmdblk::kBranchWon, kWon}, {cmdblk::kBranchOther, kLost}}}});
    Box(kWon, {{CMD_MONEY, {{cmdblk::kMoney, 11}}}});
    Box(kLost, {{CMD_MONEY, {{cmdblk::kMoney, 22}}}});
  }
  // A person's left click on what shows: frames for a quarter of a second (the person sees the
  // panel), then the button's bit as the loop's mouse handling leaves it, set for a frame, the press
  // made now.
  void LeftClick() {
    for (int f = 0; f < 7; ++f) Frame();
    gd().inputFlags |= 0x100;
    view().m_LeftPressMade = GetTickCount();
    Frame();
    gd().inputFlags &= ~0x100u;
    Frame();
  }
};

TEST_F(EventBattleBranch, AWonBattleTakesTheWonBranchWithOrWithoutLevelUps) {
  for (const bool levelUp : {false, true}) {
    SCOPED_TRACE(levelUp ? "level-ups after the results" : "results only");
    gd().money = 0;
    for (int r = 0; r < kPartyRecords; ++r) {
      gd().party[r].exp = 0;
      gd().party[r].nextExp = levelUp ? 1 : 1000000;
    }
    Story(0, 0);
    gd().inputMode = MODE_IDLE;
    view().StartEvent(kStory);
    for (int f = 0; f < 60 && b().battleState == BATTLE_NONE; ++f) Frame();  // after the arrival's fade
    ASSERT_NE(b().battleState, BATTLE_NONE);
    ASSERT_EQ(gd().eventBattle.flag, 1);
    ASSERT_TRUE(RunUntilPhase(PHASE_VICTORY, 6000));
    // The results panel and any level-up panels close on the player's clicks.
    for (int k = 0; k < 20 && b().battleState != BATTLE_NONE; ++k) LeftClick();
    ASSERT_EQ(b().battleState, BATTLE_NONE);
    EXPECT_EQ(b().battlePhase, levelUp ? PHASE_LEVEL_UP_DONE : PHASE_VICTORY);
    const int32_t rewarded = gd().money;  // the wolves' money, handed out by the results panel
    for (int f = 0; f < 60 && gd().inputMode == MODE_EVENT; ++f) Frame();  // the way back fades in first
    EXPECT_EQ(gd().money, rewarded + 11) << "the won BOX ran";
    EXPECT_NE(gd().inputMode, static_cast<uint32_t>(MODE_EVENT));
  }
}

TEST_F(EventBattleBranch, ABattleLostOnTheSparedGroundTakesTheOtherBranch) {
  gd().money = 0;
  gd().battles[16].teams[1].members[0] = 20;  // a team with an enemy: one without is no battle
  GroundFor(16);
  Story(16, 1);
  gd().inputMode = MODE_IDLE;
  view().StartEvent(kStory);
  for (int f = 0; f < 60 && b().battleState == BATTLE_NONE; ++f) Frame();  // after the arrival's fade
  ASSERT_NE(b().battleState, BATTLE_NONE);
  Frame();
  for (int s = 0; s < 3; ++s) b().hp[s] = 0;
  ASSERT_TRUE(RunUntilPhase(PHASE_PARTY_FALL, 400));
  for (int k = 0; k < 5 && b().battleState != BATTLE_NONE; ++k) LeftClick();
  ASSERT_EQ(b().battleState, BATTLE_NONE);
  for (int f = 0; f < 60 && gd().inputMode == MODE_EVENT; ++f) Frame();  // the way back fades in first
  EXPECT_EQ(gd().money, 22);
}

TEST_F(BattleRun, RefusedScenesChangeNothing) {
  QUORVEXOBJ_V20* world = view().m_Scene;
  const int children = world->childCount;
  for (int scene : {25, -1}) {
    SCOPED_TRACE(scene);
    gd().triggerLock = 0;
    view().LoadBattleScene(scene, 0);
    EXPECT_EQ(view().m_Scene->childCount, children);
    EXPECT_FALSE(SceneHasChild("ME1-SBOX"));
    EXPECT_EQ(gd().triggerLock, 0);
    EXPECT_EQ(CountLog("Check 貼圖是否要釋放 ok"), 0);
  }
  // A set trigger lock refuses a loadable scene too.
  gd().triggerLock = 1;
  view().LoadBattleScene(0, 0);
  EXPECT_FALSE(SceneHasChild("ME1-SBOX"));
  // A request for a scene that cannot load is dropped by the battle frame.
  gd().triggerLock = 0;
  Request(25, 0, 0);
  Frame();
  EXPECT_EQ(b().battleState, BATTLE_NONE);
  EXPECT_EQ(view().m_Scene->childCount, children);
}

TEST_F(BattleRun, ATeamCountOfZeroKeepsTheRequestedTeam) {
  for (TEAM_DATA& t : gd().battles[2].teams) t.members[0] = 0;
  gd().battles[2].teams[4].members[1] = 20;
  GroundFor(2);
  Request(2, 4, 0);
  Frame();
  EXPECT_EQ(b().battleTeam, 4);
  EXPECT_EQ(b().enemyIds[0], 0);
  EXPECT_EQ(b().enemyIds[1], 20);
}

TEST_F(BattleRun, TheDrawPicksAmongTheFilledTeamsWhereverTheyStand) {
  // An author's battle: teams 0 and 2 left empty, the wolves in teams 1 and 3.
  for (TEAM_DATA& t : gd().battles[2].teams) std::memset(t.members, 0, sizeof t.members);
  gd().battles[2].teams[1].members[0] = 20;
  gd().battles[2].teams[3].members[0] = 20;
  gd().battles[2].teams[3].members[1] = 20;
  GroundFor(2);
  for (int draw : {0, 1, 2}) {
    SCOPED_TRACE(draw);
    gd().triggerLock = 0;
    g_draws = {draw};
    Request(2, 0, 0);
    Frame();
    EXPECT_EQ(b().battleTeam, draw % 2 == 0 ? 1 : 3);
    EXPECT_EQ(b().enemyIds[0], 20);
    EXPECT_EQ(b().battleState, BATTLE_FIGHT);
    EndBattleState(gd());
    view().SwitchScene(29, 1, 0, 1);
  }
}

TEST_F(BattleRun, ThresholdsFromSpeed) {
  // Enemy speed bytes 95, 100 and 140 (wrapped to 140 & 255 = 140, held at 99).
  gd().characters[20].speed = 95;
  gd().characters[21].speed = 100;
  gd().characters[22].speed = 140;
  gd().characters[22].hp = gd().characters[22].maxHp = 10;
  // Enemy 22 is drawn with a copy of the wolf's model (a battle whose model is missing is none).
  fs::copy_file(dir_.Path() + "/att/att020.qva", dir_.Path() + "/att/att022.qva");
  TEAM_DATA& t = gd().battles[0].teams[0];
  t.members[0] = 20;
  t.members[1] = 21;
  t.members[2] = 22;
  gd().party[0].speed = 95;
  gd().party[0].accessories[0] = gd().party[0].accessories[1] = 0;
  gd().party[0].weapon = 0;
  gd().party[0].armour = 0;
  Request(0, 0, 0);
  Frame();
  EXPECT_EQ(b().turnThreshold[4], 5);
  EXPECT_EQ(b().turnThreshold[5], 1);
  EXPECT_EQ(b().turnThreshold[6], 1);
  EXPECT_EQ(b().turnThreshold[0], 10);
}

TEST_F(BattleRun, ARevivedMemberGetsTenthsOfItsMaximaAndStandsUp) {
  Request(0, 0, 0);
  Frame();
  for (int s = 0; s < 4; ++s) b().turnThreshold[s] = 250;
  for (int i = 0; i < 3; ++i) b().turnThreshold[4 + i] = 250;
  ITEM_DATA& item = gd().items[4];
  item.values[2] = 5;   // revive
  item.values[0] = 30;  // HP gain
  item.targets = 0;
  b().hp[1] = 0;
  b().maxHp[1] = 95;
  b().maxMp[1] = 40;
  Frame();
  ASSERT_EQ(b().actionState[1], ACT_DOWN);
  b().activeCombatant = 1;
  b().actionItem = 4;
  BattleTarget(gd()) = 2;
  b().effectStarted = 0;
  b().actionState[0] = ACT_ITEM;
  int shown = -1;
  for (int f = 0; f < 300 && b().activeCombatant != 0; ++f) {
    Frame();
    if (b().actionState[0] == ACT_ITEM_END) shown = b().popupValue;
  }
  EXPECT_EQ(b().activeCombatant, 0);
  EXPECT_EQ(shown, 50);  // the revive amount x 10, over the HP gain
  EXPECT_EQ(b().hp[1], 45);
  EXPECT_EQ(b().mp[1], 20);
  EXPECT_EQ(b().actionState[1], ACT_IDLE);
  EXPECT_EQ(b().actionState[0], ACT_IDLE);
}

TEST_F(BattleRun, AWholePartyItemWhileTheCompanionFightsHitsOnlyTheCompanion) {
  Request(0, 0, 0);
  Frame();
  for (int s = 0; s < 4; ++s) b().turnThreshold[s] = 250;
  for (int i = 0; i < 3; ++i) b().turnThreshold[4 + i] = 250;
  ITEM_DATA& item = gd().items[4];
  item.values[0] = 10;
  item.values[8] = 200;  // gauge gain: capped at the threshold, never wrapped
  item.targets = 1;
  for (int s = 0; s < 4; ++s) {
    b().hp[s] = 20;
    b().maxHp[s] = 100;
    b().turnGauge[s] = 0;
  }
  b().turnThreshold[3] = 100;
  CompanionOut(gd()) = 1;
  b().activeCombatant = 1;
  b().actionItem = 4;
  BattleTarget(gd()) = 4;
  b().actionState[0] = ACT_ITEM;
  for (int f = 0; f < 300 && b().activeCombatant != 0; ++f) Frame();
  EXPECT_EQ(b().activeCombatant, 0);
  EXPECT_EQ(b().hp[3], 30);
  EXPECT_EQ(b().turnGauge[3], b().turnThreshold[3]);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(b().hp[s], 20) << s;
}

TEST_F(BattleRun, TheBattleCameraFollowsItsPathsAndGlidesBetweenThem) {
  Request(0, 0, 0);
  Frame();
  QUORVEXOBJ_V20* scene = view().m_Scene;
  ASSERT_GE(scene->cameraCount, 2);
  QUORVEX& e = engine();
  // Lower-case names match.
  std::snprintf(scene->cameras[1].name, sizeof scene->cameras[1].name, "cam02");
  b().cameraPath = 1;
  b().battleCounter = 40;
  EXPECT_EQ(view().UpdateBattleCamera(scene, 1), 40);
  EXPECT_FLOAT_EQ(e.m_CameraEye.x, scene->cameras[1].matrices[40]._41);
  EXPECT_FLOAT_EQ(e.m_CameraEye.z, scene->cameras[1].matrices[40]._43);
  // Switching to path 0 glides for 100 frames before the path changes.
  int frames = 0;
  while (b().cameraPath == 1 && frames < 200) {
    view().UpdateBattleCamera(scene, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 100);
  EXPECT_FLOAT_EQ(e.m_CameraEye.x, scene->cameras[0].matrices[40]._41);
  // Without CAM02 the fight uses camera 0.
  std::snprintf(scene->cameras[1].name, sizeof scene->cameras[1].name, "other");
  b().cameraPath = 1;
  view().UpdateBattleCamera(scene, 1);
  EXPECT_FLOAT_EQ(e.m_CameraEye.x, scene->cameras[0].matrices[40]._41);
  // With fewer cameras than the path needs, the camera stays.
  const D3DXVECTOR3 before = e.m_CameraEye;
  const int count = scene->cameraCount;
  scene->cameraCount = 1;
  view().UpdateBattleCamera(scene, 1);
  EXPECT_EQ(e.m_CameraEye, before);
  scene->cameraCount = count;
}

TEST_F(BattleRun, AnEffectCameraCutsAtFullBlendAndTracksTheEffect) {
  Request(0, 0, 0);
  Frame();
  QUORVEXANI_V20* fx = view().m_Extra[0];
  engine().ReadAct(fx, "magic\\magic001-1.qva");
  ASSERT_GT(fx->model->cameraCount, 0);
  D3DXMATRIX place;
  D3DXMatrixIdentity(&place);
  place._41 = 100;
  place._43 = -50;
  b().cameraBlend = 1.0f;
  for (int key : {0, 7, 20}) {
    fx->model->curKey = key;
    ASSERT_TRUE(view().SetBattleCameraFromEffect(fx, place));
    EXPECT_FLOAT_EQ(engine().m_CameraEye.x, fx->model->cameras[0].matrices[key]._41 + 100);
    EXPECT_FLOAT_EQ(engine().m_CameraEye.z, fx->model->cameras[0].matrices[key]._43 - 50);
  }
  // A model without a camera gives none.
  engine().ReadAct(view().m_Extra[1], "att\\blast1.qva");
  EXPECT_FALSE(view().SetBattleCameraFromEffect(view().m_Extra[1], place));
}

}  // namespace

// Battles the player is told about: the message boxes are kept instead of shown.
class ToldBattle : public BattleRun {
 protected:
  void SetUp() override {
    BattleRun::SetUp();
    previous_ = qv::SetMessageBoxHook(Tell);
    g_told.clear();
  }
  void TearDown() override {
    qv::SetMessageBoxHook(previous_);
    BattleRun::TearDown();
  }
  // The guardian's BOX (scene 29, BOX 4) starts `battle` at its second command; the battle is not
  // fought, the player is told naming `file`, and the event goes on as after a battle not won.
  void EventBattleGoesOnAsNotWon(int battle, const char* file) {
    gd().eventBattle = EVENT_BATTLE{1, 29, 4, 1};
    Request(battle, 0, 0);
    Frame();
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_NE(g_told[0].find(file), std::string::npos) << g_told[0];
    EXPECT_EQ(b().battleState, BATTLE_NONE);
    EXPECT_FALSE(BattleWon(b().battlePhase));
    EXPECT_EQ(gd().inputMode, static_cast<uint32_t>(MODE_EVENT));
    EXPECT_EQ(gd().inputCode, 4u);
    EXPECT_EQ(gd().eventBattle.flag, 0);
    EXPECT_EQ(gd().scenes[29].boxes[4].curCommand, 2);
    EXPECT_TRUE(SceneHasChild("%collision"));
  }
  qv::MessageBoxHook previous_ = nullptr;
};

// An enemy an author made on the character page whose battle model file is not in the data
// folder: the battle is not fought, the player is told which file is missing, nothing is won,
// and the game goes on where it stood.
class MissingEnemyModel : public ToldBattle {
 protected:
  void SetUp() override {
    ToldBattle::SetUp();
    // 赤狼: the wolf's numbers under number 22, whose att\att022.qva the data folder lacks.
    gd().characters[22] = gd().characters[20];
    std::memcpy(gd().characters[22].name, "\xA8\xAA\xAF\x54", 5);
    ASSERT_FALSE(fs::exists(dir_.Path() + "/att/att022.qva"));
  }
};

TEST_F(MissingEnemyModel, IsToldAndTheBattleIsNotFoughtNorWon) {
  struct Case {
    const char* name;
    uint16_t members[3];
    const char* told;  // "" for a battle that is fought
    int missing;       // times the message says 找不到: once for the missing model
  };
  const Case cases[] = {
      {"two new enemies", {22, 22, 0}, "att/att022.qva", 1},
      {"a wolf and a new enemy", {20, 0, 22}, "att/att022.qva", 1},
      {"a team without enemies", {0, 0, 0}, "沒有敵人", 0},
      {"the wolves", {20, 20, 0}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_told.clear();
    for (TEAM_DATA& t : gd().battles[0].teams) std::memset(t.members, 0, sizeof t.members);
    std::memcpy(gd().battles[0].teams[0].members, c.members, sizeof c.members);
    const int32_t money = gd().money;
    const int32_t exp = gd().party[0].exp;
    const int childrenBefore = view().m_Scene->childCount;
    gd().triggerLock = 0;
    Request(0, 0, 0);
    Frame();
    if (*c.told == 0) {
      EXPECT_TRUE(g_told.empty()) << g_told.front();
      EXPECT_EQ(b().battleState, BATTLE_FIGHT);
      EXPECT_TRUE(SceneHasChild("ME1-SBOX"));
      continue;
    }
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_NE(g_told[0].find(c.told), std::string::npos) << g_told[0];
    EXPECT_NE(g_told[0].find("不算數"), std::string::npos) << g_told[0];
    EXPECT_EQ(Times(g_told[0], "找不到"), c.missing) << g_told[0];
    if (c.members[0] == 22) { EXPECT_NE(g_told[0].find("赤狼"), std::string::npos) << g_told[0]; }
    // No battle, no victory: the map as it was, nothing gained.
    EXPECT_EQ(b().battleState, BATTLE_NONE);
    EXPECT_FALSE(BattleWon(b().battlePhase));
    EXPECT_EQ(view().m_Scene->childCount, childrenBefore);
    EXPECT_TRUE(SceneHasChild("%collision"));
    EXPECT_EQ(gd().curScene(), 29);
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_EQ(b().battleState, BATTLE_NONE);
    EXPECT_EQ(gd().money, money);
    EXPECT_EQ(gd().party[0].exp, exp);
    EXPECT_EQ(g_told.size(), 1u);
  }
}

TEST_F(MissingEnemyModel, AnEventBattleGoesOnAsNotWon) {
  gd().battles[16].teams[0].members[0] = 22;
  EventBattleGoesOnAsNotWon(16, "att/att022.qva");
}

TEST_F(MissingEnemyModel, ARefusedBattleBoxRestsUntilTheHeroLeavesTheScene) {
  // The wilds' battle ground (BOX 3, 100 wide at (-110, 20)) fires at the first step in it, and
  // its battle has two of the new enemy: the hero steps in and is told at once, walks on in it
  // without a word more, leaves it and comes back without a word; in the scene entered anew he is
  // told again.
  for (TEAM_DATA& t : gd().battles[0].teams) std::memset(t.members, 0, sizeof t.members);
  gd().battles[0].teams[0].members[0] = gd().battles[0].teams[0].members[1] = 22;
  gd().scenes[29].boxes[3].triggerDistance = 0.0f;
  QUORVEXANI_V20& hero = *view().m_Party[0];
  struct Step {
    float x, z;
    size_t told;  // the messages told so far
    bool anew;    // the scene entered again before the step
  };
  const Step steps[] = {{-110, 20, 1, false}, {-105, 20, 1, false}, {-100, 25, 1, false}, {-90, 30, 1, false},
                        {-70, 40, 1, false},  {0, -120, 1, false},  {-110, 20, 1, false}, {0, -120, 1, true},
                        {-110, 20, 2, false}, {-105, 20, 2, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.x << ", " << s.z);
    if (s.anew) {
      gd().triggerLock = 0;
      view().SwitchScene(29, -1, 0, 0);
    }
    hero.pos = hero.prevPos = hero.target = D3DXVECTOR3(s.x, 0, s.z);
    view().CheckEventBoxEntry();
    Frame();
    EXPECT_EQ(g_told.size(), s.told);
    EXPECT_EQ(b().battleState, BATTLE_NONE);
    EXPECT_EQ(gd().curScene(), 29);
  }
}

// The hero walks through the refused BOX as a person walks him: clicks on the ground, one walking
// step a frame, the frames coming 40 ms apart or, on a busy machine, half a second apart. His
// ways cross the BOX's edge out and in again; he is told once while he stays in the scene, and
// once more when he comes back into the scene and walks into it again.
TEST_F(MissingEnemyModel, ARefusedBattleBoxIsToldOnceWhereverTheHeroWalksInTheScene) {
  for (TEAM_DATA& t : gd().battles[0].teams) std::memset(t.members, 0, sizeof t.members);
  gd().battles[0].teams[0].members[0] = gd().battles[0].teams[0].members[1] = 22;
  // The wilds' battle ground: BOX 3, 100 wide at (-110, 20), x from -160 to -60.
  ASSERT_EQ(gd().scenes[29].boxes[3].boxType, BOX_BATTLE);
  gd().scenes[29].boxes[3].triggerDistance = 0.0f;
  QUORVEXANI_V20& hero = *view().m_Party[0];
  for (int pace : {40, 500}) {
    SCOPED_TRACE(testing::Message() << "a frame every " << pace << " ms");
    g_told.clear();
    gd().triggerLock = 0;
    view().SwitchScene(29, 1, 0, 1);
    auto walkTo = [&](float x, float z) {
      hero.prevPos = hero.pos;
      hero.target = D3DXVECTOR3(x, hero.pos.y, z);
      hero.speed = 0.01f;
      SetActorProgress(hero, 0.0f);
      // (He stops within 4 of the point.)
      auto away = [&] {
        const float dx = hero.pos.x - x, dz = hero.pos.z - z;
        return dx * dx + dz * dz >= 16.0f;
      };
      for (int f = 0; f < 300 && away(); ++f) {
        clock_.Advance(pace - 40);
        Frame();
      }
      EXPECT_FALSE(away()) << "the hero stopped at " << hero.pos.x << ", " << hero.pos.z;
    };
    auto inGround = [&] { return hero.pos.x > -160 && hero.pos.x < -60 && hero.pos.z > -30 && hero.pos.z < 70; };
    const struct {
      float x, z;
      bool in;       // the hero ends in the BOX
      size_t told;   // the messages told so far
    } ways[] = {{-50, 20, false, 0}, {-70, 20, true, 1}, {-50, 25, false, 1}, {-75, 30, true, 1},
                {-65, 20, true, 1},  {-50, 20, false, 1}, {-70, 25, true, 1}};
    for (const auto& w : ways) {
      SCOPED_TRACE(testing::Message() << "to " << w.x << ", " << w.z);
      walkTo(w.x, w.z);
      EXPECT_EQ(inGround(), w.in);
      EXPECT_EQ(g_told.size(), w.told);
      EXPECT_EQ(b().battleState, BATTLE_NONE);
      EXPECT_EQ(gd().curScene(), 29);
    }
    // Into the scene again: the BOX is met anew.
    walkTo(-50, 20);
    gd().triggerLock = 0;
    view().SwitchScene(29, -1, 0, 0);
    hero.pos = hero.prevPos = hero.target = D3DXVECTOR3(-50, hero.pos.y, 20);
    walkTo(-70, 20);
    EXPECT_EQ(g_told.size(), 2u) << "not told again in the scene entered again";
  }
}

// An author's new battle 2, named 新戰場, whose ground att\attscene02.qve is not in the data folder
// or does not read whole: the battle is not fought, the player is told which file, nothing of the
// world is freed, and play goes on where it stood (nothing lost, nothing won).
class BattleGround : public ToldBattle {
 protected:
  void SetUp() override {
    ToldBattle::SetUp();
    for (TEAM_DATA& t : gd().battles[2].teams) std::memset(t.members, 0, sizeof t.members);
    gd().battles[2].teams[0].members[0] = gd().battles[2].teams[0].members[1] = 20;
    std::memcpy(gd().battles[2].name, "\xB7\x73\xBE\xD4\xB3\xF5", 7);
    ground_ = dir_.Path() + "/att/attscene02.qve";
    ASSERT_FALSE(fs::exists(ground_));
  }
  void Ground(const std::string& bytes) { std::ofstream(ground_, std::ios::binary) << bytes; }
  std::string SampleGround() {
    std::ifstream in(dir_.Path() + "/att/attscene00.qve", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string ground_;
};

TEST_F(BattleGround, AMissingOrDamagedGroundIsToldAndTheBattleIsNotFought) {
  const std::string whole = SampleGround();
  ASSERT_GT(whole.size(), 1000u);
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    uint16_t enemy;       // the team's second member
    const char* told[3];  // what the message says; none for a battle that is fought
    int missing, damaged;  // times it says 找不到 and 已損壞: once for each file at fault
  };
  const Case cases[] = {
      {"no ground file", false, "", 20, {"att/attscene02.qve", "找不到", "新戰場"}, 1, 0},
      {"bytes that are no model", true, "not a model at all", 20, {"att/attscene02.qve", "已損壞", "新戰場"}, 0, 1},
      {"a ground cut short", true, whole.substr(0, whole.size() / 2), 20, {"att/attscene02.qve", "已損壞", nullptr}, 0, 1},
      {"an empty file", true, "", 20, {"att/attscene02.qve", "已損壞", nullptr}, 0, 1},
      {"no ground and a new enemy", false, "", 22, {"att/attscene02.qve", "att/att022.qva", nullptr}, 2, 0},
      {"the ground copied in", true, whole, 20, {nullptr, nullptr, nullptr}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_told.clear();
    fs::remove(ground_);
    if (c.present) Ground(c.bytes);
    gd().battles[2].teams[0].members[1] = c.enemy;
    gd().money = 345;
    const int32_t exp = gd().party[0].exp;
    const int worldChildren = view().m_Scene->childCount;
    const int heroChildren = view().m_Party[0]->model->childCount;
    const int32_t screen = gd().screen;
    gd().triggerLock = 0;
    Request(2, 0, 0);
    Frame();
    if (!c.told[0]) {
      EXPECT_TRUE(g_told.empty()) << g_told.front();
      EXPECT_EQ(b().battleState, BATTLE_FIGHT);
      EXPECT_TRUE(SceneHasChild("ME1-SBOX"));
      EndBattleState(gd());
      view().SwitchScene(29, 1, 0, 1);
      continue;
    }
    ASSERT_EQ(g_told.size(), 1u);
    for (const char* part : c.told)
      if (part) { EXPECT_NE(g_told[0].find(part), std::string::npos) << part << " in " << g_told[0]; }
    EXPECT_EQ(Times(g_told[0], "找不到"), c.missing) << g_told[0];
    EXPECT_EQ(Times(g_told[0], "已損壞"), c.damaged) << g_told[0];
    EXPECT_NE(g_told[0].find("不算數"), std::string::npos) << g_told[0];
    EXPECT_EQ(g_told[0].find("標題"), std::string::npos) << g_told[0];
    // The world as it was: its scene, the hero's walking model, the place and the purse.
    EXPECT_EQ(b().battleState, BATTLE_NONE);
    EXPECT_FALSE(BattleWon(b().battlePhase));
    EXPECT_EQ(view().m_Scene->childCount, worldChildren);
    EXPECT_TRUE(SceneHasChild("%collision"));
    EXPECT_EQ(view().m_Party[0]->model->childCount, heroChildren);
    EXPECT_EQ(gd().curScene(), 29);
    for (int f = 0; f < 30; ++f) Frame();
    EXPECT_EQ(b().battleState, BATTLE_NONE);
    EXPECT_EQ(gd().screen, screen);
    EXPECT_EQ(gd().curScene(), 29);
    EXPECT_EQ(gd().money, 345);
    EXPECT_EQ(gd().party[0].exp, exp);
    EXPECT_EQ(g_told.size(), 1u);
  }
}

TEST_F(BattleGround, AnEventBattleOnAMissingGroundGoesOnAsNotWon) {
  EventBattleGoesOnAsNotWon(2, "att/attscene02.qve");
}

TEST_F(BattleGround, ABattleBoxOfAMissingGroundIsToldOnceWhileTheHeroStaysInTheScene) {
  // The wilds' battle ground (BOX 3, 100 wide at (-110, 20)) made the author's battle 2, firing
  // at the first step in it: the hero walks in and is told, walks on in it without a word more,
  // leaves it and comes back without a word; play goes on in the scene all along.
  gd().scenes[29].boxes[3].target = 2;
  gd().scenes[29].boxes[3].targetArg = 0;
  gd().scenes[29].boxes[3].triggerDistance = 0.0f;
  gd().money = 345;
  const int32_t screen = gd().screen;
  QUORVEXANI_V20& hero = *view().m_Party[0];
  struct Step {
    float x, z;
    size_t told;
  };
  const Step steps[] = {{-110, 20, 1}, {-105, 20, 1}, {-90, 30, 1}, {0, -120, 1}, {-110, 20, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.x << ", " << s.z);
    hero.pos = hero.prevPos = hero.target = D3DXVECTOR3(s.x, 0, s.z);
    view().CheckEventBoxEntry();
    Frame();
    ASSERT_EQ(g_told.size(), s.told);
    EXPECT_NE(g_told.back().find("att/attscene02.qve"), std::string::npos) << g_told.back();
    EXPECT_EQ(b().battleState, BATTLE_NONE);
    EXPECT_EQ(gd().curScene(), 29);
    EXPECT_EQ(gd().screen, screen);
    EXPECT_EQ(gd().money, 345);
  }
}
