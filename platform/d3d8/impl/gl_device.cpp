// The OpenGL backend (compatibility profile through SDL2). Resources keep their bytes in memory;
// GL copies are made when a draw needs them. The back buffer is a texture the device owns; every
// target is drawn top row first (the shaders negate y; depth 0 to 1) with reversed float depth,
// and Present blits the back buffer into the window.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "d3d8/backend.h"
#include "d3d8/impl/gl_programs.h"
#include "d3d8/impl/objects.h"
#include "d3d8/impl/placement.h"
#include "win32/window.h"

namespace qv {
namespace {
std::atomic<DeviceWindowResolver> g_Resolver{nullptr};
std::atomic<int> g_HeadlessW{0}, g_HeadlessH{0};
std::atomic<bool> g_KeepPresented{false};
}  // namespace
void SetDeviceWindowResolver(DeviceWindowResolver resolver) { g_Resolver = resolver; }
void SetHeadlessWindowSize(int width, int height) {
  g_HeadlessW = width;
  g_HeadlessH = height;
}
void KeepPresentedImages(bool keep) { g_KeepPresented = keep; }

std::atomic<PresentOverlay> g_Overlay{nullptr};
std::atomic<void*> g_OverlayUser{nullptr};
void SetPresentOverlay(PresentOverlay overlay, void* user) {
  g_OverlayUser = user;
  g_Overlay = overlay;
}
std::atomic<PresentedHook> g_PresentedHook{nullptr};
std::atomic<void*> g_PresentedUser{nullptr};
void SetPresentedHook(PresentedHook hook, void* user) {
  g_PresentedUser = user;
  g_PresentedHook = hook;
}
}  // namespace qv

namespace qv::d3d {
namespace {

// Full screen keeps the desktop's mode: the window becomes a borderless window over its whole
// display. It is placed and sized here as well as asked for full screen, so that it covers the
// screen with or without a window manager to honour the request.
void TakeScreen(SDL_Window* window) {
  SDL_Rect bounds;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  if (SDL_GetDisplayBounds(display, &bounds) == 0) {
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
  }
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace

bool QueryGlDesktop(UINT* w, UINT* h, UINT* refresh) {
  // The GL driver stays loaded while the video is up: unloading it with the last window makes its
  // allocations look like leaks and costs a reload per device.
  std::string why;
  if (!qv::EnsureVideo(&why)) {
    fprintf(stderr, "d3d8: %s\n", why.c_str());
    return false;
  }
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) {
    *w = 1024;
    *h = 768;
    *refresh = 60;
    return true;
  }
  *w = UINT(m.w);
  *h = UINT(m.h);
  *refresh = m.refresh_rate > 0 ? UINT(m.refresh_rate) : 60;
  return true;
}

namespace {

using namespace qv::d3d::gl;

// GL names die with their context; they are deleted early only while that context is current.
struct GlObject : BackendData {
  GLuint id = 0;
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  bool Current() const { return id && context && SDL_GL_GetCurrentContext() == context; }
};

struct GlTexture : GlObject {
  GLenum target = GL_TEXTURE_2D;
  // Stored with an alpha channel its format does not have: kept at 1 (opaque) by every write
  // (clears clear it to 1, draws write 1 or blend it as it is, uploads give it 1).
  bool opaqueAlpha = false;
  ~GlTexture() override {
    if (Current()) glDeleteTextures(1, &id);
  }
};

struct GlRenderbuffer : GlObject {
  ~GlRenderbuffer() override {
    if (Current()) glDeleteRenderbuffers(1, &id);
  }
};

struct GlBuffer : GlObject {
  bool rewritten = false;  // its store was made again for data written as it is used
  ~GlBuffer() override {
    if (Current()) glDeleteBuffers(1, &id);
  }
};

bool HasAlpha(D3DFORMAT f) { return GetFormatInfo(f).hasAlpha; }

GLenum CubeFace(UINT face) { return GL_TEXTURE_CUBE_MAP_POSITIVE_X + face; }

GLenum CompareFunc(DWORD f, bool reversed) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return reversed ? GL_GREATER : GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return reversed ? GL_GEQUAL : GL_LEQUAL;
    case D3DCMP_GREATER: return reversed ? GL_LESS : GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return reversed ? GL_LEQUAL : GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum StencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Direct3D's pixel centres lie on integers, GL's half a pixel further: transformed vertices move
// half a pixel right and down (in clip space, 1 / width and -1 / height per unit of w), less
// 1/1024 of a pixel. The rasterizer rounds vertices to 1/256 of a pixel, so that bias leaves
// coverage as it is and only tips attributes that land exactly on a texel boundary at a pixel
// centre onto the texel after it, as Direct3D samples them.
constexpr float kPixelOffset = 1.0f - 2.0f / 1024.0f;

struct SamplerKey {
  DWORD u, v, w, mag, min, mip, aniso, bias, border, maxLevel;
  bool operator<(const SamplerKey& o) const { return memcmp(this, &o, sizeof *this) < 0; }
};

class GlDevice final : public DeviceImpl {
 public:
  GlDevice(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags)
      : DeviceImpl(d3d, adapter, type, focus, flags) {}

  std::vector<uint32_t> presented;
  int presentedW = 0, presentedH = 0;

 protected:
  bool ClearsInMemory() const override { return false; }

  void WindowClientSize(HWND window, UINT* w, UINT* h) override {
    SDL_Window* win = Resolve(window);
    int iw = 0, ih = 0;
    if (win) {
      SDL_GetWindowSize(win, &iw, &ih);
    } else {
      iw = g_HeadlessW;
      ih = g_HeadlessH;
    }
    *w = UINT(std::max(0, iw));
    *h = UINT(std::max(0, ih));
  }

  static SDL_Window* Resolve(HWND window) {
    DeviceWindowResolver r = g_Resolver;
    if (!r || !window) return nullptr;
    return static_cast<SDL_Window*>(r(window));
  }

