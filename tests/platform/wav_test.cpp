// WAV files: the samples, rate and length read from small files of every
// format, and the broken or hostile ones that must be refused or cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/wav.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using Samples = std::vector<std::int16_t>;

constexpr std::uint32_t TagPcm = 1, TagFloat = 3, TagALaw = 6, TagMuLaw = 7, TagExtensible = 0xFFFE;

Bytes Tag(const char* tag) {
  return Bytes(tag, tag + 4);
}

// A chunk: its tag, its length (the body's unless `length` says otherwise),
// its body and, after an odd length, the pad byte.
Bytes Chunk(const char* tag, const Bytes& body, std::int64_t length = -1) {
  Bytes b = Tag(tag);
  fixtures::Put32(b, std::uint32_t(length < 0 ? std::int64_t(body.size()) : length));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) b.push_back(0);
  return b;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes inside = Tag("WAVE");
  for (const Bytes& c : chunks) inside.insert(inside.end(), c.begin(), c.end());
  Bytes b = Tag("RIFF");
  fixtures::Put32(b, std::uint32_t(inside.size()));
  b.insert(b.end(), inside.begin(), inside.end());
  return b;
}

// The body of a format chunk. Block size and byte rate follow from the
// others unless given.
struct Fmt {
  std::uint32_t tag = TagPcm;
  std::uint32_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint32_t bits = 16;
  std::int64_t blockAlign = -1;
  std::int64_t byteRate = -1;
  // For the extensible header: the coding in its GUID, and whether the
  // GUID's fixed part is right.
  std::uint32_t subTag = TagPcm;
  bool goodGuid = true;
  std::uint32_t extraBytes = 22;  // cbSize

  Bytes Body() const {
    const std::uint32_t align = std::uint32_t(blockAlign >= 0 ? blockAlign : channels * (bits / 8));
    Bytes b;
    fixtures::Put16(b, tag);
    fixtures::Put16(b, channels);
    fixtures::Put32(b, rate);
    fixtures::Put32(b, std::uint32_t(byteRate >= 0 ? byteRate : std::int64_t(rate) * align));
    fixtures::Put16(b, align);
    fixtures::Put16(b, bits);
    if (tag == TagExtensible) {
      fixtures::Put16(b, extraBytes);
      fixtures::Put16(b, bits);    // valid bits
      fixtures::Put32(b, 0);       // channel mask
      fixtures::Put32(b, subTag);  // the GUID: the coding, then the fixed part
      b.insert(b.end(), {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
                         std::uint8_t(goodGuid ? 0x71 : 0x72)});
    }
    return b;
  }
};

Bytes Wav(const Fmt& fmt, const Bytes& data) {
  return Riff({Chunk("fmt ", fmt.Body()), Chunk("data", data)});
}

Bytes Le16s(const std::vector<int>& values) {
  Bytes b;
  for (int v : values) fixtures::Put16(b, std::uint32_t(v) & 0xFFFF);
  return b;
}

// The little-endian bytes of each value, for float and double samples.
template <typename T>
Bytes LeBytes(const std::vector<T>& values) {
  using Raw = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  Bytes b;
  for (T v : values) {
    const Raw raw = std::bit_cast<Raw>(v);
    for (std::size_t i = 0; i < sizeof raw; ++i) b.push_back(std::uint8_t(raw >> (8 * i)));
  }
  return b;
}
Bytes Floats(const std::vector<float>& values) {
  return LeBytes(values);
}
Bytes Doubles(const std::vector<double>& values) {
  return LeBytes(values);
}

Bytes Cut(Bytes b, std::size_t size) {
  b.resize(std::min(size, b.size()));
  return b;
}

