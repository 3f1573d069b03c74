// One look at the disk of the editor pages' file lines: the character page's battle model (a file
// that is not there in a folder of 300 models, which the path lookup reads through for another
// letter case, and one that is there), the battle page's ground file (not there, in that folder)
// and the item page's icon (the tables of an archive of 200 icons). The pages look again at most once in kFileRecheckMs while shown, not at every frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/debug_log.h"
#include "data/game_data.h"
#include "editor/char_pages.h"
#include "editor/item_pages.h"
#include "editor/scene_pages.h"

namespace {

// Files go to the temp folder (the program's private folder, see tests/support/private_folder.cpp).
struct Folder {
  std::string path;
  GAME_DATA* gd = nullptr;
  Folder() {
    path = (std::filesystem::temp_directory_path() / "qv-editor-lines").string();
    std::filesystem::create_directories(path + "/att");
    SetDebugLogPath(path + "/debug.txt");
    for (int id = 1; id <= 300; ++id) {
      if (id == 22) continue;
      char name[32];
      std::snprintf(name, sizeof name, "/att/att%03d.qva", id);
      std::ofstream(path + name) << "model";
    }
    // icon.abs: 200 entries of 64 bytes.
    std::vector<char> bytes;
    auto u32 = [&bytes](uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    };
    u32(200);
    for (int i = 0; i < 200; ++i) {
      char field[40] = {};
      std::snprintf(field, sizeof field, "tool%03d.dds", i == 7 ? 999 : i);
      bytes.insert(bytes.end(), field, field + 40);
    }
    for (int i = 0; i < 200; ++i) u32(64);
    bytes.resize(bytes.size() + 200 * 64, 0);
    std::ofstream(path + "/icon.abs", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    gd = AllocGameData();
    InitGameData(gd);
    std::snprintf(gd->dataPath, sizeof gd->dataPath, "%s/", path.c_str());
    gd->battles[0].teams[0].members[0] = 22;
  }
  ~Folder() {
    FreeGameData(gd);
    std::filesystem::remove_all(path);
  }
};

Folder& TheFolder() {
  static Folder f;
  return f;
}

void BM_BattleModelMissing(benchmark::State& state) {
  const GAME_DATA& gd = *TheFolder().gd;
  for (auto _ : state) benchmark::DoNotOptimize(BattleModelText(gd, 22));
}

void BM_BattleModelThere(benchmark::State& state) {
  const GAME_DATA& gd = *TheFolder().gd;
  for (auto _ : state) benchmark::DoNotOptimize(BattleModelText(gd, 20));
}

void BM_BattleGroundMissing(benchmark::State& state) {
  const GAME_DATA& gd = *TheFolder().gd;
  for (auto _ : state) benchmark::DoNotOptimize(BattleGroundText(gd, 2));
}

void BM_ItemIconThere(benchmark::State& state) {
  const GAME_DATA& gd = *TheFolder().gd;
  for (auto _ : state) benchmark::DoNotOptimize(ItemIconText(gd, 150));
}

void BM_ItemIconMissing(benchmark::State& state) {
  const GAME_DATA& gd = *TheFolder().gd;
  for (auto _ : state) benchmark::DoNotOptimize(ItemIconText(gd, 7));
}

BENCHMARK(BM_BattleModelMissing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleModelThere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleGroundMissing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemIconThere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ItemIconMissing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
