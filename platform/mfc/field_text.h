// How a text field keeps what is typed or pasted into it: one rule for every text field of the
// editor whose text a record holds in a block of fixed size.
//
// The record holds the text in the data's code page, BIG5 (an ASCII character takes one byte, a
// Chinese character two), in at most `limit` bytes. What is typed or pasted beyond that is left
// out, whole characters only (never half of a double-byte character): of the new text, what was
// there before stays and the characters put in are kept from the first as far as they fit. The
// field then shows exactly the text kept, which is the text the record stores; a character the
// code page lacks is kept as the record stores it, '?'.
#pragma once
#include <cstddef>
#include <string>

struct TEXT_KEEPING {
  std::string kept;       // the text kept (UTF-8, the window's text), as the record stores it
  size_t caret = 0;       // where the caret stands in `kept` (bytes): after the last character put in
  size_t typedBytes = 0;  // the text as typed, in the record's code page
  size_t keptBytes = 0;   // the text kept, in the record's code page
  bool cut = false;       // characters put in were left out: they did not fit
  bool replaced = false;  // characters the code page lacks are kept as '?'
  bool Changed() const { return cut || replaced; }
};

// `before`: the field's text; `typed`: the text the author's typing or paste made of it (both
// UTF-8); `limit`: the bytes the record holds (0: no limit, the text is kept as typed).
TEXT_KEEPING KeepTextWithin(const std::string& before, const std::string& typed, size_t limit);

// What the status bar says of a text not kept whole: what was stored, the field's limit and what
// was left out ("只存入 30 位元組 (此欄最多 31, 中文字一字 2), 超出的 89 位元組未存入").
std::string TextKeepingNote(const TEXT_KEEPING& k, size_t limit);