  HRESULT BackendInit() override {
    // The window's own buffers only receive Present's blit: no depth or stencil there.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    HWND target = m_Present.hDeviceWindow ? m_Present.hDeviceWindow : m_Focus;
    m_Window = Resolve(target);
    if (!m_Window) {
      int w = g_HeadlessW > 0 ? int(g_HeadlessW) : int(m_Present.BackBufferWidth);
      int h = g_HeadlessH > 0 ? int(g_HeadlessH) : int(m_Present.BackBufferHeight);
      m_Window = SDL_CreateWindow("Quorvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      if (!m_Window) {
        fprintf(stderr, "d3d8: cannot create a window: %s\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
      }
      m_OwnWindow = true;
    }
    m_Context = SDL_GL_CreateContext(m_Window);
    if (!m_Context) {
      fprintf(stderr, "d3d8: cannot create a GL context: %s\n", SDL_GetError());
      return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_MakeCurrent(m_Window, m_Context);
    if (epoxy_gl_version() < 33 ||
        (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control"))) {
      fprintf(stderr, "d3d8: OpenGL 3.3 with clip control is needed\n");
      return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_SetSwapInterval(m_Present.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    // The lower-left origin with y negated by the shaders stores Direct3D's top row first, and
    // keeps the rasterizer's tie rule on edges through pixel centres Direct3D's top-left one. The
    // upper-left origin turns that rule over with the rows (bottom-left in the stored rows), which
    // no shift of the rows mends on sloped edges.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glGenFramebuffers(1, &m_DrawFbo);
    glGenFramebuffers(1, &m_ReadFbo);
    glGenVertexArrays(1, &m_Vao);
    glBindVertexArray(m_Vao);
    glGenBuffers(1, &m_StreamVbo);
    glGenBuffers(1, &m_StreamIbo);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDisable(GL_PROGRAM_POINT_SIZE);  // point size comes from D3DRS_POINTSIZE
    if (TakesScreen()) TakeScreen(m_Window);
    return D3D_OK;
  }

  // A full-screen device takes its window's whole screen, unless it is shown in the window.
  bool TakesScreen() const { return !m_Present.Windowed && !m_OwnWindow && !WindowedPresentation(); }

  void BackendShutdown() override {
    if (m_Window) ForgetPlacement(m_Window);
    if (!m_Context) {
      if (m_OwnWindow && m_Window) SDL_DestroyWindow(m_Window);
      return;
    }
    if (MakeCurrent()) {
      m_LastProgram = nullptr;
      m_Programs.Clear();
      for (auto& [k, s] : m_Samplers) glDeleteSamplers(1, &s);
      glDeleteFramebuffers(1, &m_DrawFbo);
      glDeleteFramebuffers(1, &m_ReadFbo);
      glDeleteBuffers(1, &m_StreamVbo);
      glDeleteBuffers(1, &m_StreamIbo);
      glDeleteVertexArrays(1, &m_Vao);
      SDL_GL_MakeCurrent(m_Window, nullptr);
    } else {
      fprintf(stderr, "d3d8: device released away from its GL thread\n");
    }
    m_Samplers.clear();
    SDL_GL_DeleteContext(m_Context);
    m_Context = nullptr;
    if (m_OwnWindow) SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
  }

  HRESULT BackendReset() override {
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    ForgetContextState();
    m_AttachedColor = m_AttachedDepth = 0;
    if (m_Window && TakesScreen()) TakeScreen(m_Window);
    else if (!m_OwnWindow && m_Window) SDL_SetWindowFullscreen(m_Window, 0);
    return D3D_OK;
  }

  void ResourceGone(DeviceChild* child) override {
    m_AttachedColor = m_AttachedDepth = 0;  // a deleted name may come back for another object
    m_AttribsUnknown = true;                // deleting a buffer unbinds it from the attributes
    // Without the context the names stay with it and go when it is deleted.
    if (child->backend) {
      MakeCurrent();
      child->backend.reset();
      ForgetTextureBindings();
    }
  }

  // GL runs on the thread that holds the context. A call from another thread while the context
  // is held elsewhere does no GL work (handing the context over is the device mutex's job).
  bool MakeCurrent() {
    if (!m_Context) return false;
    if (SDL_GL_GetCurrentContext() == m_Context) return true;
    ForgetContextState();  // whoever held the context meanwhile may have changed it
    return SDL_GL_MakeCurrent(m_Window, m_Context) == 0;
  }

  // ---- the context's state as last set -----------------------------------------------------

  // The part of the context's state the draws set, as last sent, so that a draw sends only what
  // changed. Forgotten (all unknown) whenever something else may have changed the context:
  // presentation and its overlay, a reset, the context taken by another. The scissor test is
  // not kept here: the editor's own drawing turns it off between frames.
  struct StateShadow {
    std::optional<bool> depthClamp, blend, depthTest, stencilTest, cull;
    std::optional<std::array<GLenum, 4>> blendFunc;
    std::optional<std::array<GLenum, 2>> blendOp;
    std::optional<GLenum> depthFunc, frontFace, cullFace, polygonMode;
    std::optional<std::array<GLboolean, 4>> colorMask;
    std::optional<GLboolean> depthMask;
    std::optional<std::array<GLuint, 3>> stencilFunc;  // function, reference, mask
    std::optional<std::array<GLenum, 3>> stencilOp;
    std::optional<GLuint> stencilWriteMask;
    std::optional<float> pointSize;
    std::optional<std::array<GLint, 4>> viewport, scissor;
    std::optional<std::array<double, 2>> depthRange;
    std::optional<GLuint> drawFramebuffer;
  };
  StateShadow m_Shadow;

  void ForgetContextState() { m_Shadow = StateShadow{}; }

  // Runs `send` unless `held` already holds `want`.
  template <typename T, typename Send>
  static void Sync(std::optional<T>& held, const T& want, Send send) {
    if (held && *held == want) return;
    held = want;
    send();
  }
  static void Enable(std::optional<bool>& held, GLenum cap, bool on) {
    Sync(held, on, [&] { on ? glEnable(cap) : glDisable(cap); });
  }
  void ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    Sync(m_Shadow.colorMask, std::array<GLboolean, 4>{r, g, b, a}, [&] { glColorMask(r, g, b, a); });
  }
  void DepthMask(GLboolean on) {
    Sync(m_Shadow.depthMask, on, [&] { glDepthMask(on); });
  }
  void StencilMask(GLuint mask) {
    Sync(m_Shadow.stencilWriteMask, mask, [&] { glStencilMask(mask); });
  }
  void Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    Sync(m_Shadow.viewport, std::array<GLint, 4>{x, y, w, h}, [&] { glViewport(x, y, w, h); });
  }
  void Scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    glEnable(GL_SCISSOR_TEST);
    Sync(m_Shadow.scissor, std::array<GLint, 4>{x, y, w, h}, [&] { glScissor(x, y, w, h); });
  }
  void DepthRange(double n, double f) {
    Sync(m_Shadow.depthRange, std::array<double, 2>{n, f}, [&] { glDepthRange(n, f); });
  }

  // Sends `count` floats to a uniform of the program in use, unless it holds them already.
  template <typename Send>
  static void Uniform(const Program& p, UniformSlot slot, GLint location, const float* values, size_t count,
                      Send send) {
    if (location < 0) return;
    std::vector<float>& held = p.sent[slot];
    if (held.size() == count && memcmp(held.data(), values, count * sizeof(float)) == 0) return;
    held.assign(values, values + count);
    send();
  }
  static void Uniform1(const Program& p, UniformSlot slot, GLint location, float v) {
    Uniform(p, slot, location, &v, 1, [&] { glUniform1f(location, v); });
  }
  static void Uniform2(const Program& p, UniformSlot slot, GLint location, float x, float y) {
    const float v[2] = {x, y};
    Uniform(p, slot, location, v, 2, [&] { glUniform2f(location, x, y); });
  }
  static void Uniform4v(const Program& p, UniformSlot slot, GLint location, const float* v, GLsizei n) {
    Uniform(p, slot, location, v, size_t(n) * 4, [&] { glUniform4fv(location, n, v); });
  }
  static void Uniform3v(const Program& p, UniformSlot slot, GLint location, const float* v, GLsizei n) {
    Uniform(p, slot, location, v, size_t(n) * 3, [&] { glUniform3fv(location, n, v); });
  }
  static void UniformMatrix4(const Program& p, UniformSlot slot, GLint location, const float* v, GLsizei n) {
    Uniform(p, slot, location, v, size_t(n) * 16, [&] { glUniformMatrix4fv(location, n, GL_FALSE, v); });
  }

  // The program of a key: the one of the draw before when the key is the same.
  const Program& ProgramFor(const ProgramKey& key) {
    if (m_LastProgram && key == m_LastKey) return *m_LastProgram;
    const Program& p = m_Programs.Get(key);
    m_LastKey = key;
    m_LastProgram = &p;  // the cache's entries stay where they are until it is cleared
    return p;
  }

  // ---- texture units ------------------------------------------------------------------------

  void ActiveUnit(GLuint unit) {
    if (m_ActiveUnit == unit) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    m_ActiveUnit = unit;
  }

  // Binds a texture on the active unit.
  void BindTexture(GLenum target, GLuint id) {
    GLuint* bound = nullptr;
    if (m_ActiveUnit < kMaxStages)
      bound = target == GL_TEXTURE_CUBE_MAP ? &m_Units[m_ActiveUnit].cube : &m_Units[m_ActiveUnit].tex2d;
    if (bound && *bound == id) return;
    glBindTexture(target, id);
    if (bound) *bound = id;
  }

  void BindSampler(GLuint unit, GLuint sampler) {
    if (m_Units[unit].sampler == sampler) return;
    glBindSampler(unit, sampler);
    m_Units[unit].sampler = sampler;
  }

  // Deleting a texture unbinds it, and its name may come back for another texture.
  void ForgetTextureBindings() {
    for (UnitBinding& u : m_Units) u.tex2d = u.cube = kUnknown;
  }

  // ---- GPU copies of surfaces and textures ------------------------------------------------

  // The GL texture that holds a surface: its texture's for texture levels, its own otherwise.
  GlTexture* TextureOf(SurfaceImpl* s, GLenum* faceTarget, GLint* level) {
    if (s->m_Container) {
      GlTexture* t = EnsureTexture(s->m_Container);
      *faceTarget = t->target == GL_TEXTURE_CUBE_MAP ? CubeFace(s->face) : GL_TEXTURE_2D;
      *level = GLint(s->level);
      return t;
    }
    if (!s->backend) {
      auto t = std::make_unique<GlTexture>();
      glGenTextures(1, &t->id);
      BindTexture(GL_TEXTURE_2D, t->id);
      // The back buffer is stored as four bytes in the window's own order (an unsized RGBA
      // texture given BGRA bytes), so that presenting it is a plain copy; a sized or three-channel
      // texture makes the software rasterizer convert every pixel through a drawing pass, some
      // ten times the cost. Without alpha in its format its alpha is kept at 1.
      const bool back = s == m_BackBuffer;
      t->opaqueAlpha = back && !HasAlpha(s->format);
      const GLint internal = back ? GL_RGBA : HasAlpha(s->format) ? GL_RGBA8 : GL_RGB8;
      glTexImage2D(GL_TEXTURE_2D, 0, internal, GLsizei(s->width), GLsizei(s->height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                   nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      s->backend = std::move(t);
      s->dirty = true;
    }
    *faceTarget = GL_TEXTURE_2D;
    *level = 0;
    return static_cast<GlTexture*>(s->backend.get());
  }

  GlTexture* EnsureTexture(TextureBaseImpl* tex) {
    if (!tex->backend) {
      auto t = std::make_unique<GlTexture>();
      t->target = tex->type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
      glGenTextures(1, &t->id);
      BindTexture(t->target, t->id);
      GLenum internal = HasAlpha(tex->format) ? GL_RGBA8 : GL_RGB8;
      for (UINT f = 0; f < tex->faces; ++f)
        for (UINT l = 0; l < tex->levels; ++l) {
          SurfaceImpl* s = tex->Level(f, l);
          glTexImage2D(t->target == GL_TEXTURE_CUBE_MAP ? CubeFace(f) : GL_TEXTURE_2D, GLint(l), internal,
                       GLsizei(s->width), GLsizei(s->height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
          s->dirty = true;
        }
      glTexParameteri(t->target, GL_TEXTURE_MAX_LEVEL, GLint(tex->levels - 1));
      tex->backend = std::move(t);
    }
    return static_cast<GlTexture*>(tex->backend.get());
  }

  void Upload(SurfaceImpl* s) {
    if (!s->dirty || s->bits.empty()) return;
    GLenum target;
    GLint level;
    GlTexture* t = TextureOf(s, &target, &level);
    BindTexture(t->target, t->id);
    const BYTE* data = s->bits.data();
    if (t->opaqueAlpha) {
      // Decoding gives a format without alpha an opaque one, whatever its unused bits hold.
      m_Scratch.resize(size_t(s->width) * s->height * 4);
      DecodeToBgra(s->format, data, s->pitch, s->width, s->height, m_Scratch.data());
      glTexSubImage2D(target, level, 0, 0, GLsizei(s->width), GLsizei(s->height), GL_BGRA, GL_UNSIGNED_BYTE,
                      m_Scratch.data());
    } else if ((s->format == D3DFMT_A8R8G8B8 || s->format == D3DFMT_X8R8G8B8) && s->pitch == s->width * 4) {
      glTexSubImage2D(target, level, 0, 0, GLsizei(s->width), GLsizei(s->height), GL_BGRA, GL_UNSIGNED_BYTE, data);
    } else {
      m_Scratch.resize(size_t(s->width) * s->height * 4);
      DecodeToBgra(s->format, data, s->pitch, s->width, s->height, m_Scratch.data());
      glTexSubImage2D(target, level, 0, 0, GLsizei(s->width), GLsizei(s->height), GL_BGRA, GL_UNSIGNED_BYTE,
                      m_Scratch.data());
    }
    s->dirty = false;
  }

  void UploadTexture(TextureBaseImpl* tex) {
    EnsureTexture(tex);
    for (SurfaceImpl* s : tex->surfaces) Upload(s);
  }

  GLuint DepthBufferOf(SurfaceImpl* ds) {
    if (!ds) return 0;
    if (!ds->backend) {
      auto rb = std::make_unique<GlRenderbuffer>();
      glGenRenderbuffers(1, &rb->id);
      glBindRenderbuffer(GL_RENDERBUFFER, rb->id);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH32F_STENCIL8, GLsizei(ds->width), GLsizei(ds->height));
      ds->backend = std::move(rb);
    }
    return static_cast<GlRenderbuffer*>(ds->backend.get())->id;
  }

  void ReadBack(SurfaceImpl* s) override { ReadBackRect(s, RECT{0, 0, LONG(s->width), LONG(s->height)}); }

  // The surface's memory rows are its texture's rows, top row first.
  void ReadBackRect(SurfaceImpl* s, const RECT& r) override {
    if (s->bits.empty() || !MakeCurrent()) return;
    GLenum target;
    GLint level;
    GlTexture* t = TextureOf(s, &target, &level);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, t->id, level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const UINT w = UINT(r.right - r.left), h = UINT(r.bottom - r.top);
    const UINT bpp = GetFormatInfo(s->format).bytesPerPixel;
    BYTE* at = s->bits.data() + size_t(r.top) * s->pitch + size_t(r.left) * bpp;
    const bool bgra = s->format == D3DFMT_A8R8G8B8 || s->format == D3DFMT_X8R8G8B8;
    if (bgra && s->pitch % 4 == 0) {
      // Straight into the surface's bytes; the unused byte of X8R8G8B8 is set as encoding does.
      glPixelStorei(GL_PACK_ROW_LENGTH, GLint(s->pitch / 4));
      glReadPixels(r.left, r.top, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, at);
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
      if (s->format == D3DFMT_X8R8G8B8)
        for (UINT y = 0; y < h; ++y) EncodeFromBgra(s->format, at + size_t(y) * s->pitch, w, 1, at + size_t(y) * s->pitch, s->pitch);
    } else {
      m_Scratch.resize(size_t(w) * h * 4);
      glReadPixels(r.left, r.top, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, m_Scratch.data());
      EncodeFromBgra(s->format, m_Scratch.data(), w, h, at, s->pitch);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  }

  // Binds the current render target and depth buffer for drawing.
  bool BindTarget() {
    SurfaceImpl* rt = m_RenderTarget;
    if (!rt || rt->bits.empty()) return false;
    Upload(rt);  // bytes written by the caller go under the drawing
    GLenum target;
    GLint level;
    GlTexture* t = TextureOf(rt, &target, &level);
    Sync(m_Shadow.drawFramebuffer, m_DrawFbo, [&] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_DrawFbo); });
    if (m_AttachedColor != t->id || m_AttachedTarget != target || m_AttachedLevel != level) {
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, t->id, level);
      m_AttachedColor = t->id;
      m_AttachedTarget = target;
      m_AttachedLevel = level;
    }
    GLuint depth = DepthBufferOf(m_DepthStencil);
    if (m_AttachedDepth != depth) {
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
      m_AttachedDepth = depth;
    }
    if (!m_DrawBufferSet) {
      glDrawBuffer(GL_COLOR_ATTACHMENT0);
      m_DrawBufferSet = true;
    }
    m_TargetW = rt->width;
    m_TargetH = rt->height;
    m_TargetOpaqueAlpha = t->opaqueAlpha;
    return true;
  }

  void Drawn() {
    m_RenderTarget->gpuNewer = true;
    m_RenderTarget->dirty = false;
    // A software rasterizer starts on the draws only when they are flushed: sent on every so many,
    // they are drawn on its threads while the next ones are prepared here, not all at the end of
    // the frame (the image is the same).
    if (++m_DrawsUnflushed >= kDrawsPerFlush) {
      m_DrawsUnflushed = 0;
      glFlush();
    }
  }

  void ScissorToViewport() {
    const D3DVIEWPORT8& vp = m_State.viewport;
    Scissor(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
  }

  void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                    DWORD stencil) override {
    if (!MakeCurrent() || !BindTarget()) return;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
      mask |= GL_COLOR_BUFFER_BIT;
      ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(float((color >> 16) & 255) / 255.f, float((color >> 8) & 255) / 255.f, float(color & 255) / 255.f,
                   m_TargetOpaqueAlpha ? 1.0f : float(color >> 24) / 255.f);
    }
    if ((flags & D3DCLEAR_ZBUFFER) && m_DepthStencil) {
      mask |= GL_DEPTH_BUFFER_BIT;
      DepthMask(GL_TRUE);
      glClearDepth(1.0 - std::clamp(double(z), 0.0, 1.0));  // reversed depth
    }
    if ((flags & D3DCLEAR_STENCIL) && m_DepthStencil) {
      mask |= GL_STENCIL_BUFFER_BIT;
      StencilMask(0xFF);
      glClearStencil(GLint(stencil & 0xFF));
    }
    if (!mask) return;
    const D3DVIEWPORT8& vp = m_State.viewport;
    if (!rects || count == 0) {
      Scissor(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
      glClear(mask);
    } else {
      for (DWORD i = 0; i < count; ++i) {
        LONG x1 = std::max(rects[i].x1, LONG(vp.X)), y1 = std::max(rects[i].y1, LONG(vp.Y));
        LONG x2 = std::min(rects[i].x2, LONG(vp.X + vp.Width)), y2 = std::min(rects[i].y2, LONG(vp.Y + vp.Height));
        if (x2 <= x1 || y2 <= y1) continue;
        Scissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
      }
    }
    if (flags & D3DCLEAR_TARGET) Drawn();
  }

  // ---- drawing -----------------------------------------------------------------------------

  GLuint Sampler(UINT stage) {
    const auto& t = m_State.stageStates[stage];
    SamplerKey k{t[D3DTSS_ADDRESSU], t[D3DTSS_ADDRESSV], t[D3DTSS_ADDRESSW], t[D3DTSS_MAGFILTER],
                 t[D3DTSS_MINFILTER], t[D3DTSS_MIPFILTER], t[D3DTSS_MAXANISOTROPY], t[D3DTSS_MIPMAPLODBIAS],
                 t[D3DTSS_BORDERCOLOR], t[D3DTSS_MAXMIPLEVEL]};
    auto it = m_Samplers.find(k);
    if (it != m_Samplers.end()) return it->second;
    GLuint s;
    glGenSamplers(1, &s);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(AddressMode(k.u)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(AddressMode(k.v)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(AddressMode(k.w)));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, k.mag == D3DTEXF_POINT || k.mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    bool minLinear = !(k.min == D3DTEXF_POINT || k.min == D3DTEXF_NONE);
    GLint minFilter;
    if (k.mip == D3DTEXF_NONE)
      minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (k.mip == D3DTEXF_POINT)
      minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
      minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, BitsFloat(k.bias));
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(k.maxLevel));
    float border[4] = {float((k.border >> 16) & 255) / 255.f, float((k.border >> 8) & 255) / 255.f,
                       float(k.border & 255) / 255.f, float(k.border >> 24) / 255.f};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
    if (k.min == D3DTEXF_ANISOTROPIC && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
      glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::max<DWORD>(1, k.aniso)));
    m_Samplers.emplace(k, s);
    return s;
  }

  ProgramKey BuildKey(const FvfLayout& l, TextureBaseImpl* bound[8]) {
    ProgramKey k;
    const auto& rs = m_State.renderStates;
    k.rhw = l.rhw;
    k.hasDiffuse = l.diffuse >= 0;
    k.hasSpecular = l.specular >= 0;
    k.texCount = uint8_t(l.texCount);
    for (UINT i = 0; i < l.texCount; ++i) k.texSize[i] = uint8_t(l.texSize[i]);
    k.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    k.alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? uint8_t(rs[D3DRS_ALPHAFUNC]) : 0;
    k.opaqueAlpha = m_TargetOpaqueAlpha && !rs[D3DRS_ALPHABLENDENABLE];
    k.specularAdd = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
    k.hasNormal = l.normal >= 0;
    k.lighting = rs[D3DRS_LIGHTING] && !l.rhw;
    if (k.lighting) {
      k.normalize = rs[D3DRS_NORMALIZENORMALS] ? 1 : 0;
      k.localViewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
      for (const auto& [index, slot] : m_State.lights) {
        if (!slot.enabled || k.lightCount == 8) continue;
        k.lightTypes[k.lightCount++] = uint8_t(slot.light.Type);
      }
      // A colour source the vertices lack falls back to the material.
      auto source = [&](DWORD src) -> uint8_t {
        if (!rs[D3DRS_COLORVERTEX]) return kSrcMaterial;
        if (src == D3DMCS_COLOR1 && l.diffuse >= 0) return kSrcDiffuse;
        if (src == D3DMCS_COLOR2 && l.specular >= 0) return kSrcSpecular;
        return kSrcMaterial;
      };
      k.diffuseSrc = source(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
      k.ambientSrc = source(rs[D3DRS_AMBIENTMATERIALSOURCE]);
      k.specularSrc = source(rs[D3DRS_SPECULARMATERIALSOURCE]);
      k.emissiveSrc = source(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    }
    if (rs[D3DRS_FOGENABLE]) {
      DWORD table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
      if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR) {
        k.fogKind = rs[D3DRS_ZENABLE] == D3DZB_USEW ? kFogTableW : kFogTableZ;
        k.fogFunc = uint8_t(table);
      } else if (vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR && !l.rhw) {
        k.fogKind = kFogVertex;
        k.fogFunc = uint8_t(vertex);
        k.rangeFog = rs[D3DRS_RANGEFOGENABLE] ? 1 : 0;
      } else {
        k.fogKind = kFogSpecularAlpha;
      }
    }
    for (UINT i = 0; i < kMaxStages; ++i) {
      const auto& t = m_State.stageStates[i];
      if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || t[D3DTSS_COLOROP] > D3DTOP_LERP) break;
      StageKey& s = k.stages[i];
      s.colorOp = uint8_t(t[D3DTSS_COLOROP]);
      s.colorArg0 = uint8_t(t[D3DTSS_COLORARG0]);
      s.colorArg1 = uint8_t(t[D3DTSS_COLORARG1]);
      s.colorArg2 = uint8_t(t[D3DTSS_COLORARG2]);
      s.alphaOp = uint8_t(std::min<DWORD>(t[D3DTSS_ALPHAOP], D3DTOP_LERP));
      s.alphaArg0 = uint8_t(t[D3DTSS_ALPHAARG0]);
      s.alphaArg1 = uint8_t(t[D3DTSS_ALPHAARG1]);
      s.alphaArg2 = uint8_t(t[D3DTSS_ALPHAARG2]);
      s.texCoord = uint8_t(t[D3DTSS_TEXCOORDINDEX] & 7);
      s.resultTemp = t[D3DTSS_RESULTARG] == D3DTA_TEMP;
      s.texKind = bound[i] ? (bound[i]->type == D3DRTYPE_CUBETEXTURE ? kTexCube : kTex2D) : kTexNone;
      s.texGen = uint8_t(std::min<DWORD>(t[D3DTSS_TEXCOORDINDEX] >> 16, 3));
      DWORD ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS];
      s.transform = uint8_t(std::min<DWORD>(ttff & 0xFF, 4) | ((ttff & D3DTTFF_PROJECTED) ? 0x80 : 0));
      k.stageCount = uint8_t(i + 1);
    }
    return k;
  }

