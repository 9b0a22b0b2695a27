// Random whole numbers of 1 to 15 digits, of both signs: the numbers that
// must come out exact in both directions between numbers and texts.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace whole_numbers {

inline std::vector<std::int64_t> Random(std::uint64_t seed, int count) {
  std::mt19937_64 random(seed);
  std::vector<std::int64_t> numbers;
  for (int i = 0; i < count; ++i) {
    const int digits = 1 + i % 15;
    std::int64_t limit = 1;
    for (int d = 0; d < digits; ++d) limit *= 10;
    std::int64_t n = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit));
    numbers.push_back(i % 2 ? -n : n);
  }
  return numbers;
}

}  // namespace whole_numbers
