#include "mfc/afxdraw.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "d3d8/backend.h"
#include "mfc/afxctl.h"
#include "mfc/afxdlgs.h"
#include "win32/clock.h"
#include "win32/text.h"
#include "win32/text_input.h"
#include "win32/quit.h"

namespace {

constexpr float kFontSize = 14.0f;

// One input event waiting for a frame.
struct InputEvent {
  enum Kind { Move, Button, Wheel, Key, Char } kind;
  int x = 0, y = 0;
  int button = 0;
  bool down = false;
  bool doubleClick = false;  // a left press that is the second of a double click
  int key = 0;
  unsigned ch = 0;
  float wheel = 0.0f;
};

class ImGuiModalService;

// What stands over the 3-D view in one picture: everywhere (a modal dialog, an open menu or
// drop-down list) or in these rectangles (the window's client pixels); and since when the picture
// was on the screen (GetTickCount's clock).
struct ViewCover {
  DWORD shown = 0;
  bool everywhere = false;
  std::vector<RECT> rects;
  bool SameAs(const ViewCover& o) const {
    if (everywhere != o.everywhere || rects.size() != o.rects.size()) return false;
    for (size_t i = 0; i < rects.size(); ++i)
      if (std::memcmp(&rects[i], &o.rects[i], sizeof(RECT)) != 0) return false;
    return true;
  }
};

struct Drawing {
  HWND window = nullptr;
  SDL_Window* sdl = nullptr;
  CWnd* root = nullptr;
  CMenu* menu = nullptr;
  int viewId = 0;
  bool ready = false;
  bool rendererOk = false;
  unsigned viewTexture = 0;
  int texW = 0, texH = 0;
  std::deque<InputEvent> input;
  std::vector<std::function<void()>> actions;
  std::set<ImWchar> glyphs;
  std::vector<ImWchar> ranges;
  bool fontDirty = true;
  std::string fontFile;
  int fontFace = 0;
  int frames = 0;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  CListBox* captured = nullptr;  // the list holding the mouse between a press and its release
  // The window the pointer is over as the user sees it (pop-ups over the rest, later children over
  // earlier ones), or the one a button went down on while a button is held: only its controls see
  // the pointer in this frame. Compared, never followed (a window may go while a button is down).
  const CWnd* mouseWindow = nullptr;
  const CWnd* mouseCapture = nullptr;
  bool mouseWasDown[5] = {};
  CWnd* underPointer = nullptr;  // the window the user sees under the pointer, this frame
  uint64_t dialogsRun = 0;  // modal dialogs opened so far
  bool cancelDialog = false;  // the modal dialog up is to close as cancelled
  // The drop-down list open (its combo box), the row its keys and the pointer highlight, and
  // whether that row is to be scrolled into view; Enter taken by the open list this frame.
  const void* listOwner = nullptr;
  const ImGuiWindow* listWindow = nullptr;
  int listRow = -1;
  bool listScroll = false;
  bool listEnter = false;
  std::function<int()> modalBody;  // the open modal dialog: 0 while open, else its answer
  ModalService* previousService = nullptr;
  ImGuiModalService* service = nullptr;
  bool drawing = false;
  bool acting = false;          // the input a picture took is being carried out
  bool presentingAgain = false;  // the picture is shown again after what its input did
  std::thread::id thread;        // the thread the window is drawn on
  int winW = 0, winH = 0;        // the window's size at the last picture
  // Esc and Enter as this frame took them: a key that closed a drop-down list or a menu is used up
  // and does nothing else (a dialog under the list stays).
  bool escapePressed = false, enterPressed = false;
  unsigned char leadByte = 0;  // the first byte of a double-byte character typed
  int pointerX = 0, pointerY = 0;  // the pointer, in the window's client coordinates
  bool wheelUsed = false;          // a list took this frame's wheel
  bool viewPress[3] = {};          // the last press of each button fell on the 3-D view
  bool buttonHeld[3] = {};
  // What stood over the 3-D view in the pictures shown lately, each from when it was on the screen
  // (the oldest the one in force a while ago), and in the picture built last; the last press a
  // window took (not the view) and when and where it was made.
  std::deque<ViewCover> covers;
  ViewCover builtCover;
  bool windowPressSeen = false;
  DWORD windowPressTime = 0;
  int windowPressX = 0, windowPressY = 0;
  std::string clipboard;       // the system clipboard's text as last read
  // The number field being drawn, while the library may paste into it; a paste into it that the
  // field refused whole, and the text it would have left there.
  CEdit* pasteEdit = nullptr;
  ImGuiID pasteId = 0;
  bool pasteRefused = false;
  // A paste into a text field that was given to the library only as far as the field can keep it
  // (and one character more): the text it would have left there whole is in pasteWhole.
  bool pasteCut = false;
  std::string pasteWhole;
  // Double clicks are told by when and where the presses came, not by when the loop or the frames
  // took them, so slow frames never split one (the window layer's rule, for every list).
  qv::DoubleClickRule doubleClick;
  bool leftDouble = false;  // the left press the current frame took is a double click
  // Keys whose press the editor took (Esc for a pop-up or a list, every key while a modal dialog
  // is up): the game does not see them until they are up.
  std::set<int> keysTaken;
  // The modal dialog's place and its buttons' (and fields'), as the last frame drew them (tests).
  RECT dialogRect{};
  std::map<std::string, RECT> dialogItems;
  // The keyboard follows the program's focus: a text field it focused takes the keyboard the next
  // time it is drawn (what is typed meanwhile waits for it).
  uint64_t focusMovesSeen = 0;
  CEdit* handTo = nullptr;         // the field the keyboard goes to in this frame
  CEdit* activeEdit = nullptr;     // the field that had the keyboard in the last frame
  CEdit* activeEditNow = nullptr;  // the same, found while this frame is drawn
  CEdit* typedEdit = nullptr;      // the field the library last gave the keyboard to
  uint64_t typedBreaks = 0;        // its EntryBreaks then
};

Drawing* g = nullptr;

// ---- text and glyphs -----------------------------------------------------------------------

// Adds the characters of a UTF-8 text to the font; new ones rebuild the font before the next frame.
void NeedGlyphs(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    unsigned c = 0;
    const int n = ImTextCharFromUtf8(&c, p, end);
    if (n <= 0) break;
    p += n;
    if (c >= 0x80 && c < 0x10000 && g->glyphs.insert(static_cast<ImWchar>(c)).second) g->fontDirty = true;
  }
}

// A text in lines at most `width` pixels wide as the editor's font draws them, whole: a line ends
// at a line break, at a space or between Chinese characters (a closing mark never starts a line),
// and inside a run of Latin letters, digits and signs (a file's path) only where no break before
// the run fits on the line.
std::vector<std::string> WrapToWidth(const std::string& text, float width) {
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  auto wide = [](unsigned c) { return c >= 0x2E80; };
  auto closing = [](unsigned c) {
    static const char32_t kMarks[] = U"，。、；：！？）」』】》〉";
    for (const char32_t* m = kMarks; *m; ++m)
      if (c == unsigned(*m)) return true;
    return false;
  };
  std::vector<std::string> lines;
  const char* const begin = text.c_str();
  const char* const end = begin + text.size();
  const char* p = begin;
  while (p < end) {
    const char* line = p;
    const char* cut = nullptr;  // the last place on this line where it may end
    unsigned prev = 0;
    while (p < end) {
      unsigned c = 0;
      const int n = std::max(1, ImTextCharFromUtf8(&c, p, end));
      if (c == '\n') break;
      if (p > line && (c == ' ' || prev == ' ' || ((wide(c) || wide(prev)) && !closing(c)))) cut = p;
      if (p > line && font->CalcTextSizeA(size, FLT_MAX, 0.0f, line, p + n).x > width) {
        // A run longer than the rest of the line that leaves it less than half full starts on it
        // and is broken where the line ends.
        if (!cut || font->CalcTextSizeA(size, FLT_MAX, 0.0f, line, cut).x < width * 0.5f) cut = p;
        break;
      }
      prev = c;
      p += n;
    }
    if (p >= end || *p == '\n') {
      lines.emplace_back(line, p);
      if (p < end) ++p;
      continue;
    }
    lines.emplace_back(line, cut);
    p = cut;
    while (p < end && *p == ' ') ++p;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// A text field being drawn, for the library's edit callback: the field, and what was typed in this
// frame before the field kept it.
struct KeepingCall {
  CEdit* edit;
  std::string typed;
  bool fired;
};

// The library's copy of a text field's text after an edit becomes what the field keeps of it, with
// the caret after the last character put in.
int KeepWithinLimit(ImGuiInputTextCallbackData* data) {
  auto* call = static_cast<KeepingCall*>(data->UserData);
  call->typed.assign(data->Buf, size_t(data->BufTextLen));
  call->fired = true;
  const TEXT_KEEPING k = call->edit->KeepTyped(call->typed);
  if (k.kept != call->typed) {
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, k.kept.c_str(), k.kept.c_str() + k.kept.size());
    data->CursorPos = data->SelectionStart = data->SelectionEnd = int(k.caret);
  }
  return 0;
}

// The text the library's field `id` would hold with `clip` pasted over its selection (or at its
// cursor).
std::string TextWithPaste(ImGuiID id, const std::string& clip) {
  const ImGuiInputTextState& st = GImGui->InputTextState;
  if (st.ID != id || st.TextW.Size == 0) return clip;
  const int len = std::clamp(st.CurLenW, 0, st.TextW.Size);
  int a = st.Stb.select_start, b = st.Stb.select_end;
  if (a > b) std::swap(a, b);
  if (a == b) a = b = st.Stb.cursor;
  a = std::clamp(a, 0, len);
  b = std::clamp(b, 0, len);
  auto utf8 = [&st](int from, int to) {
    std::string out(size_t(to - from) * 4 + 1, '\0');
    const int n = ImTextStrToUtf8(out.data(), int(out.size()), st.TextW.Data + from, st.TextW.Data + to);
    out.resize(size_t(std::max(n, 0)));
    return out;
  };
  return utf8(0, a) + clip + utf8(b, len);
}

// The Traditional Chinese face of the CJK font (a collection holds one face per region).
std::string FindCjkFont(int* face) {
  std::string file;
  *face = 0;
  if (FcInit()) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("AR PL UMing TW:lang=zh-tw"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
      FcChar8* f = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f) file = reinterpret_cast<char*>(f);
      int index = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) *face = index;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  const char* fixed = "/usr/share/fonts/truetype/arphic/uming.ttc";
  std::error_code ec;
  if ((file.empty() || file.find("ming") == std::string::npos) && std::filesystem::exists(fixed, ec)) {
    file = fixed;
    *face = 2;  // "AR PL UMing TW"
  }
  return file;
}

