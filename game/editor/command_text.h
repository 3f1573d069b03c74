// Plain-word descriptions of event commands for the developer panel: the function line (the
// command's catalogue number and name), the description with its parameters resolved to record
// names, and a content line some commands use. All texts are BIG5, like the data they quote.
#pragma once
#include <string>

#include "data/game_data.h"

struct COMMAND_DESCRIPTION {
  std::string function;     // the function line
  std::string description;  // kept as it was for the codes that have no description
  std::string content;      // emptied by every description; set by a few codes
};

// The catalogue name of a code ("..." BIG5), or an empty string for a code the editor never writes.
std::string CommandCatalogueName(int code);

// Describes `cmd`, a command of scene `scene` (the scene whose BOXes and dialogue strings it
// names). Indexes outside their tables or lists show "?" instead of a name.
void DescribeCommand(const GAME_DATA& gd, int scene, const EVENT_CMD& cmd, COMMAND_DESCRIPTION* out);
// Describes the current command (curCommand of curBox of curScene). False, with *out unchanged,
// when a selection lies outside its table.
bool DescribeEventCommand(const GAME_DATA& gd, COMMAND_DESCRIPTION* out);

// printf with a UTF-8 format whose arguments are BIG5 texts (no BIG5 byte is a '%'); the result
// is BIG5, cut at 1023 bytes.
std::string Big5Printf(const char* utf8, ...);
