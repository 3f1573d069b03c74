// The battle's 3-D passes on the recording backend: who is drawn and how, the floating number,
// the effect draws and the soul trail.
#include <tuple>

#include "battle_view_fixture.h"

namespace bvtest {
namespace {

// Loads bodies for the four party slots and the first enemy, so that a combatant absent from the
// draws was left out by a rule and not for want of a model.
class BattleRenderTest : public BattleViewTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first: the lines below write through the party and enemy objects
    // it leaves in the view.
    BattleViewTest::SetUp();
    for (int s = 0; s < 4; ++s) LoadBody(view().m_Party[s]);
    LoadBody(view().m_NpcSlot[0]);
    gd().partyIds[3] = 11;
    // Party slot s stands at x = 10 * (s + 1), so an expected x of 20 or 30 in the tests names
    // slot 1 or 2.
    view().m_Party[0]->pos = D3DXVECTOR3(10, 0, 0);
    view().m_Party[1]->pos = D3DXVECTOR3(20, 0, 0);
    view().m_Party[2]->pos = D3DXVECTOR3(30, 0, 0);
    view().m_Party[3]->pos = D3DXVECTOR3(40, 0, 0);
    view().m_NpcSlot[0]->pos = D3DXVECTOR3(0, 0, 50);
    view().m_ShadowTexture = 3;
  }
  std::vector<QUORVEXANI_V20*> MenDrawn() {
    std::vector<QUORVEXANI_V20*> out;
    // Fading bodies are recorded as kManAlpha and are therefore not in this list.
    for (const Draw& d : Drawn(Kind::kMan)) out.push_back(d.actor);
    return out;
  }
};

// The alpha fits 1 - fall / 200: 100 gives 0.5 and 149 gives 0.255. The body does not fade to
// zero; it disappears at 150, where the formula would still give 0.25.
TEST_F(BattleRenderTest, FallenEnemiesFadeAndAreGoneFrom150) {
  BATTLE_BLOCK& b = gd().battle;
  GameView& v = view();
  struct Case {
    bool down;
    int fall;
    int men;
    int faded;
    float alpha;
  } cases[] = {{false, 0, 1, 0, 0}, {true, 0, 0, 1, 1.0f}, {true, 100, 0, 1, 0.5f}, {true, 149, 0, 1, 0.255f},
               {true, 150, 0, 0, 0}};
  for (const Case& c : cases) {
    b.actionState[4] = c.down ? ACT_DOWN : ACT_IDLE;
    b.fallCounter[4] = static_cast<uint16_t>(c.fall);
    v.RenderCombatants(v.m_Scene);
    int men = 0;
    // The party is drawn in the same pass, so the enemy's own body is picked out by pointer.
    for (QUORVEXANI_V20* a : MenDrawn()) men += a == v.m_NpcSlot[0];
    EXPECT_EQ(men, c.men) << c.fall;
    const auto faded = Drawn(Kind::kManAlpha);
    ASSERT_EQ(static_cast<int>(faded.size()), c.faded) << c.fall;
    if (c.faded) {
      EXPECT_NEAR(faded[0].value, c.alpha, 1e-5) << c.fall;
    }
  }
}

TEST_F(BattleRenderTest, WithTheCompanionOutOnlyItAndTheEnemiesAreDrawn) {
  GameView& v = view();
  v.RenderCombatants(v.m_Scene);
  EXPECT_EQ(Drawn(Kind::kShadow).size(), 3u) << "party slots 0-2 (no collision layer under the others)";
  std::vector<QUORVEXANI_V20*> normal = MenDrawn();
  EXPECT_EQ(normal.size(), 5u) << "three members, the companion from key 150, the enemy";

  // The helper returns a reference into the game data. It is set back to 0 below so that the
  // companion's case starts from the hero's normal form.
  HeroFormActive(gd()) = 1;
  v.RenderCombatants(v.m_Scene);
  EXPECT_EQ(MenDrawn().size(), 4u) << "the hero's other form hides the companion";
  HeroFormActive(gd()) = 0;

  CompanionOut(gd()) = 1;
  v.RenderCombatants(v.m_Scene);
  EXPECT_TRUE(Drawn(Kind::kShadow).empty());
  const auto men = MenDrawn();
  ASSERT_EQ(men.size(), 2u);
  EXPECT_EQ(men[0], v.m_Party[3]);
  EXPECT_EQ(men[1], v.m_NpcSlot[0]);
  // Zero HP in the battle block is enough to drop the companion, and the one body left is the
  // enemy's.
  gd().battle.hp[3] = 0;
  v.RenderCombatants(v.m_Scene);
  EXPECT_EQ(MenDrawn().size(), 1u) << "a fallen companion is not drawn";
}