void BuildFont() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  g->ranges.clear();
  // ASCII and Latin-1 always, then every character seen so far, as single-character ranges
  // joined where they run on.
  g->ranges.push_back(0x20);
  g->ranges.push_back(0xFF);
  ImWchar start = 0, prev = 0;
  for (ImWchar c : g->glyphs) {
    if (c <= 0xFF) continue;
    if (start != 0 && c == prev + 1) {
      prev = c;
      continue;
    }
    if (start != 0) {
      g->ranges.push_back(start);
      g->ranges.push_back(prev);
    }
    start = prev = c;
  }
  if (start != 0) {
    g->ranges.push_back(start);
    g->ranges.push_back(prev);
  }
  g->ranges.push_back(0);
  ImFontConfig cfg;
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.FontNo = g->fontFace;
  if (g->fontFile.empty() || !io.Fonts->AddFontFromFileTTF(g->fontFile.c_str(), kFontSize, &cfg, g->ranges.data()))
    io.Fonts->AddFontDefault();
  if (g->rendererOk) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  g->fontDirty = false;
}

void InitImGui() {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.BackendPlatformName = "vtrpg-editor";
  const int keys[][2] = {{ImGuiKey_Tab, VK_TAB},        {ImGuiKey_LeftArrow, VK_LEFT}, {ImGuiKey_RightArrow, VK_RIGHT},
                         {ImGuiKey_UpArrow, VK_UP},     {ImGuiKey_DownArrow, VK_DOWN}, {ImGuiKey_PageUp, VK_PRIOR},
                         {ImGuiKey_PageDown, VK_NEXT},  {ImGuiKey_Home, VK_HOME},      {ImGuiKey_End, VK_END},
                         {ImGuiKey_Insert, VK_INSERT},  {ImGuiKey_Delete, VK_DELETE},  {ImGuiKey_Backspace, VK_BACK},
                         {ImGuiKey_Space, VK_SPACE},    {ImGuiKey_Enter, VK_RETURN},   {ImGuiKey_Escape, VK_ESCAPE},
                         {ImGuiKey_KeyPadEnter, VK_RETURN}, {ImGuiKey_A, 'A'}, {ImGuiKey_C, 'C'}, {ImGuiKey_V, 'V'},
                         {ImGuiKey_X, 'X'},             {ImGuiKey_Y, 'Y'},             {ImGuiKey_Z, 'Z'}};
  for (const auto& k : keys) io.KeyMap[k[0]] = k[1];
  ImGuiStyle& style = ImGui::GetStyle();
  ImGui::StyleColorsLight(&style);
  style.WindowRounding = 0.0f;
  style.FrameRounding = 0.0f;
  // Pop-ups (menus, drop-down lists, dialogs) keep their items off their borders; the editor's
  // own window, whose controls stand at fixed places, has no padding (see DrawFrame).
  style.WindowPadding = ImVec2(6, 4);
  style.PopupBorderSize = 1.0f;
  // A drop-down list or menu hides what lies under it.
  style.Colors[ImGuiCol_PopupBg].w = 1.0f;
  style.FramePadding = ImVec2(4, 3);
  style.ItemSpacing = ImVec2(4, 3);
  // Copy and paste go through the system clipboard.
  io.GetClipboardTextFn = [](void*) -> const char* {
    g->clipboard = qv::ClipboardText();
    // A paste into a number field is judged whole, as it would stand in the field. One that cannot
    // stand there as it is goes in not at all: the library would drop its line breaks and tabs,
    // or stop at its buffer's end after deleting the selection, and so make another number of it.
    if (g->pasteEdit && g->pasteEdit->IsNumberField()) {
      std::string whole = TextWithPaste(g->pasteId, g->clipboard);
      if (g->pasteEdit->ReadNumber(whole).CannotStand()) {
        g->pasteRefused = true;
        g->pasteWhole = std::move(whole);
        return "";
      }
    } else if (g->pasteEdit) {
      // A text field keeps no more characters than its limit has bytes: a longer paste goes to the
      // library one character beyond that, so that it fits the library's buffer whole and the
      // field still sees that it does not fit; the field is told the paste whole. The library
      // drops the control characters of a paste into a field of one line: so does the text told.
      std::string clip;
      for (char c : g->clipboard)
        if (static_cast<unsigned char>(c) >= 0x20) clip += c;
      const size_t most = g->pasteEdit->GetLimitText() + 1;
      const size_t others = TextWithPaste(g->pasteId, std::string()).size();
      const size_t room = others < kFieldTextBytes ? kFieldTextBytes - others : 0;
      size_t at = 0, chars = 0;
      while (at < clip.size() && chars < most) {
        const size_t n = qv::Utf8CharLength(reinterpret_cast<const unsigned char*>(clip.data() + at), clip.size() - at);
        if (at + n > room) break;
        at += n;
        ++chars;
      }
      if (at < clip.size()) {
        g->pasteCut = true;
        g->pasteWhole = TextWithPaste(g->pasteId, clip);
        g->clipboard = clip.substr(0, at);
      }
    }
    NeedGlyphs(g->clipboard);
    return g->clipboard.c_str();
  };
  io.SetClipboardTextFn = [](void*, const char* text) { qv::SetClipboardText(text ? text : ""); };
  io.ClipboardUserData = nullptr;
  g->fontFile = FindCjkFont(&g->fontFace);
  // CJK punctuation and the full-width forms are always there.
  for (ImWchar c = 0x3000; c < 0x3040; ++c) g->glyphs.insert(c);
  for (ImWchar c = 0xFF01; c < 0xFF5F; ++c) g->glyphs.insert(c);
  g->rendererOk = ImGui_ImplOpenGL3_Init("#version 130");
  BuildFont();
  g->ready = true;
}

// ---- input ---------------------------------------------------------------------------------

// Whether the library acts on the key's press (it reads the keys' state once per frame, so such a
// press and its release must reach different frames): the keys it maps, the letters only with Ctrl.
bool KeyActsOnPress(int key) {
  const ImGuiIO& io = ImGui::GetIO();
  if (key >= 'A' && key <= 'Z') return io.KeyCtrl;
  for (int k = 0; k < ImGuiKey_COUNT; ++k)
    if (io.KeyMap[k] == key) return true;
  return false;
}

// Applies the waiting input up to and including the first button change or press of a key the
// library acts on: a press and its release never reach the same frame (the library reads the
// button and key state once per frame), and each press reaches the first frame drawn after it.
// While the keyboard goes to a text field the program focused, the keys and characters wait for
// the next frame, when the field has it.
void ApplyInputBatch() {
  ImGuiIO& io = ImGui::GetIO();
  io.MouseWheel = 0.0f;
  while (!g->input.empty()) {
    const InputEvent ev = g->input.front();
    if (g->handTo && (ev.kind == InputEvent::Key || ev.kind == InputEvent::Char)) return;
    g->input.pop_front();
    switch (ev.kind) {
      case InputEvent::Move: io.MousePos = ImVec2(float(ev.x), float(ev.y)); break;
      case InputEvent::Button:
        io.MousePos = ImVec2(float(ev.x), float(ev.y));
        if (ev.button >= 0 && ev.button < 5) io.MouseDown[ev.button] = ev.down;
        if (ev.button == 0 && ev.down) g->leftDouble = ev.doubleClick;
        return;
      case InputEvent::Wheel: io.MouseWheel += ev.wheel; break;
      case InputEvent::Key:
        if (ev.key >= 0 && ev.key < 512) io.KeysDown[ev.key] = ev.down;
        if (ev.key == VK_CONTROL || ev.key == VK_LCONTROL || ev.key == VK_RCONTROL) io.KeyCtrl = ev.down;
        if (ev.key == VK_SHIFT || ev.key == VK_LSHIFT || ev.key == VK_RSHIFT) io.KeyShift = ev.down;
        if (ev.key == VK_MENU || ev.key == VK_LMENU || ev.key == VK_RMENU) io.KeyAlt = ev.down;
        // Its release ends the batch too: a second press taken with it would find the key still
        // down and be no press at all (two quick Backspaces would delete one character).
        if (KeyActsOnPress(ev.key)) return;
        break;
      case InputEvent::Char: {
        // The window's characters are BIG5: a double-byte character comes in two messages.
        const unsigned char c = static_cast<unsigned char>(ev.ch & 0xFF);
        if (g->leadByte) {
          const char pair[2] = {static_cast<char>(g->leadByte), static_cast<char>(c)};
          g->leadByte = 0;
          const std::string utf8 = qv::Big5ToUtf8(std::string_view(pair, 2));
          NeedGlyphs(utf8);
          if (utf8 != "?") io.AddInputCharactersUTF8(utf8.c_str());
        } else if (qv::IsBig5Lead(c)) {
          g->leadByte = c;
        } else if (c != 0) {
          io.AddInputCharacter(c);
        }
        break;
      }
    }
  }
}

// ---- the model's windows -------------------------------------------------------------------

ImVec2 Abs(const ImVec2& origin, const RECT& r) { return ImVec2(origin.x + float(r.left), origin.y + float(r.top)); }
ImVec2 SizeOf(const RECT& r) { return ImVec2(float(r.right - r.left), float(r.bottom - r.top)); }
ImU32 Col(COLORREF c) { return IM_COL32(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255); }

void Queue(std::function<void()> f) { g->actions.push_back(std::move(f)); }

// ---- the windows' places and their order ---------------------------------------------------

// A mouse off the window reads as -FLT_MAX, which no LONG holds: it stays a point far outside.
LONG LocalCoord(float v) { return LONG(std::clamp(v, -1.0e6f, 1.0e6f)); }

// A pop-up dialog stands over every window that is not one, wherever it belongs in the tree; pop-ups
// shown or clicked later stand over those before them.
bool IsPopup(const CWnd* w) { return w->Kind() == CTL_DIALOG && (w->m_Style & WS_POPUP); }

// Frames and labels let the pointer through to the window under them.
bool PointerPassesThrough(const CWnd* w) { return w->Kind() == CTL_GROUP || w->Kind() == CTL_STATIC; }

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Where w's children stand: the top left of its client area, in the window's client pixels (the
// root's children stand in the window itself).
POINT ClientOrigin(const CWnd* w) {
  POINT o{0, 0};
  for (; w && w != g->root && w->GetParent(); w = w->GetParent()) {
    const RECT r = w->GetWindowRect();
    o.x += r.left;
    o.y += r.top + w->CaptionHeight();
  }
  return o;
}

// w's rectangle in the window's client pixels.
RECT PlaceOf(const CWnd* w) {
  const POINT o = ClientOrigin(w->GetParent());
  RECT r = w->GetWindowRect();
  r.left += o.x;
  r.right += o.x;
  r.top += o.y;
  r.bottom += o.y;
  return r;
}

// The pop-ups shown (they and every window holding them visible), the one on top last.
std::vector<CWnd*> ShownPopups() {
  std::vector<CWnd*> out;
  std::function<void(CWnd*)> walk = [&](CWnd* w) {
    for (CWnd* c : w->Children()) {
      if (!c->IsWindowVisible()) continue;
      if (IsPopup(c)) out.push_back(c);
      walk(c);
    }
  };
  if (g->root) walk(g->root);
  std::stable_sort(out.begin(), out.end(),
                   [](const CWnd* a, const CWnd* b) { return a->Activation() < b->Activation(); });
  return out;
}

// w's children from the lowest to the one on top: a later child stands over an earlier one, and a
// status bar over them all (it reaches up over its neighbours with a long text).
std::vector<CWnd*> StackOrder(const CWnd* w) {
  std::vector<CWnd*> out(w->Children());
  std::stable_partition(out.begin(), out.end(), [](const CWnd* c) { return c->Kind() != CTL_STATUSBAR; });
  return out;
}

// The innermost window at (x, y), the window's client pixels, inside w (which holds the point): a
// child stands over those before it in StackOrder. Pop-ups are not looked into (they stand over all).
CWnd* InnermostAt(CWnd* w, int x, int y) {
  const POINT o = ClientOrigin(w);
  const std::vector<CWnd*> kids = StackOrder(w);
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    CWnd* c = *it;
    if (!c->IsWindowVisible() || IsPopup(c) || PointerPassesThrough(c)) continue;
    if (Contains(c->GetWindowRect(), x - o.x, y - o.y)) return InnermostAt(c, x, y);
  }
  return w;
}

