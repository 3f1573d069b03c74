// Drawing the scene's actors on the real engine (recording backend): NPC BOXes that share one
// model keep their own animation keys, blob shadows only for the models of the table, the
// companion drawn above the hero when there is no hero, and the aura the companion's traits pick.
#include <cstring>

#include "d3d8/recording.h"
#include "fixtures/hand_model.h"
#include "data/party.h"
#include "runtime/world_common.h"
#include "world_fixture.h"

namespace wtest {
namespace {

class SceneActors : public WorldTest {
 protected:
  // A small animated model with ten keys in its one action.
  void WriteLongMan(int m) {
    char name[64];
    std::snprintf(name, sizeof name, "man/man%03d.qva", m);
    const std::vector<uint8_t> bytes = qvtest::SampleAniFile({10}, {30}, qvtest::SampleAniBody(10));
    std::ofstream(dir_.File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
  }
  // World translations set on the device since the log was cleared.
  std::vector<D3DXVECTOR3> Translations() {
    std::vector<D3DXVECTOR3> out;
    for (const qv::rec::Call& c : qv::rec::CallsNamed(device(), "SetTransform")) {
      if (c.args.empty() || c.args[0] != D3DTS_WORLD) continue;
      out.emplace_back(c.matrix._41, c.matrix._42, c.matrix._43);
    }
    return out;
  }
  static bool Has(const std::vector<D3DXVECTOR3>& v, const D3DXVECTOR3& p) {
    for (const D3DXVECTOR3& q : v) {
      if (q == p) return true;
    }
    return false;
  }
  // A texture in the engine's pool for the shadow, when the start-up assets left none.
  void GiveShadowTexture() {
    for (int i = 0; i < TEXTURE_POOL_SIZE; ++i) {
      if (engine().m_Textures[i]) {
        view().m_ShadowTexture = i;
        return;
      }
    }
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(device()->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    engine().m_Textures[TEXTURE_POOL_SIZE - 1] = t;
    made_ = t;
    view().m_ShadowTexture = TEXTURE_POOL_SIZE - 1;
  }
  void TearDown() override {
    if (made_) {
      engine().m_Textures[TEXTURE_POOL_SIZE - 1] = nullptr;
      made_->Release();
    }
    WorldTest::TearDown();
  }
  // The first n BOXes of the current scene stand in the NPC list with their models' slots, as
  // the NPC step leaves them for the drawing.
  void Place(int n) {
    SCENE_DATA& s = Scene(gd().curScene());
    gd().npcCount = static_cast<uint16_t>(n);
    for (int i = 0; i < n; ++i) {
      SCENE_NPC& e = gd().sceneNpcs[i];
      e.npcIndex = i;
      e.slot = s.npcSlotOfModel[s.boxes[i].target];
      e.position = s.boxes[i].centre;
      ASSERT_TRUE(world::ModelLoaded(view().m_NpcSlot[e.slot]));
    }
  }
  IDirect3DTexture8* made_ = nullptr;
};

TEST_F(SceneActors, TwoBoxesWithOneModelKeepTheirOwnKeys) {
  WriteScene(4);
  WriteLongMan(50);
  Box(4, 0, BOX_CHARACTER, 50, D3DXVECTOR3(0, 0, 20));
  Box(4, 1, BOX_CHARACTER, 50, D3DXVECTOR3(20, 0, 20));
  Switch(4);
  Place(2);
  ASSERT_EQ(gd().sceneNpcs[0].slot, gd().sceneNpcs[1].slot);
  ASSERT_GE(gd().sceneNpcs[0].slot, 0);
  const float now = engine().m_FlipTime;
  // BOX 0 stepped just now; BOX 1 last stepped 0.1 s ago (three keys at 30 a second).
  EVENT_BOX& a = Scene(4).boxes[0];
  EVENT_BOX& b = Scene(4).boxes[1];
  a.npcKey = 2;
  a.loadTime = now;
  b.npcKey = 4;
  b.loadTime = now - 0.1f;
  view().RenderSceneNpcs();
  EXPECT_EQ(a.npcKey, 2) << "no time passed for BOX 0";
  EXPECT_FLOAT_EQ(a.loadTime, now);
  EXPECT_GT(b.npcKey, 4) << "BOX 1 stepped from its own key";
  EXPECT_FLOAT_EQ(b.loadTime, now);
  const int bKey = b.npcKey;
  view().RenderSceneNpcs();
  EXPECT_EQ(a.npcKey, 2);
  EXPECT_EQ(b.npcKey, bKey);
}

TEST_F(SceneActors, BlobShadowsOnlyForTheModelsOfTheTable) {
  WriteScene(4);
  WriteMan(5);
  WriteMan(7);
  Box(4, 0, BOX_CHARACTER, 5, D3DXVECTOR3(10, 0, 30));
  Box(4, 1, BOX_CHARACTER, 7, D3DXVECTOR3(-10, 0, 30));
  Switch(4);
  Place(2);
  ASSERT_GE(gd().sceneNpcs[0].slot, 0);
  ASSERT_GE(gd().sceneNpcs[1].slot, 0);
  GiveShadowTexture();
  gd().partyIds[0] = 0;  // no party shadow in the way
  std::memset(gd().doubleShown, 0, sizeof gd().doubleShown);
  qv::rec::ClearCalls(device());
  view().RenderBlobShadows();
  const std::vector<D3DXVECTOR3> at = Translations();
  EXPECT_TRUE(Has(at, D3DXVECTOR3(10, 0, 30))) << "model 5 has a blob";
  EXPECT_FALSE(Has(at, D3DXVECTOR3(-10, 0, 30))) << "model 7 has none";
  EXPECT_TRUE(BlobShadowModel(5));
  EXPECT_FALSE(BlobShadowModel(7));
  EXPECT_FALSE(BlobShadowModel(300));
  EXPECT_FALSE(BlobShadowModel(-1));
}

// A near chest is drawn by the simple object renderer: one opaque pass over every textured
// subset, depth writing on and the blending the caller left, whatever the material says. A
// blended material and a fading one outside its key window are both drawn, unblended.
TEST_F(SceneActors, ANearChestIsDrawnInOneOpaquePassWhateverItsMaterials) {
  WriteScene(4);
  EVENT_BOX& box = Box(4, 0, BOX_CHEST, 0, D3DXVECTOR3(10, 0, 30));
  box.targetArg = 0;
  box.chestEvent = 0;
  Switch(4);
  Scene(4).viewDistance = 1000.0f;
  Hero().pos = D3DXVECTOR3(10, 0, 20);
  qvtest::HandModel chest(engine(), 10);
  const int tex = chest.AddTexture(0xFF806040);
  const int blended = chest.AddMaterial(ALPHA_BLEND);
  const int fading = chest.AddMaterial(ALPHA_NONE, 1, 5, 8);  // key 0 lies outside its window
  chest.AddChild("lid", {blended, fading}, {tex, tex});
  chest.model.curKey = 0;
  QUORVEXOBJ_V20* saved = view().m_Chest[0];
  view().m_Chest[0] = &chest.model;
  const int savedNoCull = engine().m_NoCull;
  engine().m_NoCull = 1;
  device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device()->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  qv::rec::ClearCalls(device());
  view().RenderSceneMarkers();
  view().m_Chest[0] = saved;
  engine().m_NoCull = savedNoCull;
  // The blending and depth-write states at each draw.
  DWORD blend = FALSE, zwrite = FALSE;
  std::vector<std::pair<DWORD, DWORD>> atDraws;
  for (const qv::rec::Call& c : qv::rec::Calls(device())) {
    if (c.name == "SetRenderState" && c.args.size() >= 2) {
      if (c.args[0] == D3DRS_ALPHABLENDENABLE) blend = c.args[1];
      if (c.args[0] == D3DRS_ZWRITEENABLE) zwrite = c.args[1];
    }
    if (c.name == "DrawIndexedPrimitive") atDraws.emplace_back(blend, zwrite);
  }
  ASSERT_EQ(atDraws.size(), 2u) << "both subsets of the chest";
  for (const auto& [b, z] : atDraws) {
    EXPECT_EQ(b, DWORD(FALSE)) << "drawn with the blending the caller left";
    EXPECT_EQ(z, DWORD(TRUE));
  }
}

TEST_F(SceneActors, WithoutAHeroTheCompanionIsDrawnThirteenAbove) {
  WriteScene(4);
  Switch(4);
  QUORVEXANI_V20* hero = view().m_Party[0];
  QUORVEXANI_V20* comp = view().m_Party[3];
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(comp, nullptr);
  gd().cinematicCounter = 0;
  gd().partyIds[0] = 0;
  hero->pos = D3DXVECTOR3(5, 1, 7);
  hero->prevPos = D3DXVECTOR3(4, 1, 7);
  hero->target = D3DXVECTOR3(5, 1, 20);
  view().RenderParty();
  EXPECT_EQ(comp->pos, D3DXVECTOR3(5, 14, 7));
  EXPECT_EQ(comp->prevPos, D3DXVECTOR3(4, 14, 7));
  EXPECT_EQ(comp->target, D3DXVECTOR3(5, 14, 20));
  // With a hero the companion keeps its own place.
  gd().partyIds[0] = 1;
  comp->pos = D3DXVECTOR3(0, 0, 0);
  view().RenderParty();
  EXPECT_EQ(comp->pos, D3DXVECTOR3(0, 0, 0));
}

}  // namespace
}  // namespace wtest

namespace wtest {
namespace {

// A follower stands at (-4, 14, 2) from the hero, turned with the hero's shown heading, and takes
// the hero's headings; nobody follows a missing hero.
TEST_F(SceneActors, FollowersStandAtTheHerosTurnedOffset) {
  WriteScene(4);
  Switch(4);
  QUORVEXANI_V20& hero = *view().m_Party[0];
  QUORVEXANI_V20& f = *view().m_Party[3];
  gd().partyIds[0] = 1;
  gd().partyIds[3] = 11;
  hero.pos = D3DXVECTOR3(100, 0, 50);
  hero.prevPos = hero.pos;
  hero.target = D3DXVECTOR3(100, 0, 60);
  hero.heading = hero.shownHeading = hero.targetHeading = 3.14159265f / 2;
  view().FollowHero(3);
  // A quarter turn about Y takes (-4, 14, 2) to (2, 14, 4).
  EXPECT_NEAR(f.pos.x, 102.0f, 1e-4);
  EXPECT_NEAR(f.pos.y, 14.0f, 1e-4);
  EXPECT_NEAR(f.pos.z, 54.0f, 1e-4);
  EXPECT_NEAR(f.target.z, 64.0f, 1e-4);
  EXPECT_FLOAT_EQ(f.shownHeading, hero.shownHeading);
  gd().partyIds[0] = 0;
  f.pos = D3DXVECTOR3(0, 0, 0);
  view().FollowHero(3);
  EXPECT_EQ(f.pos, D3DXVECTOR3(0, 0, 0));
}

// The stages of a switch are logged in their order, once each.
TEST_F(SceneActors, TheSwitchLogsItsStagesInOrder) {
  WriteScene(4);
  WriteMan(50);
  Box(4, 0, BOX_CHARACTER, 50);
  Switch(4);
  const char* stages[] = {"釋放場景物件 ok", "釋放角色物件 ok", "讀取場景物件 ok", "讀取主角物件 ok",
                          "讀取角色物件(目前數目:", "釋放全部貼圖 ok",  "建立主場景 ok",  "建立角色 ok"};
  std::vector<std::string> lines = LogLines();
  size_t at = 0;
  for (const char* s : stages) {
    const std::string text = s;
    size_t found = lines.size();
    for (size_t i = at; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) {
        found = i;
        break;
      }
    }
    ASSERT_LT(found, lines.size()) << s << " is missing or out of order";
    EXPECT_EQ(CountLines(text), 1) << s;
    at = found + 1;
  }
}

// The log is UTF-8: a scene's BIG5 name is written converted.
TEST_F(SceneActors, TheSwitchLogsTheScenesNameInUtf8) {
  WriteScene(4);
  std::snprintf(Scene(4).name, sizeof Scene(4).name, "%s", "\xB1\xE1\xAD\xB7\xA7\xF8");  // 晨風村 in BIG5
  Switch(4);
  EXPECT_EQ(CountLines("切換場景(晨風村) ok [ Time:"), 1);
}

}  // namespace
}  // namespace wtest
