#include "screens/text_fit.h"

#include <algorithm>

namespace textfit {

const char kCutMark[] = "\xA1\x4B";

namespace {

// The byte after the character (or colour escape) that starts at byte i, as the engine walks a
// text: a byte of 0x80 or more leads a double-byte character, '@' takes the byte after it.
size_t NextCharacter(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  return std::min(text.size(), i + (c >= 0x80 || c == '@' ? 2 : 1));
}

// The text up to its terminating zero, if it holds one.
std::string_view Terminated(std::string_view text) {
  const size_t zero = text.find('\0');
  return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::string WithoutTrailingSpaces(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

}  // namespace

int StyleReach(BYTE style) { return style == 0 ? 0 : style == 1 ? 1 : 3; }

int Width(QUORVEX& e, std::string_view text, int size, BYTE style) {
  std::string copy(Terminated(text));
  const int width = e.MeasureBig5(copy.data(), size);
  return width > 0 ? width + StyleReach(style) : 0;
}

namespace {

// The measure and the line breaker of the screen forms (pixels) and of the scene forms.
struct ScreenMeasure {
  QUORVEX& e;
  int size;
  BYTE style;
  int Width(std::string_view text) const { return textfit::Width(e, text, size, style); }
  int Break(std::string& text, int width) const { return e.BreakBig5(text.data(), size, width - StyleReach(style)); }
};
struct SceneMeasure {
  QUORVEX& e;
  SceneFont font;
  float Width(std::string_view text) const {
    std::string copy(text);
    return e.MeasureBig5(copy.data(), font.step, font.quad);
  }
  int Break(std::string& text, float width) const { return e.BreakBig5(text.data(), font.step, font.quad, width); }
};

template <typename Measure, typename W>
std::string Fit(const Measure& m, std::string_view text, W width) {
  text = Terminated(text);
  if (m.Width(text) <= width) return std::string(text);
  // The ends of the characters, and of each the width of the text up to it with the mark after
  // it; that width grows with the text, so the longest that fits is found by halving.
  std::vector<size_t> ends;
  for (size_t i = 0; i < text.size(); i = NextCharacter(text, i)) ends.push_back(i);
  auto fits = [&](size_t end) { return m.Width(WithoutTrailingSpaces(text.substr(0, end)) + kCutMark) <= width; };
  size_t low = 0, high = ends.size();  // ends[low] fits (the empty text counts as fitting)
  while (high - low > 1) {
    const size_t mid = (low + high) / 2;
    if (fits(ends[mid])) low = mid;
    else high = mid;
  }
  if (low == 0 && !fits(0)) return std::string();
  return WithoutTrailingSpaces(text.substr(0, ends[low])) + kCutMark;
}

template <typename Measure, typename W>
std::vector<std::string> Wrap(const Measure& m, std::string_view text, W width, int maxLines,
                              std::vector<size_t>* starts = nullptr) {
  text = Terminated(text);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    if (starts) starts->push_back(at);
    const std::string escape = EscapeBefore(text, at);
    std::string rest = escape + std::string(text.substr(at));
    if (maxLines > 0 && static_cast<int>(lines.size()) == maxLines - 1) {
      lines.push_back(Fit(m, rest, width));
      break;
    }
    const int bytes = m.Break(rest, width);
    const size_t taken = bytes > static_cast<int>(escape.size()) ? static_cast<size_t>(bytes) - escape.size()
                                                                 : NextCharacter(text, at) - at;
    lines.push_back(rest.substr(0, escape.size() + taken));
    at += taken;
  }
  return lines;
}

}  // namespace

std::string FitLine(QUORVEX& e, std::string_view text, int size, int width, BYTE style) {
  return Fit(ScreenMeasure{e, size, style}, text, width);
}

std::vector<std::string> WrapLines(QUORVEX& e, std::string_view text, int size, int width, int maxLines,
                                   BYTE style) {
  return Wrap(ScreenMeasure{e, size, style}, text, width, maxLines);
}

std::string FitLine(QUORVEX& e, std::string_view text, SceneFont font, float width) {
  return Fit(SceneMeasure{e, font}, text, width);
}

std::vector<std::string> WrapLines(QUORVEX& e, std::string_view text, SceneFont font, float width, int maxLines) {
  return Wrap(SceneMeasure{e, font}, text, width, maxLines);
}

std::vector<size_t> LineStarts(QUORVEX& e, std::string_view text, int size, int width) {
  std::vector<size_t> starts;
  Wrap(ScreenMeasure{e, size, 0}, text, width, 0, &starts);
  return starts;
}

std::vector<size_t> LineStarts(QUORVEX& e, std::string_view text, SceneFont font, float width) {
  std::vector<size_t> starts;
  Wrap(SceneMeasure{e, font}, text, width, 0, &starts);
  return starts;
}

std::string NameAndRest(QUORVEX& e, std::string_view name, std::string_view rest, int size, int width,
                        BYTE style) {
  // The name's last character leaves a gap of up to four pixels before the rest.
  const int room = width - Width(e, rest, size, style) - 4;
  return FitLine(e, Terminated(name), size, room, style) + std::string(rest);
}

std::string EscapeBefore(std::string_view text, size_t end) {
  std::string escape;
  for (size_t i = 0; i < text.size() && i < end; i = NextCharacter(text, i)) {
    if (text[i] != '@' || i + 1 >= text.size()) continue;
    if (text[i + 1] >= '0' && text[i + 1] <= '4') escape = std::string(text.substr(i, 2));
  }
  return escape == "@0" ? std::string() : escape;
}

std::string_view WholeCharacters(std::string_view text, size_t n) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t next = NextCharacter(text, i);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (next > n || (c >= 0x80 && next - i < 2)) break;
    i = next;
  }
  return text.substr(0, i);
}

}  // namespace textfit