// The window the user sees at (x, y): inside the topmost pop-up holding the point, else among the
// windows that are not pop-ups (the root when none of them holds it).
CWnd* WindowAtPoint(int x, int y) {
  if (!g->root) return nullptr;
  const std::vector<CWnd*> popups = ShownPopups();
  for (auto it = popups.rbegin(); it != popups.rend(); ++it)
    if (Contains(PlaceOf(*it), x, y)) return InnermostAt(*it, x, y);
  return InnermostAt(g->root, x, y);
}

// The pop-up dialog a window belongs to (itself or the nearest one holding it), or null.
CWnd* PopupOf(CWnd* w) {
  for (; w; w = w->GetParent())
    if (IsPopup(w)) return w;
  return nullptr;
}

// While it lives, the library sees no pointer: the controls drawn meanwhile lie under another
// window where the pointer is, and take neither its hover nor its buttons nor its wheel.
class PointerAway {
 public:
  explicit PointerAway(bool away) : away_(away) {
    if (away_) {
      saved_ = GImGui->IO.MousePos;
      GImGui->IO.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
  }
  ~PointerAway() { Restore(); }
  void Restore() {
    if (away_) GImGui->IO.MousePos = saved_;
    away_ = false;
  }
  PointerAway(const PointerAway&) = delete;
  PointerAway& operator=(const PointerAway&) = delete;

 private:
  bool away_;
  ImVec2 saved_;
};

// Only the window under the pointer sees it.
bool PointerOver(const CWnd* w) { return w == g->mouseWindow; }

// The window under the pointer for this frame's controls: the one the user sees there, or the one a
// button went down on, until every button is up (as a window holds the mouse between a press and
// its release).
void FindMouseWindow() {
  const ImGuiIO& io = ImGui::GetIO();
  bool down = false, pressed = false;
  for (int b = 0; b < 5; ++b) {
    down = down || io.MouseDown[b];
    pressed = pressed || (io.MouseDown[b] && !g->mouseWasDown[b]);
    g->mouseWasDown[b] = io.MouseDown[b];
  }
  CWnd* under = WindowAtPoint(int(LocalCoord(io.MousePos.x)), int(LocalCoord(io.MousePos.y)));
  g->underPointer = under;
  // A press on the 3-D view gives it the keyboard (the game's keys are its own again).
  if (pressed && !g->mouseCapture && under && under->Kind() == CTL_VIEW && !g->modalBody &&
      !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
    Queue([under] { under->SetFocus(); });
  if (pressed && !g->mouseCapture) g->mouseCapture = under;
  if (!down) g->mouseCapture = nullptr;
  g->mouseWindow = g->mouseCapture ? g->mouseCapture : under;
}

// The painter of owner-drawn rows, on the window's draw list.
class ListPainter : public CPainter {
 public:
  ListPainter(ImDrawList* dl, ImVec2 origin) : dl_(dl), o_(origin) {}
  void FillRect(const RECT& r, COLORREF c) override {
    dl_->AddRectFilled(P(r.left, r.top), P(r.right, r.bottom), Col(c));
  }
  void SunkenEdge(const RECT& r, int sides) override {
    if (sides & 1) dl_->AddLine(P(r.right - 1, r.top), P(r.right - 1, r.bottom), IM_COL32(128, 128, 128, 255));
    if (sides & 2) dl_->AddLine(P(r.left, r.bottom - 1), P(r.right, r.bottom - 1), IM_COL32(128, 128, 128, 255));
  }
  void Text(int x, int y, const std::string& t, int clipRight) override {
    NeedGlyphs(t);
    const ImVec2 a = P(x, y);
    dl_->PushClipRect(ImVec2(a.x, a.y - 4), ImVec2(o_.x + float(clipRight), a.y + kFontSize + 4), true);
    dl_->AddText(a, IM_COL32(0, 0, 0, 255), t.c_str());
    dl_->PopClipRect();
  }
  void InvertLine(int x, int top, int bottom) override {
    dl_->AddLine(P(x, top), P(x, bottom), IM_COL32(0, 0, 0, 255), 1.0f);
  }

 private:
  ImVec2 P(int x, int y) const { return ImVec2(o_.x + float(x), o_.y + float(y)); }
  ImDrawList* dl_;
  ImVec2 o_;
};

void DrawChildren(CWnd* w, ImVec2 origin);
bool ListOpen();

// Whether w takes this frame's keys as the window with the keyboard focus: no text field, no
// modal dialog and no open drop-down list or menu has them.
bool HasKeys(const CWnd* w) {
  return CWnd::GetFocus() == w && !ImGui::GetIO().WantTextInput && !g->modalBody && !ListOpen();
}

POINT Local(const ImVec2& abs, const ImVec2& mouse) {
  return POINT{LocalCoord(mouse.x - abs.x), LocalCoord(mouse.y - abs.y)};
}

void DrawListBox(CListBox* list, ImVec2 a, ImVec2 size) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, ImVec2(a.x + size.x, a.y + size.y), IM_COL32(255, 255, 255, 255));
  dl->PushClipRect(a, ImVec2(a.x + size.x, a.y + size.y), true);
  ListPainter painter(dl, a);
  list->Paint(painter);
  dl->PopClipRect();
  dl->AddRect(a, ImVec2(a.x + size.x, a.y + size.y), IM_COL32(120, 120, 120, 255));
  // The mouse: presses, releases, double clicks and moves go to the list's input entry points.
  ImGui::SetCursorScreenPos(a);
  ImGui::InvisibleButton("##list", ImVec2(std::max(1.0f, size.x), std::max(1.0f, size.y)),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  const ImGuiIO& io = ImGui::GetIO();
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const POINT p = Local(a, io.MousePos);
  if (hovered && ImGui::IsMouseClicked(0)) {
    g->captured = list;
    const bool dbl = g->leftDouble;
    Queue([list, p, dbl] {
      list->SetFocus();
      if (dbl) list->OnLButtonDblClk(p);
      else list->OnLButtonDown(p);
    });
  }
  if (g->captured == list && ImGui::IsMouseReleased(0)) {
    g->captured = nullptr;
    Queue([list, p] { list->OnLButtonUp(p); });
  }
  if (hovered && ImGui::IsMouseClicked(1)) Queue([list, p] { list->OnRButtonDown(p); });
  if ((hovered || g->captured == list) && (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f))
    Queue([list, p] { list->OnMouseMove(p); });
  if (hovered && io.MouseWheel != 0.0f && !g->wheelUsed) {
    g->wheelUsed = true;
    const int top = list->GetTopIndex() - int(io.MouseWheel * 3.0f);
    Queue([list, top] { list->SetTopIndex(std::max(0, top)); });
  }
  if (HasKeys(list)) {
    for (int vk : {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END})
      if (ImGui::IsKeyPressed(vk)) Queue([list, vk] { list->OnKeyDown(vk); });
  }
  const int count = list->GetCount();
  const int shown = std::max(1, int(size.y) / std::max(1, list->GetItemHeight()));
  if (count > shown) {
    // A bar on the right shows which rows are shown, its thumb as long as their share.
    const float top = float(list->GetTopIndex()) / float(count);
    const float len = std::max(16.0f, size.y * float(shown) / float(count));
    const float y0 = std::min(a.y + top * size.y, a.y + size.y - len);
    dl->AddRectFilled(ImVec2(a.x + size.x - 7, a.y + 1), ImVec2(a.x + size.x - 1, a.y + size.y - 1),
                      IM_COL32(225, 225, 225, 255));
    dl->AddRectFilled(ImVec2(a.x + size.x - 7, y0), ImVec2(a.x + size.x - 1, y0 + len), IM_COL32(130, 130, 130, 255));
  }
}

void DrawTab(CTabCtrl* tab, ImVec2 a, ImVec2 size) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRect(ImVec2(a.x, a.y + 20), ImVec2(a.x + size.x, a.y + size.y), IM_COL32(150, 150, 150, 255));
  float x = a.x + 2;
  for (int i = 0; i < tab->GetItemCount(); ++i) {
    const std::string text = tab->GetItemText(i);
    NeedGlyphs(text);
    const float w = ImGui::CalcTextSize(text.c_str()).x + 12.0f;
    ImGui::SetCursorScreenPos(ImVec2(x, a.y + 1));
    ImGui::PushID(i);
    const bool sel = tab->GetCurSel() == i;
    ImGui::PushStyleColor(ImGuiCol_Button, sel ? IM_COL32(255, 255, 255, 255) : IM_COL32(215, 215, 215, 255));
    if (ImGui::Button(text.c_str(), ImVec2(w, 19))) Queue([tab, i] {
        tab->SetFocus();
        tab->UserSelect(i);
      });
    ImGui::PopStyleColor();
    ImGui::PopID();
    x += w + 1;
  }
  if (HasKeys(tab)) {
    for (int vk : {VK_LEFT, VK_RIGHT})
      if (ImGui::IsKeyPressed(vk)) Queue([tab, vk] { tab->OnKeyDown(vk); });
  }
}

