// One world frame (RenderFrame) of the program on the OpenGL device at 640 x 480: a generated
// scene of ground tiles and blocks, the party of four and ten NPC slots placed in it. Reports the
// frame time and the process's resident memory once everything is loaded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "d3d8/backend.h"
#include "runtime/main_dialog.h"
#include "win32/msgbox.h"
#include "win32/settings.h"

namespace {

class NoInput : public LoopInput {
 public:
  bool Fetch(MSG*, bool) override { return false; }
  POINT CursorPos() override { return POINT{320, 240}; }
  void SetCursorPos(POINT) override {}
  bool KeyHeld(int) override { return false; }
};

double ResidentMegabytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

// A grid of n x n ground tiles (two faces each) of 40 units and a block on every fourth tile,
// all in one collision child and one drawn child.
bool WriteScene(QUORVEX& engine, const std::string& path, int n) {
  QUORVEXOBJ_V20 model{};
  std::snprintf(model.name, sizeof model.name, "bench");
  model.keyCount = 1;
  model.keysPerSecond = 30;
  model.childCount = 2;
  model.children = new CHILD_V20[2]();
  std::vector<D3DXVECTOR3> corners;
  const float size = 40.0f, half = n * size * 0.5f;
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      const float x0 = x * size - half, z0 = z * size - half;
      const float h = ((x + z) % 4 == 0) ? 20.0f : 0.0f;
      corners.insert(corners.end(), {D3DXVECTOR3(x0, h, z0), D3DXVECTOR3(x0, h, z0 + size),
                                     D3DXVECTOR3(x0 + size, h, z0 + size), D3DXVECTOR3(x0 + size, h, z0)});
    }
  }
  const char* names[2] = {"%ground", "ground"};
  for (int i = 0; i < 2; ++i) {
    CHILD_V20& c = model.children[i];
    std::snprintf(c.name, sizeof c.name, "%s", names[i]);
    c.meshIndex = -1;
    c.vertexCount = static_cast<int32_t>(corners.size());
    c.vertices = new MODEL_VERTEX[corners.size()]();
    for (size_t v = 0; v < corners.size(); ++v) {
      c.vertices[v].pos = corners[v];
      c.vertices[v].normal = D3DXVECTOR3(0, 1, 0);
      c.vertices[v].u = (v % 4 == 2 || v % 4 == 3) ? 1.0f : 0.0f;
      c.vertices[v].v = (v % 4 == 1 || v % 4 == 2) ? 1.0f : 0.0f;
      c.vertices[v].color = 0xFF808080;
    }
    c.faceCount = static_cast<int32_t>(corners.size() / 2);
    c.faces = new WORD[c.faceCount][3];
    for (int t = 0; t < c.faceCount / 2; ++t) {
      const WORD b = static_cast<WORD>(t * 4);
      c.faces[2 * t][0] = b;
      c.faces[2 * t][1] = static_cast<WORD>(b + 1);
      c.faces[2 * t][2] = static_cast<WORD>(b + 2);
      c.faces[2 * t + 1][0] = b;
      c.faces[2 * t + 1][1] = static_cast<WORD>(b + 2);
      c.faces[2 * t + 1][2] = static_cast<WORD>(b + 3);
    }
    c.matrices = new D3DXMATRIX[1];
    c.matrices[0] = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    c.boxMax = D3DXVECTOR3(half, 20, half);
    c.boxMin = D3DXVECTOR3(-half, 0, -half);
    c.radius = half * 1.5f;
  }
  model.boxMax = D3DXVECTOR3(half, 20, half);
  model.boxMin = D3DXVECTOR3(-half, 0, -half);
  const bool ok = engine.Save(&model, path.c_str());
  engine.Close(&model);
  return ok;
}

void BM_ProgramFrame(benchmark::State& state) {
  const std::string dir = std::filesystem::temp_directory_path() / ("vtrpg-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  qv::SetUserSettingsPath(dir + "/settings.ini");
  qv::UserSettings().SetDword("Software\\Ardentia\\Veltrane", "mode", 0);
  qv::UserSettings().SetDword("Software\\Ardentia\\Veltrane", "music", 0);
  qv::UserSettings().SetDword("Software\\Ardentia\\Veltrane", "sound", 0);
  qv::SetMessageBoxHook([](const char*, const char*, UINT) { return IDOK; });
  qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
  {
    // The first run's figures: later runs reuse memory the allocator kept.
    static const double atStart = ResidentMegabytes();
    static double afterStart = 0.0, afterLoad = 0.0;
    NoInput input;
    auto main = std::make_unique<MainDialog>();
    state.counters["before_start_MB"] = atStart;
    main->m_GameView->m_Input = &input;
    VIEW_OPTIONS options;
    options.windowed = true;
    if (!main->OnInitDialog(nullptr, options)) {
      state.SkipWithError("the program could not start");
    } else {
      GameView& view = main->View();
      QUORVEX& e = view.m_Engine;
      GAME_DATA& gd = *main->m_GameData;
      if (afterStart == 0.0) afterStart = ResidentMegabytes();
      state.counters["after_start_MB"] = afterStart;
      WriteScene(e, dir + "/bench.qve", 60);
      e.ReleaseSceneVB(view.m_Scene);
      e.Close(view.m_Scene);
      e.Read(view.m_Scene, "bench.qve");
      e.CreateMesh(view.m_Scene, 0);
      for (int i = 0; i < 4; ++i) view.m_Party[i]->pos = D3DXVECTOR3(i * 10.0f, 0, 0);
      for (int i = 0; i < 10; ++i) view.m_NpcSlot[i]->pos = D3DXVECTOR3(-50.0f + i * 10.0f, 0, 30.0f);
      gd.sessionFlag = 0;
      gd.screen = 0;
      gd.curScene() = 0;
      e.m_CameraAt = D3DXVECTOR3(0, 15, 0);
      e.m_CameraEye = D3DXVECTOR3(0, 200, -400);
      main->BeginGameLoop();
      main->RenderFrame();
      if (afterLoad == 0.0) afterLoad = ResidentMegabytes();
      state.counters["resident_MB"] = afterLoad;
      for (auto _ : state) main->RenderFrame();
      state.counters["frames"] = static_cast<double>(main->m_FrameCount);
    }
    main->DestroyWindow();
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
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

BENCHMARK_MAIN();
