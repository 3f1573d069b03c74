// The benchmarks' world: a copy of the sample game's folder whose first scene is replaced by a
// generated scene of 20,000 textured faces holding ten NPCs of ten different models, and the
// program started on it.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/recording.h"
#include "runtime/main_dialog.h"
#include "sample_data.h"
#include "win32/msgbox.h"
#include "win32/settings.h"

namespace benchworld {

namespace fs = std::filesystem;

constexpr int kScene = 26;
constexpr int kNpcModelCount = 10;
constexpr int kFirstNpcModel = 40;

class NoInput : public LoopInput {
 public:
  bool Fetch(MSG*, bool) override { return false; }
  POINT CursorPos() override { return POINT{320, 240}; }
  void SetCursorPos(POINT) override {}
  bool KeyHeld(int) override { return false; }
  bool Waiting(UINT) override { return false; }
};

// A ground of n x n textured quads (two faces each) and a small collision layer.
inline bool WriteScene(QUORVEX& engine, const std::string& path, int n) {
  QUORVEXOBJ_V20 model{};
  std::snprintf(model.name, sizeof model.name, "switch");
  model.keyCount = 1;
  model.keysPerSecond = 30;
  model.materialCount = 1;
  model.materials = new TEXTURE_V20[1]();
  TEXTURE_V20& t = model.materials[0];
  std::snprintf(t.name, sizeof t.name, "ground");
  std::snprintf(t.folder, sizeof t.folder, "texture\\");
  std::snprintf(t.file, sizeof t.file, "grass.dds");
  t.texWidth = t.texHeight = 64;
  t.texBits = 32;
  t.fadeLast = 1;
  t.alphaTrack = new float[1]{1.0f};
  for (int i = 0; i < 3; ++i) t.ambient[i] = t.diffuse[i] = 1.0f;
  model.childCount = 2;
  model.children = new CHILD_V20[2]();
  const float size = 12.0f, half = n * size * 0.5f;
  auto fill = [&](CHILD_V20& c, const char* name, int cells) {
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.meshIndex = -1;
    const float step = 2.0f * half / cells;
    std::vector<MODEL_VERTEX> v;
    for (int z = 0; z < cells; ++z)
      for (int x = 0; x < cells; ++x) {
        const float x0 = x * step - half, z0 = z * step - half;
        const float corners[4][2] = {{x0, z0}, {x0, z0 + step}, {x0 + step, z0 + step}, {x0 + step, z0}};
        for (int k = 0; k < 4; ++k) {
          MODEL_VERTEX m{};
          m.pos = D3DXVECTOR3(corners[k][0], 0.0f, corners[k][1]);
          m.normal = D3DXVECTOR3(0, 1, 0);
          m.u = (k == 2 || k == 3) ? 1.0f : 0.0f;
          m.v = (k == 1 || k == 2) ? 1.0f : 0.0f;
          m.color = 0xFFFFFFFF;
          v.push_back(m);
        }
      }
    c.vertexCount = c.renderVertexCount = static_cast<int32_t>(v.size());
    c.vertices = new MODEL_VERTEX[v.size()];
    std::copy(v.begin(), v.end(), c.vertices);
    c.faceCount = cells * cells * 2;
    c.faces = new WORD[c.faceCount][3];
    for (int q = 0; q < cells * cells; ++q) {
      const WORD b = static_cast<WORD>(q * 4);
      const WORD f[2][3] = {{b, static_cast<WORD>(b + 1), static_cast<WORD>(b + 2)},
                            {b, static_cast<WORD>(b + 2), static_cast<WORD>(b + 3)}};
      for (int k = 0; k < 3; ++k) {
        c.faces[2 * q][k] = f[0][k];
        c.faces[2 * q + 1][k] = f[1][k];
      }
    }
    c.subsetCount = 1;
    c.subsets = new int32_t[1]{0};
    c.matrices = new D3DXMATRIX[1];
    c.matrices[0] = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    c.boxMax = D3DXVECTOR3(half, 0, half);
    c.boxMin = D3DXVECTOR3(-half, 0, -half);
    c.radius = half * 1.5f;
    c.drawn = 1;
    c.mapFlag = name[0] == '%' ? 0 : 1;
  };
  fill(model.children[0], "ground", n);
  fill(model.children[1], "%collision", 1);
  model.boxMax = D3DXVECTOR3(half, 0, half);
  model.boxMin = D3DXVECTOR3(-half, 0, -half);
  const bool ok = engine.Save(&model, path.c_str());
  engine.Close(&model);
  return ok;
}

// The sample game's folder with scene 26 replaced by the generated scene and ten NPC models;
// made once per run. Answers the folder, or "" when it could not be made.
inline const std::string& DataFolder() {
  static std::string folder = [] {
    const std::string dir = fs::temp_directory_path() / ("vtrpg-switch-bench-" + std::to_string(getpid()));
    // Made in a child process: the generator's large blocks, allocated and freed here, would
    // change how the allocator serves the program's own (it would stop mapping fresh zeroed pages
    // for them) and so the resident memory measured.
    const pid_t child = fork();
    if (child == 0) {
      std::string error;
      const bool made = sample::MakeSampleData(dir, &error);
      if (!made) std::fprintf(stderr, "sample data: %s\n", error.c_str());
      _exit(made ? 0 : 1);
    }
    int status = 1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return std::string();
    }
    // Models 44..49 are copies of model 40 under their own names: ten files to read.
    for (int m = kFirstNpcModel + 4; m < kFirstNpcModel + kNpcModelCount; ++m) {
      char name[64];
      std::snprintf(name, sizeof name, "/man/man%03d.qva", m);
      fs::copy_file(dir + "/man/man040.qva", dir + name, fs::copy_options::overwrite_existing);
    }
    QUORVEX writer;
    char scene[64];
    std::snprintf(scene, sizeof scene, "/scene/scene%03d.qve", kScene);
    if (!WriteScene(writer, dir + scene, 100)) return std::string();
    return dir;
  }();
  return folder;
}

