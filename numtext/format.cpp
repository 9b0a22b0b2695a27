// Number to text: the digit generator and the pocket screen's number format.
//
// The digits come from repeated double arithmetic (scale into one decade,
// take the whole part, multiply the rest by 10), not from an exact decimal
// expansion, so texts at the edges differ from a C library's "%.15g": that is
// the format the game shows, and it must stay this way.
#include <cmath>
#include <cstdio>

#include "numtext/numtext.h"

namespace numtext {

namespace {

// The two scaling bounds are the doubles nearest to 0.999999999999999 and
// 9.99999999999999, not 1 and 10. Values between a bound and the power of ten
// above it get a first digit 0, which the rounding then turns into 1 followed
// by zeros (0.999999999999999 prints as 1).
constexpr double LowerBound = 1.0 - 9.0 * 0x1p-53;
constexpr double UpperBound = 10.0 - 6.0 * 0x1p-49;
static_assert(LowerBound == 0.999999999999999);
static_assert(UpperBound == 9.99999999999999);

constexpr int SignificantDigits = 15;

void AppendDigits(Text& text, const DigitRecord& r, int from, int to) {
  for (int i = from; i < to; ++i) text += r.D[i];
}

// "e" and the exponent: "+%03d" for positive exponents (e+015), "%03d" for
// negative ones (e-05, e-324).
void AppendExponent(Text& text, int exponent) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, exponent >= 0 ? "+%03d" : "%03d", exponent);
  text += 'e';
  text += buffer;
}

}  // namespace

DigitRecord DecimalDigits(double v) {
  DigitRecord r;
  for (char& digit : r.D) digit = '0';
  // Zero of either sign, and the values that have no digits at all.
  if (v == 0 || !std::isfinite(v)) return r;

  if (v < 0) {
    r.N = true;
    v = v * -1;
  }
  r.E = 1;
  // Both loops end: a finite positive v reaches the decade in at most a few
  // hundred steps (about 324 for the smallest subnormal).
  while (v < LowerBound) {
    v = v * 10;
    r.E = r.E - 1;
  }
  while (v >= UpperBound) {
    v = v / 10;
    r.E = r.E + 1;
  }

  for (int i = 0; i < SignificantDigits; ++i) {
    double d = std::floor(v);
    // v stays within [0, 10) here; the clamp only makes sure no arithmetic
    // surprise can ever yield a character other than a digit.
    if (!(d >= 0)) d = 0;
    if (d > 9) d = 9;
    r.D[i] = static_cast<char>('0' + static_cast<int>(d));
    const double rest = v - d;
    v = rest * 10;
  }

  // Round half up at the fifteenth digit, carrying to the left.
  if (v >= 5) {
    int i = SignificantDigits - 1;
    while (i >= 0 && r.D[i] == '9') {
      r.D[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++r.D[i];
    } else {
      // The scaling leaves v below 9.99999999999999, so the carry should stop
      // at the first digit; should it ever run out, the record stays valid.
      r.D[0] = '1';
      r.E = r.E + 1;
    }
  }
  return r;
}

Text FormatNumber(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";

  const DigitRecord r = DecimalDigits(v);
  Text text;
  if (r.N) text += '-';

  if (r.E > SignificantDigits || r.E < -3) {
    // Scientific form: all fifteen digits, nothing removed.
    text += r.D[0];
    text += '.';
    AppendDigits(text, r, 1, SignificantDigits);
    AppendExponent(text, r.E - 1);
    return text;
  }

  if (r.E >= 1) {
    AppendDigits(text, r, 0, r.E);
    text += '.';
    AppendDigits(text, r, r.E, SignificantDigits);
  } else {
    text += "0.";
    text.append(static_cast<std::size_t>(-r.E), '0');
    AppendDigits(text, r, 0, SignificantDigits);
  }
  // The point stands right of every integer digit, so this never eats into
  // them: 100 stays 100.
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

}  // namespace numtext
