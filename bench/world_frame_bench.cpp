// Cost of one world frame on the OpenGL device: a generated scene of about 20,000 triangles in
// 150 children (opaque, blended and sky children over 40 textures) marked and drawn through the
// fast-scene lists (4 and 5, 0, 1), eight characters, 50 lines of BIG5 text and a 2-D panel.
//
//   SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build-bench/bin/world_frame_bench
//       [--dump FILE.bmp] [--benchmark_repetitions=5 ...]
//
// With --dump the last whole frame drawn at each size is saved (FILE with the width inserted).
// The third argument picks the parts drawn: 1 scene lists, 2 characters, 4 text, 8 panel.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "d3d8/backend.h"
#include "d3dx8/d3dx8tex.h"
#include "quorvex.h"
#include "win32/msgbox.h"

namespace {

// Builds an artificial world directly in the engine's mesh and texture pools and times frames
// drawn from it. Builder collects materials and children and turns them into a model. World owns
// the engine, two such models and the text lines, and has to be used in the order Open, Frame,
// Dump, Close. BM_WorldFrame goes through that order for each set of arguments, with one
// unmeasured frame before the loop. main fills this path from --dump before any benchmark runs,
// and Dump does nothing while it is empty.
std::string g_dumpPath;

// Scene children use textures 1 to 40 and the panel uses 41. Open's colour formula leaves room for
// 41 textures and no more.
constexpr int kTextures = 40;
constexpr int kGrid = 8;  // 8 x 8 quads: 128 triangles a child

// A scene or character model with its buffers made directly in the engine's pools.
class Builder {
 public:
  // Only a reference is kept, so the engine must outlive the builder, and its device must exist by
  // the time Build runs.
  explicit Builder(QUORVEX& e) : e_(e) {}

  // Returns the index the material will have in the built model, starting at 0; Child takes that
  // number.
  int Material(int alphaType) {
    materials_.push_back(alphaType);
    return static_cast<int>(materials_.size()) - 1;
  }
  // Only records the plan; Build makes the buffers. The name is kept as a pointer, so it must last
  // until then, as string literals do.
  void Child(const char* name, int material, int texture, D3DXMATRIX world, float size) {
    children_.push_back({name, material, texture, world, size});
  }

