// The editor's import tool: one whole scene, or the trigger fields of matching event BOXes, taken
// from another game database file into GAME_DATA. The file is parsed and checked in full before
// anything is written: a file that cannot be read, is cut short, or whose counts exceed the
// scene's tables (200 BOXes, 1000 dialogue strings, 50 commands per BOX) changes nothing.
#pragma once
#include <string>
#include <vector>

#include "data/game_data.h"

// The entries of the tool's "what to import" combo (BIG5): whole scene, texts (does nothing),
// BOX trigger fields.
std::vector<std::string> ImportModeChoices();
// The entries of the target scene combo: "%d:%s" for the 300 scenes (BIG5).
std::vector<std::string> ImportSceneChoices(const GAME_DATA& gd);

// Overwrites scene `scene` in place with the file's scene: its stored fields and counts, its
// BOXes with their points and commands (run state cleared), and its dialogue strings. BOXes,
// commands and dialogue strings beyond the file's counts keep what they held. False (with
// *error saying why, GAME_DATA untouched) on any failure.
bool ImportScene(GAME_DATA& gd, const char* path, int scene, std::string* error = nullptr);
// For every scene, each BOX of the file whose name (letter case aside), type, target and target
// detail equal those of the same BOX slot in GAME_DATA gives that BOX its main event, required
// state and show conditions. Each BOX name of the file is written to the debug log. False (with
// GAME_DATA untouched) on any failure. `matched` (when given) gets the number of BOXes that took
// the file's fields.
bool ImportBoxFields(GAME_DATA& gd, const char* path, std::string* error = nullptr, int* matched = nullptr);
// Names equal apart from the case of single-byte letters (double-byte characters compare exactly).
bool SameBoxName(const char* a, const char* b, size_t n);
