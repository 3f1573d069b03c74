// The UI layouts of the 2-D screens: per screen its buttons (a rectangle on the screen and the
// cells of a UI texture for the normal, hovered and pressed look), a few state words and three
// list columns. Built in the 640 x 480 design space, scaled once to the display.
#pragma once
#include <cstdint>
#include "win32/types.h"

struct UI_BUTTON {
  uint8_t texture;
  RECT screenRect;
  uint32_t buttonWord;
  RECT normalCell;
  RECT hoverCell;
  RECT pressedCell;
};

struct UI_LAYOUT {
  int32_t selected;
  int32_t layoutState[9];
  uint8_t buttonCount;
  int32_t listLength;
  int32_t listA[100];
  int32_t listB[100];
  int32_t listC[100];
  UI_BUTTON* buttons;  // buttonCount entries, null when the layout has none
  uint8_t scaled;      // 1 once the rectangles were scaled to the display
};

constexpr int kLayoutCount = 17;
// Buttons per layout.
extern const uint8_t kLayoutButtonCounts[kLayoutCount];

// Builds the seventeen layouts (zeroes their state, allocates and fills the button arrays).
// The layouts must hold no button arrays yet.
void BuildLayouts(UI_LAYOUT* layouts);
// Frees the button arrays.
void FreeLayouts(UI_LAYOUT* layouts);
// Scales the screen rectangles of layouts 0, 1, 4..14 and 16 by width / 640 and height / 480,
// truncating toward zero. A layout is scaled once: later calls leave it as it is.
void ScaleLayouts(UI_LAYOUT* layouts, int width, int height);
// The button under a point, or -1. Empty rectangles (cell-only and hidden buttons) never hit.
int HitTestLayout(const UI_LAYOUT& layout, int x, int y);
// Clears `selected` and `layoutState` of every layout except `keep` (-1 for none).
void ResetLayoutStates(UI_LAYOUT* layouts, int keep);