// The open list of a drop-down list box (`owner` tells one from another). As on the desktop, one
// row is highlighted: the chosen entry when the list opens, then the row the pointer moves onto or
// the arrows move to; Enter takes it as a click on a row does (Esc closes the list only, DrawFrame).
// `opened` runs when the list has just opened, `choose` when a row is taken.
void DrawDropList(const void* owner, int count, int selected, const std::function<std::string(int)>& text,
                  const std::function<void(int)>& choose, const std::function<void()>& opened) {
  if (g->listOwner != owner) {
    g->listOwner = owner;
    g->listRow = selected;
    g->listScroll = true;
    if (opened) opened();
  } else {
    const int page = 8;
    int row = g->listRow;
    if (ImGui::IsKeyPressed(VK_UP)) row = row < 0 ? 0 : row - 1;
    if (ImGui::IsKeyPressed(VK_DOWN)) row = row + 1;
    if (ImGui::IsKeyPressed(VK_PRIOR)) row -= page;
    if (ImGui::IsKeyPressed(VK_NEXT)) row += page;
    if (ImGui::IsKeyPressed(VK_HOME)) row = 0;
    if (ImGui::IsKeyPressed(VK_END)) row = count - 1;
    row = count > 0 ? std::clamp(row, 0, count - 1) : -1;
    if (row != g->listRow) {
      g->listRow = row;
      g->listScroll = true;
    }
  }
  g->listWindow = ImGui::GetCurrentWindow();
  const ImGuiIO& io = ImGui::GetIO();
  const bool pointerMoved = io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f;
  int hovered = -1;
  for (int i = 0; i < count; ++i) {
    const std::string item = text(i);
    NeedGlyphs(item);
    ImGui::PushID(i);
    if (ImGui::Selectable(item.empty() ? " " : item.c_str(), i == g->listRow)) choose(i);
    if (ImGui::IsItemHovered()) hovered = i;
    if (i == g->listRow && g->listScroll) {
      ImGui::SetScrollHereY();
      g->listScroll = false;
    }
    ImGui::PopID();
  }
  if (hovered >= 0 && pointerMoved) g->listRow = hovered;
  if (g->listEnter) {
    g->listEnter = false;
    const int row = g->listRow;
    if (row >= 0 && row < count) choose(row);
    ImGui::CloseCurrentPopup();
  }
}

// The list of a drop-down list that is not open (any more) has no highlight.
void DropListClosed(const void* owner) {
  if (g->listOwner == owner) g->listOwner = nullptr;
}

// A dialog's caption bar: its text, and the close button at the right end, which cancels it.
void DrawCaption(CWnd* w, ImVec2 a, float width, float height) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, ImVec2(a.x + width, a.y + height), IM_COL32(10, 36, 106, 255));
  const std::string& title = w->GetWindowText();
  NeedGlyphs(title);
  dl->PushClipRect(a, ImVec2(a.x + width - height, a.y + height), true);
  dl->AddText(ImVec2(a.x + 6, a.y + (height - kFontSize) * 0.5f), IM_COL32(255, 255, 255, 255), title.c_str());
  dl->PopClipRect();
  const float b = height - 4;
  ImGui::SetCursorScreenPos(ImVec2(a.x + width - b - 3, a.y + 2));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  if (ImGui::Button("\xC3\x97##close", ImVec2(b, b))) Queue([w] { w->UserClose(); });
  ImGui::PopStyleVar();
}

void DrawWindow(CWnd* w, ImVec2 origin) {
  if (!w->IsWindowVisible()) return;
  const RECT r = w->GetWindowRect();
  const ImVec2 a = Abs(origin, r);
  const ImVec2 size = SizeOf(r);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const std::string& text = w->GetWindowText();
  NeedGlyphs(text);
  ImGui::PushID(w);
  // The controls of a window the pointer is not over (another stands over it there) do not see it.
  PointerAway away(!PointerOver(w));
  switch (w->Kind()) {
    case CTL_DIALOG: {
      // A pop-up page covers what lies under it.
      if (w->m_Style & WS_POPUP) {
        dl->AddRectFilled(a, ImVec2(a.x + size.x, a.y + size.y), IM_COL32(236, 233, 216, 255));
        dl->AddRect(a, ImVec2(a.x + size.x, a.y + size.y), IM_COL32(90, 90, 90, 255));
      }
      const int cap = w->CaptionHeight();
      if (cap > 0) DrawCaption(w, a, size.x, float(cap));
      away.Restore();
      const ImVec2 client(a.x, a.y + float(cap));
      ImGui::PushClipRect(client, ImVec2(a.x + size.x, a.y + size.y), true);
      DrawChildren(w, client);
      ImGui::PopClipRect();
      break;
    }
    case CTL_GROUP:
      dl->AddRect(ImVec2(a.x, a.y + 6), ImVec2(a.x + size.x, a.y + size.y), IM_COL32(150, 150, 150, 255));
      if (!text.empty()) {
        // The caption interrupts the frame's top line.
        const ImVec2 t = ImGui::CalcTextSize(text.c_str());
        dl->AddRectFilled(ImVec2(a.x + 5, a.y - 1), ImVec2(a.x + 11 + t.x, a.y + t.y),
                          ImGui::GetColorU32(ImGuiCol_WindowBg));
        dl->AddText(ImVec2(a.x + 8, a.y - 1), IM_COL32(0, 0, 0, 255), text.c_str());
      }
      break;
    case CTL_STATIC: {
      const CStatic* label = dynamic_cast<const CStatic*>(w);
      const uint32_t c = label ? label->TextColour() : 0xFF000000u;
      const ImU32 colour = IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
      if (label && label->Wraps()) {
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), a, colour, text.c_str(), nullptr, size.x);
      } else {
        dl->AddText(a, colour, text.c_str());
      }
      break;
    }
    case CTL_EDIT: {
      CEdit* e = static_cast<CEdit*>(w);
      // During an author's entry the field shows what was typed, also a text it does not take.
      const std::string shown = e->ShownText();
      NeedGlyphs(shown);
      char buf[kFieldTextBytes + 1];
      std::snprintf(buf, sizeof buf, "%s", shown.c_str());
      ImGui::SetCursorScreenPos(a);
      ImGui::SetNextItemWidth(size.x);
      // A read-only field shows its text greyed in a frame; it can be selected, not typed into. A
      // text a number field does not take is drawn red in a red frame.
      const bool readOnly = e->IsReadOnly();
      const bool refused = e->IsTextRefused();
      int colours = 0;
      if (readOnly) {
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(244, 244, 240, 255));
        ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(150, 150, 150, 255));
        colours = 2;
      } else if (refused) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(210, 0, 0, 255));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 232, 232, 255));
        ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(220, 0, 0, 255));
        colours = 3;
      }
      if (colours > 0) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, refused ? 2.0f : 1.0f);
      // Every character goes in, typed or pasted: the field says of the whole text whether it
      // holds it (no character is filtered out of a paste, which would make another number). A
      // paste a number field cannot show as it is (a line break, a tab, beyond the buffer) goes
      // in not at all (the clipboard hook above).
      // A text field with a limit keeps what is typed or pasted to it in the same frame: the
      // library's copy becomes the text the field keeps (CEdit::KeepTyped), and the field is told
      // what was typed, so that it says what it left out.
      const bool keeps = !readOnly && !e->IsNumberField() && e->GetLimitText() > 0;
      KeepingCall keeping{e, std::string(), false};
      ImGuiInputTextFlags flags = readOnly ? ImGuiInputTextFlags_ReadOnly : 0;
      if (keeps) flags |= ImGuiInputTextFlags_CallbackEdit;
      // The field the program focused takes the keyboard now (the library's own way, a request
      // for the next frame, would lose what is typed in this one).
      ImGuiContext& ctx = *GImGui;
      const ImGuiID id = ImGui::GetID("##edit");
      // The entry ended while the library still gives the field the keyboard (code ended it: a
      // save, a record shown anew): the library's copy of what was typed gives way to the field's
      // text (kept, it would be typed back in).
      if (ctx.ActiveId == id && e == g->typedEdit && e->EntryBreaks() != g->typedBreaks) ImGui::ClearActiveID();
      const ImGuiID navInput = ctx.NavActivateInputId;
      if (e == g->handTo && !readOnly && ctx.ActiveId != id) ctx.NavActivateInputId = id;
      const bool wasActive = ctx.ActiveId == id;
      g->pasteEdit = !readOnly && (e->IsNumberField() || keeps) ? e : nullptr;
      g->pasteId = id;
      g->pasteRefused = false;
      g->pasteCut = false;
      const bool changed = ImGui::InputText("##edit", buf, sizeof buf, flags, keeps ? KeepWithinLimit : nullptr,
                                            keeps ? &keeping : nullptr);
      g->pasteEdit = nullptr;
      ctx.NavActivateInputId = navInput;
      if (e == g->handTo) g->handTo = nullptr;
      std::vector<std::function<void()>> typing;
      // What was typed or pasted, before the field kept it to its limit (a long paste whole).
      const std::string typed = g->pasteCut ? std::move(g->pasteWhole) : keeping.fired ? keeping.typed : std::string(buf);
      g->pasteCut = false;
      if ((changed || keeping.fired) && shown != typed) typing.push_back([e, typed] { e->UserType(typed); });
      if (g->pasteRefused) {
        g->pasteRefused = false;
        const std::string whole = std::move(g->pasteWhole);
        typing.push_back([e, whole] { e->RefusePaste(whole); });
      }
      if (wasActive && ctx.ActiveId != id) {
        // Left in this frame (Enter, Esc, a click elsewhere): what was typed and the leaving come
        // before what the click elsewhere does, as the keys came before it.
        typing.push_back([e] { e->UserLeave(); });
        g->actions.insert(g->actions.begin(), typing.begin(), typing.end());
      } else {
        for (auto& f : typing) Queue(std::move(f));
      }
      if (colours > 0) {
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(colours);
      }
      if (ImGui::IsItemActivated()) {
        g->typedEdit = e;
        g->typedBreaks = e->EntryBreaks();
        Queue([e] { e->SetFocus(); });
      }
      // Left without this frame's seeing it (Tab, the field not drawn): the entry ends too.
      if (ImGui::IsItemDeactivated()) Queue([e] { e->UserLeave(); });
      if (ImGui::IsItemActive()) {
        g->activeEditNow = e;
        // The input method puts its candidates by the field, and what it is composing shows
        // under it until it is committed.
        qv::SetTextInputRect(g->window, RECT{LONG(a.x), LONG(a.y), LONG(a.x + size.x), LONG(a.y + size.y)});
        const std::string composing = qv::CompositionText();
        if (!composing.empty()) {
          NeedGlyphs(composing);
          ImDrawList* top = ImGui::GetForegroundDrawList();
          const ImVec2 t = ImGui::CalcTextSize(composing.c_str());
          const ImVec2 p(a.x + 2, a.y + size.y + 1);
          top->AddRectFilled(p, ImVec2(p.x + t.x + 6, p.y + t.y + 4), IM_COL32(255, 255, 225, 255));
          top->AddRect(p, ImVec2(p.x + t.x + 6, p.y + t.y + 4), IM_COL32(80, 80, 80, 255));
          top->AddText(ImVec2(p.x + 3, p.y + 2), IM_COL32(0, 0, 0, 255), composing.c_str());
          top->AddLine(ImVec2(p.x + 3, p.y + t.y + 2), ImVec2(p.x + 3 + t.x, p.y + t.y + 2), IM_COL32(0, 0, 0, 255));
        }
      }
      break;
    }
    case CTL_COMBO: {
      CComboBox* c = static_cast<CComboBox*>(w);
      const std::string preview = c->ShownText();
      NeedGlyphs(preview);
      ImGui::SetCursorScreenPos(a);
      ImGui::SetNextItemWidth(size.x);
      const bool open = ImGui::BeginCombo("##combo", preview.c_str(), ImGuiComboFlags_HeightLarge);
      away.Restore();
      if (open) {
        // A stored value that is none of the entries heads the list as what the field holds; it
        // cannot be chosen, so opening and closing the list writes nothing.
        if (c->HasUnlisted()) {
          const std::string held = c->UnlistedText();
          NeedGlyphs(held);
          ImGui::Selectable(held.c_str(), true, ImGuiSelectableFlags_Disabled);
        }
        // The list opened by a click gives the combo the keyboard's focus.
        DrawDropList(
            c, c->GetCount(), c->GetCurSel(), [c](int i) { return c->GetLBText(i); },
            [c](int i) { Queue([c, i] { c->UserSelect(i); }); },
            [c] {
              if (CWnd::GetFocus() != c) Queue([c] { c->SetFocus(); });
            });
        ImGui::EndCombo();
      } else {
        DropListClosed(c);
        if (!c->Tip().empty() && PointerOver(w) && ImGui::IsItemHovered()) {
          NeedGlyphs(c->Tip());
          ImGui::SetTooltip("%s", c->Tip().c_str());
        }
        // Closed with the keyboard's focus, the arrows choose the entry before or after, as a
        // desktop drop-down list does (the parent is told each time).
        if (HasKeys(c) && c->GetCount() > 0) {
          const int sel = c->GetCurSel();
          int to = sel;
          if (ImGui::IsKeyPressed(VK_UP)) to = sel < 0 ? 0 : std::max(0, sel - 1);
          if (ImGui::IsKeyPressed(VK_DOWN)) to = std::min(c->GetCount() - 1, sel + 1);
          if (to != sel) Queue([c, to] { c->UserSelect(to); });
        }
      }
      break;
    }
    case CTL_CHECK: {
      CButton* b = static_cast<CButton*>(w);
      bool v = b->GetCheck() == BST_CHECKED;
      ImGui::SetCursorScreenPos(a);
      if (ImGui::Checkbox(text.empty() ? "##check" : text.c_str(), &v)) Queue([b] { b->UserClick(); });
      break;
    }
    case CTL_BUTTON: {
      CButton* b = static_cast<CButton*>(w);
      ImGui::SetCursorScreenPos(a);
      if (ImGui::Button(text.empty() ? "##button" : text.c_str(), size)) Queue([b] {
          b->SetFocus();
          b->UserClick();
        });
      break;
    }
    case CTL_LISTBOX:
      DrawListBox(static_cast<CListBox*>(w), a, size);
      away.Restore();
      DrawChildren(w, a);
      break;
    case CTL_TAB: DrawTab(static_cast<CTabCtrl*>(w), a, size); break;
    case CTL_SCROLLBAR: {
      CScrollBar* s = static_cast<CScrollBar*>(w);
      int lo = 0, hi = 0;
      s->GetScrollRange(&lo, &hi);
      int v = hi - (s->GetScrollPos() - lo);
      ImGui::SetCursorScreenPos(a);
      // A plain track with a thumb a good deal longer than it is wide.
      ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(222, 222, 222, 255));
      ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(210, 210, 210, 255));
      ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(200, 200, 200, 255));
      ImGui::PushStyleColor(ImGuiCol_SliderGrab, IM_COL32(130, 130, 130, 255));
      ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, IM_COL32(80, 80, 80, 255));
      ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, std::max(24.0f, size.y / 6.0f));
      if (ImGui::VSliderInt("##bar", size, &v, lo, hi, "")) {
        const int pos = hi - v + lo;
        Queue([s, pos] { s->UserScroll(SB_THUMBTRACK, pos); });
      }
      ImGui::PopStyleVar();
      ImGui::PopStyleColor(5);
      break;
    }
    case CTL_STATUSBAR: {
      CStatusBar* sb = static_cast<CStatusBar*>(w);
      // The row at the bar's bottom; the texts longer than their parts (as far as the bar is seen)
      // stand whole in lines across the bar above it, and the bar reaches up as far as they need.
      const float bottom = a.y + size.y;
      const float rowTop = bottom - float(sb->RowHeight());
      const float lineHeight = kFontSize + 3.0f;
      const std::vector<int>& edges = sb->Parts();
      std::vector<bool> whole(edges.size(), true);
      std::vector<std::string> lines;
      int left = 0;
      for (size_t i = 0; i < edges.size(); ++i) {
        const std::string t = sb->GetText(int(i));
        NeedGlyphs(t);
        const float room = std::min(float(edges[i]), size.x) - float(left) - 5.0f;
        if (float(edges[i]) > float(left) && !t.empty() && ImGui::CalcTextSize(t.c_str()).x > room) {
          whole[i] = false;
          for (std::string& l : WrapToWidth(t, size.x - 12.0f)) lines.push_back(std::move(l));
        }
        left = edges[i];
      }
      const int raised = lines.empty() ? 0 : int(float(lines.size()) * lineHeight + 6.0f);
      sb->Raise(raised);
      const float top = rowTop - float(raised);
      dl->AddRectFilled(ImVec2(a.x, top), ImVec2(a.x + size.x, bottom), IM_COL32(225, 225, 225, 255));
      if (raised > 0) {
        dl->AddLine(ImVec2(a.x, top), ImVec2(a.x + size.x, top), IM_COL32(160, 160, 160, 255));
        for (size_t i = 0; i < lines.size(); ++i)
          dl->AddText(ImVec2(a.x + 6.0f, top + 3.0f + float(i) * lineHeight), IM_COL32(0, 0, 0, 255), lines[i].c_str());
      }
      left = 0;
      for (size_t i = 0; i < edges.size(); ++i) {
        const float l = a.x + float(left), rgt = a.x + float(edges[i]);
        if (rgt > l) {
          dl->AddRect(ImVec2(l, rowTop + 1), ImVec2(rgt, bottom - 1), IM_COL32(160, 160, 160, 255));
          if (whole[i]) {
            dl->PushClipRect(ImVec2(l, rowTop), ImVec2(rgt - 2, bottom), true);
            dl->AddText(ImVec2(l + 3, rowTop + 4), IM_COL32(0, 0, 0, 255), sb->GetText(int(i)).c_str());
            dl->PopClipRect();
          }
        }
        left = edges[i];
      }
      break;
    }
    case CTL_VIEW:
      if (g->viewTexture != 0) {
        dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g->viewTexture)), a,
                     ImVec2(a.x + size.x, a.y + size.y), ImVec2(0, 0),
                     ImVec2(g->texW > 0 ? std::min(1.0f, size.x / float(g->texW)) : 1.0f,
                            g->texH > 0 ? std::min(1.0f, size.y / float(g->texH)) : 1.0f));
      } else {
        dl->AddRectFilled(a, ImVec2(a.x + size.x, a.y + size.y), IM_COL32(0, 0, 0, 255));
      }
      break;
  }
  ImGui::PopID();
}

