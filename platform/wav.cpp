// WAV files: a RIFF container whose format chunk says how the samples of the
// data chunk are stored. Every length in the file is checked against the
// bytes that are really there before it is used.
#include "platform/wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "platform/bytes.h"
#include "platform/refused.h"

namespace platform {

namespace {

enum class Coding { Pcm, Float, ALaw, MuLaw };

struct Format {
  Coding coding = Coding::Pcm;
  int channels = 0;
  int rate = 0;
  int sampleBytes = 0;
  int frameBytes = 0;
};

bool IsTag(const std::uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

constexpr std::uint32_t TagPcm = 1;
constexpr std::uint32_t TagFloat = 3;
constexpr std::uint32_t TagALaw = 6;
constexpr std::uint32_t TagMuLaw = 7;
constexpr std::uint32_t TagExtensible = 0xFFFE;

// The extensible header names its coding by a GUID: the plain format tag in
// the first two bytes, then these fixed fourteen.
constexpr std::array<std::uint8_t, 14> GuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads the format chunk's `size` bytes at `p` (at least 16).
bool ReadFormat(const std::uint8_t* p, std::uint32_t size, Format& f) {
  std::uint32_t tag = Le16(p);
  const std::uint32_t channels = Le16(p + 2);
  const std::uint32_t rate = Le32(p + 4);
  const std::uint32_t byteRate = Le32(p + 8);
  const std::uint32_t blockAlign = Le16(p + 12);
  const std::uint32_t bits = Le16(p + 14);
  if (tag == TagExtensible) {
    // cbSize, valid bits, channel mask, then the GUID.
    if (size < 40 || Le16(p + 16) < 22) return false;
    if (!std::equal(GuidTail.begin(), GuidTail.end(), p + 26)) return false;
    tag = Le16(p + 24);
  }
  switch (tag) {
    case TagPcm:
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
      f.coding = Coding::Pcm;
      break;
    case TagFloat:
      if (bits != 32 && bits != 64) return false;
      f.coding = Coding::Float;
      break;
    case TagALaw:
    case TagMuLaw:
      if (bits != 8) return false;
      f.coding = tag == TagALaw ? Coding::ALaw : Coding::MuLaw;
      break;
    default:
      return false;
  }
  if (channels < 1 || channels > std::uint32_t(MaxWavChannels)) return false;
  if (rate < 1 || rate > std::uint32_t(MaxWavRate)) return false;
  // The block size must be that of one sample per channel: with any other
  // the samples cannot be found. The byte rate only helps a reader that
  // streams; a wrong one is passed over (the length follows the rate and the
  // block size), but none at all marks a header that was never filled in.
  if (blockAlign != channels * (bits / 8)) return false;
  if (byteRate == 0) return false;
  f.channels = int(channels);
  f.rate = int(rate);
  f.sampleBytes = int(bits / 8);
  f.frameBytes = int(blockAlign);
  return true;
}

// G.711 A-law: sign, three bits of segment, four of mantissa, every other
// bit inverted.
std::int16_t FromALaw(std::uint8_t code) {
  const int a = code ^ 0x55;
  const int segment = (a >> 4) & 7;
  int value = (a & 0x0F) << 4 | 8;
  if (segment > 0) value = (value + 0x100) << (segment - 1);
  return std::int16_t((a & 0x80) ? value : -value);
}

// G.711 mu-law: sign, segment and mantissa of the biased level, inverted.
std::int16_t FromMuLaw(std::uint8_t code) {
  const int u = ~code & 0xFF;
  const int value = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7);
  return std::int16_t((u & 0x80) ? 0x84 - value : value - 0x84);
}

std::int16_t FromFloat(double v) {
  if (!(v > -1.0)) v = std::isnan(v) ? 0.0 : -1.0;  // NaN is silence
  if (v > 1.0) v = 1.0;
  return std::int16_t(std::lround(v * 32767.0));
}

// One sample at `p`, as 16 bits: wider integers keep their top 16 bits.
std::int16_t Sample(const std::uint8_t* p, const Format& f) {
  switch (f.coding) {
    case Coding::ALaw:
      return FromALaw(p[0]);
    case Coding::MuLaw:
      return FromMuLaw(p[0]);
    case Coding::Float:
      if (f.sampleBytes == 4) {
        const std::uint32_t raw = Le32(p);
        float v;
        std::memcpy(&v, &raw, sizeof v);
        return FromFloat(v);
      } else {
        const std::uint64_t raw = Le32(p) | std::uint64_t(Le32(p + 4)) << 32;
        double v;
        std::memcpy(&v, &raw, sizeof v);
        return FromFloat(v);
      }
    case Coding::Pcm:
      break;
  }
  if (f.sampleBytes == 1) return std::int16_t((int(p[0]) - 128) * 256);  // unsigned
  const std::uint8_t* top = p + f.sampleBytes - 2;
  return std::int16_t(std::uint16_t(Le16(top)));
}

// Parses the file; on failure `why` says what is wrong with it.
bool Parse(const std::uint8_t* bytes, std::size_t size, WavSound& out, const char*& why) {
  why = "unknown format (not a WAV file)";
  if (bytes == nullptr || size == 0) {
    why = "empty file";
    return false;
  }
  if (size < 12) return false;
  if (!IsTag(bytes, "RIFF") || !IsTag(bytes + 8, "WAVE")) return false;
  why = "truncated or broken WAV file";
  // The RIFF length is not trusted: the chunks are walked as far as the
  // bytes go. Each step moves on by at least 8 bytes, so the walk ends.
  Format format;
  bool haveFormat = false;
  const std::uint8_t* data = nullptr;
  std::uint64_t dataBytes = 0;
  std::uint64_t at = 12;
  while (size - at >= 8) {
    const std::uint8_t* chunk = bytes + at;
    const std::uint64_t length = Le32(chunk + 4);
    const std::uint64_t body = at + 8;
    const std::uint64_t held = size - body;
    if (IsTag(chunk, "fmt ") && !haveFormat) {
      if (length < 16 || length > held) return false;
      if (!ReadFormat(chunk + 8, std::uint32_t(length), format)) {
        why = "unsupported WAV format (PCM, float, A-law or mu-law of 1 to 8 channels only)";
        return false;
      }
      haveFormat = true;
    } else if (IsTag(chunk, "data")) {
      if (!haveFormat) return false;  // the sound cannot be read before its format
      data = chunk + 8;
      dataBytes = std::min(length, held);  // what the file cuts short is not there
      break;
    }
    // A chunk of odd length is followed by a pad byte.
    if (length > held) break;
    at = body + length + (length & 1);
    if (at > size) break;
  }
  if (!haveFormat || data == nullptr) {
    why = "truncated or broken WAV file: no sound data";
    return false;
  }

  const std::int64_t frames =
      std::min<std::int64_t>(std::int64_t(dataBytes / std::uint64_t(format.frameBytes)),
                             std::int64_t(format.rate) * MaxWavSeconds);
  out.rate = format.rate;
  out.channels = format.channels;
  out.samples.resize(std::size_t(frames) * std::size_t(format.channels));
  const std::uint8_t* p = data;
  for (std::int16_t& s : out.samples) {
    s = Sample(p, format);
    p += format.sampleBytes;
  }
  return true;
}

}  // namespace

std::int64_t WavSound::Frames() const {
  return channels > 0 ? std::int64_t(samples.size()) / channels : 0;
}

std::int64_t WavSound::LengthMs() const {
  if (rate <= 0) return 0;
  return (Frames() * 1000 + rate - 1) / rate;
}

bool MixDownToMono(const WavSound& sound, std::vector<std::int16_t>& mono) {
  mono.clear();
  const std::size_t frames = std::size_t(sound.Frames());
  const std::size_t channels = std::size_t(sound.channels);
  try {
    mono.resize(frames);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t f = 0; f < frames; ++f) {
    int sum = 0;  // at most MaxWavChannels samples: no overflow
    for (std::size_t c = 0; c < channels; ++c) sum += sound.samples[f * channels + c];
    mono[f] = std::int16_t(sum / sound.channels);
  }
  return true;
}

namespace {

// ParseWav, and on failure what is wrong with the file.
bool ParseOrSayWhy(const std::uint8_t* bytes, std::size_t size, WavSound& out, const char*& why) {
  out = WavSound{};
  bool ok = false;
  try {
    ok = Parse(bytes, size, out, why);
  } catch (const std::bad_alloc&) {
    why = "not enough memory for its sound";
    ok = false;
  } catch (const std::length_error&) {
    why = "not enough memory for its sound";
    ok = false;
  }
  if (!ok) out = WavSound{};
  return ok;
}

static_assert(MaxWavFileBytes == 16 << 20, "the refusal below names the limit");

// ReadWavFile, and on failure what is wrong with the file.
bool ReadOrSayWhy(const std::string& path, WavSound& out, const char*& why) {
  out = WavSound{};
  // Only a regular file is opened: opening a pipe would wait for a writer.
  if ((why = NotARegularFile(path)) != nullptr) return false;
  std::error_code error;
  const std::uintmax_t claimed = std::filesystem::file_size(path, error);
  why = "too big (sound files of at most 16 MiB are read)";
  if (error || claimed > std::uintmax_t(MaxWavFileBytes)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  why = "cannot be opened";
  if (file == nullptr) return false;

  // The file may hold more than its size said (it grows, or it is a file of
  // /proc): reading stops one byte past the limit whatever it claimed.
  std::vector<std::uint8_t> bytes;
  bool ok = true;
  try {
    const std::size_t limit = std::size_t(MaxWavFileBytes) + 1;
    std::size_t held = 0;
    std::size_t room = std::size_t(claimed) + 1;  // one byte more shows a file that grew
    for (;;) {
      bytes.resize(room);
      held += std::fread(bytes.data() + held, 1, room - held, file);
      if (held < room) break;  // the end, or a read error
      if (room >= limit) {
        why = "too big (sound files of at most 16 MiB are read)";
        ok = false;
        break;
      }
      room = std::min(room * 2 + 4096, limit);
    }
    bytes.resize(held);
  } catch (const std::bad_alloc&) {
    why = "not enough memory to read it";
    ok = false;
  }
  if (std::ferror(file)) {
    why = "cannot be read";
    ok = false;
  }
  std::fclose(file);
  return ok && ParseOrSayWhy(bytes.data(), bytes.size(), out, why);
}

}  // namespace

bool ParseWav(const std::uint8_t* bytes, std::size_t size, WavSound& out) {
  const char* why = nullptr;
  return ParseOrSayWhy(bytes, size, out, why);
}

bool ReadWavFile(const std::string& path, WavSound& out) {
  const char* why = nullptr;
  if (ReadOrSayWhy(path, out, why)) return true;
  ReportRefused(path, why);
  return false;
}

WavSound DefaultBeep() {
  constexpr int rate = 44100;
  constexpr int length = rate * DefaultBeepMs / 1000;
  constexpr int ramp = rate / 400;
  WavSound sound;
  sound.rate = rate;
  sound.channels = 1;
  sound.samples.resize(length);
  for (int i = 0; i < length; ++i) {
    const int level = 6000 * std::min({i, length - 1 - i, ramp}) / ramp;
    sound.samples[i] = std::int16_t((i * 880 * 2 / rate) % 2 ? -level : level);
  }
  return sound;
}

}  // namespace platform
