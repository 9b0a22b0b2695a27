// The pocket screen's number texts, including the edges where the game's own
// digit generator differs from a C library's general format.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numtext/numtext.h"
#include "tests/numtext/whole_numbers.h"

namespace {

using numtext::FormatNumber;

struct FormatCase {
  double value;
  const char* text;
};

TEST(FormatNumber, WorkedValues) {
  const FormatCase cases[] = {
      {0, "0"},
      {1, "1"},
      {5, "5"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0.5, "0.5"},
      {72.3, "72.3"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.001, "0.001"},
      {0.0001, "0.0001"},
      {0.00001, "1.00000000000000e-05"},
      {-0.00001, "-1.00000000000000e-05"},
      {0.00000015, "1.50000000000000e-07"},
      {100000000000000, "100000000000000"},
      {123456789012345, "123456789012345"},
      {999999999999999, "1.00000000000000e+015"},
      {1000000000000000, "1.00000000000000e+015"},
      {10000000000000000, "1.00000000000000e+016"},
      {123456789012345678.0, "1.23456789012346e+017"},
      {1e300, "1.00000000000000e+300"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatNumber(c.value), c.text) << "value " << c.value;
  }
}

TEST(FormatNumber, EdgeValues) {
  const FormatCase cases[] = {
      // Never a minus sign before a zero.
      {-0.0, "0"},
      // Just below a power of ten: the lower and upper scaling bounds give a
      // first digit 0 that rounding carries into 1.
      {0.999999999999999, "1"},
      {9.99999999999999, "10"},
      {99.9999999999999, "100"},
      {-99.9999999999999, "-100"},
      // Just above the bound the value is scaled and printed as it is.
      {0.99999999999999, "0.99999999999999"},
      // Rounding half up at the fifteenth digit, and trailing zeros removed
      // only right of the point.
      {0.1234567890123456, "0.123456789012346"},
      {1200, "1200"},
      {-0.0001, "-0.0001"},
      // A fraction in front of the switch to the scientific form.
      {99999999999999.5, "99999999999999.5"},
      // The scientific form keeps its zeros and its exponent digits.
      {2e-5, "2.00000000000000e-05"},
      {1.5e-12, "1.50000000000000e-12"},
      {-3e20, "-3.00000000000000e+020"},
      // Non-finite values (never shown by the game) still get a text.
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatNumber(c.value), c.text) << "value " << c.value;
  }
}

// The extremes of the double range take hundreds of scaling steps; their
// texts must stay well formed and within 22 characters.
TEST(FormatNumber, ExtremesAreWellFormed) {
  const struct {
    double value;
    const char* exponent;
  } cases[] = {
      {DBL_MAX, "e+308"},
      {-DBL_MAX, "e+308"},
      {DBL_MIN, "e-308"},
      {std::numeric_limits<double>::denorm_min(), "e-324"},
      {-std::numeric_limits<double>::denorm_min(), "e-324"},
  };
  for (const auto& c : cases) {
    const std::string text = FormatNumber(c.value);
    SCOPED_TRACE(text);
    EXPECT_LE(text.size(), 22u);
    const std::size_t mantissa = c.value < 0 ? 1 : 0;
    ASSERT_EQ(text.size(), mantissa + 16 + std::string(c.exponent).size());
    EXPECT_EQ(text[mantissa + 1], '.');
    EXPECT_NE(text[mantissa], '0');
    EXPECT_EQ(text.substr(mantissa + 16), c.exponent);
  }
}

// Whole numbers of up to 15 digits print exactly, in plain notation.
TEST(FormatNumber, WholeNumbersUpToFifteenDigits) {
  for (const std::int64_t n : whole_numbers::Random(20261221, 20000)) {
    ASSERT_EQ(FormatNumber(static_cast<double>(n)), std::to_string(n));
  }
}

TEST(DecimalDigits, Record) {
  numtext::DigitRecord r = numtext::DecimalDigits(-0.001);
  EXPECT_EQ(std::string(r.D, 15), "100000000000000");
  EXPECT_EQ(r.E, -2);
  EXPECT_TRUE(r.N);

  r = numtext::DecimalDigits(-0.0);
  EXPECT_EQ(std::string(r.D, 15), "000000000000000");
  EXPECT_EQ(r.E, 0);
  EXPECT_FALSE(r.N);

  r = numtext::DecimalDigits(100);
  EXPECT_EQ(std::string(r.D, 15), "100000000000000");
  EXPECT_EQ(r.E, 3);
}

}  // namespace
