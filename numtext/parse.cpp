// Text to number: decimal numbers with one sign and a fraction, and the
// "&H" (hexadecimal) and "&O" (octal) forms. Reading never fails; it stops at
// the first character that does not fit.
//
// The order of the additions is part of the result and is kept exactly: the
// integer part is summed from its last digit, the fraction from its first, so
// "1.15" reads as 1 + 1/10 + 5/100 = 1.1500000000000001. Each product and sum
// is its own statement, and the library is built without floating-point
// contraction, so no fused multiply-add can change a result.
#include <cstddef>

#include "numtext/numtext.h"

namespace numtext {

namespace {

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Upper-casing of the letters that matter; other bytes are left alone, and no
// other byte can turn into a letter that matters.
unsigned char Upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// The value of `c` as a digit of `base` (8 or 16), or -1.
int RadixDigit(unsigned char c, int base) {
  c = Upper(c);
  if (c >= '0' && c <= '9') {
    const int digit = c - '0';
    return digit < base ? digit : -1;
  }
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The "&" form; `pos` is just behind the "&". No sign is read, and the result
// is never negative.
//
// Each product is a digit times a power of the base, that is a number of at
// most four significant bits times a power of two, so it is exact as a double.
// For every value below 2^63 this is the same number that a 64-bit integer
// product gives. Longer runs keep their true size instead of wrapping: the sum
// rounds like any double sum and becomes infinity past the double range. A zero
// digit adds nothing and is passed over, which keeps 0 x infinity from making
// a long run of leading zeros NaN.
double ParseRadix(const Text& text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const unsigned char kind = Upper(static_cast<unsigned char>(text[pos]));
  int base = 0;
  if (kind == 'O') {
    base = 8;
  } else if (kind == 'H') {
    base = 16;
  } else {
    return 0;
  }
  const std::size_t first = pos + 1;
  std::size_t end = first;
  while (end < text.size() && RadixDigit(static_cast<unsigned char>(text[end]), base) >= 0) ++end;

  double result = 0;
  double multiplier = 1;
  for (std::size_t k = end; k > first; --k) {
    const int digit = RadixDigit(static_cast<unsigned char>(text[k - 1]), base);
    if (digit != 0) {
      const double product = digit * multiplier;
      result = result + product;
    }
    multiplier = multiplier * base;
  }
  return result;
}

}  // namespace

double ParseNumber(const Text& text) {
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size && IsBlank(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos < size && text[pos] == '&') return ParseRadix(text, pos + 1);

  // One sign character, touching the digits.
  bool negative = false;
  if (pos < size && text[pos] == '-') {
    negative = true;
    ++pos;
  } else if (pos < size && text[pos] == '+') {
    ++pos;
  }

  // Integer part, from its last digit towards its first. A zero digit adds
  // nothing and is passed over: the sum is the same while the place value is
  // finite, and past 10^308 (infinity) it keeps 0 x infinity from giving NaN,
  // so a long run of digits reads as infinity or as its true value.
  const std::size_t first = pos;
  while (pos < size && IsDigit(static_cast<unsigned char>(text[pos]))) ++pos;
  double result = 0;
  double place = 1;
  for (std::size_t k = pos; k > first; --k) {
    const int digit = text[k - 1] - '0';
    if (digit != 0) {
      const double term = digit * place;
      result = result + term;
    }
    place = place * 10;
  }

  // Fraction, from left to right; there is no exponent part.
  if (pos < size && text[pos] == '.') {
    ++pos;
    place = 10;
    while (pos < size && IsDigit(static_cast<unsigned char>(text[pos]))) {
      const int digit = text[pos] - '0';
      const double term = digit / place;
      result = result + term;
      place = place * 10;
      ++pos;
    }
  }

  if (negative) result = result * -1;
  return result;
}

}  // namespace numtext
