// The message window: an SDL window without GL, drawn into its surface in software; the text is
// laid out and drawn with the text rasteriser (FreeType) in a face fontconfig gives for
// Traditional Chinese.
#include "win32/message_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "win32/gdi.h"
#include "win32/quit.h"
#include "win32/window.h"
#include "win32/x11_state.h"

namespace qv {
namespace {

constexpr int kPad = 18;
constexpr int kIcon = 36;
constexpr int kMaxTextWidth = 500;
constexpr int kButtonHeight = 30;
constexpr int kButtonGap = 10;
constexpr int kFontPixels = 16;
constexpr int kCaptionHeight = 30;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBar = 0xFFF0F0F0u;
constexpr uint32_t kBarLine = 0xFFDFDFDFu;
constexpr uint32_t kInk = 0xFF000000u;
constexpr uint32_t kFace = 0xFFE1E1E1u;
constexpr uint32_t kFaceHover = 0xFFE5F1FBu;
constexpr uint32_t kFacePressed = 0xFFCCE4F7u;
constexpr uint32_t kEdge = 0xFFADADADu;
constexpr uint32_t kFocus = 0xFF0078D7u;
constexpr uint32_t kCaption = 0xFF2D5A8Cu;

// The family fontconfig gives for Traditional Chinese text ("" when it knows none).
std::string ChineseFamily() {
  std::string family;
  if (!MatchLanguageFont("zh-tw", &family, nullptr, nullptr)) family.clear();
  return family;
}

// The text broken into lines no wider than `width`: at '\n', else after the last space that fits,
// else before the character that does not (Chinese text and paths have no spaces).
std::vector<std::string> WrapText(const TextRaster& raster, const std::string& text, int width) {
  std::vector<std::string> lines;
  const std::u32string all = TextRaster::Decode(text.c_str(), static_cast<int>(text.size()));
  std::u32string line;
  int lineWidth = 0;
  auto flush = [&](const std::u32string& l) { lines.push_back(EncodeUtf8(l)); };
  for (char32_t c : all) {
    if (c == U'\n') {
      flush(line);
      line.clear();
      lineWidth = 0;
      continue;
    }
    const int advance = raster.Advance(c);
    if (lineWidth + advance > width && !line.empty()) {
      const size_t space = line.find_last_of(U' ');
      if (space != std::u32string::npos && space > 0 && c != U' ') {
        flush(line.substr(0, space));
        line = line.substr(space + 1);
      } else {
        flush(line);
        line.clear();
      }
      lineWidth = 0;
      for (char32_t k : line) lineWidth += raster.Advance(k);
      if (c == U' ' && line.empty()) continue;
    }
    line.push_back(c);
    lineWidth += advance;
  }
  flush(line);
  return lines;
}

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, kWhite) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  const std::vector<uint32_t>& Pixels() const { return px_; }

  void Fill(int x, int y, int w, int h, uint32_t c) {
    for (int yy = std::max(0, y); yy < std::min(h_, y + h); ++yy)
      for (int xx = std::max(0, x); xx < std::min(w_, x + w); ++xx) px_[static_cast<size_t>(yy) * w_ + xx] = c;
  }
  void Frame(int x, int y, int w, int h, int t, uint32_t c) {
    Fill(x, y, w, t, c);
    Fill(x, y + h - t, w, t, c);
    Fill(x, y, t, h, c);
    Fill(x + w - t, y, t, h, c);
  }
  void Blend(int x, int y, uint32_t c, int coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
    uint32_t& d = px_[static_cast<size_t>(y) * w_ + x];
    auto mix = [coverage](uint32_t a, uint32_t b, int shift) {
      const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
      return static_cast<uint32_t>((cb * (255 - coverage) + ca * coverage) / 255) << shift;
    };
    d = 0xFF000000u | mix(c, d, 16) | mix(c, d, 8) | mix(c, d, 0);
  }
  // A filled circle, its edge smoothed.
  void Disc(int cx, int cy, int r, uint32_t c) {
    for (int y = cy - r - 1; y <= cy + r + 1; ++y)
      for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
        const float d = std::sqrt(float((x - cx) * (x - cx) + (y - cy) * (y - cy)));
        const float cover = std::clamp(float(r) + 0.5f - d, 0.0f, 1.0f);
        Blend(x, y, c, static_cast<int>(cover * 255.0f));
      }
  }
  void Text(const TextRaster& raster, const std::string& s, int x, int y, uint32_t c) {
    const int lh = raster.Height();
    const int width = std::max(1, raster.Measure(s.c_str(), static_cast<int>(s.size())) + 4);
    std::vector<uint8_t> cover(static_cast<size_t>(width) * lh, 0);
    raster.Draw(s.c_str(), static_cast<int>(s.size()), 0, 0, cover.data(), width, lh, width);
    for (int yy = 0; yy < lh; ++yy)
      for (int xx = 0; xx < width; ++xx) Blend(x + xx, y + yy, c, cover[static_cast<size_t>(yy) * width + xx]);
  }

 private:
  int w_, h_;
  std::vector<uint32_t> px_;
};

