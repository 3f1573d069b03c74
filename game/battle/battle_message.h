// The battle's short notices in the map message panel: text, fade timer and style.
#pragma once
#include <cstring>
#include <string>

#include "data/game_data.h"
#include "win32/text.h"

inline void PostBattleMessage(GAME_DATA& gd, const std::string& big5, int timer, int style) {
  std::memset(gd.messageText, 0, sizeof gd.messageText);
  qv::Big5CopyTruncate(gd.messageText, sizeof gd.messageText, big5);
  gd.messagePanel[1] = timer;  // message timer
  gd.messagePanel[2] = style;  // message style
}

// A magic record's name as stored, bounded by its field.
inline std::string BattleMagicName(const GAME_DATA& gd, int index) {
  const MAGIC_DATA& m = gd.magics[index];
  return std::string(m.name, strnlen(m.name, sizeof m.name));
}