TEST_F(BattleRenderTest, FloatingNumberGrowsForTenFramesAndCanShowOverTheParty) {
  GameView& v = view();
  BATTLE_BLOCK& b = gd().battle;
  b.popupKind = 3;
  b.popupValue = 123;
  b.popupPos = VEC3{1, 2, 3};
  b.popupGrow = 0;
  // Ten frames leave one text, not ten, because RenderBattleEffects starts a fresh draw list each
  // time.
  for (int i = 0; i < 10; ++i) v.RenderBattleEffects();
  auto texts = Drawn(Kind::kText3D);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "123");
  EXPECT_FLOAT_EQ(texts[0].value, 12.5f);
  EXPECT_FLOAT_EQ(texts[0].a.z, 3.0f);
  v.RenderBattleEffects();
  EXPECT_FLOAT_EQ(Drawn(Kind::kText3D)[0].value, 12.5f);
  // The growth counter stops at 10, which is why the eleventh frame shows the same size.
  EXPECT_EQ(b.popupGrow, 10);
  EXPECT_TRUE(Drawn(Kind::kMagic).empty()) << "kind 3 has no model; blast1 is not loaded either";

  b.popupOverParty = 1;
  v.RenderBattleEffects();
  texts = Drawn(Kind::kText3D);
  // One number for each of party slots 0 to 2; the last has slot 2's x of 30. The companion at x
  // 40 gets none.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_FLOAT_EQ(texts[2].a.x, 30.0f);
}

TEST_F(BattleRenderTest, EffectDrawsNeedTheirModel) {
  GameView& v = view();
  // activeCombatant counts from 1 while actionState counts from 0, so 2 here goes with index 1
  // below and with the body at x 20.
  gd().battle.activeCombatant = 2;
  gd().battle.actionState[1] = ACT_CHOOSE;
  v.RenderBattleEffects();
  EXPECT_TRUE(Drawn(Kind::kMagic).empty());
  LoadBody(v.m_Extra[8]);
  v.RenderBattleEffects();
  const auto magic = Drawn(Kind::kMagic);
  ASSERT_EQ(magic.size(), 1u);
  EXPECT_EQ(magic[0].actor, v.m_Extra[8]);
  EXPECT_FLOAT_EQ(magic[0].a.x, 20.0f);
  EXPECT_FLOAT_EQ(magic[0].a.y, 1.5f);
  EXPECT_TRUE(magic[0].flag);
}

TEST_F(BattleRenderTest, FallenEnemyShowsTheDieEffectUntil199) {
  GameView& v = view();
  LoadBody(v.m_Extra[4]);
  BATTLE_BLOCK& b = gd().battle;
  b.actionState[4] = ACT_DOWN;
  // The effect outlasts the body, which is no longer drawn from 150 on; 199 and 200 are the two
  // sides of its own end.
  for (int fall : {0, 199, 200}) {
    b.fallCounter[4] = static_cast<uint16_t>(fall);
    v.RenderBattleEffects();
    EXPECT_EQ(Drawn(Kind::kMagic).size(), fall < 200 ? 1u : 0u) << fall;
  }
}

