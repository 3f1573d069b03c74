// Mesh creation and the level-of-detail build.
//
// Scene: a generated scene model of 50,000 faces in 200 children (four textures), read and built
// with CreateMesh in the scene mode on the OpenGL device, against reading the same file's bytes.
// LOD: SetLOD on one child of 1,000, 5,000 and 20,000 vertices (a gently rolling grid), with the
// linear cheapest-vertex scan and with the ordered search that gives the same result.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d3d8/backend.h"
#include "quorvex.h"
#include "resources/lod_build.h"
#include "win32/paths.h"

namespace {

constexpr int kChildren = 200;
constexpr int kGrid = 11;  // 11 x 11 vertices, 200 faces ... plus a strip below: 250 faces a child
// The files go to the temp folder (the program's private folder, see
// tests/support/private_folder.cpp).
const std::string& Dir() {
  static const std::string dir = (std::filesystem::temp_directory_path() / "qv-mesh-bench").string();
  return dir;
}

void WriteBmp(const std::string& path, uint32_t colour) {
  std::vector<uint8_t> b(54 + 16, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  b[26] = 1;
  b[28] = 24;
  for (int p = 0; p < 4; ++p) {
    const size_t row = 54 + size_t(p / 2) * 8 + size_t(p % 2) * 3;
    b[row] = colour & 0xFF;
    b[row + 1] = (colour >> 8) & 0xFF;
    b[row + 2] = (colour >> 16) & 0xFF;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// A child of a grid with `side` x `side` vertices over a rolling surface.
void FillGrid(CHILD_V20& c, int side, float x0, float z0, int subsetCount) {
  const int n = side * side;
  c.meshIndex = -1;
  c.renderVertexCount = n;
  c.vertexCount = n;
  c.subsetCount = subsetCount;
  c.subsets = new int32_t[subsetCount];
  for (int s = 0; s < subsetCount; ++s) c.subsets[s] = s;
  c.vertices = new MODEL_VERTEX[n];
  for (int i = 0; i < n; ++i) {
    const float x = x0 + float(i % side), z = z0 + float(i / side);
    c.vertices[i] = MODEL_VERTEX{D3DXVECTOR3(x, 0.3f * std::sin(x * 0.7f) * std::cos(z * 0.45f), z),
                                 D3DXVECTOR3(0, 1, 0), x * 0.1f, z * 0.1f, 0, 0xFF808080};
  }
  const int quads = (side - 1) * (side - 1);
  c.faceCount = 2 * quads;
  c.faces = new WORD[c.faceCount][3];
  int f = 0;
  for (int r = 0; r + 1 < side; ++r) {
    for (int q = 0; q + 1 < side; ++q) {
      const WORD a = WORD(r * side + q), b = WORD(a + 1), d = WORD(a + side), e = WORD(d + 1);
      c.faces[f][0] = a, c.faces[f][1] = b, c.faces[f][2] = e, ++f;
      c.faces[f][0] = a, c.faces[f][1] = e, c.faces[f][2] = d, ++f;
    }
  }
  c.matrices = new D3DXMATRIX[1];
  D3DXMatrixIdentity(&c.matrices[0]);
  c.boxMax = D3DXVECTOR3(x0 + side, 1, z0 + side);
  c.boxMin = D3DXVECTOR3(x0, -1, z0);
}

struct SceneFixture {
  SceneFixture() {
    mkdir(Dir().c_str(), 0755);
    if (chdir(Dir().c_str()) != 0) std::perror("chdir");
    for (int t = 0; t < 4; ++t) WriteBmp("tex" + std::to_string(t) + ".bmp", 0x204060u * (t + 1));
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    engine = new QUORVEX();
    ok = engine->Init(nullptr, nullptr, nullptr, SET_GAME{640, 480, 32, 0, 1}, CRect(), 0);
    // 200 children of a 12 x 12 grid (242 faces) plus 8 more faces: 250 faces each, 50,000 in all.
    QUORVEXOBJ_V20 m{};
    std::snprintf(m.name, sizeof m.name, "bench");
    m.keyCount = 1;
    m.keysPerSecond = 30;
    m.childCount = kChildren;
    m.children = new CHILD_V20[kChildren]();
    m.materialCount = 4;
    m.materials = new TEXTURE_V20[4]();
    for (int t = 0; t < 4; ++t) {
      std::snprintf(m.materials[t].file, sizeof m.materials[t].file, "tex%d.bmp", t);
      m.materials[t].alphaTrack = new float[1]();
    }
    for (int i = 0; i < kChildren; ++i) {
      CHILD_V20& c = m.children[i];
      std::snprintf(c.name, sizeof c.name, "part%03d", i);
      FillGrid(c, 12, float(i % 20) * 12.0f, float(i / 20) * 12.0f, 1);
      c.subsets[0] = i % 4;
      // Eight more faces: a 250-face child.
      WORD(*faces)[3] = new WORD[250][3];
      std::memcpy(faces, c.faces, sizeof(WORD) * 3 * 242);
      for (int f = 242; f < 250; ++f) faces[f][0] = 0, faces[f][1] = WORD(f - 241), faces[f][2] = WORD(f - 240);
      delete[] c.faces;
      c.faces = faces;
      c.faceCount = 250;
      c.lodMap = nullptr;
    }
    path = Dir() + "/scene.qve";
    engine->Save(&m, path.c_str());
    engine->Close(&m);
  }
  QUORVEX* engine = nullptr;
  bool ok = false;
  std::string path;
};

SceneFixture& Scene() {
  static SceneFixture f;
  return f;
}

void BM_SceneReadBytes(benchmark::State& state) {
  SceneFixture& f = Scene();
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> data;
    qv::ReadWholeFileNative(f.path, &data);
    bytes = data.size();
    benchmark::DoNotOptimize(data.data());
  }
  state.counters["file_bytes"] = double(bytes);
}

void BM_SceneReadAndCreateMesh(benchmark::State& state) {
  SceneFixture& f = Scene();
  if (!f.ok) {
    state.SkipWithError("engine Init failed");
    return;
  }
  int faces = 0;
  for (auto _ : state) {
    QUORVEXOBJ_V20 m{};
    f.engine->Read(&m, "scene.qve");  // a data-folder name: the working directory is the folder
    f.engine->CreateMesh(&m, MESH_SCENE);
    faces = f.engine->GetFaces(&m);
    state.PauseTiming();
    f.engine->ReleaseSceneVB(&m);
    f.engine->Close(&m);
    state.ResumeTiming();
  }
  if (faces != kChildren * 250) state.SkipWithError("the scene did not read back whole");
  state.counters["faces"] = faces;
}

// The LOD build of one grid child of about `n` vertices.
void RunLod(benchmark::State& state, qvlod::CheapestSearch search) {
  const int side = static_cast<int>(std::lround(std::sqrt(double(state.range(0)))));
  CHILD_V20 proto{};
  FillGrid(proto, side, 0, 0, 1);
  const int n = proto.renderVertexCount;
  static QUORVEX* engine = new QUORVEX();
  for (auto _ : state) {
    state.PauseTiming();
    CHILD_V20 c = proto;
    c.vertices = new MODEL_VERTEX[n];
    std::memcpy(c.vertices, proto.vertices, sizeof(MODEL_VERTEX) * n);
    c.faces = new WORD[c.faceCount][3];
    std::memcpy(c.faces, proto.faces, sizeof(WORD) * 3 * c.faceCount);
    c.lodMap = nullptr;
    state.ResumeTiming();
    qvlod::BuildChild(*engine, &c, search);
    state.PauseTiming();
    delete[] c.vertices;
    delete[] c.faces;
    delete[] c.lodMap;
    state.ResumeTiming();
  }
  state.counters["vertices"] = n;
  delete[] proto.vertices;
  delete[] proto.faces;
  delete[] proto.subsets;
  delete[] proto.matrices;
}

void BM_SetLOD_Scan(benchmark::State& state) { RunLod(state, qvlod::CheapestSearch::Scan); }
void BM_SetLOD_Indexed(benchmark::State& state) { RunLod(state, qvlod::CheapestSearch::Indexed); }

}  // namespace

BENCHMARK(BM_SceneReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneReadAndCreateMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetLOD_Scan)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetLOD_Indexed)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
