// The end panels: rewards handed out once, level-ups one panel at a time, the defeat panel.
#include <functional>

#include "battle_view_fixture.h"

namespace bvtest {
namespace {

class BattleResultsTest : public BattleViewTest {
 protected:
  void SetUp() override {
    BattleViewTest::SetUp();
    GAME_DATA& g = gd();
    g.battle.battlePhase = PHASE_VICTORY;
    g.battle.enemyIds[0] = 17;
    g.battle.enemyIds[2] = 31;
    g.characters[17].exp = 30;
    g.characters[17].dropMoney = 50;
    g.characters[17].armour = 7;
    g.characters[31].exp = 20;
    g.characters[31].dropMoney = 25;
    SetRecordText(g.items[7].name, "herb");
    for (int r = 0; r < kPartyRecords; ++r) {
      g.party[r].level = 5;
      g.party[r].exp = 0;
      g.party[r].nextExp = 1000;
      g.party[r].hp = g.party[r].maxHp = 100;
    }
    g.money = 100;
  }
  // A person's click on the panel: it is on the screen (a frame shows a panel not shown yet), and
  // the person has seen it, then the press.
  void Click() {
    if (view().m_EndPanel == 0) Hud();
    clock_.Advance(GameView::kEndPanelUnseenMs + 50);
    gd().inputFlags = 0x100;
    Hud(true);
  }
  // Level-up table of slot `slot`: every entry of the EXP table `next`, gains `gain`.
  void Table(int slot, uint32_t next, uint8_t gain) {
    LEVEL_DATA& t = gd().levelUps[slot];
    for (int i = 0; i < kLevels; ++i) {
      t.expTable[i] = next;
      for (auto& g : t.gains) g[i] = gain;
      t.magicAt[i] = 0;
    }
  }
  std::string TextAt(int x, int y) {
    for (const Draw& d : Drawn(Kind::kText)) {
      if (d.x == x && d.y == y) return d.text;
    }
    return "";
  }
  int Panels() {
    int n = 0;
    for (const std::string& t : Texts()) n += (t == "Tavel" || t == "Liressa" || t == "Obren" || t == "Nesk");
    return n;
  }
};

TEST_F(BattleResultsTest, OneClickHandsOutMoneyDropsAndExpOnceToTheLiving) {
  GAME_DATA& g = gd();
  g.battle.hp[1] = 0;  // slot 1 is down
  Hud();
  EXPECT_EQ(TextAt(333, 110), "50");
  EXPECT_EQ(TextAt(293, 134), "75");
  EXPECT_EQ(TextAt(291, 232), "herb");
  EXPECT_EQ(TextAt(291, 254), "") << "one drop only";
  EXPECT_EQ(g.money, 100) << "nothing before the click";
  Click();
  EXPECT_EQ(g.money, 175);
  EXPECT_EQ(g.party[0].exp, 50);
  EXPECT_EQ(g.party[1].exp, 0) << "a member at 0 HP gets no EXP";
  EXPECT_EQ(g.party[2].exp, 50);
  int herbs = 0;
  for (int s = 0; s < kInventorySlots; ++s) herbs += g.inventoryIds[s] == 7 ? g.inventoryQty[s] : 0;
  EXPECT_EQ(herbs, 1);
  EXPECT_EQ(g.battle.battlePhase, PHASE_VICTORY);
  EXPECT_EQ(g.battle.phaseDone, 1);
  EXPECT_EQ(g.inputFlags, 0u);
  Hud();
  EXPECT_EQ(g.money, 175) << "no click, no second payment";
}

TEST_F(BattleResultsTest, MoneyStopsAtItsCap) {
  gd().money = 9999990;
  Click();
  EXPECT_EQ(gd().money, 9999999);
}

TEST_F(BattleResultsTest, TwoMembersLevelInSlotOrderOnePanelAtATime) {
  GAME_DATA& g = gd();
  g.party[0].exp = 960;
  g.party[2].exp = 990;
  g.party[0].maxHp = g.party[0].hp = 200;
  Table(0, 1500, 3);
  Table(2, 1500, 4);
  g.levelUps[0].magicAt[6] = 12;
  Click();
  EXPECT_EQ(g.battle.battlePhase, PHASE_LEVEL_UP);
  EXPECT_EQ(g.battle.phaseDone, 0);
  EXPECT_EQ(g.battle.levelUpFlags[0], 2);
  EXPECT_EQ(g.battle.levelUpFlags[1], 0);
  EXPECT_EQ(g.battle.levelUpFlags[2], 2);

  Hud();
  EXPECT_TRUE(HasText("Tavel"));
  EXPECT_EQ(Panels(), 1);
  EXPECT_EQ(g.battle.levelUpFlags[0], 1);
  EXPECT_EQ(g.battle.levelUpFlags[2], 2) << "slot 2 waits";
  const CHAR_DATA& hero = g.party[0];
  EXPECT_EQ(hero.level, 6);
  EXPECT_EQ(hero.exp, 10);
  EXPECT_EQ(hero.nextExp, 1500);
  EXPECT_EQ(hero.maxHp, 203);
  EXPECT_EQ(hero.hp, 203);
  EXPECT_EQ(g.battle.hp[0], 203);
  EXPECT_EQ(hero.rage, 0);
  EXPECT_EQ(hero.maxRage, 100);
  bool learnt = false;
  for (uint16_t m : hero.magicList) learnt |= m == 12;
  EXPECT_TRUE(learnt);
  EXPECT_EQ(TextAt(351, 135), "200") << "the old HP maximum";
  EXPECT_EQ(TextAt(473, 135), "203");
  EXPECT_EQ(TextAt(448, 73), "6");
  Hud();
  EXPECT_EQ(hero.level, 6) << "no click, no second level";

  Click();  // closes Tavel's panel; the next frame moves on to Obren
  Hud();
  EXPECT_TRUE(HasText("Obren"));
  EXPECT_EQ(g.battle.levelUpFlags[0], 0);
  EXPECT_EQ(g.party[2].level, 6);
  Click();
  Hud();
  EXPECT_EQ(g.battle.battlePhase, PHASE_LEVEL_UP_DONE);
  EXPECT_EQ(g.battle.phaseDone, 1);
  EXPECT_EQ(Panels(), 0);
}

// The panel names the member by his record (the name every talk uses); a record without a name
// shows the slot's fixed name.
TEST_F(BattleResultsTest, TheLevelUpPanelNamesTheMemberByHisRecord) {
  GAME_DATA& g = gd();
  g.party[0].exp = 1000;
  Table(0, 5000, 1);
  SetRecordText(g.party[PartyFormIndex(g, 0)].name, Big5("塔維爾").c_str());
  Click();
  Hud();
  EXPECT_EQ(TextAt(300, 72), Big5("塔維爾"));
  EXPECT_FALSE(HasText("Tavel"));
  g.party[PartyFormIndex(g, 0)].name[0] = '\0';
  Hud();
  EXPECT_EQ(TextAt(300, 72), "Tavel");
}

TEST_F(BattleResultsTest, ExpForTwoLevelsShowsTwoPanels) {
  GAME_DATA& g = gd();
  g.partyIds[1] = g.partyIds[2] = 0;
  g.party[0].exp = 1000;
  g.party[0].nextExp = 300;
  Table(0, 400, 1);
  Click();
  Hud();
  EXPECT_EQ(g.party[0].level, 6);
  EXPECT_EQ(g.party[0].exp, 750);
  Click();
  Hud();
  EXPECT_EQ(g.party[0].level, 7);
  EXPECT_EQ(g.party[0].exp, 350);
  EXPECT_EQ(Panels(), 1);
  Click();
  Hud();
  EXPECT_EQ(g.party[0].level, 7) << "350 does not reach 400";
  EXPECT_EQ(g.battle.battlePhase, PHASE_LEVEL_UP_DONE);
}

TEST_F(BattleResultsTest, LevelUpsGoOnWhileTheExpReachesEvenAtTheLastLevel) {
  GAME_DATA& g = gd();
  g.partyIds[1] = g.partyIds[2] = 0;
  // 50 EXP against a next EXP of 10 pays five levels; at level 99 the level stays and each one
  // still gives the last entry's gains. An empty next-EXP entry stops after one.
  struct Case {
    int level, nextExp;
    uint32_t table;
    int levelAfter, levels, expAfter;
  } cases[] = {{5, 0, 0, 6, 1, 50}, {98, 10, 10, 99, 5, 0}, {99, 10, 10, 99, 5, 0}, {99, 20, 15, 99, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    g.battle.battlePhase = PHASE_VICTORY;
    g.party[0].level = static_cast<uint8_t>(c.level);
    g.party[0].exp = 0;
    g.characters[17].exp = 50;
    g.characters[31].exp = 0;
    g.party[0].nextExp = c.nextExp;
    g.party[0].maxHp = g.party[0].hp = 100;
    Table(0, c.table, 1);
    Click();
    int panels = 0;
    while (g.battle.battlePhase == PHASE_LEVEL_UP && panels < 20) {
      Click();
      ++panels;
    }
    EXPECT_EQ(g.battle.battlePhase, PHASE_LEVEL_UP_DONE);
    EXPECT_EQ(g.party[0].level, c.levelAfter);
    EXPECT_EQ(g.party[0].maxHp, 100 + c.levels) << "one gain per level";
    EXPECT_EQ(panels, c.levels + 1) << "a click per level, and the frame that finds none left";
    EXPECT_EQ(g.party[0].exp, c.expAfter);
  }
}

TEST_F(BattleResultsTest, MaximaAreCappedOnTheClick) {
  GAME_DATA& g = gd();
  g.partyIds[1] = g.partyIds[2] = 0;
  CHAR_DATA& hero = g.party[0];
  hero.exp = 5000;
  hero.maxHp = 9990;
  hero.maxMp = 9995;
  hero.maxStatC = 20000;
  hero.maxStrength = 998;
  hero.maxStatE = 99;
  hero.maxSpeed = 79;
  hero.maxStatG = 120;
  Table(0, 100000, 20);
  Click();
  Hud();
  EXPECT_EQ(TextAt(473, 135), "10010") << "the panel shows the value before the cap";
  Click();
  EXPECT_EQ(hero.maxHp, 9999);
  EXPECT_EQ(hero.hp, 9999);
  EXPECT_EQ(g.battle.hp[0], 9999);
  EXPECT_EQ(hero.maxMp, 9999);
  EXPECT_EQ(hero.maxStatC, 20020) << "SP has no cap";
  EXPECT_EQ(hero.maxStrength, 999);
  EXPECT_EQ(hero.strength, 999);
  EXPECT_EQ(hero.maxStatE, 99);
  EXPECT_EQ(hero.maxSpeed, 80);
  EXPECT_EQ(hero.maxStatG, 99);
}

TEST_F(BattleResultsTest, MagicOutsideTheTableIsNeitherShownNorLearnt) {
  GAME_DATA& g = gd();
  g.partyIds[1] = g.partyIds[2] = 0;
  for (int magic : {0, 220, 255}) {
    g.battle.battlePhase = PHASE_VICTORY;
    g.party[0].level = 5;
    g.party[0].exp = 2000;
    g.party[0].nextExp = 1000;
    for (auto& m : g.party[0].magicList) m = 0;
    Table(0, 100000, 0);
    g.levelUps[0].magicAt[6] = static_cast<uint8_t>(magic);
    Click();
    Hud();
    for (uint16_t m : g.party[0].magicList) EXPECT_EQ(m, 0) << magic;
    for (const Draw& d : Drawn(Kind::kText)) EXPECT_FALSE(d.x == 170 && d.y == 380) << magic;
    Click();
    Hud();
  }
}

TEST_F(BattleResultsTest, DefeatPanelAndTheStoryBattlesThatGoOn) {
  GAME_DATA& g = gd();
  const RECT panel{131, 200, 515, 241};
  struct Case {
    int flag, scene, team, mainEvent;
    bool shown;
  } cases[] = {{0, 16, 1, 0, true}, {1, 16, 1, 0, false}, {1, 16, 0, 0, true},
               {1, 17, 0, 135, false}, {1, 17, 0, 134, true}};
  g.eventBattle.scene = 3;
  g.eventBattle.box = 4;
  for (const Case& c : cases) {
    g.eventBattle.flag = static_cast<uint8_t>(c.flag);
    g.battle.battleScene = c.scene;
    g.battle.battleTeam = c.team;
    g.scenes[3].boxes[4].mainEvent = static_cast<uint16_t>(c.mainEvent);
    g.battle.battlePhase = PHASE_PARTY_FALL;
    g.battle.phaseDone = 0;
    g.mouseLock = 1;
    Hud();
    EXPECT_EQ(ImageAt(panel) != nullptr, c.shown) << c.scene << "/" << c.team;
    EXPECT_EQ(g.mouseLock, 0);
    EXPECT_EQ(g.battle.battlePhase, PHASE_PARTY_FALL);
    g.inputFlags = 0x200;  // either button closes it
    clock_.Advance(GameView::kEndPanelUnseenMs + 50);
    view().m_RightPressMade = GetTickCount();
    Hud();
    EXPECT_EQ(g.battle.battlePhase, PHASE_DEFEAT);
    EXPECT_EQ(g.battle.phaseDone, 1);
    EXPECT_EQ(g.inputFlags, 0u);
  }
}

// A panel waits for a press made on it. A press made before it was on the screen (a person
// clicking to hurry the victory pose on, a press the busy loop takes late), or so soon after that
// no person could have seen it (the second press of a double click on the panel before) closes
// nothing, held or not; a press made once the panel could be seen closes it.
TEST_F(BattleResultsTest, OnlyAPressMadeOnAnEndPanelClosesIt) {
  GAME_DATA& g = gd();
  g.partyIds[1] = g.partyIds[2] = 0;
  struct Panel {
    const char* name;
    int phase;
    uint32_t button;  // a mouse button's bit, or 0 for the pad's button `pad`
    std::function<bool()> closed;
    int pad = -1;
  };
  auto victoryClosed = [&] { return g.battle.battlePhase != PHASE_VICTORY || g.battle.phaseDone; };
  const Panel panels[] = {
      {"the results panel", PHASE_VICTORY, 0x100, victoryClosed},
      {"the results panel, the right button", PHASE_VICTORY, 0x200, victoryClosed},
      {"the results panel, the pad's confirm button", PHASE_VICTORY, 0, victoryClosed, 0},
      {"the results panel, the pad's cancel button", PHASE_VICTORY, 0, victoryClosed, 1},
      {"a level-up panel", PHASE_LEVEL_UP, 0x100, [&] { return g.battle.levelUpFlags[0] != 1; }},
      {"a level-up panel, the pad's confirm button", PHASE_LEVEL_UP, 0, [&] { return g.battle.levelUpFlags[0] != 1; },
       0},
      {"the defeat panel", PHASE_PARTY_FALL, 0x100, [&] { return g.battle.battlePhase == PHASE_DEFEAT; }},
      {"the defeat panel, the pad's confirm button", PHASE_PARTY_FALL, 0,
       [&] { return g.battle.battlePhase == PHASE_DEFEAT; }, 0},
  };
  // The pad's buttons as the loop reads them in each pass.
  auto pad = [&](int button, bool down) {
    engine().m_JoyButton[button] = down ? 1 : 0;
    view().NotePadButtons();
  };
  struct When {
    const char* name;
    int ms;  // after the panel's first frame was put on the screen
    bool closes;
  };
  const When whens[] = {{"made 30 ms before it showed", -30, false},
                        {"made 100 ms after it showed", 100, false},
                        {"made 300 ms after it showed", 300, true}};
  for (const Panel& panel : panels) {
    for (const When& when : whens) {
      SCOPED_TRACE(std::string(panel.name) + ", a press " + when.name);
      // The frames before: the victory pose (or the panel before, closed by a click).
      g.battle.battlePhase = PHASE_ENEMIES_FALL;
      g.battle.phaseDone = 0;
      g.inputFlags = 0;
      Hud();
      g.party[0].level = 5;
      g.party[0].exp = 2000;
      g.party[0].nextExp = 1000;
      Table(0, 100000, 1);
      g.battle.levelUpFlags[0] = panel.phase == PHASE_LEVEL_UP ? 2 : 0;
      const int32_t money = g.money;
      auto press = [&] {
        if (panel.pad >= 0) {
          pad(panel.pad, true);
          return;
        }
        g.inputFlags = panel.button;
        view().NoteLeftPress();
        view().m_LeftPressMade = view().m_RightPressMade = GetTickCount();
      };
      if (when.ms < 0) {
        press();
        clock_.Advance(static_cast<uint64_t>(-when.ms));
      }
      g.battle.battlePhase = panel.phase;
      Hud();  // the panel's first frame
      if (when.ms >= 0) {
        clock_.Advance(static_cast<uint64_t>(when.ms));
        press();
      }
      // The press held over a few frames (or taken by the loop only now).
      for (int f = 0; f < 4 && !panel.closed(); ++f) {
        Hud();
        clock_.Advance(30);
      }
      EXPECT_EQ(panel.closed(), when.closes);
      if (panel.phase != PHASE_PARTY_FALL) { EXPECT_EQ(g.money != money, when.closes && panel.phase == PHASE_VICTORY); }
      g.inputFlags = 0;
      if (panel.pad >= 0) pad(panel.pad, false);
    }
  }
}

}  // namespace
}  // namespace bvtest
