// One frame of lit, textured geometry drawn twice: through the Direct3D-8-shaped device on its
// OpenGL backend, and through plain OpenGL with a hand-written program doing the same lighting
// and texture modulation. Both draw 20,000 triangles in 200 draws of 100, changing the world
// matrix, the material and the texture between draws, and both wait for the frame to finish
// (glFinish) so that the time is what the frame really costs.
//
// Run (Release build with -DQV_BENCH=ON):
//   SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 build-bench/bin/device_frame_bench \
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// After the usual table (whole frames, and the parts of a frame as counters) it prints, per
// size, the layer's and the raw frame times (the medians when repeated), their ratio, and the
// share of pixels where the two images differ.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "d3d8/backend.h"
#include "d3d8/d3d8.h"
#include "d3dx8/d3dx8math.h"

namespace {

// ---- the frame, shared by both paths --------------------------------------------------------

struct Vertex {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
  float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

constexpr int kDraws = 200;
constexpr int kTrianglesPerDraw = 100;
constexpr int kVerticesPerDraw = 3 * kTrianglesPerDraw;
constexpr int kColumns = 20, kRows = 10;  // patches on screen
constexpr int kQuadsX = 10, kQuadsY = 5;  // 50 quads = 100 triangles per patch
constexpr float kPatchW = 0.72f, kPatchH = 1.08f;
constexpr UINT kTextureSize = 256;
static_assert(kColumns * kRows == kDraws && 2 * kQuadsX * kQuadsY == kTrianglesPerDraw);

// One patch: a gently rippled sheet facing the camera (normals toward -z), in its own space.
std::vector<Vertex> MakePatch() {
  auto point = [](int i, int j) {
    float s = float(i) / kQuadsX, t = float(j) / kQuadsY;
    float x = (s - 0.5f) * kPatchW, y = (0.5f - t) * kPatchH;
    const float k = 2.0f * D3DX_PI / kPatchW, a = 0.06f;
    float z = a * std::sin(k * x) * std::cos(k * y);
    // Normal of z = f(x, y) facing -z: (df/dx, df/dy, -1), normalized.
    float dx = a * k * std::cos(k * x) * std::cos(k * y), dy = -a * k * std::sin(k * x) * std::sin(k * y);
    float len = std::sqrt(dx * dx + dy * dy + 1.0f);
    return Vertex{x, y, z, dx / len, dy / len, -1.0f / len, s, t};
  };
  std::vector<Vertex> v;
  for (int j = 0; j < kQuadsY; ++j)
    for (int i = 0; i < kQuadsX; ++i) {
      // Clockwise on screen, as Direct3D's front faces are.
      Vertex a = point(i, j), b = point(i + 1, j), c = point(i, j + 1), d = point(i + 1, j + 1);
      v.insert(v.end(), {a, b, c, c, b, d});
    }
  return v;
}

std::vector<Vertex> MakeGeometry() {
  std::vector<Vertex> patch = MakePatch(), all;
  all.reserve(size_t(kDraws) * kVerticesPerDraw);
  for (int i = 0; i < kDraws; ++i) all.insert(all.end(), patch.begin(), patch.end());
  return all;
}

// Each draw's world matrix: its place in the grid, turned a little about y so that no two agree.
D3DXMATRIX World(int draw) {
  int col = draw % kColumns, row = draw / kColumns;
  D3DXMATRIX r, t, w;
  D3DXMatrixRotationY(&r, 0.25f * std::sin(float(draw) * 0.7f));
  D3DXMatrixTranslation(&t, (float(col) - (kColumns - 1) * 0.5f) * kPatchW,
                        ((kRows - 1) * 0.5f - float(row)) * kPatchH, 0.0f);
  D3DXMatrixMultiply(&w, &r, &t);
  return w;
}

D3DXMATRIX View() {
  D3DXMATRIX v;
  D3DXVECTOR3 eye(0, 0, -9.6f), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&v, &eye, &at, &up);
  return v;
}

D3DXMATRIX Projection(int w, int h) {
  D3DXMATRIX p;
  D3DXMatrixPerspectiveFovLH(&p, 1.0471976f, float(w) / float(h), 0.1f, 25000.0f);
  return p;
}

// The engine's default light set-up: one directional light, white ambient 0.2.
D3DLIGHT8 Light() {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {0.8f, 0.8f, 0.8f, 0.8f};
  l.Specular = {0.3f, 0.3f, 0.3f, 0.3f};
  l.Ambient = {0.5f, 0.5f, 0.5f, 0.5f};
  l.Direction = {0.4f, -0.5f, 1.0f};
  l.Range = 1.8446743e19f;
  l.Attenuation0 = 1.0f;
  l.Falloff = 9999.0f;
  return l;
}
constexpr DWORD kAmbient = 0x33333333;

D3DMATERIAL8 Material(int which) {
  D3DMATERIAL8 m{};
  if (which == 0) {
    m.Diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
    m.Ambient = {0.6f, 0.6f, 0.6f, 1.0f};
    m.Emissive = {0.05f, 0.05f, 0.1f, 1.0f};
  } else {
    m.Diffuse = {0.6f, 0.8f, 1.0f, 1.0f};
    m.Ambient = {0.4f, 0.5f, 0.6f, 1.0f};
    m.Emissive = {0.1f, 0.0f, 0.0f, 1.0f};
  }
  m.Specular = {0.2f, 0.2f, 0.2f, 1.0f};
  m.Power = 8.0f;
  return m;
}

// Texels as 0xAARRGGBB, top row first: smooth waves, so that the two paths' slightly different
// sampling positions do not show as different images.
std::vector<uint32_t> TexturePixels(int which) {
  std::vector<uint32_t> p(size_t(kTextureSize) * kTextureSize);
  const float k = 2.0f * D3DX_PI / float(kTextureSize);
  for (UINT y = 0; y < kTextureSize; ++y)
    for (UINT x = 0; x < kTextureSize; ++x) {
      float s = std::sin(k * float(x)), c = std::cos(k * float(y));
      auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 255.0f)); };
      uint32_t r, g, b;
      if (which == 0) {
        r = byte(170 + 70 * s * c);
        g = byte(150 + 60 * c);
        b = byte(80 + 50 * s);
      } else {
        r = byte(90 + 60 * c);
        g = byte(160 + 60 * s);
        b = byte(200 + 50 * s * c);
      }
      p[size_t(y) * kTextureSize + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  return p;
}