// The children that are not pop-ups (those are drawn over everything, DrawPopups).
void DrawChildren(CWnd* w, ImVec2 origin) {
  for (CWnd* c : StackOrder(w))
    if (!IsPopup(c)) DrawWindow(c, origin);
}

// The pop-ups shown, over the rest and over each other in their order.
void DrawPopups() {
  for (CWnd* p : ShownPopups()) {
    const POINT o = ClientOrigin(p->GetParent());
    DrawWindow(p, ImVec2(float(o.x), float(o.y)));
  }
}

// The scroll bar that scrolls what lies at (x, y), the window's client pixels, where the window
// `at` is the one under the pointer: on the way out from it, the first window holding a bar that
// stands to the right of the point, level with it. A pop-up scrolls nothing under it.
CScrollBar* ScrollBarAt(const CWnd* at, int x, int y) {
  for (const CWnd* w = at; w; w = w->GetParent()) {
    const POINT o = ClientOrigin(w);
    for (CWnd* c : w->Children()) {
      if (!c->IsWindowVisible() || c->Kind() != CTL_SCROLLBAR) continue;
      const RECT r = c->GetWindowRect();
      if (x - o.x < r.right && y - o.y >= r.top && y - o.y < r.bottom) return static_cast<CScrollBar*>(c);
    }
    if (IsPopup(w)) break;
  }
  return nullptr;
}

// An open drop-down list or menu of the library's (Esc closes it; a modal dialog is none).
bool ListOpen() {
  if (!g->ready) return false;
  for (const ImGuiPopupData& p : GImGui->OpenPopupStack)
    if (!p.Window || !(p.Window->Flags & ImGuiWindowFlags_Modal)) return true;
  return false;
}

// Closes the drop-down list or menu open on top (not a dialog); false when none is open.
bool CloseTopList() {
  ImGuiContext& c = *GImGui;
  if (c.OpenPopupStack.Size == 0) return false;
  const ImGuiWindow* top = c.OpenPopupStack.back().Window;
  if (top && (top->Flags & ImGuiWindowFlags_Modal)) return false;
  ImGui::ClosePopupToLevel(c.OpenPopupStack.Size - 1, true);
  return true;
}

