// The figures' arithmetic and their lines of output:
//   RESULT|figure|value|baseline|ratio|target|PASS or MISS
//   DETAIL|what|...            what a figure is made of
// bench.sh collects both from every driver.
#pragma once

#include <string>
#include <vector>

namespace bench {

// NaN for no values.
double Median(std::vector<double> values);
// The q-quantile (0..1) by the nearest rank.
double Quantile(std::vector<double> values, double q);

void Result(const std::string& figure, const std::string& value, const std::string& baseline,
            double ratio, const std::string& target, bool pass);
// A figure that could not be measured in this run, and why.
void Skipped(const std::string& figure, const std::string& why);
// printf-style DETAIL line: Detail("latency|p50 %.3f ms", p50).
void Detail(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, double value);

}  // namespace bench