// Images of each path, for the comparison printed at the end: 0xAARRGGBB, top row first.
std::map<std::pair<int, int>, std::vector<uint32_t>> g_LayerImages, g_RawImages;

// The timed frames' parts go through these, apart from the warming frames, so that a profiler can
// be told to count only them (valgrind --tool=callgrind --toggle-collect='*Measured*').
template <typename Frame>
__attribute__((noinline)) void MeasuredDraw(Frame& f) { f.Draw(); }
template <typename Frame>
__attribute__((noinline)) void MeasuredPresent(Frame& f) { f.Present(); }
template <typename Frame>
__attribute__((noinline)) void MeasuredFinish(Frame& f) { f.Finish(); }

// Times whole frames, and reports the parts of a frame as counters in milliseconds: issuing
// the draws, presenting, and waiting for the rasterizer to finish.
template <typename Frame>
void TimeFrames(benchmark::State& state, Frame& f) {
  for (int i = 0; i < 3; ++i) {  // programs built, textures and buffers uploaded
    f.Draw();
    f.Present();
    f.Finish();
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration draw{}, present{}, finish{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    MeasuredDraw(f);
    Clock::time_point t1 = Clock::now();
    MeasuredPresent(f);
    Clock::time_point t2 = Clock::now();
    MeasuredFinish(f);
    Clock::time_point t3 = Clock::now();
    draw += t1 - t0;
    present += t2 - t1;
    finish += t3 - t2;
  }
  auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / double(std::max<int64_t>(1, state.iterations()));
  };
  state.counters["draw_ms"] = ms(draw);
  state.counters["present_ms"] = ms(present);
  state.counters["finish_ms"] = ms(finish);
}

// ---- through the layer ----------------------------------------------------------------------

struct LayerFrame {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  IDirect3DTexture8* tex[2] = {};
  IDirect3DVertexBuffer8* vb = nullptr;
  D3DXMATRIX world[kDraws];
  D3DMATERIAL8 material[2];

