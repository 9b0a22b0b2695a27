// The SDL2 backend: blocking beeps from WAV files.
//
// One audio device, opened at the first beep and kept for the rest of the
// run, plays 16-bit mono at 44100 Hz; every sound is converted to that. Only
// the game thread plays sounds.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr int kRate = 44100;
// Sound files are outside input: a larger file is not read, and a longer
// sound is cut, so no file makes the conversion's memory or the wait grow
// without bound.
constexpr std::streamoff kMaxFileBytes = 16 << 20;
constexpr int kMaxSeconds = 30;

using Clock = std::chrono::steady_clock;

struct Device {
  bool tried = false;
  SDL_AudioDeviceID id = 0;
  // How long samples stay in the device's buffers after leaving SDL's queue.
  std::chrono::milliseconds buffered{0};
};
Device device;

// Our own beep for sounds that cannot be played: 880 Hz, 100 ms, square
// with short ramps so that it does not click.
std::vector<std::int16_t> DefaultBeep() {
  constexpr int length = kRate / 10;
  constexpr int ramp = kRate / 400;
  std::vector<std::int16_t> samples(length);
  for (int i = 0; i < length; ++i) {
    const int level = 6000 * std::min({i, length - 1 - i, ramp}) / ramp;
    samples[i] = std::int16_t((i * 880 * 2 / kRate) % 2 ? -level : level);
  }
  return samples;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  // Only a regular file: opening a pipe would wait for a writer for ever.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size <= 0 || size > kMaxFileBytes) return false;
  file.seekg(0, std::ios::beg);
  bytes.resize(std::size_t(size));
  return bool(file.read(reinterpret_cast<char*>(bytes.data()), size));
}

// Decodes a WAV file and converts it to the device's format.
bool LoadSound(const std::string& path, std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes)) return false;
  SDL_RWops* src = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (src == nullptr) return false;
  SDL_AudioSpec wavFormat{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(src, 1, &wavFormat, &data, &length) == nullptr) return false;

  bool ok = false;
  const int frameBytes = int(SDL_AUDIO_BITSIZE(wavFormat.format) / 8) * wavFormat.channels;
  SDL_AudioCVT cvt{};
  if (frameBytes > 0 && wavFormat.freq > 0 &&
      SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_S16SYS, 1,
                        kRate) >= 0) {
    const Uint64 maxBytes = Uint64(wavFormat.freq) * kMaxSeconds * Uint64(frameBytes);
    const Uint64 inBytes = std::min<Uint64>(length - length % Uint32(frameBytes), maxBytes);
    // The conversion works in place in a buffer len_mult times the input.
    const Uint64 workBytes = inBytes * Uint64(std::max(cvt.len_mult, 1));
    if (workBytes <= Uint64(256) << 20) {
      try {
        std::vector<Uint8> work(std::size_t(workBytes) + sizeof(std::int16_t));
        std::memcpy(work.data(), data, std::size_t(inBytes));
        cvt.buf = work.data();
        cvt.len = int(inBytes);
        if (SDL_ConvertAudio(&cvt) == 0 && cvt.len_cvt >= 0) {
          samples.resize(std::size_t(cvt.len_cvt) / sizeof(std::int16_t));
          std::memcpy(samples.data(), work.data(), samples.size() * sizeof(std::int16_t));
          ok = true;
        }
      } catch (const std::bad_alloc&) {
        ok = false;
      }
    }
  }
  SDL_FreeWAV(data);
  return ok;
}

bool OpenDevice() {
  if (device.tried) return device.id != 0;
  device.tried = true;
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "MORVEX GLIMTOR");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec got{};
  device.id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device.id == 0) return false;
  // The device and the sound server each hold about a buffer.
  device.buffered = std::chrono::milliseconds(2 * 1000 * got.samples / kRate + 10);
  SDL_PauseAudioDevice(device.id, 0);
  return true;
}

}  // namespace

void PlayWavFile(const std::string& path) {
  std::vector<std::int16_t> samples;
  if (!LoadSound(path, samples)) samples = DefaultBeep();
  const auto length = std::chrono::milliseconds(std::int64_t(samples.size()) * 1000 / kRate);
  const Clock::time_point start = Clock::now();

  if (!OpenDevice() || samples.empty() ||
      SDL_QueueAudio(device.id, samples.data(), Uint32(samples.size() * sizeof(std::int16_t))) !=
          0) {
    // No device: keep the game's pace all the same.
    std::this_thread::sleep_until(start + length);
    return;
  }
  // The queue empties as the device takes the samples; a device that stalls
  // is given up on a second after the sound should have ended.
  const Clock::time_point giveUp = start + length + std::chrono::seconds(1);
  while (SDL_GetQueuedAudioSize(device.id) > 0) {
    if (Clock::now() >= giveUp) {
      SDL_ClearQueuedAudio(device.id);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The last samples are still in the device's buffers.
  std::this_thread::sleep_until(std::max(Clock::now() + device.buffered, start + length));
}

}  // namespace platform