TEST_F(BattleRenderTest, TrailKeepsTenProgressValuesAndResetsOnArrival) {
  GameView& v = view();
  for (int i = 0; i < 6; ++i) v.m_BattleTexture[i] = 100 + i;
  // This flag lets the history advance; with it cleared, further down, a new progress value is not
  // stored.
  gd().tickFlags[3] = 1;
  const D3DXVECTOR3 from(0, 0, 0), to(100, 0, 0);
  v.m_BattleDraws.clear();
  EXPECT_FALSE(v.RenderTrail(from, to, 0.1f));
  EXPECT_FALSE(v.RenderTrail(from, to, 0.2f));
  // RenderTrail is called directly here and adds to the list, so it is emptied to count the faces
  // of the third call alone.
  v.m_BattleDraws.clear();
  EXPECT_FALSE(v.RenderTrail(from, to, 0.3f));
  // The newest value stands twice because it is written to entry 0 and then shifted along. After
  // 0.1 the list starts 0.1, 0.1; after 0.2 it starts 0.2, 0.2, 0.1.
  const float expected[10] = {0.3f, 0.3f, 0.2f, 0.1f, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 10; ++k) EXPECT_FLOAT_EQ(v.m_TrailHistory[k], expected[k]) << k;
  const auto faces = Drawn(Kind::kFace);
  ASSERT_EQ(faces.size(), 10u);
  EXPECT_EQ(faces[0].slot, 103) << "the third frame's head texture";
  // Progress 0.3 on the way from 0 to 100.
  EXPECT_FLOAT_EQ(faces[0].a.x, 30.0f);
  EXPECT_FLOAT_EQ(faces[0].value, 12.0f);
  EXPECT_EQ(faces[1].slot, 104);
  // The sizes fit a step of 0.8 per face: 12 - 9 * 0.8 = 4.8.
  EXPECT_FLOAT_EQ(faces[9].value, 4.8f);
  EXPECT_EQ(faces[9].color, 0x28282828u);

  // Without the 33-ms tick the history holds; a held progress keeps drawing at its point.
  gd().tickFlags[3] = 0;
  v.m_BattleDraws.clear();
  EXPECT_FALSE(v.RenderTrail(from, to, 0.9f));
  EXPECT_FLOAT_EQ(v.m_TrailHistory[0], 0.3f);

  gd().tickFlags[3] = 1;
  int calls = 0;
  bool arrived = false;
  // The limit of 20 keeps a trail that never arrives from hanging the test.
  while (!arrived && calls < 20) {
    arrived = v.RenderTrail(from, to, 1.0f);
    ++calls;
  }
  EXPECT_TRUE(arrived);
  // Arrival needs the whole history at 1.0, not just the head. The first call fills entries 0 and
  // 1 and each later call one more, so the tenth entry is reached on call 9.
  EXPECT_EQ(calls, 9);
  for (float h : v.m_TrailHistory) EXPECT_EQ(h, 0.0f);
}

TEST_F(BattleRenderTest, SoulTrailRunsToTheCompanionThenStops) {
  GameView& v = view();
  BATTLE_BLOCK& b = gd().battle;
  b.soulTarget = 0;
  b.soulProgress = 0.95f;
  v.RenderBattleEffects();
  // A frame adds 0.03. The next one passes the end at 1.01, and within the two frames below the
  // target returns to -1, meaning no trail.
  EXPECT_NEAR(b.soulProgress, 0.98f, 1e-5);
  EXPECT_EQ(b.soulTarget, 0);
  v.RenderBattleEffects();
  v.RenderBattleEffects();
  EXPECT_EQ(b.soulTarget, -1);
  b.soulTarget = 1;
  b.soulProgress = 0.0f;
  CompanionOut(gd()) = 1;
  v.RenderBattleEffects();
  EXPECT_EQ(b.soulProgress, 0.0f) << "no trail while the companion fights";
}

}  // namespace
}  // namespace bvtest

