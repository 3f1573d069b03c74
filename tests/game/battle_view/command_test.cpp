// The command bar of a party member's turn: faces, the pad grid, attack, lists, targets,
// confirm, the commands carried out at once, and cancelling.
#include "battle_view_fixture.h"

namespace bvtest {
namespace {

// The source rectangle that Faces() reports as 'A'. It must match all four edges of the drawn cell
// exactly; any other cell drawn at the button counts as 'S'.
const RECT kAltNormal{259, 326, 326, 348};

class BattleCommandTest : public BattleViewTest {
 protected:
  // The faces of buttons 1-8 this frame: 'S' shown, 'A' alternate, '-' hidden.
  std::string Faces() {
    // The string describes the draws of the last frame, so Hud() has to run first. Character n,
    // counted from 0, stands for button n + 1: in "-SASSS-S" buttons 1 and 7 are hidden and button
    // 3 has its alternate face.
    std::string out;
    for (int i = 1; i <= 8; ++i) {
      const Draw* d = ImageAt(ButtonRect(i));
      out += !d ? '-' : (std::memcmp(&d->src, &kAltNormal, sizeof kAltNormal) == 0 ? 'A' : 'S');
    }
    return out;
  }
  // Magic `id` of kind, cost and cost kind.
  void Magic(int id, int kind, int cost, int costKind, const char* name = "m") {
    // Only these four fields are written. A test that depends on another one, such as usage, has
    // to set it itself.
    MAGIC_DATA& m = gd().magics[id];
    m.kind = static_cast<uint8_t>(kind);
    m.cost = static_cast<uint16_t>(cost);
    m.magicChoiceA = static_cast<uint8_t>(costKind);
    SetRecordText(m.name, name);
  }
};

TEST_F(BattleCommandTest, FacesBySlotClockAndStory) {
  struct Case {
    // Read in pairs, the rows isolate one input each. Slot 0 gets button 1 at counter 280 but slot
    // 1 only at 281. With both story states at 2, heroForm 1 hides button 3 and turns button 7 to
    // its alternate face, while companion 1 does the reverse and hides button 1 as well. An event
    // battle takes away button 8.
    int slot, counter, story14, story85, heroForm, companion, eventBattle;
    const char* faces;
  } cases[] = {
      {0, 279, 0, 0, 0, 0, 0, "-S-SSS-S"},
      {0, 280, 0, 0, 0, 0, 0, "SS-SSS-S"},
      {0, 280, 2, 2, 0, 0, 0, "SSSSSSSS"},
      {0, 280, 2, 2, 1, 0, 0, "SS-SSSAS"},
      {0, 280, 2, 2, 0, 1, 0, "-SASSS-S"},
      {1, 280, 2, 2, 0, 0, 0, "-S-SSS-S"},
      {1, 281, 0, 0, 0, 0, 0, "SS-SSS-S"},
      {2, 281, 0, 0, 0, 0, 1, "SS-SSS--"},
      {3, 299, 0, 0, 0, 1, 0, "-SASSS-S"},
  };
  gd().partyIds[3] = 11;
  for (const Case& c : cases) {
    GAME_DATA& g = gd();
    // Every input is written for every row, because the game data lives on through the loop and a
    // form or story state left from the row before would change the faces.
    g.battle.battleCounter = c.counter;
    g.mainEvents[14].state = static_cast<uint8_t>(c.story14);
    g.mainEvents[85].state = static_cast<uint8_t>(c.story85);
    HeroFormActive(g) = c.heroForm;
    CompanionOut(g) = c.companion;
    g.eventBattle.flag = static_cast<uint8_t>(c.eventBattle);
    Choosing(c.slot);
    Hud();
    EXPECT_EQ(Faces(), c.faces) << "slot " << c.slot << " counter " << c.counter;
  }
}

TEST_F(BattleCommandTest, NoBarBeforeKey150OrWhileTheMemberActs) {
  Choosing(0);
  gd().battle.battleCounter = 149;
  Hud();
  EXPECT_EQ(Faces(), "--------");
  gd().battle.battleCounter = 150;
  Hud();
  EXPECT_EQ(Faces(), "-S-SSS-S");
  // The counter stays at 150, so the change of action state alone must take the bar away.
  gd().battle.actionState[0] = ACT_RUN_IN;
  Hud();
  EXPECT_EQ(Faces(), "--------");
}

TEST_F(BattleCommandTest, PadWalksTheTwoColumnGrid) {
  Choosing(1);
  gd().padSelection = 0;
  struct Step {
    int x, y, expected;
  } steps[] = {{1, 0, 1}, {1, 0, 1}, {0, 1, 3}, {0, 1, 5}, {0, 1, 7}, {0, 1, 7}, {-1, 0, 6}, {0, -1, 4}};
  // Selections 0-7 lie two to a row, so x moves by 1 and y by 2, and a move off the grid is
  // ignored. From 0 the steps give 1, 1 (right edge), 3, 5, 7, 7 (bottom), 6 and 4.
  for (const Step& s : steps) {
    PadFrame();
    engine().m_JoyAxis[0] = s.x;
    engine().m_JoyAxis[1] = s.y;
    Hud();
    EXPECT_EQ(gd().padSelection, s.expected);
    EXPECT_EQ(gd().hoverButton, s.expected);
    const RECT r = ButtonRect(s.expected + 1);
    // The pad carries the cursor with it: to the middle of the button across, and a third of its
    // height above the bottom edge. The integer divisions are part of the expected position.
    EXPECT_EQ(input_.cursor.x, r.left + (r.right - r.left) / 2);
    EXPECT_EQ(input_.cursor.y, r.bottom - (r.bottom - r.top) / 3);
  }
  // Without the 100-ms tick the pad does not move the selection.
  PadFrame();
  gd().tickFlags[1] = 0;
  Hud();
  EXPECT_EQ(gd().padSelection, 4);
}

TEST_F(BattleCommandTest, AttackBeforeKey290IsDroppedAfterItTheTargetIsConfirmed) {
  Choosing(0);
  // Slot 0's attack button is already shown from 280, so at 289 there is a button to click and the
  // click itself is what gets refused.
  gd().battle.battleCounter = 289;
  ClickAt(BC_ATTACK);
  EXPECT_EQ(BattleCommand(gd()), 0);
  EXPECT_EQ(gd().battle.actionState[0], ACT_CHOOSE);

  gd().battle.battleCounter = 290;
  ClickAt(BC_ATTACK);
  EXPECT_EQ(BattleCommand(gd()), BC_ATTACK);
  EXPECT_EQ(BattleTarget(gd()), 0) << "the click that chose the command confirms nothing";
  // The pad points at enemy 0; its confirm button confirms.
  PadFrame();
  gd().padSelection = 0;
  Hud();
  // Targets are counted from 1 so that 0 can mean none: enemy 0 is target 1. Hovering sets only
  // the hover word, and the target word stays 0 until the confirm button is pressed.
  EXPECT_EQ(BattleHoverTarget(gd()), 1);
  EXPECT_EQ(BattleTarget(gd()), 0);
  ASSERT_EQ(Drawn(Kind::kFace).size(), 1u) << "the target marker";
  EXPECT_EQ(Drawn(Kind::kFace)[0].texture, 23);
  EXPECT_EQ(Drawn(Kind::kFill).size(), 2u) << "the band and the information box";
  // The button is down for exactly one frame, and that frame both sets the target and moves the
  // member on to ACT_ORDERED.
  engine().m_JoyButton[0] = 1;
  Hud();
  engine().m_JoyButton[0] = 0;
  EXPECT_EQ(BattleTarget(gd()), 1);
  EXPECT_EQ(gd().battle.actionState[0], ACT_ORDERED);
  EXPECT_EQ(BattleCommand(gd()), BC_ATTACK);
}

// The hovered target's information box holds its lines as the engine lays them out, also for a
// name of letters, which take more than the 8 pixels a byte the box allows for at least.
TEST_F(BattleCommandTest, TargetInformationBoxHoldsItsLines) {
  Choosing(0);
  gd().battle.battleCounter = 290;
  ClickAt(BC_ATTACK);
  ASSERT_EQ(BattleCommand(gd()), BC_ATTACK);
  for (const std::string& name : {Big5("敵人"), std::string(31, 'W')}) {
    SCOPED_TRACE(name);
    SetRecordText(gd().characters[gd().battle.enemyIds[0]].name, name.c_str());
    PadFrame();
    gd().padSelection = 0;
    Hud();
    ASSERT_EQ(BattleHoverTarget(gd()), 1);
    const Draw* box = nullptr;
    // The box is recognised by its fill colour alone, and its lines further down by starting 2
    // pixels inside its left edge, which separates them from the other text of the frame. A change
    // to either in the drawing code must be made here too.
    for (const Draw& d : view().m_BattleDraws) {
      if (d.kind == Kind::kFill && d.color == 0xDCAAE6FAu) box = &d;
    }
    ASSERT_NE(box, nullptr);
    int lines = 0;
    for (const Draw& d : Drawn(Kind::kText)) {
      if (d.x != box->x + 2) continue;
      ++lines;
      std::string text = d.text;
      EXPECT_LE(d.x + engine().MeasureBig5(text.data(), d.size), box->x + box->w) << d.text;
    }
    // The count also keeps the width check honest, since the loop would pass without testing
    // anything if no text matched the box's x.
    EXPECT_EQ(lines, 2);
  }
}

TEST_F(BattleCommandTest, PadTargetSkipsAbsentAndFallenEnemies) {
  BATTLE_BLOCK& b = gd().battle;
  b.enemyIds[1] = 20;
  // HP is indexed by combatant, with the party at 0-3 and the enemies from 4, so this is enemy 1.
  // It has an id but no HP, which differs from a place with no enemy at all.
  b.hp[5] = 0;
  PadFrame();
  gd().padSelection = 0;
  engine().m_JoyAxis[0] = 1;
  EXPECT_EQ(view().PickEnemy(299), 0) << "enemy 1 has no HP and the cursor points at nothing";
  EXPECT_EQ(gd().padSelection, 1);
  engine().m_JoyAxis[0] = -1;
  EXPECT_EQ(view().PickEnemy(299), 1);
  engine().m_JoyAxis[0] = 1;
  gd().padSelection = 2;
  EXPECT_EQ(view().PickEnemy(299), 0) << "place 2 is empty";
  // Party targets: present slots, no HP test; the companion fighting is picked anywhere in view.
  engine().m_JoyAxis[0] = 0;
  gd().padSelection = 1;
  // The same zero HP that rules out an enemy leaves a party member selectable: selection 1 still
  // gives target 2.
  b.hp[1] = 0;
  EXPECT_EQ(view().PickPartyMember(299), 2);
  gd().inputMode = MODE_IDLE;
  // With the companion out the cursor needs to hit nobody. Any point inside the view gives 4,
  // which is slot 3 counted from 1, but a point outside the view still gives 0.
  CompanionOut(gd()) = 1;
  input_.cursor = POINT{0, 0};
  EXPECT_EQ(view().PickPartyMember(299), 0) << "outside the view";
  input_.cursor = POINT{320, 240};
  EXPECT_EQ(view().PickPartyMember(299), 4);
}

TEST_F(BattleCommandTest, NineMagicEntriesScrollWithTheArrows) {
  GAME_DATA& g = gd();
  for (int i = 0; i < 9; ++i) {
    Magic(10 + i, 0, 5, 2);
    g.party[0].magicList[i] = static_cast<uint16_t>(10 + i);
  }
  // The entry stands at index 12 with indices 9-11 left empty, so gathering a tab's entries must
  // filter by kind and pass over gaps.
  Magic(30, 1, 5, 2);  // another tab
  g.party[0].magicList[12] = 30;
  Choosing(0);
  BattleCommand(g) = BC_MAGIC;
  Hud();
  EXPECT_EQ(BattleListCount(g), 9);
  // BattleListCount covers the whole filtered list, whereas the ids and sources hold just the six
  // visible rows. A source is the entry's index in the member's own list, and it moves with the
  // scrolling.
  for (int r = 0; r < 6; ++r) EXPECT_EQ(BattleListIds(g)[r], 10 + r);
  EXPECT_EQ(BattleListSources(g)[5], 5);
  ASSERT_NE(ImageAt(ButtonRect(16)), nullptr);
  ASSERT_NE(ImageAt(ButtonRect(17)), nullptr);
  ASSERT_NE(ImageAt(ButtonRect(18)), nullptr) << "the thumb at its top";

  ClickAt(17);  // one frame on the down arrow
  EXPECT_EQ(BattleListTop(g), 1);
  Hud();
  EXPECT_EQ(BattleListIds(g)[0], 11);
  EXPECT_EQ(BattleListIds(g)[5], 16);
  RECT thumb = ButtonRect(18);
  // The divisor is the highest top, 9 - 6 = 3, and 31 is the thumb's travel in pixels. One step
  // gives 31 / 3 = 10 after truncation, and the last top would give the full 31.
  thumb.top += 10;  // 1 * 31 / 3
  thumb.bottom += 10;
  EXPECT_NE(ImageAt(thumb), nullptr);

  // Held: one entry for the press, then one more at each 100-ms tick once the button has been
  // down 400 ms; never past count - 6.
  auto press = [&](int button) {
    // A press needs the cursor on the button, the input flag, the noted press and the held state
    // together. Calling this again for the other arrow starts a new hold, so its 400 ms are waited
    // for afresh.
    input_.cursor = Centre(button);
    g.inputFlags = 0x100;
    view().NoteLeftPress();
    view().m_LeftDown = 1;
    g.tickFlags[1] = 1;
  };
  std::vector<int> tops;
  press(17);
  for (int i = 0; i < 7; ++i) {
    Hud();
    g.tickFlags[1] = 0;
    Hud();  // a frame between ticks acts on nothing
    g.tickFlags[1] = 1;
    tops.push_back(BattleListTop(g));
    clock_.Advance(100);
  }
  // The list starts at top 1. The press at 0 ms gives 2, the ticks at 100-300 ms change nothing,
  // the one at 400 ms gives 3, and from there 9 - 6 = 3 is the limit. The up arrow below runs the
  // same way from 3: 2 at once, 1 at 400 ms, 0 at 500 ms, then held at 0.
  EXPECT_EQ(tops, (std::vector<int>{2, 2, 2, 2, 3, 3, 3}));
  press(16);
  tops.clear();
  for (int i = 0; i < 7; ++i) {
    Hud();
    tops.push_back(BattleListTop(g));
    clock_.Advance(100);
  }
  EXPECT_EQ(tops, (std::vector<int>{2, 2, 2, 2, 1, 0, 0}));
  g.inputFlags = 0;
  view().m_LeftDown = 0;

  // Tab 1 (kind 2) has nothing; tab 2 (kind 1) has one entry; no arrows for it.
  ClickAt(23);
  EXPECT_EQ(BattleListTab(g), 2);
  Hud();
  EXPECT_EQ(BattleListCount(g), 1);
  EXPECT_EQ(BattleListIds(g)[0], 30);
  EXPECT_EQ(ImageAt(ButtonRect(16)), nullptr);
}

TEST_F(BattleCommandTest, ConfirmedMagicPaysItsCostAndUnpayableMagicCannotBeChosen) {
  GAME_DATA& g = gd();
  Magic(10, 0, 8, 2, "fire");
  Magic(11, 0, 60, 2, "storm");
  Magic(12, 0, 5, 0, "odd");  // a cost kind no pool answers to
  g.party[0].magicList[0] = 10;
  g.party[0].magicList[1] = 11;
  g.party[0].magicList[2] = 12;
  g.battle.mp[0] = 50;
  Choosing(0);
  BattleCommand(g) = BC_MAGIC;
  Hud();
  DWORD storm = 0;
  for (const Draw& d : Drawn(Kind::kText)) {
    if (d.text == "storm") storm = d.color;
  }
  EXPECT_EQ(storm, 0xEBBEBEBEu) << "drawn grey";
  // The two refused rows are clicked before the payable one, while the chosen row is still 0.
  // After a successful choice a refusal could not be told from a row that was already chosen.
  ClickAt(26);
  EXPECT_EQ(BattleListRow(g), 0) << "storm costs more MP than the member has";
  ClickAt(27);
  EXPECT_EQ(BattleListRow(g), 0) << "a cost kind outside 1-4 is never chosen";
  ClickAt(25);
  EXPECT_EQ(BattleListRow(g), 1);
  EXPECT_TRUE(ImageAt(ButtonRect(15)) != nullptr);

  PadFrame();
  g.padSelection = 0;
  engine().m_JoyButton[0] = 1;
  Hud();
  engine().m_JoyButton[0] = 0;
  EXPECT_EQ(BattleTarget(g), 1);
  EXPECT_EQ(g.battle.actionState[0], ACT_ORDERED);
  EXPECT_EQ(g.battle.actionMagic, 10);
  // The cost is taken when the target is confirmed, 50 - 8 = 42, and at that moment the effect has
  // not started yet.
  EXPECT_EQ(g.battle.mp[0], 42);
  EXPECT_EQ(g.battle.effectStarted, 0);
}

TEST_F(BattleCommandTest, ConfirmedItemLeavesTheInventoryBeforeItIsUsed) {
  GAME_DATA& g = gd();
  g.items[7].category = 0;
  g.items[8].category = 3;
  g.items[9].category = 1;  // equipment is not offered
  g.inventoryIds[5] = 7;
  g.inventoryQty[5] = 1;
  g.inventoryIds[6] = 8;
  g.inventoryQty[6] = 3;
  g.inventoryIds[7] = 9;
  g.inventoryQty[7] = 2;
  RecountInventory(g);
  struct Case {
    int tab, slot, id, qtyAfter, idAfter;
  } cases[] = {{0, 5, 7, 0, 0}, {1, 6, 8, 2, 8}};
  for (const Case& c : cases) {
    Choosing(1);
    // The first case leaves a chosen row and a target behind. Without this the second would not
    // start from an empty choice.
    ClearBattleCommandWords(g);
    BattleCommand(g) = BC_ITEM;
    BattleListTab(g) = c.tab;
    Hud();
    ASSERT_EQ(BattleListCount(g), 1);
    EXPECT_EQ(BattleListSources(g)[0], c.slot);
    ClickAt(25);
    ASSERT_EQ(BattleListRow(g), 1);
    PadFrame();
    g.padSelection = 2;
    engine().m_JoyButton[0] = 1;
    Hud();
    PadOff();
    EXPECT_EQ(BattleTarget(g), 3);
    // An item puts the member in ACT_ITEM, unlike attack and magic, which go to ACT_ORDERED.
    EXPECT_EQ(g.battle.actionState[1], ACT_ITEM);
    EXPECT_EQ(g.battle.actionItem, c.id);
    EXPECT_EQ(g.battle.actionMagic, 0);
    EXPECT_EQ(g.inventoryIds[c.slot], c.idAfter);
    EXPECT_EQ(g.inventoryQty[c.slot], c.qtyAfter);
  }
}

TEST_F(BattleCommandTest, CancelTakesBackAChoiceButNeverARunningAction) {
  GAME_DATA& g = gd();
  g.items[7].category = 0;
  g.inventoryIds[0] = 7;
  g.inventoryQty[0] = 2;
  Choosing(0);
  BattleCommand(g) = BC_ITEM;
  Hud();
  g.inputFlags = 0x200;
  Hud();
  EXPECT_EQ(BattleCommand(g), 0);
  // The cancel is used up by the frame that handles it, so the same press cannot cancel something
  // else in the next one.
  EXPECT_EQ(g.inputFlags, 0u);
  EXPECT_EQ(g.battle.actionState[0], ACT_CHOOSE) << "the bar shows again";

  // A pad cancel while the member runs in leaves its target and progress alone.
  g.battle.actionState[0] = ACT_RUN_IN;
  BattleCommand(g) = BC_ATTACK;
  BattleTarget(g) = 2;
  RunProgress(g) = 30;
  engine().m_JoyButton[1] = 1;
  Hud();
  EXPECT_EQ(BattleTarget(g), 2);
  EXPECT_EQ(RunProgress(g), 30);
  EXPECT_EQ(BattleCommand(g), BC_ATTACK);

  // Nor once the target is confirmed, nor while an enemy acts.
  g.battle.actionState[0] = ACT_ORDERED;
  g.inputFlags = 0x200;
  Hud();
  EXPECT_EQ(BattleTarget(g), 2);
  // Combatants are counted from 1 here, so 5 is the first enemy. The pad's cancel button has been
  // down since the run-in check and stays down through these frames.
  g.battle.activeCombatant = 5;
  Hud();
  EXPECT_EQ(BattleTarget(g), 2);
  engine().m_JoyButton[1] = 0;
}

TEST_F(BattleCommandTest, EscapeEndsTheBattleAndClearsTheFormWords) {
  GAME_DATA& g = gd();
  Choosing(1);
  // Each word is given a value other than its cleared one before the escape, so the zeros expected
  // below can only come from the escape itself.
  g.battle.turnGauge[1] = 40;
  CompanionOut(g) = 2;
  HeroFormActive(g) = 1;
  g.encounterDistance = 55.0f;
  g.encounterStart = VEC3{1, 2, 3};
  ClickAt(BC_ESCAPE);
  EXPECT_EQ(g.battle.battlePhase, PHASE_ESCAPED);
  EXPECT_EQ(g.battle.phaseDone, 1);
  EXPECT_EQ(CompanionOut(g), 0);
  EXPECT_EQ(HeroFormActive(g), 0);
  EXPECT_EQ(g.battle.activeCombatant, 0);
  EXPECT_EQ(g.battle.actionState[1], ACT_IDLE);
  EXPECT_EQ(g.battle.turnGauge[1], 0);
  EXPECT_EQ(g.encounterDistance, 0.0f);
  EXPECT_EQ(g.encounterStart.z, 0.0f);
}

TEST_F(BattleCommandTest, PassCompanionAndHeroFormEndTheTurnAtOnce) {
  GAME_DATA& g = gd();
  g.partyIds[3] = 11;
  g.mainEvents[14].state = 2;
  g.mainEvents[85].state = 2;
  struct Case {
    int slot, button, form, companionAfter, heroAfter;
    bool ends;
  } cases[] = {
      {1, BC_PASS, 0, 0, 0, true},
      {0, BC_COMPANION, 0, 1, 0, true},
      {3, BC_COMPANION, 0, 0, 0, true},  // sent back
      {0, BC_COMPANION, 1, 2, 0, true},
      {3, BC_COMPANION, 1, 0, 0, true},
      {0, BC_HERO_FORM, 0, 0, 0, false},  // no other form to take
      {0, BC_HERO_FORM, 2, 0, 2, true},
      {0, BC_HERO_FORM, 2, 0, 0, true},  // and back
  };
  for (const Case& c : cases) {
    g.party[3].form = static_cast<uint8_t>(c.button == BC_COMPANION ? c.form : 0);
    g.party[0].form = static_cast<uint8_t>(c.button == BC_HERO_FORM ? c.form : 0);
    Choosing(c.slot);
    g.battle.turnGauge[c.slot] = 40;
    ClickAt(c.button);
    EXPECT_EQ(CompanionOut(g), c.companionAfter) << c.button << "/" << c.slot;
    EXPECT_EQ(HeroFormActive(g), c.heroAfter) << c.button << "/" << c.slot;
    EXPECT_EQ(BattleCommand(g), 0);
    // A refused command leaves the turn as it was: the same member is active, as slot + 1, and its
    // gauge keeps the 40 set above.
    EXPECT_EQ(g.battle.activeCombatant, c.ends ? 0 : c.slot + 1);
    EXPECT_EQ(g.battle.turnGauge[c.slot], c.ends ? 0 : 40);
  }
  const std::string log = fixture::ReadText(dir_.File("Quorvex Engine.txt"));
  EXPECT_NE(log.find("att012.qva"), std::string::npos);
  EXPECT_NE(log.find("att014.qva"), std::string::npos);
  EXPECT_NE(log.find("man013.qva"), std::string::npos);
  EXPECT_NE(log.find("att003.qva"), std::string::npos);
}

}  // namespace
}  // namespace bvtest

