// BIG5 (code page 950) text. Data files and the screen use BIG5 bytes; source code and logs use
// UTF-8.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// A lead byte of a double-byte BIG5 character (0x81..0xFE).
inline bool IsBig5Lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Conversions through iconv (CP950). Unconvertible input becomes '?'.
std::string Big5ToUtf8(std::string_view big5);
std::string Utf8ToBig5(std::string_view utf8);

// The length of the UTF-8 character starting at p, of at most `left` bytes (1 for a byte that
// starts none).
size_t Utf8CharLength(const unsigned char* p, size_t left);

// The longest prefix of `s` of at most `n` bytes that does not split a double-byte character
// (scanned from the start; stops at a NUL). Returns its length.
size_t Big5CutLength(std::string_view s, size_t n);

// Copies at most n-1 bytes of `src` into `dst[n]` without splitting a character; always
// NUL-terminates when n > 0.
void Big5CopyTruncate(char* dst, size_t n, std::string_view src);

}  // namespace qv