namespace bvtest {
namespace {

TEST_F(BattleRenderTest, WeaponsSitOnTheHandMarkersAndStrikesLeaveATrail) {
  GameView& v = view();
  ASSERT_TRUE(rttest::WriteGroundScene(engine(), dir_.File("att/tool001.qve"), 2.0f, 0.0f, false));
  for (int s = 0; s < 3; ++s) engine().Read(v.m_Prop[s], "att\\tool001.qve");
  // Checks that the weapon file was really read; without children the draw checks below would fail
  // for the wrong reason.
  ASSERT_GT(v.m_Prop[0]->childCount, 0);
  // With no turn, the marker's offset can simply be added to the body's position in the checks
  // below.
  v.m_Party[0]->shownHeading = 0.0f;
  v.RenderCombatants(v.m_Scene);
  // Slots 0 and 1 hold one weapon on their first '+' marker; slot 2 needs two markers.
  const auto weapons = Drawn(Kind::kObj);
  ASSERT_EQ(weapons.size(), 2u);
  D3DXMATRIX marker;
  ASSERT_TRUE(engine().GetAttMat(v.m_Party[0], marker));
  // _41 to _43 are the translation of a Direct3D matrix. The body stands at (10, 0, 0), so only x
  // has something added.
  EXPECT_FLOAT_EQ(weapons[0].m1._41, 10.0f + marker._41);
  EXPECT_FLOAT_EQ(weapons[0].m1._42, marker._42);
  EXPECT_FLOAT_EQ(weapons[0].m1._43, marker._43);
  EXPECT_EQ(weapons[0].model, v.m_Prop[0]);

  gd().battle.activeCombatant = 1;
  gd().battle.actionState[0] = ACT_STRIKE;
  v.RenderBattleEffects();
  const auto trail = Drawn(Kind::kAlphaFace);
  ASSERT_EQ(trail.size(), 12u);
  // The alpha falls by 15 along each piece, and a piece begins where the one before ended: 200 to
  // 185 for the first, 35 to 20 for the twelfth, with the colour unchanged.
  EXPECT_EQ(trail[0].color, 0xC8FAE600u);
  EXPECT_EQ(trail[0].color2, 0xB9FAE600u);
  EXPECT_EQ(trail[11].color, 0x23FAE600u);
  EXPECT_EQ(trail[11].color2, 0x14FAE600u);

  // The strike state stays set, so the missing weapon alone stops the trail.
  engine().Close(v.m_Prop[0]);
  v.RenderBattleEffects();
  EXPECT_TRUE(Drawn(Kind::kAlphaFace).empty()) << "no weapon, no trail";
}

}  // namespace
}  // namespace bvtest

