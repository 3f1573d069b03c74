// The settings window: an SDL window with a GL context of its own, Dear ImGui for the controls,
// and a small fixed-function GL drawing of ImGui's lists.
#include "win32/settings_window.h"
#include "win32/gdi.h"
#include "win32/quit.h"
#include "win32/window.h"
#include "win32/x11_state.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdio>
#include <optional>
#include <string>

namespace qv {
namespace {

constexpr int kWidth = 396;   // the dialog's 198 x 139 units
constexpr int kHeight = 278;
constexpr int kCaptionHeight = 30;  // the caption bar drawn where no window manager frames the window
constexpr int kNoteHeight = 100;    // room for a note of up to five lines under the controls
constexpr float kFontSize = 16.0f;
constexpr int kFramesBeforeInput = 2;  // frames drawn before input is taken
constexpr int kOpenTries = 12;          // the window is tried for about three seconds
constexpr uint32_t kOpenPause = 250;    // ms between two tries

// A scalable font file that covers Traditional Chinese, or "" when fontconfig knows none.
std::string CjkFontFile(int* index) {
  std::string file;
  *index = 0;
  if (!MatchLanguageFont("zh-tw", nullptr, &file, index)) file.clear();
  return file;
}

// The font atlas holds only the characters the form shows.
void LoadFont(const SettingsForm& form, ImVector<ImWchar>* ranges) {
  ImGuiIO& io = ImGui::GetIO();
  int index = 0;
  const std::string file = CjkFontFile(&index);
  if (file.empty()) {
    io.Fonts->AddFontDefault();
    return;
  }
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
  for (const std::string* s : {&form.title, &form.choiceCaption, &form.switchCaption, &form.ok, &form.cancel, &form.note}) {
    builder.AddText(s->c_str());
  }
  for (const std::string& s : form.choices) builder.AddText(s.c_str());
  for (const std::string& s : form.switchLabels) builder.AddText(s.c_str());
  builder.BuildRanges(ranges);
  ImFontConfig config;
  config.FontNo = index;
  if (!io.Fonts->AddFontFromFileTTF(file.c_str(), kFontSize, &config, ranges->Data)) io.Fonts->AddFontDefault();
}

GLuint UploadFontAtlas() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)));
  return texture;
}

// ImGui's lists drawn with client arrays and the fixed-function pipeline.
void DrawLists(ImDrawData* data, int fbWidth, int fbHeight) {
  glViewport(0, 0, fbWidth, fbHeight);
  glUseProgram(0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(data->DisplayPos.x, data->DisplayPos.x + data->DisplaySize.x, data->DisplayPos.y + data->DisplaySize.y,
          data->DisplayPos.y, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const ImDrawVert* v = list->VtxBuffer.Data;
    glVertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), &v->pos);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), &v->uv);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert), &v->col);
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) continue;
      const ImVec4 clip(cmd.ClipRect.x - data->DisplayPos.x, cmd.ClipRect.y - data->DisplayPos.y,
                        cmd.ClipRect.z - data->DisplayPos.x, cmd.ClipRect.w - data->DisplayPos.y);
      if (clip.z <= clip.x || clip.w <= clip.y) continue;
      glScissor(static_cast<int>(clip.x), static_cast<int>(fbHeight - clip.w), static_cast<int>(clip.z - clip.x),
                static_cast<int>(clip.w - clip.y));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                     sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                     list->IdxBuffer.Data + cmd.IdxOffset);
    }
  }
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_SCISSOR_TEST);
}

SettingsWindowLayout::Point Centre() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

enum class Outcome { kOpen, kOk, kCancel };

// The controls stand where the dialog's template puts them, in its units (198 x 139 for the
// whole dialog); one unit is kUnit pixels. Buttons are a button's height.
constexpr float kUnit = 2.0f;
constexpr float kButtonHeight = 17.0f;

ImVec2 At(float x, float y) { return ImVec2(x * kUnit, y * kUnit); }