// A menu text as shown: "&" marks the access key and is not drawn ("&&" draws one).
std::string MenuLabel(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

void DrawMenu(const std::vector<MENU_ITEM>& items) {
  for (const MENU_ITEM& m : items) {
    NeedGlyphs(m.text);
    ImGui::PushID(&m);
    if (!m.items.empty()) {
      if (ImGui::BeginMenu(MenuLabel(m.text).c_str())) {
        for (const MENU_ITEM& it : m.items) {
          NeedGlyphs(it.text);
          if (it.id == 0) {
            ImGui::Separator();
          } else if (ImGui::MenuItem(MenuLabel(it.text).c_str())) {
            const int id = it.id;
            Queue([id] { g->menu->UserChoose(id); });
          }
        }
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(MenuLabel(m.text).c_str())) {
      const int id = m.id;
      Queue([id] { g->menu->UserChoose(id); });
    }
    ImGui::PopID();
  }
}

// The 3-D view's window, or null.
CWnd* ViewWindow() {
  std::function<CWnd*(CWnd*)> find = [&](CWnd* w) -> CWnd* {
    for (CWnd* c : w->Children()) {
      if (c->Kind() == CTL_VIEW && c->GetDlgCtrlID() == g->viewId) return c;
      if (CWnd* f = find(c)) return f;
    }
    return nullptr;
  };
  return g->root ? find(g->root) : nullptr;
}

// What stands over the 3-D view in the picture built now: a modal dialog, a menu or a drop-down
// list everywhere; the pop-ups shown, and the windows that stand over the view or over a window
// holding it (those after it in StackOrder: the status bar reaching up), where they are.
ViewCover CoverOfView() {
  ViewCover c;
  c.everywhere = g->modalBody ||
                 (g->ready && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
  if (c.everywhere || !g->root) return c;
  for (CWnd* p : ShownPopups()) c.rects.push_back(PlaceOf(p));
  for (const CWnd* w = ViewWindow(); w && w->GetParent(); w = w->GetParent()) {
    const std::vector<CWnd*> kids = StackOrder(w->GetParent());
    for (auto it = std::find(kids.begin(), kids.end(), w); it != kids.end(); ++it)
      if (*it != w && (*it)->IsWindowVisible() && !IsPopup(*it) && !PointerPassesThrough(*it))
        c.rects.push_back(PlaceOf(*it));
  }
  return c;
}

// The picture built last is on the screen now: what stands over the view in it, from now on. The
// pictures of the last seconds are kept (and the one in force before them).
void NoteCoverShown() {
  const DWORD now = GetTickCount();
  if (g->covers.empty() || !g->covers.back().SameAs(g->builtCover)) {
    g->covers.push_back(g->builtCover);
    g->covers.back().shown = now;
  }
  while (g->covers.size() > 64 || (g->covers.size() > 1 && int32_t(now - g->covers[1].shown) > 5000))
    g->covers.pop_front();
}

// How long a person still aims at what a picture showed after the next one replaced it.
constexpr DWORD kAimMs = 300;

// Whether something stood over the view at (x, y) in a picture a person could still see when the
// press made at `time` came, or in any shown since.
bool CoveredSince(int x, int y, DWORD time) {
  for (size_t i = 0; i < g->covers.size(); ++i) {
    const ViewCover& c = g->covers[i];
    if (i + 1 < g->covers.size() && int32_t(g->covers[i + 1].shown + kAimMs - time) <= 0) continue;
    if (c.everywhere) return true;
    for (const RECT& r : c.rects)
      if (Contains(r, x, y)) return true;
  }
  return false;
}

// Whether a press made at `time` at (x, y) is the second of a double click whose first a window
// took (one that closed the window under it, a dialog's button).
bool FollowsWindowPress(DWORD time, int x, int y) {
  return g->windowPressSeen && std::abs(int64_t(int32_t(time - g->windowPressTime))) <= int64_t(GetDoubleClickTime()) &&
         std::abs(x - g->windowPressX) <= qv::DoubleClickRule::kSlop &&
         std::abs(y - g->windowPressY) <= qv::DoubleClickRule::kSlop;
}

// One frame of the whole window into the bound framebuffer; `takeInput`: with the next of the
// waiting input (a frame drawn again over the same input takes none).
void DrawFrame(int winW, int winH, bool takeInput = true) {
  if (!g->ready) InitImGui();
  if (g->fontDirty) BuildFont();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(float(winW), float(winH));
  // A frame built again over the input another took is no later in the library's time: a key or
  // button held does not repeat in it, however long the frame before took to build (a font with
  // new characters can take longer than the repeat delay), so the input acts once. The time those
  // builds took counts in the next frame that takes input.
  const float repeatDelay = io.KeyRepeatDelay;
  if (takeInput) {
    const auto now = std::chrono::steady_clock::now();
    io.DeltaTime = std::max(1e-3f, std::chrono::duration<float>(now - g->last).count());
    g->last = now;
  } else {
    io.DeltaTime = 1e-6f;
    io.KeyRepeatDelay = FLT_MAX;
  }
  // A text field the program focused since the last frame (and the library does not already
  // give the keyboard to) takes it in this one.
  g->handTo = nullptr;
  if (CWnd::FocusMoves() != g->focusMovesSeen) {
    g->focusMovesSeen = CWnd::FocusMoves();
    CWnd* f = CWnd::GetFocus();
    if (f && f->Kind() == CTL_EDIT && f != g->activeEdit && f->IsShownOnScreen()) g->handTo = static_cast<CEdit*>(f);
  }
  g->activeEditNow = nullptr;
  if (takeInput) ApplyInputBatch();
  else io.MouseWheel = 0.0f;
  if (g->rendererOk) ImGui_ImplOpenGL3_NewFrame();
  g->drawing = true;
  ImGui::NewFrame();
  // A dialog that ended without an answer of its own (the program asked to end) is closed here.
  if (!g->modalBody)
    for (int i = 0; i < GImGui->OpenPopupStack.Size; ++i)
      if (const ImGuiWindow* w = GImGui->OpenPopupStack[i].Window; w && (w->Flags & ImGuiWindowFlags_Modal)) {
        ImGui::ClosePopupToLevel(i, true);
        break;
      }
  FindMouseWindow();
  // Esc closes an open drop-down list or menu and Enter takes the highlighted row of an open
  // drop-down list (another open list or menu it closes); either is used up by the list.
  g->escapePressed = ImGui::IsKeyPressed(VK_ESCAPE, false);
  g->enterPressed = ImGui::IsKeyPressed(VK_RETURN, false);
  g->listEnter = false;
  if (g->enterPressed && g->listOwner && GImGui->OpenPopupStack.Size > 0 &&
      GImGui->OpenPopupStack.back().Window == g->listWindow) {
    g->listEnter = true;
    g->enterPressed = false;
  }
  if ((g->escapePressed || g->enterPressed) && CloseTopList()) g->escapePressed = g->enterPressed = false;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoScrollWithMouse | (g->menu ? ImGuiWindowFlags_MenuBar : 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##editor", nullptr, flags);
  ImGui::PopStyleVar();
  if (g->menu && ImGui::BeginMenuBar()) {
    // A pop-up over the menu bar keeps the pointer from it.
    PointerAway away(PopupOf(g->underPointer) != nullptr);
    DrawMenu(g->menu->Items());
    ImGui::EndMenuBar();
  }
  if (g->root) {
    // The root's own rectangle is the client area: draw its children from (0, 0).
    g->wheelUsed = false;
    ImGui::PushClipRect(ImVec2(0, 0), io.DisplaySize, false);
    DrawChildren(g->root, ImVec2(0, 0));
    DrawPopups();
    ImGui::PopClipRect();
    // The wheel no list took scrolls the page under the pointer (not over a pop-up ImGui keeps).
    if (io.MouseWheel != 0.0f && !g->wheelUsed && !g->modalBody && g->underPointer &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) {
      const int x = int(LocalCoord(io.MousePos.x)), y = int(LocalCoord(io.MousePos.y));
      if (CScrollBar* bar = ScrollBarAt(g->underPointer, x, y)) {
        int lo = 0, hi = 0;
        bar->GetScrollRange(&lo, &hi);
        const int step = std::max(1, (hi - lo) / 16);
        const int pos = std::clamp(bar->GetScrollPos() - int(io.MouseWheel * float(step)), lo, hi);
        Queue([bar, pos] { bar->UserScroll(SB_THUMBPOSITION, pos); });
      }
    }
  }
  ImGui::End();
  // Enter for a list that was not drawn (its window went): the list closes.
  if (g->listEnter) {
    g->listEnter = false;
    CloseTopList();
  }
  int modalResult = 0;
  if (g->modalBody) modalResult = g->modalBody();
  (void)modalResult;
  g->builtCover = CoverOfView();
  ImGui::Render();
  io.KeyRepeatDelay = repeatDelay;
  g->drawing = false;
  g->handTo = nullptr;
  g->activeEdit = g->activeEditNow;
}

// Puts the frame built last into the bound framebuffer; `taken`: a frame that took input (one
// drawn again to show what its input did is the same frame).
void RenderFrameData(bool taken = true) {
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.85f, 0.85f, 0.85f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (g->rendererOk) ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (taken) ++g->frames;
}

// Runs the input the frame took; true when there was any. The input of one picture is one press or
// release (and the keys before it): when what it did held a modal dialog up, the dialog took the
// input that came after it, and nothing more of the picture's is carried out once it is answered.
bool RunActions() {
  std::vector<std::function<void()>> actions;
  actions.swap(g->actions);
  for (auto& a : actions) {
    const uint64_t dialogs = g->dialogsRun;
    a();
    if (!g || g->dialogsRun != dialogs) break;
  }
  return !actions.empty();
}

// The window drawn in the device's Present: the frame built with the next input (again, when it
// met characters the font does not have yet, so no text is ever shown without its characters). What
// the input does is carried out once the picture is up (Presented).
void Overlay(void* sdlWindow, unsigned texture, int tw, int th, int ww, int wh, void*) {
  if (!g || g->drawing) return;
  g->sdl = static_cast<SDL_Window*>(sdlWindow);
  g->viewTexture = texture;
  g->texW = tw;
  g->texH = th;
  g->winW = ww;
  g->winH = wh;
  if (g->presentingAgain) {
    RenderFrameData(false);
    return;
  }
  DrawFrame(ww, wh);
  if (g->fontDirty) DrawFrame(ww, wh, false);
  RenderFrameData();
  NoteCoverShown();
}

// After the device has put a picture up, out of its lock: what the picture's input does is carried
// out (a click's button, a key's field), and the frame is built again over the same input while that
// changed something and shown again at once, so a click shows what it did in the frame that took it.
// Here, not inside the Present, an action may hold a modal dialog up: the program's loop goes on
// behind it, drawing frames and answering signals.
void Presented(IDirect3DDevice8* device, void*) {
  if (!g || g->drawing || g->acting || g->presentingAgain || g->modalBody) return;
  if (std::this_thread::get_id() != g->thread) return;
  if (g->actions.empty() && !g->fontDirty) return;
  g->acting = true;
  bool built = false;
  for (int pass = 0; pass < 3; ++pass) {
    const bool acted = RunActions();
    if (!g) return;  // an action ended the editor's windows
    if (!acted && !g->fontDirty) break;
    DrawFrame(g->winW, g->winH, false);
    built = true;
  }
  g->acting = false;
  if (built) {
    g->presentingAgain = true;
    qv::PresentAgain(device);
    g->presentingAgain = false;
    NoteCoverShown();
  }
}

// ---- modal dialogs -------------------------------------------------------------------------

// The program's loop, run behind a modal dialog (see SetEditorDialogPass).
std::function<bool()>& DialogPass() {
  static std::function<bool()> pass;
  return pass;
}

class ImGuiModalService : public ModalService {
 public:
  bool ChooseColor(COLORREF* colour) override {
    float rgb[3] = {float(*colour & 0xFF) / 255.0f, float((*colour >> 8) & 0xFF) / 255.0f,
                    float((*colour >> 16) & 0xFF) / 255.0f};
    const int r = Run("色彩", [&] {
      ImGui::ColorPicker3("##picker", rgb);
      return Buttons();
    });
    if (r != kOkAnswer) return false;
    *colour = RGB(int(rgb[0] * 255.0f + 0.5f), int(rgb[1] * 255.0f + 0.5f), int(rgb[2] * 255.0f + 0.5f));
    return true;
  }
  bool ChooseFont(std::string* face) override {
    std::vector<std::string> families = Families();
    int chosen = -1;
    const int r = Run("字型", [&] {
      ImGui::BeginChild("##fonts", ImVec2(320, 240), true);
      for (int i = 0; i < int(families.size()); ++i) {
        NeedGlyphs(families[size_t(i)]);
        if (ImGui::Selectable(families[size_t(i)].c_str(), i == chosen)) chosen = i;
      }
      ImGui::EndChild();
      return Buttons(chosen >= 0);
    }, [&] { return chosen >= 0 ? kOkAnswer : 0; });
    if (r != kOkAnswer || chosen < 0) return false;
    *face = families[size_t(chosen)];
    return true;
  }
  bool OpenFile(const std::string& title, const std::string& filter, std::string* path) override {
    return FileDialog(title.empty() ? "開啟" : title, filter, path, false);
  }
  bool SaveFile(const std::string& title, const std::string& filter, std::string* path) override {
    return FileDialog(title.empty() ? "另存新檔" : title, filter, path, true);
  }
  bool YesNo(const std::string& text, const std::string& caption, EnterAnswer enter) override {
    NeedGlyphs(text);
    NeedGlyphs("是否");
    // Esc is no; Enter is yes, or no where yes replaces or deletes the user's work. The button
    // Enter presses wears a heavier frame.
    const bool enterIsNo = enter == kEnterNo;
    const int r = Run(
        caption.empty() ? "VTRPG" : caption,
        [&] {
          DialogText(text);
          if (DefaultButton("是", !enterIsNo)) return kOkAnswer;
          ImGui::SameLine();
          if (DefaultButton("否", enterIsNo)) return kCancelAnswer;
          return 0;
        },
        [enterIsNo] { return enterIsNo ? kCancelAnswer : kOkAnswer; });
    return r == kOkAnswer;
  }
  SaveChoice SaveChanges(const std::string& text, const std::string& caption) override {
    NeedGlyphs(text);
    const char* labels[3] = {"存檔", "不存檔", "取消"};
    for (const char* l : labels) NeedGlyphs(l);
    // Enter saves, Esc stays (取消).
    const int r = Run(caption.empty() ? "VTRPG" : caption, [&] {
      DialogText(text);
      ImGui::Dummy(ImVec2(0, 6));
      for (int i = 0; i < 3; ++i) {
        if (i > 0) ImGui::SameLine();
        if (DialogButton(labels[i], ImVec2(90, 0))) return i == 0 ? kOkAnswer : i == 1 ? kOtherAnswer : kCancelAnswer;
      }
      return 0;
    });
    return r == kOkAnswer ? kSave : r == kOtherAnswer ? kDiscard : kCancel;
  }

 private:
  // The answers of a dialog: OK (Enter), cancel (Esc, the dialog's end without an answer) and a
  // third button's.
  static constexpr int kOkAnswer = 1, kCancelAnswer = 2, kOtherAnswer = 3;

  // A dialog's text in lines no wider than most message boxes, all of it inside the window (a
  // question naming a long path included).
  static void DialogText(const std::string& text) {
    const float most = std::min(560.0f, ImGui::GetIO().DisplaySize.x - 60.0f);
    ImGui::BeginGroup();
    for (const std::string& line : WrapToWidth(text, most)) ImGui::TextUnformatted(line.c_str());
    ImGui::EndGroup();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    g->dialogItems["##text"] = RECT{LONG(a.x), LONG(a.y), LONG(b.x), LONG(b.y)};
  }

  // A button of a dialog; its place is kept for the tests.
  static bool DialogButton(const char* label, const ImVec2& size) {
    const bool pressed = ImGui::Button(label, size);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    g->dialogItems[label] = RECT{LONG(a.x), LONG(a.y), LONG(b.x), LONG(b.y)};
    return pressed;
  }

  // A question's button; the one Enter presses is framed.
  static bool DefaultButton(const char* label, bool isDefault) {
    if (isDefault) {
      ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
      ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 255));
    }
    const bool pressed = DialogButton(label, ImVec2(80, 0));
    if (isDefault) {
      ImGui::PopStyleColor();
      ImGui::PopStyleVar();
    }
    return pressed;
  }

  static int Buttons(bool okEnabled = true) {
    NeedGlyphs("確定取消");
    if (DialogButton("確定", ImVec2(80, 0)) && okEnabled) return kOkAnswer;
    ImGui::SameLine();
    if (DialogButton("取消", ImVec2(80, 0))) return kCancelAnswer;
    return 0;
  }

  static std::vector<std::string> Families() {
    std::vector<std::string> out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pat, os)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* f = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &f) == FcResultMatch && f)
          out.emplace_back(reinterpret_cast<char*>(f));
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  static bool Matches(const std::string& name, const std::string& patterns) {
    // "*.ext;*.ext2" or "*.*"
    size_t start = 0;
    while (start <= patterns.size()) {
      size_t end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      std::string p = patterns.substr(start, end - start);
      if (p == "*.*" || p == "*") return true;
      if (p.size() > 1 && p[0] == '*') {
        const std::string ext = p.substr(1);
        if (name.size() >= ext.size() &&
            std::equal(ext.rbegin(), ext.rend(), name.rbegin(),
                       [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); }))
          return true;
      }
      start = end + 1;
    }
    return false;
  }

  bool FileDialog(const std::string& title, const std::string& filter, std::string* path, bool save) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = path->empty() ? fs::current_path(ec) : fs::path(*path);
    char name[512] = "";
    if (!fs::is_directory(dir, ec)) {
      // A start path naming a file: its folder is shown and its name offered.
      if (dir.has_filename()) std::snprintf(name, sizeof name, "%s", dir.filename().string().c_str());
      dir = dir.has_parent_path() ? dir.parent_path() : fs::current_path(ec);
    }
    const auto filters = SplitFileFilter(filter);
    int which = 0;
    NeedGlyphs("資料夾檔案類型名上一層");
    // A label in the column before the fields.
    auto label = [](const char* text) {
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(text);
      ImGui::SameLine(80);
    };
    // The dialog keeps its size whatever the folder: the folder is shown in a field as wide as the
    // name's (a long path scrolls inside it), so the buttons stay in their places.
    std::string shownDir;
    std::vector<char> dirText;
    const int r = Run(title, [&] {
      const std::string d = dir.string();
      NeedGlyphs(d);
      if (d != shownDir || dirText.empty()) {
        shownDir = d;
        dirText.assign(d.begin(), d.end());
        dirText.push_back('\0');
      }
      label("資料夾");
      ImGui::SetNextItemWidth(340);
      ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
      ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(150, 150, 150, 255));
      ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(244, 244, 240, 255));
      ImGui::InputText("##folder", dirText.data(), dirText.size(), ImGuiInputTextFlags_ReadOnly);
      ImGui::PopStyleColor(2);
      ImGui::PopStyleVar();
      const ImVec2 fa = ImGui::GetItemRectMin(), fb = ImGui::GetItemRectMax();
      g->dialogItems["##folder"] = RECT{LONG(fa.x), LONG(fa.y), LONG(fb.x), LONG(fb.y)};
      if (!filters.empty()) {
        for (const auto& f : filters) NeedGlyphs(f.first);
        label("檔案類型");
        ImGui::SetNextItemWidth(340);
        const bool open = ImGui::BeginCombo("##filter", filters[size_t(which)].first.c_str());
        const ImVec2 ca = ImGui::GetItemRectMin(), cb = ImGui::GetItemRectMax();
        g->dialogItems["##filter"] = RECT{LONG(ca.x), LONG(ca.y), LONG(cb.x), LONG(cb.y)};
        if (open) {
          DrawDropList(
              &which, int(filters.size()), which, [&](int i) { return filters[size_t(i)].first; },
              [&](int i) { which = i; }, nullptr);
          ImGui::EndCombo();
        } else {
          DropListClosed(&which);
        }
      }
      ImGui::BeginChild("##files", ImVec2(420, 260), true);
      if (ImGui::Selectable(".. (上一層)")) dir = dir.parent_path();
      std::vector<fs::directory_entry> entries;
      for (const auto& e : fs::directory_iterator(dir, ec)) entries.push_back(e);
      std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.path() < y.path(); });
      for (const auto& e : entries) {
        const std::string n = e.path().filename().string();
        NeedGlyphs(n);
        if (e.is_directory(ec)) {
          if (ImGui::Selectable((n + "/").c_str())) dir = e.path();
        } else if (filters.empty() || Matches(n, filters[size_t(which)].second)) {
          if (ImGui::Selectable(n.c_str(), n == name)) std::snprintf(name, sizeof name, "%s", n.c_str());
        }
      }
      ImGui::EndChild();
      // The name field in a frame, like every field of the editor's pages.
      label("檔名");
      ImGui::SetNextItemWidth(340);
      ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
      ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(120, 120, 120, 255));
      ImGui::InputText("##name", name, sizeof name);
      ImGui::PopStyleColor();
      ImGui::PopStyleVar();
      return Buttons(name[0] != 0);
    }, [&] { return name[0] != 0 ? kOkAnswer : 0; });
    if (r != 1 || name[0] == 0) return false;
    const fs::path chosen = dir / name;
    if (!save && !fs::exists(chosen, ec)) return false;
    *path = chosen.string();
    return true;
  }

  // Runs one modal dialog until it is answered: `body` draws it and answers a button (0 while none
  // is pressed); Esc answers kCancelAnswer and Enter what `enter` answers (kOkAnswer unless given;
  // 0 leaves the dialog up). The program's loop goes on behind it: the window keeps being drawn,
  // the 3-D view with it, and the program asked to end closes the dialog as cancelled.
  int Run(const std::string& title, std::function<int()> body, std::function<int()> enter = nullptr) {
    if (!g || !g->sdl || g->modalBody || qv::QuitRequested()) return kCancelAnswer;
    NeedGlyphs(title);
    int result = 0;
    ++g->dialogsRun;
    g->cancelDialog = false;
    g->listOwner = nullptr;
    g->dialogRect = RECT{};
    g->dialogItems.clear();
    g->modalBody = [&]() {
      // An answered dialog is not opened again by a frame built once more.
      if (result != 0) return result;
      const ImVec2 centre(ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.5f);
      ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
      ImGui::OpenPopup(title.c_str());
      if (ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Dummy(ImVec2(0, 4));
        int r = body();
        if (r == 0 && g->escapePressed) r = kCancelAnswer;
        if (r == 0 && g->enterPressed) r = enter ? enter() : kOkAnswer;
        const ImVec2 p = ImGui::GetWindowPos(), sz = ImGui::GetWindowSize();
        g->dialogRect = RECT{LONG(p.x), LONG(p.y), LONG(p.x + sz.x), LONG(p.y + sz.y)};
        if (r != 0) {
          result = r;
          ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
      }
      return result;
    };
    g->actions.clear();
    // The frames behind the dialog are the program's own, not the handler's that opened it.
    MessageScopePause pause;
    int idle = 0;
    while (result == 0) {
      if (const std::function<bool()>& pass = DialogPass()) {
        const int frames = g->frames;
        const bool going = pass();
        if (!g) return kCancelAnswer;
        if ((!going || g->cancelDialog) && result == 0) result = kCancelAnswer;
        // While the loop draws no frames (they are paused) the dialog draws itself.
        idle = g->frames == frames ? idle + 1 : 0;
        if (result == 0 && idle >= 50) {
          DrawEditorFrameNow();
          SDL_Delay(10);
          idle = 0;
        }
        continue;
      }
      // Without the program's loop: the dialog's own, drawing the editor's windows only.
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          PostQuitMessage(int(m.wParam));
          result = kCancelAnswer;
          break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        // Cancelled by what the message did (the window's close box): what comes after it is no
        // longer this dialog's.
        if (!g || g->cancelDialog) break;
        // A button or key that went down or up is drawn before the next is taken: the controls
        // see each press and release of a quick click.
        if (qv::IsInputTransition(m.message)) break;
      }
      if (g && g->cancelDialog && result == 0) result = kCancelAnswer;
      if (!g) return kCancelAnswer;
      if (result != 0) break;
      // A request for the program's state is answered while the dialog waits.
      qv::AnswerStateRequest();
      DrawEditorFrameNow();
      SDL_Delay(10);
    }
    if (!g) return kCancelAnswer;
    g->modalBody = nullptr;
    g->cancelDialog = false;
    g->listOwner = nullptr;
    g->actions.clear();
    return result;
  }
};

}  // namespace

