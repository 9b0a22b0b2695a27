// Reading numbers from texts: the decimal and "&" forms, what stops reading,
// and the order of the additions that decides the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numtext/numtext.h"
#include "tests/numtext/whole_numbers.h"

namespace {

using numtext::ParseNumber;
using numtext::Text;

struct ParseCase {
  Text text;
  double value;
};

// Exact comparison, telling 0 and -0 apart.
void ExpectSame(const Text& text, double expected) {
  const double got = ParseNumber(text);
  EXPECT_EQ(got, expected) << "text \"" << text << "\"";
  EXPECT_EQ(std::signbit(got), std::signbit(expected)) << "sign of \"" << text << "\"";
}

TEST(ParseNumber, WorkedValues) {
  const ParseCase cases[] = {
      {"", 0},       {"0", 0},     {"34", 34},      {"  12", 12},    {"\t-3.5", -3.5},
      {"+7", 7},     {".5", 0.5},  {"-.25", -0.25}, {"5.", 5},       {"1.2.3", 1.2},
      {"12abc", 12}, {"1e5", 1},   {" 1 ", 1},      {"1,2", 1},      {"&H1F", 31},
      {"&h1f", 31},  {"&O17", 15}, {"&o777", 511},  {"&B101", 0},    {"&", 0},
      {"&HG", 0},    {"+-5", 0},   {"- 5", -0.0},   {"-&H10", -0.0}, {"\"1\"", 0},
  };
  for (const ParseCase& c : cases) ExpectSame(c.text, c.value);
}

TEST(ParseNumber, EdgeRules) {
  const ParseCase cases[] = {
      // Only spaces and tabs are blanks.
      {"\n5", 0},
      {"\r5", 0},
      {" \t 5", 5},
      // A lone minus gives negative zero; a second sign ends the number.
      {"-", -0.0},
      {"--5", -0.0},
      // No sign in the "&" forms; mixed-case hexadecimal digits; the run ends
      // at the first digit outside the base.
      {"&H-1", 0},
      {"&hAbC", 2748},
      {"&O78", 7},
      {"&H", 0},
      {" &h10", 16},
      // Bytes above 127 are no digits and no letters.
      {"7\xff", 7},
      {"&H\xc1", 0},
  };
  for (const ParseCase& c : cases) ExpectSame(c.text, c.value);
}

// The fraction is summed digit by digit from the left, so it may end one unit
// in the last place away from the double nearest to the decimal.
TEST(ParseNumber, FractionSumOrder) {
  const double value = ParseNumber("1.15");
  EXPECT_EQ(value, std::nextafter(1.15, 2.0));
  EXPECT_EQ(value, 1.1500000000000001);
  EXPECT_NE(value, 1.15);
}

// Whole numbers of up to 15 digits come out exact.
TEST(ParseNumber, WholeNumbersUpToFifteenDigits) {
  for (const std::int64_t n : whole_numbers::Random(7, 20000)) {
    ASSERT_EQ(ParseNumber(std::to_string(n)), static_cast<double>(n)) << n;
  }
}

// Runs of digits far longer than any number: long leading zeros do not turn
// the value into NaN, values past the double range are infinite, and
// hexadecimal values from 2^63 up keep their size instead of wrapping.
TEST(ParseNumber, LongRuns) {
  const double inf = std::numeric_limits<double>::infinity();
  const ParseCase cases[] = {
      {std::string(400, '0') + "7", 7},
      {"-" + std::string(400, '0') + "7.5", -7.5},
      {"1" + std::string(400, '0'), inf},
      {"-1" + std::string(400, '0'), -inf},
      {"0." + std::string(400, '0') + "1", 0},
      {"&H" + std::string(300, '0') + "1", 1},
      {"&H1" + std::string(300, '0'), inf},
      {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0},
      {"&H8000000000000000", 9223372036854775808.0},
      {"&HFFFFFFFFFFFFFFFF", 18446744073709551615.0},
      {"&H10000000000000000", 18446744073709551616.0},
      {"&O1000000000000000000000", 9223372036854775808.0},
  };
  for (const ParseCase& c : cases) ExpectSame(c.text, c.value);
}

}  // namespace