// A group frame: an etched line round the group's controls, its caption set into the top line.
void GroupFrame(const std::string& caption, float x, float y, float w, float h) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 text = ImGui::CalcTextSize(caption.c_str());
  const float left = origin.x + x * kUnit, right = origin.x + (x + w) * kUnit;
  const float top = origin.y + y * kUnit + text.y * 0.5f, bottom = origin.y + (y + h) * kUnit;
  const float textLeft = left + 8.0f, textRight = textLeft + text.x;
  const ImU32 dark = IM_COL32(160, 160, 160, 255), light = IM_COL32(255, 255, 255, 255);
  for (int pass = 0; pass < 2; ++pass) {
    const ImU32 c = pass == 0 ? dark : light;
    const float d = pass == 0 ? 0.0f : 1.0f;
    draw->AddLine(ImVec2(left + d, top + d), ImVec2(textLeft - 3.0f, top + d), c);
    draw->AddLine(ImVec2(textRight + 3.0f, top + d), ImVec2(right - 1.0f, top + d), c);
    draw->AddLine(ImVec2(left + d, top + d), ImVec2(left + d, bottom - 1.0f), c);
    draw->AddLine(ImVec2(right - 1.0f + d, top), ImVec2(right - 1.0f + d, bottom), c);
    draw->AddLine(ImVec2(left, bottom - 1.0f + d), ImVec2(right, bottom - 1.0f + d), c);
  }
  draw->AddText(ImVec2(textLeft, origin.y + y * kUnit), ImGui::GetColorU32(ImGuiCol_Text), caption.c_str());
}

// One frame of the form; what the user decided.
Outcome DrawForm(SettingsForm& form, SettingsWindowLayout* layout) {
  const float top = static_cast<float>(layout->captionHeight);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (top > 0) {
    // The window's own caption bar (no window manager frames it), and an edge round the window.
    ImDrawList* back = ImGui::GetForegroundDrawList();
    const ImU32 caption = IM_COL32(0x2D, 0x5A, 0x8C, 255);
    back->AddRectFilled(ImVec2(0, 0), ImVec2(display.x, top), caption);
    back->AddText(ImVec2(10.0f, (top - ImGui::GetFontSize()) * 0.5f), IM_COL32(255, 255, 255, 255), form.title.c_str());
    back->AddRect(ImVec2(0, 0), display, caption);
  }
  ImGui::SetNextWindowPos(ImVec2(0, top));
  ImGui::SetNextWindowSize(ImVec2(display.x, display.y - top));
  ImGui::Begin("##settings", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  Outcome outcome = Outcome::kOpen;
  layout->choices.assign(form.choices.size(), {});
  layout->switches.assign(form.switchLabels.size(), {});
  form.switches.resize(form.switchLabels.size());

  // The display modes: the group at (12, 9) 100 x 54, its radio buttons from (34, 23), 13 apart.
  GroupFrame(form.choiceCaption, 12, 9, 100, 54);
  for (size_t i = 0; i < form.choices.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    ImGui::SetCursorPos(At(34, 23 + 13.0f * static_cast<float>(i)));
    const bool enabled = i >= form.choiceEnabled.size() || form.choiceEnabled[i];
    ImGui::BeginDisabled(!enabled);
    if (ImGui::RadioButton(form.choices[i].c_str(), form.choice == static_cast<int>(i)) && enabled) {
      form.choice = static_cast<int>(i);
    }
    ImGui::EndDisabled();
    layout->choices[i] = Centre();
    ImGui::PopID();
  }
  // The switches: the group at (12, 75) 100 x 51, its check boxes from (33, 91), 14 apart.
  GroupFrame(form.switchCaption, 12, 75, 100, 51);
  for (size_t i = 0; i < form.switchLabels.size(); ++i) {
    ImGui::PushID(static_cast<int>(100 + i));
    ImGui::SetCursorPos(At(33, 91 + 14.0f * static_cast<float>(i)));
    bool on = form.switches[i];
    if (ImGui::Checkbox(form.switchLabels[i].c_str(), &on)) form.switches[i] = on;
    layout->switches[i] = Centre();
    ImGui::PopID();
  }
  // OK beside the first group, Cancel beside the second, each 69 wide.
  ImGui::SetCursorPos(At(118, 11));
  if (ImGui::Button(form.ok.c_str(), At(69, kButtonHeight))) outcome = Outcome::kOk;
  layout->ok = Centre();
  ImGui::SetCursorPos(At(119, 82));
  if (ImGui::Button(form.cancel.c_str(), At(68, kButtonHeight))) outcome = Outcome::kCancel;
  layout->cancel = Centre();
  // The note under both groups, across the dialog's width, in a dark red that reads on the panel.
  layout->noteTopLeft = layout->noteBottomRight = {};
  if (!form.note.empty()) {
    ImGui::SetCursorPos(At(12, 132));
    ImGui::PushTextWrapPos(187 * kUnit);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0xA0, 0x10, 0x10, 255));
    ImGui::TextUnformatted(form.note.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    layout->noteTopLeft = {a.x, a.y};
    layout->noteBottomRight = {b.x, b.y};
  }
  ImGui::End();
  return outcome;
}

}  // namespace

