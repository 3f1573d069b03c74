// How a field's text becomes a number: one reading for every number field of the editor and every
// page that turns such a text into a record's value.
//
// The text is judged whole, as it stands: nothing is cut from it or filtered out of it first. A
// text the field holds is digits, a minus sign first where the field holds values below 0 and one
// point where it holds fractions, with at most the field's characters (leading zeros not counted:
// 012 is 12) and a value within the field's range. An empty text, a lone sign or a lone point is
// the author on the way to a number and reads as 0. Any other text is refused, with the reason.
#pragma once
#include <cstddef>
#include <string>

// The bytes of text an edit field holds (its buffer, the terminator not counted).
constexpr size_t kFieldTextBytes = 1023;

struct NUMBER_RULE {
  double lo = 0.0, hi = 0.0;  // the values the record's field holds
  bool fraction = false;      // one point is taken
  size_t maxChars = 9;        // characters, leading zeros not counted
};

// Why a text is refused. The first ones are texts that cannot even stand in a field of one line as
// they are: a paste of one is refused whole, and the field keeps what it showed.
enum NUMBER_FAULT {
  NUMBER_TAKEN = 0,
  NUMBER_LINE_BREAK,    // a line break (LF or CR)
  NUMBER_TAB,           // a tab
  NUMBER_HIDDEN,        // another control character, or one no field can show
  NUMBER_OVER_BUFFER,   // more bytes than the field's buffer holds
  NUMBER_NOT_A_NUMBER,  // a character other than the digits, sign and point the field takes
  NUMBER_TOO_LONG,      // more characters than the field's
  NUMBER_OUT_OF_RANGE,  // a value beyond the field's range
};

struct NUMBER_READING {
  NUMBER_FAULT fault = NUMBER_TAKEN;
  double value = 0.0;  // the number taken (0 for an empty text, a lone sign or point, a refusal)
  std::string plain;   // a taken text as the field stores it: its leading zeros dropped
  std::string why;     // a refusal: why (what the field takes, or what in the text it cannot show) and
                       // that nothing was stored
  bool Taken() const { return fault == NUMBER_TAKEN; }
  // The text cannot stand in a field of one line as it is.
  bool CannotStand() const { return fault >= NUMBER_LINE_BREAK && fault <= NUMBER_OVER_BUFFER; }
};

NUMBER_READING ReadNumberText(const std::string& text, const NUMBER_RULE& rule);

// A whole number of up to `maxChars` characters (1 to 9), a sign counted among them: the rule of a
// reader that knows its field's width, not its range.
NUMBER_RULE AnyWholeNumber(size_t maxChars = 9);
// A decimal number of up to 9 characters.
NUMBER_RULE AnyDecimalNumber();

// The number text as a field stores it: leading zeros before a digit dropped ("-007" is "-7",
// "00.5" is "0.5"); anything else as it stands.
std::string PlainNumberText(const std::string& text);
