// Whole numbers as files store them: little-endian (WAV, BMP, GIF) and
// big-endian (JPEG). The caller has checked that the bytes are there.
#pragma once

#include <cstdint>

namespace platform {

inline std::uint32_t Le16(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
inline std::uint32_t Le32(const std::uint8_t* p) {
  return Le16(p) | Le16(p + 2) << 16;
}
inline std::uint32_t Be16(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]);
}

}  // namespace platform