namespace bvtest {
namespace {

TEST_F(BattleCommandTest, RowTooltipsWrapLongDescriptionsWithoutSplittingACharacter) {
  GAME_DATA& g = gd();
  Magic(10, 0, 8, 2, "fire");
  g.party[0].magicList[0] = 10;
  Choosing(0);
  BattleCommand(g) = BC_MAGIC;
  const std::string l2 = "fire" + Big5("：消耗 ") + "8 " + Big5("ＭＰ");
  // The first BIG5 character takes bytes 29 and 30, counted from 0, so a plain cut after 30 bytes
  // would split it in two.
  const std::string wide = std::string(29, 'a') + Big5("中文");
  struct Case {
    std::string description;
    int w, h;
    std::vector<std::string> lines;
  } cases[] = {
      {"", static_cast<int>(l2.size()) * 8 + 20, 17, {l2}},
      {"hot", static_cast<int>(l2.size()) * 8 + 20, 32, {"hot", l2}},
      // A run of letters wider than a line breaks inside it; two lines as wide as 15 BIG5
      // characters do not hold these 45, lines 8 pixels wider do.
      {std::string(45, 'd'), 0, 47, {l2, std::string(23, 'd'), std::string(22, 'd')}},
      {wide, 0, 47, {l2, std::string(22, 'a'), std::string(7, 'a') + Big5("中文")}},
      // Words, numbers and signs stay whole: the lines break at a space or beside a BIG5 character.
      {Big5("拿去吧，恢復30點HP的草藥。ATK+5 DEF2 MP 100%"), 242, 47,
       {l2, Big5("拿去吧，恢復30點HP的草藥。"), "ATK+5 DEF2 MP 100%"}},
      {Big5("中文中文中文中文中文中文中文中文中文中文"), 242, 47,
       {l2, Big5("中文中文中文中文中文中文中文中"), Big5("文中文中文")}},
      // Thirty letters take more than 8 pixels a byte: the box grows to hold them (w 0: as wide
      // as the lines need, checked below for every case).
      {std::string(30, 'W'), 0, 32, {std::string(30, 'W'), l2}},
  };
  input_.cursor = POINT{310, 325};  // over row 1
  for (const Case& c : cases) {
    SetRecordText(g.magics[10].description, c.description.c_str());
    Hud();
    const Draw* box = nullptr;
    for (const Draw& d : view().m_BattleDraws) {
      if (d.kind == Kind::kFill && d.color == 0xDCAAE6FAu) box = &d;
    }
    ASSERT_NE(box, nullptr) << c.description;
    if (c.w != 0) { EXPECT_EQ(box->w, c.w) << c.description; }
    EXPECT_EQ(box->h, c.h) << c.description;
    // The box opens 32 pixels right of the cursor, at 342, unless that would break the 16-pixel
    // right margin. The limit takes over once the box is wider than 282.
    EXPECT_EQ(box->x, std::min(310 + 32, 640 - box->w - 16));
    EXPECT_EQ(box->y, 325);
    std::vector<std::string> lines;
    for (const Draw& d : Drawn(Kind::kText)) {
      if (d.x != box->x + 2) continue;
      lines.push_back(d.text);
      // Each line ends inside the box as the engine lays it out.
      std::string text = d.text;
      EXPECT_LE(d.x + engine().MeasureBig5(text.data(), d.size), box->x + box->w) << d.text;
    }
    EXPECT_EQ(lines, c.lines) << c.description;
  }
  // Near the bottom the box is lifted above the margin.
  input_.cursor = POINT{310, 325};
  UI_LAYOUT& l = g.layouts[kBattleLayout];
  // Row 1 is moved to the bottom of the screen so the cursor can be over it at y 460. A two-line
  // box is 32 high and would end at 492; it is lifted to 480 - 32 - 10 = 438.
  l.buttons[25].screenRect = RECT{300, 440, 410, 470};
  input_.cursor = POINT{310, 460};
  SetRecordText(g.magics[10].description, "hot");
  Hud();
  bool lifted = false;
  for (const Draw& d : Drawn(Kind::kFill)) lifted |= d.color == 0xDCAAE6FAu && d.y == 480 - 42;
  EXPECT_TRUE(lifted);
}

TEST_F(BattleCommandTest, PadStepsOverTabsAndFilledRowsOnly) {
  GAME_DATA& g = gd();
  for (int i = 0; i < 2; ++i) {
    Magic(10 + i, 0, 5, 2);
    g.party[0].magicList[i] = static_cast<uint16_t>(10 + i);
  }
  Choosing(0);
  BattleCommand(g) = BC_MAGIC;
  g.padSelection = 0;
  // Positions 0-8: tabs 21-23, then rows 25-30; only two rows are filled.
  const int expected[] = {1, 2, 3, 4, 4, 4};
  // The button for each expected position. Button 24 is not a stop, so position 2 (button 23) is
  // followed by position 3 (button 25). With two rows filled, position 4 is the last and further
  // steps stay there.
  const int buttons[] = {22, 23, 25, 26, 26, 26};
  for (int i = 0; i < 6; ++i) {
    PadFrame();
    engine().m_JoyAxis[1] = 1;
    Hud();
    EXPECT_EQ(g.padSelection, expected[i]) << i;
    EXPECT_EQ(g.hoverButton, expected[i]);
    const RECT r = ButtonRect(buttons[i]);
    EXPECT_EQ(input_.cursor.x, r.left + (r.right - r.left) / 2) << i;
    EXPECT_EQ(input_.cursor.y, r.bottom - (r.bottom - r.top) / 3) << i;
  }
  // The pad's confirm takes the row under the cursor.
  PadFrame();
  engine().m_JoyAxis[1] = 0;
  engine().m_JoyButton[0] = 1;
  Hud();
  PadOff();
  EXPECT_EQ(BattleListRow(g), 2);
}

}  // namespace
}  // namespace bvtest

