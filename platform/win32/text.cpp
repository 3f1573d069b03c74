// BIG5 (code page 950) conversions and cuts.
#include "win32/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace qv {
namespace {

// One converter per thread and direction: an iconv descriptor keeps state and may not be shared.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Length of the input unit to skip after a byte sequence iconv refused.
using SkipFn = size_t (*)(const unsigned char* p, size_t left);

size_t SkipBig5(const unsigned char* p, size_t left) {
  // A lead byte with a trail byte is one unmapped character; any other byte stands alone.
  if (left >= 2 && IsBig5Lead(p[0]) &&
      ((p[1] >= 0x40 && p[1] <= 0x7E) || (p[1] >= 0xA1 && p[1] <= 0xFE)))
    return 2;
  return 1;
}

std::string Convert(const Converter& conv, std::string_view in, SkipFn skip) {
  std::string out;
  if (in.empty()) return out;
  if (!conv.Valid()) {
    // No converter on this system: keep ASCII, mark everything else.
    for (unsigned char c : in) out += (c < 0x80) ? static_cast<char>(c) : '?';
    return out;
  }
  ::iconv(conv.Get(), nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = ::iconv(conv.Get(), &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ: a sequence with no counterpart; EINVAL: cut short at the end.
    size_t n = (errno == EINVAL) ? srcLeft : skip(reinterpret_cast<unsigned char*>(src), srcLeft);
    out += '?';
    src += n;
    srcLeft -= n;
    ::iconv(conv.Get(), nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state (none for these encodings, but harmless).
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  ::iconv(conv.Get(), nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, static_cast<size_t>(dst - buf));
  return out;
}

}  // namespace

size_t Utf8CharLength(const unsigned char* p, size_t left) {
  unsigned char c = p[0];
  size_t n = 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  if (n > left) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return n;
}

std::string Big5ToUtf8(std::string_view big5) {
  thread_local Converter conv("UTF-8", "CP950");
  return Convert(conv, big5, SkipBig5);
}

std::string Utf8ToBig5(std::string_view utf8) {
  thread_local Converter conv("CP950", "UTF-8");
  return Convert(conv, utf8, Utf8CharLength);
}

size_t Big5CutLength(std::string_view s, size_t n) {
  size_t i = 0;
  while (i < s.size() && i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0) break;
    if (IsBig5Lead(c)) {
      // A lead byte takes the next byte with it; without one it is a broken character and stays out.
      if (i + 1 >= s.size() || s[i + 1] == 0) break;
      if (i + 2 > n) break;
      i += 2;
    } else {
      ++i;
    }
  }
  return i;
}

void Big5CopyTruncate(char* dst, size_t n, std::string_view src) {
  if (!dst || n == 0) return;
  size_t len = Big5CutLength(src, n - 1);
  std::memcpy(dst, src.data(), len);
  dst[len] = '\0';
}

}  // namespace qv
