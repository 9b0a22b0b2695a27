// The headless backend: beeps, which take their length on the virtual clock,
// and the record of them that tests read.
#include "platform/headless/world.h"
#include "platform/wav.h"

namespace platform::headless {

std::vector<Sound> Sounds() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.sounds;
}

}  // namespace platform::headless

namespace platform {

using headless::TheWorld;

void PlayWavFile(const std::string& path) {
  WavSound sound;
  const bool fromFile = ReadWavFile(path, sound);
  const std::int64_t length = fromFile ? sound.LengthMs() : headless::DefaultBeepMs;
  headless::World& w = TheWorld();
  std::unique_lock<std::mutex> lock(w.m);
  if (w.ended) headless::Park(lock);
  if (w.options.audioDevice && w.options.record) {
    w.sounds.push_back({path, w.now, length, fromFile});
  }
  headless::AdvanceGameClock(lock, int(length));
}

}  // namespace platform
