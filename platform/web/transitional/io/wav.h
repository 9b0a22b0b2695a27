// Transitional, until io/wav.h lands: no WAV file is read, so every beep is
// the backend's own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
namespace io {
struct WavSound {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
  std::int64_t Frames() const { return channels > 0 ? std::int64_t(samples.size()) / channels : 0; }
  std::int64_t LengthMs() const { return rate > 0 ? (Frames() * 1000 + rate - 1) / rate : 0; }
};
inline bool ReadWavFile(const std::string&, WavSound&) {
  return false;
}
}  // namespace io
