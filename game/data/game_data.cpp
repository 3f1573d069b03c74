#include "data/game_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "data/alloc.h"
#include "data/command_blocks.h"
#include "win32/clock.h"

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

void ClearPlayState(GAME_DATA& gd) {
  // The bag and the party's spare ids.
  gd.inventoryCount = 0;
  if (gd.inventoryIds) std::memset(gd.inventoryIds, 0, sizeof(uint16_t) * kInventorySlots);
  if (gd.inventoryQty) std::memset(gd.inventoryQty, 0, sizeof(int32_t) * kInventorySlots);
  for (int i = 4; i < 9; ++i) gd.partyIds[i] = 0;
  gd.controlledHero = 0;
  gd.mouseLock = 0;
  // Messages of the map, the walk toward a person, the last event's command.
  gd.messageShown = 0;
  std::memset(gd.messageText, 0, sizeof gd.messageText);
  std::memset(gd.messagePanel, 0, sizeof gd.messagePanel);
  gd.heroWalking = 0;
  gd.runningBoxType = 0;
  gd.commandTick = 0;
  // A talk, a question, a hover and the screens' return.
  gd.talkKind = 0;
  gd.talkRequest = TALK_REQUEST{};
  std::memset(gd.choiceTexts, 0, sizeof gd.choiceTexts);
  gd.settingsReturn = 0;
  gd.hoverScreen = 0;
  gd.hoverButton = 0;
  std::memset(gd.hoverLabel, 0, sizeof gd.hoverLabel);
  std::memset(gd.hoverLabelText, 0, sizeof gd.hoverLabelText);
  gd.lastCursor[0] = gd.lastCursor[1] = -1;
  gd.choiceKind = gd.choiceAnswer = gd.choiceSelection = 0;
  gd.choicePos[0] = gd.choicePos[1] = 0;
  gd.choiceArg = 0;
  // The world: camera rail, what the last event saved and hid, the screen effect, scripted moves,
  // the scene's people list, the letterbox, the trigger lock.
  std::memset(gd.cameraRail, 0, sizeof gd.cameraRail);
  gd.eventReturn = EVENT_RETURN{};
  std::memset(gd.slotHidden, 0, sizeof gd.slotHidden);
  std::memset(gd.doubleShown, 0, sizeof gd.doubleShown);
  gd.screenEffect = SCREEN_EFFECT{};
  gd.screenEffect.colour = 0xFFFFFFFFu;
  gd.screenEffect.level = 255;
  gd.scriptedMoves = SCRIPTED_MOVES{};
  gd.npcCount = 0;
  for (int i = 0; gd.sceneNpcs && i < kSceneNpcCount; ++i) {
    gd.sceneNpcs[i] = SCENE_NPC{};
    gd.sceneNpcs[i].npcIndex = -1;
    gd.sceneNpcs[i].slot = -1;
  }
  gd.cinematicCounter = 0;
  gd.cinematicStep = 0;
  std::memset(gd.worldSpare, 0, sizeof gd.worldSpare);
  gd.worldSpare[3] = 1;
  gd.triggerLock = 0;
  // The maps, the camera's quake, the keyboard's walk, the cursor's shape.
  gd.minimapRange = 400.0f;
  gd.bigMapShown = 0;
  gd.quakePhase = 0;
  gd.keyboardWalking = 0;
  gd.cursorKind = 0;
  // Deferred work, the story-hint list, the battle ground's walk, the battle.
  gd.pendingSwitch = PENDING_SWITCH{};
  gd.pendingEvent = PENDING_SWITCH{};
  gd.eventBattle = EVENT_BATTLE{};
  gd.hintListShown = 0;
  std::memset(gd.hintList, 0, sizeof gd.hintList);
  gd.encounterDistance = 0.0f;
  gd.encounterStart = VEC3{0.0f, 0.0f, 0.0f};
  std::memset(&gd.battle, 0, sizeof gd.battle);
  ClearBattleHead(gd.battle);
}

GAME_DATA* AllocGameData() {
  void* mem = CheckedCalloc(1, sizeof(GAME_DATA), "GAME_DATA");
  return new (mem) GAME_DATA();
}

namespace {

constexpr size_t kAllTalks = size_t(kSceneCount) * kTalksPerScene;
constexpr size_t kAllBoxes = size_t(kSceneCount) * kBoxesPerScene;
constexpr size_t kAllCommands = kAllBoxes * kCommandsPerBox;

}  // namespace

