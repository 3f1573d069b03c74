// Entering a scene: SwitchScene (reading the scene model and the party's and NPCs' character
// models, building their meshes, textures, camera and placement) on the OpenGL device, into a
// generated scene of 20,000 textured faces holding ten NPCs of ten different models; beside it,
// the time to read the same files' bytes, so the two can be compared.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_world.h"

namespace {

using namespace benchworld;
namespace fs = std::filesystem;

// The measured switches go through here, apart from the warming one, so that a profiler can be
// told to count only them (valgrind --tool=callgrind --toggle-collect='*MeasuredSwitch*').
__attribute__((noinline)) void MeasuredSwitch(GameView& view) { view.SwitchScene(kScene, -1, 0, 1); }

void BM_SwitchScene(benchmark::State& state) {
  const std::string& dir = DataFolder();
  if (dir.empty()) {
    state.SkipWithError("the sample data could not be made");
    return;
  }
  const fs::path previous = fs::current_path();
  {
    // 0: the OpenGL device (software renderer); 1: the recording device, which draws nothing: the
    // loading work without the ten loading-screen frames the switch presents.
    const bool recording = state.range(0) == 1;
    Program p(dir, recording ? qv::DeviceBackend::Recording : qv::DeviceBackend::OpenGL);
    if (!p.started) {
      state.SkipWithError("the program could not start");
    } else {
      GameView& view = p.main->View();
      GAME_DATA& gd = *p.main->m_GameData;
      PlacePeople(gd);
      // Three switches first: the generated programs, the three loading pictures (one a switch, in
      // turn) and the allocator's pools are made once per run, not once per switch.
      for (int warm = 0; warm < 3; ++warm) {
        gd.triggerLock = 0;
        view.SwitchScene(kScene, -1, 0, 1);
      }
      for (auto _ : state) {
        state.PauseTiming();
        // Every pass loads everything: no NPC model is kept from the last one.
        for (int slot = 0; slot < kNpcSlots; ++slot) view.ReleaseNpcSlot(slot);
        gd.triggerLock = 0;
        if (recording) qv::rec::ResetAll();
        state.ResumeTiming();
        MeasuredSwitch(view);
      }
      int loaded = 0;
      for (int slot = 0; slot < kNpcSlots; ++slot)
        loaded += view.m_NpcSlot[slot] && view.m_NpcSlot[slot]->model && view.m_NpcSlot[slot]->model->childCount > 0;
      int faces = 0;
      for (int c = 0; view.m_Scene && c < view.m_Scene->childCount; ++c) faces += view.m_Scene->children[c].faceCount;
      state.counters["npc_models"] = loaded;
      state.counters["scene_faces"] = faces;
    }
  }
  fs::current_path(previous);
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
}
BENCHMARK(BM_SwitchScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reading the bytes of the same files, whole, into memory.
void BM_ReadSameFiles(benchmark::State& state) {
  const std::string& dir = DataFolder();
  if (dir.empty()) {
    state.SkipWithError("the sample data could not be made");
    return;
  }
  const std::vector<std::string> files = SwitchFiles(dir);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += data.size();
      benchmark::DoNotOptimize(data.data());
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadSameFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!DataFolder().empty()) fs::remove_all(DataFolder());
  return 0;
}
