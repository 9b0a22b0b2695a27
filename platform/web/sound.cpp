// Blocking beeps through the page's WebAudio context.
//
// The WAV file is read and checked by the core (platform/wav.h); its samples go to
// the page, which plays them as one buffer and reports when it has ended.
// Browsers let a page play sound only after the player has pressed a key or
// clicked: until then the context is not running and a beep is a silent
// pause of the sound's own length.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/refused.h"
#include "platform/wav.h"
#include "platform/web/page.h"

namespace platform::web {

namespace {

std::mutex beepLock;
std::condition_variable beepChanged;
int lastEnded = 0;    // guarded by beepLock: the id of the last beep heard to its end
int lastStarted = 0;  // game thread only

enum class Outcome { Heard, Silent, Unplayable };

// Plays `sound` and returns when it has ended. While the page may not play
// sound the game pauses for the sound's length instead (Silent); a sound the
// page cannot take plays nothing (Unplayable).
Outcome Play(const WavSound& sound) {
  const std::int64_t frames = sound.Frames();
  if (frames <= 0 || frames > 0x7FFFFFFF) return Outcome::Unplayable;
  const int id = ++lastStarted;
  const int started =
      glimtor_page_start_beep(sound.samples.data(), int(frames), sound.channels, sound.rate, id);
  if (started < 0) return Outcome::Unplayable;
  const auto begin = std::chrono::steady_clock::now();
  const auto length = std::chrono::milliseconds(sound.LengthMs());
  if (started > 0) {
    // The page says when the sound has ended; should that never come (a tab
    // that the browser stops), the sound's length and a generous margin end
    // the wait all the same.
    std::unique_lock<std::mutex> lock(beepLock);
    beepChanged.wait_until(lock, begin + length + std::chrono::seconds(2),
                           [id] { return lastEnded >= id; });
  }
  // The audio clock may run a little ahead of ours: the game stands still
  // for the sound's whole length all the same.
  std::this_thread::sleep_until(begin + length);
  glimtor_page_beep_released(id);
  return started > 0 ? Outcome::Heard : Outcome::Silent;
}

}  // namespace

}  // namespace platform::web

namespace platform {

void PlayWavFile(const std::string& path) {
  WavSound sound;
  const bool readable = ReadWavFile(path, sound) && sound.Frames() > 0;
  if (!readable) sound = DefaultBeep();
  if (web::Play(sound) != web::Outcome::Unplayable) return;
  // A file that the page could not take (a browser's audio takes only some
  // rates and channel counts) gets our beep, and its line; should even that
  // fail, the game pauses for as long as the sound lasts.
  if (readable) {
    ReportRefused(path, "the browser cannot play it (" + std::to_string(sound.rate) + " Hz, " +
                            std::to_string(sound.channels) +
                            (sound.channels == 1 ? " channel)" : " channels)"));
    if (web::Play(DefaultBeep()) != web::Outcome::Unplayable) return;
  }
  SleepMs(int(sound.LengthMs()));
}

}  // namespace platform

extern "C" {

// From the page: the beep with `id` has been heard to its end.
EMSCRIPTEN_KEEPALIVE void glimtor_beep_ended(int id) {
  {
    std::lock_guard<std::mutex> guard(platform::web::beepLock);
    if (id > platform::web::lastEnded) platform::web::lastEnded = id;
  }
  platform::web::beepChanged.notify_all();
}

}  // extern "C"
