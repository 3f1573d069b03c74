// Reading and writing a full database (all 300 scenes with 200 BOXes, 50 commands each and 1000
// dialogue strings) against reading and writing the same bytes raw.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/command_blocks.h"
#include "data/db_files.h"
#include "data/debug_log.h"
#include "data/game_data.h"
#include "win32/paths.h"

namespace {

// Files go to the temp folder (the program's private folder, see tests/support/private_folder.cpp).
std::string TempFile(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Both uses index this table with a remainder of 8, so it must keep exactly eight entries or those
// remainders must change with it.
const uint8_t kCodes[] = {CMD_TALK, CMD_MOVE, CMD_WAIT_CLICK, CMD_CHOICE, CMD_MONEY,
                          CMD_SET_MAIN_EVENT, CMD_PLAY_MEDIA, CMD_BLANK};

// The path members have default initialisers, which run before the constructor's body, so path is
// already set when the body writes the image to it. The file on disk and the image in memory
// therefore hold the same bytes.
struct Fixture {
  Fixture() {
    SetDebugLogPath(TempFile("qv-db-bench-log.txt"));
    gd = AllocGameData();
    InitGameData(gd);
    std::snprintf(gd->dataPath, sizeof gd->dataPath, "%s/", std::filesystem::temp_directory_path().c_str());
    for (int s = 0; s < kSceneCount; ++s) {
      SCENE_DATA& scene = gd->scenes[s];
      for (int b = 0; b < kBoxesPerScene; ++b) {
        EVENT_BOX& box = scene.boxes[b];
        SetRecordText(box.name, "box");
        // Types run from 1 to 7 and never 0: box 6 gets 7 and box 7 starts again at 1.
        box.boxType = static_cast<uint8_t>(1 + b % 7);
        box.pointCount = 3;
        SetBoxPointStorage(box, BoxPointVectors(box));
        for (int c = 0; c < kCommandsPerBox; ++c) {
          SetRecordText(box.commands[c].text, "command");
          // The start shifts by one code per box, so neighbouring boxes differ: command 6 of box 3
          // takes entry 9 % 8 = 1, CMD_MOVE.
          SetCommandCode(box.commands[c], kCodes[(b + c) % 8]);
        }
      }
      scene.talkCount = kTalksPerScene;
      for (int t = 0; t < kTalksPerScene; ++t) SetRecordText(scene.talks[t].text, "text");
    }
    // The boxes were filled by hand, so the recount comes after the last of them and before the
    // image is built from the tables.
    RecountAllScenes(*gd);
    image = BuildDatabaseImage(*gd);
    qv::WriteFileAtomic(path, image.data(), image.size());
  }
  GAME_DATA* gd;
  std::vector<uint8_t> image;
  std::string path = TempFile("qv-db-bench.dat");
  std::string rawPath = TempFile("qv-db-bench-raw.dat");
  std::string outPath = TempFile("qv-db-bench-out.dat");
};

// Built on the first call and shared afterwards. Callers fetch it before their timed loop, so
// filling the tables is not measured. The reading benchmarks load into the same tables that the
// building and writing ones take their data from.
Fixture& F() {
  static Fixture f;
  return f;
}

void BM_ReadRaw(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    // A new vector on every pass, so its allocation is part of the measured time.
    std::vector<uint8_t> bytes;
    qv::ReadWholeFile(f.path, &bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  // The rate is based on the image size here and in the other full-database benchmarks, so their
  // bytes per second compare directly.
  state.SetBytesProcessed(state.iterations() * f.image.size());
}

void BM_ReadDatabase(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDatabase(*f.gd, f.path.c_str()));
  state.SetBytesProcessed(state.iterations() * f.image.size());
}

void BM_ParseValidateCommit(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    // Starts from the image in memory, so no file access is in this figure, unlike
    // BM_ReadDatabase.
    benchmark::DoNotOptimize(
        ApplyDatabaseImage(*f.gd, f.image.data(), f.image.size(), nullptr, nullptr));
  }
  state.SetBytesProcessed(state.iterations() * f.image.size());
}

void BM_BuildImage(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(BuildDatabaseImage(*f.gd).size());
  state.SetBytesProcessed(state.iterations() * f.image.size());
}

void BM_WriteRaw(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) qv::WriteFileAtomic(f.rawPath, f.image.data(), f.image.size());
  state.SetBytesProcessed(state.iterations() * f.image.size());
}

void BM_WriteDatabase(benchmark::State& state) {
  Fixture& f = F();
  // Goes to a file of its own, so the input of the two reading benchmarks stays as the fixture
  // wrote it.
  for (auto _ : state) WriteDatabase(*f.gd, f.outPath.c_str());
  state.SetBytesProcessed(state.iterations() * f.image.size());
}

// Fresh tables as start-up makes them, with a few commands of one scene written.
GAME_DATA* FreshTables() {
  GAME_DATA* gd = AllocGameData();
  InitGameData(gd);
  EVENT_BOX& box = gd->scenes[26].boxes[1];
  for (int c = 0; c < 10; ++c) SetCommandCode(box.commands[c], kCodes[c % 8]);
  return gd;
}

// Ending the program: the tables freed while most of their command pages were never written.
void BM_FreeFreshTables(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Freeing uses the tables up, so each pass needs new ones, made while the clock is stopped.
    GAME_DATA* gd = FreshTables();
    state.ResumeTiming();
    FreeGameData(gd);
  }
}

// Start-up: a small database (one scene of a few BOXes) read into fresh tables.
void BM_ReadSmallDatabaseIntoFreshTables(benchmark::State& state) {
  // The initialiser runs once, before the loop, and frees its own tables; only the bytes stay for
  // later passes.
  static const std::vector<uint8_t> image = [] {
    GAME_DATA* gd = FreshTables();
    gd->scenes[26].boxes[1].boxType = BOX_STORY;
    RecountAllScenes(*gd);
    std::vector<uint8_t> bytes = BuildDatabaseImage(*gd);
    FreeGameData(gd);
    return bytes;
  }();
  for (auto _ : state) {
    state.PauseTiming();
    GAME_DATA* gd = FreshTables();
    state.ResumeTiming();
    // The tables must be new for each pass: after one load their pages have been written, and a
    // second load would no longer measure start-up.
    benchmark::DoNotOptimize(ApplyDatabaseImage(*gd, image.data(), image.size(), nullptr, nullptr));
    state.PauseTiming();
    FreeGameData(gd);
    state.ResumeTiming();
  }
}

// The pass count is fixed because the untimed set-up is large and the library would otherwise pick
// a count from the timed part alone. These two do not call F(), and being registered first they
// normally run before the full tables exist.
BENCHMARK(BM_FreeFreshTables)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadSmallDatabaseIntoFreshTables)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseValidateCommit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDatabase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
