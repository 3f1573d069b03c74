// Every place of the editor that turns a field's text into a number reads it as the number fields
// do (ReadNumberText): the whole text, never its first characters only, nothing skipped.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/game_data.h"
#include "editor/event_page_write.h"
#include "editor/property_list.h"
#include "editor/record_list.h"
#include "editor/test_panel_requests.h"
#include "mfc/number_text.h"

namespace {

// What each place of the editor makes of a text, written out: the pages' whole numbers (nine
// characters, and a field of two), their fractions, the command editor's numbers, the capture's
// frame limit (0 to 999999999 frames), a colour row's red (cut to 0..255), and a number field's own
// test of the text (a field of any whole number: taken, or the status bar's words). The texts are
// those on which reading the first 9 characters, skipping blanks or stopping at the first character
// that is not a digit gave another number than the text's own, or one for a text that is none, and
// the edges of each rule. Any of them read otherwise is a changed rule.
TEST(NumberConverters, EachPlaceReadsATextAsItsFieldDoes) {
  // A field of any whole number refuses a text with these words.
  const std::string notWhole = "此欄只收 -99999999 至 999999999 的整數, 未存入";
  const std::string tooLong = "此欄只收 -99999999 至 999999999 的整數 (最多 9 個字), 未存入";
  const std::string taken;
  struct Case {
    const char* text;
    int32_t whole;       // the pages' and the command editor's whole numbers
    float fraction;      // the pages' fractions (as a float holds the number)
    int32_t twoChars;    // a whole number of two characters at most
    int32_t frameLimit;  // the capture's frame limit
    int red;             // "RGB(text,0,0)"'s red
    std::string why;     // the number field's refusal; empty when it takes the text
  } cases[] = {
      {"12", 12, 12.0f, 12, 12, 12, taken},
      {"0", 0, 0.0f, 0, 0, 0, taken},
      {"", 0, 0.0f, 0, 0, 0, taken},
      {"-5", -5, -5.0f, -5, 0, 0, taken},
      {"-", 0, 0.0f, 0, 0, 0, taken},
      {"007", 7, 7.0f, 7, 7, 7, taken},
      {"0000000012", 12, 12.0f, 12, 12, 12, taken},
      {"000000000000034", 34, 34.0f, 34, 34, 34, taken},
      {"99", 99, 99.0f, 99, 99, 99, taken},
      {"100", 100, 100.0f, 0, 100, 100, taken},
      {"-9", -9, -9.0f, -9, 0, 0, taken},
      {"-10", -10, -10.0f, 0, 0, 0, taken},
      {"255", 255, 255.0f, 0, 255, 255, taken},
      {"256", 256, 256.0f, 0, 256, 255, taken},
      {"123456789", 123456789, 123456789.0f, 0, 123456789, 255, taken},
      {"999999999", 999999999, 999999999.0f, 0, 999999999, 255, taken},
      {"-99999999", -99999999, -99999999.0f, 0, 0, 0, taken},
      {"1234567890", 0, 0.0f, 0, 0, 0, tooLong},
      {"-999999999", 0, 0.0f, 0, 0, 0, tooLong},
      {"12.5", 0, 12.5f, 0, 0, 0, notWhole},
      {"0000012.5", 0, 12.5f, 0, 0, 0, notWhole},
      {"00000012.5", 0, 12.5f, 0, 0, 0, notWhole},
      {"12abc", 0, 0.0f, 0, 0, 0, notWhole},
      {" 12", 0, 0.0f, 0, 0, 0, notWhole},
      {"12 ", 0, 0.0f, 0, 0, 0, notWhole},
      {"1e3", 0, 0.0f, 0, 0, 0, notWhole},
      {"+7", 0, 0.0f, 0, 0, 0, notWhole},
      {"1\n2", 0, 0.0f, 0, 0, 0, "文字含換行, 未存入"},
      {"3\t4", 0, 0.0f, 0, 0, 0, "文字含 Tab, 未存入"},
  };
  CDialog dlg;
  dlg.Create(nullptr, 0, RECT{0, 0, 200, 100});
  CEdit edit;
  edit.Create(&dlg, 100, RECT{0, 0, 100, 20});
  SetNumberField(&edit, INT32_MIN, INT32_MAX);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("\"") + k.text + "\"");
    EXPECT_EQ(EditNumber(k.text), k.whole);
    EXPECT_EQ(EventPageWriter::Number(k.text), k.whole);
    EXPECT_EQ(EditFloat(k.text), k.fraction);
    EXPECT_EQ(EditNumber(k.text, 2), k.twoChars);
    auto gd = std::make_unique<GAME_DATA>();
    gd->aviFrameLimit = -1;
    SetCaptureLimitText(*gd, k.text);
    EXPECT_EQ(gd->aviFrameLimit, k.frameLimit);
    const COLORREF c = PropertyList::ParseColour(std::string("RGB(") + k.text + ",0,0)");
    EXPECT_EQ(int(GetRValue(c)), k.red);
    std::string why;
    EXPECT_EQ(edit.Accepts(k.text, &why), k.why.empty());
    EXPECT_EQ(why, k.why);
  }
}

// The cases the readers got wrong, spelled out: leading zeros that filled the nine characters, a
// number followed by what is no number, and a paste with a line break.
TEST(NumberConverters, LeadingZerosLettersAndLineBreaksAreNotCutAway) {
  EXPECT_EQ(EditNumber("0000000012"), 12);
  EXPECT_EQ(EventPageWriter::Number("0000000012"), 12);
  EXPECT_EQ(EditFloat("00000012.5"), 12.5f);
  EXPECT_EQ(EditNumber("12abc"), 0);
  EXPECT_EQ(EditNumber("1\n2"), 0);
  EXPECT_EQ(EditFloat("1e3"), 0.0f);
  EXPECT_EQ(EditNumber("1234567890"), 0);
  auto gd = std::make_unique<GAME_DATA>();
  SetCaptureLimitText(*gd, "0000000012");
  EXPECT_EQ(gd->aviFrameLimit, 12);
  SetCaptureLimitText(*gd, "1234567890");
  EXPECT_EQ(gd->aviFrameLimit, 0);
}

}  // namespace
