#include "mfc/field_text.h"

#include <algorithm>

#include "win32/text.h"

namespace {

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

TEXT_KEEPING KeepTextWithin(const std::string& before, const std::string& typed, size_t limit) {
  TEXT_KEEPING k;
  if (limit == 0) {
    k.kept = typed;
    k.caret = typed.size();
    return k;
  }
  const std::string all = qv::Utf8ToBig5(typed);
  k.typedBytes = all.size();
  k.replaced = qv::Big5ToUtf8(all) != typed;
  if (all.size() <= limit && qv::Big5CutLength(all, limit) == all.size()) {
    k.kept = qv::Big5ToUtf8(all);
    k.keptBytes = all.size();
    k.caret = k.kept.size();
    return k;
  }
  k.cut = true;
  // What stayed of the text before: the bytes it shares with the new text at its start and at its
  // end, each ending on a character's edge. What lies between was put in.
  const size_t most = std::min(before.size(), typed.size());
  size_t head = 0;
  while (head < most && before[head] == typed[head]) ++head;
  while (head > 0 && head < typed.size() && Continuation(typed[head])) --head;
  size_t tail = 0;
  while (tail < most - head && before[before.size() - 1 - tail] == typed[typed.size() - 1 - tail]) ++tail;
  while (tail > 0 && Continuation(typed[typed.size() - tail])) --tail;
  const std::string kept0 = qv::Utf8ToBig5(std::string_view(typed).substr(0, head));
  const std::string kept1 = qv::Utf8ToBig5(std::string_view(typed).substr(typed.size() - tail));
  const std::string put = qv::Utf8ToBig5(std::string_view(typed).substr(head, typed.size() - tail - head));
  std::string big5, upToCaret;
  if (kept0.size() + kept1.size() <= limit) {
    // The characters put in, from the first, as far as they fit between what stayed.
    upToCaret = kept0 + put.substr(0, qv::Big5CutLength(put, limit - kept0.size() - kept1.size()));
    big5 = upToCaret + kept1;
  } else {
    // What stayed does not fit either (the text was longer than the record holds before): the
    // text from its start, as far as it fits.
    big5 = upToCaret = all.substr(0, qv::Big5CutLength(all, limit));
  }
  k.kept = qv::Big5ToUtf8(big5);
  k.keptBytes = big5.size();
  k.caret = qv::Big5ToUtf8(upToCaret).size();
  return k;
}

std::string TextKeepingNote(const TEXT_KEEPING& k, size_t limit) {
  std::string note;
  if (k.cut) {
    // What was stored first: the status bar may show only the start of it.
    note = "只存入 " + std::to_string(k.keptBytes) + " 位元組 (此欄最多 " + std::to_string(limit) +
           ", 中文字一字 2), 超出的 " + std::to_string(k.typedBytes - k.keptBytes) + " 位元組未存入";
  }
  if (k.replaced) note += std::string(note.empty() ? "" : "; ") + "BIG5 沒有的字存為 ?";
  return note;
}
