/*
 * Carries text between SDL and the program's windows. Typed UTF-8 is cut into characters,
 * converted to BIG5 and posted byte by byte as WM_CHAR, while a composition is stored under a
 * mutex and only announced by message, so the receiver fetches it afterwards. The clipboard stays
 * UTF-8 in both directions, and calls that reach SDL first check that its video subsystem is up.
 */
#include "win32/text_input.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "win32/text.h"

namespace qv {
namespace {

std::mutex g_mu;
std::string g_composition;
int g_cursor = 0;
std::atomic<ClipboardReadFn> g_readHook{nullptr};

}  // namespace

void PostTypedText(HWND window, const char* utf8) {
  if (!window || !utf8) return;
  const size_t size = std::strlen(utf8);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  for (size_t i = 0; i < size;) {
    const size_t n = Utf8CharLength(p + i, size - i);
    if (n == 1) {
      // A length of 1 also covers a byte that starts no valid sequence; it posts nothing and the
      // scan resumes at the next byte.
      if (p[i] < 0x80) PostMessageA(window, WM_CHAR, WPARAM(p[i]), 1);
    } else {
      const std::string big5 = Utf8ToBig5(std::string_view(utf8 + i, n));
      // One character in, one character out: a '?' stands for one BIG5 has not.
      if (big5.size() == 2 && IsBig5Lead(static_cast<unsigned char>(big5[0]))) {
        // The lead byte must go first: E4 B8 80 (U+4E00) becomes A4 40, posted as 0xA4, then 0x40.
        // Without the unsigned cast a negative char would widen to a huge WPARAM.
        PostMessageA(window, WM_CHAR, WPARAM(static_cast<unsigned char>(big5[0])), 1);
        PostMessageA(window, WM_CHAR, WPARAM(static_cast<unsigned char>(big5[1])), 1);
      }
    }
    i += n;
  }
}

void SetComposition(HWND window, const char* utf8, int cursor) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_composition = utf8 ? utf8 : "";
    g_cursor = cursor;
  }
  // Posted after the new text is stored and the lock released, so the handler reads this
  // composition or a later one.
  if (window) PostMessageA(window, WM_IME_COMPOSITION, 0, 0);
}

std::string CompositionText() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_composition;
}

int CompositionCursor() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_cursor;
}

void SetTextInputRect(HWND window, const RECT& rect) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SdlWindowOf(window)) return;
  SDL_Rect r{int(rect.left), int(rect.top), int(rect.right - rect.left), int(rect.bottom - rect.top)};
  SDL_SetTextInputRect(&r);
}

std::string ClipboardText() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return std::string();
  // (An error the library noted earlier is not this read's.)
  SDL_ClearError();
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  // The hook is loaded once, so clearing it from another thread cannot null it between the test
  // and the call.
  if (const ClipboardReadFn hook = g_readHook.load()) hook(out.size(), out.empty() ? SDL_GetError() : "");
  return out;
}

void SetClipboardReadHook(ClipboardReadFn hook) { g_readHook.store(hook); }

bool SetClipboardText(const std::string& utf8) {
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool SimulateText(uint32_t sdlWindowId, const char* utf8) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !utf8) return false;
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = sdlWindowId;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  // SDL returns 1 when the event is queued; 0 (filtered out) and negative errors both give false.
  return SDL_PushEvent(&e) == 1;
}

bool SimulateComposition(uint32_t sdlWindowId, const char* utf8, int cursor) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !utf8) return false;
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = sdlWindowId;
  SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
  e.edit.start = cursor;
  e.edit.length = 0;
  return SDL_PushEvent(&e) == 1;
}

}  // namespace qv
