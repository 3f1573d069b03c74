// The default name tables of InitGameData: fixed-width entries of BIG5 text (kept here in UTF-8
// and converted when used). Only the rows below are known; the database read at start-up
// replaces every name, so the other entries start empty.
#pragma once
#include <cstddef>

struct DefaultNameRow {
  int index;
  const char* utf8;
};

struct DefaultNameTable {
  int entries;
  size_t entryWidth;  // bytes per entry, terminator included
  const DefaultNameRow* rows;
  size_t rowCount;
};

extern const DefaultNameTable kSceneNames;
extern const DefaultNameTable kCharacterNames;
extern const DefaultNameTable kItemNames;
extern const DefaultNameTable kLevelUpNames;
extern const DefaultNameTable kBattleNames;
extern const DefaultNameTable kMagicNames;

// The UTF-8 text of an entry; "" for an entry without a known name or outside the table.
const char* DefaultName(const DefaultNameTable& table, int index);
