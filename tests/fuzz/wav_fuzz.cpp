// The WAV reader on any bytes: a sound it accepts keeps to the limits every
// backend relies on (channels, rate, the 30 s cut, samples no more than the
// bytes given), a refused one leaves nothing behind, and the file cut short
// anywhere plays the start of the same sound or is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/wav.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void CheckLimits(const platform::WavSound& sound, std::size_t size) {
  FUZZ_CHECK(sound.channels >= 1 && sound.channels <= platform::MaxWavChannels);
  FUZZ_CHECK(sound.rate >= 1 && sound.rate <= platform::MaxWavRate);
  FUZZ_CHECK(sound.samples.size() % std::size_t(sound.channels) == 0);
  FUZZ_CHECK(sound.samples.size() <= size);
  FUZZ_CHECK(sound.Frames() <= std::int64_t(sound.rate) * platform::MaxWavSeconds);
  FUZZ_CHECK(sound.LengthMs() <= platform::MaxWavSeconds * 1000);
  FUZZ_CHECK((sound.LengthMs() == 0) == (sound.Frames() == 0));
}

void CheckEmpty(const platform::WavSound& sound) {
  FUZZ_CHECK(sound.rate == 0 && sound.channels == 0 && sound.samples.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::WavSound whole;
  whole.rate = 1;
  whole.samples = {1};
  const bool ok = platform::ParseWav(data, size, whole);
  if (ok) {
    CheckLimits(whole, size);
  } else {
    CheckEmpty(whole);
  }

  // The same bytes cut short, at a place the last byte chooses.
  if (size == 0) return 0;
  const std::size_t cut = std::size_t(data[size - 1]) * size / 256;
  platform::WavSound start;
  if (platform::ParseWav(data, cut, start)) {
    CheckLimits(start, cut);
    FUZZ_CHECK(ok);
    FUZZ_CHECK(start.rate == whole.rate && start.channels == whole.channels);
    FUZZ_CHECK(start.samples.size() <= whole.samples.size());
    FUZZ_CHECK(std::equal(start.samples.begin(), start.samples.end(), whole.samples.begin()));
  } else {
    CheckEmpty(start);
  }
  return 0;
}