void InstallEditorDrawing(HWND window, CWnd* root, CMenu* menu, int viewId) {
  if (!g) g = new Drawing();
  g->window = window;
  g->sdl = static_cast<SDL_Window*>(qv::SdlWindowOf(window));
  g->root = root;
  g->menu = menu;
  g->viewId = viewId;
  g->thread = std::this_thread::get_id();
  if (!g->service) {
    g->service = new ImGuiModalService();
    g->previousService = SetModalService(g->service);
  }
  qv::SetPresentOverlay(&Overlay, nullptr);
  qv::SetPresentedHook(&Presented, nullptr);
}

void RemoveEditorDrawing() {
  if (!g) return;
  qv::SetPresentedHook(nullptr, nullptr);
  qv::SetPresentOverlay(nullptr, nullptr);
  if (g->service) {
    SetModalService(g->previousService);
    delete g->service;
  }
  if (g->ready) {
    if (g->rendererOk) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
  }
  delete g;
  g = nullptr;
}

bool EditorDrawingInstalled() { return g != nullptr; }

std::function<bool()> SetEditorDialogPass(std::function<bool()> pass) {
  std::function<bool()> old = std::move(DialogPass());
  DialogPass() = std::move(pass);
  return old;
}

bool EditorDialogOpen() { return g && g->modalBody; }