// The files a switch into the scene reads (the scene, the hero's and the NPCs' models).
inline std::vector<std::string> SwitchFiles(const std::string& dir) {
  std::vector<std::string> files;
  char name[64];
  std::snprintf(name, sizeof name, "/scene/scene%03d.qve", kScene);
  files.push_back(dir + name);
  files.push_back(dir + "/man/man001.qva");
  for (int m = kFirstNpcModel; m < kFirstNpcModel + kNpcModelCount; ++m) {
    std::snprintf(name, sizeof name, "/man/man%03d.qva", m);
    files.push_back(dir + name);
  }
  return files;
}

struct Program {
  NoInput input;
  std::unique_ptr<MainDialog> main;
  bool started = false;

  Program(const std::string& dir, qv::DeviceBackend backend) {
    fs::current_path(dir);
    qv::SetUserSettingsPath(dir + "/settings.ini");
    qv::UserSettings().SetDword("Software\\Ardentia\\Veltrane", "mode", 0);
    qv::UserSettings().SetDword("Software\\Ardentia\\Veltrane", "music", 0);
    qv::UserSettings().SetDword("Software\\Ardentia\\Veltrane", "sound", 0);
    qv::SetMessageBoxHook([](const char*, const char*, UINT) { return IDOK; });
    qv::SetDeviceBackend(backend);
    main = std::make_unique<MainDialog>();
    main->m_GameView->m_Input = &input;
    VIEW_OPTIONS options;
    options.windowed = true;
    started = main->OnInitDialog(nullptr, options);
  }
  ~Program() { main->DestroyWindow(); }
};

// Ten people of ten models in the scene, the opening seen, the hero on the map.
inline void PlacePeople(GAME_DATA& gd) {
  SCENE_DATA& s = gd.scenes[kScene];
  for (int i = 0; i < kNpcModelCount; ++i) {
    EVENT_BOX& b = s.boxes[20 + i];
    b = EVENT_BOX{};
    b.boxType = BOX_CHARACTER;
    b.target = static_cast<uint16_t>(kFirstNpcModel + i);
    b.centre = VEC3{-100.0f + 20.0f * i, 0.0f, -40.0f};
    b.size = VEC3{16, 26, 16};
    b.requiredState = gd.mainEvents[0].state;
  }
  if (s.boxCount < 30) s.boxCount = 30;
  gd.mainEvents[1].state = 1;
  gd.sessionFlag = 0;
  gd.screen = 0;
  gd.playFlag = 1;
  gd.partyIds[0] = 1;
}

}  // namespace benchworld
