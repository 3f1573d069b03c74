// What the menu screens share beyond the screen framework: their layouts, their tabs and BIG5
// forms of the texts they draw.
#pragma once
#include <string>

struct GAME_DATA;

// The UI layout a screen owns (title 0, menu screens 4-9, save/load 12, pictures 16), or -1.
int MenuLayoutOf(int screen);
// The screen a menu tab (0-4) leads to, or -1; and the tab of a menu screen, or -1.
int MenuTabScreen(int tab);
int MenuOwnTab(int screen);
// A UTF-8 text in BIG5, converted once.
const std::string& MenuBig5(const char* utf8);
// The system screen's list (0 story hints, 1 history): its length, and the entries of the rows
// from `first` on (at most `rows`; the main event or history entry of each). Returns the length.
int SystemListEntries(const GAME_DATA& gd, int mode, int first, int rows, int* entries);
