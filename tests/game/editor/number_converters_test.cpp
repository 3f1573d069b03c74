// Every place of the editor that turns a field's text into a number reads it as the number fields
// do (ReadNumberText): the whole text, never its first characters only, nothing skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "data/game_data.h"
#include "editor/event_page_write.h"
#include "editor/property_list.h"
#include "editor/record_list.h"
#include "editor/test_panel_requests.h"
#include "mfc/number_text.h"

namespace {

// Texts on which reading the first 9 characters, skipping blanks or stopping at the first
// character that is not a digit gave another number than the text's own, or one for a text that
// is none.
const char* const kTexts[] = {
    "12",         "0",        "-5",         "007",        "0000000012", "000000000000034", "123456789",
    "1234567890", "12abc",    " 12",        "12 ",        "1\n2",       "3\t4",            "-",
    "",           "12.5",     "0000012.5",  "00000012.5", "1e3",        "+7",              "999999999",
    "-99999999",  "-999999999"};

TEST(NumberConverters, EveryConverterReadsAsTheFieldsDo) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const NUMBER_READING whole = ReadNumberText(text, AnyWholeNumber());
    const int32_t wholeValue = whole.Taken() ? static_cast<int32_t>(whole.value) : 0;
    const NUMBER_READING fraction = ReadNumberText(text, AnyDecimalNumber());
    const float fractionValue = fraction.Taken() ? static_cast<float>(fraction.value) : 0.0f;
    // The pages' whole numbers and fractions.
    EXPECT_EQ(EditNumber(text), wholeValue);
    EXPECT_EQ(EditFloat(text), fractionValue);
    // A field of fewer characters reads with that many.
    const NUMBER_READING two = ReadNumberText(text, AnyWholeNumber(2));
    EXPECT_EQ(EditNumber(text, 2), two.Taken() ? static_cast<int32_t>(two.value) : 0);
    // The command editor's numbers.
    EXPECT_EQ(EventPageWriter::Number(text), wholeValue);
    // The capture's frame limit (0 to 999999999 frames).
    auto gd = std::make_unique<GAME_DATA>();
    gd->aviFrameLimit = -1;
    SetCaptureLimitText(*gd, text);
    const bool limitTaken = whole.Taken() && whole.value >= 0;
    EXPECT_EQ(gd->aviFrameLimit, limitTaken ? wholeValue : 0);
    // A colour row's numbers, each cut to 0..255.
    const COLORREF c = PropertyList::ParseColour(std::string("RGB(") + text + ",0,0)");
    EXPECT_EQ(int(GetRValue(c)), std::clamp(wholeValue, 0, 255));
    // A number field's own test.
    CDialog dlg;
    dlg.Create(nullptr, 0, RECT{0, 0, 200, 100});
    CEdit edit;
    edit.Create(&dlg, 100, RECT{0, 0, 100, 20});
    SetNumberField(&edit, INT32_MIN, INT32_MAX);
    std::string why;
    EXPECT_EQ(edit.Accepts(text, &why), whole.Taken());
    EXPECT_EQ(why, whole.why);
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