  static void ColorToFloats(DWORD c, float out[4]) {
    out[0] = float((c >> 16) & 255) / 255.f;
    out[1] = float((c >> 8) & 255) / 255.f;
    out[2] = float(c & 255) / 255.f;
    out[3] = float(c >> 24) / 255.f;
  }

  // Lights go to camera space through the view matrix (row vectors), in the key's order.
  void SetLightingUniforms(const Program& prog, const ProgramKey& key) {
    const D3DMATRIX& v = m_State.transforms[D3DTS_VIEW];
    float diffuse[32] = {}, specular[32] = {}, ambient[32] = {}, atten[32] = {};
    float position[24] = {}, direction[24] = {}, spot[24] = {};
    int n = 0;
    for (const auto& [index, slot] : m_State.lights) {
      if (!slot.enabled || n == key.lightCount) continue;
      const D3DLIGHT8& L = slot.light;
      auto color = [&](float* dst, const D3DCOLORVALUE& c) {
        dst[4 * n] = c.r;
        dst[4 * n + 1] = c.g;
        dst[4 * n + 2] = c.b;
        dst[4 * n + 3] = c.a;
      };
      color(diffuse, L.Diffuse);
      color(specular, L.Specular);
      color(ambient, L.Ambient);
      const float p[3] = {L.Position.x, L.Position.y, L.Position.z};
      float d[3] = {L.Direction.x, L.Direction.y, L.Direction.z};
      for (int j = 0; j < 3; ++j) {
        position[3 * n + j] = p[0] * v.m[0][j] + p[1] * v.m[1][j] + p[2] * v.m[2][j] + v.m[3][j];
        direction[3 * n + j] = d[0] * v.m[0][j] + d[1] * v.m[1][j] + d[2] * v.m[2][j];
      }
      float len = std::sqrt(direction[3 * n] * direction[3 * n] + direction[3 * n + 1] * direction[3 * n + 1] +
                            direction[3 * n + 2] * direction[3 * n + 2]);
      if (len > 0)
        for (int j = 0; j < 3; ++j) direction[3 * n + j] /= len;
      atten[4 * n] = L.Attenuation0;
      atten[4 * n + 1] = L.Attenuation1;
      atten[4 * n + 2] = L.Attenuation2;
      atten[4 * n + 3] = L.Range;
      spot[3 * n] = std::cos(L.Theta * 0.5f);
      spot[3 * n + 1] = std::cos(L.Phi * 0.5f);
      spot[3 * n + 2] = L.Falloff;
      ++n;
    }
    if (n) {
      Uniform4v(prog, kSlotLightDiffuse, prog.lightDiffuse, diffuse, n);
      Uniform4v(prog, kSlotLightSpecular, prog.lightSpecular, specular, n);
      Uniform4v(prog, kSlotLightAmbient, prog.lightAmbient, ambient, n);
      Uniform3v(prog, kSlotLightPosition, prog.lightPosition, position, n);
      Uniform3v(prog, kSlotLightDirection, prog.lightDirection, direction, n);
      Uniform4v(prog, kSlotLightAtten, prog.lightAtten, atten, n);
      Uniform3v(prog, kSlotLightSpot, prog.lightSpot, spot, n);
    }
    const D3DMATERIAL8& m = m_State.material;
    const float mat[16] = {m.Diffuse.r,  m.Diffuse.g,  m.Diffuse.b,  m.Diffuse.a,  m.Ambient.r,  m.Ambient.g,
                           m.Ambient.b,  m.Ambient.a,  m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a,
                           m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a};
    Uniform4v(prog, kSlotMaterial, prog.material, mat, 4);
    Uniform1(prog, kSlotPower, prog.power, m.Power);
    float amb[4];
    ColorToFloats(m_State.renderStates[D3DRS_AMBIENT], amb);
    Uniform4v(prog, kSlotAmbient, prog.ambient, amb, 1);
  }

