// ParseNumber on any text, held against a reference of our own: the part of
// the text that the reading rules take is found by a plain scanner, and its
// value by the C library's correctly rounded conversion. The game's reader
// adds the digits up one by one, so it may differ from that by a few units
// in the last place per digit, never more; whole numbers of up to 15 digits
// and "&" values below 2^53 come out exact. The result is never NaN.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "numtext/numtext.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int RadixDigit(char c, int base) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return c - '0' < base ? c - '0' : -1;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Reference {
  double value = 0;
  bool negative = false;
  // The reader must give exactly `value`: no fraction and at most 15 digits
  // from the first significant one, or an "&" value of at most 2^53.
  bool exactExpected = false;
  std::size_t digits = 0;  // how many digits were added up
};

Reference Read(const std::string& t) {
  Reference r;
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i < t.size() && t[i] == '&') {
    ++i;
    const char kind = i < t.size() ? t[i] : 0;
    const int base = kind == 'H' || kind == 'h' ? 16 : kind == 'O' || kind == 'o' ? 8 : 0;
    if (base == 0) {
      r.exactExpected = true;
      return r;
    }
    // The run as hexadecimal digits (an octal digit is three bits), for the
    // library to round.
    std::string bits;
    std::uint64_t exact = 0;
    bool fits = true;
    for (++i; i < t.size() && RadixDigit(t[i], base) >= 0; ++i) {
      const int d = RadixDigit(t[i], base);
      ++r.digits;
      if (exact > (std::uint64_t(1) << 53) / std::uint64_t(base)) fits = false;
      exact = exact * std::uint64_t(base) + std::uint64_t(d);
      if (base == 16) {
        bits += "0123456789ABCDEF"[d];
      } else {
        bits += char('0' + (d >> 2 & 1));
        bits += char('0' + (d >> 1 & 1));
        bits += char('0' + (d & 1));
      }
    }
    if (fits && exact <= (std::uint64_t(1) << 53)) {
      r.value = double(exact);
      r.exactExpected = true;
    } else if (base == 16) {
      r.value = std::strtod(("0x" + bits + "p0").c_str(), nullptr);
    } else {
      // Binary digits: four at a time into hexadecimal.
      while (bits.size() % 4 != 0) bits = "0" + bits;
      std::string hex;
      for (std::size_t k = 0; k < bits.size(); k += 4) {
        const int nibble = (bits[k] - '0') * 8 + (bits[k + 1] - '0') * 4 + (bits[k + 2] - '0') * 2 +
                           (bits[k + 3] - '0');
        hex += "0123456789ABCDEF"[nibble];
      }
      r.value = std::strtod(("0x" + hex + "p0").c_str(), nullptr);
    }
    return r;
  }
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) r.negative = t[i++] == '-';
  std::string number;
  std::size_t significant = 0;
  for (; i < t.size() && IsDigit(t[i]); ++i) {
    number += t[i];
    if (significant > 0 || t[i] != '0') ++significant;
    ++r.digits;
  }
  bool fraction = false;
  if (i < t.size() && t[i] == '.') {
    number += '.';
    for (++i; i < t.size() && IsDigit(t[i]); ++i) {
      number += t[i];
      fraction = fraction || t[i] != '0';
      ++r.digits;
    }
  }
  r.value = number.empty() || number == "." ? 0 : std::strtod(number.c_str(), nullptr);
  r.exactExpected = !fraction && significant <= 15;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double got = numtext::ParseNumber(text);
  const Reference want = Read(text);

  FUZZ_CHECK(!std::isnan(got));
  const double magnitude = std::fabs(got);
  FUZZ_CHECK(std::signbit(got) == want.negative);
  if (want.exactExpected) {
    FUZZ_CHECK(magnitude == want.value);
  } else if (std::isinf(magnitude) || std::isinf(want.value)) {
    // Only at the very top of the double range may the two part ways.
    FUZZ_CHECK(std::fmin(magnitude, want.value) >= 1e308);
  } else {
    // A rounding of at most a few units in the last place per digit. A
    // fraction digit whose place value is past the double range (from the
    // 309th on) divides by infinity and counts nothing, so all of them
    // together may be missing: less than 1e-307.
    const double digits = double(std::min<std::size_t>(want.digits, 400));
    const double tolerance = (4 * digits + 8) * 0x1p-52 * want.value + 1e-307;
    FUZZ_CHECK(std::fabs(magnitude - want.value) <= tolerance);
  }

  // Blanks in front change nothing.
  FUZZ_CHECK(numtext::ParseNumber(" \t" + text) == got);
  return 0;
}