  bool Create(int w, int h) {
    qv::SetDeviceBackend(qv::DeviceBackend::OpenGL);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = UINT(w);
    pp.BackBufferHeight = UINT(h);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
      return false;
    for (int i = 0; i < 2; ++i) {
      if (FAILED(dev->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[i])))
        return false;
      D3DLOCKED_RECT lr;
      if (FAILED(tex[i]->LockRect(0, &lr, nullptr, 0))) return false;
      std::vector<uint32_t> texels = TexturePixels(i);
      for (UINT y = 0; y < kTextureSize; ++y)
        memcpy(static_cast<BYTE*>(lr.pBits) + size_t(y) * lr.Pitch, &texels[size_t(y) * kTextureSize],
               kTextureSize * 4);
      tex[i]->UnlockRect(0);
    }
    std::vector<Vertex> geometry = MakeGeometry();
    UINT bytes = UINT(geometry.size() * sizeof(Vertex));
    if (FAILED(dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb))) return false;
    BYTE* data = nullptr;
    if (FAILED(vb->Lock(0, bytes, &data, 0))) return false;
    memcpy(data, geometry.data(), bytes);
    vb->Unlock();

    // The engine's state for a lit, textured model: w-buffer, no culling, normalized normals,
    // colour vertex on (these vertices carry no colour, so the material gives every colour),
    // stage 0 texture times lit diffuse with linear filtering.
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_USEW);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, kAmbient);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    D3DXMATRIX view = View(), proj = Projection(w, h);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    D3DLIGHT8 light = Light();
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->SetVertexShader(kFvf);
    dev->SetStreamSource(0, vb, sizeof(Vertex));
    for (int i = 0; i < kDraws; ++i) world[i] = World(i);
    material[0] = Material(0);
    material[1] = Material(1);
    return true;
  }

  void Draw() {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    dev->BeginScene();
    for (int i = 0; i < kDraws; ++i) {
      dev->SetTransform(D3DTS_WORLD, &world[i]);
      dev->SetMaterial(&material[i & 1]);
      dev->SetTexture(0, tex[(i / 2) & 1]);
      dev->DrawPrimitive(D3DPT_TRIANGLELIST, UINT(i * kVerticesPerDraw), kTrianglesPerDraw);
    }
    dev->EndScene();
  }

  void Present() { dev->Present(nullptr, nullptr, nullptr, nullptr); }
  void Finish() { glFinish(); }  // the device's context is current on this thread after Present

  std::vector<uint32_t> Capture(int w, int h) {
    Draw();
    std::vector<uint32_t> img(size_t(w) * h);
    IDirect3DSurface8* bb = nullptr;
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DLOCKED_RECT lr;
    if (bb && SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      for (int y = 0; y < h; ++y)
        memcpy(&img[size_t(y) * w], static_cast<BYTE*>(lr.pBits) + size_t(y) * lr.Pitch, size_t(w) * 4);
      bb->UnlockRect();
    }
    if (bb) bb->Release();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    return img;
  }

  ~LayerFrame() {
    if (vb) vb->Release();
    for (IDirect3DTexture8* t : tex)
      if (t) t->Release();
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
};

void BM_FrameLayer(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  LayerFrame f;
  if (!f.Create(w, h)) {
    state.SkipWithError("no GL device");
    return;
  }
  g_LayerImages[{w, h}] = f.Capture(w, h);  // also builds the program and uploads everything
  TimeFrames(state, f);
}

// ---- through plain OpenGL -------------------------------------------------------------------

const char* kVertexSource = R"(#version 330
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec3 uToLight;       // camera space, unit length
uniform vec3 uLightDiffuse;
uniform vec3 uAmbient;       // global ambient + the light's ambient
uniform vec4 uMaterial[3];   // diffuse, ambient, emissive
out vec4 vDiffuse;
out vec2 vUv;
void main() {
  gl_Position = uProjection * (uModelView * vec4(aPosition, 1.0));
  vec3 n = normalize(uNormalMatrix * aNormal);
  float nl = max(dot(n, uToLight), 0.0);
  vec3 c = uMaterial[2].rgb + uMaterial[1].rgb * uAmbient + uMaterial[0].rgb * uLightDiffuse * nl;
  vDiffuse = clamp(vec4(c, uMaterial[0].a), 0.0, 1.0);
  vUv = aUv;
}
)";

const char* kFragmentSource = R"(#version 330
in vec4 vDiffuse;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vDiffuse; }
)";

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    fprintf(stderr, "raw GL: shader: %s\n", log);
  }
  return s;
}

// A Direct3D row-vector matrix as the column-major matrix GLSL multiplies from the left.
void ToGl(const D3DMATRIX& m, float out[16]) { memcpy(out, &m, 64); }

struct RawFrame {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, tex[2] = {};
  GLint uModelView = -1, uProjection = -1, uNormalMatrix = -1, uToLight = -1, uLightDiffuse = -1, uAmbient = -1,
        uMaterial = -1;
  D3DXMATRIX world[kDraws], view, proj;
  D3DMATERIAL8 material[2];
  int width = 0, height = 0;