  // Normals go to camera space through the inverse transpose of world x view's upper 3 x 3; for
  // GLSL's column vectors that is the plain inverse, written here row by row (uploaded with
  // transpose). Computed once per draw rather than per vertex. A singular matrix (a world scaled
  // to nothing) has no inverse: its normals become zero, lit as vertices without a normal.
  static void NormalMatrix(const D3DMATRIX& m, float out[9]) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] = m.m[i][j];
    double c[3][3];  // cofactors
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        c[i][j] = a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1];
      }
    double det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) out[3 * i + j] = det != 0.0 && std::isfinite(det) ? float(c[j][i] / det) : 0.0f;
  }

  static void ToGlsl(const D3DMATRIX& m, float out[16]) {
    // Direct3D's row-vector matrix, read by GLSL as the column-major matrix it already is.
    memcpy(out, &m, 64);
  }

  void SetFogUniforms(const Program& prog) {
    const auto& rs = m_State.renderStates;
    const float params[3] = {BitsFloat(rs[D3DRS_FOGSTART]), BitsFloat(rs[D3DRS_FOGEND]), BitsFloat(rs[D3DRS_FOGDENSITY])};
    Uniform3v(prog, kSlotFogParams, prog.fogParams, params, 1);
    float fc[4];
    ColorToFloats(rs[D3DRS_FOGCOLOR], fc);
    Uniform4v(prog, kSlotFogColor, prog.fogColor, fc, 1);
  }

  // `pretransformed`: the draw's vertices are in screen space already.
  void ApplyRasterState(bool pretransformed) {
    const auto& rs = m_State.renderStates;
    StateShadow& h = m_Shadow;
    // Screen-space vertices outside 0..1 in z are only clipped while depth testing and clipping
    // are both on; otherwise their depth is clamped and they are drawn.
    Enable(h.depthClamp, GL_DEPTH_CLAMP, pretransformed && (!rs[D3DRS_ZENABLE] || !rs[D3DRS_CLIPPING]));
    // Blending.
    Enable(h.blend, GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
      DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
      if (src == D3DBLEND_BOTHSRCALPHA) {
        src = D3DBLEND_SRCALPHA;
        dst = D3DBLEND_INVSRCALPHA;
      } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        src = D3DBLEND_INVSRCALPHA;
        dst = D3DBLEND_SRCALPHA;
      }
      // A target without alpha in its format keeps the alpha it holds (1).
      const bool keep = m_TargetOpaqueAlpha;
      const std::array<GLenum, 4> func{BlendFactor(src), BlendFactor(dst), keep ? GLenum(GL_ZERO) : BlendFactor(src),
                                       keep ? GLenum(GL_ONE) : BlendFactor(dst)};
      Sync(h.blendFunc, func, [&] { glBlendFuncSeparate(func[0], func[1], func[2], func[3]); });
      const GLenum rgbOp = BlendOp(rs[D3DRS_BLENDOP]);
      const std::array<GLenum, 2> op{rgbOp, keep ? GLenum(GL_FUNC_ADD) : rgbOp};
      Sync(h.blendOp, op, [&] { glBlendEquationSeparate(op[0], op[1]); });
    }
    DWORD cw = rs[D3DRS_COLORWRITEENABLE];
    ColorMask(cw & 1, (cw >> 1) & 1, (cw >> 2) & 1, (cw >> 3) & 1);
    // Depth (reversed: 1 is near).
    const bool depth = rs[D3DRS_ZENABLE] && m_DepthStencil;
    Enable(h.depthTest, GL_DEPTH_TEST, depth);
    if (depth) {
      const GLenum func = CompareFunc(rs[D3DRS_ZFUNC], true);
      Sync(h.depthFunc, func, [&] { glDepthFunc(func); });
      DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    }
    // Stencil.
    const bool stencil = rs[D3DRS_STENCILENABLE] && m_DepthStencil && GetFormatInfo(m_DepthStencil->format).stencil;
    Enable(h.stencilTest, GL_STENCIL_TEST, stencil);
    if (stencil) {
      const std::array<GLuint, 3> func{CompareFunc(rs[D3DRS_STENCILFUNC], false), GLuint(rs[D3DRS_STENCILREF] & 0xFF),
                                       GLuint(rs[D3DRS_STENCILMASK])};
      Sync(h.stencilFunc, func, [&] { glStencilFunc(func[0], GLint(func[1]), func[2]); });
      const std::array<GLenum, 3> op{StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                                     StencilOp(rs[D3DRS_STENCILPASS])};
      Sync(h.stencilOp, op, [&] { glStencilOp(op[0], op[1], op[2]); });
      StencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    // Culling: GL's window rows count upwards, so Direct3D's clockwise triangles are
    // counter-clockwise to GL; with clockwise as GL's front they are its back faces.
    const DWORD cull = rs[D3DRS_CULLMODE];
    Enable(h.cull, GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
      Sync(h.frontFace, GLenum(GL_CW), [] { glFrontFace(GL_CW); });
      const GLenum face = cull == D3DCULL_CW ? GL_BACK : GL_FRONT;
      Sync(h.cullFace, face, [&] { glCullFace(face); });
    }
    GLenum fill = GL_FILL;
    if (rs[D3DRS_FILLMODE] == D3DFILL_POINT) fill = GL_POINT;
    if (rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME) fill = GL_LINE;
    Sync(h.polygonMode, fill, [&] { glPolygonMode(GL_FRONT_AND_BACK, fill); });
    const float ps = std::clamp(BitsFloat(rs[D3DRS_POINTSIZE]), 1.0f, 64.0f);
    Sync(h.pointSize, ps, [&] { glPointSize(ps); });
  }

  GLuint BufferOf(DeviceChild* owner, BufferData& data, GLenum target) {
    if (!owner->backend) {
      auto b = std::make_unique<GlBuffer>();
      glGenBuffers(1, &b->id);
      glBindBuffer(target, b->id);
      glBufferData(target, GLsizeiptr(data.bytes.size()), data.bytes.data(),
                   (data.usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
      data.dirtyBegin = data.dirtyEnd = 0;
      owner->backend = std::move(b);
      return static_cast<GlBuffer*>(owner->backend.get())->id;
    }
    GlBuffer* b = static_cast<GlBuffer*>(owner->backend.get());
    glBindBuffer(target, b->id);
    if (data.dirtyEnd > data.dirtyBegin) {
      if (!b->rewritten && !(data.usage & D3DUSAGE_DYNAMIC)) {
        // A buffer written again after its first draw is rewritten as it is used (the text's
        // quads are written before every glyph): its store is made again as one meant for
        // that, once, whatever the pool said.
        glBufferData(target, GLsizeiptr(data.bytes.size()), data.bytes.data(), GL_DYNAMIC_DRAW);
        b->rewritten = true;
      } else {
        glBufferSubData(target, GLintptr(data.dirtyBegin), GLsizeiptr(data.dirtyEnd - data.dirtyBegin),
                        data.bytes.data() + data.dirtyBegin);
      }
      data.dirtyBegin = data.dirtyEnd = 0;
    }
    return b->id;
  }

  void BackendDraw(const DrawCall& d) override {
    if (!d.fvf) {
      DrawWithShader(d);
      return;
    }
    FvfLayout l = GetFvfLayout(d.fvf);
    if (!l.valid || !MakeCurrent() || !BindTarget()) return;

    // Textures first: uploading binds textures on the active unit.
    TextureBaseImpl* bound[8] = {};
    CollectTextures(bound);  // drawing into a texture while sampling it is undefined: not sampled
    ProgramKey key = BuildKey(l, bound);
    const Program& prog = ProgramFor(key);
    if (!prog.id) return;
    UseProgram(prog.id);
    BindTextures(key, bound);

    // Uniforms.
    const auto& rs = m_State.renderStates;
    const D3DVIEWPORT8& vp = m_State.viewport;
    if (l.rhw) {
      Viewport(0, 0, GLsizei(m_TargetW), GLsizei(m_TargetH));
      DepthRange(0.0, 1.0);
      Uniform2(prog, kSlotScreen, prog.screen, 2.0f / float(m_TargetW), 2.0f / float(m_TargetH));
    } else {
      Viewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
      DepthRange(1.0 - vp.MaxZ, 1.0 - vp.MinZ);
      const D3DMATRIX& world = m_State.transforms[D3DTS_WORLD];
      const D3DMATRIX& view = m_State.transforms[D3DTS_VIEW];
      const D3DMATRIX& proj = m_State.transforms[D3DTS_PROJECTION];
      float wv[16], p[16];
      // World x view in double; the projection with its z column replaced by (w - z), so that
      // depth is stored reversed without a subtraction of nearly equal numbers.
      D3DMATRIX m;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          double s = 0;
          for (int k = 0; k < 4; ++k) s += double(world.m[i][k]) * view.m[k][j];
          m.m[i][j] = float(s);
        }
      ToGlsl(m, wv);
      D3DMATRIX pr = proj;
      for (int i = 0; i < 4; ++i) pr.m[i][2] = float(double(proj.m[i][3]) - double(proj.m[i][2]));
      ToGlsl(pr, p);
      UniformMatrix4(prog, kSlotWorldView, prog.worldView, wv, 1);
      UniformMatrix4(prog, kSlotProjection, prog.projection, p, 1);
      if (prog.normalMatrix >= 0) {
        float nm[9];
        NormalMatrix(m, nm);
        Uniform(prog, kSlotNormalMatrix, prog.normalMatrix, nm, 9,
                [&] { glUniformMatrix3fv(prog.normalMatrix, 1, GL_TRUE, nm); });
      }
      Uniform2(prog, kSlotPixelOffset, prog.pixelOffset, kPixelOffset / float(vp.Width), -kPixelOffset / float(vp.Height));
    }
    if (!l.rhw && prog.texMatrix >= 0) {
      float tm[8 * 16];
      for (UINT i = 0; i < 8; ++i) ToGlsl(m_State.transforms[D3DTS_TEXTURE0 + i], tm + 16 * i);
      UniformMatrix4(prog, kSlotTexMatrix, prog.texMatrix, tm, 8);
    }
    if (key.lighting) SetLightingUniforms(prog, key);
    if (key.fogKind != kFogNone) SetFogUniforms(prog);
    float tf[4];
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], tf);
    Uniform4v(prog, kSlotTextureFactor, prog.textureFactor, tf, 1);
    Uniform1(prog, kSlotAlphaRef, prog.alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF));
    ScissorToViewport();
    ApplyRasterState(l.rhw);

    Submit(d, [&](GLsizei stride, GLintptr base) {
      auto attrib = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, int offset) {
        Attrib(loc, size, type, norm, stride, base + offset);
      };
      attrib(kAttribPosition, l.rhw ? 4 : 3, GL_FLOAT, GL_FALSE, 0);
      if (l.normal >= 0) attrib(kAttribNormal, 3, GL_FLOAT, GL_FALSE, l.normal);
      if (l.diffuse >= 0) attrib(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.diffuse);
      if (l.specular >= 0) attrib(kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.specular);
      for (UINT i = 0; i < l.texCount; ++i)
        attrib(kAttribTex0 + i, GLint(l.texSize[i]), GL_FLOAT, GL_FALSE, l.tex[i]);
    });
    Drawn();
  }

  // Enables attribute `loc` and points it into the bound array buffer, unless it is so already:
  // every change of the vertex layout costs the driver a revalidation at the next draw.
  void Attrib(GLuint loc, GLint size, GLenum type, GLboolean norm, GLsizei stride, GLintptr offset) {
    if (loc >= kAttribSlots) return;
    AttribState& a = m_Attribs[loc];
    m_AttribsUsed |= 1u << loc;
    if (!a.enabled) {
      glEnableVertexAttribArray(loc);
      a.enabled = true;
    }
    if (a.buffer != m_ArrayBuffer || a.size != size || a.type != type || a.norm != norm || a.stride != stride ||
        a.offset != offset) {
      glVertexAttribPointer(loc, size, type, norm, stride, reinterpret_cast<const void*>(offset));
      a = AttribState{true, m_ArrayBuffer, size, type, norm, stride, offset};
    }
  }

  void UseProgram(GLuint id) {
    if (m_Program == id) return;
    glUseProgram(id);
    m_Program = id;
  }

  // Uploads the vertices (and indices) of a draw, lets `attribs(stride, base)` point the
  // attributes at them (through Attrib), and draws.
  template <typename Attribs>
  void Submit(const DrawCall& d, Attribs attribs) {
    GLintptr base = 0;
    if (d.vertexBuffer) {
      m_ArrayBuffer = BufferOf(d.vertexBuffer, d.vertexBuffer->data, GL_ARRAY_BUFFER);
    } else {
      size_t bytes = d.indexed ? (size_t(d.minIndex) + d.numVertices) * d.stride : size_t(d.vertexCount) * d.stride;
      glBindBuffer(GL_ARRAY_BUFFER, m_StreamVbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), d.vertexData, GL_STREAM_DRAW);
      m_ArrayBuffer = m_StreamVbo;
    }
    if (m_AttribsUnknown) {
      for (GLuint i = 0; i < kAttribSlots; ++i) glDisableVertexAttribArray(i);
      for (AttribState& a : m_Attribs) a = AttribState{};
      m_AttribsUnknown = false;
    }
    m_AttribsUsed = 0;
    attribs(GLsizei(d.stride), base);
    for (GLuint i = 0; i < kAttribSlots; ++i)
      if (m_Attribs[i].enabled && !(m_AttribsUsed & (1u << i))) {
        glDisableVertexAttribArray(i);
        m_Attribs[i].enabled = false;
      }
    GLenum mode = PrimitiveMode(d.type);
    if (!d.indexed) {
      glDrawArrays(mode, d.vertexBuffer ? d.firstVertex : 0, GLsizei(d.vertexCount));
    } else {
      GLenum itype = d.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
      const void* offset;
      if (d.indexBuffer) {
        BufferOf(d.indexBuffer, d.indexBuffer->data, GL_ELEMENT_ARRAY_BUFFER);
        offset = reinterpret_cast<const void*>(size_t(d.startIndex) * d.indexSize);
      } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_StreamIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(d.vertexCount) * d.indexSize), d.indexData,
                     GL_STREAM_DRAW);
        offset = nullptr;
      }
      glDrawElementsBaseVertex(mode, GLsizei(d.vertexCount), itype, offset, d.vertexBuffer ? d.firstVertex : 0);
    }
  }

  // Textures of the enabled stages, uploaded; null where none is bound or the stage's texture is
  // the render target.
  void CollectTextures(TextureBaseImpl* bound[8]) {
    for (UINT i = 0; i < kMaxStages; ++i) {
      if (m_State.stageStates[i][D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
      if (!m_State.textures[i]) continue;
      bound[i] = AsTexture(m_State.textures[i]);
      if (bound[i] == nullptr) continue;
      if (m_RenderTarget->m_Container == bound[i]) {
        bound[i] = nullptr;
        continue;
      }
      UploadTexture(bound[i]);
    }
  }

  void BindTextures(const ProgramKey& key, TextureBaseImpl* bound[8]) {
    for (UINT i = 0; i < kMaxStages; ++i) {
      if (i < key.stageCount && bound[i]) {
        GlTexture* t = EnsureTexture(bound[i]);
        GLuint have = t->target == GL_TEXTURE_CUBE_MAP ? m_Units[i].cube : m_Units[i].tex2d;
        if (have != t->id) {
          ActiveUnit(i);
          BindTexture(t->target, t->id);
        }
        BindSampler(i, Sampler(i));
      } else {
        BindSampler(i, 0);
      }
    }
  }

  // A draw through a programmable vertex shader: its GLSL translation feeds the fixed-function
  // texture stages. Texture coordinate generation belongs to the fixed vertex pipeline and does
  // not apply. Table fog works from the pixels' depth as it does for fixed function; vertex fog
  // takes the shader's fog output (no fog where the shader writes none).
  void DrawWithShader(const DrawCall& d) {
    const VertexShaderRecord* vs = VertexShader(m_State.vertexShader);
    if (!vs || !vs->hasFunction || !MakeCurrent() || !BindTarget()) return;
    TextureBaseImpl* bound[8] = {};
    CollectTextures(bound);
    FvfLayout l;
    l.valid = true;
    l.diffuse = 0;
    l.specular = 0;
    ProgramKey key = BuildKey(l, bound);
    key.lighting = key.hasNormal = key.normalize = key.localViewer = key.lightCount = 0;
    memset(key.lightTypes, 0, sizeof key.lightTypes);
    key.diffuseSrc = key.ambientSrc = key.specularSrc = key.emissiveSrc = 0;
    if (key.fogKind == kFogSpecularAlpha) key.fogKind = kFogVertex;  // both come from the shader
    if (key.fogKind == kFogVertex) key.fogFunc = 0;
    key.rangeFog = 0;
    for (StageKey& st : key.stages) st.texGen = st.transform = 0;
    uint32_t declared = 0;
    for (const qv::vs::DeclElement& e : vs->layout.elements) declared |= 1u << e.reg;
    const Program& prog = m_Programs.GetShader(vs->serial, key, [&] {
      std::string src = "#version 330\n";
      const char* interp = key.flat ? "flat " : "";
      for (int r = 0; r < 16; ++r)
        if (declared & (1u << r))
          src += "layout(location = " + std::to_string(r) + ") in vec4 aV" + std::to_string(r) + ";\n";
      src += "uniform vec4 uC[96];\nuniform vec2 uPixelOffset;\n";
      src += std::string(interp) + "out vec4 vDiffuse;\n" + interp + "out vec4 vSpecular;\nout float vFog;\n";
      for (int i = 0; i < key.stageCount; ++i)
        if (key.stages[i].texKind != kTexNone) src += "out vec4 vCoord" + std::to_string(i) + ";\n";
      src += "void main() {\n" + qv::vs::ToGlsl(vs->program, declared);
      // Direct3D clip space to ours: reversed depth, pixel centres on integers.
      src += "  vec4 p = oRast[0];\n  p.xy += uPixelOffset * p.w;\n  p.y = -p.y;\n  p.z = p.w - p.z;\n  gl_Position = p;\n";
      src += "  vDiffuse = clamp(oD[0], 0.0, 1.0);\n  vSpecular = clamp(oD[1], 0.0, 1.0);\n";
      src += "  vFog = oRast[1].x;\n";
      for (int i = 0; i < key.stageCount; ++i)
        if (key.stages[i].texKind != kTexNone)
          src += "  vCoord" + std::to_string(i) + " = oT[" + std::to_string(key.stages[i].texCoord) + "];\n";
      src += "}\n";
      return src;
    });
    if (!prog.id) return;
    UseProgram(prog.id);
    BindTextures(key, bound);
    const auto& rs = m_State.renderStates;
    const D3DVIEWPORT8& vp = m_State.viewport;
    Viewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    DepthRange(1.0 - vp.MaxZ, 1.0 - vp.MinZ);
    Uniform2(prog, kSlotPixelOffset, prog.pixelOffset, kPixelOffset / float(vp.Width), -kPixelOffset / float(vp.Height));
    Uniform4v(prog, kSlotConstants, prog.constants, m_State.vsConstants[0].data(), GLsizei(kMaxVsConstants));
    float tf[4];
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], tf);
    Uniform4v(prog, kSlotTextureFactor, prog.textureFactor, tf, 1);
    Uniform1(prog, kSlotAlphaRef, prog.alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF));
    if (key.fogKind != kFogNone) SetFogUniforms(prog);
    ScissorToViewport();
    ApplyRasterState(false);
    Submit(d, [&](GLsizei stride, GLintptr base) {
      for (const qv::vs::DeclElement& e : vs->layout.elements) {
        GLintptr at = base + GLintptr(e.offset);
        if (e.type == qv::vs::kColor)
          Attrib(e.reg, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at);
        else
          Attrib(e.reg, GLint(e.type) + 1, GL_FLOAT, GL_FALSE, stride, at);
      }
    });
    Drawn();
  }

  // ---- presentation --------------------------------------------------------------------------

  HRESULT BackendPresent(const RECT* src, const RECT* dst, HWND) override {
    if (!MakeCurrent()) return D3D_OK;
    ForgetContextState();  // the blit and the overlay set the context their own way
    SurfaceImpl* bb = m_BackBuffer;
    if (!bb) return D3DERR_INVALIDCALL;
    Upload(bb);
    GLenum target;
    GLint level;
    GlTexture* t = TextureOf(bb, &target, &level);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, t->id, level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    m_DrawBufferSet = false;  // the draw buffer belongs to each framebuffer
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m_Window, &ww, &wh);
    RECT s = src ? *src : RECT{0, 0, LONG(bb->width), LONG(bb->height)};
    s.left = std::clamp<LONG>(s.left, 0, LONG(bb->width));
    s.right = std::clamp<LONG>(s.right, 0, LONG(bb->width));
    s.top = std::clamp<LONG>(s.top, 0, LONG(bb->height));
    s.bottom = std::clamp<LONG>(s.bottom, 0, LONG(bb->height));
    RECT d;
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A full-screen device's picture is fitted to the window keeping its aspect, and a destination
    // rectangle is given in its own (back-buffer) pixels, scaled with it: the screen it was made
    // for is the back buffer. A windowed device stretches to the window; its rectangles are the
    // window's.
    Placement place;
    place.backWidth = int(bb->width);
    place.backHeight = int(bb->height);
    place.drawableWidth = ww;
    place.drawableHeight = wh;
    SDL_GetWindowSize(m_Window, &place.windowWidth, &place.windowHeight);
    const bool fit = !m_Present.Windowed;
    place.view = FitRect(place.backWidth, place.backHeight, ww, wh, fit);
    if (fit) {
      d = PlaceRect(place, dst ? *dst : RECT{0, 0, LONG(bb->width), LONG(bb->height)});
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    } else {
      d = dst ? *dst : RECT{0, 0, ww, wh};
    }
    RecordPlacement(m_Window, place);
    bool stretch = (d.right - d.left) != (s.right - s.left) || (d.bottom - d.top) != (s.bottom - s.top);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_OverlayShown = false;
    if (PresentOverlay overlay = g_Overlay.load()) {
      DrawOverlay(overlay, t->id, int(bb->width), int(bb->height), ww, wh);
    } else {
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, t->id, level);
      // The back buffer is stored top row first; the window's rows count from the bottom.
      glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, wh - d.top, d.right, wh - d.bottom,
                        GL_COLOR_BUFFER_BIT, stretch ? GL_LINEAR : GL_NEAREST);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    if (g_KeepPresented) KeepPresented(ww, wh);
    PacePresent();
    SDL_GL_SwapWindow(m_Window);
    m_DrawsUnflushed = 0;  // the swap sent them
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_DrawFbo);
    return D3D_OK;
  }

  void BackendPresented() override {
    if (!m_OverlayShown) return;
    if (PresentedHook hook = g_PresentedHook.load()) hook(this, g_PresentedUser.load());
  }

 public:
  // The last picture shown again, the overlay drawing the window anew around the same back buffer.
  bool PresentAgain() {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    PresentOverlay overlay = g_Overlay.load();
    SurfaceImpl* bb = m_BackBuffer;
    if (!overlay || !bb || !m_OverlayShown || !MakeCurrent()) return false;
    ForgetContextState();
    Upload(bb);
    GLenum target;
    GLint level;
    GlTexture* t = TextureOf(bb, &target, &level);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    m_DrawBufferSet = false;
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m_Window, &ww, &wh);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    DrawOverlay(overlay, t->id, int(bb->width), int(bb->height), ww, wh);
    if (g_KeepPresented) KeepPresented(ww, wh);
    SDL_GL_SwapWindow(m_Window);
    m_DrawsUnflushed = 0;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_DrawFbo);
    return true;
  }

 protected:
  // The overlay draws the whole window, the back buffer among it; what it changes of the context
  // it restores, and the cached bindings are read again.
  void DrawOverlay(PresentOverlay overlay, GLuint texture, int tw, int th, int ww, int wh) {
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glViewport(0, 0, ww, wh);
    overlay(m_Window, texture, tw, th, ww, wh, g_OverlayUser.load());
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    for (UnitBinding& u : m_Units) u = UnitBinding{};
    m_AttribsUnknown = true;
    m_OverlayShown = true;
  }

  // What the window shows, kept for the tests. Read each frame into buffers kept from frame to
  // frame: a window's worth of memory taken and given back every frame costs more than the read.
  void KeepPresented(int ww, int wh) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    m_KeptRows.resize(size_t(ww) * wh);
    glReadPixels(0, 0, ww, wh, GL_BGRA, GL_UNSIGNED_BYTE, m_KeptRows.data());
    presented.resize(m_KeptRows.size());
    for (int y = 0; y < wh; ++y)
      memcpy(&presented[size_t(y) * ww], &m_KeptRows[size_t(wh - 1 - y) * ww], size_t(ww) * 4);
    presentedW = ww;
    presentedH = wh;
  }

  void BackendGamma(const D3DGAMMARAMP& ramp) override {
    if (m_Window && TakesScreen()) SDL_SetWindowGammaRamp(m_Window, ramp.red, ramp.green, ramp.blue);
  }

 private:
  SDL_Window* m_Window = nullptr;
  bool m_OwnWindow = false;
  SDL_GLContext m_Context = nullptr;
  GLuint m_DrawFbo = 0, m_ReadFbo = 0, m_Vao = 0, m_StreamVbo = 0, m_StreamIbo = 0;
  GLuint m_AttachedColor = 0, m_AttachedDepth = 0;
  GLenum m_AttachedTarget = 0;
  GLint m_AttachedLevel = 0;
  UINT m_TargetW = 0, m_TargetH = 0;
  bool m_TargetOpaqueAlpha = false;                 // the bound target's alpha stays 1
  bool m_DrawBufferSet = false;                     // the draw framebuffer's draw buffer is set
  bool m_OverlayShown = false;                      // the last Present's picture was the overlay's
  static constexpr int kDrawsPerFlush = 64;
  int m_DrawsUnflushed = 0;                         // draws and clears since the last flush
  // The vertex array's attributes as last set (the device draws through one vertex array).
  static constexpr GLuint kAttribSlots = 16;
  struct AttribState {
    bool enabled = false;
    GLuint buffer = 0;
    GLint size = 0;
    GLenum type = 0;
    GLboolean norm = GL_FALSE;
    GLsizei stride = 0;
    GLintptr offset = 0;
  };
  AttribState m_Attribs[kAttribSlots];
  bool m_AttribsUnknown = true;
  uint32_t m_AttribsUsed = 0;
  GLuint m_ArrayBuffer = 0;
  GLuint m_Program = 0;  // the program in use
  ProgramCache m_Programs;
  ProgramKey m_LastKey;
  const Program* m_LastProgram = nullptr;  // the program of m_LastKey
  std::map<SamplerKey, GLuint> m_Samplers;
  // What the context has bound on each texture unit (kUnknown: not known), so that a draw binds
  // only what changed: a switch of the active unit, even back and forth, flags the texture state
  // for revalidation at the next draw.
  static constexpr GLuint kUnknown = ~0u;
  struct UnitBinding {
    GLuint tex2d = kUnknown, cube = kUnknown, sampler = kUnknown;
  };
  UnitBinding m_Units[kMaxStages];
  GLuint m_ActiveUnit = 0;
  std::vector<BYTE> m_Scratch;
  std::vector<uint32_t> m_KeptRows;  // the window's rows as read, bottom row first
};

}  // namespace

DeviceImpl* CreateGlDevice(Direct3DImpl* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags) {
  return new GlDevice(d3d, adapter, type, focus, flags);
}

}  // namespace qv::d3d

bool qv::PresentAgain(IDirect3DDevice8* device) {
  auto* d = dynamic_cast<qv::d3d::GlDevice*>(device);
  return d && d->PresentAgain();
}

bool qv::ReadPresentedImage(IDirect3DDevice8* device, std::vector<uint32_t>* pixels, int* width, int* height) {
  auto* d = dynamic_cast<qv::d3d::GlDevice*>(device);
  if (!d || d->presented.empty()) return false;
  *pixels = d->presented;
  *width = d->presentedW;
  *height = d->presentedH;
  return true;
}
