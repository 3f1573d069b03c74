// VTRPG: the game, and with --editor the content editor.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "d3d8/backend.h"
#include "runtime/end_steps.h"
#include "runtime/file_faults.h"
#include "runtime/game_app.h"
#include "screens/settings_dialog.h"
#include "win32/display_loss.h"
#include "win32/quit.h"

static void PrintUsage() {
  std::puts(
      "Usage: VTRPG [--windowed] [--editor] [--data DIR] [--help]\n"
      "  --windowed   play in a window instead of full screen\n"
      "  --editor     start the content editor\n"
      "  --data DIR   use DIR as the data folder (default: the working directory)\n"
      "  --help       show this text");
}

// The frames a second to pace the pictures at: 60, or QV_FRAME_RATE when it is a number 1 to 60.
static int FrameRate() {
  const char* v = std::getenv("QV_FRAME_RATE");
  if (!v || !*v) return 60;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < 1 || n > 60) {
    std::fprintf(stderr, "VTRPG: QV_FRAME_RATE=%s is not a number 1 to 60; 60 it is\n", v);
    return 60;
  }
  return static_cast<int>(n);
}

// The signals are the program's from its first moment: SIGINT and SIGTERM ask it to end (each
// step of start-up looks, and the program ends cleanly with status 0), SIGUSR1 asks for a line of
// its state (answered once it has a debug log of its own; it never ends the program). The
// handlers only set flags, so they are put in place before any library's constructors run (which
// on a loaded machine take seconds before main is reached), not only at main. Before that, while
// the system loads the libraries, no code of the program runs: started through vtrpg_start the
// program has these signals held until here, and one sent meanwhile is taken now.
static void InstallSignals(int, char**, char**) {
  InstallQuitSignals();
  InstallStateSignal();
  qv::AdmitHeldSignals();
}
__attribute__((section(".preinit_array"), used)) static void (*const g_installSignals)(int, char**, char**) =
    InstallSignals;

int main(int argc, char** argv) {
  InstallSignals(argc, argv, nullptr);
  // A write beyond the file size limit fails with EFBIG and is told like a full disk, instead of
  // ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // Without its display the program cannot go on: it ends at once, saying so, instead of leaving
  // it to the X library's exit() (whose clean-up would run under the program's running threads).
  qv::EndWhenDisplayGoes("VTRPG");
  VIEW_OPTIONS options;
  const char* dataDir = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage();
      return 0;
    } else if (std::strcmp(argv[i], "--windowed") == 0) {
      options.windowed = true;
    } else if (std::strcmp(argv[i], "--editor") == 0) {
      options.editor = true;
    } else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      dataDir = argv[++i];
    } else {
      std::fprintf(stderr, "VTRPG: unknown option %s\n", argv[i]);
      PrintUsage();
      return 2;
    }
  }
  // The data folder must hold the game; what is wrong with it is told before anything starts.
  if (!EnterDataFolder(dataDir, options.editor, &options.dataFolderLog)) return 1;
  if (QuitRequested()) return 0;
  options.dataChecked = true;
  options.dataFolder = dataDir ? dataDir : "";
  // Pictures come no faster than a 60 Hz display's: walking, turning and every per-frame step keep
  // the pace they were made for where the display gives no vertical sync. QV_FRAME_RATE (1 to 60)
  // paces them slower, as a slow machine would draw them (the play tests use it).
  qv::SetPresentPacing(FrameRate());
  GameApp::s_SettingsDialog = ShowGameSettingsDialog;
  std::atexit([] { EndStep("static clean-up"); });
  GameApp app;
  switch (app.InitInstance(options)) {
    case APP_START_FAILED: return 1;
    default: return 0;
  }
}