void CancelEditorDialog() {
  if (g && g->modalBody) g->cancelDialog = true;
}

void CloseEditorPopups() {
  // Asked again after each close: a Cancel may show or hide other windows.
  std::set<CWnd*> tried;
  while (g) {
    CWnd* top = nullptr;
    const std::vector<CWnd*> popups = ShownPopups();
    for (auto it = popups.rbegin(); it != popups.rend() && !top; ++it)
      if (!tried.count(*it)) top = *it;
    if (!top) return;
    tried.insert(top);
    top->UserClose();
  }
}

bool EditorListOpen() { return g && ListOpen(); }

bool EditorDialogRect(RECT* dialog) {
  if (!g || !g->modalBody) return false;
  *dialog = g->dialogRect;
  return true;
}

bool EditorDialogItemRect(const std::string& label, RECT* item) {
  if (!g || !g->modalBody) return false;
  const auto it = g->dialogItems.find(label);
  if (it == g->dialogItems.end()) return false;
  *item = it->second;
  return true;
}

bool EditorTextInputActive() { return g && g->ready && ImGui::GetIO().WantTextInput; }

int EditorFramesDrawn() { return g ? g->frames : 0; }

bool EditorFontHasGlyph(unsigned codepoint) {
  if (!g || !g->ready || ImGui::GetIO().Fonts->Fonts.empty()) return false;
  return ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(codepoint)) != nullptr;
}

namespace {

// True when the 3-D view is what the user sees at (x, y): no dialog, pop-up, open menu or
// drop-down list lies over it there.
bool ViewIsTopmostAt(int x, int y) {
  if (!g || g->modalBody || !g->root) return false;
  if (g->ready && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) return false;
  const CWnd* w = WindowAtPoint(x, y);
  return w && w->Kind() == CTL_VIEW && w->GetDlgCtrlID() == g->viewId;
}

int ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return 1;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return 2;
    default: return 0;
  }
}

}  // namespace

bool EditorViewHasPointer(int x, int y) {
  if (!g) return true;
  for (int b = 0; b < 3; ++b)
    if (g->buttonHeld[b] && g->viewPress[b]) return true;
  return ViewIsTopmostAt(x, y);
}

bool EditorViewOwnsMouse(UINT message, WPARAM, LPARAM lParam, DWORD time) {
  if (!g) return false;
  const int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: {
      // A press belongs to the window on top where it lands, as the person saw it when pressing
      // (the loop may take it after the pictures moved on); its release and the moves while it is
      // held go with it.
      const int b = ButtonOf(message);
      g->pointerX = x;
      g->pointerY = y;
      // A press in a pop-up puts it on top (Esc then closes it).
      if (g->root && !g->modalBody)
        if (CWnd* popup = PopupOf(WindowAtPoint(x, y))) popup->Activate();
      const bool left = b == 0;
      g->viewPress[b] =
          ViewIsTopmostAt(x, y) && !CoveredSince(x, y, time) && !(left && FollowsWindowPress(time, x, y));
      if (left && !g->viewPress[b]) {
        g->windowPressSeen = true;
        g->windowPressTime = time;
        g->windowPressX = x;
        g->windowPressY = y;
      }
      g->buttonHeld[b] = true;
      return g->viewPress[b];
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      const int b = ButtonOf(message);
      g->buttonHeld[b] = false;
      return g->viewPress[b];
    }
    case WM_MOUSEMOVE: {
      g->pointerX = x;
      g->pointerY = y;
      for (int b = 0; b < 3; ++b)
        if (g->buttonHeld[b] && g->viewPress[b]) return true;
      return ViewIsTopmostAt(x, y);
    }
    case WM_MOUSEWHEEL: return ViewIsTopmostAt(g->pointerX, g->pointerY);
    default: return false;
  }
}

namespace {

// Whether a left press is the second of a double click: judged by the press's own time (when its
// input came, not when the loop took it or what it took last) and its place.
bool IsDoubleClick(UINT message, WPARAM wParam, LPARAM lParam, int x, int y) {
  return g->doubleClick.Press(qv::HandledMessageTime(message, wParam, lParam), x, y, message == WM_LBUTTONDBLCLK);
}

// The pop-up dialog Esc closes: the one on top, unless a modal dialog is up, or a text field or a
// drop-down list has the keyboard (they take Esc themselves).
CWnd* PopupForEscape() {
  if (!g->root || g->modalBody) return nullptr;
  if (g->ready && (ImGui::GetIO().WantTextInput || ListOpen())) return nullptr;
  const std::vector<CWnd*> popups = ShownPopups();
  return popups.empty() ? nullptr : popups.back();
}

// Whether the window with the keyboard's focus moves with the key: a drop-down list box chooses the
// entry before or after with the arrows, a list box moves its selection, a tab control its tab.
bool FocusTakesKey(int key) {
  if (!g->ready || ImGui::GetIO().WantTextInput) return false;
  const CWnd* f = CWnd::GetFocus();
  if (!f || !f->IsShownOnScreen()) return false;
  switch (f->Kind()) {
    case CTL_COMBO: return key == VK_UP || key == VK_DOWN;
    case CTL_LISTBOX:
      return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END;
    case CTL_TAB: return key == VK_LEFT || key == VK_RIGHT;
    default: return false;
  }
}

// A key's press or release at the window. While a modal dialog is up every key is the dialog's, and
// while a drop-down list or menu is open every key is the list's; the window with the focus takes
// the keys it moves with; Esc closes the pop-up dialog on top, as its Cancel, and Enter presses its
// default button, as its OK (a text field with the keyboard takes both itself). A key the editor took
// is the editor's until it is up: the game's keys see neither its press nor its release. True when
// the editor took the key.
bool TakeKey(int key, bool down) {
  if (!down) return g->keysTaken.erase(key) > 0;
  if (g->modalBody || ListOpen() || FocusTakesKey(key)) {
    g->keysTaken.insert(key);
    return true;
  }
  if (key != VK_ESCAPE && key != VK_RETURN) return false;
  CWnd* top = PopupForEscape();
  if (!top) return false;
  if (key == VK_RETURN) {
    // Enter presses the default button of the pop-up on top, or gives it its OK.
    g->keysTaken.insert(key);
    Queue([top] { top->UserDefault(); });
    return true;
  }
  g->keysTaken.insert(key);
  Queue([top] { top->UserClose(); });
  return true;
}

}  // namespace

bool EditorTakesEscape() {
  return g && (g->keysTaken.count(VK_ESCAPE) > 0 || g->modalBody || ListOpen() || PopupForEscape());
}

bool EditorHoldsKeys() { return g && (g->modalBody || ListOpen() || !g->keysTaken.empty()); }

bool EditorTakesKey(int key) {
  if (!g) return false;
  // Esc and Enter are the Cancel and OK of the pop-up dialog on top.
  if (key == VK_ESCAPE) return EditorTakesEscape();
  if (key == VK_RETURN && PopupForEscape()) return true;
  return g->modalBody || ListOpen() || g->keysTaken.count(key) > 0 || FocusTakesKey(key);
}

bool EditorWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g) return false;
  const int x = static_cast<int16_t>(LOWORD(lParam)), y = static_cast<int16_t>(HIWORD(lParam));
  InputEvent ev{};
  switch (message) {
    case WM_MOUSEMOVE:
      ev.kind = InputEvent::Move;
      ev.x = x;
      ev.y = y;
      g->input.push_back(ev);
      g->pointerX = x;
      g->pointerY = y;
      return !ViewIsTopmostAt(x, y);
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_MBUTTONDOWN: case WM_MBUTTONUP:
      ev.kind = InputEvent::Button;
      ev.x = x;
      ev.y = y;
      ev.button = ButtonOf(message);
      ev.down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                message == WM_LBUTTONDBLCLK;
      if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        ev.doubleClick = IsDoubleClick(message, wParam, lParam, x, y);
      g->input.push_back(ev);
      return !ViewIsTopmostAt(x, y);
    case WM_MOUSEWHEEL:
      ev.kind = InputEvent::Wheel;
      ev.wheel = float(static_cast<int16_t>(HIWORD(wParam))) / 120.0f;
      g->input.push_back(ev);
      return true;
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
      ev.kind = InputEvent::Key;
      ev.key = int(wParam);
      ev.down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      g->input.push_back(ev);
      if (TakeKey(int(wParam), ev.down)) return true;
      return g->ready && ImGui::GetIO().WantCaptureKeyboard;
    case WM_CHAR:
      ev.kind = InputEvent::Char;
      ev.ch = unsigned(wParam);
      g->input.push_back(ev);
      return true;
    case WM_IME_COMPOSITION: return true;  // the next frame shows it
    case WM_KILLFOCUS:
      // Keys held as the window lost the keyboard come up elsewhere.
      g->keysTaken.clear();
      return false;
    default: return false;
  }
}

void DrawEditorFrameNow() {
  if (!g || !g->sdl || g->drawing) return;
  GLint drawFbo = 0, viewport[4];
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(g->sdl, &ww, &wh);
  glViewport(0, 0, ww, wh);
  DrawFrame(ww, wh);
  if (g->fontDirty) DrawFrame(ww, wh, false);
  RenderFrameData();
  SDL_GL_SwapWindow(g->sdl);
  NoteCoverShown();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFbo));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
