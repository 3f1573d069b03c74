// Shared set-up of the game data fuzz targets: one GAME_DATA built once, the debug log kept in
// /tmp.
#pragma once
#include <unistd.h>

#include <string>

#include "data/debug_log.h"
#include "data/game_data.h"

inline GAME_DATA& FuzzGameData() {
  static GAME_DATA* gd = [] {
    SetDebugLogPath("/tmp/qv-game-fuzz-" + std::to_string(getpid()) + ".txt");
    GAME_DATA* g = AllocGameData();
    InitGameData(g);
    return g;
  }();
  return *gd;
}
