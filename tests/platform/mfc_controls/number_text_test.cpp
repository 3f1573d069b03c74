// The one reading of a number field's text: typed and pasted texts judged whole, as they stand.
#include <gtest/gtest.h>

#include <string>

#include "mfc/afxctl.h"
#include "mfc/number_text.h"

namespace {

NUMBER_RULE Rule(double lo, double hi, bool fraction = false, size_t chars = 9) {
  NUMBER_RULE r;
  r.lo = lo;
  r.hi = hi;
  r.fraction = fraction;
  r.maxChars = chars;
  return r;
}

// Leading zeros, then 7: `n` characters in all.
std::string ZerosThenSeven(size_t n) { return std::string(n - 1, '0') + "7"; }

TEST(NumberText, ATextIsReadWholeAsItStands) {
  const NUMBER_RULE price = Rule(0, 65535), signedRule = Rule(-99, 99), twoChars = Rule(0, 99, false, 2),
                    decimal = Rule(-99999999, 999999999, true);
  struct Case {
    const char* what;
    std::string text;
    NUMBER_RULE rule;
    NUMBER_FAULT fault;
    double value;     // when taken
    const char* plain;  // when taken
    const char* why;    // a part of the reason, when refused
  } cases[] = {
      {"digits", "34", price, NUMBER_TAKEN, 34, "34", nullptr},
      {"the largest value", "65535", price, NUMBER_TAKEN, 65535, "65535", nullptr},
      {"one beyond", "65536", price, NUMBER_OUT_OF_RANGE, 0, nullptr, "此欄只收 0 至 65535 的整數, 未存入"},
      {"an empty field is on the way to a number", "", price, NUMBER_TAKEN, 0, "", nullptr},
      {"leading zeros do not count", "007", price, NUMBER_TAKEN, 7, "7", nullptr},
      {"zeros alone", "000", price, NUMBER_TAKEN, 0, "0", nullptr},
      {"ten characters, nine without the zero", "0123456789", Rule(0, 999999999), NUMBER_TAKEN, 123456789,
       "123456789", nullptr},
      {"ten digits", "1234567890", Rule(0, 999999999), NUMBER_TOO_LONG, 0, nullptr, "(最多 9 個字)"},
      {"a field of two characters", "012", twoChars, NUMBER_TAKEN, 12, "12", nullptr},
      {"three characters in two", "120", twoChars, NUMBER_TOO_LONG, 0, nullptr, "0 至 99 的整數 (最多 2 個字), 未存入"},
      {"a sign where values go below 0", "-5", signedRule, NUMBER_TAKEN, -5, "-5", nullptr},
      {"a sign and zeros", "-007", signedRule, NUMBER_TAKEN, -7, "-7", nullptr},
      {"a lone sign", "-", signedRule, NUMBER_TAKEN, 0, "-", nullptr},
      {"a sign where none is held", "-5", price, NUMBER_NOT_A_NUMBER, 0, nullptr, "0 至 65535"},
      {"two signs", "--5", signedRule, NUMBER_NOT_A_NUMBER, 0, nullptr, "-99 至 99"},
      {"a plus sign", "+5", price, NUMBER_NOT_A_NUMBER, 0, nullptr, "未存入"},
      {"a sign inside", "1-2", signedRule, NUMBER_NOT_A_NUMBER, 0, nullptr, "未存入"},
      {"a blank before", " 12", price, NUMBER_NOT_A_NUMBER, 0, nullptr, "未存入"},
      {"a blank after", "12 ", price, NUMBER_NOT_A_NUMBER, 0, nullptr, "未存入"},
      {"letters after digits", "12abc", price, NUMBER_NOT_A_NUMBER, 0, nullptr, "未存入"},
      {"full-width digits", "１２", price, NUMBER_NOT_A_NUMBER, 0, nullptr, "未存入"},
      {"a point in whole numbers", "12.5", price, NUMBER_NOT_A_NUMBER, 0, nullptr, "的整數, 未存入"},
      {"a point in fractions", "12.5", decimal, NUMBER_TAKEN, 12.5, "12.5", nullptr},
      {"zeros before a point", "00.5", decimal, NUMBER_TAKEN, 0.5, "0.5", nullptr},
      {"a lone point", ".", decimal, NUMBER_TAKEN, 0, ".", nullptr},
      {"two points", "1.2.3", decimal, NUMBER_NOT_A_NUMBER, 0, nullptr, "的數值, 未存入"},
      {"an exponent", "1e5", decimal, NUMBER_NOT_A_NUMBER, 0, nullptr, "的數值"},
      {"ten characters with a point", "1.23456789", decimal, NUMBER_TOO_LONG, 0, nullptr, "(最多 9 個字)"},
      // Pasted texts that cannot stand in a field of one line: judged as they are, never made
      // another number by dropping what the field cannot show.
      {"a line break", "1\n2", price, NUMBER_LINE_BREAK, 0, nullptr, "文字含換行, 未存入"},
      {"a line break of two characters", "1\r\n2", price, NUMBER_LINE_BREAK, 0, nullptr, "換行"},
      {"a line break at the end", "12\n", price, NUMBER_LINE_BREAK, 0, nullptr, "換行"},
      {"a tab", "3\t4", price, NUMBER_TAB, 0, nullptr, "文字含 Tab, 未存入"},
      {"a tab and a line break", "3\t4\n", price, NUMBER_LINE_BREAK, 0, nullptr, "換行"},
      {"a control character", std::string("1\x01" "2"), price, NUMBER_HIDDEN, 0, nullptr, "無法顯示"},
      {"a delete character", "1\x7f" "2", price, NUMBER_HIDDEN, 0, nullptr, "無法顯示"},
      {"a character of the private range", "1\xee\x80\x80" "2", price, NUMBER_HIDDEN, 0, nullptr, "無法顯示"},
      {"a broken sequence", "1\xe4" "2", price, NUMBER_HIDDEN, 0, nullptr, "無法顯示"},
      {"a character beyond the basic plane", "1\xf0\x9f\x98\x80", price, NUMBER_HIDDEN, 0, nullptr, "無法顯示"},
      {"as long as the buffer", ZerosThenSeven(kFieldTextBytes), price, NUMBER_TAKEN, 7, "7", nullptr},
      {"longer than the buffer", ZerosThenSeven(1101), price, NUMBER_OVER_BUFFER, 0, nullptr,
       "文字有 1101 個字元, 超過 1023, 未存入"},
      {"one byte beyond the buffer", ZerosThenSeven(kFieldTextBytes + 1), price, NUMBER_OVER_BUFFER, 0, nullptr,
       "超過 1023"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const NUMBER_READING r = ReadNumberText(k.text, k.rule);
    EXPECT_EQ(r.fault, k.fault);
    EXPECT_EQ(r.Taken(), k.fault == NUMBER_TAKEN);
    EXPECT_EQ(r.CannotStand(), k.fault >= NUMBER_LINE_BREAK && k.fault <= NUMBER_OVER_BUFFER);
    if (k.fault == NUMBER_TAKEN) {
      EXPECT_EQ(r.value, k.value);
      EXPECT_EQ(r.plain, k.plain);
      EXPECT_TRUE(r.why.empty()) << r.why;
    } else {
      EXPECT_EQ(r.value, 0.0) << "a refused text gave a number";
      EXPECT_NE(r.why.find(k.why), std::string::npos) << r.why;
    }
  }
}

// A field's own test of a text, per kind of field, written out: taken, or the status bar's words.
// The window's byte limit narrows the characters a whole number may have (leading zeros not
// counted); a limit wider than the field's characters does not widen them; a field of text takes
// anything.
TEST(NumberText, AFieldJudgesATextByItsOwnRule) {
  CDialog dlg;
  dlg.Create(nullptr, 0, RECT{0, 0, 200, 100});
  CEdit inThree, signedField, fraction, wideLimit, text;
  inThree.Create(&dlg, 100, RECT{0, 0, 100, 20});
  inThree.SetNumberRange(0, 99999, false, 9);
  inThree.SetLimitText(3);
  signedField.Create(&dlg, 101, RECT{0, 20, 100, 40});
  signedField.SetNumberRange(-99, 99, false, 9);
  fraction.Create(&dlg, 102, RECT{0, 40, 100, 60});
  fraction.SetNumberRange(-99999999, 999999999, true, 9);
  wideLimit.Create(&dlg, 103, RECT{0, 60, 100, 80});
  wideLimit.SetNumberRange(0, 65535, false, 9);
  wideLimit.SetLimitText(20);
  text.Create(&dlg, 104, RECT{0, 80, 100, 100});
  const std::string taken;
  struct Case {
    CEdit* field;
    const char* kind;
    std::string text;
    std::string why;  // empty when taken
  } cases[] = {
      {&inThree, "three bytes", "12", taken},
      {&inThree, "three bytes", "123", taken},
      {&inThree, "three bytes", "0123", taken},
      {&inThree, "three bytes", "", taken},
      {&inThree, "three bytes", "1234", "此欄只收 0 至 99999 的整數 (最多 3 個字), 未存入"},
      {&inThree, "three bytes", "-1", "此欄只收 0 至 99999 的整數, 未存入"},
      {&inThree, "three bytes", "12.5", "此欄只收 0 至 99999 的整數, 未存入"},
      {&inThree, "three bytes", "1\n2", "文字含換行, 未存入"},
      {&inThree, "three bytes", "3\t4", "文字含 Tab, 未存入"},
      {&signedField, "signed", "-99", taken},
      {&signedField, "signed", "99", taken},
      {&signedField, "signed", "-", taken},
      {&signedField, "signed", "-100", "此欄只收 -99 至 99 的整數, 未存入"},
      {&signedField, "signed", "100", "此欄只收 -99 至 99 的整數, 未存入"},
      {&signedField, "signed", "--5", "此欄只收 -99 至 99 的整數, 未存入"},
      {&fraction, "fraction", "12.5", taken},
      {&fraction, "fraction", "-0.25", taken},
      {&fraction, "fraction", "1.2.3", "此欄只收 -99999999 至 999999999 的數值, 未存入"},
      {&fraction, "fraction", "1e5", "此欄只收 -99999999 至 999999999 的數值, 未存入"},
      {&fraction, "fraction", "1.23456789", "此欄只收 -99999999 至 999999999 的數值 (最多 9 個字), 未存入"},
      {&wideLimit, "wide limit", "65535", taken},
      {&wideLimit, "wide limit", "000065535", taken},
      {&wideLimit, "wide limit", "65536", "此欄只收 0 至 65535 的整數, 未存入"},
      {&wideLimit, "wide limit", "1234567890", "此欄只收 0 至 65535 的整數 (最多 9 個字), 未存入"},
      {&text, "text", "1\n2", taken},
      {&text, "text", "abc", taken},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.kind) + ": \"" + k.text + "\"");
    std::string why;
    EXPECT_EQ(k.field->Accepts(k.text, &why), k.why.empty());
    EXPECT_EQ(why, k.why);
  }
}

