#include <gtest/gtest.h>

#include "failure_of.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "platform/text_number.h"
#include "platform/failure.h"

namespace vs {
namespace {

using vs::testing::failureOf;


struct ValueCase {
  Text text;
  double value;
};

TEST(TextNumberTest, NumericValueReadsDecimalsAndBaseIntegers) {
  const std::vector<ValueCase> cases = {
      // decimal numbers, gaps inside, stopping characters
      {"1 2", 12},
      {"12,345", 12},
      {"1E3", 1000},
      {"3.5", 3.5},
      {"0.1", 0.1},
      {" \t\n-7", -7},
      {"+42", 42},
      {"- 5", -5},
      {"1 2 . 5", 12.5},
      {"1\r2", 12},
      {"1.2.3", 1.2},
      {"1-2", 1},
      {".5", 0.5},
      {"00000000041", 41},
      {"00000-32768", 0},
      {"-0", 0},
      // exponents
      {"1e", 1},
      {"1E+", 1},
      {"1D2", 100},
      {"1d-2", 0.01},
      {"2.5E 1", 25},
      {"1E-400", 0},
      {"E5", 0},
      // an exponent letter only after a digit: these begin with a letter
      {"E%", 0},
      {"D&D RECORDS", 0},
      {"e1&", 0},
      {"-D2", 0},
      {".E5", 0},
      {"0E5", 0},
      // a carriage return in front is passed over only by the decimal
      // reading, so an "&" after it is no base integer
      {"\r7", 7},
      {" \r\n\t-7", -7},
      {"\r&H10", 0},
      {" \t\n\r&H10", 0},
      {"\r\n&H10", 0},
      {"\n\t &H10", 16},
      // nothing to read
      {"A12", 0},
      {"", 0},
      {"+", 0},
      {"\r", 0},
      // integers in other bases
      {"&HFFFF", -1},
      {"&H7FFF", 32767},
      {"&H8000", -32768},
      {"&hff", 255},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&H123456789", 0x23456789},  // only the low 32 bits are kept
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&H", 0},
      {"&", 0},
      {"& H1", 0},
      {" &H10", 16},
      // type marks that pass
      {"12#", 12},
      {"1.5!", 1.5},
      {"1E2#", 100},
      {"-32768%", -32768},
      {"32767 %", 32767},
      {"&HFFFF%", -1},
      {"%", 0},
      {"12&", 12},
      {"&H10&", 16},
  };
  for (const auto& c : cases) {
    double value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(failureOf([&] { value = numericValue(c.text); }), 0) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    EXPECT_FALSE(std::signbit(value) && value == 0) << '"' << c.text << "\" gave -0";
  }
}

TEST(TextNumberTest, NumericValueKeepsEighteenSignificantDigits) {
  const std::vector<ValueCase> cases = {
      {"123456789012345678", 123456789012345678.0},
      // dropped integer digits still count for magnitude
      {"1234567890123456789", 1234567890123456780.0},
      {"12345678901234567899", 12345678901234567800.0},
      // dropped fraction digits do not count at all
      {"0.1234567890123456789", 0.123456789012345678},
      {"123456789012345678.9", 123456789012345678.0},
      // leading zeros are not significant
      {"0000000000000000000001", 1},
      {"0.0000000000000000000001", 1e-22},
  };
  for (const auto& c : cases) EXPECT_EQ(numericValue(c.text), c.value) << c.text;
}

TEST(TextNumberTest, NumericValueRaisesOnMarksAndOverflow) {
  struct Case {
    Text text;
    int error;
  };
  const std::vector<Case> cases = {
      {"1.5%", err::TypeMismatch},      {"1E2%", err::TypeMismatch},
      {"32768%", err::TypeMismatch},    {"-32769%", err::TypeMismatch},
      {"&H10000%", err::TypeMismatch},  {".%", err::TypeMismatch},
      {"1.5&", err::TypeMismatch},      {"1E2 &", err::TypeMismatch},
      {"1E400", err::Overflow},         {"-1E400", err::Overflow},
      {"1.8E308", err::Overflow},       {"1E99999999999999999999", err::Overflow},
      {"1E400%", err::Overflow},
  };
  for (const auto& c : cases) EXPECT_EQ(failureOf([&] { numericValue(c.text); }), c.error) << c.text;
}

TEST(TextNumberTest, ToCounterRoundsHalvesToEvenWithinRange) {
  struct Case {
    double x;
    int counter;  // 0 with error 6 when out of range
    int error;
  };
  const std::vector<Case> cases = {
      {2.5, 2, 0},         {3.5, 4, 0},          {-2.5, -2, 0},        {-3.5, -4, 0},
      {2.4999, 2, 0},      {2.5001, 3, 0},       {-0.4, 0, 0},         {41, 41, 0},
      {32767.4, 32767, 0}, {-32768.5, -32768, 0}, {-32768, -32768, 0},
      {32767.5, 0, err::Overflow},  {32768, 0, err::Overflow},   {-32769, 0, err::Overflow},
      {-32768.51, 0, err::Overflow}, {1e300, 0, err::Overflow},
      {std::numeric_limits<double>::infinity(), 0, err::Overflow},
      {std::numeric_limits<double>::quiet_NaN(), 0, err::Overflow},
  };
  for (const auto& c : cases) {
    std::int16_t counter = 7;  // an error leaves the receiving field as it was
    EXPECT_EQ(failureOf([&] { counter = toCounter(c.x); }), c.error) << c.x;
    EXPECT_EQ(counter, c.error ? 7 : c.counter) << c.x;
  }
  EXPECT_EQ(toCounter(numericValue("3.5")), 4);
  EXPECT_EQ(toCounter(numericValue("2.5")), 2);
}

TEST(TextNumberTest, SignedDecimalAndTrimLeadingBlanks) {
  EXPECT_EQ(signedDecimal(0), " 0");
  EXPECT_EQ(signedDecimal(12), " 12");
  EXPECT_EQ(signedDecimal(32767), " 32767");
  EXPECT_EQ(signedDecimal(-1), "-1");
  EXPECT_EQ(signedDecimal(-32768), "-32768");

  EXPECT_EQ(trimLeadingBlanks("   12 "), "12 ");
  EXPECT_EQ(trimLeadingBlanks("\t 12"), "\t 12");  // only code 32
  EXPECT_EQ(trimLeadingBlanks("   "), "");
  EXPECT_EQ(trimLeadingBlanks(""), "");
}

TEST(TextNumberTest, SpliceTextOverwritesWithinBounds) {
  struct Case {
    Text target;
    int position, count;
    Text source;
    Text result;
    int error;
  };
  const std::vector<Case> cases = {
      {"00000000001", 11, 1, "7", "00000000007", 0},
      {"00000000001", 10, 2, "12", "00000000012", 0},
      {"00000000001", 1, 11, "ABCDEFGHIJK", "ABCDEFGHIJK", 0},
      {"00000000001", 10, 5, "12345", "00000000012", 0},  // cut at the target's end
      {"00000000001", 3, 5, "12", "00120000001", 0},      // cut at the source's end
      {"00000000001", 3, 1, "12", "00100000001", 0},      // cut at count
      {"00000000001", 3, 0, "12", "00000000001", 0},
      {"00000000001", 3, 4, "", "00000000001", 0},
      {"00000000001", 0, 1, "9", "00000000001", err::IllegalFunctionCall},
      {"00000000001", 12, 1, "9", "00000000001", err::IllegalFunctionCall},
      {"00000000001", 1, -1, "9", "00000000001", err::IllegalFunctionCall},
      {"", 1, 1, "9", "", err::IllegalFunctionCall},
  };
  for (const auto& c : cases) {
    Text target = c.target;
    EXPECT_EQ(failureOf([&] { spliceText(target, c.position, c.count, c.source); }), c.error)
        << c.target << " @" << c.position << " #" << c.count;
    EXPECT_EQ(target, c.result) << c.target << " @" << c.position << " #" << c.count;
  }
}

// The label step: the counter's digits written into the last positions of
// the current label, whatever stands in front of them staying.
void formLabel(Text& label, std::int16_t counter) {
  const Text digits = trimLeadingBlanks(signedDecimal(counter));
  const int count = static_cast<int>(digits.size());
  spliceText(label, 12 - count, count, digits);
}

TEST(TextNumberTest, LabelFormation) {
  struct Case {
    bool freshStart;  // formed at once from "00000000001", or else reached
                      // by label steps of one from the row above
    std::int16_t counter;
    Text label;
  };
  const std::vector<Case> cases = {
      {true, 0, "00000000000"},       {true, 1, "00000000001"},
      {true, 12, "00000000012"},      {true, 32767, "00000032767"},
      {true, -1, "000000000-1"},      {true, -32768, "00000-32768"},
      {false, -32767, "00000-32767"}, {false, -10000, "00000-10000"},
      {false, -9999, "00000--9999"},  {false, -99, "00000----99"},
      {false, -1, "00000-----1"},     {false, 0, "00000-----0"},
      {false, 1, "00000-----1"},      {false, 10, "00000----10"},
      {false, 12345, "00000-12345"},
  };
  Text label;
  int counter = 0;
  for (const auto& c : cases) {
    if (c.freshStart) {
      label = "00000000001";
      counter = c.counter - 1;
    }
    while (counter < c.counter) formLabel(label, static_cast<std::int16_t>(++counter));
    EXPECT_EQ(label, c.label) << c.counter;
  }
}

}  // namespace
}  // namespace vs
