// The write step of the event command editor (used by EventPage's handlers).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/records.h"

class EventPage;

// The display texts (BIG5) the command editor writes for a blank command and for the commands
// that name dialogue strings. The dialogue page's shifts know a text the editor wrote by these and
// write it again with the strings' new numbers.
std::string BlankCommandText();
std::string TalkCommandText(int talk);
std::string SwitchTalkCommandText(int box, int talk);
std::string ChoiceCommandText(int talk);
std::string CameraPathCommandText(int ordinal);
std::string StagedTalkCommandText(int talk0, int talk1, int talk2);

struct EventPageWriter {
  // Replaces the current command with a command of `code` made from the group's controls.
  // `fileName` (BIG5, no folder) is the file a file button chose (codes 6, 29 and 33). False when
  // there is no current command or the code has no group.
  static bool Write(EventPage& page, int code, const std::string& fileName = std::string(),
                    bool fromFileButton = false);
  // Frees the command's block, gives it a zeroed block of the code's size with `block` copied in,
  // argument A, argument B 0, the code and the display text cut to 31 bytes on a character
  // boundary.
  static void Store(EVENT_CMD& cmd, int code, const std::vector<uint8_t>& block, int argA,
                    const std::string& big5Text);
  // The selected entry of a combo (an empty combo reads as entry 0).
  static int Sel(const EventPage& page, int id);
  // An edit's text as BIG5, cut to `limit` bytes on a character boundary.
  static std::string Text(const EventPage& page, int id, size_t limit);
  // The bytes a command keeps of the text edit `id` (the full-screen text, the four choices, the
  // animation file's name; 0 for any other control): the edit keeps no more than that.
  static size_t TextLimit(int id);
  // The number in edit `id`, of at most `limit` characters (9 at most).
  static int Num(const EventPage& page, int id, size_t limit);
  // A whole number read as every number field reads it (EditNumber); 0 for an empty text, a lone
  // sign, or a text that is not such a number.
  static int Number(const std::string& text, size_t maxChars = 9);
  // The media kind of a file name: 1 for ".avi", 2 for ".mp3" (any case), 0 otherwise.
  static uint32_t MediaKind(const std::string& name);
};
