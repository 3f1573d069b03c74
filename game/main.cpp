// VTRPG: the game, and with --editor the content editor.
#include <cstdio>
#include <cstring>
#include <string>

#include "quorvex.h"

static void PrintUsage() {
  std::puts(
      "Usage: VTRPG [--windowed] [--editor] [--data DIR] [--help]\n"
      "  --windowed   play in a window instead of full screen\n"
      "  --editor     start the content editor\n"
      "  --data DIR   use DIR as the data folder (default: the working directory)\n"
      "  --help       show this text");
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage();
      return 0;
    }
  }
  QUORVEX engine;
  std::fprintf(stderr, "VTRPG: %s: the game loop is not built yet; nothing to run.\n", engine.GetVer());
  return 2;
}
