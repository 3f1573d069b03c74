// CString.
#include "mfc/afxstr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Takes unsigned char because a plain char may be signed, and bytes from 0x80 up would then be
// negative and fail the range test.
bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// ASCII only and independent of the locale, unlike tolower.
unsigned char FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Bytes of the character that starts at p in [p, end): two for a lead byte followed by a trail
// byte, else one.
size_t CharLenAt(const char* p, const char* end) {
  // A lead byte that is last, or stands before a NUL, counts as one byte, so stepping by this
  // length never passes the end. The value of the trail byte is not checked further.
  if (IsLead(static_cast<unsigned char>(*p)) && p + 1 < end && p[1] != '\0') return 2;
  return 1;
}

}  // namespace

// Copies exactly nLength bytes, NULs included; a null pointer or a length of zero or less leaves
// the string empty.
CString::CString(const char* pch, int nLength) {
  if (pch && nLength > 0) s_.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat) {
  if (nRepeat > 0) s_.assign(static_cast<size_t>(nRepeat), ch);
}

char CString::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetLength()) return '\0';
  return s_[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch) {
  if (nIndex < 0 || nIndex >= GetLength()) return;
  s_[static_cast<size_t>(nIndex)] = ch;
}

void CString::Append(const char* psz, int nLength) {
  if (psz && nLength > 0) s_.append(psz, static_cast<size_t>(nLength));
}

void CString::FormatV(const char* fmt, va_list args) {
  std::string out;
  va_list probe;
  // vsnprintf uses up the list it is given, so the measuring pass runs on a copy and args stays
  // fresh for the second pass.
  va_copy(probe, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt ? fmt : "", probe);
  va_end(probe);
  // A formatting failure leaves the string empty instead of keeping the old text.
  if (n < 0) {
    s_.clear();
    return;
  }
  // n excludes the terminator: 255 bytes fit in the 256-byte buffer, 256 need the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    out.resize(static_cast<size_t>(n));
    // The extra byte lets vsnprintf put its NUL on the terminator the std::string already keeps.
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  }
  // Built apart first: the arguments may point into this string.
  s_ = std::move(out);
}

// Formats into a separate string, so arguments may point into this one, and a failed format
// appends nothing.
void CString::AppendFormatV(const char* fmt, va_list args) {
  CString tail;
  tail.FormatV(fmt, args);
  s_ += tail.s_;
}

