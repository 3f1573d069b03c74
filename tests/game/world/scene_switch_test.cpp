// The scene switch on the real engine: files read, the NPC model cache, the camera at arrival,
// the arrival test and the deferred switch.
#include <cstdio>

#include "d3d8/recording.h"
#include "data/save_game.h"
#include "world_fixture.h"
#include "runtime/world_common.h"

namespace wtest {
namespace {

class SceneSwitch : public WorldTest {};

TEST_F(SceneSwitch, ReadsTheSceneAndPlacesTheHeroUnderTheDefaultCamera) {
  WriteScene(4);
  Switch(4);
  EXPECT_EQ(gd().curScene(), 4);
  ASSERT_NE(view().m_Scene, nullptr);
  EXPECT_GT(view().m_Scene->childCount, 0);
  // Box -1 with an all-zero scene camera.
  // (The camera update that closes the switch moves the eye; the arrival camera is kept in the
  // event return record.)
  EXPECT_EQ(world::V(gd().eventReturn.eye), D3DXVECTOR3(0, 30, -5));
  EXPECT_EQ(world::V(gd().eventReturn.up), D3DXVECTOR3(0, 1, 0));
  EXPECT_EQ(world::V(gd().eventReturn.lookAt), D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(gd().triggerLock, 1);
  // The hero stands 15 below the look-at, facing pi.
  EXPECT_FLOAT_EQ(Hero().pos.y, engine().m_CameraAt.y - 15.0f);
  EXPECT_NEAR(Hero().targetHeading, 3.14159265f, 1e-5);
  EXPECT_FLOAT_EQ(ActorWalkScale(Hero()), 30.0f);
}

TEST_F(SceneSwitch, TheSameSceneWithoutFlagsReadsNoFile) {
  WriteScene(4);
  Switch(4);
  const int reads = CountLines("Time:");
  std::remove(dir_.File("scene/scene004.qve").c_str());
  Switch(4, -1, 0);
  EXPECT_GT(view().m_Scene->childCount, 0);  // the model was not closed or read again
  // Only the closing lines of the switch were logged, no stage of loading.
  EXPECT_EQ(CountLines("Time:"), reads + 1);
}

TEST_F(SceneSwitch, RefusedWhileTheTriggerLockIsSetAndBeyondTheSceneTable) {
  WriteScene(4);
  gd().curScene() = 3;
  gd().triggerLock = 1;
  view().SwitchScene(4, -1, 0, 1);
  EXPECT_EQ(gd().curScene(), 3);
  gd().triggerLock = 0;
  view().SwitchScene(300, -1, 0, 1);
  EXPECT_EQ(gd().curScene(), 3);
}

TEST_F(SceneSwitch, TwoBoxesWithOneModelShareASlot) {
  WriteScene(4);
  WriteMan(50);
  WriteMan(51);
  Box(4, 0, BOX_CHARACTER, 50);
  Box(4, 1, BOX_CHARACTER, 50);
  Box(4, 2, BOX_CHARACTER, 51);
  Switch(4);
  const int a = Scene(4).npcSlotOfModel[50], b = Scene(4).npcSlotOfModel[51];
  EXPECT_NE(a, b);
  EXPECT_TRUE(world::ModelLoaded(view().m_NpcSlot[a]));
  EXPECT_TRUE(world::ModelLoaded(view().m_NpcSlot[b]));
  EXPECT_EQ(CountLines("tab:"), 2);  // the second BOX of model 50 loaded nothing
}

TEST_F(SceneSwitch, UseCountGrowsOncePerSwitchAndStopsAt250) {
  WriteScene(4);
  WriteScene(5);
  WriteMan(49);
  WriteMan(50);
  // Model 49 takes slot 0 (which the table cannot name and is looked up twice per switch).
  Box(4, 0, BOX_CHARACTER, 49);
  Box(4, 1, BOX_CHARACTER, 50);
  Box(5, 0, BOX_CHARACTER, 49);
  Box(5, 1, BOX_CHARACTER, 50);
  Switch(4);
  for (int i = 0; i < 5; ++i) Switch(i % 2 == 0 ? 5 : 4);
  const int slot = Scene(gd().curScene()).npcSlotOfModel[50];
  ASSERT_NE(slot, 0);
  EXPECT_EQ(world::SlotUseCount(*view().m_NpcSlot[slot]), 6);
  EXPECT_EQ(CountLines("tab:"), 2);  // each model read once
  world::SetSlotUseCount(*view().m_NpcSlot[slot], 250);
  Switch(gd().curScene() == 4 ? 5 : 4);
  EXPECT_EQ(world::SlotUseCount(*view().m_NpcSlot[Scene(gd().curScene()).npcSlotOfModel[50]]), 250);
}

TEST_F(SceneSwitch, FiftyOneModelsEvictOnlyUnclaimedSlots) {
  WriteScene(4);
  WriteScene(5);
  for (int m = 100; m < 151; ++m) WriteMan(m);
  // Scene 5 fills 50 slots; scene 4 then needs one of those models and one new model.
  for (int i = 0; i < 50; ++i) Box(5, i, BOX_CHARACTER, static_cast<uint16_t>(100 + i));
  Switch(5);
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(world::ModelLoaded(view().m_NpcSlot[i])) << i;
  // Slot of model 100 gets the lowest use count? All are 1: the last of equals is evicted.
  Box(4, 0, BOX_CHARACTER, 149);
  Box(4, 1, BOX_CHARACTER, 150);
  Switch(4);
  const int kept = Scene(4).npcSlotOfModel[149];
  const int loaded = Scene(4).npcSlotOfModel[150];
  EXPECT_NE(kept, loaded);
  EXPECT_STREQ(view().m_NpcSlot[kept]->name, "man\\man149.qva");
  EXPECT_STREQ(view().m_NpcSlot[loaded]->name, "man\\man150.qva");

  // A scene that claims all 50 slots cannot load a 51st model: it stays without a slot.
  for (int i = 0; i < 50; ++i) Box(5, i, BOX_CHARACTER, static_cast<uint16_t>(100 + i));
  Box(5, 50, BOX_CHARACTER, 150);
  Switch(5);
  int claimed = 0;
  for (int i = 0; i < 50; ++i) claimed += world::SlotInUse(*view().m_NpcSlot[i]);
  EXPECT_EQ(claimed, 50);
  // Model 148 was evicted by scene 4 and every slot is claimed now: it stays without a slot,
  // and no claimed slot was given up for it.
  EXPECT_EQ(Scene(5).npcSlotOfModel[148], 0);
  EXPECT_STREQ(view().m_NpcSlot[0]->name, "man\\man100.qva");
  EXPECT_STREQ(view().m_NpcSlot[Scene(5).npcSlotOfModel[150]]->name, "man\\man150.qva");
  EXPECT_STREQ(view().m_NpcSlot[Scene(5).npcSlotOfModel[149]]->name, "man\\man149.qva");
  // The BOX of the unloaded model is not drawn with slot 0's model.
  gd().sceneNpcs[48].slot = 7;
  view().UpdateNpcs();
  EXPECT_EQ(gd().sceneNpcs[48].slot, -1);
}

TEST_F(SceneSwitch, ChooseSlotToEvictTakesTheLowestUnclaimedCount) {
  for (int i = 0; i < kNpcSlots; ++i) {
    world::SetSlotInUse(*view().m_NpcSlot[i], 1);
    world::SetSlotUseCount(*view().m_NpcSlot[i], 9);
  }
  EXPECT_EQ(view().ChooseNpcSlotToEvict(), -1);
  WriteMan(60);
  for (int i : {3, 7, 9}) {
    world::SetSlotInUse(*view().m_NpcSlot[i], 0);
    engine().ReadAct(view().m_NpcSlot[i], "man\\man060.qva");
    world::SetSlotUseCount(*view().m_NpcSlot[i], 9);
  }
  world::SetSlotUseCount(*view().m_NpcSlot[7], 4);
  world::SetSlotUseCount(*view().m_NpcSlot[9], 4);
  EXPECT_EQ(view().ChooseNpcSlotToEvict(), 9);  // lowest count, the last of equals
}

TEST_F(SceneSwitch, UncommonModelsAreNotKeptBetweenScenes) {
  WriteScene(4);
  WriteScene(5);
  WriteMan(25);
  WriteMan(50);
  Box(4, 0, BOX_CHARACTER, 25);
  Box(4, 1, BOX_CHARACTER, 50);
  Switch(4);
  const int s25 = Scene(4).npcSlotOfModel[25];
  EXPECT_TRUE(world::ModelLoaded(view().m_NpcSlot[s25]));
  Switch(5);
  EXPECT_FALSE(world::ModelLoaded(view().m_NpcSlot[s25]));
  EXPECT_EQ(Scene(4).npcSlotOfModel[25], 0);
  EXPECT_FALSE(view().IsCommonModelId(17));
  EXPECT_FALSE(view().IsCommonModelId(66));
  EXPECT_TRUE(view().IsCommonModelId(67));
}

TEST_F(SceneSwitch, CommonModelsBuiltAfterAnUncommonOneKeepTheirDetailLevels) {
  WriteScene(4);
  WriteMan(25);
  WriteMan(70);
  WriteMan(71);
  Box(4, 0, BOX_CHARACTER, 25);
  Box(4, 1, BOX_CHARACTER, 70);
  Box(4, 2, BOX_CHARACTER, 71);
  ASSERT_EQ(view().m_RenderMode, 2) << "the game's render mode builds level-of-detail data";
  Switch(4);
  const int s25 = Scene(4).npcSlotOfModel[25], s70 = Scene(4).npcSlotOfModel[70], s71 = Scene(4).npcSlotOfModel[71];
  ASSERT_LT(s25, s70) << "the uncommon model is built first";
  ASSERT_LT(s25, s71);
  auto hasLod = [&](int slot) {
    const QUORVEXOBJ_V20* m = view().m_NpcSlot[slot]->model;
    for (int c = 0; c < m->childCount; ++c)
      if (m->children[c].lodMap && m->children[c].lodCount > 0) return true;
    return false;
  };
  EXPECT_FALSE(hasLod(s25));
  EXPECT_TRUE(hasLod(s70));
  EXPECT_TRUE(hasLod(s71));
  EXPECT_EQ(engine().m_NoLOD, 0);
}

TEST_F(SceneSwitch, AnEvictedModelIsForgottenByTheSceneThatHadIt) {
  WriteScene(4);
  WriteScene(5);
  for (int m = 100; m < 151; ++m) WriteMan(m);
  for (int i = 0; i < 50; ++i) Box(5, i, BOX_CHARACTER, static_cast<uint16_t>(100 + i));
  Switch(5);
  // Scene 4's new model takes one of scene 5's slots.
  Box(4, 0, BOX_CHARACTER, 150);
  Switch(4);
  const int slot = Scene(4).npcSlotOfModel[150];
  ASSERT_STREQ(view().m_NpcSlot[slot]->name, "man\\man150.qva");
  for (int m = 100; m < 150; ++m) {
    const int held = Scene(5).npcSlotOfModel[m];
    if (held == 0) continue;  // no slot (the table cannot name slot 0)
    char name[32];
    std::snprintf(name, sizeof name, "man\\man%03d.qva", m);
    EXPECT_STREQ(view().m_NpcSlot[held]->name, name) << "scene 5's entry for model " << m;
  }
}

TEST_F(SceneSwitch, ArrivalInAStoryBoxStartsItsEventWithTheScreenBlack) {
  WriteScene(4);
  EVENT_BOX& entry = Box(4, 0, BOX_EXIT, 0, D3DXVECTOR3(100, 0, 100));
  entry.walkTrigger = 1;
  Box(4, 1, BOX_STORY, 0, D3DXVECTOR3(0, 0, 0));
  Box(4, 1, BOX_STORY).size = VEC3{400, 400, 400};
  Scene(4).boxes[1].commandCount = 1;
  Switch(4, 0);
  EXPECT_EQ(gd().screenEffect.kind, 1);
  EXPECT_EQ(gd().screenEffect.colour, 0xFF000000u);
  EXPECT_EQ(gd().curScene(), 4);
}

TEST_F(SceneSwitch, ArrivalInAnExitBoxDoesNotSwitchAgain) {
  WriteScene(4);
  WriteScene(5);
  EVENT_BOX& exitBox = Box(4, 0, BOX_EXIT, 5, D3DXVECTOR3(0, 0, 0));
  exitBox.walkTrigger = 1;
  exitBox.size = VEC3{400, 400, 400};
  Switch(4, 0);
  EXPECT_EQ(gd().curScene(), 4);
  EXPECT_EQ(gd().screenEffect.kind, 5);
  EXPECT_EQ(gd().inputMode, MODE_IDLE);
}

TEST_F(SceneSwitch, PendingSwitchRunsWithTheLockClearedAndEmptiesTheRequest) {
  WriteScene(6);
  gd().triggerLock = 1;
  gd().pendingSwitch = PENDING_SWITCH{1, 6, 0, 1};
  gd().scriptedMoves.count = 2;
  view().RunPendingSceneSwitch();
  EXPECT_EQ(gd().curScene(), 6);
  EXPECT_EQ(gd().pendingSwitch.flag, 0);
  EXPECT_EQ(gd().pendingSwitch.scene, 0);
  EXPECT_EQ(gd().scriptedMoves.count, 0);
  EXPECT_EQ(gd().screen, 2);
}

}  // namespace
}  // namespace wtest

namespace wtest {
namespace {

// A stage that follows the last shown loading frame within a thirtieth of a second is not
// drawn; the first stage always is.
TEST_F(SceneSwitch, LoadingStagesCloserThanAFrameAreNotPresented) {
  auto presents = [&] { return qv::rec::CallsNamed(device(), "Present").size(); };
  qv::rec::ClearCalls(device());
  view().DrawLoadingScreen(0);
  EXPECT_EQ(presents(), 1u);
  view().DrawLoadingScreen(15);
  view().DrawLoadingScreen(30);
  EXPECT_EQ(presents(), 1u);
  clock_.Advance(40);
  view().DrawLoadingScreen(40);
  EXPECT_EQ(presents(), 2u);
  view().DrawLoadingScreen(0);
  EXPECT_EQ(presents(), 3u);
}

}  // namespace
}  // namespace wtest

namespace wtest {
namespace {

class NpcPaths : public WorldTest {};

TEST_F(NpcPaths, CharactersWalkTheirPathsOnlyWhileTheGamePlays) {
  WriteScene(5);
  WriteMan(100);
  Scene(5).viewDistance = 600.0f;
  EVENT_BOX& b = Box(5, 0, BOX_CHARACTER, 100, D3DXVECTOR3(0, 0, 0));
  b.pointCount = 2;
  SetBoxPointStorage(b, 2);
  b.points[0] = VEC3{0, 0, 0};
  b.points[1] = VEC3{60, 0, 0};
  b.pathSpeed = 20;
  b.pathDirection = 1;
  Switch(5);
  ASSERT_TRUE(world::ModelLoaded(view().m_NpcSlot[Scene(5).npcSlotOfModel[100]]));
  b.talking = 0;
  // The camera looks at the path.
  engine().m_CameraEye = D3DXVECTOR3(30, 60, -150);
  engine().m_CameraAt = D3DXVECTOR3(30, 0, 0);
  engine().m_CameraUp = D3DXVECTOR3(0, 1, 0);
  D3DXMATRIX look, proj;
  D3DXMatrixLookAtLH(&look, &engine().m_CameraEye, &engine().m_CameraAt, &engine().m_CameraUp);
  D3DXMatrixPerspectiveFovLH(&proj, 0.785398f, 4.0f / 3.0f, 1.0f, 10000.0f);
  device()->SetTransform(D3DTS_VIEW, &look);
  device()->SetTransform(D3DTS_PROJECTION, &proj);
  engine().GetCameraPlane(20000.0f);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      gd().tickFlags[3] = 1;
      view().UpdateNpcs();
    }
  };
  // The editor editing: the character stands where the author put it.
  view().m_SetGame.fullScreen = 0;
  gd().playFlag = 0;
  frames(10);
  EXPECT_EQ(b.centre.x, 0.0f);
  EXPECT_EQ(b.curPoint, 0);
  EXPECT_EQ(b.pathProgress, 0);
  // Played (in the editor's view, as in the game): it walks.
  gd().playFlag = 1;
  frames(10);
  EXPECT_GT(b.centre.x, 0.0f);
}

}  // namespace
}  // namespace wtest