Bytes Then(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- Files that play.

struct Good {
  const char* name;
  Bytes file;
  int rate;
  int channels;
  Samples samples;
};

void PrintTo(const Good& c, std::ostream* out) {
  *out << c.name;
}

const float QuietNaN = std::numeric_limits<float>::quiet_NaN();

Fmt Ext(std::uint32_t subTag, std::uint32_t channels, std::uint32_t bits) {
  Fmt f;
  f.tag = TagExtensible;
  f.subTag = subTag;
  f.channels = channels;
  f.bits = bits;
  return f;
}

const Good GoodFiles[] = {
    // 8-bit samples are unsigned around 128.
    {"pcm8", Wav({.bits = 8}, {0, 128, 255}), 8000, 1, {-32768, 0, 32512}},
    {"pcm16_stereo", Wav({.channels = 2, .rate = 44100}, Le16s({1, -2, 32767, -32768})), 44100, 2,
     {1, -2, 32767, -32768}},
    // Wider integers keep their top 16 bits.
    {"pcm24", Wav({.bits = 24}, {0x56, 0x34, 0x12, 0xBA, 0xDC, 0xFE}), 8000, 1, {0x1234, -0x124}},
    {"pcm32", Wav({.bits = 32}, {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0x80}), 8000, 1,
     {0x1234, -32768}},
    // Floats are clipped to full scale; NaN is silence.
    {"float32", Wav({.tag = TagFloat, .bits = 32}, Floats({0.5f, -1.0f, 2.0f, -3.0f, QuietNaN})), 8000,
     1, {16384, -32767, 32767, -32767, 0}},
    {"float64", Wav({.tag = TagFloat, .bits = 64}, Doubles({0.25, -0.5})), 8000, 1, {8192, -16384}},
    // The quietest and the loudest code of each sign.
    {"alaw", Wav({.tag = TagALaw, .bits = 8}, {0xD5, 0x55, 0xAA, 0x2A}), 8000, 1,
     {8, -8, 32256, -32256}},
    {"mulaw", Wav({.tag = TagMuLaw, .bits = 8}, {0xFF, 0x7F, 0x80, 0x00}), 8000, 1,
     {0, 0, 32124, -32124}},
    {"extensible_pcm24_eight_channels",
     Wav(Ext(TagPcm, 8, 24), {0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0}),
     8000, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"extensible_float", Wav(Ext(TagFloat, 1, 32), Floats({-0.5f})), 8000, 1, {-16384}},
    {"extensible_mulaw", Wav(Ext(TagMuLaw, 1, 8), {0x80}), 8000, 1, {32124}},
    // A format chunk longer than the fields it must hold (cbSize 0).
    {"fmt_of_18_bytes",
     Riff({Chunk("fmt ", Then(Fmt{}.Body(), {0, 0})), Chunk("data", Le16s({5}))}), 8000, 1, {5}},
    // Chunks of odd length are followed by a pad byte, the data chunk too.
    {"odd_chunks_padded",
     Riff({Chunk("LIST", {'a', 'b', 'c'}), Chunk("fmt ", Fmt{.bits = 8}.Body()),
           Chunk("junk", {1}), Chunk("data", {128, 129, 130}), Chunk("LIST", {'x'})}),
     8000, 1, {0, 256, 512}},
    // Only the first format chunk counts.
    {"second_fmt_ignored",
     Riff({Chunk("fmt ", Fmt{}.Body()), Chunk("fmt ", Fmt{.bits = 8}.Body()),
           Chunk("data", Le16s({7}))}),
     8000, 1, {7}},
    // The RIFF length is not trusted.
    {"riff_length_wrong",
     [] {
       Bytes b = Wav({}, Le16s({3}));
       b[4] = b[5] = b[6] = b[7] = 0xFF;
       return b;
     }(),
     8000, 1, {3}},
    // A wrong byte rate is passed over: the rate and the block size give the
    // length.
    {"byte_rate_wrong", Wav({.byteRate = 1}, Le16s({4, 5})), 8000, 1, {4, 5}},
    // Sound data that the file cuts short plays as far as it goes, in whole
    // frames.
    {"data_cut_short", Riff({Chunk("fmt ", Fmt{}.Body()), Chunk("data", Le16s({1, 2, 3}), 1000)}),
     8000, 1, {1, 2, 3}},
    {"data_cut_mid_frame",
     Cut(Wav({.channels = 2}, Le16s({1, 2, 3, 4})), 44 + 7), 8000, 2, {1, 2}},
    {"data_length_unknown",
     Riff({Chunk("fmt ", Fmt{}.Body()), Chunk("data", Le16s({9, 8}), 0xFFFFFFFF)}), 8000, 1,
     {9, 8}},
    {"data_empty", Wav({}, {}), 8000, 1, {}},
    {"lowest_rate", Wav({.rate = 1}, Le16s({1})), 1, 1, {1}},
    {"highest_rate", Wav({.rate = platform::MaxWavRate}, Le16s({1})), platform::MaxWavRate, 1, {1}},
};

class GoodWav : public testing::TestWithParam<Good> {};

TEST_P(GoodWav, Plays) {
  const Good& c = GetParam();
  platform::WavSound sound;
  ASSERT_TRUE(platform::ParseWav(c.file.data(), c.file.size(), sound));
  EXPECT_EQ(sound.rate, c.rate);
  EXPECT_EQ(sound.channels, c.channels);
  EXPECT_EQ(sound.samples, c.samples);
  EXPECT_EQ(sound.Frames(), std::int64_t(c.samples.size()) / c.channels);
}

INSTANTIATE_TEST_SUITE_P(Wav, GoodWav, testing::ValuesIn(GoodFiles),
                         [](const testing::TestParamInfo<Good>& info) { return info.param.name; });

// ---- Files that are refused.

struct Bad {
  const char* name;
  Bytes file;
};

void PrintTo(const Bad& c, std::ostream* out) {
  *out << c.name;
}

Fmt Channels(std::uint32_t n) {
  return {.channels = n};
}

const Bad BadFiles[] = {
    {"empty", {}},
    {"riff_header_cut", Cut(Wav({}, Le16s({1})), 11)},
    {"not_riff", Then(Tag("RIFX"), Cut(Wav({}, Le16s({1})), 40))},
    {"riff_but_not_wave", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
    {"no_chunks", Riff({})},
    {"no_fmt", Riff({Chunk("data", Le16s({1}))})},
    {"no_data", Riff({Chunk("fmt ", Fmt{}.Body())})},
    {"data_before_fmt", Riff({Chunk("data", Le16s({1})), Chunk("fmt ", Fmt{}.Body())})},
    {"fmt_too_short", Riff({Chunk("fmt ", Cut(Fmt{}.Body(), 14)), Chunk("data", Le16s({1}))})},
    {"fmt_cut_by_the_end", Cut(Wav({}, Le16s({1})), 30)},
    {"fmt_claims_past_the_end", Riff({Chunk("fmt ", Fmt{}.Body(), 0xFFFFFFF0)})},
    {"chunk_claims_past_the_end",
     Riff({Chunk("LIST", {1, 2}, 0x7FFFFFFF), Chunk("fmt ", Fmt{}.Body()),
           Chunk("data", Le16s({1}))})},
    {"chunk_header_cut", Then(Riff({Chunk("fmt ", Fmt{}.Body())}), {'d', 'a', 't', 'a', 2, 0})},
    {"zero_channels", Wav(Channels(0), {})},
    {"nine_channels", Wav(Channels(9), Le16s({1, 2, 3, 4, 5, 6, 7, 8, 9}))},
    {"zero_rate", Wav({.rate = 0}, Le16s({1}))},
    {"rate_too_high", Wav({.rate = platform::MaxWavRate + 1}, Le16s({1}))},
    {"rate_past_int", Wav({.rate = 0x80000000u, .byteRate = 2}, Le16s({1}))},
    {"pcm12", Wav({.bits = 12, .blockAlign = 2}, Le16s({1}))},
    {"pcm0", Wav({.bits = 0, .blockAlign = 0}, Le16s({1}))},
    {"float16", Wav({.tag = TagFloat, .bits = 16}, Le16s({1}))},
    {"alaw16", Wav({.tag = TagALaw, .bits = 16}, Le16s({1}))},
    {"adpcm", Wav({.tag = 2, .bits = 4, .blockAlign = 1}, {1})},
    {"extensible_wrong_guid",
     [] {
       Fmt f = Ext(TagPcm, 1, 16);
       f.goodGuid = false;
       return Wav(f, Le16s({1}));
     }()},
    {"extensible_short_extra",
     [] {
       Fmt f = Ext(TagPcm, 1, 16);
       f.extraBytes = 2;
       return Wav(f, Le16s({1}));
     }()},
    {"extensible_cut_to_16_bytes",
     Riff({Chunk("fmt ", Cut(Ext(TagPcm, 1, 16).Body(), 16)), Chunk("data", Le16s({1}))})},
    {"extensible_of_extensible", Wav(Ext(TagExtensible, 1, 16), Le16s({1}))},
    {"block_size_wrong", Wav({.blockAlign = 4}, Le16s({1, 2}))},
    {"block_size_zero", Wav({.blockAlign = 0}, Le16s({1}))},
    {"byte_rate_zero", Wav({.byteRate = 0}, Le16s({1}))},
};

class BadWav : public testing::TestWithParam<Bad> {};

TEST_P(BadWav, IsRefusedAndLeavesNothing) {
  const Bad& c = GetParam();
  platform::WavSound sound;
  sound.rate = 5;
  sound.channels = 1;
  sound.samples = {1, 2, 3};
  EXPECT_FALSE(platform::ParseWav(c.file.data(), c.file.size(), sound));
  EXPECT_EQ(sound.rate, 0);
  EXPECT_EQ(sound.channels, 0);
  EXPECT_TRUE(sound.samples.empty());
}

INSTANTIATE_TEST_SUITE_P(Wav, BadWav, testing::ValuesIn(BadFiles),
                         [](const testing::TestParamInfo<Bad>& info) { return info.param.name; });

TEST(ParseWav, NoBytesAtAllIsRefused) {
  platform::WavSound sound;
  EXPECT_FALSE(platform::ParseWav(nullptr, 0, sound));
}

// ---- Length.

TEST(WavLength, IsRoundedUpToTheMillisecond) {
  struct Case {
    int rate;
    std::size_t frames;
    std::int64_t ms;
  } cases[] = {
      {8000, 0, 0},      {8000, 1, 1},      {8000, 8, 1}, {8000, 9, 2},
      {44100, 3087, 70}, {44100, 3088, 71}, {1, 1, 1000}, {platform::MaxWavRate, 1, 1},
  };
  for (const Case& c : cases) {
    platform::WavSound sound;
    sound.rate = c.rate;
    sound.channels = 2;
    sound.samples.resize(c.frames * 2);
    EXPECT_EQ(sound.LengthMs(), c.ms) << c.frames << " frames at " << c.rate << " Hz";
  }
}

TEST(WavLength, ALongerSoundIsCutAt30Seconds) {
  // 31 s of 8-bit stereo at 1000 Hz, and one just at the limit.
  for (const int seconds : {31, 30}) {
    const Bytes file = Wav({.channels = 2, .rate = 1000, .bits = 8}, Bytes(seconds * 2000, 200));
    platform::WavSound sound;
    ASSERT_TRUE(platform::ParseWav(file.data(), file.size(), sound));
    EXPECT_EQ(sound.Frames(), 30000);
    EXPECT_EQ(sound.LengthMs(), 30000);
    EXPECT_EQ(sound.samples.back(), (200 - 128) * 256);
  }
}

// ---- Mixing down to one channel, as the SDL and Windows beeps play it.

TEST(MixDownToMono, EachFrameIsTheMeanOfItsChannelsRoundedTowardZero) {
  struct Case {
    const char* name;
    int channels;
    Samples samples;
    Samples mono;
  } cases[] = {
      {"mono_stays", 1, {5, -7, 32767, -32768}, {5, -7, 32767, -32768}},
      {"stereo", 2, {10, 20, -10, -21, 1, 2}, {15, -15, 1}},
      {"loudest_stereo", 2, {32767, 32767, -32768, -32768}, {32767, -32768}},
      {"eight_channels_at_full_scale", 8, Samples(8, -32768), {-32768}},
      {"three_channels", 3, {1, 1, 0, -1, -1, 0}, {0, 0}},
      {"part_frame_dropped", 2, {4, 6, 8}, {5}},
      {"no_frames", 2, {}, {}},
  };
  for (const Case& c : cases) {
    platform::WavSound sound;
    sound.rate = 8000;
    sound.channels = c.channels;
    sound.samples = c.samples;
    Samples mono{99};
    ASSERT_TRUE(platform::MixDownToMono(sound, mono)) << c.name;
    EXPECT_EQ(mono, c.mono) << c.name;
  }
}

// ---- Files on disk.

class WavFile : public testing::Test {
 protected:
  fixtures::TempDir folder;
};

TEST_F(WavFile, ARegularFileIsReadAndParsed) {
  fixtures::WriteFile("beep.wav", Wav({.rate = 22050}, Le16s({10, -10, 20})));
  fs::create_symlink("beep.wav", "link.wav");  // a link to a file is that file
  for (const char* path : {"beep.wav", "link.wav"}) {
    platform::WavSound sound;
    ASSERT_TRUE(platform::ReadWavFile(path, sound)) << path;
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.samples, (Samples{10, -10, 20}));
  }
}

TEST_F(WavFile, EntriesThatAreNoReadableFileAreRefused) {
  fs::create_directory("folder.wav");
  fs::create_symlink("no-such-file", "dangling.wav");
  fs::create_symlink("loop.wav", "loop.wav");
  // A regular file whose first read fails: page 0 of the process's memory is
  // never mapped.
  fs::create_symlink("/proc/self/mem", "unreadable.wav");
  fixtures::WriteFile("broken.wav", {'R', 'I', 'F', 'F'});
  ASSERT_EQ(mkfifo("pipe.wav", 0600), 0);
  // Opening the pipe would wait for a writer that never comes: a watchdog
  // ends the test if the read never returns.
  std::atomic<bool> done{false};
  std::thread watchdog([&done] {
    for (int i = 0; i < 500 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      std::fprintf(stderr, "ReadWavFile never returned\n");
      std::_Exit(1);
    }
  });
  for (const char* path : {"missing.wav", "folder.wav", "dangling.wav", "loop.wav",
                           "unreadable.wav", "broken.wav", "pipe.wav", ""}) {
    platform::WavSound sound;
    sound.rate = 5;
    EXPECT_FALSE(platform::ReadWavFile(path, sound)) << path;
    EXPECT_EQ(sound.rate, 0) << path;
  }
  done = true;
  watchdog.join();
}

TEST_F(WavFile, OnlyFilesUpToTheSizeLimitAreRead) {
  // Sound data that fills the file up to the limit, and one byte more: 8-bit
  // mono at 8000 Hz, so the sound that plays is cut at 30 s.
  const Bytes head = Wav({.bits = 8}, {});
  for (const std::int64_t size : {platform::MaxWavFileBytes, platform::MaxWavFileBytes + 1}) {
    Bytes file = head;
    const std::uint32_t dataBytes = std::uint32_t(size - std::int64_t(head.size()));
    for (int i = 0; i < 4; ++i) file[head.size() - 4 + i] = std::uint8_t(dataBytes >> (8 * i));
    file.resize(std::size_t(size), 128);
    fixtures::WriteFile("big.wav", file);
    platform::WavSound sound;
    const bool read = platform::ReadWavFile("big.wav", sound);
    EXPECT_EQ(read, size <= platform::MaxWavFileBytes) << size << " bytes";
    if (read) {
      EXPECT_EQ(sound.LengthMs(), 30000);
    }
  }
}

}  // namespace