  // Overwrites the model, so it must not own anything yet. Each child leads to a mesh record,
  // which leads to a vertex buffer slot and, through its one subset, to an index buffer slot and a
  // texture.
  void Build(QUORVEXOBJ_V20* model) {
    *model = QUORVEXOBJ_V20{};
    // With a single key, each alphaTrack and each child's matrices need just one entry.
    model->keyCount = 1;
    model->materialCount = static_cast<int>(materials_.size());
    model->materials = new TEXTURE_V20[materials_.size()]{};
    for (size_t i = 0; i < materials_.size(); ++i) {
      TEXTURE_V20& m = model->materials[i];
      m.alphaType = materials_[i];
      m.fadeLast = 1000;
      for (int k = 0; k < 3; ++k) m.diffuse[k] = m.ambient[k] = 1.0f;
      m.alphaTrack = new float[1]{0.3f};
    }
    model->childCount = static_cast<int>(children_.size());
    model->children = new CHILD_V20[children_.size()]{};
    // A grid of 8 quads has 9 vertices a side: 81 vertices and 128 faces.
    const int verts = (kGrid + 1) * (kGrid + 1);
    const int faces = kGrid * kGrid * 2;
    for (size_t i = 0; i < children_.size(); ++i) {
      const Plan& s = children_[i];
      CHILD_V20& c = model->children[i];
      std::snprintf(c.name, sizeof c.name, "%s", s.name);
      c.subsetCount = 1;
      c.subsets = new int32_t[1]{s.material};
      c.faceCount = faces;
      c.renderVertexCount = c.vertexCount = verts;
      // The vertices span -size to size in x and y, and the bump stays within 0.3 in z, so this
      // box holds them. The radius of 2 * size also covers the corners, which lie about 1.41 *
      // size from the centre.
      c.boxMax = D3DXVECTOR3(s.size, s.size, 1);
      c.boxMin = D3DXVECTOR3(-s.size, -s.size, -1);
      c.radius = 2 * s.size;
      c.matrices = new D3DXMATRIX[1]{s.world};
      c.vertices = new MODEL_VERTEX[verts]{};
      const int mesh = e_.GetFreeMesh();
      c.meshIndex = mesh;
      MESH_RECORD& rec = e_.m_Meshes[mesh];
      rec.meshSubsetCount = 1;
      rec.meshSubsets = new MESH_SUBSET[1];
      const int vb = e_.GetFreeVB();
      rec.vbIndex = vb;
      IDirect3DVertexBuffer8* buffer = nullptr;
      e_.m_Device->CreateVertexBuffer(verts * sizeof(RENDER_VERTEX), 0, D3DFVF_RENDER_VERTEX, D3DPOOL_MANAGED, &buffer);
      BYTE* bytes = nullptr;
      buffer->Lock(0, 0, &bytes, 0);
      RENDER_VERTEX* rv = reinterpret_cast<RENDER_VERTEX*>(bytes);
      for (int y = 0; y <= kGrid; ++y) {
        for (int x = 0; x <= kGrid; ++x) {
          // Row 0 is the top edge. For size 28, x = 2 and y = 2 give fx = -14, fy = 14 and v = 2 *
          // 9 + 2 = 20.
          const float fx = -s.size + 2 * s.size * x / kGrid, fy = s.size - 2 * s.size * y / kGrid;
          const float bump = 0.3f * std::sin(x * 0.9f + y * 0.7f);
          const int v = y * (kGrid + 1) + x;
          rv[v] = RENDER_VERTEX{D3DXVECTOR3(fx, fy, bump), D3DXVECTOR3(0, 0, -1), 0xB0FFFFFF,
                                static_cast<float>(x) / kGrid, static_cast<float>(y) / kGrid};
          // The child's own vertices repeat the position and colour in the buffer, so both
          // describe the same surface.
          c.vertices[v].pos = rv[v].pos;
          c.vertices[v].color = 0xB0FFFFFF;
        }
      }
      buffer->Unlock();
      e_.m_VertexBuffers[vb].mainVB = buffer;
      const int ibSlot = e_.GetFreeIndex();
      IDirect3DIndexBuffer8* ib = nullptr;
      e_.m_Device->CreateIndexBuffer(faces * 3 * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
      ib->Lock(0, 0, &bytes, 0);
      WORD* idx = reinterpret_cast<WORD*>(bytes);
      for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
          // The first quad has a = 0, b = 1, cc = 9 and d = 10, giving triangles 0, 1, 10 and 0,
          // 10, 9. The highest index is 80, well within a WORD.
          const WORD a = static_cast<WORD>(y * (kGrid + 1) + x), b = static_cast<WORD>(a + 1);
          const WORD cc = static_cast<WORD>(a + kGrid + 1), d = static_cast<WORD>(cc + 1);
          const WORD quad[6] = {a, b, d, a, d, cc};
          std::memcpy(idx, quad, sizeof quad);
          idx += 6;
        }
      }
      ib->Unlock();
      e_.m_IndexBuffers[ibSlot] = ib;
      rec.meshSubsets[0] = MESH_SUBSET{ibSlot, s.texture, -1, faces};
    }
  }

 private:
  // Child fills this with a brace list, so the order of the fields matters.
  struct Plan {
    const char* name;
    int material, texture;
    D3DXMATRIX world;
    float size;
  };
  QUORVEX& e_;
  std::vector<int> materials_;
  std::vector<Plan> children_;
};