bool RunSettingsWindow(SettingsForm& form, const SettingsWindowOptions& options) {
  // Until the form's window and its graphics are made (seconds on a loaded machine, with no look
  // for a request to end), nothing needs an orderly end: such a request ends the program at once.
  std::optional<EndAtOnceScope> endAtOnce(std::in_place);
  // A press that comes with the window's taking the focus (a window manager focuses on click)
  // is a click like any other: SDL's X11 layer drops a press handled within 10 ms of a focus
  // event, which on a loaded machine, where both wait in one batch, is the very click that
  // focused the window (the box lit under the pointer, unticked).
  const char* clickThrough = SDL_GetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
  const std::string previousClickThrough = clickThrough ? clickThrough : "";
  auto restoreHint = [&] {
    if (previousClickThrough.empty()) SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
    else SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, previousClickThrough.c_str());
  };
  // The display can refuse a client for a moment (an X server drops one that connects while it
  // resets, as its last client leaves): the dialog says so and tries again for a few seconds
  // rather than closing at once as if cancelled, when the game a moment later opens its window.
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  SettingsWindowLayout layout;
  const int height = kHeight + (form.note.empty() ? 0 : kNoteHeight);
  // Whether this window started the video, which it then ends with itself (and at each failed try,
  // so that the next one reaches the display anew).
  bool videoStarted = false;
  for (int attempt = 1; !context; ++attempt) {
    std::string fault;
    // Read at each try: the video may have been started, or ended, by others since the last.
    const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!EnsureVideo(&fault)) {
      // (A display that cannot be reached now may be reached in a moment.)
    } else {
      videoStarted = !videoWasUp;
      // Under a driver asked for that shows nothing nobody can answer: the window closes as Cancel
      // at once.
      if (!options.script && HeadlessVideoDriver(SDL_GetCurrentVideoDriver())) {
        if (videoStarted) EndVideo();
        return false;
      }
      SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      // One caption bar: the window manager's, or where none runs the window's own (a window that
      // is told made at its size, one that must ask the X server made first, nobody framing it yet).
      layout = SettingsWindowLayout{};
      const bool own = options.caption == SettingsWindowOptions::kCaptionOwn;
      if (own) layout.captionHeight = kCaptionHeight;
      window = SDL_CreateWindow(form.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                height + layout.captionHeight,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | (own ? SDL_WINDOW_BORDERLESS : 0));
      if (window && options.caption == SettingsWindowOptions::kCaptionAuto && NeedsOwnCaption(window)) {
        layout.captionHeight = kCaptionHeight;
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowSize(window, kWidth, height + kCaptionHeight);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
      if (window) SDL_ShowWindow(window);
      context = window ? SDL_GL_CreateContext(window) : nullptr;
      if (context) break;
      fault = std::string("cannot open a window: ") + SDL_GetError();
      restoreHint();
      if (window) SDL_DestroyWindow(window);
      window = nullptr;
      if (videoStarted) EndVideo();
      videoStarted = false;
    }
    if (attempt >= kOpenTries || QuitRequested()) {
      std::fprintf(stderr, "settings: %s; gave up after %d tries: the game starts without asking (it asks at the next start)\n",
                   fault.c_str(), attempt);
      return false;
    }
    std::fprintf(stderr, "settings: %s; trying again\n", fault.c_str());
    if (options.retrying) options.retrying(attempt, options.user);
    SDL_Delay(kOpenPause);
  }
  endAtOnce.reset();
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(1);

  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  // Radio buttons and check boxes show their edge on the light panel, as a dialog's do.
  ImGui::GetStyle().FrameBorderSize = 1.0f;
  ImVector<ImWchar> ranges;
  LoadFont(form, &ranges);
  const GLuint fontTexture = UploadFontAtlas();

  Outcome outcome = Outcome::kOpen;
  uint32_t last = SDL_GetTicks();
  for (int frame = 0; outcome == Outcome::kOpen; ++frame) {
    SettingsWindowInput input;
    if (options.script) {
      if (!options.script(frame, layout, &input, options.user)) outcome = Outcome::kCancel;
      io.MousePos = ImVec2(input.x, input.y);
      io.MouseDown[0] = input.down;
    } else {
      // A press and its release each get a frame of their own: a quick click (both in one poll)
      // would otherwise leave the button up before the form sees it go down. Nothing is taken
      // before the form has been laid out (its first two frames): the controls learn what lies
      // under the pointer from the frame before, so a click on a window just shown waits for them
      // instead of falling on nothing.
      SDL_Event e;
      bool transition = frame < kFramesBeforeInput;
      while (!transition && SDL_PollEvent(&e)) {
        switch (e.type) {
          case SDL_QUIT: outcome = Outcome::kCancel; break;
          case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) outcome = Outcome::kCancel;
            break;
          case SDL_MOUSEMOTION: io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)); break;
          case SDL_MOUSEBUTTONDOWN:
          case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) {
              io.MousePos = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
              io.MouseDown[0] = e.type == SDL_MOUSEBUTTONDOWN;
              transition = true;
            }
            break;
          case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) input.enter = true;
            if (e.key.keysym.sym == SDLK_ESCAPE) input.escape = true;
            break;
          default: break;
        }
      }
    }
    // The program was asked to end (SIGTERM, SIGINT): the form closes as Cancel. A request for the
    // program's state is answered while the form waits.
    if (QuitRequested()) outcome = Outcome::kCancel;
    AnswerStateRequest();
    if (outcome != Outcome::kOpen) break;
    int w = kWidth, h = height + layout.captionHeight;
    SDL_GL_GetDrawableSize(window, &w, &h);
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    const uint32_t now = SDL_GetTicks();
    io.DeltaTime = now > last ? static_cast<float>(now - last) / 1000.0f : 1.0f / 60.0f;
    last = now;
    ImGui::NewFrame();
    outcome = DrawForm(form, &layout);
    layout.width = w;
    layout.height = h;
    if (input.enter) outcome = Outcome::kOk;
    if (input.escape) outcome = Outcome::kCancel;
    ImGui::Render();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.92f, 0.92f, 0.92f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawLists(ImGui::GetDrawData(), w, h);
    if (options.lastFrame) {
      std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      options.lastFrame->assign(static_cast<size_t>(w) * h * 3, 0);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const uint8_t* s = &rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
          uint8_t* d = &(*options.lastFrame)[(static_cast<size_t>(y) * w + x) * 3];
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
      }
    }
    SDL_GL_SwapWindow(window);
    if (!options.script) SDL_Delay(15);
  }

  glDeleteTextures(1, &fontTexture);
  ImGui::DestroyContext(imgui);
  ImGui::SetCurrentContext(previous);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  restoreHint();
  if (videoStarted) EndVideo();
  return outcome == Outcome::kOk;
}

}  // namespace qv
