// The button tables of the menu pages (status, items, magic, equipment) and of the shop, in the
// 640 x 480 design space: screen rectangles and the UI texture cells of each button.
#pragma once
#include "data/ui_layout.h"

// Fills layout `n` when it is one of the pages' layouts (4-7, 10); any other layout is left alone.
void BuildPageLayout(UI_LAYOUT& l, int n);