namespace bvtest {
namespace {

TEST_F(BattleCommandTest, CursorPicksLivingEnemiesAndPartyMembersBySphere) {
  GameView& v = view();
  // The camera looks straight along z at height 10, so the ray through the screen centre runs
  // along x = 0 and a model's x is its sideways distance from the ray.
  engine().m_CameraEye = D3DXVECTOR3(0, 10, -200);
  engine().m_CameraAt = D3DXVECTOR3(0, 10, 0);
  engine().m_CameraUp = D3DXVECTOR3(0, 1, 0);
  engine().UpdateCamera();
  BATTLE_BLOCK& b = gd().battle;
  b.enemyIds[1] = 20;
  v.m_NpcSlot[0]->pos = D3DXVECTOR3(0, 3, 0);
  v.m_NpcSlot[1]->pos = D3DXVECTOR3(0, 3, 50);  // behind enemy 0 on the same ray
  input_.cursor = POINT{320, 240};
  EXPECT_EQ(v.PickEnemy(299), 1) << "the first of the enemies hit";
  b.hp[4] = 0;
  EXPECT_EQ(v.PickEnemy(299), 2) << "a fallen enemy is passed over";
  input_.cursor = POINT{620, 240};
  EXPECT_EQ(v.PickEnemy(299), 0);
  input_.cursor = POINT{640, 240};
  EXPECT_EQ(v.PickEnemy(299), 0) << "outside the view";
  // Party members are smaller spheres (radius 10) and never slot 3.
  v.m_Party[0]->pos = D3DXVECTOR3(25, 3, 0);
  v.m_Party[1]->pos = D3DXVECTOR3(5, 3, 0);
  v.m_Party[2]->pos = D3DXVECTOR3(500, 3, 0);
  input_.cursor = POINT{320, 240};
  EXPECT_EQ(v.PickPartyMember(299), 2);
  // An offset of 15 is more than the radius of 10 whatever the height, so now nobody is hit; at 5
  // the member was.
  v.m_Party[1]->pos = D3DXVECTOR3(15, 3, 0);
  EXPECT_EQ(v.PickPartyMember(299), 0);
}

}  // namespace
}  // namespace bvtest

