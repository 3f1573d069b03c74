#include "data/game_data.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "data/alloc.h"
#include "data/command_blocks.h"

void ClearBattleHead(BATTLE_BLOCK& b) {
  b.battleState = 0;
  b.battlePhase = 0;
  b.battleScene = 0;
  b.battleTeam = 0;
  b.phaseDone = 0;
  std::memset(b.spotChild, 0, sizeof b.spotChild);
  b.battleCounter = 0;
  b.activeCombatant = 0;
  std::memset(b.enemyIds, 0, sizeof b.enemyIds);
  std::memset(b.turnThreshold, 0, sizeof b.turnThreshold);
  std::memset(b.turnGauge, 0, sizeof b.turnGauge);
}

GAME_DATA* AllocGameData() {
  void* mem = CheckedCalloc(1, sizeof(GAME_DATA), "GAME_DATA");
  return new (mem) GAME_DATA();
}

void AllocSceneStorage(SCENE_DATA& scene) {
  // Large zeroed blocks: pages that are never written take no memory.
  scene.talks = CheckedCallocT<TALK_DATA>(kTalksPerScene, "scene talks");
  scene.boxes = CheckedCallocT<EVENT_BOX>(kBoxesPerScene, "scene BOXes");
  scene.commandStorage =
      CheckedCallocT<EVENT_CMD>(kBoxesPerScene * kCommandsPerBox, "BOX commands");
  for (int i = 0; i < kBoxesPerScene; ++i) {
    scene.boxes[i].commands = scene.commandStorage + i * kCommandsPerBox;
  }
}

static void FreeBoxContents(SCENE_DATA& scene) {
  if (scene.commandStorage) {
    for (int i = 0; i < kBoxesPerScene * kCommandsPerBox; ++i) {
      if (scene.commandStorage[i].block) ClearCommand(scene.commandStorage[i]);
    }
  }
  if (scene.boxes) {
    for (int i = 0; i < kBoxesPerScene; ++i) {
      std::free(scene.boxes[i].points);
      scene.boxes[i].points = nullptr;
      scene.boxes[i].pointStorage = 0;
    }
  }
}

void FreeSceneStorage(SCENE_DATA& scene) {
  FreeBoxContents(scene);
  std::free(scene.commandStorage);
  std::free(scene.boxes);
  std::free(scene.talks);
  scene.commandStorage = nullptr;
  scene.boxes = nullptr;
  scene.talks = nullptr;
}

// Hands the whole pages of a block that holds only zeros back to the system: they read as zeros
// again and take no memory until they are written. Reading a never-written page makes it
// resident, so a block scanned for used entries is given back once it is clear.
static void ReleaseZeroPages(void* p, size_t bytes) {
#if defined(__linux__)
  const long ps = sysconf(_SC_PAGESIZE);
  if (ps <= 0) return;
  const uintptr_t page = uintptr_t(ps);
  const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
  (void)p;
  (void)bytes;
#endif
}

void RebuildSceneBoxes(SCENE_DATA& scene) {
  if (!scene.boxes || !scene.commandStorage) return;
  // Cleared in place: the tables keep their addresses. A command is written only when it holds
  // something, so command pages that were never used stay untouched.
  static const EVENT_CMD kZero{};
  for (int i = 0; i < kBoxesPerScene * kCommandsPerBox; ++i) {
    EVENT_CMD& cmd = scene.commandStorage[i];
    if (std::memcmp(&cmd, &kZero, sizeof cmd) != 0) {
      ClearCommand(cmd);
      std::memset(static_cast<void*>(&cmd), 0, sizeof cmd);
    }
  }
  ReleaseZeroPages(scene.commandStorage, sizeof(EVENT_CMD) * kBoxesPerScene * kCommandsPerBox);
  for (int i = 0; i < kBoxesPerScene; ++i) {
    EVENT_BOX& box = scene.boxes[i];
    std::free(box.points);
    std::memset(static_cast<void*>(&box), 0, sizeof box);
    box.commands = scene.commandStorage + i * kCommandsPerBox;
    box.size = VEC3{10.0f, 10.0f, 10.0f};
    box.pointCount = 1;
    SetBoxPointStorage(box, 1);
  }
}

void FreeGameData(GAME_DATA* gd) {
  if (!gd) return;
  if (gd->scenes) {
    for (int i = 0; i < kSceneCount; ++i) FreeSceneStorage(gd->scenes[i]);
  }
  std::free(gd->characters);
  std::free(gd->magics);
  std::free(gd->levelUps);
  std::free(gd->items);
  std::free(gd->shops);
  std::free(gd->battles);
  std::free(gd->scenes);
  std::free(gd->mainEvents);
  std::free(gd->histories);
  std::free(gd->hints);
  std::free(gd->boxFilterList);
  std::free(gd->mainEventMarks);
  std::free(gd->party);
  std::free(gd->inventoryIds);
  std::free(gd->inventoryQty);
  std::free(gd->sceneNpcs);
  FreeLayouts(gd->layouts);
  gd->~GAME_DATA();
  std::free(gd);
}

SCENE_DATA* SceneAt(GAME_DATA& gd, int scene) {
  if (!gd.scenes || scene < 0 || scene >= kSceneCount) return nullptr;
  return &gd.scenes[scene];
}

EVENT_BOX* BoxAt(GAME_DATA& gd, int scene, int box) {
  SCENE_DATA* s = SceneAt(gd, scene);
  if (!s || !s->boxes || box < 0 || box >= kBoxesPerScene) return nullptr;
  return &s->boxes[box];
}

EVENT_CMD* CommandAt(GAME_DATA& gd, int scene, int box, int command) {
  EVENT_BOX* b = BoxAt(gd, scene, box);
  if (!b || !b->commands || command < 0 || command >= kCommandsPerBox) return nullptr;
  return &b->commands[command];
}

EVENT_CMD* ScriptedMoveCommand(GAME_DATA& gd, const SCRIPTED_MOVE& move) {
  if (!move.used) return nullptr;
  EVENT_CMD* cmd = CommandAt(gd, gd.scriptedMoves.scene, move.box, move.command);
  if (!cmd || cmd->code != CMD_MOVE || !cmd->block) return nullptr;
  return cmd;
}
