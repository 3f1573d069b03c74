// The screens run on the program started on the recording backend, with the fake clock and
// scripted input, on a map with a session going.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "game/runtime/runtime_fixture.h"
#include "screens/screens.h"
#include "win32/text.h"

namespace scrtest {

class ScreenTest : public rttest::RuntimeTest {
 protected:
  // Mode 1 is 800 x 600.
  void StartAt(int mode, int music = 1, int sound = 1) {
    Start(mode, music, sound);
    EnterWorld();
    gd().sessionFlag = 1;
  }
  // Puts button `b` of layout `l` at the rectangle.
  void PlaceButton(int l, int b, RECT r) {
    ASSERT_NE(gd().layouts[l].buttons, nullptr);
    ASSERT_LT(b, gd().layouts[l].buttonCount);
    gd().layouts[l].buttons[b].screenRect = r;
  }
  // Every button of a layout off the screen (none is hit, none is tiny).
  void ClearButtons(int l) {
    UI_LAYOUT& layout = gd().layouts[l];
    for (int b = 0; b < layout.buttonCount; ++b) layout.buttons[b].screenRect = RECT{0, 0, 0, 0};
  }
  // The first vertex (x, y) of each draw recorded since the last clear.
  struct Quad {
    float x, y;
    DWORD color;
  };
  std::vector<Quad> Draws() {
    std::vector<Quad> out;
    for (const auto& c : qv::rec::Calls(device())) {
      if (c.name.rfind("DrawPrimitive", 0) != 0 || c.vertices.size() < 20) continue;
      Quad q{};
      std::memcpy(&q.x, c.vertices.data(), 4);
      std::memcpy(&q.y, c.vertices.data() + 4, 4);
      std::memcpy(&q.color, c.vertices.data() + 16, 4);
      out.push_back(q);
    }
    return out;
  }
  static std::string Big5(const char* utf8) { return qv::Utf8ToBig5(utf8); }
};

}  // namespace scrtest
