#include "mfc/number_text.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The first character of `text` that a field of one line cannot show as it is, and why; or
// NUMBER_TAKEN. The field draws UTF-8 text of the basic plane: a control character, a character of
// the private range, one beyond the basic plane or a broken sequence would be dropped or changed
// on the way in.
NUMBER_FAULT HiddenCharacter(const std::string& text) {
  NUMBER_FAULT found = NUMBER_TAKEN;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    NUMBER_FAULT here = NUMBER_TAKEN;
    size_t len = 1;
    if (c == '\n' || c == '\r') here = NUMBER_LINE_BREAK;
    else if (c == '\t') here = NUMBER_TAB;
    else if (c < 0x20 || c == 0x7F) here = NUMBER_HIDDEN;
    else if (c >= 0x80) {
      // A sequence of two or three bytes, its continuation bytes all there, not an overlong or
      // surrogate form, and not of the private range U+E000..U+F8FF.
      len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : 0;
      bool ok = len != 0 && i + len <= n;
      for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (ok && len == 3) {
        const unsigned cp = (unsigned(c & 0x0F) << 12) | (unsigned(text[i + 1] & 0x3F) << 6) | unsigned(text[i + 2] & 0x3F);
        ok = cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF) && !(cp >= 0xE000 && cp <= 0xF8FF);
      }
      if (!ok) {
        here = NUMBER_HIDDEN;
        len = 1;
      }
    }
    // A line break says most of why, then a tab.
    if (here != NUMBER_TAKEN && (found == NUMBER_TAKEN || here < found)) found = here;
    if (found == NUMBER_LINE_BREAK) break;
    i += len;
  }
  return found;
}

// What the field takes, as the status bar says it.
std::string RuleText(const NUMBER_RULE& rule, bool length) {
  char buf[160];
  int n = std::snprintf(buf, sizeof buf, "此欄只收 %.0f 至 %.0f 的%s", rule.lo, rule.hi, rule.fraction ? "數值" : "整數");
  if (length && n > 0 && size_t(n) < sizeof buf)
    std::snprintf(buf + n, sizeof buf - size_t(n), " (最多 %zu 個字)", rule.maxChars);
  return buf;
}

}  // namespace

std::string PlainNumberText(const std::string& text) {
  const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  size_t first = sign;
  while (first + 1 < text.size() && text[first] == '0' && text[first + 1] >= '0' && text[first + 1] <= '9') ++first;
  return text.substr(0, sign) + text.substr(first);
}

NUMBER_RULE AnyWholeNumber(size_t maxChars) {
  if (maxChars < 1) maxChars = 1;
  if (maxChars > 9) maxChars = 9;
  NUMBER_RULE r;
  double most = 9.0, least = 0.0;
  for (size_t i = 1; i < maxChars; ++i) {
    most = most * 10.0 + 9.0;     // 9 .. 999999999
    least = least * 10.0 - 9.0;  // 0 .. -99999999: the sign takes a character
  }
  r.lo = least;
  r.hi = most;
  r.fraction = false;
  r.maxChars = maxChars;
  return r;
}

NUMBER_RULE AnyDecimalNumber() {
  NUMBER_RULE r;
  r.lo = -99999999.0;
  r.hi = 999999999.0;
  r.fraction = true;
  r.maxChars = 9;
  return r;
}

NUMBER_READING ReadNumberText(const std::string& text, const NUMBER_RULE& rule) {
  NUMBER_READING out;
  auto refuse = [&](NUMBER_FAULT fault, const std::string& reason) {
    out.fault = fault;
    out.value = 0.0;
    out.plain.clear();
    // A text that cannot stand in the field is told by what it holds (the field's range is not
    // why); any other by what the field takes.
    out.why = (reason.empty() ? RuleText(rule, fault == NUMBER_TOO_LONG) : reason) + ", 未存入";
    return out;
  };
  // What cannot stand in the field as it is comes first: nothing is taken out of a text to make
  // another number of it.
  switch (HiddenCharacter(text)) {
    case NUMBER_LINE_BREAK: return refuse(NUMBER_LINE_BREAK, "文字含換行");
    case NUMBER_TAB: return refuse(NUMBER_TAB, "文字含 Tab");
    case NUMBER_HIDDEN: return refuse(NUMBER_HIDDEN, "文字含無法顯示的字元");
    default: break;
  }
  if (text.size() > kFieldTextBytes) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "文字有 %zu 個字元, 超過 %zu", text.size(), kFieldTextBytes);
    return refuse(NUMBER_OVER_BUFFER, buf);
  }
  size_t i = 0;
  if (!text.empty() && text[0] == '-') {
    if (rule.lo >= 0.0) return refuse(NUMBER_NOT_A_NUMBER, std::string());
    i = 1;
  }
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') digits = true;
    else if (c == '.' && rule.fraction && !point) point = true;
    else return refuse(NUMBER_NOT_A_NUMBER, std::string());
  }
  const std::string plain = PlainNumberText(text);
  if (plain.size() > rule.maxChars) return refuse(NUMBER_TOO_LONG, std::string());
  // Digits, a sign and a point only, within the field's characters: read as a C decimal number.
  const double v = digits ? std::strtod(plain.c_str(), nullptr) : 0.0;
  if (digits && (v < rule.lo || v > rule.hi)) return refuse(NUMBER_OUT_OF_RANGE, std::string());
  out.fault = NUMBER_TAKEN;
  out.value = v;
  out.plain = plain;
  return out;
}