void AllocSceneStorage(SCENE_DATA* scenes) {
  // Three large zeroed tables, each scene's part one after the other: pages that are never written
  // take no memory, and nothing is cleared when they are had or given back. The BOXes point to
  // their points and the commands to their parameter blocks.
  TALK_DATA* talks = CheckedZeroPagesT<TALK_DATA>(kAllTalks, "scene talks", false);
  EVENT_BOX* boxes = CheckedZeroPagesT<EVENT_BOX>(kAllBoxes, "scene BOXes", true);
  EVENT_CMD* commands = CheckedZeroPagesT<EVENT_CMD>(kAllCommands, "BOX commands", true);
  for (int s = 0; s < kSceneCount; ++s) {
    SCENE_DATA& scene = scenes[s];
    scene.talks = talks + size_t(s) * kTalksPerScene;
    scene.boxes = boxes + size_t(s) * kBoxesPerScene;
    scene.commandStorage = commands + size_t(s) * kBoxesPerScene * kCommandsPerBox;
    for (int i = 0; i < kBoxesPerScene; ++i) {
      scene.boxes[i].commands = scene.commandStorage + i * kCommandsPerBox;
    }
  }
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

namespace {

constexpr size_t kCommandSlots = size_t(kBoxesPerScene) * kCommandsPerBox;

// Calls visit(first, end) for the runs of a block's pages that may hold anything but zeros, as
// byte offsets into the block: the pages this process has touched (in memory or swapped out). A
// page never touched reads as zeros, and reading it would take it in, so a scan of the mostly
// unused command tables walks only what was written. Where the page table cannot be read the
// whole block is one run.
template <class Visit>
void ForEachTouchedRun(const void* p, size_t bytes, Visit visit) {
  if (bytes == 0) return;
#if defined(__linux__)
  const long ps = sysconf(_SC_PAGESIZE);
  const int fd = ps > 0 ? open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC) : -1;
  if (fd >= 0) {
    const uintptr_t page = uintptr_t(ps), begin = reinterpret_cast<uintptr_t>(p), end = begin + bytes;
    const uintptr_t first = begin / page, count = (end - 1) / page - first + 1;
    std::vector<uint64_t> entries(count);
    const ssize_t want = static_cast<ssize_t>(count * sizeof(uint64_t));
    const ssize_t got = pread(fd, entries.data(), static_cast<size_t>(want), static_cast<off_t>(first * sizeof(uint64_t)));
    close(fd);
    if (got == want) {
      constexpr uint64_t kPresentOrSwapped = 3ull << 62;
      for (size_t i = 0; i < count;) {
        if (!(entries[i] & kPresentOrSwapped)) {
          ++i;
          continue;
        }
        size_t j = i + 1;
        while (j < count && (entries[j] & kPresentOrSwapped)) ++j;
        const uintptr_t a = std::max(begin, (first + i) * page), b = std::min(end, (first + j) * page);
        visit(size_t(a - begin), size_t(b - begin));
        i = j;
      }
      return;
    }
  }
#endif
  visit(size_t(0), bytes);
}

// The same for the command slots of a scene: visit(first, end, run) over slot indexes, each run
// holding every slot that shares a byte with the touched pages `run` (byte offsets).
template <class Visit>
void ForEachTouchedCommandRun(const SCENE_DATA& scene, Visit visit) {
  if (!scene.commandStorage) return;
  ForEachTouchedRun(scene.commandStorage, sizeof(EVENT_CMD) * kCommandSlots, [&](size_t a, size_t b) {
    visit(a / sizeof(EVENT_CMD), std::min(kCommandSlots, (b + sizeof(EVENT_CMD) - 1) / sizeof(EVENT_CMD)),
          std::make_pair(a, b));
  });
}

}  // namespace

static void FreeBoxContents(SCENE_DATA& scene) {
  ForEachTouchedCommandRun(scene, [&](size_t first, size_t end, std::pair<size_t, size_t>) {
    for (size_t i = first; i < end; ++i) {
      if (scene.commandStorage[i].block) ClearCommand(scene.commandStorage[i]);
    }
  });
  if (scene.boxes) {
    for (int i = 0; i < kBoxesPerScene; ++i) {
      std::free(scene.boxes[i].points);
      scene.boxes[i].points = nullptr;
      scene.boxes[i].pointStorage = 0;
    }
  }
}

void FreeSceneStorage(SCENE_DATA* scenes) {
  for (int s = 0; s < kSceneCount; ++s) FreeBoxContents(scenes[s]);
  // Scene 0's parts begin the three tables.
  FreeZeroPages(scenes[0].commandStorage, kAllCommands, sizeof(EVENT_CMD), true);
  FreeZeroPages(scenes[0].boxes, kAllBoxes, sizeof(EVENT_BOX), true);
  FreeZeroPages(scenes[0].talks, kAllTalks, sizeof(TALK_DATA), false);
  for (int s = 0; s < kSceneCount; ++s) {
    scenes[s].commandStorage = nullptr;
    scenes[s].boxes = nullptr;
    scenes[s].talks = nullptr;
  }
}

void RebuildSceneBoxes(SCENE_DATA& scene) {
  if (!scene.boxes || !scene.commandStorage) return;
  // Cleared in place: the tables keep their addresses. Only the pages ever written are read, and a
  // command is written only when it holds something, so command pages never used stay untouched.
  // The pages read are handed back once they are clear.
  static const EVENT_CMD kZero{};
  ForEachTouchedCommandRun(scene, [&](size_t first, size_t end, std::pair<size_t, size_t> run) {
    for (size_t i = first; i < end; ++i) {
      EVENT_CMD& cmd = scene.commandStorage[i];
      if (std::memcmp(&cmd, &kZero, sizeof cmd) != 0) {
        ClearCommand(cmd);
        std::memset(static_cast<void*>(&cmd), 0, sizeof cmd);
      }
    }
    ReleaseZeroPages(reinterpret_cast<char*>(scene.commandStorage) + run.first, run.second - run.first);
  });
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
  if (gd->scenes) FreeSceneStorage(gd->scenes);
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