// A paste the field cannot show as it is goes in not at all: the field shows what it showed, the
// parent hears of no change, the record keeps its value, and the refusal says why and what is kept.
TEST(NumberText, APasteThatCannotStandInTheFieldIsRefusedWhole) {
  struct Told {
    int count = 0;
    std::string why;
  } told;
  SetRefusalHook(
      [](void* self, CWnd*, const std::string& why) {
        Told& t = *static_cast<Told*>(self);
        ++t.count;
        t.why = why;
      },
      &told);
  CDialog dlg;
  dlg.Create(nullptr, 0, RECT{0, 0, 200, 100});
  CEdit edit;
  edit.Create(&dlg, 100, RECT{0, 0, 100, 20});
  edit.SetNumberRange(0, 65535);
  edit.SetTextQuiet("34");
  struct Case {
    std::string whole;
    bool refused;
    const char* why;
  } cases[] = {{"1\n2", true, "貼上的文字含換行, 未存入, 仍為 34"},
               {"3\t4", true, "貼上的文字含 Tab, 未存入, 仍為 34"},
               {ZerosThenSeven(1101), true, "貼上的文字有 1101 個字元, 超過 1023, 未存入, 仍為 34"},
               {"12.5", false, nullptr},  // it can stand: it goes in as typed (and is refused red)
               {"300", false, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.whole.substr(0, 8));
    told = Told{};
    EXPECT_EQ(edit.RefusePaste(k.whole), k.refused);
    EXPECT_EQ(edit.GetWindowText(), "34");
    EXPECT_EQ(edit.ShownText(), "34");
    EXPECT_FALSE(edit.IsTextRefused());
    EXPECT_EQ(told.count, k.refused ? 1 : 0);
    if (k.refused) {
      EXPECT_NE(told.why.find(k.why), std::string::npos) << told.why;
    }
  }
  // During an entry whose text was not taken, the refusal names the value the record keeps.
  edit.UserType("99999");
  ASSERT_TRUE(edit.IsTextRefused());
  told = Told{};
  EXPECT_TRUE(edit.RefusePaste("1\n2"));
  EXPECT_EQ(edit.ShownText(), "99999");
  EXPECT_EQ(edit.GetWindowText(), "34");
  EXPECT_NE(told.why.find("仍為 34"), std::string::npos) << told.why;
  // A text field takes a paste as the library gives it.
  CEdit text;
  text.Create(&dlg, 101, RECT{0, 30, 100, 50});
  EXPECT_FALSE(text.RefusePaste("1\n2"));
  ClearRefusalHook(&told);
}

}  // namespace
