// The text and number rules the game logic is written against.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "numtext/numtext.h"

namespace {

using numtext::Text;

constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();
// NaN equals nothing, itself included, so it serves here as an input and not as an expected value.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Positions count from 1: start 2 with count 3 gives "BCD". A count of 0 means the rest of the
// text, so (4, 0) gives "DE", and a longer count is cut at the end. A start below 1 or past the
// last character gives an empty text. The 2147483647 rows matter because start + count does not
// fit an int.
TEST(MidText, Positions) {
  const struct {
    int start;
    int count;
    const char* text;
  } cases[] = {
      {2, 3, "BCD"},
      {4, 0, "DE"},
      {4, 9, "DE"},
      {5, 1, "E"},
      {6, 1, ""},
      {0, 1, ""},
      {-3, 2, ""},
      {1, 0, "ABCDE"},
      {1, 2147483647, "ABCDE"},
      {2147483647, 1, ""},
      // A negative count gives nothing.
      {2, -1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numtext::MidText("ABCDE", c.start, c.count), c.text)
        << "start " << c.start << " count " << c.count;
  }
  EXPECT_EQ(numtext::MidText("", 1, 0), "");
}

// Unlike in MidText, a count of 0 takes nothing here. Counts above the length give the whole text.
TEST(LeftRightText, Counts) {
  const struct {
    int count;
    const char* left;
    const char* right;
  } cases[] = {
      {0, "", ""},       {1, "A", "C"},     {2, "AB", "BC"},
      {3, "ABC", "ABC"}, {5, "ABC", "ABC"}, {-1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numtext::LeftText("ABC", c.count), c.left) << c.count;
    EXPECT_EQ(numtext::RightText("ABC", c.count), c.right) << c.count;
  }
}

TEST(CharText, CodesAndBytes) {
  EXPECT_EQ(numtext::CharText(65), "A");
  // The lowest byte of the code decides: 321 is 0x141, which leaves 0x41, "A"; -1 leaves 0xFF.
  EXPECT_EQ(numtext::CharText(65 + 256), "A");
  EXPECT_EQ(numtext::CharText(-1), "\xff");
  // Built with a length, since a plain "\0" literal would read as an empty text.
  EXPECT_EQ(numtext::CharText(0), Text(1, '\0'));

  // An empty text and one starting with a zero byte both give 0, so callers can't tell them apart
  // by the code.
  EXPECT_EQ(numtext::CharCode(""), 0);
  EXPECT_EQ(numtext::CharCode(Text("\0A", 2)), 0);
  // Bytes count as unsigned: 0xFE is 254, not -2.
  EXPECT_EQ(numtext::CharCode("\xfe"), 254);
  EXPECT_EQ(numtext::CharCode(numtext::CharText(230)), 230);
}

TEST(TextEquals, LengthAndBytes) {
  EXPECT_TRUE(numtext::TextEquals("  00", "  00"));
  EXPECT_TRUE(numtext::TextEquals("", ""));
  EXPECT_FALSE(numtext::TextEquals("0", "00"));
  EXPECT_FALSE(numtext::TextEquals("a", "A"));
  // The explicit lengths keep the bytes after the zero, so a comparison that stopped there would
  // wrongly find these equal.
  EXPECT_FALSE(numtext::TextEquals(Text("a\0b", 3), Text("a\0c", 3)));
  EXPECT_FALSE(numtext::TextEquals(Text("a\0", 2), "a"));
}

TEST(TruncateAndFloor, WholeNumbers) {
  const struct {
    double x;
    std::int32_t truncated;
    std::int32_t floor;
  } cases[] = {
      {2.9, 2, 2},
      {-2.9, -2, -3},
      {2.7, 2, 2},
      {-2.5, -2, -3},
      {5, 5, 5},
      {-5, -5, -5},
      {-0.5, 0, -1},
      {-0.0, 0, 0},
      {2147483647.9, 2147483647, 2147483647},
      {-2147483648.0, IntMin, IntMin},
      {-2147483647.5, -2147483647, IntMin},
      // Outside int32: INT32_MIN, without going one below it.
      {2147483648.0, IntMin, IntMin},
      {-2147483648.5, IntMin, IntMin},
      {-2147483649.0, IntMin, IntMin},
      {1e300, IntMin, IntMin},
      {-1e300, IntMin, IntMin},
      {Inf, IntMin, IntMin},
      {-Inf, IntMin, IntMin},
      {NaN, IntMin, IntMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numtext::TruncateToInt(c.x), c.truncated) << c.x;
    EXPECT_EQ(numtext::FloorToInt(c.x), c.floor) << c.x;
  }
}

// The fraction is measured up from the floor, so it is not negative: -2.25 lies 0.75 above -3.
// Half of an odd number therefore leaves 0.5 for either sign, and half of an even one leaves 0.
TEST(FractionPart, EvenAndOdd) {
  EXPECT_EQ(numtext::FractionPart(4.0 / 2), 0);
  EXPECT_EQ(numtext::FractionPart(7.0 / 2), 0.5);
  EXPECT_EQ(numtext::FractionPart(-2.25), 0.75);
  EXPECT_EQ(numtext::FractionPart(-3.0 / 2), 0.5);
  EXPECT_EQ(numtext::FractionPart(-4.0 / 2), 0);
}

TEST(AbsAndSign, Values) {
  EXPECT_EQ(numtext::AbsValue(-2.5), 2.5);
  EXPECT_EQ(numtext::AbsValue(3), 3);
  EXPECT_EQ(numtext::SignOf(0), 0);
  EXPECT_EQ(numtext::SignOf(-0.0), 0);
  EXPECT_EQ(numtext::SignOf(0.25), 1);
  EXPECT_EQ(numtext::SignOf(-7), -1);
  // NaN is neither above nor below zero, and counts as 0.
  EXPECT_EQ(numtext::SignOf(NaN), 0);
}

}  // namespace
