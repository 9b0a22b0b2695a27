// FormatNumber on any double (the input's first 8 bytes, little-endian), held
// against a slow reference of our own: the digit record computed with every
// product, quotient and difference formed exactly in integers and rounded to
// a double by hand (to nearest, ties to even), so that no compiler or
// processor setting can change the reference. The text is then built from
// the reference record by the format's rules.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "numtext/numtext.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A finite non-negative double as m x 2^e.
struct Soft {
  std::uint64_t m = 0;
  int e = 0;
};

Soft FromDouble(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = int((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
  if (biased == 0) return {fraction, -1074};  // subnormal (or zero)
  return {fraction | (std::uint64_t(1) << 52), biased - 1075};
}

double ToDouble(const Soft& s) {
  return std::ldexp(double(s.m), s.e);  // exact: s always holds a double
}

int BitLength(std::uint64_t x) {
  return x == 0 ? 0 : 64 - __builtin_clzll(x);
}

// The double nearest to p x 2^e (plus a little more when `sticky`), ties to
// even; results below the normal range keep the subnormal spacing 2^-1074.
// Never called with values past the double range.
Soft Round(std::uint64_t p, int e, bool sticky) {
  if (p == 0) return {0, -1074};
  int shift = BitLength(p) - 53;
  if (e + shift < -1074) shift = -1074 - e;
  if (shift <= 0) {
    FUZZ_CHECK(!sticky);  // only exact values are ever widened
    return {p << -shift, e + shift};
  }
  std::uint64_t m = shift >= 64 ? 0 : p >> shift;
  if (shift <= 64) {  // past that, p lies below half of the last place kept
    const std::uint64_t half = std::uint64_t(1) << (shift - 1);
    const std::uint64_t rest = shift == 64 ? p : p & ((std::uint64_t(1) << shift) - 1);
    if (rest > half || (rest == half && (sticky || (m & 1) != 0))) ++m;
  }
  int exponent = e + shift;
  if (m == (std::uint64_t(1) << 53)) {
    m >>= 1;
    ++exponent;
  }
  return {m, exponent};
}

Soft Times10(const Soft& s) {
  return Round(s.m * 10, s.e, false);  // m < 2^53: the product fits
}

Soft DividedBy10(const Soft& s) {
  // 7 more bits of quotient than the 53 kept, and the remainder as sticky.
  const std::uint64_t n = s.m << 7;
  return Round(n / 10, s.e - 7, n % 10 != 0);
}

// s - d for a whole number d with 0 <= d <= s < 10: exact.
Soft Minus(const Soft& s, std::uint64_t d) {
  if (d == 0) return s;
  FUZZ_CHECK(s.e < 0 && s.e > -60);
  return Round(s.m - (d << -s.e), s.e, false);
}

struct Record {
  char D[15];
  int E = 0;
  bool N = false;
};

Record SlowDigits(double value) {
  Record r;
  std::memset(r.D, '0', sizeof r.D);
  if (value == 0) return r;
  r.N = value < 0;
  Soft v = FromDouble(std::fabs(value));
  r.E = 1;
  const double lower = 0.999999999999999;
  const double upper = 9.99999999999999;
  while (ToDouble(v) < lower) {
    v = Times10(v);
    --r.E;
  }
  while (ToDouble(v) >= upper) {
    v = DividedBy10(v);
    ++r.E;
  }
  for (int i = 0; i < 15; ++i) {
    const double d = std::floor(ToDouble(v));  // exact
    FUZZ_CHECK(d >= 0 && d <= 9);
    r.D[i] = char('0' + int(d));
    v = Times10(Minus(v, std::uint64_t(d)));
  }
  if (ToDouble(v) >= 5) {
    int i = 14;
    while (i >= 0 && r.D[i] == '9') r.D[i--] = '0';
    FUZZ_CHECK(i >= 0);  // the scaling bounds keep the carry inside the record
    ++r.D[i];
  }
  return r;
}

std::string SlowText(const Record& r) {
  std::string t = r.N ? "-" : "";
  const std::string digits(r.D, 15);
  if (r.E > 15 || r.E < -3) {
    const int x = r.E - 1;
    std::string exponent = std::to_string(x < 0 ? -x : x);
    while (exponent.size() < (x < 0 ? 2u : 3u)) exponent = "0" + exponent;
    return t + digits[0] + "." + digits.substr(1) + "e" + (x < 0 ? "-" : "+") + exponent;
  }
  if (r.E >= 1) {
    t += digits.substr(0, std::size_t(r.E)) + "." + digits.substr(std::size_t(r.E));
  } else {
    t += "0." + std::string(std::size_t(-r.E), '0') + digits;
  }
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t == "-0" ? "0" : t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(bytes, data, size < 8 ? size : 8);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);

  const std::string text = numtext::FormatNumber(v);
  if (std::isnan(v)) {
    FUZZ_CHECK(text == "nan");
    return 0;
  }
  if (std::isinf(v)) {
    FUZZ_CHECK(text == (v < 0 ? "-inf" : "inf"));
    return 0;
  }

  const numtext::DigitRecord got = numtext::DecimalDigits(v);
  const Record want = SlowDigits(v);
  FUZZ_CHECK(std::memcmp(got.D, want.D, 15) == 0);
  FUZZ_CHECK(got.E == want.E);
  FUZZ_CHECK(got.N == want.N);
  FUZZ_CHECK(text == SlowText(want));

  FUZZ_CHECK(!text.empty() && text.size() <= 22);
  FUZZ_CHECK(text != "-0" && text[0] != ' ' && text[0] != '+');
  for (const char c : text) {
    FUZZ_CHECK((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e');
  }
  // Read back, a plain text gives the value to about 15 significant digits.
  if (text.find('e') == std::string::npos && v != 0) {
    const double back = numtext::ParseNumber(text);
    FUZZ_CHECK(std::fabs(back - v) <= std::fabs(v) * 1e-14 + 1e-18);
  }
  return 0;
}