struct Layout {
  std::vector<std::string> lines;
  int lineHeight = 0;
  int textX = kPad, textY = kPad;
  MessageWindowLayout window;
};

Layout LayOut(const MessageForm& form, const TextRaster& raster, int captionHeight) {
  Layout l;
  l.window.captionHeight = captionHeight;
  l.lines = WrapText(raster, form.text, kMaxTextWidth);
  l.lineHeight = raster.Height() + 4;
  const bool icon = form.icon != MessageForm::kNone;
  l.textX = kPad + (icon ? kIcon + 14 : 0);
  int textWidth = 0;
  for (const std::string& s : l.lines) textWidth = std::max(textWidth, raster.Measure(s.c_str(), static_cast<int>(s.size())));
  const int textHeight = static_cast<int>(l.lines.size()) * l.lineHeight;
  l.textY = captionHeight + kPad + (icon && textHeight < kIcon ? (kIcon - textHeight) / 2 : 0);
  std::vector<int> widths;
  int row = 0;
  for (const MessageForm::Button& b : form.buttons) {
    const int w = std::max(88, raster.Measure(b.label.c_str(), static_cast<int>(b.label.size())) + 28);
    widths.push_back(w);
    row += w;
  }
  if (!widths.empty()) row += kButtonGap * (static_cast<int>(widths.size()) - 1);
  const int width = std::max({l.textX + textWidth + kPad, row + 2 * kPad, 300});
  const int body = std::max(textHeight, icon ? kIcon : 0);
  const int barTop = captionHeight + kPad + body + kPad;
  const int height = barTop + 12 + kButtonHeight + 12;
  l.window.width = width;
  l.window.height = height;
  int x = (width - row) / 2;
  for (int w : widths) {
    l.window.buttons.push_back({x, barTop + 12, w, kButtonHeight});
    x += w + kButtonGap;
  }
  return l;
}

uint32_t IconColour(MessageForm::Icon icon) {
  switch (icon) {
    case MessageForm::kError: return 0xFFD83B3Bu;
    case MessageForm::kWarning: return 0xFFE0A010u;
    default: return 0xFF2F6FD0u;
  }
}

const char* IconMark(MessageForm::Icon icon) {
  switch (icon) {
    case MessageForm::kError: return "X";
    case MessageForm::kWarning: return "!";
    case MessageForm::kQuestion: return "?";
    default: return "i";
  }
}

struct ViewState {
  int focus = 0;
  int hover = -1;
  int pressed = -1;
};

