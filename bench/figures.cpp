// The figures' arithmetic and output lines (see figures.h).
#include "bench/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace bench {

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 4, 1, 3,
// 2 gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  // The rank counts from 1: five values at q 0.5 give ceil(2.5) = 3, so index 2. Rank 0, from q 0,
  // must stay at index 0, as an unsigned 0 - 1 would wrap.
  const std::size_t rank = std::size_t(std::ceil(q * double(v.size())));
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

void Result(const std::string& figure, const std::string& value, const std::string& baseline,
            double ratio, const std::string& target, bool pass) {
  std::printf("RESULT|%s|%s|%s|%.3f|%s|%s\n", figure.c_str(), value.c_str(), baseline.c_str(),
              ratio, target.c_str(), pass ? "PASS" : "MISS");
  std::fflush(stdout);
}

void Skipped(const std::string& figure, const std::string& why) {
  std::printf("RESULT|%s|-|-|-|-|SKIPPED: %s\n", figure.c_str(), why.c_str());
  std::fflush(stdout);
}

void Detail(const char* format, ...) {
  std::va_list list;
  va_start(list, format);
  std::fputs("DETAIL|", stdout);
  std::vprintf(format, list);
  std::fputc('\n', stdout);
  va_end(list);
  std::fflush(stdout);
}

std::string Format(const char* format, double value) {
  char text[64];
  // The format must take exactly one double; text beyond 63 characters is cut off.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace bench