namespace wtest {
namespace {

class SavedSceneTest : public WorldTest {
 protected:
  // A model with `actions` actions, to tell the companion's two forms apart.
  void WriteManWithActions(int m, int actions) {
    char name[64];
    std::snprintf(name, sizeof name, "man/man%03d.qva", m);
    const std::vector<uint8_t> bytes = qvtest::SampleAniFile(std::vector<uint16_t>(actions, 2),
                                                             std::vector<uint8_t>(actions, 30), qvtest::SampleAniBody(2));
    std::ofstream(dir_.File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
  }
};

// A load rebuilds the companion in party slot 3 for the form the save gives him: the saved scene
// was entered before the party records were read, with the form he had before.
TEST_F(SavedSceneTest, ALoadBuildsTheCompanionForTheSavedForm) {
  WriteScene(3);
  for (int m : {1, 5, 6, 9}) WriteMan(m);
  WriteManWithActions(11, 1);
  WriteManWithActions(13, 3);
  gd().partyIds[0] = 1;
  gd().partyIds[3] = 11;
  gd().curScene() = 3;
  Switch(3);
  ASSERT_EQ(view().m_Party[3]->actionCount, 1) << "man011";
  for (int form : {1, 0}) {
    gd().party[3].form = static_cast<uint8_t>(form);
    gd().choiceKind = 4;
    gd().choiceAnswer = 1;
    ASSERT_EQ(SaveGame(gd(), 7, &view()), SAVE_WRITTEN);
    gd().party[3].form = static_cast<uint8_t>(1 - form);
    Switch(3);
    ASSERT_EQ(view().m_Party[3]->actionCount, form == 1 ? 1 : 3) << "the form before the load";
    ASSERT_TRUE(LoadGame(gd(), 7, &view()));
    EXPECT_EQ(gd().party[3].form, form);
    EXPECT_EQ(view().m_Party[3]->actionCount, form == 1 ? 3 : 1) << "form " << form << ": man01" << (form ? "3" : "1");
    EXPECT_TRUE(world::ModelLoaded(view().m_Party[3]));
  }
}

// A pad's cancel button still held at the end of a load is spent there, the cursor put out of
// the way.
TEST_F(SavedSceneTest, APadCancelHeldAtALoadIsSpent) {
  clock_.SetAutoStep(1);  // its short pause runs on the clock
  engine().m_JoyButton[1] = 1;
  view().HandleJoystickCancel();
  EXPECT_EQ(engine().m_JoyButton[1], 0);
  EXPECT_EQ(input_.cursor.x, view().m_SetGame.width);
  EXPECT_EQ(input_.cursor.y, view().m_SetGame.height);
}

// The database reader places the scene's characters at their BOXes: the slot that holds the
// BOX's model for this scene, and no other.
TEST_F(SavedSceneTest, TheReaderPlacesEachCharacterAtItsBox) {
  WriteScene(4);
  WriteMan(50);
  WriteMan(51);
  Box(4, 0, BOX_CHARACTER, 50, D3DXVECTOR3(10, 0, 20));
  Box(4, 1, BOX_CHARACTER, 51, D3DXVECTOR3(-30, 0, 5));
  Switch(4);
  const int a = Scene(4).npcSlotOfModel[50], b = Scene(4).npcSlotOfModel[51];
  EVENT_BOX moved = Scene(4).boxes[0];
  moved.centre = VEC3{70, 1, 80};
  moved.facing = 1.5f;
  moved.targetArg = 3;
  view().PlaceNpcSlot(4, a, moved);
  const QUORVEXANI_V20& npc = *view().m_NpcSlot[a];
  EXPECT_FLOAT_EQ(npc.pos.x, 70.0f);
  EXPECT_FLOAT_EQ(npc.target.z, 80.0f);
  EXPECT_FLOAT_EQ(npc.heading, 1.5f);
  EXPECT_FLOAT_EQ(npc.shownHeading, 1.5f);
  EXPECT_FLOAT_EQ(npc.targetHeading, 1.5f);
  EXPECT_EQ(npc.curAction, 3);
  // Another scene's BOX naming the same slot number does not move this scene's character.
  const D3DXVECTOR3 before = view().m_NpcSlot[b]->pos;
  view().PlaceNpcSlot(9, b, moved);
  moved.target = 50;
  view().PlaceNpcSlot(4, b, moved);
  EXPECT_FLOAT_EQ(view().m_NpcSlot[b]->pos.x, before.x);
}

}  // namespace
}  // namespace wtest