namespace bvtest {
namespace {

TEST_F(BattleRenderTest, EffectDrawsOfTheActingCombatantByState) {
  GameView& v = view();
  // A battle scene whose child 1 stands at (5, 6, 7): enemy 0's spot; the party's spots at 0.
  ASSERT_TRUE(rttest::WriteGroundScene(engine(), dir_.File("att/spots.qve"), 50.0f, 0.0f, true, D3DXVECTOR3(5, 6, 7)));
  engine().Read(v.m_Scene, "att\\spots.qve");
  ASSERT_EQ(v.m_Scene->childCount, 2);
  LoadBody(v.m_Extra[0]);
  LoadBody(v.m_Extra[1]);
  GAME_DATA& g = gd();
  BATTLE_BLOCK& b = g.battle;
  for (int i = 0; i < 9; ++i) b.spotChild[i] = 0;
  // Spots are indexed by combatant number counted from 1, so 5 is the first enemy. It alone gets
  // child 1, which makes a draw at (5, 6, 7) proof that the enemy's spot was used.
  b.spotChild[5] = 1;
  g.magics[10].kind = 0;
  g.magics[11].kind = 1;
  g.magics[82].kind = 0;
  // The chosen row counts from 1, so row 1 reads entry 0 of the id list, which each case fills in
  // below.
  BattleListRow(g) = 1;
  b.effectStarted = 1;
  // A party cast starts 2 above the caster's spot and keeps that height on its way: toward has the
  // enemy spot's x and z, but y 2 instead of 6.
  const D3DXVECTOR3 o(0, 0, 0), e(5, 6, 7), raised(0, 2, 0), toward(5, 2, 7);
  // These are the bodies' own positions. They differ from the spots, so the cases can tell which
  // of the two a draw used; magic 82 uses the bodies.
  const D3DXVECTOR3 nesk = v.m_Party[3]->pos, enemy = v.m_NpcSlot[0]->pos;
  struct Case {
    int active, state, magic, overParty;
    // Expected draws: (effect slot, a, b, flag) with or without lightning.
    std::vector<std::tuple<int, D3DXVECTOR3, D3DXVECTOR3, bool, bool>> draws;
  } cases[] = {
      {1, ACT_CAST, 10, 0, {{0, raised, toward, true, true}}},
      {1, ACT_CAST, 82, 0, {{0, nesk, nesk, false, true}}},
      {1, ACT_EFFECT, 10, 0, {{1, e, e, true, true}}},
      {1, ACT_EFFECT_END, 82, 0, {{1, enemy, enemy, false, true}}},
      {1, ACT_EFFECT, 11, 0, {{1, o, o, true, true}}},
      {1, ACT_EFFECT, 11, 1, {{1, o, o, true, true}, {1, o, o, true, true}, {1, o, o, true, true}}},
      {1, ACT_ITEM, 0, 0, {{0, raised, toward, true, false}}},
      {1, ACT_ITEM_END, 0, 0, {{1, o, o, true, false}}},
      {5, ACT_STRIKE, 0, 0, {{0, enemy, D3DXVECTOR3(0, enemy.y, 0), false, true}}},
      {5, ACT_CAST, 0, 0, {{0, e, o, false, true}}},
      {5, ACT_EFFECT, 0, 0, {{1, o, e, false, true}}},
  };
  for (const Case& c : cases) {
    b.activeCombatant = c.active;
    // For a party member target 1 is the first enemy, while the enemy's cases use target 0, whose
    // effect lands on the party's spot at the origin.
    BattleTarget(g) = 1;
    if (c.active == 5) {
      BattleTarget(g) = 0;
      // actionState[0] still holds the last party state during the enemy's cases. The single draw
      // they expect also shows that only the acting combatant's state counts.
      b.actionState[4] = static_cast<uint8_t>(c.state);
    } else {
      b.actionState[0] = static_cast<uint8_t>(c.state);
    }
    BattleListIds(g)[0] = c.magic;
    b.popupOverParty = static_cast<uint8_t>(c.overParty);
    v.RenderBattleEffects();
    const auto magic = Drawn(Kind::kMagic);
    // Stops the case on a wrong count, since the loop below indexes the expected draws by the
    // recorded ones.
    ASSERT_EQ(magic.size(), c.draws.size()) << c.active << "/" << c.state << "/" << c.magic;
    int levins = 0;
    for (size_t i = 0; i < magic.size(); ++i) {
      const auto& [slot, a, to, flag, lightning] = c.draws[i];
      EXPECT_EQ(magic[i].actor, v.m_Extra[slot]) << c.state;
      EXPECT_FLOAT_EQ(magic[i].a.x, a.x) << c.state << "/" << c.magic;
      EXPECT_FLOAT_EQ(magic[i].a.y, a.y) << c.state << "/" << c.magic;
      EXPECT_FLOAT_EQ(magic[i].a.z, a.z) << c.state << "/" << c.magic;
      EXPECT_FLOAT_EQ(magic[i].b.x, to.x) << c.state << "/" << c.magic;
      EXPECT_FLOAT_EQ(magic[i].b.y, to.y) << c.state << "/" << c.magic;
      EXPECT_FLOAT_EQ(magic[i].b.z, to.z) << c.state << "/" << c.magic;
      EXPECT_EQ(magic[i].flag, flag) << c.state << "/" << c.magic;
      // A true flag adds one, giving the number of lightning draws this case should have.
      levins += lightning;
    }
    EXPECT_EQ(static_cast<int>(Drawn(Kind::kLevin).size()), levins) << c.active << "/" << c.state;
  }
  // The enemy's strike lightning uses the same points with flag true; its cast strikes at P.
  b.activeCombatant = 5;
  b.actionState[4] = ACT_CAST;
  v.RenderBattleEffects();
  ASSERT_EQ(Drawn(Kind::kLevin).size(), 1u);
  // The cast's model starts at the enemy's spot, x 5, but its lightning is at x 0, on the party's
  // side.
  EXPECT_FLOAT_EQ(Drawn(Kind::kLevin)[0].a.x, 0.0f);
  EXPECT_FALSE(Drawn(Kind::kLevin)[0].flag);
  // Nothing before the effect has begun.
  b.activeCombatant = 1;
  b.actionState[0] = ACT_CAST;
  // The acting state is set and the models are loaded, yet nothing may be drawn while this is 0.
  b.effectStarted = 0;
  v.RenderBattleEffects();
  EXPECT_TRUE(Drawn(Kind::kMagic).empty());
}

}  // namespace
}  // namespace bvtest
