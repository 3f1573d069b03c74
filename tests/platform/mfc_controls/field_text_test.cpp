// A text field keeps what is typed or pasted to the bytes its record holds (BIG5: an ASCII
// character one byte, a Chinese character two): whole characters only, what was there stays, the
// field shows what it keeps and says what it left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/afxctl.h"
#include "mfc/field_text.h"
#include "win32/text.h"

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(FieldText, WhatIsTypedOrPastedIsKeptToTheLimitInWholeCharacters) {
  const std::string han = "藥";  // two bytes in BIG5
  struct Case {
    const char* what;
    std::string before;
    std::string typed;  // the field's text after the typing or the paste
    size_t limit;
    std::string kept;
    size_t caret;       // in `kept`, bytes
    bool cut;
    size_t keptBytes;   // BIG5
  } cases[] = {
      {"ASCII typed at the limit", std::string(30, 'a'), std::string(31, 'a'), 31, std::string(31, 'a'), 31, false, 31},
      {"ASCII typed one under", std::string(29, 'a'), std::string(30, 'a'), 31, std::string(30, 'a'), 30, false, 30},
      {"ASCII typed past the limit", std::string(31, 'a'), std::string(31, 'a') + "b", 31, std::string(31, 'a'),
       31, true, 31},
      {"ASCII pasted past the limit", "", std::string(119, 'x'), 31, std::string(31, 'x'), 31, true, 31},
      {"Chinese at the limit", Repeat(han, 14), Repeat(han, 15), 30, Repeat(han, 15), 15 * 3, false, 30},
      {"Chinese one under", Repeat(han, 14), Repeat(han, 15), 31, Repeat(han, 15), 15 * 3, false, 30},
      {"Chinese past the limit", Repeat(han, 15), Repeat(han, 16), 31, Repeat(han, 15), 15 * 3, true, 30},
      {"a Chinese character straddling the limit is left out whole", std::string(30, 'a'), std::string(30, 'a') + han,
       31, std::string(30, 'a'), 30, true, 30},
      {"a Chinese paste straddling the limit", "", Repeat(han, 60), 59, Repeat(han, 29), 29 * 3, true, 58},
      {"a mixed paste", "", Repeat("H" + han, 40), 31, Repeat("H" + han, 10) + "H", 10 * 4 + 1, true, 31},
      {"pasted in the middle: the text around it stays", "ab" + std::string(26, 'c') + "yz",
       "ab" + Repeat(han, 5) + std::string(26, 'c') + "yz", 32, "ab" + han + std::string(26, 'c') + "yz", 2 + 3, true,
       32},
      {"the text after the caret stays, however little goes in", std::string(30, 'c') + "z",
       std::string(30, 'c') + "ab" + "z", 31, std::string(30, 'c') + "z", 30, true, 31},
      {"pasted over a selection", "abc" + Repeat(han, 10), "a" + std::string(40, 'q') + Repeat(han, 10), 31,
       "a" + std::string(10, 'q') + Repeat(han, 10), 11, true, 31},
      {"a deletion is kept as it is", std::string(20, 'a'), std::string(19, 'a'), 31, std::string(19, 'a'), 19, false,
       19},
      {"no limit keeps everything", "", std::string(200, 'x'), 0, std::string(200, 'x'), 200, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const TEXT_KEEPING got = KeepTextWithin(k.before, k.typed, k.limit);
    EXPECT_EQ(got.kept, k.kept);
    EXPECT_EQ(got.caret, k.caret);
    EXPECT_EQ(got.cut, k.cut);
    EXPECT_FALSE(got.replaced);
    if (k.limit > 0) {
      EXPECT_EQ(got.keptBytes, k.keptBytes);
      // What is kept is what the record stores: within the limit, in whole characters.
      const std::string big5 = qv::Utf8ToBig5(got.kept);
      EXPECT_LE(big5.size(), k.limit);
      EXPECT_EQ(qv::Big5CutLength(big5, k.limit), big5.size());
      EXPECT_EQ(got.typedBytes, qv::Utf8ToBig5(k.typed).size());
    }
  }
}

TEST(FieldText, TheNoteNamesTheLimitWhatWasStoredAndWhatWasLeftOut) {
  const TEXT_KEEPING k = KeepTextWithin("", std::string(29, 'a') + "恢復藥草", 31);
  EXPECT_EQ(k.keptBytes, 31u);
  EXPECT_EQ(TextKeepingNote(k, 31), "只存入 31 位元組 (此欄最多 31, 中文字一字 2), 超出的 6 位元組未存入");
  // A character BIG5 lacks is kept as the record stores it.
  const TEXT_KEEPING q = KeepTextWithin("", "a\xF0\x9F\x98\x80" "b", 31);
  EXPECT_TRUE(q.replaced);
  EXPECT_FALSE(q.cut);
  EXPECT_EQ(q.kept, "a?b");
  EXPECT_NE(TextKeepingNote(q, 31).find("BIG5 沒有的字存為 ?"), std::string::npos);
}

// The field itself: typed and pasted texts (the window text after the author's input) are kept to
// its limit, the parent is told the text kept, and the refusal hook says what was left out; a text
// kept whole withdraws what was said.
TEST(FieldText, AFieldKeepsItsTextAndSaysWhatItLeftOut) {
  struct Parent : CDialog {
    std::vector<std::string> changes;
    void OnCommand(int, int code, CWnd* control) override {
      if (code == EN_CHANGE) changes.push_back(control->GetWindowText());
    }
  } parent;
  parent.Create(nullptr, 0, RECT{0, 0, 400, 300});
  CEdit name;
  name.Create(&parent, 1017, RECT{0, 0, 200, 20});
  name.SetLimitText(31);
  static std::vector<std::string> said;
  said.clear();
  SetRefusalHook([](void*, CWnd*, const std::string& why) { said.push_back(why); }, &said);
  const std::string paste = Repeat("回復", 29) + "HP";  // 118 bytes in BIG5
  name.UserType(paste);
  EXPECT_EQ(name.GetWindowText(), Repeat("回復", 7) + "回");  // 30 bytes: the 16th character would be half
  ASSERT_EQ(parent.changes.size(), 1u);
  EXPECT_EQ(parent.changes.back(), name.GetWindowText());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said.back(), "只存入 30 位元組 (此欄最多 31, 中文字一字 2), 超出的 88 位元組未存入");
  // One character deleted: kept whole, and what was said goes.
  name.UserType(Repeat("回復", 7));
  EXPECT_EQ(name.GetWindowText(), Repeat("回復", 7));
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said.back(), "");
  ClearRefusalHook(&said);
  parent.DestroyWindow();
}

}  // namespace