D3DXMATRIX Place(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// stdfont.16 with 64 glyphs of noise: two bytes a row, 16 rows a glyph.
void WriteFont(const std::string& folder) {
  (void)!system(("mkdir -p '" + folder + "/font'").c_str());
  std::string bytes(64 * 32, '\0');
  // The fixed seed gives the same glyphs on every run, so the text costs stay comparable. The
  // bytes come from bits 16 to 23, since the low bits of such a generator repeat after short
  // periods.
  unsigned seed = 12345;
  for (char& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<char>(seed >> 16);
  }
  FILE* f = std::fopen((folder + "/font/stdfont.16").c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct World {
  // Held by pointer so that Close can destroy the engine at a set point, after the models and
  // textures are released.
  std::unique_ptr<QUORVEX> engine;
  QUORVEXOBJ_V20 scene{};
  QUORVEXOBJ_V20 character{};
  std::vector<std::string> lines;
  int uiSlot = -1;

  // Returns false when the working folder cannot be read or the engine does not start. The caller
  // then skips Close, and the engine is destroyed along with World.
  bool Open(int width, int height) {
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    // Answers OK at once, so a message from the engine does not leave an unattended run waiting
    // for a click.
    qv::SetMessageBoxHook([](const char*, const char*, UINT) { return IDOK; });
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return false;
    const std::string folder = std::string(cwd) + "/world_frame_bench_data";
    WriteFont(folder);
    engine = std::make_unique<QUORVEX>();
    QUORVEX& e = *engine;
    // The font is written and the path set before Init, so both are in place when the engine
    // starts.
    std::snprintf(e.m_GamePath, sizeof e.m_GamePath, "%s\\", folder.c_str());
    if (!e.Init(nullptr, nullptr, nullptr, SET_GAME{width, height, 32, 0, 0}, CRect(), 0)) return false;
    e.InitMesh();
    IDirect3DDevice8* d = e.m_Device;
    // 40 textures on records and slots 1 to 40, and one interface texture.
    for (int t = 1; t <= kTextures + 1; ++t) {
      IDirect3DTexture8* tex = nullptr;
      d->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
      D3DLOCKED_RECT lr;
      tex->LockRect(0, &lr, nullptr, 0);
      // (x ^ y) & 8 makes a checkerboard of 8-pixel squares: set at x = 8, y = 0 and clear at 8,
      // 8. The largest tint, 41 * 0x061B2F, still fits in 24 bits; a 42nd texture would spill into
      // the alpha byte. Rows advance by Pitch, which may exceed 64 * 4 bytes.
      for (int y = 0; y < 64; ++y) {
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
        for (int x = 0; x < 64; ++x)
          row[x] = 0xC0000000u | ((((x ^ y) & 8) ? 0xFFFFFFu : 0u) ^ static_cast<DWORD>(t * 0x061B2F));
      }
      tex->UnlockRect(0);
      // Record t points to slot t, so one number names a texture in both tables. Slot 0 is left
      // alone.
      e.m_Textures[t] = tex;
      e.m_TextureRecords[t].kind = 1;
      e.m_TextureRecords[t].slot = t;
    }
    uiSlot = kTextures + 1;

    Builder b(e);
    const int opaque = b.Material(ALPHA_NONE);
    const int blended = b.Material(ALPHA_BLEND);
    const int half = b.Material(ALPHA_HALF);
    // n runs on through all three loops, so the textures keep cycling: the first ground child has
    // n = 4 and texture 5, and n = 40 returns to texture 1.
    int n = 0;
    // 4 sky children, 116 opaque, 30 blended: 150 children of 128 triangles (19,200).
    for (int i = 0; i < 4; ++i, ++n) b.Child(i == 0 ? "##clouds" : "#sky", i % 2 ? blended : opaque, 1 + n % kTextures,
                                         Place(-3000.0f + 2000.0f * i, 800, 4000), 1500.0f);
    // Rows of 11 children at three heights: i = 13 lands at x = -180, y = -15, z = 195.
    for (int i = 0; i < 116; ++i, ++n)
      b.Child("ground", opaque, 1 + n % kTextures, Place(-300.0f + 60.0f * (i % 11), -40.0f + 25.0f * (i % 3),
                                                         150.0f + 45.0f * (i / 11)),
              28.0f);
    for (int i = 0; i < 30; ++i, ++n)
      b.Child("glass", i % 2 ? blended : half, 1 + n % kTextures,
              Place(-200.0f + 80.0f * (i % 6), 10.0f, 120.0f + 60.0f * (i / 6)), 20.0f);
    b.Build(&scene);

    // Ten overlapping parts make 1,280 triangles a character, 10,240 for the eight drawn. They use
    // textures 1 to 10, which the scene uses too.
    Builder cb(e);
    const int skin = cb.Material(ALPHA_NONE);
    for (int i = 0; i < 10; ++i) cb.Child("part", skin, 1 + i, Place(0, 4.0f * i, 0), 4.0f);
    cb.Build(&character);

    e.m_CameraEye = D3DXVECTOR3(0, 60, -150);
    e.m_CameraAt = D3DXVECTOR3(0, 0, 200);
    e.m_CameraUp = D3DXVECTOR3(0, 1, 0);
    e.m_ViewRange = 20000.0f;
    e.m_FarPlane = 25000.0f;
    // UpdateCamera takes no arguments, so the camera fields above must be set first.
    e.UpdateCamera();
    e.GetCameraPlane(20000.0f);
    e.m_TimeFlag[3] = 1;
    // 50 lines of 12 BIG5 characters from 40 glyphs, with a colour escape in each.
    for (int l = 0; l < 50; ++l) {
      std::string s = l % 2 ? "@1" : "@0";
      for (int k = 0; k < 12; ++k) {
        const int g = (l * 7 + k) % 40;
        s += static_cast<char>(0xA4);
        s += static_cast<char>(0x40 + g);
      }
      lines.push_back(s);
    }
    return true;
  }

  void Frame(int parts) {
    QUORVEX& e = *engine;
    // Reset on every frame, so the count read after the loop belongs to one frame and not to the
    // whole run.
    e.m_FaceCount = 0;
    e.Clear(0xFF304050);
    if (parts & 1) {
      // The marking comes before the lists are drawn. The sky goes first and the blended list
      // last, because blended faces mix with what is already in the frame; blending is switched
      // off for the opaque list and on again for the last.
      e.MarkFastScene(&scene);
      e.SetTextureState(2);
      e.RenderFastScene(&scene, FAST_SKY_OPAQUE);
      e.RenderFastScene(&scene, FAST_SKY_ALPHA);
      e.MarkSceneAutoAlpha(&scene, 0);
      e.m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      e.RenderFastScene(&scene, FAST_OPAQUE);
      e.RenderFastScene(&scene, FAST_HIDDEN);
      e.m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      e.RenderFastScene(&scene, FAST_ALPHA);
      e.SetTextureState(1);
    }
    if (parts & 2) {
      for (int i = 0; i < 8; ++i)
        e.RenderMan(&character, D3DXVECTOR3(-140.0f + 40.0f * i, -20.0f, 60.0f), 0.4f * i, 0, 0);
    }
    const int w = e.m_GameSettings.width, h = e.m_GameSettings.height;
    // Tested before bit 4 so that the text is drawn after the panel. They overlap: at height 480
    // the panel begins at y = 330 and the last text row is at 10 + 17 * 24 = 418.
    if (parts & 8) {
      e.RenderFullColor(20, h - 150, w - 40, 130, 0.1f, 0xDCAAE6FA);
      e.RenderLine(19, h - 151, w - 39, 131, 0.09f, 0xC80A0A0A);
      e.Render2D(uiSlot, RECT{w - 170, h - 140, w - 30, h - 30}, RECT{0, 0, 64, 64}, 1.0f, 255, true);
    }
    if (parts & 4) {
      for (int l = 0; l < 50; ++l)
        e.RenderBig5(10 + (l / 25) * (w / 2), 10 + 17 * (l % 25), const_cast<char*>(lines[l].c_str()), 16,
                     0xFFFFFFFF, 0xFF000000, 0);
    }
    e.m_Device->Present(nullptr, nullptr, nullptr, nullptr);
    // One pixel read back: the frame has been drawn when it arrives.
    IDirect3DSurface8* back = nullptr;
    if (SUCCEEDED(e.m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
      D3DLOCKED_RECT lr;
      RECT one{0, 0, 1, 1};
      if (SUCCEEDED(back->LockRect(&lr, &one, D3DLOCK_READONLY))) back->UnlockRect();
      back->Release();
    }
  }

  void Dump(int width) {
    if (g_dumpPath.empty()) return;
    std::string path = g_dumpPath;
    const size_t dot = path.rfind('.');
    // The width goes before the last dot, so out.bmp becomes out-640.bmp; a path with no dot gets
    // it at the end.
    path.insert(dot == std::string::npos ? path.size() : dot, "-" + std::to_string(width));
    IDirect3DSurface8* back = nullptr;
    if (SUCCEEDED(engine->m_Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
      D3DXSaveSurfaceToFile(path.c_str(), D3DXIFF_BMP, back, nullptr, nullptr);
      back->Release();
    }
  }

  void Close() {
    QUORVEX& e = *engine;
    // Open put these textures into the pool by hand, so they are released by hand. Clearing the
    // slots and records leaves no stale pointer for the engine's own closing calls below, which
    // need the engine alive until the reset.
    for (int t = 1; t <= kTextures + 1; ++t) {
      if (e.m_Textures[t]) e.m_Textures[t]->Release();
      e.m_Textures[t] = nullptr;
      e.m_TextureRecords[t] = QUORVEXMESH_TEXTURE{};
    }
    e.Close(&scene);
    e.Close(&character);
    e.ReleaseMesh();
    e.Close();
    engine.reset();
  }
};

// The measured frames go through here, apart from the warming one, so that a profiler can be told
// to count only them (valgrind --tool=callgrind --toggle-collect='*MeasuredFrame*').
__attribute__((noinline)) void MeasuredFrame(World& w, int parts) { w.Frame(parts); }

void BM_WorldFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  // The library may call this function several times while it settles on a pass count. Each call
  // opens a new world, outside the timed loop.
  World w;
  if (!w.Open(width, height)) {
    state.SkipWithError("no GL engine");
    return;
  }
  const int parts = static_cast<int>(state.range(2));
  w.Frame(parts);  // warm the caches and the generated programs
  for (auto _ : state) MeasuredFrame(w, parts);
  state.counters["faces"] = w.engine->m_FaceCount;
  // Only full frames are saved: the partial runs are also 640 wide and would overwrite the same
  // file.
  if (parts == 15) w.Dump(width);
  w.Close();
}
// Measured by the wall clock, because CPU time would miss waiting for drawing done outside this
// thread.
BENCHMARK(BM_WorldFrame)
    ->Args({640, 480, 15})
    ->Args({1024, 768, 15})
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({640, 480, 4})
    ->Args({640, 480, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Receives the arguments without --dump and its file name. A --dump at the very end has no name
  // after it and is passed on to the library.
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      // Made absolute before the chdir below, so a relative name still refers to the folder the
      // program was started in.
      g_dumpPath = std::filesystem::absolute(argv[++i]).string();
      continue;
    }
    rest.push_back(argv[i]);
  }
  // The engine's log and the generated data folder go to the working folder: the temp folder, in
  // the program's private folder (tests/support/private_folder.cpp).
  if (chdir(std::filesystem::temp_directory_path().c_str()) != 0) std::perror("chdir");
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
