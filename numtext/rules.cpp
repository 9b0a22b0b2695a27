// The text and number operations that the game logic is written against,
// with the edge rules it depends on (where a cut-out text starts, what an
// out-of-range position gives, which way a number becomes a whole number).
#include <algorithm>
#include <cstddef>
#include <limits>

#include "numtext/numtext.h"

namespace numtext {

namespace {

constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();

}  // namespace

std::int32_t TruncateToInt(double x) {
  // In range exactly when the whole part lies within int32; the comparisons
  // are false for NaN, and the conversion below is then always defined.
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<std::int32_t>(x);
  return IntMin;
}

std::int32_t FloorToInt(double x) {
  const std::int32_t t = TruncateToInt(x);
  // INT32_MIN is either the value itself or the out-of-range answer; going one
  // below it would leave int32.
  if (t == IntMin) return t;
  if (x < 0 && x < t) return t - 1;
  return t;
}

double FractionPart(double x) {
  return x - FloorToInt(x);
}

double AbsValue(double x) {
  return x < 0 ? x * -1 : x;
}

int SignOf(double x) {
  if (x > 0) return 1;
  if (x < 0) return -1;
  return 0;
}

Text MidText(const Text& t, int start, int count) {
  if (start < 1 || count < 0) return Text();
  const std::size_t from = static_cast<std::size_t>(start) - 1;
  if (from >= t.size()) return Text();
  const std::size_t rest = t.size() - from;
  const std::size_t n = count == 0 ? rest : std::min(static_cast<std::size_t>(count), rest);
  return t.substr(from, n);
}

Text LeftText(const Text& t, int count) {
  if (count <= 0) return Text();
  return t.substr(0, std::min(static_cast<std::size_t>(count), t.size()));
}

Text RightText(const Text& t, int count) {
  if (count <= 0) return Text();
  const std::size_t n = static_cast<std::size_t>(count);
  if (n >= t.size()) return t;
  return t.substr(t.size() - n);
}

Text CharText(int code) {
  return Text(1, static_cast<char>(code & 0xFF));
}

int CharCode(const Text& t) {
  return t.empty() ? 0 : static_cast<unsigned char>(t[0]);
}

bool TextEquals(const Text& a, const Text& b) {
  return a == b;
}

}  // namespace numtext
