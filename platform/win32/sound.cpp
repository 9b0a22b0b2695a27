// The Win32 backend's beeps.
#include "platform/win32/win32.h"  // windows.h, before mmsystem.h

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "platform/wav.h"

namespace platform::win32 {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The sound as a WAV file in memory: 16-bit mono PCM at the sound's own rate
// (several channels are mixed), the form every Windows sound driver plays.
bool MonoWav(const WavSound& sound, std::vector<std::uint8_t>& out) {
  if (sound.rate <= 0 || sound.channels <= 0) return false;
  std::vector<std::int16_t> mono;
  if (!MixDownToMono(sound, mono)) return false;
  const std::uint32_t dataBytes = std::uint32_t(mono.size() * 2);
  try {
    out.clear();
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, std::uint32_t(sound.rate));
    Put32(out, std::uint32_t(sound.rate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (const std::int16_t sample : mono) Put16(out, std::uint16_t(sample));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

}  // namespace platform::win32

namespace platform {

void PlayWavFile(const std::string& path) {
  // The file is read and checked by the game's own WAV reader (size cap,
  // formats, a long sound cut short), and what it decoded is played from
  // memory, so the system never parses an outside file.
  WavSound sound;
  if (!ReadWavFile(path, sound) || sound.Frames() == 0) sound = DefaultBeep();
  const auto length = std::chrono::milliseconds(sound.LengthMs());
  const auto start = std::chrono::steady_clock::now();

  std::vector<std::uint8_t> wav;
  if (waveOutGetNumDevs() > 0 && win32::MonoWav(sound, wav)) {
    PlaySoundA(reinterpret_cast<LPCSTR>(wav.data()), nullptr,
               SND_MEMORY | SND_SYNC | SND_NODEFAULT);
  }
  // With no audio device PlaySound returns at once (and so it does when the
  // device fails): the beep keeps the game's pace all the same.
  const auto played = std::chrono::steady_clock::now() - start;
  if (played < length) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(length - played);
    Sleep(DWORD(rest.count()));
  }
}

}  // namespace platform