namespace bvtest {
namespace {

TEST_F(BattleCommandTest, SpecialListComesFromTheRecordOfTheFormInUse) {
  GAME_DATA& g = gd();
  g.partyIds[3] = 11;
  for (int r = 0; r < kPartyRecords; ++r) {
    // Each record gets its own magic, 100 + r, so the single id in the list tells which record was
    // read. The two shared entries must both be filtered out, one by its usage and one by its
    // kind.
    Magic(100 + r, 3, 5, 2);
    g.magics[100 + r].usage = 1;
    g.party[r].magicList[0] = static_cast<uint16_t>(100 + r);
    g.party[r].magicList[1] = 90;  // a special skill not for battle
    g.party[r].magicList[2] = 91;  // an attack magic
  }
  Magic(90, 3, 5, 2);
  g.magics[90].usage = 0;
  Magic(91, 0, 5, 2);
  struct Case {
    int slot, formByte, heroForm, companion, templateForm, record;
  } cases[] = {
      {0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 4}, {0, 2, 2, 0, 0, 5}, {0, 2, 1, 0, 0, 0},
      {3, 0, 0, 0, 0, 3}, {3, 0, 0, 1, 0, 6}, {3, 1, 0, 2, 0, 7}, {3, 1, 0, 1, 0, 3},
      {1, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 1, 8}, {2, 0, 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    g.party[c.slot].form = static_cast<uint8_t>(c.formByte);
    HeroFormActive(g) = c.heroForm;
    CompanionOut(g) = c.companion;
    g.characters[1].form = static_cast<uint8_t>(c.templateForm);
    Choosing(c.slot);
    ClearBattleCommandWords(g);
    // Both words are set again after the clear, so that the case's values hold when the list is
    // built.
    HeroFormActive(g) = c.heroForm;
    CompanionOut(g) = c.companion;
    BattleCommand(g) = BC_SPECIAL;
    Hud();
    EXPECT_EQ(BattleListCount(g), 1) << "slot " << c.slot << " record " << c.record;
    EXPECT_EQ(BattleListIds(g)[0], 100 + c.record) << "slot " << c.slot;
    EXPECT_EQ(BattleListTab(g), 1);
    g.party[c.slot].form = 0;
  }
}

}  // namespace
}  // namespace bvtest

namespace bvtest {
namespace {

TEST_F(BattleCommandTest, ItemListScrollsWithTheSameArrows) {
  GAME_DATA& g = gd();
  for (int s = 0; s < 8; ++s) {
    g.items[20 + s].category = 3;
    g.inventoryIds[s] = static_cast<uint16_t>(20 + s);
    g.inventoryQty[s] = 1;
  }
  Choosing(2);
  BattleCommand(g) = BC_ITEM;
  BattleListTab(g) = 1;
  Hud();
  EXPECT_EQ(BattleListCount(g), 8);
  ClickAt(17);
  ClickAt(17);
  ClickAt(17);
  // Eight entries with six visible leave 8 - 6 = 2 as the last top, so the third click does
  // nothing. Row 5 then shows inventory slot 7.
  EXPECT_EQ(BattleListTop(g), 2) << "at most count - 6";
  Hud();
  EXPECT_EQ(BattleListIds(g)[0], 22);
  EXPECT_EQ(BattleListSources(g)[5], 7);
}

}  // namespace
}  // namespace bvtest

namespace bvtest {
namespace {

// A spell is chosen only when its pool can pay; one paid with HP must leave the caster 1 HP.
TEST_F(BattleCommandTest, AnHpSpellNeverTakesTheCastersLastHp) {
  BATTLE_BLOCK& b = gd().battle;
  b.hp[0] = 10;
  b.mp[0] = 10;
  struct Case {
    int kind, cost;
    bool ok;
  } cases[] = {{1, 9, true}, {1, 10, false}, {1, 11, false}, {2, 10, true}, {2, 11, false}, {0, 1, false}, {5, 1, false}};
  for (const Case& c : cases) EXPECT_EQ(battle_view::CanChooseMagic(gd(), 0, c.kind, c.cost), c.ok) << c.kind << " " << c.cost;
}

}  // namespace
}  // namespace bvtest