void Draw(Canvas& c, const MessageForm& form, const Layout& l, const ViewState& s, const TextRaster& raster,
          const TextRaster& bold) {
  const int barTop = l.window.buttons.empty() ? l.window.height : l.window.buttons[0].y - 12;
  const int top = l.window.captionHeight;
  c.Fill(0, 0, c.Width(), barTop, kWhite);
  c.Fill(0, barTop, c.Width(), c.Height() - barTop, kBar);
  c.Fill(0, barTop, c.Width(), 1, kBarLine);
  if (top > 0) {
    // The window's own caption bar (no window manager frames it), and an edge round the window.
    c.Fill(0, 0, c.Width(), top, kCaption);
    c.Text(raster, form.title, 10, (top - raster.Height()) / 2, kWhite);
    c.Frame(0, 0, c.Width(), c.Height(), 1, kCaption);
  }
  if (form.icon != MessageForm::kNone) {
    const int r = kIcon / 2;
    c.Disc(kPad + r, top + kPad + r, r, IconColour(form.icon));
    const char* mark = IconMark(form.icon);
    const int mw = bold.Measure(mark, -1);
    c.Text(bold, mark, kPad + r - mw / 2, top + kPad + r - bold.Height() / 2, kWhite);
  }
  for (size_t i = 0; i < l.lines.size(); ++i) {
    c.Text(raster, l.lines[i], l.textX, l.textY + static_cast<int>(i) * l.lineHeight + 2, kInk);
  }
  for (size_t i = 0; i < l.window.buttons.size(); ++i) {
    const MessageWindowLayout::Rect& r = l.window.buttons[i];
    const int idx = static_cast<int>(i);
    const uint32_t face = s.pressed == idx && s.hover == idx ? kFacePressed : s.hover == idx ? kFaceHover : kFace;
    c.Fill(r.x, r.y, r.w, r.h, face);
    if (s.focus == idx) c.Frame(r.x, r.y, r.w, r.h, 2, kFocus);
    else c.Frame(r.x, r.y, r.w, r.h, 1, kEdge);
    const std::string& label = form.buttons[i].label;
    const int tw = raster.Measure(label.c_str(), static_cast<int>(label.size()));
    c.Text(raster, label, r.x + (r.w - tw) / 2, r.y + (r.h - raster.Height()) / 2, kInk);
  }
}

int ButtonAt(const Layout& l, int x, int y) {
  for (size_t i = 0; i < l.window.buttons.size(); ++i) {
    const MessageWindowLayout::Rect& r = l.window.buttons[i];
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return static_cast<int>(i);
  }
  return -1;
}

void Present(SDL_Window* window, const Canvas& c) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(c.Pixels().data()), c.Width(), c.Height(), 32, c.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
  if (source) {
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
  }
  SDL_UpdateWindowSurface(window);
}

// What the other windows get of the events that come while the box is up: their releases, motion
// and window events (so that nothing stays held); presses and keys belong to the modal box.
bool HandBack(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_SYSWMEVENT: return false;  // a window-system message is SDL's only while it is read
    default: return true;
  }
}

uint32_t WindowIdOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    default: return 0;
  }
}

}  // namespace