void CString::FormatRaw(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CString::AppendFormatRaw(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  AppendFormatV(fmt, args);
  va_end(args);
}

// Stops at the first NUL, so bytes after an embedded one do not count.
int CString::Compare(const char* psz) const {
  int r = std::strcmp(s_.c_str(), psz ? psz : "");  // strcmp compares as unsigned char
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* psz) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(s_.c_str());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
  // Both strings are walked together; while they agree, they agree on character boundaries, so
  // one trail flag serves both.
  bool trail = false;
  for (;; ++a, ++b) {
    unsigned char ca = *a, cb = *b;
    // Trail bytes are compared unfolded: after the lead 0xA4, 0x41 and 0x61 are different
    // characters, not 'A' and 'a'.
    if (!trail) {
      ca = FoldLower(ca);
      cb = FoldLower(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    // A trail byte can itself lie in the lead range, so the byte after a trail always starts a new
    // character.
    trail = !trail && IsLead(*a);
  }
}

// Counts bytes, so a cut may split a double-byte character.
CString CString::Left(int nCount) const {
  nCount = Clamp(nCount, 0, GetLength());
  return CString(s_.substr(0, static_cast<size_t>(nCount)));
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  nFirst = Clamp(nFirst, 0, GetLength());
  // Limits the count by what remains, which avoids adding two large values: Mid(4, 9) on 6 bytes
  // returns the last 2.
  nCount = Clamp(nCount, 0, GetLength() - nFirst);
  return CString(s_.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const {
  nCount = Clamp(nCount, 0, GetLength());
  return CString(s_.substr(s_.size() - static_cast<size_t>(nCount)));
}

size_t CString::CharLen(size_t pos) const {
  return CharLenAt(s_.data() + pos, s_.data() + s_.size());
}

// Walks from the start because a byte alone does not show whether it is a trail. pos must not
// exceed the length.
bool CString::IsCharStart(size_t pos) const {
  size_t i = 0;
  while (i < pos) i += CharLen(i);
  return i == pos;
}

int CString::Find(char ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  // Starts at 0 even for a later nStart, since boundaries are known only from the front. An nStart
  // inside a double-byte character therefore moves on to the next one.
  for (size_t i = 0; i < s_.size(); i += CharLen(i)) {
    if (i >= static_cast<size_t>(nStart) && s_[i] == ch && CharLen(i) == 1) return static_cast<int>(i);
  }
  return -1;
}

int CString::Find(const char* pszSub, int nStart) const {
  if (nStart < 0) nStart = 0;
  if (nStart > GetLength()) return -1;
  std::string_view sub(pszSub ? pszSub : "");
  // Includes the position at the end, so an empty pattern can match there; the step of 1 then ends
  // the loop.
  for (size_t i = 0; i <= s_.size(); i += (i < s_.size() ? CharLen(i) : 1)) {
    if (i < static_cast<size_t>(nStart)) continue;
    // Later positions have even less room, so the search can stop.
    if (s_.size() - i < sub.size()) return -1;
    if (std::string_view(s_).substr(i, sub.size()) == sub) {
      // The match must also end on a character boundary of this string.
      size_t end = i;
      while (end < i + sub.size()) end += CharLen(end);
      // Rejects half a character: in the bytes 0xA4 0x41, the pattern 0xA4 matches at 0 but the
      // character ends at 2, not 1.
      if (end == i + sub.size()) return static_cast<int>(i);
    }
  }
  return -1;
}

int CString::ReverseFind(char ch) const {
  int found = -1;
  // Goes forward and keeps the latest match, because a backward scan could take a trail byte for
  // ch.
  for (size_t i = 0; i < s_.size(); i += CharLen(i)) {
    if (s_[i] == ch && CharLen(i) == 1) found = static_cast<int>(i);
  }
  return found;
}

int CString::FindOneOf(const char* pszCharSet) const {
  if (!pszCharSet) return -1;
  for (size_t i = 0; i < s_.size(); i += CharLen(i)) {
    // strchr also finds the terminator of the set, so a NUL in the text needs its own test.
    if (CharLen(i) == 1 && std::strchr(pszCharSet, s_[i]) && s_[i] != '\0')
      return static_cast<int>(i);
  }
  return -1;
}

int CString::Replace(char chOld, char chNew) {
  int count = 0;
  for (size_t i = 0; i < s_.size();) {
    // Measured before the write, so the new byte cannot change how far this step moves.
    size_t len = CharLen(i);
    if (len == 1 && s_[i] == chOld) {
      s_[i] = chNew;
      ++count;
    }
    i += len;
  }
  return count;
}

int CString::Replace(const char* pszOld, const char* pszNew) {
  // An empty pattern would match at the same place forever in the loop below.
  if (!pszOld || !*pszOld) return 0;
  std::string_view from(pszOld), to(pszNew ? pszNew : "");
  std::string out;
  int count = 0;
  size_t copied = 0;
  int start = 0;
  for (;;) {
    // Searches the unchanged text past the last match, so inserted text is not searched again: "a"
    // to "aa" turns "aba" into "aabaa" with a count of 2. Both arguments may point into this
    // string, which is replaced only at the end.
    int at = Find(pszOld, start);
    if (at < 0) break;
    out.append(s_, copied, static_cast<size_t>(at) - copied);
    out.append(to);
    copied = static_cast<size_t>(at) + from.size();
    start = static_cast<int>(copied);
    ++count;
  }
  if (count == 0) return 0;
  out.append(s_, copied, std::string::npos);
  s_ = std::move(out);
  return count;
}

int CString::Remove(char ch) {
  std::string out;
  int count = 0;
  for (size_t i = 0; i < s_.size();) {
    size_t len = CharLen(i);
    // A double-byte character is copied whole, even when one of its bytes equals ch.
    if (len == 1 && s_[i] == ch)
      ++count;
    else
      out.append(s_, i, len);
    i += len;
  }
  s_ = std::move(out);
  return count;
}

int CString::Insert(int nIndex, char ch) {
  // A negative index inserts at the front and one past the end appends; the index is not moved to
  // a character boundary.
  nIndex = Clamp(nIndex, 0, GetLength());
  s_.insert(static_cast<size_t>(nIndex), 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, const char* psz) {
  nIndex = Clamp(nIndex, 0, GetLength());
  if (psz) s_.insert(static_cast<size_t>(nIndex), psz);
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  nIndex = Clamp(nIndex, 0, GetLength());
  // Delete(3, 10) on 5 bytes erases 2.
  nCount = Clamp(nCount, 0, GetLength() - nIndex);
  s_.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
  return GetLength();
}

CString& CString::MakeUpper() {
  for (size_t i = 0; i < s_.size();) {
    size_t len = CharLen(i);
    if (len == 1 && s_[i] >= 'a' && s_[i] <= 'z') s_[i] = static_cast<char>(s_[i] - ('a' - 'A'));
    i += len;
  }
  return *this;
}

CString& CString::MakeLower() {
  for (size_t i = 0; i < s_.size();) {
    size_t len = CharLen(i);
    if (len == 1 && s_[i] >= 'A' && s_[i] <= 'Z') s_[i] = static_cast<char>(s_[i] + ('a' - 'A'));
    i += len;
  }
  return *this;
}

CString& CString::MakeReverse() {
  // Character by character, so double-byte characters keep their byte order.
  std::string out;
  out.reserve(s_.size());
  for (size_t i = 0; i < s_.size();) {
    size_t len = CharLen(i);
    // Putting each character in front reverses their order: 'x' 0xA4 0x41 becomes 0xA4 0x41 'x'.
    // Each insert shifts the earlier output, so the cost grows with the square of the length.
    out.insert(0, s_, i, len);
    i += len;
  }
  s_ = std::move(out);
  return *this;
}

namespace {

template <typename Pred>
void TrimLeftIf(std::string& s, Pred match) {
  size_t i = 0;
  // Only single-byte characters are skipped, so i stays on a character boundary.
  while (i < s.size() && CharLenAt(s.data() + i, s.data() + s.size()) == 1 &&
         match(static_cast<unsigned char>(s[i])))
    ++i;
  s.erase(0, i);
}

template <typename Pred>
void TrimRightIf(std::string& s, Pred match) {
  // Walks forward so that a trail byte is never taken for a character of its own.
  size_t keep = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = CharLenAt(s.data() + i, s.data() + s.size());
    // Ends up just after the last character to keep: 2 for "ab" and two spaces, 0 when everything
    // matches, which empties the string.
    if (!(len == 1 && match(static_cast<unsigned char>(s[i])))) keep = i + len;
    i += len;
  }
  s.resize(keep);
}

}  // namespace

CString& CString::TrimLeft() {
  TrimLeftIf(s_, IsSpace);
  return *this;
}

CString& CString::TrimLeft(char chTarget) {
  TrimLeftIf(s_, [chTarget](unsigned char c) { return c == static_cast<unsigned char>(chTarget); });
  return *this;
}

CString& CString::TrimLeft(const char* pszTargets) {
  std::string_view set(pszTargets ? pszTargets : "");
  // The view leaves out the terminator, so NUL bytes are not trimmed; a null set trims nothing.
  TrimLeftIf(s_, [set](unsigned char c) { return set.find(static_cast<char>(c)) != set.npos; });
  return *this;
}

CString& CString::TrimRight() {
  TrimRightIf(s_, IsSpace);
  return *this;
}

CString& CString::TrimRight(char chTarget) {
  TrimRightIf(s_, [chTarget](unsigned char c) { return c == static_cast<unsigned char>(chTarget); });
  return *this;
}

CString& CString::TrimRight(const char* pszTargets) {
  std::string_view set(pszTargets ? pszTargets : "");
  TrimRightIf(s_, [set](unsigned char c) { return set.find(static_cast<char>(c)) != set.npos; });
  return *this;
}

char* CString::GetBuffer(int nMinBufLength) {
  // Grows but never shrinks. The NUL padding counts in GetLength until ReleaseBuffer sets the real
  // length.
  if (nMinBufLength > GetLength()) s_.resize(static_cast<size_t>(nMinBufLength), '\0');
  return s_.data();
}

char* CString::GetBufferSetLength(int nNewLength) {
  // Cuts or pads with NULs to the exact length; a negative one gives an empty string.
  s_.resize(static_cast<size_t>(std::max(nNewLength, 0)), '\0');
  return s_.data();
}

// After GetBuffer(260) and writing "abc", the default call cuts the length from 260 to 3. A length
// above the current size is ignored.
void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0) {
    // Up to the first NUL the caller left in the buffer.
    s_.resize(std::strlen(s_.c_str()));
  } else if (static_cast<size_t>(nNewLength) <= s_.size()) {
    s_.resize(static_cast<size_t>(nNewLength));
  }
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, const char* b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(const char* a, const CString& b) {
  // The constructor turns a null a into an empty string.
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}

CString operator+(char a, const CString& b) {
  // Picks the character constructor with its default repeat of 1, giving a one-byte string to
  // append to.
  CString r(a);
  r += b;
  return r;
}
