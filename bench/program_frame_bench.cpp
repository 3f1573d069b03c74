// One world frame (RenderFrame) of the program on the OpenGL device at 640 x 480, in the generated
// scene of 20,000 textured faces with the hero and ten NPCs. Reports the frame time and the
// process's resident memory once everything is loaded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_world.h"

namespace {

double ResidentMegabytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

void BM_ProgramFrame(benchmark::State& state) {
  const std::string& dir = benchworld::DataFolder();
  if (dir.empty()) {
    state.SkipWithError("the sample data could not be made");
    return;
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  {
    // The first run's figures: later runs reuse memory the allocator kept.
    static const double atStart = ResidentMegabytes();
    static double afterStart = 0.0, afterLoad = 0.0;
    state.counters["before_start_MB"] = atStart;
    benchworld::Program p(dir, qv::DeviceBackend::OpenGL);
    if (!p.started) {
      state.SkipWithError("the program could not start");
    } else {
      GameView& view = p.main->View();
      GAME_DATA& gd = *p.main->m_GameData;
      if (afterStart == 0.0) afterStart = ResidentMegabytes();
      state.counters["after_start_MB"] = afterStart;
      benchworld::PlacePeople(gd);
      gd.triggerLock = 0;
      view.SwitchScene(benchworld::kScene, -1, 0, 1);
      p.main->BeginGameLoop();
      for (int i = 0; i < 3; ++i) p.main->RenderFrame();
      if (afterLoad == 0.0) afterLoad = ResidentMegabytes();
      state.counters["resident_MB"] = afterLoad;
      for (auto _ : state) p.main->RenderFrame();
      int npcs = 0;
      for (int i = 0; i < std::min<int>(gd.npcCount, kSceneNpcCount); ++i) npcs += gd.sceneNpcs[i].slot >= 0;
      state.counters["npcs_in_view"] = npcs;
      state.counters["frames"] = static_cast<double>(p.main->m_FrameCount);
    }
  }
  std::filesystem::current_path(previous);
}
BENCHMARK(BM_ProgramFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// How much of the resident memory GAME_DATA's fixed-capacity tables take on their own.
void BM_GameDataResident(benchmark::State& state) {
  for (auto _ : state) {
    const double before = ResidentMegabytes();
    GAME_DATA* gd = AllocGameData();
    InitGameData(gd);
    state.counters["game_data_MB"] = ResidentMegabytes() - before;
    FreeGameData(gd);
  }
}
BENCHMARK(BM_GameDataResident)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!benchworld::DataFolder().empty()) std::filesystem::remove_all(benchworld::DataFolder());
  return 0;
}
