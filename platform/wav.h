// Reading WAV files, for every backend: what a sound file holds, how long it
// plays, and whether it can be played at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Sound files are outside input: no file larger than this is read, and a
// longer sound is cut to MaxWavSeconds, so no file makes a backend's memory
// or the game's wait grow without bound.
constexpr std::int64_t MaxWavFileBytes = 16 << 20;
constexpr int MaxWavSeconds = 30;
constexpr int MaxWavChannels = 8;
// No sound device plays a faster rate; a header claiming one is broken.
constexpr int MaxWavRate = 768000;

// A decoded sound: interleaved 16-bit samples, channel by channel within
// each frame.
struct WavSound {
  int rate = 0;                       // frames per second, 1..MaxWavRate
  int channels = 0;                   // 1..MaxWavChannels
  std::vector<std::int16_t> samples;  // Frames() * channels
  // Whole frames held.
  std::int64_t Frames() const;
  // How long the sound plays, in ms, rounded up (0 only for no frames).
  std::int64_t LengthMs() const;
};

// Parses a WAV file held in memory: PCM of 8, 16, 24 or 32 bits, IEEE float
// of 32 or 64 bits, A-law and mu-law, 1 to 8 channels, with the plain or the
// extensible format header. The format chunk must come before the sound data,
// with a block size of one sample per channel and a byte rate that is not 0
// (its value is not used). Sound data that the file cuts short plays as far
// as it goes, in whole frames; a sound longer than MaxWavSeconds is cut.
// False, with `out` emptied, for any other format or a broken file. Any
// thread; the samples take at most twice `size` bytes.
bool ParseWav(const std::uint8_t* bytes, std::size_t size, WavSound& out);

// The sound mixed down to one channel, as the backends whose device plays
// mono want it: each frame's sample is the mean of its channels, rounded
// toward zero. Whole frames only. False, with `mono` empty, when memory runs
// out. Any thread.
bool MixDownToMono(const WavSound& sound, std::vector<std::int16_t>& mono);

// Reads and parses the file at `path` (a native path). Only a regular file
// of at most MaxWavFileBytes is read: a directory, a pipe (which would wait
// for a writer), a device or a file that cannot be read gives false, as does
// anything ParseWav refuses.
bool ReadWavFile(const std::string& path, WavSound& out);

// The beep that every backend plays for a sound file that cannot be played
// (the game's own, since not every system has a default sound): 880 Hz for
// DefaultBeepMs, square, with short ramps so that it does not click; 44100
// frames a second, one channel.
constexpr int DefaultBeepMs = 100;
WavSound DefaultBeep();

}  // namespace platform
