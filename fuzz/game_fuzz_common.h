// Shared set-up of the game data fuzz targets: one GAME_DATA built once. Building it fills in the
// missing settings values and writes them; the settings store and the debug log live in the
// target's private folder.
#pragma once
#include <string>

#include "data/debug_log.h"
#include "data/game_data.h"
#include "fuzz_sandbox.h"

inline GAME_DATA& FuzzGameData() {
  static GAME_DATA* gd = [] {
    SetDebugLogPath(qvfuzz::PrivateDir() + "/debug.txt");
    GAME_DATA* g = AllocGameData();
    InitGameData(g);
    return g;
  }();
  return *gd;
}
