// Image data as GIF files pack it, for tests that make their own GIFs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace fixtures {

// LZW codes of `indexes` as GIF packs them, starting with a clear code and
// clearing again whenever the table is full.
inline std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& indexes, int minimum) {
  const int clear = 1 << minimum;
  int size = minimum + 1;
  int next = clear + 2;
  std::map<std::pair<int, int>, int> table;
  std::vector<std::uint8_t> packed;
  std::uint32_t bits = 0;
  int count = 0;
  auto emit = [&](int code) {
    bits |= std::uint32_t(code) << count;
    count += size;
    while (count >= 8) {
      packed.push_back(std::uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  emit(clear);
  int string = indexes[0];
  for (std::size_t i = 1; i < indexes.size(); ++i) {
    const int c = indexes[i];
    const auto found = table.find({string, c});
    if (found != table.end()) {
      string = found->second;
      continue;
    }
    emit(string);
    if (next < 4096) {
      table[{string, c}] = next++;
      if (next > (1 << size) && size < 12) ++size;
    } else {
      emit(clear);
      table.clear();
      next = clear + 2;
      size = minimum + 1;
    }
    string = c;
  }
  emit(string);
  emit(clear + 1);
  if (count > 0) packed.push_back(std::uint8_t(bits));
  std::vector<std::uint8_t> blocks = {std::uint8_t(minimum)};
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    blocks.push_back(std::uint8_t(n));
    blocks.insert(blocks.end(), packed.begin() + long(at), packed.begin() + long(at + n));
  }
  blocks.push_back(0);
  return blocks;
}

}  // namespace fixtures