  bool Create(int w, int h) {
    width = w;
    height = h;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("raw", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);

    program = glCreateProgram();
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexSource), fs = Compile(GL_FRAGMENT_SHADER, kFragmentSource);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    glUseProgram(program);
    uModelView = glGetUniformLocation(program, "uModelView");
    uProjection = glGetUniformLocation(program, "uProjection");
    uNormalMatrix = glGetUniformLocation(program, "uNormalMatrix");
    uToLight = glGetUniformLocation(program, "uToLight");
    uLightDiffuse = glGetUniformLocation(program, "uLightDiffuse");
    uAmbient = glGetUniformLocation(program, "uAmbient");
    uMaterial = glGetUniformLocation(program, "uMaterial");
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);

    std::vector<Vertex> geometry = MakeGeometry();
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(geometry.size() * sizeof(Vertex)), geometry.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));

    glGenTextures(2, tex);
    for (int i = 0; i < 2; ++i) {
      glBindTexture(GL_TEXTURE_2D, tex[i]);
      std::vector<uint32_t> texels = TexturePixels(i);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                   texels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }

    glViewport(0, 0, w, h);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    for (int i = 0; i < kDraws; ++i) world[i] = World(i);
    view = View();
    proj = Projection(w, h);
    material[0] = Material(0);
    material[1] = Material(1);
    return true;
  }

  void Draw() {
    glClearColor(0x20 / 255.f, 0x30 / 255.f, 0x40 / 255.f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Per frame: the projection with depth -1..1, the light in camera space, the ambient sum.
    D3DXMATRIX p = proj;
    for (int i = 0; i < 4; ++i) p.m[i][2] = 2.0f * proj.m[i][2] - proj.m[i][3];
    float pm[16];
    ToGl(p, pm);
    glUniformMatrix4fv(uProjection, 1, GL_FALSE, pm);
    D3DLIGHT8 light = Light();
    float d[3];
    for (int j = 0; j < 3; ++j)
      d[j] = light.Direction.x * view.m[0][j] + light.Direction.y * view.m[1][j] + light.Direction.z * view.m[2][j];
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    glUniform3f(uToLight, -d[0] / len, -d[1] / len, -d[2] / len);
    glUniform3f(uLightDiffuse, light.Diffuse.r, light.Diffuse.g, light.Diffuse.b);
    float ambient = float((kAmbient >> 16) & 255) / 255.f;
    glUniform3f(uAmbient, ambient + light.Ambient.r, ambient + light.Ambient.g, ambient + light.Ambient.b);

    for (int i = 0; i < kDraws; ++i) {
      D3DXMATRIX mv;
      D3DXMatrixMultiply(&mv, &world[i], &view);
      float m[16];
      ToGl(mv, m);
      glUniformMatrix4fv(uModelView, 1, GL_FALSE, m);
      // Normals go through the inverse of the upper 3x3 (row vectors: n' = n * inverse-transpose).
      const float(&a)[4][4] = mv.m;
      float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                  a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                  a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
      float inv = 1.0f / det;
      float n[9] = {(a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv, (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv,
                    (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv, (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * inv,
                    (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv, (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv,
                    (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv, (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv,
                    (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv};
      glUniformMatrix3fv(uNormalMatrix, 1, GL_TRUE, n);  // row-major inverse: GLSL's inverse-transpose
      const D3DMATERIAL8& mat = material[i & 1];
      const float mu[12] = {mat.Diffuse.r, mat.Diffuse.g, mat.Diffuse.b, mat.Diffuse.a,
                            mat.Ambient.r, mat.Ambient.g, mat.Ambient.b, mat.Ambient.a,
                            mat.Emissive.r, mat.Emissive.g, mat.Emissive.b, mat.Emissive.a};
      glUniform4fv(uMaterial, 3, mu);
      glBindTexture(GL_TEXTURE_2D, tex[(i / 2) & 1]);
      glDrawArrays(GL_TRIANGLES, i * kVerticesPerDraw, kVerticesPerDraw);
    }
  }

  void Present() { SDL_GL_SwapWindow(window); }
  void Finish() { glFinish(); }

  std::vector<uint32_t> Capture() {
    Draw();
    std::vector<uint32_t> rows(size_t(width) * height), img(rows.size());
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < height; ++y)
      memcpy(&img[size_t(y) * width], &rows[size_t(height - 1 - y) * width], size_t(width) * 4);
    SDL_GL_SwapWindow(window);
    return img;
  }

  ~RawFrame() {
    if (context) {
      SDL_GL_MakeCurrent(window, context);
      glDeleteTextures(2, tex);
      glDeleteBuffers(1, &vbo);
      glDeleteVertexArrays(1, &vao);
      glDeleteProgram(program);
      SDL_GL_MakeCurrent(window, nullptr);
      SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
  }
};

void BM_FrameRawGl(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  RawFrame f;
  if (!f.Create(w, h)) {
    state.SkipWithError("no GL context");
    return;
  }
  g_RawImages[{w, h}] = f.Capture();
  TimeFrames(state, f);
}

// llvmpipe draws on threads of its own: wall time is the cost of a frame.
BENCHMARK(BM_FrameLayer)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameRawGl)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- summary --------------------------------------------------------------------------------

// The console table, then per size: layer ms, raw ms, layer / raw, and the share of pixels
// where the two images differ by more than 8 in some channel.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      std::string name = r.benchmark_name();
      bool layer = name.rfind("BM_FrameLayer/", 0) == 0, raw = name.rfind("BM_FrameRawGl/", 0) == 0;
      if (!layer && !raw) continue;
      std::string size = name.substr(name.find('/') + 1);
      size = size.substr(0, size.find('/', size.find('/') + 1));  // "640/480"
      // With repetitions the median speaks for the size; without, the one run does.
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      Entry& e = m_Sizes[size];
      double ms = r.GetAdjustedRealTime() * MillisecondsPer(r.time_unit);
      double& slot = layer ? e.layer : e.raw;
      bool& fromMedian = layer ? e.layerMedian : e.rawMedian;
      if (median || !fromMedian) slot = ms;
      fromMedian |= median;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // QV_BENCH_IMAGES=DIR keeps both images of each size as PPM files, to look at.
    if (const char* dir = getenv("QV_BENCH_IMAGES")) {
      auto dump = [&](const char* what, const auto& images) {
        for (const auto& [wh, img] : images) {
          std::string path = std::string(dir) + "/" + what + "_" + std::to_string(wh.first) + "x" +
                             std::to_string(wh.second) + ".ppm";
          FILE* f = fopen(path.c_str(), "wb");
          if (!f) continue;
          fprintf(f, "P6 %d %d 255\n", wh.first, wh.second);
          for (uint32_t c : img) {
            unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            fwrite(rgb, 1, 3, f);
          }
          fclose(f);
        }
      };
      dump("layer", g_LayerImages);
      dump("raw", g_RawImages);
    }
    const char* threads = getenv("LP_NUM_THREADS");
    std::ostream& out = GetOutputStream();
    out << "\nframe of " << kDraws * kTrianglesPerDraw << " lit, textured triangles in " << kDraws
        << " draws (LP_NUM_THREADS=" << (threads ? threads : "unset") << ")\n";
    char line[160];
    snprintf(line, sizeof line, "%-10s %10s %10s %8s %14s\n", "size", "layer ms", "raw ms", "ratio", "pixels apart");
    out << line;
    for (const auto& [size, e] : m_Sizes) {
      int w = atoi(size.c_str()), h = atoi(size.c_str() + size.find('/') + 1);
      std::string apart = "-";
      auto a = g_LayerImages.find({w, h}), b = g_RawImages.find({w, h});
      if (a != g_LayerImages.end() && b != g_RawImages.end() && a->second.size() == b->second.size()) {
        size_t differ = 0;
        for (size_t i = 0; i < a->second.size(); ++i)
          for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a->second[i] >> s) & 255) - int((b->second[i] >> s) & 255)) > 8) {
              ++differ;
              break;
            }
        snprintf(line, sizeof line, "%.2f%%", 100.0 * double(differ) / double(a->second.size()));
        apart = line;
      }
      std::string label = std::to_string(w) + "x" + std::to_string(h);
      if (e.layer > 0 && e.raw > 0)
        snprintf(line, sizeof line, "%-10s %10.3f %10.3f %8.3f %14s\n", label.c_str(), e.layer, e.raw,
                 e.layer / e.raw, apart.c_str());
      else
        snprintf(line, sizeof line, "%-10s %10.3f %10.3f %8s %14s\n", label.c_str(), e.layer, e.raw, "-",
                 apart.c_str());
      out << line;
    }
  }

 private:
  struct Entry {
    double layer = 0, raw = 0;
    bool layerMedian = false, rawMedian = false;
  };
  static double MillisecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-6;
      case benchmark::kMicrosecond: return 1e-3;
      case benchmark::kSecond: return 1e3;
      default: return 1.0;
    }
  }
  std::map<std::string, Entry> m_Sizes;
};

}  // namespace

int main(int argc, char** argv) {
  // Mesa's software rasterizer allocates and frees megabytes per frame. With glibc's default
  // thresholds, whether that memory goes back to the system after a frame (to be faulted in again
  // page by page during the next) depends on the heap's history: the same frame measured 12 ms
  // or 35 ms depending on what ran before it. Keeping freed memory makes both paths pay alike.
  // QV_BENCH_MALLOC_DEFAULTS=1 measures with the defaults.
  if (!getenv("QV_BENCH_MALLOC_DEFAULTS")) {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
