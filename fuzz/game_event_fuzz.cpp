// Fuzzes the event command interpreter: random BOXes with random command lists and blocks run
// through the dispatcher for a bounded number of frames on the recording device with a fake
// clock. Talks, choices and fades are finished the way the screens finish them, so lists run on.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "d3d8/backend.h"
#include "data/command_blocks.h"
#include "data/debug_log.h"
#include "runtime/main_dialog.h"
#include "win32/clock.h"
#include "win32/msgbox.h"
#include "win32/settings.h"

namespace {

constexpr int kScene = 3;
constexpr int kFrames = 400;

class NoInput : public LoopInput {
 public:
  bool Fetch(MSG*, bool) override { return false; }
  POINT CursorPos() override { return POINT{0, 0}; }
  void SetCursorPos(POINT) override {}
  bool KeyHeld(int) override { return false; }
  bool Waiting(UINT) override { return false; }
};

struct World {
  qv::FakeClock clock{100000};
  NoInput input;
  std::unique_ptr<MainDialog> main;
  std::string dir;
};

World& TheWorld() {
  static World* w = [] {
    char pattern[] = "/tmp/qv-event-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) abort();
    setenv("XDG_CONFIG_HOME", dir, 1);
    setenv("XDG_STATE_HOME", dir, 1);
    setenv("XDG_RUNTIME_DIR", dir, 1);
    if (chdir(dir) != 0) abort();
    SetDebugLogPath(std::string(dir) + "/debug.txt");
    qv::SetUserSettingsPath(std::string(dir) + "/settings.ini");
    qv::SetMessageBoxHook([](const char*, const char*, UINT) { return IDOK; });
    qv::SetDeviceBackend(qv::DeviceBackend::Recording);
    World* world = new World();
    world->dir = dir;
    world->clock.SetAutoStep(1);
    qv::SetClock(&world->clock);
    qv::SettingsStore& s = qv::UserSettings();
    const std::string key = "Software\\Ardentia\\Veltrane";
    s.SetDword(key, "mode", 0);
    s.SetDword(key, "music", 0);
    s.SetDword(key, "sound", 0);
    s.Save();
    world->main = std::make_unique<MainDialog>();
    world->main->m_GameView->m_Input = &world->input;
    VIEW_OPTIONS options;
    options.windowed = true;
    if (!world->main->OnInitDialog(nullptr, options)) abort();
    world->main->BeginGameLoop();
    return world;
  }();
  return *w;
}

// Reads the input front to back; past its end every byte is 0.
struct Bytes {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  uint8_t Next() { return at < n ? p[at++] : 0; }
};

void RunOnce(const uint8_t* data, size_t size) {
  World& w = TheWorld();
  GameView& view = w.main->View();
  GAME_DATA& gd = *w.main->m_GameData;
  Bytes in{data, size};

  gd.playFlag = 1;
  gd.curScene() = kScene;
  gd.inputMode = MODE_IDLE;
  gd.inputFlags = gd.inputCode = gd.inputArg = 0;
  gd.battle.battleState = 0;
  gd.eventControl = 0;
  gd.cinematicCounter = 0;
  gd.talkKind = 0;
  gd.screen = 2;
  gd.sessionFlag = 1;
  gd.money = static_cast<int32_t>(in.Next()) * 1000;
  SCENE_DATA& scene = gd.scenes[kScene];
  for (int b = 0; b < kBoxesPerScene; ++b) {
    EVENT_BOX& box = scene.boxes[b];
    for (int c = 0; c < kCommandsPerBox; ++c) ClearCommand(box.commands[c]);
    box.boxType = BOX_EMPTY;
    box.commandCount = box.curCommand = 0;
  }
  const int boxes = 1 + in.Next() % 8;
  scene.boxCount = static_cast<uint16_t>(boxes + in.Next() % 3);  // counts past the filled BOXes too
  for (int b = 0; b < boxes; ++b) {
    EVENT_BOX& box = scene.boxes[b];
    box.boxType = in.Next() % 9;
    box.target = in.Next();
    box.mainEvent = static_cast<uint16_t>(in.Next() * 2);  // past the table at times
    box.commandCount = in.Next() % 12;
    for (int c = 0; c < box.commandCount + 1 && c < kCommandsPerBox; ++c) {
      EVENT_CMD& cmd = box.commands[c];
      const uint8_t code = in.Next() % 100;
      SetCommandCode(cmd, code);
      cmd.a = in.Next();
      for (int k = 0; k < CommandBlockSize(code); ++k) SetCmdU8(cmd, k, in.Next());
      // Long blocking waits are cut short: the clock moves on its own but every step is a loop.
      if (code == CMD_WAIT_TIME) SetCmdU32(cmd, 0, CmdU32(cmd, 0) % 3000);
      if (code == CMD_PLAY_MEDIA) SetCmdU8(cmd, 40, 0);
    }
  }
  view.StartEvent(in.Next() % boxes);
  for (int f = 0; f < kFrames && gd.inputMode == MODE_EVENT; ++f) {
    view.UpdateFrame();
    if (gd.pendingSwitch.flag == 1) view.RunPendingSceneSwitch();
    if (gd.pendingEvent.flag == 1) view.RunPendingEvent();
    gd.curScene() = kScene;
    if (gd.talkKind == 18 || gd.talkKind == 19) {
      gd.talkKind = 0;
      view.AdvanceEventCommand(1);
    }
    if (gd.screenEffect.kind == 4) gd.screenEffect.level = 255;
    if (gd.screenEffect.kind == 5) gd.screenEffect.level = 0;
    gd.inputFlags = (in.Next() & 1) ? 0x100 : 0;
  }
  view.ResetInteraction();
}

}  // namespace

// The font library keeps what it parsed at start-up for the life of the process; the leak check
// that libFuzzer runs after an input would report it each time.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libexpat\n"; }

// Every command code runs once before fuzzing, so the libraries' first-use caches (fonts among
// them) are in place and are not reported as leaks of one input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int code = 1; code < 100; ++code) {
    const uint8_t warm[] = {0, 0, 0, 4, 0, 0, 1, static_cast<uint8_t>(code)};
    RunOnce(warm, sizeof warm);
  }
  // The program is shut down at exit before the libraries and the statics it uses go (they were
  // all made by now), so the engine's worker thread is stopped.
  std::atexit([] {
    TheWorld().main.reset();
    std::error_code ec;
    std::filesystem::remove_all(TheWorld().dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunOnce(data, size);
  return 0;
}
