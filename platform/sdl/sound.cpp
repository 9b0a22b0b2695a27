// The SDL2 backend: blocking beeps from WAV files.
//
// One audio device, opened at the first beep and kept for the rest of the
// run, plays 16-bit mono at 44100 Hz; every sound that platform/wav.h reads
// is mixed down and converted to that. Only the game thread plays sounds.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/wav.h"

namespace platform::sdl {

namespace {

constexpr int DeviceRate = 44100;

using Clock = std::chrono::steady_clock;

struct Device {
  bool tried = false;
  SDL_AudioDeviceID id = 0;
  // How long samples stay in the device's buffers after leaving SDL's queue.
  std::chrono::milliseconds buffered{0};
};
Device device;

// Mixes the sound down to one channel and converts it to the device's rate.
bool ToDevice(const WavSound& sound, std::vector<std::int16_t>& samples) {
  std::vector<std::int16_t> mono;
  if (!MixDownToMono(sound, mono)) return false;
  const std::size_t frames = mono.size();
  try {
    if (sound.rate == DeviceRate || frames == 0) {
      samples = std::move(mono);
      return true;
    }
    SDL_AudioCVT cvt{};
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, sound.rate, AUDIO_S16SYS, 1, DeviceRate) < 0) {
      return false;
    }
    const Uint64 inBytes = Uint64(frames) * sizeof(std::int16_t);
    // The conversion works in place in a buffer len_mult times the input.
    const Uint64 workBytes = inBytes * Uint64(std::max(cvt.len_mult, 1));
    if (workBytes > Uint64(256) << 20) return false;
    std::vector<Uint8> work(std::size_t(workBytes) + sizeof(std::int16_t));
    std::memcpy(work.data(), mono.data(), std::size_t(inBytes));
    cvt.buf = work.data();
    cvt.len = int(inBytes);
    if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt < 0) return false;
    samples.resize(std::size_t(cvt.len_cvt) / sizeof(std::int16_t));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(std::int16_t));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool OpenDevice() {
  if (device.tried) return device.id != 0;
  device.tried = true;
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "MORVEX GLIMTOR");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = DeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec got{};
  device.id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device.id == 0) return false;
  // The device and the sound server each hold about a buffer.
  device.buffered = std::chrono::milliseconds(2 * 1000 * got.samples / DeviceRate + 10);
  SDL_PauseAudioDevice(device.id, 0);
  return true;
}

}  // namespace

}  // namespace platform::sdl

namespace platform {

void PlayWavFile(const std::string& path) {
  const sdl::Clock::time_point start = sdl::Clock::now();
  WavSound sound;
  const bool readable = ReadWavFile(path, sound);
  std::vector<std::int16_t> samples;
  if (!sdl::OpenDevice()) {
    // No device: keep the game's pace all the same, for as long as the file
    // or the default beep would have sounded.
    const std::int64_t ms = readable ? sound.LengthMs() : DefaultBeepMs;
    std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
    return;
  }
  // The wait is the file's length, which conversion may shorten by part of
  // a frame.
  std::chrono::milliseconds length{sound.LengthMs()};
  if (!readable || !sdl::ToDevice(sound, samples)) {
    sdl::ToDevice(DefaultBeep(), samples);
    length = std::chrono::milliseconds(DefaultBeepMs);
  }
  if (samples.empty() || SDL_QueueAudio(sdl::device.id, samples.data(),
                                        Uint32(samples.size() * sizeof(std::int16_t))) != 0) {
    std::this_thread::sleep_until(start + length);
    return;
  }
  // The queue empties as the device takes the samples; a device that stalls
  // is given up on a second after the sound should have ended.
  const sdl::Clock::time_point giveUp = start + length + std::chrono::seconds(1);
  while (SDL_GetQueuedAudioSize(sdl::device.id) > 0) {
    if (sdl::Clock::now() >= giveUp) {
      SDL_ClearQueuedAudio(sdl::device.id);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The last samples are still in the device's buffers.
  std::this_thread::sleep_until(std::max(sdl::Clock::now() + sdl::device.buffered, start + length));
}

}  // namespace platform
