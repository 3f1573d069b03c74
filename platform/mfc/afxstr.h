// CString: the MFC byte string of the program. Text is BIG5 (a double-byte code page), so the
// searching, case and trimming operations step over whole characters: a trail byte is never matched
// on its own, never case-folded and never trimmed. Indexes and lengths count bytes.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "win32/types.h"

typedef char TCHAR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;

class CString {
 public:
  CString() = default;
  CString(const char* psz) : s_(psz ? psz : "") {}  // NOLINT: implicit, as in MFC
  CString(const char* pch, int nLength);
  explicit CString(char ch, int nRepeat = 1);
  CString(const unsigned char* psz) : CString(reinterpret_cast<const char*>(psz)) {}  // NOLINT
  CString(std::string_view sv) : s_(sv) {}  // NOLINT
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* psz) {
    s_ = psz ? psz : "";
    return *this;
  }
  CString& operator=(char ch) {
    s_.assign(1, ch);
    return *this;
  }

  // Length in bytes.
  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }

  // Byte access; an index outside the string reads as 0 and writes nothing.
  char GetAt(int nIndex) const;
  void SetAt(int nIndex, char ch);
  char operator[](int nIndex) const { return GetAt(nIndex); }

  operator LPCTSTR() const { return s_.c_str(); }  // NOLINT: implicit, as in MFC
  LPCTSTR GetString() const { return s_.c_str(); }
  const std::string& Str() const { return s_; }

  CString& operator+=(const CString& s) {
    s_ += s.s_;
    return *this;
  }
  CString& operator+=(const char* psz) {
    if (psz) s_ += psz;
    return *this;
  }
  CString& operator+=(char ch) {
    s_ += ch;
    return *this;
  }
  void Append(const char* psz, int nLength);
  void AppendChar(char ch) { s_ += ch; }

  // printf formatting; the arguments may point into this string. A CString (or std::string)
  // argument is passed as its text, so "%s" takes one as it stands.
  template <typename... Args>
  void Format(const char* fmt, const Args&... args) {
    FormatRaw(fmt, FormatArg(args)...);
  }
  template <typename... Args>
  void AppendFormat(const char* fmt, const Args&... args) {
    AppendFormatRaw(fmt, FormatArg(args)...);
  }
  void FormatRaw(const char* fmt, ...);
  void AppendFormatRaw(const char* fmt, ...);
  void FormatV(const char* fmt, va_list args);
  void AppendFormatV(const char* fmt, va_list args);

  // Byte-wise (unsigned) comparison: <0, 0, >0.
  int Compare(const char* psz) const;
  // Comparison that ignores the case of ASCII letters; the bytes of double-byte characters are
  // compared as they stand.
  int CompareNoCase(const char* psz) const;

  // Sub-strings; counts and positions are clamped to the string.
  CString Left(int nCount) const;
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Right(int nCount) const;

  // Position of the first match at or after nStart (on a character boundary), or -1.
  int Find(char ch, int nStart = 0) const;
  int Find(const char* pszSub, int nStart = 0) const;
  // Position of the last whole character ch, or -1.
  int ReverseFind(char ch) const;
  // Position of the first character found in the set, or -1.
  int FindOneOf(const char* pszCharSet) const;

  // Replaces every match; returns how many.
  int Replace(char chOld, char chNew);
  int Replace(const char* pszOld, const char* pszNew);
  // Removes every whole character ch; returns how many.
  int Remove(char ch);
  // Inserts at a byte index (clamped); returns the new length.
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, const char* psz);
  // Deletes nCount bytes at nIndex (clamped); returns the new length.
  int Delete(int nIndex, int nCount = 1);

  // ASCII letters only: the trail bytes of double-byte characters stay as they are.
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  // Whitespace (space, tab, CR, LF, VT, FF) or the given characters.
  CString& TrimLeft();
  CString& TrimLeft(char chTarget);
  CString& TrimLeft(const char* pszTargets);
  CString& TrimRight();
  CString& TrimRight(char chTarget);
  CString& TrimRight(const char* pszTargets);
  CString& Trim() { return TrimRight().TrimLeft(); }

  // A writable buffer of at least nMinBufLength bytes plus the terminator, holding the current
  // text. ReleaseBuffer sets the length: to nNewLength, or up to the first NUL when -1.
  char* GetBuffer(int nMinBufLength = 0);
  char* GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, const char* b);
  friend CString operator+(const char* a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b.s_.c_str()) < 0; }
  friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
  friend bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CString& a, const CString& b) { return b < a; }
  friend bool operator<=(const CString& a, const CString& b) { return !(b < a); }
  friend bool operator>=(const CString& a, const CString& b) { return !(a < b); }

 private:
  static const char* FormatArg(const CString& v) { return v.s_.c_str(); }
  static const char* FormatArg(const std::string& v) { return v.c_str(); }
  template <typename T>
  static std::decay_t<const T> FormatArg(const T& v) {
    static_assert(std::is_trivially_copyable_v<std::decay_t<const T>>,
                  "only numbers, pointers and text can be formatted");
    return v;
  }

  // Byte offsets where characters start, scanned from the beginning.
  bool IsCharStart(size_t pos) const;
  size_t CharLen(size_t pos) const;

  std::string s_;
};