int RunMessageWindow(const MessageForm& form, const MessageWindowOptions& options) {
  if (form.buttons.empty()) return -1;
  const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!videoWasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return -1;
  auto quitVideo = [videoWasUp] {
    if (!videoWasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  };
  if (!options.script && HeadlessVideoDriver(SDL_GetCurrentVideoDriver())) {
    quitVideo();
    return -1;
  }
  FontRequest request;
  request.face = ChineseFamily();
  request.height = -kFontPixels;
  std::unique_ptr<TextRaster> raster = TextRaster::Create(request);
  request.height = -22;
  request.weight = FW_BOLD;
  std::unique_ptr<TextRaster> bold = TextRaster::Create(request);
  if (!raster || !bold) {
    quitVideo();
    return -1;
  }
  // Its picture goes to the window through the video driver's own image calls: the accelerated way
  // makes the window anew for OpenGL once its surface is asked for, after it was shown, and a
  // framed window made anew leaves its first frame painted on the window below (which does not draw
  // while the box holds the program): two caption bars. (SDL decides this at the first surface.)
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // One caption bar: the window manager's, or where none runs the window's own. The box is made
  // where it stays: a framed window moved after the window manager framed it would leave its old
  // frame behind as well.
  SDL_Window* owner = static_cast<SDL_Window*>(options.owner);
  int captionBy = options.caption == MessageWindowOptions::kCaptionOwn      ? 1
                : options.caption == MessageWindowOptions::kCaptionSystem ? 0
                : owner                                                   ? (NeedsOwnCaption(owner) ? 1 : 0)
                                                                          : -1;
  Layout layout = LayOut(form, *raster, captionBy == 1 ? kCaptionHeight : 0);
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (owner) {
    // Centred over the owner's client area; a framed box is placed by its frame's corner, taken to
    // be as thick as the owner's.
    int ox = 0, oy = 0, ow = 0, oh = 0;
    if (!X11WindowOrigin(owner, &ox, &oy)) SDL_GetWindowPosition(owner, &ox, &oy);
    SDL_GetWindowSize(owner, &ow, &oh);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (captionBy != 1) X11FrameExtents(owner, 0, &left, &top, &right, &bottom);
    x = ox + std::max(0, (ow - layout.window.width) / 2) - left;
    y = oy + std::max(0, (oh - layout.window.height) / 2) - top;
    // An owner larger than the screen does not take the box off it.
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(owner)), &area) == 0 && area.w > 0) {
      x = std::max(area.x, std::min(x, area.x + area.w - layout.window.width - left - right));
      y = std::max(area.y, std::min(y, area.y + area.h - layout.window.height - top - bottom));
    }
  }
  // A box that belongs to a window stands over that window only (a transient of it, below): another
  // program's window raised over it covers it, as it covers its owner. One of nobody's stays over all.
  SDL_Window* window = SDL_CreateWindow(form.title.c_str(), x, y, layout.window.width, layout.window.height,
                                        SDL_WINDOW_HIDDEN | (owner ? 0 : SDL_WINDOW_ALWAYS_ON_TOP) |
                                            (captionBy == 1 ? SDL_WINDOW_BORDERLESS : 0));
  if (!window) {
    quitVideo();
    return -1;
  }
  if (captionBy == -1 && NeedsOwnCaption(window)) {
    // Nobody frames it, so nothing is left behind when it takes its caption's room.
    layout = LayOut(form, *raster, kCaptionHeight);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowSize(window, layout.window.width, layout.window.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  const uint32_t id = SDL_GetWindowID(window);
  layout.window.overAll = (SDL_GetWindowFlags(window) & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
  if (owner) SDL_SetWindowModalFor(window, owner);
  // The pointer is shown and free while the box is up: the game hides it and may hold it.
  SDL_Window* grabbed = SDL_GetGrabbedWindow();
  if (grabbed) SDL_SetWindowGrab(grabbed, SDL_FALSE);
  const SDL_bool relative = SDL_GetRelativeMouseMode();
  if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
  const int cursorShown = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(SDL_ENABLE);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);

  Canvas canvas(layout.window.width, layout.window.height);
  ViewState state;
  state.focus = std::clamp(form.defaultButton, 0, static_cast<int>(form.buttons.size()) - 1);
  std::vector<SDL_Event> handBack;
  int result = -1;
  bool decided = false;
  bool enterArmed = false, escapeArmed = false, spaceArmed = false;
  bool dirty = true;
  uint32_t drawnAt = 0;
  MessageWindowInput lastInput;
  auto choose = [&](int index) {
    if (decided || index < 0 || index >= static_cast<int>(form.buttons.size())) return;
    result = form.buttons[static_cast<size_t>(index)].id;
    decided = true;
  };
  auto escape = [&] {
    if (decided) return;
    result = form.escapeId;
    decided = true;
  };
  auto pointer = [&](int px, int py, bool down, bool transition) {
    const int over = ButtonAt(layout, px, py);
    if (over != state.hover) dirty = true;
    state.hover = over;
    if (!transition) return;
    dirty = true;
    if (down) {
      state.pressed = over;
      if (over >= 0) state.focus = over;
    } else {
      if (state.pressed >= 0 && state.pressed == over) choose(over);
      state.pressed = -1;
    }
  };
  auto moveFocus = [&](int step) {
    const int n = static_cast<int>(form.buttons.size());
    state.focus = (state.focus + step + n) % n;
    dirty = true;
  };
  for (int frame = 0; !decided; ++frame) {
    if (options.script) {
      MessageWindowInput in;
      if (!options.script(frame, layout.window, &in, options.user)) {
        escape();
        break;
      }
      pointer(in.x, in.y, in.down, in.down != lastInput.down);
      lastInput = in;
      if (in.tab) moveFocus(1);
      if (in.enter) choose(state.focus);
      if (in.escape) escape();
    } else {
      SDL_Event e;
      while (!decided && SDL_PollEvent(&e)) {
        const bool mine = WindowIdOf(e) == id;
        const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
        if (e.type == SDL_QUIT) {
          handBack.push_back(e);
          escape();
        } else if (key) {
          // The box takes the keyboard whichever of the program's windows has it; a key that was
          // down before the box came goes back to its window when it is let go.
          const SDL_Keycode k = e.key.keysym.sym;
          const bool down = e.type == SDL_KEYDOWN;
          bool used = true;
          if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
            if (down) enterArmed = true;
            else if (enterArmed) choose(state.focus);
            else used = false;
          } else if (k == SDLK_SPACE) {
            if (down) spaceArmed = true;
            else if (spaceArmed) choose(state.focus);
            else used = false;
          } else if (k == SDLK_ESCAPE) {
            if (down) escapeArmed = true;
            else if (escapeArmed) escape();
            else used = false;
          } else if (down && (k == SDLK_TAB || k == SDLK_RIGHT)) {
            moveFocus((e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
          } else if (down && k == SDLK_LEFT) {
            moveFocus(-1);
          } else if (!down) {
            used = false;
          }
          if (!used && !mine) handBack.push_back(e);
        } else if (mine) {
          switch (e.type) {
            case SDL_WINDOWEVENT:
              if (e.window.event == SDL_WINDOWEVENT_CLOSE) escape();
              dirty = true;
              break;
            case SDL_MOUSEMOTION: pointer(e.motion.x, e.motion.y, (e.motion.state & SDL_BUTTON_LMASK) != 0, false); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
              if (e.button.button == SDL_BUTTON_LEFT) pointer(e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN, true);
              break;
            default: break;
          }
        } else if (HandBack(e)) {
          handBack.push_back(e);
        }
      }
    }
    // The program was asked to end (SIGTERM, SIGINT): the box closes as Esc. A request for the
    // program's state is answered while the box waits.
    if (QuitRequested()) escape();
    AnswerStateRequest();
    if (decided) break;
    // Drawn again now and then as well: a picture sent before the window was mapped is lost.
    const uint32_t now = SDL_GetTicks();
    if (!options.script && now - drawnAt > 250) dirty = true;
    if (dirty || frame == 0) {
      drawnAt = now;
      Draw(canvas, form, layout, state, *raster, *bold);
      Present(window, canvas);
      dirty = false;
      if (options.lastFrame) {
        const std::vector<uint32_t>& p = canvas.Pixels();
        options.lastFrame->resize(p.size() * 3);
        for (size_t i = 0; i < p.size(); ++i) {
          (*options.lastFrame)[i * 3] = static_cast<uint8_t>(p[i] >> 16);
          (*options.lastFrame)[i * 3 + 1] = static_cast<uint8_t>(p[i] >> 8);
          (*options.lastFrame)[i * 3 + 2] = static_cast<uint8_t>(p[i]);
        }
      }
    }
    if (!options.script) SDL_Delay(10);
  }

  SDL_DestroyWindow(window);
  SDL_ShowCursor(cursorShown);
  if (relative) SDL_SetRelativeMouseMode(SDL_TRUE);
  if (grabbed) SDL_SetWindowGrab(grabbed, SDL_TRUE);
  if (owner) SDL_RaiseWindow(owner);
  for (SDL_Event& e : handBack) SDL_PushEvent(&e);
  quitVideo();
  return result;
}

}  // namespace qv
