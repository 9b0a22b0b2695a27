// The headless backend: sounds and message boxes, and the records of what
// the program did that tests read (sounds, message boxes, sleeps, yields).
#include "io/wav.h"
#include "platform/headless/world.h"

namespace headless {

std::vector<Sound> Sounds() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.sounds;
}

std::vector<MessageBox> MessageBoxes() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.boxes;
}

std::vector<SleepRecord> Sleeps() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.sleeps;
}

std::int64_t YieldCount() {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  return w.yields;
}

void OnYield(void (*hook)()) {
  World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.yieldHook = hook;
}

}  // namespace headless

namespace platform {

using headless::TheWorld;

void ShowErrorBox(Window*, const char* caption, const char* text) {
  headless::World& w = TheWorld();
  std::lock_guard<std::mutex> lock(w.m);
  w.boxes.push_back({caption, text});
}

void PlayWavFile(const std::string& path) {
  io::WavSound sound;
  const bool fromFile = io::ReadWavFile(path, sound);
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
